/*
 * Checks that a source name copies its texts and that giving up its host value sends a fixed
 * sequence of requests. A recorder takes over the request routes, turns each request into a line
 * of text and answers done without results. It must be built before the source name, whose
 * destructor may still send.
 */
#include "application/SourceName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "routing/RequestCall.h"

namespace scx {
namespace {

// What reached the routing entry, one line per request.
struct RecordingRoutes {
  // Declared before the routes so that it outlives them, since their lambdas append to it.
  std::vector<std::string> sent;
  ScopedRequestRoutes routes{[this](CRequest& r) { return Record(r); }, [this](CRequest& r) { return Record(r); }};

  // Writes the kind, then shorts bare and longs with an L: kind 2 with 111, 3 and long 77 gives "2
  // 111 3 L77". Arguments of other types are left out.
  RequestStatus Record(CRequest& request) {
    std::string line = std::to_string(request.GetKind());
    for (size_t i = 0; i < request.GetArgCount(); ++i) {
      int16_t s = 0;
      int32_t l = 0;
      if (request.GetArgShort(i, &s))
        line += " " + std::to_string(s);
      else if (request.GetArgLong(i, &l))
        line += " L" + std::to_string(l);
    }
    sent.push_back(line);
    return RequestStatus::kDone;
  }
};

TEST(SourceNameTest, HoldsCopiesOfItsTexts) {
  std::string name = "Letter";
  CSourceName source(name.c_str(), nullptr);
  // Changes the caller's buffer after construction; a kept pointer would now read "Xetter".
  name[0] = 'X';
  EXPECT_STREQ(source.GetName().GetText(), "Letter");
  EXPECT_STREQ(source.GetSecondText().GetText(), "");
  EXPECT_EQ(source.GetSavedValue(), 0u);
  EXPECT_EQ(source.GetHostValue(), 0u);
}

TEST(SourceNameTest, DestroyingWithoutHostValueSendsNothing) {
  RecordingRoutes routes;
  { CSourceName source("a", "b"); }
  EXPECT_TRUE(routes.sent.empty());
}

TEST(SourceNameTest, DestroyingWithHostValueSwitchesReleasesAndSwitchesBack) {
  RecordingRoutes routes;
  {
    CSourceName source("a", nullptr);
    source.SetHostValue(77);
  }
  // The key is read along the engine path (select, get, deselect); the
  // answer carries no 32-bit value, so the saved value is 0.
  EXPECT_EQ(routes.sent, (std::vector<std::string>{"1 1 3", "2 10 42", "1 2", "2 111 3 L77", "3 22", "2 111 3 L0"}));
}

TEST(SourceNameTest, ReleaseCountsUsesAndForgetsTheHostValue) {
  RecordingRoutes routes;
  CSourceName source(nullptr, nullptr);
  source.SetHostValue(5);
  source.ReleaseHostValue();
  EXPECT_EQ(source.GetHostValue(), 0u);
  EXPECT_EQ(source.GetUseCount(), 1u);
  routes.sent.clear();
}

}  // namespace
}  // namespace scx
