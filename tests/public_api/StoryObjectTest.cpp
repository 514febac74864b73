// A story as a host edits it: made through the document's foundry, typed
// into in every encoding, moved through, deleted from and read back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiFoundry = 84;

constexpr intptr_t kApiStory = 18;

// Motion units.
constexpr intptr_t kUnitRecord = 10;
constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kUnitWord = 38;
constexpr intptr_t kUnitChar = 39;

// Primitives.
constexpr intptr_t kInsertText = 5;
constexpr intptr_t kSplit = 35;
constexpr intptr_t kForward = 38;
constexpr intptr_t kBackward = 39;
constexpr intptr_t kBackspace = 63;
constexpr intptr_t kReadUnit = 24;
constexpr intptr_t kDescribeUnit = 61;
constexpr intptr_t kApiText = 303;
constexpr intptr_t kCounts = 134;
constexpr intptr_t kBreak = 59;
constexpr intptr_t kReplaceUnit = 60;

// Break kinds of primitive 59.
constexpr intptr_t kSoftHyphen = 38;
constexpr intptr_t kColumnBreak = 43;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class StoryObjectTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
    int32_t identity = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    ASSERT_NE(identity, 0);
    foundry_ = SCXSelect(doc_, kApiFoundry);
    ASSERT_NE(foundry_, nullptr);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    ASSERT_NE(name, nullptr);
    name_ = name;
    SCXFreeString(name);
    story_ = SCXSelect1(foundry_, kApiStory, Text(name_.c_str()), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }

  // A further story of the document, which the test edits from now on.
  void NewStory() {
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    ASSERT_NE(name, nullptr);
    SCXRelease(story_);
    story_ = SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
    ASSERT_NE(story_, nullptr);
  }
  void Type(const char* text, intptr_t encoding = 1) {
    ASSERT_EQ(
        SCXPrimitive3(story_, kInsertText, Text(text), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, encoding, SCX_TYPE_SHORT), 1);
  }
  int16_t Move(intptr_t operation, intptr_t unit, intptr_t count = 1) {
    int16_t moved = -1;
    EXPECT_EQ(
        SCXPrimitiveWithReturn2(story_, operation, &moved, SCX_TYPE_SHORT, unit, SCX_TYPE_SHORT, count, SCX_TYPE_SHORT),
        1);
    return moved;
  }
  std::string ReadUnit(intptr_t unit, intptr_t advance, intptr_t operation = kReadUnit) {
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, operation, &text, unit, SCX_TYPE_SHORT, advance, SCX_TYPE_SHORT),
              1);
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  // Saves the document, closes it, opens it again and selects the story
  // anew.
  void SaveAndReopen() {
    SaveCloseAndOpen("scx-story");
    story_ = SCXSelect1(foundry_, kApiStory, Text(name_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  std::string name_;
};

TEST_F(StoryObjectTest, ANewStoryHasAnObjectIdName) {
  ASSERT_EQ(name_.size(), 13u);
  EXPECT_EQ(name_[0], '\x01');
  for (size_t i = 1; i < name_.size(); ++i) {
    EXPECT_TRUE((name_[i] >= '0' && name_[i] <= '9') || (name_[i] >= 'a' && name_[i] <= 'f')) << i;
  }
  // The story's own name selects the story again; another name fails.
  SCXREF same = SCXSelect1(story_, kApiStory, Text(name_.c_str()), SCX_TYPE_TEXT);
  EXPECT_NE(same, nullptr);
  SCXRelease(same);
  SCXREF content = SCXSelect1(story_, 478, Text(name_.c_str()), SCX_TYPE_TEXT);
  EXPECT_NE(content, nullptr);
  SCXRelease(content);
  EXPECT_EQ(SCXSelect1(story_, kApiStory, Text("other"), SCX_TYPE_TEXT), nullptr);
  EXPECT_EQ(SCXSelect1(foundry_, kApiStory, Text("other"), SCX_TYPE_TEXT), nullptr);
}

// The road through one story: typing, moving, deleting, every encoding,
// then counting and reading back.
TEST_F(StoryObjectTest, TypesMovesDeletesAndReadsBack) {
  Type("Hello world");
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0), "Hello world");
  EXPECT_EQ(Move(kForward, kUnitChar), 0);
  EXPECT_EQ(Move(kBackward, kUnitWord), 1);
  Type("big ");
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0), "Hello big world");
  Move(kBackward, kUnitStory);
  Move(kForward, kUnitWord);
  Move(kForward, kUnitChar, 3);
  ASSERT_EQ(SCXPrimitive1(story_, kBackspace, 3, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0), "Hello  world");

  Move(kForward, kUnitStory);
  ASSERT_EQ(SCXPrimitive(story_, kSplit), 1);
  Type("abc", 1);
  Type("\x82\xA0\x82\xA2", 2);
  Type("\xB1\xB2", 3);
  Type("\x42\x30\x44\x30", 0);
  Type("\xAC\x20", 4);
  Type("\xE9", 5);
  Move(kBackward, kUnitParagraph);
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0), "abc\x82\xA0\x82\xA2\xB1\xB2\x42\x30\x44\x30\x80\xE9");
  std::vector<std::string> kinds;
  for (int i = 0; i < 6; ++i) kinds.push_back(ReadUnit(kUnitRecord, 1, kDescribeUnit));
  EXPECT_EQ(kinds, (std::vector<std::string>{"Text", "Kanji", "HKatakana", "Unicode", "Text", "EOP"}));

  int32_t count = 0;
  ASSERT_EQ(
      SCXPrimitiveWithReturn2(story_, kCounts, &count, SCX_TYPE_LONG, 18, SCX_TYPE_SHORT, kUnitChar, SCX_TYPE_SHORT),
      1);
  EXPECT_EQ(count, 23);
  ASSERT_EQ(
      SCXPrimitiveWithReturn2(story_, kCounts, &count, SCX_TYPE_LONG, 18, SCX_TYPE_SHORT, kUnitWord, SCX_TYPE_SHORT),
      1);
  EXPECT_EQ(count, 3);

  Move(kBackward, kUnitStory);
  char* text = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(story_, kApiText, &text, 1000, SCX_TYPE_LONG), 1);
  ASSERT_NE(text, nullptr);
  const char expected[] = {0x48, 0, 0x65, 0, 0x6C, 0, 0x6C, 0, 0x6F, 0};
  EXPECT_EQ(std::string(text, sizeof expected), std::string(expected, sizeof expected));
  SCXFreeString(text);
}

// 16-bit text going in ends at its first zero byte; its terminating zero is
// the high byte of its last character, so a character below U+0100 can come
// last. Each row types into a fresh story and reads its 16-bit text back.
TEST(StoryObjectSixteenBitTest, TextMayEndInACharacterBelowU0100) {
  struct Case {
    const char* typed;
    intptr_t encoding;
    std::u16string expected;
  };
  const Case cases[] = {
      {"\xE9", 0, u"\u00E9"},                    // one Latin-1 character alone
      {"\x42\x30\x61", 0, u"\u3042a"},           // a character, then ASCII last
      {"\x42\x30\x44\x30", 0, u"\u3042\u3044"},  // an even text loses the extra byte
      {"\xE9", 4, u"\u00E9"},                    // converted to the system code page
      {"\xE9", 1, u"\u00E9"},                    // 8-bit text takes no extra byte
  };
  for (const Case& c : cases) {
    ASSERT_EQ(SCXInitialize(), 1);
    SCXREF root = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root, 21), 1);
    SCXREF doc = SCXSelect(root, kApiDocument);
    SCXREF foundry = SCXSelect(doc, kApiFoundry);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    SCXREF story = SCXSelect1(foundry, kApiStory, Text(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
    ASSERT_EQ(
        SCXPrimitive3(story, kInsertText, Text(c.typed), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, c.encoding, SCX_TYPE_SHORT),
        1);
    SCXPrimitive2(story, kBackward, kUnitStory, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
    char* wide = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(story, kApiText, &wide, 1000, SCX_TYPE_LONG), 1);
    ASSERT_NE(wide, nullptr);
    std::u16string text;
    for (size_t i = 0; wide[i] || wide[i + 1]; i += 2) {
      text += static_cast<char16_t>(static_cast<unsigned char>(wide[i]) | static_cast<unsigned char>(wide[i + 1]) << 8);
    }
    SCXFreeString(wide);
    // The story's paragraph end follows the text.
    EXPECT_EQ(text, c.expected + u"\n") << c.typed << " encoding " << c.encoding;
    SCXRelease(story);
    SCXRelease(foundry);
    SCXRelease(doc);
    SCXRelease(root);
    SCXTerminate();
  }
}

TEST_F(StoryObjectTest, ReadingAWordWithAdvanceMovesToTheNext) {
  Type("ab cd");
  // Unit 38 answers the word count first, unit 39 the character count.
  int32_t count = 0;
  ASSERT_EQ(
      SCXPrimitiveWithReturn2(story_, kCounts, &count, SCX_TYPE_LONG, 18, SCX_TYPE_SHORT, kUnitWord, SCX_TYPE_SHORT),
      1);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(SCXPrimitiveWithReturn1(story_, kCounts, &count, SCX_TYPE_LONG, 18, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(SCXPrimitiveWithReturn1(story_, kCounts, &count, SCX_TYPE_LONG, 19, SCX_TYPE_SHORT), 0);
  Move(kBackward, kUnitStory);
  EXPECT_EQ(ReadUnit(kUnitWord, 1), "ab");
  EXPECT_EQ(ReadUnit(kUnitWord, 0), "cd");
  // Without the advance argument nothing is read.
  char* none = nullptr;
  EXPECT_EQ(SCXPrimitiveWithComplexReturn1(story_, kReadUnit, &none, kUnitWord, SCX_TYPE_SHORT), 0);
}

// Unit 36 moves and reads by sentences, unit 300 by space-separated words.
TEST_F(StoryObjectTest, SentencesAndSpaceSeparatedWords) {
  Type("One, two. Three");
  Move(kBackward, kUnitStory);
  EXPECT_EQ(ReadUnit(36, 1), "One, two. ");
  EXPECT_EQ(ReadUnit(kUnitWord, 0), "Three");
  Move(kBackward, kUnitStory);
  EXPECT_EQ(Move(kForward, 300), 1);
  EXPECT_EQ(ReadUnit(kUnitWord, 0), "two");
  EXPECT_EQ(Move(kBackward, 300), 1);
  EXPECT_EQ(ReadUnit(kUnitWord, 0), "One");
  EXPECT_EQ(Move(kForward, 36), 1);
  EXPECT_EQ(ReadUnit(kUnitWord, 0), "Three");
}

TEST_F(StoryObjectTest, MovesStopAtTheStoryEdges) {
  EXPECT_EQ(Move(kForward, kUnitChar), 0);
  EXPECT_EQ(Move(kBackward, kUnitChar), 0);
  Type("a");
  EXPECT_EQ(Move(kBackward, kUnitChar), 1);
  EXPECT_EQ(Move(kBackward, kUnitChar), 0);
  EXPECT_EQ(Move(kForward, kUnitParagraph), 1);
  EXPECT_EQ(Move(kForward, kUnitParagraph), 0);
  // Unit and count are both required.
  EXPECT_EQ(SCXPrimitive1(story_, kForward, kUnitChar, SCX_TYPE_SHORT), 0);
}

TEST_F(StoryObjectTest, TheFoundryListsItsStories) {
  char* second = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &second, kApiStory, SCX_TYPE_SHORT), 1);
  std::string secondName = second;
  SCXFreeString(second);
  char** names = nullptr;
  int16_t count = 16;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList1(foundry_, 32, &names, &count, kApiStory, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(std::vector<std::string>(names, names + count), (std::vector<std::string>{name_, secondName}));
  SCXFreeStringList(names, count);
}

// The content base answers what the story does not; the two switches are
// the story's own, and a story takes no set of them.
TEST_F(StoryObjectTest, PropertiesFallToTheContentBase) {
  int16_t value = -1;
  ASSERT_EQ(SCXGetProperty(story_, 253, &value, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(value, 1);
  for (intptr_t property : {684, 685}) {
    ASSERT_EQ(SCXGetProperty(story_, property, &value, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(SCXSetProperty(story_, property, 1, SCX_TYPE_SHORT), 0);
    ASSERT_EQ(SCXGetProperty(story_, property, &value, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(value, 0);
  }
}

// A text its paragraph has no room for (61,440 bytes a paragraph) is
// refused whole: the primitive answers 0 with the error code, and the story
// keeps what it held, with no paragraph split after it.
TEST_F(StoryObjectTest, TextBeyondTheParagraphsRoomIsRefusedWhole) {
  auto characters = [this] {
    int32_t count = -1;
    EXPECT_EQ(
        SCXPrimitiveWithReturn2(story_, kCounts, &count, SCX_TYPE_LONG, 18, SCX_TYPE_SHORT, kUnitChar, SCX_TYPE_SHORT),
        1);
    return count;
  };
  // Paragraph steps from the story's start until a step no longer moves.
  auto paragraphs = [this] {
    Move(kBackward, kUnitStory);
    int32_t count = 1;
    while (count < 10 && Move(kForward, kUnitParagraph) == 1) ++count;
    Move(kForward, kUnitStory);
    return count;
  };
  const std::string held(61000, 'x');
  const std::string more(1000, 'y');
  const std::string all(63000, 'z');
  struct Case {
    const char* what;
    const std::string* before;  // typed first, when not null
    const std::string* text;
    intptr_t operation;
    intptr_t split;
    intptr_t encoding;
  };
  const Case cases[] = {
      {"a thousand more onto 61,000", &held, &more, kInsertText, 0, 1},
      {"63,000 at once", nullptr, &all, kInsertText, 0, 1},
      {"63,000 with a paragraph end after", nullptr, &all, kInsertText, 1, 1},
      {"63,000 in the system code page", nullptr, &all, kInsertText, 0, 5},
      {"a thousand more in the code page's runs", &held, &more, 16, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case in a story of its own.
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    SCXRelease(story_);
    story_ = SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
    ASSERT_NE(story_, nullptr);
    if (c.before) Type(c.before->c_str());
    const int32_t before = characters();
    ASSERT_EQ(before, c.before ? static_cast<int32_t>(c.before->size()) : 0);
    const int32_t steps = paragraphs();
    const int32_t result = c.operation == kInsertText
                               ? SCXPrimitive3(story_, kInsertText, Text(c.text->c_str()), SCX_TYPE_TEXT, c.split,
                                               SCX_TYPE_SHORT, c.encoding, SCX_TYPE_SHORT)
                               : SCXPrimitive1(story_, c.operation, Text(c.text->c_str()), SCX_TYPE_TEXT);
    EXPECT_EQ(result, 0);
    uint16_t error = 0;
    SCXGetError(story_, &error);
    EXPECT_EQ(error, SCX_ERROR_TEXT_DOES_NOT_FIT);
    EXPECT_EQ(characters(), before);
    EXPECT_EQ(paragraphs(), steps);
    // What fits still goes in, and the error is gone with the next answer.
    Type("ok");
    EXPECT_EQ(characters(), before + 2);
    SCXGetError(story_, &error);
    EXPECT_EQ(error, 0);
  }
}

}  // namespace

namespace {

std::string StringProperty(SCXREF ref, intptr_t property) {
  char* value = nullptr;
  if (SCXGetComplexProperty(ref, property, &value) != 1 || !value) return "<none>";
  std::string result = value;
  SCXFreeString(value);
  return result;
}

int16_t ShortProperty(SCXREF ref, intptr_t property) {
  int16_t value = -1;
  if (SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT) != 1) return -1;
  return value;
}

// What the cursor and the story report, in a new story and after typing.
TEST_F(StoryObjectTest, PropertiesReportTheCursorAndTheStory) {
  struct Case {
    intptr_t property;
    int16_t fresh;
    int16_t typed;
  };
  const Case shorts[] = {
      {341, 1, 0},  // at the story start
      {342, 1, 1},  // at the story end
      {343, 1, 0},  // at the paragraph start
      {344, 1, 1},  // at a paragraph end
      {70, 4, 4},   // the context's reported flags
      {98, 1, 1},   // no local property list
      {695, 0, 1},  // code-page text in the paragraph
      {702, 0, 0},  // no drop-cap frame
      {337, 0, 0},  // content flag 0x40
      {349, 1, 1},  // in the first paragraph
      {350, 1, 1},  // in the last paragraph
      {411, 1, 0},  // the story is empty
      {41, 1, 0},   // empty, or a click-here block only
      {93, 0, 0},   // no local tab rack
      {355, 0, 0},  // no bullet shown as text
      {634, 0, 0},  // no formatting set locally
      {88, 0, 0},   // no deeper paragraph follows
      {444, 0, 0},  // nothing hidden
      {725, 0, 0},
      {479, 1, 1}, {542, 2, 2},
  };
  const struct {
    intptr_t property;
    const char* fresh;
    const char* typed;
  } texts[] = {
      {141, "EOP", "EOP"},
      {109, "Story", "Story"},
      {9, "Default Text", "Default Text"},
      {39, "", ""},
      {126, "", ""},  // no note or section after the cursor
  };
  for (bool typed : {false, true}) {
    if (typed) Type("Hello world");
    for (const Case& c : shorts) EXPECT_EQ(ShortProperty(story_, c.property), typed ? c.typed : c.fresh) << c.property;
    for (const auto& c : texts) EXPECT_EQ(StringProperty(story_, c.property), typed ? c.typed : c.fresh) << c.property;
    // No layout shows the story.
    EXPECT_EQ(StringProperty(story_, 6), "<none>");
  }
  // The paragraph's characters, read from its start.
  int32_t count = -1;
  ASSERT_EQ(SCXGetProperty(story_, 32897, &count, SCX_TYPE_LONG), 1);
  EXPECT_EQ(count, 11);
  EXPECT_EQ(ShortProperty(story_, 341), 1);
  EXPECT_EQ(StringProperty(story_, 141), "Text");
}

// Naming a paragraph style that no style has makes one; naming it again
// finds it, and the paragraph keeps it through a save and an open.
TEST_F(StoryObjectTest, ParagraphStyleByNameIsMadeOnceAndKept) {
  Type("Hello world");
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(SCXSetProperty(story_, 9, Text("Body"), SCX_TYPE_TEXT), 1);
    EXPECT_EQ(StringProperty(story_, 9), "Body");
  }
  // The next paragraph finds the style made for the first: a second style
  // could not have taken the name.
  ASSERT_EQ(SCXPrimitive1(story_, kSplit, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(story_, 9, Text("Default Text"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StringProperty(story_, 9), "Default Text");
  ASSERT_EQ(SCXSetProperty(story_, 9, Text("Body"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StringProperty(story_, 9), "Body");
  // Without its value the set fails.
  EXPECT_EQ(SCXSetProperty(story_, 9, 0, SCX_TYPE_SHORT), 0);

  SaveAndReopen();
  EXPECT_EQ(StringProperty(story_, 9), "Body");
  Move(kBackward, kUnitStory);
  EXPECT_EQ(StringProperty(story_, 9), "Body");
}

// A character style named at the cursor goes with the text typed next,
// also through a save; the empty name takes it away again.
TEST_F(StoryObjectTest, CharacterStyleByNameReachesTypedText) {
  Type("Hello ");
  ASSERT_EQ(SCXSetProperty(story_, 39, Text("Emph"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StringProperty(story_, 39), "Emph");
  Type("world");
  Move(kBackward, kUnitChar);
  EXPECT_EQ(ShortProperty(story_, 711), 4);
  EXPECT_EQ(StringProperty(story_, 39), "Emph");
  Move(kBackward, kUnitStory);
  EXPECT_EQ(ShortProperty(story_, 711), 0);
  EXPECT_EQ(StringProperty(story_, 39), "");
  SaveAndReopen();
  Move(kForward, kUnitStory);
  Move(kBackward, kUnitChar);
  EXPECT_EQ(ShortProperty(story_, 711), 4);
  EXPECT_EQ(StringProperty(story_, 39), "Emph");
  Move(kForward, kUnitStory);
  ASSERT_EQ(SCXSetProperty(story_, 39, Text(""), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(StringProperty(story_, 39), "");
  Type("!");
  Move(kBackward, kUnitChar);
  EXPECT_EQ(ShortProperty(story_, 711), 0);
}

// The switches of the story and of the text store, as a host sets them.
TEST_F(StoryObjectTest, StoryFlagsAndTheParagraphMark) {
  // Content flag 0x40 once set stays.
  ASSERT_EQ(SCXSetProperty(story_, 337, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(story_, 337, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(ShortProperty(story_, 337), 1);
  for (intptr_t value : {1, 0}) {
    ASSERT_EQ(SCXSetProperty(story_, 562, value, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(ShortProperty(story_, 562), value);
  }
  // Typing clears the paragraph mark while the switch is on.
  struct Case {
    intptr_t clearOnEdit;
    int16_t markAfterTyping;
  };
  for (const Case& c : {Case{1, 0}, Case{0, 1}}) {
    ASSERT_EQ(SCXSetProperty(story_, 234, c.clearOnEdit, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(ShortProperty(story_, 234), c.clearOnEdit);
    ASSERT_EQ(SCXSetProperty(story_, 414, 1, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(ShortProperty(story_, 414), 1);
    Type("x");
    EXPECT_EQ(ShortProperty(story_, 414), c.markAfterTyping) << c.clearOnEdit;
  }
  ASSERT_EQ(SCXSetProperty(story_, 234, 1, SCX_TYPE_SHORT), 1);
  // The typing attributes' word is the host's: moving and typing keep it.
  EXPECT_EQ(ShortProperty(story_, 570), 0);
  ASSERT_EQ(SCXSetProperty(story_, 570, 300, SCX_TYPE_SHORT), 1);
  Type("y");
  Move(kBackward, kUnitChar);
  EXPECT_EQ(ShortProperty(story_, 570), 300);
  // A set of a read-only fact is not taken.
  EXPECT_EQ(SCXSetProperty(story_, 341, 1, SCX_TYPE_SHORT), 0);
}

TEST_F(StoryObjectTest, SimpleQueries) {
  struct Case {
    intptr_t operation;
    intptr_t argument;  // -1: none
    int32_t answer;
    int16_t result;
  };
  const Case cases[] = {
      {178, -1, 1, 15},                    // version
      {58, 9, 1, 0},                       // override state of property 9: neither set nor inherited
      {58, 39, 1, 0},   {58, 341, 0, -1},  // an id it does not know
      {65, 7, 0, -1},                      // a unit it does not know
  };
  for (const Case& c : cases) {
    int16_t result = -1;
    int32_t answer = c.argument < 0 ? SCXPrimitiveWithReturn(story_, c.operation, &result, SCX_TYPE_SHORT)
                                    : SCXPrimitiveWithReturn1(story_, c.operation, &result, SCX_TYPE_SHORT, c.argument,
                                                              SCX_TYPE_SHORT);
    EXPECT_EQ(answer, c.answer) << c.operation << " " << c.argument;
    if (c.answer) { EXPECT_EQ(result, c.result) << c.operation << " " << c.argument; }
  }
}

// Unit 39 gives the typing attributes a font whose every field is
// inherited, which the next text carries; unit 35 does so too and also
// takes the paragraph's own values back to inherited.
TEST_F(StoryObjectTest, FormattingReturnsToInherited) {
  for (intptr_t unit : {39, 35}) {
    // Each unit in a story of its own.
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    SCXRelease(story_);
    story_ = SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT);
    SCXFreeString(name);
    ASSERT_NE(story_, nullptr);
    Type("a");
    Move(kBackward, kUnitChar);
    EXPECT_EQ(ShortProperty(story_, 711) & 1, 0) << unit;
    Move(kForward, kUnitChar);
    ASSERT_EQ(SCXPrimitive1(story_, 65, unit, SCX_TYPE_SHORT), 1);
    Type("b");
    Move(kBackward, kUnitChar);
    EXPECT_EQ(ShortProperty(story_, 711) & 1, 1) << unit;
  }
}


// A paragraph-number element a host inserts stands after the text it was
// typed behind and comes back from a saved file; without its first three
// values nothing is inserted.
TEST_F(StoryObjectTest, AParagraphNumberIsInsertedAndKept) {
  constexpr intptr_t kParaNumber = 87;
  Type("A");
  ASSERT_EQ(SCXPrimitive4(story_, kParaNumber, 1, SCX_TYPE_SHORT, 'x', SCX_TYPE_SHORT, 2, SCX_TYPE_SHORT, 4,
                          SCX_TYPE_SHORT),
            1);
  EXPECT_EQ(SCXPrimitive2(story_, kParaNumber, 1, SCX_TYPE_SHORT, 2, SCX_TYPE_SHORT), 0);
  for (bool reopened : {false, true}) {
    if (reopened) SaveAndReopen();
    Move(kBackward, kUnitStory);
    std::vector<std::string> kinds;
    for (int i = 0; i < 3; ++i) kinds.push_back(ReadUnit(kUnitRecord, 1, kDescribeUnit));
    EXPECT_EQ(kinds, (std::vector<std::string>{"Text", "ParaNumber", "EOP"})) << reopened;
  }
}

// "A", "B" and "C" in three paragraphs: the outline primitives reach the
// cursor's paragraph, the main view hides and shows what lies under A, and
// a demoted paragraph keeps its level through a save and an open.
TEST_F(StoryObjectTest, OutlinePrimitivesAnswerAtTheCursor) {
  constexpr intptr_t kExpand = 49, kCollapse = 50, kPromote = 51, kDemote = 52;
  constexpr intptr_t kDeeperFollows = 88, kMainView = 408;
  Type("A");
  ASSERT_EQ(SCXPrimitive(story_, kSplit), 1);
  Type("B");
  ASSERT_EQ(SCXPrimitive(story_, kSplit), 1);
  Type("C");
  auto toA = [&] { Move(kBackward, kUnitStory); };
  auto toB = [&] {
    toA();
    Move(kForward, kUnitParagraph);
  };
  toB();
  ASSERT_EQ(SCXPrimitive(story_, kDemote), 1);
  toA();
  EXPECT_EQ(ShortProperty(story_, kDeeperFollows), 1);

  // Without a view nothing can be hidden.
  EXPECT_EQ(ShortProperty(story_, kMainView), 0);
  ASSERT_EQ(SCXPrimitive(story_, kCollapse), 1);
  Move(kForward, kUnitParagraph);
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0).substr(0, 1), "B");
  ASSERT_EQ(SCXSetProperty(story_, kMainView, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(ShortProperty(story_, kMainView), 1);
  struct Step {
    intptr_t operation;
    const char* afterA;  // the paragraph a move from A reaches
  };
  for (const Step& step : {Step{kCollapse, "C"}, Step{kExpand, "B"}}) {
    toA();
    ASSERT_EQ(SCXPrimitive(story_, step.operation), 1);
    Move(kForward, kUnitParagraph);
    EXPECT_EQ(ReadUnit(kUnitParagraph, 0).substr(0, 1), step.afterA) << step.operation;
  }
  ASSERT_EQ(SCXSetProperty(story_, kMainView, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(ShortProperty(story_, kMainView), 0);

  toB();
  ASSERT_EQ(SCXPrimitive(story_, kPromote), 1);
  toA();
  EXPECT_EQ(ShortProperty(story_, kDeeperFollows), 0);
  // A paragraph without a scheme has no number; renumbering answers 1.
  int16_t number = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn1(story_, 133, &number, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(number, 0);
  for (intptr_t renumber : {239, 301}) {
    int16_t answer = -1;
    ASSERT_EQ(SCXPrimitiveWithReturn(story_, renumber, &answer, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(answer, 1);
  }

  toB();
  ASSERT_EQ(SCXPrimitive(story_, kDemote), 1);
  SaveAndReopen();
  EXPECT_EQ(ShortProperty(story_, kDeeperFollows), 1);
  Move(kForward, kUnitParagraph);
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0).substr(0, 1), "B");
  ASSERT_EQ(SCXPrimitive(story_, kPromote), 1);
  toA();
  EXPECT_EQ(ShortProperty(story_, kDeeperFollows), 0);
}

TEST_F(StoryObjectTest, ForwardCharacterMovesCountElementsByTheirFlags) {
  struct Case {
    intptr_t element;
    intptr_t stops;
    intptr_t charsOnly;
    const char* text;
  } cases[] = {
      {kColumnBreak, 0, 0, "abXcd"}, {kColumnBreak, 1, 0, "abcXd"}, {kColumnBreak, 0, 1, "abcXd"},
      {kSoftHyphen, 0, 0, "abXcd"},  {kSoftHyphen, 1, 0, "abXcd"},  {kSoftHyphen, 0, 1, "abcXd"},
      {kSoftHyphen, 1, 1, "abcXd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.element << " " << c.stops << "," << c.charsOnly);
    NewStory();
    Type("ab");
    ASSERT_EQ(SCXPrimitive1(story_, kBreak, c.element, SCX_TYPE_SHORT), 1);
    Type("cd");
    Move(kBackward, kUnitStory);
    int16_t moved = -1;
    ASSERT_EQ(SCXPrimitiveWithReturn4(story_, kForward, &moved, SCX_TYPE_SHORT, kUnitChar, SCX_TYPE_SHORT, 3,
                                      SCX_TYPE_SHORT, c.stops, SCX_TYPE_SHORT, c.charsOnly, SCX_TYPE_SHORT),
              1);
    EXPECT_EQ(moved, 1);
    Type("X");
    EXPECT_EQ(ReadUnit(kUnitParagraph, 0), c.text);
  }
}

TEST_F(StoryObjectTest, ReplacingTheWordAtTheCursorKeepsTheRest) {
  Type("a small cat");
  Move(kBackward, kUnitStory);
  Move(kForward, kUnitChar, 4);
  ASSERT_EQ(SCXPrimitive2(story_, kReplaceUnit, kUnitWord, SCX_TYPE_SHORT, Text("big"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0), "a big cat");
  // The cursor stands after the new word; another unit changes nothing.
  Type("!");
  ASSERT_EQ(SCXPrimitive2(story_, kReplaceUnit, kUnitParagraph, SCX_TYPE_SHORT, Text("x"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(ReadUnit(kUnitParagraph, 0), "a big! cat");
}

}  // namespace
