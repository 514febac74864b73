// OLE objects in documents: their storage item bound, copied into every
// saved file and kept apart from it, their record, their answers when the
// item is missing, their copies, and their size in a frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/ContentRegistry.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "layout/frames/OleObject.h"
#include "platform/MemFileSystem.h"
#include "storage/ClipboardFormats.h"
#include "storage/ContainerSession.h"
#include "storage/ContainerStorage.h"
#include "storage/ObjectFile.h"
#include "storage/StorageDirectory.h"
#include "storage/ValueStream.h"
#include "ScxApi.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "support/ByteStream.h"
#include "support/NativeFileTest.h"
#include "support/ObjectDoubles.h"
#include "text/Story.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::Bytes;
using Kind = CStorageDirectory::EntryKind;

constexpr char kPath[] = "/docs/ole.scx";
constexpr int32_t kSide = 216 * 65536;

std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

class OleObjectTest : public testing::TNativeFileTest<> {
 protected:
  OleObjectTest() : TNativeFileTest(kPath) { EXPECT_TRUE(document()->Init()); }
  ~OleObjectTest() override { ReleaseProcessOleStorage(); }

  CDocument* document() { return CDocument::FromRef(documentRef); }
  CFoundry& foundry() { return *document()->GetFoundry(); }

  // A sub-storage the host wrote under the object's item name, holding one
  // stream "data".
  CStorageDirectory* HostItem(COleObject& object, const Bytes& bytes) {
    CStorageDirectory* root = nullptr;
    EXPECT_EQ(host.GetRootDirectory(&root), FileStatus::kDone);
    CMObject item = root->AddEntry(Wide(object.MakeItemName(false)), Kind::kStorage);
    nested.push_back(std::make_unique<CStorageDirectory>(item, &host, CStorageDirectory::Kind::kNested));
    CMObject stream = nested.back()->AddEntry(Wide("data"), Kind::kStream);
    {
      CValueStream data(stream, &host, "", ValueStreamKind::kDirectory);
      EXPECT_EQ(data.Open(kStreamCreateReadWrite), FileStatus::kDone);
      EXPECT_EQ(data.Write(bytes.data(), static_cast<uint32_t>(bytes.size())), FileStatus::kDone);
    }
    EXPECT_EQ(nested.back()->Write(), FileStatus::kDone);
    EXPECT_EQ(root->Write(), FileStatus::kDone);
    return root;
  }

  // The bytes of "data" in the item's sub-storage, wherever the item is.
  static Bytes ItemData(const COleObject& object) {
    std::unique_ptr<CStorage> item;
    if (!object.Item() || !IsDone(object.Item()->storage->OpenStorage(object.MakeItemName(false), &item))) return {};
    std::unique_ptr<CStream> stream;
    if (!IsDone(item->OpenStream("data", &stream)) || !IsDone(stream->Open(kStreamOpenForRead))) return {};
    uint32_t size = 0;
    stream->GetSize(&size);
    Bytes bytes(size);
    uint32_t got = 0;
    if (size) stream->Read(bytes.data(), size, &got);
    return bytes;
  }

  COleObject* NewObject() {
    made.push_back(foundry().NewOleObject());
    return COleObject::Of(made.back().Handle());
  }

  static COleObject* FirstOleObject(const CObjRef& documentRef) {
    CDocument* read = CDocument::FromRef(documentRef);
    if (!read) return nullptr;
    return COleObject::Of(read->GetFoundry()->ContentRegistry().NextOleObject(CObjRef()).Handle());
  }

  CObjRef documentRef = CDocument::Create();
  // The events pass an object file on; the OLE object reads nothing of it.
  CObjectFile file{nullptr, false, true};
  std::vector<CObjRef> made;
  CContainerStorage host{CContainerStorage::TempFileFate::kDelete};
  std::vector<std::unique_ptr<CStorageDirectory>> nested;
};

TEST_F(OleObjectTest, TheItemFollowsTheObjectIntoEverySavedFile) {
  COleObject* object = NewObject();
  ASSERT_NE(object, nullptr);
  const Bytes data = testing::Pattern(3000);
  CStorageDirectory* hostRoot = HostItem(*object, data);
  ASSERT_EQ(object->BindItem(COleObject::BindKind::kExisting, hostRoot, object->MakeItemName(false), false, nullptr, 2,
                             CObjRef(), COleItem::kMarksDivision),
            1);
  EXPECT_TRUE(object->IsAvailable());
  EXPECT_EQ(object->Item()->storage, hostRoot);

  ASSERT_EQ(Save(documentRef), FileStatus::kDone);
  // Saved, the item no longer depends on the host's storage.
  ASSERT_NE(object->Item()->privateStorage, nullptr);
  EXPECT_NE(object->Item()->storage, hostRoot);
  EXPECT_EQ(ItemData(*object), data);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    CObjRef readRef = Open();
    COleObject* back = FirstOleObject(readRef);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsAvailable());
    EXPECT_EQ(back->ClipboardFormat(), 2u);
    EXPECT_EQ(back->ItemName(), object->MakeItemName(false));
    EXPECT_EQ(ItemData(*back), data);
    uint16_t flag = 0;
    back->GetItemFlag(flag);
    EXPECT_EQ(flag, COleItem::kMarksDivision);
    ASSERT_EQ(Save(readRef), FileStatus::kDone);
  }
}

// A stored version keeps the object's older state as a copy of its own;
// the storage events reach that copy too, so the file keeps its item.
TEST_F(OleObjectTest, TheStorageEventsReachTheStateAnOlderVersionKeeps) {
  // The object outlives its older state: it leaves a tombstone when it goes.
  InstallTombstoneFactory();
  COleObject* object = NewObject();
  ASSERT_NE(object, nullptr);
  CStorageDirectory* hostRoot = HostItem(*object, testing::Pattern(10));
  ASSERT_EQ(object->BindItem(COleObject::BindKind::kExisting, hostRoot, object->MakeItemName(false), false, nullptr, 0,
                             CObjRef(), 0),
            1);
  CVersionManager* history = document()->GetVersionManager();
  ASSERT_NE(history, nullptr);
  ASSERT_NE(history->NewStoredVersion("Draft"), nullptr);
  object->SetOption(COleObject::kOptionProperty522, true);
  ASSERT_NE(object->OlderVersion(), nullptr);

  std::set<CEmbeddedStorage*> told;
  document()->ForEachEmbeddedStorage([&](CEmbeddedStorage& each) {
    told.insert(&each);
    return true;
  });
  EXPECT_EQ(told, (std::set<CEmbeddedStorage*>{object, dynamic_cast<COleObject*>(object->OlderVersion())}));
  // The walk leaves the present shown.
  EXPECT_EQ(COleObject::Of(object->Handle()), object);
  ASSERT_EQ(Save(documentRef), FileStatus::kDone);
  // Each was told to copy its item into the new file.
  for (CEmbeddedStorage* each : told) EXPECT_NE(each->StorageMarks() & CEmbeddedStorage::kBeforeSaveDone, 0);
}

// Read back, the OLE chain knows its ends: an object that goes leaves it
// and the count, and a walk finds the one left.
TEST_F(OleObjectTest, AnObjectReadBackLeavesTheChainAndTheCountWhenItGoes) {
  for (int i = 0; i < 2; ++i) {
    COleObject* object = NewObject();
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->BindItem(COleObject::BindKind::kExisting, HostItem(*object, testing::Pattern(8)),
                               object->MakeItemName(false), false, nullptr, 0, CObjRef(), 0),
              1);
  }
  ASSERT_EQ(Save(documentRef), FileStatus::kDone);
  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CContentRegistry& registry = read->GetFoundry()->ContentRegistry();
  EXPECT_EQ(registry.OleObjectCount(), 2);
  CObjRef first = registry.NextOleObject(CObjRef());
  CObjRef second = registry.NextOleObject(first);
  ASSERT_NE(COleObject::Of(first.Handle()), nullptr);
  ASSERT_NE(COleObject::Of(second.Handle()), nullptr);

  CTreeObject::RemoveFromParent(COleObject::Of(first.Handle()), LinkNotice::kNotify);
  first.Release();
  EXPECT_EQ(registry.OleObjectCount(), 1);
  EXPECT_EQ(registry.NextOleObject(CObjRef()).Handle(), second.Handle());
  EXPECT_TRUE(registry.NextOleObject(second).IsEmpty());
}

TEST_F(OleObjectTest, AStorageWrittenUnderTemporaryNamesTakesTheTemporaryItem) {
  COleObject* object = NewObject();
  CStorageDirectory* hostRoot = HostItem(*object, testing::Pattern(10));
  ASSERT_EQ(object->BindItem(COleObject::BindKind::kExisting, hostRoot, object->MakeItemName(false), false, nullptr, 0,
                             CObjRef(), 0),
            1);
  CContainerStorage target(CContainerStorage::TempFileFate::kDelete);
  CStorageDirectory* targetRoot = nullptr;
  ASSERT_EQ(target.GetRootDirectory(&targetRoot), FileStatus::kDone);
  CRootStorage* root = target.GetRootStorage();
  ASSERT_NE(root, nullptr);
  for (const bool fresh : {false, true}) {
    EXPECT_EQ(object->SaveToStorage(file, *root, 2, fresh ? 1 : 0), 0);
    bool has = false;
    EXPECT_EQ(targetRoot->HasStorage(object->MakeItemName(!fresh), &has), FileStatus::kDone);
    EXPECT_TRUE(has) << fresh;
  }
}

TEST_F(OleObjectTest, AnObjectWhoseItemIsMissingIsShownAndWrittenWithoutIt) {
  COleObject* object = NewObject();
  object->MarkItemMissing(true);
  ASSERT_NE(object->Item(), nullptr);
  EXPECT_FALSE(object->IsAvailable());
  EXPECT_TRUE(object->MissingAccepted());
  ASSERT_EQ(Save(documentRef), FileStatus::kDone);

  // Read from the open storage of the file that lacks the sub-storage.
  CObjRef readRef = Open();
  COleObject* back = FirstOleObject(readRef);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsAvailable());
  EXPECT_TRUE(back->MissingAccepted());
  EXPECT_EQ(back->GetScaledWidth(nullptr), kSide);
  ScaledSize out;
  EXPECT_EQ(back->ComputeScaledSize({ScaleKind::kPercent, 500, 0, 0, true}, out), 0);
  CStorageDirectory* hostRoot = nullptr;
  ASSERT_EQ(host.GetRootDirectory(&hostRoot), FileStatus::kDone);
  EXPECT_EQ(back->SaveToStorage(file, *host.GetRootStorage(), 2, 1), 0);
  ASSERT_EQ(Save(readRef), FileStatus::kDone);

  // Missing and not accepted: the object refuses to be written.
  back->MarkItemMissing(false);
  EXPECT_EQ(back->SaveToStorage(file, *host.GetRootStorage(), 2, 1), 28);
  EXPECT_EQ(Save(readRef), static_cast<FileStatus>(28));
}

TEST_F(OleObjectTest, CopiesTakeACopyOfTheItemOrBecomeAStory) {
  COleObject* object = NewObject();
  const Bytes data = testing::Pattern(64, 9);
  CStorageDirectory* hostRoot = HostItem(*object, data);
  ASSERT_EQ(object->BindItem(COleObject::BindKind::kExisting, hostRoot, object->MakeItemName(false), false, nullptr, 8,
                             CObjRef(), COleItem::kMarksDivision),
            1);
  object->SetOption(COleObject::kOptionFresh | COleObject::kOptionProperty522, true);

  CObjRef copyRef = object->CopyToFoundry(foundry());
  COleObject* copy = COleObject::Of(copyRef.Handle());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->IsAvailable());
  EXPECT_EQ(ItemData(*copy), data);
  EXPECT_EQ(copy->Options(), COleObject::kOptionProperty522);
  EXPECT_EQ(copy->Item()->itemFlags, COleItem::kMarksDivision);
  EXPECT_EQ(copy->ClipboardFormat(), 8u);

  // A link needs a clipboard format.
  CObjRef target = foundry().NewStory();
  EXPECT_FALSE(copy->CloneWithLink(foundry(), target).IsEmpty());
  CObjRef unformatted = foundry().NewOleObject();
  COleObject* plain = COleObject::Of(unformatted.Handle());
  ASSERT_EQ(plain->BindItem(COleObject::BindKind::kCopy, nullptr, "", false, object, 0, CObjRef(), 0), 1);
  EXPECT_TRUE(plain->CloneWithLink(foundry(), target).IsEmpty());

  // A link that follows its marker into another document takes the item
  // along, so that the other document can be saved.
  CObjRef other = CDocument::Create();
  ASSERT_TRUE(CDocument::FromRef(other)->Init());
  CObjRef relinked = copy->Relink(*CDocument::FromRef(other)->GetFoundry(), target.Handle());
  COleObject* moved = COleObject::Of(relinked.Handle());
  ASSERT_NE(moved, nullptr);
  EXPECT_TRUE(moved->IsAvailable());
  EXPECT_EQ(ItemData(*moved), data);
  EXPECT_EQ(moved->GetLinkRef().Handle(), target.Handle());
  relinked = CObjRef();
  other = CObjRef();

  // Without a copy of its own, or without an item, a copy is a story.
  object->SetFlags(COleObject::kNoCopy);
  CObjRef story = object->CopyToFoundry(foundry());
  EXPECT_NE(dynamic_cast<CStory*>(story.Handle()->GetObject()), nullptr);
  COleObject* bare = NewObject();
  story = bare->CopyToFoundry(foundry());
  EXPECT_NE(dynamic_cast<CStory*>(story.Handle()->GetObject()), nullptr);
}

TEST_F(OleObjectTest, AnAvailableObjectScalesFromItsNaturalSize) {
  COleObject* object = NewObject();
  ASSERT_EQ(object->BindItem(COleObject::BindKind::kExisting, nullptr, "", false, nullptr, 0, CObjRef(), 0), 1);
  ASSERT_NE(object->GetOwnStorage(), nullptr);
  const struct {
    ScaleRequest request;
    int32_t width, height, percent;
  } cases[] = {
      {{ScaleKind::kNatural, 1, 0, 0, false}, 0xD80000, 0xD80000, 1000},
      {{ScaleKind::kPercent, 500, 0, 0, true}, 0x6C0000, 0x6C0000, 500},
      {{ScaleKind::kPercent, 0, 0, 0, true}, 0, 0, 0},
      {{ScaleKind::kExplicit, 1000, 0, 0x1B00000, true}, 0x1B00000, 0x1B00000, 2000},
      {{ScaleKind::kExplicit, 1000, 0x1B00000, 0x6C0000, true}, 0x6C0000, 0x6C0000, 500},
      {{ScaleKind::kExplicit, 1000, 0x1B00000, 0x6C0000, false}, 0x1B00000, 0x6C0000, 1000},
      {{ScaleKind::kPercent, 10000, 0, 0, true}, 0x6300000, 0x6300000, 7333},
  };
  for (const auto& c : cases) {
    ScaledSize out;
    ASSERT_EQ(object->ComputeScaledSize(c.request, out), 1);
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.percent, c.percent);
  }
  int32_t width = 0, height = 0;
  object->GetScaledSize(width, height);
  EXPECT_EQ(width, kSide);
  EXPECT_EQ(height, kSide);
}

// The 'OleO' record in the formats that differ, read back over a stream
// without a document storage.
class OleRecordTest : public testing::MemStorageTest {
 protected:
  OleRecordTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindReadingCreator(COleObject::kClassId, &COleObject::Read);
  }
  ~OleRecordTest() override {
    BindReadingCreator(COleObject::kClassId, nullptr);
    ReleaseProcessOleStorage();
  }

  struct Written {
    Bytes body;
    COleObject* back = nullptr;
  };
  // Writes the object in that format and reads it back.
  Written RoundTrip(const CObjRef& object, uint16_t format) {
    testing::ByteStream& stream = NewStream(format);
    Written written;
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    written.body = stream.records.back().body;
    read.emplace_back(managers.back()->FindOrCreateHandle(object.Handle()->Id(), owners.back().get()));
    written.back = COleObject::Of(read.back().Handle());
    return written;
  }
  // The stream of that format, ready to read records.
  testing::ByteStream& NewStream(uint16_t format) {
    streams.push_back(std::make_unique<testing::ByteStream>(format));
    testing::ByteStream& stream = *streams.back();
    stream.stamps.FindOrAdd(0x5F5E1000);
    owners.push_back(std::make_unique<testing::TestOwner>(&history));
    managers.push_back(std::make_unique<CObjectManager>());
    owners.back()->manager = managers.back().get();
    owners.back()->stream = &stream;
    stream.SetStreamOwner(owners.back().get());
    stream.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    return stream;
  }
  // An 'OleO' record of that body, read.
  COleObject* ReadBody(uint16_t format, const Bytes& body) {
    testing::ByteStream& stream = NewStream(format);
    testing::ByteStream::Record record;
    record.header.type = format >= kFirstCompactFormat ? COleObject::kClassId : COleObject::kTag;
    record.header.id = CObjectId{0x5F5E1000, 9};
    record.body = body;
    stream.records.push_back(std::move(record));
    read.emplace_back(managers.back()->FindOrCreateHandle(CObjectId{0x5F5E1000, 9}, owners.back().get()));
    return COleObject::Of(read.back().Handle());
  }
  // An object whose item has the format and flags, in the process storage.
  static CObjRef Bound(uint32_t format, uint16_t itemFlags, uint16_t high) {
    CObjRef made = COleObject::Create();
    made.Handle()->SetId(CObjectId{0x5F5E1000, high});
    COleObject* object = COleObject::Of(made.Handle());
    object->SetOption(0x0102, true);
    EXPECT_EQ(object->BindItem(COleObject::BindKind::kExisting, GetProcessOleStorage(), object->MakeItemName(false),
                               false, nullptr, format, CObjRef(), itemFlags),
              1);
    return made;
  }

  testing::RecordingHistory history{false};
  std::vector<std::unique_ptr<testing::ByteStream>> streams;
  std::vector<std::unique_ptr<testing::TestOwner>> owners;
  std::vector<std::unique_ptr<CObjectManager>> managers;
  std::vector<CObjRef> read;
};

// The engine writes the current format; an old record is only read.
TEST_F(OleRecordTest, OldRecordsHoldOnlyTheOptionWord) {
  CObjRef object = Bound(2, COleItem::kMarksDivision, 1);
  testing::ByteStream old(3);
  ASSERT_EQ(object.Handle()->GetObject()->Write(old, WriteForm::kRecord), kStreamOk);
  const Bytes& body = old.records.back().body;
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(Bytes(body.end() - 4, body.end()), (Bytes{0x02, 0x01, 0x00, 0x00}));

  // A format 3 file: each base level ends with its blocks, the content has
  // no chain links, and the object only its option word.
  const Bytes stored = {
      0xFF, 0xFF, 0x00, 0x00,                                // next
      0xFF, 0xFF, 0x00, 0x00,                                // previous
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,        // children, parent
      0x02, 0x00, 0x00, 0x00, 0x00, 0x00,                    // no name
      0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00,        // no layouts
      0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,        // flags, no style name, end
      0x00, 0x00,                                            // end of the frame content section
      0x34, 0x12, 0x00, 0x00};
  COleObject* back = ReadBody(3, stored);
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(streams.back()->ReadFailed());
  EXPECT_EQ(back->Options(), 0x1234);
  ASSERT_NE(back->Item(), nullptr);
  EXPECT_EQ(back->Item()->itemFlags, 0);
  EXPECT_EQ(back->ClipboardFormat(), 0u);
  EXPECT_TRUE(back->GetLinkRef().IsEmpty());
  // No document storage held its item: unavailable, and refused when written.
  EXPECT_FALSE(back->IsAvailable());
  EXPECT_FALSE(back->MissingAccepted());
  EXPECT_EQ(back->Write(*streams.back(), WriteForm::kRecord), 28);
}

TEST_F(OleRecordTest, CurrentRecordsStoreTheFormatByName) {
  CObjRef object = Bound(2, COleItem::kMarksDivision, 2);
  Written written = RoundTrip(object, 15);
  const Bytes fields = {0x02, 0x01, 0x02, 0x00, 0x0B, 0x00, 0x09, 0x00, 'C', 'F', '_', 'B', 'I', 'T', 'M', 'A', 'P'};
  ASSERT_GE(written.body.size(), fields.size() + 9);
  const auto at = written.body.end() - static_cast<long>(fields.size() + 9);
  EXPECT_EQ(Bytes(at, at + static_cast<long>(fields.size())), fields);
  // The null link, then the end of the fields.
  EXPECT_EQ(Bytes(written.body.end() - 2, written.body.end()), (Bytes{0x00, 0x00}));
  ASSERT_NE(written.back, nullptr);
  EXPECT_EQ(written.back->ClipboardFormat(), 2u);
  EXPECT_EQ(written.back->Item()->itemFlags, COleItem::kMarksDivision);

  // A format of the host's own is registered when read and written back by name.
  const uint32_t own = ClipboardFormatFromName("Host Drawing");
  CObjRef custom = Bound(own, 0, 3);
  Written first = RoundTrip(custom, 15);
  ASSERT_NE(first.back, nullptr);
  EXPECT_EQ(first.back->ClipboardFormat(), own);
  EXPECT_GE(own, 0xC000u);
  EXPECT_EQ(first.back->GetFormatName(), "Host Drawing");
  const std::string name = "Host Drawing";
  EXPECT_NE(std::search(first.body.begin(), first.body.end(), name.begin(), name.end()), first.body.end());
}

// The process-wide storage of missing items closes with the engine: its
// container is not left for the session's end to report, and its
// temporary file goes.
TEST(ProcessOleStorageTest, TerminateClosesItBeforeTheSessionEnds) {
  platform::MemFileSystem fs;
  platform::ScopedFileSystem scoped(fs);
  ASSERT_EQ(SCXInitialize(), 1);
  ASSERT_NE(GetProcessOleStorage(), nullptr);
  EXPECT_FALSE(fs.Paths().empty());
  ClearLastContainerError();
  ASSERT_EQ(SCXTerminate(), 1);
  EXPECT_NE(LastContainerError(), 70);
  EXPECT_EQ(fs.Paths(), std::vector<std::string>{});
}

}  // namespace
}  // namespace scx
