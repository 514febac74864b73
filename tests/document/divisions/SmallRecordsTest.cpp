// The small records of a document: the stamp, the division options, the
// division info and the footnote options, written in formats 10 and 15 and
// read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/history/DocStamp.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/PageLayout.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;
using testing::Cat;

constexpr uint32_t S = 0x5F5E1000;

class SmallRecordsTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  SmallRecordsTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
    BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
    BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
    BindReadingCreator(CFootnoteOptions::kClassId, &CFootnoteOptions::Read);
    BindReadingCreator(CExternalGraphic::kClassId, &CExternalGraphic::Read);
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~SmallRecordsTest() override {
    BindReadingCreator(CDocStamp::kClassId, nullptr);
    BindReadingCreator(CDivOpts::kClassId, nullptr);
    BindReadingCreator(CDivisionInfo::kClassId, nullptr);
    BindReadingCreator(CFootnoteOptions::kClassId, nullptr);
    BindReadingCreator(CExternalGraphic::kClassId, nullptr);
  }

  // Writes the object as a record with id high word `high` and answers the
  // body's own fields (after the persistent base section).
  Bytes WriteAndTail(const CObjRef& object, uint16_t high, size_t tail) {
    object.Handle()->SetId(CObjectId{S, high});
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    const Bytes& body = stream.records.back().body;
    if (body.size() < tail) return body;
    return Bytes(body.end() - static_cast<long>(tail), body.end());
  }
  template <typename T>
  T* ReadBack(const CObjRef& object) {
    read.emplace_back(readManager.FindOrCreateHandle(object.Handle()->Id(), &readOwner));
    return dynamic_cast<T*>(read.back().Handle()->GetObject());
  }

  ByteStream stream;
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
  std::vector<CObjRef> read;
};

TEST_P(SmallRecordsTest, NewStampIsThirtySixPointsAndReadsBackEqual) {
  CObjRef stamp = CDocStamp::Create();
  auto* made = static_cast<CDocStamp*>(stamp.Handle()->GetObject());
  EXPECT_EQ(made->GetValue(), 0x240000);
  made->SetValue(0x123456);
  EXPECT_EQ(WriteAndTail(stamp, 1, 6), (Bytes{0x56, 0x34, 0x12, 0x00, 0x00, 0x00}));
  auto* back = ReadBack<CDocStamp>(stamp);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 0x123456);
}

TEST_P(SmallRecordsTest, DivisionOptionsStoreTheirValuesInOrder) {
  CObjRef fresh = CDivOpts::Create();
  EXPECT_EQ(WriteAndTail(fresh, 1, 18),
            (Bytes{0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

  CObjRef changed = CDivOpts::Create();
  auto* options = static_cast<CDivOpts*>(changed.Handle()->GetObject());
  options->SetValue(7);
  options->SetLanguage(0x409);
  CDivOptsValues values;
  values.values = {1, 2, 3, 4};
  options->SetValues(values);
  WriteAndTail(changed, 2, 0);
  auto* back = ReadBack<CDivOpts>(changed);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetValue(), 7);
  EXPECT_EQ(back->GetLanguage().language, 0x409);
  EXPECT_EQ(back->GetValues().values, values.values);
  EXPECT_EQ(back->GetValues().owner, back);
}

TEST_P(SmallRecordsTest, DivisionInfoKeepsItsFieldsAndDropsLinkFlagsInOldFormats) {
  CObjRef info = CDivisionInfo::Create();
  auto* made = static_cast<CDivisionInfo*>(info.Handle()->GetObject());
  EXPECT_EQ(made->GetFlags(), 0x120F);
  ASSERT_FALSE(made->RootLayout().IsEmpty());
  made->RootLayout().Get()->SetId(CObjectId{S, 9});
  made->SetName("Part one");
  made->SetKindName("DocumentEndnote");
  const bool old = GetParam() <= 10;
  // The tail: page layout (null), value 1, colour kind 4, null story, no
  // extra block, closing 0.
  Bytes tail = WriteAndTail(info, 1, 4);
  EXPECT_EQ(tail, (Bytes{0, 0, 0, 0}));
  auto* back = ReadBack<CDivisionInfo>(info);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetFlags(), old ? 0x020F : 0x120F);
  EXPECT_STREQ(back->GetName().GetText(), "Part one");
  EXPECT_STREQ(back->GetKind().GetText(), "DocumentEndnote");
  EXPECT_EQ(back->GetValue(), 1);
  EXPECT_EQ(back->GetColor().GetKind(), CDivisionInfo::kColorKindLightGrey);
  EXPECT_FALSE(back->RootLayout().IsEmpty());
  EXPECT_TRUE(back->PageLayout().IsEmpty());
}

TEST_P(SmallRecordsTest, DivisionInfoExtraBlockMustLieInsideTheRecord) {
  struct Case {
    uint32_t length;
    size_t present;
    bool fails;
  };
  uint16_t high = 1;
  for (Case c : {Case{4, 4, false}, Case{5, 4, true}, Case{0xFFFFFFFF, 4, true}}) {
    CObjRef info = CDivisionInfo::Create();
    auto* made = static_cast<CDivisionInfo*>(info.Handle()->GetObject());
    made->RootLayout().Get()->SetId(CObjectId{S, static_cast<uint16_t>(high + 1)});
    made->SetName("x");
    WriteAndTail(info, high, 0);
    high = static_cast<uint16_t>(high + 2);
    Bytes& body = stream.records.back().body;
    // The extra-block word and the closing 0 become a block and the closing 0.
    body.resize(body.size() - 4);
    Bytes extra{0x01, 0x00};
    for (int shift = 0; shift < 32; shift += 8) extra.push_back(static_cast<uint8_t>(c.length >> shift));
    extra.insert(extra.end(), c.present, 0xAB);
    if (!c.fails) extra.insert(extra.end(), {0x00, 0x00});
    body.insert(body.end(), extra.begin(), extra.end());
    auto* back = ReadBack<CDivisionInfo>(info);
    ASSERT_NE(back, nullptr) << c.length;
    EXPECT_EQ(stream.ReadFailed(), c.fails) << c.length;
    EXPECT_STREQ(back->GetName().GetText(), "x");
  }
}

TEST_P(SmallRecordsTest, NewFootnoteOptionsInBytes) {
  CObjRef fresh = CFootnoteOptions::Create();
  const Bytes none{0x02, 0x00, 0x00, 0x00};
  auto numbering = [&](uint8_t mode) { return Cat({{mode, 0x00, 0x01, 0x00}, none, none, {0x00, 0x00}}); };
  // The top side only: line style 20, half a point, black; set mask 4.
  Bytes side = {0x14, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
  if (GetParam() < kFirstCompactFormat) side.resize(side.size() + 8, 0x00);
  const Bytes separator = Cat({{0x01, 0x00},
                               Bytes(12, 0x00),
                               {0x00, 0x00, 0x04, 0x00},
                               {0x04, 0x00},
                               side,
                               {0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00},
                               {0x00, 0x00}});
  const Bytes expected = Cat({{0x00, 0x00},
                              numbering(0),
                              numbering(2),
                              numbering(4),
                              numbering(0),
                              separator,
                              separator,
                              none,
                              none,
                              {0x00, 0x00}});
  // The base section is empty: the body is the options' own fields.
  EXPECT_EQ(WriteAndTail(fresh, 1, expected.size()), expected);
  const ByteStream::Record& record = stream.records.back();
  EXPECT_EQ(record.body.size(), expected.size());
  // The size hint is the body's size.
  EXPECT_EQ(static_cast<CFootnoteOptions*>(fresh.Handle()->GetObject())->BodySize(stream), record.body.size());
}

TEST_P(SmallRecordsTest, FootnoteOptionsReadBackWithTheirFieldsAndSkipExtensions) {
  CObjRef ref = CFootnoteOptions::Create();
  auto* options = static_cast<CFootnoteOptions*>(ref.Handle()->GetObject());
  options->GetNumbering(CFootnoteOptions::kFootnote)->SetLeadingText("(");
  options->GetNumbering(CFootnoteOptions::kDocumentEndnote)->SetTrailingText(")");
  options->GetNumbering(CFootnoteOptions::kGroupEndnote)->start = 7;
  options->ContinuedSeparator().measures[1] = 0x12345;
  options->SetFlags(0x5);
  options->SetContinuedFromNotice("From before");
  WriteAndTail(ref, 1, 0);
  // An extension block after the first numbering's trailing text.
  Bytes& body = stream.records.back().body;
  const Bytes firstNumbering = {0x00, 0x00, 0x01, 0x00, 0x03, 0x00, 0x01, 0x00, '(', 0x02, 0x00, 0x00, 0x00};
  auto at = std::search(body.begin(), body.end(), firstNumbering.begin(), firstNumbering.end());
  ASSERT_NE(at, body.end());
  body.insert(at + static_cast<long>(firstNumbering.size()), {0x03, 0x00, 0xAA, 0xBB, 0xCC});
  auto* back = ReadBack<CFootnoteOptions>(ref);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_STREQ(back->GetNumbering(CFootnoteOptions::kFootnote)->leading.GetText(), "(");
  EXPECT_STREQ(back->GetNumbering(CFootnoteOptions::kDocumentEndnote)->trailing.GetText(), ")");
  EXPECT_EQ(back->GetNumbering(CFootnoteOptions::kGroupEndnote)->start, 7);
  EXPECT_EQ(back->GetNumbering(CFootnoteOptions::kDivisionEndnote)->mode, CNoteNumbering::kRestartEachDivision);
  EXPECT_EQ(back->ContinuedSeparator().measures[1], 0x12345);
  EXPECT_TRUE(back->FootnoteSeparator().line.Equals(options->FootnoteSeparator().line));
  EXPECT_EQ(back->GetFlags(), 0x5);
  EXPECT_EQ(back->GetContinuedFromNotice(), "From before");
  EXPECT_EQ(back->GetContinuedOnNotice(), "Continued on next page...");
  EXPECT_EQ(back->GetNumbering(CFootnoteOptions::kFootnote)->owner, back);
}

TEST_P(SmallRecordsTest, GraphicBlockLengthMustLieInsideTheRecord) {
  CObjRef graphic = CExternalGraphic::Create();
  auto* made = static_cast<CExternalGraphic*>(graphic.Handle()->GetObject());
  made->SetFileName("f");
  made->SetFirstBlock({7, 7});
  WriteAndTail(graphic, 1, 0);
  Bytes& body = stream.records.back().body;
  // The first block's length follows the file name "f": 03 00 01 00 'f'.
  const Bytes length = {0x03, 0x00, 0x01, 0x00, 'f', 0x02, 0x00, 0x00, 0x00, 0x07, 0x07};
  auto at = std::search(body.begin(), body.end(), length.begin(), length.end());
  ASSERT_NE(at, body.end());
  *(at + 5) = 0xFF;
  *(at + 8) = 0x7F;
  auto* back = ReadBack<CExternalGraphic>(graphic);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(stream.ReadFailed());
  EXPECT_TRUE(back->FirstBlock().empty());
}

Bytes Field(const std::string& text) {
  Bytes out(text.size() + 4, 0);
  out[0] = static_cast<uint8_t>(text.size() + 2);
  out[2] = static_cast<uint8_t>(text.size());
  std::copy(text.begin(), text.end(), out.begin() + 4);
  return out;
}

TEST_P(SmallRecordsTest, GraphicRecordHoldsItsFieldsInOrderAndReadsBackWhole) {
  CObjRef graphic = CExternalGraphic::Create();
  auto* made = static_cast<CExternalGraphic*>(graphic.Handle()->GetObject());
  made->SetFileName("a.bmp");
  made->SetDataKind(".bmp");
  made->SetDescription("Figure one");
  const bool old = GetParam() <= 10;
  Bytes expected = Cat({Field("a.bmp"), Bytes{0, 0, 0, 0}, Field(".bmp"), Bytes{0, 0, 0, 0, 0, 0}});
  if (!old) {
    expected = Cat({expected, Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                    Field("Figure one")});
  }
  expected = Cat({expected, Bytes{0, 0}});
  EXPECT_EQ(WriteAndTail(graphic, 1, expected.size()), expected);
  const Bytes written = stream.records.back().body;

  // No storage holds its items: the graphic keeps what its record holds
  // and can still be written.
  auto* back = ReadBack<CExternalGraphic>(graphic);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetFileName(), "a.bmp");
  EXPECT_EQ(back->GetDataKind(), ".bmp");
  EXPECT_EQ(back->GetDescription(), old ? "" : "Figure one");
  EXPECT_EQ(back->Flags(), CExternalGraphic::kNoData | CExternalGraphic::kMissingAccepted);
  EXPECT_EQ(back->FirstItemName(), "Gr1,5F5E1000-D");
  EXPECT_EQ(back->GetDisplayWidth(), 216 * 65536);
  EXPECT_EQ(back->Write(stream, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(stream.records.back().body, written);
}

TEST_P(SmallRecordsTest, GraphicOfChartKindAndSdwNameReadsAsLch) {
  const struct {
    const char* kind;
    const char* name;
    const char* kindRead;
    const char* nameRead;
  } cases[] = {{".cht", ".sdw", ".lch", ".lch"}, {".CHT", ".sdw", ".CHT", ".sdw"}, {".cht", "b.sdw", ".cht", "b.sdw"}};
  uint16_t high = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    CObjRef graphic = CExternalGraphic::Create();
    auto* made = static_cast<CExternalGraphic*>(graphic.Handle()->GetObject());
    made->SetFileName(c.name);
    made->SetDataKind(c.kind);
    WriteAndTail(graphic, high++, 0);
    auto* back = ReadBack<CExternalGraphic>(graphic);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetDataKind(), c.kindRead);
    EXPECT_EQ(back->GetFileName(), c.nameRead);
  }
}

TEST_P(SmallRecordsTest, GraphicBlockLongerThanABlockHoldsFailsTheRecord) {
  CObjRef graphic = CExternalGraphic::Create();
  auto* made = static_cast<CExternalGraphic*>(graphic.Handle()->GetObject());
  made->SetFileName("f");
  // Enough record behind the length for 70,000 bytes.
  ASSERT_TRUE(made->SetSecondBlock(std::string(60000, 'n').c_str(), std::vector<uint8_t>(60000, 1)));
  WriteAndTail(graphic, 1, 0);
  Bytes& body = stream.records.back().body;
  const Bytes length = {0x03, 0x00, 0x01, 0x00, 'f', 0x00, 0x00, 0x00, 0x00};
  auto at = std::search(body.begin(), body.end(), length.begin(), length.end());
  ASSERT_NE(at, body.end());
  // 70,000 = 0x11170.
  *(at + 5) = 0x70;
  *(at + 6) = 0x11;
  *(at + 7) = 0x01;
  auto* back = ReadBack<CExternalGraphic>(graphic);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(stream.ReadFailed());
  EXPECT_TRUE(back->FirstBlock().empty());
}

TEST_P(SmallRecordsTest, PageLayoutReadsBackAndADamagedOneFailsTheRead) {
  BindReadingCreator(CPageLayout::kClassId, &CPageLayout::Read);
  CObjRef page = CPageLayout::Create();
  auto* made = static_cast<CPageLayout*>(page.Handle()->GetObject());
  made->SetName("Odd");
  made->SetDescription("abc");
  made->SetUseWhenOdd();
  made->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kOptionBit3, true);
  // Bits 15 and 20 of the option word are never stored.
  made->SetFlagBits(CBaseLayout::kFirstFlags, 0x108000, true);
  made->SetEditorId(7);
  WriteAndTail(page, 1, 0);
  const Bytes body = stream.records.back().body;
  auto* back = ReadBack<CPageLayout>(page);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->GetName(), "Odd");
  EXPECT_STREQ(back->GetDescription(), "abc");
  EXPECT_EQ(back->GetPageUseWhen(), CPageLayout::kOddPages);
  EXPECT_EQ(back->Flags(CBaseLayout::kFirstFlags), made->Flags(CBaseLayout::kFirstFlags) & ~0x108000u);
  for (int word : {CBaseLayout::kSecondFlags, CBaseLayout::kThirdFlags})
    EXPECT_EQ(back->Flags(word), made->Flags(word));
  EXPECT_EQ(back->EditorId(), 7);

  // Every shorter body fails, and so does a text longer than the record.
  std::vector<Bytes> damaged;
  for (size_t n = 0; n < body.size(); ++n) damaged.emplace_back(body.begin(), body.begin() + static_cast<long>(n));
  const Bytes description = {0x05, 0x00, 0x03, 0x00, 'a', 'b', 'c'};
  auto at = std::search(body.begin(), body.end(), description.begin(), description.end());
  ASSERT_NE(at, body.end());
  damaged.push_back(body);
  damaged.back()[static_cast<size_t>(at - body.begin()) + 1] = 0x7F;
  uint16_t high = 2;
  for (const Bytes& bad : damaged) {
    CStreamRecord header = stream.records.back().header;
    header.id = CObjectId{S, high++};
    stream.OpenBody(bad, header);
    read.emplace_back(readManager.FindOrCreateHandle(header.id, &readOwner));
    ReadObjectFromRecord(stream, *read.back().Handle());
    EXPECT_TRUE(stream.ReadFailed()) << bad.size();
  }
  BindReadingCreator(CPageLayout::kClassId, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Formats, SmallRecordsTest, ::testing::Values(uint16_t{10}, uint16_t{15}));

}  // namespace
}  // namespace scx
