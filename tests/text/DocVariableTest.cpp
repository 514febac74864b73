// What a document-variable element shows in a document: its file, its
// information, its authors and its stored versions, and what the document
// control record hides of them.
#include "text/DocVariable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "document/app/UIDocData.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "core/values/DatePicture.h"
#include "document/history/StoredVersion.h"
#include "document/history/VersionEditorEntry.h"
#include "document/history/VersionManager.h"
#include "document/info/DocControl.h"
#include "document/info/DocInfo.h"
#include "document/info/DocInfoFieldList.h"
#include "format/appliers/CharAttributeSet.h"
#include "platform/Clock.h"
#include "routing/EngineRequests.h"
#include "routing/Request.h"
#include "support/StoryText.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Puts a document-variable element at the start of a story, formats it and compares the text with
// what the document holds, code by code. The fixture starts the engine under a clock fixed at
// kNow, sets the user's name and initials, then makes the document, so that authors and times are
// known beforehand. Its Value helper inserts, formats and deletes one element per call and so
// leaves the story ready for the next. The last tests look at the element itself: its text in the
// story, its API data and the atoms it holds.
constexpr int64_t kNow = 1700000000;

class DocVariableTest : public ::testing::Test {
 protected:
  // The user's name and initials go in before the document is made, because its first author takes
  // them: code 15 then gives Ann and code 27 gives AL without further setup.
  DocVariableTest() : clock_([] { return kNow; }) {
    EXPECT_EQ(SCXInitialize(), 1);
    GetApplication()->Defaults().UserName().Set("Ann");
    GetApplication()->Defaults().UserInitials().Set("AL");
    documentRef_ = CDocument::Create();
    EXPECT_TRUE(Document().Init());
    story_ = Document().GetFoundry()->NewStory(nullptr);
  }
  // The story goes first, then the document's own data, then the reference to the document; the
  // engine stops only after all of them.
  ~DocVariableTest() override {
    story_ = CObjRef();
    Document().ReleaseOwnData();
    documentRef_ = CObjRef();
    SCXTerminate();
  }
  CDocument& Document() { return *CDocument::FromRef(documentRef_); }
  CStory& Story() { return *CStory::FromHandle(story_.Handle()); }
  CTextPosition Start() {
    CTextPosition at;
    at.SetToStoryStart(Story(), nullptr);
    return at;
  }

  // The value of a variable, read from an element put first in the story
  // and taken out again.
  std::string Value(uint16_t code, const char* name = nullptr) {
    CAtomString pair;
    if (name) pair.SetText(name);
    CTextPosition at = Start();
    EXPECT_EQ(at.InsertDocVariable(CCharAttributeSet(), code, pair), 1);
    at = Start();
    // Starting from a filled string shows that formatting replaces the content: an empty value
    // must not come back as "stale".
    CDynString out("stale");
    FormatDocVariable(at, out);
    std::string value(out.GetText() ? out.GetText() : "", out.GetLength());
    // The position still stands on the element just read. Left in, the elements would pile up over
    // a walk through 29 codes.
    EXPECT_EQ(at.DeleteElementAt(nullptr, false, false), 1);
    return value;
  }

  platform::ScopedClock clock_;
  CObjRef documentRef_;
  CObjRef story_;
};

TEST_F(DocVariableTest, ValuesOfANewDocumentAndAfterChanges) {
  struct Row {
    uint16_t code;
    const char* value;
  } fresh[] = {{2, "(Untitled)"},
               {5, ""},
               {8, "0"},
               {12, "0"},
               {18, "Original Version"},
               {19, "1"},
               {20, "Original Version"},
               {29, "2"},
               {27, "AL"},
               {28, ""},
               {0, ""},
               {30, ""},
               {14, ""}};
  // Codes 0 and 30 lie just outside the 1 to 29 that the control record test walks; both give an
  // empty text.
  for (const Row& row : fresh) EXPECT_EQ(Value(row.code), row.value) << row.code;
  EXPECT_EQ(Value(1, "Client"), "");

  CDocInfo& info = *Document().GetDocInfo();
  info.SetDescription("Q3");
  info.AddAuthor("Bea", "BB");
  info.AddAuthor("Cy", "CC");
  ASSERT_NE(info.GetFieldList(), nullptr);
  ASSERT_NE(info.GetFieldList()->AddField("Client", "ACME", 0), nullptr);
  ASSERT_NE(Document().GetVersionManager()->NewStoredVersion("Draft"), nullptr);
  CUIDocData& ui = *Document().GetUIDocData();
  ASSERT_TRUE(ui.SetFileName("docs/Letter.scx"));
  // Built only now because the first row takes the title that SetFileName has just set. The
  // authors AL, BB and CC split into the last one under code 27 and those before it under code 28,
  // and code 20 lists the newer version first.
  Row changed[] = {{2, ui.FileTitle()},
                   {5, "Q3"},
                   {18, "Draft"},
                   {19, "2"},
                   {20, "Draft,Original Version"},
                   {29, "3"},
                   {27, "CC"},
                   {28, "AL,BB"}};
  // If the title were empty, the first row would pass on an empty value and prove nothing.
  EXPECT_STRNE(ui.FileTitle(), "");
  for (const Row& row : changed) EXPECT_EQ(Value(row.code), row.value) << row.code;
  EXPECT_EQ(Value(1, "Client"), "ACME");
  EXPECT_EQ(Value(1, "Other"), "");
  EXPECT_EQ(Value(1), "");
}

TEST_F(DocVariableTest, TheControlRecordHidesVersionDetails) {
  CDocControl& control = *Document().GetDocControl();
  struct Case {
    uint16_t flags;
    uint16_t valueA;
    std::vector<uint16_t> hidden;
  } cases[] = {{0x0018, 0, {}},
               {0x001C, 0, {15, 16, 17, 18, 19, 20, 21, 23, 24, 29}},
               {0x0010, 0, {15, 17, 24}},
               {0x0018, 1, {15, 17, 24, 26}}};
  // Against flags 0x0018, which hide nothing, adding bit 0x0004 (0x001C) hides ten codes, dropping
  // bit 0x0008 (0x0010) hides 15, 17 and 24, and a value A of 1 hides these three and 26.
  for (const Case& c : cases) {
    control.flags = c.flags;
    control.valueA = c.valueA;
    for (uint16_t code = 1; code <= 29; ++code) {
      bool hidden = std::find(c.hidden.begin(), c.hidden.end(), code) != c.hidden.end();
      std::string value = Value(code);
      // Compared both ways: an unlisted code that reads as hidden fails just as a listed one that
      // shows its value.
      EXPECT_EQ(value == "(not shown)", hidden) << "flags " << c.flags << " value A " << c.valueA << " code " << code;
    }
  }
}

TEST_F(DocVariableTest, VersionDetailsComeFromItsAuthorAndEditors) {
  CStoredVersion& version = *Document().GetVersionManager()->GetCurrentVersion();
  EXPECT_EQ(Value(15), "Ann");
  EXPECT_EQ(Value(17), "AL");
  EXPECT_EQ(Value(24), "");
  version.AddAuthorInitials("BB");
  EXPECT_EQ(Value(17), "AL,BB");
  // Entries: the name, the time as a date and a time of day, the note with
  // white space made blanks.
  for (const char* name : {"Cy", "ann"}) {
    auto* entry = new CVersionEditorEntry;
    entry->name.SetText(name);
    entry->initials.SetText("x\ty\nz");
    entry->value = static_cast<uint32_t>(kNow);
    version.Editors().Append(entry);
  }
  CDynString date;
  CDynString time;
  // The expected text uses the engine's own formatters on the pinned time, so no date layout is
  // spelled out here.
  FormatShortDate(date, kNow);
  FormatTime(time, kNow);
  const std::string when = std::string(date.GetText()) + " - " + time.GetText();
  EXPECT_EQ(Value(21), "Cy: " + when + " x y z,ann: " + when + " x y z");
  // Code 21 lists both entries in the order they were appended; code 24 names just the later one.
  EXPECT_EQ(Value(24), "ann");
  std::string created = Value(16);
  // Checks the layout only: the first ", " must follow directly after as many characters as the
  // short date has, so at index 8 for a date of eight.
  EXPECT_EQ(created.find(", "), std::string(date.GetText()).size()) << created;
}

TEST_F(DocVariableTest, TheStoryTextShowsTheValue) {
  CAtomString none;
  CTextPosition at = Start();
  ASSERT_EQ(at.InsertDocVariable(CCharAttributeSet(), 18, none), 1);
  EXPECT_EQ(testing::TextOf(Story()), "Original Version\n");
}

TEST_F(DocVariableTest, ApiDataGivesTheCodeAndTheName) {
  CAtomString name;
  name.SetText("Client");
  CTextPosition at = Start();
  ASSERT_EQ(at.InsertDocVariable(CCharAttributeSet(), 1, name), 1);
  at = Start();
  CRequest full;
  ASSERT_EQ(at.PutApiData(full, nullptr, false), 1);
  const char* text = nullptr;
  int16_t code = 0;
  ASSERT_EQ(full.GetResultCount(), 4u);
  EXPECT_TRUE(full.GetResultString(0, &text));
  EXPECT_STREQ(text, "DocVariable");
  EXPECT_TRUE(full.GetResultShort(2, &code));
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(full.GetResultString(3, &text));
  EXPECT_STREQ(text, "Client");

  CRequest brief;
  ASSERT_EQ(at.PutApiData(brief, nullptr, true), 1);
  ASSERT_EQ(brief.GetResultCount(), 1u);
  ASSERT_TRUE(brief.GetResultString(0, &text));
  // The code 1 and the name's length 6, each two bytes with the low byte first, then the name and
  // its closing zero: 2 + 2 + 7 = 11. The zeros inside rule out a plain C string comparison. The
  // literal is split because the C of Client is a hex digit and would join the \x00 before it.
  EXPECT_EQ(std::string(text, 11), std::string("\x01\x00\x06\x00"
                                               "Client\0",
                                               11));

  // Without a name the full form ends with the code.
  CAtomString none;
  CTextPosition second = Start();
  ASSERT_EQ(second.InsertDocVariable(CCharAttributeSet(), 19, none), 1);
  second = Start();
  CRequest unnamed;
  ASSERT_EQ(second.PutApiData(unnamed, nullptr, false), 1);
  EXPECT_EQ(unnamed.GetResultCount(), 3u);
}

TEST_F(DocVariableTest, RemovingTheElementGivesBothAtomsBack) {
  CAtomString name;
  name.SetText("Client");
  CTextPosition at = Start();
  ASSERT_EQ(at.InsertDocVariable(CCharAttributeSet(), 1, name), 1);
  // Gives up the test's own use of the atom, so that the lookup at the end can fail only if the
  // element gave up its use too.
  name.Release();
  // The exact form of the name, as a file with text beyond the code page
  // gives it; the element holds the use.
  int32_t wide = InternAtom("C\x01l\x01");
  ASSERT_NE(wide, kNoAtom);
  at = Start();
  uint8_t* record = at.LockRecord();
  // Stores the atom's number in bytes 10 to 13 of the record, low byte first: 0x1234 becomes 34 12
  // 00 00.
  for (int i = 0; i < 4; ++i) record[10 + i] = static_cast<uint8_t>(static_cast<uint32_t>(wide) >> (8 * i));
  at.UnlockRecord();
  EXPECT_STREQ(DocVariableName(at.LockRecord()), "Client");
  at.UnlockRecord();
  ASSERT_EQ(at.DeleteElementAt(nullptr, false, false), 1);
  EXPECT_EQ(FindAtom("Client"), kNoAtom);
  EXPECT_EQ(FindAtom("C\x01l\x01"), kNoAtom);
}

}  // namespace
}  // namespace scx
