// Pictures in frames: the size they are shown at from the frame's scale
// settings, the names of their storage items, and a graphic's natural size
// and its answers without data.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "layout/BaseLayout.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/frames/FrameContent.h"
#include "layout/frames/OleObject.h"
#include "layout/HeapAllocated.h"

namespace scx {
namespace {

// Converts whole points to the 16.16 fixed form used for lengths here, so Pt(216) is 0xD80000. The
// product must fit in an int32_t, which holds up to 32767 points.
constexpr int32_t Pt(int32_t points) { return points * 65536; }

// A frame whose size, insets, sides and scale settings a test sets.
class ScaleLayout : public CBaseLayout {
 public:
  // The double answers each layout query from a plain field, so a test changes the frame by
  // assignment. One inset serves all four sides, which makes the inside of the frame width - 2 *
  // inset by height - 2 * inset.
  static constexpr uint16_t kClassId = 204;
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return CreateLayout<ScaleLayout>(); }
  int32_t GetWidth() const override { return width; }
  int32_t GetHeight() const override { return height; }
  int32_t GetLeftInnerMargin() const override { return inset; }
  int32_t GetRightInnerMargin() const override { return inset; }
  int32_t GetTopInnerMarginFor(CBaseLayout*) const override { return inset; }
  int32_t GetBottomInnerMarginFor(CBaseLayout*) const override { return inset; }
  // A nonzero value means that the width follows the content and sets no bound for the picture.
  // GetSideBits0 says the same of the height.
  uint16_t GetSideBits2() const override { return widthFollows; }
  uint16_t GetSideBits0() const override { return heightFollows; }
  uint16_t GetScaleMode() const override { return mode; }
  int32_t GetScalePercent() const override { return percent; }
  int32_t GetScaleWidth() const override { return scaleWidth; }
  int32_t GetScaleHeight() const override { return scaleHeight; }

  int32_t width = 0, height = 0, inset = 0;
  uint16_t widthFollows = 0, heightFollows = 0;
  // The tests use these bits: 0x01 natural size, 0x04 percent, 0x08 explicit size, 0x10 keep the
  // proportions. With 0x01, 0x04 and 0x08 all clear, the picture is fitted to the frame. The tests
  // that check a scaled size set a mode of their own first.
  uint16_t mode = 18;
  // Percentages count in thousandths, so 1000 is full size and 500 is half.
  int32_t percent = 1000, scaleWidth = 0, scaleHeight = 0;
};

// A picture of a natural size a test sets, with data.
class TestPicture : public CFrameContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  uint16_t GetClassId() const override { return 205; }
  uint16_t GetFrameContentKind() const override { return 4; }
  uint16_t GetItemFlag(uint16_t& flag) const override {
    flag = 0;
    return 1;
  }
  uint16_t SaveToStorage(CObjectFile&, CStorage&, uint16_t, uint16_t) override { return 0; }
  uint16_t CommitStorageItems(CStorage&) override { return 0; }
  void OnWriteEnded() override {}
  void OnWriteCommitted(uint32_t, uint16_t, uint16_t) override {}
  uint16_t DetachData() override { return 0; }
  int32_t GetNaturalWidth() override { return naturalWidth; }
  int32_t GetNaturalHeight() override { return naturalHeight; }

  // A square picture makes a lost proportion easy to see: with the proportions kept, the scaled
  // width and height must be equal.
  int32_t naturalWidth = Pt(216), naturalHeight = Pt(216);
};

// Each test gets a new fixture, so settings changed in one test do not reach the next. The handles
// own the objects and the plain references borrow from them, which is why each handle is declared
// before its reference.
class FrameContentTest : public ::testing::Test {
 protected:
  FrameContentTest() { InitAtomTable(); }
  CObjRef layoutRef = CreateLayout<ScaleLayout>();
  ScaleLayout& layout = *static_cast<ScaleLayout*>(CBaseLayout::Of(layoutRef.Handle()));
  CObjRef pictureRef = CreateHeapObject<TestPicture>();
  TestPicture& picture = *static_cast<TestPicture*>(CFrameContent::Of(pictureRef.Handle()));
};

// A request and the result it must give. The last member of the request keeps the proportions, and
// the expected sizes are in 65536ths of a point.
struct ScaleCase {
  const char* name;
  ScaleRequest request;
  int32_t width, height, percent;
};

// From 216 pt square, a height of 432 pt alone gives the factor 2000 and so a width of 432 pt.
// With 432 by 108 pt and the proportions kept, the smaller factor, 500, wins; without them both
// sizes stand and the percentage stays 1000. A tenfold request would be 2160 pt but stops at 1584
// pt (0x6300000), and the percentage returned is the one reached: 1584 / 216 is 7333 thousandths.
TEST_F(FrameContentTest, GivenSettingsScaleTheNaturalSize) {
  const ScaleCase cases[] = {
      {"natural", {ScaleKind::kNatural, 1, 0, 0, false}, 0xD80000, 0xD80000, 1000},
      {"half", {ScaleKind::kPercent, 500, 0, 0, true}, 0x6C0000, 0x6C0000, 500},
      {"no percent", {ScaleKind::kPercent, 0, 0, 0, true}, 0, 0, 0},
      {"height only", {ScaleKind::kExplicit, 1000, 0, 0x1B00000, true}, 0x1B00000, 0x1B00000, 2000},
      {"both kept", {ScaleKind::kExplicit, 1000, 0x1B00000, 0x6C0000, true}, 0x6C0000, 0x6C0000, 500},
      {"both free", {ScaleKind::kExplicit, 1000, 0x1B00000, 0x6C0000, false}, 0x1B00000, 0x6C0000, 1000},
      {"limited", {ScaleKind::kPercent, 10000, 0, 0, true}, 0x6300000, 0x6300000, 7333},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScaledSize out;
    ASSERT_EQ(picture.ComputeScaledSize(c.request, out), 1);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.percent, c.percent);
  }
}

// A height of 0x79800000 over a natural height of 47185 is a factor of about 43200, which takes
// the width far beyond 32 bits. The limit must therefore apply to the wide value: narrowing first
// could wrap to a size that looks valid. With the width held at 1584 pt, the height becomes 47185
// * 1584 / 216 = 346023.
TEST_F(FrameContentTest, HugeExplicitSizesAreLimitedBeforeTheyNarrow) {
  picture.naturalHeight = 47185;
  ScaledSize out;
  ASSERT_EQ(picture.ComputeScaledSize({ScaleKind::kExplicit, 1000, 0, 0x79800000, true}, out), 1);
  EXPECT_EQ(out.width, 0x6300000);
  EXPECT_EQ(out.height, 346023);
  ASSERT_EQ(picture.ComputeScaledSize({ScaleKind::kExplicit, 1000, INT32_MAX, INT32_MIN, false}, out), 1);
  EXPECT_EQ(out.width, 0x6300000);
  // The limit works upwards only, so a hugely negative height stays close to INT32_MIN.
  EXPECT_LT(out.height, -0x7FFFFF00);
}

// A width of zero leaves nothing to divide by. The call returns 0 and does not touch its output,
// which the sevens show, while GetScaledSize falls back to the natural size, zero width included.
TEST_F(FrameContentTest, ANaturalSizeOfNothingComputesNothing) {
  picture.naturalWidth = 0;
  ScaledSize out{7, 7, 7};
  EXPECT_EQ(picture.ComputeScaledSize({ScaleKind::kPercent, 500, 0, 0, true}, out), 0);
  EXPECT_EQ(out.width, 7);
  int32_t width = 1, height = 1;
  picture.GetScaledSize(width, height);
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, Pt(216));
}

TEST_F(FrameContentTest, TheFrameSettingsDecideTheSize) {
  // Adding both insets leaves exactly 432 by 216 pt inside, twice the picture's width and once its
  // height, so each way of fitting gives a different result.
  layout.width = Pt(432) + 2 * Pt(3);
  layout.height = Pt(216) + 2 * Pt(3);
  layout.inset = Pt(3);
  struct FrameCase {
    const char* name;
    uint16_t mode, widthFollows, heightFollows;
    int32_t width, height;
  } cases[] = {
      {"fit kept", 0x10, 0, 0, 0xD80000, 0xD80000},
      {"fit", 0x00, 0, 0, 0x1B00000, 0xD80000},
      {"width free", 0x00, 1, 0, 0xD80000, 0xD80000},
      {"height free", 0x00, 0, 1, 0x1B00000, 0x1B00000},
      {"both free", 0x00, 1, 1, 0xD80000, 0xD80000},
      {"natural wins", 0x05, 0, 0, 0xD80000, 0xD80000},
      {"percent", 0x04, 0, 0, 0x1B00000, 0x1B00000},
  };
  // Set for every case, though it counts only where mode has 0x04 without 0x01. The fitting cases
  // would come out wrong if it leaked into them.
  layout.percent = 2000;
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    layout.mode = c.mode;
    layout.widthFollows = c.widthFollows;
    layout.heightFollows = c.heightFollows;
    EXPECT_EQ(picture.GetScaledWidth(&layout), c.width);
    EXPECT_EQ(picture.GetScaledHeight(&layout), c.height);
  }
  // The first layout showing the content governs.
  layout.mode = 0;
  // With no layout listed, GetScaledSize gives the natural 216 pt. Once the layout is added, the
  // same call fits the picture to 432 by 216 pt.
  layout.widthFollows = layout.heightFollows = 0;
  int32_t width = 0, height = 0;
  picture.GetScaledSize(width, height);
  EXPECT_EQ(width, Pt(216));
  picture.Layouts().Add(layoutRef.Handle());
  picture.GetScaledSize(width, height);
  EXPECT_EQ(width, 0x1B00000);
  EXPECT_EQ(height, 0xD80000);
  picture.Layouts().Remove(layoutRef.Handle());
}

// Each step moves the last inset to the front, so one step turns 1, 2, 3, 4 into 4, 1, 2, 3. A
// rotation of 5 changes nothing: values past 3 are not reduced modulo 4.
TEST(FrameInsetsTest, RotationTurnsTheInsets) {
  const struct {
    uint16_t rotation;
    std::vector<int32_t> turned;
  } cases[] = {{0, {1, 2, 3, 4}}, {1, {4, 1, 2, 3}}, {2, {3, 4, 1, 2}}, {3, {2, 3, 4, 1}}, {5, {1, 2, 3, 4}}};
  for (const auto& c : cases) {
    int32_t insets[4] = {1, 2, 3, 4};
    RotateInsets(c.rotation, insets);
    EXPECT_EQ(std::vector<int32_t>(insets, insets + 4), c.turned) << c.rotation;
  }
}

// A name is the prefix, the second half of the id, a comma and the first half, both in uppercase
// hex; a temporary name ends in Tmp. The id has to be set before a name is asked for.
TEST_F(FrameContentTest, StorageItemsAreNamedAfterTheObjectId) {
  CObjRef graphic = CExternalGraphic::Create();
  graphic.Handle()->SetId(CObjectId{0x65A3F00C, 0x1});
  auto* made = CFrameContent::Of(graphic.Handle());
  EXPECT_EQ(made->MakeStorageName("Gr", "D", false), "Gr1,65A3F00C-D");
  EXPECT_EQ(made->MakeStorageName("Gr", "S", false), "Gr1,65A3F00C-S");
  EXPECT_EQ(made->MakeStorageName("Gr", "D", true), "Gr1,65A3F00C-DTmp");
  CObjRef ole = COleObject::Create();
  ole.Handle()->SetId(CObjectId{0x65A3F00C, 0x1});
  EXPECT_EQ(COleObject::Of(ole.Handle())->MakeItemName(false), "Ole1,65A3F00C");
  ole.Handle()->SetId(CObjectId{0xFFFFFFFF, 0xFFFF});
  EXPECT_EQ(COleObject::Of(ole.Handle())->MakeItemName(true), "OleFFFF,FFFFFFFFTmp");
}

// The natural size is the frame's inside: 100 - 2 * 5 gives 90 pt, or 0x5A0000. Insets of 50 pt
// leave 0 by -40 pt, and both are raised to 47185, about 0.72 pt, so later divisions never meet
// zero. A width that follows the content cannot define it, so 216 pt is used instead.
TEST_F(FrameContentTest, AGraphicIsAsWideAsItsFrameInside) {
  CObjRef graphicRef = CExternalGraphic::Create();
  auto& graphic = *static_cast<CExternalGraphic*>(CFrameContent::Of(graphicRef.Handle()));
  EXPECT_EQ(graphic.GetNaturalWidth(), Pt(216));
  graphic.SetPreferredLayout(layoutRef.Handle());
  layout.width = Pt(100);
  layout.height = Pt(60);
  layout.inset = Pt(5);
  EXPECT_EQ(graphic.GetNaturalWidth(), 0x5A0000);
  EXPECT_EQ(graphic.GetNaturalHeight(), Pt(50));
  layout.inset = Pt(50);
  EXPECT_EQ(graphic.GetNaturalWidth(), 47185);
  EXPECT_EQ(graphic.GetNaturalHeight(), 47185);
  layout.widthFollows = 1;
  EXPECT_EQ(graphic.GetNaturalWidth(), Pt(216));
  // Inside a frame of 216 by 0 pt: explicit and huge stays defined.
  layout.inset = 0;
  layout.width = Pt(216);
  layout.height = 0;
  layout.widthFollows = 0;
  layout.mode = 0x18;
  layout.scaleWidth = 0;
  layout.scaleHeight = 0x79800000;
  EXPECT_EQ(graphic.GetScaledWidth(&layout), 0x6300000);
  EXPECT_EQ(graphic.GetScaledHeight(&layout), 346023);
}

TEST_F(FrameContentTest, DataKindsCompareWithoutCase) {
  CObjRef graphicRef = CExternalGraphic::Create();
  auto& graphic = *static_cast<CExternalGraphic*>(CFrameContent::Of(graphicRef.Handle()));
  EXPECT_EQ(graphic.IsTexData(), 0);
  graphic.SetDataKind(".TEX");
  EXPECT_EQ(graphic.IsTexData(), 1);
  EXPECT_EQ(graphic.IsChtData(), 0);
  uint16_t flag = 9;
  EXPECT_EQ(graphic.GetItemFlag(flag), 1);
  EXPECT_EQ(flag, 0);
  // For this kind GetItemFlag returns 0 and leaves the caller's flag as it was, so the result must
  // be checked before the flag is used.
  graphic.SetDataKind(".Lch");
  flag = 9;
  EXPECT_EQ(graphic.GetItemFlag(flag), 0);
  EXPECT_EQ(flag, 9);
  // The longest block is still accepted; one byte more is refused.
  EXPECT_FALSE(graphic.SetFirstBlock(std::vector<uint8_t>(CExternalGraphic::kLongestBlock + 1)));
  EXPECT_TRUE(graphic.SetFirstBlock(std::vector<uint8_t>(CExternalGraphic::kLongestBlock)));
}

// Without an item the percentage is ignored: half size is asked for, yet the width stays 216 pt
// and ComputeScaledSize returns 0.
TEST_F(FrameContentTest, AnOleObjectWithoutItemShowsItsNaturalSize) {
  CObjRef ole = COleObject::Create();
  COleObject& object = *COleObject::Of(ole.Handle());
  layout.mode = 0x04;
  layout.percent = 500;
  EXPECT_EQ(object.GetScaledWidth(&layout), Pt(216));
  ScaledSize out;
  EXPECT_EQ(object.ComputeScaledSize({ScaleKind::kPercent, 500, 0, 0, true}, out), 0);
  EXPECT_EQ(object.GetFrameContentKind(), 4);
}

}  // namespace
}  // namespace scx
