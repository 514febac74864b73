#include "document/divisions/Document.h"

#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/runtime/Resources.h"
#include "core/strings/AtomTable.h"
#include "document/app/Application.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/DivisionWalk.h"
#include "document/foundry/ContentRegistry.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/NameList.h"
#include "document/history/DocStamp.h"
#include "document/history/VersionManager.h"
#include "document/info/DocControl.h"
#include "document/info/DocumentData.h"
#include "document/info/DocumentSettings.h"
#include "document/info/Editor.h"
#include "document/info/EditorManager.h"
#include "layout/frames/FrameContent.h"
#include "platform/Clock.h"
#include "platform/HandleTable.h"
#include "routing/EngineRequests.h"
#include "storage/DocumentTranslator.h"
#include "storage/ObjectFile.h"

namespace scx {
namespace {

// Division trees read from a file may loop: walks stop after this many.
constexpr int kMaxDepth = 1024;
// The default name and kind of a new top document's first division.
constexpr uint32_t kDefaultDivisionNameString = 6079;

void ReadPinned(CObjectStream& stream, CPinnedObjRef& into) {
  CObjectHandle* handle = nullptr;
  stream.ReadRef(handle);
  into.SetStored(handle);
}

void ReadCounted(CObjectStream& stream, CObjRef& into) {
  CObjectHandle* handle = nullptr;
  stream.ReadRef(handle);
  into.Assign(handle);
}

// Listed in a manager that holds its handles until it deletes them.
bool ListedUntilDeleted(CObjectHandle& handle) {
  CObjectManager* manager = handle.Owner() ? handle.Owner()->GetObjectManager() : nullptr;
  return manager && manager->HoldsUntilDeleted() && handle.HasFlag(CObjectHandle::kHeldByManager);
}

template <typename T>
T* ObjectOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<T*>(handle->GetObject()) : nullptr;
}

// The last name made and how often it was made, so that two documents named
// within one second differ.
struct NameRepeat {
  std::string base;
  unsigned count = 0;
};

NameRepeat& LastName() {
  static NameRepeat* last = new NameRepeat;
  return *last;
}

// The engine's application, or the one that answers the document file.
CApplication* TheApplication() {
  if (CApplication* application = GetApplication()) return application;
  return dynamic_cast<CApplication*>(GetDocumentFileApplication());
}

// What the open-time check reads of the document control record.
CProtectionData::Control ControlOf(CDocumentData& data) {
  CProtectionData::Control control;
  CDocControl& c = data.Control();
  control.protection = c.valueB;
  control.nameKind = c.valueA;
  control.flags = c.flags;
  control.nameSource = c.valueC;
  control.name = c.text4.GetAtom() == kNoAtom ? "" : c.text4.GetText();
  control.protectionText = c.text3.GetAtom() == kNoAtom ? "" : c.text3.GetText();
  return control;
}

std::string AuthorOf(CDocumentData* data) {
  const char* author = data ? data->Info().GetAuthor() : nullptr;
  return author ? author : "";
}

bool FindEditorIn(CDocumentData* data, const std::string& name, CProtectionData::Editor& editor) {
  CEditor* found = data ? data->Editors().FindByName(name.c_str()) : nullptr;
  if (!found) return false;
  editor.show = found->showValue;
  editor.access = found->value520;
  return true;
}

// The protection data of a 'DocD' record read on its own, for the check
// before a document file is read.
class CStandaloneProtection final : public CProtectionData {
 public:
  explicit CStandaloneProtection(CObjRef data) : data_(std::move(data)) {
    if (CDocumentData* d = Data()) control_ = ControlOf(*d);
  }
  const Control& GetControl() const override { return control_; }
  std::string GetAuthor() const override { return AuthorOf(Data()); }
  bool FindEditor(const std::string& name, Editor& editor) const override { return FindEditorIn(Data(), name, editor); }

 private:
  CDocumentData* Data() const { return ObjectOf<CDocumentData>(data_.Handle()); }
  CObjRef data_;
  Control control_;
};

}  // namespace

std::unique_ptr<CProtectionData> CDocument::ReadProtectionData(CObjectFile& file) {
  CObjRef data = CDocumentData::ReadStandalone(file, TheApplication());
  if (data.IsEmpty()) return nullptr;
  return std::make_unique<CStandaloneProtection>(std::move(data));
}

CDocument::CDocument(uint32_t flags, const CObjRef& parent) : flags_(flags) {
  CListHolder::CreateInto(listHolder_);
  CObjRef node = CDivisionTreeNode::Create(Handle());
  node_.Assign(node.Handle());
  if (parent.Handle()) GetTreeNode()->SetParentDocument(parent.Handle());
}

CDocument::CDocument(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle), flags_(0) {
  ReadPinned(stream, node_);
  if (!stream.ReadU16(baseFlags_)) baseFlags_ = 0;
  baseFlags_ |= kBaseDeferred;
  stream.SkipExtensionBlocks();
  if (!stream.ReadU32(flags_)) flags_ = 0;
  // Only the flags a save stores are taken: a damaged file's bits of work
  // in progress (loading, reader done, recounting, unloaded) would leave
  // the document's walks passing it by or running it twice.
  flags_ &= kStoredFlags;
  readFlags_ = flags_;
  ownFoundry_.reset(new (std::nothrow) CFoundry());
  if (!ownFoundry_) return;
  // A division that takes its data from its owner keeps its objects in a
  // manager of its own; the top document reads into the stream's.
  if (TakesDataFromOwner()) {
    // While its part is read the division already answers for its handle:
    // ids it reads are looked up in its parent's manager through it, not
    // made again in its own.
    handle.MakeCurrent(this);
    ownFoundry_->SetObjectManager(CFoundry::NewObjectManager());
    // Its handles come from the file too: held like the reader's.
    if (CObjectManager* manager = ownFoundry_->GetObjectManager()) manager->HoldHandlesUntilDeleted();
  } else {
    ownFoundry_->SetObjectManager(stream.GetObjectManager());
    streamManager_ = true;
    // The root and its node were listed in that manager before there was a
    // foundry to own them.
    if (!handle.Owner()) handle.BindOwnerInPlace(ownFoundry_.get());
    if (CObjectHandle* node = node_.Get(); node && !node->Owner()) node->BindOwnerInPlace(ownFoundry_.get());
  }
  // Objects of this document load from the stream on first use.
  ownFoundry_->SetObjectStream(&stream);
  SetReader(dynamic_cast<CDocumentTranslator*>(&stream));
  CObjectOwner* saved = stream.GetStreamOwner();
  stream.SetStreamOwner(ownFoundry_.get());
  InitParts(&stream);
  stream.SetStreamOwner(saved);
}

CDocument::~CDocument() {
  releasing_ = true;
  ReleaseLoading();
  // The handle goes with the last live version: the tree's uncounted links
  // that name it go first (unless the handles around it may be gone).
  if (CObjectHandle* handle = Handle(); handle && !ObjectGoesWithHandle(this) && handle->HasSingleLiveVersion())
    CDivisionTreeNode::ForgetDocument(node_.Get(), handle);
  ReleaseOwnData();
  // A borrowed view: cleared, never counted down.
  parentView_.Clear();
  // A cursor held elsewhere may outlive the document it names.
  for (const CObjRef& cursor : listCursors_) CListCursor::Of(cursor)->SetRootDocument(nullptr);
}

void CDocument::SetListHolder(CObjectHandle* holder) {
  if (holder == listHolder_.Get()) return;
  BeforeModify();
  listHolder_.Assign(holder);
}

CObjRef CDocument::Create() {
  CObjRef made;
  made.AttachPointer((new CDocument(kNewDocumentFlags))->Handle());
  return made;
}

CPersistentObject* CDocument::Read(CReadContext& context) { return CreateFromStreamOf<CDocument>(context); }

CDocument* CDocument::OfObject(const CPersistentObject& object) {
  CObjectHandle* handle = object.Handle();
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  return owner ? FromRef(owner->GetDocumentRef()) : nullptr;
}

namespace {
CDocument::ApiContextMaker g_apiContextMaker = nullptr;
}  // namespace

void CDocument::SetApiContextMaker(ApiContextMaker maker) { g_apiContextMaker = maker; }

CContext* CDocument::CreateApiContext() { return g_apiContextMaker ? g_apiContextMaker(*this) : nullptr; }

CDocument* CDocument::FromRef(const CObjRef& ref) { return FromHandle(ref.Handle()); }

CDocument* CDocument::FromHandle(CObjectHandle* handle) { return ObjectOf<CDocument>(handle); }

CObjectOwner* CDocument::AsObjectOwner() { return foundry_; }

CDivisionTreeNode* CDocument::GetTreeNode() const { return CDivisionTreeNode::Of(node_.Get()); }

bool CDocument::Init() {
  if (ownFoundry_) return true;
  ownFoundry_.reset(new (std::nothrow) CFoundry());
  if (!ownFoundry_) return false;
  return InitParts(nullptr);
}

bool CDocument::InitParts(CObjectStream* stream) {
  const bool takesData = TakesDataFromOwner();
  reserved_ = 0;
  liveUpdate_ = 0;
  if (!stream) flags_ |= kFlagReaderDone;
  sortOptions_.reset(new (std::nothrow) SortOptions());
  uiDocData_.reset(new (std::nothrow) CUIDocData());
  lineNumbers_.reset(new (std::nothrow) CLineNumberOptions());
  nameList_.reset(new (std::nothrow) CNameList());
  if (stream) {
    if (sortOptions_) sortOptions_->Read(*stream);
    if (uiDocData_) uiDocData_->Read(*stream);
    if (lineNumbers_) lineNumbers_->Read(*stream);
    if (nameList_) nameList_->Read(*stream);
  }
  changeCounter_ = 0;
  if (!takesData) {
    settings_.reset(new (std::nothrow) CDocumentSettings());
    if (stream && settings_) settings_->Read(*stream);
  }

  // The foundry part.
  FoundryInitStatus status = ownFoundry_->Init(this, stream);
  if (status != FoundryInitStatus::kOk) {
    ReleaseOwnData();
    return false;
  }
  AttachToHistory();
  if (uiDocData_ && !uiDocDataHandle_) {
    uiDocDataHandle_ = platform::HandleTable::Instance().Add(uiDocData_.get(), platform::HandleKind::kDocumentRecord);
  }

  if (stream) {
    ReadCounted(*stream, divOpts_);
    if (!takesData) ReadCounted(*stream, footnoteOptions_);
    if (takesData) {
      bool named = false;
      stream->SkipRef(named);
    } else {
      ReadCounted(*stream, documentData_);
    }
    ReadCounted(*stream, divisionInfo_);
    name_.Read(*stream);
    CPinnedObjRef holder;
    ReadPinned(*stream, holder);
    if (holder.Get()) {
      listHolder_.Release();
      listHolder_.SetStored(holder.Get());
      holder.Forget();
    }
    ReadCounted(*stream, stamp_);
    bool named = false;
    stream->SkipRef(named);
    // A damaged file can name the document itself where one of its records
    // belongs: held so, the document would keep its own handle for ever. The
    // count that read took is given back as it was, and the field is empty.
    if (CObjectHandle* own = Handle()) {
      for (CObjRef* field : {&divOpts_, &footnoteOptions_, &documentData_, &divisionInfo_, &stamp_}) {
        if (field->Handle() != own) continue;
        own->SetRefCount(own->RefCount() - 1);
        field->Clear();
      }
    }
  } else {
    divOpts_ = CDivOpts::Create();
    if (!takesData) {
      footnoteOptions_ = ownFoundry_->NewFootnoteOptions();
      if (CApplication* application = TheApplication()) documentData_ = ownFoundry_->NewDocumentData(*application);
    }
    divisionInfo_ = CDivisionInfo::Create();
    if (CDivisionInfo* info = GetDivisionInfo()) {
      info->SetOwnerDocument(Handle());
      if (CObjectHandle* root = info->RootLayout().Get()) root->SetOwner(ownFoundry_.get());
    }
    for (const CObjRef* made : {&divOpts_, &divisionInfo_, &documentData_}) {
      if (CObjectHandle* handle = made->Handle()) handle->SetOwner(ownFoundry_.get());
    }
    if (takesData) {
      // A new division's pages follow its foundry's default page style.
      if (CDivisionInfo* info = GetDivisionInfo()) info->SetPageStyle(ownFoundry_->GetDefaultPageStyle().Handle());
      // A division takes the text language of the division group before it.
      CDocument* previous = FindPreviousGroupDivision();
      auto* options = ObjectOf<CDivOpts>(divOpts_.Handle());
      auto* before = previous ? ObjectOf<CDivOpts>(previous->divOpts_.Handle()) : nullptr;
      if (options && before) options->SetLanguage(before->GetLanguage().language);
    } else {
      MakeFirstDivision();
    }
    AssignUniqueName();
    stamp_ = CDocStamp::Create();
    if (CObjectHandle* handle = stamp_.Handle()) handle->SetOwner(ownFoundry_.get());
  }
  property49_ = 0;
  // Divisions still to be read are not walked for it.
  if (!takesData) FindOrMakeListCursor(CListCursor::kMainKind, CListCursor::kMainStep, stream == nullptr);
  flags_ |= kFlagInitialised;
  if (!takesData) flags_ &= ~(kFlagChanged | kFlagChangedToo);
  if (settings_) settings_->ownerHandle = 0;
  if (stream) stream->SkipExtensionBlocks();
  SetDeferFlag(false);
  return true;
}

void CDocument::MakeFirstDivision() {
  const std::string name = GetDefaultDivisionName();
  CreateDivision(name.c_str(), name.c_str());
}

std::string CDocument::GetDefaultDivisionName() {
  char text[kMaxDivisionName + 1] = {};
  // A missing text stands as the empty name.
  LoadResourceText(kDefaultDivisionNameString, text, sizeof text);
  return std::string(text);
}

CDocument* CDocument::CreateDivision(const char* name, const char* kind) {
  // Made in this foundry and inserted last; the tree holds it.
  return FromRef(CreateDivision(name, kind, nullptr, false, true));
}

void CDocument::ReleaseChildren() {
  // A child a damaged file counts too low may count the node down while the
  // node lets go of its children: the node's handle is held meanwhile.
  CObjRef keep(node_.Get());
  CDivisionTreeNode* node = GetTreeNode();
  if (node) node->ReleaseChildren();
}

void CDocument::ReleaseOwnData() {
  const bool releasing = std::exchange(releasing_, true);
  // Waiting selections count on their stories and track positions in them.
  pendingObjects_.clear();
  DetachFromHistory();
  if (uiDocDataHandle_)
    platform::HandleTable::Instance().Remove(uiDocDataHandle_, platform::HandleKind::kDocumentRecord);
  uiDocDataHandle_ = 0;
  uiDocData_.reset();
  // Nothing is loaded on the way out: divisions never loaded go unread.
  if (ownFoundry_) ownFoundry_->SetObjectStream(nullptr);
  // The manager keeps every handle until it deletes them (all of them, or
  // this foundry's): counts read from a damaged file can be lower than the
  // uses, and the releases below must not free a handle another names.
  if (CObjectManager* manager = ownFoundry_ ? ownFoundry_->GetObjectManager() : nullptr) manager->HoldHandles();
  ReleaseChildren();
  // The node goes while its handle is still listed in a manager that will
  // delete it.
  node_.Release();
  CObjectHandle* infoHandle = divisionInfo_.Handle();
  // With a foundry the records stay listed in its manager, which deletes
  // their handles when it goes: a handle taken out of it first would be
  // lost when another count (a file's, a version's) still holds it.
  const bool listed = ownFoundry_ != nullptr;
  if (auto* info = infoHandle ? dynamic_cast<CDivisionInfo*>(infoHandle->Current()) : nullptr; info && !listed) {
    if (CObjectHandle* root = info->RootLayout().Get()) root->SetOwner(nullptr);
  }
  for (CObjRef* made : {&divOpts_, &divisionInfo_, &documentData_, &footnoteOptions_, &stamp_}) {
    if (CObjectHandle* handle = made->Handle(); handle && !listed) handle->SetOwner(nullptr);
    made->Release();
  }
  if (ownFoundry_) {
    // Divisions share this history without a use of their own, and an older
    // tree version can still hold one that goes only with the handles below:
    // the history is released now but freed once the handles are gone.
    CVersionManager* shared = ownFoundry_->OwnsVersionManager() ? ownFoundry_->GetVersionManager() : nullptr;
    if (shared) shared->AddUse();
    // The named properties pin handles of the foundry's object manager: they
    // go before it does.
    Destroy();
    ownFoundry_->Release(this);
    // Only this use left: the history is released as the foundry would have.
    const bool freeAfterHandles = shared && shared->ReleaseUse() == 0;
    if (freeAfterHandles) shared->Release();
    // A document whose record failed to read is still being loaded: its
    // handle stays listed in the manager that deletes it when it goes, and is
    // left alone by the handles' release below.
    CObjectHandle* own = Handle();
    const bool keepListed = own && own->HasFlag(CObjectHandle::kLoading);
    // A document a damaged file names from inside another document's part
    // shares that document's manager: it takes only its own handles, like
    // one whose record failed, and leaves the rest to that document.
    const bool guest = ownFoundry_->SharesObjectManager();
    if (keepListed) {
      own->BindOwnerInPlace(nullptr);
      own->SetFlag(CObjectHandle::kDocumentReleasing);
    } else if (own && (!streamManager_ || guest) && ListedUntilDeleted(*own)) {
      // Records of a damaged file may still name it: it stays in the
      // reader's manager, which deletes it, and forgets this foundry.
      own->ForgetOwner();
    } else if (own) {
      own->SetOwner(nullptr);
    }
    // The list holder goes like the records: counted down while the manager
    // still lists it, which deletes the handle should a count read from a
    // file keep it. A damaged file's holder naming this document itself is
    // forgotten: counting it down would release the document inside its own
    // release.
    if (listHolder_.Get() == own)
      listHolder_.Forget();
    else
      listHolder_.Release();
    // A manager the reader made goes with the reader, not with the foundry.
    if (streamManager_) {
      // Its handles go now, while the foundry and its history still stand;
      // the manager itself goes with whoever owns it. The foundry answers
      // it until they are gone: a handle deleted by the release of another
      // leaves the manager's index through its owner.
      CObjectManager* manager = ownFoundry_->GetObjectManager();
      // A document whose record fails while it is read takes only its own
      // handles: the manager may hold another document's.
      if (manager && (keepListed || guest))
        manager->DeleteHandlesOwnedBy(ownFoundry_.get());
      else if (manager)
        manager->DeleteAllHandles();
      ownFoundry_->ForgetObjectManager();
      for (std::unique_ptr<CObjectManager>& owned : managers_) {
        if (owned.get() == manager) owned.reset();
      }
    } else {
      ownFoundry_->DestroyObjectManager();
    }
    if (keepListed) own->ClearFlag(CObjectHandle::kDocumentReleasing);
    ownFoundry_.reset();
    foundry_ = nullptr;
    if (freeAfterHandles) CFoundry::DropVersionManagerUse(shared);
  }
  node_.Release();
  managers_.clear();
  settings_.reset();
  releasing_ = releasing;
}

// --- Writing ---

uint16_t CDocument::Write(CObjectStream& stream, WriteForm form) {
  return WriteDocument(stream, form == WriteForm::kRecord, false);
}

uint16_t CDocument::WriteAsRoot(CObjectStream& stream) { return WriteDocument(stream, true, true); }

uint16_t CDocument::WriteDocument(CObjectStream& stream, bool beginRecord, bool forced) {
  const bool ownData = !TakesDataFromOwner();
  // Only the document file writes a document that keeps its own data.
  if (ownData && !forced) return 0;
  if (ownData) {
    if (auto* reader = dynamic_cast<CObjectStream*>(reader_)) LoadAllFrom(*reader);
    // Layouts still being read store the chain the foundry has taken up.
    ForEachInTree([](CDocument& document) {
      if (document.foundry_) document.foundry_->TakeUpReadLayoutChain();
    });
    EnsureOwnDocumentData();
    if (CObjectManager* manager = foundry_ ? foundry_->GetObjectManager() : nullptr) manager->ClearWriteMarks();
    if (CDocumentData* data = GetOwnDocumentData()) {
      if (uint16_t status = data->Write(stream, WriteForm::kRecord)) return status;
    }
    if (uint16_t status = WriteHistorySections(stream)) return status;
  }
  return WriteRecord(stream, beginRecord);
}

uint16_t CDocument::WriteHistorySections(CObjectStream& stream) {
  std::vector<CObjectManager*> managers;
  ForEachInTree([&](CDocument& document) {
    if (CObjectManager* manager = document.foundry_ ? document.foundry_->GetObjectManager() : nullptr)
      managers.push_back(manager);
  });
  uint16_t status = 0;
  // The walk that writes the objects notes the documents it passes, at each
  // version for each manager; their records follow all of the objects'.
  std::vector<std::vector<CObjectHandle*>> documents;
  size_t next = 0;
  auto writeObjects = [&] {
    for (CObjectManager* manager : managers) {
      documents.emplace_back();
      if ((status = manager->WriteAllObjects(stream, &documents.back())) != 0) return false;
    }
    return true;
  };
  auto writeDocuments = [&] {
    for (size_t i = 0; i < managers.size() && next < documents.size(); ++i) {
      if ((status = CObjectManager::WriteDocuments(stream, documents[next++])) != 0) return false;
    }
    return true;
  };
  CVersionManager* history = GetVersionManager();
  for (bool objectsPass : {true, false}) {
    auto write = [&] { return objectsPass ? writeObjects() : writeDocuments(); };
    // At every stored version; a history without one writes the present.
    int applied = 0;
    if (history) {
      history->ApplyAtEveryVersion(
          [&](CStoredVersion&) {
            ++applied;
            return write();
          },
          kNewestVersion, true);
    }
    if (applied == 0) write();
    if (status) return status;
  }
  return 0;
}

uint16_t CDocument::WriteRecord(CObjectStream& stream, bool beginRecord) {
  const bool takesData = TakesDataFromOwner();
  flags_ &= ~kFlagOpenProtected;
  if (IsOpenProtected()) flags_ |= kFlagOpenProtected;
  if (beginRecord) {
    if (uint16_t status = stream.BeginRecord(kTag, *this)) return status;
  }
  CPropertyCarrier::Write(stream, WriteForm::kFields);
  stream.WriteRef(node_);
  stream.WriteU16(static_cast<uint16_t>(baseFlags_ & ~kBaseDeferred));
  stream.WriteEndOfBlocks();
  stream.WriteU32(flags_ & kStoredFlags);
  (sortOptions_ ? *sortOptions_ : SortOptions()).Write(stream);
  if (uiDocData_) {
    uiDocData_->Write(stream);
  } else {
    CUIDocData().Write(stream);
  }
  (lineNumbers_ ? *lineNumbers_ : CLineNumberOptions()).Write(stream);
  if (nameList_) {
    nameList_->Write(stream);
  } else {
    CNameList().Write(stream);
  }
  if (!takesData) {
    if (settings_) {
      settings_->Write(stream);
    } else {
      CDocumentSettings().Write(stream);
    }
  }
  if (foundry_) {
    if (uint16_t status = foundry_->Write(stream)) return status;
  }
  stream.WriteRef(divOpts_);
  if (!takesData) stream.WriteRef(footnoteOptions_);
  stream.WriteRef(documentData_);
  stream.WriteRef(divisionInfo_);
  name_.Write(stream);
  stream.WriteRef(listHolder_);
  stream.WriteRef(stamp_);
  stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  stream.WriteEndOfBlocks();
  return beginRecord ? stream.EndRecord() : 0;
}

void CDocument::OnLinked() {
  // A division taking data from its owner lives in its parent's foundry.
  if (!TakesDataFromOwner()) return;
  if (CDocument* parent = GetParentDocument(); parent && parent->foundry_) SetOwnerFoundry(parent->foundry_);
}

// --- Loading ---

template <typename Visit>
void CDocument::ForEachInTree(Visit&& visit) {
  // Children kept apart are not entered.
  WalkDivisionTree(*this, DivisionWalk{}, [&](CDocument& at) {
    visit(at);
    return at.HasBaseFlag(kBaseChildrenApart) ? WalkOn::kPass : WalkOn::kDescend;
  });
}

void CDocument::LoadAllFrom(CObjectStream& stream) {
  // Loading a manager's objects can bring divisions with managers of their
  // own: go round until none has anything pending.
  for (bool again = true; again;) {
    again = false;
    ForEachInTree([&](CDocument& document) {
      CObjectManager* manager = document.foundry_ ? document.foundry_->GetObjectManager() : nullptr;
      if (!manager || !manager->HasPending()) return;
      CObjectOwner* saved = stream.GetStreamOwner();
      stream.SetStreamOwner(document.foundry_);
      manager->LoadAllPending(stream);
      stream.SetStreamOwner(saved);
      again = true;
    });
  }
}

void CDocument::LoadAllObjects(CDocumentTranslator& reader) {
  if (auto* stream = dynamic_cast<CObjectStream*>(&reader)) LoadAllFrom(*stream);
  // Nothing is left to load: the reader may go. Documents a damaged tree
  // does not reach forget it when it goes (CDocumentTranslator::ForgetUsers).
  ForEachInTree([](CDocument& document) {
    if (document.foundry_) document.foundry_->SetObjectStream(nullptr);
    document.flags_ |= kFlagReaderDone;
  });
}

void CDocument::AdoptObjectManager(std::unique_ptr<CObjectManager> manager) {
  if (manager) managers_.push_back(std::move(manager));
}

void CDocument::ForEachEmbeddedStorage(const std::function<bool(CEmbeddedStorage&)>& visit) {
  // The graphics and OLE chains of this document's foundry and of every
  // division's, in tree order; a division whose children live apart is
  // passed over with what lies below it. Telling each object once per
  // event is the storage events' business (their marks on each object).
  bool stopped = false;
  auto walk = [&] {
    WalkDivisions(
        this,
        [&](CDocument& at) {
          CFoundry* foundry = at.GetFoundry();
          if (!foundry || at.HasBaseFlag(kBaseChildrenApart)) return true;
          CContentRegistry& registry = foundry->ContentRegistry();
          for (auto next : {&CContentRegistry::NextGraphic, &CContentRegistry::NextOleObject}) {
            // A chain read from a damaged file may come back on itself: it
            // ends at the first content met again.
            std::unordered_set<const CObjectHandle*> seen;
            for (CObjRef content = (registry.*next)(CObjRef()); !content.IsEmpty() && seen.insert(content.Handle()).second;
                 content = (registry.*next)(content)) {
              CFrameContent* frame = CFrameContent::Of(content.Handle());
              if (frame && !visit(*frame)) {
                stopped = true;
                return false;
              }
            }
          }
          return true;
        },
        [](CDocument& at) { return !at.HasBaseFlag(kBaseChildrenApart); });
    return !stopped;
  };
  // At every stored version, since the file keeps each of them, and then
  // at the present: a picture an older version still shows keeps its data.
  if (CVersionManager* history = GetVersionManager())
    history->ApplyAtEveryVersion([&](CStoredVersion&) { return walk(); }, kNewestVersion, false);
  if (!stopped) walk();
}

void CDocument::MarkReopenedReadOnly() {
  if (uiDocData_) uiDocData_->SetFlag(CUIDocData::kFlagMarked, true);
}

// --- Protection and the stored-document questions ---

const CProtectionData::Control& CDocument::GetControl() const {
  CDocumentData* data = const_cast<CDocument*>(this)->GetDocumentData();
  control_ = data ? ControlOf(*data) : Control();
  return control_;
}

std::string CDocument::GetAuthor() const { return AuthorOf(const_cast<CDocument*>(this)->GetDocumentData()); }

bool CDocument::FindEditor(const std::string& name, Editor& editor) const {
  return FindEditorIn(const_cast<CDocument*>(this)->GetDocumentData(), name, editor);
}

std::string CDocument::GetKindName() const {
  CDivisionInfo* info = GetDivisionInfo();
  if (!info || info->GetKind().GetAtom() == kNoAtom) return std::string();
  return info->GetKind().GetText();
}

bool CDocument::ClearsListAfterRead() const {
  CDivisionInfo* info = GetDivisionInfo();
  return info && info->HasFlag(CDivisionInfo::kFlag8);
}

void CDocument::ClearListItems() {
  if (listHolder_.Get()) CListHolder::ReleaseItems(CObjRef(listHolder_.Get()));
}

std::string CDocument::GetDescription() const {
  CDocumentData* data = const_cast<CDocument*>(this)->GetDocumentData();
  const char* text = data ? data->Info().GetDescription() : nullptr;
  return text ? text : "";
}

void CDocument::FetchCurrentEditor() {
  CApplication* application = TheApplication();
  if (CDocumentData* data = GetOwnDocumentData(); data && application && !data->GetCurrentEditor())
    data->ChooseCurrentEditor(*application, true);
}

// --- Names ---

void CDocument::AssignUniqueName() {
  std::string base;
  if (CDocumentData* data = GetDocumentData()) {
    if (CEditor* editor = data->GetCurrentEditor(); editor && editor->GetName()) base = editor->GetName();
  }
  base += std::to_string(platform::CurrentTimeSeconds());
  NameRepeat& last = LastName();
  // Names made within one second would repeat: later ones are counted on.
  std::string name = base;
  if (last.base == base) {
    name += "-" + std::to_string(++last.count + 1);
  } else {
    last.base = base;
    last.count = 0;
  }
  name_.SetTextOrNone(name.c_str());
}

std::string CDocument::GetDocumentName() const { return name_.GetAtom() == kNoAtom ? std::string() : name_.GetText(); }

// --- Data owners and the tree's questions ---

bool CDocument::IsLockedForEngine() {
  CDocument* owner = GetDataOwner();
  if (!owner) owner = this;
  return owner->HasFlag(kFlagInitialised) && owner->lockCount_ != 0;
}

CDivisionInfo* CDocument::GetDivisionInfo() const { return ObjectOf<CDivisionInfo>(divisionInfo_.Handle()); }

void CDocument::EnsureOwnDocumentData() {
  if (TakesDataFromOwner() || GetOwnDocumentData() || !ownFoundry_) return;
  CApplication* application = TheApplication();
  if (!application) return;
  // A damaged file named no data, or a record of another kind: the document
  // gets new data, as a new one does, so that the file written names its
  // data (an old-format open finds the protection there). The other record
  // is forgotten, not counted down: its manager deletes it.
  documentData_.Clear();
  documentData_ = ownFoundry_->NewDocumentData(*application);
}

bool CDocument::IsOpenProtected() const {
  // The control record's protection value decides; the stored bit only mirrors it.
  CDocumentData* data = HasFlag(kFlagTakesDataFromOwner) ? nullptr : GetOwnDocumentData();
  return data && data->Control().valueB != 0;
}

bool CDocument::WasReadOpenProtected() const {
  // A damaged file may store the bit clear over a protected control record:
  // the save would write it set, and the file it writes would be refused.
  return (readFlags_ & kFlagOpenProtected) != 0 || IsOpenProtected();
}

CDocumentData* CDocument::GetOwnDocumentData() const { return ObjectOf<CDocumentData>(documentData_.Handle()); }

CDocumentData* CDocument::GetDocumentData() {
  CDocument* owner = GetDataOwner();
  return owner ? owner->GetOwnDocumentData() : nullptr;
}

const CObjRef& CDocument::GetFootnoteOptionsRef() {
  CDocument* owner = GetDataOwner();
  return owner ? owner->footnoteOptions_ : NullObjRef();
}

uint16_t CDocument::GetEndnotePlacement() const {
  CDivisionInfo* info = GetDivisionInfo();
  int32_t kind = info ? info->GetKind().GetAtom() : kNoAtom;
  // No kind is no placement, whether or not the kind texts were ever
  // interned (an absent text's lookup answers none as well).
  if (kind == kNoAtom) return 0;
  struct Placement {
    const char* kind;
    uint16_t placement;
  };
  static constexpr Placement kPlacements[] = {
      {"DivisionEndnote", 194}, {"DivisionGroupEndnote", 195}, {"DocumentEndnote", 196}};
  // By atom identity, without interning the texts.
  for (const Placement& entry : kPlacements) {
    if (FindAtom(entry.kind) == kind) return entry.placement;
  }
  return 0;
}

CDocStamp* CDocument::GetStamp() const { return ObjectOf<CDocStamp>(stamp_.Handle()); }

CDocument* CDocument::GetParentDocument() const {
  CDivisionTreeNode* node = GetTreeNode();
  return node ? FromHandle(node->ParentDocument()) : nullptr;
}

const CObjRef& CDocument::GetParentDocumentRef() {
  CDivisionTreeNode* node = GetTreeNode();
  parentView_.Clear();
  parentView_.SetBorrowed(node ? node->ParentDocument() : nullptr);
  return parentView_;
}

CDocument* CDocument::GetDataOwner() {
  CDocument* at = this;
  for (int depth = 0; at && at->TakesDataFromOwner() && depth < kMaxDepth; ++depth) {
    CDocument* parent = at->GetParentDocument();
    if (!parent) return at;
    at = parent;
  }
  return at;
}

const CObjRef& CDocument::GetDataOwnerRef() {
  CDocument* owner = GetDataOwner();
  return owner ? owner->SelfRef() : NullObjRef();
}

bool CDocument::IsFirstChild() {
  CDocument* parent = GetParentDocument();
  return !parent || parent->FirstChild() == this;
}

CDocument* CDocument::GetRootDocument() {
  CDocument* at = this;
  for (int depth = 0; depth < kMaxDepth; ++depth) {
    CDocument* parent = at->GetParentDocument();
    if (!parent || parent->StopsParentWalk()) break;
    at = parent;
  }
  return at;
}

void CDocument::SetOwnerFoundry(CObjectOwner* foundry) {
  if (CObjectHandle* handle = Handle()) handle->SetOwner(foundry);
  if (CObjectHandle* node = node_.Get()) node->SetOwner(foundry);
}

void CDocument::SetHolderOwner(CObjectOwner* foundry) {
  if (CObjectHandle* handle = listHolder_.Get()) handle->SetOwner(foundry);
}

void CDocument::SetChildrenApart(bool on) {
  if (on)
    baseFlags_ |= kBaseChildrenApart;
  else
    baseFlags_ &= static_cast<uint16_t>(~kBaseChildrenApart);
}

void CDocument::SetDeferFlag(bool on) {
  // The checking state of the handle comes with the loading of divisions
  // kept apart; clearing works as asked whether or not 0x1 is set.
  if (on)
    baseFlags_ |= kBaseDeferred;
  else
    baseFlags_ &= static_cast<uint16_t>(~kBaseDeferred);
}

// --- Forwarding to the edit history ---

CVersionManager* CDocument::GetVersionManager() const { return foundry_ ? foundry_->GetVersionManager() : nullptr; }

void CDocument::BeginEditStep(uint16_t code, bool merge) {
  if (CVersionManager* history = GetVersionManager(); history && lockCount_ == 0) history->BeginStep(code, merge);
}

void CDocument::BeginNamedEditStep(const char* text) {
  if (CVersionManager* history = GetVersionManager(); history && lockCount_ == 0) history->BeginNamedStep(text);
}

void CDocument::EndEditStep() {
  if (CVersionManager* history = GetVersionManager(); history && lockCount_ == 0) history->EndStep();
}

int CDocument::UndoRedo(int n) {
  CVersionManager* history = GetVersionManager();
  return history ? history->UndoRedo(n) : 0;
}

void CDocument::CloseAutomaticStep() {
  if (CVersionManager* history = GetVersionManager()) history->CloseAutomaticStep();
}

uint32_t CDocument::GetUndoCount() const {
  CVersionManager* history = GetVersionManager();
  return history ? history->GetUndoCount() : 0;
}

uint32_t CDocument::GetRedoCount() const {
  CVersionManager* history = GetVersionManager();
  return history ? history->GetRedoCount() : 0;
}

bool CDocument::IsEditRecordingOn() const {
  CVersionManager* history = GetVersionManager();
  return history && history->IsRecording();
}

void CDocument::SuspendEditRecording() {
  if (CVersionManager* history = GetVersionManager()) history->SuspendRecording();
}

void CDocument::ResumeEditRecording() {
  if (CVersionManager* history = GetVersionManager()) history->ResumeRecording();
}

void CDocument::SuspendVersionStamping() {
  if (CVersionManager* history = GetVersionManager()) history->SuspendStamping();
}

void CDocument::ResumeVersionStamping() {
  if (CVersionManager* history = GetVersionManager()) history->ResumeStamping();
}

void CDocument::SuspendTypingStep() {
  if (CVersionManager* history = GetVersionManager()) history->BlockTypingSteps();
}

void CDocument::ResumeTypingStep() {
  if (CVersionManager* history = GetVersionManager()) history->UnblockTypingSteps();
}

CVersionEntry* CDocument::SelectVersion(uint32_t entryNumber) {
  CVersionManager* history = GetVersionManager();
  return history ? history->SelectVersion(entryNumber) : nullptr;
}

void CDocument::RestoreVersion(CVersionEntry* entry) {
  if (CVersionManager* history = GetVersionManager()) history->RestoreVersion(entry);
}

void CDocument::FinalReleaseUnrecorded(CPersistentObject& object) {
  if (CVersionManager* history = GetVersionManager())
    history->FinalReleaseWithoutRecording(object);
  else
    object.CallFinalRelease();
}

}  // namespace scx
