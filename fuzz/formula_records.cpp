// Reads arbitrary bytes as formula records ('TRng', 'CRng', 'Fdlr',
// 'RLst', 'CLsd', 'Frla', 'Dpdt', 'NVal', 'TVal', 'RVal') beside tables
// ('Tabl') in formats 10 and 15, lets every formula range take its rows
// and cells, recalculates it, asks every cell for its formula text and
// writes every record back. Every walk must end and every read stay
// inside its record.
#include <cstdlib>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "support/FuzzRecords.h"
#include "table/CellData.h"
#include "table/FormulaCellRange.h"
#include "table/Table.h"
#include "text/TombstoneObject.h"

namespace {

using namespace scx;

constexpr uint16_t kClasses[] = {CTableRangeLink::kClassId,
                                 CFormulaCellRange::kClassId,
                                 CFormulaRegistry::kClassId,
                                 CFormulaRefList::kClassId,
                                 CCellData::kClassId,
                                 CFormulaRecord::kClassId,
                                 CFormulaDependent::kClassId,
                                 CNumberValue::kClassId,
                                 CTextValue::kClassId,
                                 CCellRefValue::kClassId,
                                 CTable::kClassId};
constexpr uint16_t kFormats[] = {10, kCurrentFormat};
// Cells asked per range: enough to pass several rows and columns.
constexpr uint32_t kMaxRows = 40;
constexpr uint32_t kMaxColumns = 20;

void Look(CPersistentObject* object) {
  testing::ByteStream out(kCurrentFormat);
  object->Write(out, WriteForm::kRecord);
  auto* range = dynamic_cast<CFormulaCellRange*>(object);
  if (!range || !range->Attach()) return;
  range->RecalculateTable();
  const CFormulaTable& table = range->Registry().Table();
  const uint32_t rows = table.GetRowCount() < kMaxRows ? table.GetRowCount() : kMaxRows;
  const uint32_t columns = table.GetColumnCount() < kMaxColumns ? table.GetColumnCount() : kMaxColumns;
  std::string text;
  for (uint32_t row = 0; row < rows; ++row) {
    for (uint32_t column = 0; column < columns; ++column) {
      CFormulaAddress at{static_cast<uint16_t>(row), static_cast<uint8_t>(column)};
      range->GetCellFormulaText(at, text);
      if (CCellData* cell = range->Registry().FindCell(at)) {
        if (cell->Row() != row || cell->Column() != column) std::abort();
        int32_t status = 0;
        cell->GetNumber(status, nullptr);
      }
    }
  }
  range->SetCellNumber({0, 0}, 1.5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    BindTableReadingCreators();
    return true;
  }();
  if (!ready || size == 0) return 0;
  const uint16_t format = kFormats[data[0] % std::size(kFormats)];
  ByteReader in(std::span<const uint8_t>(data + 1, size - 1));
  std::vector<CObjRef> held;
  scx::testing::LoadFuzzedRecords(format, in, kClasses, [&](CPersistentObject* object) {
    CObjectManager* manager = object->Handle()->Owner() ? object->Handle()->Owner()->GetObjectManager() : nullptr;
    held.emplace_back(object->Handle());
    if (manager) {
      for (uint16_t high = 0; high < 256; ++high) {
        if (CObjectHandle* handle = manager->FindHandle(CObjectId{1, high})) held.emplace_back(handle);
      }
    }
    Look(object);
  });
  for (CObjRef& ref : held) ref.Clear();
  return 0;
}
