/*
 * Keeps a named link to a marker together with its texts and flags, and reads, writes, copies and
 * searches such links. The reading constructor and Write share one field order and must change
 * together. The setters defined here call BeforeModify ahead of the change, so that a version copy
 * can still take the old values. The target's name is not kept in the link but fetched from the
 * target at each request, and FindByTargetName compares that live name. Making a unique name is
 * separate from any link and needs only a test for whether a name is free.
 */
#include "document/foundry/DdeLink.h"

#include <cstring>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "text/markers/Marker.h"

namespace scx {
namespace {

// The stored order of the texts: fourth, first, second, third.
constexpr size_t kStoredOrder[] = {3, 0, 1, 2};
constexpr size_t kTextRoom = 65536;
// Tables read from a file may loop: walks stop after this many links.
constexpr size_t kMaxSteps = size_t{1} << 24;

}  // namespace

CDdeLink::CDdeLink() = default;

CDdeLink::CDdeLink(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  CObjectHandle* target = nullptr;
  // A damaged record can name the link itself as its target.
  readOk_ = stream.ReadRef(target) && target != &handle;
  if (readOk_) target_.SetStored(target);
  // One heap buffer serves the four texts in turn, which keeps 64 KB off the stack.
  std::vector<char> buffer(kTextRoom);
  // The first string on the stream goes to texts_[3], the next ones to 0, 1 and 2. The first
  // failure ends the loop and leaves the remaining texts empty.
  for (size_t index : kStoredOrder) {
    if (!readOk_) break;
    readOk_ = stream.ReadStringLimited(buffer.data(), buffer.size());
    if (readOk_) texts_[index].AssignText(buffer.data());
  }
  readOk_ = readOk_ && stream.ReadU16(flags_) && stream.SkipExtensionBlocks();
}

CDdeLink::CDdeLink(VersionCopyTag tag, CDdeLink& original)
    : CNamedTreeObject(tag, original), state_(original.state_), flags_(original.flags_) {
  // The target is shared without a count.
  target_.SetStored(original.target_.Get());
  for (size_t i = 0; i < texts_.size(); ++i) texts_[i].Assign(original.texts_[i]);
  // Tells the destructor that this copy holds no count of its own on the target.
  borrowedTarget_ = true;
}

CDdeLink::~CDdeLink() {
  // Emptying the reference first keeps its own destructor from giving back a count that a version
  // copy never took.
  if (borrowedTarget_ || HistoryState().Busy()) target_.Forget();
}

CObjRef CDdeLink::Create() {
  CObjRef made;
  made.AttachPointer((new CDdeLink)->Handle());
  return made;
}

CPersistentObject* CDdeLink::Read(CReadContext& context) { return CreateFromStreamOf<CDdeLink>(context); }

// The state is not written, so a link read back starts with state 0. A stored target that is no
// marker is still written, as target_ is used directly.
uint16_t CDdeLink::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(target_);
    for (size_t index : kStoredOrder) texts_[index].Write(stream);
    stream.WriteU16(flags_);
    stream.WriteEndOfBlocks();
  });
}

int CDdeLink::SaveVersionCopy() {
  new CDdeLink(VersionCopyTag{}, *this);
  return 1;
}

void CDdeLink::CountReferences(CRecountWorkList& work) {
  CNamedTreeObject::CountReferences(work);
  CountPinnedReference(target_, work);
}

void CDdeLink::SetTarget(CObjectHandle* target) {
  BeforeModify();
  target_.Assign(target);
  // The division and those above it now hold a link.
  CDocument* document = CDocument::OfObject(*this);
  // A link outside a document, or in one without division info, marks nothing.
  if (CDivisionInfo* info = document ? document->GetDivisionInfo() : nullptr) info->MarkHasLinks(true);
}

CObjectHandle* CDdeLink::GetTarget() const {
  CObjectHandle* handle = target_.Get();
  return CMarker::Of(handle) ? handle : nullptr;
}

std::string CDdeLink::GetTargetName() const {
  CObjectHandle* handle = GetTarget();
  auto* named = handle ? dynamic_cast<CNamedTreeObject*>(handle->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

void CDdeLink::SetFirstText(const char* text) {
  BeforeModify();
  texts_[0].AssignText(text);
}

void CDdeLink::SetFourthText(const char* text) {
  BeforeModify();
  texts_[3].AssignText(text);
}

void CDdeLink::SetChangingText(size_t index, const char* text) {
  // Compared first, so that setting the same text leaves both the state and the history alone;
  // null counts as the empty text.
  if (texts_[index].EqualsText(text ? text : "")) return;
  // Earlier stored versions keep their own text.
  BeforeModify();
  texts_[index].AssignText(text);
  state_ = 0;
}

void CDdeLink::SetSecondText(const char* text) { SetChangingText(1, text); }
void CDdeLink::SetThirdText(const char* text) { SetChangingText(2, text); }

void CDdeLink::SetFlag2(bool on) {
  BeforeModify();
  // With flags 0x5, on gives 0x7 and off then gives 0x5 again; the other bits stay.
  flags_ = static_cast<uint16_t>(on ? flags_ | kFlag2 : flags_ & ~kFlag2);
}

void CDdeLink::SetFlag(uint16_t flag, bool on) {
  BeforeModify();
  flags_ = static_cast<uint16_t>(on ? flags_ | flag : flags_ & ~flag);
}

// The marker tested is the one the link's own foundry finds under the target's name, which need
// not be the target itself.
bool CDdeLink::IsTargetMarkerFlagged() const {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!foundry || !GetTarget()) return false;
  CMarker* marker = CMarker::Of(foundry->FindMarkerByName(GetTargetName().c_str()).Handle());
  return marker && marker->IsEditable();
}

bool CDdeLink::IsNameFree(const CFoundry& foundry, const char* name) { return foundry.FindObject(name).IsEmpty(); }

std::string CDdeLink::MakeUniqueName(const CFoundry& foundry, const char* name) {
  return MakeUniqueName(name, [&](const char* tried) { return IsNameFree(foundry, tried); });
}

// The walk ends at the first entry that is not a link, and a null name finds nothing.
CObjRef CDdeLink::FindByTargetName(const CPinnedObjRef& table, const char* name, std::string* ownName) {
  if (ownName) ownName->clear();
  CObjectHandle* holder = table.Get();
  auto* list = holder ? dynamic_cast<CRefHolder*>(holder->GetObject()) : nullptr;
  CObjectHandle* at = list ? list->Held() : nullptr;
  for (size_t steps = 0; at && name && steps < kMaxSteps; ++steps) {
    CDdeLink* link = Of(at);
    if (!link) break;
    // The target is tested first because a link without one has an empty target name and would
    // match a search for an empty name.
    if (link->GetTarget() && link->GetTargetName() == name) {
      if (ownName && link->HasName()) *ownName = link->GetName();
      return CObjRef(at);
    }
    at = link->NextHandle();
  }
  return CObjRef();
}

CDdeLink* CDdeLink::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CDdeLink*>(handle->GetObject()) : nullptr;
}

// "Link" tries Link1 first, "Link9" tries Link9 and then Link10, and "Item007" tries Item7, as
// leading zeros are lost.
std::string CDdeLink::MakeUniqueName(const char* name, const std::function<bool(const char*)>& isNameFree) {
  std::string stem = name ? name : "";
  size_t end = stem.size();
  while (end > 0 && stem[end - 1] >= '0' && stem[end - 1] <= '9') --end;
  uint32_t number = 1;
  bool bare = false;
  if (end < stem.size()) {
    uint64_t value = 0;
    for (size_t i = end; i < stem.size(); ++i) {
      value = value * 10 + static_cast<uint64_t>(stem[i] - '0');
      // Capped after each digit, so the next multiplication by ten still fits in 64 bits however
      // long the number is.
      if (value > UINT32_MAX) value = UINT32_MAX;
    }
    number = static_cast<uint32_t>(value);
    // A number of value zero is dropped: "Link0" tries the plain "Link" and then Link1.
    bare = number == 0;
    stem.resize(end);
  }
  std::string tried;
  if (bare) {
    tried = stem;
    if (isNameFree(tried.c_str())) return tried;
    number = 1;
  }
  // Every number is tried once at most, then the last one stands.
  for (;;) {
    tried = stem + std::to_string(number);
    // At the highest number the name is answered even if taken, because counting on would wrap to
    // 0 and might never end.
    if (isNameFree(tried.c_str()) || number == UINT32_MAX) return tried;
    ++number;
  }
}

}  // namespace scx
