/*
 * Keeps stored layout hints tied to the text they were composed from. Linking a hint into a chain
 * attaches it to its position's paragraph, and unlinking detaches it. In between, text changes
 * arrive at OnTextChanged, which moves the position and may mark the hint stale. A stale hint
 * anywhere in a tree withholds the numbering hints from GetNumberingHints, and so from clones as
 * well. The searches walk links that may come from a file, so each one remembers what it has met
 * and ends on a loop.
 */
#include "layout/LayoutHintBase.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/StoreTeardown.h"
#include "text/ParaHint.h"
#include "text/TextChange.h"
#include "text/numbering/NumberingHint.h"

namespace scx {

namespace {

// The paragraph notifier lists a hint registers in: stored, or unsaved for
// a hint that is never written.
constexpr size_t kStoredNotifierList = 0;
constexpr size_t kUnsavedNotifierList = 2;
// The fixed part of the size hint, without references.
constexpr size_t kStoredSizeFixedPart = 11;
// A stored position past its paragraph reference: u16, u16, byte and the
// reference's own size difference.
constexpr size_t kPositionSizeBeyondReference = 5;

// A null reference has a size of its own, so the size hint has to ask for each reference
// separately.
size_t OldRefSize(const CObjectHandle* handle) { return handle ? kOldReferenceSize : kOldNullReferenceSize; }

// Null when the owner is no foundry or the foundry has no document; OnTextChanged then leaves the
// hint's stale flag alone.
CDocument* RootDocumentOf(const CObjectHandle* handle) {
  auto* foundry = handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
  CDocument* document = foundry ? foundry->GetOwnerDocument() : nullptr;
  return document ? document->GetRootDocument() : nullptr;
}

// Visits the hints of a chain and, depth first, their child chains: a hint,
// then its children, then its next. Each hint is visited once; `visit`
// answering true ends the walk with that hint.
template <typename Visit>
CObjectHandle* WalkHintTree(CObjectHandle* chain, Visit&& visit) {
  // An explicit stack instead of recursion: a deep tree read from a file costs heap, not call
  // stack.
  std::unordered_set<CObjectHandle*> seen;
  std::vector<CObjectHandle*> pending{chain};
  while (!pending.empty()) {
    CObjectHandle* at = pending.back();
    pending.pop_back();
    // Null links are pushed without a test and dropped here, together with handles already
    // visited.
    if (!at || !seen.insert(at).second) continue;
    CLayoutHintBase* hint = CLayoutHintBase::Of(at);
    if (!hint) continue;
    if (visit(*hint)) return at;
    // The stack gives back the last push first, so the next hint goes in before the children. For
    // A with child B and next C the order is A, B, C.
    pending.push_back(hint->NextHandle());
    pending.push_back(hint->GetChildHints());
  }
  return nullptr;
}

}  // namespace

// Reads the fields in the order Write puts them out. The reads are joined by &&, so after a
// failure the later fields keep their in-class defaults.
CLayoutHintBase::CLayoutHintBase(CObjectStream& stream, CObjectHandle& handle)
    : CChainedObject(stream, handle), numbering_(this) {
  bool named = false;
  // A nonzero answer alone does not make the place lost; a paragraph must have been named too.
  const bool unresolved = position_.ReadExact(stream, &named) != 0 && named;
  CObjectHandle* numbering = nullptr;
  bool ok = stream.ReadRef(layout_) && stream.ReadRef(subject_) && stream.ReadU8(flags_) && stream.ReadRef(parent_) &&
            stream.ReadRef(numbering);
  // Read into a local first, so that a failed read leaves the numbering chain empty.
  numbering_.FirstRef().SetStored(ok ? numbering : nullptr);
  // Two block lists are skipped because Write closes two at this point, before the stored value.
  ok = ok && stream.SkipExtensionBlocks() && stream.SkipExtensionBlocks() && stream.ReadI32(storedValue_) &&
       stream.ReadRef(paragraphHint_);
  if (ok) stream.SkipExtensionBlocks();
  // A hint composed by another release or format, or whose place is lost,
  // says nothing about this document's composition any more.
  if (unresolved || stream.WriterVersion() != kTrustedWriterVersion || stream.FormatVersion() != kTrustedFormat)
    flags_ |= kStale | kForeign;
}

// The copy's chain is bound to the copy itself, but its first link points at the original's
// numbering hints. borrowedNumbering_ records that no count stands behind that link.
CLayoutHintBase::CLayoutHintBase(VersionCopyTag tag, CLayoutHintBase& original)
    : CChainedObject(tag, original),
      layout_(original.layout_),
      subject_(original.subject_),
      flags_(original.flags_),
      parent_(original.parent_),
      numbering_(this),
      borrowedNumbering_(true),
      storedValue_(original.storedValue_),
      paragraphHint_(original.paragraphHint_) {
  position_.Assign(original.position_);
  numbering_.FirstRef().SetStored(original.numbering_.First());
}

CLayoutHintBase::~CLayoutHintBase() {
  // No hook here: a dying hint keeps no version of itself. A version copy
  // borrowed the flags and registers nothing.
  if (!StoreIsGoing(*this) && !borrowedNumbering_ && (flags_ & kAttached)) Unregister();
  // Forget drops the link without giving a count back. Releasing a borrowed chain would take away
  // a count that belongs to the original.
  if (borrowedNumbering_ || StoreIsGoing(*this)) numbering_.FirstRef().Forget();
}

// Chooses the notifier list for both registering and unregistering, so the handle's flag must not
// change while the hint is attached. A hint without a handle counts as stored.
bool CLayoutHintBase::IsUnsaved() const { return Handle() && Handle()->HasFlag(CObjectHandle::kNeverWritten); }

// The field order must match the reading constructor. Only the base section is written; the record
// around it is the concrete class's work.
uint16_t CLayoutHintBase::Write(CObjectStream& stream, WriteForm) {
  CChainedObject::Write(stream, WriteForm::kFields);
  position_.WriteExact(stream);
  stream.WriteRef(layout_);
  stream.WriteRef(subject_);
  stream.WriteU8(flags_);
  stream.WriteRef(parent_);
  stream.WriteRef(numbering_.First());
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
  // For older formats the value is replaced by -1, which goes out as 0xFFFFFFFF and comes back as
  // -1 through ReadI32.
  const int32_t value = stream.FormatVersion() < kFirstCompactFormat ? kOldFormatStoredValue : storedValue_;
  stream.WriteU32(static_cast<uint32_t>(value));
  stream.WriteRef(paragraphHint_);
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

// Of this class's own links only the numbering chain is counted. Layout, subject, parent and
// paragraph hint are plain handles, set without taking a count.
void CLayoutHintBase::CountReferences(CRecountWorkList& work) {
  CChainedObject::CountReferences(work);
  CountPinnedReference(numbering_.FirstRef(), work);
}

bool CLayoutHintBase::IsPositionBefore(const CTextPosition& position) const { return position.IsBefore(position_); }

// Does nothing for a position without a paragraph. A hint already attached is detached first, so
// its callback is not registered twice.
void CLayoutHintBase::Attach() {
  if (!position_.ParagraphHandle()) return;
  if (flags_ & kAttached) Detach();
  position_.RegisterOwned(IsUnsaved() ? kUnsavedNotifierList : kStoredNotifierList, CObjRef(Handle()),
                          &CLayoutHintBase::OnTextChanged, true);
  // Comes before the flag changes, as in the setters below, so that a version saved here still
  // holds the old state.
  BeforeModify();
  flags_ |= kAttached;
}

// Leaves kAttached set: Detach clears it afterwards, while the destructor has no further use for
// it.
void CLayoutHintBase::Unregister() {
  if (!position_.ParagraphHandle()) return;
  // Borrowed: the destructor comes here, and a count taken and given back
  // on a dying object would release it a second time.
  CObjRef self;
  self.SetBorrowed(Handle());
  // The list and the callback must be the ones Attach registered with, or the entry is not found.
  position_.UnregisterOwned(IsUnsaved() ? kUnsavedNotifierList : kStoredNotifierList, self,
                            &CLayoutHintBase::OnTextChanged);
  self.Clear();
}

// A second call returns at the flag. When the paragraph is already gone, Unregister does nothing
// and only the flag is cleared.
void CLayoutHintBase::Detach() {
  if (!(flags_ & kAttached)) return;
  Unregister();
  BeforeModify();
  flags_ &= static_cast<uint8_t>(~kAttached);
}

// Numbering is compared first, so kNumberingDiffers is the answer even when other fields differ
// too or a hint is foreign. Parent and paragraph hint are not compared.
HintComparison CLayoutHintBase::Compare(const CLayoutHintBase& other) const {
  if (!CNumberingHintList::Equals(numbering_.First(), other.numbering_.First()))
    return HintComparison::kNumberingDiffers;
  // One foreign side is enough; a foreign hint is not even equal to itself.
  if ((flags_ | other.flags_) & kForeign) return HintComparison::kDifferent;
  if (GetClassId() != other.GetClassId()) return HintComparison::kDifferent;
  if (layout_ != other.layout_ || subject_ != other.subject_ || storedValue_ != other.storedValue_)
    return HintComparison::kDifferent;
  if (!position_.Equals(other.position_)) return HintComparison::kDifferent;
  // Stale and attached describe a hint's current state, not its content. Flags 0x05 and 0x00 both
  // give 0 under this mask of 0x0A and count as the same.
  constexpr uint8_t kComparedFlags = kFinished | kKeepDirect;
  if ((flags_ & kComparedFlags) != (other.flags_ & kComparedFlags)) return HintComparison::kDifferent;
  return HintComparison::kEqual;
}

// The answer for a hint that has no inner hints; found is cleared so that the caller need not set
// it beforehand.
CObjectHandle* CLayoutHintBase::FindInnerHint(const CTextPosition&, const CObjectHandle*, bool& found) {
  found = false;
  return nullptr;
}

// Leaves the target outside any tree and unattached; linking it into a chain attaches it through
// OnLinked.
void CLayoutHintBase::CopyInto(CLayoutHintBase& target) const {
  target.BeforeModify();
  target.position_.Assign(position_);
  target.layout_ = layout_;
  target.subject_ = subject_;
  // The target has registered no callback. With kAttached copied, its first Attach would try to
  // unregister one.
  target.flags_ = static_cast<uint8_t>(flags_ & ~kAttached);
  target.parent_ = nullptr;
  target.storedValue_ = storedValue_;
  target.paragraphHint_ = paragraphHint_;
  // Must be set before the target is attached, since the flag chooses its notifier list.
  if (IsUnsaved() && target.Handle()) target.Handle()->SetFlag(CObjectHandle::kNeverWritten);
  target.numbering_.Release();
  // GetNumberingHints answers none while the tree holds a stale hint, so a clone of such a hint
  // starts without numbering.
  CNumberingHintList::CopyFrom(target.numbering_.FirstRef(), GetNumberingHints());
}

// The fixed parts make 11 + 5 = 16 bytes. Six references, each sized by whether it is null, and
// the base's OldStoredSize come on top.
size_t CLayoutHintBase::GetStoredSizeHint() const {
  return kStoredSizeFixedPart + OldRefSize(layout_) + OldRefSize(numbering_.First()) + OldRefSize(subject_) +
         OldRefSize(paragraphHint_) + OldRefSize(parent_) + OldRefSize(position_.ParagraphHandle()) +
         kPositionSizeBeyondReference + OldStoredSize();
}

// The walk starts at the children, so hints that follow this one in its own chain do not count.
bool CLayoutHintBase::HasStaleHint() const {
  if (flags_ & kStale) return true;
  return WalkHintTree(GetChildHints(), [](const CLayoutHintBase& hint) { return (hint.flags_ & kStale) != 0; }) !=
         nullptr;
}

// Walks the child tree on each call. FirstNumberingHint gives the chain whatever the flags say.
CObjectHandle* CLayoutHintBase::GetNumberingHints() const { return HasStaleHint() ? nullptr : numbering_.First(); }

CObjectHandle* CLayoutHintBase::GetTopParagraphHint() const {
  // Parent links come from the file: a cycle ends at the first hint met
  // again, which then counts as the top.
  std::unordered_set<const CLayoutHintBase*> seen{this};
  const CLayoutHintBase* top = this;
  // With parent links from A to B and back to A, a walk that starts at A stops with B as the top.
  while (CLayoutHintBase* parent = Of(top->parent_)) {
    if (!seen.insert(parent).second) break;
    top = parent;
  }
  return top->paragraphHint_;
}

// The search begins behind the start hint, whose own children are not looked at. It ends at the
// first later paragraph hint that has a child for the subject, or at a link that is no paragraph
// hint.
CObjectHandle* CLayoutHintBase::FindContinuation(CObjectHandle* startChain) const {
  CObjectHandle* start = startChain ? startChain : GetTopParagraphHint();
  CHintBase* first = start ? dynamic_cast<CHintBase*>(start->GetObject()) : nullptr;
  if (!first) return nullptr;
  std::unordered_set<CObjectHandle*> seen{start};
  for (CObjectHandle* at = first->NextHandle(); at && seen.insert(at).second;) {
    auto* hint = dynamic_cast<CHintBase*>(at->GetObject());
    if (!hint) break;
    if (CObjectHandle* found = hint->FindChildHint(subject_)) return found;
    at = hint->NextHandle();
  }
  return nullptr;
}

// A null object matches the first hint that has no subject.
CObjectHandle* CLayoutHintBase::FindHintForObject(CObjectHandle* chain, const CObjectHandle* object) {
  return WalkHintTree(chain, [object](const CLayoutHintBase& hint) { return hint.Subject() == object; });
}

// The kind is tested first because other hints answer a null table, which would match when null is
// asked for.
CObjectHandle* CLayoutHintBase::FindTableHint(CObjectHandle* chain, const CObjectHandle* table) {
  return WalkHintTree(
      chain, [table](const CLayoutHintBase& hint) { return hint.IsTableHint() && hint.GetHintTable() == table; });
}

// With hints at 3, 8 and 15, position 10 gives the hint at 15 and found true. Position 20 gives
// the same hint, as the last one reached, with found false.
CObjectHandle* CLayoutHintBase::FindHintAfter(const CTextPosition& position, CObjectHandle* first, bool& found) {
  found = false;
  std::unordered_set<CObjectHandle*> seen;
  CObjectHandle* at = first;
  for (CLayoutHintBase* hint = Of(at); hint; hint = Of(at)) {
    if (hint->IsPositionBefore(position)) {
      found = true;
      return at;
    }
    seen.insert(at);
    CObjectHandle* next = hint->FindContinuation(nullptr);
    // A continuation met before would walk the same round again.
    if (!next || seen.count(next)) break;
    at = next;
  }
  return at;
}

// With no previous clone the first goes to the front, and each later one behind the clone before
// it. Hints already in the chain therefore end up after the clones. A clone that cannot be made is
// left out and the walk goes on.
void CLayoutHintBase::AppendClones(CObjectChain& chain, CObjectHandle* first) {
  std::unordered_set<CObjectHandle*> seen;
  CChainedObject* previous = nullptr;
  for (CObjectHandle* at = first; at && seen.insert(at).second;) {
    CLayoutHintBase* hint = Of(at);
    if (!hint) break;
    CObjRef clone = hint->Clone();
    if (CChainedObject* made = CChainedObject::Of(clone.Handle())) {
      chain.InsertAfter(made, previous);
      previous = made;
    }
    at = hint->NextHandle();
  }
}

// Lets the position follow the change, then decides whether the hint is stale and whether its
// position must be read again. A target that is no layout hint answers 0.
int CLayoutHintBase::OnTextChanged(const CObjRef& target, const CTextChange& change) {
  CLayoutHintBase* hint = Of(target.Handle());
  if (!hint) return 0;
  CTextPosition& position = hint->position_;
  // Taken before the delivery, which can move the position and change its flags.
  const bool wasAtRecordStart = position.RecordOffset() == 0 && position.AtRecordStart();
  const bool wasIndirect = wasAtRecordStart && (position.Flags() & CTextPosition::kInBulletText);
  const size_t list = hint->IsUnsaved() ? kUnsavedNotifierList : kStoredNotifierList;
  const int answer = position.DeliverChangeToOwned(list, change, target, &CLayoutHintBase::OnTextChanged);
  // The position lost its paragraph, so there is nothing left to unregister; Detach just clears
  // the flag.
  if (!position.ParagraphHandle()) {
    hint->Detach();
    return answer;
  }
  // For this answer the hint is neither marked stale nor read again.
  if (answer == CTextChange::kBefore) return answer;
  const bool affectsLayout = change.AffectsLayout();
  // Even a change that does not affect layout makes the hint stale if the position is no longer at
  // a record start. Until the root document is initialised no hint is marked.
  if (affectsLayout || !position.AtRecordStart()) {
    CDocument* root = RootDocumentOf(hint->Handle());
    if (root && root->HasFlag(CDocument::kFlagInitialised)) hint->flags_ |= kStale;
  }
  // kKeepDirect protects only a position that was direct: one in bullet text is read again whether
  // or not the flag is set.
  if (affectsLayout && wasAtRecordStart && (wasIndirect || !(hint->flags_ & kKeepDirect))) {
    // Made direct and read again at its record.
    position.ClearFlags(CTextPosition::kInBulletText);
    position.SetRecord(position.RecordOffset());
  }
  return answer;
}

// Installs the same function that Attach, Unregister and OnTextChanged name when they deal with
// the notifier.
void CLayoutHintBase::InstallNotifyCallbacks() {
  SetNotifyCallback(kChangeCallbackIndex, &CLayoutHintBase::OnTextChanged);
}

// Null also for an object of another class, so the walks can use the answer as their loop
// condition.
CLayoutHintBase* CLayoutHintBase::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CLayoutHintBase*>(handle->GetObject()) : nullptr;
}

// Detaches first because Unregister finds the paragraph through the old position. If the new
// position has no paragraph, the hint stays detached.
void CLayoutHintBase::SetPosition(const CTextPosition& position) {
  const bool attached = (flags_ & kAttached) != 0;
  if (attached) Detach();
  BeforeModify();
  position_.Assign(position);
  if (attached) Attach();
}

void CLayoutHintBase::SetLayout(CObjectHandle* layout) {
  BeforeModify();
  layout_ = layout;
}

void CLayoutHintBase::SetSubject(CObjectHandle* subject) {
  BeforeModify();
  subject_ = subject;
}

// Replaces the whole byte, kAttached included. A caller must carry that bit over from HintFlags,
// because Detach and the destructor rely on it to unregister.
void CLayoutHintBase::SetHintFlags(uint8_t flags) {
  BeforeModify();
  flags_ = flags;
}

// The link is not checked for loops; GetTopParagraphHint copes with one.
void CLayoutHintBase::SetParentHint(CObjectHandle* parent) {
  BeforeModify();
  parent_ = parent;
}

void CLayoutHintBase::SetStoredValue(int32_t value) {
  BeforeModify();
  storedValue_ = value;
}

// GetTopParagraphHint reads this from the topmost hint only; values lower in the tree are passed
// over.
void CLayoutHintBase::SetParagraphHint(CObjectHandle* hint) {
  BeforeModify();
  paragraphHint_ = hint;
}

// --- CLayoutHint ---

CLayoutHint::CLayoutHint(CObjectStream& stream, CObjectHandle& handle) : CLayoutHintBase(stream, handle) {
  // Matches the extra end of blocks that CLayoutHint::Write puts behind the base section.
  stream.SkipExtensionBlocks();
}

CObjRef CLayoutHint::Create(CObjectOwner* owner) {
  auto* hint = new (std::nothrow) CLayoutHint;
  if (!hint) return CObjRef();
  CObjRef made;
  made.AttachPointer(hint->Handle());
  if (owner) made.Handle()->SetOwner(owner);
  return made;
}

CPersistentObject* CLayoutHint::Read(CReadContext& context) { return CreateFromStreamOf<CLayoutHint>(context); }

uint16_t CLayoutHint::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CLayoutHintBase::Write(stream, WriteForm::kFields);
    stream.WriteEndOfBlocks();
  });
}

int CLayoutHint::SaveVersionCopy() {
  new CLayoutHint(VersionCopyTag{}, *this);
  return 1;
}

// The clone gets the same owner. When none can be made, Of answers null, nothing is copied and the
// caller receives an empty reference.
CObjRef CLayoutHint::Clone() {
  CObjRef made = Create(Handle() ? Handle()->Owner() : nullptr);
  if (CLayoutHint* clone = static_cast<CLayoutHint*>(Of(made.Handle()))) CopyInto(*clone);
  return made;
}

}  // namespace scx
