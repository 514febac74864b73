// Notes ('FNot'), sections ('Sect') and index sections ('Isec') as stored
// records: their own fields after the element base part, read back equal;
// a stored story or layout reference that names an object of another class
// reads as none.
#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/history/DocStamp.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/TwoValueRecord.h"
#include "layout/PageLayout.h"
#include "layout/Section.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/Story.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

constexpr uint32_t S = 0x5F5E1000;

class NoteAndSectionRecordsTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  NoteAndSectionRecordsTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    for (const Creator& c : kCreators) BindReadingCreator(c.classId, c.create);
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~NoteAndSectionRecordsTest() override {
    for (const Creator& c : kCreators) BindReadingCreator(c.classId, nullptr);
  }

  struct Creator {
    uint16_t classId;
    CPersistentObject* (*create)(CReadContext&);
  };
  static constexpr Creator kCreators[] = {
      {CFootnote::kClassId, &CFootnote::Read},
      {CSection::kClassId, &CSection::Read},
      {CIndexSection::kClassId, &CIndexSection::Read},
      {CDocStamp::kClassId, &CDocStamp::Read},
      {CPageLayout::kClassId, &CPageLayout::Read},
      {CTwoValueRecord::kClassId, &CTwoValueRecord::Read},
  };

  // Writes the object as a record with id high word `high`; its body.
  const Bytes& WriteRecord(const CObjRef& object, uint16_t high) {
    object.Handle()->SetId(CObjectId{S, high});
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  // The bytes a stored reference to the handle takes.
  Bytes RefBytes(CObjectHandle* handle) {
    ByteStream probe(GetParam());
    CObjRef holder = CDocStamp::Create();
    EXPECT_EQ(probe.BeginRecord(CDocStamp::kTag, *holder.Handle()->GetObject()), kStreamOk);
    probe.WriteRef(handle);
    probe.EndRecord(false);
    return probe.records.back().body;
  }
  template <typename T>
  T* ReadBack(uint16_t high) {
    read.emplace_back(readManager.FindOrCreateHandle(CObjectId{S, high}, &readOwner));
    return dynamic_cast<T*>(read.back().Handle()->GetObject());
  }
  static Bytes Tail(const Bytes& body, size_t size) {
    return body.size() < size ? body : Bytes(body.end() - static_cast<long>(size), body.end());
  }

  ByteStream stream;
  testing::RecordingHistory history{false};
  testing::TestOwner writeOwner{&history};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
  std::vector<CObjRef> read;
};

TEST_P(NoteAndSectionRecordsTest, ANoteStoresItsKindNumberAndStoryAfterTheElementBase) {
  CObjRef story = CStory::Create();
  ASSERT_FALSE(story.IsEmpty());
  story.Handle()->SetId(CObjectId{S, 9});
  CObjRef note = CFootnote::Create(&writeOwner, 1, story.Handle());
  ASSERT_NE(CFootnote::Of(note.Handle()), nullptr);
  const Bytes ref = RefBytes(story.Handle());
  const Bytes expected = Cat({{0x01, 0x00, 0x00, 0x00}, ref, {0x00, 0x00}});
  EXPECT_EQ(Tail(WriteRecord(note, 1), expected.size()), expected);
}

TEST_P(NoteAndSectionRecordsTest, ANoteWhoseStoryIsOfAnotherClassReadsWithoutOne) {
  // The "story" is a stamp record in the file.
  CObjRef stamp = CDocStamp::Create();
  WriteRecord(stamp, 5);
  CObjRef note = CFootnote::Create(&writeOwner, 130, stamp.Handle());
  WriteRecord(note, 1);
  CFootnote* back = ReadBack<CFootnote>(1);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_EQ(back->Kind(), 130);
  EXPECT_EQ(back->Story(), nullptr);
}

TEST_P(NoteAndSectionRecordsTest, SectionsReadBackTheirFieldsAndOnlyALayout) {
  CObjRef page = CPageLayout::Create();
  WriteRecord(page, 4);
  CObjRef made = CSection::Create();
  CSection* section = CSection::Of(made.Handle());
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(section->SetLayout(page.Handle()));
  section->SetText("t");
  section->SetColor(CColor(1, 2, 3));
  section->SetGroupStart(true);
  // A stamp is no layout: refused, the layout stays.
  CObjRef stamp = CDocStamp::Create();
  EXPECT_FALSE(section->SetLayout(stamp.Handle()));
  EXPECT_EQ(section->GetLayout(), page.Handle());
  WriteRecord(made, 1);

  CObjRef madeIndex = CIndexSection::Create();
  auto* index = dynamic_cast<CIndexSection*>(CSection::Of(madeIndex.Handle()));
  ASSERT_NE(index, nullptr);
  index->SetIndexText(0, "first");
  index->SetIndexText(3, "fourth");
  index->SetSetting(5);
  index->SetIndexFlags(0x2);
  index->SetText("x");
  // Its record ends: the setting, the index flags, the closing 0.
  EXPECT_EQ(Tail(WriteRecord(madeIndex, 2), 6), (Bytes{0x05, 0x00, 0x02, 0x00, 0x00, 0x00}));

  CSection* back = ReadBack<CSection>(1);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsIndexSection());
  EXPECT_EQ(back->Flags(), CSection::kSectionFlag);
  EXPECT_STREQ(back->GetText().GetText(), "t");
  EXPECT_EQ(back->GetColor().GetBlue(), 3);
  EXPECT_EQ(back->GetColor().GetKind(), CColor::kExplicit);
  ASSERT_NE(back->GetLayout(), nullptr);
  EXPECT_NE(dynamic_cast<CPageLayout*>(back->GetLayout()->GetObject()), nullptr);

  auto* indexBack = dynamic_cast<CIndexSection*>(ReadBack<CSection>(2));
  ASSERT_NE(indexBack, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_STREQ(indexBack->GetIndexText(0).GetText(), "first");
  const char* unset = indexBack->GetIndexText(1).GetText();
  EXPECT_STREQ(unset ? unset : "", "");
  EXPECT_STREQ(indexBack->GetIndexText(3).GetText(), "fourth");
  EXPECT_EQ(indexBack->Setting(), 5);
  EXPECT_EQ(indexBack->IndexFlags(), 0x2);
  EXPECT_STREQ(indexBack->GetText().GetText(), "x");
  EXPECT_EQ(indexBack->Flags(), 0);

  // Stored again with its layout's id naming a stamp record: the section
  // reads without a layout.
  page.Handle()->SetId(CObjectId{S, 6});
  CObjRef other = CDocStamp::Create();
  WriteRecord(other, 6);
  WriteRecord(made, 3);
  CSection* again = ReadBack<CSection>(3);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetLayout(), nullptr);
  // A section outside any store forgets its layout as it goes, as a store
  // being torn down asks: this one lets it go first.
  EXPECT_TRUE(section->SetLayout(nullptr));
}

// The library never makes an 'FSee': one read from a file is written back
// with its two values.
TEST_P(NoteAndSectionRecordsTest, ASeeRecordIsWrittenBackWithItsValues) {
  CObjRef made;
  made.AttachPointer((new CTwoValueRecord)->Handle());
  Bytes body = WriteRecord(made, 1);
  ASSERT_GE(body.size(), 6u);
  EXPECT_EQ(Tail(body, 6), (Bytes{0, 0, 0, 0, 0, 0}));
  const size_t at = body.size() - 6;
  body[at] = 0x34;
  body[at + 1] = 0x12;
  body[at + 2] = 0x78;
  body[at + 3] = 0x56;
  stream.records.back().body = body;
  auto* back = ReadBack<CTwoValueRecord>(1);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->First(), 0x1234);
  EXPECT_EQ(back->Second(), 0x5678);
  CObjRef keep(back->Handle());
  ASSERT_EQ(back->Write(stream, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(stream.records.back().body, body);
}

INSTANTIATE_TEST_SUITE_P(Formats, NoteAndSectionRecordsTest, ::testing::Values(uint16_t{10}, uint16_t{15}));

}  // namespace
}  // namespace scx
