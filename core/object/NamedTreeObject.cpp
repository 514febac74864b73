/*
 * Gives tree objects an optional name and keeps the foundry's list of named objects in step with
 * it. The name is an atom string allocated when there is a name to hold; without it the object
 * goes by the text of its id. Renaming takes the object off the list under its old name, runs the
 * modify hook, changes the atom, and enters the object again only on request. Children can be
 * found by either kind of name.
 */
#include "core/object/NamedTreeObject.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectOwner.h"
#include "core/object/ObjectStream.h"

namespace scx {

CNamedObjectList::~CNamedObjectList() = default;

CNamedTreeObject::CNamedTreeObject(CObjectStream& stream, CObjectHandle& handle) : CTreeObject(stream, handle) {
  auto name = std::make_unique<CAtomString>();
  name->Read(stream);
  // A stored field without an atom leaves name_ null, the same state as never having been named.
  if (name->GetAtom() != kNoAtom) name_ = std::move(name);
  // Later formats have no blocks here; skipping anyway would eat into what follows.
  if (stream.FormatVersion() < kFirstUnblockedFormat) stream.SkipExtensionBlocks();
}

CNamedTreeObject::CNamedTreeObject(VersionCopyTag tag, CNamedTreeObject& original, uint32_t entryNumber)
    : CTreeObject(tag, original, entryNumber) {
  if (original.name_) name_ = std::make_unique<CAtomString>(*original.name_);
}

CNamedTreeObject::~CNamedTreeObject() {
  // Done in this destructor because name_ is still intact for the foundry to read.
  if (HasName() && !borrowedLinks_ && !HistoryBusy()) LeaveFoundryList();
}

uint16_t CNamedTreeObject::Write(CObjectStream& stream, WriteForm) {
  CTreeObject::Write(stream, WriteForm::kFields);
  // The field is written even without a name, since the reading constructor expects one.
  if (name_)
    name_->Write(stream);
  else
    stream.WriteAtomString(kNoAtom);
  return kStreamOk;
}

size_t CNamedTreeObject::NameStoredSize(CObjectStream& stream) const {
  return name_ ? name_->StoredSize(stream) : stream.AtomFieldSize(kNoAtom);
}

CNamedObjectList* CNamedTreeObject::Foundry() const {
  CObjectHandle* handle = Handle();
  // An owner that keeps no such list gives null, and the callers then skip registration.
  return handle ? dynamic_cast<CNamedObjectList*>(handle->Owner()) : nullptr;
}

void CNamedTreeObject::LeaveFoundryList() {
  if (CNamedObjectList* foundry = Foundry()) foundry->RemoveNamedObject(*this);
}

void CNamedTreeObject::EnterFoundryList(Register enter) {
  if (enter == Register::kYes && HasName()) {
    if (CNamedObjectList* foundry = Foundry()) foundry->AddNamedObject(*this);
  }
}

void CNamedTreeObject::SetNameAtomOnly(int32_t atom) {
  ReplaceNameAtom(atom);
  if (CNamedObjectList* foundry = Foundry()) foundry->NamedObjectRenamed(*this);
}

void CNamedTreeObject::ReplaceNameAtom(int32_t atom) {
  BeforeModify();
  if (atom == kNoAtom) {
    name_.reset();
    return;
  }
  if (!name_) name_ = std::make_unique<CAtomString>();
  name_->SetAtom(atom);
}

void CNamedTreeObject::SetName(const char* text, Register enter) {
  // Comes before the change so that the foundry still sees the old name. With Register::kNo the
  // object then stays off the list, even if it was on it.
  if (HasName()) LeaveFoundryList();
  BeforeModify();
  if (!text || !*text) {
    name_.reset();
    return;
  }
  if (!name_) name_ = std::make_unique<CAtomString>();
  name_->SetText(text);
  // A text that got no atom counts as removing the name; EnterFoundryList then does nothing.
  if (name_->GetAtom() == kNoAtom) name_.reset();
  EnterFoundryList(enter);
}

void CNamedTreeObject::SetNameAtom(int32_t atom, Register enter) {
  if (HasName()) LeaveFoundryList();
  ReplaceNameAtom(atom);
  EnterFoundryList(enter);
}

std::string CNamedTreeObject::GetName() const {
  if (HasName()) return name_->GetText();
  CObjectHandle* handle = Handle();
  return ObjectIdText(handle ? handle->Id() : CObjectId{});
}

CObjectHandle* CNamedTreeObject::FindChildByName(const char* text) {
  if (!text) return nullptr;
  const CObjectList& children = Children();
  auto each = [&](auto&& matches) -> CObjectHandle* {
    CObjectHandle* at = children.FirstHandle();
    size_t n = children.Count();
    // The count bounds the walk, so a looping chain ends; of several matching children the first
    // wins.
    for (size_t i = 0; i < n && at; ++i) {
      CChainedObject* element = CChainedObject::Of(at);
      if (matches(at, element)) return at;
      at = element ? element->NextHandle() : nullptr;
    }
    return nullptr;
  };
  if (text[0] == kObjectIdTextMark) {
    CObjectOwner* owner = Handle() ? Handle()->Owner() : nullptr;
    CQualifiedObjectId id = CQualifiedObjectId::FromText(text, owner ? owner->GetObjectManager() : nullptr);
    if (id.id.IsNull()) return nullptr;
    return each([&](CObjectHandle* handle, CChainedObject*) { return handle->Id() == id.id; });
  }
  // Looking a name up takes no use of it; a child not yet loaded brings its
  // name's atom when it loads.
  int32_t atom = kNoAtom;
  return each([&](CObjectHandle*, CChainedObject* element) {
    auto* named = dynamic_cast<CNamedTreeObject*>(element);
    return named && NameAtomIs(named->NameAtom(), text, atom);
  });
}

}  // namespace scx
