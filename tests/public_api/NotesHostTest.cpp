// Notes and the footnote options as a host works them: notes made by the
// foundry and anchored in a story, their types changed, renumbered when a
// mark goes, and all of it kept across a save. A story no page shows holds
// notes that the document's note update leaves unplaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

// Makes notes of several types, anchors them in a story and checks their type, number and text,
// and reads and changes the document's footnote options. A test with notes calls SelectStory
// first, because Note anchors at the cursor of story_. Note references belong to the fixture:
// Select adds them to notes_ and AfterSave releases them, while options and their child objects
// are released by each test. After a save, objects are selected anew by name or from the document.
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiNote = 228;
constexpr intptr_t kApiOptions = 451;
constexpr intptr_t kApiUserInterface = 101;
constexpr intptr_t kApiUIDocument = 32795;
constexpr intptr_t kChildNoteStory = 106;

constexpr intptr_t kAnchor = 55;
constexpr intptr_t kRepositionNotes = 148;
constexpr intptr_t kBackward = 39;
constexpr intptr_t kBackspace = 63;
// The same value as kBackward; the first argument is the operation, the one after it the unit.
constexpr intptr_t kUnitChar = 39;
constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kReadUnit = 24;

constexpr intptr_t kPropType = 141;
constexpr intptr_t kPropNumber = 151;
constexpr intptr_t kPropTable = 23;
constexpr intptr_t kPropDivision = 522;

class NotesHostTest : public scx::testing::HostDocumentTest {
 protected:
  // No story is made here, since the options tests work without one.
  void SetUp() override { StartEngine(); }
  // Note references are released before the base fixture takes down what they belong to.
  void TearDown() override {
    AfterSave();
    HostDocumentTest::TearDown();
  }
  void SelectStory(const std::string& name) {
    story_ = SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  // Clearing the list matters as much as releasing: TearDown calls this again and must not release
  // a reference twice. It also lets a test that reopens the document count its new notes from
  // index 0.
  void AfterSave() override {
    for (SCXREF ref : notes_) SCXRelease(ref);
    notes_.clear();
  }

  // A note of the type anchored at the story's cursor; its API object.
  SCXREF Note(intptr_t type, std::string* nameOut = nullptr) {
    char* made = nullptr;
    // The foundry answers with the new note's name, not a reference. The name is copied and freed,
    // used to anchor the note, and then used to select it.
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(foundry_, kCreate, &made, kApiNote, SCX_TYPE_SHORT, type, SCX_TYPE_SHORT),
              1);
    std::string name = made ? made : "";
    SCXFreeString(made);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(SCXPrimitive1(story_, kAnchor, Text(name), SCX_TYPE_TEXT), 1);
    // A test that saves needs the name, since that is how it finds the note again afterwards.
    if (nameOut) *nameOut = name;
    return Select(name);
  }
  // Passes ownership to notes_, so callers must not release what they get. A null reference is
  // reported but not stored, so AfterSave has none to release.
  SCXREF Select(const std::string& name) {
    SCXREF note = SCXSelect1(foundry_, kApiNote, Text(name), SCX_TYPE_TEXT);
    EXPECT_NE(note, nullptr);
    if (note) notes_.push_back(note);
    return note;
  }
  // The first paragraph of the note's story.
  static std::string NoteText(SCXREF note) {
    SCXREF story = SCXSelect(note, kChildNoteStory);
    EXPECT_NE(story, nullptr);
    if (!story) return "<no story>";
    int16_t moved = -1;
    // Reading starts at the cursor, so it is first sent to the start of the note's story.
    EXPECT_EQ(SCXPrimitiveWithReturn2(story, kBackward, &moved, SCX_TYPE_SHORT, kUnitStory, SCX_TYPE_SHORT, 1,
                                      SCX_TYPE_SHORT),
              1);
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story, kReadUnit, &text, kUnitParagraph, SCX_TYPE_SHORT, 0,
                                             SCX_TYPE_SHORT),
              1);
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    SCXRelease(story);
    return out;
  }
  // Types into the note's own story, reached as its child, not into the story the note is anchored
  // in.
  static void TypeInto(SCXREF note, const char* text) {
    SCXREF story = SCXSelect(note, kChildNoteStory);
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(SCXPrimitive3(story, kInsertText, Text(text), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
    SCXRelease(story);
  }

  // Kept in the order of selection, which the last test relies on when it indexes this list.
  std::vector<SCXREF> notes_;
};

TEST_F(NotesHostTest, ANotesTypeChangesOnlyToAKnownType) {
  SelectStory(Made(kApiStory));
  Type("ab");
  SCXREF note = Note(2);
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(Short(note, kPropType), 2);
  EXPECT_EQ(Short(note, kPropNumber), 1);
  EXPECT_EQ(TextOf(note, kPropTable), "");
  EXPECT_EQ(TextOf(note, kPropDivision), "");
  // No page shows the story: the note stays unplaced.
  ASSERT_EQ(SCXPrimitive(doc_, kRepositionNotes), 1);
  EXPECT_EQ(TextOf(note, kPropTable), "");

  ASSERT_EQ(SCXSetProperty(note, kPropType, 6, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(note, kPropType), 6);
  // Type 9 is refused with 0, and the 6 set before stays. The number is still 1, as this is the
  // only note.
  EXPECT_EQ(SCXSetProperty(note, kPropType, 9, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(Short(note, kPropType), 6);
  EXPECT_EQ(Short(note, kPropNumber), 1);
}

TEST_F(NotesHostTest, DeletingAMarkRenumbersTheNotesAfterIt) {
  SelectStory(Made(kApiStory));
  SCXREF notes[3] = {};
  // Builds x, mark, x, mark, x, mark, with the cursor left after the third mark.
  for (SCXREF& note : notes) {
    Type("x");
    note = Note(2);
    ASSERT_NE(note, nullptr);
  }
  EXPECT_EQ(Short(notes[2], kPropNumber), 3);
  // Back over the last mark and the last "x"; a backspace takes the
  // second note's mark.
  Move(kBackward, kUnitChar, 2);
  // Counting letters and marks as one place each, the cursor went from 6 back to 4, right after
  // the second mark. With that mark gone, the third note moves up from 3 to 2.
  ASSERT_EQ(SCXPrimitive1(story_, kBackspace, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(notes[2], kPropNumber), 2);
}

TEST_F(NotesHostTest, FootnoteOptionsReadAndChange) {
  SCXREF options = SCXSelect(doc_, kApiOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(TextOf(options, 241), "Continued on next page...");
  EXPECT_EQ(TextOf(options, 242), "Continued from previous page...");
  EXPECT_EQ(Short(options, 15), 1);
  EXPECT_EQ(Short(options, 17), 1);
  ASSERT_EQ(SCXSetProperty(options, 15, 3, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(options, 15), 3);
  ASSERT_EQ(SCXSetProperty(options, 241, Text("Continued on next page..."), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextOf(options, 241), "Continued on next page...");
  ASSERT_EQ(SCXSetProperty(options, 453, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(options, 453), 1);
  // A set without its value changes nothing.
  EXPECT_EQ(SCXSetProperty(options, 15, Text("x"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Short(options, 15), 3);

  struct Numbering {
    intptr_t type;
    int16_t mode;
  };
  // The four kinds of note start with different modes in 234, but 231 is 1 for each. The trace
  // names the kind that fails.
  for (const Numbering& n : {Numbering{445, 0}, Numbering{447, 2}, Numbering{444, 3}, Numbering{446, 0}}) {
    SCOPED_TRACE(n.type);
    SCXREF numbering = SCXSelect(options, n.type);
    ASSERT_NE(numbering, nullptr);
    EXPECT_EQ(Short(numbering, 234), n.mode);
    EXPECT_EQ(Short(numbering, 231), 1);
    SCXRelease(numbering);
  }
  SCXREF footnotes = SCXSelect(options, 445);
  ASSERT_NE(footnotes, nullptr);
  ASSERT_EQ(SCXSetProperty(footnotes, 234, 3, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(footnotes, 234), 3);
  SCXRelease(footnotes);

  SCXREF separator = SCXSelect(options, 449);
  ASSERT_NE(separator, nullptr);
  EXPECT_EQ(Short(separator, 229), 1);
  EXPECT_EQ(Short(separator, 73), 1);
  EXPECT_EQ(Long(separator, 176), 0x40000);
  // The separator's line is edited through its border object and comes back
  // into the options when the border goes.
  SCXREF line = SCXSelect(separator, 76);
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(SCXSetProperty(line, 100, 15, SCX_TYPE_SHORT), 1);
  SCXREF top = SCXSelect(line, 385);
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(SCXSetProperty(top, 42, 44, SCX_TYPE_SHORT), 1);
  // The border objects have to go before the line is read again. The whole chain is then selected
  // afresh, so the 44 found there comes from the options and not from an object still held.
  SCXRelease(top);
  SCXRelease(line);
  SCXRelease(separator);
  separator = SCXSelect(options, 449);
  ASSERT_NE(separator, nullptr);
  line = SCXSelect(separator, 76);
  ASSERT_NE(line, nullptr);
  top = SCXSelect(line, 385);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(Short(top, 42), 44);
  SCXRelease(top);
  SCXRelease(line);
  SCXRelease(separator);
  // The continued-notes separator keeps its own line.
  separator = SCXSelect(options, 450);
  ASSERT_NE(separator, nullptr);
  line = SCXSelect(separator, 76);
  ASSERT_NE(line, nullptr);
  top = SCXSelect(line, 385);
  ASSERT_NE(top, nullptr);
  // Checks only that the 44 did not reach this separator, not what its own value is.
  EXPECT_NE(Short(top, 42), 44);
  SCXRelease(top);
  SCXRelease(line);
  SCXRelease(separator);

  SCXREF ui = SCXSelect(root_, kApiUserInterface);
  ASSERT_NE(ui, nullptr);
  SCXREF uiDoc = SCXSelect(ui, kApiUIDocument);
  ASSERT_NE(uiDoc, nullptr);
  ASSERT_EQ(SCXSetProperty(uiDoc, 26, 1, SCX_TYPE_SHORT), 1);
  // While 26 is set on the interface's document object, this set answers 1 yet changes nothing:
  // 453 keeps the 1 it was given earlier. The switch is put back afterwards.
  EXPECT_EQ(SCXSetProperty(options, 453, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(options, 453), 1);
  ASSERT_EQ(SCXSetProperty(uiDoc, 26, 0, SCX_TYPE_SHORT), 1);
  SCXRelease(uiDoc);
  SCXRelease(ui);
  SCXRelease(options);
}

TEST_F(NotesHostTest, OptionsSurviveASave) {
  SCXREF options = SCXSelect(doc_, kApiOptions);
  ASSERT_NE(options, nullptr);
  // Both values differ from what a new document starts with, 1 and "Continued on next page...", so
  // a reopened document that had lost them would fail.
  ASSERT_EQ(SCXSetProperty(options, 15, 2, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(options, 241, Text("Turn over"), SCX_TYPE_TEXT), 1);
  SCXRelease(options);

  SaveCloseAndOpen("notes");
  options = SCXSelect(doc_, kApiOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(Short(options, 15), 2);
  EXPECT_EQ(TextOf(options, 241), "Turn over");
  SCXRelease(options);
}

TEST_F(NotesHostTest, NotesSurviveASave) {
  SelectStory(Made(kApiStory));
  struct MadeNote {
    intptr_t type;
    const char* text;
    std::string name;
  };
  // The endnote sits between two footnotes so that separate numbering can be told from a shared
  // count.
  std::vector<MadeNote> made = {{2, "first note", ""}, {4, "an endnote", ""}, {2, "second footnote", ""}};
  for (MadeNote& m : made) {
    Type("x");
    SCXREF note = Note(m.type, &m.name);
    ASSERT_NE(note, nullptr);
    TypeInto(note, m.text);
  }
  SCXRelease(story_);
  // Cleared so that nothing later uses or releases the old reference again.
  story_ = nullptr;

  SaveCloseAndOpen("notes");
  std::vector<std::string> listed = ListOfType(kApiNote);
  // The size rules out extra notes; the names are then looked up one by one, so the list may come
  // in any order.
  ASSERT_EQ(listed.size(), made.size());
  struct Expected {
    int16_t type;
    int16_t number;
  };
  // Each kind numbers its own notes.
  const Expected expected[] = {{2, 1}, {4, 1}, {2, 2}};
  for (size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(made[i].text);
    EXPECT_NE(std::find(listed.begin(), listed.end(), made[i].name), listed.end());
    SCXREF note = Select(made[i].name);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(Short(note, kPropType), expected[i].type);
    EXPECT_EQ(Short(note, kPropNumber), expected[i].number);
    EXPECT_EQ(NoteText(note), made[i].text);
  }
  // The reopened notes number again as they did.
  ASSERT_EQ(SCXPrimitive(doc_, kRepositionNotes), 1);
  // The loop above selected the notes in the order of made, so notes_[i] belongs to expected[i].
  // This holds only because the references from before the save were cleared.
  for (size_t i = 0; i < made.size(); ++i) EXPECT_EQ(Short(notes_[i], kPropNumber), expected[i].number) << i;
}

}  // namespace
