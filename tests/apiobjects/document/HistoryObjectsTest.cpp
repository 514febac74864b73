// The history objects over a history that holds no stored version: what a
// host reads of the current and the latest version.
#include <gtest/gtest.h>

#include "ScxApi.h"
#include "apiobjects/document/info/VersionManagerContext.h"
#include "document/history/VersionManager.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"
#include "routing/Request.h"

namespace scx {
namespace {

constexpr uint16_t kGetProperty = 10;

class HistoryObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SCXInitialize(), 1); }
  void TearDown() override { SCXTerminate(); }

  static RequestStatus Get(CVersionManagerContext& context, int16_t property, int32_t* value) {
    CRequest request(2);
    request.AddArgShort(static_cast<int16_t>(kGetProperty));
    request.AddArgShort(property);
    const RequestStatus status =
        context.Handle(kGetProperty, *CCommandEngine::Instance()->StackSet().CurrentStack(), request);
    request.GetResultLong(1, value);
    return status;
  }
};

TEST_F(HistoryObjectsTest, CurrentAndLatestVersionFailWithoutAVersion) {
  for (bool empty : {false, true}) {
    CVersionManager history;
    // A history that let every entry go has no version left.
    if (empty) history.Release();
    CVersionManagerContext context(&history);
    for (int16_t property : {149, 454}) {
      int32_t value = -1;
      EXPECT_EQ(Get(context, property, &value), empty ? RequestStatus::kFailed : RequestStatus::kDone)
          << property << " " << empty;
      // The first version of a history is number 2.
      if (!empty) { EXPECT_EQ(value, 2) << property; }
    }
  }
}

}  // namespace
}  // namespace scx
