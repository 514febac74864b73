// The command layer and deep reference chains as a host sees them.
#include <gtest/gtest.h>
#include <pthread.h>

#include <vector>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiUserInterface = 101;
constexpr intptr_t kApiUIDocument = 32795;

TEST(CommandLayerHostTest, CommandsTheLayerDoesNotRunAnswerZero) {
  ASSERT_EQ(SCXInitialize(), 1);
  SCXREF root = SCXGetRefId();
  for (intptr_t command : {56, 2, 12, 4, 250, 9999}) EXPECT_EQ(SCXCommand(root, command), 0) << command;
  SCXRelease(root);
  EXPECT_EQ(SCXTerminate(), 1);
}

TEST(CommandLayerHostTest, UserInterfaceDocumentNeedsTheRootSelectedFirst) {
  ASSERT_EQ(SCXInitialize(), 1);
  SCXREF root = SCXGetRefId();
  EXPECT_EQ(SCXSelect(root, kApiUIDocument), nullptr);
  SCXREF ui = SCXSelect(root, kApiUserInterface);
  ASSERT_NE(ui, nullptr);
  // Below the root an engine object still answers; releasing it deselects
  // on the engine's stack and leaves the root selected.
  SCXREF app = SCXSelect(ui, kApiApplication);
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(SCXRelease(app), 1);
  SCXREF again = SCXSelect(ui, kApiUserInterface);
  EXPECT_NE(again, nullptr);
  SCXRelease(again);
  SCXRelease(ui);
  SCXRelease(root);
  EXPECT_EQ(SCXTerminate(), 1);
}

struct ChainResult {
  int built = 0;
  int32_t released = 0;
  int16_t terminated = 0;
  bool releaseLast = true;
};

void* BuildDeepChain(void* arg) {
  auto* result = static_cast<ChainResult*>(arg);
  if (SCXInitialize() != 1) return nullptr;
  SCXREF at = SCXGetRefId();
  for (int i = 0; i < 100000 && at; ++i) {
    SCXREF next = SCXSelect(at, kApiApplication);
    SCXRelease(at);
    at = next;
    if (at) ++result->built;
  }
  if (result->releaseLast) result->released = SCXRelease(at);
  result->terminated = SCXTerminate();
  return nullptr;
}

// Each reference holds its parent; the chain goes without a frame per link,
// on a thread with a small stack.
TEST(CommandLayerHostTest, DeepChainOfReferencesReleasesAndTerminates) {
  for (bool releaseLast : {true, false}) {
    ChainResult result;
    result.releaseLast = releaseLast;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, 1 << 20);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, &BuildDeepChain, &result), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    EXPECT_EQ(result.built, 100000);
    if (releaseLast) { EXPECT_EQ(result.released, 1); }
    EXPECT_EQ(result.terminated, 1);
  }
}

}  // namespace
