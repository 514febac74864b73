// Click-here blocks: the record and its reading, the prompt a block shows,
// hides and gives way to.
#include "text/markers/CHBlkMarker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "support/ByteStream.h"
#include "support/InProcessDocument.h"
#include "support/RecordReadBack.h"
#include "support/StoryText.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// Places click-here blocks in a short story and checks what the story, the block flags and the
// written records then hold. Most checks on text compare a shape string, in which S and E stand
// for a block's start and end elements and the characters between them are what the block shows. A
// prompt lives in a story of its own and enters the main story only while it is shown. Other tests
// read records back, search blocks by number and copy a block into a second document.
constexpr uint8_t kClickHereElement = 26;

class CHBlkMarkerTest : public testing::InProcessDocumentTest {
 protected:
  // The two characters give the tests places before, between and after them, so a block at 1
  // stands between a and b.
  CHBlkMarkerTest() { story = NewStory("ab"); }
  // The blocks are released while the base fixture's document still stands.
  ~CHBlkMarkerTest() override { blocks.clear(); }
  // A block placed at that many characters into the story, its prompt
  // holding the text.
  CCHBlkMarker& NewBlock(uint16_t at, const char* prompt) {
    // The vector keeps a reference to the block for the whole test. The C++ reference returned
    // below is to the block itself, so it stays valid when the vector grows.
    blocks.push_back(foundry->NewClickHereMarker(story, 4));
    CCHBlkMarker& block = *CCHBlkMarker::Of(blocks.back().Handle());
    CTextRange range;
    range.InitCollapsed(At(at));
    // The range is collapsed, so the start and end elements stand side by side and the block
    // begins empty, even when its prompt has text.
    block.SetRange(CCharAttributeSet(), range, true);
    CStory* promptStory = CStory::FromHandle(block.GetPrompt());
    if (promptStory && *prompt)
      promptStory->GetCursor(nullptr, true)
          ->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), prompt,
                                static_cast<uint16_t>(std::strlen(prompt)));
    return block;
  }
  std::string Records() { return testing::ShapeOf(S(), kClickHereElement); }
  // The character style of the text after the block's start element.
  CObjectHandle* StyleInside(const CCHBlkMarker& block) {
    // A copy of the position is moved past the start element, which leaves the block's own
    // position alone. The block must be showing text, since in an empty one the next record is the
    // end element.
    CTextPosition at(*block.StartPosition());
    at.NextRecord(nullptr);
    CCharAttributeSet attributes;
    at.GetCharAttributes(attributes, true);
    return attributes.characterStyle;
  }

  std::vector<CObjRef> blocks;
};

TEST_F(CHBlkMarkerTest, RecordKeepsPromptTextNumberAndStoredFlags) {
  // The transient flags 0x2 and 0x80 stay out of the record.
  for (uint16_t extra : {0, 0x2 | 0x80}) {
    SCOPED_TRACE(extra);
    CCHBlkMarker& block = NewBlock(1, "Name?");
    // On the second pass the earlier block still exists and the new one would not be number 1, so
    // the number is set by hand to match the expected bytes.
    block.SetNumber(1);
    block.SetBlockFlags(static_cast<uint16_t>(CCHBlkMarker::kNewBlockFlags | CCHBlkMarker::kShowsPrompt | extra));
    ByteStream out;
    ASSERT_EQ(block.Write(out, WriteForm::kRecord), kStreamOk);
    // The prompt reference is encoded by a stream of its own, so the expected tail does not depend
    // on the id the prompt was given. The last eight bytes are number 1 and flags 0x0D, low byte
    // first; both passes must give them, though the second sets 0x82 as well.
    ByteStream prompt;
    prompt.WriteRef(block.Prompt());
    Bytes tail = prompt.WriteBody();
    tail.insert(tail.end(), {0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x0D, 0x00, 0x00, 0x00});
    const Bytes& body = out.LastBody();
    ASSERT_GE(body.size(), tail.size());
    EXPECT_EQ(Bytes(body.end() - static_cast<long>(tail.size()), body.end()), tail);
    CCHBlkMarker* back = CCHBlkMarker::Of(reader.Read(out));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Number(), 1u);
    EXPECT_EQ(back->BlockFlags(), 0x0D);
    EXPECT_EQ(back->PromptState(), 1);
    EXPECT_EQ(back->GetText(), "");
    reader.Reset();
  }
}

TEST_F(CHBlkMarkerTest, APromptThatIsNoStoryReadsAsNone) {
  CObjRef plain = foundry->NewMarker(CObjRef(), 9);
  CCHBlkMarker& block = NewBlock(1, "");
  ByteStream out;
  ASSERT_EQ(block.Write(out, WriteForm::kRecord), kStreamOk);
  // The plain marker goes into the same stream, so the reference patched in below leads to an
  // object that can be read.
  ASSERT_EQ(plain.Handle()->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
  ByteStream refs;
  refs.WriteRef(block.Prompt());
  const Bytes from = refs.WriteBody();
  ByteStream other;
  other.WriteRef(plain.Handle());
  const Bytes to = other.WriteBody();
  // The reference is overwritten in place, so both encodings must have the same length or the rest
  // of the record would shift.
  ASSERT_EQ(from.size(), to.size());
  Bytes& body = out.records.front().body;
  auto at = std::search(body.begin(), body.end(), from.begin(), from.end());
  ASSERT_NE(at, body.end());
  std::copy(to.begin(), to.end(), at);
  CCHBlkMarker* back = CCHBlkMarker::Of(reader.Read(out));
  ASSERT_NE(back, nullptr);
  // The marker itself was read, which shows that the prompt is null because of the object's type
  // and not because the object was absent.
  ASSERT_NE(CMarker::Of(reader.Find(plain.Handle()->Id())), nullptr);
  EXPECT_EQ(back->Prompt(), nullptr);
}

TEST_F(CHBlkMarkerTest, HidingPromptsEmptiesAPromptingBlockAndShowingRestoresIt) {
  CCHBlkMarker& block = NewBlock(1, "Name?");
  ASSERT_EQ(Records(), "aSEb|");
  block.ShowPromptIfEmpty();
  EXPECT_EQ(Records(), "aSName?Eb|");
  EXPECT_EQ(block.PromptState(), 1);
  CObjRef style = foundry->GetDefaultClickHereStyle();
  // Without this check two null handles would compare equal below, and a missing style would pass.
  ASSERT_NE(style.Handle(), nullptr);
  EXPECT_EQ(StyleInside(block), style.Handle());

  block.SetPromptsHidden(true);
  EXPECT_EQ(Records(), "aSEb|");
  // 0x1D is 0x0D with the hidden bit 0x10 added. The other bits stay while the prompt is out of
  // the story, and showing prompts again takes only 0x10 away.
  EXPECT_EQ(block.BlockFlags(), 0x1D);
  // A hidden prompt is not shown again by an empty block.
  block.ShowPromptIfEmpty();
  EXPECT_EQ(Records(), "aSEb|");
  block.SetPromptsHidden(false);
  EXPECT_EQ(Records(), "aSName?Eb|");
  EXPECT_EQ(block.BlockFlags(), 0x0D);
  EXPECT_EQ(StyleInside(block), style.Handle());
}

TEST_F(CHBlkMarkerTest, PlacedByItsAnchorAnEmptyBlockShowsItsPrompt) {
  // The block is made without a story. Inserting its anchor gives it one and also brings up the
  // prompt, with no call to ShowPromptIfEmpty.
  blocks.push_back(foundry->NewClickHereMarker(CObjRef(), 4));
  CCHBlkMarker& block = *CCHBlkMarker::Of(blocks.back().Handle());
  CStory* prompt = CStory::FromHandle(block.GetPrompt());
  ASSERT_NE(prompt, nullptr);
  prompt->GetCursor(nullptr, true)->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), "Name?", 5);
  CTextPosition at = At(1);
  block.InsertAnchorToken(0, &at);
  EXPECT_EQ(Records(), "aSName?Eb|");
  EXPECT_EQ(block.Story(), story.Handle());
  EXPECT_EQ(block.PromptState(), 1);
  // The position passed in ends at the block's start element, not behind the inserted prompt.
  EXPECT_TRUE(at.Equals(*block.StartPosition()));
}

TEST_F(CHBlkMarkerTest, AFilledBlockKeepsItsTextWhenPromptsHide) {
  CCHBlkMarker& block = NewBlock(1, "Name?");
  block.ShowPromptIfEmpty();
  CObjRef typed = NewStory("Ann");
  // The typed text takes the place of the shown prompt, and the prompt state drops from 1 to 0.
  // From then on hiding changes only the flag, because the text between the elements is no longer
  // a prompt.
  block.ReplacePrompt(typed.Handle());
  EXPECT_EQ(Records(), "aSAnnEb|");
  EXPECT_EQ(block.PromptState(), 0);
  const uint16_t before = block.BlockFlags();
  block.SetPromptsHidden(true);
  EXPECT_EQ(Records(), "aSAnnEb|");
  EXPECT_EQ(block.BlockFlags(), before | CCHBlkMarker::kPromptsHidden);
  block.SetPromptsHidden(false);
  EXPECT_EQ(Records(), "aSAnnEb|");
  EXPECT_EQ(block.BlockFlags(), before);
}

TEST_F(CHBlkMarkerTest, NextAndPreviousBlocksGoByNumber) {
  // Numbers 1, 2, 3 placed out of number order; a block with a missing
  // end is not editable and is passed over.
  CCHBlkMarker& first = NewBlock(1, "");
  CCHBlkMarker& second = NewBlock(0, "");
  CCHBlkMarker& third = NewBlock(2, "");
  // This block never gets a range, so it must not be found: the search after 3 gives nothing, and
  // the search before the highest number gives the third block.
  blocks.push_back(foundry->NewClickHereMarker(story, 4));
  ASSERT_EQ(third.Number(), 3u);
  struct Case {
    bool next;
    uint32_t number;
    const CCHBlkMarker* found;
  };
  // The given number is itself excluded: after 1 comes 2, and before 3 comes 2. Zero searches from
  // the first block and 0xFFFFFFFF backwards from the last; going forward from 0xFFFFFFFF must not
  // wrap round to the first.
  const Case cases[] = {
      {true, 0, &first}, {true, 1, &second}, {true, 3, nullptr}, {true, 0xFFFFFFFFu, nullptr},
      {false, 3, &second}, {false, 1, nullptr}, {false, 0xFFFFFFFFu, &third},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.next) + " " + std::to_string(c.number));
    CObjRef found = c.next ? FindNextClickHere(*foundry, c.number) : FindPreviousClickHere(*foundry, c.number);
    EXPECT_EQ(found.Handle(), c.found ? c.found->Handle() : nullptr);
  }
  // Asked again after a number changes, a block leaves and one is made,
  // the answers follow.
  second.SetNumber(7);
  // The numbers are now 1, 7 and 3, so 3 follows 1 and 7 is the highest.
  EXPECT_EQ(FindNextClickHere(*foundry, 1).Handle(), third.Handle());
  EXPECT_EQ(FindPreviousClickHere(*foundry, 0xFFFFFFFFu).Handle(), second.Handle());
  second.RemoveFromList();
  EXPECT_EQ(FindPreviousClickHere(*foundry, 0xFFFFFFFFu).Handle(), third.Handle());
  CCHBlkMarker& fifth = NewBlock(0, "");
  EXPECT_EQ(FindPreviousClickHere(*foundry, 0xFFFFFFFFu).Handle(), fifth.Handle());
  // Of equal numbers the first in list order.
  fifth.SetNumber(3);
  // The fifth block now shares number 3 with the third. It was made later but stands earlier in
  // the list, so it wins in both directions.
  EXPECT_EQ(FindPreviousClickHere(*foundry, 0xFFFFFFFFu).Handle(), fifth.Handle());
  EXPECT_EQ(FindNextClickHere(*foundry, 2).Handle(), fifth.Handle());
}

// A block copied into a document is numbered and named there, whatever
// number it had where it came from.
TEST_F(CHBlkMarkerTest, ACopiedBlockTakesTheTargetsNextNumberAndName) {
  NewBlock(1, "x");
  CCHBlkMarker& second = NewBlock(1, "y");
  ASSERT_EQ(second.GetName(), "ClickHere2");
  CObjRef target = CDocument::Create();
  ASSERT_TRUE(CDocument::FromRef(target)->Init());
  CFoundry& other = *CDocument::FromRef(target)->GetFoundry();
  CMarkerList& list = *CMarkerList::Of(foundry->GetMarkerList(4).Handle());
  std::vector<CObjRef> copies;
  for (const char* expected : {"ClickHere1", "ClickHere2"}) {
    // The same source block, number 2, is copied twice. The first copy is still named ClickHere1,
    // because the number comes from the target's counter, which stands at 2 after both copies.
    copies.push_back(list.CreateMarker(other, second));
    CCHBlkMarker* copy = CCHBlkMarker::Of(copies.back().Handle());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetName(), expected);
    EXPECT_EQ(other.FindMarkerByName(expected).Handle(), copy->Handle());
    // The prompt comes along, a story of the target.
    ASSERT_NE(copy->Prompt(), nullptr);
    EXPECT_EQ(copy->Prompt()->Owner(), &other);
    EXPECT_EQ(StoryPlainText(copy->Prompt()), "y");
  }
  EXPECT_EQ(CCHBlkMarker::Of(copies[1].Handle())->Number(), 2u);
  EXPECT_EQ(other.GetClickHereCounter(), 2u);
  // The copies belong to the target's foundry, so they are released before the target document.
  copies.clear();
  target = CObjRef();
}

}  // namespace
}  // namespace scx
