/*
 * Exercises a growable byte string at its edges: buffer steps, the size limit, failed allocations,
 * and text read from a field. The string keeps its own length, so zero bytes count as text and the
 * terminator does not. The append methods return the new length, or 0 when they fail, and a failed
 * append leaves the old text in place. A ScopedFault makes an allocation fail, so its position
 * before or after the string's construction decides which step is hit.
 */
#include "core/strings/DynString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/FaultInjection.h"

namespace scx {
namespace {

using platform::Fault;
using platform::ScopedFault;

std::string Bytes(const CDynString& s) { return std::string(s.GetText(), s.GetLength()); }

TEST(DynStringTest, EmptyStringReadsAsTheSharedEmptyText) {
  CDynString s;
  EXPECT_EQ(s.GetCapacity(), 0);
  ASSERT_NE(s.GetText(), nullptr);
  EXPECT_STREQ(s.GetText(), "");
  EXPECT_EQ(s.Compare(""), 0);
  EXPECT_EQ(s.CharCount(), 0);
}

TEST(DynStringTest, CapacityGrowsInStepsOfSixteen) {
  CDynString s;
  s.AppendChar('x');
  EXPECT_EQ(s.GetCapacity(), 16);
  for (int i = 1; i < 15; ++i) s.AppendChar('x');
  EXPECT_EQ(s.GetLength(), 15);
  EXPECT_EQ(s.GetCapacity(), 16);
  // Capacity includes the terminator: 15 characters fill 16 bytes, the 16th needs 17 and so gets
  // 32, and 32 characters need 33 and get 48.
  EXPECT_EQ(s.AppendChar('y'), 16);
  EXPECT_EQ(s.GetCapacity(), 32);
  EXPECT_EQ(s.Append("0123456789abcdef"), 32);
  EXPECT_EQ(s.GetCapacity(), 48);
}

TEST(DynStringTest, GrowthStopsAtTheLimitAndKeepsTheText) {
  CDynString s("keep");
  EXPECT_EQ(s.Grow(65217), nullptr);
  EXPECT_EQ(Bytes(s), "keep");
  EXPECT_EQ(s.GetCapacity(), 16);
  ASSERT_NE(s.Grow(65216), nullptr);
  EXPECT_EQ(s.GetCapacity(), 65216);
  EXPECT_EQ(Bytes(s), "keep");
  std::string fill(65216 - 5, 'a');
  EXPECT_EQ(s.Append(fill.c_str()), 65215);
  EXPECT_EQ(s.AppendChar('z'), 0);  // 65,217 bytes would be needed
  EXPECT_EQ(s.GetLength(), 65215);
  // Sizes whose rounding or sum would wrap are past the limit too.
  EXPECT_EQ(s.Grow(SIZE_MAX - 3), nullptr);
  // 65215 + SIZE_MAX wraps to 65214, which would pass a limit check made on the sum.
  EXPECT_EQ(s.AppendBytes("z", SIZE_MAX), 0);
  EXPECT_EQ(s.AppendBytes(nullptr, 1), 0);
  EXPECT_EQ(s.GetLength(), 65215);
  EXPECT_FALSE(s.Reallocate(SIZE_MAX));
}

TEST(DynStringTest, GrowthWithoutMemoryLeavesTheStringUnchanged) {
  CDynString s("0123456789abcde");
  // Fifteen characters and the terminator fill the 16 bytes, so the next append must allocate. The
  // fault is set after the construction in order to hit that growth.
  ScopedFault fault(Fault::kAllocation, 1);
  EXPECT_EQ(s.AppendChar('!'), 0);
  EXPECT_EQ(Bytes(s), "0123456789abcde");
}

TEST(DynStringTest, CapacityConstructorRoundsAndRefusesPastTheLimit) {
  EXPECT_EQ(CDynString(size_t{20}).GetCapacity(), 32);
  EXPECT_EQ(CDynString(size_t{65216}).GetCapacity(), 65216);
  // 65,217 would round to 65,232 and 65,530 to 65,536, which a 16-bit
  // capacity cannot hold; such a string starts without a buffer.
  for (size_t asked : {size_t{65217}, size_t{65530}, size_t{70000}}) {
    CDynString s(asked);
    EXPECT_EQ(s.GetCapacity(), 0) << asked;
    EXPECT_EQ(s.Append("still usable"), 12);
    EXPECT_EQ(s.GetCapacity(), 16);
  }
}

TEST(DynStringTest, FailedFirstBufferMakesEveryWriteFail) {
  ScopedFault fault(Fault::kAllocation, 1);
  CDynString s(size_t{40});
  // The capacity is set although no buffer was obtained, so a nonzero capacity does not prove that
  // there is memory behind it.
  EXPECT_EQ(s.GetCapacity(), 48);
  EXPECT_EQ(s.Append("abc"), 0);
  EXPECT_STREQ(s.GetText(), "");
}

TEST(DynStringTest, AssignCopiesZeroBytesAndTheLength) {
  CDynString a;
  a.AppendBytes("a\0b\0", 4);
  CDynString b("old text");
  EXPECT_EQ(b.Assign(a), 4);
  EXPECT_EQ(Bytes(b), std::string("a\0b\0", 4));
  EXPECT_TRUE(a.Equals(b));
  CDynString copy(a);
  EXPECT_EQ(Bytes(copy), std::string("a\0b\0", 4));
  b.AppendChar('x');
  EXPECT_TRUE(a.Differs(b));
}

TEST(DynStringTest, CompareReportsOnlyEquality) {
  CDynString s("mid");
  EXPECT_EQ(s.Compare("mid"), 0);
  // Texts that sort before and after "mid" both give 1, so the result cannot be used for ordering.
  EXPECT_EQ(s.Compare("aaa"), 1);
  EXPECT_EQ(s.Compare("zzz"), 1);
  EXPECT_EQ(s.Compare("mi"), 1);
  EXPECT_TRUE(s.EqualsText("mid"));
}

TEST(DynStringTest, EditsKeepTheTerminator) {
  CDynString s("world");
  s.PrependText("hello ");
  s.AppendChar('!');
  EXPECT_STREQ(s.GetText(), "hello world!");
  s.InsertBytes(5, ",", 1);
  EXPECT_STREQ(s.GetText(), "hello, world!");
  // The count is cut to what is left, and a start past the end, as in Delete(10, 1) below, changes
  // nothing.
  s.Delete(5, 100);
  EXPECT_STREQ(s.GetText(), "hello");
  s.PrependChar('>');
  s.RemoveChar('l');
  EXPECT_STREQ(s.GetText(), ">heo");
  EXPECT_EQ(s.GetLength(), 4);
  s.Delete(10, 1);
  EXPECT_STREQ(s.GetText(), ">heo");
  // A string may append its own text, across a growth.
  CDynString twice("0123456789");
  // Growing from 16 to 32 bytes replaces the buffer that the argument points into, so the source
  // bytes must be copied before the old buffer goes.
  twice.AppendBytes(twice.GetText(), twice.GetLength());
  EXPECT_STREQ(twice.GetText(), "01234567890123456789");
  EXPECT_STREQ(twice.AssignText("new"), "new");
}

TEST(DynStringTest, NumbersAppendAsWritten) {
  CDynString s;
  s.AppendNumber(-42);
  s.AppendChar(' ');
  s.AppendRadix(255, 16);
  s.AppendChar(' ');
  s.AppendRadix(-7, 10);
  s.AppendChar(' ');
  // In radix 16 a negative number is written as its unsigned 32-bit pattern; in radix 10 it keeps
  // its sign.
  s.AppendRadix(-1, 16);
  s.AppendChar(' ');
  s.AppendLongRadix(-2147483647 - 1, 10);
  EXPECT_STREQ(s.GetText(), "-42 ff -7 ffffffff -2147483648");
}

TEST(DynStringTest, ReallocateDropsTheText) {
  CDynString s("some text");
  // The argument leaves out the terminator, unlike that of Grow: 16 + 1 bytes round up to 32, and
  // 65216 + 1 is past the limit. A refusal here also gives up the buffer, where Grow keeps it.
  EXPECT_TRUE(s.Reallocate(16));
  EXPECT_EQ(s.GetCapacity(), 32);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_STREQ(s.GetText(), "");
  EXPECT_FALSE(s.Reallocate(65216));
  EXPECT_EQ(s.GetCapacity(), 0);
}

// Stands in for the object file: one string field of N characters at the cursor.
struct FakeStringField {
  size_t count;
  std::string text;
  bool read = false;
  bool skipped = false;
  size_t StringFieldCharCount() const { return count; }
  bool ReadStringInto(char* buffer, size_t room) {
    read = true;
    // One byte is kept for the terminator, so room must be at least 1; the subtraction is unsigned
    // and would wrap at 0.
    size_t n = std::min(text.size(), room - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    return true;
  }
  void SkipStringField() { skipped = true; }
};

TEST(DynStringTest, ReadTakesTheFieldsText) {
  FakeStringField field{5, "hello"};
  CDynString s("previous");
  EXPECT_TRUE(s.Read(field));
  EXPECT_STREQ(s.GetText(), "hello");
  EXPECT_EQ(s.GetLength(), 5);
}

TEST(DynStringTest, ReadOfAnOverlongFieldSkipsItAndLeavesTheStringEmpty) {
  FakeStringField field{65215, std::string(65215, 'x')};  // needs 65,217 bytes
  CDynString s("previous");
  EXPECT_FALSE(s.Read(field));
  // A refused field must still be passed over, or the cursor would stay on it and the next read
  // would start at the wrong place.
  EXPECT_TRUE(field.skipped);
  EXPECT_FALSE(field.read);
  EXPECT_EQ(s.GetLength(), 0);
  EXPECT_STREQ(s.GetText(), "");

  FakeStringField fits{65214, std::string(65214, 'y')};
  EXPECT_TRUE(s.Read(fits));
  EXPECT_EQ(s.GetLength(), 65214);
}

TEST(DynStringTest, ReadOfDoubleByteTextKeepsEveryByte) {
  // Three characters of two bytes each: N is 3, the text 6 bytes.
  FakeStringField field{3, "\xA4\xA4\xA4\xE5\xA4\xE5"};
  CDynString s;
  EXPECT_TRUE(s.Read(field));
  EXPECT_EQ(s.GetLength(), 6);
  EXPECT_EQ(std::string(s.GetText()), field.text);
}

TEST(DynStringTest, ReadWithoutMemorySkipsTheField) {
  FakeStringField field{40, std::string(40, 'x')};
  CDynString s;
  // Set after the empty string is built, so that the failure hits the buffer Read asks for.
  ScopedFault fault(Fault::kAllocation, 1);
  EXPECT_FALSE(s.Read(field));
  EXPECT_TRUE(field.skipped);
  EXPECT_STREQ(s.GetText(), "");
}

}  // namespace
}  // namespace scx
