// A table shown by its table layout in a super table layout of a foundry of
// its own, with helpers that add rows and cells.
#ifndef SCX_TESTS_TABLE_TABLEFIXTURE_H
#define SCX_TESTS_TABLE_TABLEFIXTURE_H

#include <gtest/gtest.h>

#include <vector>

#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx::testing {

class TableFixture : public ::testing::Test {
 protected:
  TableFixture() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    super = foundry.NewTableWithLayouts();
    CBaseLayout* superLayout = CBaseLayout::Of(super.Handle());
    layout =
        superLayout ? dynamic_cast<CTableLayout*>(CBaseLayout::Of(superLayout->Children().FirstHandle())) : nullptr;
    table = layout ? layout->GetTable() : nullptr;
  }

  CRowLayout* AddRow(uint16_t number) {
    CObjRef made = foundry.NewRowLayout(number, table->GetDefaultRowHeight(), false, false);
    auto* row = dynamic_cast<CRowLayout*>(CBaseLayout::Of(made.Handle()));
    layout->AddChild(row, nullptr, false, 0);
    return row;
  }
  std::vector<uint16_t> RowNumbers() const {
    std::vector<uint16_t> out;
    for (CObjectHandle* at = layout->Children().FirstHandle(); at; at = CChainedObject::Of(at)->NextHandle())
      out.push_back(dynamic_cast<CRowLayout*>(CBaseLayout::Of(at))->Index());
    return out;
  }

  // A cell at each position of the rows and columns, made in order.
  void FillCells(uint16_t rows, uint8_t columns) {
    for (uint16_t row = 0; row < rows; ++row) {
      for (uint8_t column = 0; column < columns; ++column) table->CreateCell(row, column, nullptr, 0, false);
    }
  }

  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  CObjRef super;
  CTableLayout* layout = nullptr;
  CTable* table = nullptr;
};

}  // namespace scx::testing

#endif
