// Root of every stored class: class id, place in the version history,
// stored count, and the handle through which all references reach it.
#ifndef SCX_CORE_OBJECT_PERSISTENTOBJECT_H
#define SCX_CORE_OBJECT_PERSISTENTOBJECT_H

#include <cstdint>
#include <string>

#include "core/object/ObjRef.h"
#include "core/object/SmallObjectPool.h"
#include "core/object/TypedObject.h"
#include "core/object/VersionHistory.h"

namespace scx {

class CDocumentLink;
class CObjectOwner;
class CObjectStream;
class CObjectHandle;
class CPiecePool;
class CRecountWorkList;
struct CRecountPass;
enum class WriteForm : uint8_t;

constexpr uint16_t kDocumentClassId = 5;
// What a handle without an object, or a tombstone with no live older
// version, answers for its class.
constexpr uint16_t kNoClassId = 0xFFFF;
constexpr uint16_t kTombstoneClassId = 119;

// Whether the integrity check mends what it can or only reports.
enum class IntegrityRepair : uint8_t { kReportOnly, kRepair };

// Answer bits of the reference recount and the integrity check.
enum RecountBits : uint16_t {
  kRecountProblem = 0x1,       // cannot repair, or an object could not be loaded
  kRecountUnreachable = 0x4,   // nothing references the object
  kRecountCountDiffers = 0x8,  // stored count differs from the references found
  kRecountLiveTombstone = 0x10,
};

class CPersistentObject : public CTypedObject, public CSmallPooled<CSmallObjectPool::Kind::kObjects> {
 public:
  struct TombstoneTag {};
  struct VersionCopyTag {};

  // A new object: count 1 (the creator's), the base entry, and a new handle
  // holding it as its single version.
  explicit CPersistentObject(uint32_t entryNumber = kNoEntryNumber);
  // Read from a stream: the handle, stored count and entry come from the
  // record header. Counts the handle up; whoever reads the object gives that
  // count back once it is constructed.
  CPersistentObject(CObjectHandle* handle, uint32_t storedCount, CHistoryEntry* entry);
  // Stands in for a dropped object: same count and handle, no entry, no links.
  CPersistentObject(TombstoneTag, CPersistentObject& replaced);
  // Keeps the old state of an object for the edit history.
  CPersistentObject(VersionCopyTag, CPersistentObject& original, uint32_t entryNumber = kNoEntryNumber);

  // Virtual operations in their fixed order.
  ~CPersistentObject() override;
  // The counted default, marking the object as going first.
  void OnFinalRelease() override;
  // (GetClassId: per class.)
  virtual uint16_t Write(CObjectStream& stream, WriteForm form);
  virtual int SaveVersionCopy();
  virtual bool IsTombstone() const;
  virtual int OnStorageEvent(int event);
  virtual int CheckIntegrity(std::string* report, IntegrityRepair repair);
  virtual void CountReferences(CRecountWorkList& work);
  virtual bool IsLayout() const;
  virtual bool IsContent() const;
  // A document answers itself as what the object layer asks of documents,
  // a foundry object itself as the owner of handles; none for the rest.
  virtual CDocumentLink* AsDocumentLink();
  virtual CObjectOwner* AsObjectOwner();

  // Every change of a stored field is preceded by this call.
  void BeforeModify();
  void ReorderVersion();
  const CObjRef& GetDocument() const;
  const CObjRef& GetRootDocument() const;
  CPiecePool* GetPiecePool() const;
  void BeginTypingStep();
  void MakeTombstone(uint32_t entryNumber);
  // An object already going is not released again: a damaged file's
  // reference counted down during its destruction would free it twice.
  void CallFinalRelease() {
    if (!going_) OnFinalRelease();
  }
  uint32_t GetStoredVersion() const;
  static void CountReference(const CObjRef& ref, CRecountWorkList& work, uint32_t n = 1);
  // Persistent objects destroyed so far, process-wide: a walk that releases
  // objects tells by it whether a release took others with it.
  static uint64_t DestroyedCount();
  uint16_t ReconcileRefCount(CRecountPass& pass);

  CObjectHandle* Handle() const;
  int32_t StoredCount() const { return static_cast<int32_t>(RefCount()); }
  CHistoryEntry* Entry() const { return entry_; }
  uint32_t EntryNumber() const { return entry_->number; }
  const CHistoryState& HistoryState() const { return *entry_->state; }
  CPersistentObject* OlderVersion() const { return older_; }
  CPersistentObject* NewerVersion() const { return newer_; }
  uint32_t SavedCount() const { return savedCount_; }
  void SetSavedCount(uint32_t count) { savedCount_ = count; }

  // Entry lists; used by the handle and the history.
  void JoinEntry(CHistoryEntry* entry, CHistoryEntry::List list);
  void LeaveEntry();
  // The next object on the same list of the same entry.
  CPersistentObject* NextInEntry() const { return nextInEntry_; }

 private:
  friend class CObjectHandle;
  // SaveVersionCopy under the handle's making-copy flag, so that the copy's
  // own changes make no further copy.
  void SaveMarkedVersionCopy();
  void UnlinkVersion();
  void LinkVersionBetween(CPersistentObject* older, CPersistentObject* newer);

  CHistoryEntry* entry_;
  CPersistentObject* older_ = nullptr;
  CPersistentObject* newer_ = nullptr;
  CPersistentObject* prevInEntry_ = nullptr;
  CPersistentObject* nextInEntry_ = nullptr;
  uint32_t savedCount_ = 0;
  CHistoryEntry::List list_ = CHistoryEntry::List::kNone;
  // Set once its final release destroys it.
  bool going_ = false;
};

// The document behind an object; none for no object or one that is no document.
inline CDocumentLink* DocumentLinkOf(CPersistentObject* object) { return object ? object->AsDocumentLink() : nullptr; }

// The tombstone class belongs to the text store, above this layer, which
// installs its makers at start-up (before any object is dropped).
struct TombstoneFactory {
  CPersistentObject* (*replacing)(CPersistentObject& replaced) = nullptr;
  CPersistentObject* (*versionOf)(CPersistentObject& object, uint32_t entryNumber) = nullptr;
};
void SetTombstoneFactory(const TombstoneFactory& factory);

// Makes the tombstone that takes a dropped object's place.
CPersistentObject* NewTombstoneFor(CPersistentObject& replaced);
// Makes a tombstone as a version of the object for that entry number (the
// handle carries its replacing flag meanwhile).
CPersistentObject* NewTombstoneVersionOf(CPersistentObject& object, uint32_t entryNumber);

}  // namespace scx

#endif
