// Story markers: the elements a range puts into the text, sticky ends,
// elements deleted with the text, moving one end past the other, the
// record and its reading, the integrity repair; and bookmarks: their record
// and the names a copied marker's bookmark takes.
#include "text/markers/StoryMarker.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "routing/Request.h"
#include "support/ByteStream.h"
#include "support/InProcessDocument.h"
#include "support/RecordReadBack.h"
#include "text/markers/BookMark.h"
#include "text/markers/MarkerList.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

constexpr uint8_t kBookMarkElement = 0x17;

class StoryMarkerTest : public testing::InProcessDocumentTest {
 protected:
  StoryMarkerTest() { story = NewStory("abcdefgh"); }
  ~StoryMarkerTest() override { markers.clear(); }
  CStoryMarker& NewMarker(uint16_t kind, uint16_t from, uint16_t to) {
    markers.push_back(foundry->NewStoryMarker(story, kind));
    CStoryMarker& marker = *CStoryMarker::Of(markers.back().Handle());
    CTextRange range;
    range.start = At(from);
    range.end = At(to);
    marker.SetRange(CCharAttributeSet(), range, true);
    return marker;
  }
  // The text as it stands: "S" and "E" the bookmark elements, "|" the
  // paragraph end.
  std::string Records() { return RecordsOf(S()); }
  static std::string RecordsOf(CStory& of) {
    std::string shape;
    CTextPosition at;
    at.SetToStoryStart(of, nullptr);
    do {
      const uint8_t kind = at.Kind()->Code();
      if (kind == kBookMarkElement)
        shape += at.MarkerSide() == 0 ? "S" : "E";
      else if (at.AtParagraphEnd())
        shape += "|";
      else {
        const uint8_t* record = at.LockRecord();
        const uint16_t from = at.ByteOffset();
        shape += std::string(reinterpret_cast<const char*>(record + from), at.PayloadEnd() - from);
        at.UnlockRecord();
      }
    } while (at.NextRecord(nullptr));
    return shape;
  }
  CMarkerList& Bookmarks() { return *CMarkerList::Of(foundry->GetMarkerList(1).Handle()); }
  size_t ListLength(uint16_t kind) {
    size_t n = 0;
    CObjRef first = CMarkerList::Of(foundry->GetMarkerList(kind).Handle())->FirstMarker();
    for (CObjectHandle* at = first.Handle(); at && n < 10; at = CMarker::Of(at)->NextHandle()) ++n;
    return n;
  }

  std::vector<CObjRef> markers;
};

TEST_F(StoryMarkerTest, RangesPutTheirElementsInTextOrder) {
  const struct {
    uint16_t from, to;
    const char* records;
  } cases[] = {
      {2, 2, "abSEcdefgh|"},
      {2, 6, "abScdefEgh|"},
      {0, 8, "SabcdefghE|"},
  };
  for (const auto& c : cases) {
    story = NewStory("abcdefgh");
    CStoryMarker& marker = NewMarker(1, c.from, c.to);
    EXPECT_EQ(Records(), c.records) << c.from << "-" << c.to;
    EXPECT_TRUE(marker.HasBothElements());
    EXPECT_TRUE(marker.IsEditable());
    EXPECT_EQ(marker.StartPosition()->MarkerSide(), 0);
    EXPECT_EQ(marker.EndPosition().MarkerSide(), 1);
    EXPECT_TRUE(marker.StartPosition()->IsBefore(marker.EndPosition()));
    EXPECT_EQ(marker.Story(), story.Handle());
  }
  // A plain list puts nothing into the text and still tracks both ends.
  story = NewStory("abcdefgh");
  CStoryMarker& plain = NewMarker(9, 2, 4);
  EXPECT_EQ(Records(), "abcdefgh|");
  EXPECT_TRUE(plain.HasBothElements());
}

TEST_F(StoryMarkerTest, EndsFollowTypingAndAStickyStartStaysBeforeIt) {
  for (bool sticky : {false, true}) {
    story = NewStory("abcdefgh");
    CStoryMarker& marker = NewMarker(9, 2, 6);
    marker.SetStartSticky(sticky);
    // Re-registered with its sticky bit.
    marker.UntrackSide(CStoryMarker::kStartSide);
    marker.TrackSide(CStoryMarker::kStartSide);
    CTextPosition typing(*marker.StartPosition());
    ASSERT_EQ(typing.InsertText(CCharAttributeSet(), "XY", 2), 1);
    CDynString before;
    CTextPosition from;
    from.SetToStoryStart(S(), nullptr);
    from.AppendPlainText(before, marker.StartPosition(), false);
    EXPECT_STREQ(before.GetText(), sticky ? "ab" : "abXY") << sticky;
    CDynString inside;
    marker.StartPosition()->AppendPlainText(inside, &marker.EndPosition(), false);
    EXPECT_STREQ(inside.GetText(), sticky ? "XYcdef" : "cdef") << sticky;
  }
}

TEST_F(StoryMarkerTest, DeletingTheElementsUntracksTheirSidesAndEmptiesTheList) {
  CStoryMarker& marker = NewMarker(1, 2, 4);
  ASSERT_EQ(ListLength(1), 1u);
  // "ab" S "cd" E: delete the start element alone.
  CTextPosition start(*marker.StartPosition());
  ASSERT_EQ(start.Kind()->Code(), kBookMarkElement);
  ASSERT_EQ(start.DeleteChars(nullptr, 1, false), 1);
  EXPECT_EQ(Records(), "abcdEefgh|");
  EXPECT_EQ(marker.RangeFlags() & 3, CStoryMarker::kEndTracked);
  EXPECT_FALSE(marker.IsEditable());
  EXPECT_EQ(ListLength(1), 1u);
  // Typing before the end still moves it.
  CTextPosition typing = At(0);
  ASSERT_EQ(typing.InsertText(CCharAttributeSet(), "Z", 1), 1);
  EXPECT_EQ(marker.EndPosition().Kind()->Code(), kBookMarkElement);
  CTextPosition end = marker.EndPosition();
  ASSERT_EQ(end.DeleteChars(nullptr, 1, false), 1);
  EXPECT_EQ(Records(), "Zabcdefgh|");
  EXPECT_EQ(ListLength(1), 0u);
}

TEST_F(StoryMarkerTest, MovingOneEndPastTheOtherCollapsesTheRangeThere) {
  const struct {
    bool start;
    uint16_t to;
    const char* records;
  } cases[] = {
      // Ordinary moves keep the other end.
      {true, 1, "aSbcdEefgh|"},
      {false, 7, "abScdefgEh|"},
      // A start past the end, an end before the start.
      {true, 8, "abcdefghSE|"},
      {false, 0, "SEabcdefgh|"},
  };
  for (const auto& c : cases) {
    story = NewStory("abcdefgh");
    CStoryMarker& marker = NewMarker(1, 2, 4);
    // Counted on the text with the elements.
    CTextPosition to = At(c.to + (c.to > 2) + (c.to > 4));
    if (c.start)
      marker.SetStart(to, true);
    else
      marker.SetEnd(to, true);
    EXPECT_EQ(Records(), c.records) << c.start << " " << c.to;
    EXPECT_TRUE(marker.HasBothElements());
    EXPECT_FALSE(marker.EndPosition().IsBefore(*marker.StartPosition()));
    // Clearing the range deletes nothing outside it.
    marker.ClearText(nullptr);
  }
}

TEST_F(StoryMarkerTest, RecordStoresFlagsAndBothAnchors) {
  CStoryMarker& marker = NewMarker(1, 2, 4);
  ByteStream out;
  ASSERT_EQ(marker.Write(out, WriteForm::kRecord), kStreamOk);
  ByteStream paragraph;
  paragraph.WriteRef(marker.StartPosition()->ParagraphHandle());
  const Bytes ref = paragraph.WriteBody();
  Bytes tail = {0x03, 0x00};
  tail.insert(tail.end(), ref.begin(), ref.end());
  tail.insert(tail.end(), ref.begin(), ref.end());
  tail.insert(tail.end(), {0x00, 0x00});
  const Bytes& body = out.LastBody();
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(Bytes(body.end() - static_cast<long>(tail.size()), body.end()), tail);
  // Read where its list does not resolve, as from a plain list: the
  // positions are taken as they are and neither end is tracked.
  CStoryMarker* back = CStoryMarker::Of(reader.Read(out));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->RangeFlags() & 3, 0);
  EXPECT_FALSE(back->IsEditable());
}

TEST_F(StoryMarkerTest, RepairEmptiesASideWhoseElementIsGone) {
  CStoryMarker& marker = NewMarker(1, 2, 4);
  EXPECT_EQ(marker.CheckIntegrity(nullptr, IntegrityRepair::kRepair), 0);
  EXPECT_TRUE(marker.HasBothElements());
  // The start element's reference is cleared behind the marker's back.
  CTextPosition start(*marker.StartPosition());
  uint8_t* record = start.LockRecord();
  CObjectHandle* held = start.ElementObject();
  std::memset(record + 4, 0, 4);
  start.UnlockRecord();
  ASSERT_EQ(held, marker.Handle());
  marker.CheckIntegrity(nullptr, IntegrityRepair::kReportOnly);
  EXPECT_TRUE(marker.HasBothElements());
  marker.CheckIntegrity(nullptr, IntegrityRepair::kRepair);
  EXPECT_EQ(marker.RangeFlags() & 3, CStoryMarker::kEndTracked);
  EXPECT_TRUE(marker.StartPosition()->IsEmpty());
  held->ReleaseRef();
}

TEST_F(StoryMarkerTest, BookmarkRecordKeepsItsOptionsAndOldFilesTheirWord) {
  CObjRef made = foundry->NewBookMark();
  CBookMark* bookmark = CBookMark::Of(made.Handle());
  CStoryMarker& marker = NewMarker(1, 2, 4);
  bookmark->SetMarker(marker.Handle());
  bookmark->SetOptions(CBookMark::kOption1 | CBookMark::kOption2);
  bookmark->SetTransient(7);
  ByteStream markerRef;
  markerRef.WriteRef(marker.Handle());
  const Bytes ref = markerRef.WriteBody();
  for (uint16_t format : {uint16_t{15}, uint16_t{7}}) {
    ByteStream out(format);
    ASSERT_EQ(bookmark->Write(out, WriteForm::kRecord), kStreamOk);
    Bytes tail = ref;
    tail.insert(tail.end(), {0x03, 0x00, 0x00, 0x00});
    const Bytes& body = out.LastBody();
    if (format == 15) { EXPECT_EQ(Bytes(body.end() - static_cast<long>(tail.size()), body.end()), tail); }
    CBookMark* back = CBookMark::Of(reader.Read(out));
    ASSERT_NE(back, nullptr);
    // A format-7 word of 3 stands for the first option alone.
    EXPECT_EQ(back->Options(), format == 15 ? 3 : 1) << format;
    EXPECT_EQ(back->Transient(), 0);
    // The marker does not resolve here: none, never a wrong object.
    EXPECT_EQ(back->Marker(), nullptr);
  }
}

TEST_F(StoryMarkerTest, CopiedMarkersGetBookmarksUnderFreeNames) {
  CObjRef target = CDocument::Create();
  ASSERT_TRUE(CDocument::FromRef(target)->Init());
  CFoundry& other = *CDocument::FromRef(target)->GetFoundry();
  CStoryMarker& named = NewMarker(1, 2, 4);
  named.SetName("M", CNamedTreeObject::Register::kYes);
  CObjRef made = foundry->NewBookMark();
  CBookMark::Of(made.Handle())->SetName("Intro", CNamedTreeObject::Register::kYes);
  CBookMark::Of(made.Handle())->SetMarker(named.Handle());
  CBookMark::Of(made.Handle())->SetOptions(CBookMark::kOption1);
  CListHolder::AddItem(CObjRef(foundry->BookmarkTable().Get()), CBookMark::Of(made.Handle()));
  CStoryMarker& nameless = NewMarker(1, 5, 6);

  std::vector<CObjRef> copies;
  auto copy = [&](const CStoryMarker& source) {
    copies.push_back(Bookmarks().CreateMarker(other, source));
    std::string own;
    FindBookmarkByMarkerName(other, CMarker::Of(copies.back().Handle())->GetName().c_str(), &own);
    return own;
  };
  // Into a document without bookmarks the names come as they are.
  EXPECT_EQ(copy(nameless), "Bookmark");
  EXPECT_EQ(copy(named), "Intro");
  EXPECT_EQ(CBookMark::Of(FindBookmarkByName(other, "Intro").Handle())->Options(), CBookMark::kOption1);
  // Then each is made free in the target, whichever document is current.
  EXPECT_EQ(copy(named), "Intro1");
  EXPECT_EQ(copy(named), "Intro2");
  EXPECT_EQ(copy(nameless), "Bookmark1");
  EXPECT_EQ(CBookMark::Of(FindBookmarkByName(other, "Intro1").Handle())->Options(), 0);
  // Exact bytes: another case finds nothing.
  EXPECT_TRUE(FindBookmarkByName(other, "intro").IsEmpty());
  // The bookmark names the clone, a story marker of the target.
  CBookMark* first = CBookMark::Of(FindBookmarkByName(other, "Intro").Handle());
  ASSERT_NE(first, nullptr);
  EXPECT_NE(CStoryMarker::Of(first->Marker()), nullptr);
  EXPECT_EQ(first->Marker()->Owner(), &other);
  // Leaving the list takes the bookmark along.
  CMarker::Of(copies.back().Handle())->RemoveFromList();
  EXPECT_TRUE(FindBookmarkByName(other, "Bookmark1").IsEmpty());
  copies.clear();
  target = CObjRef();
}

// A copied range takes a marker along only with both its elements: the two
// copied elements then name one clone, whose ends they are.
TEST_F(StoryMarkerTest, ACopiedRangeCarriesAMarkerOnlyWithBothItsElements) {
  for (const bool sameFoundry : {true, false}) {
    SCOPED_TRACE(sameFoundry ? "same foundry" : "other document");
    story = NewStory("abcdefgh");
    CObjRef targetDocument;
    CFoundry* target = foundry;
    if (!sameFoundry) {
      targetDocument = CDocument::Create();
      ASSERT_TRUE(CDocument::FromRef(targetDocument)->Init());
      target = CDocument::FromRef(targetDocument)->GetFoundry();
    }
    CStoryMarker& marker = NewMarker(1, 2, 4);
    marker.SetName("M", CNamedTreeObject::Register::kYes);
    // "Intro" names the source's bookmark, and one of the target's.
    for (CFoundry* holder : sameFoundry ? std::vector<CFoundry*>{foundry} : std::vector<CFoundry*>{foundry, target}) {
      CObjRef made = holder->NewBookMark();
      CBookMark::Of(made.Handle())->SetName("Intro", CNamedTreeObject::Register::kYes);
      if (holder == foundry) CBookMark::Of(made.Handle())->SetMarker(marker.Handle());
      CListHolder::AddItem(CObjRef(holder->BookmarkTable().Get()), CBookMark::Of(made.Handle()));
    }
    ASSERT_EQ(Records(), "abScdEefgh|");
    CMarkerList& targetList = *CMarkerList::Of(target->GetMarkerList(1).Handle());
    auto listed = [&] {
      size_t n = 0;
      for (CObjectHandle* at = targetList.FirstMarker().Handle(); at && n < 10; at = CMarker::Of(at)->NextHandle()) ++n;
      return n;
    };
    const size_t before = listed();
    CTextRange range;
    range.start = At(1);
    // Up to the end element, which stays behind with the range end before it.
    range.end = marker.EndPosition();
    range.end.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
    CObjRef startOnly = range.CopyToNewStory(nullptr, *target, false, false, 0, false);
    ASSERT_NE(CStory::FromHandle(startOnly.Handle()), nullptr);
    EXPECT_EQ(RecordsOf(*CStory::FromHandle(startOnly.Handle())), "bcd");
    EXPECT_EQ(listed(), before);

    // Past the end element: both go, naming one new marker.
    range.end.NextRecord();
    CObjRef both = range.CopyToNewStory(nullptr, *target, false, false, 0, false);
    CStory& copy = *CStory::FromHandle(both.Handle());
    ASSERT_EQ(RecordsOf(copy), "bScdE");
    CTextPosition elements[2];
    CTextPosition at;
    at.SetToStoryStart(copy, nullptr);
    do
      if (at.Kind()->Code() == kBookMarkElement) elements[at.MarkerSide()] = at;
    while (at.NextRecord());
    CObjectHandle* cloneHandle = elements[0].Kind()->ObjectAt(elements[0]);
    CStoryMarker* clone = CStoryMarker::Of(cloneHandle);
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, &marker);
    EXPECT_EQ(elements[1].Kind()->ObjectAt(elements[1]), cloneHandle);
    EXPECT_EQ(cloneHandle->Owner(), target);
    EXPECT_EQ(clone->Story(), both.Handle());
    EXPECT_TRUE(clone->HasBothElements());
    for (int side = 0; side < 2; ++side) {
      const CTextPosition& end = side ? clone->EndPosition() : *clone->StartPosition();
      EXPECT_EQ(end.ParagraphHandle(), elements[side].ParagraphHandle()) << side;
      EXPECT_EQ(end.RecordOffset(), elements[side].RecordOffset()) << side;
    }
    EXPECT_EQ(clone->GetName(), "M");
    EXPECT_EQ(listed(), before + 1);
    // The source keeps its own elements and its marker.
    EXPECT_EQ(Records(), "abScdEefgh|");
    EXPECT_EQ(elements[0].Kind()->ObjectAt(*marker.StartPosition()), marker.Handle());
    // The clone's bookmark takes a name free in the target.
    CBookMark* bookmark = CBookMark::Of(FindBookmarkByName(*target, "Intro1").Handle());
    ASSERT_NE(bookmark, nullptr);
    EXPECT_EQ(bookmark->Marker(), cloneHandle);

    // Typing in the copy moves the clone's end, not the source's.
    CTextPosition typing = elements[1];
    typing.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
    elements[0] = CTextPosition();
    elements[1] = CTextPosition();
    const CTextPosition sourceEnd = marker.EndPosition();
    CStoryCursor* cursor = copy.GetCursor(nullptr, true);
    cursor->Position().SetToStoryStart(copy, nullptr);
    cursor->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), "x", 1);
    copy.RemoveCursor(cursor);
    EXPECT_EQ(RecordsOf(copy), "xbScdE");
    EXPECT_EQ(clone->EndPosition().Kind()->Code(), kBookMarkElement);
    EXPECT_EQ(clone->EndPosition().MarkerSide(), 1);
    EXPECT_EQ(marker.EndPosition().RecordOffset(), sourceEnd.RecordOffset());

    markers.clear();
    startOnly = CObjRef();
    both = CObjRef();
    targetDocument = CObjRef();
  }
}

// Paragraphs p1 and p2 of five go: a marker with one end outside the run
// keeps that end and takes the other to the run's edge; one inside goes.
TEST_F(StoryMarkerTest, RemovedParagraphsMoveAMarkersEndToTheRunsEdgeOrTakeTheMarker) {
  const struct {
    const char* name;
    uint16_t from, to;
    bool survives;
    const char* records;
  } cases[] = {
      // "p0|p1|p2|p3|p4|": the end in the run, the start before it.
      {"end in the run", 1, 7, true, "pS0E|p3|p4|"},
      // The start in the run, the end past the paragraph after it.
      {"start in the run", 4, 13, true, "p0|Sp3|pE4|"},
      // The end in the paragraph right after the run, as a deletion across
      // paragraphs leaves it.
      {"end just after the run", 4, 10, true, "p0|SpE3|p4|"},
      {"wholly inside", 3, 7, false, "p0|p3|p4|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    story = foundry->NewStory(nullptr);
    CStoryCursor* cursor = S().GetCursor(nullptr, true);
    for (const char* text : {"p0", "p1", "p2", "p3", "p4"}) {
      if (text[1] != '0') cursor->Position().SplitParagraph(CCharAttributeSet(), true);
      cursor->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), text, 2);
    }
    S().RemoveCursor(cursor);
    ASSERT_EQ(Records(), "p0|p1|p2|p3|p4|");
    const size_t before = ListLength(1);
    CStoryMarker& marker = NewMarker(1, c.from, c.to);
    ASSERT_EQ(ListLength(1), before + 1);
    CTextPosition first;
    first.SetToStoryStart(S(), nullptr);
    first.NextParagraph(nullptr);
    CTextPosition last = first;
    last.NextParagraph(nullptr);
    ASSERT_EQ(first.RemoveParagraphs(last, true, false), 1);
    EXPECT_EQ(Records(), c.records);
    EXPECT_EQ(ListLength(1), before + (c.survives ? 1 : 0));
    if (c.survives) {
      EXPECT_TRUE(marker.HasBothElements());
      EXPECT_EQ(marker.StartPosition()->Kind()->Code(), kBookMarkElement);
      EXPECT_EQ(marker.StartPosition()->MarkerSide(), 0);
      EXPECT_EQ(marker.EndPosition().Kind()->Code(), kBookMarkElement);
      EXPECT_EQ(marker.EndPosition().MarkerSide(), 1);
      EXPECT_TRUE(marker.StartPosition()->IsBefore(marker.EndPosition()));
      EXPECT_EQ(marker.Story(), story.Handle());
      marker.RemoveFromList();
    }
    markers.clear();
  }
}

TEST_F(StoryMarkerTest, UniqueNamesCountOnFromTrailingDigits) {
  for (const char* taken : {"Part12", "2024", "Intro"}) {
    CObjRef made = foundry->NewBookMark();
    CBookMark::Of(made.Handle())->SetName(taken, CNamedTreeObject::Register::kYes);
    markers.push_back(made);
  }
  EXPECT_EQ(MakeUniqueBookmarkName(*foundry, "Part12"), "Part13");
  EXPECT_EQ(MakeUniqueBookmarkName(*foundry, "2024"), "2025");
  EXPECT_EQ(MakeUniqueBookmarkName(*foundry, "Intro"), "Intro1");
  EXPECT_EQ(MakeUniqueBookmarkName(*foundry, "Free"), "Free1");
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

TEST_F(StoryMarkerTest, BookmarkElementsNameTheirBookmarkAndAnEditableMarker) {
  CStoryMarker& marker = NewMarker(1, 2, 4);
  marker.SetName("M", CNamedTreeObject::Register::kYes);
  auto apiData = [&] {
    CRequest request;
    EXPECT_EQ(marker.StartPosition()->PutApiData(request, nullptr, true), 1);
    std::vector<std::string> out;
    for (size_t i = 0; i < request.GetResultCount(); ++i) {
      const char* text = nullptr;
      request.GetResultString(i, &text);
      out.emplace_back(text ? text : "<none>");
    }
    return out;
  };
  EXPECT_EQ(apiData(), (std::vector<std::string>{"", ""}));
  CObjRef made = foundry->NewBookMark();
  CBookMark::Of(made.Handle())->SetName("Intro", CNamedTreeObject::Register::kYes);
  CBookMark::Of(made.Handle())->SetMarker(marker.Handle());
  CListHolder::AddItem(CObjRef(foundry->BookmarkTable().Get()), CBookMark::Of(made.Handle()));
  EXPECT_EQ(apiData(), (std::vector<std::string>{"Intro", "M"}));
  S().SetContentFlags(CMarker::kStoryNotEditable);
  EXPECT_EQ(apiData(), (std::vector<std::string>{"Intro", ""}));
}

TEST_F(StoryMarkerTest, ReferencesOfTheWrongKindReadAsNone) {
  // A ruby frame that is no ruby layout, a bookmark's marker that is no
  // story marker: both name a plain marker here.
  CObjRef plain = foundry->NewMarker(story, 9);
  CObjRef ruby = CRubyMarker::Create();
  CRubyMarker::Of(ruby.Handle())->SetFrame(plain.Handle());
  CObjRef made = foundry->NewBookMark();
  CBookMark::Of(made.Handle())->SetMarker(plain.Handle());
  for (CObjectHandle* object : {ruby.Handle(), made.Handle()}) {
    ByteStream out;
    ASSERT_EQ(object->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
    ASSERT_EQ(plain.Handle()->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
    CObjectHandle* back = reader.Read(out);
    ASSERT_NE(CMarker::Of(reader.Find(plain.Handle()->Id())), nullptr);
    if (CRubyMarker* marker = CRubyMarker::Of(back)) {
      EXPECT_EQ(marker->Frame(), nullptr);
    } else {
      ASSERT_NE(CBookMark::Of(back), nullptr);
      EXPECT_EQ(CBookMark::Of(back)->Marker(), nullptr);
      EXPECT_EQ(CBookMark::Of(back)->GetMarkerName(), "");
    }
    reader.Reset();
  }
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

TEST_F(StoryMarkerTest, MovedIntoAListWithElementsTheRangeGetsItsElements) {
  const struct {
    uint16_t from, to;
    const char* records;
  } cases[] = {{2, 4, "abScdEefgh|"}, {3, 3, "abcSEdefgh|"}};
  for (const auto& c : cases) {
    story = NewStory("abcdefgh");
    CStoryMarker& marker = NewMarker(9, c.from, c.to);
    EXPECT_EQ(Records(), "abcdefgh|");
    foundry->AddToMarkerList(markers.back(), story, 1);
    EXPECT_EQ(Records(), c.records);
    EXPECT_TRUE(marker.HasBothElements());
    EXPECT_EQ(marker.StartPosition()->MarkerSide(), 0);
    EXPECT_EQ(marker.EndPosition().MarkerSide(), 1);
    // Registered for the new list: typing before it moves both ends.
    CTextPosition typing = At(0);
    ASSERT_EQ(typing.InsertText(CCharAttributeSet(), "Z", 1), 1);
    EXPECT_EQ(marker.StartPosition()->MarkerSide(), 0);
    EXPECT_EQ(marker.EndPosition().MarkerSide(), 1);
    // Between two lists with elements the elements stay as they are.
    foundry->AddToMarkerList(markers.back(), story, 5);
    ASSERT_EQ(typing.InsertText(CCharAttributeSet(), "Y", 1), 1);
    EXPECT_EQ(marker.EndPosition().MarkerSide(), 1);
    EXPECT_TRUE(marker.HasBothElements());
  }
}

}  // namespace
}  // namespace scx
