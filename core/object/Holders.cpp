/*
 * Stores three small kinds of relation and edits two of them through a common set of helpers.
 * CHold keeps a plain handle, CRefHolder one counted reference and CListHolder a whole list. The
 * static helpers look up the holder's object, try it as a list and then as a single reference, and
 * do nothing when the reference is null or names another class. Version copies share what the
 * original holds without counting it, so destruction must tell the two apart.
 */
#include "core/object/Holders.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

namespace scx {

// Setting the same object again returns before the hook, so it does not count as a modification.
void CHoldBase::SetHeld(CObjectHandle* held) {
  if (held == held_) return;
  BeforeModify();
  held_ = held;
}

CHold::CHold(CObjectStream& stream, CObjectHandle& handle) : CHoldBase(stream, handle) { stream.ReadRef(held_); }

CHold::~CHold() = default;

CObjRef CHold::Create(CObjectHandle* held) {
  CObjRef ref;
  ref.AttachPointer((new CHold(held))->Handle());
  return ref;
}

CPersistentObject* CHold::Read(CReadContext& context) { return CreateFromStreamOf<CHold>(context); }

uint16_t CHold::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CLinkedObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(held_);
  });
}

int CHold::SaveVersionCopy() {
  new CHold(VersionCopyTag{}, *this);
  return 1;
}

CRefHolder::CRefHolder(CObjectStream& stream, CObjectHandle& handle, HolderEnd end)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  CObjectHandle* held = nullptr;
  stream.ReadRef(held);
  // The reference is taken as stored, without a new count, because the stored counts in the file
  // already include it.
  held_.SetStored(held);
  if (end == HolderEnd::kTerminated) stream.SkipExtensionBlocks();
}

// The copy takes no count on the held object, and borrowed_ records this for the destructor.
CRefHolder::CRefHolder(VersionCopyTag tag, CRefHolder& original) : CPersistentObject(tag, original), borrowed_(true) {
  held_.SetStored(original.held_.Get());
}

CRefHolder::~CRefHolder() {
  // Forgetting drops the reference without counting down. A borrowed one never added a count, so
  // giving one back would take away a count that belongs to another holder.
  if (borrowed_ || HistoryState().Busy()) held_.Forget();
}

CPersistentObject* CRefHolder::Read(CReadContext& context) { return CreateFromStreamOf<CRefHolder>(context); }

uint16_t CRefHolder::Write(CObjectStream& stream, WriteForm form) { return WriteAs(stream, form, kTag); }

uint16_t CRefHolder::WriteAs(CObjectStream& stream, WriteForm form, uint32_t tag) {
  return WriteRecordPart(stream, form, tag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(held_);
    stream.WriteEndOfBlocks();
  });
}

int CRefHolder::SaveVersionCopy() {
  new CRefHolder(VersionCopyTag{}, *this);
  return 1;
}

void CRefHolder::CountReferences(CRecountWorkList& work) {
  CPersistentObject::CountReferences(work);
  CountPinnedReference(held_, work);
}

void CRefHolder::SetHeld(CObjectHandle* held) {
  if (held == held_.Get()) return;
  BeforeModify();
  held_.Assign(held);
}

CListHolder::CListHolder(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)), list_(this) {
  list_.Read(stream);
}

// The copy has its own list head but borrows the first element from the original; the elements
// themselves are not duplicated.
CListHolder::CListHolder(VersionCopyTag tag, CListHolder& original)
    : CPersistentObject(tag, original), list_(this, original.list_) {}

CPersistentObject* CListHolder::Read(CReadContext& context) { return CreateFromStreamOf<CListHolder>(context); }

uint16_t CListHolder::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    list_.Write(stream);
  });
}

int CListHolder::SaveVersionCopy() {
  new CListHolder(VersionCopyTag{}, *this);
  return 1;
}

void CListHolder::CountReferences(CRecountWorkList& work) {
  CPersistentObject::CountReferences(work);
  list_.CountReferences(work);
}

namespace {

CPersistentObject* HolderObject(const CObjRef& holder) {
  CObjectHandle* handle = holder.Handle();
  return handle ? handle->GetObject() : nullptr;
}

}  // namespace

// Both branches run the holder's change hook, the list in Clear and the single reference in
// SetHeld, which ReleaseItems does not.
void CListHolder::ClearItems(const CObjRef& holder) {
  CPersistentObject* object = HolderObject(holder);
  if (auto* list = dynamic_cast<CListHolder*>(object)) {
    list->list_.Clear();
  } else if (auto* ref = dynamic_cast<CRefHolder*>(object)) {
    ref->SetHeld(nullptr);
  }
}

void CListHolder::ReleaseItems(const CObjRef& holder) {
  CPersistentObject* object = HolderObject(holder);
  if (auto* list = dynamic_cast<CListHolder*>(object)) {
    list->list_.ReleaseFirst();
  } else if (auto* ref = dynamic_cast<CRefHolder*>(object)) {
    ref->HeldRef().Release();
  }
}

void CListHolder::AddItem(const CObjRef& holder, CLinkedObject* element) {
  CPersistentObject* object = HolderObject(holder);
  if (auto* list = dynamic_cast<CListHolder*>(object)) {
    list->list_.InsertFirst(element);
  } else if (auto* ref = dynamic_cast<CRefHolder*>(object)) {
    // LinkBetweenRef is given only the reference and knows no owner, so the hook has to run here.
    // If A is held and B is added, B's next becomes A, A's previous becomes B and the holder then
    // names B.
    ref->BeforeModify();
    element->LinkBetweenRef(&ref->HeldRef(), nullptr, CLinkedObject::Of(ref->Held()), LinkNotice::kNotify);
  }
}

void CListHolder::RemoveItem(const CObjRef& holder, CLinkedObject* element) {
  CPersistentObject* object = HolderObject(holder);
  if (auto* list = dynamic_cast<CListHolder*>(object)) {
    list->list_.Remove(element);
  } else if (auto* ref = dynamic_cast<CRefHolder*>(object)) {
    // Only removing the held element changes the holder itself. For an element further along the
    // chain just its neighbours change, and they run their own hooks.
    if (ref->Held() == element->Handle()) ref->BeforeModify();
    element->UnlinkFromRef(&ref->HeldRef(), LinkNotice::kNotify);
  }
}

void CListHolder::CreateInto(CObjRef& out) { out.AttachPointer((new CListHolder)->Handle()); }

}  // namespace scx
