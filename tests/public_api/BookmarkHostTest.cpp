// Bookmarks as a host works them: a marker placed at the cursor, bookmarks
// added, listed, translated, selected, set, removed, and all of it kept
// across a save.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiBookmarks = 313;
// Used as an object type in selects, as the kind in lists and translations, and as the kind of
// marker a story places.
constexpr intptr_t kApiBookmark = 309;
constexpr intptr_t kApiMarkerName = 314;

constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitWord = 38;

// The same number as kUnitWord, but passed as the operation and not as its unit argument.
constexpr intptr_t kForward = 38;
constexpr intptr_t kBackward = 39;
constexpr intptr_t kReadUnit = 24;
constexpr intptr_t kToMarker = 44;

constexpr intptr_t kAdd = 7;
constexpr intptr_t kRemove = 8;
constexpr intptr_t kList = 32;
constexpr intptr_t kTranslate = 93;
constexpr intptr_t kPropose = 32774;

constexpr intptr_t kPropFirstOption = 512;
constexpr intptr_t kPropBothOptions = 653;
constexpr intptr_t kPropName = 29;
constexpr intptr_t kPropMarkerName = 317;
constexpr intptr_t kPropTransient = 32857;

// Each test starts with a new document holding one empty-handed story, selected in story_. The
// helpers wrap one call each and copy the returned text before freeing it, so the tests compare
// plain strings.
class BookmarkHostTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
    int32_t identity = 0;
    // The new document comes first: the foundry is selected from it, and the foundry then makes
    // the story.
    ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    foundry_ = SCXSelect(doc_, kApiFoundry);
    ASSERT_NE(foundry_, nullptr);
    char* name = nullptr;
    // The foundry answers the new story's name, not a reference, so the story is selected by that
    // name in a second call.
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    storyName_ = name;
    SCXFreeString(name);
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  // Checks that the call succeeded, not how far the cursor moved. A failed ASSERT leaves only this
  // helper; the calling test runs on.
  void Move(intptr_t operation, intptr_t unit, intptr_t count) {
    int16_t moved = -1;
    ASSERT_EQ(
        SCXPrimitiveWithReturn2(story_, operation, &moved, SCX_TYPE_SHORT, unit, SCX_TYPE_SHORT, count, SCX_TYPE_SHORT),
        1);
  }
  std::string NextWord() {
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, kReadUnit, &text, kUnitWord, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT),
              1);
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  // "Hello world" with a marker at the cursor before "world": its name.
  std::string PlaceMarker() {
    EXPECT_EQ(
        SCXPrimitive3(story_, kInsertText, Text("Hello world"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT),
        1);
    // The insert leaves the cursor after "world", so one word back is the place between "Hello "
    // and "world".
    Move(kBackward, kUnitWord, 1);
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn1(story_, kStoryMarker, &name, kApiBookmark, SCX_TYPE_SHORT), 1);
    // A failed call gives an empty name, which callers can test for.
    std::string marker = name ? name : "";
    SCXFreeString(name);
    return marker;
  }
  std::vector<std::string> List(SCXREF manager, intptr_t kind) {
    char** names = nullptr;
    // Goes in as the most names wanted and comes back as the number returned, which then sizes
    // both the copy and the free.
    int16_t count = 32;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(manager, kList, &names, &count, kind, SCX_TYPE_SHORT), 1);
    std::vector<std::string> out(names, names + count);
    SCXFreeStringList(names, count);
    return out;
  }
  std::string Translate(SCXREF manager, intptr_t kind, const std::string& name) {
    char* text = nullptr;
    if (SCXPrimitiveWithComplexReturn2(manager, kTranslate, &text, kind, SCX_TYPE_SHORT, Text(name), SCX_TYPE_TEXT) !=
        1)
      return "<none>";
    std::string out = text ? text : "";
    SCXFreeString(text);
    return out;
  }
  // Answers the raw result, and 1 does not promise that the bookmark has the given name or will be
  // listed: a taken name is changed and an unknown marker is accepted.
  int Add(SCXREF manager, const char* name, const std::string& marker) {
    return SCXPrimitive2(manager, kAdd, Text(name), SCX_TYPE_TEXT, Text(marker), SCX_TYPE_TEXT);
  }
  int16_t Flag(SCXREF bookmark, intptr_t id) {
    // Starts at -1 so that a read that stores nothing cannot pass for an option that is off.
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(bookmark, id, &value, SCX_TYPE_SHORT), 1) << id;
    return value;
  }
  std::string TextProperty(SCXREF ref, intptr_t id) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(ref, id, &text), 1) << id;
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }
  // Release managers and bookmarks before calling this, since the document is closed in between.
  // The story is found again by its old name, which therefore has to survive the save.
  void SaveAndReopen() {
    SaveCloseAndOpen("scx-bookmarks");
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }

  // Kept for selecting the story again after a reopen, and used by one test as a name that belongs
  // to no marker.
  std::string storyName_;
};

// Follows one marker from placing to reopening. Several bookmarks may share it, and their names,
// order, options and marker name must read the same after the save as before.
TEST_F(BookmarkHostTest, AddsListsTranslatesAndKeepsBookmarksAcrossASave) {
  const std::string marker = PlaceMarker();
  ASSERT_FALSE(marker.empty());
  // The cursor ends after the marker's elements.
  EXPECT_EQ(NextWord(), "world");
  SCXREF manager = SCXSelect(doc_, kApiBookmarks);
  ASSERT_NE(manager, nullptr);
  char* proposed = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn(manager, kPropose, &proposed), 1);
  EXPECT_STREQ(proposed, "DDE_BookMark1");
  SCXFreeString(proposed);

  ASSERT_EQ(Add(manager, "Intro", marker), 1);
  EXPECT_EQ(List(manager, kApiBookmark), (std::vector<std::string>{"Intro"}));
  EXPECT_EQ(List(manager, kApiMarkerName), (std::vector<std::string>{marker}));
  EXPECT_EQ(Translate(manager, kApiBookmark, marker), "Intro");
  EXPECT_EQ(Translate(manager, kApiMarkerName, "Intro"), marker);
  // "Intro" is taken, so this one becomes "Intro1". The next call asks for "Intro1", taken by now,
  // and gets "Intro2", not "Intro11". The list runs from the newest to the oldest.
  ASSERT_EQ(Add(manager, "Intro", marker), 1);
  ASSERT_EQ(Add(manager, "Intro1", marker), 1);
  EXPECT_EQ(List(manager, kApiBookmark), (std::vector<std::string>{"Intro2", "Intro1", "Intro"}));

  SCXREF bookmark = SCXSelect1(manager, kApiBookmark, Text("Intro"), SCX_TYPE_TEXT);
  ASSERT_NE(bookmark, nullptr);
  // Setting this one property turns on the first option as well, as the two reads below show.
  ASSERT_EQ(SCXSetProperty(bookmark, kPropBothOptions, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Flag(bookmark, kPropFirstOption), 1);
  EXPECT_EQ(Flag(bookmark, kPropBothOptions), 1);
  EXPECT_EQ(TextProperty(bookmark, kPropName), "Intro");
  EXPECT_EQ(TextProperty(bookmark, kPropMarkerName), marker);
  EXPECT_EQ(Flag(bookmark, kPropTransient), 0);
  SCXRelease(bookmark);

  // From the story start the marker brings the cursor back before "world".
  Move(kBackward, kUnitStory, 1);
  EXPECT_EQ(SCXPrimitive1(story_, kToMarker, Text(marker), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(NextWord(), "world");
  // An unknown marker name answers 0.
  EXPECT_EQ(SCXPrimitive1(story_, kToMarker, Text("nope"), SCX_TYPE_TEXT), 0);

  // A bookmark whose marker is nowhere is added and never listed.
  ASSERT_EQ(Add(manager, "Ghost", "nope"), 1);
  EXPECT_EQ(List(manager, kApiBookmark).size(), 3u);
  EXPECT_EQ(Translate(manager, kApiMarkerName, "Ghost"), "<none>");
  SCXRelease(manager);

  // The manager was released just above and is selected anew from the reopened document.
  SaveAndReopen();
  manager = SCXSelect(doc_, kApiBookmarks);
  ASSERT_NE(manager, nullptr);
  // The three listed names return in the same order, and "Ghost" stays unlisted.
  EXPECT_EQ(List(manager, kApiBookmark), (std::vector<std::string>{"Intro2", "Intro1", "Intro"}));
  bookmark = SCXSelect1(manager, kApiBookmark, Text("Intro"), SCX_TYPE_TEXT);
  ASSERT_NE(bookmark, nullptr);
  EXPECT_EQ(Flag(bookmark, kPropFirstOption), 1);
  EXPECT_EQ(Flag(bookmark, kPropBothOptions), 1);
  EXPECT_EQ(Flag(bookmark, kPropTransient), 0);
  EXPECT_EQ(TextProperty(bookmark, kPropMarkerName), marker);
  SCXRelease(bookmark);
  // The marker itself was saved too, at its place in the text and not just as a name in the
  // bookmark.
  EXPECT_EQ(SCXPrimitive1(story_, kToMarker, Text(marker), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(NextWord(), "world");
  SCXRelease(manager);
}

// Removal goes by marker name. It takes the bookmark off the list and the marker out of the story,
// while the other pair stays usable.
TEST_F(BookmarkHostTest, RemovingTakesTheBookmarkAndItsMarker) {
  const std::string first = PlaceMarker();
  // Moves past "world" so that the second marker stands at another place than the first.
  Move(kForward, kUnitWord, 1);
  char* name = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(story_, kStoryMarker, &name, kApiBookmark, SCX_TYPE_SHORT), 1);
  const std::string second = name;
  SCXFreeString(name);
  SCXREF manager = SCXSelect(doc_, kApiBookmarks);
  ASSERT_NE(manager, nullptr);
  // Removing from an empty list fails; an unknown marker name is no fault.
  EXPECT_EQ(SCXPrimitive1(manager, kRemove, Text("nope"), SCX_TYPE_TEXT), 0);
  ASSERT_EQ(Add(manager, "One", first), 1);
  ASSERT_EQ(Add(manager, "Two", second), 1);
  // With bookmarks in the list the same unknown name answers 1, and the list below shows that
  // nothing was removed.
  EXPECT_EQ(SCXPrimitive1(manager, kRemove, Text("nope"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List(manager, kApiBookmark), (std::vector<std::string>{"Two", "One"}));
  // The second marker belongs to "Two", so "One" is what remains.
  EXPECT_EQ(SCXPrimitive1(manager, kRemove, Text(second), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List(manager, kApiBookmark), (std::vector<std::string>{"One"}));
  // Its marker left with it: the cursor cannot go there any more.
  EXPECT_EQ(SCXPrimitive1(story_, kToMarker, Text(second), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive1(story_, kToMarker, Text(first), SCX_TYPE_TEXT), 1);
  // Another mode makes no marker.
  name = nullptr;
  EXPECT_EQ(SCXPrimitiveWithComplexReturn3(story_, kStoryMarker, &name, kApiBookmark, SCX_TYPE_SHORT, Text(""),
                                           SCX_TYPE_TEXT, 231, SCX_TYPE_SHORT),
            0);
  SCXFreeString(name);
  SCXRelease(manager);
}

// A marker works only from the story that holds it, and a bookmark is listed only if its name
// leads to a marker. Both refusals must leave the first story's marker where it was.
TEST_F(BookmarkHostTest, MarkersOfAnotherStoryOrOfNoMarkerAreRefused) {
  const std::string marker = PlaceMarker();
  char* name = nullptr;
  // A second story from the same foundry, so the two differ only in which one holds the marker.
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
  const std::string otherName = name;
  SCXFreeString(name);
  SCXREF other = SCXSelect1(foundry_, kApiStory, Text(otherName), SCX_TYPE_TEXT);
  ASSERT_NE(other, nullptr);
  ASSERT_EQ(SCXPrimitive3(other, kInsertText, Text("xyz"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  // Moving a marker of the first story from the second is refused.
  for (intptr_t mode : {231, 409}) {
    name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn3(other, kStoryMarker, &name, kApiBookmark, SCX_TYPE_SHORT, Text(marker),
                                             SCX_TYPE_TEXT, mode, SCX_TYPE_SHORT),
              0)
        << mode;
    SCXFreeString(name);
  }
  EXPECT_EQ(SCXPrimitive1(other, kToMarker, Text(marker), SCX_TYPE_TEXT), 0);
  // The first story still reaches its marker before "world", so the refused calls did not move it.
  EXPECT_EQ(SCXPrimitive1(story_, kToMarker, Text(marker), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(NextWord(), "world");
  SCXRelease(other);
  // A story's name finds an object, but no marker: the bookmark gets none.
  SCXREF manager = SCXSelect(foundry_, kApiBookmarks);
  ASSERT_NE(manager, nullptr);
  // The add answers 1 even though the name is a story's; only the empty list and the failed
  // translation show that no marker was attached.
  ASSERT_EQ(Add(manager, "Story", storyName_), 1);
  EXPECT_EQ(List(manager, kApiBookmark), std::vector<std::string>{});
  EXPECT_EQ(Translate(manager, kApiMarkerName, "Story"), "<none>");
  // The name is taken now, for the next bookmark too.
  ASSERT_EQ(Add(manager, "Story", marker), 1);
  EXPECT_EQ(List(manager, kApiBookmark), (std::vector<std::string>{"Story1"}));
  SCXRelease(manager);
}

}  // namespace
