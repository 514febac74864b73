// The document's file reader: loading every object once, finishing,
// releasing (also from inside a load), reloading and the reader hooks; the
// storage events; the history's calls on its document; the reference check.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "document/history/VersionManager.h"
#include "platform/MemFileSystem.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentTranslator.h"
#include "storage/RootStorage.h"
#include "storage/Storage.h"
#include "storage/StorageEvents.h"
#include "storage/Win32File.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

// A reader that records what the document asks of it, and which document it
// had at the time.
class RecordingTranslator : public CDocumentTranslator {
 public:
  explicit RecordingTranslator(bool native = false, bool* deleted = nullptr)
      : CDocumentTranslator(nullptr, false), native_(native), deleted_(deleted) {}
  ~RecordingTranslator() override {
    if (deleted_) *deleted_ = true;
  }

  void LoadEveryObject() override {
    Note("load");
    if (duringLoad) duringLoad();
  }
  void Finish() override { Note("finish"); }
  FileStatus Detach() override {
    Note("detach");
    return FileStatus::kDone;
  }
  uint16_t Question(intptr_t a, intptr_t b) override {
    Note("question " + std::to_string(a) + " " + std::to_string(b));
    return answer;
  }
  void FirstReaderHook() override { Note("first hook"); }
  void ThirdReaderHook() override { Note("third hook"); }
  bool IsNativeFormat() const override { return native_; }
  const CObjRef& GetDocument() const override { return document_; }
  void SetDocument(const CObjRef& document) override { document_.AssignFrom(document); }

  // Each call, with "@" when the reader's document was the one watched.
  std::vector<std::string> calls;
  CObjectHandle* watched = nullptr;
  std::function<void()> duringLoad;
  uint16_t answer = 0;

 private:
  void Note(const std::string& call) { calls.push_back(document_.Handle() == watched ? call + " @" : call); }

  bool native_;
  bool* deleted_;
  CObjRef document_;
};

using Calls = std::vector<std::string>;

class DocumentLoadingTest : public ::testing::Test {
 protected:
  DocumentLoadingTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    defaults_.UserName().Set("Ann");
    defaults_.UserInitials().Set("AL");
    ref_ = CDocument::Create();
    doc_ = CDocument::FromRef(ref_);
    doc_->Init();
    // The reader's calls are those of one document: its first division goes.
    if (CDocument* division = doc_->FirstChild()) doc_->RemoveChild(division);
  }
  ~DocumentLoadingTest() override {
    doc_->SetReader(nullptr);
    doc_->ReleaseOwnData();
    SetUndoLevelLimit(0);
  }

  // A reader attached as the one that loads the document's objects.
  RecordingTranslator& Attach(bool native = false) {
    reader_ = std::make_unique<RecordingTranslator>(native);
    reader_->watched = ref_.Handle();
    doc_->SetReader(reader_.get());
    return *reader_;
  }

  CAppDefaults defaults_;
  CObjRef ref_;
  CDocument* doc_ = nullptr;
  std::unique_ptr<RecordingTranslator> reader_;
};

TEST_F(DocumentLoadingTest, LoadsEveryObjectOnceUnlessAskedAgain) {
  // A new document has no reader: nothing is left to read.
  EXPECT_TRUE(doc_->HasFlag(CDocument::kFlagReaderDone));
  EXPECT_FALSE(doc_->LoadAllObjects(true));
  RecordingTranslator& reader = Attach();
  EXPECT_FALSE(doc_->HasFlag(CDocument::kFlagReaderDone));
  EXPECT_TRUE(doc_->LoadAllObjects(false));
  EXPECT_FALSE(doc_->LoadAllObjects(false));
  EXPECT_TRUE(doc_->LoadAllObjects(true));
  // The reader works with this document and has its previous one back.
  EXPECT_EQ(reader.calls, (Calls{"load @", "load @"}));
  EXPECT_TRUE(reader.GetDocument().IsEmpty());
  EXPECT_TRUE(doc_->HasFlag(CDocument::kFlagReaderDone));
  EXPECT_FALSE(doc_->HasFlag(CDocument::kFlagLoading));
  EXPECT_EQ(doc_->GetReader(), &reader);
}

TEST_F(DocumentLoadingTest, ReentryAndReleaseInsideALoadDoNothing) {
  RecordingTranslator& reader = Attach();
  bool nested = true;
  reader.duringLoad = [&] {
    nested = doc_->LoadAllObjects(true);
    doc_->ReleaseReader(false, false);
  };
  EXPECT_TRUE(doc_->LoadAllObjects(false));
  EXPECT_FALSE(nested);
  EXPECT_EQ(reader.calls, (Calls{"load @"}));
  EXPECT_EQ(doc_->GetReader(), &reader);
  reader.duringLoad = nullptr;
  // Out of the load the release goes through: load, finish (already done),
  // detach, and the reader is let go.
  doc_->ReleaseReader(true, true);
  EXPECT_EQ(reader.calls, (Calls{"load @", "load @", "detach"}));
  EXPECT_EQ(doc_->GetReader(), nullptr);
  EXPECT_TRUE(doc_->HasFlag(CDocument::kFlagReaderDone));
}

TEST_F(DocumentLoadingTest, FinishingAndReleasing) {
  RecordingTranslator& reader = Attach();
  EXPECT_TRUE(doc_->FinishReading());
  EXPECT_FALSE(doc_->FinishReading());
  EXPECT_EQ(reader.calls, (Calls{"finish @"}));
  Attach();
  doc_->ReleaseReader(false, true);
  EXPECT_EQ(reader_->calls, (Calls{"finish @", "detach"}));
  // Released without a reader: nothing happens.
  doc_->ReleaseReader(true, true);
  EXPECT_EQ(reader_->calls.size(), 2u);
}

TEST_F(DocumentLoadingTest, LoadingBeforeAnEditLeavesANativeReaderAlone) {
  RecordingTranslator& native = Attach(true);
  doc_->LoadAllBeforeEdit();
  EXPECT_TRUE(native.calls.empty());
  EXPECT_FALSE(doc_->HasFlag(CDocument::kFlagReaderDone));
  RecordingTranslator& other = Attach(false);
  // The history asks before it opens a step.
  SetUndoLevelLimit(3);
  doc_->ResumeEditRecording();
  doc_->BeginEditStep(10100);
  doc_->EndEditStep();
  doc_->BeginEditStep(10100);
  doc_->EndEditStep();
  EXPECT_EQ(other.calls, (Calls{"load @"}));
  EXPECT_TRUE(doc_->HasFlag(CDocument::kFlagReaderDone));
  EXPECT_EQ(doc_->GetUndoCount(), 2u);
}

TEST_F(DocumentLoadingTest, ReloadingAsksTheReader) {
  // No reader: nothing.
  doc_->SetReader(nullptr);
  EXPECT_EQ(doc_->ReloadFromReader(4, 5), 0);
  RecordingTranslator& reader = Attach();
  reader.answer = 0;
  EXPECT_EQ(doc_->ReloadFromReader(4, 5), 1);
  EXPECT_EQ(doc_->GetReader(), &reader);
  EXPECT_TRUE(doc_->HasFlag(CDocument::kFlagInitialised));
  // Answer 1: the reader has the rest read (which leaves nothing to
  // finish) and is let go.
  reader.answer = 1;
  EXPECT_EQ(doc_->ReloadFromReader(6, 7), 1);
  EXPECT_EQ(reader.calls, (Calls{"question 4 5", "question 6 7", "load @", "detach"}));
  EXPECT_EQ(doc_->GetReader(), nullptr);
  EXPECT_EQ(doc_->ReloadFromReader(6, 7), 0);
}

TEST_F(DocumentLoadingTest, ReaderHooksUntilTheReaderIsDone) {
  doc_->NotifyReader();
  doc_->GiveBackToReader();
  RecordingTranslator& reader = Attach();
  doc_->NotifyReader();
  doc_->GiveBackToReader();
  EXPECT_FALSE(doc_->ReadsFromTemporaryCopy());  // not an object file
  doc_->LoadAllObjects(false);
  doc_->NotifyReader();
  doc_->GiveBackToReader();
  EXPECT_EQ(reader.calls, (Calls{"first hook @", "third hook @", "load @"}));
}

TEST_F(DocumentLoadingTest, StorageEventsUpToThreeAndTheLastReleasesTheReader) {
  RecordingTranslator& reader = Attach();
  for (int event : {0, 1, 2, 4, 5, -1}) EXPECT_EQ(doc_->OnStorageEvent(event), 0);
  EXPECT_TRUE(reader.calls.empty());
  EXPECT_EQ(doc_->GetReader(), &reader);
  EXPECT_EQ(doc_->OnStorageEvent(3), 0);
  EXPECT_EQ(reader.calls, (Calls{"finish @", "detach"}));
  EXPECT_EQ(doc_->GetReader(), nullptr);
}

// The reader's storage, in memory: events 0 to 3 write "FileProtection"
// there (the "Preview" comes only from a native reader that has one).
class SideStorageTranslator : public RecordingTranslator {
 public:
  explicit SideStorageTranslator(CStorage* root) : root_(root) {}
  CStorage* GetRootStorage() override { return root_; }

 private:
  CStorage* root_;
};

bool HasStream(CStorage& root, const char* name) {
  std::unique_ptr<CStream> stream;
  if (!IsDone(root.OpenStream(name, &stream))) return false;
  const bool open = IsDone(stream->Open(kStreamOpenForRead));
  if (open) stream->Close();
  return open;
}

TEST_F(DocumentLoadingTest, StorageEventsWriteTheSideStreams) {
  platform::MemFileSystem files;
  platform::ScopedFileSystem scoped{files};
  CWin32File file("/d/side.scx");
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  CStorage* root = storage.GetRootStorage();
  for (int event : {0, 1, 2, 3}) {
    root->DestroyElement(kFileProtectionStream);
    auto reader = std::make_unique<SideStorageTranslator>(root);
    SideStorageTranslator* raw = reader.get();
    doc_->SetReader(raw);
    doc_->SetSideStreamReader(std::move(reader));
    EXPECT_EQ(doc_->OnStorageEvent(event), 0);
    EXPECT_TRUE(HasStream(*root, kFileProtectionStream)) << event;
    // The last event lets the reader go; the side-stream reader stays.
    EXPECT_EQ(doc_->GetReader() == nullptr, event == 3) << event;
    EXPECT_EQ(doc_->GetSideStreamReader(), raw);
  }
  root->DestroyElement(kFileProtectionStream);
  EXPECT_EQ(doc_->OnStorageEvent(4), 0);
  EXPECT_FALSE(HasStream(*root, kFileProtectionStream));
  doc_->SetSideStreamReader(nullptr);
  storage.Close(StorageClose::kAbort);
}

TEST_F(DocumentLoadingTest, TheSideStreamReaderIsOwnedAndReplaced) {
  bool firstGone = false;
  bool secondGone = false;
  auto first = std::make_unique<RecordingTranslator>(true, &firstGone);
  RecordingTranslator* firstRaw = first.get();
  // The reader that read the document stays as its side-stream reader and
  // holds no count on it.
  first->SetDocument(ref_);
  doc_->SetReader(firstRaw);
  doc_->SetSideStreamReader(std::move(first));
  EXPECT_TRUE(firstRaw->GetDocument().IsEmpty());
  EXPECT_EQ(doc_->GetSideStreamReader(), firstRaw);
  // Released, it stays for the side streams.
  doc_->ReleaseReader(false, false);
  EXPECT_FALSE(firstGone);
  doc_->SetReader(firstRaw);
  // A new one replaces it; the old one loads what is left first.
  doc_->SetSideStreamReader(std::make_unique<RecordingTranslator>(true, &secondGone));
  EXPECT_TRUE(firstGone);
  EXPECT_EQ(doc_->GetReader(), nullptr);
  EXPECT_FALSE(secondGone);
  doc_->SetSideStreamReader(nullptr);
  EXPECT_TRUE(secondGone);
  EXPECT_EQ(doc_->GetSideStreamReader(), nullptr);
}

TEST_F(DocumentLoadingTest, TheHistoryKnowsItsDocument) {
  CVersionManager* history = doc_->GetVersionManager();
  ASSERT_NE(history, nullptr);
  CStoredVersion* original = history->GetCurrentVersion();
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->versionNumber, 2u);
  EXPECT_STREQ(original->GetAuthor(), "Ann");
  CStoredVersion* draft = history->NewStoredVersion("Draft");
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(draft->versionNumber, 3u);
  EXPECT_STREQ(draft->GetAuthor(), "Ann");
  // An older state shown locks the document, and the newest unlocks it.
  history->GoToVersion(2);
  EXPECT_EQ(doc_->LockCount(), 1);
  history->GoToVersion(3);
  EXPECT_EQ(doc_->LockCount(), 0);
  EXPECT_TRUE(history->DeleteVersion(3));
  ASSERT_NE(history->GetCurrentVersion(), nullptr);
  EXPECT_EQ(history->GetCurrentVersion()->versionNumber, 2u);
}

TEST_F(DocumentLoadingTest, ReferenceCheckFindsAndRepairsACountOffByOne) {
  // The document's own records count its reference, as they do once read.
  std::vector<CPersistentObject*> records;
  for (const CObjRef* ref : {&doc_->DivOptsRef(), &doc_->DivisionInfoRef(), &doc_->FootnoteOptionsRef()})
    records.push_back(ref->Handle()->GetObject());
  records.push_back(doc_->GetStamp()->Handle()->GetObject());
  for (CPersistentObject* record : records) {
    ASSERT_NE(record, nullptr);
    if (record->RefCount() == 1) record->SetRefCount(2);
  }
  std::string report;
  EXPECT_EQ(doc_->CheckReferences(&report, IntegrityRepair::kReportOnly), 0) << report;
  // A holder of the foundry counted once too often.
  CPersistentObject* holder = doc_->GetFoundry()->HoldList().Get()->GetObject();
  ASSERT_NE(holder, nullptr);
  holder->SetRefCount(holder->RefCount() + 1);
  EXPECT_EQ(doc_->CheckReferences(&report, IntegrityRepair::kReportOnly), 2);
  EXPECT_EQ(doc_->CheckReferences(&report, IntegrityRepair::kRepair), 2);
  EXPECT_EQ(doc_->CheckReferences(&report, IntegrityRepair::kReportOnly), 0) << report;
  EXPECT_FALSE(doc_->HasFlag(CDocument::kFlagRecounting));
  // A repair is a change of the document.
  EXPECT_TRUE(doc_->IsChanged());
  for (CPersistentObject* record : records) record->SetRefCount(1);
}

TEST_F(DocumentLoadingTest, AVersionCopyOnlyOfARemovedDivision) {
  const uint32_t flags = doc_->GetFlags();
  EXPECT_EQ(doc_->SaveVersionCopy(), 0);
  EXPECT_EQ(doc_->GetFlags(), flags);
  EXPECT_EQ(doc_->SavedStoredCount(), 0u);
  doc_->SetFlags(flags | CDocument::kFlagRemoved);
  RecordingTranslator& reader = Attach();
  EXPECT_EQ(doc_->SaveVersionCopy(), 1);
  EXPECT_EQ(doc_->GetFlags(), flags);
  EXPECT_EQ(doc_->SavedStoredCount(), doc_->RefCount());
  // Its data owner (here itself) had every object loaded and the reader let go.
  EXPECT_EQ(reader.calls, (Calls{"load @", "detach"}));
  EXPECT_EQ(doc_->GetReader(), nullptr);
}

TEST_F(DocumentLoadingTest, ARemovedDivisionStaysUnloadedBehindATombstone) {
  CDocument* division = doc_->CreateDivision("Gone", "Body");
  ASSERT_NE(division, nullptr);
  CObjRef held(division->SelfRef());
  CObjectHandle* handle = held.Handle();
  // A stored version made after the division: its state there is older.
  doc_->GetVersionManager()->NewStoredVersion("Draft");
  // Taken out of the tree as the division editing does.
  division->SetFlags(division->GetFlags() | CDocument::kFlagRemoved);
  doc_->RemoveChild(division);
  // Changed while removed: no copy, its stored count is kept instead.
  division->BeforeModify();
  EXPECT_FALSE(division->HasFlag(CDocument::kFlagRemoved));
  EXPECT_NE(division->SavedStoredCount(), 0u);
  EXPECT_EQ(handle->GetActiveTarget(), nullptr);
  held.Release();
  // The older state still names the division: a tombstone stands in for it.
  ASSERT_NE(handle->Current(), nullptr);
  EXPECT_TRUE(handle->Current()->IsTombstone());
  EXPECT_EQ(handle->Current()->OlderVersion(), division);
  EXPECT_EQ(division->SavedStoredCount(), 0u);
  EXPECT_FALSE(division->HasBaseFlag(CDocument::kBaseUnloadedInPlace));
}

TEST_F(DocumentLoadingTest, UnloadingLetsGoOfTheReaderAndTheRecords) {
  CDocument* division = doc_->CreateDivision("One", "Body");
  ASSERT_NE(division, nullptr);
  CObjRef held(division->SelfRef());
  RecordingTranslator& reader = Attach();
  doc_->Unload();
  // The reader finishes the document (not handed to it while unloading) and
  // its division, which shares the reader; then it is let go.
  EXPECT_EQ(reader.calls, (Calls{"finish", "finish", "detach"}));
  EXPECT_EQ(doc_->GetReader(), nullptr);
  EXPECT_EQ(doc_->GetStamp(), nullptr);
  EXPECT_EQ(doc_->GetDivisionInfo(), nullptr);
  EXPECT_TRUE(doc_->DivOptsRef().IsEmpty());
  EXPECT_TRUE(doc_->DocumentDataRef().IsEmpty());
  // Its divisions are taken out.
  EXPECT_EQ(doc_->CountChildren(), 0);
  EXPECT_TRUE(division->HasFlag(CDocument::kFlagRemoved));
  // A document that keeps its own data is not left marked unloaded.
  EXPECT_FALSE(doc_->HasFlag(CDocument::kFlagUnloaded));
}

TEST_F(DocumentLoadingTest, SweepingRemovesTheUnmarkedDivisions) {
  std::vector<CDocument*> divisions;
  for (const char* name : {"A", "B", "C", "D"}) divisions.push_back(doc_->CreateDivision(name, "Body"));
  for (CDocument* division : divisions) ASSERT_NE(division, nullptr);
  for (CDocument* marked : {divisions[0], divisions[2]}) marked->SetFlags(marked->GetFlags() | CDocument::kFlagMarked);
  // The first division the document came with is not marked either.
  doc_->SweepUnmarked();
  std::vector<CDocument*> left;
  for (CDocument* child = doc_->FirstChild(); child; child = child->NextSibling()) left.push_back(child);
  EXPECT_EQ(left, (std::vector<CDocument*>{divisions[0], divisions[2]}));
}

TEST_F(DocumentLoadingTest, ReleasingADocumentFreesEveryCopyOnce) {
  SetUndoLevelLimit(3);
  doc_->ResumeEditRecording();
  std::vector<CObjRef> objects;
  for (int i = 0; i < 2; ++i) {
    objects.push_back(testing::TakeCreation(new testing::Sample(0)));
    objects.back().Handle()->SetOwner(doc_->GetFoundry());
  }
  auto step = [&](size_t which, int value) {
    doc_->BeginEditStep(10100);
    static_cast<testing::Sample*>(objects[which].Handle()->GetObject())->SetValue(value);
    doc_->EndEditStep();
  };
  const int before = testing::Sample::destroyed;
  step(0, 1);
  step(1, 1);
  doc_->GetVersionManager()->NewStoredVersion("Draft");
  step(0, 2);
  step(0, 3);
  doc_->UndoRedo(1);
  // Copies of the first object at 0, 1 and 2 and of the second at 0, and
  // both objects: each goes once, with the document's objects.
  doc_->ReleaseOwnData();
  EXPECT_EQ(testing::Sample::destroyed - before, 6);
  // The handles went with the document's object manager.
  for (CObjRef& ref : objects) ref.Clear();
}

}  // namespace
}  // namespace scx
