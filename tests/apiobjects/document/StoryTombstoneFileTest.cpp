// Tombstones as a host meets them in a saved document: the paragraphs are
// written in process (each a tombstone, then a letter), the file is opened
// with the open command, and the story primitives run through SCX.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"
#include "support/HostDocumentTest.h"
#include "text/Story.h"
#include "text/Paragraph.h"

namespace scx {
namespace {

// This number names the kind of object when a story is created or selected, while the kUnit values
// name units for cursor moves and text reads.
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;
constexpr intptr_t kUnitTombstone = 600;

// The editor is not part of it, because Write takes one editor for all tombstones of a story.
struct Stone {
  uint16_t first;
  uint16_t second;
};
using Texts = std::vector<std::string>;

// The operations under test go through SCX calls on story_, but tombstones are written and
// paragraphs read on the story object inside the process, which FindStory looks up by name.
class StoryTombstoneFileTest : public testing::HostDocumentTest {
 protected:
  void SetUp() override { StartEngine(); }

  // A story of one paragraph a letter, each after its tombstone (none for
  // an empty slot), saved and opened again.
  void Write(const std::vector<std::optional<Stone>>& stones, uint8_t editor = 0) {
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    // The returned name belongs to the caller, so it is copied before it is freed. It is kept in
    // the fixture because the story has to be found again by name after the file is reopened.
    storyName_ = name;
    SCXFreeString(name);
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
    char letter[2] = {'A', 0};
    for (size_t i = 0; i < stones.size(); ++i, ++letter[0]) {
      // A new story already has one paragraph, so four slots need three breaks and give the
      // letters A to D.
      if (i > 0) {
        ASSERT_EQ(SCXPrimitive1(story_, 35, 0, SCX_TYPE_SHORT), 1);
      }
      ASSERT_EQ(SCXPrimitive1(story_, 5, Text(letter), SCX_TYPE_TEXT), 1);
    }
    // The tombstones go in front of the letters, as no host can put them.
    CStory* story = FindStory();
    ASSERT_NE(story, nullptr);
    const CCharAttributeSet plain;
    // Paragraphs and slots are walked side by side, an empty slot moving on as well, so the second
    // slot always belongs to B.
    CParagraph* paragraph = story->FirstParagraph();
    for (const std::optional<Stone>& stone : stones) {
      ASSERT_NE(paragraph, nullptr);
      CTextPosition at;
      at.SetParagraph(paragraph->Handle());
      if (stone) {
        ASSERT_EQ(at.InsertTombstone(plain, editor, stone->first, stone->second), 1);
      }
      paragraph = paragraph->Next();
    }
    SaveCloseAndOpen("scx-tombstones");
    // The story is selected again in the opened document, so the tests work on what was read from
    // the file and not on the objects written above.
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  // Goes to the start of the story and then moves on by index paragraphs. Index 0 needs no move.
  void ToParagraph(intptr_t index) {
    ASSERT_EQ(SCXPrimitive2(story_, 39, kUnitStory, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
    if (index) {
      ASSERT_EQ(SCXPrimitive2(story_, 38, kUnitParagraph, SCX_TYPE_SHORT, index, SCX_TYPE_SHORT), 1);
    }
  }
  std::string Read(intptr_t unit, intptr_t advance) {
    char* text = nullptr;
    if (SCXPrimitiveWithComplexReturn2(story_, 24, &text, unit, SCX_TYPE_SHORT, advance, SCX_TYPE_SHORT) != 1)
      return "<none>";
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }
  // The story as the opened document holds it.
  CStory* FindStory() {
    // The current command stack's key is the document, so this finds the story in whichever
    // document is current, before saving as well as after opening.
    auto* stack = CCommandEngine::Instance()->StackSet().CurrentStack();
    CDocument* document = stack ? CDocument::FromRef(stack->Key()) : nullptr;
    if (!document) return nullptr;
    CObjRef found = document->GetFoundry()->FindObject(storyName_.c_str());
    return CStory::FromHandle(found.Handle());
  }
  Texts Paragraphs() {
    Texts texts;
    CStory* story = FindStory();
    EXPECT_NE(story, nullptr);
    for (CParagraph* p = story ? story->FirstParagraph() : nullptr; p; p = p->Next()) {
      CTextPosition at;
      at.SetParagraph(p->Handle());
      CDynString text;
      at.AppendPlainText(text, nullptr, false);
      texts.emplace_back(text.GetText() ? text.GetText() : "", text.GetLength());
    }
    return texts;
  }
  // Moves the cursor, so a test has to place it again before its next operation.
  Texts TombstoneTexts(size_t paragraphs) {
    Texts texts;
    for (size_t i = 0; i < paragraphs; ++i) {
      ToParagraph(static_cast<intptr_t>(i));
      texts.push_back(Read(kUnitTombstone, 0));
    }
    return texts;
  }
  int16_t ShortResult(intptr_t operation, intptr_t selector, intptr_t value) {
    int16_t out = -99;
    EXPECT_EQ(SCXPrimitiveWithReturn2(story_, operation, &out, SCX_TYPE_SHORT, selector, SCX_TYPE_SHORT, value,
                                      SCX_TYPE_SHORT),
              1);
    return out;
  }

  std::string storyName_;
};

// The cursor is in B both times. In the first case B is 5/2 and the kept group, so A and C go. In
// the second B shares 5/1 with A, and both go.
TEST_F(StoryTombstoneFileTest, GroupsGoFromAnOpenedFile) {
  struct Case {
    const char* name;
    std::vector<std::optional<Stone>> stones;
    intptr_t keep;
    Texts texts;
  } cases[] = {
      {"the other groups of B's set", {Stone{5, 1}, Stone{5, 2}, Stone{5, 3}, std::nullopt}, 1, {"B", "D"}},
      {"B's group", {Stone{5, 1}, Stone{5, 1}, Stone{5, 2}, std::nullopt}, 0, {"C", "D"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.stones);
    ToParagraph(1);
    ASSERT_EQ(SCXPrimitive3(story_, 8, 600, SCX_TYPE_SHORT, c.keep, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(Paragraphs(), c.texts);
    // The next case needs a document of its own, so the handles are released, command 4 is run and
    // a document is selected again before Write is called.
    ReleaseDocument();
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    SelectDocument(true);
  }
}

TEST_F(StoryTombstoneFileTest, RenumberingAnOpenedFile) {
  Write({Stone{7, 0}, Stone{7, 0}, Stone{9, 0}});
  ToParagraph(0);
  EXPECT_EQ(ShortResult(142, 600, 0), 3);
  // The second value is 0 and does not appear in the text; a tombstone 5/1 would read
  // "Original:5:1".
  EXPECT_EQ(TombstoneTexts(3), (Texts{"Original:1", "Original:2", "Original:3"}));
  EXPECT_EQ(Paragraphs(), (Texts{"A", "B", "C"}));
}

TEST_F(StoryTombstoneFileTest, RenumberingKeepsGroupsOfAKnownEditor) {
  Write({Stone{7, 0}, Stone{7, 0}, Stone{9, 0}}, 1);
  ToParagraph(0);
  // Editor 1 lets equal first values share a number: 7, 7, 9 become 1, 1, 2, so the last number is
  // 2 instead of 3.
  EXPECT_EQ(ShortResult(142, 600, 0), 2);
}

TEST_F(StoryTombstoneFileTest, WholeStoryRemovalOfAnOpenedFile) {
  Write({Stone{5, 1}, Stone{5, 2}, Stone{8, 1}, std::nullopt});
  ToParagraph(0);
  ASSERT_EQ(SCXPrimitive2(story_, 62, 600, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
  // The cursor stood on 5/1, so set 5 is kept and 8/1 is removed. D never had a tombstone.
  EXPECT_EQ(TombstoneTexts(4), (Texts{"Original:5:1", "Original:5:2", "<none>", "<none>"}));
  ToParagraph(0);
  ASSERT_EQ(SCXPrimitive2(story_, 62, 600, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  // The search runs from the cursor on, so it has to start at the top for 0 to mean that the whole
  // story has none left.
  ToParagraph(0);
  int16_t found = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn1(story_, 72, &found, SCX_TYPE_SHORT, 600, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(found, 0);
  ASSERT_EQ(SCXPrimitive1(story_, 62, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Paragraphs(), Texts{""});
}

}  // namespace
}  // namespace scx
