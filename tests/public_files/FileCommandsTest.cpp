// The file commands as a host runs them through the exported functions:
// names resolved and refused with their error codes, documents saved,
// opened again and saved once more.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace {

constexpr char kType[] = "Orvel Scrivex 97";
constexpr char kPreviousType[] = "Orvel Scrivex 96";

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The names in a directory, sorted, one space between.
std::string FilesIn(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  std::string all;
  for (const std::string& name : names) all += (all.empty() ? "" : " ") + name;
  return all;
}

class FileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Made());
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
  }
  void TearDown() override {
    SCXRelease(root_);
    SCXTerminate();
    ASSERT_TRUE(dir_.Remove());
  }
  std::string Path(const char* name) const { return dir_.Path(name); }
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

  // Opens a copy of the fixture as damaged.scx (opens: 1 or 0); one that
  // opens is saved in each format (again.scx, old.scx), and each file saved
  // opens again.
  void OpenSaveAndOpenAgain(const char* fixture, int32_t opens) {
    const std::string copy = Path("damaged.scx");
    WriteFile(copy, ReadFile(std::string(SCX_TEST_DATA_DIR) + "/" + fixture));
    for (const char* type : {kType, kPreviousType}) {
      SCOPED_TRACE(type);
      ASSERT_EQ(SCXCommand1(root_, 1, Text(copy.c_str()), SCX_TYPE_TEXT), opens) << Error();
      if (!opens) break;
      // What was read is written again, links and all, and opens again.
      int16_t status = -1;
      const std::string again = Path(type == kType ? "again.scx" : "old.scx");
      ASSERT_EQ(Save(again, type, 0, &status), 1) << Error();
      EXPECT_EQ(SCXCommand(root_, 4), 1);
      ASSERT_EQ(SCXCommand1(root_, 1, Text(again.c_str()), SCX_TYPE_TEXT), 1) << Error();
      EXPECT_EQ(SCXCommand(root_, 4), 1);
    }
    SCXClearError(root_);
  }

  scx::testing::ScratchDirectory dir_{"scx-files"};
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
  std::string longName = dir_.Path() + "/" + std::string(300, 'n');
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

namespace {

// What a host sees of a document: its divisions, information, editors and
// versions, each as text.
std::string Describe(SCXREF root) {
  std::string out;
  SCXREF document = SCXSelect(root, 2);
  if (!document) return "<no document>";
  auto text = [](SCXREF ref, intptr_t property) {
    char* value = nullptr;
    std::string result = ref && SCXGetComplexProperty(ref, property, &value) == 1 && value ? value : "<none>";
    if (value) SCXFreeString(value);
    return result;
  };
  out += "divisions " + text(document, 115) + ".." + text(document, 149) + "\n";
  if (SCXREF info = SCXSelect(document, 210)) {
    int32_t created = 0;
    SCXGetProperty(info, 198, &created, SCX_TYPE_LONG);
    out += "info " + text(info, 29) + " by " + text(info, 523) + " at " + std::to_string(created) + "\n";
    SCXRelease(info);
  }
  if (SCXREF editors = SCXSelect(document, 505)) {
    if (SCXREF current = SCXSelect(editors, 506)) {
      out += "editor " + text(current, 29) + "\n";
      SCXRelease(current);
    }
    SCXRelease(editors);
  }
  if (SCXREF versions = SCXSelect(document, 494)) {
    int32_t latest = 0;
    SCXGetProperty(versions, 149, &latest, SCX_TYPE_LONG);
    out += "versions " + std::to_string(latest) + "\n";
    SCXRelease(versions);
  }
  SCXRelease(document);
  return out;
}

int32_t RevisionCount(SCXREF root) {
  int32_t count = -1;
  SCXREF document = SCXSelect(root, 2);
  SCXREF versions = document ? SCXSelect(document, 494) : nullptr;
  int32_t latest = 0;
  if (versions && SCXGetProperty(versions, 149, &latest, SCX_TYPE_LONG) == 1) {
    if (SCXREF version = SCXSelect1(versions, 492, latest, SCX_TYPE_LONG)) {
      SCXGetProperty(version, 196, &count, SCX_TYPE_LONG);
      SCXRelease(version);
    }
  }
  if (versions) SCXRelease(versions);
  if (document) SCXRelease(document);
  return count;
}

TEST_F(FileCommandsTest, NewDocumentSavedOpenedAndSavedAgain) {
  ASSERT_TRUE(NewDocument());
  std::string target = Path("new.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  EXPECT_EQ(status, 0);
  const std::string saved = Describe(root_);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(Describe(root_), saved);
  const int32_t count = RevisionCount(root_);
  EXPECT_EQ(count, 1);
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(RevisionCount(root_), count + 1);
}

// A save that cannot be made answers 0 with its file status as the result
// and an error code on the reference, and leaves the old file as it was and
// no file of its own: a read-only target (5, access denied), every temporary
// name beside the target taken (12).
TEST_F(FileCommandsTest, AFailedSaveAnswersItsStatusAndLeavesTheOldFile) {
  struct Case {
    const char* name;
    int16_t status;
    uint16_t error;
  };
  const Case cases[] = {{"read-only target", 5, 75}, {"every temporary name taken", 12, 70}};
  const std::string target = Path("kept.scx");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(NewDocument());
    int16_t status = -1;
    ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
    const std::string old = ReadFile(target);
    std::vector<std::string> taken;
    if (c.status == 5) {
      ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    } else {
      for (int n = 0; n <= 0xFF; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "scxsav%x.tmp", n);
        taken.push_back(Path(name));
        WriteFile(taken.back(), "taken");
      }
    }
    const std::string files = FilesIn(dir_.Path());
    EXPECT_EQ(Save(target, kType, 0, &status), 0);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Error(), c.error);
    EXPECT_EQ(ReadFile(target), old);
    EXPECT_EQ(FilesIn(dir_.Path()), files);
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    ASSERT_EQ(chmod(target.c_str(), 0644), 0);
    for (const std::string& path : taken) std::remove(path.c_str());
  }
}

TEST_F(FileCommandsTest, SaveAsThenSaveLeavesTwoDocuments) {
  ASSERT_TRUE(NewDocument());
  std::string first = Path("first.scx");
  std::string second = Path("second.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(first, kType, 0, &status), 1) << Error();
  ASSERT_EQ(SCXCommand2(root_, 6, Text(second.c_str()), SCX_TYPE_TEXT, Text(kType), SCX_TYPE_TEXT), 1) << Error();
  ASSERT_EQ(Save(second, kType, 0, &status), 1) << Error();
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  for (const std::string& file : {first, second}) {
    EXPECT_EQ(SCXCommand1(root_, 1, Text(file.c_str()), SCX_TYPE_TEXT), 1) << file << " " << Error();
    EXPECT_EQ(SCXCommand(root_, 4), 1);
  }
}

// The user-interface document record's text property (101, 32795).
std::string RecordText(SCXREF root, intptr_t property) {
  SCXREF ui = SCXSelect(root, 101);
  SCXREF record = ui ? SCXSelect(ui, 32795) : nullptr;
  char* value = nullptr;
  std::string text = record && SCXGetComplexProperty(record, property, &value) == 1 && value ? value : "<none>";
  if (value) SCXFreeString(value);
  if (record) SCXRelease(record);
  if (ui) SCXRelease(ui);
  return text;
}

bool SetRecordShort(SCXREF root, intptr_t property, int16_t value) {
  SCXREF ui = SCXSelect(root, 101);
  SCXREF record = ui ? SCXSelect(ui, 32795) : nullptr;
  const bool set = record && SCXSetProperty(record, property, value, SCX_TYPE_SHORT) == 1;
  if (record) SCXRelease(record);
  if (ui) SCXRelease(ui);
  return set;
}

// The record names the file the document was opened from or last saved to,
// so that save as onto that very file is told apart from one onto another.
TEST_F(FileCommandsTest, TheRecordNamesTheFileOfTheLastOpenOrSave) {
  ASSERT_TRUE(NewDocument());
  EXPECT_EQ(RecordText(root_, 281), "");
  const std::string first = Path("first.scx");
  const std::string copy = Path("copy.scx");
  const std::string second = Path("second.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(first, kType, 0, &status), 1) << Error();
  EXPECT_EQ(RecordText(root_, 281), first);
  // A copy leaves the document under its name.
  ASSERT_EQ(Save(copy, kType, 1, &status), 1) << Error();
  EXPECT_EQ(RecordText(root_, 281), first);
  ASSERT_EQ(SCXCommand2(root_, 6, Text(second.c_str()), SCX_TYPE_TEXT, Text(kType), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(RecordText(root_, 281), second);
  ASSERT_EQ(SCXCommand(root_, 4), 1);

  ASSERT_EQ(SCXCommand1(root_, 1, Text(first.c_str()), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(RecordText(root_, 281), first);
  // Marked, the document's own file is not written over by save as; another
  // file is.
  ASSERT_TRUE(SetRecordShort(root_, 53, 1));
  const std::string before = ReadFile(first);
  EXPECT_EQ(SCXCommand2(root_, 6, Text(first.c_str()), SCX_TYPE_TEXT, Text(kType), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Error(), 70);
  EXPECT_EQ(ReadFile(first), before);
  EXPECT_EQ(SCXCommand2(root_, 6, Text(second.c_str()), SCX_TYPE_TEXT, Text(kType), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(RecordText(root_, 281), second);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
}

// A host that keeps a document in a buffer of its own; the host value
// names the buffer.
struct HostBuffer {
  std::string bytes;
  uint32_t at = 0;
  int reads = 0;
};

HostBuffer& BufferOf(intptr_t value) { return *reinterpret_cast<HostBuffer*>(value); }

SCXStreamCallbacks BufferCallbacks() {
  SCXStreamCallbacks c{};
  c.seek = [](uint32_t, intptr_t value, int32_t offset, int32_t origin) -> uint16_t {
    HostBuffer& host = BufferOf(value);
    int64_t base = origin == 0 ? 0 : origin == 1 ? host.at : static_cast<int64_t>(host.bytes.size());
    if (base + offset < 0) return 8;
    host.at = static_cast<uint32_t>(base + offset);
    return 0;
  };
  c.position = [](uint32_t, intptr_t value, uint32_t* position) -> uint16_t {
    *position = BufferOf(value).at;
    return 0;
  };
  c.size = [](uint32_t, intptr_t value, uint32_t* size) -> uint16_t {
    *size = static_cast<uint32_t>(BufferOf(value).bytes.size());
    return 0;
  };
  c.read = [](uint32_t, intptr_t value, void* buffer, uint32_t length, uint32_t* count) -> uint16_t {
    HostBuffer& host = BufferOf(value);
    uint32_t left = host.at < host.bytes.size() ? static_cast<uint32_t>(host.bytes.size()) - host.at : 0;
    *count = length < left ? length : left;
    std::memcpy(buffer, host.bytes.data() + host.at, *count);
    host.at += *count;
    ++host.reads;
    return 0;
  };
  return c;
}

TEST_F(FileCommandsTest, CallbackOpenReadsTheHostsBuffer) {
  ASSERT_TRUE(NewDocument());
  std::string target = Path("held.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  HostBuffer host{ReadFile(target)};
  const SCXStreamCallbacks callbacks = BufferCallbacks();
  EXPECT_EQ(SCXCommand2(root_, 250, reinterpret_cast<intptr_t>(&callbacks), SCX_TYPE_LONG,
                        reinterpret_cast<intptr_t>(&host), SCX_TYPE_LONG),
            1)
      << Error();
  EXPECT_GT(host.reads, 0);
  EXPECT_EQ(SCXCommand(root_, 4), 1);
}

// Damaged files whose stored counts are not the real uses: each opens or
// is refused, and saving and closing it reach nothing freed and leave nothing
// behind (the sanitizer build sees a use after free or a leak).
TEST_F(FileCommandsTest, DamagedFilesCountedOtherThanTheirUsesFreeNothingStillNamed) {
  struct Case {
    const char* fixture;
    int32_t opens;
  };
  const Case cases[] = {
      // Two documents name one tree node counted once.
      {"document-tree-node-counted-below-its-uses.scx", 1},
      // One style list held by two foundries with one count.
      {"document-style-list-counted-once-for-two.scx", 1},
      // A division's information pins its own handle.
      {"document-division-info-pinning-itself.scx", 1},
      // A document whose foundry part fails pins itself while it is read.
      {"document-being-read-pinning-itself.scx", 0},
      // The root's own foundry part fails: no document.
      {"document-root-part-failing-to-read.scx", 0},
      // The root's record says it is a division taking its data from an
      // owner, which a file's root has not: no document.
      {"document-root-taking-its-data-from-an-owner.scx", 0},
      // The root counted as if other records named it: it would never go.
      {"document-root-counted-above-its-uses.scx", 1},
      // A division's record fails after its node was read; the node counted
      // once goes with the half-read division.
      {"document-half-read-releasing-its-node.scx", 1},
      // The list holder names the document that holds it.
      {"document-list-holder-naming-itself.scx", 1},
      // The root counted 0: it takes the count of a root just read.
      {"document-root-counted-zero.scx", 1},
      // A division's foundry part names the top document: the top document's
      // record is read again into the division's manager, once.
      {"document-division-part-naming-the-top-document.scx", 1},
      // The division tree loops: a walk over it meets each document once.
      {"document-division-tree-looping.scx", 1},
      // The tree loops through its depth: the top document is a child of its
      // own division, or a division's node is that of a document above it.
      // The walks that hand a reader down meet each document once.
      {"document-top-document-a-child-of-its-division.scx", 1},
      {"document-division-naming-a-document-as-its-node.scx", 1},
      // A division read twice into another division's manager (an old
      // version and the present one) goes while that manager deletes its
      // handles: its handle stays there with the old version, not lost.
      {"document-division-kept-as-an-old-version.scx", 1},
      // A division whose part fails lets go of its node, which another node
      // names as a document; the walk over the children reaches it.
      {"document-failing-division-releasing-a-named-node.scx", 1},
      // The same, reached through a holder of the foundry read later.
      {"document-failing-division-freeing-a-named-holder.scx", 1},
      // A division stamp counted below its uses goes while a node writes it.
      {"document-stamp-counted-below-its-uses.scx", 1},
      // A division counted below its uses goes while the node before it
      // still names it as its next.
      {"document-next-division-counted-below-its-uses.scx", 1},
      // A division's node names the root: the root is released again inside
      // its own release.
      {"document-node-naming-the-root.scx", 1},
      // A document in the root's piece pool releases the root again.
      {"document-pool-document-releasing-the-root-again.scx", 1},
      // A division's information releases a document whose release counts
      // that information down again.
      {"document-division-info-released-inside-its-release.scx", 1},
      // A division's sibling walk releases a document held in a division's
      // manager while another node still names it.
      {"document-sibling-released-inside-a-division-manager.scx", 1},
      // A failing division's part lets go of a holder a node names; the save
      // writes that link.
      {"document-failing-division-freeing-a-holder-a-node-names.scx", 1},
      // A child counts its parent's node down while the node lets go of
      // its children.
      {"document-node-released-while-it-lets-go-of-its-children.scx", 1},
      // A division names the top document, in its part's endnote list or as
      // its node: the top document's record is read again, as a document of
      // its own, into the division's manager. That copy goes while the
      // division still holds its other handles, and takes only its own.
      {"document-division-endnotes-naming-the-top-document.scx", 1},
      {"document-division-naming-the-top-document-as-its-node.scx", 1},
      // A failing division's properties name the top document, whose count
      // leaves that reference out: letting go of it must not take the count
      // the host's reference holds.
      {"document-top-document-unpinned-beyond-its-count.scx", 1},
      // A division counted below its uses is stored as if its objects were
      // being loaded: the open that lets the reader go finished reading it
      // as the last count on it went, and went on inside it.
      {"document-division-stored-as-being-loaded.scx", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    OpenSaveAndOpenAgain(c.fixture, c.opens);
    // The engine still makes and drops a new document.
    ASSERT_TRUE(NewDocument());
    EXPECT_EQ(SCXPrimitive(root_, 22), 1);
  }
}

// Damaged files that open are saved so that they open again, and every save
// leaves only its target beside them; a file whose save could not be read
// back is refused at open instead.
TEST_F(FileCommandsTest, DamagedFilesThatOpenAreSavedSoThatTheyOpenAgain) {
  struct Case {
    const char* fixture;
    int32_t opens;
  };
  const Case cases[] = {
      // The control record asks for protection, the stored flag does not:
      // a save would store the flag, so the open asks for the protection.
      {"document-protected-without-its-open-flag.scx", 0},
      // The document's data names a record that is no document data: the
      // save writes new data, which the old format's open looks at.
      {"document-data-naming-no-document-data.scx", 1},
      // The document names itself as its data: it would hold its own handle
      // and never go, with the reader's temporary file (the sanitizer build
      // sees the leak).
      {"document-naming-itself-as-its-data.scx", 1},
      // A story's one paragraph record fails its read (its property list
      // ends in a wrong tag): what is readable opens and is saved.
      {"story-paragraph-record-unreadable.scx", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    OpenSaveAndOpenAgain(c.fixture, c.opens);
    EXPECT_EQ(FilesIn(dir_.Path()), c.opens ? "again.scx damaged.scx old.scx" : "damaged.scx");
    for (const char* saved : {"again.scx", "old.scx"}) std::remove(Path(saved).c_str());
  }
}

// A document that the host holds through more than one object is saved and
// opened again: the count its record stores never refuses the file.
TEST_F(FileCommandsTest, ADocumentHeldTwiceSavesAndOpensAgain) {
  ASSERT_TRUE(NewDocument());
  SCXREF first = SCXSelect(root_, 2);
  SCXREF second = SCXSelect(root_, 2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  const std::string target = Path("held.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  SCXRelease(first);
  SCXRelease(second);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1) << Error();
  int16_t again = -1;
  ASSERT_EQ(Save(target, kType, 0, &again), 1) << Error();
  EXPECT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(SCXCommand(root_, 4), 1);
}

}  // namespace

namespace {

// Each object of an API type that a list object names, selected by its
// name, as a host lists them: the list object is the second selection from
// the root; false when there is no list.
bool ForEachListed(SCXREF root, intptr_t first, intptr_t second, intptr_t apiType,
                   const std::function<void(const char* name, SCXREF item)>& visit) {
  SCXREF outer = SCXSelect(root, first);
  SCXREF list = outer ? SCXSelect(outer, second) : nullptr;
  char** names = nullptr;
  int16_t count = 64;
  const bool listed =
      list && SCXPrimitiveWithComplexReturnList1(list, 32, &names, &count, apiType, SCX_TYPE_SHORT) == 1;
  if (listed) {
    for (int16_t i = 0; i < count; ++i) {
      SCXREF item = SCXSelect1(list, apiType, Text(names[i]), SCX_TYPE_TEXT);
      visit(names[i], item);
      if (item) SCXRelease(item);
    }
    if (count > 0) SCXFreeStringList(names, count);
  }
  if (list) SCXRelease(list);
  if (outer) SCXRelease(outer);
  return listed;
}

// The document-information fields as a host lists them: each name with its
// value, in list order.
std::string InfoFields(SCXREF root) {
  std::string out;
  const bool listed = ForEachListed(root, 210, 643, 604, [&](const char* name, SCXREF field) {
    char* value = nullptr;
    const bool got = field && SCXGetComplexProperty(field, 106, &value) == 1 && value;
    out += std::string(out.empty() ? "" : " ") + name + "=" + (got ? value : "<none>");
    if (value) SCXFreeString(value);
  });
  return listed ? out : "<no list>";
}

bool AddInfoField(SCXREF root, const char* name, const char* value) {
  SCXREF info = SCXSelect(root, 210);
  SCXREF fields = info ? SCXSelect(info, 643) : nullptr;
  const bool added =
      fields && SCXPrimitive3(fields, 7, Text(name), SCX_TYPE_TEXT, Text(value), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT) == 1;
  if (fields) SCXRelease(fields);
  if (info) SCXRelease(info);
  return added;
}

// The fields of a new document are written with it: read in a new session
// they come back, and a second save of the opened document keeps them too.
TEST_F(FileCommandsTest, DocumentInformationFieldsSurviveASaveAndOpen) {
  ASSERT_TRUE(NewDocument());
  ASSERT_TRUE(AddInfoField(root_, "Client", "ACME"));
  ASSERT_TRUE(AddInfoField(root_, "Project", "Anvil"));
  ASSERT_EQ(InfoFields(root_), "Client=ACME Project=Anvil");
  const std::string target = Path("fields.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  SCXRelease(root_);
  ASSERT_EQ(SCXTerminate(), 1);
  ASSERT_EQ(SCXInitialize(), 1);
  root_ = SCXGetRefId();

  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(InfoFields(root_), "Client=ACME Project=Anvil");
  ASSERT_TRUE(AddInfoField(root_, "Stage", "draft"));
  const std::string again = Path("again.scx");
  ASSERT_EQ(Save(again, kType, 0, &status), 1) << Error();
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(again.c_str()), SCX_TYPE_TEXT), 1) << Error();
  EXPECT_EQ(InfoFields(root_), "Client=ACME Project=Anvil Stage=draft");
  EXPECT_EQ(SCXCommand(root_, 4), 1);
}

// Every story of the open document read a paragraph at a time from its
// start, as a host reads to the end: "<paragraphs>/<characters>" a story,
// or "<no end>" when a story's read does not come to its end in the bound.
std::string StoriesReadToTheEnd(SCXREF root, size_t bound) {
  std::string out;
  const bool listed = ForEachListed(root, 2, 84, 18, [&](const char*, SCXREF story) {
    if (!story) return;
    SCXPrimitive2(story, 39, 34, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
    size_t paragraphs = 0;
    for (int16_t moved = 1; moved && paragraphs <= bound; ++paragraphs) {
      char* text = nullptr;
      EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story, 24, &text, 35, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
      if (text) SCXFreeString(text);
      // A move of no characters answers 0 only at the story's end.
      EXPECT_EQ(SCXPrimitiveWithReturn2(story, 38, &moved, SCX_TYPE_SHORT, 39, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
    }
    int32_t chars = -1;
    EXPECT_EQ(SCXPrimitiveWithReturn2(story, 134, &chars, SCX_TYPE_LONG, 18, SCX_TYPE_SHORT, 39, SCX_TYPE_SHORT), 1);
    out += (out.empty() ? "" : " ") +
           (paragraphs > bound ? std::string("<no end>") : std::to_string(paragraphs) + "/" + std::to_string(chars));
  });
  return listed ? out : "<no list>";
}

// A story whose one paragraph record cannot be read opens with what is
// readable: an empty story that a host reads to its end, saved and read
// to its end again. A paragraph link to another kind of object ends a walk
// as one to nothing does.
TEST_F(FileCommandsTest, AStoryWhoseParagraphCannotBeReadIsReadToItsEnd) {
  const struct {
    const char* file;
    const char* read;
  } cases[] = {
      {"story-paragraph-record-unreadable.scx", "1/0"},
      {"story-paragraph-linked-to-another-object.scx", "1/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string copy = Path("damaged.scx");
    WriteFile(copy, ReadFile(std::string(SCX_TEST_DATA_DIR) + "/" + c.file));
    ASSERT_EQ(SCXCommand1(root_, 1, Text(copy.c_str()), SCX_TYPE_TEXT), 1) << Error();
    EXPECT_EQ(StoriesReadToTheEnd(root_, 64), c.read);
    const std::string again = Path("again.scx");
    int16_t status = -1;
    ASSERT_EQ(Save(again, kType, 0, &status), 1) << Error();
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    ASSERT_EQ(SCXCommand1(root_, 1, Text(again.c_str()), SCX_TYPE_TEXT), 1) << Error();
    EXPECT_EQ(StoriesReadToTheEnd(root_, 64), c.read);
    EXPECT_EQ(SCXCommand(root_, 4), 1);
  }
}

}  // namespace
