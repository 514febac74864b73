/*
 * Groups elements by container: a chain of lists hangs from one holder, and each list names its
 * container and links its elements in anchor order. Insert takes an element out of its old list,
 * finds or makes the list for its container and links it in at its place; Remove unlinks it and
 * drops a list that has become empty. The element's pointer back to its list has to change
 * together with the links. The lists are stored objects too, so their reading, writing and size
 * have to agree field by field.
 */
#include "core/object/ContainerList.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ElementBase.h"
#include "core/object/ObjectHandle.h"

namespace scx {

namespace {

// An object of another class gives none as well, so a wrong link in a file ends a walk.
CContainerList* ListOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CContainerList*>(handle->GetObject()) : nullptr;
}

// Each list of the chain once, even when its links loop; stops when visit
// answers true and answers that list.
template <typename Visit>
CContainerList* EachList(CContainerList* first, Visit&& visit) {
  CObjectHandle* start = first ? first->Handle() : nullptr;
  // Measured first, because following links alone would not end on a loop: for A, B, C with C
  // linked back to B the length is 3. The visitor must leave the links alone while the walk runs.
  size_t n = DistinctRunLength(start, [](CObjectHandle* h) {
    CChainedObject* element = CChainedObject::Of(h);
    return element ? element->NextHandle() : nullptr;
  });
  CContainerList* at = first;
  for (size_t i = 0; i < n && at; ++i, at = ListOf(at->NextHandle())) {
    if (visit(at)) return at;
  }
  return nullptr;
}

}  // namespace

CContainerContent::~CContainerContent() = default;

CContainerList::CContainerList(CObjectStream& stream, CObjectHandle& handle) : CHold(stream, handle), elements_(this) {
  elements_.Read(stream);
  stream.SkipExtensionBlocks();
}

CContainerList::CContainerList(VersionCopyTag tag, CContainerList& original)
    : CHold(tag, original), elements_(this, original.elements_) {}

CContainerList::~CContainerList() = default;

CPersistentObject* CContainerList::Read(CReadContext& context) { return CreateFromStreamOf<CContainerList>(context); }

void CContainerList::WriteListPart(CObjectStream& stream) {
  CHold::Write(stream, WriteForm::kFields);
  elements_.Write(stream);
  stream.WriteEndOfBlocks();
}

uint16_t CContainerList::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteListPart(stream); });
}

int CContainerList::SaveVersionCopy() {
  new CContainerList(VersionCopyTag{}, *this);
  return 1;
}

void CContainerList::CountReferences(CRecountWorkList& work) {
  CHold::CountReferences(work);
  elements_.CountReferences(work);
}

CNoteContainerList::CNoteContainerList(CObjectStream& stream, CObjectHandle& handle) : CContainerList(stream, handle) {
  // The base constructor has already read past the list part's end of blocks, so extra_ follows
  // that mark and has a second one after it.
  stream.ReadU16(extra_);
  stream.SkipExtensionBlocks();
}

CNoteContainerList::CNoteContainerList(VersionCopyTag tag, CNoteContainerList& original)
    : CContainerList(tag, original), extra_(original.extra_) {}

CPersistentObject* CNoteContainerList::Read(CReadContext& context) {
  return CreateFromStreamOf<CNoteContainerList>(context);
}

size_t CNoteContainerList::StoredSize(CObjectStream& stream) const {
  uint16_t format = stream.FormatVersion();
  CStampTable* stamps = stream.WriteStampTable();
  auto* self = const_cast<CNoteContainerList*>(this);
  // The three twos are the u16 that ends the list part, extra_ and the u16 that ends this record.
  // A field added to Write has to be counted here too.
  return StreamSize(format, stamps) + CObjectHandle::RefStreamSize(Held(), format, stamps) +
         self->Elements().StoredSize(format, stamps) + 2 + 2 + 2;
}

uint16_t CNoteContainerList::Write(CObjectStream& stream, WriteForm form) {
  uint32_t size = static_cast<uint32_t>(StoredSize(stream));
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        WriteListPart(stream);
        stream.WriteU16(extra_);
        stream.WriteEndOfBlocks();
      },
      size);
}

// The inherited version would save a plain CContainerList and lose extra_.
int CNoteContainerList::SaveVersionCopy() {
  new CNoteContainerList(VersionCopyTag{}, *this);
  return 1;
}

void CNoteContainerList::SetExtra(uint16_t extra) {
  if (extra == extra_) return;
  // Called while extra_ still has its old value, which a version copy made at this point would
  // carry.
  BeforeModify();
  extra_ = extra;
}

CContainerManager::CContainerManager(CObjectOwner* foundry) {
  auto* holder = new CRefHolder;
  if (foundry) holder->Handle()->SetOwner(foundry);
  CObjRef made;
  made.AttachPointer(holder->Handle());
  holder_.Assign(made.Handle());
}

CContainerManager::~CContainerManager() { Destroy(); }

void CContainerManager::Destroy() { holder_.Release(); }

void CContainerManager::Write(CObjectStream& stream) const { stream.WriteRef(holder_); }

bool CContainerManager::Read(CObjectStream& stream) {
  CObjectHandle* holder = nullptr;
  // Read into a local first, so a failed read leaves the present holder in place.
  if (!stream.ReadRef(holder)) return false;
  holder_.Release();
  holder_.SetStored(holder);
  return true;
}

CRefHolder* CContainerManager::Holder() const {
  CObjectHandle* handle = holder_.Get();
  return handle ? dynamic_cast<CRefHolder*>(handle->GetObject()) : nullptr;
}

CContainerList* CContainerManager::FirstList() const {
  CRefHolder* holder = Holder();
  return holder ? ListOf(holder->Held()) : nullptr;
}

size_t CContainerManager::ListCount() const {
  size_t n = 0;
  EachList(FirstList(), [&](CContainerList*) {
    ++n;
    return false;
  });
  return n;
}

CContainerList* CContainerManager::FindListOfContainer(CObjectHandle* container) {
  if (!container) return nullptr;
  return EachList(FirstList(), [&](CContainerList* list) { return list->Container() == container; });
}

// Unlike FindListOfContainer, this lets a null container match, which finds the list of elements
// not anchored yet.
CContainerList* CContainerManager::FindList(CElementBase* element) {
  CObjectHandle* container = element->GetContainer();
  return EachList(FirstList(), [&](CContainerList* list) { return list->Container() == container; });
}

// Insert attaches the returned list to a reference of its own, so an override has to return a
// newly made list, not one already in the chain.
CContainerList* CContainerManager::CreateList(CElementBase* element) {
  auto* list = new CContainerList(element->GetContainer());
  if (CObjectOwner* foundry = element->Handle()->Owner()) list->Handle()->SetOwner(foundry);
  return list;
}

void CContainerManager::Insert(CElementBase* element) {
  // The old list may hold the last count on the element, so this keeps it alive between Remove and
  // the new link.
  CObjRef hold(element->Handle());
  Remove(element);
  CRefHolder* holder = Holder();
  CAnchorPosition* anchor = element->GetAnchor();
  if (!holder) return;
  CContainerList* list = FindList(element);
  if (!list) {
    list = CreateList(element);
    CObjRef made;
    made.AttachPointer(list->Handle());
    holder->BeforeModify();
    // A new list goes to the front of the chain, which changes the holder's held reference; hence
    // BeforeModify on the holder first.
    list->LinkBetweenRef(&holder->HeldRef(), nullptr, FirstList(), LinkNotice::kNotify);
  }
  CObjectList& elements = list->Elements();
  CLinkedObject* before = nullptr;
  size_t n = elements.Count();
  CLinkedObject* at = elements.First();
  for (size_t i = 0; i < n && at; ++i, at = at->NextLinked()) {
    auto* other = dynamic_cast<CElementBase*>(at);
    CAnchorPosition* otherAnchor = other ? other->GetAnchor() : nullptr;
    // Stops at the first anchor beyond the new one, so equal anchors keep their order of
    // insertion: a new 9 among 5, 9, 12 lands before 12. Elements without an anchor are passed
    // over, and a new one without an anchor is appended.
    if (anchor && otherAnchor && otherAnchor->IsAfter(*anchor)) {
      before = at;
      break;
    }
  }
  if (before)
    elements.InsertBefore(element, before);
  else
    elements.Append(element);
  element->SetContainerList(list->Handle());
}

void CContainerManager::Remove(CElementBase* element) {
  CRefHolder* holder = Holder();
  if (!holder || !holder->Held()) return;
  CContainerList* list = element->ContainerList();
  if (!list) return;
  // Unlinking below may drop the chain's count on the list, which is still in use until then.
  CObjRef holdList(list->Handle());
  list->Elements().Remove(element);
  element->SetContainerList(nullptr);
  // Tested after the element is out, so that Insert and Remove leave no empty list in the chain.
  if (list->Elements().IsEmpty()) {
    holder->BeforeModify();
    list->UnlinkFromRef(&holder->HeldRef(), LinkNotice::kNotify);
  }
}

CObjectHandle* CContainerManager::FirstElementOf(CObjectHandle* container) {
  CContainerList* list = FindListOfContainer(container);
  return list ? list->Elements().FirstHandle() : nullptr;
}

CObjectHandle* CContainerManager::FindElementBefore(const CAnchorPosition& position) {
  CObjectHandle* story = position.GetStory().Handle();
  CTreeObject* top = CTreeObject::Of(story);
  CObjectHandle* container = top ? top->GetTopOfWalk()->Handle() : story;
  CContainerList* list = FindListOfContainer(container);
  if (!list || list->Elements().IsEmpty()) return nullptr;
  CObjectList& elements = list->Elements();
  size_t n = elements.Count();
  CLinkedObject* at = elements.First();
  for (size_t i = 0; i < n && at; ++i, at = at->NextLinked()) {
    auto* element = dynamic_cast<CElementBase*>(at);
    CAnchorPosition* anchor = element ? element->GetAnchor() : nullptr;
    // With anchors 5, 9, 12 a position of 9 stops at 9 and answers the element at 5; a position of
    // 20 runs through and answers the last.
    if (anchor && !position.IsAfter(*anchor)) return at->PreviousHandle();
  }
  return elements.LastHandle();
}

// The given list itself is not the start, so passing the last list of the chain answers none,
// whereas passing null searches from the front.
CContainerList* CContainerManager::NextListFrom(CContainerList* list) {
  CContainerList* start = list ? ListOf(list->NextHandle()) : FirstList();
  return EachList(start, [](CContainerList* candidate) {
    CObjectHandle* container = candidate->Container();
    auto* content = container ? dynamic_cast<CContainerContent*>(container->GetObject()) : nullptr;
    return content && content->HasActiveLayout() && !content->IsShownInStyle();
  });
}

CObjectHandle* CContainerManager::FirstElementFrom(CElementBase* element) {
  if (CObjectHandle* next = element->NextHandle()) return next;
  // An element that is in no list passes null here, so the search starts at the first list.
  CContainerList* list = NextListFrom(element->ContainerList());
  return list ? list->Elements().FirstHandle() : nullptr;
}

}  // namespace scx
