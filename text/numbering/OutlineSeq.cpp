/*
 * Keeps a named sequence of items, each tying a paragraph style to a level. The sequence pins a
 * holder object, the holder refers to the first item, and the items link on from there. Searches
 * step with NextItem from an empty reference; that first step cuts a chain that comes back on
 * itself, so the later steps can simply follow the links to their end. Copying to another foundry
 * matches styles by name and builds the new chain through AddItemForStyle.
 */
#include "text/numbering/OutlineSeq.h"

#include <string>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/styles/ParagraphStyle.h"
#include "layout/StoreTeardown.h"

namespace scx {
namespace {

// A walk of the items ends at anything else in the chain; the item test
// is a class id, cheaper than a cast through the class tree.
CObjectHandle* NextElement(CObjectHandle* at) {
  COutlineSeqItem* item = COutlineSeqItem::Of(at);
  return item ? item->NextHandle() : nullptr;
}

// The last distinct element of the chain loses its link back, so that
// every walk along the links ends. A chain that ends needs no second walk.
void CutLoop(CObjectHandle* first) {
  bool loops = false;
  const size_t length = DistinctRunLength(first, NextElement, &loops);
  if (!loops) return;
  CObjectHandle* at = first;
  // For A, B, C with C linked back to B the length is 3, so two steps reach C, whose link is then
  // dropped. The cut changes the stored chain, even when a const walk asks for it.
  for (size_t i = 1; at && i < length; ++i) at = NextElement(at);
  if (CLinkedObject* last = CLinkedObject::Of(at); last && last->NextHandle()) last->SetNext(nullptr);
}

}  // namespace

COutlineSeqItem::COutlineSeqItem(CObjectStream& stream, CObjectHandle& handle) : CHold(stream, handle) {
  if (stream.ReadU16(level_)) stream.SkipExtensionBlocks();
}

// The new item has no owner yet; AddItemForStyle gives it the sequence's.
CObjRef COutlineSeqItem::Create(CObjectHandle* style) {
  auto* item = new (std::nothrow) COutlineSeqItem(style);
  if (!item) return CObjRef();
  CObjRef made;
  made.AttachPointer(item->Handle());
  return made;
}

CPersistentObject* COutlineSeqItem::Read(CReadContext& context) { return CreateFromStreamOf<COutlineSeqItem>(context); }

COutlineSeqItem* COutlineSeqItem::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<COutlineSeqItem*>(object) : nullptr;
}

CObjectHandle* COutlineSeqItem::Style() const {
  // A held object that is not a paragraph style reads as no style.
  return dynamic_cast<CParagraphStyle*>(CTextStyle::Of(Held())) ? Held() : nullptr;
}

uint16_t COutlineSeqItem::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // The hold part, naming only a paragraph style.
    CLinkedObject::Write(stream, WriteForm::kFields);
    // The reference is written even when there is no style, because the hold part is read back
    // before the level.
    stream.WriteRef(Style());
    stream.WriteU16(level_);
    stream.WriteEndOfBlocks();
  });
}

int COutlineSeqItem::SaveVersionCopy() {
  new COutlineSeqItem(VersionCopyTag{}, *this);
  return 1;
}

void COutlineSeqItem::SetLevel(uint16_t level) {
  // Setting the same level again does not count as a modification.
  if (level == level_) return;
  BeforeModify();
  level_ = level;
}

// The holder has to exist before any item can be added; AddItemForStyle adds nothing without it.
COutlineSeq::COutlineSeq() { CRefHolder::CreateInto(items_); }

COutlineSeq::COutlineSeq(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  readOk_ = stream.ReadRef(items_) && stream.ReadU16(setting_) && stream.SkipExtensionBlocks();
}

COutlineSeq::COutlineSeq(VersionCopyTag tag, COutlineSeq& original)
    : CNamedTreeObject(tag, original), setting_(original.setting_), borrowed_(true) {
  // The copy names the original's holder without taking a count of its own, which borrowed_
  // records for the destructor.
  items_.SetStored(original.items_.Get());
}

COutlineSeq::~COutlineSeq() {
  // The reference is forgotten rather than released when the count belongs to the original, or
  // when the whole store is being torn down.
  if (borrowed_ || StoreIsGoing(*this)) items_.Forget();
}

CObjRef COutlineSeq::Create() {
  auto* sequence = new (std::nothrow) COutlineSeq;
  if (!sequence) return CObjRef();
  CObjRef made;
  made.AttachPointer(sequence->Handle());
  return made;
}

CPersistentObject* COutlineSeq::Read(CReadContext& context) { return CreateFromStreamOf<COutlineSeq>(context); }

COutlineSeq* COutlineSeq::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<COutlineSeq*>(object) : nullptr;
}

uint16_t COutlineSeq::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(items_);
    stream.WriteU16(setting_);
    stream.WriteEndOfBlocks();
  });
}

int COutlineSeq::SaveVersionCopy() {
  new COutlineSeq(VersionCopyTag{}, *this);
  return 1;
}

void COutlineSeq::CountReferences(CRecountWorkList& work) {
  CNamedTreeObject::CountReferences(work);
  CountPinnedReference(items_, work);
}

void COutlineSeq::SetFoundry(CObjectOwner* foundry) {
  if (CObjectHandle* handle = Handle()) handle->SetOwner(foundry);
  // Only the sequence and its holder are given the foundry here. Items take the sequence's owner
  // when they are added, so the foundry should be set first.
  if (items_.Get()) items_.Get()->SetOwner(foundry);
}

void COutlineSeq::SetSetting(uint16_t setting) {
  if (setting == setting_) return;
  BeforeModify();
  setting_ = setting;
}

CRefHolder* COutlineSeq::Items() const {
  return items_.Get() ? dynamic_cast<CRefHolder*>(items_.Get()->GetObject()) : nullptr;
}

// An empty reference asks for the first item, and an empty answer means the end. Loops are cut
// only on that first step, so a walk should begin there and not at an item kept from elsewhere.
CObjRef COutlineSeq::NextItem(const CObjRef& item) const {
  CObjectHandle* next = nullptr;
  if (item.IsEmpty()) {
    CRefHolder* items = Items();
    next = items ? items->Held() : nullptr;
    CutLoop(next);
  } else {
    next = NextElement(item.Handle());
  }
  return CObjRef(COutlineSeqItem::Of(next) ? next : nullptr);
}

// Collects the items in one pass when the chain ends, and measures the distinct run only after a
// loop has shown itself.
std::vector<COutlineSeqItem*> COutlineSeq::ItemsInOrder() const {
  std::vector<COutlineSeqItem*> items;
  CRefHolder* holder = Items();
  CObjectHandle* first = holder ? holder->Held() : nullptr;
  // A loop shows as a step back onto the marker, which moves ahead at each
  // power of two steps; the distinct run then gives how many items to keep.
  CObjectHandle* marker = first;
  size_t power = 1;
  size_t sinceMarker = 0;
  for (CObjectHandle* at = first; at;) {
    COutlineSeqItem* item = COutlineSeqItem::Of(at);
    if (!item) break;
    items.push_back(item);
    at = item->NextHandle();
    if (at == marker) {
      // By the time the loop shows, some items may be listed twice: with A, B and B linked back to
      // A, the marker moves to B, the list grows to A, B, A, and the distinct length 2 trims it to
      // A, B.
      items.resize(DistinctRunLength(first, NextElement));
      CutLoop(first);
      break;
    }
    if (++sinceMarker == power) {
      marker = at;
      power *= 2;
      sinceMarker = 0;
    }
  }
  return items;
}

CObjRef COutlineSeq::FindItemForStyle(CObjectHandle* style) const {
  for (CObjRef at = NextItem(CObjRef()); !at.IsEmpty(); at = NextItem(at)) {
    // A null style finds nothing, although items without a style also answer null. Of several
    // items with the style, the first in the chain is returned.
    if (style && COutlineSeqItem::Of(at.Handle())->Style() == style) return at;
  }
  return CObjRef();
}

// Several items may stand at one level; the first in the chain is the answer.
CObjRef COutlineSeq::FindItemAtLevel(uint16_t level) const {
  for (CObjRef at = NextItem(CObjRef()); !at.IsEmpty(); at = NextItem(at)) {
    if (COutlineSeqItem::Of(at.Handle())->Level() == level) return at;
  }
  return CObjRef();
}

CObjRef COutlineSeq::AddItemForStyle(CObjectHandle* style) {
  CObjRef made = COutlineSeqItem::Create(style);
  COutlineSeqItem* item = COutlineSeqItem::Of(made.Handle());
  // Without a holder the new item is given up and the caller gets an empty reference.
  if (!item || !items_.Get()) return CObjRef();
  made.Handle()->SetOwner(Handle() ? Handle()->Owner() : nullptr);
  if (auto* paragraphStyle = dynamic_cast<CParagraphStyle*>(CTextStyle::Of(style))) {
    CNumberingOverride own;
    paragraphStyle->GetNumberingOverride(own, false);
    // The level is taken from the style only where its own override sets one; otherwise the item
    // keeps the level it was created with.
    if (own.mask.setHere & CNumberingOverride::kLevel) item->SetLevel(own.level);
  }
  CListHolder::AddItem(CObjRef(items_.Get()), item);
  return made;
}

void COutlineSeq::RemoveItem(const CObjRef& itemRef) {
  COutlineSeqItem* item = COutlineSeqItem::Of(itemRef.Handle());
  if (item && items_.Get()) CListHolder::RemoveItem(CObjRef(items_.Get()), item);
}

void COutlineSeq::ReleaseItems() {
  if (CRefHolder* items = Items()) {
    BeforeModify();
    // Only the holder's reference to the first item is dropped. The holder itself stays, so items
    // can be added again.
    items->SetHeld(nullptr);
  }
}

// Answers the target's sequence of this name untouched unless replacing is asked for. A
// replacement takes over the setting of the sequence it replaces, and a sequence new to the target
// gets 1.
CObjRef COutlineSeq::CopyToFoundry(CFoundry& target, bool replace) const {
  std::string name = HasName() ? GetName() : std::string();
  uint16_t setting = 1;
  if (CObjRef existing = target.FindOutlineSeq(name.c_str()); !existing.IsEmpty()) {
    if (!replace) return existing;
    // The setting is read before the old sequence is removed from the target.
    setting = COutlineSeq::Of(existing.Handle())->Setting();
    target.RemoveOutlineSeq(existing);
  }
  CObjRef made = target.NewOutlineSeq();
  COutlineSeq* copy = Of(made.Handle());
  if (!copy) return CObjRef();
  if (!name.empty()) copy->SetName(name.c_str(), Register::kYes);
  // From the last item to the first: front insertion keeps the order.
  std::vector<CObjRef> items;
  // The links run forward only, so the items are gathered first and then walked backwards: from A,
  // B, C the copy is given C, B, A and ends up as A, B, C.
  for (CObjRef at = NextItem(CObjRef()); !at.IsEmpty(); at = NextItem(at))
    items.push_back(at);
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    COutlineSeqItem* item = COutlineSeqItem::Of(it->Handle());
    CParagraphStyle* style = dynamic_cast<CParagraphStyle*>(CTextStyle::Of(item->Style()));
    if (!style) continue;
    std::string styleName = style->GetName();
    CObjRef namesake = target.FindParagraphStyle(styleName.c_str());
    // Items without a paragraph style, or whose style has no namesake in the target, are left out,
    // so the copy can be shorter than the source.
    if (namesake.IsEmpty()) continue;
    CObjRef added = copy->AddItemForStyle(namesake.Handle());
    // This overrides the level AddItemForStyle took from the target's style: with 1 in that style
    // and 2 in the source item, the copy has 2.
    if (COutlineSeqItem* newItem = COutlineSeqItem::Of(added.Handle())) newItem->SetLevel(item->Level());
  }
  copy->SetSetting(setting);
  return made;
}

}  // namespace scx
