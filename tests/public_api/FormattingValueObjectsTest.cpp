// A host edits the formatting at a story's cursor through value objects:
// each is a copy that its story takes back when the host releases it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

// These tests drive formatting objects through the flat API, where objects, properties and
// operations are chosen by number. In most of them an object is selected from a story, edited,
// asked through 58 about its overrides and released; a second select then shows what the paragraph
// kept. The font table, bullet scheme, line number and outline sequence tests instead read changes
// back from objects that hold document data. Some tests also save and reopen the document, to show
// that the edits are in the file. Handles are released before such a reopen, and the story is
// found again by its name.
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiPreferences = 45;

// Where the tests expect success, 58 answers 1 for an overridden id and 2 for one that is not.
constexpr intptr_t kIsOverridden = 58;
constexpr intptr_t kResetValue = 62;
// Sent without an argument, 65 clears the object's edits together; sent with an id, it clears the
// group that id stands for and refuses some ids.
constexpr intptr_t kClearOverride = 65;

// The fixture gives a test one story holding "Hello". A test that reopens the document must
// release story_ and set it to null first, so that the fixture is not left with a released handle,
// and then select the story again through storyName_.
class FormattingValueObjectsTest : public scx::testing::HostDocumentTest {
 protected:
  // The engine has to be started first, since both making and selecting the story go through
  // foundry_. A failed ASSERT here keeps the test body from running on a null story.
  void SetUp() override {
    StartEngine();
    storyName_ = NewStoryName();
    story_ = SelectStory(storyName_);
    ASSERT_NE(story_, nullptr);
    ASSERT_EQ(SCXPrimitive3(story_, 5, Text("Hello"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  }

  std::string NewStoryName() {
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    // The text is copied before the API's string is freed. A failed call gives an empty name and
    // is recorded without ending the test.
    std::string made = name ? name : "";
    SCXFreeString(name);
    return made;
  }
  SCXREF SelectStory(const std::string& name) { return SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT); }

  // A get in the width the property answers: 16 bits, or 32 for lengths.
  static int32_t Get(SCXREF ref, intptr_t id) {
    // The narrow read is tried first and its failure is the signal to ask for 32 bits. The 16-bit
    // result is signed, so -100 comes back as -100, while 0x240000 can only come through the
    // second read.
    int16_t narrow = 0;
    if (SCXGetProperty(ref, id, &narrow, SCX_TYPE_SHORT) == 1) return narrow;
    // A failed read leaves this preset value, which stands out in the message of the comparison
    // that follows.
    int32_t value = -12345;
    EXPECT_EQ(SCXGetProperty(ref, id, &value, SCX_TYPE_LONG), 1) << "property " << id;
    return value;
  }
  static std::string GetText(SCXREF ref, intptr_t id) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(ref, id, &text), 1) << "property " << id;
    std::string read = text ? text : "";
    SCXFreeString(text);
    return read;
  }
  // Values are passed as 32 bits whatever the width of the property. The API's result is handed
  // back unchecked, because several tests expect a 0 for a refused value.
  static int32_t Set(SCXREF ref, intptr_t id, int32_t value) { return SCXSetProperty(ref, id, value, SCX_TYPE_LONG); }
  // What 58 answers for an id, or -1 when it fails.
  static int Overridden(SCXREF ref, intptr_t id) {
    int16_t answer = -1;
    if (SCXPrimitiveWithReturn1(ref, kIsOverridden, &answer, SCX_TYPE_SHORT, id, SCX_TYPE_SHORT) != 1) return -1;
    return answer;
  }

  // The name outlives the story's handle, so it can find the same story after a reopen or a
  // restart.
  std::string storyName_;
};

TEST_F(FormattingValueObjectsTest, AlignmentReachesTheParagraphWhenReleasedAndIsSaved) {
  SCXREF alignment = SCXSelect(story_, 146);
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Get(alignment, 146), 1);
  // The value 9 is accepted but reads back as 1, so a successful set does not prove that the value
  // was kept. The list ends with 3 because that is the value the release hands to the story.
  for (auto [set, read] : {std::pair{1, 1}, {9, 1}, {7, 7}, {3, 3}}) {
    ASSERT_EQ(Set(alignment, 146, set), 1);
    EXPECT_EQ(Get(alignment, 146), read) << set;
  }
  EXPECT_EQ(Overridden(alignment, 146), 1);
  EXPECT_EQ(Overridden(alignment, 999), -1);
  // Releasing is the step that writes the edit; the next select reads it from the paragraph.
  SCXRelease(alignment);

  alignment = SCXSelect(story_, 146);
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Get(alignment, 146), 3);
  EXPECT_EQ(Overridden(alignment, 146), 1);
  // Cleared edits show the value in effect; the override as found still
  // sets the kind.
  ASSERT_EQ(Set(alignment, 146, 2), 1);
  ASSERT_EQ(SCXPrimitive(alignment, kClearOverride), 1);
  // The object shows 3, the value the paragraph had when this object was selected, and neither the
  // 2 just written nor the 1 that applies without an override.
  EXPECT_EQ(Get(alignment, 146), 3);
  EXPECT_EQ(Overridden(alignment, 146), 1);
  SCXRelease(alignment);
  // Taken back, the cleared kind leaves the paragraph without one.
  alignment = SCXSelect(story_, 146);
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Get(alignment, 146), 1);
  EXPECT_EQ(Overridden(alignment, 146), 2);
  // A value other than the 1 read without an override is put back, so that the reads after the
  // reopen can tell a saved override from none.
  ASSERT_EQ(Set(alignment, 146, 3), 1);
  SCXRelease(alignment);

  SCXRelease(story_);
  story_ = nullptr;
  SaveCloseAndOpen("alignment");
  story_ = SelectStory(storyName_);
  ASSERT_NE(story_, nullptr);
  alignment = SCXSelect(story_, 146);
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Get(alignment, 146), 3);
  SCXRelease(alignment);
  // Terminate and start again, as a new host session would.
  ReleaseDocument();
  SCXRelease(root_);
  SCXTerminate();
  StartEngine(false);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(savedPath_), SCX_TYPE_TEXT), 1);
  // The document's handles are dropped and selected again after the file is opened, so the story
  // is looked up in the document that came from the file.
  ReleaseDocument();
  SelectDocument(false);
  story_ = SelectStory(storyName_);
  ASSERT_NE(story_, nullptr);
  alignment = SCXSelect(story_, 146);
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Get(alignment, 146), 3);
  SCXRelease(alignment);
}

TEST_F(FormattingValueObjectsTest, SmallFamiliesFollowTheirTables) {
  // The step decides which fields of a case count. kSetRead compares the value read back,
  // kSetThenAsk compares what 58 answers, kUnknown uses only the id, and kResetAll uses only the
  // expected answer.
  enum Step { kSetRead, kSetThenAsk, kUnknown, kResetAll };
  struct Case {
    intptr_t child;
    Step step;
    intptr_t id;
    int32_t value;
    int32_t expect;
  };
  const Case cases[] = {
      // Breaks: 243 shows its bit inverted; 2 drops a flag's override.
      {414, kSetRead, 243, 1, 1},
      {414, kSetThenAsk, 241, 2, 2},
      {414, kUnknown, 248, 1, 0},
      // Text attributes: after 62 nothing is overridden.
      {463, kResetAll, 0, 0, 2},
      // Kinsoku: a value in effect of 0 reads 1.
      {437, kSetRead, 113, 1, 1},
      // Shading: kinds other than 1 and 2 are no shading.
      {58, kSetRead, 141, 5, 0},
      {462, kSetRead, 237, 0x0409, 0x0409},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "child " << c.child << " id " << c.id);
    SCXREF value = SCXSelect(story_, c.child);
    ASSERT_NE(value, nullptr);
    switch (c.step) {
      case kSetRead:
        ASSERT_EQ(Set(value, c.id, c.value), 1);
        EXPECT_EQ(Get(value, c.id), c.expect);
        break;
      case kSetThenAsk:
        // An override must exist before the case's value can be seen to drop it. For 241, writing
        // 1 makes 58 answer 1, and writing 2 then makes it answer 2.
        ASSERT_EQ(Set(value, c.id, 1), 1);
        EXPECT_EQ(Overridden(value, c.id), 1);
        ASSERT_EQ(Set(value, c.id, c.value), 1);
        EXPECT_EQ(Overridden(value, c.id), c.expect);
        break;
      case kUnknown: {
        int32_t read = 0;
        // An unknown id has to fail in all three ways: on the read, on the write and when 58 is
        // asked. The helper's -1 stands for that last failure.
        EXPECT_EQ(SCXGetProperty(value, c.id, &read, SCX_TYPE_LONG), 0);
        EXPECT_EQ(SCXSetProperty(value, c.id, 1, SCX_TYPE_SHORT), 0);
        EXPECT_EQ(Overridden(value, c.id), -1);
        break;
      }
      case kResetAll:
        for (intptr_t id : {444, 113, 161, 287}) ASSERT_EQ(Set(value, id, 1), 1);
        ASSERT_EQ(SCXPrimitive(value, kResetValue), 1);
        // Twelve ids are asked although only four were set above, so the reset is checked on the
        // ids it had to clear and on those that had no edit.
        for (intptr_t id : {444, 131, 129, 470, 113, 501, 502, 94, 238, 287, 161, 114})
          EXPECT_EQ(Overridden(value, id), c.expect) << id;
        break;
    }
    SCXRelease(value);
  }

  // Border distances share a bit: one side set keeps the others.
  SCXREF border = SCXSelect(story_, 59);
  ASSERT_NE(border, nullptr);
  // The other distances are compared with what they read before the edit, so the test does not
  // depend on particular defaults.
  const int32_t left = Get(border, 14);
  const int32_t right = Get(border, 16);
  const int32_t bottom = Get(border, 17);
  ASSERT_EQ(Set(border, 15, 0x50000), 1);
  EXPECT_EQ(Get(border, 15), 0x50000);
  EXPECT_EQ(Get(border, 14), left);
  EXPECT_EQ(Get(border, 16), right);
  EXPECT_EQ(Get(border, 17), bottom);
  // Only 15 was written, yet 14 counts as overridden too, because the shared bit covers both.
  EXPECT_EQ(Overridden(border, 14), 1);
  SCXRelease(border);
}

TEST_F(FormattingValueObjectsTest, FontEditsShowAtOnceAndReachTheTypingAttributes) {
  // The override object of a second story, before any edit, answers
  // "inherited" for what it does not set.
  SCXREF second = SelectStory(NewStoryName());
  // A second story is used so that these reads come from text without edits and story_ stays as
  // SetUp left it.
  ASSERT_NE(second, nullptr);
  SCXREF other = SCXSelect(second, 28);
  ASSERT_NE(other, nullptr);
  SCXREF found = SCXSelect(other, 543);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Get(found, 31), 2);
  // The answers 7 and -100 are the same numbers that, written to 167 and 174 further down, drop an
  // override.
  EXPECT_EQ(Get(found, 167), 7);
  EXPECT_EQ(Get(found, 174), -100);
  SCXRelease(found);
  SCXRelease(other);
  SCXRelease(second);

  SCXREF font = SCXSelect(story_, 28);
  ASSERT_NE(font, nullptr);
  // The pair excludes each other.
  ASSERT_EQ(Set(font, 180, 1), 1);
  ASSERT_EQ(Set(font, 179, 1), 1);
  EXPECT_EQ(Get(font, 179), 1);
  EXPECT_EQ(Get(font, 180), 0);
  EXPECT_EQ(Overridden(font, 179), 1);
  // Setting 179 turned 180 off by writing a 0 to it, not by dropping its override, so 58 answers 1
  // for both.
  EXPECT_EQ(Overridden(font, 180), 1);
  // W: -100 drops the override, the value read stays; -200 sets 0.
  ASSERT_EQ(Set(font, 174, 5), 1);
  EXPECT_EQ(Get(font, 174), 5);
  ASSERT_EQ(Set(font, 174, -100), 1);
  EXPECT_EQ(Overridden(font, 174), 2);
  // The value read and the override are separate: after -100 the override is gone, but the object
  // goes on reading the 5 set before.
  EXPECT_EQ(Get(font, 174), 5);
  ASSERT_EQ(Set(font, 174, -200), 1);
  EXPECT_EQ(Get(font, 174), 0);
  EXPECT_EQ(Overridden(font, 174), 1);
  // V keeps 16 bits; byte A shows 2 to 4, else 1; 7 drops it.
  ASSERT_EQ(Set(font, 178, 0x12345), 1);
  // Only the low 16 bits survive: 0x12345 loses its leading 1 and reads 0x2345.
  EXPECT_EQ(Get(font, 178), 0x2345);
  ASSERT_EQ(Set(font, 167, 9), 1);
  EXPECT_EQ(Get(font, 167), 1);
  ASSERT_EQ(Set(font, 167, 3), 1);
  EXPECT_EQ(Get(font, 167), 3);
  EXPECT_EQ(Get(font, 413), 1);
  EXPECT_EQ(Get(font, 412), 0);
  ASSERT_EQ(Set(font, 167, 7), 1);
  EXPECT_EQ(Overridden(font, 167), 2);
  // Faces through the document's font table, with their classification.
  ASSERT_EQ(SCXSetProperty(font, 356, Text("Courier"), SCX_TYPE_TEXT), 1);
  // The face is written through 356 and read back through 29.
  EXPECT_EQ(GetText(font, 29), "Courier");
  EXPECT_EQ(Get(font, 141), 0x31);
  ASSERT_EQ(SCXSetProperty(font, 356, Text("Qqzx Unheard Of Face"), SCX_TYPE_TEXT), 1);
  // A face without a known classification reads 0, which also shows that the 0x31 of the face
  // before was replaced. The next lines set a classification by hand.
  EXPECT_EQ(Get(font, 141), 0);
  ASSERT_EQ(Set(font, 141, 0x22), 1);
  EXPECT_EQ(Get(font, 141), 0x22);
  SCXRelease(font);

  // The typing attributes took the edit.
  font = SCXSelect(story_, 28);
  ASSERT_NE(font, nullptr);
  // The pair is read from a newly selected object, so both the 1 and the 0 must have come from the
  // story.
  EXPECT_EQ(Get(font, 179), 1);
  EXPECT_EQ(Get(font, 180), 0);
  SCXRelease(font);
}

TEST_F(FormattingValueObjectsTest, FontTableListsNewestFaceFirstWithItsClassification) {
  SCXREF table = SCXSelect(foundry_, 311);
  ASSERT_NE(table, nullptr);
  // The count is compared with its earlier value because the table may already hold faces.
  const int32_t before = Get(table, 30);
  ASSERT_EQ(SCXPrimitive2(table, 21, Text("Arial"), SCX_TYPE_TEXT, Text("Arial"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(Get(table, 30), before + 1);
  char** texts = nullptr;
  // The count goes in as the room offered and comes back as the number of texts, which the free
  // call needs.
  int16_t count = 64;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList(table, 32, &texts, &count), 1);
  // A face takes two places in the list, its name and then its classification, so two texts must
  // be there before they are indexed.
  ASSERT_GE(count, 2);
  EXPECT_STREQ(texts[0], "Arial");
  // The comparison stops at the first zero byte. This literal has none before its end, so its ten
  // bytes are compared in full.
  EXPECT_EQ(std::string(texts[1]), std::string("\x02\x0B\x06\x04\x02\x02\x02\x02\x02\x04"));
  SCXFreeStringList(texts, count);
  SCXRelease(table);
}

TEST_F(FormattingValueObjectsTest, CharacterSetAnswersItsCodePagesCharacters) {
  SCXREF app = SCXSelect(root_, kApiApplication);
  ASSERT_NE(app, nullptr);
  SCXREF prefs = SCXSelect(app, kApiPreferences);
  ASSERT_NE(prefs, nullptr);
  SCXREF charset = SCXSelect(prefs, 232);
  ASSERT_NE(charset, nullptr);
  EXPECT_EQ(Get(charset, 232), 1252);
  EXPECT_EQ(Get(charset, 93), 187);
  ASSERT_EQ(Set(charset, 232, 932), 1);
  // The same object answers for the new code page at once, without a release: 93 goes from 187 for
  // 1252 to 62 for 932.
  EXPECT_EQ(Get(charset, 93), 62);
  // An unknown code page leaves the last one.
  EXPECT_EQ(Set(charset, 232, 12345), 0);
  EXPECT_EQ(Get(charset, 93), 62);
  SCXRelease(charset);
  SCXRelease(prefs);
  SCXRelease(app);
}

TEST_F(FormattingValueObjectsTest, SpacingAndIndentsAskTheirOwnBits) {
  SCXREF spacing = SCXSelect(story_, 174);
  ASSERT_NE(spacing, nullptr);
  const int32_t amount = Get(spacing, 164);
  ASSERT_EQ(Set(spacing, 420, 0x18000), 1);
  // The override made by writing 420 is asked for under 114, while 164 has an answer of its own
  // and stays at 2.
  EXPECT_EQ(Overridden(spacing, 114), 1);
  EXPECT_EQ(Overridden(spacing, 164), 2);
  EXPECT_EQ(Get(spacing, 420), 0x18000);
  ASSERT_EQ(SCXPrimitive(spacing, kClearOverride), 1);
  EXPECT_EQ(Get(spacing, 164), amount);
  // The cleared value is only required to differ from the edit, since the value in effect is not
  // fixed by this test.
  EXPECT_NE(Get(spacing, 420), 0x18000);
  SCXRelease(spacing);

  SCXREF indent = SCXSelect(story_, 118);
  ASSERT_NE(indent, nullptr);
  ASSERT_EQ(Set(indent, 258, 1), 1);
  ASSERT_EQ(Set(indent, 114, 0x240000), 1);
  EXPECT_EQ(Get(indent, 16), 0x240000);
  const int32_t kind = Get(indent, 158);
  // The value 116 is refused outright and the old kind stays, unlike the alignment's 9, which is
  // accepted and reads as 1.
  EXPECT_EQ(Set(indent, 158, 116), 0);
  EXPECT_EQ(Get(indent, 158), kind);
  ASSERT_EQ(Set(indent, 158, 117), 1);
  EXPECT_EQ(Get(indent, 158), 117);
  SCXRelease(indent);

  // Released, the paragraph holds the indent.
  indent = SCXSelect(story_, 118);
  ASSERT_NE(indent, nullptr);
  EXPECT_EQ(Get(indent, 114), 0x240000);
  EXPECT_EQ(Overridden(indent, 114), 1);
  SCXRelease(indent);
}

TEST_F(FormattingValueObjectsTest, ParagraphBorderShowsItsKindsFromOneAndReachesTheParagraph) {
  SCXREF border = SCXSelect(story_, 37);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(Get(border, 416), 1);
  // As with the alignment, 9 is taken but reads 1. The final 2 is the value the paragraph is
  // expected to hold after the release.
  for (auto [set, read] : {std::pair{1, 1}, {4, 4}, {9, 1}, {2, 2}}) {
    ASSERT_EQ(Set(border, 416, set), 1);
    EXPECT_EQ(Get(border, 416), read) << set;
  }
  ASSERT_EQ(Set(border, 472, 3), 1);
  EXPECT_EQ(Overridden(border, 416), 1);
  EXPECT_EQ(Overridden(border, 419), 2);
  // Lines and shadow are asked of the edits alone.
  EXPECT_EQ(Overridden(border, 76), 2);
  EXPECT_EQ(Overridden(border, 216), 2);
  EXPECT_EQ(Overridden(border, 999), -1);
  // The distances share one bit and cannot be cleared one by one.
  const int32_t left = Get(border, 14);
  ASSERT_EQ(Set(border, 17, 0x30000), 1);
  EXPECT_EQ(Get(border, 14), left);
  EXPECT_EQ(Overridden(border, 15), 1);
  // Clearing 14 alone would take the other distances with it through their shared bit, so the call
  // fails. 472 can be cleared by itself and then reads 1 again.
  EXPECT_EQ(SCXPrimitive1(border, kClearOverride, 14, SCX_TYPE_SHORT), 0);
  ASSERT_EQ(SCXPrimitive1(border, kClearOverride, 472, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Get(border, 472), 1);
  SCXRelease(border);

  border = SCXSelect(story_, 37);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(Get(border, 416), 2);
  EXPECT_EQ(Get(border, 17), 0x30000);
  EXPECT_EQ(Get(border, 472), 1);
  // Cleared, the value in effect shows through until the paragraph takes
  // the edits back.
  ASSERT_EQ(SCXPrimitive(border, kClearOverride), 1);
  // The clear hides only this object's edits. The 2 was found in the paragraph and goes on showing
  // until the release; the next select reads 1.
  EXPECT_EQ(Get(border, 416), 2);
  SCXRelease(border);
  border = SCXSelect(story_, 37);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(Get(border, 416), 1);
  EXPECT_EQ(Overridden(border, 415), 2);
  SCXRelease(border);
}

// A host keeps a line of the paragraph border, calls the story, which lets
// the line, the lines and the border go, and comes back to the line: it is
// selected again over the lines the paragraph took.
TEST_F(FormattingValueObjectsTest, ALineKeptAcrossACallOnTheStoryEditsTheParagraphsLinesAgain) {
  SCXREF border = SCXSelect(story_, 37);
  ASSERT_NE(border, nullptr);
  EXPECT_EQ(Overridden(border, 76), 2);
  // A line counts only on a side that is present.
  SCXREF lines = SCXSelect(border, 76);
  ASSERT_NE(lines, nullptr);
  // The sides are set before a line is selected, because an edit to a line on an absent side would
  // not count.
  ASSERT_EQ(SCXSetProperty(lines, 100, 15, SCX_TYPE_SHORT), 1);
  SCXREF right = SCXSelect(lines, 386);
  ASSERT_NE(right, nullptr);
  ASSERT_EQ(SCXSetProperty(right, 42, 44, SCX_TYPE_SHORT), 1);
  // This read is the call on the story that makes it let the line, the lines and the border go.
  // Without it, the reads below would not test a line that has to be selected again.
  EXPECT_EQ(GetText(story_, 29), storyName_);
  EXPECT_EQ(Get(right, 42), 44);
  EXPECT_EQ(Get(right, 11), 0xCC000);
  ASSERT_EQ(SCXSetProperty(right, 42, 20, SCX_TYPE_SHORT), 1);
  // 58 answered 2 for the lines at the start of the test and answers 1 now, so the edit through
  // the kept line has reached the border it came from.
  EXPECT_EQ(Overridden(border, 76), 1);
  EXPECT_EQ(GetText(story_, 29), storyName_);
  EXPECT_EQ(Get(right, 42), 20);
  // The sides are still present after the second round, so editing one line did not rebuild the
  // others from nothing.
  EXPECT_EQ(Get(lines, 100), 15);
  SCXRelease(right);
  SCXRelease(lines);
  SCXRelease(border);
}

TEST_F(FormattingValueObjectsTest, TabStopsAddedThroughTheTabObjectReachTheParagraphAndAreSaved) {
  constexpr intptr_t kAddTabs = 5;
  // The position travels as 32 bits because a value such as 0x240000 does not fit in 16; the other
  // arguments do. The API's result is returned as it is, so that refusals can be checked.
  const auto addTab = [](SCXREF tabs, int32_t position, int kind1, int kind2, int kind3, int value) {
    return SCXPrimitive5(tabs, kAddTabs, position, SCX_TYPE_LONG, kind1, SCX_TYPE_SHORT, kind2, SCX_TYPE_SHORT, kind3,
                         SCX_TYPE_SHORT, value, SCX_TYPE_SHORT);
  };
  // Operation 293 answers in 32 bits and the others used here in 16, so each needs a variable of
  // its own width. A failed call gives -1.
  const auto field = [](SCXREF tabs, intptr_t op, intptr_t index) {
    int32_t wide = -1;
    int16_t narrow = -1;
    if (op == 293)
      return SCXPrimitiveWithReturn1(tabs, op, &wide, SCX_TYPE_LONG, index, SCX_TYPE_SHORT) == 1 ? wide : -1;
    return SCXPrimitiveWithReturn1(tabs, op, &narrow, SCX_TYPE_SHORT, index, SCX_TYPE_SHORT) == 1 ? int32_t{narrow}
                                                                                               : -1;
  };
  SCXREF tabs = SCXSelect(story_, 152);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Get(tabs, 151), 0);
  // No rack yet: a read answers nothing, and done.
  EXPECT_EQ(SCXPrimitive1(tabs, 293, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(addTab(tabs, 0x240000, 0, 1, 0, 0), 1);
  ASSERT_EQ(addTab(tabs, 0x480000, 3, 3, 2, 7), 1);
  // A first kind of 4 and a third kind of 3 are both refused. The count of 2 that follows shows
  // that neither call left a partial stop behind.
  EXPECT_EQ(addTab(tabs, 0x600000, 4, 0, 0, 0), 0);
  EXPECT_EQ(addTab(tabs, 0x600000, 0, 0, 3, 0), 0);
  EXPECT_EQ(Get(tabs, 151), 2);
  EXPECT_EQ(field(tabs, 293, 1), 0x480000);
  EXPECT_EQ(field(tabs, 289, 1), 3);
  EXPECT_EQ(field(tabs, 290, 1), 3);
  EXPECT_EQ(field(tabs, 291, 1), 2);
  EXPECT_EQ(field(tabs, 292, 1), 7);
  // The second stop holds 3 in both its first and second kind. The first stop, with 0 and 1, is
  // what tells 290 apart from 289.
  EXPECT_EQ(field(tabs, 290, 0), 1);
  // Once there are stops, an index past the last one fails, whereas the same operation succeeded
  // on the object that had none.
  EXPECT_EQ(field(tabs, 293, 2), -1);
  SCXRelease(tabs);

  tabs = SCXSelect(story_, 152);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Get(tabs, 151), 2);
  // Stops keep the order they were added in.
  ASSERT_EQ(SCXPrimitive1(tabs, 6, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Get(tabs, 151), 1);
  EXPECT_EQ(SCXPrimitive1(tabs, 6, 5, SCX_TYPE_SHORT), 0);
  // The stop removed from index 0 is added again and goes to the end. Index 0 is then 0x480000
  // although 0x240000 is the smaller position, so the stops are not sorted.
  ASSERT_EQ(addTab(tabs, 0x240000, 0, 1, 0, 0), 1);
  SCXRelease(tabs);
  tabs = SCXSelect(story_, 152);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Get(tabs, 151), 2);
  EXPECT_EQ(field(tabs, 293, 0), 0x480000);
  SCXRelease(tabs);

  SCXRelease(story_);
  story_ = nullptr;
  SaveCloseAndOpen("tabs");
  story_ = SelectStory(storyName_);
  ASSERT_NE(story_, nullptr);
  tabs = SCXSelect(story_, 152);
  ASSERT_NE(tabs, nullptr);
  EXPECT_EQ(Get(tabs, 151), 2);
  // The 7 belongs to the stop at 0x480000, so the file kept the order of the stops as well as
  // their number.
  EXPECT_EQ(field(tabs, 292, 0), 7);
  SCXRelease(tabs);
}

TEST_F(FormattingValueObjectsTest, BulletSchemeLevelFlagsChangeTheLiveScheme) {
  constexpr intptr_t kSetLevelFlag = 69;
  constexpr intptr_t kGetLevelFlag = 70;
  // A -1 means the call failed, so a 0 from this helper is a flag that was really answered.
  const auto flag = [](SCXREF scheme, intptr_t id, intptr_t level) {
    int16_t answer = -1;
    if (SCXPrimitiveWithReturn2(scheme, kGetLevelFlag, &answer, SCX_TYPE_SHORT, id, SCX_TYPE_SHORT, level,
                                SCX_TYPE_SHORT) != 1)
      return -1;
    return int{answer};
  };
  const auto setFlag = [](SCXREF scheme, intptr_t id, intptr_t level, intptr_t value) {
    return SCXPrimitive3(scheme, kSetLevelFlag, id, SCX_TYPE_SHORT, level, SCX_TYPE_SHORT, value, SCX_TYPE_SHORT);
  };
  SCXREF scheme = SCXSelect1(foundry_, 491, Text("Default Outline"), SCX_TYPE_TEXT);
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(GetText(scheme, 29), "Default Outline");
  EXPECT_EQ(Get(scheme, 337), 0);
  EXPECT_EQ(flag(scheme, 250, 0), 0);
  // The same flag differs between levels 0 and 1, which shows that it is kept by level.
  EXPECT_EQ(flag(scheme, 250, 1), 1);
  ASSERT_EQ(setFlag(scheme, 252, 3, 1), 1);
  EXPECT_EQ(flag(scheme, 252, 3), 1);
  // The neighbouring level is checked so that a write reaching more than its own level would show.
  EXPECT_EQ(flag(scheme, 252, 2), 0);
  EXPECT_EQ(setFlag(scheme, 999, 0, 1), 0);
  // Ten level bytes: a level past them reads 0 and takes no change.
  EXPECT_EQ(setFlag(scheme, 250, 10, 1), 0);
  EXPECT_EQ(setFlag(scheme, 250, -1, 1), 0);
  EXPECT_EQ(flag(scheme, 250, 10), 0);
  ASSERT_EQ(SCXSetProperty(scheme, 9, Text("Body"), SCX_TYPE_TEXT), 1);
  SCXRelease(scheme);

  // The change is in the scheme itself.
  scheme = SCXSelect1(foundry_, 491, Text("Default Outline"), SCX_TYPE_TEXT);
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(flag(scheme, 252, 3), 1);
  EXPECT_EQ(GetText(scheme, 9), "Body");
  // The scheme belongs to the document and takes changes directly, so the flag can be put back to
  // 0 here.
  ASSERT_EQ(setFlag(scheme, 252, 3, 0), 1);
  EXPECT_EQ(flag(scheme, 252, 3), 0);
  SCXRelease(scheme);
  EXPECT_EQ(SCXSelect1(foundry_, 491, Text("Nope"), SCX_TYPE_TEXT), nullptr);
}

TEST_F(FormattingValueObjectsTest, BulletTakesASchemeByNameAndReachesTheParagraph) {
  SCXREF bullet = SCXSelect(story_, 355);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(GetText(bullet, 29), "");
  EXPECT_EQ(Get(bullet, 189), 0);
  ASSERT_EQ(SCXSetProperty(bullet, 29, Text(""), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(GetText(bullet, 29), "");
  // Setting an empty name changes nothing that can be read but still counts as an override, which
  // 58 reports under 18. The name's own id, 29, is not one it knows.
  EXPECT_EQ(Overridden(bullet, 18), 1);
  EXPECT_EQ(Overridden(bullet, 29), -1);
  EXPECT_EQ(Overridden(bullet, 16), 2);
  // No scheme of that name: refused, nothing changed.
  EXPECT_EQ(SCXSetProperty(bullet, 29, Text("Nope"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(GetText(bullet, 29), "");
  // With no scheme there is nothing to select, so the answer is null. The same select succeeds
  // below once a name has been set.
  EXPECT_EQ(SCXSelect(bullet, 491), nullptr);
  ASSERT_EQ(SCXSetProperty(bullet, 29, Text("Default Outline"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(GetText(bullet, 29), "Default Outline");
  EXPECT_EQ(Get(bullet, 189), 1);
  // The value 7 reads as 0. The list returns to 1 so that the release carries a value that differs
  // from the unset 0.
  for (auto [set, read] : {std::pair{1, 1}, {7, 0}, {1, 1}}) {
    ASSERT_EQ(Set(bullet, 248, set), 1);
    EXPECT_EQ(Get(bullet, 248), read) << set;
  }
  SCXREF scheme = SCXSelect(bullet, 491);
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(GetText(scheme, 29), "Default Outline");
  SCXRelease(scheme);
  SCXRelease(bullet);

  bullet = SCXSelect(story_, 355);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(GetText(bullet, 29), "Default Outline");
  EXPECT_EQ(Get(bullet, 248), 1);
  EXPECT_EQ(Overridden(bullet, 415), 1);
  ASSERT_EQ(SCXPrimitive1(bullet, kClearOverride, 18, SCX_TYPE_SHORT), 1);
  // 189 can be read but not cleared: it turned from 0 to 1 only because a scheme was set.
  EXPECT_EQ(SCXPrimitive1(bullet, kClearOverride, 189, SCX_TYPE_SHORT), 0);
  ASSERT_EQ(SCXPrimitive(bullet, kClearOverride), 1);
  SCXRelease(bullet);
  // Cleared and taken back, the paragraph has no bullet of its own.
  bullet = SCXSelect(story_, 355);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(GetText(bullet, 29), "");
  EXPECT_EQ(Get(bullet, 248), 0);
  EXPECT_EQ(Overridden(bullet, 415), 2);
  SCXRelease(bullet);
}

TEST_F(FormattingValueObjectsTest, BulletTextTypedInItsStoryBecomesANewScheme) {
  SCXREF bullet = SCXSelect(story_, 355);
  ASSERT_NE(bullet, nullptr);
  EXPECT_EQ(Get(bullet, 189), 0);
  SCXREF text = SCXSelect(bullet, kApiStory);
  ASSERT_NE(text, nullptr);
  ASSERT_EQ(SCXPrimitive3(text, 5, Text("*"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  // The typed text is released before the bullet is asked about it. 189 then reads 1, where it
  // read 0 before the typing.
  SCXRelease(text);
  // The scheme made from the text is the edits' own, with no name.
  EXPECT_EQ(Get(bullet, 189), 1);
  EXPECT_EQ(Overridden(bullet, 18), 1);
  SCXREF scheme = SCXSelect(bullet, 491);
  ASSERT_NE(scheme, nullptr);
  // 337 reads 1 for this scheme and 0 for the named "Default Outline", which tells the two sorts
  // apart.
  EXPECT_EQ(Get(scheme, 337), 1);
  // The scheme's text is edited in place; releasing it keeps the scheme.
  SCXREF own = SCXSelect(scheme, kApiStory);
  ASSERT_NE(own, nullptr);
  SCXRelease(own);
  SCXRelease(scheme);
  SCXRelease(bullet);

  bullet = SCXSelect(story_, 355);
  ASSERT_NE(bullet, nullptr);
  // The unnamed scheme must reach the paragraph as well, since this bullet is selected anew after
  // the release.
  EXPECT_EQ(Get(bullet, 189), 1);
  SCXRelease(bullet);
}

TEST_F(FormattingValueObjectsTest, NumberingReadsOneUntilSetAndClearsToTheValueInEffect) {
  SCXREF numbering = SCXSelect(story_, 432);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(Get(numbering, 113), 1);
  EXPECT_EQ(Get(numbering, 103), 1);
  EXPECT_EQ(Overridden(numbering, 114), 2);
  ASSERT_EQ(Set(numbering, 113, 5), 1);
  ASSERT_EQ(Set(numbering, 103, 4), 1);
  ASSERT_EQ(Set(numbering, 576, 1), 1);
  EXPECT_EQ(Get(numbering, 113), 5);
  EXPECT_EQ(Get(numbering, 576), 1);
  // Id 114 answers for the fields written above, while 97 was left alone and stays at 2.
  EXPECT_EQ(Overridden(numbering, 114), 1);
  EXPECT_EQ(Overridden(numbering, 97), 2);
  SCXRelease(numbering);

  numbering = SCXSelect(story_, 432);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(Get(numbering, 103), 4);
  // One clear by 114 covers several fields: after the release, 103 is back from 4 to 1 and 576
  // from 1 to 0.
  ASSERT_EQ(SCXPrimitive1(numbering, kClearOverride, 114, SCX_TYPE_SHORT), 1);
  SCXRelease(numbering);
  numbering = SCXSelect(story_, 432);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(Get(numbering, 103), 1);
  EXPECT_EQ(Get(numbering, 576), 0);
  EXPECT_EQ(Overridden(numbering, 114), 2);
  SCXRelease(numbering);
}

// A paragraph keeps its outline level apart from its numbering entry; the
// value object reads it back with the rest.
TEST_F(FormattingValueObjectsTest, NumberingReadsTheParagraphsOwnLevelBack) {
  SCXREF numbering = SCXSelect(story_, 432);
  ASSERT_NE(numbering, nullptr);
  ASSERT_EQ(Set(numbering, 113, 3), 1);
  SCXRelease(numbering);
  numbering = SCXSelect(story_, 432);
  ASSERT_NE(numbering, nullptr);
  EXPECT_EQ(Get(numbering, 113), 3);
  EXPECT_EQ(Overridden(numbering, 113), 1);
  EXPECT_EQ(Get(numbering, 103), 1);
  // A change of another field keeps the level.
  ASSERT_EQ(Set(numbering, 103, 2), 1);
  SCXRelease(numbering);
  numbering = SCXSelect(story_, 432);
  ASSERT_NE(numbering, nullptr);
  // The release after the edit of 103 must not write the paragraph back with an unset level, so
  // the 3 is read once more beside the new 2.
  EXPECT_EQ(Get(numbering, 113), 3);
  EXPECT_EQ(Get(numbering, 103), 2);
  SCXRelease(numbering);
}

TEST_F(FormattingValueObjectsTest, LineNumberOptionsChangeTheDocumentUnlessItsRecordIsFrozen) {
  constexpr intptr_t kApiUserInterface = 101;
  constexpr intptr_t kApiUIDocument = 32795;
  SCXREF lines = SCXSelect(doc_, 538);
  ASSERT_NE(lines, nullptr);
  for (auto [id, read] : {std::pair{141, 0}, {234, 0}, {411, 1}, {229, 1}, {174, 0xC0000}, {143, 0x90000}})
    EXPECT_EQ(Get(lines, id), read) << id;
  // A value of 3 is refused and leaves the old one, whereas the 2 below is accepted.
  EXPECT_EQ(Set(lines, 141, 3), 0);
  EXPECT_EQ(Get(lines, 141), 0);
  ASSERT_EQ(Set(lines, 141, 2), 1);
  EXPECT_EQ(Get(lines, 141), 2);
  ASSERT_EQ(Set(lines, 234, 1), 1);
  ASSERT_EQ(Set(lines, 143, 0xA0000), 1);

  SCXREF ui = SCXSelect(root_, kApiUserInterface);
  ASSERT_NE(ui, nullptr);
  SCXREF uiDoc = SCXSelect(ui, kApiUIDocument);
  ASSERT_NE(uiDoc, nullptr);
  ASSERT_EQ(SCXSetProperty(uiDoc, 26, 1, SCX_TYPE_SHORT), 1);
  // While 26 is set to 1 on the interface's document, the call still returns 1 but the value stays
  // at 1. Callers cannot take the result as proof of a change; the same call works once 26 is back
  // at 0.
  EXPECT_EQ(Set(lines, 229, 5), 1);
  EXPECT_EQ(Get(lines, 229), 1);
  ASSERT_EQ(SCXSetProperty(uiDoc, 26, 0, SCX_TYPE_SHORT), 1);
  SCXRelease(uiDoc);
  SCXRelease(ui);
  ASSERT_EQ(Set(lines, 229, 5), 1);
  SCXRelease(lines);

  SCXRelease(story_);
  story_ = nullptr;
  SaveCloseAndOpen("lines");
  lines = SCXSelect(doc_, 538);
  ASSERT_NE(lines, nullptr);
  // 411 and 174 were not edited and must come back as first read, next to the four values that
  // were changed.
  for (auto [id, read] : {std::pair{141, 2}, {234, 1}, {411, 1}, {229, 5}, {174, 0xC0000}, {143, 0xA0000}})
    EXPECT_EQ(Get(lines, id), read) << id;
  SCXRelease(lines);
}

TEST_F(FormattingValueObjectsTest, OutlineSequenceListsItsStylesNewestFirst) {
  const auto list = [](SCXREF sequence) {
    char** texts = nullptr;
    int16_t count = 16;
    std::vector<std::string> names;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(sequence, 32, &texts, &count, 617, SCX_TYPE_SHORT), 1);
    for (int16_t i = 0; i < count; ++i) names.emplace_back(texts[i]);
    SCXFreeStringList(texts, count);
    return names;
  };
  // The styles have to exist before they are added to the sequence, because only names of existing
  // styles show up in its list.
  for (const char* name : {"H1", "H2"}) {
    char* made = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn3(foundry_, 21, &made, 9, SCX_TYPE_SHORT, Text(name), SCX_TYPE_TEXT, 35,
                                             SCX_TYPE_SHORT),
              1);
    SCXFreeString(made);
  }
  char* made = nullptr;
  // No name is passed, so the one the engine answers is kept to select the sequence by.
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &made, 616, SCX_TYPE_SHORT), 1);
  ASSERT_NE(made, nullptr);
  const std::string name = made;
  SCXFreeString(made);
  SCXREF sequence = SCXSelect1(foundry_, 616, Text(name), SCX_TYPE_TEXT);
  ASSERT_NE(sequence, nullptr);
  EXPECT_TRUE(list(sequence).empty());
  // Adding "Nope" also returns 1, but the list below holds only the two real styles, so success
  // here does not mean that an entry was added.
  for (const char* style : {"H1", "H2", "Nope"}) ASSERT_EQ(SCXPrimitive1(sequence, 7, Text(style), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(list(sequence), (std::vector<std::string>{"H2", "H1"}));
  // Names are matched by case: "h1" finds nothing where "H1" does.
  EXPECT_EQ(SCXSelect1(sequence, 617, Text("h1"), SCX_TYPE_TEXT), nullptr);
  SCXREF item = SCXSelect1(sequence, 617, Text("H1"), SCX_TYPE_TEXT);
  ASSERT_NE(item, nullptr);
  ASSERT_EQ(Set(item, 113, 4), 1);
  EXPECT_EQ(Get(item, 113), 4);
  SCXRelease(item);
  item = SCXSelect1(sequence, 617, Text("H1"), SCX_TYPE_TEXT);
  ASSERT_NE(item, nullptr);
  // The level set through the released item is read from a new one, so it is held by the sequence.
  EXPECT_EQ(Get(item, 113), 4);
  SCXRelease(item);
  ASSERT_EQ(Set(sequence, 97, 3), 1);
  EXPECT_EQ(Get(sequence, 97), 3);
  // Operation 62 empties the sequence, after which a style that was listed can no longer be
  // selected from it.
  ASSERT_EQ(SCXPrimitive(sequence, 62), 1);
  EXPECT_TRUE(list(sequence).empty());
  EXPECT_EQ(SCXSelect1(sequence, 617, Text("H1"), SCX_TYPE_TEXT), nullptr);
  SCXRelease(sequence);
}

}  // namespace
