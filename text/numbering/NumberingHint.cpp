/*
 * Caches paragraph numbers in chained records of six entries and finds them again by scheme,
 * outline level and scheme level. An entry stores just a paragraph and a number; levels and scheme
 * are asked of the paragraph at lookup, so they follow its present formatting while the number
 * stays as it was set. Paragraphs are held uncounted and resolved through their manager at each
 * use, so an entry can become empty without being written to. Search, comparison and copying list
 * a chain through one helper that stops where the chain repeats.
 */
#include "text/numbering/NumberingHint.h"

#include <new>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectOwner.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "text/Paragraph.h"

namespace scx {
namespace {

// A handle without an owner has no manager, and a paragraph set from it then reads as none.
CObjectManager* ManagerOf(const CObjectHandle* handle) {
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  return owner ? owner->GetObjectManager() : nullptr;
}

CObjectHandle* NextHint(CObjectHandle* at) {
  CNumberingHint* hint = CNumberingHint::Of(at);
  return hint ? hint->NextHandle() : nullptr;
}

// The hints of a chain from its first, each once: a chain read from a file
// may come back on itself.
std::vector<CNumberingHint*> ChainOf(CObjectHandle* first) {
  std::vector<CNumberingHint*> hints;
  const size_t length = DistinctRunLength(first, NextHint);
  // The distinct length bounds the walk: in A, B, C with C linked back to B it is 3, so the walk
  // stops before B comes up again.
  for (CObjectHandle* at = first; at && hints.size() < length; at = NextHint(at)) {
    CNumberingHint* hint = CNumberingHint::Of(at);
    if (!hint) break;
    hints.push_back(hint);
  }
  return hints;
}

}  // namespace

void CBorrowedParagraph::Set(CObjectHandle* handle, CObjectManager* manager) {
  handle_ = handle;
  // A manager passed in wins over the one of the handle's owner. The id is noted now because the
  // handle may be freed before the next lookup.
  manager_ = handle ? (manager ? manager : ManagerOf(handle)) : nullptr;
  id_ = handle ? handle->Id() : CObjectId{};
}

CObjectHandle* CBorrowedParagraph::Handle() const {
  // Only a handle that its manager still lists under the id is touched.
  if (!handle_ || !manager_ || manager_->FindHandle(id_) != handle_) return nullptr;
  // The class test looks into the handle, so it has to follow the manager's lookup, which merely
  // compares the pointer.
  return CParagraph::FromHandle(handle_) ? handle_ : nullptr;
}

CParagraph* CBorrowedParagraph::Get() const { return CParagraph::FromHandle(Handle()); }

void CNumberingHintEntry::Init() {
  paragraph_.Set(nullptr);
  key = 0;
}

void CNumberingHintEntry::Write(CObjectStream& stream) const {
  stream.WriteU16(key);
  stream.WriteRef(Paragraph());
  stream.WriteEndOfBlocks();
}

bool CNumberingHintEntry::Read(CObjectStream& stream) {
  CObjectHandle* paragraph = nullptr;
  bool ok = stream.ReadU16(key) && stream.ReadRef(paragraph) && stream.SkipExtensionBlocks();
  // On failure the paragraph is none, but the key may already hold the value read.
  paragraph_.Set(ok ? paragraph : nullptr, stream.GetObjectManager());
  return ok;
}

size_t CNumberingHintEntry::GetStoredSize() const {
  // The 4 bytes are the key and the closing u16. The reference's size depends on whether the
  // paragraph still resolves, the same test that Write makes.
  return (paragraph_.Handle() ? kOldReferenceSize : kOldNullReferenceSize) + 4;
}

void CNumberingHintEntry::GetLevelValues(uint16_t& level, uint16_t& schemeLevel) const {
  CParagraph* paragraph = paragraph_.Get();
  if (!paragraph) {
    // FindEntry takes 0xFFFF as the mark of an entry without a paragraph.
    level = 0xFFFF;
    schemeLevel = 0;
    return;
  }
  CNumbering numbering;
  paragraph->GetEffectiveNumbering(numbering);
  level = paragraph->GetOutlineLevel();
  schemeLevel = numbering.schemeLevel;
}

CObjectHandle* CNumberingHintEntry::GetSilverBullet() const {
  CParagraph* paragraph = paragraph_.Get();
  return paragraph ? paragraph->EffectiveScheme() : nullptr;
}

bool CNumberingHintEntry::Equals(const CNumberingHintEntry& other) const {
  // Two entries whose paragraphs are both gone are equal when their keys are.
  return Paragraph() == other.Paragraph() && key == other.key;
}

CNumberingHint::CNumberingHint(CObjectStream& stream, CObjectHandle& handle) : CChainedObject(stream, handle) {
  CObjectHandle* paragraph = nullptr;
  uint16_t count = 0;
  readOk_ = stream.ReadRef(paragraph) && stream.ReadU16(count);
  paragraph_.Set(readOk_ ? paragraph : nullptr, stream.GetObjectManager());
  // The first six are kept; the others are read and dropped. Entries past
  // the record's end fail the read.
  CNumberingHintEntry dropped;
  // With a count of 8, entries 6 and 7 still have to be read to bring the stream to the extension
  // blocks; with 3, entries 3 to 5 stay empty.
  for (uint32_t i = 0; readOk_ && i < count; ++i) readOk_ = (i < kEntryCount ? entries_[i] : dropped).Read(stream);
  readOk_ = readOk_ && stream.SkipExtensionBlocks();
}

CNumberingHint::CNumberingHint(VersionCopyTag tag, CNumberingHint& original)
    : CChainedObject(tag, original), paragraph_(original.paragraph_), entries_(original.entries_) {}

CObjRef CNumberingHint::Create(CObjectOwner* owner) {
  auto* hint = new (std::nothrow) CNumberingHint;
  if (!hint) return CObjRef();
  CObjRef made;
  made.AttachPointer(hint->Handle());
  if (owner) made.Handle()->SetOwner(owner);
  return made;
}

CPersistentObject* CNumberingHint::Read(CReadContext& context) { return CreateFromStreamOf<CNumberingHint>(context); }

CNumberingHint* CNumberingHint::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<CNumberingHint*>(object) : nullptr;
}

uint16_t CNumberingHint::Write(CObjectStream& stream, WriteForm form) {
  // The 4 bytes are the entry count and the end of the blocks. Unused entries are written too, so
  // all six are added.
  size_t size = OldStoredSize() + (Paragraph() ? kOldReferenceSize : kOldNullReferenceSize) + 4;
  for (const CNumberingHintEntry& entry : entries_) size += entry.GetStoredSize();
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CChainedObject::Write(stream, WriteForm::kFields);
        stream.WriteRef(Paragraph());
        stream.WriteU16(static_cast<uint16_t>(kEntryCount));
        for (const CNumberingHintEntry& entry : entries_) entry.Write(stream);
        stream.WriteEndOfBlocks();
      },
      static_cast<uint32_t>(size));
}

int CNumberingHint::SaveVersionCopy() {
  new CNumberingHint(VersionCopyTag{}, *this);
  return 1;
}

void CNumberingHint::SetParagraph(CObjectHandle* paragraph) {
  BeforeModify();
  paragraph_.Set(paragraph);
}

void CNumberingHint::SetEntry(size_t i, CObjectHandle* paragraph, uint16_t number) {
  // An index past the last entry is ignored before the hint is marked as modified.
  if (i >= kEntryCount) return;
  BeforeModify();
  entries_[i].SetParagraph(paragraph);
  entries_[i].key = number;
}

// Entries must be filled from the front: with entry 2 empty, entries 3 to 5 are not reached. The
// index is left alone when nothing is found.
bool CNumberingHint::FindEntry(CObjectHandle* scheme, uint16_t level, uint16_t schemeLevel, size_t& index) const {
  for (size_t i = 0; i < kEntryCount; ++i) {
    uint16_t entryLevel = 0;
    uint16_t entrySchemeLevel = 0;
    entries_[i].GetLevelValues(entryLevel, entrySchemeLevel);
    // An entry without values ends the used ones.
    if (entryLevel == 0xFFFF) return false;
    // A null scheme matches a paragraph that has no scheme in effect.
    if (entryLevel == level && entrySchemeLevel == schemeLevel && entries_[i].GetSilverBullet() == scheme) {
      index = i;
      return true;
    }
  }
  return false;
}

bool CNumberingHint::FindNumber(CObjectHandle* scheme, uint16_t level, uint16_t schemeLevel, uint16_t& number) const {
  number = 0;
  // The search starts at this hint, not at the chain's first. An empty entry ends the search of
  // its own hint only, and the next hint is still tried.
  for (CNumberingHint* hint : ChainOf(Handle())) {
    size_t index = 0;
    if (hint->FindEntry(scheme, level, schemeLevel, index)) {
      number = hint->entries_[index].key;
      return true;
    }
  }
  return false;
}

void CNumberingHint::CopyInto(CNumberingHint& target) const {
  // The target's link is not touched, so it keeps its place in its chain. The flag below is only
  // ever set, never cleared.
  target.BeforeModify();
  target.paragraph_ = paragraph_;
  target.entries_ = entries_;
  if (Handle() && Handle()->HasFlag(CObjectHandle::kNeverWritten) && target.Handle())
    target.Handle()->SetFlag(CObjectHandle::kNeverWritten);
}

bool CNumberingHintList::Equals(CObjectHandle* a, CObjectHandle* b) {
  std::vector<CNumberingHint*> left = ChainOf(a);
  std::vector<CNumberingHint*> right = ChainOf(b);
  // Equal lengths let one index serve both lists below.
  if (left.size() != right.size()) return false;
  for (size_t i = 0; i < left.size(); ++i) {
    if (left[i]->Paragraph() != right[i]->Paragraph()) return false;
    for (size_t e = 0; e < CNumberingHint::kEntryCount; ++e)
      if (!left[i]->Entry(e).Equals(right[i]->Entry(e))) return false;
  }
  return true;
}

void CNumberingHintList::CopyFrom(CPinnedObjRef& first, CObjectHandle* other) {
  // All copies are made before the links change, so a chain can be copied in front of itself: A, B
  // becomes A', B', A, B. If a copy cannot be made, those made so far still go in.
  std::vector<CObjRef> copies;
  for (CNumberingHint* hint : ChainOf(other)) {
    CObjRef made = CNumberingHint::Create(hint->Handle()->Owner());
    CNumberingHint* copy = CNumberingHint::Of(made.Handle());
    if (!copy) break;
    hint->CopyInto(*copy);
    copies.push_back(made);
  }
  if (copies.empty()) return;
  // From the last copy to the first: each takes the chain so far.
  CNumberingHint::Of(copies.back().Handle())->SetNext(first.Get());
  // With three copies, i takes 1 and then 0, linking the second to the third and the first to the
  // second; a single copy needs no pass.
  for (size_t i = copies.size() - 1; i-- > 0;) CNumberingHint::Of(copies[i].Handle())->SetNext(copies[i + 1].Handle());
  // This comes last, when the last copy already links to the old first hint, so the old chain
  // stays reachable.
  first.Assign(copies.front().Handle());
}

}  // namespace scx
