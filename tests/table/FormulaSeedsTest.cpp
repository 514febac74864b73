// Seeds of the formula-records fuzz target, written when SCX_FORMULA_SEEDS
// names a folder: a table with numbers, formulas, a text and a reference
// in its formula range, with the range's link, in each format the target
// reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "table/CellData.h"
#include "table/FormulaCellRange.h"
#include "table/Table.h"

namespace scx {
namespace {

// Builds a small table with a formula range, writes its objects as records in one stream format
// and packs the record bodies into one seed file per format. A seed is one byte for the format's
// index, then for each kept record four bytes (class index, object number, the value 2, body
// length) and the body itself. Ids are set before anything is written, because bodies may refer to
// one another. The order of the two lookup arrays decides the bytes, so changing it changes what a
// seed means to its reader.
class FormulaSeedsTest : public ::testing::TestWithParam<uint16_t> {};

TEST_P(FormulaSeedsTest, FuzzSeedsWhenAsked) {
  const char* dir = std::getenv("SCX_FORMULA_SEEDS");
  if (!dir) GTEST_SKIP();
  InitAtomTable();
  // The target's class picks, in its order.
  const uint16_t classes[] = {CTableRangeLink::kClassId,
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
  const uint16_t formats[] = {10, 15};
  CObjRef tableRef = CTable::Create();
  CTable* table = CTable::Of(tableRef.Handle());
  // Positions are row first: {3, 1} lies in the last of the 4 rows and {0, 2} in the last of the 3
  // columns.
  table->SetCounts(4, 3);
  CObjRef rangeRef = CFormulaCellRange::Create(*table);
  CFormulaCellRange* range = CFormulaCellRange::Of(rangeRef.Handle());
  range->SetCellNumber({0, 0}, 2);
  range->SetCellNumber({2, 0}, 4);
  range->SetCellFormula({0, 1}, "=A1+1");
  range->SetCellFormula({3, 1}, "=SUM(A1..A3)+B1");
  range->SetCellFormula({0, 2}, "=IF(A1;\"yes\";\"no\")");
  range->SetCellFormula({1, 2}, "=B2");
  CObjRef link = CTableRangeLink::Create(tableRef.Handle(), rangeRef.Handle());

  std::vector<CObjectHandle*> objects = {tableRef.Handle(), link.Handle(), rangeRef.Handle(),
                                         range->Registry().Handle()};
  for (auto& [row, list] : range->Registry().GetRowLists()) {
    objects.push_back(list->Handle());
    list->ForEachCell([&](CCellData& cell) {
      objects.push_back(cell.Handle());
      if (const CCellValue* value = cell.Value()) objects.push_back(value->Handle());
    });
  }
  testing::ByteStream stream(GetParam());
  stream.stamps.FindOrAdd(1);
  // Numbers start at 1 and are set in a pass of their own, so a body that names a later object
  // finds its id in place.
  for (size_t i = 0; i < objects.size(); ++i) objects[i]->SetId(CObjectId{1, static_cast<uint16_t>(i + 1)});
  std::vector<uint8_t> seed;
  // Format 10 gives 0 and format 15 gives 1.
  seed.push_back(static_cast<uint8_t>(std::find(std::begin(formats), std::end(formats), GetParam()) - formats));
  for (size_t i = 0; i < objects.size(); ++i) {
    ASSERT_EQ(objects[i]->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    const std::vector<uint8_t>& body = stream.records.back().body;
    // The length goes into a single byte, so a longer body is left out; the records after it keep
    // their own numbers.
    if (body.size() > 255) continue;
    seed.push_back(static_cast<uint8_t>(
        std::find(std::begin(classes), std::end(classes), objects[i]->GetObject()->GetClassId()) - classes));
    seed.push_back(static_cast<uint8_t>(i + 1));
    seed.push_back(2);
    seed.push_back(static_cast<uint8_t>(body.size()));
    seed.insert(seed.end(), body.begin(), body.end());
  }
  const std::string path = std::string(dir) + "/format_" + std::to_string(GetParam());
  FILE* file = std::fopen(path.c_str(), "wb");
  // Opening the file makes no folder, so a folder that does not exist fails here.
  ASSERT_NE(file, nullptr);
  std::fwrite(seed.data(), 1, seed.size(), file);
  std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Formats, FormulaSeedsTest, ::testing::Values(uint16_t{10}, uint16_t{15}));

}  // namespace
}  // namespace scx
