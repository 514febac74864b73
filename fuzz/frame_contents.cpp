// Reads arbitrary bytes as the record of a picture in a frame: a graphic
// ('Grph', formats 10, 11, 12 and 15) or an OLE object ('OleO', formats 3, 4
// and 15). The object is loaded, sized and written in the current format
// (the only one the engine writes), read again and written again: both
// writes must be the same bytes.
#include <cstdlib>
#include <memory>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/frames/OleObject.h"
#include "platform/MemFileSystem.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

struct Pick {
  uint16_t classId;
  uint16_t format;
};
constexpr Pick kPicks[] = {
    {CExternalGraphic::kClassId, 10}, {CExternalGraphic::kClassId, 11}, {CExternalGraphic::kClassId, 12},
    {CExternalGraphic::kClassId, 15}, {COleObject::kClassId, 3},        {COleObject::kClassId, 4},
    {COleObject::kClassId, 15},
};
constexpr uint32_t kStamp = 1;

// One stream with the record in it, and what reads it.
class Reading {
 public:
  Reading(uint16_t format, uint16_t classId, std::vector<uint8_t> body, const CStampTable* stamps = nullptr)
      : stream_(format) {
    if (stamps) stream_.stamps = *stamps;
    owner_.manager = &manager_;
    owner_.stream = &stream_;
    stream_.SetStreamOwner(&owner_);
    stream_.stamps.FindOrAdd(kStamp);
    stream_.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    testing::ByteStream::Record record;
    const CClassRow* row = FindClassById(classId);
    record.header.type = format >= kFirstCompactFormat ? classId : row->tag;
    record.header.id = CObjectId{kStamp, 1};
    record.body = std::move(body);
    stream_.records.push_back(std::move(record));
  }
  ~Reading() {
    // Counts read from the input are not trusted for releases.
    history_.State().stampingFlags |= CHistoryState::kBusy;
    loaded_.Clear();
    manager_.DeleteAllHandles();
  }
  CFrameContent* Load() {
    loaded_ = CObjRef(manager_.FindOrCreateHandle(CObjectId{kStamp, 1}, &owner_));
    return CFrameContent::Of(loaded_.Handle());
  }
  bool Failed() { return stream_.ReadFailed(); }

 private:
  testing::RecordingHistory history_{false};
  testing::TestOwner owner_{&history_};
  CObjectManager manager_;
  testing::ByteStream stream_;
  CObjRef loaded_;
};

// The record's body as the object writes it; empty when it is not written.
// The stamps of the ids it names are added to the table.
std::vector<uint8_t> Written(CFrameContent& content, uint16_t format, CStampTable& stamps) {
  if (auto* ole = dynamic_cast<COleObject*>(&content); ole && !ole->IsAvailable() && !ole->MissingAccepted())
    ole->MarkItemMissing(true);
  testing::ByteStream out(format);
  out.stamps = stamps;
  if (content.Write(out, WriteForm::kRecord) != kStreamOk || out.records.empty()) return {};
  stamps = out.stamps;
  return out.records.back().body;
}

void Size(CFrameContent& content) {
  content.GetScaledWidth(nullptr);
  content.GetScaledHeight(nullptr);
  content.GetDisplayWidth();
  int32_t width = 0, height = 0;
  content.GetScaledSize(width, height);
  ScaledSize out;
  content.ComputeScaledSize({ScaleKind::kExplicit, 1000, 0x7FFFFFFF, 1, true}, out);
  content.ComputeScaledSize({ScaleKind::kPercent, 10000, 0, 0, false}, out);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    // The process-wide storage of missing OLE items lives in memory.
    static platform::MemFileSystem fs;
    static platform::ScopedFileSystem scoped(fs);
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindReadingCreator(CExternalGraphic::kClassId, &CExternalGraphic::Read);
    BindReadingCreator(COleObject::kClassId, &COleObject::Read);
    return true;
  }();
  if (!ready || size == 0) return 0;
  const Pick pick = kPicks[data[0] % (sizeof kPicks / sizeof kPicks[0])];
  std::vector<uint8_t> first;
  CStampTable stamps;
  stamps.FindOrAdd(kStamp);
  {
    Reading reading(pick.format, pick.classId, std::vector<uint8_t>(data + 1, data + size));
    CFrameContent* content = reading.Load();
    if (!content || reading.Failed()) return 0;
    Size(*content);
    first = Written(*content, kCurrentFormat, stamps);
  }
  if (first.empty()) return 0;
  Reading again(kCurrentFormat, pick.classId, first, &stamps);
  CFrameContent* content = again.Load();
  if (!content || again.Failed()) std::abort();
  Size(*content);
  if (Written(*content, kCurrentFormat, stamps) != first) std::abort();
  return 0;
}
