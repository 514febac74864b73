// The API object of a document's edit and version history (API type 494),
// the document object's child 494. Through it a host makes, finds, shows and
// deletes stored versions, reads the undo and redo texts, and selects one
// version as child 492 (by its number) or 493 (the version shown).
#ifndef SCX_APIOBJECTS_DOCUMENT_VERSIONMANAGERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_VERSIONMANAGERCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CStoredVersion;
class CVersionManager;

class CVersionManagerContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeVersionManager;
  static constexpr uint16_t kChildVersionByNumber = 492;
  static constexpr uint16_t kChildCurrentVersion = 493;

  // The history belongs to the document, which the reference keeps while
  // this object or a version object made by it lives.
  explicit CVersionManagerContext(CVersionManager* history, const CObjRef& document = CObjRef())
      : document_(document), history_(history) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  // Moving the history deselects everything on the stack, this object too
  // while it runs: it then goes once its request is answered.
  void OnDeselected(CCommandStack& stack, CRequest& request) override;

  CVersionManager* History() const { return history_; }

 private:
  RequestStatus Run(uint16_t operation, CRequest& request);
  RequestStatus NewVersion(CRequest& request);
  RequestStatus DeleteVersion(CRequest& request);
  RequestStatus Describe(CRequest& request);
  RequestStatus GoTo(CStoredVersion* version);
  RequestStatus GetProperty(CRequest& request);
  RequestStatus SetProperty(CRequest& request);
  // The oldest, the latest, and the present versions next to the one shown.
  CStoredVersion* Oldest() const;
  CStoredVersion* Latest() const;
  CStoredVersion* Neighbour(bool newer) const;

  CObjRef document_;
  CVersionManager* history_;
  bool running_ = false;
  bool deselectedWhileRunning_ = false;
};

}  // namespace scx

#endif
