/*
 * Checks that CopyFontRecord carries the numeric fields and both colours across, and copies the
 * two names as bounded, terminated strings.
 */
#include "format/fonts/FontInfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace scx {
namespace {

TEST(FontInfoTest, CopyFontRecordCopiesFieldsAndBoundedNames) {
  CFontInfo source;
  source.attributes = 0x0407;
  source.selectorA = 2;
  source.selectorB = 5;
  source.size = 12 * 65536;
  source.color = CColor(1, 2, 3);
  source.secondColor.Init(CColor::kRed);
  source.fieldA = 9;
  source.fieldB = 11;
  std::strcpy(source.faceName, "Times New Roman");
  // A second name that fills its buffer without a terminator.
  std::memset(source.secondFaceName, 'x', sizeof source.secondFaceName);

  CFontInfo destination;
  // Filler that the source name cannot supply. Times New Roman takes indexes 0 to 14 and its
  // terminator 15, so index 20 still shows whether the copy stopped there.
  std::memset(destination.faceName, 'y', sizeof destination.faceName);
  CopyFontRecord(destination, source);
  EXPECT_EQ(destination.attributes, 0x0407);
  EXPECT_EQ(destination.selectorA, 2);
  EXPECT_EQ(destination.selectorB, 5);
  EXPECT_EQ(destination.size, 12 * 65536);
  EXPECT_TRUE(destination.color.Equals(CColor(1, 2, 3)));
  EXPECT_EQ(destination.secondColor.GetKind(), CColor::kRed);
  EXPECT_EQ(destination.fieldA, 9);
  EXPECT_EQ(destination.fieldB, 11);
  EXPECT_STREQ(destination.faceName, "Times New Roman");
  // Building a std::string from the buffer relies on the terminator the copy adds, which leaves
  // room for 127 characters.
  EXPECT_EQ(std::string(destination.secondFaceName), std::string(127, 'x'));
  // Bytes after the terminator are not copied.
  EXPECT_EQ(destination.faceName[20], 'y');
}

}  // namespace
}  // namespace scx
