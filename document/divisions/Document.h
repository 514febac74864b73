// A document or division: one node of the division tree, each with its own
// foundry, division info and options, and (unless it takes them from its
// data owner) its document data, settings and history. The top document is
// the unit the document file writes and reads ('Doc ').
#ifndef SCX_DOCUMENT_DOCUMENT_H
#define SCX_DOCUMENT_DOCUMENT_H

#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/object/ObjRef.h"
#include "core/object/ObjectOwner.h"
#include "core/object/ObjectStream.h"
#include "core/object/PropertyCarrier.h"
#include "core/strings/AtomString.h"
#include "document/history/VersionManager.h"
#include "document/info/SortOptions.h"
#include "layout/LineNumberOptions.h"
#include "layout/lists/ListCursor.h"
#include "storage/DocumentTranslator.h"
#include "storage/StoredDocument.h"

namespace scx {

class CContext;
class CFoundry;
class CDocStamp;
class CDocumentData;
class CDocumentSettings;
class CDivisionTreeNode;
class CNameList;
class CObjectFile;
class CUIDocData;
class CVersionEntry;
class CVersionManager;
class CDivisionInfo;
class CDivOpts;
class CDocControl;
class CDocInfo;
class CDocOptions;
class CEditor;
class CListIterator;
struct CReadContext;

class CDocument : public CPropertyCarrier, public CDocumentLink, public CVersionSite, public CStoredDocument {
 public:
  static constexpr uint16_t kClassId = 5;
  static constexpr uint32_t kTag = RecordTag("Doc ");
  // Style removals report no changes while it is clear.
  static constexpr uint32_t kFlagReportChanges = 0x10;
  // The division takes its data from its data owner.
  static constexpr uint32_t kFlagTakesDataFromOwner = 0x800;
  // Set at the end of Init: the document is ready (the same bit as above).
  static constexpr uint32_t kFlagInitialised = 0x10;
  static constexpr uint32_t kFlagUnloaded = 0x1;
  static constexpr uint32_t kFlagChanged = 0x2;
  static constexpr uint32_t kFlagChangedToo = 0x100000;
  static constexpr uint32_t kFlagRemoved = 0x80000;
  // Divisions to keep through SweepUnmarked.
  static constexpr uint32_t kFlagMarked = 0x400;
  // Re-entry guard of loading every object.
  static constexpr uint32_t kFlagLoading = 0x40000000;
  static constexpr uint32_t kFlagRecounting = 0x80000000;
  static constexpr uint32_t kFlagOpenProtected = 0x10000000;
  static constexpr uint32_t kFlagReaderDone = 0x20000000;
  // The current editor went into the editor list once.
  static constexpr uint32_t kFlagEditorRegistered = 0x100;
  static constexpr uint32_t kFlagRevisionMarking = 0x200;
  static constexpr uint32_t kFlagEdited = 0x4000;
  static constexpr uint32_t kFlagFrozen = 0x40;
  static constexpr uint32_t kNewDocumentFlags = 0x2000004;
  // Only these document flags are stored.
  static constexpr uint32_t kStoredFlags = 0x16000E0C;

  // Base flags.
  static constexpr uint16_t kBaseChildrenApart = 0x1;
  static constexpr uint16_t kBaseDeferred = 0x2;
  static constexpr uint16_t kBaseUnloadedInPlace = 0x4;

  // Longest text the default division name may take.
  static constexpr size_t kMaxDivisionName = 255;

  // A new document with its tree node; a division (flag 0x800 given) can be
  // given its parent here.
  explicit CDocument(uint32_t flags = 0, const CObjRef& parent = NullObjRef());
  // Reads the 'Doc ' record: the base section and flags, then Init with the
  // stream.
  CDocument(CObjectStream& stream, CObjectHandle& handle);
  // A counted reference to a new top document (flags 0x2000004), not yet
  // initialised.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  // The open-time check's view of a 'DocD' record the file has just read.
  static std::unique_ptr<CProtectionData> ReadProtectionData(CObjectFile& file);
  // Sets a new document up without a stream: a foundry of its own, its
  // small records and, for a top document, its first division. False when
  // the foundry cannot be made.
  bool Init();
  // Lets go of what Init made (the divisions, the foundry and the records)
  // while the document is still alive; the destructor does it when nobody
  // did.
  void ReleaseOwnData();
  ~CDocument() override;
  uint16_t GetClassId() const override { return kClassId; }
  CDocumentLink* AsDocumentLink() override { return this; }
  // The document answers for its foundry: a division's objects take their
  // ids from its parent's manager through it.
  CObjectOwner* AsObjectOwner() override;
  // Through the persistent interface a document that keeps its own data
  // writes nothing: the document file writes it as the root (WriteAsRoot).
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  // The document data, the history's sections, then the 'Doc ' record.
  uint16_t WriteDocument(CObjectStream& stream, bool beginRecord, bool forced);
  uint16_t WriteAsRoot(CObjectStream& stream) override;
  void OnLinked() override;

  // The API object of this document: a division's for a division that takes
  // its data from its owner, else a document's; none when it cannot be
  // made. The API layer installs the maker at start-up.
  CContext* CreateApiContext();
  using ApiContextMaker = CContext* (*)(CDocument& document);
  static void SetApiContextMaker(ApiContextMaker maker);

  static CDocument* FromRef(const CObjRef& ref);
  static CDocument* FromHandle(CObjectHandle* handle);
  // The document of the foundry that owns the object's handle; none for an
  // object of no document.
  static CDocument* OfObject(const CPersistentObject& object);

  uint32_t GetFlags() const { return flags_; }
  bool IsChanged() const { return (flags_ & (kFlagChanged | kFlagChangedToo)) != 0; }
  uint16_t GetBaseFlags() const { return baseFlags_; }
  bool HasBaseFlag(uint16_t flag) const { return (baseFlags_ & flag) != 0; }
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
  // The layout-tracking switch: nothing in the engine sets it; tests of
  // the tracked invalidation path do.
  void SetLiveUpdateWordForTesting(uint16_t word) { liveUpdate_ = word; }
  // Layouts waiting for a composer. Nothing adds to the list, so these
  // only keep their place for the invalidation that prunes it.
  void RemoveFromReflowList(CObjectHandle*) {}
  void PruneReflowList(CObjectHandle*) {}
  uint16_t ReservedValue() const { return reserved_; }
  uint32_t Property49() const { return property49_; }
  void SetProperty49(uint32_t value) { property49_ = value; }
  CDocStamp* GetStamp() const;
  const CObjRef& DivOptsRef() const { return divOpts_; }
  const CObjRef& DivisionInfoRef() const { return divisionInfo_; }
  const CObjRef& FootnoteOptionsRef() const { return footnoteOptions_; }
  const CObjRef& DocumentDataRef() const { return documentData_; }
  CDivisionInfo* GetDivisionInfo() const;
  CDocumentData* GetOwnDocumentData() const;
  // Its own control record asks for protection at open (a division never does).
  bool IsOpenProtected() const;
  // Up the tree to the data owner's document data; none when not loaded.
  CDocumentData* GetDocumentData();
  const CObjRef& GetFootnoteOptionsRef();
  CDocumentSettings* GetSettings() const { return settings_.get(); }
  SortOptions* GetSortOptions() const { return sortOptions_.get(); }
  CLineNumberOptions* GetLineNumberOptions() const { return lineNumbers_.get(); }
  // The document's user-interface record, made by Init; none before. API
  // objects receive it as a 32-bit handle (0 without a record).
  CUIDocData* GetUIDocData() const { return uiDocData_.get(); }
  uint32_t UIDocDataHandle() const { return uiDocDataHandle_; }
  CNameList* GetNameList() const { return nameList_.get(); }
  // Where endnotes go, from the division info's kind: 194 at the division,
  // 195 at the division group, 196 at the document, else 0. This follows
  // the kind, not the footnote options.
  uint16_t GetEndnotePlacement() const;
  void SetFlags(uint32_t flags) { flags_ = flags; }
  bool HasFlag(uint32_t flag) const { return (flags_ & flag) != 0; }
  uint32_t ChangeCounter() const { return changeCounter_; }

  // The document name: the current editor's name and the time in seconds;
  // names made within one second take "-2", "-3", ... after the first.
  void AssignUniqueName();
  std::string GetDocumentName() const;
  // A copy of this document and its subtree, standalone (no target) or in
  // the target foundry as a division taking data from its owner.
  CObjRef Clone(CFoundry* target, const CObjRef& parent, bool flag);
  // Takes the other document's styles, bullet schemes and outline
  // sequences into this foundry (namesakes refreshed); a page layout here
  // takes this foundry's page style named like the other's. 0 without
  // another document, else 1.
  uint16_t CopyStylesFrom(CDocument* other);

  // The foundry of this document (each division has its own).
  CFoundry* GetFoundry() const { return foundry_; }
  void SetFoundry(CFoundry* foundry) { foundry_ = foundry; }
  CDivisionTreeNode* GetTreeNode() const;
  const CPinnedObjRef& TreeNodeRef() const { return node_; }
  CDocument* GetParentDocument() const;
  // The document that keeps this division's data: up the tree while flag
  // 0x800 is set; this document when it keeps its own.
  CDocument* GetDataOwner();
  // The top of the division tree.
  CDocument* GetRootDocument();
  // Binds this document's handle and its node's handle to the foundry.
  void SetOwnerFoundry(CObjectOwner* foundry);
  // Moves the document's list holder into the foundry.
  void SetHolderOwner(CObjectOwner* foundry);
  // The main list cursor's hint chain, stored with the document.
  const CPinnedObjRef& ListHolder() const { return listHolder_; }
  // The main cursor's iterator names its chain after a reset or an append.
  void SetListHolder(CObjectHandle* holder);
  void SetChildrenApart(bool on);
  void SetDeferFlag(bool on);

  // --- Division tree ---
  uint16_t CountChildren() const;
  CDocument* FirstChild() const;
  CDocument* LastChild() const;
  CDocument* NextSibling() const;
  CDocument* PreviousSibling() const;
  void InsertFirstChild(CDocument* child);
  void InsertLastChild(CDocument* child);
  // Before (after) the reference; first (last) when the reference is
  // missing or has no previous (next) sibling.
  void InsertChildBefore(CDocument* child, CDocument* ref);
  void InsertChildAfter(CDocument* child, CDocument* ref);
  void RemoveChild(CDocument* child);
  // By tree name (or the text form of the object id), the whole name
  // compared; depth first with descend.
  CDocument* FindDivisionByName(const char* name, bool descend);
  CDocument* FindFirstGroupDivision();
  CDocument* FindLastGroupDivision();
  CDocument* FindNextGroupDivision();
  CDocument* FindPreviousGroupDivision();
  CDocument* FindNextUnmarkedGroupDivision();
  CDocument* GetNextGroupSibling();
  CDocument* FindPreviousGroupSibling();
  CDocument* GetLastGroupSibling();
  CDocument* FindFirstFlowDivision();
  CDocument* FindLastFlowDivision();
  CDocument* FindNextFlowDivision();
  CDocument* FindPreviousFlowDivision();
  bool IsAncestorOf(const CDocument* document) const;
  // A new division taking data from this document, made in this foundry,
  // inserted last (or beside the named neighbour) and initialised; none when
  // it cannot be made.
  CDocument* CreateDivision(const char* name, const char* kind);
  // The default name and kind of a first division; empty without one.
  static std::string GetDefaultDivisionName();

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
  void SuspendEditRecording() override;
  void ResumeEditRecording() override;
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
  void SetSideStreamReader(std::unique_ptr<CDocumentTranslator> reader) override;
  bool CanKeepObjectReader(const CDocumentTranslator& reader) const override;
  void KeepObjectReader(std::unique_ptr<CDocumentTranslator> reader) override;
  CDocumentTranslator* GetSideStreamReader() override { return sideStreamReader_; }
  // For the division walk (DivisionWalk.h) alone: a walk of a marking kind
  // enters a document that no walk of its kind is inside.
  bool EnterWalk(uint16_t kind) {
    if (walking_ & kind) return false;
    walking_ |= kind;
    return true;
  }
  void LeaveWalk(uint16_t kind) { walking_ &= static_cast<uint16_t>(~kind); }
  bool InWalk(uint16_t kind) const { return (walking_ & kind) != 0; }
  // Answers whether anything was loaded.
  bool LoadAllObjects(bool again);
  bool FinishReading();
  void LoadAllBeforeEdit() override;
  void ReleaseReader(bool load, bool finish) override;
  int ReloadFromReader(intptr_t a, intptr_t b);
  bool ReadsFromTemporaryCopy() const;
  // Whether the file the reader has open was stored compressed; false
  // without a reader.
  bool GetReaderHeaderFlag() const;
  void NotifyReader();
  void GiveBackToReader();
  int OnStorageEvent(int event) override;
  // Only for a division taken out of the tree (0x80000): no copy is made;
  // its stored count is kept for its final release. Answers 1, else 0.
  int SaveVersionCopy() override;
  // With a kept stored count the document stays unloaded behind a
  // tombstone, for the older states that still name it; else it goes.
  void OnFinalRelease() override;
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
  // --- Document data and editors, through the data owner ---
  CDocOptions* GetDocOptions();
  CDocInfo* GetDocInfo();
  CDocControl* GetDocControl();
  CDivOpts* GetDivOpts() const;
  CEditor* GetCurrentEditor();
  // The first editor of the list.
  CEditor* GetEditorList();
  // The editor of the id, else the catch-all editor.
  CEditor* GetEditorById(uint16_t id);
  CEditor* FindEditorByName(const char* text);
  // Found by name, or made with the next free id and put first.
  CEditor* AddEditor(const char* name, const char* initials);
  CEditor* AddEditorCopy(const CEditor& editor);
  // The first time for a document, puts the current editor into the list
  // when its id is not there (flag 0x100); answers its id.
  uint16_t RegisterCurrentEditor();
  // 0 for a missing name, the catch-all editor or an editor in use.
  int RemoveEditor(const char* name);
  bool IsEditorInUse(const char* name);
  // Whether a record or layout of this document's foundry, or of a direct
  // child division that is not kept apart, carries the named editor's id;
  // false for an unknown editor.
  bool HasEditorText(const char* name);
  // Shows field codes (or results) in this document and every division
  // below that keeps its own options.
  void SetFieldOption(bool on);
  // Hides or shows the click-here prompts of this document and every
  // division below; true when a block was found.
  bool SetPromptsHidden(bool hide);
  // Whether a section of some group division of the tree is an index
  // section.
  bool HasIndexSection();

  // --- List cursors (kept by the top document) and change marks ---
  // Kind 1 answers the top document's one when there is one; else a new
  // cursor, with an entry in every division.
  CListCursor* GetListCursor(uint16_t kind, uint16_t step) { return FindOrMakeListCursor(kind, step, true); }
  // The same; a new cursor gives the divisions entries only when asked (a
  // document being read has not loaded its divisions yet).
  CListCursor* FindOrMakeListCursor(uint16_t kind, uint16_t step, bool registerDivisions);
  CListCursor* GetMainListCursor();
  // This division's iterator for the main cursor.
  CListIterator* GetDivisionCursorEntry();
  // The main cursor stays.
  void RemoveListCursor(CListCursor* cursor);
  // Every cursor of the top document takes the mode; answers the last.
  CListCursor* ResetListCursors(bool on);
  void RegisterCursorWithDivisions(const CListCursor* cursor);
  // The top document's list cursors (others keep none).
  const std::vector<CObjRef>& ListCursors() const { return listCursors_; }
  void UnregisterCursorFromDivisions(const CListCursor* cursor);
  // Gives this division an entry for every cursor of its top document.
  void RegisterDivisionWithCursors();
  // Depth first from here, adds the entry counts of the divisions before
  // the division; true when the division was reached.
  bool SumListEntriesBefore(const CDocument* division, const CListCursor* cursor, uint32_t& total);
  // The first list position of the division (1 when it is not below).
  uint32_t GetListStartOfDivision(const CDocument* division, const CListCursor* cursor);
  // Whether this division's info and, below it, every division's info are
  // simple (CDivisionInfo::IsSimple).
  bool IsSimpleTree();
  // This division and all below: at least 1 for each flow division.
  uint32_t CountListEntries(const CListCursor* cursor, uint16_t mode);
  CDocument* FindDivisionByListPosition(const CListCursor* cursor, uint32_t n, uint16_t mode);
  void SetCursorEntryMode(uint16_t mode);
  // Every iterator of this division and of the group divisions below it
  // drops the child hints naming the layout.
  void RemoveLayoutFromCursors(const CObjectHandle* layout);
  // The words and characters of this division and all below it; a division
  // without the flow flag adds nothing for itself or anything below.
  void CountWordsAndCharacters(uint32_t& words, uint32_t& characters);
  // Marks this document and its ancestors changed, for every kind but 0x8
  // and 0x10 alone.
  void RecordChange(uint16_t kind);
  // Objects an API object hands over (selections), waiting for the object
  // they name to take them, oldest first.
  void QueuePendingObject(const CObjRef& object);
  // The oldest waiting object; the null reference when none waits.
  const CObjRef& FirstPendingObject() const;
  void DequeuePendingObject();
  // Whether the highest document reachable through loaded parents is
  // initialised; nothing changes.
  bool MarkPendingUpdate(uint16_t kind);
  bool NoteChange(uint16_t kind, bool record);
  // Flag 0x400 on this document and its ancestors.
  void SetMarkFlagUpward(bool on);
  void ClearChangedFlags(bool deep);

  // --- Division editing ---
  // Beside the named division (searched below this one), or first or last.
  void InsertDivision(CDocument* division, const char* neighbourName, bool before);
  // Clears the division's removed flag; this document loses its group flag
  // and page layout and has divisions.
  void InsertDivisionAt(CDocument* division, CDocument* neighbour, bool before);
  // Made in this foundry (taking data from its owner) or standalone,
  // inserted, initialised and named; its kind, when none is given, is that
  // of the flow division beside it. None when it cannot be made.
  CObjRef CreateDivision(const char* name, const char* kind, const char* neighbourName, bool before, bool inFoundry);
  // Marks the division removed and detaches it from its parent.
  void RemoveDivision(bool update, CDocument* division, bool collapse);
  // Removes the child; with collapse, a parent left without children goes
  // too, up to one that keeps others. A document left empty becomes a flow
  // and group division again. Answers the children left.
  uint16_t DetachFromParent(bool update, CDocument* child, bool collapse);
  // Moves this division beside the named neighbour in the target, or
  // removes it without a target. False when nothing moved.
  bool MoveDivision(CDocument* target, const char* neighbourName, bool before);
  void CollapseToFirstChild();
  // Folds the group divisions after the first one, up to the last one,
  // into the first. False when the last does not follow the first.
  bool MergeDivisions(const CListCursor* cursor, const char* firstName, const char* lastName);
  // Every note of this document and of every division below it takes its
  // text back from the table that shows it (with 0 every kind, else the
  // endnote kinds), before the tree changes under the tables; whether any
  // list was handled.
  bool UpdateEndnoteManagers(uint16_t value);
  // Empties the table that the keyed object of the named division
  // generates; 0 when the division, object, table or a scope it names is
  // missing (the table is then kept).
  int ClearGeneratedTable(const CListCursor* cursor, const char* divisionName, const char* key, bool keep);

  // CDocumentLink
  const CObjRef& GetParentDocumentRef() override;
  bool TakesDataFromOwner() override { return HasFlag(kFlagTakesDataFromOwner); }
  const CObjRef& GetDataOwnerRef() override;
  bool IsFirstChild() override;
  void MarkReadComplete() override { flags_ |= kFlagReaderDone; }
  bool IsUnloadedInPlace() override { return HasBaseFlag(kBaseUnloadedInPlace); }
  void OnCheckedAccess() override { baseFlags_ |= kBaseDeferred; }

  // CProtectionData
  const Control& GetControl() const override;
  std::string GetAuthor() const override;
  bool FindEditor(const std::string& name, Editor& editor) const override;
  // CStoredDocument
  bool WasReadOpenProtected() const override;
  // A file's root keeps its own data: one whose record says it takes them
  // from an owner has none to take them from.
  bool WasReadWhole() const override {
    return ownFoundry_ != nullptr && (readFlags_ & kFlagTakesDataFromOwner) == 0;
  }
  bool WritesNoPreview() const override { return HasFlag(kNoPreviewFlag); }
  std::string GetKindName() const override;
  bool ClearsListAfterRead() const override;
  void ClearListItems() override;
  std::string GetDescription() const override;
  void FetchCurrentEditor() override;
  void AdoptObjectManager(std::unique_ptr<CObjectManager> manager) override;
  void ForEachEmbeddedStorage(const std::function<bool(CEmbeddedStorage&)>& visit) override;
  void MarkReopenedReadOnly() override;
  void LoadAllObjects(CDocumentTranslator& reader) override;
  void ForgetReader(CDocumentTranslator* reader, CObjectStream* stream) override;

  // Loads every pending object of this document and its divisions from the
  // stream (each in its own foundry).
  void LoadAllFrom(CObjectStream& stream);

 private:
  // Whether the edit history is being torn down.
  bool Closing() const;
  // The loading part of the destructor.
  void ReleaseLoading();
  // Becomes the history's site when this document keeps its own history.
  void AttachToHistory();
  void DetachFromHistory();
  // Sets the reader alone (no children), listed as one of its users.
  void SetReaderOnly(CDocumentTranslator* reader);
  void ShareSideStreamReader(CDocumentTranslator* reader);
  void WriteSideStreamsToReader();
  bool InitParts(CObjectStream* stream);
  void MakeFirstDivision();
  // Before a write: a document that keeps its own data has some.
  void EnsureOwnDocumentData();
  void ReleaseChildren();
  uint16_t WriteRecord(CObjectStream& stream, bool beginRecord);
  uint16_t WriteHistorySections(CObjectStream& stream);
  void LinkChild(CDocument* child, CDocument* previous, CDocument* next);
  bool FindMovePosition(CDocument* target, const char* neighbourName, CDocument*& neighbour, bool& before);
  template <typename Visit>
  void ForEachInTree(Visit&& visit);
  // The document's own part of LoadAllObjects; whether it loaded anything.
  bool LoadOwnObjects(bool again);
  // After a load or finish that read something: the file's storage and the
  // history's read uses go.
  void DoneReading();

  // The base part: the tree node and the base flags.
  CPinnedObjRef node_;
  uint16_t baseFlags_ = 0;
  std::unique_ptr<CDocumentSettings> settings_;
  CObjRef documentData_;
  CObjRef divOpts_;
  CObjRef footnoteOptions_;
  uint16_t reserved_ = 0;
  uint32_t flags_;
  // The flags the record was read with (for the open-time check).
  uint32_t readFlags_ = 0;
  uint16_t lockCount_ = 0;
  CObjRef divisionInfo_;
  uint16_t liveUpdate_ = 0;
  std::unique_ptr<CLineNumberOptions> lineNumbers_;
  uint32_t property49_ = 0;
  std::unique_ptr<CUIDocData> uiDocData_;
  uint32_t uiDocDataHandle_ = 0;
  CDocumentTranslator* reader_ = nullptr;
  CDocumentTranslator* sideStreamReader_ = nullptr;
  std::unique_ptr<CDocumentTranslator> ownedSideStreamReader_;
  // The reader kept only to load objects on first use; it stays until the
  // document goes, since it owns the manager of the objects it read.
  std::unique_ptr<CDocumentTranslator> ownedReader_;
  uint32_t savedCount_ = 0;
  // Managers of readers that went, kept while their objects live.
  std::vector<std::unique_ptr<CObjectManager>> managers_;
  // The stream the document was read from, while it reads its parts.
  CObjectStream* readingStream_ = nullptr;
  CAtomString name_;
  std::unique_ptr<SortOptions> sortOptions_;
  std::unique_ptr<CNameList> nameList_;
  CPinnedObjRef listHolder_;
  CObjRef stamp_;
  uint32_t changeCounter_ = 0;
  CFoundry* foundry_ = nullptr;
  std::unique_ptr<CFoundry> ownFoundry_;
  // The foundry reads into the manager of the reader, which owns it.
  bool streamManager_ = false;
  // Set while the document lets go of its own data or is destroyed: a
  // damaged file's reference to it counted down meanwhile does not release
  // it from inside that release.
  bool releasing_ = false;
  // Kinds of tree walk now inside this document (DivisionWalk.h).
  uint16_t walking_ = 0;
  // Uncounted: the parent link of the node, as a reference.
  CObjRef parentView_;
  // Top document only.
  // Counted references to the CListCursors.
  std::vector<CObjRef> listCursors_;
  std::deque<CObjRef> pendingObjects_;
  mutable Control control_;
};

}  // namespace scx

#endif
