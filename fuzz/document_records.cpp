// Reads arbitrary bytes as a stream of a document's small records (the
// stamp, the division options and the division info; each record: class
// pick, id, stored count, body) and loads every object through the class
// registry. Lengths inside the bodies come from the input and must never
// take a read past its record.
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/DivOpts.h"
#include "document/DivisionInfo.h"
#include "document/DocStamp.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;
using scx::testing::ByteStream;

constexpr uint16_t kClasses[] = {CDocStamp::kClassId, CDivOpts::kClassId, CDivisionInfo::kClassId};

void Look(CPersistentObject* object) {
  if (auto* info = dynamic_cast<CDivisionInfo*>(object)) {
    info->GetName().GetText();
    info->GetKind().GetText();
    info->GetFirstText().GetText();
    info->GetSecondText().GetText();
    info->GetFlags();
  }
  if (auto* options = dynamic_cast<CDivOpts*>(object)) options->GetValues();
  if (auto* stamp = dynamic_cast<CDocStamp*>(object)) stamp->GetValue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
    BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
    return true;
  }();
  if (!ready || size == 0) return 0;
  // The first byte picks the format: 5 (the oldest division-info form), 10
  // or the current one.
  const uint16_t formats[] = {5, 10, kCurrentFormat};
  uint16_t format = formats[data[0] % 3];
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));

  testing::RecordingHistory history(false);
  testing::TestOwner owner(&history);
  CObjectManager manager;
  ByteStream stream(format);
  owner.manager = &manager;
  owner.stream = &stream;
  stream.SetStreamOwner(&owner);
  stream.stamps.FindOrAdd(1);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };

  // Records: class byte, id high (u8), stored count (u8), body length (u8), body.
  uint8_t pick = 0, high = 0, count = 0, length = 0;
  while (stream.records.size() < 32 && in.ReadU8(pick) && in.ReadU8(high) && in.ReadU8(count) && in.ReadU8(length)) {
    ByteStream::Record record;
    uint16_t classId = kClasses[pick % std::size(kClasses)];
    const CClassRow* row = FindClassById(classId);
    record.header.type = format >= kFirstCompactFormat ? classId : row->tag;
    record.header.id = CObjectId{1, high};
    record.header.storedCount = count;
    std::span<const uint8_t> body;
    if (!in.ReadSpan(std::min<size_t>(length, in.Remaining()), body)) break;
    record.body.assign(body.begin(), body.end());
    stream.records.push_back(std::move(record));
  }
  {
    std::vector<CObjRef> loaded;
    for (const ByteStream::Record& record : stream.records) {
      loaded.emplace_back(manager.FindOrCreateHandle(record.header.id, &owner));
      if (CPersistentObject* object = loaded.back().Handle()->GetObject()) Look(object);
    }
    // Counts read from a file are not trusted for releases: the objects go
    // as a document's do, with the history moving them itself.
    history.State().stampingFlags |= CHistoryState::kBusy;
    for (CObjRef& ref : loaded) ref.Clear();
  }
  manager.DeleteAllHandles();
  return 0;
}
