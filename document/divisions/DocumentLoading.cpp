// The document's side of its file reader (objects loaded on demand), storage
// events, the maintenance walks over the division tree and what the edit
// history asks of its document.
#include <utility>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectStream.h"
#include "core/object/ReferenceRecount.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestPool.h"
#include "storage/DocumentTranslator.h"
#include "storage/ObjectFile.h"
#include "storage/Storage.h"
#include "storage/StorageEvents.h"
#include "storage/StoredDocument.h"

namespace scx {
namespace {

// Mode flag of a native reader: objects are read from a temporary copy.
constexpr uint32_t kReadsTemporaryCopy = 0x10;

// Whether walks over the whole tree stop at this document (its children are
// documents of their own).
bool KeepsChildrenApart(const CDocument& document) { return document.HasBaseFlag(CDocument::kBaseChildrenApart); }

bool IsActive(CDocument& document) {
  CObjectHandle* handle = document.Handle();
  return handle && handle->GetActiveTarget() == &document;
}

// Runs an operation of the reader with this document as its document, and
// gives the reader its previous document back. A document being unloaded or
// destroyed is not handed out: its handle may be at its last count.
template <typename Operation>
void WithDocument(CDocumentTranslator& reader, CDocument& document, Operation operation) {
  if (document.HasFlag(CDocument::kFlagUnloaded) || !document.Handle()) {
    operation();
    return;
  }
  CObjRef previous(reader.GetDocument());
  reader.SetDocument(document.SelfRef());
  operation();
  reader.SetDocument(previous);
}

bool NamesDocument(CDocumentTranslator& reader, const CDocument& document) {
  return document.Handle() && reader.GetDocument().Handle() == document.Handle();
}

// A kind-0 request with the operation and the arguments added by fill, sent
// straight to the command engine.
template <typename Fill>
void SendEngineKind(uint16_t kind, uint16_t operation, Fill fill) {
  if (!CCommandEngine::Instance()) return;
  PooledRequest request = AcquireRequest(kind);
  if (!request || !request->AddArgShort(static_cast<int16_t>(operation)) || !fill(*request)) return;
  CCommandEngine::SendRequest(*request);
}

}  // namespace

bool CDocument::Closing() const {
  CHistoryEntry* entry = Entry();
  return entry && entry->state && entry->state->Busy();
}

void CDocument::AttachToHistory() {
  if (!ownFoundry_ || !ownFoundry_->OwnsVersionManager()) return;
  CVersionManager* history = ownFoundry_->GetVersionManager();
  if (!history) return;
  history->SetSite(this);
  // The first version was made before the history knew its document.
  if (CStoredVersion* version = history->GetCurrentVersion()) version->SetAuthor(UserName(), UserInitials());
}

void CDocument::DetachFromHistory() {
  if (!ownFoundry_ || !ownFoundry_->OwnsVersionManager()) return;
  CVersionManager* history = ownFoundry_->GetVersionManager();
  if (!history || (history->Flags() & CVersionManager::kDiscarding)) return;
  // The document's objects go with it: letting them go keeps no old states.
  history->SetDiscarding();
  history->SuspendStamping();
  history->SetSite(nullptr);
}

// --- The file reader ---

void CDocument::SetReader(CDocumentTranslator* reader) {
  WalkDivisionTree(*this, DivisionWalk{.loadedOnly = true}, [reader](CDocument& document) {
    if (!reader && document.reader_ && NamesDocument(*document.reader_, document))
      document.reader_->SetDocument(CObjRef());
    document.SetReaderOnly(reader);
    // Handles bound to the foundry load through the reader while it is there.
    if (document.foundry_) document.foundry_->SetObjectStream(dynamic_cast<CObjectStream*>(reader));
    if (reader)
      document.flags_ &= ~kFlagReaderDone;
    else
      document.flags_ |= kFlagReaderDone;
    return KeepsChildrenApart(document) ? WalkOn::kPass : WalkOn::kDescend;
  });
}

void CDocument::SetReaderOnly(CDocumentTranslator* reader) {
  if (reader == reader_) return;
  if (reader_) reader_->RemoveUser(this);
  reader_ = reader;
  if (reader_) reader_->AddUser(this);
}

void CDocument::ForgetReader(CDocumentTranslator* reader, CObjectStream* stream) {
  if (reader_ == reader) {
    reader_ = nullptr;
    flags_ |= kFlagReaderDone;
  }
  if (sideStreamReader_ == reader) sideStreamReader_ = nullptr;
  for (CFoundry* foundry : {foundry_, ownFoundry_.get()}) {
    if (foundry && stream && foundry->GetObjectStream() == stream) foundry->SetObjectStream(nullptr);
  }
}

void CDocument::SetSideStreamReader(std::unique_ptr<CDocumentTranslator> reader) {
  CDocumentTranslator* raw = reader.get();
  if (sideStreamReader_ && sideStreamReader_ != raw && reader_ == sideStreamReader_) {
    // The reader that goes loads this document's objects: they are loaded
    // before it goes.
    LoadAllObjects(true);
    SetReader(nullptr);
  }
  // A reader the document owns holds no count on it, or neither would go.
  if (raw && NamesDocument(*raw, *this)) raw->SetDocument(CObjRef());
  if (TakesDataFromOwner()) {
    reader.release();
  } else if (ownedSideStreamReader_.get() != raw) {
    ownedSideStreamReader_ = std::move(reader);
  } else {
    reader.release();
  }
  ShareSideStreamReader(raw);
}

bool CDocument::CanKeepObjectReader(const CDocumentTranslator& reader) const {
  if (&reader != reader_ || (flags_ & (kFlagTakesDataFromOwner | kFlagReaderDone)) != 0 || ownedReader_) return false;
  // Older versions read from the file are let go of once they are loaded,
  // which merges their states into their neighbours: such a document is
  // loaded whole as it is read.
  CVersionManager* history = const_cast<CDocument*>(this)->GetVersionManager();
  for (CVersionEntry* entry = history ? history->Newest() : nullptr; entry; entry = entry->Older()) {
    if (entry != history->Current() && entry->Has(CVersionEntry::kReadFromFile)) return false;
  }
  return true;
}

void CDocument::KeepObjectReader(std::unique_ptr<CDocumentTranslator> reader) {
  // A reader the document owns holds no count on it, or neither would go.
  if (NamesDocument(*reader, *this)) reader->SetDocument(CObjRef());
  ownedReader_ = std::move(reader);
  // Each division is read now, and its foundry takes up what a finished
  // read gives it (the layout chain, the content chain's ends, holders a
  // file left out), as a full load would; the rest of its objects load on
  // first use.
  WalkDivisionTree(*this, DivisionWalk{.kind = kWalkFinish}, [&](CDocument& at) {
    if (&at != this && !IsActive(at)) return WalkOn::kPass;
    if (at.foundry_) at.foundry_->FinishReading(true);
    return WalkOn::kDescend;
  });
  // Only the current version holds a use of its own read.
  if (CVersionManager* history = GetVersionManager()) history->ReleaseReadUses();
}

void CDocument::ShareSideStreamReader(CDocumentTranslator* reader) {
  WalkDivisionTree(*this, DivisionWalk{.loadedOnly = true}, [reader](CDocument& document) {
    document.sideStreamReader_ = reader;
    return WalkOn::kDescend;
  });
}

void CDocument::ReleaseLoading() {
  flags_ |= kFlagUnloaded;
  // A division that takes its data only shares its owner's readers.
  if (TakesDataFromOwner()) {
    SetReaderOnly(nullptr);
    sideStreamReader_ = nullptr;
    return;
  }
  // Going with its whole object manager, the document reaches no other
  // object: the handles around it may be gone already.
  CObjectHandle* handle = Handle();
  const bool alone = !Closing() && !(handle && handle->HasFlag(CObjectHandle::kDestroying));
  if (alone) {
    WriteSideStreamsToReader();
    if (reader_) {
      if (!HasFlag(kFlagReaderDone)) reader_->Finish();
      reader_->Detach();
    }
  }
  // Whoever made the reader keeps it; a reader left attached is forgotten.
  SetReaderOnly(nullptr);
  // Divisions share the side-stream reader this document owns.
  if (alone && ownedSideStreamReader_) ShareSideStreamReader(nullptr);
  sideStreamReader_ = nullptr;
  // The side-stream reader may own the manager of the document's objects:
  // it goes with the members, once the document has let go of them.
}

void CDocument::WriteSideStreamsToReader() {
  // The side streams go into the storage of the file the document was read
  // from, as a save would write them.
  auto* stored = dynamic_cast<CStoredDocument*>(this);
  CStorage* root = sideStreamReader_ ? sideStreamReader_->GetRootStorage() : nullptr;
  if (!stored || !root) return;
  WritePreviewStream(*stored, *root, kPreviewStream);
  WriteFileProtectionStream(*stored, *root, kFileProtectionStream);
}

bool CDocument::LoadAllObjects(bool again) {
  return WalkDivisionTree(
      *this, DivisionWalk{.kind = kWalkLoadAll},
      [&](CDocument& at, bool& loaded) {
        if (&at != this && !IsActive(at)) return WalkOn::kPass;
        loaded = at.LoadOwnObjects(&at == this && again);
        return WalkOn::kDescend;
      },
      [](CDocument& at, bool loaded, bool below) {
        if ((loaded || below) && !at.TakesDataFromOwner()) at.DoneReading();
        if (loaded) at.flags_ &= ~kFlagLoading;
        return loaded || below;
      });
}

bool CDocument::LoadOwnObjects(bool again) {
  if (HasFlag(kFlagLoading) || (HasFlag(kFlagReaderDone) && !again) || !reader_) return false;
  flags_ |= kFlagLoading;
  auto* stream = dynamic_cast<CObjectStream*>(reader_);
  CObjectManager* manager = foundry_ ? foundry_->GetObjectManager() : nullptr;
  if (TakesDataFromOwner() && stream && manager) {
    // A division's objects are in its own manager: those are loaded, not
    // every object of the file again for each division.
    CObjectOwner* saved = stream->GetStreamOwner();
    stream->SetStreamOwner(foundry_);
    manager->LoadAllPending(*stream);
    stream->SetStreamOwner(saved);
  } else {
    WithDocument(*reader_, *this, [&] { reader_->LoadEveryObject(); });
  }
  if (foundry_) foundry_->FinishReading();
  flags_ |= kFlagReaderDone;
  return true;
}

void CDocument::DoneReading() {
  auto* file = dynamic_cast<CObjectFile*>(sideStreamReader_);
  if (file && file->IsNativeFormat()) file->CloseStorageIfOpen();
  if (CVersionManager* history = GetVersionManager()) history->ReleaseReadUses();
}

bool CDocument::FinishReading() {
  return WalkDivisionTree(
      *this, DivisionWalk{.kind = kWalkFinish},
      [&](CDocument& at, bool& finished) {
        if (&at != this && !IsActive(at)) return WalkOn::kPass;
        if (!at.HasFlag(kFlagReaderDone) && at.reader_) {
          WithDocument(*at.reader_, at, [&] { at.reader_->Finish(); });
          if (at.foundry_) at.foundry_->FinishReading();
          at.flags_ |= kFlagReaderDone;
          finished = true;
        }
        return WalkOn::kDescend;
      },
      [](CDocument& at, bool finished, bool below) {
        if ((finished || below) && !at.TakesDataFromOwner()) at.DoneReading();
        return finished || below;
      });
}

void CDocument::LoadAllBeforeEdit() {
  WalkDivisionTree(
      *this, DivisionWalk{.kind = kWalkBeforeEdit},
      [&](CDocument& at, bool& guarded) {
        if (&at != this && !IsActive(at)) return WalkOn::kPass;
        if (at.HasFlag(kFlagReaderDone) || at.HasFlag(kFlagLoading)) return WalkOn::kPass;
        // A native reader goes on loading objects on demand.
        if (at.reader_ && !at.reader_->IsNativeFormat()) {
          at.flags_ |= kFlagLoading;
          guarded = true;
          WithDocument(*at.reader_, at, [&] { at.reader_->LoadEveryObject(); });
          if (at.foundry_) {
            at.foundry_->FinishReading();
            at.foundry_->PurgeUnused(true);
          }
          at.flags_ |= kFlagReaderDone;
        }
        return WalkOn::kDescend;
      },
      [](CDocument& at, bool guarded, bool) {
        if (guarded) at.flags_ &= ~kFlagLoading;
        return false;
      });
}

void CDocument::ReleaseReader(bool load, bool finish) {
  if (load) LoadAllObjects(true);
  if (finish) FinishReading();
  // Released while every object is being loaded: the load still needs it.
  if (!reader_ || HasFlag(kFlagLoading)) return;
  if (!TakesDataFromOwner()) reader_->Detach();
  // The reader belongs to whoever made it, or is the side-stream reader
  // this document owns; neither is deleted here.
  SetReader(nullptr);
}

int CDocument::ReloadFromReader(intptr_t a, intptr_t b) {
  if (HasFlag(kFlagReaderDone) || !reader_) return 0;
  flags_ &= ~kFlagInitialised;
  SuspendEditRecording();
  if (reader_->Question(a, b) == 1) ReleaseReader(true, true);
  ResumeEditRecording();
  flags_ |= kFlagInitialised;
  return 1;
}

bool CDocument::ReadsFromTemporaryCopy() const {
  if (!reader_ || !reader_->IsNativeFormat()) return false;
  auto* file = dynamic_cast<CObjectFile*>(reader_);
  return file && (file->ModeFlagsWord() & kReadsTemporaryCopy) != 0;
}

bool CDocument::GetReaderHeaderFlag() const {
  const auto* file = reader_ && reader_->IsNativeFormat() ? dynamic_cast<const CObjectFile*>(reader_) : nullptr;
  return file && (file->ModeFlagsWord() & CObjectFile::kWasCompressed) != 0;
}

void CDocument::NotifyReader() {
  if (HasFlag(kFlagReaderDone) || !reader_) return;
  WithDocument(*reader_, *this, [&] { reader_->FirstReaderHook(); });
}

void CDocument::GiveBackToReader() {
  if (HasFlag(kFlagReaderDone) || !reader_) return;
  WithDocument(*reader_, *this, [&] { reader_->ThirdReaderHook(); });
}

// --- Storage events ---

int CDocument::OnStorageEvent(int event) {
  if (event < 0 || event > 3 || TakesDataFromOwner()) return 0;
  WriteSideStreamsToReader();
  if (event == 3) ReleaseReader(false, true);
  return 0;
}

// --- Release ---

int CDocument::SaveVersionCopy() {
  if (!HasFlag(kFlagRemoved)) return 0;
  flags_ &= ~kFlagRemoved;
  CDocument* owner = GetDataOwner();
  if (owner && IsActive(*owner)) owner->ReleaseReader(true, false);
  savedCount_ = RefCount();
  baseFlags_ |= kBaseUnloadedInPlace;
  if (foundry_) foundry_->DetachApiContexts();
  return 1;
}

void CDocument::OnFinalRelease() {
  if (releasing_) return;
  CObjectHandle* handle = Handle();
  // Only a division lives in a history that outlives it and frees it later;
  // a document with a history of its own would only keep itself.
  const bool keep = savedCount_ && handle && TakesDataFromOwner();
  CPersistentObject* tombstone = keep ? NewTombstoneFor(*this) : nullptr;
  if (!tombstone) {
    savedCount_ = 0;
    CPropertyCarrier::OnFinalRelease();
    return;
  }
  // The document itself stays as the version before the removal: an undo
  // shows it again, so it keeps its tree, information and foundry part, and
  // lets them go only when the history frees it.
  baseFlags_ &= ~kBaseUnloadedInPlace;
  handle->AttachVersion(tombstone, kNoEntryNumber);
  SetRefCount(savedCount_);
  savedCount_ = 0;
  handle->ReleaseRef();
}

void CDocument::Unload() {
  flags_ |= kFlagUnloaded;
  if (TakesDataFromOwner())
    GiveBackToReader();
  else
    ReleaseReader(false, true);
  for (CDocument* child : ChildDocumentsOf(*this)) child->flags_ |= kFlagRemoved;
  ReleaseChildren();
  if (CObjectHandle* holder = listHolder_.Get()) CListHolder::ClearItems(CObjRef(holder));
  for (CObjRef* record : {&stamp_, &divisionInfo_, &documentData_, &divOpts_, &footnoteOptions_}) record->Release();
  listHolder_.Release();
  node_.Release();
  if (foundry_) foundry_->Unload(this);
  if (!TakesDataFromOwner()) flags_ &= ~kFlagUnloaded;
}

// --- Maintenance walks ---

void CDocument::CountReferences(CRecountWorkList& work) {
  CPropertyCarrier::CountReferences(work);
  for (const CObjRef* ref : {&divOpts_, &divisionInfo_, &stamp_, &documentData_, &footnoteOptions_}) {
    if (!ref->IsEmpty()) CountReference(*ref, work);
  }
  if (!node_.IsEmpty()) CountPinnedReference(node_, work);
  if (foundry_ && foundry_->GetOwnerDocument() == this) foundry_->CountReferences(work);
  CountPinnedReference(listHolder_, work);
}

void CDocument::PurgeUnused(bool all, bool skip) {
  CDocument* top = skip ? nullptr : GetRootDocument();
  const bool purge = top && IsActive(*top);
  WalkDivisionTree(*this, DivisionWalk{.kind = kWalkPurge}, [&](CDocument& at) {
    if (purge && at.foundry_) at.foundry_->PurgeUnused(all);
    return WalkOn::kDescend;
  });
}

void CDocument::SweepUnmarked() {
  WalkDivisionTree(*this, DivisionWalk{.kind = kWalkSweep}, [&](CDocument& at) {
    if (&at != this && !at.HasFlag(kFlagMarked)) return WalkOn::kPass;
    if (at.foundry_) at.foundry_->SweepStyles();
    if (KeepsChildrenApart(at)) return WalkOn::kPass;
    for (CDocument* child : ChildDocumentsOf(at)) {
      // A document above, met again through a damaged tree, is neither swept
      // again nor removed from under the walk.
      if (!child->HasFlag(kFlagMarked) && !child->InWalk(kWalkSweep)) at.RemoveDivision(true, child, true);
    }
    return WalkOn::kDescend;
  });
}

void CDocument::MarkVersionSelection() {
  WalkDivisionTree(*this, DivisionWalk{.kind = kWalkSelection}, [](CDocument& at) {
    if (!at.TakesDataFromOwner()) {
      if (CVersionManager* history = at.GetVersionManager()) history->SetVersionSelection(true);
    }
    return WalkOn::kDescend;
  });
}

uint16_t CDocument::CheckReferences(std::string* report, IntegrityRepair repair) {
  CDocument* top = GetRootDocument();
  if (!top) return 0;
  if (top != this) return top->CheckReferences(report, repair);
  if (HasFlag(kFlagRecounting)) return 0;
  LoadAllObjects(true);
  flags_ |= kFlagRecounting;
  std::vector<CObjectIdIndex*> indexes;
  WalkDivisionTree(*this, DivisionWalk{.backwards = true}, [&](CDocument& at) {
    if (!at.TakesDataFromOwner() && at.foundry_) {
      if (CObjectManager* manager = at.foundry_->GetObjectManager()) indexes.push_back(&manager->Index());
    }
    return KeepsChildrenApart(at) ? WalkOn::kPass : WalkOn::kDescend;
  });
  CRecountPass settings;
  settings.report = report;
  settings.repair = repair == IntegrityRepair::kRepair;
  settings.root = &SelfRef();
  uint16_t recount = 0;
  auto pass = [&] {
    recount |= RecountReferences(indexes, settings);
    return true;
  };
  if (CVersionManager* history = GetVersionManager()) {
    history->ApplyAtEveryVersion([&](CStoredVersion&) { return pass(); }, kNewestVersion, false);
  } else {
    pass();
  }
  flags_ &= ~kFlagRecounting;
  PurgeUnused(true, false);
  uint16_t integrity = 0;
  for (CObjectIdIndex* index : indexes) integrity |= index->CheckAll(report, repair);
  const uint16_t result = static_cast<uint16_t>((recount ? 0x2 : 0) | (integrity ? 0x1 : 0));
  if (repair == IntegrityRepair::kRepair && result) NoteChange(CVersionManager::kVersionChange);
  return result;
}

// --- What the edit history asks ---

void CDocument::NotifyStepOpened() {
  if (CCommandEngine::Instance()) scx::NotifyStepOpened();
}

void CDocument::OfferDeselectAll() {
  SendEngineKind(kRequestSelect, kOpDeselectAll, [](CRequest&) { return true; });
}

void CDocument::OfferPositionNotice() {
  SendEngineKind(0, kOpHistoryPositionNotice, [](CRequest& request) {
    return request.AddArgLong(0) && request.AddArgShort(0) && request.AddArgShort(0) && request.AddArgLong(0) &&
           request.AddArgLong(0) && request.AddArgShort(4);
  });
}

void CDocument::ClearStackCache() {
  if (!CCommandEngine::Instance()) return;
  if (CEngineCommandStack* stack = GetCurrentCommandStack()) stack->ResetCache();
}

void CDocument::SendToEngine(uint16_t operation, uint32_t value) {
  SendEngineKind(0, operation, [value](CRequest& request) { return request.AddArgLong(static_cast<int32_t>(value)); });
}

void CDocument::MarkVersionSelection(CVersionManager&) { GetRootDocument()->MarkVersionSelection(); }

void CDocument::NoteChange(uint32_t change) {
  if (change & CVersionManager::kVersionChange) flags_ |= kFlagChanged | CVersionManager::kVersionChange;
}

void CDocument::PurgeUnused() {
  if (CDocument* top = GetRootDocument()) top->PurgeUnused(true, false);
}

const char* CDocument::UserName() {
  CAppDefaults* defaults = CAppDefaults::Current();
  return defaults ? defaults->UserName().Get() : nullptr;
}

const char* CDocument::UserInitials() {
  CAppDefaults* defaults = CAppDefaults::Current();
  return defaults ? defaults->UserInitials().Get() : nullptr;
}

}  // namespace scx
