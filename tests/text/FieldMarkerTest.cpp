// Fields: the shared kind handlers, the record and its reading, the kind
// name and the code a field takes.
#include "text/markers/FieldMarker.h"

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
#include "layout/FieldKind.h"
#include "support/ByteStream.h"
#include "support/InProcessDocument.h"
#include "support/RecordReadBack.h"
#include "support/StoryText.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

class FieldMarkerTest : public testing::InProcessDocumentTest {
 protected:
  ~FieldMarkerTest() override { fields.clear(); }
  CFieldMarker& NewField(const char* code, uint16_t kind) {
    fields.push_back(foundry->NewFieldMarker(CObjRef(), 3));
    CFieldMarker& field = *CFieldMarker::Of(fields.back().Handle());
    if (code) field.SetCode(code, kind);
    return field;
  }
  // The bytes of a reference as a record stores it.
  static Bytes Ref(const CObjectHandle* handle) {
    ByteStream out;
    out.WriteRef(handle);
    return out.WriteBody();
  }
  static Bytes Tail(const Bytes& body, size_t size) {
    return size <= body.size() ? Bytes(body.end() - static_cast<long>(size), body.end()) : Bytes();
  }
  static std::string StoryText(CObjectHandle* handle) {
    return CStory::FromHandle(handle) ? StoryPlainText(handle) : "<none>";
  }

  std::vector<CObjRef> fields;
};

TEST_F(FieldMarkerTest, KindsAreSharedInTheirOrderAndWriteAnEmptyBlock) {
  std::vector<uint16_t> codes;
  for (CFieldKind* kind = CFieldKind::First(); kind && codes.size() < 20; kind = kind->Next())
    codes.push_back(kind->GetKindCode());
  EXPECT_EQ(codes, (std::vector<uint16_t>{7, 5, 6, 8, 9, 11, 12, 3}));
  EXPECT_EQ(CFieldKind::Find(4), nullptr);
  EXPECT_EQ(CFieldKind::Find(0), nullptr);
  CFieldKind* date = CFieldKind::Find(7);
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(CFieldKind::Find(7), date);
  EXPECT_EQ(date->GetDataSize(), 2);
  EXPECT_EQ(date->Query(), 0u);
  ByteStream out;
  date->WriteData(out);
  EXPECT_EQ(out.WriteBody(), (Bytes{0x00, 0x00}));
}

TEST_F(FieldMarkerTest, RecordKeepsCodeStoriesStoredFlagsAndKind) {
  struct Case {
    uint16_t kind;
    uint16_t flags;
    Bytes flagsAndKind;  // through the end of the record
    uint16_t flagsBack;
    uint16_t kindBack;
  };
  const Case cases[] = {
      {7, 0, {0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}, 0, 7},
      // 0x80 and 0x200 are not stored.
      {7, 0x2A2, {0x22, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00}, 0x22, 7},
      // A code without handler writes no block and reads without kind.
      {4, 0, {0x00, 0x00, 0x04, 0x00, 0x00, 0x00}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind * 0x10000 + c.flags);
    CFieldMarker& field = NewField("  DATE", c.kind);
    field.SetFieldFlags(c.flags);
    ByteStream out;
    ASSERT_EQ(field.Write(out, WriteForm::kRecord), kStreamOk);
    Bytes tail = {0x06, 0x00, 0x04, 0x00, 'D', 'A', 'T', 'E'};
    for (const CObjectHandle* held : {field.CodeStory(), field.ResultStory()}) {
      const Bytes ref = Ref(held);
      tail.insert(tail.end(), ref.begin(), ref.end());
    }
    tail.insert(tail.end(), c.flagsAndKind.begin(), c.flagsAndKind.end());
    EXPECT_EQ(Tail(out.LastBody(), tail.size()), tail);
    CFieldMarker* back = CFieldMarker::Of(reader.Read(out));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->CodeText(), "DATE");
    EXPECT_EQ(back->FieldFlags(), c.flagsBack);
    EXPECT_EQ(back->KindCode(), c.kindBack);
    reader.Reset();
  }
}

TEST_F(FieldMarkerTest, StoriesThatAreNoStoryReadAsNone) {
  // The code story names a plain marker, the result story nothing at all.
  CObjRef plain = foundry->NewMarker(CObjRef(), 9);
  CFieldMarker& field = NewField("DATE", 7);
  ByteStream out;
  ASSERT_EQ(field.Write(out, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(plain.Handle()->GetObject()->Write(out, WriteForm::kRecord), kStreamOk);
  // Point the code story's reference at the plain marker.
  Bytes& body = out.records.front().body;
  const Bytes from = Ref(field.CodeStory());
  const Bytes to = Ref(plain.Handle());
  ASSERT_EQ(from.size(), to.size());
  auto at = std::search(body.begin(), body.end(), from.begin(), from.end());
  ASSERT_NE(at, body.end());
  std::copy(to.begin(), to.end(), at);
  CFieldMarker* back = CFieldMarker::Of(reader.Read(out));
  ASSERT_NE(back, nullptr);
  ASSERT_NE(CMarker::Of(reader.Find(plain.Handle()->Id())), nullptr);
  EXPECT_EQ(back->CodeStory(), nullptr);
  EXPECT_EQ(back->ResultStory(), nullptr);
  EXPECT_EQ(back->KindCode(), 7);
}

TEST_F(FieldMarkerTest, KindNameIsTheCodesFirstWord) {
  const std::string longWord(70, 'W');
  struct Case {
    const char* code;
    std::string name;
  };
  const Case cases[] = {
      {"DATE x", "DATE"},
      {"  TIME \\@ \"HH\"", "TIME"},
      {"\"quoted\" DATE", ""},
      {"PAGE\"x\"", "PAGE"},
      {longWord.c_str(), std::string(63, 'W')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(NewField(c.code, 7).KindName(), c.name);
  }
  EXPECT_EQ(NewField(nullptr, 0).KindName(), "");
}

TEST_F(FieldMarkerTest, CodeTakesAStoryAndAFixedCodeKeepsItAgainstKindZero) {
  CFieldMarker& field = NewField("  DATE", 7);
  EXPECT_EQ(field.CodeText(), "DATE");
  EXPECT_EQ(StoryText(field.CodeStory()), "DATE");
  CStory* code = CStory::FromHandle(field.CodeStory());
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->ContentFlags() & CMarker::kStoryNotEditable);

  field.SetFieldFlags(CFieldMarker::kFixedCode);
  field.SetCode("TIME", 0);
  EXPECT_EQ(field.CodeText(), "DATE");
  EXPECT_EQ(field.KindCode(), 7);
  // A kind forces the new code in.
  field.SetCode("TIME", 5);
  EXPECT_EQ(field.CodeText(), "TIME");
  EXPECT_EQ(field.KindCode(), 5);
  EXPECT_EQ(StoryText(field.CodeStory()), "TIME");
  // Without a fixed code, kind 0 takes the text and drops the kind.
  field.SetFieldFlags(0);
  field.SetCode("PAGE", 0);
  EXPECT_EQ(field.CodeText(), "PAGE");
  EXPECT_EQ(field.KindCode(), 0);
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

constexpr uint8_t kFieldElement = 25;

// Fields placed in "axyzb" of a document.
class PlacedFieldTest : public FieldMarkerTest {
 protected:
  PlacedFieldTest() { story = NewStory("axyzb"); }
  CTextPosition End() {
    CTextPosition at;
    at.SetToStoryStart(S(), nullptr);
    at.SetToStoryEnd(nullptr);
    return at;
  }
  // A field of the code and kind over the range, given its end again as
  // a new field is.
  CFieldMarker& Place(const char* code, uint16_t kind, const CTextPosition& from, const CTextPosition& to) {
    CFieldMarker& field = NewField(code, kind);
    CTextRange range;
    range.start = from;
    range.end = to;
    field.SetRange(CCharAttributeSet(), range, true);
    CTextPosition end(field.EndPosition());
    field.SetEnd(end, true);
    return field;
  }
  std::string Shape() { return testing::ShapeOf(S(), kFieldElement); }
  CDocument& Document() { return *CDocument::FromRef(document); }
};

TEST_F(PlacedFieldTest, TheFieldCodeOptionShowsCodesAndResults) {
  CFieldMarker& field = Place("  DATE", 7, At(1), At(4));
  ASSERT_EQ(Shape(), "aSxyzEb|");
  EXPECT_EQ(StoryText(field.ResultStory()), "xyz");
  Document().SetFieldOption(true);
  EXPECT_EQ(Shape(), "aSDATEEb|");
  EXPECT_TRUE(field.FieldFlags() & CFieldMarker::kCodeShown);
  Document().SetFieldOption(false);
  EXPECT_EQ(Shape(), "aSxyzEb|");
  EXPECT_FALSE(field.FieldFlags() & CFieldMarker::kCodeShown);
  // A result captured later is the code's own text no more.
  EXPECT_EQ(StoryText(field.ResultStory()), "xyz");
}

TEST_F(PlacedFieldTest, AResultKeepsItsParagraphsAndElementsThroughTheCodeOption) {
  // "ax" and "y", a tab, "zb" as two paragraphs; the field holds "x", the
  // paragraph end, "y" and the tab.
  CTextPosition split = At(2);
  ASSERT_EQ(split.SplitParagraph(CCharAttributeSet(), false), 1);
  CTextPosition tab = At(4);
  ASSERT_EQ(tab.InsertTab(CCharAttributeSet()), 1);
  CFieldMarker& field = Place("PAGE", 8, At(1), At(5));
  ASSERT_EQ(Shape(), "aSx|");
  ASSERT_EQ(testing::TextOf(S()), "ax\ny\tzb\n");
  CStory* result = CStory::FromHandle(field.ResultStory());
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->HasSeveralParagraphs());
  Document().SetFieldOption(true);
  EXPECT_EQ(Shape(), "aSPAGEEzb|");
  Document().SetFieldOption(false);
  EXPECT_EQ(Shape(), "aSx|");
  EXPECT_EQ(testing::TextOf(S()), "ax\ny\tzb\n");
}

TEST_F(PlacedFieldTest, OtherMarkersFiledWithFieldsAreLeftAlone) {
  // A plain story marker in the field list: the walks pass it over.
  fields.push_back(foundry->NewStoryMarker(story, 3));
  CStoryMarker& plain = *CStoryMarker::Of(fields.back().Handle());
  CTextRange range;
  range.start = At(1);
  range.end = At(4);
  plain.SetRange(CCharAttributeSet(), range, true);
  const std::string before = Shape();
  Document().SetFieldOption(true);
  Document().SetFieldOption(false);
  CFieldMarkerList::Of(plain.List())->SetShowCodeAll(1);
  EXPECT_EQ(Shape(), before);
  EXPECT_EQ(plain.List(), foundry->FindMarkerList(3).Handle());
}

TEST_F(PlacedFieldTest, AnEndDissolvesTheFieldsInsideOnlyForKindThree) {
  struct Case {
    uint16_t kind;
    bool dissolves;
  };
  for (const Case c : {Case{3, true}, Case{0, true}, Case{7, false}}) {
    SCOPED_TRACE(c.kind);
    story = NewStory("axyzb");
    CFieldMarker& inner = Place("TIME", 5, At(1), At(4));
    CFieldMarker& outer = Place("IF x", c.kind, At(0), End());
    if (c.dissolves) {
      // The inner field's text stays, its elements go.
      EXPECT_EQ(Shape(), "SaxyzbE|");
      EXPECT_EQ(inner.List(), nullptr);
    } else {
      EXPECT_EQ(Shape(), "SaSxyzEbE|");
      EXPECT_NE(inner.List(), nullptr);
    }
    EXPECT_NE(outer.List(), nullptr);
  }
}

// A field placed by its anchor, its anchor changed, and its registrations
// suspended and resumed: it stays filed and follows its text once.
TEST_F(PlacedFieldTest, AnchorHooksKeepAFieldFiledAndFollowingItsTextOnce) {
  CFieldMarker& field = NewField("DATE", 7);
  CTextPosition at = At(1);
  field.InsertAnchorToken(0, &at);
  EXPECT_EQ(field.Story(), story.Handle());
  EXPECT_EQ(Shape(), "aSExyzb|");
  EXPECT_EQ(at.RecordOffset(), field.StartPosition()->RecordOffset());
  auto notifiers = [&] {
    CNotifyList* dependents = S().Dependents();
    return dependents ? dependents->Count() : 0;
  };
  field.BeforeAnchorChange();
  EXPECT_FALSE(field.Flags() & CMarker::kRegisteredFlag);
  field.AfterAnchorChange();
  EXPECT_EQ(field.List(), foundry->FindMarkerList(3).Handle());
  EXPECT_EQ(foundry->FindMarkerByName(field.GetName().c_str()).Handle(), field.Handle());
  EXPECT_TRUE(field.Flags() & CMarker::kRegisteredFlag);
  EXPECT_EQ(notifiers(), 1u);
  CFieldMarkerList& list = *CFieldMarkerList::Of(field.List());
  list.SuspendRegistrations();
  EXPECT_EQ(notifiers(), 0u);
  list.ResumeRegistrations();
  EXPECT_EQ(notifiers(), 1u);
  // After the change the field shows what the option says.
  Document().SetFieldOption(true);
  field.BeforeAnchorChange();
  field.AfterAnchorChange();
  EXPECT_TRUE(field.FieldFlags() & CFieldMarker::kCodeShown);
}

TEST_F(PlacedFieldTest, AnEmptiedFieldThatAlwaysShowsItsResultLeavesTheDocument) {
  CFieldMarker& field = Place("DATE", 7, At(1), At(4));
  field.SetFieldFlags(static_cast<uint16_t>(field.FieldFlags() | CFieldMarker::kAlwaysResult));
  field.ShowResult();
  ASSERT_TRUE(field.FieldFlags() & CFieldMarker::kTextPutIn);
  field.RegisterForChanges();
  field.SetRegistered(true);
  // Only the list counts the field: deleting it inside the story's
  // change notice must not pull it from under the notice.
  CObjRef handle(field.Handle());
  fields.clear();
  CTextRange inside;
  inside.start = *field.StartPosition();
  inside.start.NextRecord(nullptr);
  inside.end = field.EndPosition();
  // An editor's deletion: the story tells its dependents at the bracket's end.
  CTextPosition at(inside.start);
  S().BeginEdit(&at, true, true);
  inside.Delete(nullptr);
  S().EndEdit(&at, true, true);
  EXPECT_EQ(Shape(), "ab|");
  EXPECT_EQ(CFieldMarker::Of(handle.Handle())->List(), nullptr);
}

}  // namespace
}  // namespace scx
