// The foundry's part of a document record and its content registry's
// section: written in formats 10, 11 and 15 and read back into a new
// foundry, holders that do not resolve, early writers' extra reference,
// and cut parts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "format/PiecePool.h"
#include "layout/LongValue.h"
#include "layout/RootContent.h"
#include "layout/RootLayout.h"
#include "support/ByteStream.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// Every holder the foundry keeps in a fixed place, by the getter's name.
std::vector<const CPinnedObjRef*> Holders(CFoundry& foundry) {
  std::vector<const CPinnedObjRef*> refs = {&foundry.HoldList(),
                                            &foundry.MarkerListHolder(),
                                            &foundry.EndnoteManager().HolderRef(),
                                            &foundry.DependencyRecordList(),
                                            &foundry.BulletSchemes().Holder(),
                                            &foundry.SectionManager().HolderRef(),
                                            &foundry.RootLayout(),
                                            &foundry.TextStyleList(),
                                            &foundry.BookmarkTable(),
                                            &foundry.UniqueNameTable(),
                                            &foundry.DirtBagList(),
                                            &foundry.OutlineSequenceList(),
                                            &foundry.LayoutChainEnd(0),
                                            &foundry.LayoutChainEnd(1)};
  for (int i = 0; i < CFoundry::kStyleListCount; ++i) refs.push_back(&foundry.StyleListRef(i));
  for (int i = 0; i < CFoundry::kDefaultHolderCount; ++i) refs.push_back(&foundry.DefaultHolder(i));
  for (int i = 0; i < 4; ++i) refs.push_back(&foundry.ContentRegistry().Reference(i));
  return refs;
}

// A foundry written as the one part of a record, every object bound to it
// written after it, and a second foundry that reads the part back.
class FoundryStreamTest : public ::testing::TestWithParam<uint16_t> {
 protected:
  FoundryStreamTest() : stream(GetParam()) {
    InitAtomTable();
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    EXPECT_EQ(written.Init(nullptr), FoundryInitStatus::kOk);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  ~FoundryStreamTest() override {
    for (uint16_t id : {CRootLayout::kClassId, CRootContent::kClassId, CLongValue::kClassId})
      BindReadingCreator(id, nullptr);
  }

  // The part as a record of its own; then every object's record.
  void WritePart() {
    stream.SetStreamOwner(&written);
    recordOwner = CLongValue::Create();
    recordOwner.Handle()->SetOwner(&written);
    ASSERT_EQ(stream.BeginRecord(RecordTag("Doc "), *recordOwner.Handle()->GetObject()), kStreamOk);
    ASSERT_EQ(written.Write(stream), kStreamOk);
    ASSERT_EQ(stream.EndRecord(), kStreamOk);
    part = stream.records.front().body;
    ASSERT_EQ(written.GetObjectManager()->WriteAllObjects(stream), kStreamOk);
  }

  // Reads the given body as the part into `read`, then loads what it names.
  FoundryInitStatus ReadPart(const Bytes& body) {
    stream.SetStreamOwner(&read);
    read.SetObjectManager(CFoundry::NewObjectManager());
    stream.OpenBody(body);
    FoundryInitStatus status = read.Init(nullptr, &stream);
    consumed = stream.ReadBody().Remaining() == 0;
    read.SetObjectStream(&stream);
    read.FinishReading();
    read.SetObjectStream(nullptr);
    return status;
  }

  ByteStream stream;
  CFoundry written;
  CObjRef recordOwner;
  Bytes part;
  CFoundry read;
  bool consumed = false;
};

TEST_P(FoundryStreamTest, PartReadsBackIntoTheSameHolders) {
  WritePart();
  ASSERT_EQ(ReadPart(part), FoundryInitStatus::kOk);
  EXPECT_TRUE(consumed);
  std::vector<const CPinnedObjRef*> before = Holders(written), after = Holders(read);
  ASSERT_EQ(before.size(), after.size());
  const bool old = GetParam() < 11, noHeaders = GetParam() < 15;
  for (size_t i = 0; i < before.size(); ++i) {
    ASSERT_NE(after[i]->Get(), nullptr) << i;
    EXPECT_EQ(after[i]->Get()->Owner(), &read) << i;
    ASSERT_NE(after[i]->Get()->GetObject(), nullptr) << i;
    EXPECT_EQ(after[i]->Get()->GetObject()->GetClassId(), before[i]->Get()->GetObject()->GetClassId()) << i;
    // Formats without them give new drop-cap, header and footer holders.
    const size_t defaults = before.size() - 4 - CFoundry::kDefaultHolderCount;
    bool made =
        (old && i == defaults + CFoundry::kDefaultDropCapStyle) ||
        (noHeaders && (i == defaults + CFoundry::kDefaultHeaderStyle || i == defaults + CFoundry::kDefaultFooterStyle));
    if (!made) { EXPECT_TRUE(after[i]->Get()->Id() == before[i]->Get()->Id()) << i; }
  }
  EXPECT_EQ(read.GetListingFilter(), 3);
  EXPECT_EQ(read.GetClickHereCounter(), 0u);
  // Picture chain ends come back empty from a format without them.
  EXPECT_EQ(read.ContentRegistry().HasGraphicsChain(), !old);
  EXPECT_EQ(read.ContentRegistry().HasOleChain(), !old);
}

TEST_P(FoundryStreamTest, RewrittenAtFifteenStoresEveryDefaultHolder) {
  WritePart();
  ASSERT_EQ(ReadPart(part), FoundryInitStatus::kOk);
  ByteStream again(kCurrentFormat, &read);
  CObjRef owner = CLongValue::Create();
  owner.Handle()->SetOwner(&read);
  ASSERT_EQ(again.BeginRecord(RecordTag("Doc "), *owner.Handle()->GetObject()), kStreamOk);
  ASSERT_EQ(read.Write(again), kStreamOk);
  ASSERT_EQ(again.EndRecord(), kStreamOk);
  // The part ends with the drop-cap, header and footer holders (three
  // compact references) and the end word.
  const Bytes& body = again.LastBody();
  ASSERT_GE(body.size(), 11u);
  for (size_t k = 0; k < 3; ++k) {
    const CObjectHandle* holder = read.DefaultHolder(k == 0   ? CFoundry::kDefaultDropCapStyle
                                                     : k == 1 ? CFoundry::kDefaultHeaderStyle
                                                              : CFoundry::kDefaultFooterStyle)
                                      .Get();
    ASSERT_NE(holder, nullptr);
    size_t at = body.size() - 2 - 3 * (3 - k);
    EXPECT_EQ(body[at + 1] | body[at + 2] << 8, holder->Id().high) << k;
  }
  EXPECT_EQ(Bytes(body.end() - 2, body.end()), (Bytes{0, 0}));
}

TEST_P(FoundryStreamTest, HoldersThatDoNotResolveGetNewEmptyOnes) {
  WritePart();
  // The records of the text-style list, the root layout, the root content
  // and the counter are lost.
  for (const CPinnedObjRef* gone : {&written.TextStyleList(), &written.RootLayout(),
                                    &written.ContentRegistry().Reference(CContentRegistry::kRootContent),
                                    &written.ContentRegistry().Reference(CContentRegistry::kOleCounter)}) {
    std::erase_if(stream.records, [&](const ByteStream::Record& r) { return r.header.id == gone->Get()->Id(); });
  }
  ASSERT_EQ(ReadPart(part), FoundryInitStatus::kOk);
  for (const CPinnedObjRef* ref : Holders(read)) {
    ASSERT_NE(ref->Get(), nullptr);
    EXPECT_EQ(ref->Get()->Owner(), &read);
    EXPECT_NE(ref->Get()->GetObject(), nullptr);
  }
  EXPECT_FALSE(read.TextStyleList().Get()->Id() == written.TextStyleList().Get()->Id());
  EXPECT_NE(dynamic_cast<CRootLayout*>(read.RootLayout().Get()->GetObject()), nullptr);
  EXPECT_NE(
      dynamic_cast<CRootContent*>(read.ContentRegistry().Reference(CContentRegistry::kRootContent).Get()->GetObject()),
      nullptr);
  EXPECT_EQ(read.ContentRegistry().OleObjectCount(), 0);
}

// A damaged part may name an object of another kind as a piece list's
// holder: the list gets a new empty holder, and the other object is left
// as it is.
TEST_P(FoundryStreamTest, PieceListHolderOfAnotherKindGetsANewEmptyOne) {
  if (GetParam() < 11) GTEST_SKIP();
  CObjRef other = CLongValue::Create();
  other.Handle()->SetOwner(&written);
  WritePart();
  const CObjectId holderId = written.OwnPiecePool()->List(12).Get()->Id();
  auto recordOf = [&](const CObjectId& id) {
    return std::find_if(stream.records.begin(), stream.records.end(),
                        [&](const ByteStream::Record& r) { return r.header.id == id; });
  };
  auto holder = recordOf(holderId), value = recordOf(other.Handle()->Id());
  ASSERT_NE(holder, stream.records.end());
  ASSERT_NE(value, stream.records.end());
  holder->header.type = value->header.type;
  holder->body = value->body;
  ASSERT_EQ(ReadPart(part), FoundryInitStatus::kOk);
  const CPinnedObjRef& list = read.OwnPiecePool()->List(12);
  ASSERT_NE(list.Get(), nullptr);
  EXPECT_FALSE(list.Get()->Id() == holderId);
  EXPECT_NE(dynamic_cast<CRefHolder*>(list.Get()->GetObject()), nullptr);
  EXPECT_TRUE(read.OwnPiecePool()->ListPieces(12).empty());
}

// A damaged division part may name a holder of its parent's foundry, found
// through the parent's manager: it is the parent's to count, and the
// division gets a new empty holder of its own.
TEST_P(FoundryStreamTest, HolderAnotherFoundryOwnsIsLeftToIt) {
  WritePart();
  stream.SetStreamOwner(&read);
  read.SetObjectManager(CFoundry::NewObjectManager());
  CObjectHandle* foreign = read.GetObjectManager()->FindOrCreateHandle(written.TextStyleList().Get()->Id(), &written);
  stream.OpenBody(part);
  ASSERT_EQ(read.Init(nullptr, &stream), FoundryInitStatus::kOk);
  EXPECT_NE(read.TextStyleList().Get(), foreign);
  read.SetObjectStream(&stream);
  read.FinishReading();
  read.SetObjectStream(nullptr);
  ASSERT_NE(read.TextStyleList().Get(), nullptr);
  EXPECT_NE(read.TextStyleList().Get(), foreign);
  EXPECT_EQ(read.TextStyleList().Get()->Owner(), &read);
}

TEST_P(FoundryStreamTest, CutPartFailsTheReadAndFreesWhatWasMade) {
  WritePart();
  for (size_t n = 0; n < part.size(); ++n) {
    CFoundry cut;
    stream.SetStreamOwner(&cut);
    cut.SetObjectManager(CFoundry::NewObjectManager());
    stream.OpenBody(Bytes(part.begin(), part.begin() + static_cast<long>(n)));
    // The end word may be missing: the part then ends with the record.
    FoundryInitStatus status = cut.Init(nullptr, &stream);
    if (n + 2 < part.size()) { EXPECT_EQ(status, FoundryInitStatus::kReadFailed) << n; }
    cut.SetObjectStream(&stream);
    cut.FinishReading();
    cut.SetObjectStream(nullptr);
  }
}

// Early format-11 writers store one more reference after the drop-cap
// holder: writer 0x0701 at revision 230 has it, 231 does not, and another
// format never has it.
TEST_P(FoundryStreamTest, EarlyWritersExtraReferenceIsReadPast) {
  if (GetParam() < 11) GTEST_SKIP();
  WritePart();
  ByteStream scratch(GetParam());
  CObjRef named = CLongValue::Create();
  named.Handle()->SetOwner(&written);
  scratch.stamps = stream.stamps;
  ASSERT_EQ(scratch.BeginRecord(RecordTag("Doc "), *named.Handle()->GetObject()), kStreamOk);
  scratch.WriteRef(named);
  ASSERT_EQ(scratch.EndRecord(), kStreamOk);
  stream.stamps = scratch.stamps;
  Bytes withExtra = part;
  // Before the end word in format 11; format 15 holds two more holders.
  size_t at = part.size() - 2 - (GetParam() >= 15 ? 6 : 0);
  withExtra.insert(withExtra.begin() + static_cast<long>(at), scratch.LastBody().begin(), scratch.LastBody().end());
  struct Case {
    uint16_t writer, revision;
    bool extra;
  };
  const bool eleven = GetParam() == 11;
  for (Case c : {Case{0x0701, 230, eleven}, Case{0x0701, 231, false}, Case{0x0700, 100, false}}) {
    stream.writerVersion = c.writer;
    stream.revision = c.revision;
    CFoundry again;
    stream.SetStreamOwner(&again);
    again.SetObjectManager(CFoundry::NewObjectManager());
    stream.OpenBody(c.extra ? withExtra : part);
    EXPECT_EQ(again.Init(nullptr, &stream), FoundryInitStatus::kOk) << c.revision;
    EXPECT_EQ(stream.ReadBody().Remaining(), 0u) << c.revision;
    EXPECT_TRUE(again.DefaultHolder(CFoundry::kDefaultDropCapStyle).Get()->Id() ==
                written.DefaultHolder(CFoundry::kDefaultDropCapStyle).Get()->Id());
  }
}

// The registry's section: eight references and the end word from format
// 11 on, four before (a format-10 reference is a class code and a six-byte
// id; a compact one here three bytes).
TEST_P(FoundryStreamTest, RegistrySectionHoldsItsReferencesByFormat) {
  WritePart();
  ByteStream section(GetParam());
  section.stamps = stream.stamps;
  ASSERT_EQ(section.BeginRecord(RecordTag("Doc "), *recordOwner.Handle()->GetObject()), kStreamOk);
  written.ContentRegistry().Write(section);
  ASSERT_EQ(section.EndRecord(), kStreamOk);
  const size_t count = GetParam() >= 11 ? 8 : 4, size = GetParam() >= 11 ? 3 : 8;
  EXPECT_EQ(section.LastBody().size(), count * size + 2);
  EXPECT_EQ(Bytes(section.LastBody().end() - 2, section.LastBody().end()), (Bytes{0, 0}));
}

// With SCX_FOUNDRY_SEEDS set to a directory, the parts written here are
// stored there as seeds of the foundry-part fuzz target (its input form:
// format pick, header pick, part length and part, then the records).
TEST_P(FoundryStreamTest, FuzzSeedsWhenAsked) {
  const char* dir = std::getenv("SCX_FOUNDRY_SEEDS");
  if (!dir) GTEST_SKIP();
  CAppDefaults defaults;
  written.NewStory();
  written.NewStory(nullptr, false);
  WritePart();
  const uint16_t classes[] = {90, 169, 205, 40, 142, 47, 184, 23, 106, 13};
  Bytes seed;
  seed.push_back(static_cast<uint8_t>(GetParam() == 10 ? 0 : GetParam() == 11 ? 1 : 2));
  seed.push_back(0);
  seed.push_back(static_cast<uint8_t>(part.size()));
  seed.push_back(static_cast<uint8_t>(part.size() >> 8));
  seed.insert(seed.end(), part.begin(), part.end());
  for (size_t i = 1; i < stream.records.size(); ++i) {
    const ByteStream::Record& record = stream.records[i];
    uint16_t classId =
        static_cast<uint16_t>(GetParam() >= 11 ? record.header.type : FindClassByTag(record.header.type)->classId);
    auto pick = std::find(std::begin(classes), std::end(classes), classId);
    if (pick == std::end(classes) || record.body.size() > 255) continue;
    seed.push_back(static_cast<uint8_t>(pick - std::begin(classes)));
    seed.push_back(static_cast<uint8_t>(record.header.id.high));
    seed.push_back(static_cast<uint8_t>(record.header.storedCount));
    seed.push_back(static_cast<uint8_t>(record.body.size()));
    seed.insert(seed.end(), record.body.begin(), record.body.end());
  }
  std::string path = std::string(dir) + "/format_" + std::to_string(GetParam());
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(seed.data(), 1, seed.size(), file);
  std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Formats, FoundryStreamTest, ::testing::Values(10, 11, 15));

// A division that takes its data from its owner stores no history and no
// piece pool: its part starts with the object manager's state, and it reads
// back without either.
TEST(FoundryStreamDivisionTest, DivisionTakingItsDataStoresNoHistoryNorPool) {
  InitAtomTable();
  BindObjectLayerCreators();
  CObjRef top = CDocument::Create();
  CDocument* parent = CDocument::FromRef(top);
  ASSERT_TRUE(parent->Init());
  CObjRef made;
  made.AttachPointer((new CDocument(CDocument::kFlagTakesDataFromOwner, top))->Handle());
  CDocument* division = CDocument::FromRef(made);
  CFoundry foundry;
  ASSERT_EQ(foundry.Init(division), FoundryInitStatus::kOk);
  EXPECT_EQ(foundry.OwnPiecePool(), nullptr);
  ByteStream stream(kCurrentFormat, &foundry);
  ASSERT_EQ(stream.BeginRecord(RecordTag("Doc "), *division), kStreamOk);
  ASSERT_EQ(foundry.Write(stream), kStreamOk);
  ASSERT_EQ(stream.EndRecord(), kStreamOk);
  const Bytes& body = stream.LastBody();
  ASSERT_GE(body.size(), 6u);
  const CObjectId id = foundry.GetObjectManager()->CurrentId();
  EXPECT_EQ(body[0] | body[1] << 8 | body[2] << 16 | static_cast<uint32_t>(body[3]) << 24, id.low);
  EXPECT_EQ(body[4] | body[5] << 8, id.high);

  CObjRef readMade;
  readMade.AttachPointer((new CDocument(CDocument::kFlagTakesDataFromOwner, top))->Handle());
  CFoundry again;
  stream.SetStreamOwner(&again);
  again.SetObjectManager(CFoundry::NewObjectManager());
  stream.OpenBody(body);
  EXPECT_EQ(again.Init(CDocument::FromRef(readMade), &stream), FoundryInitStatus::kOk);
  EXPECT_EQ(stream.ReadBody().Remaining(), 0u);
  EXPECT_EQ(again.OwnPiecePool(), nullptr);
  EXPECT_EQ(again.GetVersionManager(), parent->GetVersionManager());
  // The divisions go before the managers their handles live in.
  again.Release(nullptr);
  foundry.Release(nullptr);
  made.Release();
  readMade.Release();
  again.DestroyObjectManager();
  foundry.DestroyObjectManager();
  parent->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
