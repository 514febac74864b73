/*
 * Checks path handling on plain strings first, then the lookup of directories by kind, then
 * temporary files and loaded modules. The path tests cover both slash kinds and show that a result
 * that does not fit leaves the output as it was. The directory tests steer the lookup through
 * environment variables and an installed property reader, both of which are state of the whole
 * process. Each of those tests therefore has to undo its settings, or the ones after it would see
 * them.
 */
#include "core/runtime/Directories.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/strings/DynString.h"
#include "platform/Module.h"

namespace scx {
namespace {

// A temporary directory of the test's own, set as TMPDIR while it lives.
class ScopedTempDir {
 public:
  // mkdtemp overwrites the X's in place, which is why the pattern is a writable array and not a
  // literal. TMPDIR is then pointed at the new directory, so temp lookups during the test land in
  // it.
  ScopedTempDir() {
    char pattern[] = "/tmp/scxdirXXXXXX";
    path_ = mkdtemp(pattern);
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~ScopedTempDir() {
    // TMPDIR is unset, not put back to an earlier value. The recursive removal also takes the
    // files a test created inside.
    unsetenv("TMPDIR");
    std::string command = "rm -rf '" + path_ + "'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not remove " << path_;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Returns a copy as std::string, so a result stays valid after the CDynString is gone and compares
// by content.
std::string Directory(uint16_t kind) {
  CDynString out;
  GetDirectoryPath(out, kind);
  return out.GetText();
}

TEST(PathTest, SetExtensionReplacesAtTheNamesLastDotOrAppends) {
  struct Case {
    const char* name;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"/my.dir/file", ".txt", "/my.dir/file.txt"},
      {"C:\\my.dir\\file", ".txt", "C:\\my.dir\\file.txt"},
      {"report.doc", ".bak", "report.bak"},
      {"a.b", "txt", "atxt"},
      {"a.b", ".longer", "a.lon"},
      {"plain", ".longer", "plain.longer"},
  };
  // A replaced extension is cut to four characters, dot included: "a.b" with ".longer" gives
  // "a.lon". An appended one is kept whole, as in "plain.longer". No dot is supplied: "a.b" with
  // "txt" gives "atxt", because the old dot goes with the old extension.
  for (const Case& c : cases) {
    char buffer[kPathBufferSize];
    std::strcpy(buffer, c.name);
    EXPECT_TRUE(SetExtension(buffer, sizeof buffer, c.extension)) << c.name;
    EXPECT_STREQ(buffer, c.expected) << c.name;
  }
}

TEST(PathTest, SetExtensionThatDoesNotFitChangesNothing) {
  // "report.backup" needs 13 characters and a terminator, 14 bytes against 12. Below, "report.bak"
  // needs exactly 11 and fits.
  char small[12] = "report";
  EXPECT_FALSE(SetExtension(small, sizeof small, ".backup"));
  EXPECT_STREQ(small, "report");
  char exact[11] = "report";
  EXPECT_TRUE(SetExtension(exact, sizeof exact, ".bak"));
  EXPECT_STREQ(exact, "report.bak");

  char longName[kPathBufferSize];
  // 253 characters and ".txt" make 257, or 258 bytes with the terminator, more than a path buffer
  // takes.
  std::memset(longName, 'n', 253);
  longName[253] = '\0';
  EXPECT_FALSE(SetExtension(longName, sizeof longName, ".txt"));
  EXPECT_EQ(std::strlen(longName), 253u);
}

TEST(PathTest, SplitPathCutsAtTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* directory;
    const char* name;
  } cases[] = {
      {"/a/b.txt", "/a", "b.txt"}, {"C:\\a\\b.txt", "C:\\a", "b.txt"},
      {"b.txt", "", "b.txt"},      {"/a\\b/c", "/a\\b", "c"},
      {"dir/", "dir", ""},
  };
  for (const Case& c : cases) {
    // Both outputs start with old text, so a part that is absent must be written as empty and not
    // merely skipped. The separator itself belongs to neither part: "dir/" gives "dir" and an
    // empty name.
    CDynString directory("stale");
    char name[kPathBufferSize] = "stale";
    EXPECT_TRUE(SplitPath(c.path, &directory, name, sizeof name)) << c.path;
    EXPECT_STREQ(directory.GetText(), c.directory) << c.path;
    EXPECT_STREQ(name, c.name) << c.path;
  }
}

TEST(PathTest, SplitPathIntoASmallBufferChangesNothing) {
  CDynString directory("stale");
  // "b.txt" needs six bytes with its terminator. The directory must stay "stale" as well, so the
  // name's size has to be checked before either output is written.
  char name[5] = "old";
  EXPECT_FALSE(SplitPath("/a/b.txt", &directory, name, sizeof name));
  EXPECT_STREQ(name, "old");
  EXPECT_STREQ(directory.GetText(), "stale");
  std::string tooLong(300, 'x');
  EXPECT_FALSE(GetDirectoryPart(tooLong.c_str(), directory));
}

TEST(PathTest, JoinPathAddsOneSlash) {
  CDynString out;
  // A directory that already ends in a slash of either kind gets no second one.
  EXPECT_TRUE(JoinPath(out, "/dir/", "x"));
  EXPECT_STREQ(out.GetText(), "/dir/x");
  EXPECT_TRUE(JoinPath(out, "/dir", "x"));
  EXPECT_STREQ(out.GetText(), "/dir/x");
  EXPECT_TRUE(JoinPath(out, "C:\\dir\\", "x"));
  EXPECT_STREQ(out.GetText(), "C:\\dir\\x");

  // The directory may be the out string's own text.
  CDynString self("/base");
  // The input points into the string being replaced, so the joined path must be complete before
  // the output is assigned.
  EXPECT_TRUE(JoinPath(self, self.GetText(), "name"));
  EXPECT_STREQ(self.GetText(), "/base/name");

  // 250 characters, a slash and "name.txt" make 259, too long for a path; the output keeps its old
  // text.
  std::string longDirectory(250, 'd');
  CDynString kept("kept");
  EXPECT_FALSE(JoinPath(kept, longDirectory.c_str(), "name.txt"));
  EXPECT_STREQ(kept.GetText(), "kept");
}

TEST(PathTest, ReplaceFileNameAndExtensionKeepTheDirectory) {
  CDynString path("/home/u/report.doc");
  EXPECT_TRUE(ReplaceExtension(path, ".bak"));
  EXPECT_STREQ(path.GetText(), "/home/u/report.bak");
  // The new name replaces the old one together with its extension, so ".bak" is gone and none is
  // carried over.
  EXPECT_TRUE(ReplaceFileName(path, "other"));
  EXPECT_STREQ(path.GetText(), "/home/u/other");
  CDynString bare("file.doc");
  EXPECT_TRUE(ReplaceFileName(bare, "new.doc"));
  EXPECT_STREQ(bare.GetText(), "new.doc");
  // The dot of a directory is not the file's.
  CDynString dotted("/my.dir/file");
  EXPECT_TRUE(ReplaceExtension(dotted, ".txt"));
  EXPECT_STREQ(dotted.GetText(), "/my.dir/file.txt");
}

TEST(PathTest, AppendBackslashAndSameDrive) {
  CDynString a("/x");
  AppendBackslash(a);
  // The second call must change nothing. The separator added here is a forward slash, while a
  // backslash already at the end counts as one.
  AppendBackslash(a);
  EXPECT_STREQ(a.GetText(), "/x/");
  CDynString b("C:\\x\\");
  AppendBackslash(b);
  EXPECT_STREQ(b.GetText(), "C:\\x\\");
  EXPECT_TRUE(IsSameDrive("C:\\a", "C:\\b"));
  EXPECT_FALSE(IsSameDrive("C:\\a", "D:\\b"));
  // Paths without a drive letter never count as being on the same drive, not even two empty ones.
  EXPECT_FALSE(IsSameDrive("/a", "/b"));
  EXPECT_FALSE(IsSameDrive("", ""));
}

TEST(PathTest, FileTitlesAreTheNamePart) {
  struct Case {
    const char* path;
    const char* title;
  };
  const Case cases[] = {{"", ""}, {"/docs/Letter.TXT", "Letter.TXT"}, {"C:\\a\\b.doc", "b.doc"}, {"name", "name"}};
  for (const Case& c : cases) {
    char title[32] = "untouched";
    EXPECT_TRUE(GetFileTitleText(c.path, title, sizeof title)) << c.path;
    EXPECT_STREQ(title, c.title);
    char shown[32] = "untouched";
    // Both kinds give the same text as the plain call above, with the case of the letters kept.
    EXPECT_TRUE(GetFileTitleOrName(c.path, shown, sizeof shown, FileTitleKind::kShownTitle)) << c.path;
    EXPECT_STREQ(shown, c.title);
    char name[32] = "untouched";
    EXPECT_TRUE(GetFileTitleOrName(c.path, name, sizeof name, FileTitleKind::kFileName)) << c.path;
    EXPECT_STREQ(name, c.title);
  }
  // No room, not even for the terminator: nothing is written.
  char small[4] = "abc";
  EXPECT_FALSE(GetFileTitleText("/x/long.txt", small, sizeof small));
  EXPECT_STREQ(small, "abc");
  // An empty title still needs one byte for its terminator. With a size of 0 the call fails,
  // although the same empty path succeeded above when there was room.
  EXPECT_FALSE(GetFileTitleText("", small, 0));
  EXPECT_STREQ(small, "abc");
}

TEST(DirectoriesTest, FixedKinds) {
  std::string program = platform::ProgramDirectory();
  EXPECT_EQ(Directory(kProgramDirectory), program);
  EXPECT_EQ(Directory(29), program);
  EXPECT_EQ(Directory(kProgramDisplayDirectory), program);
  EXPECT_EQ(Directory(38), program);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(Directory(kCurrentDirectory), cwd);
  EXPECT_EQ(Directory(kCurrentDrive), "");
  EXPECT_EQ(Directory(9), "");
  EXPECT_EQ(Directory(0), "");
  // Empty because no property reader is installed here. With one, kind 34 returns the preference,
  // as a later test shows.
  EXPECT_EQ(Directory(34), "");
}

TEST(DirectoriesTest, TempAndWindowsDirectories) {
  setenv("TMPDIR", "/var/tmp/scx/", 1);
  unsetenv("SCX_WINDOWS_DIRECTORY");
  // The trailing slash of the variable is dropped. With no Windows directory set, the lookup below
  // falls back to this same path.
  EXPECT_EQ(Directory(kTempDirectory), "/var/tmp/scx");
  EXPECT_EQ(Directory(kWindowsDirectory), "/var/tmp/scx");
  // Unset backup directory: the Windows directory.
  EXPECT_EQ(Directory(kBackupDirectory), "/var/tmp/scx");
  setenv("SCX_WINDOWS_DIRECTORY", "/opt/win", 1);
  EXPECT_EQ(Directory(kWindowsDirectory), "/opt/win");
  EXPECT_EQ(Directory(kBackupDirectory), "/opt/win");
  unsetenv("TMPDIR");
  EXPECT_FALSE(Directory(kTempDirectory).empty());
  // A value too long for a path gives an empty result, not a shortened one.
  setenv("TMPDIR", std::string(300, 't').c_str(), 1);
  EXPECT_EQ(Directory(kTempDirectory), "");
  unsetenv("TMPDIR");
  unsetenv("SCX_WINDOWS_DIRECTORY");
}

TEST(DirectoriesTest, PreferenceKindsReadTheirPropertyThenFallBack) {
  // Static because the reader is a lambda without captures and can reach no ordinary locals. The
  // test sets answer, and the reader records which path and property it was asked for.
  static std::string answer;
  static uint16_t askedPath = 0;
  static uint16_t askedProperty = 0;
  SetStringPropertyReader([](CDynString& out, uint16_t path, uint16_t property) {
    askedPath = path;
    askedProperty = property;
    out.AssignText(answer.c_str());
  });
  answer = "/prefs/backup";
  EXPECT_EQ(Directory(kBackupDirectory), "/prefs/backup");
  // The kind chooses the pair that is asked for: the backup directory reads property 56 under path
  // 35, and kind 34 reads 283 under 105.
  EXPECT_EQ(askedPath, 35);
  EXPECT_EQ(askedProperty, 56);
  EXPECT_EQ(Directory(5), "/prefs/backup");
  EXPECT_EQ(askedProperty, 32782);
  EXPECT_EQ(Directory(34), "/prefs/backup");
  EXPECT_EQ(askedPath, 105);
  EXPECT_EQ(askedProperty, 283);

  CDynString preference;
  GetPreferenceDirectory(preference, kBackupDirectory);
  EXPECT_STREQ(preference.GetText(), "/prefs/backup");

  // An empty preference counts as none. Kinds 4 and 41 then fall back to the program directory,
  // whereas 34 has no fallback and stays empty.
  answer = "";
  EXPECT_EQ(Directory(4), platform::ProgramDirectory());
  EXPECT_EQ(Directory(41), platform::ProgramDirectory());
  EXPECT_EQ(Directory(34), "");
  // The preference alone has no fallback.
  GetPreferenceDirectory(preference, 4);
  EXPECT_STREQ(preference.GetText(), "");

  // A preference longer than a path is no directory: the fallback answers.
  answer = "/" + std::string(300, 'p');
  EXPECT_EQ(Directory(4), platform::ProgramDirectory());
  GetPreferenceDirectory(preference, 4);
  EXPECT_STREQ(preference.GetText(), "");
  // The reader serves the whole process, so it is taken out again for the tests that follow.
  SetStringPropertyReader(nullptr);
}

TEST(DirectoriesTest, ComponentsDirectoryFromTheSettings) {
  std::string program = platform::ProgramDirectory();
  unsetenv("SCX_AltComponents");
  unsetenv("SCX_LocalPath");
  EXPECT_EQ(Directory(kComponentsDirectory), program);
  // A relative setting is taken from the program directory, while one that starts with two
  // backslashes is used as it stands.
  setenv("SCX_LocalPath", "comp", 1);
  EXPECT_EQ(Directory(kComponentsDirectory), program + "/comp");
  setenv("SCX_LocalPath", "\\\\server\\share", 1);
  EXPECT_EQ(Directory(kComponentsDirectory), "\\\\server\\share");
  setenv("SCX_AltComponents", "/opt/alt", 1);
  EXPECT_EQ(Directory(kComponentsDirectory), "/opt/alt");
  // The alternative setting wins over the local path only if it fits. At 256 characters it is
  // passed over, and the local path answers again.
  setenv("SCX_AltComponents", std::string(256, 'a').c_str(), 1);
  EXPECT_EQ(Directory(kComponentsDirectory), "\\\\server\\share");
  // Neither setting fits into eight bytes: one has 256 characters, the other 14. Too long is
  // reported with the same code as not set at all.
  char buffer[8];
  EXPECT_EQ(ReadComponentsPathSetting(buffer, sizeof buffer), kComponentsSettingMissing);
  unsetenv("SCX_AltComponents");
  unsetenv("SCX_LocalPath");
  EXPECT_EQ(ReadComponentsPathSetting(buffer, sizeof buffer), kComponentsSettingMissing);
}

TEST(DirectoriesTest, MakeTempFileNameCreatesANewPrivateFile) {
  ScopedTempDir dir;
  CDynString first;
  CDynString second;
  ASSERT_TRUE(MakeTempFileName(first, kTempFileInTempDirectory));
  ASSERT_TRUE(MakeTempFileName(second, kTempFileInTempDirectory));
  EXPECT_NE(std::string(first.GetText()), std::string(second.GetText()));
  std::string name = first.GetText();
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(name.rfind(dir.path() + "/sx7", 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  struct stat st;
  ASSERT_EQ(stat(first.GetText(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // The mask covers the group and other permission bits; none may be set.
  EXPECT_EQ(st.st_mode & 077, 0u);

  CDynString other("stale");
  // An unknown kind fails and also clears the output, unlike the path functions above, which keep
  // the old text on failure.
  EXPECT_FALSE(MakeTempFileName(other, 2));
  EXPECT_STREQ(other.GetText(), "");
}

TEST(DirectoriesTest, MakeTempFileNameFailsWithoutATempDirectory) {
  // The directory does not exist, so no file can be created in it, and the result must come back
  // empty.
  setenv("TMPDIR", "/nonexistent/scx/dir", 1);
  CDynString out;
  EXPECT_FALSE(MakeTempFileName(out, kTempFileInTempDirectory));
  EXPECT_EQ(out.GetLength(), 0);
  unsetenv("TMPDIR");
}

TEST(DirectoriesTest, ModuleFiles) {
  char path[kPathBufferSize];
  ASSERT_TRUE(GetProgramModulePath(path, sizeof path));
  std::string own = path;
  EXPECT_EQ(own.rfind(platform::ProgramDirectory() + "/", 0), 0u);
  char small[4];
  EXPECT_FALSE(GetProgramModulePath(small, sizeof small));
  CDynString directory;
  // A null module stands for the program itself.
  GetModuleDirectory(directory, nullptr);
  EXPECT_EQ(std::string(directory.GetText()), platform::ProgramDirectory());

  CDynString drive("x");
  CDynString folder;
  CDynString name;
  CDynString extension;
  SplitModulePath(nullptr, &drive, &folder, &name, &extension);
  EXPECT_STREQ(drive.GetText(), "");
  // The parts joined in order must give the full path back. The folder keeps its closing slash,
  // which ProgramDirectory lacks, and the drive is emptied on this platform.
  EXPECT_EQ(std::string(folder.GetText()) + name.GetText() + extension.GetText(), own);
  EXPECT_EQ(std::string(folder.GetText()), platform::ProgramDirectory() + "/");
  // Outputs that are not wanted may be null.
  SplitModulePath(nullptr, nullptr, nullptr, &name, nullptr);
  EXPECT_GT(name.GetLength(), 0);

  // A module of the system, loaded by name.
  platform::ModuleHandle libm = platform::LoadModule("libm.so.6");
  ASSERT_NE(libm, nullptr);
  // Has to run before the module is unloaded, while its handle is still valid.
  GetModuleDirectory(directory, libm);
  EXPECT_TRUE(IsDirectoryPath(directory.GetText())) << directory.GetText();
  platform::UnloadModule(libm);
}

TEST(DirectoriesTest, DirectoryChecks) {
  ScopedTempDir dir;
  EXPECT_TRUE(IsDirectoryPath(dir.path().c_str()));
  EXPECT_TRUE(IsWritableDirectory(dir.path().c_str()));
  EXPECT_FALSE(IsDirectoryPath((dir.path() + "/missing").c_str()));
  EXPECT_FALSE(IsDirectoryPath(""));
  CDynString file;
  // The kind is resolved through TMPDIR, so the path lies in this test's own directory.
  ASSERT_TRUE(BuildPath(file, kTempDirectory, "plain"));
  EXPECT_EQ(std::string(file.GetText()), dir.path() + "/plain");
}

}  // namespace
}  // namespace scx
