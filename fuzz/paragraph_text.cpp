// Reads arbitrary bytes as the body of a paragraph's record (the first byte
// picks the format: 1, 5, 10, 12 or 15). What reads back must hold records
// that walk exactly to the used bytes below the paragraph limit; it is then
// written and read again, round after round, and from the third write on
// every write must agree with the one two rounds before: the first read may
// turn records of one kind into another and drop references that name
// nothing, a compact record reads back with a key of its own, and each save
// writes the property list in the reverse order of the one read.
#include <cstdlib>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;
using scx::testing::ByteStream;

constexpr uint16_t kFormats[] = {1, 5, 10, 12, 15};

// Every record's length word agrees with its trailer, and the records end
// exactly at the used bytes.
void CheckRecords(const CParagraph& paragraph) {
  uint32_t used = paragraph.UsedBytes();
  if (used >= CParagraph::kTextLimit) std::abort();
  std::vector<uint8_t> bytes = paragraph.CopyText();
  uint32_t at = 0;
  while (at < used) {
    if (at + 4 > used) std::abort();
    if ((bytes[at] & 0x7F) >= CTextElementKind::kKindCount) std::abort();
    uint32_t length = static_cast<uint32_t>(bytes[at + 2] | (bytes[at + 3] << 8));
    uint32_t size = length + 4;
    if (at + size > used) std::abort();
    if (length && static_cast<uint32_t>(bytes[at + size - 2] | (bytes[at + size - 1] << 8)) != length) std::abort();
    at += size;
  }
}

struct Reading {
  explicit Reading(uint16_t format) : stream(format) {
    owner.manager = &manager;
    owner.stream = &stream;
    stream.SetStreamOwner(&owner);
    stream.stamps.FindOrAdd(1);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~Reading() {
    history.State().stampingFlags |= CHistoryState::kBusy;
    held.Clear();
    manager.DeleteAllHandles();
  }
  // The paragraph that the body reads as; none when it makes no object.
  CParagraph* Read(const std::vector<uint8_t>& body) {
    ByteStream::Record record;
    uint16_t format = stream.FormatVersion();
    record.header.type = format >= kFirstCompactFormat ? CParagraph::kClassId : CParagraph::kTag;
    record.header.id = CObjectId{1, 1};
    record.header.storedCount = 1;
    record.body = body;
    stream.records.push_back(std::move(record));
    held = CObjRef(manager.FindOrCreateHandle(CObjectId{1, 1}, &owner));
    return CParagraph::FromHandle(held.Handle());
  }

  testing::RecordingHistory history{false};
  testing::TestOwner owner{&history};
  CObjectManager manager;
  ByteStream stream;
  CObjRef held;
};

// The record body, with the stamp table its compact ids name.
std::vector<uint8_t> Written(CParagraph& paragraph, uint16_t format, CStampTable& stamps) {
  ByteStream out(format);
  out.stamps = stamps;
  if (paragraph.Write(out, WriteForm::kRecord) != kStreamOk) std::abort();
  stamps = out.stamps;
  return out.records.back().body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindStoryCreators();
    return true;
  }();
  if (!ready || size == 0) return 0;
  uint16_t format = kFormats[data[0] % 5];
  std::vector<uint8_t> body(data + 1, data + size);
  constexpr int kRounds = 5;
  CStampTable stamps;
  std::vector<uint8_t> written = body;
  std::vector<uint8_t> previous;
  std::vector<uint8_t> twoBack;
  for (int round = 0; round < kRounds; ++round) {
    Reading reading(format);
    reading.stream.stamps = stamps;
    CParagraph* paragraph = reading.Read(written);
    if (!paragraph) {
      if (round == 0) return 0;
      std::abort();
    }
    CheckRecords(*paragraph);
    if (round == 0) stamps = reading.stream.stamps;
    twoBack = std::move(previous);
    previous = std::move(written);
    written = Written(*paragraph, format, stamps);
    if (round == kRounds - 1 && written != twoBack) std::abort();
  }
  return 0;
}
