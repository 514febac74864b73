// Revisions, story markers and paragraph named properties as a host works
// them through a story: marked text accepted and rejected, markers made and
// moved at the cursor and the cursor located against them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

// Drives one story through the SCX C API as a host would and compares the text, flags and marker
// positions that come back. A story is created and selected by its name before a test body runs;
// the tests then type, move the cursor and send numbered operations to it. The helpers turn status
// codes and returned C strings into plain values, with sentinels that keep a failed call apart
// from an empty or zero answer. The cursor is shared state: typing, the flag reads and several
// operations depend on where the last move left it, so the order of steps inside a test matters.
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiBookmark = 309;
constexpr intptr_t kApiPlainMarker = 474;
constexpr intptr_t kApiMarker = 317;

constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kUnitWord = 38;
constexpr intptr_t kUnitChar = 39;

constexpr intptr_t kForward = 38;
constexpr intptr_t kBackward = 39;
constexpr intptr_t kReadUnit = 24;
constexpr intptr_t kAccept = 66;
constexpr intptr_t kReject = 67;
constexpr intptr_t kMarkerAround = 110;
constexpr intptr_t kMarkerAtCursor = 127;
constexpr intptr_t kLocateMarker = 215;
constexpr intptr_t kGetNamed = 95;
constexpr intptr_t kSetNamed = 96;
constexpr intptr_t kListNamed = 98;
constexpr intptr_t kRemoveNamed = 146;
constexpr intptr_t kHasNamed = 278;
constexpr intptr_t kFoundryList = 32;

constexpr intptr_t kPropMainView = 408;
constexpr intptr_t kPropRevisionFlag = 511;
constexpr intptr_t kDocPropViewRevisions = 196;
constexpr intptr_t kDocPropLocked = 520;

constexpr intptr_t kModeStart = 231;
constexpr intptr_t kModeEnd = 409;

class StoryRevisionsHostTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override { StartWithStory(true); }
  // The engine must be running before the foundry can be asked for a new story. The returned name
  // is copied into storyName_ before the C string is freed, because SelectStory needs it again
  // after a document is reopened. A fatal failure in here during SetUp makes gtest skip the test
  // body.
  void StartWithStory(bool adopt) {
    StartEngine(adopt);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    storyName_ = name;
    SCXFreeString(name);
    SelectStory();
  }
  void SelectStory() {
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  std::string Read(intptr_t unit) {
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, kReadUnit, &text, unit, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  // Has a side effect: the cursor ends up at the start of the story, so a test that types
  // afterwards must first move forward again. It reads one paragraph, which is the whole story for
  // the single-paragraph texts used here.
  std::string StoryText() {
    Move(kBackward, kUnitStory);
    return Read(kUnitParagraph);
  }
  // Starting from -1 keeps a failed read from passing for a flag value of 0 or 1.
  int16_t Short(SCXREF ref, intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  }
  // Runs handled, or -1 when the primitive failed.
  int32_t Review(intptr_t operation, intptr_t whole, const char* editor = nullptr) {
    int32_t runs = -1;
    // The choice is made on the pointer, not on the text: a null editor sends the one-argument
    // form, while "" still sends the two-argument form with an empty name. For whole, 1 covers the
    // story and 0 the run at the cursor.
    int32_t done = editor ? SCXPrimitiveWithReturn2(story_, operation, &runs, SCX_TYPE_LONG, whole, SCX_TYPE_SHORT,
                                                    Text(editor), SCX_TYPE_TEXT)
                          : SCXPrimitiveWithReturn1(story_, operation, &runs, SCX_TYPE_LONG, whole, SCX_TYPE_SHORT);
    return done == 1 ? runs : -1;
  }
  // Without a name this makes a marker at the cursor and returns its new name; mode is then not
  // sent. With a name, mode says which end of that marker moves to the cursor, and the same name
  // comes back. An empty name still takes the three-argument form.
  std::string Marker(intptr_t type, const char* name = nullptr, intptr_t mode = 0) {
    char* out = nullptr;
    int32_t done = name ? SCXPrimitiveWithComplexReturn3(story_, kStoryMarker, &out, type, SCX_TYPE_SHORT, Text(name),
                                                         SCX_TYPE_TEXT, mode, SCX_TYPE_SHORT)
                        : SCXPrimitiveWithComplexReturn1(story_, kStoryMarker, &out, type, SCX_TYPE_SHORT);
    std::string result = done == 1 && out ? out : "<none>";
    SCXFreeString(out);
    return result;
  }
  std::string StringResult(intptr_t operation, intptr_t value, intptr_t type) {
    char* out = nullptr;
    int32_t done = SCXPrimitiveWithComplexReturn1(story_, operation, &out, value, type);
    std::string result = done == 1 && out ? out : "<none>";
    SCXFreeString(out);
    return result;
  }
  int16_t ShortResult(intptr_t operation, const std::string& name) {
    // Locating a marker answers -1, 0 or 1, so failure needs a value outside that range.
    int16_t value = -99;
    if (SCXPrimitiveWithReturn1(story_, operation, &value, SCX_TYPE_SHORT, Text(name), SCX_TYPE_TEXT) != 1) return -99;
    return value;
  }
  std::vector<std::string> Markers() {
    char** names = nullptr;
    // The count goes in as 64 and comes back as the number of names, which then bounds both the
    // copy and the free.
    int16_t count = 64;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(foundry_, kFoundryList, &names, &count, kApiMarker, SCX_TYPE_SHORT),
              1);
    std::vector<std::string> out(names, names + count);
    SCXFreeStringList(names, count);
    return out;
  }

  std::string storyName_;
};

TEST_F(StoryRevisionsHostTest, RevisionsAreAcceptedAndRejectedAndKept) {
  // Typed before revisions are switched on, so this text carries no mark and must survive the
  // rejection below.
  Type("abc");
  // The document's main view records revisions; the story types through it.
  ASSERT_EQ(SCXSetProperty(doc_, kDocPropViewRevisions, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(story_, kPropMainView, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(Short(story_, kPropMainView), 1);
  Type("XY");
  // The revision flag is read at the cursor, so the cursor steps back into the text just typed.
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 1);
  // The whole story: one run, and the cursor at the start.
  EXPECT_EQ(Review(kReject, 1), 1);
  // Reading a word without moving first also shows that the review left the cursor at the start.
  EXPECT_EQ(Read(kUnitWord), "abc");
  EXPECT_EQ(StoryText(), "abc");

  // At the cursor: the run around it.
  Move(kForward, kUnitStory);
  Type("XY");
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Review(kAccept, 0), 1);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 0);
  EXPECT_EQ(StoryText(), "abcXY");

  // A name of no editor handles nothing.
  Move(kForward, kUnitStory);
  Type("Z");
  // The call itself succeeds and reports 0 runs, unlike the -1 for a locked document further down.
  EXPECT_EQ(Review(kAccept, 1, "Nobody"), 0);
  Move(kForward, kUnitStory);
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 1);
  // A locked document changes nothing; no argument answers 0.
  ASSERT_EQ(SCXSetProperty(doc_, kDocPropLocked, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Review(kAccept, 1), -1);
  ASSERT_EQ(SCXSetProperty(doc_, kDocPropLocked, 0, SCX_TYPE_SHORT), 1);
  int32_t runs = -1;
  EXPECT_EQ(SCXPrimitiveWithReturn(story_, kAccept, &runs, SCX_TYPE_LONG), 0);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 1);

  // The "Z" is still marked at this point, so the reopened document must bring the mark back. The
  // story has to be selected anew by name before it is used.
  SaveCloseAndOpen("scx-revisions");
  SelectStory();
  Move(kForward, kUnitStory);
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 1);
  // An empty editor name still finds the run, where "Nobody" found none.
  EXPECT_EQ(Review(kAccept, 1, ""), 1);
  Move(kForward, kUnitStory);
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 0);
  EXPECT_EQ(StoryText(), "abcXYZ");
}

// A request on the document makes the story object anew when the story is
// next asked: the view it was given must still be the one it types through.
TEST_F(StoryRevisionsHostTest, TheMainViewOutlivesARequestOnTheDocument) {
  Type("abc");
  // Here the story takes the main view first and the document is changed afterwards, the reverse
  // of the order in the previous test.
  ASSERT_EQ(SCXSetProperty(story_, kPropMainView, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(doc_, kDocPropViewRevisions, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(story_, kPropMainView), 1);
  Type("XY");
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 1);

  // Given up, the view stays given up.
  ASSERT_EQ(SCXSetProperty(story_, kPropMainView, 0, SCX_TYPE_SHORT), 1);
  // The document goes on recording in its main view; it is the story that no longer types through
  // it, so "Q" comes out unmarked.
  EXPECT_EQ(Short(doc_, kDocPropViewRevisions), 1);
  EXPECT_EQ(Short(story_, kPropMainView), 0);
  Move(kForward, kUnitStory);
  Type("Q");
  Move(kBackward, kUnitChar);
  EXPECT_EQ(Short(story_, kPropRevisionFlag), 0);
}

TEST_F(StoryRevisionsHostTest, AMarkersRangeIsReviewedForEveryEditor) {
  ASSERT_EQ(SCXSetProperty(doc_, kDocPropViewRevisions, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(story_, kPropMainView, 1, SCX_TYPE_SHORT), 1);
  Type("ab");
  // Accepting "ab" turns it into plain text, which leaves "Q" as the one marked run later on.
  EXPECT_EQ(Review(kAccept, 1), 1);
  Move(kForward, kUnitStory);
  const std::string marker = Marker(kApiPlainMarker);
  Type("Q");
  // The marker spans "Q".
  Move(kBackward, kUnitChar);
  // The marker was made before "Q" was typed. Its start is set with the cursor in front of "Q" and
  // its end with the cursor behind it.
  EXPECT_EQ(Marker(kApiPlainMarker, marker.c_str(), kModeStart), marker);
  Move(kForward, kUnitChar);
  EXPECT_EQ(Marker(kApiPlainMarker, marker.c_str(), kModeEnd), marker);
  // Away from the cursor: only the marker's range names the run.
  Move(kBackward, kUnitStory);
  int32_t runs = -1;
  // With whole at 0 and the cursor at the start, next to plain "ab", the one run handled must come
  // from the marker's range.
  ASSERT_EQ(SCXPrimitiveWithReturn3(story_, kReject, &runs, SCX_TYPE_LONG, 0, SCX_TYPE_SHORT, Text(""), SCX_TYPE_TEXT,
                                    Text(marker), SCX_TYPE_TEXT),
            1);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(StoryText(), "ab");
  // A marker that is not found handles nothing.
  ASSERT_EQ(SCXPrimitiveWithReturn3(story_, kAccept, &runs, SCX_TYPE_LONG, 1, SCX_TYPE_SHORT, Text(""), SCX_TYPE_TEXT,
                                    Text("nope"), SCX_TYPE_TEXT),
            1);
  // Whole was 1 here, so an unknown marker name does not fall back to the whole story. The
  // variable held 1 from the previous call, so 0 is a fresh answer.
  EXPECT_EQ(runs, 0);
}

TEST_F(StoryRevisionsHostTest, MarkersAreMadeMovedAndLocated) {
  Type("Hello world");
  Move(kBackward, kUnitWord);
  const std::string before = StoryText();
  // StoryText left the cursor at the start; one word forward puts it back in front of "world",
  // where the bookmark is made.
  Move(kForward, kUnitWord);
  const std::string bookmark = Marker(kApiBookmark);
  // One leading byte of value 1 and twelve hexadecimal digits make 13.
  ASSERT_EQ(bookmark.size(), 13u);
  EXPECT_EQ(bookmark[0], '\x01');
  for (size_t i = 1; i < bookmark.size(); ++i) EXPECT_TRUE(isxdigit(static_cast<unsigned char>(bookmark[i]))) << i;
  EXPECT_EQ(StoryText(), before);

  Move(kForward, kUnitStory);
  // Moving the end to the end of the story stretches the bookmark over "world". The next check
  // shows that a cursor exactly at that end already counts as after it (1), not inside (0).
  EXPECT_EQ(Marker(kApiBookmark, bookmark.c_str(), kModeEnd), bookmark);
  EXPECT_EQ(ShortResult(kLocateMarker, bookmark), 1);
  // Inside "world".
  Move(kBackward, kUnitStory);
  Move(kForward, kUnitWord);
  Move(kForward, kUnitChar);
  EXPECT_EQ(StringResult(kMarkerAround, kApiBookmark, SCX_TYPE_SHORT), bookmark);
  EXPECT_EQ(ShortResult(kLocateMarker, bookmark), 0);
  EXPECT_EQ(ShortResult(kMarkerAtCursor, bookmark), 0);
  Move(kBackward, kUnitStory);
  EXPECT_EQ(ShortResult(kLocateMarker, bookmark), -1);
  EXPECT_EQ(StringResult(kMarkerAround, kApiBookmark, SCX_TYPE_SHORT), "");
  Move(kForward, kUnitStory);
  EXPECT_EQ(ShortResult(kLocateMarker, bookmark), 1);

  const std::string plain = Marker(kApiPlainMarker);
  ASSERT_NE(plain, "<none>");
  // A marker just made sits at the cursor, so the answer is 1; inside the wider bookmark above it
  // was 0.
  EXPECT_EQ(ShortResult(kMarkerAtCursor, plain), 1);
  EXPECT_EQ(ShortResult(kMarkerAtCursor, ""), -99);
  EXPECT_EQ(ShortResult(kLocateMarker, "nope"), -99);

  // Without a name only the range mode makes a marker.
  const std::vector<std::string> listed = Markers();
  EXPECT_EQ(Marker(kApiBookmark, "", 5), "<none>");
  // Comparing the lists from before and after shows that the refused call left no marker behind.
  EXPECT_EQ(Markers(), listed);
  EXPECT_EQ(StoryText(), "Hello world");
}

TEST_F(StoryRevisionsHostTest, NamedPropertiesOfTheCursorsParagraph) {
  Type("text");
  ASSERT_EQ(SCXPrimitive2(story_, kSetNamed, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StringResult(kGetNamed, Text("k"), SCX_TYPE_TEXT), "v");
  char** names = nullptr;
  int16_t count = 16;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList(story_, kListNamed, &names, &count), 1);
  EXPECT_EQ(std::vector<std::string>(names, names + count), std::vector<std::string>{"k"});
  SCXFreeStringList(names, count);
  EXPECT_EQ(ShortResult(kHasNamed, "k"), 1);
  ASSERT_EQ(SCXPrimitive1(story_, kRemoveNamed, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(ShortResult(kHasNamed, "k"), 0);
  // After removal, asking for the value still succeeds and gives an empty string, so kHasNamed is
  // the call that tells a missing property from an empty one.
  EXPECT_EQ(StringResult(kGetNamed, Text("k"), SCX_TYPE_TEXT), "");
}

// A document no stack adopted: its foundry belongs to no document, and the
// story's paragraph must still release what it holds when it goes (the
// leak check at exit sees the entry otherwise).
class UnadoptedStoryHostTest : public StoryRevisionsHostTest {
 protected:
  void SetUp() override { StartWithStory(false); }
};

TEST_F(UnadoptedStoryHostTest, NamedPropertiesOfAParagraphGoWithIt) {
  Type("text");
  // The property is still set when the test ends, so freeing it falls to the paragraph's own
  // release.
  ASSERT_EQ(SCXPrimitive2(story_, kSetNamed, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StringResult(kGetNamed, Text("k"), SCX_TYPE_TEXT), "v");
  EXPECT_EQ(ShortResult(kHasNamed, "k"), 1);
}

}  // namespace
