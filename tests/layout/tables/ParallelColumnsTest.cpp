// Parallel columns: the styles of their first and last columns, sizes taken
// from the largest of their three styles, their cells and their records.
#include <gtest/gtest.h>

#include <vector>

#include "core/strings/AtomTable.h"
#include "core/values/BorderSides.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/TableLayout.h"
#include "table/TableRecordFixture.h"

namespace scx {
namespace {

using testing::Cat;

// Lengths in these tests are fixed-point with 16 fraction bits, so one point is 65536 and 2 *
// kPoint is 131072.
constexpr int32_t kPoint = 65536;

// A cell style with fixed margins and, when given, a left border.
class SizedStyle : public CCellLayout {
 public:
  SizedStyle(int32_t side, int32_t vertical, int32_t leftBorder) : side_(side), vertical_(vertical), border_(leftBorder) {}
  int32_t GetLeftMargin() const override { return side_; }
  int32_t GetRightMargin() const override { return side_; }
  int32_t GetTopMargin() const override { return vertical_; }
  int32_t GetBottomMargin() const override { return vertical_; }
  // The caller's border is reset first, so a zero width leaves no side present at all. Otherwise
  // only the left side is present, which is why the top border width is later expected to be 0 for
  // all three styles.
  void GetEffectiveBorder(CBorderSides& border, uint16_t) const override {
    border = CBorderSides();
    if (!border_) return;
    border.SetPresenceMask(kSideLeft);
    border.SetStyle(kFirstBorderLineStyle, kSideLeft);
    border.SetWidth(border_, kSideLeft);
  }

 private:
  int32_t side_, vertical_, border_;
};

class ParallelColumnsTest : public ::testing::Test {
 protected:
  // The foundry returns an outer layout. Its first child is the parallel columns layout, and the
  // table of that child is the object under test. A failed step leaves the later pointers null, so
  // each test asserts columns before using it. The styles come from the heap and not from the
  // foundry, so their owner is set here.
  ParallelColumnsTest() {
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
    super = foundry.NewParallelColumnsWithLayouts();
    CBaseLayout* superLayout = CBaseLayout::Of(super.Handle());
    layout = superLayout ? dynamic_cast<CParallelColumnsLayout*>(CBaseLayout::Of(superLayout->Children().FirstHandle()))
                         : nullptr;
    columns = layout ? dynamic_cast<CParallelColumn*>(layout->GetTable()) : nullptr;
    for (CObjRef* style : {&middle, &left, &right}) style->Handle()->SetOwner(&foundry);
  }
  ~ParallelColumnsTest() override {
    // This body runs before any member is destroyed. Members then go in reverse order, the three
    // styles first, so the columns must let go of them while they still exist.
    if (columns) columns->SetColumnStyles(nullptr, nullptr, nullptr);
  }
  template <typename... Args>
  static CObjRef Style(Args... args) {
    return CreateHeapObject<SizedStyle>(args...);
  }

  // The value is of no interest. Members are initialized in the order of their declaration, so
  // placing this one first sets up the atom table before the defaults and the foundry are built.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
  CObjRef super;
  CParallelColumnsLayout* layout = nullptr;
  CParallelColumn* columns = nullptr;
  // No style is the largest in everything: the left one has the widest side margins and the only
  // border, the right one the largest vertical margins. A size taken from one style alone would
  // therefore fail the size test.
  CObjRef middle = Style(2 * kPoint, 1 * kPoint, 0);
  CObjRef left = Style(9 * kPoint, 3 * kPoint, 4 * kPoint);
  CObjRef right = Style(1 * kPoint, 5 * kPoint, 0);
};

TEST_F(ParallelColumnsTest, FirstAndLastColumnsTakeTheirOwnStyles) {
  ASSERT_NE(columns, nullptr);
  // The middle style comes first in the argument list, before left and right.
  columns->SetColumnStyles(middle.Handle(), left.Handle(), right.Handle());
  struct Case {
    uint8_t count;
    uint8_t column;
    CObjectHandle* style;
  };
  // With a single column, column 0 is both the first and the last, and the left style wins. With
  // two columns the middle style is not used at all.
  const Case cases[] = {
      {2, 0, left.Handle()}, {2, 1, right.Handle()}, {1, 0, left.Handle()},
      {3, 0, left.Handle()}, {3, 1, middle.Handle()}, {3, 2, right.Handle()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int{c.count} << " columns, column " << int{c.column});
    columns->SetCounts(2, c.count);
    EXPECT_EQ(columns->GetCellStyleForColumn(c.column), c.style);
    EXPECT_EQ(columns->GetCellStyleForColumns(c.column, c.column), c.style);
  }
  // The count is still 3 from the last case, so the range 1 to 2 reaches the last column and takes
  // its style, not the middle one.
  EXPECT_EQ(columns->GetCellStyleForColumns(1, 2), right.Handle());
  // The styles in turn, then none.
  EXPECT_EQ(columns->GetCellStyleFor(nullptr), middle.Handle());
  EXPECT_EQ(columns->GetCellStyleFor(middle.Handle()), left.Handle());
  EXPECT_EQ(columns->GetCellStyleFor(left.Handle()), right.Handle());
  EXPECT_EQ(columns->GetCellStyleFor(right.Handle()), nullptr);
}

TEST_F(ParallelColumnsTest, SizesAreTheLargestOfTheThreeStyles) {
  ASSERT_NE(columns, nullptr);
  columns->SetColumnStyles(middle.Handle(), left.Handle(), right.Handle());
  // The left style supplies both margins, 9 + 9 points, and its border adds 4, which makes 22. The
  // right inset below has no border to add and stays at 9.
  EXPECT_EQ(columns->GetHorizontalInsets(), 18 * kPoint + 4 * kPoint);
  EXPECT_EQ(columns->GetLeftInset(), 9 * kPoint + 4 * kPoint);
  EXPECT_EQ(columns->GetRightInset(), 9 * kPoint);
  EXPECT_EQ(columns->GetTopInset(), 5 * kPoint);
  EXPECT_EQ(columns->GetBottomInset(), 5 * kPoint);
  EXPECT_EQ(columns->GetBorderWidth(kSideLeft), 4 * kPoint);
  EXPECT_EQ(columns->GetBorderWidth(kSideTop), 0);
  // The wide left style widens the least width of every column.
  columns->SetDefaultColumnWidth(0);
  // A width of 0 is raised to the horizontal insets of 22 points plus 3276 units: 1441792 + 3276 =
  // 1445068.
  EXPECT_EQ(columns->GetDefaultColumnWidth(), 22 * kPoint + 3276);
}

TEST_F(ParallelColumnsTest, CellsAreBlocksWithoutFormulas) {
  ASSERT_NE(columns, nullptr);
  EXPECT_EQ(columns->SupportsFormulas(), 0);
  columns->SetCounts(2, 2);
  CCellLayout* cell = columns->CreateCell(1, 1, nullptr, 0, false);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->GetClassId(), CParallelColumnsBlock::kClassId);
  EXPECT_EQ(cell->IsParallelColumnsBlock(), 1);
  // The cell is given a number before its formula text is asked for, so the 0 below holds for a
  // cell with a value too.
  cell->SetCellNumber(4.0);
  char text[8] = "x";
  EXPECT_EQ(cell->GetFormulaText(text), 0);
}

class ParallelColumnsRecordTest : public testing::TableRecordFixture {};

TEST_F(ParallelColumnsRecordTest, TheRecordsKeepTheirStylesAndReadBack) {
  CObjRef made = CParallelColumn::Create();
  made.Handle()->SetOwner(&writeOwner);
  auto* columns = CParallelColumn::Of(made.Handle());
  CObjRef leftStyle = CCellLayout::Create();
  CObjRef rightStyle = CCellLayout::Create();
  for (CObjRef* style : {&leftStyle, &rightStyle}) style->Handle()->SetOwner(&writeOwner);
  // The side styles get records of their own, 51 and 52, to which the columns' record 50 then
  // refers.
  Write(*CBaseLayout::Of(leftStyle.Handle()), 51);
  Write(*CBaseLayout::Of(rightStyle.Handle()), 52);
  columns->SetColumnStyles(styleRef.Handle(), leftStyle.Handle(), rightStyle.Handle());
  columns->SetCounts(3, 2);
  // The record ends with the references to the left and right styles, in that order, then two zero
  // bytes.
  const Bytes tail = Cat({RefBytes(leftStyle.Handle()), RefBytes(rightStyle.Handle()), {0x00, 0x00}});
  EXPECT_EQ(Tail(Write(*columns, 50), tail.size()), tail);
  auto* back = ReadBack<CParallelColumn>(50);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetRowCount(), 3);
  EXPECT_NE(back->GetLeftColumnStyle(), nullptr);
  EXPECT_NE(back->GetRightColumnStyle(), nullptr);
  // Both references could resolve to one object and still be non-null, so the two are compared as
  // well.
  EXPECT_NE(back->GetLeftColumnStyle(), back->GetRightColumnStyle());
  // The local style references are destroyed before the columns that use them, so the columns drop
  // them here.
  columns->SetColumnStyles(nullptr, nullptr, nullptr);

  CObjRef layoutMade = CParallelColumnsLayout::Create();
  CObjRef block = CParallelColumnsBlock::Create(1, 2);
  CObjRef spanning = CParallelColumnsConnectedBlock::Create(0, 1, 2, 3);
  const uint16_t ids[] = {CParallelColumnsLayout::kClassId, CParallelColumnsBlock::kClassId,
                          CParallelColumnsConnectedBlock::kClassId};
  // The three objects are written as records 53, 54 and 55. The number moves on only in the read
  // call, so each object is read back from the record just written. The spanning block ends up as
  // 55, which is read again after the loop.
  uint16_t high = 53;
  size_t i = 0;
  for (CObjRef* ref : {&layoutMade, &block, &spanning}) {
    SCOPED_TRACE(ids[i]);
    ref->Handle()->SetOwner(&writeOwner);
    const Bytes& body = Write(*CBaseLayout::Of(ref->Handle()), high);
    EXPECT_EQ(Tail(body, 4), Bytes({0x00, 0x00, 0x00, 0x00}));
    CPersistentObject* object = ReadBack<CPersistentObject>(high++);
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(stream.ReadFailed());
    EXPECT_EQ(object->GetClassId(), ids[i++]);
  }
  auto* spanBack = ReadBack<CParallelColumnsConnectedBlock>(55);
  ASSERT_NE(spanBack, nullptr);
  // Create(0, 1, 2, 3) gives row 0 and column 1 first, then the spans of 2 rows and 3 columns.
  EXPECT_EQ(spanBack->GetRowSpan(), 2);
  EXPECT_EQ(spanBack->GetColumnSpan(), 3);
}

}  // namespace
}  // namespace scx
