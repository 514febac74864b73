// Carrying text between stories and formatting it over ranges: a range
// copied into a new story of another document, a story pasted into
// another, a font set over part of a record, and the records those leave.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/TreeObject.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/FontOverride.h"
#include "format/overrides/BulletOverride.h"
#include "format/BulletSchemeList.h"
#include "format/fonts/FontTable.h"
#include "format/overrides/IndentOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "format/styles/TextStyle.h"
#include "platform/FaultInjection.h"
#include "support/StoryText.h"
#include "text/markers/Marker.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using Bytes = std::vector<uint8_t>;
using testing::TextOf;

class TextRangeCopyTest : public ::testing::Test {
 protected:
  // With the application in place, so that documents keep editors.
  TextRangeCopyTest() {
    EXPECT_EQ(SCXInitialize(), 1);
    a = NewDocument();
    b = NewDocument();
  }
  // Members are destroyed after the destructor's body, which would be after SCXTerminate. So what
  // the test holds is let go by hand first: the stories and styles in held, then each document's
  // data and its reference.
  ~TextRangeCopyTest() override {
    held.clear();
    for (CObjRef* document : {&a, &b}) {
      Doc(*document).ReleaseOwnData();
      *document = CObjRef();
    }
    SCXTerminate();
  }
  static CObjRef NewDocument() {
    CObjRef document = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
    return document;
  }
  static CDocument& Doc(const CObjRef& document) { return *CDocument::FromRef(document); }
  static CFoundry& Foundry(const CObjRef& document) { return *Doc(document).GetFoundry(); }
  // A story of the document holding the paragraphs.
  CStory& StoryOf(const CObjRef& document, const std::vector<std::string>& paragraphs) {
    held.push_back(Foundry(document).NewStory(nullptr));
    CStory& story = *CStory::FromHandle(held.back().Handle());
    CStoryCursor* cursor = story.GetCursor(nullptr, true);
    CCharAttributeSet attributes;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      if (i) cursor->Position().SplitParagraph(attributes, true);
      const std::string& text = paragraphs[i];
      cursor->InsertConvertedText(attributes, *GetSystemCodePageObject(), text.data(),
                                  static_cast<uint16_t>(text.size()));
    }
    story.RemoveCursor(cursor);
    return story;
  }
  // The position before the character at index of the story's first
  // paragraph.
  static CTextPosition At(CStory& story, int32_t index) {
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    at.MoveByChars(nullptr, index, 0);
    return at;
  }
  static CTextRange Range(CStory& story, int32_t from, int32_t to) {
    CTextRange range;
    range.InitOrdered(nullptr, At(story, from), At(story, to));
    return range;
  }
  static Bytes FirstParagraphBytes(CStory& story) { return story.FirstParagraph()->CopyText(); }
  // Sizes in bytes, in record order; used on stories with a single paragraph.
  static std::vector<uint16_t> RecordSizes(CStory& story) {
    std::vector<uint16_t> sizes;
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    do sizes.push_back(at.RecordSize());
    while (at.NextRecord());
    return sizes;
  }
  // An empty reference asks for the first content object, and an empty answer ends the walk.
  // Objects that are not stories give null from FromHandle and are not counted.
  static uint32_t StoryCount(CFoundry& foundry) {
    uint32_t count = 0;
    for (CObjRef at = foundry.NextContentObject(CObjRef()); !at.IsEmpty(); at = foundry.NextContentObject(at))
      if (CStory::FromHandle(at.Handle())) ++count;
    return count;
  }
  // Sets the font on the whole of the story's first record.
  static uint32_t GiveFont(CStory& story, const char* face) {
    CFontOverride font;
    font.SetFaceName(face);
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    // The id comes from the font table of the story's own document, so it has to be translated
    // when the text goes to another one.
    uint32_t id = at.FontTable()->AddFont(font);
    at.SetFontId(id);
    return id;
  }

  CObjRef a;
  CObjRef b;
  std::vector<CObjRef> held;
};

TEST_F(TextRangeCopyTest, APartOfARecordCopiedIntoAnotherDocumentTakesItsFontAndEditor) {
  CStory& source = StoryOf(a, {"abcdefgh"});
  uint32_t font = GiveFont(source, "Source Face");
  // B already knows another font, so that its id for F differs from A's.
  CFontOverride other;
  other.SetFaceName("Other Face");
  Foundry(b).FontTable()->AddFont(other);

  // Of the arguments, the fourth keeps the editors, the fifth names kinds to skip and the last
  // keeps revisions. With editors not kept, the new records carry B's current editor.
  CObjRef copy = Range(source, 2, 6).CopyToNewStory(nullptr, Foundry(b), true, false, 0, false);
  CStory* made = CStory::FromHandle(copy.Handle());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->FirstParagraph()->Handle()->Owner(), &Foundry(b));
  CFontOverride value;
  Foundry(a).FontTable()->GetFont(font, value);
  // Adding the same font value again answers the id it already has in B, which is how the test
  // learns it. The inequality below makes sure that an untranslated id could not pass.
  const uint32_t translated = Foundry(b).FontTable()->AddFont(value);
  ASSERT_NE(translated, font);
  const uint8_t e = static_cast<uint8_t>(Doc(b).RegisterCurrentEditor());
  // Length 0x0D is 4 characters, 5 bytes of font entry, 2 of area length and 2 of trailing length.
  // The id's four bytes stand at 9 to 12, after the header, the characters and the type byte at 8,
  // and are filled in low byte first.
  Bytes expected = {0x82, e, 0x0D, 0x00, 'c', 'd', 'e', 'f', 0x01, 0, 0, 0, 0, 0x07, 0x00, 0x0D, 0x00,
                    0x01, e, 0x00, 0x00};
  for (int i = 0; i < 4; ++i) expected[9 + i] = static_cast<uint8_t>(translated >> (8 * i));
  EXPECT_EQ(FirstParagraphBytes(*made), expected);
  // The source is as it was.
  EXPECT_EQ(TextOf(source), "abcdefgh\n");
}

TEST_F(TextRangeCopyTest, KeptEditorsAreTheTargetsCopiesOfTheRecordsEditors) {
  CStory& source = StoryOf(a, {"abcd"});
  CEditor zed;
  zed.SetName("Zed");
  CEditor* inA = Doc(a).AddEditorCopy(zed);
  ASSERT_NE(inA, nullptr);
  CTextPosition first;
  first.SetToStoryStart(source, nullptr);
  first.SetEditorId(static_cast<uint8_t>(inA->GetId()));
  // B has an editor of its own first, so the copy gets a different id.
  CEditor ann;
  ann.SetName("Ann");
  Doc(b).AddEditorCopy(ann);

  CObjRef copy = Range(source, 0, 4).CopyToNewStory(nullptr, Foundry(b), true, true, 0, false);
  ASSERT_FALSE(copy.IsEmpty());
  // The test adds only Ann to B by hand, so finding Zed there shows that the copy brought the
  // editor along.
  CEditor* inB = Doc(b).FindEditorByName("Zed");
  ASSERT_NE(inB, nullptr);
  CTextPosition copied;
  copied.SetToStoryStart(*CStory::FromHandle(copy.Handle()), nullptr);
  EXPECT_EQ(copied.EditorId(), inB->GetId());
  // Within one document the id stays.
  CObjRef same = Range(source, 0, 4).CopyToNewStory(nullptr, Foundry(a), true, true, 0, false);
  copied.SetToStoryStart(*CStory::FromHandle(same.Handle()), nullptr);
  EXPECT_EQ(copied.EditorId(), inA->GetId());
}

TEST_F(TextRangeCopyTest, CharacterStylesArriveByNameAndRevisionsOnlyWhenKept) {
  CStory& source = StoryOf(a, {"abcd"});
  CObjRef style = Foundry(a).NewCharacterStyle();
  CTextStyle::Of(style.Handle())->SetName("Emphasis");
  CTextPosition first;
  first.SetToStoryStart(source, nullptr);
  first.SetCharStyleRef(style.Handle());
  first.SetRevision(2);

  struct Case {
    bool keepRevisions;
    uint16_t revision;
  };
  // On the first pass the style is new to B; on the second B has it already. Either way the copied
  // record must refer to a style that B owns, not to the source's.
  for (const Case& c : {Case{false, 0}, Case{true, 2}}) {
    SCOPED_TRACE(c.keepRevisions);
    CObjRef copy = Range(source, 0, 4).CopyToNewStory(nullptr, Foundry(b), true, false, 0, c.keepRevisions);
    ASSERT_FALSE(copy.IsEmpty());
    CTextPosition copied;
    copied.SetToStoryStart(*CStory::FromHandle(copy.Handle()), nullptr);
    EXPECT_EQ(copied.GetRevision(), c.revision);
    CTextStyle* arrived = CTextStyle::Of(copied.CharStyleHandle());
    ASSERT_NE(arrived, nullptr);
    EXPECT_EQ(arrived->GetName(), "Emphasis");
    EXPECT_EQ(arrived->Handle()->Owner(), &Foundry(b));
  }
}

TEST_F(TextRangeCopyTest, AnEmptyRangeAnswersNoneAndMakesNoStory) {
  CStory& source = StoryOf(a, {"abcd"});
  // Counted before the copies, so a story made and then left behind would show at the end.
  const uint32_t stories = StoryCount(Foundry(b));
  EXPECT_TRUE(Range(source, 2, 2).CopyToNewStory(nullptr, Foundry(b), true, false, 0, false).IsEmpty());
  // Only skipped kinds in the range: nothing is copied either.
  EXPECT_TRUE(Range(source, 0, 4)
                  .CopyToNewStory(nullptr, Foundry(b), true, false, CTextElementKind::kCharacter, false)
                  .IsEmpty());
  EXPECT_EQ(StoryCount(Foundry(b)), stories);
}

TEST_F(TextRangeCopyTest, ACopyAcrossParagraphsKeepsThem) {
  CStory& source = StoryOf(a, {"abc", "def", "ghi"});
  CTextRange range;
  CTextPosition end;
  // Two paragraphs on and one character in, the end stands after "g". The copy still closes its
  // last paragraph, although the range stops before the source's paragraph end.
  end.SetToStoryStart(source, nullptr);
  end.NextParagraph(nullptr);
  end.NextParagraph(nullptr);
  end.MoveByChars(nullptr, 1, 0);
  range.InitOrdered(nullptr, At(source, 1), end);
  CObjRef copy = range.CopyToNewStory(nullptr, Foundry(b), true, false, 0, false);
  ASSERT_FALSE(copy.IsEmpty());
  EXPECT_EQ(TextOf(*CStory::FromHandle(copy.Handle())), "bc\ndef\ng\n");
}

class StoryPasteTest : public TextRangeCopyTest {};

TEST_F(StoryPasteTest, AStoryPastedInsideAParagraphJoinsItsTailOrNot) {
  struct Case {
    bool joinTail;
    bool keepFinalEnd;
    std::string text;
  };
  // With joinTail, "Z" and the rest "cd" become one paragraph. Without it "Z" keeps an end of its
  // own and "cd" starts a new paragraph, and then keepFinalEnd makes no difference to the text.
  const Case cases[] = {
      {true, false, "abXY\nZcd\n"},
      {false, false, "abXY\nZ\ncd\n"},
      {false, true, "abXY\nZ\ncd\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + (c.keepFinalEnd ? " keep" : ""));
    CStory& target = StoryOf(a, {"abcd"});
    CStory& source = StoryOf(a, {"XY", "Z"});
    CTextPosition at = At(target, 2);
    at.Track(false);
    CCharAttributeSet attributes;
    ASSERT_EQ(at.InsertStory(attributes, source, c.keepFinalEnd, c.joinTail), 1);
    EXPECT_EQ(TextOf(target), c.text);
    // The position stands before "cd".
    CDynString rest;
    at.AppendPlainText(rest, nullptr, true);
    EXPECT_EQ(std::string(rest.GetText(), rest.GetLength()), "cd\n");
    at.Untrack();
    // The paragraphs are moved, not copied: the source has none left, and those now in the target
    // must name the target as their story.
    EXPECT_TRUE(source.Paragraphs().IsEmpty());
    for (CParagraph* p = target.FirstParagraph(); p; p = p->Next()) EXPECT_EQ(p->GetStory(), target.Handle());
  }
}

TEST_F(StoryPasteTest, PendingContentArrivesBeforeThePaste) {
  CStory& target = StoryOf(a, {"abcd"});
  CStory& source = StoryOf(a, {"XY", "Z"});
  // A static local can be used in the lambda without a capture. It is set to 0 separately because
  // its initializer runs only once, even when the test is repeated in one process.
  static int deliveries = 0;
  deliveries = 0;
  CParagraph::SetContentDelivery([](CParagraph& paragraph) {
    ++deliveries;
    // This delivery brings no text, so it clears the flag itself; the loop at the end checks that
    // no paragraph in the target still owes content.
    paragraph.ClearFlags(CParagraph::kContentPending);
  });
  source.LastParagraph()->SetFlags(CParagraph::kContentPending);
  CTextPosition at = At(target, 2);
  CCharAttributeSet attributes;
  EXPECT_EQ(at.InsertStory(attributes, source, false, true), 1);
  CParagraph::SetContentDelivery(nullptr);
  EXPECT_EQ(deliveries, 1);
  for (CParagraph* p = target.FirstParagraph(); p; p = p->Next())
    EXPECT_FALSE(p->Flags() & CParagraph::kContentPending);
}

TEST_F(StoryPasteTest, ManyParagraphsKeepTheirOrderAfterTheKeysAreSet) {
  CStory& target = StoryOf(a, {"first", "last"});
  std::vector<std::string> lines;
  std::string expected = "fir";
  // The last line gets no newline, because the tail "st" joins it: the pasted text runs from
  // "fir0" to "299st".
  for (int i = 0; i < 300; ++i) {
    lines.push_back(std::to_string(i));
    expected += lines.back() + (i + 1 < 300 ? "\n" : "");
  }
  expected += "st\nlast\n";
  CStory& source = StoryOf(a, lines);
  CTextPosition at = At(target, 3);
  CCharAttributeSet attributes;
  ASSERT_EQ(at.InsertStory(attributes, source, false, true), 1);
  EXPECT_EQ(TextOf(target), expected);
  // The text above shows the order in which paragraphs are linked; IsBefore is asked separately,
  // for each pair of neighbours. The loop ends at the last paragraph, which has no next one.
  for (CParagraph* p = target.FirstParagraph(); p && p->Next(); p = p->Next()) EXPECT_TRUE(p->IsBefore(*p->Next()));
}

TEST_F(TextRangeCopyTest, AFontOverTheMiddleOfARecordCutsItInThree) {
  CStory& story = StoryOf(a, {"abcdefgh"});
  CFontOverride font;
  font.SetFaceName("Middle Face");
  CTextRange range = Range(story, 2, 6);
  ASSERT_EQ(range.ApplyCharAttributes(&font, nullptr, nullptr), 1);
  // A text record without attributes takes 6 bytes more than its characters, so "ab" and "gh" take
  // 8 each. "cdef" takes 4 + 6 + 7 = 17 with its font, and the paragraph end 4. Merged under one
  // font, the whole text takes 8 + 6 + 7 = 21.
  EXPECT_EQ(RecordSizes(story), (std::vector<uint16_t>{8, 17, 8, 4}));
  EXPECT_EQ(TextOf(story), "abcdefgh\n");
  // The range still spans what it spanned.
  CDynString spanned;
  range.start.AppendPlainText(spanned, &range.end, false);
  EXPECT_EQ(std::string(spanned.GetText(), spanned.GetLength()), "cdef");
  // The same font again over the whole text: the pieces take it and merge.
  CTextRange whole = Range(story, 0, 8);
  ASSERT_EQ(whole.ApplyCharAttributes(&font, nullptr, nullptr), 1);
  EXPECT_EQ(RecordSizes(story), (std::vector<uint16_t>{21, 4}));
}

TEST_F(TextRangeCopyTest, ACharacterStyleOverARangeReachesEveryRecordInIt) {
  CStory& story = StoryOf(a, {"abc", "def"});
  CObjRef style = Foundry(a).NewCharacterStyle();
  CTextRange range;
  CTextPosition end;
  end.SetToStoryStart(story, nullptr);
  end.NextParagraph(nullptr);
  end.MoveByChars(nullptr, 2, 0);
  range.InitOrdered(nullptr, At(story, 1), end);
  ASSERT_EQ(range.ApplyCharAttributes(nullptr, style.Handle(), nullptr), 1);
  std::string styled;
  CTextPosition at;
  at.SetToStoryStart(story, nullptr);
  do {
    // In a do-while loop, continue goes to the condition, so a record without the style is still
    // stepped over.
    if (at.CharStyleHandle() != style.Handle()) continue;
    const uint8_t* record = at.LockRecord();
    // Taking bytes 4 to PayloadEnd leaves out the header and the attribute entries.
    styled.append(reinterpret_cast<const char*>(record + 4), at.PayloadEnd() - 4u);
    at.UnlockRecord();
    // The bar is added even for a record without characters, so the paragraph end shows up as the
    // empty piece in "bc||de|".
    styled += "|";
  } while (at.NextRecord(nullptr));
  // The first paragraph's end lies inside the range too.
  EXPECT_EQ(styled, "bc||de|");
  EXPECT_EQ(TextOf(story), "abc\ndef\n");
}

TEST_F(TextRangeCopyTest, AMarkerWhoseEndLeavesWithItsParagraphLeavesItsList) {
  struct Case {
    bool adjustMarkers;
    bool quiet;
    bool staysListed;
  };
  // The marker leaves its list when markers are adjusted and the removal is not quiet; in the
  // other two cases it stays listed.
  for (const Case& c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true}}) {
    SCOPED_TRACE(std::to_string(c.adjustMarkers) + std::to_string(c.quiet));
    CStory& story = StoryOf(a, {"one", "two", "three"});
    CObjRef marker = Foundry(a).NewMarker(CObjRef(story.Handle()), 1);
    ASSERT_NE(CMarker::Of(marker.Handle())->List(), nullptr);
    CTextPosition two;
    two.SetToStoryStart(story, nullptr);
    two.NextParagraph(nullptr);
    CCharAttributeSet attributes;
    ASSERT_EQ(two.InsertBookmarkElement(attributes, marker.Handle(), 1), 1);
    two.SetParagraph(two.ParagraphHandle());
    CTextPosition after;
    after.SetToStoryStart(story, nullptr);
    after.NextParagraph(nullptr);
    after.NextParagraph(nullptr);
    // Tracked, so that it stays with "three" while the paragraph in front is removed.
    after.Track(false);
    // One position serves as both ends of the run, so just "two" is removed, and the marker's
    // element with it.
    ASSERT_EQ(two.RemoveParagraphs(two, c.adjustMarkers, c.quiet), 1);
    EXPECT_EQ(TextOf(story), "one\nthree\n");
    EXPECT_EQ(CMarker::Of(marker.Handle())->List() != nullptr, c.staysListed);
    // The position ends at the paragraph after the run.
    EXPECT_EQ(two.ParagraphHandle(), after.ParagraphHandle());
    after.Untrack();
    // In two of the cases the marker is still listed at this point; taking it off keeps it out of
    // the next case.
    CMarker::Of(marker.Handle())->RemoveFromList();
  }
}

TEST_F(StoryPasteTest, AStoryPlacedAsAnAnchorPastesItselfAndLeavesItsParent) {
  CStory& target = StoryOf(a, {"abcd"});
  CStory& source = StoryOf(a, {"XY"});
  CTreeObject* parent = source.Parent();
  ASSERT_NE(parent, nullptr);
  // Walks the parent's children anew at each call, so the same check works before and after the
  // paste. The parent is read beforehand, while the story is still among them.
  auto listed = [&] {
    for (CLinkedObject* at = CLinkedObject::Of(parent->Children().FirstHandle()); at; at = at->NextLinked())
      if (at == &source) return true;
    return false;
  };
  ASSERT_TRUE(listed());
  CObjRef hold(source.Handle());
  CTextPosition at = At(target, 2);
  source.InsertAnchorToken(0, &at);
  EXPECT_EQ(TextOf(target), "abXYcd\n");
  EXPECT_FALSE(listed());
}

class ParagraphStyleChangeTest : public TextRangeCopyTest {
 protected:
  // A paragraph with a local bullet, a local indent and a local scheme
  // level 3, in a style with the first-numbering flag on.
  CTextPosition LocallyFormatted(CStory& story) {
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    // The style has to come first: changing to another one can take away a local bullet, indent or
    // level, as the tests below show.
    at.SetParagraphStyle(Style(true, false, false), false);
    CBulletOverride bullet;
    bullet.mask.SetBits(CBulletOverride::kFlag1, COverrideMask::kOn);
    at.SetBullet(bullet);
    CIndentOverride indent;
    indent.SetLeft(0x90000);
    at.SetIndent(indent);
    CNumberingOverride numbering;
    numbering.SetSchemeLevel(3);
    numbering.SetLevel(4);
    at.SetNumbering(numbering);
    return at;
  }
  // Each call makes a new style, so equal flags still give a different style object. The returned
  // handle does not own it; held keeps the style alive, and with a scheme also the story that
  // holds the bullet's text.
  CObjectHandle* Style(bool firstFlag, bool automatic, bool withScheme) {
    held.push_back(Foundry(a).NewParagraphStyle(false));
    auto* style = dynamic_cast<CParagraphStyle*>(CTextStyle::Of(held.back().Handle()));
    CNumberingOverride numbering;
    numbering.SetFlag(CNumberingOverride::kFirstNumbering, firstFlag);
    numbering.SetFlag(CNumberingOverride::kAutomaticLevel, automatic);
    style->SetNumbering(numbering);
    if (withScheme) {
      held.push_back(Foundry(a).NewStory(nullptr));
      CTextPosition text;
      text.SetToStoryStart(*CStory::FromHandle(held.back().Handle()), nullptr);
      text.InsertText(CCharAttributeSet(), "*", 1);
      CObjRef scheme = Foundry(a).BulletSchemes().AddSilverBullet(Foundry(a), held.back());
      CBulletOverride bullet;
      bullet.SetBullet(scheme.Handle(), false);
      bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
      style->SetBullet(bullet);
    }
    return style->Handle();
  }
};

TEST_F(ParagraphStyleChangeTest, ANewStyleTakesTheLocalBulletAndIndentOnlyWhenItsNumberingOrBulletSaysSo) {
  struct Case {
    const char* name;
    bool firstFlag;
    bool automatic;
    bool withScheme;
    bool keepsBulletAndIndent;
    bool keepsLevel;
  };
  // LocallyFormatted starts from a style with the first flag on, the automatic flag off and no
  // scheme. The first row changes none of these and costs only the scheme level. Turning the first
  // flag off, or bringing a scheme, also costs the local bullet and indent. Turning the automatic
  // flag on costs the outline level instead.
  const Case cases[] = {
      {"same first flag", true, false, false, true, true},
      {"other first flag", false, false, false, false, true},
      {"bullet with a scheme", true, false, true, false, true},
      {"other automatic flag", true, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CStory& story = StoryOf(a, {"text"});
    CTextPosition at = LocallyFormatted(story);
    CParagraph& paragraph = *at.Paragraph();
    CNumberingOverride own;
    // Checked beforehand, so that a scheme level missing afterwards is the work of the style
    // change.
    ASSERT_TRUE(paragraph.GetLocalNumbering(own));
    ASSERT_EQ(paragraph.GetOutlineLevel(), 4);
    at.SetParagraphStyle(Style(c.firstFlag, c.automatic, c.withScheme), false);
    CBulletOverride bullet;
    CIndentOverride indent;
    EXPECT_EQ(paragraph.GetLocalBullet(bullet), c.keepsBulletAndIndent);
    EXPECT_EQ(paragraph.GetLocalIndent(indent), c.keepsBulletAndIndent);
    // The scheme level is the style's after every change.
    CNumberingOverride after;
    // The answer is left unchecked: what counts is that the scheme level bit is clear, whether or
    // not other local numbering remains.
    paragraph.GetLocalNumbering(after);
    EXPECT_FALSE(after.mask.setHere & CNumberingOverride::kSchemeLevel);
    EXPECT_EQ(paragraph.GetOutlineLevel() == 4, c.keepsLevel);
  }
}

TEST_F(ParagraphStyleChangeTest, TheSameStyleAgainChangesNothing) {
  CStory& story = StoryOf(a, {"text"});
  CTextPosition at = LocallyFormatted(story);
  // Another style would clear the local scheme level, as above; setting the current one again must
  // leave both it and the bullet.
  at.SetParagraphStyle(at.Paragraph()->GetStyle(), false);
  CNumberingOverride own;
  ASSERT_TRUE(at.Paragraph()->GetLocalNumbering(own));
  EXPECT_EQ(own.schemeLevel, 3);
  CBulletOverride bullet;
  EXPECT_TRUE(at.Paragraph()->GetLocalBullet(bullet));
}

class BulletTextTest : public ParagraphStyleChangeTest {
 protected:
  // The story's paragraph gets a bullet scheme that shows the text.
  CTextPosition Bulleted(CStory& story, const std::string& shown = "1.") {
    held.push_back(Foundry(a).NewStory(nullptr));
    CTextPosition text;
    text.SetToStoryStart(*CStory::FromHandle(held.back().Handle()), nullptr);
    text.InsertText(CCharAttributeSet(), shown.data(), static_cast<uint16_t>(shown.size()));
    CObjRef scheme = Foundry(a).BulletSchemes().AddSilverBullet(Foundry(a), held.back());
    CTextPosition at;
    at.SetToStoryStart(story, nullptr);
    CBulletOverride bullet;
    bullet.SetBullet(scheme.Handle(), false);
    bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
    at.SetBullet(bullet);
    return at;
  }
  // Reads the effective bullet, not just the paragraph's local one, so null means that no scheme
  // applies at all.
  static CObjectHandle* SchemeOf(const CTextPosition& at) {
    CBullet bullet;
    at.GetEffectiveBullet(nullptr, bullet);
    return bullet.scheme;
  }
};

TEST_F(BulletTextTest, ABulletTurnedIntoTextAndBackRestoresTheParagraph) {
  CStory& story = StoryOf(a, {"text"});
  CTextPosition at = Bulleted(story);
  // Comparing bytes is stricter than comparing text: the way back must also leave no split record
  // and no extra attribute.
  const Bytes before = FirstParagraphBytes(story);
  ASSERT_EQ(at.BulletToText(nullptr), 1);
  EXPECT_EQ(TextOf(story), "1.text\n");
  EXPECT_TRUE(at.HasTextBullet(nullptr));
  EXPECT_EQ(SchemeOf(at), nullptr);
  // Once text, the bullet does not turn into text again.
  EXPECT_EQ(at.BulletToText(nullptr), 0);

  ASSERT_EQ(at.TextToBullet(nullptr), 1);
  EXPECT_EQ(TextOf(story), "text\n");
  EXPECT_EQ(FirstParagraphBytes(story), before);
  EXPECT_FALSE(at.HasTextBullet(nullptr));
  // The restored scheme is checked by the text it shows, not by its handle, so it may be a
  // different object from the first one.
  CSilverBullet* scheme = CSilverBullet::Of(SchemeOf(at));
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(TextOf(*CStory::FromHandle(scheme->Story())), "1.\n");
  EXPECT_EQ(at.TextToBullet(nullptr), 0);
}

TEST_F(BulletTextTest, EachFailedAllocationAnswersZeroWithTheTextUnchanged) {
  // Each direction meets at least one allocation it can fail.
  uint64_t failedToText = 0;
  uint64_t failedToBullet = 0;
  // Texts long enough that the paragraphs' memory must grow.
  const std::string long1(20000, 'q');
  const std::string long2(20000, 'x');
  // A failure that the operation gets past may still end in success,
  // but then whole.
  for (uint64_t nth = 1; nth < 200; ++nth) {
    SCOPED_TRACE(nth);
    CStory& story = StoryOf(a, {long1});
    CTextPosition at = Bulleted(story, long2);
    const std::string text = TextOf(story);
    uint16_t answer = 0;
    bool hit = false;
    {
      platform::ScopedFault fault(platform::Fault::kAllocation, nth);
      answer = at.BulletToText(nullptr);
      // Read while the fault is still in force and kept for the end of the pass, where no hit
      // means that there is nothing further to fail.
      hit = platform::FaultHitCount(platform::Fault::kAllocation) != 0;
    }
    if (answer) {
      EXPECT_TRUE(TextOf(story) == long2 + text);
      EXPECT_EQ(SchemeOf(at), nullptr);
    } else {
      ++failedToText;
      // Compared inside EXPECT_TRUE, a mismatch is reported without printing the long strings.
      EXPECT_TRUE(TextOf(story) == text);
      EXPECT_NE(SchemeOf(at), nullptr);
    }
    if (!hit) break;
  }
  for (uint64_t nth = 1; nth < 200; ++nth) {
    SCOPED_TRACE(nth);
    CStory& story = StoryOf(a, {long1});
    CTextPosition at = Bulleted(story, long2);
    // Done before the fault is set, so the failures fall on the way back alone.
    ASSERT_EQ(at.BulletToText(nullptr), 1);
    const std::string text = TextOf(story);
    uint16_t answer = 0;
    bool hit = false;
    {
      platform::ScopedFault fault(platform::Fault::kAllocation, nth);
      answer = at.TextToBullet(nullptr);
      hit = platform::FaultHitCount(platform::Fault::kAllocation) != 0;
    }
    if (answer) {
      EXPECT_TRUE(TextOf(story) == long1 + "\n");
      CSilverBullet* scheme = CSilverBullet::Of(SchemeOf(at));
      ASSERT_NE(scheme, nullptr);
      EXPECT_TRUE(TextOf(*CStory::FromHandle(scheme->Story())) == long2 + "\n");
    } else {
      ++failedToBullet;
      // After a failure the bullet's text must still stand in front and still count as a text
      // bullet, so the paragraph is not left between the two forms.
      EXPECT_TRUE(TextOf(story) == text);
      EXPECT_TRUE(at.HasTextBullet(nullptr));
    }
    if (!hit) break;
  }
  // If a loop met no allocation it would stop after one pass with nothing failed; the counts keep
  // the test from passing that way.
  EXPECT_GT(failedToText, 0u);
  EXPECT_GT(failedToBullet, 0u);
}

}  // namespace
}  // namespace scx
