/*
 * Keeps an OLE object's data reachable while its document is read, copied and saved. The data lies
 * in a sub-storage named after the object id, and a COleItem, shared between an object and its
 * version copies, tells which directory holds it. Reading binds the item to the document storage,
 * then DetachData copies it into a temporary container of its own, from which saves copy it out.
 * An item that cannot be found is replaced by an unavailable one in a process-wide container, and
 * sizing, writing and copying test for that state first.
 */
#include "layout/frames/OleObject.h"

#include <new>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/StoreTeardown.h"
#include "storage/ClipboardFormats.h"
#include "storage/ContainerStorage.h"
#include "storage/ObjectFile.h"
#include "storage/Storage.h"
#include "storage/StorageDirectory.h"

namespace scx {
namespace {

// Streams before this one keep only the option word.
constexpr uint16_t kFirstFormatWithItem = 4;
constexpr size_t kItemNameLength = 31;
constexpr uint16_t kStatusMissingItem = 28;
constexpr uint16_t kStatusNoStorage = 1;

// Never destroyed with the statics: the storage registry it leaves may go
// first. SCXTerminate releases it.
std::unique_ptr<CContainerStorage>& ProcessStorage() {
  static auto* storage = new std::unique_ptr<CContainerStorage>();
  return *storage;
}

}  // namespace

COleItem::COleItem() = default;
COleItem::~COleItem() = default;

CStorageDirectory* GetProcessOleStorage() {
  std::unique_ptr<CContainerStorage>& storage = ProcessStorage();
  // A container that could not be allocated leaves the pointer null, so the next call tries again.
  if (!storage) storage.reset(new (std::nothrow) CContainerStorage(CContainerStorage::TempFileFate::kDelete));
  CStorageDirectory* directory = nullptr;
  if (!storage || !IsDone(storage->GetRootDirectory(&directory))) return nullptr;
  return directory;
}

void ReleaseProcessOleStorage() { ProcessStorage().reset(); }

COleObject::COleObject(CObjectStream& stream, CObjectHandle& handle, COleObject* live)
    : CFrameContent(stream, handle) {
  uint16_t itemFlags = 0;
  if (!stream.ReadU16(options_)) options_ = 0;
  if (stream.FormatVersion() >= kFirstFormatWithItem) {
    stream.ReadU16(itemFlags);
    char name[kClipboardFormatNameBuffer] = {};
    stream.ReadStringLimited(name, sizeof name);
    clipboardFormat_ = ClipboardFormatFromName(name);
    CObjectHandle* link = nullptr;
    if (stream.ReadRef(link) && link) link_ = CObjRef(link);
  }
  stream.SkipExtensionBlocks();
  // With a live object the storage is not searched: its item is shared and its clipboard format
  // replaces the one just read, while the options and the link stay as the record gave them.
  if (live) {
    item_ = live->item_;
    clipboardFormat_ = live->clipboardFormat_;
    return;
  }
  FindItem(stream, itemFlags);
}

void COleObject::FindItem(CObjectStream& stream, uint16_t itemFlags) {
  auto* file = dynamic_cast<CObjectFile*>(&stream);
  bool openedHere = false;
  // Only a storage opened here is closed again at the end; one that was already open is left to
  // whoever opened it.
  if (file && !file->IsStorageOpen()) openedHere = IsDone(file->OpenStorage());
  CStorage* root = file && file->IsStorageOpen() ? file->GetRootStorage() : nullptr;
  CStorageDirectory* directory = nullptr;
  if (root) {
    if (!IsDone(root->GetRootDirectory(&directory))) directory = nullptr;
  } else {
    directory = GetProcessOleStorage();
  }
  itemName_ = MakeItemName(false).substr(0, kItemNameLength);
  if (directory && BindItem(BindKind::kExisting, directory, itemName_, false, nullptr, clipboardFormat_, link_, itemFlags)) {
    bool present = false;
    if (!root) {
      MarkItemMissing(false);
    } else if (!IsDone(directory->HasStorage(itemName_, &present)) || !present) {
      // If the storage was already open, the loss is accepted and the object can still be written.
      // If it was opened only for this search, the loss is not accepted and Write answers 28.
      MarkItemMissing(!openedHere);
    }
    // The document storage's directory goes with the reader, so the item
    // moves into a storage of the object's own now, not only when the file
    // was opened to keep items apart.
    if (IsAvailable() && DetachData() != 0) MarkItemMissing(false);
  }
  // The close has to wait until the item is detached or marked missing, because until then
  // item_->storage is the directory of this file.
  if (openedHere) file->CloseStorage();
}

// The copy shares the item instead of duplicating its data, and its count of loaded uses starts at
// 0. Flags of 0x47 arrive as 0x41, since kDestroyed (0x02) and kNotCarried (0x04) are dropped.
COleObject::COleObject(VersionCopyTag tag, COleObject& original)
    : CFrameContent(tag, original),
      item_(original.item_),
      flags_(static_cast<uint16_t>(original.flags_ & ~(kDestroyed | kNotCarried))),
      options_(original.options_),
      clipboardFormat_(original.clipboardFormat_),
      itemName_(original.itemName_),
      link_(original.link_),
      linkKind_(original.linkKind_) {}

COleObject::~COleObject() {
  flags_ = static_cast<uint16_t>(flags_ | kDestroyed);
  // While the store goes its handles may be gone already.
  if (StoreIsGoing(*this)) {
    link_.Clear();
    return;
  }
  // Only the live object counts, and not while its foundry clears.
  if (!KnowsContentChain()) return;
  if (auto* foundry = dynamic_cast<CFoundry*>(Handle()->Owner())) foundry->ContentRegistry().CountOleObjectGone();
}

CPersistentObject* COleObject::Read(CReadContext& context) {
  // From the platform heap, as new objects are: null when it runs out.
  auto* object = new COleObject(context.stream, context.handle, dynamic_cast<COleObject*>(context.newer));
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

int COleObject::SaveVersionCopy() {
  new COleObject(VersionCopyTag{}, *this);
  return 1;
}

int32_t COleObject::GetStyleName() const { return KindNameAtom("OleObject"); }

uint16_t COleObject::Write(CObjectStream& stream, WriteForm form) {
  // The refusal comes before the record is begun, so nothing is written for it. An object with no
  // item at all is refused too, since MissingAccepted needs an item to hold its state.
  if (!IsAvailable() && !MissingAccepted()) return kStatusMissingItem;
  const uint16_t format = stream.FormatVersion();
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteSection(stream);
    stream.WriteU16(options_);
    // The order mirrors the reading constructor: item flags, format name, link. The format travels
    // as its name, which reading turns back into a number.
    if (format >= kFirstFormatWithItem) {
      stream.WriteU16(item_ ? item_->itemFlags : 0);
      stream.WriteString(GetFormatName().c_str());
      stream.WriteRef(link_);
    }
    stream.WriteEndOfBlocks();
  });
}

uint16_t COleObject::BindItem(BindKind kind, CStorageDirectory* storage, const std::string& name, bool flag,
                              COleObject* source, uint32_t clipboardFormat, const CObjRef& linkTarget,
                              uint16_t itemFlags) {
  // An existing item is never replaced; a caller that wants another must reset item_ first, as
  // MarkItemMissing does.
  if (item_) return 0;
  auto fail = [this] {
    flags_ = static_cast<uint16_t>(flags_ & ~kBound);
    item_.reset();
    return uint16_t{0};
  };
  // Made before the storage is settled, because GetOwnStorage answers null without an item and
  // keeps its container inside it.
  item_ = std::make_shared<COleItem>();
  std::string itemName = name;
  if (!storage) {
    storage = GetOwnStorage();
    if (!storage) return fail();
    itemName = MakeItemName(false);
  }
  item_->storage = storage;
  item_->itemFlags = static_cast<uint16_t>(itemFlags | (flag ? COleItem::kItemFlag1 : 0));
  bool marksDivision = false;
  if (kind == BindKind::kCopy) {
    // An unavailable source has nothing to copy (its storage may be gone).
    if (!source || !source->IsAvailable()) return fail();
    // CopyToFoundry and CloneWithLink pass item flags of 0, so this is how the source's
    // kMarksDivision bit reaches the copy. Its other item flags are not taken over.
    marksDivision = (source->item_->itemFlags & COleItem::kMarksDivision) != 0;
    BeforeModify();
    options_ = static_cast<uint16_t>(source->options_ & ~kOptionFresh);
    // The two names differ because each is built from its own object's id.
    if (!IsDone(source->item_->storage->CopyStorage(source->MakeItemName(false), *storage, itemName))) return fail();
  }
  if (!linkTarget.IsEmpty()) {
    if (clipboardFormat == 0) return fail();
    link_ = linkTarget;
  }
  clipboardFormat_ = clipboardFormat;
  if (marksDivision) item_->itemFlags = static_cast<uint16_t>(item_->itemFlags | COleItem::kMarksDivision);
  MarkDivision();
  return 1;
}

// The format, link and flags are saved so that the replacement item keeps them. Resetting item_
// lets BindItem run and drops only this object's share; versions holding the same item keep it. If
// binding fails, the object is left with no item.
void COleObject::MarkItemMissing(bool accepted) {
  const uint32_t format = clipboardFormat_;
  const CObjRef link = link_;
  const uint16_t itemFlags = item_ ? item_->itemFlags : 0;
  item_.reset();
  CStorageDirectory* process = GetProcessOleStorage();
  if (!process || !BindItem(BindKind::kExisting, process, MakeItemName(false), false, nullptr, format, link, itemFlags))
    return;
  // An accepted loss gives state 0x44, any other 0x04; both make IsAvailable false.
  item_->state = static_cast<uint16_t>(COleItem::kUnavailable | (accepted ? COleItem::kMissingAccepted : 0));
}

CStorageDirectory* COleObject::GetOwnStorage() {
  if (!item_) return nullptr;
  if (!item_->privateStorage) {
    std::unique_ptr<CContainerStorage> made(new (std::nothrow)
                                                CContainerStorage(CContainerStorage::TempFileFate::kDelete));
    CStorageDirectory* directory = nullptr;
    if (!made || !IsDone(made->GetRootDirectory(&directory))) return nullptr;
    // Stored only once its root directory has been opened, so a failure leaves the item without a
    // container and a later call can try again.
    item_->privateStorage = std::move(made);
  }
  CStorageDirectory* directory = nullptr;
  return IsDone(item_->privateStorage->GetRootDirectory(&directory)) ? directory : nullptr;
}

// Answers 0 both on success and when there is nothing to do, so it can be called repeatedly: once
// the item has its own container, nothing more is copied.
uint16_t COleObject::DetachData() {
  if (!IsAvailable() || item_->privateStorage) return 0;
  std::unique_ptr<CContainerStorage> made(new (std::nothrow) CContainerStorage(CContainerStorage::TempFileFate::kDelete));
  if (!made) return kStatusNoStorage;
  CStorageDirectory* directory = nullptr;
  if (FileStatus status = made->GetRootDirectory(&directory); !IsDone(status)) return static_cast<uint16_t>(status);
  const std::string name = MakeItemName(false);
  if (FileStatus status = item_->storage->CopyStorage(name, *directory, name); !IsDone(status))
    return static_cast<uint16_t>(status);
  // The item switches over only after the copy has succeeded; on failure it still points to its
  // former storage. As the item is shared, the object's versions follow the move as well.
  item_->privateStorage = std::move(made);
  item_->storage = directory;
  return 0;
}

uint16_t COleObject::SaveToStorage(CObjectFile&, CStorage& storage, uint16_t, uint16_t flag) {
  // An accepted loss answers 0 without copying anything, so it does not fail the save.
  if (!IsAvailable()) return MissingAccepted() ? 0 : kStatusMissingItem;
  // Detaching first makes the object's own container the source of the copy, independent of the
  // storage the document was read from.
  if (uint16_t status = DetachData()) return status;
  CStorageDirectory* target = nullptr;
  if (FileStatus status = storage.GetRootDirectory(&target); !IsDone(status)) return static_cast<uint16_t>(status);
  // A storage that is not fresh is written under temporary names.
  const bool temporary = flag == 0;
  return static_cast<uint16_t>(item_->storage->CopyStorage(MakeItemName(false), *target, MakeItemName(temporary)));
}

void COleObject::GetScaledSize(int32_t& width, int32_t& height) {
  if (!IsAvailable()) {
    // Each side becomes 216 * 65536 = 14155776, and no layout is consulted.
    width = height = kNaturalSide;
    return;
  }
  CFrameContent::GetScaledSize(width, height);
}

CObjRef COleObject::CopyToFoundry(CFoundry& foundry) {
  if (flags_ & kNoCopy) return foundry.NewStory();
  CObjRef made = foundry.NewOleObject();
  // The null storage sends the item into the copy's own container, and the empty link target
  // leaves the copy unlinked. When binding fails, the caller still gets a content, an empty story.
  COleObject* copy = Of(made.Handle());
  if (!copy || !IsAvailable() ||
      !copy->BindItem(BindKind::kCopy, nullptr, std::string(), false, this, clipboardFormat_, CObjRef(), 0)) {
    return foundry.NewStory();
  }
  CopyFlagsTo(*copy);
  return made;
}

CObjRef COleObject::CloneWithLink(CFoundry& foundry, const CObjRef& linkTarget) {
  CObjRef made = foundry.NewOleObject();
  COleObject* copy = Of(made.Handle());
  // Unlike CopyToFoundry, this ignores kNoCopy and answers an empty reference on failure. BindItem
  // itself turns down an unavailable source, or a link while the clipboard format is 0.
  if (!copy || !copy->BindItem(BindKind::kCopy, nullptr, std::string(), false, this, clipboardFormat_, linkTarget, 0))
    return CObjRef();
  CopyFlagsTo(*copy);
  return made;
}

void COleObject::SetOption(uint16_t bit, bool on) {
  BeforeModify();
  // Only the given bit changes: options of 0x03 with bit 0x01 switched off become 0x02.
  options_ = static_cast<uint16_t>(on ? options_ | bit : options_ & ~bit);
}

std::string COleObject::GetFormatName() const { return clipboardFormat_ ? ClipboardFormatName(clipboardFormat_) : ""; }

void COleObject::SetLink(const CObjRef& target, uint16_t kind) {
  link_ = target;
  linkKind_ = kind;
}

CObjRef COleObject::Relink(CFoundry& target, CObjectHandle* marker) {
  // Within the same foundry no copy is made: the object itself takes the new marker and keeps its
  // link kind.
  if (Handle() && Handle()->Owner() == &target) {
    SetLink(CObjRef(marker), linkKind_);
    return CObjRef(Handle());
  }
  // The copy takes a copy of the item, without which the target could not
  // be saved; an object that has none itself gives a bare object.
  CObjRef made = IsAvailable() ? CloneWithLink(target, CObjRef(marker)) : CObjRef();
  if (made.IsEmpty()) made = target.NewOleObject();
  // Needed even after a successful clone, because BindItem sets the link but not its kind; a bare
  // object has neither yet.
  if (COleObject* copy = Of(made.Handle())) copy->SetLink(CObjRef(marker), linkKind_);
  return made;
}

COleObject* COleObject::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<COleObject*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
