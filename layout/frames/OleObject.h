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
  // Whatever the frame, an OLE object is 216 pt square.
  static constexpr int32_t kNaturalSide = 216 * 65536;
  static constexpr char kItemPrefix[] = "Ole";

  // A new OLE object, or none when it cannot be allocated.
  static CObjRef Create() { return CreateHeapObject<COleObject>(); }
  COleObject() = default;
  ~COleObject() override;
  uint16_t GetClassId() const override { return kClassId; }
  int IsOleObject() const override { return 1; }

  // Without its storage item the object is unavailable: shown at its
  // natural size, computing nothing.
  bool IsAvailable() const { return false; }
  uint16_t GetFrameContentKind() const override { return 4; }
  uint16_t GetItemFlag(uint16_t& flag) const override {
    flag = 0;
    return 1;
  }
  uint16_t ComputeScaledSize(const ScaleRequest& request, ScaledSize& out) override {
    return IsAvailable() ? CFrameContent::ComputeScaledSize(request, out) : 0;
  }
  uint16_t SaveToStorage(CObjectFile& file, CStorage& storage, uint16_t mode, uint16_t flag) override;
  uint16_t CommitStorageItems(CStorage&) override { return 0; }
  void OnWriteEnded() override {
    if (IsAvailable()) DetachData();
  }
  void OnWriteCommitted(uint32_t, uint16_t, uint16_t) override {}
  uint16_t DetachData() override { return 0; }
  int32_t GetDisplayWidth() override { return kNaturalSide; }
  int32_t GetDisplayHeight() override { return kNaturalSide; }
  int32_t GetScaledWidth(CBaseLayout* layout) override {
    return IsAvailable() ? CFrameContent::GetScaledWidth(layout) : kNaturalSide;
  }
  int32_t GetScaledHeight(CBaseLayout* layout) override {
    return IsAvailable() ? CFrameContent::GetScaledHeight(layout) : kNaturalSide;
  }
  int32_t GetNaturalWidth() override { return kNaturalSide; }
  int32_t GetNaturalHeight() override { return kNaturalSide; }
  // The item's names: "Ole" and the object id.
  std::string MakeItemName(bool temporary) const { return MakeStorageName(kItemPrefix, nullptr, temporary); }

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
