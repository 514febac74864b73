// The file commands through the exported functions, with what only the
// engine's own tests reach: container files made by hand and the
// platform's fault injection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "ScxApi.h"
#include "platform/FaultInjection.h"
#include "storage/StorageFixtures.h"
#include "support/ContainerFiles.h"

namespace scx {
namespace {

constexpr char kType[] = "Orvel Scrivex 97";

// Passes only the address, so the text must outlive the call that receives it.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class FileCommandHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array rather than a pointer to a literal, because mkdtemp writes the final name over the
    // X's.
    char pattern[] = "/tmp/scx-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
  }
  void TearDown() override {
    // Disarmed first, so that a fault a test left armed cannot strike during the shutdown below.
    platform::DisarmAllFaults();
    SCXRelease(root_);
    SCXTerminate();
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  uint16_t Error() {
    // The starting value shows up in a failed comparison if SCXGetError stores nothing. Clearing
    // afterwards lets the next call report only what later commands did.
    uint16_t error = 0xFFFF;
    SCXGetError(root_, &error);
    SCXClearError(root_);
    return error;
  }
  int32_t Open(const std::string& name) { return SCXCommand1(root_, 1, Text(name.c_str()), SCX_TYPE_TEXT); }

  std::string dir_;
  SCXREF root_ = nullptr;
};

TEST_F(FileCommandHostTest, AContainerWithoutDocumentDataAnswers101) {
  std::string file = Path("other.scx");
  testing::MakeDocument(file, {{"Other", testing::Pattern(40)}});
  EXPECT_EQ(Open(file), 0);
  EXPECT_EQ(Error(), 101);
}

TEST_F(FileCommandHostTest, TheProtectionCheckFailsWith7004) {
  std::string damaged = Path("damaged.scx");
  // One byte of protection data here against five in the second file: both end in the same error.
  testing::MakeDocument(damaged, {{"FileProtection", {3}}, {"ScrivexData", testing::Pattern(40)}});
  EXPECT_EQ(Open(damaged), 0);
  EXPECT_EQ(Error(), 7004);
  // Setting 3 asks for the caller's text.
  std::string protectedFile = Path("protected.scx");
  testing::MakeDocument(protectedFile, {{"FileProtection", {3, 0, 0, 0, 0}}, {"ScrivexData", testing::Pattern(40)}});
  EXPECT_EQ(Open(protectedFile), 0);
  EXPECT_EQ(Error(), 7004);
  EXPECT_EQ(SCXCommand2(root_, 1, Text(protectedFile.c_str()), SCX_TYPE_TEXT, Text("words"), SCX_TYPE_TEXT), 0);
  // The command still answers 0, but with a different error, so supplying the text changes the
  // outcome of the protection check even though the pattern bytes do not open as a document.
  EXPECT_NE(Error(), 7004);
}

}  // namespace
}  // namespace scx
