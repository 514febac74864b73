// One per foundry: hands out object ids, keeps the object-id index of the
// document's handles and the lists of loaded and pending handles, writes the
// document's objects and loads pending ones.
#ifndef SCX_CORE_OBJECT_OBJECTMANAGER_H
#define SCX_CORE_OBJECT_OBJECTMANAGER_H

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectIdIndex.h"
#include "core/object/ObjectStream.h"

namespace scx {

class CObjectOwner;
class CVersionHistory;

class CObjectManager {
 public:
  // Ten years of 365 days: how far a repeated stamp is moved back.
  static constexpr uint32_t kStampStepBack = 315360000u;

  CObjectManager();
  CObjectManager(const CObjectManager&) = delete;
  CObjectManager& operator=(const CObjectManager&) = delete;
  // DeleteAllHandles, then Destroy.
  ~CObjectManager();

  void Destroy();
  // Every object first, while all handles stand, then every handle: an
  // object may still unpin a handle of this manager listed before its own.
  void DeleteAllHandles();
  // From now until the handles are deleted, none of them goes with its last
  // version: a count read lower than the real uses then frees an object
  // early but never a handle that others still name.
  void HoldHandles();
  // The hold for the manager's whole life, for the handles of a file: its
  // counts may be lower than the uses while the document is read, edited
  // and saved too.
  void HoldHandlesUntilDeleted();
  bool HoldsUntilDeleted() const { return holdsUntilDeleted_; }
  // Deletes the handles the owner owns (objects first, as above); the
  // others stay.
  void DeleteHandlesOwnedBy(const CObjectOwner* owner);

  CObjectId NextObjectId();
  // A stamp that ids of a file being read use: the chain hands it out no
  // more, so that an id made later repeats none of the file's.
  void ReserveStamp(uint32_t stamp);
  const CObjectId& CurrentId() const { return currentId_; }

  void RegisterHandle(CObjectHandle* handle);
  void UnregisterHandle(CObjectHandle* handle);
  void IndexInsert(CObjectHandle* handle);
  void AppendLoaded(CObjectHandle* handle);
  void AppendPending(CObjectHandle* handle);
  void UnlinkHandle(CObjectHandle* handle);

  CObjectHandle* FindHandle(const CObjectId& id);
  CObjectHandle* FindOrCreateHandle(const CObjectId& id, CObjectOwner* owner);
  // A counted reference to the handle of a live object of this manager's
  // own index; the null reference otherwise.
  void GetRefById(const CObjectId& id, CObjRef& out);

  bool ReadState(CRefSource& source);
  void WriteState(CRefSink& sink) const;

  void AttachDocument(const CObjRef& document);
  void ReattachDocument(const CObjRef& document);
  void JoinChain(CObjectManager* first);
  CObjectManager* ChainFirst();

  void ClearWriteMarks();
  void ClearSideStreamMarks();
  void SetVersionOwnerAll(CVersionHistory* history);
  uint16_t CheckAll(std::string* report, IntegrityRepair repair) { return index_.CheckAll(report, repair); }

  uint16_t WriteObjectsOfClass(CObjectStream& stream, uint16_t classId);
  uint16_t WriteObjectsExcept(CObjectStream& stream);
  // `documents`, when given, takes the document handles the walk passes, in
  // its order, so that their records can follow without a second walk.
  uint16_t WriteAllObjects(CObjectStream& stream, std::vector<CObjectHandle*>* documents = nullptr);
  // Those handles that are still documents at the selected version.
  static uint16_t WriteDocuments(CObjectStream& stream, const std::vector<CObjectHandle*>& documents);

  // True when a pending handle was loaded; with none left the document is
  // marked read.
  bool LoadNextPending(CObjectStream& stream);
  void LoadAllPending(CObjectStream& stream);
  // Loads them all once the document can be reached; true when there were any.
  bool LoadAllPendingFor(CObjectStream& stream);

  CObjectIdIndex& Index() { return index_; }
  CObjectHandle* Document() const { return document_; }
  CObjectOwner* Foundry() const { return foundry_; }
  int32_t StampBase() const { return stampBase_; }
  bool HasPending() const { return !pending_.IsEmpty(); }
  CObjectHandle* FirstLoaded() { return loaded_.First(); }
  CObjectHandle* NextLoaded(CObjectHandle* handle) { return loaded_.Next(handle); }

 private:
  // The parent document's manager when this manager's document is a
  // division that takes its data from its owner; none otherwise.
  CObjectManager* DataParentManager();
  uint32_t TakeNewStamp();
  template <typename Keep>
  uint16_t WriteObjectsWhere(CObjectStream& stream, Keep&& keep);
  void SetReadComplete();
  void LoadFirstPending(CObjectStream& stream);

  CObjectId currentId_;
  CObjectIdIndex index_;
  CObjectHandle* document_ = nullptr;  // uncounted: the document owns the manager
  CObjectOwner* foundry_ = nullptr;
  // What the managers of one chain share: its two ends, so that joining
  // and finding the first take no walk, and the stamps it has handed out.
  struct Chain {
    CObjectManager* first = nullptr;
    CObjectManager* last = nullptr;
    std::set<uint32_t> usedStamps;
  };
  // Takes this manager out of its chain; it is then a chain of its own.
  void LeaveChain();
  // The two passes of deleting handles: the handle's objects go (it is
  // moved to released), then every released handle is deleted.
  void ReleaseObjectsOf(CObjectHandle* handle, CLinkedList<CObjectHandle>& released);
  void DeleteReleased(CLinkedList<CObjectHandle>& released);

  CObjectManager* prev_ = nullptr;
  CObjectManager* next_ = nullptr;
  std::shared_ptr<Chain> chain_;
  int32_t stampBase_ = 0;
  CLinkedList<CObjectHandle> loaded_;
  CLinkedList<CObjectHandle> pending_;
  bool holding_ = false;
  bool holdsUntilDeleted_ = false;
  // DeleteAllHandles may run again inside an object's release.
  int deleting_ = 0;
  // Released by a pass inside another: deleted by the outermost pass.
  CLinkedList<CObjectHandle> deferred_;
};

// Loads pending handles of a manager once its document can be reached from
// the root of the division tree, in the current version or an older one.
class CPendingLoadWalker {
 public:
  // Whether the walk loads the next pending handle or all of them.
  enum class Load : uint8_t { kNext, kAll };

  CPendingLoadWalker(CObjectManager& manager, CObjectStream& stream, const CObjRef& document, Load load);
  // Runs the walk; true when it loaded something.
  bool Run();

 private:
  // One step on the document as the current version shows it: 0 once
  // loaded, 1 to try an older version.
  int Step(const CObjRef* document, int phase);
  int VersionWalk(const CObjRef& document, int phase);

  CObjectManager& manager_;
  CObjectStream& stream_;
  const CObjRef& document_;
  Load load_;
  bool answer_ = false;
};

}  // namespace scx

#endif
