#include "layout/BaseLayout.h"

#include <algorithm>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "core/object/ObjectStream.h"
#include "layout/StoreTeardown.h"

namespace scx {
namespace {

// Chains and trees read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 24;
// Widths and heights are clamped to this length.
constexpr int32_t kMaxExtent = 0x79800000;

CWeakObjectRef* ChainEnd(CObjectHandle* holder) {
  return holder ? dynamic_cast<CWeakObjectRef*>(holder->Current()) : nullptr;
}

}  // namespace

CBaseLayout::CBaseLayout(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {
  for (uint32_t& word : flags_) stream.ReadU32(word);
  flags_[kFirstFlags] &= ~kUnstoredOptionBits;
  stream.ReadU32(overrideWord_);
  stream.ReadU16(sideBits_);
  uint16_t editor = 0;
  stream.ReadU16(editor);
  editorId_ = static_cast<uint8_t>(editor);
  stream.ReadRef(readNext_);
  stream.ReadRef(readPrevious_);
  stream.SkipExtensionBlocks();
}

void CBaseLayout::WriteLayoutSection(CObjectStream& stream) {
  CPropertyCarrier::Write(stream, WriteForm::kFields);
  stream.WriteU32(flags_[kFirstFlags] & ~kUnstoredOptionBits);
  stream.WriteU32(flags_[kSecondFlags]);
  stream.WriteU32(flags_[kThirdFlags]);
  stream.WriteU32(overrideWord_);
  stream.WriteU16(sideBits_);
  stream.WriteU16(editorId_);
  // Links read but not taken up into a chain are not trusted: a layout out
  // of the chain stores none.
  stream.WriteRef(nextInChain_);
  stream.WriteRef(previousInChain_);
  stream.WriteEndOfBlocks();
}

void CBaseLayout::WriteTypedSection(CObjectStream& stream) {
  WriteLayoutSection(stream);
  stream.WriteString(TypeName());
  stream.WriteEndOfBlocks();
}

void CBaseLayout::ReadTypeName(CObjectStream& stream) {
  char name[64];
  stream.ReadStringLimited(name, sizeof name);
  stream.SkipExtensionBlocks();
}

void CBaseLayout::CountReferences(CRecountWorkList& work) {
  CPropertyCarrier::CountReferences(work);
  CountPinnedReference(style_, work);
}

bool CBaseLayout::JoinReadChain(CBaseLayout* previous, const CPinnedObjRef& first, const CPinnedObjRef& last) {
  CWeakObjectRef* head = ChainEnd(first.Get());
  CWeakObjectRef* tail = ChainEnd(last.Get());
  if (!head || !tail || chainFirst_) return false;
  readNext_ = readPrevious_ = nullptr;
  CObjectHandle* self = Handle();
  if (previous) {
    previous->nextInChain_ = self;
    previousInChain_ = previous->Handle();
  } else {
    head->SetHeld(self);
    previousInChain_ = nullptr;
  }
  nextInChain_ = nullptr;
  tail->SetHeld(self);
  chainFirst_ = first.Get();
  chainLast_ = last.Get();
  return true;
}

CBaseLayout::~CBaseLayout() {
  if (!HistoryState().Busy()) LeaveDocumentChain();
  ReleaseOrForget(*this, style_);
}

CBaseLayout* CBaseLayout::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CBaseLayout*>(handle->GetObject()) : nullptr;
}

CObjRef CBaseLayout::NewOfSameClass() const { return CObjRef(); }

void CBaseLayout::SetFlagBits(int word, uint32_t bits, bool on) {
  uint32_t& flags = flags_[static_cast<size_t>(word)];
  uint32_t next = on ? flags | bits : flags & ~bits;
  if (next == flags) return;
  BeforeModify();
  flags = next;
}

void CBaseLayout::SetEditorId(uint8_t id) {
  if (id == editorId_) return;
  BeforeModify();
  editorId_ = id;
}

const char* CBaseLayout::GetDescription() const {
  return description_.GetAtom() == kNoAtom ? nullptr : description_.GetText();
}

void CBaseLayout::SetDescription(const char* text) {
  BeforeModify();
  description_.SetTextOrNone(text);
}

void CBaseLayout::SetStyle(CObjectHandle* style, bool a, bool b, bool c, bool d) {
  Record("SetStyle", {a, b, c, d});
  if (style == style_.Get() || style == Handle()) return;
  BeforeModify();
  style_.Assign(style);
}

bool CBaseLayout::IsInStyle() const {
  size_t steps = 0;
  for (const CBaseLayout* at = this; at && steps < kMaxSteps; at = Of(at->ParentHandle()), ++steps) {
    if (at->HasFlags(kThirdFlags, kRegisteredStyle)) return true;
  }
  return false;
}

bool CBaseLayout::IsStyleInUse() const {
  CObjectHandle* self = Handle();
  CWeakObjectRef* first = ChainEnd(chainFirst_);
  CObjectHandle* at = first ? first->Held() : nullptr;
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CBaseLayout* layout = Of(at);
    if (!layout) break;
    if (layout->Style() == self && !layout->HasFlags(kSecondFlags, kMadeFromStyle)) return true;
    at = layout->nextInChain_;
  }
  return false;
}

void CBaseLayout::MarkChanged() { SetFlagBits(kFirstFlags, kChangedMark, true); }

void CBaseLayout::SetChangedRecursive(bool changed) {
  std::vector<CBaseLayout*> pending{this};
  for (size_t steps = 0; !pending.empty() && steps < kMaxSteps; ++steps) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (changed)
      at->MarkChanged();
    else
      at->SetFlagBits(kFirstFlags, kChangedMark, false);
    CObjectHandle* child = at->Children().FirstHandle();
    for (size_t n = 0; child && n < kMaxSteps; ++n) {
      if (CBaseLayout* layout = Of(child); layout && layout != at) pending.push_back(layout);
      CChainedObject* element = CChainedObject::Of(child);
      child = element ? element->NextHandle() : nullptr;
    }
  }
}

void CBaseLayout::ReapplyStyleToDependents() {
  CWeakObjectRef* first = ChainEnd(chainFirst_);
  if (!first) return;
  // Styles based on styles may come back on themselves in a damaged file:
  // each style is followed once.
  std::vector<CObjectHandle*> styles{Handle()};
  for (size_t next = 0; next < styles.size() && next < kMaxSteps; ++next) {
    CObjectHandle* style = styles[next];
    CObjectHandle* at = first->Held();
    for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
      CBaseLayout* layout = Of(at);
      if (!layout) break;
      if (layout->Style() == style && at != Handle()) {
        layout->SetStyle(style, true, true, true, false);
        layout->Record("Invalidate");
        if (std::find(styles.begin(), styles.end(), at) == styles.end()) styles.push_back(at);
      }
      at = layout->nextInChain_;
    }
  }
}

void CBaseLayout::CompleteCopy(CBaseLayout& copy) const {
  copy.Record("CompleteCopy");
  // Children pair up in order, as the copy made them.
  const CObjectHandle* from = Children().FirstHandle();
  CObjectHandle* to = copy.Children().FirstHandle();
  for (size_t steps = 0; from && to && steps < kMaxSteps; ++steps) {
    CBaseLayout* source = Of(const_cast<CObjectHandle*>(from));
    CBaseLayout* made = Of(to);
    if (!source || !made || source == this) break;
    source->CompleteCopy(*made);
    from = source->NextHandle();
    to = made->NextHandle();
  }
}

void CBaseLayout::ResolveStyleNames() { Record("ResolveStyleNames"); }
void CBaseLayout::ForgetStyleNames() { Record("ForgetStyleNames"); }

void CBaseLayout::ClearNeedsLayoutTree() {
  std::vector<CBaseLayout*> pending{this};
  for (size_t steps = 0; !pending.empty() && steps < kMaxSteps; ++steps) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    at->SetFlagBits(kFirstFlags, kNeedsLayout, false);
    CObjectHandle* child = at->Children().FirstHandle();
    for (size_t n = 0; child && n < kMaxSteps; ++n) {
      if (CBaseLayout* layout = Of(child)) pending.push_back(layout);
      CChainedObject* element = CChainedObject::Of(child);
      child = element ? element->NextHandle() : nullptr;
    }
  }
}

void CBaseLayout::AddChild(CBaseLayout* child, CBaseLayout* neighbour, bool beforeSameLayer, bool invalidate) {
  if (!child || child == this) return;
  Record("AddChild", {beforeSameLayer, invalidate});
  CTreeObject* before = neighbour;
  if (!before) {
    CObjectHandle* at = Children().FirstHandle();
    for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
      CBaseLayout* sibling = Of(at);
      if (sibling && (sibling->Layer() > child->Layer() || (beforeSameLayer && sibling->Layer() == child->Layer()))) {
        before = sibling;
        break;
      }
      CChainedObject* element = CChainedObject::Of(at);
      at = element ? element->NextHandle() : nullptr;
    }
  }
  if (before) {
    InsertChildBefore(child, before);
  } else {
    AppendChild(child);
  }
  SetFlagBits(kFirstFlags, kNeedsLayout, true);
}

void CBaseLayout::DetachIfAttached(CBaseLayout* layout) {
  if (layout && layout->Parent()) RemoveFromParent(layout, LinkNotice::kNotify);
}

void CBaseLayout::MoveUnder(CBaseLayout* parent, CBaseLayout* neighbour) {
  if (!parent || parent == this) return;
  // The parent's list takes its count before the old one lets go.
  CObjRef keep(Handle());
  DetachIfAttached(this);
  parent->AddChild(this, neighbour, false, true);
}

CObjRef CBaseLayout::FindNextSiblingOfSameType() const {
  CObjectHandle* at = NextHandle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CBaseLayout* layout = Of(at);
    if (!layout) break;
    if (std::string(layout->TypeName()) == TypeName()) return CObjRef(at);
    at = layout->NextHandle();
  }
  return CObjRef();
}

CObjRef CBaseLayout::FindPreviousSiblingOfSameType() const {
  CObjectHandle* at = PreviousHandle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CBaseLayout* layout = Of(at);
    if (!layout) break;
    if (std::string(layout->TypeName()) == TypeName()) return CObjRef(at);
    at = layout->PreviousHandle();
  }
  return CObjRef();
}

CObjRef CBaseLayout::CopyStyleToDocument(CObjectOwner& foundry) const {
  CObjRef copy = NewOfSameClass();
  CBaseLayout* made = Of(copy.Handle());
  if (!made) return CObjRef();
  copy.Handle()->SetOwner(&foundry);
  made->CopyStyleSettingsFrom(*this);
  if (HasName()) made->SetNameAtom(NameAtom());
  return copy;
}

CObjRef CBaseLayout::CopyToDocument(CObjectOwner& foundry) const {
  CObjRef copy = CopyStyleToDocument(foundry);
  CBaseLayout* made = Of(copy.Handle());
  if (!made) return CObjRef();
  // The copy is a style only when this layout is one.
  made->SetFlagBits(kThirdFlags, kRegisteredStyle, HasFlags(kThirdFlags, kRegisteredStyle));
  CopyKindFieldsTo(*made);
  // Children from the last to the first, each added below the others of its
  // layer: the copies keep their order. A tree read from a file may loop.
  std::vector<CObjRef> children;
  CObjectHandle* at = Children().LastHandle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CBaseLayout* child = Of(at);
    if (!child || child == this) break;
    children.push_back(child->CopyToDocument(foundry));
    at = child->PreviousHandle();
  }
  for (const CObjRef& child : children) {
    if (CBaseLayout* layout = Of(child.Handle())) made->AddChild(layout, nullptr, true, false);
  }
  return copy;
}

void CBaseLayout::CopyStyleSettingsFrom(const CBaseLayout& source) {
  if (&source == this) return;
  BeforeModify();
  for (int word = kFirstFlags; word <= kThirdFlags; ++word) flags_[word] = source.flags_[word];
  layer_ = source.layer_;
  editorId_ = source.editorId_;
  description_ = source.description_;
  width_ = source.width_;
  height_ = source.height_;
  for (int side = 0; side < 4; ++side) {
    margins_[side] = source.margins_[side];
    secondInsets_[side] = source.secondInsets_[side];
  }
  flags_[kThirdFlags] |= kRegisteredStyle;
}

void CBaseLayout::LinkTreeIntoDocumentChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
  std::vector<CBaseLayout*> pending{this};
  for (size_t steps = 0; !pending.empty() && steps < kMaxSteps; ++steps) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    at->LinkInto(first.Get(), last.Get());
    // Children pushed last to first: the first is linked first.
    CObjectHandle* child = at->Children().LastHandle();
    for (size_t n = 0; child && n < kMaxSteps; ++n) {
      CBaseLayout* layout = Of(child);
      if (!layout || layout == at) break;
      pending.push_back(layout);
      child = layout->PreviousHandle();
    }
  }
}

void CBaseLayout::LinkInto(CObjectHandle* first, CObjectHandle* last) {
  CWeakObjectRef* head = ChainEnd(first);
  CWeakObjectRef* tail = ChainEnd(last);
  if (!head || !tail || chainFirst_) return;
  CObjectHandle* self = Handle();
  CBaseLayout* previous = Of(tail->Held());
  if (previous) {
    previous->nextInChain_ = self;
  } else {
    head->SetHeld(self);
  }
  previousInChain_ = previous ? tail->Held() : nullptr;
  tail->SetHeld(self);
  chainFirst_ = first;
  chainLast_ = last;
}

void CBaseLayout::LeaveDocumentChain() {
  if (!chainFirst_) return;
  CBaseLayout* previous = previousInChain_ ? dynamic_cast<CBaseLayout*>(previousInChain_->Current()) : nullptr;
  CBaseLayout* next = nextInChain_ ? dynamic_cast<CBaseLayout*>(nextInChain_->Current()) : nullptr;
  if (previous) {
    previous->nextInChain_ = nextInChain_;
  } else if (CWeakObjectRef* head = ChainEnd(chainFirst_)) {
    head->SetHeld(nextInChain_);
  }
  if (next) {
    next->previousInChain_ = previousInChain_;
  } else if (CWeakObjectRef* tail = ChainEnd(chainLast_)) {
    tail->SetHeld(previousInChain_);
  }
  nextInChain_ = previousInChain_ = chainFirst_ = chainLast_ = nullptr;
}

void CBaseLayout::ForgetDocumentChain() {
  nextInChain_ = previousInChain_ = chainFirst_ = chainLast_ = nullptr;
  readNext_ = readPrevious_ = nullptr;
}

void CBaseLayout::InitDefaults(const char* kind, int64_t option) {
  SuspendInvalidation();
  Record(kind, {option});
  ResumeInvalidation();
}

void CBaseLayout::InitDefaults(const char* kind, std::vector<int64_t> values) {
  SuspendInvalidation();
  Record(kind, std::move(values));
  ResumeInvalidation();
}

void CBaseLayout::Record(const char* name, std::vector<int64_t> values) {
  calls_.push_back(Call{name, std::move(values)});
}

void CBaseLayout::SetWidth(int32_t width) {
  width = std::min(width, kMaxExtent);
  Record("SetWidth", {width});
  BeforeModify();
  width_ = width;
}

void CBaseLayout::SetHeight(int32_t height) {
  height = std::min(height, kMaxExtent);
  Record("SetHeight", {height});
  BeforeModify();
  height_ = height;
}

void CBaseLayout::SetMargin(int side, int32_t value) {
  if (side < 0 || side > 3) return;
  Record("SetMargin", {side, value});
  if (margins_[side] == value) return;
  BeforeModify();
  margins_[side] = value;
}

void CBaseLayout::SetSecondInset(int side, int32_t value) {
  if (side < 0 || side > 3) return;
  Record("SetSecondInset", {side, value});
  if (secondInsets_[side] == value) return;
  BeforeModify();
  secondInsets_[side] = value;
}

void CBaseLayout::SetPlacement(uint8_t placement) { Record("SetPlacement", {placement}); }

void CBaseLayout::SetPosition(int32_t x, int32_t y) { Record("SetPosition", {x, y}); }

void CBaseLayout::SetWrapKind(uint16_t kind) { Record("SetWrapKind", {kind}); }

void CBaseLayout::SetWrapSide(uint16_t side) { Record("SetWrapSide", {side}); }

void CBaseLayout::SetFlowFlagsA() { Record("SetFlowFlagsA"); }

void CBaseLayout::SetFlowFlagsB() { Record("SetFlowFlagsB"); }

void CBaseLayout::SetOptionBits72Low(uint32_t mask) {
  Record("SetOptionBits72Low", {mask});
  if (mask & 1) SetFlagBits(kSecondFlags, kOptionLowBit0, true);
  if (mask & 2) SetFlagBits(kSecondFlags, kOptionLowBit0, false);
  if (mask & 4) SetFlagBits(kSecondFlags, kOptionLowBit1, true);
  if (mask & 8) SetFlagBits(kSecondFlags, kOptionLowBit1, false);
}

void CBaseLayout::SetOptionBit1(bool on) {
  Record("SetOptionBit1", {on});
  SetFlagBits(kFirstFlags, kOptionBit1, on);
}

void CBaseLayout::SetOptionBit17(bool on) {
  Record("SetOptionBit17", {on});
  SetFlagBits(kFirstFlags, kOptionBit17, on);
}

void CBaseLayout::SetBackgroundFill(uint16_t red, uint16_t green, uint16_t blue) {
  Record("SetBackgroundFill", {red, green, blue});
}

void CBaseLayout::SetBorder(uint16_t style, int32_t width, uint8_t sides) {
  Record("SetBorder", {style, width, sides});
}

void CBaseLayout::SetField45(uint8_t value) {
  Record("SetField45", {value});
  uint32_t& flags = flags_[kSecondFlags];
  uint32_t next = (flags & ~kField45Mask) | ((uint32_t{value} << kField45Shift) & kField45Mask);
  if (next == flags) return;
  BeforeModify();
  flags = next;
}

}  // namespace scx
