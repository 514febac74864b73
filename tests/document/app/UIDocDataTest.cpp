// A document's user-interface record and its auto-run macro settings: what
// the stored form keeps, and damaged records.
#include <gtest/gtest.h>

#include <vector>

#include "core/strings/AtomTable.h"
#include "core/values/SourceRecord.h"
#include "document/app/UIDocData.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// Checks what a user-interface record keeps when it is written and read back, how it treats
// damaged input and how it caches the file title. Fill sets stored and unstored members alike, and
// Written turns a record into bytes, which tests reopen whole, cut short or altered. The atom
// table is set up before a test and freed after it, so records live inside the test bodies.
class UIDocDataTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(InitAtomTable(), 1); }
  void TearDown() override { FreeAtomTable(); }

  static Bytes Written(const CUIDocData& data) {
    ByteStream stream;
    data.Write(stream);
    return stream.WriteBody();
  }
  static void Fill(CUIDocData& data) {
    data.NamedTexts().SetItem("Client", "Acme");
    data.AutoRunMacros().FirstName().SetText("OnOpen");
    data.AutoRunMacros().SetSwitch(CAutoRunMacroSettings::kThirdSwitch, true);
    data.StoredPath().SetText("/docs/letter.sx");
    data.FileType().SetText("Orvel Scrivex 97");
    data.SetFileName("/docs/letter.sx");
    // Sets three flags so that the round trip can show that kFlagStored alone survives.
    data.SetFlag(CUIDocData::kFlagMarked | CUIDocData::kFlagFrozen | CUIDocData::kFlagStored, true);
  }
};

TEST_F(UIDocDataTest, NewMacroSettingsAreEmpty) {
  CAutoRunMacroSettings settings;
  EXPECT_STREQ(settings.FirstName().GetText(), "");
  EXPECT_STREQ(settings.SecondName().GetText(), "");
  EXPECT_STREQ(settings.ThirdName().GetText(), "");
  EXPECT_EQ(settings.Flags(), 0);
}

TEST_F(UIDocDataTest, StoredFormKeepsTheStoredFlagOnly) {
  CUIDocData data;
  Fill(data);
  ByteStream stream;
  stream.OpenBody(Written(data));
  CUIDocData read;
  ASSERT_TRUE(read.Read(stream));
  EXPECT_EQ(read.Flags(), CUIDocData::kFlagStored);
  EXPECT_STREQ(read.NamedTexts().GetItem("Client"), "Acme");
  EXPECT_STREQ(read.AutoRunMacros().FirstName().GetText(), "OnOpen");
  EXPECT_TRUE(read.AutoRunMacros().HasSwitch(CAutoRunMacroSettings::kThirdSwitch));
  EXPECT_STREQ(read.StoredPath().GetText(), "/docs/letter.sx");
  // Not stored: they start empty.
  EXPECT_STREQ(read.FileType().GetText(), "");
  EXPECT_STREQ(read.FileName(), "");
  // Writing the read record again must give identical bytes, which also covers stored members not
  // compared one by one above.
  EXPECT_EQ(Written(read), Written(data));
}

// The same target takes all the failed reads, so a partial change by one of them would show in the
// checks at the end.
TEST_F(UIDocDataTest, DamagedRecordsFailAndChangeNothing) {
  CUIDocData data;
  Fill(data);
  Bytes bytes = Written(data);
  CUIDocData target;
  target.NamedTexts().SetItem("Kept", "1");
  // Tries the prefixes from empty up to three bytes short. Adding 2 to the cut, instead of taking
  // it from the unsigned size, cannot wrap below zero.
  for (size_t cut = 0; cut + 2 < bytes.size(); ++cut) {
    ByteStream stream;
    stream.OpenBody(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)));
    EXPECT_FALSE(target.Read(stream)) << cut;
  }
  // A count far past what the record holds.
  Bytes huge = bytes;
  huge[0] = 0xFF;
  huge[1] = 0xFF;
  ByteStream stream;
  stream.OpenBody(huge);
  EXPECT_FALSE(target.Read(stream));
  EXPECT_STREQ(target.NamedTexts().GetItem("Kept"), "1");
  EXPECT_EQ(target.NamedTexts().Count(), 1);
  EXPECT_STREQ(target.StoredPath().GetText(), "");
}

// The title is the last part of the file name, or empty without one. An equal pointer on the
// second call shows the cached text, and SetFileName makes it stale.
TEST_F(UIDocDataTest, FileTitleIsCachedUntilTheNameChanges) {
  CUIDocData data;
  EXPECT_STREQ(data.FileTitle(), "");
  ASSERT_TRUE(data.SetFileName("/a/first.sx"));
  const char* title = data.FileTitle();
  EXPECT_STREQ(title, "first.sx");
  EXPECT_EQ(data.FileTitle(), title);
  ASSERT_TRUE(data.SetFileName("/a/second.sx"));
  EXPECT_STREQ(data.FileTitle(), "second.sx");
  CUIDocData copy;
  // Unlike the stored form, a direct copy carries the file name along, so the title can be derived
  // from it.
  copy.CopyFrom(data);
  EXPECT_STREQ(copy.FileName(), "/a/second.sx");
  EXPECT_STREQ(copy.FileTitle(), "second.sx");
}

}  // namespace
}  // namespace scx
