/*
 * Checks what the kinds of text elements report about themselves and how their records become
 * plain text, two-byte interface text and request results. Elements are inserted through a
 * position on a fresh paragraph, and the same position then answers for the record it put in.
 * Basic properties come from a table indexed by kind code, while some flags also depend on the
 * object or marker an element holds. A record with a length word is two bytes larger than the
 * fixed size of its kind, which the expected sizes rely on. The last test follows the uses of an
 * atom until the paragraph is destroyed.
 */
#include "text/TextElementKind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/notes/Footnote.h"
#include "layout/Section.h"
#include "routing/Request.h"
#include "text/Paragraph.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// The row index is the kind code, so the order of the rows matters. Codes 30, 31 and 255 have no
// kind of their own and answer with the data of code 0, which has no name.
TEST(TextElementKindTest, TheTableOfKinds) {
  struct Row {
    const char* name;
    uint16_t fixed;
    uint32_t flags;
  } rows[] = {{nullptr, 4, 0},
              {"EOP", 4, 0x89},
              {"Text", 4, 0x44295},
              {"Table", 8, 0x40D8C},
              {"Tab", 4, 0x44089},
              {"PageBreak", 8, 0x90C},
              {"AnchoredFrame", 8, 0xD8C},
              {"FootnoteMark", 8, 0x6098D},
              {"ColumnBreak", 4, 0x8},
              {"LineBreak", 4, 0x8},
              {"HardSpace", 4, 0x64089},
              {"SoftHyphen", 4, 0x4408A},
              {"ParaNumber", 12, 0x4008D},
              {"Unicode", 4, 0x45295},
              {"Kanji", 4, 0x45295},
              {"HKatakana", 4, 0x44295},
              {"Separator", 4, 0x88},
              {"Section", 8, 0x90C},
              {"Tombstone", 9, 0x4018C},
              {"SpecialTab", 13, 0x4408D},
              {"PageNumber", 28, 0x4018D},
              {"Note", 8, 0x94E},
              {"DocVariable", 14, 0x4018D},
              {"BookMark", 9, 0x890E},
              {"DDE", 9, 0x890E},
              {"PowerField", 9, 0x890E},
              {"ClickHereBlock", 9, 0x1890C},
              {"FlowBreak", 5, 0xC},
              {"RubyMarker", 9, 0x890C},
              {"RubyFrame", 8, 0x90E},
              {nullptr, 4, 0},
              {nullptr, 4, 0}};
  for (uint8_t code = 0; code < 32; ++code) {
    const CTextElementKind* kind = CTextElementKind::Get(code);
    ASSERT_NE(kind, nullptr);
    const Row& row = rows[code];
    EXPECT_EQ(kind->Code(), code < 30 ? code : 0);
    EXPECT_EQ(kind->Name() ? std::string(kind->Name()) : "", row.name ? row.name : "") << int(code);
    EXPECT_EQ(kind->FixedSize(), row.fixed) << int(code);
    // A null position asks for the flags of the kind alone, before an object or marker can change
    // them.
    EXPECT_EQ(kind->Flags(nullptr), row.flags) << int(code);
  }
  EXPECT_EQ(CTextElementKind::Get(255), CTextElementKind::Get(0));
}

// A layout whose anchor kind is chosen by the test, so that this one value can be seen to change
// the flags of an element.
class AnchoredLayout : public CBaseLayout {
 public:
  explicit AnchoredLayout(uint16_t kind) : kind_(kind) {}
  uint16_t GetClassId() const override { return 0xFFF0; }
  uint16_t AnchorKind() const override { return kind_; }

 private:
  uint16_t kind_;
};

// A paragraph holding just its end, with a position ready to insert. The order of the members
// matters: ref holds the paragraph that p and at refer to, so it is created first and destroyed
// last.
struct Para {
  Para() : ref(CParagraph::Create()), p(CParagraph::FromHandle(ref.Handle())) { at.InitEmptyParagraph(ref.Handle()); }
  CObjRef ref;
  CParagraph* p;
  CTextPosition at;
};

TEST(TextElementKindTest, ObjectElementsTakeFlagsFromTheirLayout) {
  struct Case {
    uint16_t anchor;
    uint32_t flags;
  } cases[] = {{0, 0x40D8C}, {2, 0x40D8E}, {3, 0x40D8C}, {4, 0x40DAC}, {6, 0x40D8E}};
  // Against the bare table flags 0x40D8C, anchor kinds 2 and 6 add 0x2, kind 4 adds 0x20, and
  // kinds 0 and 3 add nothing.
  for (const Case& c : cases) {
    Para para;
    CObjRef layout;
    layout.AttachPointer((new AnchoredLayout(c.anchor))->Handle());
    ASSERT_EQ(para.at.InsertObjectElement(CCharAttributeSet(), layout.Handle(), CTextElementKind::kTable), 1);
    EXPECT_EQ(para.at.KindFlags(), c.flags) << c.anchor;
    EXPECT_EQ(para.at.ElementObject(), layout.Handle());
    EXPECT_EQ(para.at.ElementLayout(), layout.Handle());
    // Four header bytes, four of payload and the closing length word make 10. The length counts
    // what follows the header, 4 + 2 = 6.
    EXPECT_EQ(para.at.RecordSize(), 10);
    EXPECT_EQ(para.at.RecordLength(), 6);
  }
  // Without a layout the table flags stand alone.
  Para bare;
  ASSERT_EQ(bare.at.InsertObjectElement(CCharAttributeSet(), nullptr, CTextElementKind::kTable), 1);
  EXPECT_EQ(bare.at.KindFlags(), 0x40D8Cu);
}

// Insertion accepts an object of the wrong class and only the lookup turns it away: a footnote
// mark that holds a section answers null. Callers of ElementObject must therefore expect null even
// from an element that was given an object.
TEST(TextElementKindTest, NoteMarksAndSectionElementsNameOnlyTheirOwnClass) {
  CObjRef note = CFootnote::Create(nullptr, 1, nullptr);
  CObjRef section = CSection::Create();
  CObjRef layout;
  layout.AttachPointer((new AnchoredLayout(0))->Handle());
  struct Case {
    uint8_t kind;
    CObjectHandle* object;
    CObjectHandle* named;
  } cases[] = {{CTextElementKind::kFootnoteMark, note.Handle(), note.Handle()},
               {CTextElementKind::kFootnoteMark, section.Handle(), nullptr},
               {CTextElementKind::kFootnoteMark, layout.Handle(), nullptr},
               {CTextElementKind::kSection, section.Handle(), section.Handle()},
               {CTextElementKind::kSection, note.Handle(), nullptr}};
  for (const Case& c : cases) {
    Para para;
    ASSERT_EQ(para.at.InsertObjectElement(CCharAttributeSet(), c.object, c.kind), 1);
    EXPECT_EQ(para.at.ElementObject(), c.named) << int(c.kind);
  }
}

TEST(TextElementKindTest, AFieldWithoutAMarkerIsACharacter) {
  Para para;
  ASSERT_EQ(para.at.InsertMarkerElement(CCharAttributeSet(), nullptr, 1, CTextElementKind::kPowerField), 1);
  // The table gives this kind 0x890E. Without a marker it gains 0x40081 and loses 0x2, which makes
  // 0x4898D.
  EXPECT_EQ(para.at.KindFlags(), 0x4898Du);
  EXPECT_EQ(para.at.MarkerSide(), 1);
  EXPECT_EQ(para.at.RecordSize(), 11);
}

TEST(TextElementKindTest, ApiTextOfALongRecordComesInPieces) {
  Para para;
  std::string text(40000, 'a');
  ASSERT_EQ(para.at.InsertText(CCharAttributeSet(), text.data(), static_cast<uint16_t>(text.size())), 1);
  const CTextElementKind* kind = para.at.Kind();
  // One piece is at most 32640 characters of two bytes each, so the size is 65280 although the
  // record holds 40000 characters.
  EXPECT_EQ(kind->ApiTextSize(para.at), 2u * 32640);
  std::vector<uint8_t> buffer(65280);
  uint32_t used = 0;
  // The piece fills the buffer exactly and counts as complete, so the answer is 1 even though 7360
  // characters of the record remain.
  EXPECT_EQ(kind->WriteApiText(para.at, buffer.data(), used, 65280), 1);
  EXPECT_EQ(used, 65280u);
  EXPECT_EQ(buffer[0], 'a');
  EXPECT_EQ(buffer[1], 0);

  used = 0;
  // The next call runs on a copy because running out of room moves the position. 1000 bytes hold
  // 500 characters, so the offset ends 500 past the header, where writing can go on.
  CTextPosition at = para.at;
  EXPECT_EQ(kind->WriteApiText(at, buffer.data(), used, 1000), 0);
  EXPECT_EQ(used, 1000u);
  EXPECT_EQ(at.ByteOffset(), 4 + 500);
  // Fewer than two free bytes: nothing.
  used = 999;
  EXPECT_EQ(kind->WriteApiText(at, buffer.data(), used, 1000), 0);
  EXPECT_EQ(used, 999u);
}

// Interface text goes in stretches of ASCII and byte by byte around the
// code page's own characters; every unit must come out where its byte was.
TEST(TextElementKindTest, InterfaceTextOfMixedRunsMatchesTheCodePageCharacterByCharacter) {
  const CCodePage* page = GetCodePageObject(GetDefaultTextCodePage(), 0);
  ASSERT_NE(page, nullptr);
  // The lengths and the places of the high bytes, such as 0, 7, 15 and 16, put the changes between
  // ASCII and other characters around multiples of eight. The literals are broken after an escape
  // because a following b to f would be read as another hex digit.
  const std::string cases[] = {"abcdefg",
                               "abcdefgh",
                               "abcdefghijklmnopq",
                               "\x80" "bcdefghijklmnop",
                               "abcdefg\x80" "ijklmnop\xe9",
                               "abcdefghijklmno\x9f" "q"};
  for (const std::string& text : cases) {
    Para para;
    ASSERT_EQ(para.at.InsertText(CCharAttributeSet(), text.data(), static_cast<uint16_t>(text.size())), 1) << text;
    // Two spare bytes filled with 0xEE stand behind the output, so the check after the loop can
    // tell whether anything was written past the limit.
    std::vector<uint8_t> api(2 * text.size() + 2, 0xEE);
    uint32_t used = 0;
    ASSERT_EQ(para.at.Kind()->WriteApiText(para.at, api.data(), used, static_cast<uint32_t>(2 * text.size())), 1);
    ASSERT_EQ(used, 2 * text.size());
    for (size_t i = 0; i < text.size(); ++i) {
      // The cast keeps a high byte such as 0x80 from being taken as a negative char.
      const uint16_t expected = page->CharToUnicode(static_cast<uint8_t>(text[i]));
      EXPECT_EQ(api[2 * i] | api[2 * i + 1] << 8, expected) << text << " at " << i;
    }
    EXPECT_EQ(api[2 * text.size()], 0xEE) << text;
  }
  // Byte 0x80 has to map to something other than its own value; otherwise merely widening each
  // byte could pass the cases above.
  EXPECT_EQ(page->CharToUnicode(0x80), 0x20AC);
}

TEST(TextElementKindTest, PlainAndInterfaceTextOfElements) {
  Para para;
  CCharAttributeSet plain;
  ASSERT_EQ(para.at.InsertText(plain, "ab", 2), 1);
  para.at.MoveByChars(2);
  ASSERT_EQ(para.at.InsertTab(plain), 1);
  CDynString out;
  CTextPosition walk;
  walk.SetParagraph(para.ref.Handle());
  std::vector<uint8_t> api(16);
  uint32_t used = 0;
  // Both outputs grow along the walk, and used carries the write offset from one record to the
  // next. The four characters a, b, tab and paragraph end give 8 bytes, with the unit of the tab
  // at 4 and that of the end at 6.
  do {
    walk.Kind()->AppendPlainText(walk, out);
    walk.Kind()->WriteApiText(walk, api.data(), used, 16);
  } while (walk.NextRecord());
  EXPECT_EQ(std::string(out.GetText(), out.GetLength()), "ab\t\n");
  EXPECT_EQ(used, 8u);
  EXPECT_EQ(api[4], 9);
  EXPECT_EQ(api[6], 10);
  // Here the first byte is the high one, unlike the interface units above, which begin with the
  // low byte.
  EXPECT_EQ(CTextElementKind::Get(CTextElementKind::kKanji)->CharCodeAt(reinterpret_cast<const uint8_t*>("\x88\xa0")),
            0x88A0);
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// Copies by length, so a zero byte inside the result would not cut the comparison short.
std::string ResultString(const CRequest& request, size_t index) {
  CDynString text;
  EXPECT_TRUE(request.GetResultStringObject(index, text));
  return std::string(text.GetText(), text.GetLength());
}

TEST(TextElementKindTest, ApiDataTakesTheCharactersLeftInTheRecord) {
  Para para;
  CCharAttributeSet plain;
  ASSERT_EQ(para.at.InsertText(plain, "abcdefghij", 10), 1);
  CTextPosition at = para.at;
  // Offset 8 is four header bytes and four characters in, so the data begins at e.
  at.SetByteOffset(8);
  CRequest full;
  ASSERT_EQ(at.PutApiData(full, nullptr, false), 1);
  ASSERT_EQ(full.GetResultCount(), 3u);
  EXPECT_EQ(ResultString(full, 0), "Text");
  // Starts at -1 so that the 0 found afterwards must have come from the request.
  int16_t mask = -1;
  EXPECT_TRUE(full.GetResultShort(1, &mask));
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(ResultString(full, 2), "efghij");

  CTextPosition end = para.at;
  end.SetByteOffset(10);
  CRequest cut;
  // The end position cuts the text at offset 10, two characters after 8. With true the name and
  // the mask are left out, so the text is result 0.
  ASSERT_EQ(at.PutApiData(cut, &end, true), 1);
  EXPECT_EQ(ResultString(cut, 0), "ef");
  CRequest none;
  // With the positions swapped the end lies before the start, so there is nothing to give and the
  // answer is 0.
  EXPECT_EQ(end.PutApiData(none, &at, true), 0);

  CTextPosition paraEnd = para.at;
  ASSERT_TRUE(paraEnd.NextRecord());
  CRequest last;
  ASSERT_EQ(paraEnd.PutApiData(last, nullptr, true), 1);
  int16_t atEnd = 0;
  EXPECT_TRUE(last.GetResultShort(0, &atEnd));
  EXPECT_EQ(atEnd, 1);
}

TEST(TextElementKindTest, ApiDataOfValueElements) {
  struct Case {
    uint8_t value;
    int16_t api;
  } cases[] = {{1, 43}, {2, 7}, {0, 37}, {9, 37}};
  // Values 1 and 2 have answers of their own, while 0 and 9 share the fallback 37.
  for (const Case& c : cases) {
    Para para;
    ASSERT_EQ(para.at.InsertFlowBreak(CCharAttributeSet(), c.value), 1);
    CRequest request;
    ASSERT_EQ(para.at.PutApiData(request, nullptr, true), 1);
    int16_t api = 0;
    EXPECT_TRUE(request.GetResultShort(0, &api));
    EXPECT_EQ(api, c.api);
  }
  Para number;
  const uint16_t values[4] = {1, 2, 3, 4};
  ASSERT_EQ(number.at.InsertParaNumber(CCharAttributeSet(), values), 1);
  CRequest request;
  ASSERT_EQ(number.at.PutApiData(request, nullptr, false), 1);
  // The name and the mask come first and the four values after them, which puts the third value at
  // index 4.
  ASSERT_EQ(request.GetResultCount(), 6u);
  int16_t third = 0;
  EXPECT_TRUE(request.GetResultShort(4, &third));
  EXPECT_EQ(third, 3);

  Para kanji;
  ASSERT_EQ(kanji.at.InsertUnicodeText(CCharAttributeSet(), "a\0b\0", 4), 1);
  CRequest wide;
  ASSERT_EQ(kanji.at.PutApiData(wide, nullptr, true), 1);
  // The pointer comes without a length, so six bytes are compared: four of text and the two zero
  // bytes that end a two-byte string.
  const char* bytes = nullptr;
  ASSERT_TRUE(wide.GetResultString(0, &bytes));
  EXPECT_EQ(std::string(bytes, 6), std::string("a\0b\0\0\0", 6));
}

}  // namespace
}  // namespace scx

namespace scx {
namespace {

// Two elements each take a use of the name, so the atom outlives the string that made it and goes
// only with the paragraph. The number is saved first because it is still needed after name has
// been released.
TEST(TextElementKindTest, AtomElementsHoldAUseOfEachName) {
  CAtomString name;
  name.SetText("Client");
  int32_t atom = name.GetAtom();
  ASSERT_NE(atom, kNoAtom);
  {
    Para para;
    ASSERT_EQ(para.at.InsertDocVariable(CCharAttributeSet(), 7, name), 1);
    EXPECT_EQ(para.at.RecordSize(), 16);
    CTextPosition number = para.at;
    ASSERT_EQ(number.InsertPageNumber(CCharAttributeSet(), 1, name, CAtomString(), 2, 3, 0xFF), 1);
    EXPECT_EQ(number.RecordSize(), 30);
    // The record pointer is used only between the lock and the unlock.
    const uint8_t* record = number.LockRecord();
    EXPECT_EQ(record[26], 0x37);  // flags kept to bits 0-2 and 4-5
    number.UnlockRecord();
    name.Release();  // the elements keep the atom alive
    EXPECT_STREQ(GetAtomText(atom), "Client");
  }
  // Destroying the paragraph gave both uses back.
  EXPECT_EQ(FindAtom("Client"), kNoAtom);
}

}  // namespace
}  // namespace scx
