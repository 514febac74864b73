// Markers as a host works them: a story marker's ends, flags, names and
// named properties; fields with their code, result and flags; click-here
// blocks with their numbers, prompts and neighbours; and what a save keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

// Drives markers, fields and click-here blocks through the plain C calls and checks each step by
// reading a property or the story's text back. The fixture makes one story per test and holds its
// reference in story_. Objects are known by name: a test gets a name from Made or PlaceMarker,
// selects a reference from foundry_ by that name and releases it itself. Reading the story through
// StoryText moves its cursor to the start, so a test that places something at the cursor must move
// there again afterwards.
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiMarker = 317;
constexpr intptr_t kApiStoryMarker = 623;
constexpr intptr_t kApiField = 540;
constexpr intptr_t kApiBlock = 608;
constexpr intptr_t kApiBookmarkList = 309;
constexpr intptr_t kApiFieldList = 604;
constexpr intptr_t kApiDocOptions = 130;

constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitWord = 38;
constexpr intptr_t kUnitParagraph = 35;
// Operation 76 takes these two values in two roles: as the end to move and as the direction to
// move it in.
constexpr intptr_t kStartEnd = 615;
constexpr intptr_t kEndEnd = 409;

constexpr intptr_t kReadUnit = 24;
// The tests below use 39 for kUnitChar as well. The argument's place decides: first it is the
// operation, after that a unit.
constexpr intptr_t kBackward = 39;

class MarkerHostTest : public scx::testing::HostDocumentTest {
 protected:
  // The engine must be up before the foundry can make or select anything. A fatal failure in
  // SelectStory ends just that helper, but as it runs within SetUp, GoogleTest then skips the test
  // body.
  void SetUp() override {
    StartEngine();
    storyName_ = Made(kApiStory);
    SelectStory();
  }
  void SelectStory() {
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  std::string StoryText() {
    Move(kBackward, kUnitStory);
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, kReadUnit, &text, kUnitParagraph, SCX_TYPE_SHORT, 0,
                                             SCX_TYPE_SHORT),
              1);
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }
  // Hands back the library's own answer, 1 or 0, so the caller decides whether a refusal is a
  // failure.
  static int SetShort(SCXREF ref, intptr_t id, intptr_t value) {
    return SCXSetProperty(ref, id, value, SCX_TYPE_SHORT);
  }
  // For operations without arguments that answer with a text. The operation number goes into the
  // failure message because one test calls this with several.
  static std::string StringResult(SCXREF ref, intptr_t operation) {
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn(ref, operation, &text), 1) << operation;
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }

  // Needed to select the story, and to compare with the story name that a marker reports through
  // operation 32.
  std::string storyName_;
};

TEST_F(MarkerHostTest, AStoryMarkerMovesItsEndsAndKeepsNamesAndProperties) {
  Type("Hello world");
  Move(kBackward, kUnitWord);
  // The cursor went back one word, so the marker starts collapsed just before "world" and its text
  // is empty.
  const std::string name = PlaceMarker(kApiBookmarkList);
  ASSERT_FALSE(name.empty());
  SCXREF marker = SCXSelect1(foundry_, kApiStoryMarker, Text(name), SCX_TYPE_TEXT);
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(Short(marker, 109), kApiBookmarkList);
  EXPECT_EQ(Short(marker, 189), 1);
  EXPECT_EQ(StringResult(marker, 157), "");

  // The rows run in order on the same marker, each starting from the range the last one left. The
  // end goes to the story's end ("world"), then the start to the story's start ("Hello world").
  // The last two rows, with an unknown end 1 and an unknown unit 7, answer 0 and must leave that
  // range as it was.
  const struct {
    intptr_t which, unit, direction;
    int answer;
    const char* text;
  } moves[] = {
      {kEndEnd, kUnitStory, kEndEnd, 1, "world"},
      {kStartEnd, kUnitStory, kStartEnd, 1, "Hello world"},
      {1, kUnitStory, kEndEnd, 0, "Hello world"},
      {kEndEnd, 7, kEndEnd, 0, "Hello world"},
  };
  for (const auto& move : moves) {
    EXPECT_EQ(SCXPrimitive3(marker, 76, move.which, SCX_TYPE_SHORT, move.unit, SCX_TYPE_SHORT, move.direction,
                            SCX_TYPE_SHORT),
              move.answer)
        << move.which << " " << move.unit;
    EXPECT_EQ(StringResult(marker, 157), move.text);
  }
  ASSERT_EQ(SetShort(marker, 440, 1), 1);
  EXPECT_EQ(Short(marker, 440), 1);
  // Setting 440 must not spill over into its neighbour 439.
  EXPECT_EQ(Short(marker, 439), 0);

  ASSERT_EQ(SCXSetProperty(marker, 29, Text("m1"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextOf(marker, 29), "m1");
  // The reference selects by name: it is made anew under the new one.
  SCXRelease(marker);
  marker = SCXSelect1(foundry_, kApiStoryMarker, Text("m1"), SCX_TYPE_TEXT);
  ASSERT_NE(marker, nullptr);
  // Named properties go through one round: 96 sets k to v, 95 reads it, 278 tells whether it
  // exists, 98 lists the names and 146 removes it, after which 278 answers 0.
  ASSERT_EQ(SCXPrimitive2(marker, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  char* value = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(marker, 95, &value, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(value, "v");
  SCXFreeString(value);
  int16_t has = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn1(marker, 278, &has, SCX_TYPE_SHORT, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(StringResult(marker, 98), "k");
  ASSERT_EQ(SCXPrimitive1(marker, 146, Text("k"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitiveWithReturn1(marker, 278, &has, SCX_TYPE_SHORT, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(StringResult(marker, 32), storyName_);
  EXPECT_EQ(SCXPrimitive1(marker, 5, Text("m1"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXPrimitive1(marker, 5, Text("nope"), SCX_TYPE_TEXT), 0);

  // Emptied, its text cleared: nothing left to clear.
  ASSERT_EQ(SCXPrimitive3(marker, 76, kEndEnd, SCX_TYPE_SHORT, kUnitStory, SCX_TYPE_SHORT, kStartEnd, SCX_TYPE_SHORT),
            1);
  // The start was moved to the story's start in the table above, so with the end sent there too
  // the range covers nothing and the story must keep its whole text.
  ASSERT_EQ(SCXPrimitive(marker, 6), 1);
  EXPECT_EQ(StoryText(), "Hello world");
  // Takes the marker out of the document but not the host's reference, which still has to be
  // released. The list is then asked for type 317, not the 623 the marker was selected with.
  ASSERT_EQ(SCXPrimitive(marker, 22), 1);
  SCXRelease(marker);
  for (const std::string& listed : ListOfType(kApiMarker)) EXPECT_NE(listed, "m1");
  EXPECT_EQ(StoryText(), "Hello world");
}

// Selecting a marker's text hands the selection to the story object that
// edits its story: the object asked through it (its story child) puts its
// cursor at the range's start; with no such object it stays queued.
TEST_F(MarkerHostTest, SelectingAStoryMarkersTextMovesTheCursorOfItsStoryObject) {
  Type("Hello world");
  Move(kBackward, kUnitWord);
  const std::string name = PlaceMarker(kApiBookmarkList);
  SCXREF marker = SCXSelect1(foundry_, kApiStoryMarker, Text(name), SCX_TYPE_TEXT);
  ASSERT_NE(marker, nullptr);
  ASSERT_EQ(SCXPrimitive3(marker, 76, kEndEnd, SCX_TYPE_SHORT, kUnitStory, SCX_TYPE_SHORT, kEndEnd, SCX_TYPE_SHORT),
            1);
  // No story object has been opened through the marker yet, so this selection waits.
  EXPECT_EQ(SCXPrimitive(marker, 71), 1);
  SCXREF editing = SCXSelect(marker, kApiStory);
  ASSERT_NE(editing, nullptr);
  int16_t moved = -1;
  // Puts the cursor at the story's start first, so that finding it at "world" later can only be
  // the work of operation 71.
  ASSERT_EQ(SCXPrimitiveWithReturn2(editing, kBackward, &moved, SCX_TYPE_SHORT, kUnitStory, SCX_TYPE_SHORT, 1,
                                    SCX_TYPE_SHORT),
            1);
  // The story object does not serve 71: the marker below it does.
  EXPECT_EQ(SCXPrimitive(editing, 71), 1);
  char* text = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn2(editing, kReadUnit, &text, kUnitWord, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT),
            1);
  // A word read at the story's start would be "Hello". Getting "world" shows the cursor now stands
  // after the six characters of "Hello ".
  EXPECT_STREQ(text, "world");
  SCXFreeString(text);
  SCXRelease(editing);
  SCXRelease(marker);
  EXPECT_EQ(StoryText(), "Hello world");
}

TEST_F(MarkerHostTest, AFieldTakesItsCodeFlagsAndOnlyAStoryAsItsResult) {
  Type("axyzb");
  const std::string field = Made(329);
  ASSERT_FALSE(field.empty());
  SCXREF fm = SCXSelect1(foundry_, kApiField, Text(field), SCX_TYPE_TEXT);
  ASSERT_NE(fm, nullptr);
  // The leading spaces are dropped from the code, so "  DATE" reads back as "DATE". The 7 passed
  // along is the kind, read through 141.
  ASSERT_EQ(SCXPrimitive2(fm, 94, Text("  DATE"), SCX_TYPE_TEXT, 7, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(TextOf(fm, 312), "DATE");
  EXPECT_EQ(Short(fm, 141), 7);

  // A fixed code stays when no kind comes with the new one.
  ASSERT_EQ(SetShort(fm, 291, 1), 1);
  // Kind 0 counts as no kind. The call still answers 1, so only reading 312 back shows that the
  // old code was kept.
  ASSERT_EQ(SCXPrimitive2(fm, 94, Text("TIME"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(TextOf(fm, 312), "DATE");
  // Only 1 sets the document-marking flag.
  ASSERT_EQ(SetShort(fm, 54, 2), 1);
  EXPECT_EQ(Short(fm, 54), 0);
  ASSERT_EQ(SetShort(fm, 54, 1), 1);
  EXPECT_EQ(Short(fm, 54), 1);
  // Set through 308 but read through 337: the two numbers reach the same flag.
  ASSERT_EQ(SetShort(fm, 308, 1), 1);
  EXPECT_EQ(Short(fm, 337), 1);
  // At the last field the object keeps its field.
  EXPECT_EQ(SCXPrimitive(fm, 72), 0);
  EXPECT_EQ(Short(fm, 141), 7);
  EXPECT_EQ(TextOf(fm, 312), "DATE");
  // An object that is no story is not taken as the result; a story is.
  ASSERT_EQ(SCXSetProperty(fm, 210, Text(field), SCX_TYPE_TEXT), 1);
  // The set above answered 1 although the name was not taken, so the answer alone does not tell;
  // the empty name does.
  EXPECT_EQ(TextOf(fm, 210), "");
  const std::string result = Made(kApiStory);
  ASSERT_EQ(SCXSetProperty(fm, 210, Text(result), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextOf(fm, 210), result);
  SCXRelease(fm);
}

TEST_F(MarkerHostTest, AFieldPlacedAtTheCursorShowsItsCodeOrItsResult) {
  constexpr intptr_t kForward = 38;
  constexpr intptr_t kUnitChar = 39;
  // Placing an end takes 231 for the start, not the 615 that operation 76 uses. The end is 409 in
  // both.
  constexpr intptr_t kModeStart = 231;
  Type("axyzb");
  const std::string field = Made(329);
  ASSERT_FALSE(field.empty());
  // A field made by the foundry lies nowhere until its ends are placed.
  Move(kBackward, kUnitStory);
  Move(kForward, kUnitChar);
  // The cursor stands after "a" here and, three characters on, after "z", so the field covers
  // "xyz". Placing an existing field answers with its own name rather than making a new one.
  EXPECT_EQ(PlaceMarker(kApiFieldList, field, kModeStart), field);
  Move(kForward, kUnitChar, 3);
  EXPECT_EQ(PlaceMarker(kApiFieldList, field, kEndEnd), field);
  SCXREF fm = SCXSelect1(foundry_, kApiField, Text(field), SCX_TYPE_TEXT);
  ASSERT_NE(fm, nullptr);
  ASSERT_EQ(SCXPrimitive2(fm, 94, Text("  DATE"), SCX_TYPE_TEXT, 7, SCX_TYPE_SHORT), 1);
  SCXREF options = SCXSelect(doc_, kApiDocOptions);
  ASSERT_NE(options, nullptr);
  // On the options object 329 is the property that shows field codes; given to Made above, the
  // same number is a type of object. With 1 the code stands in for "xyz", giving "aDATEb"; with 0
  // the result text is back.
  ASSERT_EQ(SetShort(options, 329, 1), 1);
  EXPECT_EQ(StoryText(), "aDATEb");
  ASSERT_EQ(SetShort(options, 329, 0), 1);
  EXPECT_EQ(StoryText(), "axyzb");
  SCXRelease(options);
  SCXRelease(fm);

  // A placed field's end stays in its story.
  const std::string other = Made(kApiStory);
  SCXREF second = SCXSelect1(foundry_, kApiStory, Text(other), SCX_TYPE_TEXT);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(SCXPrimitive3(second, kInsertText, Text("cd"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  // The field's start lies in the first story, so asking the second story to place its end must
  // answer 0 and leave the first story's text alone.
  char* made = nullptr;
  EXPECT_EQ(SCXPrimitiveWithComplexReturn3(second, kStoryMarker, &made, kApiFieldList, SCX_TYPE_SHORT, Text(field),
                                           SCX_TYPE_TEXT, kEndEnd, SCX_TYPE_SHORT),
            0);
  SCXFreeString(made);
  SCXRelease(second);
  EXPECT_EQ(StoryText(), "axyzb");
}

TEST_F(MarkerHostTest, ABookmarkMovedAmongTheFieldsStaysABookmark) {
  Type("Hello");
  const std::string name = PlaceMarker(kApiBookmarkList);
  SCXREF marker = SCXSelect1(foundry_, kApiStoryMarker, Text(name), SCX_TYPE_TEXT);
  ASSERT_NE(marker, nullptr);
  // Property 109 names the list the marker belongs to. Changing it puts the bookmark among the
  // fields without giving it a field's code or result.
  ASSERT_EQ(SetShort(marker, 109, kApiFieldList), 1);
  EXPECT_EQ(Short(marker, 109), kApiFieldList);
  // Field codes on and off pass over it.
  SCXREF options = SCXSelect(doc_, kApiDocOptions);
  ASSERT_NE(options, nullptr);
  // Both directions are tried, and the option is read back each time so that a switch that did
  // nothing cannot pass for one that skipped the bookmark.
  for (intptr_t on : {1, 0}) {
    ASSERT_EQ(SetShort(options, 329, on), 1);
    EXPECT_EQ(Short(options, 329), on);
    EXPECT_EQ(Short(marker, 109), kApiFieldList);
    EXPECT_EQ(StoryText(), "Hello");
  }
  SCXRelease(options);
  SCXRelease(marker);
}

TEST_F(MarkerHostTest, ClickHereBlocksAreNumberedNamedAndFoundByNumber) {
  Type("ab");
  EXPECT_EQ(Made(kApiBlock), "ClickHere1");
  EXPECT_EQ(Made(kApiBlock), "ClickHere2");
  EXPECT_EQ(Long(foundry_, 549), 2);
  SCXREF block = SCXSelect1(foundry_, kApiBlock, Text("ClickHere1"), SCX_TYPE_TEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Long(block, 93), 1);
  // A new block starts with flags 509 and 510 set and 248 clear.
  EXPECT_EQ(Short(block, 509), 1);
  EXPECT_EQ(Short(block, 510), 1);
  EXPECT_EQ(Short(block, 248), 0);
  // Any value but 0 sets a block flag.
  ASSERT_EQ(SetShort(block, 509, 2), 1);
  // The 2 is stored as 1. A field's flag 54 treats the same value the other way and reads 0.
  EXPECT_EQ(Short(block, 509), 1);
  // The prompt is a story a host types into.
  SCXREF prompt = SCXSelect(block, 609);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(SCXPrimitive3(prompt, kInsertText, Text("Name?"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  SCXRelease(prompt);
  // Typing into the prompt's story must not change the block's number.
  EXPECT_EQ(Long(block, 93), 1);
  SCXRelease(block);

  SaveCloseAndOpen("scx-markers");
  EXPECT_EQ(ListOfType(kApiBlock), (std::vector<std::string>{"ClickHere1", "ClickHere2"}));
  block = SCXSelect1(foundry_, kApiBlock, Text("ClickHere1"), SCX_TYPE_TEXT);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(Long(block, 93), 1);
  SCXRelease(block);
  // Numbering goes on after the reopened blocks. Starting again at 1 would repeat a name the
  // document already holds.
  EXPECT_EQ(Made(kApiBlock), "ClickHere3");
}

TEST_F(MarkerHostTest, PlacedClickHereBlocksPromptUntilFilledIn) {
  constexpr intptr_t kForward = 38;
  constexpr intptr_t kUnitChar = 39;
  constexpr intptr_t kModeStart = 231;
  Type("ab");
  const std::string names[] = {Made(kApiBlock), Made(kApiBlock)};
  ASSERT_EQ(names[0], "ClickHere1");
  ASSERT_EQ(names[1], "ClickHere2");
  // Each block collapsed after a letter.
  Move(kBackward, kUnitStory);
  // The cursor stays put between placing the start and the end, so each block is empty: the first
  // lies after "a", the second after "b".
  for (const std::string& name : names) {
    Move(kForward, kUnitChar);
    EXPECT_EQ(PlaceMarker(kApiBlock, name, kModeStart), name);
    EXPECT_EQ(PlaceMarker(kApiBlock, name, kEndEnd), name);
  }
  SCXREF block = SCXSelect1(foundry_, kApiBlock, Text(names[0]), SCX_TYPE_TEXT);
  SCXREF second = SCXSelect1(foundry_, kApiBlock, Text(names[1]), SCX_TYPE_TEXT);
  ASSERT_NE(block, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(Long(block, 93), 1);
  EXPECT_EQ(Short(block, 411), 1);
  EXPECT_EQ(TextOf(block, 115), "ClickHere1");
  // With two blocks, the one after the first is also the last, so 149 and 249 give the same name.
  // Operation of the other direction is seen from the second block, whose 534 names the first.
  EXPECT_EQ(TextOf(block, 149), "ClickHere2");
  EXPECT_EQ(TextOf(block, 249), "ClickHere2");
  EXPECT_EQ(TextOf(second, 534), "ClickHere1");

  SCXREF prompt = SCXSelect(block, 609);
  ASSERT_NE(prompt, nullptr);
  ASSERT_EQ(SCXPrimitive3(prompt, kInsertText, Text("Name?"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  SCXRelease(prompt);
  // Prompts hidden and shown again put the typed prompt into the block.
  ASSERT_EQ(SetShort(block, 655, 1), 1);
  ASSERT_EQ(SetShort(block, 444, 1), 1);
  EXPECT_EQ(StoryText(), "ab");
  ASSERT_EQ(SetShort(block, 444, 0), 1);
  // The prompt appears at the first block, between the letters. Nothing was typed into the second
  // block's prompt, and nothing shows after "b".
  EXPECT_EQ(StoryText(), "aName?b");

  // Filled in from a story, the block stops prompting.
  const std::string filler = Made(kApiStory);
  SCXREF fill = SCXSelect1(foundry_, kApiStory, Text(filler), SCX_TYPE_TEXT);
  ASSERT_NE(fill, nullptr);
  ASSERT_EQ(SCXPrimitive3(fill, kInsertText, Text("Ann"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  SCXRelease(fill);
  // The filling story is passed by name, so its reference could be released before this call.
  EXPECT_EQ(SCXPrimitive1(block, 60, Text(filler), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StoryText(), "aAnnb");
  // No call here cleared 655: filling the block in did. "Ann" also took the place of the prompt
  // instead of joining it.
  EXPECT_EQ(Short(block, 655), 0);
  SCXRelease(second);
  SCXRelease(block);
}

}  // namespace
