// A document or division, as far as its foundry asks: its flags, its place
// in the division tree, its data owner and the binding of its handle to a
// foundry. The document record, its stream and its divisions come later.
#ifndef SCX_DOCUMENT_DOCUMENT_H
#define SCX_DOCUMENT_DOCUMENT_H

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "core/object/ObjRef.h"
#include "core/object/ObjectOwner.h"
#include "core/object/PropertyCarrier.h"
#include "document/VersionManager.h"
#include "storage/DocumentTranslator.h"

namespace scx {

class CFoundry;
class CDocStamp;
class CVersionEntry;
class CVersionManager;
class CDivisionInfo;
class CUIDocData;

class CDocument : public CPropertyCarrier, public CDocumentLink, public CVersionSite {
 public:
  static constexpr uint16_t kClassId = 5;
  // Style removals report no changes while it is clear.
  static constexpr uint32_t kFlagReportChanges = 0x10;
  // The division takes its data from its data owner.
  static constexpr uint32_t kFlagTakesDataFromOwner = 0x800;
  // Set at the end of Init: the document is ready (the same bit as above).
  static constexpr uint32_t kFlagInitialised = 0x10;
  static constexpr uint32_t kFlagChanged = 0x2;
  static constexpr uint32_t kFlagChangedToo = 0x100000;
  static constexpr uint32_t kFlagReaderDone = 0x20000000;
  // Set while the document is being unloaded or destroyed.
  static constexpr uint32_t kFlagUnloaded = 0x1;
  // Divisions to keep through SweepUnmarked.
  static constexpr uint32_t kFlagMarked = 0x400;
  // Taken out of the tree, waiting for its final release.
  static constexpr uint32_t kFlagRemoved = 0x80000;
  // Re-entry guard of loading every object.
  static constexpr uint32_t kFlagLoading = 0x40000000;
  static constexpr uint32_t kFlagRecounting = 0x80000000;
  static constexpr uint32_t kNewDocumentFlags = 0x2000004;

  explicit CDocument(uint32_t flags = 0, const CObjRef& parent = NullObjRef());
  // A counted reference to a new top document (flags 0x2000004), not yet
  // initialised.
  static CObjRef Create();
  // Sets a new document up without a stream: a foundry of its own and a
  // stamp; answers false when the foundry cannot be made.
  bool Init();
  // Lets go of what Init made (the foundry and the stamp) while the
  // document is still alive; the destructor does it when nobody did.
  void ReleaseOwnData();
  ~CDocument() override;
  uint16_t GetClassId() const override { return kClassId; }
  CDocumentLink* AsDocumentLink() override { return this; }

  static CDocument* FromRef(const CObjRef& ref);
  // The document of the foundry that owns the object's handle; none for an
  // object of no document.
  static CDocument* OfObject(const CPersistentObject& object);

  uint32_t GetFlags() const { return flags_; }
  bool IsChanged() const { return (flags_ & (kFlagChanged | kFlagChangedToo)) != 0; }
  // The lock count: while above 0 (and the document is initialised) the
  // API blocks the operations its tables mark.
  uint16_t LockCount() const { return lockCount_; }
  // Also the history's calls while an older stored state shows.
  void RaiseLock() override {
    if (lockCount_ < UINT16_MAX) ++lockCount_;
  }
  void LowerLock() override {
    if (lockCount_) --lockCount_;
  }
  // Locked for the engine: the data owner is initialised and its lock count
  // is not 0.
  bool IsLockedForEngine();
  uint16_t LiveUpdateWord() const { return liveUpdate_; }
  uint32_t Property49() const { return property49_; }
  void SetProperty49(uint32_t value) { property49_ = value; }
  CDocStamp* GetStamp() const;
  // The document's user-interface record, made by Init; none before. API
  // objects receive it as a 32-bit handle (0 without a record).
  CUIDocData* GetUIDocData() const { return uiDocData_.get(); }
  uint32_t UIDocDataHandle() const { return uiDocDataHandle_; }
  const CObjRef& DivOptsRef() const { return divOpts_; }
  const CObjRef& DivisionInfoRef() const { return divisionInfo_; }
  CDivisionInfo* GetDivisionInfo() const;
  // Where endnotes go, from the division info's kind: 194 at the division,
  // 195 at the division group, 196 at the document, else 0. This follows
  // the kind, not the footnote options.
  uint16_t GetEndnotePlacement() const;
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }

  // The foundry of this document (each division has its own).
  CFoundry* GetFoundry() const { return foundry_; }
  void SetFoundry(CFoundry* foundry) { foundry_ = foundry; }
  CDocument* GetParentDocument() const;
  // The document that keeps this division's data: up the tree while flag
  // 0x800 is set; this document when it keeps its own.
  CDocument* GetDataOwner();
  // The top of the division tree.
  CDocument* GetRootDocument();
  // Binds this document's handle to the foundry that owns it.
  void SetOwnerFoundry(CObjectOwner* foundry);
  // Moves the document's list holder into the foundry.
  void SetHolderOwner(CObjectOwner* foundry);
  const CPinnedObjRef& ListHolder() const { return listHolder_; }

  // The edit history of this document's foundry; none without one. The
  // forwarding below does nothing without it, and its questions answer 0.
  CVersionManager* GetVersionManager() const;
  // Edit steps are not opened or closed while the document is locked.
  void BeginEditStep(uint16_t code, bool merge = false);
  void BeginNamedEditStep(const char* text);
  void EndEditStep();
  int UndoRedo(int n);
  void CloseAutomaticStep();
  uint32_t GetUndoCount() const;
  uint32_t GetRedoCount() const;
  bool IsEditRecordingOn() const;
  void SuspendEditRecording();
  void ResumeEditRecording();
  void SuspendVersionStamping();
  void ResumeVersionStamping();
  void SuspendTypingStep();
  void ResumeTypingStep();
  CVersionEntry* SelectVersion(uint32_t entryNumber);
  void RestoreVersion(CVersionEntry* entry);
  void FinalReleaseUnrecorded(CPersistentObject& object);

  // --- The file reader, storage events, release and maintenance walks
  // (DocumentLoading.cpp) ---
  // The reader that loads this document's objects on demand; the document
  // does not own it (the side-stream reader, when it is the same, is owned).
  void SetReader(CDocumentTranslator* reader);
  CDocumentTranslator* GetReader() const { return reader_; }
  // The reader kept for side streams; the document that keeps its own data
  // owns it, its divisions share it.
  void SetSideStreamReader(std::unique_ptr<CDocumentTranslator> reader);
  CDocumentTranslator* GetSideStreamReader() { return sideStreamReader_; }
  // Answers whether anything was loaded.
  bool LoadAllObjects(bool again);
  bool FinishReading();
  void LoadAllBeforeEdit() override;
  void ReleaseReader(bool load, bool finish);
  int ReloadFromReader(intptr_t a, intptr_t b);
  bool ReadsFromTemporaryCopy() const;
  void NotifyReader();
  void GiveBackToReader();
  int OnStorageEvent(int event) override;
  // Only for a division taken out of the tree (0x80000): no copy is made;
  // its stored count is kept for its final release. Answers 1, else 0.
  int SaveVersionCopy() override;
  // Lets go of the reader, the records and the foundry's parts while the
  // document object stays (0x1 meanwhile).
  void Unload();
  // The document's own references, its foundry's holders and its list holder.
  void CountReferences(CRecountWorkList& work) override;
  void PurgeUnused(bool all, bool skip);
  void SweepUnmarked();
  void MarkVersionSelection();
  // Bit 0x2: the recount found something; 0x1: an integrity check did.
  uint16_t CheckReferences(std::string* report, IntegrityRepair repair);
  uint32_t SavedStoredCount() const { return savedCount_; }

  // CVersionSite: what the edit history asks of its document.
  void NotifyStepOpened() override;
  void OfferDeselectAll() override;
  void OfferPositionNotice() override;
  void ClearStackCache() override;
  void SendToEngine(uint16_t operation, uint32_t value) override;
  void MarkVersionSelection(CVersionManager& first) override;
  void NoteChange(uint32_t change) override;
  void PurgeUnused() override;
  const char* UserName() override;
  const char* UserInitials() override;

  const CObjRef& GetParentDocumentRef() override { return parent_; }
  bool TakesDataFromOwner() override { return HasFlag(kFlagTakesDataFromOwner); }
  const CObjRef& GetDataOwnerRef() override;
  bool IsFirstChild() override { return true; }
  void MarkReadComplete() override {}
  bool IsUnloadedInPlace() override { return false; }
  void OnCheckedAccess() override {}

 private:
  // Whether the edit history is being torn down.
  bool Closing() const;
  // The loading part of the destructor.
  void ReleaseLoading();
  // Becomes the history's site when this document keeps its own history.
  void AttachToHistory();
  void DetachFromHistory();
  void ShareSideStreamReader(CDocumentTranslator* reader);
  void WriteSideStreamsToReader();

  uint32_t flags_;
  CObjRef parent_;
  CPinnedObjRef listHolder_;
  CFoundry* foundry_ = nullptr;
  std::unique_ptr<CFoundry> ownFoundry_;
  CObjRef stamp_;
  std::unique_ptr<CUIDocData> uiDocData_;
  uint32_t uiDocDataHandle_ = 0;
  CObjRef divOpts_;
  CObjRef divisionInfo_;
  uint16_t lockCount_ = 0;
  uint16_t liveUpdate_ = 0;
  uint32_t property49_ = 0;
  CDocumentTranslator* reader_ = nullptr;
  CDocumentTranslator* sideStreamReader_ = nullptr;
  std::unique_ptr<CDocumentTranslator> ownedSideStreamReader_;
  uint32_t savedCount_ = 0;
};

}  // namespace scx

#endif
