// An embedded or linked OLE object ('OleO'): the host runs the object; the
// engine keeps its storage item (a sub-storage holding the object's own
// data) reachable through reading, copying and saving, the clipboard format
// of its picture, an optional link to another object, and two flag words.
#ifndef SCX_LAYOUT_OLEOBJECT_H
#define SCX_LAYOUT_OLEOBJECT_H

#include <cstdint>
#include <memory>
#include <string>

#include "core/object/ObjectStream.h"
#include "layout/frames/FrameContent.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CContainerStorage;
class CFoundry;
class CStorageDirectory;
struct CReadContext;

// The storage item of an OLE object, shared by the object's versions.
struct COleItem {
  enum State : uint16_t { kUnavailable = 0x04, kMissingAccepted = 0x40 };
  enum ItemFlag : uint16_t { kItemFlag1 = 0x01, kMarksDivision = 0x02 };

  COleItem();
  ~COleItem();

  // The directory holding the item's sub-storage; not owned (the private
  // storage's when there is one).
  CStorageDirectory* storage = nullptr;
  uint16_t state = 0;
  uint16_t itemFlags = 0;
  // A temporary container of the object's own, holding its item.
  std::unique_ptr<CContainerStorage> privateStorage;
};

class COleObject : public CFrameContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 54;
  static constexpr uint32_t kTag = RecordTag("OleO");
  // The link kind whose loaded object goes with its marker.
  static constexpr uint16_t kLoadedLink = 3;
  // Whatever the frame, an OLE object is 216 pt square.
  static constexpr int32_t kNaturalSide = 216 * 65536;
  static constexpr char kItemPrefix[] = "Ole";

  enum Flag : uint16_t { kBound = 0x01, kDestroyed = 0x02, kNotCarried = 0x04, kNoCopy = 0x40 };
  enum Option : uint16_t { kOptionFresh = 0x01, kOptionProperty522 = 0x02 };
  // How an item is bound: one already in a storage, or a copy of another
  // object's.
  enum class BindKind : uint16_t { kExisting = 4, kCopy = 7 };

  // A new OLE object, or none when it cannot be allocated.
  static CObjRef Create() { return CreateHeapObject<COleObject>(); }
  COleObject() = default;
  // The 'OleO' record; a live object given shares its item.
  COleObject(CObjectStream& stream, CObjectHandle& handle, COleObject* live);
  COleObject(VersionCopyTag tag, COleObject& original);
  ~COleObject() override;
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  int IsOleObject() const override { return 1; }
  int32_t GetStyleName() const override;
  // A copy bound to its own copy of the item; a new empty story when the
  // object has no copy of its own or its item cannot be copied.
  CObjRef CopyToFoundry(CFoundry& foundry) override;

  // Without an item, or with one missing when read, the object is
  // unavailable: shown at its natural size, computing nothing.
  bool IsAvailable() const { return item_ && !(item_->state & COleItem::kUnavailable); }
  bool MissingAccepted() const { return item_ && (item_->state & COleItem::kMissingAccepted); }
  uint16_t GetFrameContentKind() const override { return 4; }
  uint16_t GetItemFlag(uint16_t& flag) const override {
    flag = item_ ? static_cast<uint16_t>(item_->itemFlags & COleItem::kMarksDivision) : 0;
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
  uint16_t DetachData() override;
  void GetScaledSize(int32_t& width, int32_t& height) override;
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

  // Makes the item record (1), or leaves the object without one (0). With
  // no storage the item goes into the object's own storage.
  uint16_t BindItem(BindKind kind, CStorageDirectory* storage, const std::string& name, bool flag,
                    COleObject* source, uint32_t clipboardFormat, const CObjRef& linkTarget, uint16_t itemFlags);
  // The item is replaced by an empty one in the process-wide storage, kept
  // unavailable; accepted lets the object still be written.
  void MarkItemMissing(bool accepted);
  // The item's names: "Ole" and the object id, "Tmp" for the temporary form.
  std::string MakeItemName(bool temporary) const { return MakeStorageName(kItemPrefix, nullptr, temporary); }
  // The directory of the item's private storage, made when it has none;
  // none without an item or when it cannot be made.
  CStorageDirectory* GetOwnStorage();
  // A new OLE object in the foundry with a copy of this one's item, linked
  // to the target; none when that fails (a link needs a clipboard format).
  CObjRef CloneWithLink(CFoundry& foundry, const CObjRef& linkTarget);

  uint16_t Flags() const { return flags_; }
  void SetFlags(uint16_t bits) { flags_ = static_cast<uint16_t>(flags_ | bits); }
  uint16_t Options() const { return options_; }
  void SetOption(uint16_t bit, bool on);
  uint32_t ClipboardFormat() const { return clipboardFormat_; }
  // The clipboard format's name; empty for none.
  std::string GetFormatName() const;
  const std::string& ItemName() const { return itemName_; }
  const COleItem* Item() const { return item_.get(); }

  // The link target; none without a link.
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
  // Looks for the item in the document storage the stream reads from.
  void FindItem(CObjectStream& stream, uint16_t itemFlags);

  std::shared_ptr<COleItem> item_;
  uint16_t flags_ = 0;
  uint16_t options_ = 0;
  uint32_t clipboardFormat_ = 0;
  std::string itemName_;
  CObjRef link_;
  uint16_t linkKind_ = 0;
  uint32_t loadedUses_ = 0;
};

// The storage that holds the items of objects read without a document
// storage and the empty items of missing ones: made on first use, kept
// until released at the end of the process's session. None when it cannot
// be opened.
CStorageDirectory* GetProcessOleStorage();
void ReleaseProcessOleStorage();

}  // namespace scx

#endif
