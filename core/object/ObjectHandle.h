// The handle of one persistent object: every reference names it. It knows
// the object id and owner, loads the object on first use and keeps the chain
// of the object's versions, choosing the one valid for the selected version.
// It is at the same time a node of its manager's object-id index and an
// element of the manager's list of loaded or pending handles.
#ifndef SCX_CORE_OBJECT_OBJECTHANDLE_H
#define SCX_CORE_OBJECT_OBJECTHANDLE_H

#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectId.h"
#include "core/object/PersistentObject.h"
#include "core/object/SmallObjectPool.h"
#include "core/object/VersionHistory.h"

namespace scx {

class CObjectOwner;
class CObjectStream;
class CStampTable;
struct CRefSink;
struct CRefSource;

class CObjectHandle : public CReferableObject, public CListLink, public CSmallPooled<CSmallObjectPool::Kind::kHandles> {
 public:
  enum Flags : uint16_t {
    kMakingCopy = 0x1,
    kDestroying = 0x2,
    kLoading = 0x4,
    kWriteMark1 = 0x8,
    kWriteMark2 = 0x10,
    kWriteMark3 = 0x20,
    kSideStreamMark = 0x40,
    kNeverWritten = 0x80,
    kDocumentReleasing = 0x100,
    kRed = 0x200,
    kClearingTombstones = 0x400,
    kReplacing = 0x800,
    // Listed in a manager whose handles all go at once: the manager deletes
    // it, not the release of its last version.
    kHeldByManager = 0x1000,
    // Its manager is deleting it: its objects go while every handle stands.
    kReleasedByManager = 0x2000,
  };
  enum class State : uint8_t { kBase, kSingle, kMulti, kPending, kCheckingSingle, kCheckingMulti, kCheckingPending };

  // Stamp values: never loaded, and must be selected again.
  static constexpr uint32_t kNeverLoaded = 1;
  static constexpr uint32_t kReselect = 0;
  // What a missing object counts as in the handle count.
  static constexpr uint32_t kMissingObjectCount = 0x80000000u;

  // No object, no id (the head of an index).
  CObjectHandle();
  // How a new handle takes its first version: joined to the history entry
  // of that number (or the current one), or only made current.
  enum class FirstVersion : uint8_t { kJoinEntry, kCurrentOnly };
  // Made with its object as the first version.
  CObjectHandle(CPersistentObject* object, uint32_t entryNumber, FirstVersion first);
  // Pending: made for an id met in a stream, loaded on first use.
  CObjectHandle(const CObjectId& id, CObjectOwner* owner);
  ~CObjectHandle() override;
  void OnFinalRelease() override;

  int32_t GetClassId() const { return -1; }
  CPersistentObject* GetObject();
  void EnterCheckedState();
  void SetPlainState();

  void Load();
  void LoadWith(CObjectStream& stream);
  void LoadFromStream(CObjectStream& stream);
  void SelectCurrentVersion();
  void SetOwner(CObjectOwner* owner);
  // Takes an owner whose manager already lists the handle (one made for an
  // id read from that manager's stream): the id and the listing stay.
  void BindOwnerInPlace(CObjectOwner* owner);
  // A numbered entry is joined on the given list; the current entry (for
  // kNoEntryNumber) always on its saved list.
  void AttachVersion(CPersistentObject* object, uint32_t entryNumber,
                     CHistoryEntry::List list = CHistoryEntry::List::kSaved);
  void AssignVersion(CPersistentObject* object, uint32_t entryNumber,
                     CHistoryEntry::List list = CHistoryEntry::List::kSaved);
  // Moves every version object into that history (newest first), keeping
  // entry numbers where the objects have them.
  void MoveVersionsTo(CVersionHistory* history);
  void InsertVersion(CPersistentObject* object);
  void RemoveVersion(CPersistentObject* object);
  // Keeps the change for the newer entries too; true when a copy was made.
  bool RecordChange();

  void AddObjectRef() { AddObjectRefs(1); }
  void AddObjectRefs(uint32_t n);
  // False when the stored count did not cover the references released.
  bool ReleaseObjectRef() { return ReleaseObjectRefs(1); }
  bool ReleaseObjectRefs(uint32_t n);
  void DropObjectRef();

  uint16_t GetObjectClassId();
  bool IsSingleVersion() const;
  bool HasSingleLiveVersion() const;
  uint32_t GetOldestVersionNumber() const;
  CPersistentObject* GetNewestVersion() const;
  CPersistentObject* GetOldestVersion() const;
  uint32_t GetDeletionVersionNumber() const;
  CPersistentObject* GetVisibleTarget();
  CPersistentObject* GetActiveTarget();
  void ClearPassFlags() { flags_ &= static_cast<uint16_t>(~(kWriteMark1 | kWriteMark2 | kWriteMark3)); }
  // Writes the version valid for the file; 0 or the write's answer.
  uint16_t WriteCurrentVersion(CObjectStream& stream);

  // The stored form of a reference to a handle (none: the null reference).
  static void WriteRef(const CObjectHandle* handle, CRefSink& sink);
  // False on a short or bad reference; out is none for the null reference.
  static bool ReadRef(CRefSource& source, CObjectHandle*& out);
  // Reads past a stored reference; named tells whether it named an object.
  static bool SkipRef(CRefSource& source, bool& named);
  static size_t RefStreamSize(const CObjectHandle* handle, uint16_t format, const CStampTable* stamps);

  // Makes the object current; the handle count follows its stored count.
  void MakeCurrent(CPersistentObject* object);
  // The selected version number that applies to this handle.
  uint32_t SelectedVersion() const;
  // The owner's version history; none without an owner.
  CVersionHistory* History() const;

  CPersistentObject* Current() const { return current_; }
  const CObjectId& Id() const { return id_; }
  void SetId(const CObjectId& id) { id_ = id; }
  CObjectOwner* Owner() const { return owner_; }
  // Drops the owner without leaving its manager (the manager is going away).
  void ForgetOwner() { owner_ = nullptr; }
  // Every version goes; the handle stays for whoever deletes it.
  void ReleaseVersions();
  uint16_t HandleFlags() const { return flags_; }
  bool HasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
  void SetFlag(uint16_t flag) { flags_ |= flag; }
  void ClearFlag(uint16_t flag) { flags_ &= static_cast<uint16_t>(~flag); }
  State GetState() const { return state_; }
  uint32_t Stamp() const { return stamp_; }
  void SetStamp(uint32_t stamp) { stamp_ = stamp; }

  // The node's colour in the object-id index (flag kRed), and the shared
  // black leaf that ends every branch.
  bool IsRed() const { return HasFlag(kRed); }
  void SetRed(bool red) { red ? SetFlag(kRed) : ClearFlag(kRed); }
  bool IsNil() const;

  // Links in the object-id index; both on the nil node outside a tree.
  CObjectHandle* left;
  CObjectHandle* right;

 private:
  friend CObjectHandle* NilIndexNode();
  struct NilTag {};
  explicit CObjectHandle(NilTag);

  void PlainStateForChain();
  void LoadUsing(CObjectStream* stream);
  void AssignVersionIn(CVersionHistory* history, CPersistentObject* object, uint32_t entryNumber,
                       CHistoryEntry::List list);
  void LeaveOwnerManager();
  static uint16_t ClassIdForRef(const CObjectHandle* handle);
  void MakeCurrentIgnoringLoad(CPersistentObject* object);
  CPersistentObject* ResolveForCount();
  static bool IsSingleVersionChain(const CPersistentObject* object);

  // Pointers first and the narrow fields last: no padding between them, so a
  // handle takes 88 bytes, and the fields the list and index walks read lie
  // close together.
  CPersistentObject* current_ = nullptr;
  CObjectOwner* owner_ = nullptr;
  CObjectId id_;
  uint32_t stamp_ = kNeverLoaded;
  uint16_t flags_ = 0;
  State state_ = State::kBase;
};

// The shared black leaf of every index tree.
CObjectHandle* NilIndexNode();

inline CObjectHandle* CObjRef::Handle() const { return static_cast<CObjectHandle*>(target_); }

}  // namespace scx

#endif
