// Sessions, error reports and guarded calls, as a client sees them: codes in
// the error word, nothing leaked or left open when a call is unwound.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "CMApi.h"
#include "support/ContainerFiles.h"
#include "support/HostHandlers.h"

namespace {

// Guarded calls, those with the CMW prefix, put a failure's code in the caller's error word, while
// plain calls only report it. The host's error handler either throws back to the guarded call or
// returns, as throwToGuardedCall says, and the tests cover both. Most failures are provoked
// through damaged files, an allocation limit or metahandlers that lack an operation. Afterwards
// the host's counters and reports show whether the unwinding gave everything back.
class GuardedCallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::Reset();
    path_ = (std::filesystem::temp_directory_path() / ("cm_guarded_" + std::to_string(getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                .string();
    session_ = host::StartSession();
    ASSERT_NE(session_, nullptr);
  }
  void TearDown() override {
    CMErrorNbr error = 0;
    // Tests that end the session themselves set session_ to null, so it is not ended twice.
    if (session_) CMWEndSession(&error, session_, 1);
    EXPECT_EQ(host::state.liveBlocks, 0);
    EXPECT_EQ(host::state.openStreams, 0);
    std::remove(path_.c_str());
  }

  // A small container written to path_.
  void WriteSample() {
    host::Attachment a{path_};
    CMContainer c = CMOpenNewContainer(session_, &a, host::kTypeName, 0, 1, 0);
    // A fatal failure here leaves only this helper; the calling test carries on.
    ASSERT_NE(c, nullptr);
    for (int i = 0; i < 20; ++i) {
      CMObject o = CMNewObject(c);
      CMValue v = CMNewValue(o, CMRegisterProperty(c, "P"), CMRegisterType(c, "T"));
      // 15 is the length of the text without its ending zero.
      CMWriteValueData(v, const_cast<char*>("some value data"), 0, 15);
    }
    CMCloseContainer(c);
  }

  std::string path_;
  CMSession session_ = nullptr;
};

TEST_F(GuardedCallTest, ErrorWordCarriesTheReportedCode) {
  host::Attachment a{path_};
  CMErrorNbr error = 0;
  EXPECT_EQ(CMWOpenNewContainer(&error, session_, &a, host::kTypeName, kCMConverting | kCMUpdateByAppend, 1, 0),
            nullptr);
  EXPECT_EQ(error, 97);
  // The insert lists the flag names in the library's own order, whatever order the caller combined
  // them in.
  EXPECT_EQ(host::state.reports.back().inserts[1], "kCMUpdateByAppend, kCMConverting");

  EXPECT_EQ(CMWOpenContainer(&error, session_, &a, host::kTypeName, kCMUpdateTarget), nullptr);
  EXPECT_EQ(error, 11);
  EXPECT_EQ(host::state.reports.back().inserts[1], "kCMUpdateTarget");

  // The same session and attachment work after two refused calls, and a successful call sets the
  // error word back to kCMNoError.
  CMContainer c = CMWOpenNewContainer(&error, session_, &a, host::kTypeName, 0, 1, 0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(error, kCMNoError);
  CMType type = CMWRegisterType(&error, c, "x");
  EXPECT_EQ(error, kCMNoError);
  EXPECT_EQ(CMWRegisterType(&error, c, "x"), type);
  EXPECT_EQ(error, kCMNoError);
  // Types and properties share one set of names within a container. "x" is already a type, so
  // registering it as a property fails, and the inserts name the wanted kind, the name and the
  // kind it has.
  EXPECT_EQ(CMWRegisterProperty(&error, c, "x"), nullptr);
  EXPECT_EQ(error, 76);
  EXPECT_EQ(host::state.reports.back().inserts, (std::vector<std::string>{"property", "x", "type", host::kTypeName}));
  CMWCloseContainer(&error, c);
  EXPECT_EQ(error, kCMNoError);
}

TEST_F(GuardedCallTest, ThrowOutsideAGuardedCallReturns) {
  // Reaching the next line is the check: with no guarded call running, the throw has to come back
  // to its caller.
  CMExcThrowException(42);  // nothing to unwind to
  host::Attachment a{path_};
  host::state.throwToGuardedCall = true;
  // The handler is set to throw, but this is a plain call, so it returns null and the code is
  // found only in the reports.
  EXPECT_EQ(CMOpenContainer(session_, &a, host::kTypeName, kCMUpdateTarget), nullptr);
  EXPECT_EQ(host::state.reports.back().code, 11);
}

// The file handlers, but closing runs a guarded call of its own that fails.
CMErrorNbr nestedError = 0;
// A global, because the flush handler receives nothing but its refCon and needs a session for its
// own call.
CMSession nestedSession = nullptr;
// Runs while the outer close is still in progress. The flag alone makes the open fail with 11; the
// real flush follows, so the outer close can succeed.
CMSize FlushWithNestedCall(CMRefCon refCon) {
  host::Attachment other{"unused"};
  CMWOpenContainer(&nestedError, nestedSession, &other, host::kTypeName, kCMUpdateTarget);
  return host::FlushStream(refCon);
}
// Replaces one operation and passes the others on to the normal file handlers.
CMHandlerAddr NestedMetaHandler(CMType type, const char* op) {
  if (!std::strcmp(op, "CMLib:FlushStream")) return reinterpret_cast<CMHandlerAddr>(&FlushWithNestedCall);
  return host::ContainerMetaHandler(type, op);
}

TEST_F(GuardedCallTest, NestedGuardedCallGetsItsOwnError) {
  CMSetMetaHandler(session_, "Nested", &NestedMetaHandler);
  nestedSession = session_;
  nestedError = 0;
  host::Attachment a{path_};
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenNewContainer(&error, session_, &a, "Nested", 0, 1, 0);
  ASSERT_NE(c, nullptr);
  CMWCloseContainer(&error, c);
  // If the inner call took over the outer one's place to return to, the 11 would land in error or
  // the close would be cut short.
  EXPECT_EQ(nestedError, 11);
  EXPECT_EQ(error, kCMNoError);
  // A single report means the failing flush ran once in total and neither outer call reported
  // anything.
  ASSERT_EQ(host::state.reports.size(), 1u);
}

TEST_F(GuardedCallTest, FailedOpenReleasesWhatItHeld) {
  WriteSample();
  host::Bytes file = host::ReadFile(path_);
  host::Bytes damaged = file;
  // The label is the last 24 bytes and its major version sits at offset 12, so the field starts 24
  // - 12 = 12 bytes before the end.
  host::Put16(damaged, damaged.size() - 12, 3);  // version 3.0
  for (bool throwing : {true, false}) {
    SCOPED_TRACE(throwing ? "handler throws" : "handler returns");
    host::state.throwToGuardedCall = throwing;
    // The session is alive and owns memory, so the check is for a return to this count, not to
    // zero.
    long before = host::state.liveBlocks;
    host::WriteFile(path_, damaged);
    host::Attachment a{path_};
    CMErrorNbr error = 0;
    EXPECT_EQ(CMWOpenContainer(&error, session_, &a, host::kTypeName, 0), nullptr);
    // When the handler returns instead of throwing, the error word stays at kCMNoError although
    // the open failed; the null result and the report are then the only signs.
    EXPECT_EQ(error, throwing ? 13 : kCMNoError);
    EXPECT_EQ(host::state.reports.back().code, 13);
    EXPECT_EQ(host::state.liveBlocks, before);
    EXPECT_EQ(host::state.openStreams, 0);
  }
}

TEST_F(GuardedCallTest, OpenFailingAtEveryAllocationLeaksNothing) {
  WriteSample();
  bool opened = false;
  // n is the number of allocations allowed to succeed. Starting at 0 and rising by one, the
  // failure moves through each allocation of the open until one run gets through; the bound of
  // 10000 stops the loop if none does.
  for (long n = 0; !opened && n < 10000; ++n) {
    long before = host::state.liveBlocks;
    host::state.allocationsLeft = n;
    host::Attachment a{path_};
    CMErrorNbr error = 0;
    CMContainer c = CMWOpenContainer(&error, session_, &a, host::kTypeName, 0);
    // Lifts the limit before the close, which may need memory itself.
    host::state.allocationsLeft = -1;
    if (c) {
      opened = true;
      CMWCloseContainer(&error, c);
    } else {
      EXPECT_NE(error, kCMNoError) << "allocation " << n;
    }
    // Asserts rather than expects, so the test stops at the first n that leaks and names it.
    ASSERT_EQ(host::state.liveBlocks, before) << "allocation " << n;
    ASSERT_EQ(host::state.openStreams, 0) << "allocation " << n;
  }
  EXPECT_TRUE(opened);
}

TEST_F(GuardedCallTest, EndSessionFreesEveryOpenContainerAndReports) {
  WriteSample();
  const host::Bytes written = host::ReadFile(path_);
  // Three attachments on one path, because each open container needs a stream of its own.
  host::Attachment a[3] = {{path_}, {path_}, {path_}};
  for (host::Attachment& one : a) ASSERT_NE(CMOpenContainer(session_, &one, host::kTypeName, 0), nullptr);
  CMErrorNbr error = 0;
  // The 0 asks for containers to be dropped instead of closed and written. The call still ends the
  // session but gives 70, with one report for each container.
  CMWEndSession(&error, session_, 0);
  session_ = nullptr;
  EXPECT_EQ(error, 70);
  int reported = 0;
  for (const host::Report& r : host::state.reports) reported += r.code == 70;
  EXPECT_EQ(reported, 3);
  EXPECT_EQ(host::state.liveBlocks, 0);
  // The containers were thrown away unwritten; their streams are the client's to close.
  EXPECT_EQ(host::state.openStreams, 3);
  // Brings the stream count back to zero for TearDown before the file is compared with its earlier
  // bytes.
  for (host::Attachment& one : a) host::CloseStream(&one);
  EXPECT_EQ(host::ReadFile(path_), written);
}

TEST_F(GuardedCallTest, EndSessionClosesAndWritesWhenAsked) {
  host::Attachment a{path_};
  CMContainer c = CMOpenNewContainer(session_, &a, host::kTypeName, 0, 1, 0);
  // The object is still unwritten when the session ends, and c is not closed by the test.
  CMNewObject(c);
  CMErrorNbr error = 0;
  CMWEndSession(&error, session_, 1);
  session_ = nullptr;
  EXPECT_EQ(error, kCMNoError);
  host::Bytes file = host::ReadFile(path_);
  ASSERT_GE(file.size(), 24u);
  // The 24-byte label ends the file and begins with the 8 magic bytes, so finding them shows the
  // container was written to its end.
  EXPECT_EQ(0, std::memcmp(&file[file.size() - 24], host::kMagic, 8));
}

TEST_F(GuardedCallTest, MessagesGetTheirInsertsAndStayInTheBuffer) {
  char buffer[32] = "^1 ^0 ^x";
  // ^0 and ^1 pick inserts by position, so "a" and "b" come out swapped; ^x is not a number and
  // stays as it is.
  CMAddMsgInserts(buffer, sizeof(buffer), "a", "b");
  EXPECT_STREQ(buffer, "b a ^x");
  char small[5] = "^0";
  // Five bytes leave room for four characters and the ending zero, so the insert is cut to "abcd".
  CMAddMsgInserts(small, sizeof(small), "abcdefgh");
  EXPECT_STREQ(small, "abcd");

  host::state.throwToGuardedCall = false;
  std::string longMessage(300, 'm');
  CMError(session_, longMessage.c_str());
  ASSERT_EQ(host::state.reports.back().code, 0);
  // A client's own message is reported with code 0 and its text as the first insert, cut here from
  // 300 to 255 characters.
  EXPECT_EQ(host::state.reports.back().inserts[0], std::string(255, 'm'));
}

TEST_F(GuardedCallTest, StartSessionNeedsTheSessionOperations) {
  auto noReport = [](CMType, const char* op) -> CMHandlerAddr {
    return std::strcmp(op, "CMLib:ReportError") ? host::SessionMetaHandler(nullptr, op) : nullptr;
  };
  auto noFree = [](CMType, const char* op) -> CMHandlerAddr {
    return std::strcmp(op, "CMLib:FreeMemory") ? host::SessionMetaHandler(nullptr, op) : nullptr;
  };
  // With no ReportError operation there is nothing to report through, so the null session is the
  // only sign of failure.
  EXPECT_EQ(CMStartSession(noReport, nullptr), nullptr);
  EXPECT_TRUE(host::state.reports.empty());
  CMErrorNbr error = 0;
  // Here ReportError exists, so the lack of FreeMemory arrives as a code.
  EXPECT_EQ(CMWStartSession(&error, noFree, nullptr), nullptr);
  EXPECT_EQ(error, 79);
  // The result is the handler that was set before: null the first time, the first handler the
  // second time.
  EXPECT_EQ(CMSetMetaHandler(session_, "Twice", &host::ContainerMetaHandler), nullptr);
  EXPECT_EQ(CMSetMetaHandler(session_, "Twice", &host::SessionMetaHandler), &host::ContainerMetaHandler);
  EXPECT_EQ(CMGetMetaHandler(session_, "Twice"), &host::SessionMetaHandler);
}

TEST_F(GuardedCallTest, ReadOnlyMetahandlerCannotCreate) {
  auto readOnly = [](CMType type, const char* op) -> CMHandlerAddr {
    // Answers null for WriteLabel alone, so reading works as usual and the lack shows when a
    // container is to be made.
    return std::strcmp(op, "CMLib:WriteLabel") ? host::ContainerMetaHandler(type, op) : nullptr;
  };
  CMSetMetaHandler(session_, "ReadOnly", readOnly);
  WriteSample();
  host::Attachment a{path_};
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenContainer(&error, session_, &a, "ReadOnly", 0);
  ASSERT_NE(c, nullptr);
  CMWCloseContainer(&error, c);
  // A separate path keeps the sample file untouched. TearDown removes only path_, so the test
  // removes this one itself.
  host::Attachment b{path_ + ".new"};
  EXPECT_EQ(CMWOpenNewContainer(&error, session_, &b, "ReadOnly", 0, 1, 0), nullptr);
  EXPECT_EQ(error, 9);
  EXPECT_EQ(host::state.reports.back().inserts[0], "CMLib:WriteLabel");
  std::remove(b.path.c_str());
}

TEST_F(GuardedCallTest, ObjectRulesReportTheirCodes) {
  host::Attachment a{path_};
  CMErrorNbr error = 0;
  CMContainer c = CMWOpenNewContainer(&error, session_, &a, host::kTypeName, 0, 1, 0);
  CMObject o = CMNewObject(c);
  EXPECT_EQ(CMGetNextObjectProperty(o, nullptr), nullptr);
  // CMGetObject adds a use, which makes the object's count 2. The delete is refused until one
  // release brings it back to 1.
  CMGetObject(c, CMGetObjectID(o));  // a second use
  CMWDeleteObject(&error, o);
  EXPECT_EQ(error, 129);
  CMWReleaseObject(&error, o);
  CMWDeleteObject(&error, o);
  EXPECT_EQ(error, kCMNoError);
  // ID 2 lies below 65536, where client objects start, and such an object can't be deleted.
  CMWDeleteObject(&error, CMGetObject(c, 2));
  EXPECT_EQ(error, 67);
  CMObject other = CMNewObject(c);
  CMProperty p = CMRegisterProperty(c, "P");
  CMType t = CMRegisterType(c, "T");
  CMWNewValue(&error, other, p, t);
  EXPECT_EQ(error, kCMNoError);
  // An object holds at most one value for a pair of property and type, so the same pair again
  // gives 48.
  CMWNewValue(&error, other, p, t);
  EXPECT_EQ(error, 48);
  CMValue v = CMUseValue(other, p, t);
  // The value is still empty, so writing at offset 5 would leave a gap and is refused. Offset 0
  // equals its size, and the next write is accepted.
  CMWWriteValueData(&error, v, const_cast<char*>("abc"), 5, 3);
  EXPECT_EQ(error, 52);
  CMWWriteValueData(&error, v, const_cast<char*>("abc"), 0, 3);
  // Closing without an error shows that the refused calls left the container in a state that can
  // be written.
  CMWCloseContainer(&error, c);
  EXPECT_EQ(error, kCMNoError);
}

}  // namespace
