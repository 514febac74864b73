// An embedded or linked OLE object ('OleO'): the host runs the object; the
// engine keeps it in the content chains. Its storage and record come with
// the embedding; so far it keeps only the link that a DDE marker follows.
#ifndef SCX_LAYOUT_OLEOBJECT_H
#define SCX_LAYOUT_OLEOBJECT_H

#include <cstdint>

#include "layout/frames/FrameContent.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CFoundry;

class COleObject : public CFrameContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 54;
  // The link kind whose loaded object goes with its marker.
  static constexpr uint16_t kLoadedLink = 3;

  // A new OLE object, or none when it cannot be allocated.
  static CObjRef Create() { return CreateHeapObject<COleObject>(); }
  COleObject() = default;
  ~COleObject() override;
  uint16_t GetClassId() const override { return kClassId; }
  int IsOleObject() const override { return 1; }

  // The link target; none without a link. Not stored yet.
  CObjRef GetLinkRef() const { return link_; }
  void SetLink(const CObjRef& target, uint16_t kind);
  uint16_t LinkKind() const { return linkKind_; }
  // The link follows a marker copied into the target foundry: in the same
  // foundry the link moves to it, in another a new OLE object there links
  // to it with the same kind. Answers the object now linked.
  CObjRef Relink(CFoundry& target, CObjectHandle* marker);
  // Uses of the object the host loaded for the link.
  uint32_t LoadedUses() const { return loadedUses_; }
  void HoldLoadedObject() { ++loadedUses_; }
  void ReleaseLoadedObject() {
    if (loadedUses_) --loadedUses_;
  }

  static COleObject* Of(CObjectHandle* handle);

 private:
  CObjRef link_;
  uint16_t linkKind_ = 0;
  uint32_t loadedUses_ = 0;
};

}  // namespace scx

#endif
