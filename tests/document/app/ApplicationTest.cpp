// The application object: shared type-name atoms, the file-protection
// settings stack and the "FileProtection" stream of a document file.
#include "document/app/Application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "document/history/VersionManager.h"
#include "storage/StorageFixtures.h"

namespace scx {
namespace {

using testing::Bytes;

// Exercises an application object as holder of type-name atoms, as a stack of file-protection
// settings, as reader of a document's protection stream and as owner of two foundries with their
// histories. The fixture sets up the atom table before a test body and frees it afterwards, so an
// application made in the body must be gone by then. Documents are built through the storage
// fixtures and read back by path.
class ApplicationTest : public testing::MemStorageTest {
 protected:
  ApplicationTest() { InitAtomTable(); }
  ~ApplicationTest() override { FreeAtomTable(); }
};

// Asking twice gives the same atom, and interning the same text elsewhere gives it too, because
// the table shares one handle per text.
TEST_F(ApplicationTest, TypeNameAtomsAreSharedAndKept) {
  int32_t frame = 0;
  {
    CApplication application;
    frame = application.GetTypeNameAtom(CApplication::TypeName::kFrame);
    EXPECT_NE(frame, 0);
    EXPECT_EQ(application.GetTypeNameAtom(CApplication::TypeName::kFrame), frame);
    EXPECT_STREQ(GetAtomText(frame), "Frame");
    EXPECT_STREQ(GetAtomText(application.GetTypeNameAtom(CApplication::TypeName::kPage)), "Page");
    EXPECT_STREQ(GetAtomText(application.GetTypeNameAtom(CApplication::TypeName::kGroupFrame)), "GroupFrame");
    EXPECT_STREQ(GetAtomText(application.GetTypeNameAtom(CApplication::TypeName::kDropCap)), "DropCap");
    // Another holder of the text shares the handle and outlives nothing.
    int32_t other = InternAtom("Frame");
    EXPECT_EQ(other, frame);
    // Gives back just the count taken by InternAtom. The application still holds its own, so the
    // text must stay readable.
    ReleaseAtom(other);
    EXPECT_STREQ(GetAtomText(frame), "Frame");
  }
}

// A new application already has one settings record. Pushing covers it without moving it, so the
// same pointer is on top again after the pop.
TEST_F(ApplicationTest, SettingsStackKeepsItsRecords) {
  CApplication application;
  CFileProtectSettings* first = application.TopFileProtectSettings();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->checkResult, CFileProtectSettings::kNotChecked);
  EXPECT_EQ(first->GetFirstText(), nullptr);
  first->SetFirstText("secret");
  // Setting an empty text amounts to setting none: it reads back as null, not as "".
  first->SetSecondText("");
  EXPECT_STREQ(first->GetFirstText(), "secret");
  EXPECT_EQ(first->GetSecondText(), nullptr);

  ASSERT_TRUE(application.PushDefaultFileProtectSettings());
  EXPECT_NE(application.TopFileProtectSettings(), first);
  EXPECT_EQ(application.TopFileProtectSettings()->GetFirstText(), nullptr);
  EXPECT_TRUE(application.PopSettings());
  EXPECT_EQ(application.TopFileProtectSettings(), first);
  EXPECT_TRUE(application.PopSettings());
  // Popping an empty stack answers false and changes nothing, and the top is then null.
  EXPECT_FALSE(application.PopSettings());
  EXPECT_EQ(application.TopFileProtectSettings(), nullptr);
}

// One stream and what reading it must give. The stream is a value byte, two 8-bit texts and then
// optionally two 16-bit texts, each after a low-byte-first 16-bit length in bytes. In wideReplaces
// the value is 2 and the texts are "x" and "y"; the length 4 then brings "pq", which replaces "x",
// and the stream ends, so "y" stays.
struct ProtectionCase {
  const char* name;
  Bytes stream;
  // 0 for a stream read through, 1 for a damaged one, such as an odd 16-bit length or a length
  // past the end, and 2 when there is no such stream.
  uint16_t status;
  uint8_t value;
  const char* first;   // null: none
  const char* second;  // null: none
};

class FileProtectionTest : public ApplicationTest, public ::testing::WithParamInterface<ProtectionCase> {};

TEST_P(FileProtectionTest, ReadsTheStream) {
  const ProtectionCase& c = GetParam();
  testing::MakeDocument("/d/doc.scx", {{"ScrivexData", Bytes{0}}, {"FileProtection", c.stream}});
  CApplication application;
  // No successful case expects 0xEE, so a value byte that was not written would show up in the
  // comparison.
  uint8_t value = 0xEE;
  std::unique_ptr<char[]> first;
  std::unique_ptr<char[]> second;
  EXPECT_EQ(application.ReadFileProtectionStream("/d/doc.scx", &value, &first, &second), c.status);
  if (c.status == 0) { EXPECT_EQ(value, c.value); }
  if (c.first) {
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first.get(), c.first);
  } else {
    EXPECT_EQ(first, nullptr);
  }
  if (c.second) {
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(second.get(), c.second);
  } else {
    EXPECT_EQ(second, nullptr);
  }
  // Without outputs the whole stream is walked all the same.
  EXPECT_EQ(application.ReadFileProtectionStream("/d/doc.scx", nullptr, nullptr, nullptr), c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FileProtectionTest,
    ::testing::Values(
        // The 16-bit first text replaces the 8-bit one; the empty second
        // 16-bit text keeps the 8-bit one.
        ProtectionCase{"wide", {0, 3, 0, 'a', 'b', 'c', 0, 0, 6, 0, 'a', 0, 'b', 0, 'c', 0, 0, 0}, 0, 0, "abc", ""},
        ProtectionCase{"wideReplaces", {2, 1, 0, 'x', 1, 0, 'y', 4, 0, 'p', 0, 'q', 0}, 0, 2, "pq", "y"},
        // A stream that ends after the 8-bit texts has no 16-bit texts.
        ProtectionCase{"narrowOnly", {1, 2, 0, 'h', 'i', 0, 0}, 0, 1, "hi", ""},
        ProtectionCase{"odd16", {0, 0, 0, 0, 0, 3, 0, 'a', 0, 'b'}, 1, 0, nullptr, nullptr},
        ProtectionCase{"pastEnd", {0, 9, 0, 'a', 'b'}, 1, 0, nullptr, nullptr},
        ProtectionCase{"wide16PastEnd", {0, 0, 0, 0, 0, 8, 0, 'a', 0}, 1, 0, nullptr, nullptr},
        // The container keeps no empty value: the stream is not there.
        ProtectionCase{"empty", {}, 2, 0, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ProtectionCase>& param) { return std::string(param.param.name); });

// With status 2 the caller's value and text keep what they held before the call, so defaults can
// be put there first.
TEST_F(ApplicationTest, FileWithoutProtectionStreamAnswers2AndLeavesOutputs) {
  testing::MakeDocument("/d/plain.scx", {{"ScrivexData", Bytes{1, 2, 3}}});
  CApplication application;
  uint8_t value = 7;
  std::unique_ptr<char[]> first(new char[2]{'z', 0});
  EXPECT_EQ(application.ReadFileProtectionStream("/d/plain.scx", &value, &first, nullptr), 2);
  EXPECT_EQ(value, 7);
  EXPECT_STREQ(first.get(), "z");
  // A missing file answers the storage's status.
  EXPECT_NE(application.ReadFileProtectionStream("/d/none.scx", &value, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// The default foundry is the application itself, while the scratch foundry is a separate object
// made on first request. Asking again returns the same foundry and the same history.
TEST_F(ApplicationTest, FoundriesAreMadeOnceAndTheirHistoriesCanOutliveThem) {
  // Held by a plain pointer because the test deletes it halfway and goes on to look at the
  // histories.
  auto* application = new CApplication();
  // This getter reports without creating, so it answers null until GetScratchFoundry has run.
  EXPECT_EQ(application->ScratchFoundryIfMade(), nullptr);
  CFoundry* own = application->GetDefaultFoundry();
  ASSERT_EQ(own, application);
  EXPECT_TRUE(application->Flags() & CApplication::kFlagDefaultFoundryReady);
  CVersionManager* ownHistory = own->GetVersionManager();
  ASSERT_NE(ownHistory, nullptr);
  EXPECT_EQ(application->GetDefaultFoundry(), own);
  EXPECT_EQ(own->GetVersionManager(), ownHistory);

  CFoundry* scratch = application->GetScratchFoundry();
  ASSERT_NE(scratch, nullptr);
  EXPECT_NE(scratch, own);
  EXPECT_EQ(application->GetScratchFoundry(), scratch);
  CVersionManager* scratchHistory = scratch->GetVersionManager();
  ASSERT_NE(scratchHistory, nullptr);

  // Shut-down holds a count on both histories around deleting the
  // application; they are freed with the last count.
  ownHistory->AddUse();
  scratchHistory->AddUse();
  delete application;
  // The one remaining use is the count added above: deleting the application gave up its own and
  // marked the history as being discarded.
  EXPECT_EQ(ownHistory->Uses(), 1u);
  EXPECT_TRUE(ownHistory->Flags() & CVersionManager::kDiscarding);
  EXPECT_EQ(scratchHistory->Uses(), 1u);
  // A static function, so the last count can be dropped although the foundry that made the history
  // is gone.
  CFoundry::DropVersionManagerUse(ownHistory);
  CFoundry::DropVersionManagerUse(scratchHistory);
}

}  // namespace
}  // namespace scx
