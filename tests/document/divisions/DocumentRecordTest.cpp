// The records a new top document writes, in formats 15 and 10: which
// records, the flags they store, and the bytes of its 'Doc ' and 'DOpt'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/PageLayout.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;
using testing::Cat;

constexpr size_t kBaseSection = 42;

uint32_t TypeOf(uint16_t format, uint16_t classId, uint32_t tag) { return format >= 11 ? classId : tag; }

bool Contains(const Bytes& body, const Bytes& part, size_t from = 0) {
  return std::search(body.begin() + static_cast<std::ptrdiff_t>(from), body.end(), part.begin(), part.end()) !=
         body.end();
}

class DocumentRecordTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  DocumentRecordTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    ref_ = CDocument::Create();
    doc_ = CDocument::FromRef(ref_);
    doc_->Init();
  }
  ~DocumentRecordTest() override { doc_->ReleaseOwnData(); }

  std::vector<ByteStream::Record> Write() {
    ByteStream stream(GetParam(), doc_->GetFoundry());
    EXPECT_EQ(doc_->WriteAsRoot(stream), 0);
    return stream.records;
  }

  CObjRef ref_;
  CDocument* doc_ = nullptr;
};

TEST_P(DocumentRecordTest, NewTopDocumentWritesTwoOfEachOfItsRecords) {
  const uint16_t format = GetParam();
  std::map<uint32_t, int> counts;
  std::vector<uint32_t> flags;
  for (const ByteStream::Record& record : Write()) {
    ++counts[record.header.type];
    if (record.header.type == TypeOf(format, CDocument::kClassId, CDocument::kTag)) {
      // The flags stand just before the new sort options.
      const Bytes sort = {0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00};
      auto at = std::search(record.body.begin(), record.body.end(), sort.begin(), sort.end());
      ASSERT_NE(at, record.body.end());
      ASSERT_GE(at - record.body.begin(), 4);
      if (format == kCurrentFormat) {
        EXPECT_EQ(at - record.body.begin(), static_cast<std::ptrdiff_t>(kBaseSection + 4));
      }
      uint32_t stored = 0;
      std::memcpy(&stored, &*(at - 4), 4);
      flags.push_back(stored);
    }
  }
  for (auto [classId, tag] :
       {std::pair{CDocument::kClassId, CDocument::kTag},
        std::pair{CDivisionTreeNode::kClassId, CDivisionTreeNode::kTag},
        std::pair{CDivisionInfo::kClassId, CDivisionInfo::kTag}, std::pair{CDivOpts::kClassId, CDivOpts::kTag},
        std::pair{CDocStamp::kClassId, CDocStamp::kTag}}) {
    EXPECT_EQ(counts[TypeOf(format, classId, tag)], 2) << classId;
  }
  // The division takes its footnote options from the top document.
  EXPECT_EQ(counts[TypeOf(format, CFootnoteOptions::kClassId, CFootnoteOptions::kTag)], 1);
  // The division is written first (with the history's sections), the top
  // document last.
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0], 0x02000804u);
  EXPECT_EQ(flags[1], 0x02000004u);
  for (uint32_t stored : flags) EXPECT_EQ(stored & (0x1u | 0x2u | 0x10u | 0x20000000u), 0u);
}

TEST_P(DocumentRecordTest, TopRecordAndOptionsBytes) {
  const uint16_t format = GetParam();
  // The base section has 42 bytes in the compact form of format 15.
  if (format != kCurrentFormat) GTEST_SKIP();
  const Bytes afterBase = {0x04, 0x00, 0x00, 0x02, 0x01, 0x00, 0x03, 0x00, 0x00, 0x01, 0x00, 0x07,
                           0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x07, 0x00, 0x01, 0x00, 0x00,
                           0x00, 0x01, 0x00, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes lineNumbers = {0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
                             0x0C, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00};
  const Bytes nameList = {0x00, 0x00, 0x00, 0x00};
  const Bytes options = {0x00, 0x00, 0x05, 0x00, 0x03, 0x00, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const ByteStream::Record* top = nullptr;
  int optionsSeen = 0;
  const std::vector<ByteStream::Record> records = Write();
  for (const ByteStream::Record& record : records) {
    if (record.header.type == TypeOf(format, CDocument::kClassId, CDocument::kTag)) top = &record;
    if (record.header.type == TypeOf(format, CDivOpts::kClassId, CDivOpts::kTag)) {
      ++optionsSeen;
      EXPECT_EQ(record.body, options);
    }
  }
  EXPECT_EQ(optionsSeen, 2);
  ASSERT_NE(top, nullptr);
  ASSERT_GE(top->body.size(), kBaseSection + afterBase.size());
  EXPECT_EQ(Bytes(top->body.begin() + kBaseSection, top->body.begin() + kBaseSection + afterBase.size()), afterBase);
  const size_t later = kBaseSection + afterBase.size();
  EXPECT_TRUE(Contains(top->body, lineNumbers, later));
  EXPECT_TRUE(Contains(top->body, nameList, later));
}

// A reference as the stream writes it, with the stream's stamp table.
Bytes RefBytes(const ByteStream& written, const CObjectHandle* handle) {
  ByteStream scratch(written.FormatVersion());
  scratch.stamps = written.stamps;
  scratch.WriteRef(handle);
  return scratch.WriteBody();
}

TEST_P(DocumentRecordTest, DivisionInfoRecordsInBytes) {
  const uint16_t format = GetParam();
  ByteStream stream(format, doc_->GetFoundry());
  ASSERT_EQ(doc_->WriteAsRoot(stream), 0);
  const Bytes none = {0x02, 0x00, 0x00, 0x00};
  CDocument* division = doc_->FirstChild();
  ASSERT_NE(division, nullptr);
  struct Case {
    CDocument* document;
    uint16_t flags;
  };
  // The top document has a division below it: no group flag, and no page
  // layout. Format 10 knows nothing of links.
  for (Case c : {Case{doc_, 0x120D}, Case{division, 0x120F}}) {
    CDivisionInfo* info = c.document->GetDivisionInfo();
    const ByteStream::Record* record = nullptr;
    for (const ByteStream::Record& at : stream.records) {
      if (at.header.id == info->Handle()->Id()) record = &at;
    }
    ASSERT_NE(record, nullptr);
    const uint16_t flags = format <= 10 ? static_cast<uint16_t>(c.flags & ~0x3000) : c.flags;
    const Bytes null = RefBytes(stream, nullptr);
    const Bytes expected = Cat({null,
                                null,
                                null,
                                RefBytes(stream, c.document->Handle()),
                                none,
                                RefBytes(stream, info->RootLayout().Get()),
                                {static_cast<uint8_t>(flags), static_cast<uint8_t>(flags >> 8)},
                                none,
                                none,
                                none,
                                RefBytes(stream, info->PageLayout().Get()),
                                {0x01, 0x00},
                                {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00},
                                null,
                                {0x00, 0x00, 0x00, 0x00}});
    EXPECT_EQ(record->body, expected) << c.flags;
    if (format >= kFirstCompactFormat) { EXPECT_EQ(RefBytes(stream, c.document->Handle()).size(), 3u); }
    EXPECT_EQ(info->PageLayout().IsEmpty(), c.document == doc_);
  }
}

// A text field as the test stream writes it.
Bytes TextBytes(const char* text) {
  ByteStream scratch;
  scratch.WriteString(text);
  return scratch.WriteBody();
}

TEST_P(DocumentRecordTest, DivisionPageLayoutInBytes) {
  const uint16_t format = GetParam();
  ByteStream stream(format, doc_->GetFoundry());
  ASSERT_EQ(doc_->WriteAsRoot(stream), 0);
  CDivisionInfo* info = doc_->FirstChild()->GetDivisionInfo();
  CObjectHandle* page = info->PageLayout().Get();
  ASSERT_NE(page, nullptr);
  CObjectHandle* style = info->GetPageStyle();
  ASSERT_NE(style, nullptr);
  const ByteStream::Record* record = nullptr;
  for (const ByteStream::Record& at : stream.records) {
    if (at.header.id == page->Id()) record = &at;
  }
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->header.type, TypeOf(format, CPageLayout::kClassId, CPageLayout::kTag));
  const Bytes null = RefBytes(stream, nullptr);
  const Bytes styleRef = RefBytes(stream, style);
  const Bytes noText = TextBytes(nullptr);
  const Bytes end = {0x00, 0x00};
  // Siblings, no children, the foundry's root layout as parent, no name, no
  // properties.
  const Bytes tree = Cat({null, null, null, RefBytes(stream, CBaseLayout::Of(page)->ParentHandle()), noText,
                          format >= kFirstCompactFormat ? Bytes{0x00} : null, end});
  // The three flag words of a new layout, override word, side bits, editor,
  // the chain links (last, after the page style and its footer), the type
  // name.
  auto* stylePage = dynamic_cast<CPageLayout*>(CBaseLayout::Of(style));
  ASSERT_NE(stylePage, nullptr);
  const Bytes base = Cat({tree,
                          {0x00, 0x08, 0, 0, 0x40, 0, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                          null,
                          RefBytes(stream, stylePage->Footer()),
                          end,
                          TextBytes("Page"),
                          end});
  struct Row {
    uint16_t format;
    Bytes tail;
  };
  // Format 15: content, style, tab rack, no records, five pieces; the
  // use-when default flag and four pieces; page word, text, gap. Format 10:
  // the old block's default form with the style in its 'LHie' entry.
  const Row rows[] = {
      {15, Cat({null,         styleRef, null, {0x00}, null, null, null,         null,   null,         end,
                {0x01, 0x00}, null,     null, null,   null, end,  {0x00, 0x00}, noText, {0, 0, 0, 0}, end})},
      {10, Cat({{0x01, 0x00},
                null,
                {0x00, 0x00},
                null,
                {'L', 'H', 'i', 'e', 0x01, 0x00},
                styleRef,
                end,
                {'S', 'E', 'n', 'd'},
                end,
                {0x00, 0x00},
                noText,
                end})},
  };
  for (const Row& row : rows) {
    if (row.format == format) { EXPECT_EQ(record->body, Cat({base, row.tail})); }
  }
}

TEST_P(DocumentRecordTest, RecordsReadBackEqual) {
  ByteStream stream(GetParam(), doc_->GetFoundry());
  ASSERT_EQ(doc_->WriteAsRoot(stream), 0);
  const std::vector<ByteStream::Record> first = stream.records;
  // The same document written again writes the same bodies.
  ByteStream again(GetParam(), doc_->GetFoundry());
  ASSERT_EQ(doc_->WriteAsRoot(again), 0);
  ASSERT_EQ(again.records.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(again.records[i].body, first[i].body) << i;
}

// A damaged file may count a division below its uses. Writing the tree
// takes no hold of its own on the first child that could let it go.
TEST_P(DocumentRecordTest, WritingTheTreeLetsNoFirstChildCountedBelowItsUsesGo) {
  CDocument* division = doc_->FirstChild();
  ASSERT_NE(division, nullptr);
  CObjectHandle* handle = division->Handle();
  const uint32_t count = handle->RefCount();
  handle->SetRefCount(0);
  Write();
  EXPECT_EQ(doc_->FirstChild(), division);
  EXPECT_EQ(handle->RefCount(), 0u);
  handle->SetRefCount(count);
}

INSTANTIATE_TEST_SUITE_P(Formats, DocumentRecordTest, ::testing::Values(15, 10));

}  // namespace
}  // namespace scx
