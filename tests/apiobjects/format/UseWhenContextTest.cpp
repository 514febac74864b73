// The use-when object: the kind, option choice and page number a host
// reads and sets on its copy of a condition.
#include <gtest/gtest.h>

#include <cstdint>

#include "apiobjects/format/UseWhenContext.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "routing/Request.h"

namespace scx {
namespace {

// Drives a use-when object through dispatched requests, as a host would, and checks both the
// answers and the condition it ends up holding. Get and Set build on Run, which packs an
// operation, a property id and an optional value into a request. Flags are compared whole after a
// set, so a setter that disturbs a neighbouring bit fails even when its own property reads back
// right.
class UseWhenContextTest : public ::testing::Test {
 protected:
  RequestStatus Run(CUseWhenContext& context, uint16_t operation, int16_t id, const int16_t* value = nullptr,
                    CRequest* out = nullptr) {
    CRequest local(kRequestPrimitive);
    CRequest& request = out ? *out : local;
    request.AddArgShort(static_cast<int16_t>(operation));
    request.AddArgShort(id);
    if (value) request.AddArgShort(*value);
    return context.Dispatch(stack_, request, DocumentLock::kUnlocked);
  }
  int16_t Get(CUseWhenContext& context, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, kOpGetProperty, id, nullptr, &request), RequestStatus::kDone) << id;
    int16_t value = -1;
    EXPECT_TRUE(request.GetResultShort(1, &value));
    return value;
  }
  RequestStatus Set(CUseWhenContext& context, int16_t id, int16_t value) {
    return Run(context, kOpSetProperty, id, &value);
  }

  CCommandStack stack_;
};

TEST_F(UseWhenContextTest, KindReadsTheFirstKindInItsOrder) {
  struct Case {
    uint16_t flags;
    int16_t kind;
  };
  // These cases fit testing the bits in the order 0x01, 0x08, 0x20, 0x10, 0x02, 0x04 for kinds 0,
  // 1, 5, 2, 3, 4. So 0x28, which holds 0x08 and 0x20, reads 1, and 0x30 reads 5. No bit at all
  // reads 0.
  for (const Case& c : {Case{0x28, 1}, Case{0x00, 0}, Case{0x01 | 0x08, 0}, Case{0x30, 5}, Case{0x12, 2}, Case{0x06, 3},
                        Case{0x44, 4}}) {
    CUseWhen when{c.flags, 0};
    CUseWhenContext context(&when);
    EXPECT_EQ(Get(context, CUseWhenContext::kPropKind), c.kind) << std::hex << c.flags;
  }
}

TEST_F(UseWhenContextTest, SettersChangeOnlyWhatTheyName) {
  CUseWhen when{0x48, 3};
  CUseWhenContext context(&when);
  EXPECT_EQ(Get(context, CUseWhenContext::kPropOption), 2);
  EXPECT_EQ(Set(context, CUseWhenContext::kPropKind, 6), RequestStatus::kFailed);
  EXPECT_EQ(context.Condition().flags, 0x48);
  // Kind 5 swaps 0x08 for 0x20 and leaves the option bit 0x40 alone: 0x48 becomes 0x60.
  EXPECT_EQ(Set(context, CUseWhenContext::kPropKind, 5), RequestStatus::kDone);
  EXPECT_EQ(context.Condition().flags, 0x60);
  EXPECT_EQ(context.Condition().value, 3);

  // Page 0 is reported done but not stored; the page stays 3.
  EXPECT_EQ(Set(context, CUseWhenContext::kPropPage, 0), RequestStatus::kDone);
  EXPECT_EQ(Get(context, CUseWhenContext::kPropPage), 3);
  EXPECT_EQ(Set(context, CUseWhenContext::kPropPage, 9), RequestStatus::kDone);
  EXPECT_EQ(context.Condition().value, 9);

  EXPECT_EQ(Set(context, CUseWhenContext::kPropOption, 3), RequestStatus::kDone);
  EXPECT_EQ(context.Condition().flags, 0xA0);
  // Option 1 has no bit of its own: it clears 0x80, where option 2 is 0x40 and option 3 is 0x80.
  EXPECT_EQ(Set(context, CUseWhenContext::kPropOption, 1), RequestStatus::kDone);
  EXPECT_EQ(context.Condition().flags, 0x20);
  EXPECT_EQ(Set(context, CUseWhenContext::kPropOption, 5), RequestStatus::kFailed);
  EXPECT_EQ(context.Condition().flags, 0x20);
}

TEST_F(UseWhenContextTest, OtherRequestsAreNotItsOwn) {
  CUseWhenContext context(nullptr);
  EXPECT_EQ(Get(context, CUseWhenContext::kPropKind), 0);
  EXPECT_EQ(Get(context, CUseWhenContext::kPropPage), 0);
  EXPECT_EQ(Run(context, kOpGetProperty, 111), RequestStatus::kNotMine);
  // A set without its value fails.
  EXPECT_EQ(Run(context, kOpSetProperty, CUseWhenContext::kPropPage), RequestStatus::kFailed);
  bool refused = false;
  CRequest request(kRequestPrimitive);
  // Asking for its own type gives back the object itself, not a new one, so this result must not
  // be deleted.
  EXPECT_EQ(context.CreateChild(stack_, request, CUseWhenContext::kApiType, &refused), &context);
  EXPECT_EQ(context.CreateChild(stack_, request, 604, &refused), nullptr);
  EXPECT_TRUE(context.IsEnabled());
}

}  // namespace
}  // namespace scx
