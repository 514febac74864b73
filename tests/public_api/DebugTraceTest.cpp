// The debug trace as a host drives it: messages, time stamps, deselect lines
// and the file name, in a directory of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiDebugTrace = 122;
constexpr intptr_t kApiUserInterface = 101;
constexpr intptr_t kApiUIDocument = 32795;
constexpr intptr_t kWriteMessage = 5;
constexpr intptr_t kPropTimeStamps = 214;
constexpr intptr_t kPropDeselects = 452;
constexpr intptr_t kPropFileName = 710;

// Reads the whole file anew on each call, so a line has to be in the file as soon as the traced
// call returns. A file that cannot be opened reads as empty text.
std::string ReadFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// The trace's file names are relative, so each test runs inside a new directory and finds only its
// own log there. The old working directory is kept and restored at the end.
class DebugTraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/scx-trace-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory_ = pattern;
    char* previous = getcwd(nullptr, 0);
    previous_ = previous;
    std::free(previous);
    ASSERT_EQ(chdir(directory_.c_str()), 0);
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    trace_ = SCXSelect(root_, kApiDebugTrace);
    ASSERT_NE(trace_, nullptr);
  }
  // The library is terminated before the directory goes, and the process leaves the directory
  // before removing it. If going back fails, the ASSERT returns and the removal is skipped.
  void TearDown() override {
    SCXRelease(trace_);
    SCXRelease(root_);
    SCXTerminate();
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    std::string command = "rm -rf " + directory_;
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
  int32_t Message(const char* text) { return SCXPrimitive1(trace_, kWriteMessage, Text(text), SCX_TYPE_TEXT); }

  std::string directory_;
  std::string previous_;
  SCXREF root_ = nullptr;
  SCXREF trace_ = nullptr;
};

TEST_F(DebugTraceTest, MessagesReachTheFileWithLoggingOff) {
  EXPECT_EQ(Message("hello"), 1);
  EXPECT_EQ(ReadFile("sx96apiw.log"), "USER MESSAGE: hello\n");
  // Deselects write nothing while logging is off.
  SCXREF app = SCXSelect(root_, kApiApplication);
  ASSERT_NE(app, nullptr);
  SCXRelease(app);
  EXPECT_EQ(ReadFile("sx96apiw.log"), "USER MESSAGE: hello\n");
}

TEST_F(DebugTraceTest, TimeStampsStartTheLine) {
  ASSERT_EQ(SCXSetProperty(trace_, kPropTimeStamps, 1, SCX_TYPE_SHORT), 1);
  int16_t on = 0;
  ASSERT_EQ(SCXGetProperty(trace_, kPropTimeStamps, &on, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(Message("stamped"), 1);
  std::string line = ReadFile("sx96apiw.log");
  // The pattern has to match the whole file, so exactly one line was written. The time may be in
  // 12 or 24 hour form, with or without seconds: 9:05 PM and 21:05:33 both pass.
  EXPECT_TRUE(std::regex_match(line, std::regex("Time: [^ ]+ [0-9]{1,2}:[0-9]{2}(:[0-9]{2})?( ?[AaPp][Mm])? \\| "
                                                "USER MESSAGE: stamped\n")))
      << line;
}

TEST_F(DebugTraceTest, LoggingWritesALineForEveryDeselect) {
  ASSERT_EQ(SCXSetProperty(trace_, kPropDeselects, 1, SCX_TYPE_SHORT), 1);
  for (int i = 0; i < 2; ++i) {
    SCXREF app = SCXSelect(root_, kApiApplication);
    ASSERT_NE(app, nullptr);
    SCXRelease(app);
  }
  // The first select leaves the trace's own selection first.
  EXPECT_EQ(ReadFile("sx96apiw.log"), "Command Stack Deselect\nCommand Stack Deselect\nCommand Stack Deselect\n");
  // Logging goes off before TearDown releases its references, so those deselects add no lines.
  ASSERT_EQ(SCXSetProperty(trace_, kPropDeselects, 0, SCX_TYPE_SHORT), 1);
}

// Counts line ends, so a last line without one is not counted.
size_t CountLines(const std::string& text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// Selecting the user-interface record asks the engine for it, which
// deselects the document: with logging on, every select writes that line
// too, the same lines each time.
TEST_F(DebugTraceTest, EveryRecordSelectTracesTheSameDeselects) {
  // Makes a document, so that there is one to deselect.
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  ASSERT_EQ(SCXSetProperty(trace_, kPropDeselects, 1, SCX_TYPE_SHORT), 1);
  std::vector<size_t> lines;
  for (int round = 0; round < 4; ++round) {
    SCXREF ui = SCXSelect(root_, kApiUserInterface);
    // The record is selected through the user interface reference, with the null check keeping a
    // failed first select out of the second.
    SCXREF record = ui ? SCXSelect(ui, kApiUIDocument) : nullptr;
    ASSERT_NE(record, nullptr);
    SCXRelease(record);
    SCXRelease(ui);
    // The log is not emptied between rounds, so these are running totals.
    lines.push_back(CountLines(ReadFile("sx96apiw.log")));
  }
  // Starts at 2, which leaves out the growth from the first round to the second. Four rounds give
  // two differences, each of 3 lines.
  for (size_t round = 2; round < lines.size(); ++round) { EXPECT_EQ(lines[round] - lines[round - 1], 3u) << round; }
  ASSERT_EQ(SCXSetProperty(trace_, kPropDeselects, 0, SCX_TYPE_SHORT), 1);
}

TEST_F(DebugTraceTest, AnotherFileNameTakesTheNextLine) {
  EXPECT_EQ(Message("first"), 1);
  ASSERT_EQ(SCXSetProperty(trace_, kPropFileName, Text("other.log"), SCX_TYPE_TEXT), 1);
  char* name = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(trace_, kPropFileName, &name), 1);
  EXPECT_STREQ(name, "other.log");
  SCXFreeString(name);
  EXPECT_EQ(Message("second"), 1);
  // The old file keeps its line and gets no more; the new name takes effect with the next message.
  EXPECT_EQ(ReadFile("sx96apiw.log"), "USER MESSAGE: first\n");
  EXPECT_EQ(ReadFile("other.log"), "USER MESSAGE: second\n");
  // A file that cannot be opened loses the line; the call still succeeds.
  ASSERT_EQ(SCXSetProperty(trace_, kPropFileName, Text("missing/dir/x.log"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(Message("lost"), 1);
  EXPECT_EQ(ReadFile("other.log"), "USER MESSAGE: second\n");
  // The message needs its text.
  EXPECT_EQ(SCXPrimitive(trace_, kWriteMessage), 0);
}

}  // namespace
