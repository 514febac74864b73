/*
 * Checks how a request stores its argument and result values, and how the pool reuses requests.
 * Values go in through CRequest or straight into a CRequestValueList and are read back by index,
 * whether they sit inline, in the byte buffer or in a chained overflow list. Several tests also
 * look at byte counts, capacity or the overflow pointer, so they pin down the storage layout and
 * not just the values. Others cover refused or failed appends and reference counts. The pool test
 * creates and destroys the pool itself, and no engine is started here.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/object/ObjRef.h"
#include "core/strings/DynString.h"
#include "platform/FaultInjection.h"
#include "routing/Request.h"
#include "routing/RequestPool.h"
#include "routing/RequestValueList.h"

namespace scx {
namespace {

class Counted : public CRefCounted {};

TEST(RequestValueListTest, TenValuesInlineThenTheBufferByIndex) {
  CRequest request(kRequestPrimitive);
  for (int16_t i = 0; i < 11; ++i) ASSERT_TRUE(request.AddArgShort(static_cast<int16_t>(100 + i)));
  const CRequestValueList& args = request.Args();
  EXPECT_EQ(args.Count(), 11u);
  // Only the eleventh value takes buffer space.
  EXPECT_EQ(args.BytesUsed(), 4u);
  for (int16_t i = 0; i < 11; ++i) {
    int16_t value = 0;
    ASSERT_TRUE(request.GetArgShort(static_cast<size_t>(i), &value));
    EXPECT_EQ(value, 100 + i);
  }
  int16_t untouched = -1;
  EXPECT_FALSE(request.GetArgShort(11, &untouched));
  // A failed read leaves the output variable as it was.
  EXPECT_EQ(untouched, -1);
}

TEST(RequestValueListTest, TextTakesItsIndexAndTheNextIntegerGoesInline) {
  CRequest request(kRequestPrimitive);
  request.AddArgShort(1);
  request.AddArgLong(70000);
  ASSERT_TRUE(request.AddArgString("two"));
  request.AddArgShort(3);
  const char* text = nullptr;
  ASSERT_TRUE(request.GetArgString(2, &text));
  EXPECT_STREQ(text, "two");
  int16_t three = 0;
  ASSERT_TRUE(request.GetArgShort(3, &three));
  EXPECT_EQ(three, 3);
  int32_t longValue = 0;
  ASSERT_TRUE(request.GetArgLong(1, &longValue));
  EXPECT_EQ(longValue, 70000);
  // A value of another type is not read.
  int16_t wrong = 0;
  EXPECT_FALSE(request.GetArgShort(2, &wrong));
  EXPECT_FALSE(request.GetArgShort(1, &wrong));
  // Type word, stored length, three bytes, terminator, rounded up to even.
  EXPECT_EQ(request.Args().BytesUsed(), 8u);
  EXPECT_EQ(request.GetArgType(2), kValueText);
}

TEST(RequestValueListTest, EmptyTextIsStoredWithLengthOne) {
  CRequest request(kRequestPrimitive);
  ASSERT_TRUE(request.AddArgString(""));
  const uint8_t* bytes = nullptr;
  ASSERT_TRUE(request.Args().GetEntry(0, &bytes));
  // The one byte is the terminator, which the stored length includes.
  EXPECT_EQ(CRequestValue(bytes).DataSize(), 1u);
  const char* text = nullptr;
  ASSERT_TRUE(request.GetArgString(0, &text));
  EXPECT_STREQ(text, "");
}

TEST(RequestValueListTest, LargestValueGoesToAnOverflowListAndOneMoreByteIsRefused) {
  CRequestValueList list;
  ASSERT_TRUE(list.AppendInteger(kValueShort, 7));
  // Grown past its first 32 bytes, the buffer cannot take the largest value.
  std::string grown(100, 'g');
  ASSERT_TRUE(list.Append(kValueText, grown.data(), grown.size()));
  // With its terminator this text takes 65244 data bytes, the largest size accepted. The next one
  // would take 65245 and is refused without changing the count.
  std::string fits(65243, 'x');
  std::string tooLong(65244, 'y');
  EXPECT_FALSE(list.Append(kValueText, tooLong.data(), tooLong.size()));
  EXPECT_EQ(list.Count(), 2u);
  ASSERT_TRUE(list.Append(kValueText, fits.data(), fits.size()));
  ASSERT_NE(list.Overflow(), nullptr);
  EXPECT_EQ(list.Overflow()->BufferCapacity(), CRequestValueList::kMaxBufferBytes);
  EXPECT_EQ(list.Count(), 3u);
  const uint8_t* bytes = nullptr;
  // Indexes run on through the chain: entry 2 lives in the overflow list but is asked for on the
  // first list.
  ASSERT_TRUE(list.GetEntry(2, &bytes));
  EXPECT_EQ(CRequestValue(bytes).DataSize(), fits.size() + 1);
  EXPECT_EQ(std::string(CRequestValue(bytes).Text()), fits);
  // Once a list overflows, integers follow the chain too.
  ASSERT_TRUE(list.AppendInteger(kValueShort, 9));
  ASSERT_TRUE(list.GetEntry(3, &bytes));
  EXPECT_EQ(CRequestValue(bytes).ShortValue(), 9);
}

TEST(RequestValueListTest, BufferGrowsInStepsUpToItsLimitThenChains) {
  CRequestValueList list;
  std::string text(1000, 't');
  size_t appended = 0;
  // The append that creates the overflow list is counted too, so appended must equal the Count of
  // the whole chain afterwards.
  while (!list.Overflow()) {
    ASSERT_TRUE(list.Append(kValueText, text.data(), text.size()));
    ++appended;
    EXPECT_LE(list.BufferCapacity(), CRequestValueList::kMaxBufferBytes);
  }
  EXPECT_EQ(list.Count(), appended);
  for (size_t i = 0; i < appended; ++i) {
    const uint8_t* bytes = nullptr;
    ASSERT_TRUE(list.GetEntry(i, &bytes));
    EXPECT_EQ(CRequestValue(bytes).DataSize(), 1001u);
  }
}

TEST(RequestValueListTest, FailedAllocationLeavesTheListAsItWas) {
  CRequestValueList list;
  // A size of 0 makes the list measure the text itself, as the full word read back below shows.
  ASSERT_TRUE(list.Append(kValueText, "keep", 0));
  std::string big(500, 'b');
  {
    // The 500 characters do not fit in the first 32 bytes, so the append has to allocate and meets
    // the fault. Outside this scope the same append succeeds.
    platform::ScopedFault fault(platform::Fault::kAllocation, 1);
    EXPECT_FALSE(list.Append(kValueText, big.data(), big.size()));
  }
  EXPECT_EQ(list.Count(), 1u);
  const uint8_t* bytes = nullptr;
  ASSERT_TRUE(list.GetEntry(0, &bytes));
  EXPECT_STREQ(CRequestValue(bytes).Text(), "keep");
  EXPECT_TRUE(list.Append(kValueText, big.data(), big.size()));
}

TEST(RequestValueListTest, StringCopyRefusesASmallBuffer) {
  CRequest request(kRequestPrimitive);
  request.AddResultString("sixty-four");
  // The text has ten characters and needs eleven bytes. Ten is one short and the buffer stays
  // untouched, while eleven is just enough.
  char small[10] = "unchanged";
  EXPECT_FALSE(request.GetResultStringCopy(0, small, sizeof(small)));
  EXPECT_STREQ(small, "unchanged");
  char exact[11];
  ASSERT_TRUE(request.GetResultStringCopy(0, exact, sizeof(exact)));
  EXPECT_STREQ(exact, "sixty-four");
  CDynString dyn;
  ASSERT_TRUE(request.GetResultStringObject(0, dyn));
  EXPECT_STREQ(dyn.GetText(), "sixty-four");
}

TEST(RequestValueListTest, ReferenceValueHoldsOneCountWhileItExists) {
  // The test holds the first count, the stored value adds the second and the reference read out
  // adds the third. Releasing that reference and clearing the arguments brings it back to 1.
  auto* object = new Counted();
  {
    CRequest request(kRequestPrimitive);
    ASSERT_TRUE(request.AddArg(kValueRef, reinterpret_cast<intptr_t>(object)));
    EXPECT_EQ(object->RefCount(), 2u);
    CObjRef out;
    ASSERT_TRUE(request.GetArgRef(0, out));
    EXPECT_EQ(out.Get(), object);
    EXPECT_EQ(object->RefCount(), 3u);
    out.Release();
    request.Args().Clear();
    EXPECT_EQ(object->RefCount(), 1u);
    // Stored again so that this time the request's destructor has to give the count back.
    ASSERT_TRUE(request.AddArg(kValueRef, reinterpret_cast<intptr_t>(object)));
  }
  EXPECT_EQ(object->RefCount(), 1u);
  object->ReleaseRef();
}

TEST(RequestValueListTest, UnknownTypesAreRefused) {
  CRequest request(kRequestPrimitive);
  // Neither 7 nor 0 is an accepted value type, and a refused value must not be counted as an
  // argument.
  EXPECT_FALSE(request.AddArg(7, 1));
  EXPECT_FALSE(request.AddArg(0, 1));
  EXPECT_EQ(request.GetArgCount(), 0u);
}

TEST(RequestPoolTest, KeepsFourIdleRequestsAndFreesTheFifth) {
  ASSERT_TRUE(CRequestPool::Create());
  // Five requests are held at once, one more than the pool caches, so returning them leaves one
  // that cannot be kept.
  PooledRequest requests[5];
  for (PooledRequest& request : requests) {
    request = AcquireRequest(kRequestCommand);
    ASSERT_NE(request, nullptr);
    // Leaves an argument and an error behind, so the checks on the reused request show that both
    // were reset.
    request->AddArgString("left over");
    request->SetError(5);
  }
  for (PooledRequest& request : requests) request.reset();
  EXPECT_EQ(CRequestPool::CachedCount(), 4u);
  PooledRequest again = AcquireRequest(kRequestSelect);
  EXPECT_EQ(again->GetKind(), kRequestSelect);
  EXPECT_EQ(again->GetError(), 0);
  EXPECT_EQ(again->GetArgCount(), 0u);
  // Returned before Destroy so that the test holds no request once the pool is gone.
  again.reset();
  CRequestPool::Destroy();
  EXPECT_EQ(CRequestPool::CachedCount(), 0u);
}

}  // namespace
}  // namespace scx
