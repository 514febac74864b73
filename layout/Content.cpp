/*
 * Stores a content's layouts, flags, chain links and dependents, and keeps the flags and the chain
 * up to date. The stored section grows with the stream's format, so the reading constructor and
 * Write must test the same format limits in the same order. EndChange marks the content and its
 * parents as changed and then tells the ancestors. The chain is doubly linked through handles,
 * with its two ends in outside holders that linking and unlinking must keep in step with the
 * neighbours.
 */
#include "layout/Content.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "core/object/ObjectRefHolders.h"
#include "core/object/ReferenceRecount.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"

namespace scx {

namespace {

// Streams before this one have no chain links in the section, and those
// before the next one no dependents list.
constexpr uint16_t kFirstChainLinkFormat = 6;
constexpr uint16_t kFirstDependentsFormat = 7;

}  // namespace

CContent::CContent() : layouts_(this) {}

CContent::CContent(CObjectStream& stream, CObjectHandle& handle, int32_t* styleName)
    : CNamedTreeObject(stream, handle), layouts_(this) {
  layouts_.Read(stream);
  stream.ReadU16(flags_);
  flags_ = static_cast<uint16_t>(flags_ & ~kQueuedForReflow);
  int32_t atom = kNoAtom;
  stream.ReadAtomString(atom);
  // The atom that was read carries a use that someone must own: either the caller takes it over or
  // it is released here.
  if (styleName)
    *styleName = atom;
  else if (atom != kNoAtom)
    ReleaseAtom(atom);
  uint16_t format = stream.FormatVersion();
  if (format >= kFirstChainLinkFormat) {
    stream.ReadRef(nextContent_);
    stream.ReadRef(previousContent_);
  }
  if (format >= kFirstDependentsFormat) {
    // Formats from 7 up to the compact one have no presence byte and always hold a list, hence the
    // default of 1.
    uint8_t present = 1;
    if (format >= kFirstCompactFormat) stream.ReadU8(present);
    if (present) {
      auto list = std::make_unique<CNotifyList>(this);
      list->Read(stream);
      // An empty list is dropped, so a stored empty list and no list both load as null.
      if (list->FirstHandle()) dependents_ = std::move(list);
    }
  }
  stream.SkipExtensionBlocks();
}

// The chain ends are not copied: the copy has the same neighbours but does not know the chain, so
// its destruction does not unlink the original's place.
CContent::CContent(VersionCopyTag tag, CContent& original)
    : CNamedTreeObject(tag, original),
      layouts_(this, original.layouts_),
      transient_(original.transient_),
      flags_(static_cast<uint16_t>(original.flags_ & ~kQueuedForReflow)),
      nextContent_(original.nextContent_),
      previousContent_(original.previousContent_) {
  if (original.dependents_) {
    dependents_ = std::make_unique<CNotifyList>(this);
    dependents_->InitBorrowed(this, *original.dependents_);
  }
}

CContent::~CContent() {
  if (!HistoryState().Busy()) UnlinkFromContentChain();
}

uint16_t CContent::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    layouts_.Write(stream);
    stream.WriteU16(static_cast<uint16_t>(flags_ & ~kQueuedForReflow));
    stream.WriteAtomString(GetStyleName());
    // An older form carries only what its reader reads.
    const uint16_t format = stream.FormatVersion();
    if (format >= kFirstChainLinkFormat) {
      stream.WriteRef(nextContent_);
      stream.WriteRef(previousContent_);
    }
    if (format >= kFirstCompactFormat) {
      stream.WriteU8(dependents_ ? 1 : 0);
      if (dependents_) dependents_->Write(stream);
    } else if (format >= kFirstDependentsFormat) {
      if (dependents_) {
        dependents_->Write(stream);
      } else {
        // These formats have no way to say "none", so an empty list is written to keep the reader
        // in step.
        CNotifyList().Write(stream);
      }
    }
    stream.WriteEndOfBlocks();
  });
}

void CContent::CountReferences(CRecountWorkList& work) {
  CNamedTreeObject::CountReferences(work);
  if (dependents_) dependents_->CollectRefs(work);
  layouts_.CountReferences(work);
}

void CContent::BeforeAnchorChange() {
  // The flag does not count calls: a second call does nothing, and the first AfterAnchorChange
  // ends the change.
  if (flags_ & kAnchorChange) return;
  BeforeModify();
  flags_ = static_cast<uint16_t>(flags_ | kAnchorChange);
}

void CContent::AfterAnchorChange() {
  if (!(flags_ & kAnchorChange)) return;
  BeforeModify();
  flags_ = static_cast<uint16_t>(flags_ & ~kAnchorChange);
}

void CContent::BeginChange() {}

void CContent::EndChange() {
  CDocument* document = CDocument::OfObject(*this);
  if (!document || !document->HasFlag(CDocument::kFlagInitialised)) return;
  CDocument* root = document->GetRootDocument();
  if (!root || !root->HasFlag(CDocument::kFlagInitialised) || root->LiveUpdateWord() == 0) return;
  // A content that is held or already queued is not queued again, but it is still marked and its
  // ancestors are still told.
  if (!(flags_ & (kQueuedForReflow | kReflowHeld))) flags_ = static_cast<uint16_t>(flags_ | kQueuedForReflow);
  MarkChanged();
  // Each content ancestor receives its own direct child on the path, not the content where the
  // change began. Ancestors that are no contents are not told, yet they still become the child for
  // the next step.
  CObjectHandle* child = Handle();
  for (CTreeObject* parent = CTreeObject::Of(ParentHandle()); parent;
       parent = CTreeObject::Of(parent->ParentHandle())) {
    if (auto* content = dynamic_cast<CContent*>(parent)) content->OnContentChanged(child);
    child = parent->Handle();
  }
}

void CContent::OnContentChanged(CObjectHandle*) {}

int CContent::IsEmpty() { return 0; }

void CContent::SetContentFlags(uint16_t bits) { flags_ = static_cast<uint16_t>(flags_ | bits); }

void CContent::ClearContentFlags(uint16_t bits) { flags_ = static_cast<uint16_t>(flags_ & ~bits); }

void CContent::MarkChanged() {
  // The recursion stops at the first parent that is not a content, so contents above such a parent
  // are not marked.
  if (CContent* parent = Of(ParentHandle())) parent->MarkChanged();
  BeforeModify();
  flags_ = static_cast<uint16_t>(flags_ | kChanged);
  MarkDocument();
}

void CContent::MarkDocument() { flags_ = static_cast<uint16_t>(flags_ | kDocumentMarked); }

void CContent::CopyFlagsTo(CContent& target) const {
  target.BeforeModify();
  // Bits are only added, so a flag already set in the target stays set even when it is clear here.
  target.flags_ = static_cast<uint16_t>(target.flags_ | (flags_ & (kChanged | kCopiedWithChanged)));
}

CNotifyList& CContent::EnsureDependents() {
  if (!dependents_) dependents_ = std::make_unique<CNotifyList>(this);
  return *dependents_;
}

void CContent::SetContentLinks(CObjectHandle* previous, CObjectHandle* next) {
  BeforeModify();
  previousContent_ = previous;
  nextContent_ = next;
}

namespace {

CWeakObjectRef* ChainEnd(CObjectHandle* holder) {
  return holder ? dynamic_cast<CWeakObjectRef*>(holder->Current()) : nullptr;
}

CContent* LoadedContent(CObjectHandle* handle) { return handle ? dynamic_cast<CContent*>(handle->Current()) : nullptr; }

}  // namespace

void CContent::LinkIntoContentChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
  CWeakObjectRef* head = ChainEnd(first.Get());
  CWeakObjectRef* tail = ChainEnd(last.Get());
  // A known first end means the content is already in a chain; linking it twice would break the
  // links of its neighbours.
  if (!head || !tail || chainFirst_) return;
  CObjectHandle* previous = tail->Held();
  // With A as the tail, adding B sets A's next to B, B's previous to A and the tail to B. With no
  // content at the tail, B becomes the head as well and has no previous.
  if (CContent* before = LoadedContent(previous)) {
    before->SetContentLinks(before->previousContent_, Handle());
  } else {
    head->SetHeld(Handle());
    previous = nullptr;
  }
  SetContentLinks(previous, nullptr);
  tail->SetHeld(Handle());
  SetContentChainEnds(first.Get(), last.Get());
}

void CContent::UnlinkFromContentChain() {
  if (!chainFirst_) return;
  // Taking B out of A, B, C joins A and C and leaves the holders alone. Taking out A makes B the
  // head with no previous; taking out the only content empties both holders.
  CContent* before = LoadedContent(previousContent_);
  CContent* after = LoadedContent(nextContent_);
  if (before) {
    before->SetContentLinks(before->previousContent_, nextContent_);
  } else if (CWeakObjectRef* head = ChainEnd(chainFirst_)) {
    head->SetHeld(nextContent_);
  }
  if (after) {
    after->SetContentLinks(previousContent_, after->nextContent_);
  } else if (CWeakObjectRef* tail = ChainEnd(chainLast_)) {
    tail->SetHeld(previousContent_);
  }
  previousContent_ = nextContent_ = nullptr;
  // Forgetting the ends makes a second call, such as the one from the destructor, do nothing.
  SetContentChainEnds(nullptr, nullptr);
}

CContent* CContent::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CContent*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
