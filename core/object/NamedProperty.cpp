/*
 * Keeps a chain of name and value texts for the object that carries it. An entry is a linked
 * object that reads, writes and copies itself; the list holds the first handle and reaches the
 * rest through their next handles. Names are matched by atom. The owner's hook runs before the
 * first link changes, and a list that borrows another's chain rebuilds it as its own before
 * editing an entry.
 */
#include "core/object/NamedProperty.h"

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"

#include <utility>
#include <vector>

namespace scx {

// Fields are read in the order Write puts them out; the two must change together.
CNamedProperty::CNamedProperty(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  name_.Read(stream);
  value_.Read(stream);
  stream.SkipExtensionBlocks();
}

CNamedProperty::CNamedProperty(VersionCopyTag tag, CNamedProperty& original)
    : CLinkedObject(tag, original), name_(original.name_), value_(original.value_) {}

CPersistentObject* CNamedProperty::Read(CReadContext& context) { return CreateFromStreamOf<CNamedProperty>(context); }

uint16_t CNamedProperty::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CLinkedObject::Write(stream, WriteForm::kFields);
    name_.Write(stream);
    value_.Write(stream);
    stream.WriteEndOfBlocks();
  });
}

int CNamedProperty::SaveVersionCopy() {
  new CNamedProperty(VersionCopyTag{}, *this);
  return 1;
}

void CNamedProperty::SetName(const char* text) {
  BeforeModify();
  name_.SetText(text);
}

void CNamedProperty::SetValue(const char* text) {
  BeforeModify();
  value_.SetText(text);
}

void CNamedProperty::SetNameAtom(int32_t atom) {
  BeforeModify();
  name_.SetAtom(atom);
}

void CNamedProperty::SetValueAtom(int32_t atom) {
  BeforeModify();
  value_.SetAtom(atom);
}

namespace {

CObjectHandle* NextEntry(CObjectHandle* handle) {
  CLinkedObject* entry = CLinkedObject::Of(handle);
  return entry ? entry->NextHandle() : nullptr;
}

}  // namespace

CNamedPropertyList::CNamedPropertyList(CPersistentObject* owner, const CNamedPropertyList& other)
    : owner_(owner), borrowed_(true) {
  // No count is taken on the shared entry, which is why borrowed_ makes the destructor forget it
  // instead of releasing it.
  first_.SetStored(other.first_.Get());
}

CNamedPropertyList::~CNamedPropertyList() {
  if (borrowed_ || (owner_ && owner_->HistoryState().Busy()))
    first_.Forget();
  else
    first_.Release();
}

void CNamedPropertyList::OwnerHook() {
  if (owner_) owner_->BeforeModify();
}

void CNamedPropertyList::OwnFirst() {
  // A borrowed chain belongs to the list it came from (a version copy's
  // original): a change makes entries of this list's own first.
  if (!borrowed_) return;
  std::vector<std::pair<int32_t, int32_t>> pairs;
  // A chain that loops back on itself is cut off after its distinct entries.
  size_t count = DistinctRunLength(first_.Get(), NextEntry);
  CObjectHandle* at = first_.Get();
  for (size_t i = 0; i < count && at; ++i, at = NextEntry(at)) {
    if (auto* entry = dynamic_cast<CNamedProperty*>(CLinkedObject::Of(at)))
      pairs.emplace_back(entry->Name().GetAtom(), entry->Value().GetAtom());
  }
  // The pairs had to be gathered first, as this drops the way to the old chain. No count is given
  // back because none was taken.
  first_.Forget();
  borrowed_ = false;
  // LinkNew puts entries in front, so the pairs go in backwards: a chain A, B, C is linked as C,
  // B, A and reads A, B, C again.
  for (auto it = pairs.rbegin(); it != pairs.rend(); ++it) LinkNew(it->first, it->second);
}

void CNamedPropertyList::LinkNew(int32_t name, int32_t value) {
  CObjRef made;
  auto* entry = new CNamedProperty;
  made.AttachPointer(entry->Handle());
  if (owner_ && owner_->Handle()) entry->Handle()->SetOwner(owner_->Handle()->Owner());
  entry->SetNameAtom(name);
  entry->SetValueAtom(value);
  entry->LinkBetweenRef(&first_, nullptr, CLinkedObject::Of(first_.Get()), LinkNotice::kNotify);
}

void CNamedPropertyList::CountReferences(CRecountWorkList& work) const { CountPinnedReference(first_, work); }

CNamedProperty* CNamedPropertyList::FindEntry(const char* name) const {
  if (!name) return nullptr;
  // Names compare as atoms: the first atom of the entry's name pair. A lookup
  // adds no atom; an entry not yet loaded brings its name's when it loads.
  int32_t atom = kNoAtom;
  CObjectHandle* found = FindInRun(first_.Get(), NextEntry, [&](CObjectHandle* handle) {
    auto* entry = dynamic_cast<CNamedProperty*>(CLinkedObject::Of(handle));
    return entry && NameAtomIs(entry->Name().GetAtom(), name, atom);
  });
  return found ? dynamic_cast<CNamedProperty*>(CLinkedObject::Of(found)) : nullptr;
}

CObjRef CNamedPropertyList::Find(const char* name) const {
  CNamedProperty* entry = FindEntry(name);
  return entry ? CObjRef(entry->Handle()) : CObjRef();
}

bool CNamedPropertyList::Set(const char* name, const char* value) {
  // A text the atom table cannot hold would be stored as none: refuse it
  // before anything changes.
  int32_t nameAtom = InternAtom(name);
  int32_t valueAtom = InternAtom(value);
  // A null value is allowed and stored as no atom; a name without an atom is refused.
  bool storable = nameAtom != kNoAtom && (valueAtom != kNoAtom || !value);
  if (storable) {
    // Must precede the search, or SetValueAtom below would change an entry that belongs to the
    // other list.
    if (borrowed_) {
      OwnerHook();
      OwnFirst();
    }
    if (CNamedProperty* entry = FindEntry(name)) {
      // The first link stays as it is, so the entry's own hook is enough.
      entry->SetValueAtom(valueAtom);
    } else {
      OwnerHook();
      LinkNew(nameAtom, valueAtom);
    }
  }
  // Gives back the uses InternAtom took, on refusal too.
  ReleaseAtom(nameAtom);
  ReleaseAtom(valueAtom);
  return storable;
}

const char* CNamedPropertyList::GetValue(const char* name) const {
  CNamedProperty* entry = FindEntry(name);
  return entry ? entry->Value().GetText() : nullptr;
}

bool CNamedPropertyList::Remove(const char* name) {
  if (!name) {
    OwnerHook();
    if (borrowed_)
      first_.Forget();
    else
      first_.Release();
    borrowed_ = false;
    return true;
  }
  if (borrowed_) {
    // Looked up before copying, so that a missing name leaves the borrowed chain shared.
    if (!FindEntry(name)) return false;
    OwnerHook();
    OwnFirst();
  }
  // Searched again because OwnFirst has replaced the entries with new ones.
  CNamedProperty* entry = FindEntry(name);
  if (!entry) return false;
  // The owner's link changes only when the first entry goes.
  if (first_.Get() == entry->Handle()) OwnerHook();
  entry->UnlinkFromRef(&first_, LinkNotice::kNotify);
  return true;
}

// With entries A, B, C, null gives A, A gives B, and C gives null. A caller that removes while
// walking must fetch the next name first, since a name that is gone gives null.
const char* CNamedPropertyList::NextName(const char* name) const {
  CObjectHandle* at = first_.Get();
  if (name) {
    CNamedProperty* entry = FindEntry(name);
    at = entry ? entry->NextHandle() : nullptr;
  }
  auto* next = dynamic_cast<CNamedProperty*>(CLinkedObject::Of(at));
  return next ? next->Name().GetText() : nullptr;
}

}  // namespace scx
