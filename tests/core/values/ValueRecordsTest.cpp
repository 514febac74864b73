/*
 * Checks the small value types by their stored bytes, their comparison rules and their reading of
 * damaged input. Written serialises a value into a fresh stream and returns the body; Reread opens
 * such bytes in another stream and demands that the whole body is consumed. Numbers are stored low
 * byte first, and the records that can be extended end in a zero word. The border tests also pin
 * how presence mask, set mask, style and width affect one another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/values/BorderSides.h"
#include "core/values/Color.h"
#include "core/values/Fill.h"
#include "core/values/JoinStuff.h"
#include "core/values/Rotation.h"
#include "core/values/ShadowValue.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// Each call has its own stream, so the format chosen for one value cannot leak into the next.
template <typename Value>
Bytes Written(const Value& value, uint16_t format = kCurrentFormat) {
  ByteStream stream(format);
  value.Write(stream);
  return stream.WriteBody();
}

// Reads the bytes back into a fresh value; every byte must be taken.
template <typename Value>
Value Reread(const Bytes& bytes, uint16_t format = kCurrentFormat) {
  ByteStream stream(format);
  stream.OpenBody(bytes);
  Value value;
  // EXPECT is used because ASSERT returns without a value, which a function returning Value cannot
  // do.
  EXPECT_TRUE(value.Read(stream));
  EXPECT_TRUE(stream.ReadBody().AtEnd());
  return value;
}

TEST(ColorTest, StoredFormAndColorRef) {
  // Four words are stored: red, green, blue and the kind. ToColorRef takes the high byte of each
  // component, 0x12, 0x56 and 0x9A, and puts red lowest, giving 0x9A5612.
  CColor color(0x1234, 0x5678, 0x9ABC, 0);
  EXPECT_EQ(Written(color), (Bytes{0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A, 0x00, 0x00}));
  EXPECT_EQ(color.ToColorRef(), 0x9A5612u);
  EXPECT_TRUE(Reread<CColor>(Written(color)).Equals(color));
  CColor grey;
  grey.Init(0x103);  // the kind is the low byte
  EXPECT_EQ(grey.GetKind(), CColor::kGrey);
  EXPECT_EQ(grey.ToColorRef(), 0x808080u);
  // Expanding replaces the name by its components: the byte 0x80 becomes the word 0x8080 and the
  // kind turns explicit.
  grey.ExpandKind();
  EXPECT_EQ(grey.GetKind(), CColor::kExplicit);
  EXPECT_EQ(grey.GetRed(), 0x8080);
}

TEST(ColorTest, EqualsExpandsNamedKinds) {
  auto kind = [](uint16_t k) {
    CColor c;
    c.Init(k);
    return c;
  };
  EXPECT_TRUE(kind(CColor::kWhite).Equals(CColor(0xFFFF, 0xFFFF, 0xFFFF)));
  EXPECT_TRUE(CColor(0xFFFF, 0, 0).Equals(kind(CColor::kRed)));
  EXPECT_FALSE(kind(CColor::kAbsentSide).Equals(kind(CColor::kWhite)));
  EXPECT_FALSE(kind(CColor::kAbsentSide).Equals(kind(CColor::kShadowDefault)));
  // Kind 98 matches despite a different blue but not despite a different green; kind 99 matches
  // although all three components differ.
  EXPECT_TRUE(CColor(1, 2, 3, 98).Equals(CColor(1, 2, 9, 98)));
  EXPECT_FALSE(CColor(1, 2, 3, 98).Equals(CColor(1, 5, 3, 98)));
  EXPECT_TRUE(CColor(1, 2, 3, 99).Equals(CColor(4, 5, 6, 99)));
  EXPECT_FALSE(CColor(1, 2, 3).Equals(CColor(1, 2, 4)));
}

TEST(FillTest, NewFillStoresNothingStale) {
  CFill fill;
  // The words are the pattern 0, the first colour with kind 2 (white), the second colour with kind
  // 1 (black) and the closing 0. The unused components must be written as zeros.
  EXPECT_EQ(Written(fill), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  fill.SetPattern(7);
  fill.First() = CColor(1, 2, 3);
  CFill reread = Reread<CFill>(Written(fill));
  EXPECT_TRUE(reread.Equals(fill));
  EXPECT_EQ(reread.GetPattern(), 7);
  // Init keeps the components but names the kinds again.
  fill.Init();
  EXPECT_EQ(fill.First().GetRed(), 1);
  EXPECT_EQ(fill.First().GetKind(), CColor::kWhite);
  EXPECT_TRUE(fill.Differs(reread));
}

TEST(ShadowTest, NewShadowStoredForm) {
  CShadowValue shadow;
  // The colour's fourth word is its kind, 0x64 = 100, which is kShadowDefault. Two 32-bit offsets
  // and the closing word bring the record to 18 bytes.
  Bytes expected{0, 0, 0, 0, 0, 0, 0x64, 0};
  expected.resize(18, 0);
  EXPECT_EQ(Written(shadow), expected);
  // 70000 does not fit in 16 bits and -5 needs its sign, so both offsets must travel as signed
  // 32-bit values.
  shadow.SetOffsets(-5, 70000);
  CShadowValue reread = Reread<CShadowValue>(Written(shadow));
  EXPECT_EQ(reread.GetFirstOffset(), -5);
  EXPECT_EQ(reread.GetSecondOffset(), 70000);
  EXPECT_EQ(reread.Color().GetKind(), CColor::kShadowDefault);
}

// Only a present side takes up room in the record: style 0x14, width 0x8000 and an eight-byte
// colour, 14 bytes in all. Two side masks, four zero bytes and the closing word make up the 24.
// StoredSize must agree with what Write produces, also in format 10, where the same border takes
// 32 bytes.
TEST(BorderSidesTest, TopOnlyStoredForms) {
  CBorderSides border;
  border.SetPresenceMask(kSideTop);
  border.SetStyle(20, kSideTop);
  border.SetWidth(0x8000, kSideTop);
  CColor black;
  black.Init(CColor::kBlack);
  border.SetColor(black, kSideTop);
  border.SetSetMask(kSideTop);
  Bytes expected{0x04, 0x00, 0x14, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00};
  EXPECT_EQ(Written(border), expected);
  EXPECT_EQ(border.StoredSize(kCurrentFormat), 24u);
  Bytes old = Written(border, 10);
  EXPECT_EQ(old.size(), 32u);
  EXPECT_EQ(border.StoredSize(10), 32u);
  EXPECT_TRUE(Reread<CBorderSides>(Written(border)).Equals(border));
  CBorderSides fromOld = Reread<CBorderSides>(old, 10);
  EXPECT_TRUE(fromOld.Equals(border));
  // Sides not stored read back absent.
  EXPECT_EQ(fromOld.GetColor(kSideLeft).GetKind(), CColor::kAbsentSide);
  EXPECT_EQ(fromOld.GetStyle(kSideLeft), 0);
}

TEST(BorderSidesTest, FixedWidthStylesKeepTheirWidth) {
  CBorderSides border;
  border.SetStyle(44, kAllSides);
  // Style 44 dictates its own width, 0xCC000 or 12.75 with 16 fraction bits, so the width asked
  // for here is not taken.
  border.SetWidth(0x10000, kAllSides);
  for (uint16_t side : {kSideLeft, kSideRight, kSideTop, kSideBottom}) EXPECT_EQ(border.GetWidth(side), 0xCC000);
  // The style must go first: once it is 0 the side accepts a width of its own.
  border.SetStyle(0, kSideLeft);
  border.SetWidth(0x10000, kSideLeft);
  EXPECT_EQ(border.GetWidth(kSideLeft), 0x10000);
  // The common width is added to each side's width when it is read, giving 0x10000 + 2. The
  // effective width stays 0 until the side is in the presence mask.
  border.SetCommonWidth(2);
  EXPECT_EQ(border.GetWidth(kSideLeft), 0x10002);
  EXPECT_EQ(border.GetEffectiveWidth(kSideLeft), 0);
  border.SetPresenceMask(kSideLeft | kSideBottom);
  EXPECT_EQ(border.GetEffectiveWidth(kSideLeft), 0x10002);
  // The entries of absent sides must still be -1 after the call; the left width comes first and
  // the bottom one last.
  CBorderSides::FourSides widths{-1, -1, -1, -1};
  border.GetWidths(widths);
  EXPECT_EQ(widths, (CBorderSides::FourSides{0x10002, -1, -1, 0xCC002}));
  border.SetPresenceMask(kAllSides);
  EXPECT_TRUE(Reread<CBorderSides>(Written(border)).Equals(border));
}

TEST(BorderSidesTest, CopyAndCompareSides) {
  CBorderSides source;
  source.SetPresenceMask(kSideTop);
  source.SetStyle(22, kSideTop);
  source.SetWidth(0x20000, kSideTop);
  source.SetColor(CColor(1, 2, 3), kSideTop);
  CBorderSides target;
  // The second argument names the sides to fill and the third the side to take them from. Copying
  // a present side also makes the filled sides present.
  target.CopySide(source, kSideLeft | kSideRight, kSideTop);
  EXPECT_EQ(target.GetPresenceMask(), kSideLeft | kSideRight);
  EXPECT_TRUE(target.SideEquals(kSideRight, source, kSideTop));
  EXPECT_TRUE(target.SideEquals(kSideTop, source, kSideBottom));  // both absent
  EXPECT_FALSE(target.SideEquals(kSideLeft, source, kSideBottom));
  target.ClearSides(kSideLeft);
  // Clearing resets the side's colour and width but leaves its presence bit in place.
  EXPECT_EQ(target.GetPresenceMask(), kSideLeft | kSideRight);
  EXPECT_EQ(target.GetColor(kSideLeft).GetKind(), CColor::kAbsentSide);
  EXPECT_EQ(target.GetWidth(kSideLeft), 0);
}

TEST(BorderSidesTest, CopySetSidesAppliesOnlyTheSetSides) {
  CBorderSides source;
  source.SetPresenceMask(kSideTop);
  source.SetStyle(30, kSideTop | kSideBottom);
  source.SetSetMask(kSideTop | kSideBottom | 0xFF00);
  source.SetCommonWidth(9);
  CBorderSides target;
  target.SetPresenceMask(kSideLeft | kSideBottom);
  target.SetStyle(21, kAllSides);
  target.SetSetMask(kSideLeft | kSideRight);
  source.CopySetSidesTo(target);
  // The target's set mask is replaced, not merged: its left and right bits are gone, and the
  // source's high bits come along.
  EXPECT_EQ(target.GetSetMask(), kSideTop | kSideBottom | 0xFF00);
  // Top becomes present because the source has it, and bottom is dropped because the source sets
  // that side without having it. Left is outside the source's set mask and keeps both its presence
  // and style 21.
  EXPECT_EQ(target.GetPresenceMask(), kSideLeft | kSideTop);
  EXPECT_EQ(target.GetStyle(kSideLeft), 21);
  EXPECT_EQ(target.GetStyle(kSideTop), 30);
  EXPECT_EQ(target.GetCommonWidth(), 9);
  source.SetSetMask(kAllSides);
  source.CopySetSidesTo(target);
  EXPECT_TRUE(target.Equals(source));
}

// Styles 20 to 50 pass the check and their neighbours 19 and 51 become 0; the narrow check refuses
// 36 as well. The weight does not follow the style number: 28 weighs 4 and 40 weighs 3.
TEST(BorderSidesTest, LineStyleChecks) {
  EXPECT_EQ(CheckBorderLineStyle(19), 0);
  EXPECT_EQ(CheckBorderLineStyle(20), 20);
  EXPECT_EQ(CheckBorderLineStyle(50), 50);
  EXPECT_EQ(CheckBorderLineStyle(51), 0);
  EXPECT_EQ(CheckBorderLineStyleNarrow(36), 0);
  EXPECT_EQ(CheckBorderLineStyleNarrow(38), 38);
  EXPECT_EQ(NormalizeSideMask(0xFF), 15);
  EXPECT_EQ(LineStyleWeight(21), 2);
  EXPECT_EQ(LineStyleWeight(28), 4);
  EXPECT_EQ(LineStyleWeight(42), 6);
  EXPECT_EQ(LineStyleWeight(40), 3);
  EXPECT_EQ(LineStyleWeight(20), 1);
  EXPECT_EQ(FixedLineStyleWidth(48), 1671108);
}

TEST(JoinStuffTest, KindsAndPresets) {
  CJoinStuff join;
  // Kind 12 fills in both widths, 0xD8000 being 13.5 with 16 fraction bits.
  join.SetKind(12);
  EXPECT_EQ(join.GetKind(), 12);
  EXPECT_EQ(join.GetFirstWidth(), 0xD8000);
  EXPECT_EQ(join.GetSecondWidth(), 0xD8000);
  EXPECT_TRUE(join.HasPresetFlag());
  join.SetKind(13);
  EXPECT_EQ(join.GetFirstWidth(), 42 * 65536);
  EXPECT_EQ(join.GetSecondWidth(), 33 * 65536);
  join.SetKind(16);
  EXPECT_EQ(join.GetFirstWidth(), 63 * 32768);
  // Kind 11 is not accepted and falls back to 1, without touching the width that kind 16 left
  // behind.
  join.SetKind(11);
  EXPECT_EQ(join.GetKind(), 1);
  EXPECT_EQ(join.GetFirstWidth(), 63 * 32768);
  join.SetKind(5);
  EXPECT_EQ(join.GetKind(), 5);
  // HasPresetFlag is false after 7, so the argument is not taken as a plain truth value.
  join.SetPresetFlag(7);
  EXPECT_FALSE(join.HasPresetFlag());
  join.SetSideMask(0x3F);
  EXPECT_EQ(join.GetSideMask(), 0xF);
  join.SetFirstWord(-3);
  Bytes bytes = Written(join);
  EXPECT_EQ(bytes.size(), 26u);
  EXPECT_TRUE(Reread<CJoinStuff>(bytes) == join);
}

TEST(RotationTest, StoredAngleRereadsSigned) {
  CRotation rotation(-900);
  Bytes bytes = Written(rotation);
  // The record is the bare angle word, with no closing word; sine and cosine are worked out again
  // from the angle on reading.
  EXPECT_EQ(bytes, (Bytes{0x7C, 0xFC}));
  CRotation reread = Reread<CRotation>(bytes);
  EXPECT_EQ(reread.GetAngle(), -900);
  EXPECT_EQ(reread.GetCosine().GetValue(), 0);
  EXPECT_EQ(reread.GetSine().GetValue(), -65536);
}

TEST(ValueRecordsTest, CutRecordsFailAndLeaveTheValue) {
  CBorderSides border;
  border.SetPresenceMask(kAllSides);
  border.SetStyle(30, kAllSides);
  Bytes full = Written(border);
  CJoinStuff join;
  join.SetKind(14);
  Bytes joinBytes = Written(join);
  // A body may end without its closing block, so only cuts inside the fields fail.
  for (size_t cut = 0; cut + 2 < full.size(); ++cut) {
    ByteStream stream;
    stream.OpenBody(Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
    CBorderSides value;
    // A marker set before the read: a failed Read must not have stored a part of the record over
    // it.
    value.SetCommonWidth(77);
    EXPECT_FALSE(value.Read(stream)) << cut;
    EXPECT_EQ(value.GetCommonWidth(), 77);
  }
  for (size_t cut = 0; cut + 2 < joinBytes.size(); ++cut) {
    ByteStream stream;
    stream.OpenBody(Bytes(joinBytes.begin(), joinBytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    CJoinStuff value;
    EXPECT_FALSE(value.Read(stream)) << cut;
    // 1 is the kind of a new join, so the stored 14 must not have reached the value.
    EXPECT_EQ(value.GetKind(), 1);
  }
  // A newer writer's extension block is skipped.
  CFill fill;
  Bytes extended = Written(fill);
  // The closing word is replaced by an extension block: length 3, three bytes of content, then the
  // closing 0. Reread checks that the body is used up, so the reader must skip exactly those three
  // bytes.
  extended.resize(extended.size() - 2);
  extended.insert(extended.end(), {3, 0, 9, 9, 9, 0, 0});
  EXPECT_TRUE(Reread<CFill>(extended).Equals(fill));
}

}  // namespace
}  // namespace scx
