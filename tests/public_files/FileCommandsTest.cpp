// The file commands as a host runs them through the exported functions:
// names resolved and refused with their error codes, documents saved,
// opened again and saved once more.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "ScxApi.h"

namespace {

constexpr char kType[] = "Orvel Scrivex 97";

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scx-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
  }
  void TearDown() override {
    SCXRelease(root_);
    SCXTerminate();
    std::string command = "rm -rf '" + dir_ + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  uint16_t Error() {
    uint16_t error = 0xFFFF;
    SCXGetError(root_, &error);
    SCXClearError(root_);
    return error;
  }
  bool NewDocument() { return SCXPrimitive(root_, 21) == 1; }
  // Command 21; the save's status in *status.
  int32_t Save(const std::string& name, const char* type, int16_t mode, int16_t* status) {
    *status = -1;
    return SCXCommandWithReturn3(root_, 21, status, SCX_TYPE_SHORT, Text(name.c_str()), SCX_TYPE_TEXT, Text(type),
                                 SCX_TYPE_TEXT, mode, SCX_TYPE_SHORT);
  }

  std::string dir_;
  SCXREF root_ = nullptr;
};

TEST_F(FileCommandsTest, NamesThatCannotBeResolvedAnswerTheirErrors) {
  std::string noDirectory = Path("none/doc.scx");
  EXPECT_EQ(SCXCommand1(root_, 1, Text(noDirectory.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 76);
  EXPECT_EQ(SCXCommand1(root_, 3, Text(noDirectory.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 52);
  std::string missing = Path("missing.scx");
  EXPECT_EQ(SCXCommand1(root_, 3, Text(missing.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 53);
  EXPECT_EQ(SCXCommand1(root_, 1, Text("no-such-file-here.scx"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 76);
}

TEST_F(FileCommandsTest, SaveAsRefusesOtherTypesAndReadOnlyTargets) {
  ASSERT_TRUE(NewDocument());
  std::string target = Path("a.scx");
  EXPECT_EQ(SCXCommand2(root_, 6, Text(target.c_str()), SCX_TYPE_TEXT, Text("Foo"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 0);
  std::string readOnly = Path("ro.scx");
  WriteFile(readOnly, "old bytes");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  EXPECT_EQ(SCXCommand2(root_, 6, Text(readOnly.c_str()), SCX_TYPE_TEXT, Text(kType), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 70);
  EXPECT_EQ(ReadFile(readOnly), "old bytes");
}

TEST_F(FileCommandsTest, TextsTooLongForTheirBuffersFailTheCommand) {
  ASSERT_TRUE(NewDocument());
  std::string target = Path("long.scx");
  std::string type(64, 'T');
  int16_t status = -1;
  EXPECT_EQ(Save(target, type.c_str(), 0, &status), 0);
  EXPECT_EQ(access(target.c_str(), F_OK), -1);
  std::string longName = dir_ + "/" + std::string(300, 'n');
  EXPECT_EQ(SCXCommand1(root_, 1, Text(longName.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 101);
}

TEST_F(FileCommandsTest, CallbackOpenWithoutATableAnswers0) {
  EXPECT_EQ(SCXCommand2(root_, 250, 0, SCX_TYPE_LONG, 0, SCX_TYPE_LONG), 0);
  EXPECT_EQ(SCXCommand(root_, 250), 0);
}

}  // namespace

namespace {

TEST_F(FileCommandsTest, AFileTheContainerRefusesAnswers7009) {
  std::string plain = Path("plain.txt");
  WriteFile(plain, "hello, this is not a document");
  EXPECT_EQ(SCXCommand1(root_, 1, Text(plain.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 7009);
}

TEST_F(FileCommandsTest, CloseWithoutADocumentAnswers0) {
  EXPECT_EQ(SCXCommand(root_, 4), 0);
  ASSERT_TRUE(NewDocument());
  EXPECT_EQ(SCXCommand(root_, 4), 1);
  EXPECT_EQ(SCXCommand(root_, 55), 0);
}

}  // namespace
