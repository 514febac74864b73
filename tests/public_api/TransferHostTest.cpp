// Styles and text moved between documents as a host moves them: copied
// from one document's foundry into the application's scratch foundry, taken
// over by another document's foundry, and pasted at a story's cursor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

using Names = std::vector<std::string>;

constexpr intptr_t kApplication = 1;
constexpr intptr_t kScratchFoundry = 332;
constexpr intptr_t kStory = 18;
constexpr intptr_t kStyles = 9;
constexpr intptr_t kParagraphStyle = 35;
constexpr intptr_t kContent = 106;
constexpr intptr_t kLayout = 6;
constexpr intptr_t kTransferLists = 359;

// The numbers count only together with the object they are sent to. On a foundry 18 copies and 19
// takes over, while on a story 19 pastes and 18 sets the transfer target; as an argument 18 is
// also the kind of a story.
constexpr intptr_t kCopy = 18;
constexpr intptr_t kCopyShort = 256;
constexpr intptr_t kTakeOver = 19;
constexpr intptr_t kList = 32;
constexpr intptr_t kAddToTransferList = 187;

constexpr intptr_t kPaste = 19;
constexpr intptr_t kTransferTarget = 18;
constexpr intptr_t kJoinsTail = 562;
constexpr intptr_t kTargetKind = 84;

constexpr intptr_t kForward = 38;
constexpr intptr_t kBackward = 39;
constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kUnitChar = 39;
constexpr intptr_t kInLastParagraph = 350;

intptr_t T(const char* text) { return reinterpret_cast<intptr_t>(text); }
// The result points into the string itself, so the string has to outlive the call it is passed to.
// The argument after it, SCX_TYPE_TEXT, is what marks the number as a text pointer.
intptr_t T(const std::string& text) { return T(text.c_str()); }

// Holds the references the tests share. The base class brings the engine, root_, doc_ and
// foundry_; the tests fill the scratch foundry from foundry_ and then either let second_ take it
// over or paste from it into a story.
class TransferHostTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override {
    StartEngine();
    app_ = SCXSelect(root_, kApplication);
    ASSERT_NE(app_, nullptr);
    // The scratch foundry is selected below the application and not below a document, which is why
    // it can carry content from one document to the next.
    scratch_ = SCXSelect(app_, kScratchFoundry);
    ASSERT_NE(scratch_, nullptr);
  }
  void TearDown() override {
    // The application's reference goes after those selected below it, and all of them before the
    // base class ends its own part. A reference that a test or a failed SetUp left null is
    // skipped.
    for (SCXREF ref : {second_, target_, scratch_, app_})
      if (ref) SCXRelease(ref);
    HostDocumentTest::TearDown();
  }

  // The names a foundry's 32 answers, or {"<failed>"}.
  static Names List(SCXREF foundry, intptr_t a, intptr_t b = 0, intptr_t bType = SCX_TYPE_NONE) {
    char** texts = nullptr;
    // Goes in as 1000 and comes back as the number of names answered.
    int16_t count = 1000;
    // With b left out, its type is SCX_TYPE_NONE. A failed call yields a marker name, so a test
    // expecting an empty list cannot pass by mistake.
    if (SCXPrimitiveWithComplexReturnList2(foundry, kList, &texts, &count, a, SCX_TYPE_SHORT, b, bType) != 1)
      return {"<failed>"};
    // The names are copied into strings before the engine's list is freed.
    Names names(texts, texts + count);
    SCXFreeStringList(texts, count);
    return names;
  }
  // Counts exact matches, so a test can tell a missing style (0) and a doubled one (2) from a
  // single one (1).
  static int Count(const Names& names, const std::string& name) {
    int seen = 0;
    for (const std::string& at : names) seen += at == name ? 1 : 0;
    return seen;
  }
  // Primitive 19 of a foundry: the status and the names answered.
  static int32_t TakeOver(SCXREF foundry, intptr_t source, Names* names, intptr_t empty = -1) {
    char** texts = nullptr;
    int16_t count = 1000;
    // A negative empty drops the argument altogether, while 0 is sent as a real short. The two
    // differ: after the short call the transfer list is empty, after a call with 0 it still holds
    // its styles.
    int32_t status = SCXPrimitiveWithComplexReturnList2(foundry, kTakeOver, &texts, &count, source, SCX_TYPE_SHORT,
                                                        empty, empty < 0 ? SCX_TYPE_NONE : SCX_TYPE_SHORT);
    // On any other status the caller's names keep what an earlier call put there.
    if (status == 1) {
      names->assign(texts, texts + count);
      SCXFreeStringList(texts, count);
    }
    return status;
  }
  // A second document on a stack of its own, its foundry selected.
  void OpenSecondDocument() {
    int32_t identity = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    // Selected only after the new document is made, so that doc_ leads to the new document's
    // foundry and not to the first one's.
    second_ = SCXSelect(doc_, kApiFoundry);
    ASSERT_NE(second_, nullptr);
  }
  std::string NewStory(SCXREF foundry) {
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn1(foundry, kCreate, &name, kStory, SCX_TYPE_SHORT), 1);
    std::string made = name ? name : "";
    SCXFreeString(name);
    return made;
  }
  // The caller owns the reference and releases it; the callers here test it for null first.
  SCXREF SelectStory(SCXREF foundry, const std::string& name) {
    return SCXSelect1(foundry, kStory, T(name), SCX_TYPE_TEXT);
  }
  static void Type(SCXREF story, const char* text) {
    // A failed ASSERT leaves this helper only; the test that called it goes on with the failure
    // recorded.
    ASSERT_EQ(SCXPrimitive1(story, 5, T(text), SCX_TYPE_TEXT), 1);
  }
  static void Move(SCXREF story, intptr_t operation, intptr_t unit, intptr_t count = 1) {
    int16_t moved = -1;
    // Checks that the call succeeded; how far the cursor really went is answered in moved and not
    // compared.
    ASSERT_EQ(
        SCXPrimitiveWithReturn2(story, operation, &moved, SCX_TYPE_SHORT, unit, SCX_TYPE_SHORT, count, SCX_TYPE_SHORT),
        1);
  }
  // Reads the story from its start, one paragraph per round, and so moves the cursor: anything
  // that depends on the cursor must come before it. Eight rounds are the limit, so a story that
  // never reports its last paragraph cannot hang the test.
  static Names Paragraphs(SCXREF story) {
    Move(story, kBackward, kUnitStory);
    Names paragraphs;
    for (int i = 0; i < 8; ++i) {
      char* text = nullptr;
      if (SCXPrimitiveWithComplexReturn2(story, 24, &text, kUnitParagraph, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT) != 1)
        break;
      paragraphs.push_back(text ? text : "");
      SCXFreeString(text);
      int16_t last = 1;
      // A failed read ends the loop just as the last paragraph does.
      if (SCXGetProperty(story, kInLastParagraph, &last, SCX_TYPE_SHORT) != 1 || last) break;
      Move(story, kForward, kUnitParagraph);
    }
    return paragraphs;
  }
  // Copies a new story holding the text into the scratch foundry.
  std::string CopyStoryToScratch(const char* text, bool joinsTail = false) {
    const std::string name = NewStory(foundry_);
    SCXREF story = SelectStory(foundry_, name);
    EXPECT_NE(story, nullptr);
    if (!story) return "";
    Type(story, text);
    if (joinsTail) {
      // Set on the source before it is copied, since the paste later works from the copy.
      EXPECT_EQ(SCXSetProperty(story, kJoinsTail, 1, SCX_TYPE_SHORT), 1);
    }
    SCXRelease(story);
    char* copy = nullptr;
    // The story goes by its name under the kind kContent, and the answer is the name the copy has
    // in the scratch foundry.
    EXPECT_EQ(SCXPrimitiveWithComplexReturn3(foundry_, kCopy, &copy, kContent, SCX_TYPE_SHORT, T(name), SCX_TYPE_TEXT,
                                             kScratchFoundry, SCX_TYPE_SHORT),
              1);
    std::string made = copy ? copy : "";
    SCXFreeString(copy);
    return made;
  }
  // "one two" with the cursor after "one", pasted into from the scratch
  // foundry: the paste's status and the paragraphs.
  std::pair<int32_t, Names> PasteIntoOneTwo() {
    const std::string name = NewStory(foundry_);
    SCXREF story = SelectStory(foundry_, name);
    // The status -1 differs from the 1 the tests expect, so a story that could not be selected
    // fails them.
    if (!story) return {-1, {}};
    Type(story, "one two");
    // Typing leaves the cursor after the seventh character; four back puts it at 3, between "one"
    // and the blank.
    Move(story, kBackward, kUnitChar, 4);
    int32_t status = SCXPrimitive1(story, kPaste, kScratchFoundry, SCX_TYPE_SHORT);
    Names paragraphs = Paragraphs(story);
    SCXRelease(story);
    return {status, paragraphs};
  }
  // Clears the transfer lists, so that the next copy is the only entry in them.
  void EmptyScratch() { ASSERT_EQ(SCXPrimitive1(scratch_, 62, kTransferLists, SCX_TYPE_SHORT), 1); }

  SCXREF app_ = nullptr;
  SCXREF scratch_ = nullptr;
  SCXREF target_ = nullptr;
  SCXREF second_ = nullptr;
};

TEST_F(TransferHostTest, AStyleGoesThroughTheScratchFoundryIntoAnotherDocument) {
  char* made = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn3(foundry_, kCreate, &made, kStyles, SCX_TYPE_SHORT, T("Heading X"),
                                           SCX_TYPE_TEXT, kParagraphStyle, SCX_TYPE_SHORT),
            1);
  SCXFreeString(made);
  ASSERT_EQ(SCXPrimitive4(foundry_, kCopy, kStyles, SCX_TYPE_SHORT, T("Heading X"), SCX_TYPE_TEXT, kScratchFoundry,
                          SCX_TYPE_SHORT, kParagraphStyle, SCX_TYPE_SHORT),
            1);
  EXPECT_EQ(List(scratch_, kTransferLists, kStyles, SCX_TYPE_SHORT), Names{"Heading X"});

  OpenSecondDocument();
  // Checked beforehand, so that the 1 found after the take-over can only come from it.
  EXPECT_EQ(Count(List(second_, kStyles), "Heading X"), 0);
  Names names;
  ASSERT_EQ(TakeOver(second_, kScratchFoundry, &names), 1);
  // Success answers one name, and that name is empty.
  EXPECT_EQ(names, Names{""});
  EXPECT_EQ(Count(List(second_, kStyles), "Heading X"), 1);
  EXPECT_EQ(List(scratch_, kTransferLists, kStyles, SCX_TYPE_SHORT), Names{});

  // Kept in the scratch foundry, a second take-over finds the namesake.
  ASSERT_EQ(SCXPrimitive3(second_, kCopy, kStyles, SCX_TYPE_SHORT, T("Heading X"), SCX_TYPE_TEXT, kScratchFoundry,
                          SCX_TYPE_SHORT),
            1);
  ASSERT_EQ(TakeOver(second_, kScratchFoundry, &names, 0), 1);
  ASSERT_EQ(TakeOver(second_, kScratchFoundry, &names, 0), 1);
  EXPECT_EQ(Count(List(second_, kStyles), "Heading X"), 1);
  EXPECT_EQ(List(scratch_, kTransferLists, kStyles, SCX_TYPE_SHORT), Names{"Heading X"});

  // The own foundry as the source keeps every style.
  ASSERT_EQ(TakeOver(second_, 2, &names), 1);
  EXPECT_EQ(Count(List(second_, kStyles), "Heading X"), 1);
}

TEST_F(TransferHostTest, ANewNameIsTakenByTheLongFormOnly) {
  char* made = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn3(foundry_, kCreate, &made, kStyles, SCX_TYPE_SHORT, T("Heading X"),
                                           SCX_TYPE_TEXT, kParagraphStyle, SCX_TYPE_SHORT),
            1);
  SCXFreeString(made);
  ASSERT_EQ(SCXPrimitive5(foundry_, kCopy, kStyles, SCX_TYPE_SHORT, T("Heading X"), SCX_TYPE_TEXT, kScratchFoundry,
                          SCX_TYPE_SHORT, kParagraphStyle, SCX_TYPE_SHORT, T("R"), SCX_TYPE_TEXT),
            1);
  EXPECT_EQ(List(scratch_, kTransferLists, kStyles, SCX_TYPE_SHORT), Names{"R"});
  // Without this the "R" of the long form would still be listed beside the next copy.
  EmptyScratch();
  // Here the fourth argument is the text "R", where the long form has the style kind; the call
  // succeeds, yet the copy keeps its own name.
  ASSERT_EQ(SCXPrimitive4(foundry_, kCopyShort, kStyles, SCX_TYPE_SHORT, T("Heading X"), SCX_TYPE_TEXT,
                          kScratchFoundry, SCX_TYPE_SHORT, T("R"), SCX_TYPE_TEXT),
            1);
  EXPECT_EQ(List(scratch_, kTransferLists, kStyles, SCX_TYPE_SHORT), Names{"Heading X"});
}

TEST_F(TransferHostTest, ACopyOfNothingAnswersZero) {
  const std::string story = NewStory(foundry_);
  struct Case {
    intptr_t kind;
    const char* name;
    intptr_t target;
  };
  // The layout row borrows the text of story, which has to live as long as the table. It names a
  // story that does exist, so only the kind is wrong.
  const Case cases[] = {
      {kStyles, "Nope", kScratchFoundry},
      // An unknown target names no foundry.
      {kStyles, "Normal", 7},
      // A story is no layout.
      {kLayout, story.c_str(), kScratchFoundry},
      {kContent, "Nope", kScratchFoundry},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(
        SCXPrimitive3(foundry_, kCopy, c.kind, SCX_TYPE_SHORT, T(c.name), SCX_TYPE_TEXT, c.target, SCX_TYPE_SHORT), 0)
        << c.kind << " " << c.name << " " << c.target;
  }
  EXPECT_EQ(List(scratch_, kTransferLists, kContent, SCX_TYPE_SHORT), Names{});
  EXPECT_EQ(List(scratch_, kTransferLists, kLayout, SCX_TYPE_SHORT), Names{});
}

TEST_F(TransferHostTest, APastedStoryIsSpacedAtItsSeams) {
  const std::string copy = CopyStoryToScratch("new ");
  ASSERT_FALSE(copy.empty());
  EXPECT_EQ(List(scratch_, kTransferLists, kContent, SCX_TYPE_SHORT), Names{copy});
  // The copy is listed already; adding it again still succeeds, and the text is pasted once.
  ASSERT_EQ(SCXPrimitive2(scratch_, kAddToTransferList, kContent, SCX_TYPE_SHORT, T(copy), SCX_TYPE_TEXT), 1);
  auto [status, paragraphs] = PasteIntoOneTwo();
  EXPECT_EQ(status, 1);
  // Put together as they are, the pieces would read "onenew " and " two". The paste adds a blank
  // before "new", drops the one after it, and leaves the rest in a paragraph of its own.
  EXPECT_EQ(paragraphs, (Names{"one new", " two"}));
}

TEST_F(TransferHostTest, APastedStoryWithTheFlagJoinsTheTextAfterIt) {
  struct Case {
    const char* text;
    const char* result;
  };
  // Three blanks at the start are kept.
  for (const Case& c : {Case{"new ", "one new two"}, Case{"   new", "one    new two"}}) {
    EmptyScratch();
    ASSERT_FALSE(CopyStoryToScratch(c.text, true).empty());
    auto [status, paragraphs] = PasteIntoOneTwo();
    EXPECT_EQ(status, 1) << c.text;
    EXPECT_EQ(paragraphs, Names{c.result}) << c.text;
  }
}

TEST_F(TransferHostTest, AnEmptyScratchFoundryPastesNothing) {
  const std::string name = NewStory(foundry_);
  SCXREF story = SelectStory(foundry_, name);
  ASSERT_NE(story, nullptr);
  Type(story, "abc");
  // Left to the objects below the story's; its text stays as it was.
  SCXPrimitive1(story, kPaste, kScratchFoundry, SCX_TYPE_SHORT);
  EXPECT_EQ(Paragraphs(story), Names{"abc"});
  // The transfer target goes back to the document's at once.
  SCXPrimitive1(story, kTransferTarget, 1, SCX_TYPE_SHORT);
  int16_t kind = 0;
  // Read from the application although the target was set through the story. The kind starts at 0,
  // so 522 has to come from the engine.
  ASSERT_EQ(SCXGetProperty(app_, kTargetKind, &kind, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(kind, 522);
  SCXRelease(story);
}

}  // namespace
