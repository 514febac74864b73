/*
 * Builds, reads, copies and writes what layout recorded about a composed paragraph, along with a
 * chain of child layout hints. The base class holds the shared fields and fixes their stream
 * order; one derived class wraps them in a stored record, the other writes nothing. Work that goes
 * over several child hints first gathers them with ChildHintsFrom, so a chain that closes on
 * itself still ends. A read keeps the fields but drops the child chain. IsValid then judges a hint
 * by its children, its iterator, its subject and the division that follows.
 */
#include "text/ParaHint.h"

#include <new>
#include <unordered_set>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/LayoutHintBase.h"
#include "layout/StoreTeardown.h"
#include "layout/StyledLayout.h"
#include "layout/lists/ListIterator.h"

namespace scx {

namespace {

// Use-when bits of a following group division's root layout that make a
// hint invalid, by bit 0 of the recorded count.
constexpr uint16_t kUseWhenOddCountBit = 0x80;
constexpr uint16_t kUseWhenEvenCountBit = 0x100;

// The child hints from the first, each once, up to the first object that is
// no layout hint.
std::vector<CLayoutHintBase*> ChildHintsFrom(CObjectHandle* first) {
  // The hints are gathered up front, so a caller may unlink them while going over the result. The
  // insert into seen fails at the first handle met twice: a chain A, B, C, B gives A, B, C.
  std::vector<CLayoutHintBase*> hints;
  std::unordered_set<CObjectHandle*> seen;
  for (CObjectHandle* at = first; at && seen.insert(at).second;) {
    CLayoutHintBase* hint = CLayoutHintBase::Of(at);
    if (!hint) break;
    hints.push_back(hint);
    at = hint->NextHandle();
  }
  return hints;
}

// An object with no owner, or with an owner other than a foundry, has no document here;
// FollowingUseWhen turns that null into 0.
CDocument* DocumentOf(const CObjectHandle* handle) {
  auto* foundry = handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
  return foundry ? foundry->GetOwnerDocument() : nullptr;
}

// The use-when word of the root layout of the division after the
// document's, 0 when there is none.
uint16_t FollowingUseWhen(CDocument* document) {
  // Each missing step (no document, no following division, no styled root layout) leads to 0, so
  // no use-when bit can then make a hint invalid.
  CDocument* next = document ? document->FindNextGroupDivision() : nullptr;
  CDivisionInfo* info = next ? next->GetDivisionInfo() : nullptr;
  CStyledLayout* root = info ? dynamic_cast<CStyledLayout*>(CBaseLayout::Of(info->RootLayout().Get())) : nullptr;
  return root ? root->GetUseWhenCondition().flags : 0;
}

}  // namespace

CHintBase::CHintBase(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key)
    : iteratorKey_(iteratorKey), recordedCount_(recordedCount), key_(key) {
  subject_.Assign(subject);
}

// The order of the reads must match Write field by field. Once one read fails, readOk_ stays false
// and the short-circuit skips the remaining fields.
CHintBase::CHintBase(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  readOk_ = stream.ReadRef(subject_) && stream.ReadRef(children_.FirstRef()) && stream.SkipExtensionBlocks() &&
            stream.SkipExtensionBlocks();
  for (size_t i = 0; readOk_ && i < 3; ++i) readOk_ = stream.ReadU16(words_[i]);
  readOk_ = readOk_ && stream.ReadU16(recordedCount_) && stream.ReadU16(words_[3]);
  for (CAtomString& name : names_) readOk_ = readOk_ && name.Read(stream);
  uint8_t fifth = 0;
  readOk_ = readOk_ && stream.ReadU8(fifth) && stream.ReadU16(words_[5]);
  words_[4] = fifth;
  readOk_ = readOk_ && stream.ReadRef(storedOwn_) && stream.ReadU16(words_[6]) && stream.ReadRef(second_) &&
            stream.SkipExtensionBlocks() && stream.SkipExtensionBlocks() && stream.ReadU16(key_) &&
            stream.SkipExtensionBlocks();
  // What follows, up to ResumeRead, looks at the document and at the child hints and takes nothing
  // from the stream.
  std::unique_ptr<CSuspendedRead> saved = stream.SuspendRead();
  // The first of a chain keeps no entry; the others keep the division's.
  if (PreviousHandle()) {
    // The iterator key has no place in the stream, so it is found again from the document's
    // current cursor entry. Without a document or an entry it stays 0.
    auto* foundry = dynamic_cast<CFoundry*>(stream.GetStreamOwner());
    CDocument* document = foundry ? foundry->GetOwnerDocument() : nullptr;
    if (CListIterator* iterator = document ? document->GetDivisionCursorEntry() : nullptr)
      iteratorKey_ = iterator->Key();
  }
  DropReadChildHints();
  stream.ResumeRead(std::move(saved));
}

// The own reference is not copied here, because the derived classes keep it in different members
// and each copies its own.
CHintBase::CHintBase(VersionCopyTag tag, CHintBase& original)
    : CLinkedObject(tag, original),
      iteratorKey_(original.iteratorKey_),
      recordedCount_(original.recordedCount_),
      words_(original.words_),
      key_(original.key_) {
  // The copy's references are counted as the original's are; its child
  // chain starts empty, as a hint's does after a read.
  subject_.Assign(original.subject_.Get());
  second_.Assign(original.second_.Get());
  for (size_t i = 0; i < kNameCount; ++i) names_[i].Assign(original.names_[i]);
}

// In a transient hint storedOwn_ is empty, since that class keeps its own reference in own_.
CHintBase::~CHintBase() {
  ReleaseOrForget(*this, subject_);
  ReleaseOrForget(*this, second_);
  ReleaseOrForget(*this, storedOwn_);
}

void CHintBase::DropReadChildHints() {
  // Child hints never outlive a read. Links come from the file: an object
  // that is no layout hint is left as it is and the link to it forgotten,
  // and a chain that comes back on itself is cut where it closes.
  std::vector<CLayoutHintBase*> hints = ChildHintsFrom(children_.First());
  // An empty answer covers two cases: no first link at all, and a first link to an object that is
  // no layout hint.
  if (hints.empty()) {
    children_.FirstRef().Forget();
    return;
  }
  // The last gathered hint still has a next link only if that link leads to something else than a
  // layout hint or back into the chain. It is cut before the removals, so they work on a chain
  // with an end.
  if (hints.back()->NextHandle()) hints.back()->ForgetNext();
  for (CLayoutHintBase* hint : hints) children_.Remove(hint);
}

// The form is ignored: this writes bare fields, and CParaHint::Write puts the record around them.
// A change of order here needs the same change in the reading constructor.
uint16_t CHintBase::Write(CObjectStream& stream, WriteForm) {
  CLinkedObject::Write(stream, WriteForm::kFields);
  stream.WriteRef(subject_.Get());
  stream.WriteRef(children_.First());
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
  for (size_t i = 0; i < 3; ++i) stream.WriteU16(words_[i]);
  stream.WriteU16(recordedCount_);
  stream.WriteU16(words_[3]);
  for (const CAtomString& name : names_) name.Write(stream);
  stream.WriteU8(static_cast<uint8_t>(words_[4]));
  stream.WriteU16(words_[5]);
  // Asked through the virtual method, not taken from storedOwn_, so each derived class answers
  // from the member it uses.
  stream.WriteRef(GetOwnReference());
  stream.WriteU16(words_[6]);
  stream.WriteRef(second_.Get());
  stream.WriteEndOfBlocks();
  stream.WriteEndOfBlocks();
  stream.WriteU16(key_);
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

void CHintBase::CountReferences(CRecountWorkList& work) {
  CLinkedObject::CountReferences(work);
  CountPinnedReference(subject_, work);
  CountPinnedReference(children_.FirstRef(), work);
  CountPinnedReference(storedOwn_, work);
  CountPinnedReference(second_, work);
}

CObjectHandle* CHintBase::FindChildHint(const CObjectHandle* object) const {
  return CLayoutHintBase::FindHintForObject(children_.First(), object);
}

// The reference held here keeps the hint alive while it is being linked in.
void CHintBase::AddChildHint(CChainedObject& hint) {
  CObjRef hold(hint.Handle());
  children_.InsertAfter(&hint, CChainedObject::Of(children_.GetLast()));
}

void CHintBase::RemoveChildHint(CChainedObject& hint) { children_.Remove(&hint); }

// Removal is by list and not by live chain, so unlinking one hint does not lose the way to the
// next.
void CHintBase::RemoveChildHintsFor(const CObjectHandle* object) {
  for (CLayoutHintBase* hint : ChildHintsFrom(children_.First())) {
    if (hint->Subject() == object) children_.Remove(hint);
  }
}

void CHintBase::RemoveChildHintsForLayout(const CObjectHandle* layout) {
  for (CLayoutHintBase* hint : ChildHintsFrom(children_.First())) {
    if (hint->Layout() == layout) children_.Remove(hint);
  }
}

// The first stale child settles the answer; a hint without children is not stale.
bool CHintBase::IsStale() const {
  for (const CLayoutHintBase* hint : ChildHintsFrom(children_.First())) {
    if (hint->HasStaleHint()) return true;
  }
  return false;
}

CListIterator* CHintBase::Iterator() const { return CListIterator::FromKey(iteratorKey_); }

// Without children, a hint is valid only if another one precedes it in its own chain. With
// children, all of the tests below must pass.
bool CHintBase::IsValid() const {
  if (!children_.First()) return PreviousHandle() != nullptr;
  std::vector<CLayoutHintBase*> hints = ChildHintsFrom(children_.First());
  // Reached when the first link is set but names no layout hint.
  if (hints.empty()) return false;
  for (const CLayoutHintBase* hint : hints) {
    if (!(hint->HintFlags() & CLayoutHintBase::kFinished)) return false;
  }
  // With a fixed page limit of 5, a recorded count of 4 fails and 5 passes. If the iterator is
  // gone, the test is skipped.
  if (CListIterator* iterator = Iterator(); iterator && recordedCount_ < iterator->GetFixedPageLimit()) return false;
  if (!CBaseLayout::Of(subject_.Get())) return false;
  const uint16_t useWhen = FollowingUseWhen(DocumentOf(Handle()));
  // A count of 3 has bit 0 set and is tested against 0x80, a count of 4 against 0x100. So a word
  // of 0x80 rejects 3 and accepts 4.
  return !(useWhen & ((recordedCount_ & 1) ? kUseWhenOddCountBit : kUseWhenEvenCountBit));
}

// Numbers run from 1 to 7; others are ignored before BeforeModify, so they do not announce a
// change. SetWord(5, 0x1234) keeps 0x34.
void CHintBase::SetWord(size_t number, uint16_t value) {
  if (number < 1 || number > kWordCount) return;
  BeforeModify();
  // The fifth word is stored as a byte.
  words_[number - 1] = number == 5 ? static_cast<uint8_t>(value) : value;
}

// Number 2 picks the second name and every other number the first, just as Name does when reading.
void CHintBase::SetName(size_t number, const char* text) {
  BeforeModify();
  names_[number == 2 ? 1 : 0].SetTextOrNone(text);
}

void CHintBase::SetSecondReference(CObjectHandle* reference) {
  BeforeModify();
  second_.Assign(reference);
}

// --- CParaHint ---

CParaHint::CParaHint(CObjectStream& stream, CObjectHandle& handle) : CHintBase(stream, handle) {}

// Completes the base's copy, which leaves the own reference out.
CParaHint::CParaHint(VersionCopyTag tag, CParaHint& original) : CHintBase(tag, original) {
  storedOwn_.Assign(original.storedOwn_.Get());
}

CParaHint::~CParaHint() = default;

// If the hint cannot be allocated, the answer is an empty reference, so callers must test it.
CObjRef CParaHint::Create(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount, uint16_t key,
                          CObjectOwner* owner) {
  auto* hint = new (std::nothrow) CParaHint(subject, iteratorKey, recordedCount, key);
  if (!hint) return CObjRef();
  CObjRef made;
  made.AttachPointer(hint->Handle());
  if (owner) made.Handle()->SetOwner(owner);
  return made;
}

CPersistentObject* CParaHint::Read(CReadContext& context) { return CreateFromStreamOf<CParaHint>(context); }

// The class id is compared before the cast, so a transient hint's handle gives null here although
// both classes share a base.
CParaHint* CParaHint::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<CParaHint*>(object) : nullptr;
}

// The base writes only fields; WriteRecordPart gets the tag and the form and runs the lambda for
// the body.
uint16_t CParaHint::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { CHintBase::Write(stream, WriteForm::kFields); });
}

int CParaHint::SaveVersionCopy() {
  new CParaHint(VersionCopyTag{}, *this);
  return 1;
}

void CParaHint::SetOwnReference(CObjectHandle* reference) {
  BeforeModify();
  storedOwn_.Assign(reference);
}

// --- CTransientParaHint ---

CTransientParaHint::CTransientParaHint(VersionCopyTag tag, CTransientParaHint& original)
    : CHintBase(tag, original), own_(original.own_) {}

CObjRef CTransientParaHint::Create(CObjectHandle* subject, uint32_t iteratorKey, uint16_t recordedCount,
                                   uint16_t key, CObjectOwner* owner) {
  auto* hint = new (std::nothrow) CTransientParaHint(subject, iteratorKey, recordedCount, key);
  if (!hint) return CObjRef();
  CObjRef made;
  made.AttachPointer(hint->Handle());
  // Marked before the owner is set, so the owner gets a handle that already carries the flag.
  made.Handle()->SetFlag(CObjectHandle::kNeverWritten);
  if (owner) made.Handle()->SetOwner(owner);
  return made;
}

CTransientParaHint* CTransientParaHint::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<CTransientParaHint*>(object) : nullptr;
}

// Answers success with nothing written, so a caller saving a group of objects does not take the
// hint for an error.
uint16_t CTransientParaHint::Write(CObjectStream&, WriteForm) { return kStreamOk; }

int CTransientParaHint::SaveVersionCopy() {
  // The copy stays unsaved like the hint: it shares the handle.
  new CTransientParaHint(VersionCopyTag{}, *this);
  return 1;
}

void CTransientParaHint::SetOwnReference(CObjectHandle* reference) {
  BeforeModify();
  own_ = CObjRef(reference);
}

}  // namespace scx
