// The file form of text records: the bytes written for each kind, the
// encodings of their characters, reading in every format version, and what
// a damaged stored paragraph reads back as.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "format/appliers/CharAttributeSet.h"
#include "storage/ObjectFile.h"
#include "storage/ObjectFileTestSupport.h"
#include "storage/Win32File.h"
#include "support/ByteStream.h"
#include "support/ScopedCodePage.h"
#include "text/Paragraph.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::ByteStream;
using testing::kPath;
using testing::Slice;

struct Para {
  Para() : ref(CParagraph::Create()), p(CParagraph::FromHandle(ref.Handle())) {
    start.InitEmptyParagraph(ref.Handle());
  }
  CTextPosition AtEnd() const {
    CTextPosition at;
    at.SetParagraph(ref.Handle());
    at.ToLastRecord();
    return at;
  }
  std::string Kinds() const {
    std::string kinds;
    CTextPosition at;
    at.SetParagraph(ref.Handle());
    if (!p->UsedBytes()) return kinds;
    do kinds += std::to_string(at.Kind()->Code()) + " ";
    while (at.NextRecord());
    return kinds;
  }
  CObjRef ref;
  CParagraph* p;
  CTextPosition start;
};

void WriteRecords(CParagraph& p, CObjectStream& stream, bool raw) {
  CTextPosition at;
  at.SetParagraph(p.Handle());
  if (p.UsedBytes()) {
    do at.WriteRecord(stream, nullptr, raw);
    while (at.NextRecord());
  }
  CTextPosition::WriteTextEnd(stream);
}

class TextRecordFileTest : public testing::ObjectFileTest {
 protected:
  void SetUp() override {
    ObjectFileTest::SetUp();
    CTextPosition::SetKeepEditorStamps(false);
  }
  // The records of the paragraph as the object file writes them.
  Bytes Written(CParagraph& p, bool raw = false) {
    CObjectFile file(new CWin32File(kPath), true, true);
    EXPECT_EQ(file.BeginWrite(), FileStatus::kDone);
    CRecordHeader header;
    header.type = 300;
    EXPECT_EQ(file.BeginRecordAt(header, 0), FileStatus::kDone);
    WriteRecords(p, file, raw);
    EXPECT_EQ(file.EndRecord(false), 0);
    EXPECT_EQ(file.FlushWrites(), FileStatus::kDone);
    Bytes bytes = Contents();
    return bytes.size() >= 30 ? Slice(bytes, 30, bytes.size() - 30) : Bytes{};
  }
  // Reads what Written wrote into a new paragraph.
  uint16_t ReadBack(Para& into) {
    into.p->ReleaseText();
    CObjectFile file(new CWin32File(kPath), true, true);
    EXPECT_EQ(file.OpenForRead(0), FileStatus::kDone);
    EXPECT_EQ(file.ReadRecordAt(0), FileStatus::kDone);
    CTextPosition reader;
    return reader.ReadRecords(file, *into.p);
  }
};

TEST_F(TextRecordFileTest, TextAndParagraphEndBytes) {
  Para para;
  EXPECT_EQ(Written(*para.p), (Bytes{0x01, 0x00, 0x00, 0x00, 0x00}));
  CCharAttributeSet plain;
  CTextPosition at = para.AtEnd();
  ASSERT_EQ(at.InsertText(plain, "Hello", 5), 1);
  Bytes hello = {0x02, 0x00, 0x05, 0x00, 'H', 'e', 'l', 'l', 'o', 0x01, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Written(*para.p), hello);
  Para back;
  EXPECT_EQ(ReadBack(back), 0);
  EXPECT_TRUE(back.p->TextEquals(*para.p));
  EXPECT_EQ(back.p->Flags() & CParagraph::kLayoutMayDiffer, 0);
}

TEST_F(TextRecordFileTest, CharactersInTheirCodePages) {
  struct Case {
    uint8_t kind;
    Bytes memory;
    Bytes payload;
    std::string kindsBack;
  };
  const Case cases[] = {
      {CTextElementKind::kText, {'a', 0x80, 'b'}, {0x61, 0x00, 0xAC, 0x20, 0x00, 0x00, 0x62}, "2 1 "},
      {CTextElementKind::kText, {'c', 'a', 'f', 0xE9}, {0x63, 0x61, 0x66, 0xE9}, "2 1 "},
      // The 16-bit kind goes through the 16-bit code page, not the system's.
      {CTextElementKind::kUnicode, {0x42, 0x30, 0x44, 0x30}, {0x00, 0x42, 0x30, 0x44, 0x30}, "13 1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kindsBack);
    Para para;
    CCharAttributeSet plain;
    CTextPosition at = para.AtEnd();
    const char* bytes = reinterpret_cast<const char*>(c.memory.data());
    auto n = static_cast<uint16_t>(c.memory.size());
    ASSERT_EQ(
        c.kind == CTextElementKind::kText ? at.InsertText(plain, bytes, n) : at.InsertUnicodeText(plain, bytes, n), 1);
    Bytes expected = {c.kind, 0x00, static_cast<uint8_t>(c.payload.size()), 0x00};
    expected.insert(expected.end(), c.payload.begin(), c.payload.end());
    expected.insert(expected.end(), {0x01, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(Written(*para.p), expected);
    Para back;
    EXPECT_EQ(ReadBack(back), 0);
    EXPECT_EQ(back.Kinds(), c.kindsBack);
    EXPECT_TRUE(back.p->TextEquals(*para.p));
  }
}

TEST_F(TextRecordFileTest, AttributesAndElements) {
  Para para;
  CCharAttributeSet inserted;
  inserted.revision = CCharAttributeSet::kInserted;
  CTextPosition at = para.AtEnd();
  ASSERT_EQ(at.InsertText(inserted, "ab", 2), 1);
  Bytes body = Written(*para.p);
  Bytes head = {0x82, 0x00, 0x02, 0x01, 0x00, 0x00, 0x02, 0x00, 'a', 'b'};
  ASSERT_GE(body.size(), head.size());
  EXPECT_EQ(Slice(body, 0, head.size()), head);

  Para charset;
  CCharAttributeSet page;
  page.characterSet = 1252;
  at = charset.AtEnd();
  ASSERT_EQ(at.InsertText(page, "x", 1), 1);
  body = Written(*charset.p);
  EXPECT_EQ(Slice(body, 0, 7), (Bytes{0x82, 0x00, 0x08, 0x02, 0xE4, 0x04, 0x00}));

  Para number;
  const uint16_t values[4] = {1, 'A', 3, 0};
  CCharAttributeSet plain;
  at = number.AtEnd();
  ASSERT_EQ(at.InsertParaNumber(plain, values), 1);
  body = Written(*number.p);
  EXPECT_EQ(Slice(body, 0, 12), (Bytes{0x0C, 0x00, 0x08, 0x00, 0x01, 0x00, 0x41, 0x00, 0x03, 0x00, 0x00, 0x00}));
  for (Para* p : {&para, &charset, &number}) {
    Written(*p->p);
    Para back;
    EXPECT_EQ(ReadBack(back), 0);
    EXPECT_EQ(back.p->CopyText(), p->p->CopyText());
  }
}

TEST_F(TextRecordFileTest, MarkerSidesAndKindZero) {
  Para para;
  CObjRef marker = CParagraph::Create();
  marker.Handle()->SetId(CObjectId{0x1234, 7});
  CCharAttributeSet plain;
  CTextPosition at = para.AtEnd();
  ASSERT_EQ(at.InsertBookmarkElement(plain, marker.Handle(), 1), 1);
  at = para.AtEnd();
  ASSERT_EQ(at.InsertBookmarkElement(plain, marker.Handle(), 0), 1);
  Bytes body = Written(*para.p);
  // Code, editor, length 4: the compact reference through the stamp table
  // (3 bytes), the side.
  ASSERT_EQ(body.size(), 2u * 8u + 5u);
  EXPECT_EQ(Slice(body, 0, 4), (Bytes{0x17, 0x00, 0x04, 0x00}));
  // The end element went in first, the start element after it.
  EXPECT_EQ(body[7], 2);
  EXPECT_EQ(body[8 + 7], 1);

  // A record of kind 0 is written with its own code and read as nothing.
  Para none;
  none.p->InsertBytes(0, 4, false, Bytes{0x00, 0x00, 0x00, 0x00}.data());
  EXPECT_EQ(Written(*none.p), (Bytes{0x3F, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}));
  Para back;
  EXPECT_EQ(ReadBack(back), 0);
  EXPECT_EQ(back.Kinds(), "1 ");
}

TEST_F(TextRecordFileTest, RawBitOnlyWhenAskedFromFormat13) {
  Para para;
  CCharAttributeSet plain;
  CTextPosition at = para.AtEnd();
  ASSERT_EQ(at.InsertText(plain, "r", 1), 1);
  for (uint16_t format : {uint16_t{15}, uint16_t{13}, uint16_t{12}}) {
    for (bool raw : {false, true}) {
      ByteStream out(format);
      out.BeginRecordInFormat(0, 300, *para.p);
      WriteRecords(*para.p, out, raw);
      EXPECT_EQ(out.WriteBody()[0], raw && format >= 13 ? 0x42 : 0x02) << format;
    }
  }
}

// A stream that tells how much text each read asked for.
class CountingStream : public ByteStream {
 public:
  using ByteStream::ByteStream;
  const char* ReadTextToWorkBuffer(size_t storedBytes, size_t* bytes8, bool* lost, const CCodePage* page,
                                   bool& wideMode) override {
    asked.push_back(storedBytes);
    return ByteStream::ReadTextToWorkBuffer(storedBytes, bytes8, lost, page, wideMode);
  }
  std::vector<size_t> asked;
};

// Reads a body of records at the format into a new paragraph.
uint16_t ReadBody(ByteStream& in, const Bytes& body, Para& into) {
  into.p->ReleaseText();
  in.OpenBody(body);
  CTextPosition reader;
  return reader.ReadRecords(in, *into.p);
}

TEST_F(TextRecordFileTest, OldAndDamagedRecordsRead) {
  // Format 1: the attribute list follows the payload.
  {
    ByteStream in(1);
    Para para;
    EXPECT_EQ(
        ReadBody(in, {0x82, 0x05, 0x03, 0x00, 'a', 'b', 'c', 0x02, 0x01, 0x00, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00},
                 para),
        0);
    EXPECT_EQ(para.Kinds(), "2 1 ");
    CTextPosition at;
    at.SetParagraph(para.ref.Handle());
    EXPECT_EQ(at.GetRevision(), 1);
    EXPECT_EQ(at.EditorId(), 5);
  }
  // Format 10: a bookmark end naming nothing, then text attributes written
  // with length 0 (read by their own form, the paragraph flagged).
  {
    CTextAttributeOverride bold;
    bold.SetFlags(0x1, true);
    ByteStream form(10);
    bold.Write(form);
    Bytes value = form.WriteBody();
    ASSERT_EQ(value.size(), 14u);
    Bytes body = {0x17, 0x00, 0x03, 0x00, 0xFF, 0xFF, 0x02, 0x82, 0x00, 0x04, 0x00};
    body.insert(body.end(), value.begin(), value.end());
    body.insert(body.end(), {0x00, 0x01, 0x00, 'x', 0x01, 0x00, 0x00, 0x00, 0x00});
    ByteStream in(10);
    Para para;
    EXPECT_EQ(ReadBody(in, body, para), 1);
    EXPECT_EQ(para.Kinds(), "23 2 1 ");
    EXPECT_NE(para.p->Flags() & CParagraph::kLayoutMayDiffer, 0);
    CTextPosition at;
    at.SetParagraph(para.ref.Handle());
    EXPECT_EQ(at.ElementObject(), nullptr);
    EXPECT_EQ(at.MarkerSide(), 1);
  }
  // An attribute of an unknown type and length 3 is skipped and flagged;
  // an unknown code is skipped by its length.
  {
    ByteStream in(15);
    Para para;
    EXPECT_EQ(ReadBody(in, {0x82, 0x00, 0x09, 0x03, 0xAA, 0xBB, 0xCC, 0x00, 0x01, 0x00, 'x',
                            0x1F, 0x00, 0x02, 0x00, 0x11, 0x22, 0x01, 0x00, 0x00, 0x00, 0x00},
                       para),
              1);
    EXPECT_EQ(para.Kinds(), "2 1 ");
    EXPECT_NE(para.p->Flags() & CParagraph::kLayoutMayDiffer, 0);
  }
  // A payload reader that would need more than its length fails its record.
  {
    ByteStream in(15);
    Para para;
    EXPECT_EQ(ReadBody(in, {0x0C, 0x00, 0x04, 0x00, 0x01, 0x00, 0x41, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00}, para), 1);
    EXPECT_EQ(para.Kinds(), "1 ");
  }
}

// The paragraph's text as a host reads it: 16-bit characters, whatever the
// kinds of its records.
std::u16string ApiText(const Para& para) {
  std::vector<uint8_t> buffer(4096);
  uint32_t used = 0;
  CTextPosition at;
  at.SetParagraph(para.ref.Handle());
  if (para.p->UsedBytes()) {
    do at.Kind()->WriteApiText(at, buffer.data(), used, static_cast<uint32_t>(buffer.size()));
    while (at.NextRecord());
  }
  std::u16string text(used / 2, u'\0');
  std::memcpy(text.data(), buffer.data(), text.size() * 2);
  return text;
}

TEST_F(TextRecordFileTest, SixteenBitTextReadsBackWholeInEverySystemCodePage) {
  // Hangul, kanji, a half-width katakana, Latin and the euro sign: each
  // system page stores some in its own kinds and the rest as 16-bit text.
  // Characters all below 256 are stored as bytes alone.
  const std::u16string mixed = u"\uD55C\uAD6D\uC5B4 \u65E5\u672C \uFF76 caf\u00E9 \u20AC";
  const std::u16string latin = u"Gr\u00FC\u00DFe caf\u00E9 \u0080";
  for (const char* page : {"1252", "932", "949", "950"})
    for (const std::u16string& text : {mixed, latin}) {
      SCOPED_TRACE(page + std::string(text == mixed ? " mixed" : " latin"));
      testing::ScopedSystemCodePage systemPage(page);
      Para para;
      CCharAttributeSet plain;
      CTextPosition at = para.AtEnd();
      ASSERT_EQ(at.InsertUnicodeText(plain, reinterpret_cast<const char*>(text.data()),
                                     static_cast<uint16_t>(2 * text.size())),
                1);
      Written(*para.p);
      Para back;
      EXPECT_EQ(ReadBack(back), 0);
      EXPECT_EQ(ApiText(back), ApiText(para));
      EXPECT_EQ(ApiText(back).substr(0, text.size()), text);
    }
}

TEST_F(TextRecordFileTest, LongTextReadsInPieces) {
  Para para;
  std::string text(20000, 'q');
  CCharAttributeSet plain;
  CTextPosition at = para.AtEnd();
  ASSERT_EQ(at.InsertText(plain, text.data(), static_cast<uint16_t>(text.size())), 1);
  ByteStream out(15);
  out.BeginRecordInFormat(0, 300, *para.p);
  WriteRecords(*para.p, out, false);
  CountingStream in(15);
  Para back;
  EXPECT_EQ(ReadBody(in, out.WriteBody(), back), 0);
  ASSERT_FALSE(in.asked.empty());
  size_t total = 0;
  for (size_t n : in.asked) {
    EXPECT_LE(n, 8191u);
    total += n;
  }
  EXPECT_EQ(total, 20000u);
  // Every record together holds the whole text.
  CTextPosition r;
  r.SetParagraph(back.ref.Handle());
  size_t chars = 0;
  do
    if (r.Kind()->Code() == CTextElementKind::kText) chars += r.PayloadEnd() - 4u;
  while (r.NextRecord());
  EXPECT_EQ(chars, 20000u);
}

TEST_F(TextRecordFileTest, StoredRecordsStopBelowTheLimit) {
  // Four records of 16,000 bytes: the fourth does not fit.
  Bytes body;
  for (int i = 0; i < 4; ++i) {
    body.insert(body.end(), {0x02, 0x00, 0x80, 0x3E});
    body.insert(body.end(), 16000, 'z');
  }
  body.insert(body.end(), {0x01, 0x00, 0x00, 0x00, 0x00});
  ByteStream in(15);
  Para para;
  EXPECT_EQ(ReadBody(in, body, para), 1);
  EXPECT_LT(para.p->UsedBytes(), CParagraph::kTextLimit);
  // Each stored record was read in two pieces.
  EXPECT_EQ(para.Kinds(), "2 2 2 2 2 2 1 ");
}

TEST_F(TextRecordFileTest, ExactAndAnchorForms) {
  testing::RecordingHistory history{false};
  testing::TestOwner owner{&history};
  CObjectManager manager;
  owner.manager = &manager;
  Para para;
  // Bound to the owner, the paragraph has an id its manager finds.
  para.ref.Handle()->SetOwner(&owner);
  CCharAttributeSet plain;
  CTextPosition at = para.AtEnd();
  ASSERT_EQ(at.InsertText(plain, "abc", 3), 1);
  at.SetByteOffset(6);
  ByteStream out(15);
  out.BeginRecordInFormat(0, 300, *para.p);
  at.WriteExact(out);
  Bytes good = out.WriteBody();
  ASSERT_EQ(good.size(), out.RefSize(para.ref.Handle()) + 5u);
  ByteStream in(15, &owner);
  in.stamps = out.stamps;
  in.OpenBody(good);
  CTextPosition back;
  EXPECT_EQ(back.ReadExact(in), 0);
  EXPECT_TRUE(back.Equals(at));
  // An offset that starts no record, or a paragraph flagged while it was
  // read, answers 1 with kind 0.
  Bytes bad = good;
  bad[out.RefSize(para.ref.Handle())] = 2;
  in.OpenBody(bad);
  EXPECT_EQ(back.ReadExact(in), 1);
  EXPECT_EQ(back.Kind()->Code(), 0);
  para.p->SetFlags(CParagraph::kLayoutMayDiffer);
  in.OpenBody(good);
  EXPECT_EQ(back.ReadExact(in), 1);
  EXPECT_EQ(back.Kind()->Code(), 0);
  // The anchor form finds the record naming the object, or nothing.
  para.p->ClearFlags(CParagraph::kLayoutMayDiffer);
  CObjRef marked = CParagraph::Create();
  CObjRef other = CParagraph::Create();
  CTextPosition end = para.AtEnd();
  ASSERT_EQ(end.InsertBookmarkElement(plain, marked.Handle(), 1), 1);
  ByteStream anchor(15);
  anchor.BeginRecordInFormat(0, 300, *para.p);
  at.WriteAnchor(anchor);
  in.stamps = anchor.stamps;
  in.OpenBody(anchor.WriteBody());
  CTextPosition found;
  EXPECT_TRUE(found.ReadAnchor(in, marked, 1));
  EXPECT_EQ(found.ElementObject(), marked.Handle());
  in.OpenBody(anchor.WriteBody());
  EXPECT_FALSE(found.ReadAnchor(in, marked, 0));
  EXPECT_TRUE(found.IsEmpty());
  in.OpenBody(anchor.WriteBody());
  EXPECT_FALSE(found.ReadAnchor(in, other, 2));
  EXPECT_TRUE(found.IsEmpty());
  end.Clear();
  back.Clear();
  at.Clear();
  para.start.Clear();
  para.ref.Handle()->SetOwner(nullptr);
}

}  // namespace
}  // namespace scx
