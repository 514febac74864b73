// The parts of the file commands that need no document: the error code of
// each open status, the save mode, the calendar rules of the automatic
// version on open, and name resolution.
#include "application/FileCommands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "application/CommandLayer.h"
#include "routing/ObjectPath.h"

namespace scx {
namespace {

TEST(FileCommandsTest, OpenStatusesBecomeRequestErrors) {
  struct Case {
    uint16_t status;
    uint16_t error;
  };
  const Case cases[] = {{0, 0}, {3, 52}, {2, 53}, {4, 67}, {5, 75}, {22, 7009}, {1, 101}, {6, 101}, {13, 101}};
  for (const Case& c : cases) EXPECT_EQ(OpenStatusError(c.status), c.error) << c.status;
}

TEST(FileCommandsTest, SaveModeFollowsTheFlagAndTheRecordedNameAndType) {
  EXPECT_EQ(ChooseSaveMode(1, "a", "T", "a", "T"), 3);
  EXPECT_EQ(ChooseSaveMode(0, "a", "T", "a", "T"), 1);
  EXPECT_EQ(ChooseSaveMode(0, "b", "T", "a", "T"), 2);
  EXPECT_EQ(ChooseSaveMode(0, "a", "U", "a", "T"), 2);
  EXPECT_EQ(ChooseSaveMode(0, "A", "T", "a", "T"), 2);  // names are compared exactly
  EXPECT_TRUE(IsTemplateFileType("Orvel Scrivex Templarch"));
  EXPECT_FALSE(IsTemplateFileType("orvel scrivex templarch"));
}

// Noon local time of a day.
int64_t Noon(int year, int month, int day) {
  std::tm fields{};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = 12;
  fields.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&fields));
}

TEST(FileCommandsTest, AutomaticVersionOnOpenFollowsTheCalendar) {
  // 7 January 2026 is a Wednesday; its week's Monday is 5 January.
  const int64_t wednesday = Noon(2026, 1, 7);
  struct Case {
    int16_t control;
    int64_t last;
    bool due;
  };
  const Case cases[] = {
      {0, Noon(2020, 1, 1), false}, {1, wednesday, true},          {2, wednesday - 3600, false},
      {2, Noon(2026, 1, 6), true},  {2, Noon(2025, 12, 31), true}, {3, Noon(2026, 1, 5), false},
      {3, Noon(2026, 1, 4), true},  {3, Noon(2025, 12, 30), true}, {4, Noon(2020, 1, 1), false},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionDueOnOpen(c.control, c.last, wednesday), c.due) << c.control;
  // On a Sunday the week began six days before.
  const int64_t sunday = Noon(2026, 1, 11);
  EXPECT_FALSE(VersionDueOnOpen(3, Noon(2026, 1, 5), sunday));
  EXPECT_TRUE(VersionDueOnOpen(3, Noon(2026, 1, 4), sunday));
}

class FindFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scx-find-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char* cwd = getcwd(nullptr, 0);
    previous_ = cwd;
    std::free(cwd);
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    std::ofstream(dir_ + "/here.scx") << "x";
  }
  void TearDown() override {
    ASSERT_EQ(chdir(previous_.c_str()), 0);
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  std::string dir_;
  std::string previous_;
};

TEST_F(FindFileTest, NamesWithoutADirectoryAreFoundInTheCurrentDirectory) {
  // Nothing lists directories here: the path does not select.
  std::string name = "here.scx";
  EXPECT_TRUE(CCommandLayer::FindFile(name, kPathPreferences, 9));
  EXPECT_EQ(name, "here.scx");
  std::string missing = "gone.scx";
  EXPECT_FALSE(CCommandLayer::FindFile(missing, kPathPreferences, 9));
  std::string absolute = dir_ + "/here.scx";
  EXPECT_TRUE(CCommandLayer::FindFile(absolute, kPathPreferences, 9));
  std::string noDirectory = dir_ + "/none/here.scx";
  EXPECT_FALSE(CCommandLayer::FindFile(noDirectory, kPathPreferences, 9));
  std::string empty;
  EXPECT_TRUE(CCommandLayer::FindFile(empty, kPathPreferences, 9));
  // A directory is not a file.
  std::string directory = dir_;
  EXPECT_FALSE(CCommandLayer::FindFile(directory, kPathPreferences, 9));
}

}  // namespace
}  // namespace scx
