// Moving positions through a story: characters across paragraphs, words and
// sentences of one reference paragraph, the class tests, unit texts and
// counts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListCursor.h"
#include "routing/Request.h"
#include "support/StoryText.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// The paragraph's 43 characters, then its end.
constexpr char kSentence[] = "The cat sat. It ran, fast!  Then 3.14 is pi";

class TextNavigationTest : public ::testing::Test {
 protected:
  TextNavigationTest() : ref(CStory::Create()), story(*CStory::FromHandle(ref.Handle())) { InitAtomTable(); }

  // Types each text as a paragraph of its own.
  void Paragraphs(const std::vector<std::string>& texts) {
    CStoryCursor* cursor = story.GetCursor(nullptr, true);
    CCharAttributeSet attributes;
    for (size_t i = 0; i < texts.size(); ++i) {
      // Splitting before each text but the first gives as many paragraphs as texts, with no empty
      // one at the end.
      if (i) { ASSERT_EQ(cursor->Position().SplitParagraph(attributes, false), 1); }
      cursor->InsertConvertedText(attributes, *GetSystemCodePageObject(), texts[i].data(),
                                  static_cast<uint16_t>(texts[i].size()));
    }
  }
  // A position n characters into the story.
  CTextPosition At(int n) {
    // n counts a paragraph end as one character: with "ab" and "cd", 2 is the first end and 3
    // stands before "c".
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    EXPECT_EQ(at.MoveByChars(nullptr, n, 0), 1);
    return at;
  }
  // The same place, standing at the start of the next record rather than
  // at the end of a record.
  static CTextPosition Settled(const CTextPosition& at) {
    CTextPosition settled(at);
    // The end of one record and the start of the next are the same place in the text but compare
    // as different positions, so both sides are settled before a comparison.
    while (settled.AtRecordEnd() && !settled.AtParagraphEnd() && settled.NextRecord()) {}
    return settled;
  }
  // Characters from the story start to the position.
  int Index(const CTextPosition& where) {
    CTextPosition target = Settled(where);
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    // Counts single steps until the target is no longer ahead, which gives the same numbering that
    // At takes. The bound ends the walk if the position stops advancing; -1 means that the target
    // was not reached.
    for (int n = 0; n < 10000; ++n) {
      if (!Settled(at).IsBefore(target)) return n;
      if (!at.StepForward(nullptr, 0)) return -1;
    }
    return -1;
  }

  CObjRef ref;
  CStory& story;
};

TEST_F(TextNavigationTest, CharactersCrossParagraphs) {
  Paragraphs({"ab", "cd"});
  CTextPosition at = At(0);
  // Two letters, the paragraph end, into the second paragraph.
  ASSERT_EQ(at.MoveByChars(nullptr, 3, 0), 1);
  EXPECT_EQ(at.Paragraph(), story.LastParagraph());
  EXPECT_TRUE(at.IsAtParagraphStart());
  // Back from a paragraph start: onto the previous paragraph's end.
  ASSERT_EQ(at.StepBackward(nullptr, 0), 1);
  EXPECT_EQ(at.Paragraph(), story.FirstParagraph());
  EXPECT_TRUE(at.AtParagraphEnd());
  // The story end stands before the last paragraph end: two letters, one end and two letters make
  // 5.
  at.SetToStoryEnd(nullptr);
  EXPECT_TRUE(at.IsAtStoryEnd(nullptr, false));
  EXPECT_EQ(at.StepForward(nullptr, 0), 0);
  EXPECT_EQ(Index(at), 5);
  CTextPosition start = At(0);
  EXPECT_TRUE(start.IsAtStoryStart(nullptr));
  EXPECT_EQ(start.StepBackward(nullptr, 0), 0);
  // Text records only: over the paragraph end the move lands on the next
  // text, never on the end itself.
  CTextPosition masked = At(1);
  ASSERT_EQ(masked.MoveByChars(nullptr, 2, CTextElementKind::kCodePageText), 1);
  EXPECT_EQ(Index(masked), 3);
  EXPECT_EQ(masked.Kind()->Code(), CTextElementKind::kText);
}

TEST_F(TextNavigationTest, OnlyTheLastParagraphEndIsTheStoryEnd) {
  Paragraphs({"a", "b"});
  for (int n : {1, 3}) {
    CTextPosition end = Settled(At(n));
    ASSERT_TRUE(end.AtParagraphEnd());
    CRequest request;
    ASSERT_EQ(end.PutApiData(request, nullptr, true), 1);
    // Starting from -1, a result that was not put into the request is wrong for both ends. Index 1
    // is the end after "a", index 3 the one after "b".
    int16_t last = -1;
    EXPECT_TRUE(request.GetResultShort(0, &last));
    EXPECT_EQ(last, n == 3 ? 1 : 0);
  }
}

TEST_F(TextNavigationTest, WordsForwardAndBack) {
  Paragraphs({kSentence});
  ASSERT_EQ(std::strlen(kSentence), 43u);
  // A word takes its trailing spaces with it, and punctuation is a stop by itself: "sat" ends at
  // 11, ". " at 13, and "!  " runs from 25 to 28. The point splits 3.14, with stops at 34 and 35.
  const std::vector<int> stops = {4, 8, 11, 13, 16, 19, 21, 25, 28, 33, 34, 35, 38, 41, 43};
  CTextPosition at = At(0);
  for (int stop : stops) {
    at.MoveWords(nullptr, 1);
    EXPECT_EQ(Index(at), stop);
  }
  at.SetToStoryEnd(nullptr);
  // The first move back from 43 lands on 41, so the list is read from its last entry but one. 0 is
  // not in the list and is checked after the loop.
  for (auto it = stops.rbegin() + 1; it != stops.rend(); ++it) {
    at.MoveWordsBack(nullptr, 1);
    EXPECT_EQ(Index(at), *it);
  }
  at.MoveWordsBack(nullptr, 1);
  EXPECT_EQ(Index(at), 0);
}

TEST_F(TextNavigationTest, SentencesAndTheirTests) {
  Paragraphs({kSentence});
  CTextPosition at = At(0);
  // A sentence takes the spaces after its mark, so "fast!  " closes at 28. The point in 3.14 has
  // no space after it and ends no sentence.
  for (int stop : {13, 28, 43}) {
    at.MoveSentences(nullptr, 1, true);
    EXPECT_EQ(Index(at), stop);
  }
  for (int stop : {28, 13, 0}) {
    at.MoveSentencesBack(nullptr, 1);
    EXPECT_EQ(Index(at), stop);
  }
  EXPECT_TRUE(At(13).IsAtSentenceStart(nullptr));
  EXPECT_FALSE(At(21).IsAtSentenceStart(nullptr));
  EXPECT_FALSE(At(34).IsAtSentenceStart(nullptr));
  EXPECT_TRUE(At(0).IsAtSentenceStart(nullptr));
  CDynString word;
  At(0).GetWordText(nullptr, word, false);
  EXPECT_STREQ(word.GetText(), "The");
  CDynString sentence;
  At(0).GetSentenceText(nullptr, sentence, false, true);
  EXPECT_STREQ(sentence.GetText(), "The cat sat. ");
  uint32_t chars = 0;
  uint32_t words = 0;
  // Counting takes 3.14 as one word, where MoveWords stops inside it; that makes ten. The
  // paragraph end is not among the 43 characters.
  At(0).CountCharsAndWords(nullptr, chars, words);
  EXPECT_EQ(chars, 43u);
  EXPECT_EQ(words, 10u);
}

TEST_F(TextNavigationTest, WordTestsAtBoundaries) {
  Paragraphs({"ab 1c, d"});
  EXPECT_TRUE(At(3).IsAtWordStart(nullptr));   // a space, then a digit
  EXPECT_FALSE(At(1).IsAtWordStart(nullptr));  // two letters
  EXPECT_FALSE(At(4).IsAtWordStart(nullptr));  // a digit and a letter
  EXPECT_TRUE(At(2).IsAtWordEnd(nullptr));
  // From a word followed by a comma: the comma, then the next word.
  CTextPosition at = At(3);
  // "1c" is one word, from 3 to 5; the comma and its space run from 5 to 7.
  at.MoveWords(nullptr, 1);
  EXPECT_EQ(Index(at), 5);
  at.MoveWords(nullptr, 1);
  EXPECT_EQ(Index(at), 7);
}

TEST_F(TextNavigationTest, SpaceSeparatedWords) {
  Paragraphs({"ab,  cd ef", "g"});
  CTextPosition at = At(0);
  // Here the comma belongs to the word, so "ab," and both spaces end at 5, "cd " at 8, and "ef" at
  // the paragraph end, 10.
  for (int stop : {5, 8, 10}) {
    at.MoveSpaceWords(nullptr, 1, true, true);
    EXPECT_EQ(Index(at), stop);
  }
  // Over the paragraph end when not asked to stop there.
  at.MoveSpaceWords(nullptr, 1, false, true);
  EXPECT_EQ(Index(at), 11);
  // From 11, the start of "g", a single move back crosses the paragraph end and lands before "ef"
  // at 8.
  for (int stop : {8, 5, 0}) {
    at.MoveSpaceWordsBack(nullptr, 1, true);
    EXPECT_EQ(Index(at), stop);
  }
  CDynString word;
  At(6).GetSpaceWordText(nullptr, word, false, true, true);
  EXPECT_STREQ(word.GetText(), "cd ");
  uint32_t chars = 0;
  uint32_t words = 0;
  story.CountWords(nullptr, chars, words);
  // Ten characters and one, without the paragraph ends; the words are "ab,", "cd", "ef" and "g".
  EXPECT_EQ(chars, 11u);
  EXPECT_EQ(words, 4u);
  // Two bytes a character, the paragraph ends included.
  EXPECT_EQ(story.ApiTextLength(), 2u * 13u);
}

TEST_F(TextNavigationTest, AnEmptyStoryGivesNoText) {
  EXPECT_EQ(story.ApiTextLength(), 0u);
  // Both begin at 1, so the zeros below show that CountWords wrote them.
  uint32_t chars = 1;
  uint32_t words = 1;
  story.CountWords(nullptr, chars, words);
  EXPECT_EQ(chars, 0u);
  EXPECT_EQ(words, 0u);
}

TEST_F(TextNavigationTest, CountsOfAMixedParagraph) {
  // Text, Kanji, half-width katakana, Unicode and text again, no break.
  CStoryCursor* cursor = story.GetCursor(nullptr, true);
  CCharAttributeSet attributes;
  CTextPosition& p = cursor->Position();
  ASSERT_EQ(p.InsertText(attributes, "abc", 3), 1);
  // Inserted text lands after the position, which therefore has to be moved over it before the
  // next insertion. Kanji and Unicode text take two bytes a character, so 4 bytes need a move of
  // 2. In all 3 + 2 + 2 + 2 + 2 = 11 characters.
  p.MoveByChars(3);
  ASSERT_EQ(p.InsertKanjiText(attributes, "\x82\xA0\x82\xA2", 4), 1);
  p.MoveByChars(2);
  ASSERT_EQ(p.InsertHalfKatakanaText(attributes, "\xB1\xB2", 2), 1);
  p.MoveByChars(2);
  ASSERT_EQ(p.InsertUnicodeText(attributes, "\x42\x30\x44\x30", 4), 1);
  p.MoveByChars(2);
  ASSERT_EQ(p.InsertText(attributes, "\x80\xE9", 2), 1);
  uint32_t chars = 0;
  uint32_t words = 0;
  At(0).CountCharsAndWords(nullptr, chars, words);
  EXPECT_EQ(chars, 11u);
  EXPECT_EQ(words, 1u);
}

TEST_F(TextNavigationTest, ReplacingTheUnitAroundAPosition) {
  enum class Unit { kWord, kSpaceWord, kSentenceUnit };
  // Positions 4, 2 and 7 lie inside "small", at its start and right after it, and each picks that
  // word. It begins at 2, so "big" ends at 5 and "enormous" at 10. A space word includes its
  // trailing space, so its replacement brings one; the sentence case leaves the space before
  // "Four." in place.
  struct Case {
    Unit unit;
    const char* text;
    int at;
    const char* replacement;
    const char* result;
    int after;
  } cases[] = {
      {Unit::kWord, "a small cat", 4, "big", "a big cat\n", 5},
      {Unit::kWord, "a small cat", 2, "enormous", "a enormous cat\n", 10},
      {Unit::kWord, "a small cat", 7, "s", "a s cat\n", 3},
      {Unit::kSpaceWord, "a small cat", 3, "big ", "a big cat\n", 6},
      {Unit::kSentenceUnit, "One. Two three. Four.", 6, "Yes.", "One. Yes. Four.\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    CObjRef own = CStory::Create();
    CStory& other = *CStory::FromHandle(own.Handle());
    CTextPosition at;
    at.SetToStoryStart(other, nullptr);
    ASSERT_EQ(at.InsertText(CCharAttributeSet(), c.text, static_cast<uint16_t>(std::strlen(c.text))), 1);
    ASSERT_EQ(at.MoveByChars(nullptr, c.at, 0), 1);
    auto length = static_cast<uint16_t>(std::strlen(c.replacement));
    switch (c.unit) {
      case Unit::kWord:
        EXPECT_EQ(at.ReplaceWord(nullptr, c.replacement, length), 1);
        break;
      case Unit::kSpaceWord:
        EXPECT_EQ(at.ReplaceSpaceWord(nullptr, c.replacement, length), 1);
        break;
      case Unit::kSentenceUnit:
        EXPECT_EQ(at.ReplaceSentence(nullptr, c.replacement, length), 1);
        break;
    }
    EXPECT_EQ(testing::TextOf(other), c.result);
    // The position ends after the new text.
    CTextPosition expected;
    expected.SetToStoryStart(other, nullptr);
    expected.MoveByChars(nullptr, c.after, 0);
    EXPECT_TRUE(Settled(at).Equals(Settled(expected)));
  }
}

TEST_F(TextNavigationTest, ReplacingAWordWhileRevisionsAreRecordedKeepsTheOldAsADeletion) {
  // The cursor is passed where other tests pass null, and its flag makes ReplaceWord mark the old
  // word instead of removing it.
  CListCursor recording;
  recording.flags = CListCursor::kRecordRevisions;
  Paragraphs({"a small cat"});
  CTextPosition at = At(3);
  EXPECT_EQ(at.ReplaceWord(&recording, "big", 3), 1);
  EXPECT_EQ(testing::TextOf(story), "a smallbig cat\n");
  std::string marks;
  for (CTextPosition record = At(0);;) {
    marks += std::to_string(record.GetRevision());
    if (!record.NextRecord()) break;
  }
  // One digit a record: "a " 0, "small" 2, "big" 1, " cat" 0 and the paragraph end 0. So 2 marks
  // the deleted word and 1 the new one.
  EXPECT_EQ(marks, "02100");
}

}  // namespace
}  // namespace scx
