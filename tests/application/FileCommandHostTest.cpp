// The file commands through the exported functions, with what only the
// engine's own tests reach: container files made by hand and the
// platform's fault injection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ScxApi.h"

#include "application/CommandLayer.h"
#include "core/object/ObjRef.h"
#include "core/object/TreeObject.h"
#include "document/app/Application.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/fonts/FontTable.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "platform/Clock.h"
#include "platform/FaultInjection.h"
#include "platform/MemFileSystem.h"
#include "routing/CommandEngine.h"
#include "routing/EngineRequests.h"
#include "storage/ContainerMetaHandler.h"
#include "storage/FileSource.h"
#include "storage/StorageFixtures.h"
#include "storage/container/Records.h"
#include "support/ContainerFiles.h"

namespace scx {
namespace {

constexpr char kType[] = "Orvel Scrivex 97";

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class FileCommandHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/scx-host-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
  }
  void TearDown() override {
    platform::DisarmAllFaults();
    SCXRelease(root_);
    SCXTerminate();
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
  }
  std::string Path(const char* name) const { return dir_ + "/" + name; }
  uint16_t Error() {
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
  testing::MakeDocument(damaged, {{"FileProtection", {3}}, {"ScrivexData", testing::Pattern(40)}});
  EXPECT_EQ(Open(damaged), 0);
  EXPECT_EQ(Error(), 7004);
  // Setting 3 asks for the caller's text.
  std::string protectedFile = Path("protected.scx");
  testing::MakeDocument(protectedFile, {{"FileProtection", {3, 0, 0, 0, 0}}, {"ScrivexData", testing::Pattern(40)}});
  EXPECT_EQ(Open(protectedFile), 0);
  EXPECT_EQ(Error(), 7004);
  EXPECT_EQ(SCXCommand2(root_, 1, Text(protectedFile.c_str()), SCX_TYPE_TEXT, Text("words"), SCX_TYPE_TEXT), 0);
  EXPECT_NE(Error(), 7004);
}

// With no document just read, the open places what the foundry's layout
// transfer list holds: a page layout becomes the style of the division's page
// layout, any other layout goes under the division's root layout.
TEST_F(FileCommandHostTest, LayoutsLeftForTransferArePlacedInTheDivision) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  SCXREF document = SCXSelect(root_, 2);
  SCXREF foundry = document ? SCXSelect(document, 84) : nullptr;
  ASSERT_NE(foundry, nullptr);
  auto make = [&](intptr_t kind) {
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(foundry, 21, &name, 6, SCX_TYPE_SHORT, kind, SCX_TYPE_SHORT), 1);
    std::string made = name ? name : "";
    SCXFreeString(name);
    return made;
  };
  const std::string divisionPage = make(7);
  const std::string transferredPage = make(7);
  const std::string frame = make(8);
  SCXREF info = SCXSelect(document, 533);
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(SCXSetProperty(info, 6, Text(divisionPage.c_str()), SCX_TYPE_TEXT), 1);
  SCXRelease(info);
  for (const std::string& name : {transferredPage, frame}) {
    ASSERT_EQ(SCXPrimitive2(foundry, 187, 6, SCX_TYPE_SHORT, Text(name.c_str()), SCX_TYPE_TEXT), 1);
  }
  SCXRelease(foundry);
  SCXRelease(document);

  ASSERT_TRUE(CCommandLayer::AdoptReadDocument());
  CDocument* doc = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
  ASSERT_NE(doc, nullptr);
  CFoundry* own = doc->GetFoundry();
  CBaseLayout* page = CBaseLayout::Of(own->FindObject(divisionPage.c_str()).Handle());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->Style(), own->FindObject(transferredPage.c_str()).Handle());
  auto* root = dynamic_cast<CTreeObject*>(doc->GetDivisionInfo()->RootLayout().Get()->GetObject());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->Children().FirstHandle(), own->FindObject(frame.c_str()).Handle());
  EXPECT_EQ(root->Children().Count(), 1u);
}

class FileCommandSaveTest : public FileCommandHostTest {
 protected:
  int32_t Save(const std::string& name, const char* type, int16_t mode, int16_t* status) {
    *status = -1;
    return SCXCommandWithReturn3(root_, 21, status, SCX_TYPE_SHORT, Text(name.c_str()), SCX_TYPE_TEXT, Text(type),
                                 SCX_TYPE_TEXT, mode, SCX_TYPE_SHORT);
  }
  // A long property of an object below the root along the API types.
  int32_t Long(std::initializer_list<intptr_t> path, intptr_t property, intptr_t key = 0) {
    std::vector<SCXREF> selected;
    SCXREF at = root_;
    size_t i = 0;
    for (intptr_t type : path) {
      bool last = ++i == path.size();
      at = last && key ? SCXSelect1(at, type, key, SCX_TYPE_LONG) : SCXSelect(at, type);
      if (!at) break;
      selected.push_back(at);
    }
    int32_t value = -1;
    if (at) SCXGetProperty(at, property, &value, SCX_TYPE_LONG);
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) SCXRelease(*it);
    return value;
  }
  // Whether the native handler reads the file as a document.
  static bool OpensWhole(const std::string& name) {
    CNamedFileSource source(name, kType, 0);
    if (!IsDone(source.OpenDocument(0, 0x201, 0, 0, 0, 0))) return false;
    CObjRef read;
    if (CApplication* application = GetApplication(); application && application->HasDocumentJustRead()) {
      application->TakeDocumentJustRead(read);
    }
    return !read.IsEmpty();
  }
  int32_t LatestVersion() { return Long({2, 494}, 149); }
  int32_t RevisionCount() { return Long({2, 494, 492}, 196, LatestVersion()); }
  int32_t RevisionTime() { return Long({2, 210}, 211); }
};

TEST_F(FileCommandSaveTest, EachSaveCountsARevisionAtTheSavesTime) {
  int64_t now = 1767000000;
  platform::ScopedClock clock([&] { return now; });
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  std::string target = Path("revised.scx");
  int16_t status = -1;
  const int32_t fresh = RevisionCount();
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  ASSERT_EQ(status, 0);
  EXPECT_EQ(RevisionCount(), fresh + 1);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  now += 3600;
  ASSERT_EQ(Open(target), 1) << Error();
  const int32_t count = RevisionCount();
  EXPECT_EQ(count, fresh + 1);
  EXPECT_EQ(RevisionTime(), now - 3600);
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  EXPECT_EQ(RevisionCount(), count + 1);
  EXPECT_EQ(Long({2, 494, 492}, 211, LatestVersion()), now);
  EXPECT_EQ(RevisionTime(), now);
}

// Fonts survive a save: the reopened table holds the records the stored
// styles' ids name, and nothing else.
TEST_F(FileCommandSaveTest, FontsOfTheStylesSurviveASaveAndAnUnusedFontIsDropped) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  auto current = [] {
    CDocument* doc = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
    return doc ? doc->GetFoundry() : nullptr;
  };
  CFoundry* foundry = current();
  ASSERT_NE(foundry, nullptr);
  ASSERT_NE(CTextStyle::Of(foundry->GetDefaultParagraphStyle().Handle()), nullptr);
  CFontOverride unused;
  unused.SetFaceName("Unused Face");
  ASSERT_NE(foundry->FontTable()->AddFont(unused), 0u);

  const std::string target = Path("fonts.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  ASSERT_EQ(status, 0);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(Open(target), 1) << Error();

  foundry = current();
  ASSERT_NE(foundry, nullptr);
  CFontTable& fonts = *foundry->FontTable();
  CTextStyle* style = CTextStyle::Of(foundry->GetDefaultParagraphStyle().Handle());
  ASSERT_NE(style, nullptr);
  CFontOverride font;
  fonts.GetFont(style->GetFontId(), font);
  ASSERT_NE(font.FaceName().GetAtom(), kNoAtom);
  EXPECT_STREQ(font.FaceName().GetText(), "Times New Roman");
  EXPECT_EQ(font.Size(), 0xC0000);
  EXPECT_EQ(fonts.FindFaceName("Unused Face"), 0);

  // Every id read names a record, and every record is named.
  std::set<uint16_t> fontHalves, attributeHalves;
  for (CObjRef at = foundry->NextTextStyle(CObjRef()); !at.IsEmpty(); at = foundry->NextTextStyle(at)) {
    const CTextStyle* listed = CTextStyle::Of(at.Handle());
    ASSERT_NE(listed, nullptr);
    for (uint32_t id : {listed->GetFontId(), listed->GetEffectiveFontId()}) {
      if (id >> 16) fontHalves.insert(static_cast<uint16_t>(id >> 16));
      if (id & 0xFFFF) attributeHalves.insert(static_cast<uint16_t>(id));
    }
  }
  ASSERT_FALSE(fontHalves.empty());
  EXPECT_EQ(fontHalves.size(), fonts.CountRecords(CFontTable::kFontPool));
  EXPECT_EQ(*fontHalves.rbegin(), fonts.CountRecords(CFontTable::kFontPool));
  EXPECT_EQ(attributeHalves.size(), fonts.CountRecords(CFontTable::kAttributePool));
  if (!attributeHalves.empty()) {
    EXPECT_EQ(*attributeHalves.rbegin(), fonts.CountRecords(CFontTable::kAttributePool));
  }
  // An equal value interned after reopening finds the stored record.
  EXPECT_EQ(fonts.AddFont(font), style->GetFontId());
}

// The document control's setting 1 asks for a stored version at every open.
TEST_F(FileCommandSaveTest, AnOpenAddsAVersionWhenTheDocumentAsksForOne) {
  platform::ScopedClock clock([] { return int64_t{1767000000}; });
  std::string plain = Path("plain.scx");
  std::string asking = Path("asking.scx");
  int16_t status = -1;
  int32_t versions[2] = {0, 0};
  for (int asks = 0; asks < 2; ++asks) {
    const std::string& target = asks == 0 ? plain : asking;
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
    SCXREF document = SCXSelect(root_, 2);
    if (asks == 1) {
      SCXREF control = SCXSelect(document, 502);
      ASSERT_EQ(SCXSetProperty(control, 528, 1, SCX_TYPE_SHORT), 1);
      SCXRelease(control);
    }
    SCXRelease(document);
    ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    ASSERT_EQ(Open(target), 1) << Error();
    versions[asks] = LatestVersion();
    ASSERT_EQ(SCXCommand(root_, 4), 1);
  }
  EXPECT_EQ(versions[1], versions[0] + 1);
}

// The versions an open adds, by what the document asks for: its current
// editor's show value 2 (set on the current editor's own object before the
// first save), or the document control's setting with the calendar rules.
TEST_F(FileCommandSaveTest, AnOpenAddsAVersionByTheEditorAndTheCalendar) {
  // A Monday, 09:20 in UTC: a Monday in most time zones.
  constexpr int64_t kSaved = 1767000000;
  constexpr int64_t kHour = 3600;
  constexpr int64_t kDay = 24 * kHour;
  int64_t now = kSaved;
  platform::ScopedClock clock([&] { return now; });
  struct Case {
    int16_t editorShow;  // 0: left alone
    int16_t control;
    int64_t openedAfter;
    int32_t added;
  } cases[] = {
      {0, 0, kHour, 0}, {2, 0, kHour, 1},    {1, 0, kHour, 0},    {0, 2, kHour, 0},
      {0, 2, kDay, 1},  {0, 3, 2 * kDay, 0}, {0, 3, 7 * kDay, 1}, {2, 3, 2 * kDay, 1},
  };
  for (const Case& c : cases) {
    now = kSaved;
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
    SCXREF document = SCXSelect(root_, 2);
    if (c.editorShow) {
      SCXREF editors = SCXSelect(document, 505);
      SCXREF current = editors ? SCXSelect(editors, 506) : nullptr;
      ASSERT_NE(current, nullptr);
      ASSERT_EQ(SCXSetProperty(current, 130, c.editorShow, SCX_TYPE_SHORT), 1);
      SCXRelease(current);
      SCXRelease(editors);
    }
    if (c.control) {
      SCXREF control = SCXSelect(document, 502);
      ASSERT_EQ(SCXSetProperty(control, 528, c.control, SCX_TYPE_SHORT), 1);
      SCXRelease(control);
    }
    SCXRelease(document);
    const std::string target = Path("asking.scx");
    int16_t status = -1;
    ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
    const int32_t saved = LatestVersion();
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    now = kSaved + c.openedAfter;
    ASSERT_EQ(Open(target), 1) << Error();
    EXPECT_EQ(LatestVersion() - saved, c.added)
        << "show " << c.editorShow << " control " << c.control << " after " << c.openedAfter;
    ASSERT_EQ(SCXCommand(root_, 4), 1);
  }
}

TEST_F(FileCommandSaveTest, ATemplateSaveRecordsItsNameAndClearsTheChangedMark) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  {
    SCXREF document = SCXSelect(root_, 2);
    ASSERT_EQ(SCXSetProperty(document, 110, 1, SCX_TYPE_SHORT), 1);
    int16_t changed = 0;
    ASSERT_EQ(SCXGetProperty(document, 110, &changed, SCX_TYPE_SHORT), 1);
    ASSERT_EQ(changed, 1);
    SCXRelease(document);
  }
  std::string target = Path("form.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, "Orvel Scrivex Templarch", 0, &status), 1) << Error();
  EXPECT_EQ(status, 0);
  SCXREF ui = SCXSelect(root_, 101);
  SCXREF record = ui ? SCXSelect(ui, 32795) : nullptr;
  char* stored = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(record, 284, &stored), 1);
  EXPECT_EQ(std::string(stored ? stored : ""), target);
  SCXFreeString(stored);
  SCXRelease(record);
  SCXRelease(ui);
  SCXREF document = SCXSelect(root_, 2);
  int16_t changed = -1;
  EXPECT_EQ(SCXGetProperty(document, 110, &changed, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(changed, 0);
  SCXRelease(document);
}

// The files a save matrix sees, in memory or on the disk under a directory.
class SaveFiles {
 public:
  SaveFiles(platform::MemFileSystem* memory, std::string root) : memory_(memory), root_(std::move(root)) {}
  const std::string& Root() const { return root_; }
  std::optional<std::vector<uint8_t>> Contents(const std::string& path) const {
    if (memory_) return memory_->Contents(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Every file under the root, temporary files of the codec included.
  std::set<std::string> Paths() const {
    std::set<std::string> paths;
    if (memory_) {
      for (const std::string& path : memory_->Paths()) {
        if (path.starts_with(root_ + "/")) paths.insert(path);
      }
      return paths;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root_)) {
      if (entry.is_regular_file()) paths.insert(entry.path().string());
    }
    return paths;
  }

 private:
  platform::MemFileSystem* memory_;
  std::string root_;
};

// Whether the bytes are a whole container: its label the last 24 bytes, the
// table of contents it names ending where the label begins.
bool EndsInItsLabel(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < kContainerLabelSize) return false;
  const uint8_t* label = bytes.data() + bytes.size() - kContainerLabelSize;
  if (std::memcmp(label, container::kLabelMagic, sizeof container::kLabelMagic) != 0) return false;
  uint32_t tocOffset = 0;
  uint32_t tocSize = 0;
  std::memcpy(&tocOffset, label + 16, 4);
  std::memcpy(&tocSize, label + 20, 4);
  return uint64_t{tocOffset} + tocSize + kContainerLabelSize == bytes.size();
}

// Puts the engine's temporary files (the codec's) under a directory for the
// life of the scope.
class ScopedTempDirectory {
 public:
  explicit ScopedTempDirectory(const std::string& directory) {
    if (const char* value = std::getenv("TMPDIR")) previous_ = value;
    setenv("TMPDIR", directory.c_str(), 1);
  }
  ~ScopedTempDirectory() {
    if (previous_) {
      setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  ScopedTempDirectory(const ScopedTempDirectory&) = delete;
  ScopedTempDirectory& operator=(const ScopedTempDirectory&) = delete;

 private:
  std::optional<std::string> previous_;
};

// Every system call of a save failed in turn, and every allocation, in
// memory and on the disk (where files are mapped and cut to size at close),
// for a save in place and a save under the name of another document: a save
// that answers failure gives its file status and an error code and leaves
// every old file byte for byte as it was; one that answers success despite
// the fault (a directory flush after the rename) leaves the new file whole,
// its label its last 24 bytes. Neither leaves a temporary file.
TEST_F(FileCommandSaveTest, AFailedSaveLeavesTheOldFileAsItWas) {
  const platform::Fault faults[] = {
      platform::Fault::kOpen,   platform::Fault::kWrite,  platform::Fault::kSync,
      platform::Fault::kTruncate, platform::Fault::kRename, platform::Fault::kRemove,
      platform::Fault::kClose,  platform::Fault::kSyncDirectory, platform::Fault::kAllocation,
  };
  int failed = 0;
  int kept = 0;
  int savedDespite = 0;
  for (bool onDisk : {false, true}) {
    for (bool inPlace : {true, false}) {
      SCOPED_TRACE(std::string(onDisk ? "disk" : "memory") + (inPlace ? ", in place" : ", under another name"));
      // In memory no save waits for the disk.
      platform::MemFileSystem memory;
      std::optional<platform::ScopedFileSystem> scoped;
      if (!onDisk) scoped.emplace(memory);
      // In memory every name lies under "/", the one directory there is.
      const SaveFiles files(onDisk ? nullptr : &memory, onDisk ? Path("run") : "");
      const std::string scratch = files.Root() + "/tmp";
      if (onDisk) std::filesystem::create_directories(scratch);
      ScopedTempDirectory temps(scratch);
      const std::string names[2] = {files.Root() + "/kept.scx", files.Root() + "/other.scx"};
      ASSERT_EQ(SCXPrimitive(root_, 21), 1);
      int16_t status = -1;
      ASSERT_EQ(Save(names[1], kType, 0, &status), 1) << Error();
      ASSERT_EQ(Save(names[0], kType, 0, &status), 1) << Error();
      int current = 0;
      for (platform::Fault fault : faults) {
        // Allocations are the same on either file system.
        if (onDisk && fault == platform::Fault::kAllocation) continue;
        for (uint64_t n = 1; n < 20000; ++n) {
          const std::string& target = names[inPlace ? current : 1 - current];
          const auto old0 = files.Contents(names[0]);
          const auto old1 = files.Contents(names[1]);
          const std::set<std::string> paths = files.Paths();
          platform::ArmFault(fault, n);
          const int32_t answer = Save(target, kType, 0, &status);
          const bool hit = platform::FaultHitCount(fault) > 0;
          platform::DisarmFault(fault);
          const uint16_t error = Error();
          const std::string where = "fault " + std::to_string(static_cast<int>(fault)) + " at " + std::to_string(n);
          std::set<std::string> left = files.Paths();
          std::set<std::string> before = paths;
          // A failed removal of the codec's scratch file is the one way to leave it.
          if (fault == platform::Fault::kRemove) {
            for (std::set<std::string>* set : {&left, &before}) {
              std::erase_if(*set, [&](const std::string& path) { return path.starts_with(scratch + "/"); });
            }
          }
          EXPECT_EQ(left, before) << where;
          if (answer == 1) {
            EXPECT_EQ(status, 0) << where;
            const auto saved = files.Contents(target);
            EXPECT_TRUE(saved && EndsInItsLabel(*saved)) << where;
            if (hit) {
              ++savedDespite;
              EXPECT_TRUE(OpensWhole(target)) << where;
            }
            current = target == names[0] ? 0 : 1;
            if (!hit) break;
            continue;
          }
          EXPECT_TRUE(hit) << where << ": a save without a fault failed";
          ++failed;
          // An allocation can fail before a request exists to carry an answer.
          if (fault != platform::Fault::kAllocation) {
            EXPECT_GT(status, 0) << where;
            EXPECT_NE(error, 0) << where;
          }
          if (files.Contents(names[0]) == old0 && files.Contents(names[1]) == old1) {
            ++kept;
          } else {
            ADD_FAILURE() << where << " changed an old file (status " << status << ")";
          }
          if (!hit) break;
        }
      }
      ASSERT_EQ(SCXCommand(root_, 4), 1);
      EXPECT_EQ(Open(names[current]), 1) << Error();
      ASSERT_EQ(SCXCommand(root_, 4), 1);
    }
  }
  std::printf("failed saves: %d; old files kept byte for byte: %d; saved despite the fault: %d\n", failed, kept,
              savedDespite);
  EXPECT_GT(failed, 0);
  EXPECT_EQ(kept, failed);
}

// Command 18 opens without the retry flag, so one access-denied open is
// tried once more; command 1 sets the flag first and tries once.
TEST_F(FileCommandSaveTest, AnAccessDeniedOpenIsRetriedOnlyWithoutTheRetryFlag) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  std::string target = Path("denied.scx");
  int16_t status = -1;
  ASSERT_EQ(Save(target, kType, 0, &status), 1) << Error();
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  auto openInto = [&] {
    return SCXCommand2(root_, 18, Text(target.c_str()), SCX_TYPE_TEXT, Text(kType), SCX_TYPE_TEXT);
  };
  platform::ArmFault(platform::Fault::kOpen, UINT64_MAX);  // counts only
  ASSERT_EQ(openInto(), 1) << Error();
  const uint64_t opens = platform::FaultOperationCount(platform::Fault::kOpen);
  platform::DisarmFault(platform::Fault::kOpen);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  // The nth open of the file system denied: when that is the document
  // file's own open, command 18 opens it at the second try (one open more
  // than without the fault), command 1 gives up with 75, and so does
  // command 18 when every open from there on is denied. Other processes'
  // temporary files can shift which open is the document's, so each case
  // is looked for over every n.
  bool retried = false;
  bool deniedOnce = false;
  bool deniedTwice = false;
  for (uint64_t n = 1; n <= opens + 2; ++n) {
    platform::ArmFault(platform::Fault::kOpen, n);
    const bool opened = openInto() == 1;
    const uint64_t tried = platform::FaultOperationCount(platform::Fault::kOpen);
    platform::DisarmFault(platform::Fault::kOpen);
    SCXCommand(root_, 4);
    retried = retried || (opened && tried > opens);
    platform::ArmFault(platform::Fault::kOpen, n);
    deniedOnce = (Open(target) == 0 && Error() == 75) || deniedOnce;
    platform::DisarmFault(platform::Fault::kOpen);
    SCXCommand(root_, 4);
    platform::ArmFault(platform::Fault::kOpen, n, platform::FaultPersistence::kSticky);
    deniedTwice = (openInto() == 0 && Error() == 75) || deniedTwice;
    platform::DisarmFault(platform::Fault::kOpen);
    SCXCommand(root_, 4);
  }
  EXPECT_TRUE(retried);
  EXPECT_TRUE(deniedOnce);
  EXPECT_TRUE(deniedTwice);
}

}  // namespace
}  // namespace scx
