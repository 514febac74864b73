// A document as a host builds it up and keeps it: bulleted paragraphs the
// engine writes (no host request sets a bullet yet), then a styled
// paragraph, a bookmark, a field and a footnote added through the exported
// functions, saved, the engine ended and started again, and everything read
// back after one and after two saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "support/HostDocumentTest.h"
#include "text/Paragraph.h"
#include "text/Story.h"

namespace scx {
namespace {

// Carries one document through three files, with the engine ended and started again after each
// save. WriteFixture makes the first file, AddThroughTheHost extends the reopened document, and
// CheckKept reads it back after each later restart. References do not outlive the engine, so the
// members hold names, by which the story, field and note are found again. Save records the path
// that Restart opens, and most helpers act on whichever story story_ selects at the moment.
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiField = 540;
constexpr intptr_t kApiNote = 228;
constexpr intptr_t kApiBookmarks = 313;
constexpr intptr_t kApiBookmark = 309;
constexpr intptr_t kApiFieldList = 604;
constexpr intptr_t kNoteTypeFootnote = 2;

constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kUnitWord = 38;
constexpr intptr_t kUnitChar = 39;
// These share their numbers with kUnitWord and kUnitChar. The position of the argument decides the
// meaning, so a swapped pair still compiles.
constexpr intptr_t kForward = 38;
constexpr intptr_t kBackward = 39;
constexpr intptr_t kModeStart = 231;
constexpr intptr_t kModeEnd = 409;

constexpr intptr_t kSplit = 35;
constexpr intptr_t kReadUnit = 24;
constexpr intptr_t kAnchor = 55;
constexpr intptr_t kParagraphNumber = 133;
constexpr intptr_t kList = 32;

constexpr intptr_t kPropParagraphStyle = 9;
constexpr intptr_t kPropCharacterStyle = 39;
constexpr intptr_t kPropFieldCode = 312;

class DocumentRoundTripHostTest : public testing::HostDocumentTest {
 protected:
  // The engine is not started here; WriteFixture does that.
  void SetUp() override { ASSERT_TRUE(dir_.Made()); }

  // Three paragraphs typed by the host, each given the "Default Outline"
  // bullet at scheme level 1 by the engine, saved and the engine ended.
  void WriteFixture() {
    StartEngine();
    storyName_ = Made(kApiStory);
    SelectStory(storyName_);
    const char* lines[] = {"First", "Second", "Third"};
    for (size_t i = 0; i < 3; ++i) {
      // Splitting before every line but the first gives three paragraphs from two splits, which
      // the count after the bullet loop confirms.
      if (i) {
        ASSERT_EQ(SCXPrimitive1(story_, kSplit, 0, SCX_TYPE_SHORT), 1);
      }
      Type(lines[i]);
    }
    // From here the fixture works on the engine's own objects, reached through the key of the
    // current stack.
    CDocument* doc = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
    ASSERT_NE(doc, nullptr);
    CFoundry* foundry = doc->GetFoundry();
    // The default schemes have to be created before one can be found by name.
    foundry->BulletSchemes().CreateDefaultSilverBullets(*foundry);
    CObjRef scheme = foundry->BulletSchemes().FindSilverBulletByName("Default Outline");
    ASSERT_FALSE(scheme.IsEmpty());
    CStory* story = CStory::FromHandle(foundry->FindObject(storyName_.c_str()).Handle());
    ASSERT_NE(story, nullptr);
    int bulleted = 0;
    for (CParagraph* p = story->FirstParagraph(); p; p = p->Next(), ++bulleted) {
      CBulletOverride bullet;
      bullet.SetBullet(scheme.Handle(), false);
      bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
      p->SetBullet(bullet);
      CNumberingOverride numbering;
      numbering.SetSchemeLevel(1);
      p->SetNumbering(numbering);
    }
    ASSERT_EQ(bulleted, 3);
    // The scheme's handle goes with the engine.
    scheme.Release();
    Save("fixture.scx");
    Restart();
  }
  // Releases the selected story before saving, so no story is selected until SelectStory runs
  // again, as Restart does. Clearing the pointer keeps SelectStory from releasing the same
  // reference twice.
  void Save(const char* name) {
    path_ = dir_.Path(name);
    if (story_) SCXRelease(story_);
    story_ = nullptr;
    // Starts at -1 so that the 0 expected below must have been written by the command.
    int16_t status = -1;
    ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(path_), SCX_TYPE_TEXT,
                                    Text("Orvel Scrivex 97"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
              1);
    EXPECT_EQ(status, 0);
  }
  // Ends the engine, starts it again and opens the file saved last.
  void Restart() {
    // The references go before the engine ends. Afterwards the order is root, file, document,
    // story, since each step needs the one before it.
    ReleaseDocument();
    SCXRelease(root_);
    root_ = nullptr;
    ASSERT_EQ(SCXTerminate(), 1);
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    ASSERT_EQ(SCXCommand1(root_, 1, Text(path_), SCX_TYPE_TEXT), 1);
    SelectDocument(false);
    SelectStory(storyName_);
  }

  // Replaces the story that typing, moving and reading act on. It selects below foundry_, so a
  // document must be selected first.
  void SelectStory(const std::string& name) {
    if (story_) SCXRelease(story_);
    story_ = SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr) << name;
  }
  std::string Paragraph() {
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, kReadUnit, &text, kUnitParagraph, SCX_TYPE_SHORT, 0,
                                             SCX_TYPE_SHORT),
              1);
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }
  static std::vector<std::string> List(SCXREF of, intptr_t type) {
    char** names = nullptr;
    // The count goes in as 64 and is read after the call, where it bounds both the copy and the
    // freeing of the list.
    int16_t count = 64;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(of, kList, &names, &count, type, SCX_TYPE_SHORT), 1);
    std::vector<std::string> out(names, names + count);
    SCXFreeStringList(names, count);
    return out;
  }
  int16_t NumberHere() {
    // The start value -1 cannot pass for one of the expected numbers 1 to 3.
    int16_t number = -1;
    EXPECT_EQ(SCXPrimitiveWithReturn1(story_, kParagraphNumber, &number, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
    return number;
  }

  // The host's additions to the opened fixture.
  void AddThroughTheHost() {
    // Going to the end of the story before the split puts the new paragraph fourth, behind the
    // bulleted ones.
    Move(kForward, kUnitStory);
    ASSERT_EQ(SCXPrimitive1(story_, kSplit, 0, SCX_TYPE_SHORT), 1);
    ASSERT_EQ(SCXSetProperty(story_, kPropParagraphStyle, Text("Body"), SCX_TYPE_TEXT), 1);
    Type("Plain ");
    // The style is set before "strong" is typed and set again before " end", so it covers the
    // middle word of "Plain strong end".
    ASSERT_EQ(SCXSetProperty(story_, kPropCharacterStyle, Text("Emph"), SCX_TYPE_TEXT), 1);
    Type("strong");
    ASSERT_EQ(SCXSetProperty(story_, kPropCharacterStyle, Text(""), SCX_TYPE_TEXT), 1);
    Type(" end");

    // A bookmark before "end", named "Intro".
    Move(kBackward, kUnitWord);
    const std::string marker = PlaceMarker(kApiBookmark);
    ASSERT_FALSE(marker.empty());
    SCXREF bookmarks = SCXSelect(doc_, kApiBookmarks);
    ASSERT_NE(bookmarks, nullptr);
    // The placed marker comes back under a name of its own; this call ties "Intro" to it, the name
    // CheckKept lists later.
    ASSERT_EQ(SCXPrimitive2(bookmarks, 7, Text("Intro"), SCX_TYPE_TEXT, Text(marker), SCX_TYPE_TEXT), 1);
    SCXRelease(bookmarks);

    // A field over "Plain".
    field_ = Made(329);
    ASSERT_FALSE(field_.empty());
    // The start marker goes at the beginning of the paragraph, and the five characters moved next
    // are the letters of "Plain", so the end marker falls before the space. Both calls answer with
    // the name of the field they mark.
    Move(kBackward, kUnitParagraph);
    EXPECT_EQ(PlaceMarker(kApiFieldList, field_, kModeStart), field_);
    Move(kForward, kUnitChar, 5);
    EXPECT_EQ(PlaceMarker(kApiFieldList, field_, kModeEnd), field_);
    SCXREF field = SCXSelect1(foundry_, kApiField, Text(field_), SCX_TYPE_TEXT);
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(SCXPrimitive2(field, 94, Text("DATE"), SCX_TYPE_TEXT, 7, SCX_TYPE_SHORT), 1);
    SCXRelease(field);

    // A footnote anchored at the end of the story; its story is the one
    // that comes with it.
    const std::vector<std::string> stories = List(foundry_, kApiStory);
    // The stories were listed just before the note is made, because the call returns the note's
    // name and not its story's.
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn2(foundry_, kCreate, &name, kApiNote, SCX_TYPE_SHORT, kNoteTypeFootnote,
                                             SCX_TYPE_SHORT),
              1);
    ASSERT_NE(name, nullptr);
    note_ = name;
    SCXFreeString(name);
    for (const std::string& listed : List(foundry_, kApiStory)) {
      // A name absent from the earlier list belongs to the note: with A before and A, B after, it
      // is B. If nothing new turns up, noteStory_ stays empty and the check below stops the
      // helper.
      if (std::find(stories.begin(), stories.end(), listed) == stories.end()) noteStory_ = listed;
    }
    ASSERT_FALSE(noteStory_.empty());
    Move(kForward, kUnitStory);
    ASSERT_EQ(SCXPrimitive2(story_, kAnchor, Text(note_), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT), 1);
    // Type writes into the selected story, so the note's story is selected for its text and the
    // main one again afterwards.
    SelectStory(noteStory_);
    Type("Note");
    SelectStory(storyName_);
  }

  // Expects the main story to be selected, as Restart leaves it. It moves and reads without
  // editing, so the second save writes the document as it was opened.
  void CheckKept() {
    // The bulleted paragraphs count 1, 2, 3 at level 1.
    Move(kBackward, kUnitStory);
    // Three steps over three paragraphs also bring the position to the host's paragraph, where the
    // style checks go on.
    for (int16_t number = 1; number <= 3; ++number) {
      EXPECT_EQ(NumberHere(), number);
      Move(kForward, kUnitParagraph);
    }
    // The host's paragraph: its style, and the character style on its
    // second word only.
    EXPECT_EQ(TextOf(story_, kPropParagraphStyle), "Body");
    // One word forward reaches "strong", and one character more puts the position inside it, not
    // on the edge between two styles. The check of "Plain" steps one character in for the same
    // reason.
    Move(kForward, kUnitWord);
    Move(kForward, kUnitChar);
    EXPECT_EQ(TextOf(story_, kPropCharacterStyle), "Emph");
    Move(kBackward, kUnitParagraph);
    Move(kForward, kUnitChar);
    EXPECT_EQ(TextOf(story_, kPropCharacterStyle), "");

    SCXREF bookmarks = SCXSelect(doc_, kApiBookmarks);
    ASSERT_NE(bookmarks, nullptr);
    // Comparing the whole list also catches a bookmark that was doubled or added on the way; the
    // field and note lists below work alike.
    EXPECT_EQ(List(bookmarks, kApiBookmark), std::vector<std::string>{"Intro"});
    SCXRelease(bookmarks);

    EXPECT_EQ(List(foundry_, kApiField), std::vector<std::string>{field_});
    SCXREF field = SCXSelect1(foundry_, kApiField, Text(field_), SCX_TYPE_TEXT);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(TextOf(field, kPropFieldCode), "DATE");
    SCXRelease(field);

    EXPECT_EQ(List(foundry_, kApiNote), std::vector<std::string>{note_});
    SelectStory(noteStory_);
    Move(kBackward, kUnitStory);
    EXPECT_EQ(Paragraph(), "Note");
    SelectStory(storyName_);
  }

  testing::ScratchDirectory dir_{"scx-round-trip"};
  // Set by Save and read by Restart, so a restart opens the file written last.
  std::string path_;
  std::string storyName_;
  std::string field_;
  std::string note_;
  std::string noteStory_;
};

// The second save writes a document the engine has itself read from a file, which shows losses
// that one save and open would not. The bulleted paragraphs pass through three saves, counting the
// fixture's.
TEST_F(DocumentRoundTripHostTest, WhatAHostAddsToABulletedFixtureOutlivesTwoSaves) {
  WriteFixture();
  AddThroughTheHost();
  Save("first.scx");
  Restart();
  CheckKept();
  Save("second.scx");
  Restart();
  CheckKept();
}

}  // namespace
}  // namespace scx
