// Reads arbitrary bytes as one of the paragraph and font values, as a font
// table, or as a stream of tab-rack and piece records (the first byte picks
// which, and the format: 10, 12 or 15). A value, table or record that reads
// is written, read and written again, and the two writes must agree (for
// records at format 10 only where they are all tab racks).
#include <cstdlib>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "format/fonts/FontTable.h"
#include "format/overrides/IndentOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "format/overrides/ParaBorderOverride.h"
#include "format/Piece.h"
#include "format/overrides/SpacingOverride.h"
#include "format/TabRack.h"
#include "support/FuzzRecords.h"

namespace {

using namespace scx;
using scx::testing::CheckRoundTrip;

// A table writes only the records a save's ids name: every record read is
// named once, fonts first, in the order read.
struct WholeTable {
  WholeTable() = default;
  WholeTable(const WholeTable&) = delete;
  ~WholeTable() { table.Destroy(); }
  bool Read(CObjectStream& stream) { return table.Read(stream); }
  void Write(CObjectStream& stream) {
    scx::testing::ByteStream ids(stream.FormatVersion());
    table.ResetWriteMarks();
    for (uint32_t i = 1; i <= table.CountRecords(CFontTable::kFontPool); ++i) table.WriteFontId(i << 16, ids);
    for (uint32_t i = 1; i <= table.CountRecords(CFontTable::kAttributePool); ++i) table.WriteFontId(i, ids);
    table.Write(stream);
  }
  CFontTable table;
};

constexpr uint16_t kRecordClasses[] = {CTabRack::kClassId,      CAlignmentPiece::kClassId, CIndentPiece::kClassId,
                                       CParaBorderPiece::kClassId, CSpacingPiece::kClassId, CBreaksPiece::kClassId,
                                       CNumberingPiece::kClassId,  CCharacterBorderPiece::kClassId,
                                       CAmikakePiece::kClassId,    CTabRackPiece::kClassId};

void LookAt(CPersistentObject* object, scx::testing::ByteStream& out) {
  if (auto* rack = dynamic_cast<CTabRack*>(object)) rack->GetTabCount();
  object->Write(out, WriteForm::kRecord);
}

// Loads every record of the stream into a fresh store and writes each
// object that loads into out, in the records' order.
void LoadAndWrite(scx::testing::ByteStream& stream, scx::testing::ByteStream& out) {
  scx::testing::RecordingHistory history(false);
  scx::testing::TestOwner owner(&history);
  CObjectManager manager;
  owner.manager = &manager;
  owner.stream = &stream;
  stream.SetStreamOwner(&owner);
  stream.reader = [](scx::testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  {
    std::vector<CObjRef> loaded;
    for (const scx::testing::ByteStream::Record& record : stream.records) {
      loaded.emplace_back(manager.FindOrCreateHandle(record.header.id, &owner));
      if (CPersistentObject* object = loaded.back().Handle()->GetObject()) LookAt(object, out);
    }
    history.State().stampingFlags |= CHistoryState::kBusy;
    for (CObjRef& ref : loaded) ref.Clear();
  }
  manager.DeleteAllHandles();
}

// Records read from the input are written; from format 11 on, what was
// written loads and writes the same records again.
void CheckRecords(const uint8_t* data, size_t size, uint16_t format) {
  ByteReader in(std::span<const uint8_t>(data, size));
  scx::testing::ByteStream first(format);
  first.stamps.FindOrAdd(1);
  bool onlyRacks = true;
  scx::testing::LoadFuzzedRecords(format, in, kRecordClasses, [&](CPersistentObject* object) {
    onlyRacks = onlyRacks && dynamic_cast<CTabRack*>(object);
    LookAt(object, first);
  });
  // Pieces store no record at format 10, so what names them there would
  // name nothing when read again: there only racks among racks are checked.
  if (format <= 10 && !onlyRacks) return;
  scx::testing::ByteStream second(format);
  second.stamps.FindOrAdd(1);
  LoadAndWrite(first, second);
  if (second.records.size() != first.records.size()) std::abort();
  for (size_t i = 0; i < first.records.size(); ++i) {
    if (second.records[i].body != first.records[i].body) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    return true;
  }();
  if (!ready || size == 0) return 0;
  constexpr uint16_t kFormats[] = {10, 12, 15};
  const uint16_t format = kFormats[(data[0] >> 4) % 3];
  std::vector<uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 8) {
    case 0:
      CheckRoundTrip<CIndentOverride>(bytes, format);
      break;
    case 1:
      CheckRoundTrip<CSpacingOverride>(bytes, format);
      break;
    case 2:
      CheckRoundTrip<CParaBorderOverride>(bytes, format);
      break;
    case 3:
      CheckRoundTrip<CNumberingOverride>(bytes, format);
      break;
    case 4:
      CheckRoundTrip<CFontOverride>(bytes, format);
      break;
    case 5:
      CheckRoundTrip<WholeTable>(bytes, format);
      break;
    default:
      CheckRecords(data + 1, size - 1, format);
      break;
  }
  return 0;
}
