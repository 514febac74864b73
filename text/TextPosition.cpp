/*
 * Walks and edits a paragraph's text, stored as back-to-back records: kind byte, editor byte,
 * length word L, payload, optional attribute entries and a closing copy of L. A position keeps the
 * paragraph handle, a record offset, a byte offset within the record and flags. Reads go through a
 * LockRecord and UnlockRecord pair. Character insertion finds or opens a matching record,
 * splitting one if needed, appends the bytes and rolls back on failure. Edits broadcast change
 * objects, through which tracked positions are adjusted. Bulk append adds at the end and skips
 * editability checks, splits and these broadcasts.
 */
#include "text/TextPosition.h"

#include <cstring>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "document/divisions/Document.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/styles/TextStyle.h"
#include "layout/lists/ListCursor.h"
#include "platform/HandleTable.h"
#include "routing/Request.h"
#include "text/Paragraph.h"
#include "text/TextChange.h"

namespace scx {
namespace {

// One switch shared by all positions. While it is set, StampEditor writes nothing, and newly
// opened or appended records do not get the current editor's id.
bool gKeepEditorStamps = false;

// Assembles the word low byte first from single bytes, so it works at odd offsets too; records
// have no alignment, and a 9-byte record puts the next one at an odd offset.
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

void WriteU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(ReadU16(p)) | static_cast<uint32_t>(ReadU16(p + 2)) << 16;
}

void WriteU32(uint8_t* p, uint32_t value) {
  WriteU16(p, static_cast<uint16_t>(value));
  WriteU16(p + 2, static_cast<uint16_t>(value >> 16));
}

// L is 0 for a bare 4-byte record, otherwise the record takes L + 4 bytes and repeats L at offset
// L + 2. Three payload bytes without attributes give L = 5, a closing word at 7 and a size of 9.
uint16_t LengthOf(const uint8_t* record) { return ReadU16(record + 2); }

// Bit 0x80 of the kind byte says that attributes follow the payload. Their total size A stands in
// the word at offset L, just before the closing length, and counts that word itself, so one entry
// of 2 bytes gives A = 4.
uint16_t AreaOf(const uint8_t* record) {
  uint16_t length = LengthOf(record);
  return (record[0] & 0x80) && length ? ReadU16(record + length) : 0;
}

// The payload ends where the attribute entries begin. With L = 9 and A = 4 that is 9 + 2 - 4 = 7;
// without attributes A is 0 and the end is the closing length word. A bare record ends at 4, right
// after its header.
uint16_t PayloadEndOf(const uint8_t* record) {
  uint16_t length = LengthOf(record);
  return length ? static_cast<uint16_t>(length + 2 - AreaOf(record)) : 4;
}

// An entry's size from its type; unknown types count one byte.
uint16_t EntrySize(uint8_t type) { return static_cast<uint16_t>(CTextPosition::AttributeValueSize(type) + 1); }

}  // namespace

// The paragraph's watcher list holds this object's address, so it must be taken out before the
// object goes.
CTextPosition::~CTextPosition() {
  if (IsTracked()) Untrack();
}

// Only the flags in kCopiedFlags come over. The paragraph's watcher list is not touched, so
// whoever copies into a tracked position has to restore its tracking, as Assign does.
void CTextPosition::InitCopy(const CTextPosition& other) {
  paragraph_ = other.paragraph_;
  recordOffset_ = other.recordOffset_;
  byteOffset_ = other.byteOffset_;
  flags_ = static_cast<uint8_t>(other.flags_ & kCopiedFlags);
  kind_ = other.kind_;
  pinned_ = other.pinned_;
}

// Takes over the other's place but keeps this object's own tracking and stickiness. Both are read
// before InitCopy overwrites the flags.
void CTextPosition::Assign(const CTextPosition& other) {
  if (this == &other) return;
  if (!IsTracked()) {
    InitCopy(other);
    return;
  }
  bool sticky = IsSticky();
  bool moved = other.paragraph_ != paragraph_;
  // Untrack works on the current paragraph, so it must run before InitCopy replaces it; afterwards
  // the entry in the old paragraph's list could no longer be found.
  if (moved) Untrack();
  InitCopy(other);
  if (moved) {
    Track(sticky);
  } else {
    // In the same paragraph the registration is still valid, and only the flag bits that InitCopy
    // dropped have to be put back.
    flags_ = static_cast<uint8_t>(flags_ | kTracked | (sticky ? kSticky : 0));
  }
}

// A pinned object takes precedence over the handle, so code that changes paragraph_ must think of
// pinned_ as well.
CParagraph* CTextPosition::Paragraph() const { return pinned_ ? pinned_ : CParagraph::FromHandle(paragraph_); }

// Leaves kTracked alone. A tracked position that loses its paragraph thus stays marked, and the
// next SetParagraph or Assign to another paragraph registers it there.
void CTextPosition::Detach() {
  paragraph_ = nullptr;
  pinned_ = nullptr;
  recordOffset_ = byteOffset_ = 0;
  kind_ = CTextElementKind::Get(0);
  ClearFlags(kSideFlags | kInBulletText | kHasAttributes);
}

// Moves to the first record of the paragraph and carries tracking along: off the old watcher list
// before paragraph_ changes, onto the new one once the position is set. A null paragraph detaches.
void CTextPosition::SetParagraph(CObjectHandle* paragraph) {
  bool retrack = false;
  bool sticky = IsSticky();
  if (IsTracked() && paragraph != paragraph_) {
    Untrack();
    retrack = true;
  }
  paragraph_ = paragraph;
  pinned_ = nullptr;
  ClearFlags(kInBulletText);
  if (!paragraph_)
    Detach();
  else
    SetRecordAtStart(0);
  if (retrack) Track(sticky);
}

// Pins the object, so Paragraph() returns it without a handle lookup. Unlike SetParagraph this
// ends any tracking and does not take it up again.
void CTextPosition::SetParagraphObject(CParagraph* paragraph) {
  if (IsTracked()) Untrack();
  paragraph_ = paragraph ? paragraph->Handle() : nullptr;
  pinned_ = paragraph;
  ClearFlags(kInBulletText);
  if (!paragraph_)
    Detach();
  else
    SetRecordAtStart(0);
}

// Sets the record and reads its kind, but leaves byteOffset_ and the side flags as they were.
// Callers follow with ToRecordStart, ToRecordEnd or an offset of their own when they need a valid
// place in the record.
void CTextPosition::SetRecord(uint16_t offset) {
  recordOffset_ = offset;
  const uint8_t* record = LockRecord();
  uint8_t kindByte = record ? record[0] : 0;
  UnlockRecord();
  SetRecordKind(kindByte);
}

// The kind byte carries two things: the low seven bits are the kind, and bit 0x80 is mirrored in
// kHasAttributes.
void CTextPosition::SetRecordKind(uint8_t kindByte) {
  kind_ = CTextElementKind::Get(kindByte & 0x7F);
  if (kindByte & 0x80)
    SetFlags(kHasAttributes);
  else
    ClearFlags(kHasAttributes);
}

void CTextPosition::SetRecordAtStart(uint16_t offset) {
  SetRecord(offset);
  ToRecordStart();
}

// The start lies behind the kind's fixed bytes, not at offset 0. An atomic element has no inner
// places, so its two sides share one byte offset and only the side flag tells them apart.
void CTextPosition::ToRecordStart() {
  byteOffset_ = kind_->FixedSize();
  ClearFlags(kSideFlags);
  if (kind_->IsAtomic()) SetFlags(kBeforeElement);
}

void CTextPosition::ToRecordEnd() {
  ClearFlags(kSideFlags);
  if (kind_->IsAtomic()) {
    byteOffset_ = kind_->FixedSize();
    SetFlags(kAfterElement);
  } else {
    byteOffset_ = PayloadEnd();
  }
}

// Pending content is delivered before the text is locked, so the pointer is taken from the
// complete text. Callers pair each call with UnlockRecord even when null comes back, and lock
// again after inserting or removing bytes instead of keeping the old pointer.
uint8_t* CTextPosition::LockRecord() const {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return nullptr;
  if (!(flags_ & kNoDelivery)) paragraph->DeliverPendingContent();
  uint8_t* text = paragraph->LockText();
  return text ? text + recordOffset_ : nullptr;
}

// Besides unlocking, this settles a change noted during the operation: the flag is cleared first
// and the paragraph marked changed, except while it is loading.
void CTextPosition::UnlockRecord() const {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return;
  paragraph->UnlockText();
  if (paragraph->Flags() & CParagraph::kModifiedInOperation) {
    paragraph->ClearFlags(CParagraph::kModifiedInOperation);
    if (!paragraph->IsLoading()) paragraph->MarkChanged();
  }
}

uint16_t CTextPosition::RecordLength() const {
  const uint8_t* record = LockRecord();
  uint16_t length = record ? LengthOf(record) : 0;
  UnlockRecord();
  return length;
}

// Falls back to 4, the end of a bare record, when there is no text to read.
uint16_t CTextPosition::PayloadEnd() const {
  const uint8_t* record = LockRecord();
  uint16_t end = record ? PayloadEndOf(record) : 4;
  UnlockRecord();
  return end;
}

uint16_t CTextPosition::PayloadEndIn(const uint8_t* record) { return PayloadEndOf(record); }

uint16_t CTextPosition::AttributeAreaSize() const {
  const uint8_t* record = LockRecord();
  uint16_t area = record ? AreaOf(record) : 0;
  UnlockRecord();
  return area;
}

// For characters the start is any offset up to the fixed size, while for an atomic element only
// the flag counts. A position in an empty text record is therefore at the start and at the end at
// once.
bool CTextPosition::AtRecordStart() const {
  if (kind_->IsAtomic()) return (flags_ & kBeforeElement) != 0;
  return byteOffset_ <= kind_->FixedSize();
}

bool CTextPosition::AtRecordEnd() const {
  if (kind_->IsAtomic()) return (flags_ & kAfterElement) != 0;
  return byteOffset_ >= PayloadEnd();
}

// Steps over L + 4 bytes: from offset 0 with L = 5 to offset 9. On the last record it returns
// false and leaves the position untouched, which the walking loops rely on.
bool CTextPosition::NextRecord() {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return false;
  // One lock reads this record's length and the next one's kind.
  const uint8_t* record = LockRecord();
  // The sum is kept in 32 bits, so an offset near the top of the 16-bit range compares correctly
  // with UsedBytes instead of wrapping round to the front.
  uint32_t next = static_cast<uint32_t>(recordOffset_) + static_cast<uint16_t>((record ? LengthOf(record) : 0) + 4);
  bool inside = next < paragraph->UsedBytes();
  uint8_t kindByte = record && inside ? record[next - recordOffset_] : 0;
  UnlockRecord();
  if (!inside) return false;
  recordOffset_ = static_cast<uint16_t>(next);
  SetRecordKind(kindByte);
  ToRecordStart();
  return true;
}

// Goes back by means of the closing length word and lands at the end of the previous record, the
// mirror image of NextRecord.
bool CTextPosition::PrevRecord() {
  if (!paragraph_ || recordOffset_ == 0) return false;
  CParagraph* paragraph = Paragraph();
  const uint8_t* text = paragraph->LockText();
  // The two bytes before a record are the previous one's closing length; in a bare record they are
  // its only length word, 0, so the same arithmetic serves both. At offset 9 a word of 5 leads to
  // 9 - 5 - 4 = 0.
  uint16_t previousLength = ReadU16(text + recordOffset_ - 2);
  paragraph->UnlockText();
  // A length that would reach back before the start of the text is refused, since the subtraction
  // below would wrap.
  if (previousLength + 4 > recordOffset_) return false;
  SetRecord(static_cast<uint16_t>(recordOffset_ - previousLength - 4));
  ToRecordEnd();
  return true;
}

bool CTextPosition::Equals(const CTextPosition& other) const {
  if (paragraph_ != other.paragraph_) return false;
  // Two positions that are both in no paragraph count as equal.
  if (!paragraph_) return true;
  return recordOffset_ == other.recordOffset_ && byteOffset_ == other.byteOffset_ &&
         (flags_ & 0x07) == (other.flags_ & 0x07);
}

// Strict order. Paragraphs are compared only within one story; positions in different stories, or
// in no paragraph, give false in both directions.
bool CTextPosition::IsBefore(const CTextPosition& other) const {
  if (!paragraph_ || !other.paragraph_) return false;
  if (paragraph_ != other.paragraph_) {
    CParagraph* mine = Paragraph();
    CParagraph* theirs = other.Paragraph();
    return mine && theirs && mine->GetStory() == theirs->GetStory() && mine->IsBefore(*theirs);
  }
  bool inBullet = (flags_ & kInBulletText) != 0;
  // Bullet text comes before the paragraph's own text, whatever the record offsets are.
  if (inBullet != ((other.flags_ & kInBulletText) != 0)) return inBullet;
  if (recordOffset_ != other.recordOffset_) return recordOffset_ < other.recordOffset_;
  // Both sides of an atomic element have the same byte offset, so the flag decides: before is less
  // than anything in that record not also before. Two equal sides give false.
  if (flags_ & kBeforeElement) return !(other.flags_ & kBeforeElement);
  return byteOffset_ < other.byteOffset_;
}

// Not simply the negation of IsBefore: two positions without a paragraph give true here, and
// positions in different stories still give false.
bool CTextPosition::IsBeforeOrAt(const CTextPosition& other) const {
  if (!paragraph_ && !other.paragraph_) return true;
  if (paragraph_ != other.paragraph_) return IsBefore(other);
  bool inBullet = (flags_ & kInBulletText) != 0;
  if (inBullet != ((other.flags_ & kInBulletText) != 0)) return inBullet;
  if (recordOffset_ != other.recordOffset_) return recordOffset_ < other.recordOffset_;
  // Behind an atomic element only another position behind it is at or after this one; comparing
  // byte offsets would also accept the side in front.
  if (flags_ & kAfterElement) return (other.flags_ & kAfterElement) != 0;
  return other.byteOffset_ >= byteOffset_;
}

bool CTextPosition::IsAfter(const CAnchorPosition& other) const {
  const auto* position = dynamic_cast<const CTextPosition*>(&other);
  return position ? !IsBeforeOrAt(*position) : CAnchorPosition::IsAfter(other);
}

// Counts from the argument forward to this position, and only within the argument's record. If
// this position lies in another record, the count runs to the end of the argument's payload: end 7
// and offset 5 give 2. An atomic element counts as 1 when the argument stands before it.
uint16_t CTextPosition::BytesUntil(const CTextPosition& position) const {
  if (paragraph_ == position.paragraph_ && recordOffset_ == position.recordOffset_ &&
      (flags_ & kInBulletText) == (position.flags_ & kInBulletText)) {
    if (!position.kind_->IsAtomic())
      return byteOffset_ > position.byteOffset_ ? static_cast<uint16_t>(byteOffset_ - position.byteOffset_) : 0;
    return (flags_ & kAfterElement) && (position.flags_ & kBeforeElement) ? 1 : 0;
  }
  if (position.kind_->IsAtomic()) return (position.flags_ & kBeforeElement) ? 1 : 0;
  uint16_t end = position.PayloadEnd();
  return end > position.byteOffset_ ? static_cast<uint16_t>(end - position.byteOffset_) : 0;
}

int CTextPosition::OnWatchedChange(void* user, void* argument) {
  return static_cast<CTextPosition*>(user)->DeliverChange(*static_cast<const CTextChange*>(argument));
}

// Registers with the paragraph's watchers. Without a paragraph only the flag is set, which keeps
// the wish to be tracked until a paragraph is assigned. On an already tracked position the call
// does nothing, so stickiness is not changed either.
void CTextPosition::Track(bool sticky) {
  if (IsTracked()) return;
  if (CParagraph* paragraph = Paragraph()) {
    paragraph->Watchers().Add(&OnWatchedChange, this);
    if (sticky)
      SetFlags(kSticky);
    else
      ClearFlags(kSticky);
  }
  SetFlags(kTracked);
}

void CTextPosition::Untrack() {
  if (!IsTracked()) return;
  if (CParagraph* paragraph = Paragraph()) paragraph->Watchers().Remove(&OnWatchedChange, this);
  ClearFlags(kTracked);
}

// Lets the change adjust this position. If that moved it into another paragraph, the watcher entry
// follows, for later changes are delivered through the paragraph the position is in.
int CTextPosition::DeliverChange(const CTextChange& change) {
  CParagraph* old = Paragraph();
  int answer = change.Adjust(*this, NullObjRef());
  if (answer == CTextChange::kAtEdit && old != Paragraph()) {
    if (old) old->Watchers().Remove(&OnWatchedChange, this);
    if (CParagraph* now = Paragraph()) now->Watchers().Add(&OnWatchedChange, this);
  }
  return answer;
}

// Registers an owner's callback instead of this object's address; the owner is then responsible
// for passing changes on through DeliverChangeToOwned. Lists 0 to 2 exist, and list 2 takes its
// entries through AddUnsaved. The sticky flag is set even when nothing is registered.
void CTextPosition::RegisterOwned(size_t list, const CObjRef& owner, NotifyCallback callback, bool sticky) {
  if (sticky)
    SetFlags(kSticky);
  else
    ClearFlags(kSticky);
  CParagraph* paragraph = Paragraph();
  if (!paragraph || list > 2) return;
  CNotifyList& notifiers = paragraph->EnsureNotifierLists().List(list);
  if (list == 2)
    notifiers.AddUnsaved(owner.Handle(), callback);
  else
    notifiers.Add(owner.Handle(), callback);
}

void CTextPosition::UnregisterOwned(size_t list, const CObjRef& owner, NotifyCallback callback) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || list > 2 || !paragraph->NotifierLists()) return;
  paragraph->NotifierLists()->List(list).Remove(owner.Handle(), callback);
  // Lists left empty are dropped at once, so NotifierLists() may be null after this call.
  paragraph->DropEmptyNotifierLists();
}

int CTextPosition::DeliverChangeToOwned(size_t list, const CTextChange& change, const CObjRef& owner,
                                        NotifyCallback callback) {
  // The handle and the object are both kept from before Adjust: the handle shows whether the
  // paragraph changed, and the object is needed to reach the old lists.
  CObjectHandle* old = paragraph_;
  CParagraph* from = Paragraph();
  int answer = change.Adjust(*this, owner);
  if (answer == CTextChange::kAtEdit && old != paragraph_) {
    // The old paragraph's lists are being fired: the registration leaves
    // them, but they stay until the firing is over.
    if (from && from->NotifierLists() && list <= 2) from->NotifierLists()->List(list).Remove(owner.Handle(), callback);
    if (paragraph_) RegisterOwned(list, owner, callback, IsSticky());
  }
  return answer;
}

uint8_t CTextPosition::EditorId() const {
  const uint8_t* record = LockRecord();
  uint8_t id = record ? record[1] : 0;
  UnlockRecord();
  return id;
}

// The id goes in even while stamps are being kept, since this is an explicit request and does not
// pass through StampEditor.
void CTextPosition::SetEditorId(uint8_t id) {
  CParagraph* paragraph = Paragraph();
  uint8_t* record = LockRecord();
  if (record) record[1] = id;
  UnlockRecord();
  if (paragraph) paragraph->MarkChanged();
}

// The current editor comes from the paragraph's document; a paragraph of
// no document has none.
uint8_t CTextPosition::CurrentEditorId() const {
  CDocument* document = GetDocumentOfFoundry();
  return static_cast<uint8_t>(document ? document->RegisterCurrentEditor() : 0);
}

// Bulk append skips the stamp as well, because a record being read brings its own editor byte.
void CTextPosition::StampEditor() {
  if ((flags_ & kBulkAppend) || gKeepEditorStamps) return;
  uint8_t* record = LockRecord();
  if (record) record[1] = CurrentEditorId();
  UnlockRecord();
}

// Pending content is delivered first so that UsedBytes includes it. The comparison is strict: the
// text must stay below kTextLimit and may not reach it.
bool CTextPosition::HasRoomFor(uint32_t bytes) const {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return false;
  if (!(flags_ & kNoDelivery)) paragraph->DeliverPendingContent();
  return paragraph->UsedBytes() + bytes < CParagraph::kTextLimit;
}

// Marked text is kept from editing only where the division hides it; a
// paragraph of no document is editable.
bool CTextPosition::IsEditable() const { return (flags_ & kBulkAppend) || !IsHiddenAtSecond(); }

// Sizes of the stored values without the type byte. They are part of the record layout:
// NextAttribute steps by them and the writers fill exactly that many bytes, so a wrong size makes
// each later entry in a list unreadable.
uint16_t CTextPosition::AttributeValueSize(uint8_t type) {
  switch (type) {
    case 1:
      return 4;
    case 2:
      return 1;
    case 3:
      return 4;
    case 4:
      return 12;
    case 5:
      return 8;
    case 6:
      return 96;
    case 7:
      return 26;
    case 8:
      return 2;
    default:
      return 0;
  }
}

// Iterates over the entries. Offset 0 starts the walk and also marks its end, which works because
// offset 0 holds the kind byte and no entry can be there. Returns the type, with offset at its
// type byte, or 0 after the last entry. The record must be locked and not null.
uint16_t CTextPosition::NextAttribute(const uint8_t* record, uint16_t& offset) const {
  if (!(record[0] & 0x80)) {
    offset = 0;
    return 0;
  }
  uint16_t end = LengthOf(record);  // the offset of A
  if (offset == 0)
    offset = PayloadEndOf(record);
  else
    offset = static_cast<uint16_t>(offset + EntrySize(record[offset]));
  if (offset >= end) {
    offset = 0;
    return 0;
  }
  return record[offset];
}

// Entries are stored in ascending type order, so the search stops at the first higher type. The
// result is the offset of the type byte, with the value one byte further on; 0 means not found.
uint16_t CTextPosition::FindAttribute(const uint8_t* record, uint8_t type) const {
  uint16_t offset = 0;
  for (uint16_t t = NextAttribute(record, offset); t; t = NextAttribute(record, offset)) {
    if (t == type) return offset;
    if (t > type) break;
  }
  return 0;
}

// Adds one entry in type order and updates L at both ends as well as A. It does not look for an
// existing entry of the same type; callers check that first or work on a new record. Returns 0
// without a paragraph, editability or room.
uint16_t CTextPosition::InsertAttribute(bool notify, uint8_t type, const void* value, uint16_t size) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !IsEditable()) return 0;
  uint16_t entry = static_cast<uint16_t>(size + 1);
  const uint8_t* record = LockRecord();
  uint16_t length = LengthOf(record);
  uint16_t area = AreaOf(record);
  uint16_t at = 0;
  uint16_t added = entry;
  if (record[0] & 0x80) {
    // With a list present, the entry goes before the first higher type, or at L, directly before
    // the size word, when none is higher. Only the entry itself is added.
    at = length;
    uint16_t offset = 0;
    for (uint16_t t = NextAttribute(record, offset); t; t = NextAttribute(record, offset)) {
      if (t > type) {
        at = offset;
        break;
      }
    }
  } else if (length) {
    // The first entry of a record with a payload goes in ahead of the closing length and brings
    // the size word along. With L = 5 and a 1-byte value, at = 7 and added = 4, so L becomes 9.
    at = static_cast<uint16_t>(length + 2);
    added = static_cast<uint16_t>(entry + 2);
  } else {
    // A bare record has no closing length yet, so the entry brings both the size word and the
    // closing length. A 1-byte value adds 6 bytes and turns L from 0 into 6.
    at = 4;
    added = static_cast<uint16_t>(entry + 4);
  }
  bool hadList = (record[0] & 0x80) != 0;
  UnlockRecord();
  if (!HasRoomFor(added)) return 0;
  if (!paragraph->InsertBytes(static_cast<uint32_t>(recordOffset_) + at, added, false, nullptr)) return 0;
  uint8_t* bytes = LockRecord();
  bytes[0] = static_cast<uint8_t>(bytes[0] | 0x80);
  uint16_t newLength = static_cast<uint16_t>(length + added);
  WriteU16(bytes + 2, newLength);
  // Both copies of L must agree: NextRecord reads the front one and PrevRecord the one at the end.
  WriteU16(bytes + newLength + 2, newLength);
  bytes[at] = type;
  std::memcpy(bytes + at + 1, value, size);
  // A counts its own two bytes, hence the extra 2 for the first entry; later entries only add
  // their own size.
  WriteU16(bytes + newLength, hadList ? static_cast<uint16_t>(area + entry) : static_cast<uint16_t>(entry + 2));
  UnlockRecord();
  StampEditor();
  if (notify) CAttributeChange(*this, this, true, type, added, false).Broadcast();
  SetFlags(kHasAttributes);
  return 1;
}

// Replaces a value of the same size in place, so no byte moves and neither L nor A changes. The
// offset found under the first lock therefore still holds under the second.
bool CTextPosition::OverwriteAttribute(uint8_t type, const void* value, uint16_t size) {
  CParagraph* paragraph = Paragraph();
  const uint8_t* record = LockRecord();
  uint16_t offset = record ? FindAttribute(record, type) : 0;
  UnlockRecord();
  if (!offset) return false;
  // Called only once it is known that there is an entry to change, and before the first byte is
  // written.
  paragraph->PrepareChange();
  uint8_t* bytes = LockRecord();
  std::memcpy(bytes + offset + 1, value, size);
  UnlockRecord();
  return true;
}

// Overwrites an existing entry or inserts a new one. The result is also 1 when nothing was written
// because there is no paragraph or the text is not editable; 0 comes from a failed insertion.
uint16_t CTextPosition::SetAttribute(bool notify, uint8_t type, const void* value, uint16_t size) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !IsEditable()) return 1;
  if (OverwriteAttribute(type, value, size)) {
    StampEditor();
    paragraph->MarkChanged();
    if (notify) CAttributeChange(*this, this, true, type, 0, false).Broadcast();
    return 1;
  }
  return InsertAttribute(notify, type, value, size);
}

// Returns 0 when the record has no such entry. A result of 1 does not prove a removal, since it is
// also given without a paragraph or when the text is not editable.
uint16_t CTextPosition::RemoveAttribute(bool notify, uint8_t type) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !IsEditable()) return 1;
  const uint8_t* record = LockRecord();
  uint16_t offset = FindAttribute(record, type);
  uint16_t length = LengthOf(record);
  uint16_t area = AreaOf(record);
  UnlockRecord();
  if (!offset) return 0;
  paragraph->PrepareChange();
  uint16_t entry = EntrySize(type);
  // Two bytes left would be the size word alone, so this was the last entry and the whole
  // attribute area goes.
  bool emptied = area - entry == 2;
  uint16_t removed = entry;
  // With the last entry the size word goes too, and for kinds without a length word also the
  // closing length, which brings the record back to its bare 4 bytes with L = 0. This undoes the
  // three cases in InsertAttribute.
  if (emptied) removed = static_cast<uint16_t>(entry + (kind_->HasLengthWord() ? 2 : 4));
  paragraph->RemoveBytes(static_cast<uint32_t>(recordOffset_) + offset, removed);
  uint16_t newLength = static_cast<uint16_t>(length - removed);
  uint8_t* bytes = LockRecord();
  if (!emptied) WriteU16(bytes + newLength, static_cast<uint16_t>(area - entry));
  WriteU16(bytes + 2, newLength);
  // A bare record has no closing length; writing one would run into the next record.
  if (newLength) WriteU16(bytes + newLength + 2, newLength);
  if (emptied) bytes[0] = static_cast<uint8_t>(bytes[0] & 0x7F);
  UnlockRecord();
  if (emptied) ClearFlags(kHasAttributes);
  StampEditor();
  if (notify) CAttributeChange(*this, this, false, type, removed, emptied).Broadcast();
  return 1;
}

void CTextPosition::RemoveAllAttributes() {
  // Removes the first entry until none is left. The bound is needed because RemoveAttribute
  // returns 1 on text that is not editable without removing anything, and the loop would otherwise
  // never end.
  for (int guard = 0; guard < 256; ++guard) {
    const uint8_t* record = LockRecord();
    uint16_t offset = 0;
    uint8_t type = record ? static_cast<uint8_t>(NextAttribute(record, offset)) : 0;
    UnlockRecord();
    if (!type || !RemoveAttribute(true, type)) return;
  }
}

// Bit t - 1 stands for type t, so a record with types 2 and 5 gives 0x12.
uint16_t CTextPosition::AttributeMask() const {
  const uint8_t* record = LockRecord();
  uint16_t mask = 0;
  uint16_t offset = 0;
  if (record)
    for (uint16_t t = NextAttribute(record, offset); t; t = NextAttribute(record, offset))
      if (t >= 1 && t <= 16) mask = static_cast<uint16_t>(mask | (1u << (t - 1)));
  UnlockRecord();
  return mask;
}

// Leaves the value untouched when the entry is absent, so callers preset their default. The size
// must not exceed the stored size of the type, or bytes of the next entry come along.
bool CTextPosition::GetAttribute(uint8_t type, void* value, uint16_t size) const {
  const uint8_t* record = LockRecord();
  uint16_t offset = record ? FindAttribute(record, type) : 0;
  if (offset) std::memcpy(value, record + offset + 1, size);
  UnlockRecord();
  return offset != 0;
}

// Returns 0 both when the entry already exists and when it cannot be inserted. AddCharAttributes
// runs on new records, where only the second can happen. No change is broadcast.
uint16_t CTextPosition::AddFontId(uint32_t id) {
  uint8_t value[4];
  for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(id >> (8 * i));
  const uint8_t* record = LockRecord();
  bool present = record && FindAttribute(record, 1);
  UnlockRecord();
  return present ? 0 : InsertAttribute(false, 1, value, 4);
}

uint16_t CTextPosition::SetFontId(uint32_t id) {
  // A font id of 0 means none and is expressed by having no entry, which GetFontId reads back as
  // 0.
  if (id == 0) {
    RemoveAttribute(true, 1);
    return 1;
  }
  uint8_t value[4];
  for (int i = 0; i < 4; ++i) value[i] = static_cast<uint8_t>(id >> (8 * i));
  return SetAttribute(true, 1, value, 4);
}

bool CTextPosition::GetFontId(uint32_t& id) const {
  uint8_t value[4] = {0, 0, 0, 0};
  bool found = GetAttribute(1, value, 4);
  id = static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 | static_cast<uint32_t>(value[2]) << 16 |
       static_cast<uint32_t>(value[3]) << 24;
  return found;
}

// Mode 0 removes the entry, 1 stores 0, 3 changes nothing and any other mode stores 1. GetRevision
// reverses this: no entry gives 0, a stored 0 gives 1 and anything else gives 2.
uint16_t CTextPosition::SetRevision(uint16_t mode, bool notify) {
  if (mode == 3) return 1;
  if (mode == 0) {
    RemoveAttribute(notify, 2);
    return 1;
  }
  uint8_t value = mode == 1 ? 0 : 1;
  return SetAttribute(notify, 2, &value, 1);
}

// The entry names the style by its record token: the record holds no count,
// and a style that is gone reads as none.
uint16_t CTextPosition::AddCharStyleRef(CObjectHandle* style) {
  CTextStyle* named = CTextStyle::Of(style);
  // Only a character style has a usable token here; a null handle, another sort of style or a
  // token of 0 all end up as no reference.
  uint32_t token = named && named->IsCharacterStyle() ? named->RecordToken() : 0;
  if (!token) return 1;
  uint8_t value[4];
  WriteU32(value, token);
  return InsertAttribute(false, 3, value, 4);
}

uint16_t CTextPosition::SetCharStyleRef(CObjectHandle* style) {
  CTextStyle* named = CTextStyle::Of(style);
  uint32_t token = named && named->IsCharacterStyle() ? named->RecordToken() : 0;
  if (!token) {
    RemoveAttribute(true, 3);
    return 1;
  }
  uint8_t value[4];
  WriteU32(value, token);
  return SetAttribute(true, 3, value, 4);
}

CObjectHandle* CTextPosition::CharStyleHandle() const {
  uint8_t value[4] = {0, 0, 0, 0};
  if (!GetAttribute(3, value, 4)) return nullptr;
  return CTextStyle::FromRecordToken(ReadU32(value));
}

uint16_t CTextPosition::GetRevision() const {
  uint8_t value = 0;
  if (!GetAttribute(2, &value, 1)) return 0;
  return value == 0 ? 1 : 2;
}

uint16_t CTextPosition::AddCharSet(uint16_t codePage) {
  uint8_t value[2] = {static_cast<uint8_t>(codePage), static_cast<uint8_t>(codePage >> 8)};
  const uint8_t* record = LockRecord();
  bool present = record && FindAttribute(record, 8);
  UnlockRecord();
  return present ? 0 : InsertAttribute(false, 8, value, 2);
}

uint16_t CTextPosition::GetCharSet() const {
  uint8_t value[2] = {0, 0};
  GetAttribute(8, value, 2);
  return ReadU16(value);
}

// Writes only the fields whose entries are present. Without resetFirst the record's values are
// therefore laid over what the set already holds.
void CTextPosition::GetCharAttributes(CCharAttributeSet& set, bool resetFirst) const {
  if (resetFirst) set.Reset();
  const uint8_t* record = LockRecord();
  uint16_t offset = 0;
  if (record) {
    for (uint16_t t = NextAttribute(record, offset); t; t = NextAttribute(record, offset)) {
      const uint8_t* value = record + offset + 1;
      switch (t) {
        case 1:
          set.fontId = static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
                       static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
          break;
        case 2:
          set.revision = value[0] == 0 ? CCharAttributeSet::kInserted : CCharAttributeSet::kDeleted;
          break;
        case 3:
          set.characterStyle = CTextStyle::FromRecordToken(ReadU32(value));
          break;
        case 4:
          set.textAttributes.Unpack(value);
          break;
        case 5:
          set.language.Unpack(value);
          break;
        case 6:
          // Only the first six of the entry's 96 bytes are read, the three mask words that
          // AddCharAttributes writes.
          set.border.mask.values = ReadU16(value);
          set.border.mask.setHere = ReadU16(value + 2);
          set.border.mask.touched = ReadU16(value + 4);
          break;
        case 7:
          set.amikake.Unpack(value);
          break;
        case 8:
          set.characterSet = ReadU16(value);
          break;
        default:
          break;
      }
    }
  }
  UnlockRecord();
}

// Adds an entry for each attribute that is set, in ascending type order, so each goes to the end
// of the list. A failure can leave some entries behind; both callers then remove the whole record.
uint16_t CTextPosition::AddCharAttributes(const CCharAttributeSet& attributes) {
  if (attributes.fontId && !AddFontId(attributes.fontId)) return 0;
  uint32_t revision = attributes.EffectiveRevision();
  if (revision == CCharAttributeSet::kInserted || revision == CCharAttributeSet::kDeleted) {
    uint8_t mark = revision == CCharAttributeSet::kInserted ? 0 : 1;
    if (!InsertAttribute(false, 2, &mark, 1)) return 0;
  }
  if (attributes.characterStyle && !AddCharStyleRef(attributes.characterStyle)) return 0;
  if (attributes.textAttributes.mask.setHere) {
    uint8_t value[CTextAttributeOverride::kPackedSize];
    attributes.textAttributes.Pack(value);
    if (!InsertAttribute(false, 4, value, sizeof value)) return 0;
  }
  if (attributes.language.mask.setHere) {
    uint8_t value[CTextLanguageOverride::kPackedSize];
    attributes.language.Pack(value);
    if (!InsertAttribute(false, 5, value, sizeof value)) return 0;
  }
  if (attributes.border.mask.setHere) {
    // The entry keeps the border's masks; its lines come with the border
    // entry's own layout.
    uint8_t value[96] = {};
    WriteU16(value, attributes.border.mask.values);
    WriteU16(value + 2, attributes.border.mask.setHere);
    WriteU16(value + 4, attributes.border.mask.touched);
    if (!InsertAttribute(false, 6, value, sizeof value)) return 0;
  }
  if (attributes.amikake.mask.setHere) {
    uint8_t value[CAmikakeOverride::kPackedSize];
    attributes.amikake.Pack(value);
    if (!InsertAttribute(false, 7, value, sizeof value)) return 0;
  }
  if (attributes.characterSet && !AddCharSet(attributes.characterSet)) return 0;
  return 1;
}

// Returns 0 for a match, like a comparison. The editor must be the current one too, so text typed
// by another editor gets a record of its own even with identical attributes.
int CTextPosition::RecordMatches(const CCharAttributeSet& attributes, uint8_t kind) const {
  if (kind_->Code() != kind || EditorId() != CurrentEditorId()) return 1;
  CCharAttributeSet here;
  GetCharAttributes(here, true);
  return attributes.Equals(here) ? 0 : 1;
}

// Returns 0 when characters can be added to an existing record. It may move the position: at the
// start of a record that does not match, a matching previous record is used and the position goes
// to its end, which avoids a needless new record.
int CTextPosition::CanAppendHere(const CCharAttributeSet& attributes, uint8_t kind) {
  // Bulk append opens a new record each time, so the stored division into records is kept.
  if (flags_ & kBulkAppend) return 1;
  if (RecordMatches(attributes, kind) == 0) return 0;
  if (recordOffset_ == 0 || !AtRecordStart()) return 1;
  CTextPosition previous(*this);
  if (!previous.PrevRecord() || previous.RecordMatches(attributes, kind) != 0) return 1;
  SetRecord(previous.recordOffset_);
  ToRecordEnd();
  return 0;
}

uint16_t CTextPosition::OpenRecord(const CCharAttributeSet* attributes, uint8_t kind, uint16_t payload) {
  SplitMade made;
  return OpenRecord(attributes, kind, payload, &made);
}

// Opens a record at the position with room for the payload, whose bytes the caller fills in. A
// position inside a record splits it first and reports this through made, so that the caller can
// still undo it if a later step fails. On success the position is at the start of the new record.
uint16_t CTextPosition::OpenRecord(const CCharAttributeSet* attributes, uint8_t kind, uint16_t payload,
                                   SplitMade* made) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  bool bulk = (flags_ & kBulkAppend) != 0;
  // While reading, the attributes go in only when the stored record has them.
  bool addAttributes = attributes && (!bulk || (flags_ & kHasAttributes));
  const CTextElementKind* handler = CTextElementKind::Get(kind);
  if (!bulk) {
    // Six bytes are the record's own cost: a 4-byte header and the closing length. Attributes need
    // more and are checked one by one as they go in.
    if (!HasRoomFor(static_cast<uint32_t>(payload) + 6) || !IsEditable()) return 0;
    // At the end of a record the new one goes before the following record, or behind the last one
    // if none follows. When AtParagraphEnd holds, the offset stays, so the new record goes in
    // ahead of that one. At the start of a record SplitRecord does nothing and the new record goes
    // in front.
    if (AtRecordEnd()) {
      if (!AtParagraphEnd() && !NextRecord()) {
        recordOffset_ = static_cast<uint16_t>(recordOffset_ + RecordSize());
        kind_ = CTextElementKind::Get(0);
      }
    } else if (!SplitRecord(made)) {
      return 0;
    }
    paragraph->PrepareChange();
  } else {
    // Reading builds no paragraph past the limit either.
    if (!HasRoomFor(static_cast<uint32_t>(payload) + 6)) return 0;
    recordOffset_ = paragraph->UsedBytes();
    // A change of kind during reading marks the layout as possibly different and clears both
    // layout words.
    if (kind_ != handler) {
      paragraph->SetFlags(CParagraph::kLayoutMayDiffer);
      paragraph->SetLayoutWord(0, 0);
      paragraph->SetLayoutWord(1, 0);
    }
  }
  // The offset of the record in front, found through its closing length, for the broadcast below.
  // It stays 0 when the new record is the first.
  uint16_t previousOffset = 0;
  if (recordOffset_) {
    const uint8_t* text = paragraph->LockText();
    previousOffset = static_cast<uint16_t>(recordOffset_ - ReadU16(text + recordOffset_ - 2) - 4);
    paragraph->UnlockText();
  }
  uint16_t bytes = static_cast<uint16_t>(payload + 4 + (handler->HasLengthWord() ? 2 : 0));
  // JoinSplit does nothing if no split was made, so the failure paths can call it without asking.
  if (!paragraph->InsertBytes(recordOffset_, bytes, !(flags_ & kNoDelivery), nullptr)) {
    JoinSplit(*made);
    return 0;
  }
  kind_ = handler;
  ClearFlags(kHasAttributes);
  ToRecordStart();
  uint8_t* record = LockRecord();
  record[0] = kind;
  if (bulk)
    record[1] = attributes ? attributes->stateByte : 0;
  else if (!gKeepEditorStamps)
    record[1] = CurrentEditorId();
  if (handler->HasLengthWord()) {
    // The stored length is the payload plus 2. An empty text record has L = 2 and its closing word
    // at offset 4, six bytes in all.
    WriteU16(record + 2, static_cast<uint16_t>(payload + 2));
    WriteU16(record + payload + 4, static_cast<uint16_t>(payload + 2));
  } else {
    WriteU16(record + 2, 0);
  }
  UnlockRecord();
  paragraph->MarkChanged();
  if (addAttributes && !AddCharAttributes(*attributes)) {
    // Nobody was told of the record yet: it goes again unseen.
    paragraph->RemoveBytes(recordOffset_, RecordSize());
    JoinSplit(*made);
    return 0;
  }
  // Sent last, with the attributes already in, so that RecordSize() gives the full growth. The
  // payload is still to be written at this point, so a listener cannot read it yet.
  if (!bulk) CRecordOpenedChange(*this, this, RecordSize(), kind, previousOffset).Broadcast();
  return 1;
}

// Inserts the bytes at the position inside the current record. Attributes and the closing length
// move up as a block, and as A is measured from the end it needs no change.
uint16_t CTextPosition::AppendBytes(const uint8_t* bytes, uint16_t count) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  bool bulk = (flags_ & kBulkAppend) != 0;
  if (!HasRoomFor(count)) return 0;
  if (!bulk) {
    if (!IsEditable()) return 0;
    paragraph->PrepareChange();
  }
  if (!paragraph->InsertBytes(static_cast<uint32_t>(recordOffset_) + byteOffset_, count, false, bytes)) return 0;
  // Told once the bytes are in: a failed memory request moves nobody.
  if (!bulk) CBytesChange(*this, this, count).Broadcast();
  uint8_t* record = LockRecord();
  // Both copies of L are raised in place. An empty record with L = 2 that takes 3 bytes gets L =
  // 5, and the shifted closing word is now at offset 7.
  uint16_t length = static_cast<uint16_t>(LengthOf(record) + count);
  WriteU16(record + 2, length);
  WriteU16(record + length + 2, length);
  UnlockRecord();
  paragraph->MarkChanged();
  return 1;
}

uint16_t CTextPosition::SplitRecord() { return SplitRecord(nullptr); }

// Divides a record at the position into two of the same kind, editor and attributes, and moves to
// the start of the second. A result of 1 also means there was nothing to split: a kind that cannot
// be merged, or a position at either end. 0 means no room or not editable.
uint16_t CTextPosition::SplitRecord(SplitMade* made) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !(kind_->Flags(this) & CTextElementKind::kMergeable)) return 1;
  uint16_t end = PayloadEnd();
  uint16_t fixed = kind_->FixedSize();
  if (byteOffset_ <= fixed || byteOffset_ >= end) return 1;
  const uint8_t* record = LockRecord();
  uint16_t length = LengthOf(record);
  uint16_t area = AreaOf(record);
  UnlockRecord();
  uint16_t size = static_cast<uint16_t>(length + 4);
  uint16_t b = byteOffset_;
  // Example with a fixed size of 4, six characters, A = 4 and the position at 6: L = 12 and size =
  // 16. Then rest = 8 (four characters and the attributes), first = 12, second = 14 and growth =
  // 26 - 16 = 10.
  uint16_t rest = static_cast<uint16_t>(length + 2 - b);
  uint16_t first = static_cast<uint16_t>(b + area + 2);
  uint16_t second = static_cast<uint16_t>(rest + fixed + 2);
  uint16_t growth = static_cast<uint16_t>(first + second - size);
  if (!HasRoomFor(growth) || !IsEditable()) return 0;
  paragraph->PrepareChange();
  // The bytes move only once room is had, so a failure tells nobody.
  if (!paragraph->InsertBytes(static_cast<uint32_t>(recordOffset_) + size, growth, false, nullptr)) return 0;
  CRecordSplitChange(*this, this, first, second, size).Broadcast();
  uint8_t* bytes = LockRecord();
  uint8_t* next = bytes + first;
  // The rest with the attribute area, from the back, then the new head.
  std::memmove(next + fixed, bytes + b, rest);
  next[0] = bytes[0];
  next[1] = bytes[1];
  std::memset(next + 4, 0, fixed - 4);
  WriteU16(next + 2, static_cast<uint16_t>(second - 4));
  WriteU16(next + second - 2, static_cast<uint16_t>(second - 4));
  // The first record gets its attributes back from the moved copy, because the original area may
  // already be overwritten by the second record's head.
  if (area) std::memcpy(bytes + b, next + fixed + (rest - area), area);
  WriteU16(bytes + 2, static_cast<uint16_t>(first - 4));
  WriteU16(bytes + first - 2, static_cast<uint16_t>(first - 4));
  UnlockRecord();
  paragraph->MarkChanged();
  // Keeps the sizes from which JoinSplit can rebuild the old record exactly.
  if (made) *made = SplitMade{true, recordOffset_, first, second, size};
  SetRecordAtStart(static_cast<uint16_t>(recordOffset_ + first));
  return 1;
}

// Undoes SplitRecord. The two halves must lie next to each other again, so a record opened between
// them has to be removed first. The position ends at the place of the split.
void CTextPosition::JoinSplit(const SplitMade& made) {
  CParagraph* paragraph = Paragraph();
  if (!made.done || !paragraph) return;
  CTextPosition first(*this);
  first.SetRecordAtStart(made.at);
  CTextPosition second(*this);
  second.SetRecordAtStart(static_cast<uint16_t>(made.at + made.first));
  uint16_t fixed = second.Kind()->FixedSize();
  const uint8_t* record = first.LockRecord();
  uint16_t area = AreaOf(record);
  first.UnlockRecord();
  uint16_t removed = static_cast<uint16_t>(made.first + made.second - made.size);
  first.ToRecordEnd();
  // Sent while both records are still complete, before the bytes are merged.
  CRecordsMergedChange(first, this, &second, removed, made.first).Broadcast();
  // The head of the first record, then the second's rest with the area.
  uint8_t* bytes = first.LockRecord();
  // The reverse of the sums in SplitRecord: first = 12 and A = 4 give b = 6, and second = 14 gives
  // rest = 8. The second record's rest ends with the attributes, so it replaces the first one's
  // copy.
  uint16_t b = static_cast<uint16_t>(made.first - area - 2);
  uint16_t rest = static_cast<uint16_t>(made.second - fixed - 2);
  std::memmove(bytes + b, bytes + made.first + fixed, rest);
  uint16_t length = static_cast<uint16_t>(made.size - 4);
  WriteU16(bytes + 2, length);
  WriteU16(bytes + length + 2, length);
  first.UnlockRecord();
  // Only now is the surplus cut off; it holds the tail of the second record, which had to be read
  // before.
  paragraph->RemoveBytes(static_cast<uint32_t>(made.at) + made.size, removed);
  SetRecord(made.at);
  byteOffset_ = b;
  ClearFlags(kSideFlags);
  paragraph->MarkChanged();
}

// Removes the whole record. The position then stands at the start of the record that moved up, or
// at the end of the previous one if this was the last.
uint16_t CTextPosition::RemoveRecord() {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !IsEditable()) return 0;
  uint16_t size = RecordSize();
  paragraph->PrepareChange();
  // Both the broadcast and the kind's OnRemove come before the bytes go, so they can still read
  // the record and what it refers to.
  CRecordRemovedChange(*this, this, size).Broadcast();
  kind_->OnRemove(*this);
  paragraph->RemoveBytes(recordOffset_, size);
  if (recordOffset_ < paragraph->UsedBytes())
    SetRecordAtStart(recordOffset_);
  else if (recordOffset_ && PrevRecord())
    return 1;
  return 1;
}

uint16_t CTextPosition::DeleteBytes(uint16_t count) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !IsEditable() || kind_->IsAtomic()) return 0;
  uint16_t end = PayloadEnd();
  if (byteOffset_ >= end || count == 0) return 0;
  // Deletion stays within the record's payload: with the end at 10, offset 7 and count 5, only 3
  // bytes go. A caller with a longer range has to move on to the next record.
  if (count > end - byteOffset_) count = static_cast<uint16_t>(end - byteOffset_);
  paragraph->PrepareChange();
  CBytesChange(*this, this, -static_cast<int32_t>(count)).Broadcast();
  paragraph->RemoveBytes(static_cast<uint32_t>(recordOffset_) + byteOffset_, count);
  uint8_t* record = LockRecord();
  uint16_t length = static_cast<uint16_t>(LengthOf(record) - count);
  WriteU16(record + 2, length);
  WriteU16(record + length + 2, length);
  UnlockRecord();
  paragraph->MarkChanged();
  return 1;
}

// The common path of the text insertions: use a matching record or open an empty one, then append.
// Either all the bytes go in or the text is restored.
uint16_t CTextPosition::InsertCharacters(const CCharAttributeSet& attributes, uint8_t kind, const char* bytes,
                                         uint16_t count) {
  // Two-byte kinds never take half a character.
  if (CTextElementKind::Get(kind)->IsTwoByte()) count = static_cast<uint16_t>(count & ~1u);
  if (!paragraph_ || count == 0) return 0;
  bool opened = false;
  SplitMade made;
  if (CanAppendHere(attributes, kind) != 0) {
    // Room for the whole insertion first, so that a record is never opened
    // only to stay behind empty.
    if (!(flags_ & kBulkAppend) && !HasRoomFor(static_cast<uint32_t>(count) + 6)) return 0;
    if (!OpenRecord(&attributes, kind, 0, &made)) return 0;
    opened = true;
  }
  if (AppendBytes(reinterpret_cast<const uint8_t*>(bytes), count)) return 1;
  // The check above does not count the attributes, so the append can still fail. The empty record
  // must go before JoinSplit, as the halves of the split record have to be neighbours again.
  if (opened) {
    RemoveRecord();
    JoinSplit(made);
  }
  return 0;
}

uint16_t CTextPosition::InsertText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) {
  return InsertCharacters(attributes, CTextElementKind::kText, bytes, count);
}

uint16_t CTextPosition::InsertUnicodeText(const CCharAttributeSet& attributes, const char* bytes, uint16_t byteCount) {
  return InsertCharacters(attributes, CTextElementKind::kUnicode, bytes, byteCount);
}

uint16_t CTextPosition::InsertHalfKatakanaText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) {
  return InsertCharacters(attributes, CTextElementKind::kHalfKatakana, bytes, count);
}

uint16_t CTextPosition::InsertKanjiText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) {
  return InsertCharacters(attributes, CTextElementKind::kKanji, bytes, count);
}

// Converts from Unicode to the system code page and lets the page insert the result in runs, with
// the original text alongside. byteCount is in bytes; an odd last byte is dropped.
uint16_t CTextPosition::InsertWideText(const CCharAttributeSet& attributes, const uint16_t* text, uint16_t byteCount) {
  CParagraph* paragraph = Paragraph();
  uint16_t units = static_cast<uint16_t>(byteCount / 2);
  if (!paragraph || !text || units == 0) return 0;
  CCodePage* page = GetCodePageObject(GetSystemCodePage(), 8);
  if (!page) return 0;
  // The buffer allows two bytes for each unit, and the extra zero byte keeps the result terminated
  // even when it is full.
  std::vector<char> converted(byteCount + 1u, 0);
  bool lossy = false;
  if (!page->FromUnicode(converted.data(), byteCount, text, units, 0, &lossy)) return 0;
  // The converted length is found by the first zero byte, so a zero character in the input ends
  // the text there.
  uint16_t bytes = static_cast<uint16_t>(strnlen(converted.data(), byteCount));
  uint16_t chars = page->CharCount(converted.data(), bytes);
  // Success is judged by whether the paragraph's used bytes changed, since the runs are inserted
  // by the code page object.
  uint16_t before = paragraph->UsedBytes();
  page->InsertTextRuns(attributes, converted.data(), text, chars, DefaultCharCheckIf(lossy), *this);
  // Nothing that went in is no success.
  return paragraph->UsedBytes() != before ? 1 : 0;
}

// The payload is copied in after the record has been opened and announced. It stays at offset 4
// because attributes are placed behind it.
uint16_t CTextPosition::InsertElement(const CCharAttributeSet& attributes, uint8_t kind, const uint8_t* payload,
                                      uint16_t size) {
  if (!OpenRecord(&attributes, kind, size)) return 0;
  if (size && payload) {
    uint8_t* record = LockRecord();
    std::memcpy(record + 4, payload, size);
    UnlockRecord();
  }
  return 1;
}

uint16_t CTextPosition::InsertParagraphEnd(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kParagraphEnd, nullptr, 0);
}
uint16_t CTextPosition::InsertTab(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kTab, nullptr, 0);
}
uint16_t CTextPosition::InsertColumnBreak(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kColumnBreak, nullptr, 0);
}
uint16_t CTextPosition::InsertLineBreak(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kLineBreak, nullptr, 0);
}
uint16_t CTextPosition::InsertHardSpace(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kHardSpace, nullptr, 0);
}
// The blank depends on the record's code page, with 0x20 when there is none. A one-byte blank goes
// in as half-width katakana or plain text according to its class bit.
uint16_t CTextPosition::InsertBlank(const CCharAttributeSet& attributes) {
  const CCodePage* page = RecordCodePage();
  const uint16_t blank = page ? page->GetBlankChar() : 0x20;
  const uint32_t blankClass = page ? page->CharClass(blank) : 0;
  if (blank < 0x100) {
    const char byte = static_cast<char>(blank);
    if (blankClass & 0x80000000u) return InsertHalfKatakanaText(attributes, &byte, 1);
    return InsertText(attributes, &byte, 1);
  }
  // The high byte comes first here, unlike the record's own words: a blank of 0x8140 is stored as
  // 0x81, 0x40.
  const char pair[2] = {static_cast<char>(blank >> 8), static_cast<char>(blank & 0xFF)};
  return InsertKanjiText(attributes, pair, 2);
}
uint16_t CTextPosition::InsertSoftHyphen(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kSoftHyphen, nullptr, 0);
}
uint16_t CTextPosition::InsertSeparator(const CCharAttributeSet& attributes) {
  return InsertElement(attributes, CTextElementKind::kSeparator, nullptr, 0);
}
uint16_t CTextPosition::InsertFlowBreak(const CCharAttributeSet& attributes, uint8_t value) {
  return InsertElement(attributes, CTextElementKind::kFlowBreak, &value, 1);
}

uint16_t CTextPosition::InsertTombstone(const CCharAttributeSet& attributes, uint8_t editor, uint16_t value1,
                                        uint16_t value2) {
  // The editor byte is at record offset 4 and the two words are at 5 and 7, where GetTombstoneData
  // reads them.
  uint8_t payload[5] = {editor};
  WriteU16(payload + 1, value1);
  WriteU16(payload + 3, value2);
  if (!InsertElement(attributes, CTextElementKind::kTombstone, payload, sizeof payload)) return 0;
  // OpenRecord has stamped the current editor; the record is to carry the given one, unless stamps
  // are being kept or the record is being read in.
  if (editor && !(flags_ & kBulkAppend) && !gKeepEditorStamps) {
    uint8_t* record = LockRecord();
    record[1] = editor;
    UnlockRecord();
  }
  return 1;
}

uint16_t CTextPosition::InsertSpecialTab(const CCharAttributeSet& attributes, uint32_t value, const uint8_t kinds[3],
                                         uint16_t value2) {
  uint8_t payload[9];
  for (int i = 0; i < 4; ++i) payload[i] = static_cast<uint8_t>(value >> (8 * i));
  std::memcpy(payload + 4, kinds, 3);
  WriteU16(payload + 7, value2);
  return InsertElement(attributes, CTextElementKind::kSpecialTab, payload, sizeof payload);
}

uint16_t CTextPosition::InsertParaNumber(const CCharAttributeSet& attributes, const uint16_t values[4]) {
  uint8_t payload[8];
  for (int i = 0; i < 4; ++i) WriteU16(payload + 2 * i, values[i]);
  return InsertElement(attributes, CTextElementKind::kParaNumber, payload, sizeof payload);
}

uint16_t CTextPosition::InsertReferenceElement(const CCharAttributeSet& attributes, CObjectHandle* object, uint8_t kind,
                                               uint16_t size, uint8_t side) {
  // The handle word is 0 at first and stays so for a null object. The side byte is stored only
  // when size is 5 and is what MarkerSide reads at record offset 8.
  uint8_t payload[5] = {0, 0, 0, 0, side};
  if (!InsertElement(attributes, kind, payload, size)) return 0;
  if (!object) return 1;
  // The record holds a handle of the handle table and a count on the object.
  uint32_t word = platform::HandleTable::Instance().Add(object, platform::HandleKind::kObject);
  object->AddRef();
  uint8_t* record = LockRecord();
  for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(word >> (8 * i));
  UnlockRecord();
  return 1;
}

uint16_t CTextPosition::InsertObjectElement(const CCharAttributeSet& attributes, CObjectHandle* object, uint8_t kind) {
  return InsertReferenceElement(attributes, object, kind, 4, 0);
}

uint16_t CTextPosition::InsertMarkerElement(const CCharAttributeSet& attributes, CObjectHandle* marker, uint8_t side,
                                            uint8_t kind) {
  return InsertReferenceElement(attributes, marker, kind, 5, side);
}

uint16_t CTextPosition::PutApiData(CRequest& request, const CTextPosition* end, bool shortForm) const {
  if (!shortForm) {
    request.AddResultString(kind_->Name() ? kind_->Name() : "");
    request.AddResultShort(static_cast<int16_t>(AttributeMask()));
  }
  uint16_t count = 0;
  if (end) {
    // The end must lie after this position. The bytes between them are counted only up to the end
    // of this record.
    if (IsAtOrAfter(*end)) return 0;
    count = end->BytesUntil(*this);
  }
  kind_->PutApiData(*this, request, end != nullptr, count, shortForm);
  return 1;
}

bool CTextPosition::GetParaNumberValue(uint16_t& value) const {
  if (kind_->Code() != CTextElementKind::kParaNumber) return false;
  const uint8_t* record = LockRecord();
  // Record offset 8 is payload offset 4, the third of the four words that InsertParaNumber stores.
  if (record) value = ReadU16(record + 8);
  UnlockRecord();
  return record != nullptr;
}

bool CTextPosition::GetTombstoneData(uint8_t& editor, uint16_t& value1, uint16_t& value2) const {
  if (kind_->Code() != CTextElementKind::kTombstone) return false;
  const uint8_t* record = LockRecord();
  if (record) {
    editor = record[4];
    value1 = ReadU16(record + 5);
    value2 = ReadU16(record + 7);
  }
  UnlockRecord();
  return record != nullptr;
}

// Searches from the first record with a scratch position, so this one moves only when a tombstone
// is found and read. Assign then keeps its tracking.
bool CTextPosition::FindTombstone(uint8_t& editor, uint16_t& value1, uint16_t& value2) {
  CObjectHandle* paragraph = paragraph_;
  if (!paragraph) return false;
  CTextPosition at;
  at.SetParagraph(paragraph);
  for (;;) {
    if (at.Kind()->Code() == CTextElementKind::kTombstone) {
      if (!at.GetTombstoneData(editor, value1, value2)) return false;
      Assign(at);
      return true;
    }
    if (!at.NextRecord()) return false;
  }
}

bool CTextPosition::GetParagraphMark() const {
  CParagraph* paragraph = Paragraph();
  return paragraph && (paragraph->Flags() & CParagraph::kMarked);
}

void CTextPosition::SetParagraphMark(bool on) {
  CParagraph* paragraph = Paragraph();
  // Setting the state it already has changes nothing, which spares BeforeModify and keeps the
  // layout words.
  if (!paragraph || GetParagraphMark() == on) return;
  paragraph->BeforeModify();
  if (on)
    paragraph->SetFlags(CParagraph::kMarked);
  else
    paragraph->ClearFlags(CParagraph::kMarked);
  paragraph->SetLayoutWord(0, 0);
  paragraph->SetLayoutWord(1, 0);
}

// Compares by meaning where raw bytes would be too strict. Both records must be locked. Different
// area sizes settle it at once, and the unattached reader suffices because FindAttribute works
// only on the record passed in.
bool CTextPosition::AttributeListsEqual(const uint8_t* a, const uint8_t* b) {
  if (AreaOf(a) != AreaOf(b)) return false;
  CTextPosition reader;
  for (uint8_t type = 1; type <= 8; ++type) {
    uint16_t at = reader.FindAttribute(a, type);
    uint16_t bt = reader.FindAttribute(b, type);
    if ((at == 0) != (bt == 0)) return false;
    if (!at) continue;
    const uint8_t* av = a + at + 1;
    const uint8_t* bv = b + bt + 1;
    switch (type) {
      case 2:
        // As in GetRevision, only zero or not zero matters for type 2.
        if ((av[0] == 0) != (bv[0] == 0)) return false;
        break;
      case 6:
        // Only the three mask words count; the remaining 90 bytes of the entry are not compared.
        if (std::memcmp(av, bv, 6) != 0) return false;
        break;
      case 7: {
        CAmikakeOverride x, y;
        x.Unpack(av);
        y.Unpack(bv);
        if (x.Differs(y)) return false;
        break;
      }
      default:
        if (std::memcmp(av, bv, AttributeValueSize(type)) != 0) return false;
        break;
    }
  }
  return true;
}

bool CTextPosition::RecordsEqual(const CTextPosition& other, bool ignoreAttributes) const {
  const uint8_t* a = LockRecord();
  const uint8_t* b = other.LockRecord();
  bool equal = false;
  // The attribute bit is masked out of the kind. The editor byte takes no part at all, as the
  // comparison starts at offset 4.
  if (a && b && (a[0] & 0x7F) == (b[0] & 0x7F)) {
    uint16_t la = static_cast<uint16_t>(LengthOf(a) - (ignoreAttributes ? AreaOf(a) : 0));
    uint16_t lb = static_cast<uint16_t>(LengthOf(b) - (ignoreAttributes ? AreaOf(b) : 0));
    equal = la == lb && std::memcmp(a + 4, b + 4, la) == 0;
  }
  other.UnlockRecord();
  UnlockRecord();
  return equal;
}

void CTextPosition::NotifyParagraphChanged() const { CParagraphChange(*this, this).Broadcast(); }
void CTextPosition::NotifyRecordChanged() const { CRecordChange(*this, this).Broadcast(); }
void CTextPosition::NotifyParagraphTouched() const { CParagraphTouchedChange(*this, this).Broadcast(); }

namespace {

// Writes both atoms as 32-bit words, low byte first, and takes a reference for each one that
// exists. Call it only once the record is in, so that a failed insertion leaves no reference
// behind.
void PutAtomPair(uint8_t* p, const CAtomString& pair) {
  int32_t atoms[2] = {pair.GetAtom(), pair.GetWideAtom()};
  for (int k = 0; k < 2; ++k) {
    auto word = static_cast<uint32_t>(atoms[k]);
    for (int i = 0; i < 4; ++i) p[4 * k + i] = static_cast<uint8_t>(word >> (8 * i));
    if (atoms[k] != kNoAtom) AddRefAtom(atoms[k]);
  }
}

}  // namespace

uint16_t CTextPosition::InsertDocVariable(const CCharAttributeSet& attributes, uint16_t code, const CAtomString& name) {
  uint8_t payload[10] = {};
  WriteU16(payload, code);
  if (!InsertElement(attributes, CTextElementKind::kDocVariable, payload, sizeof payload)) return 0;
  uint8_t* record = LockRecord();
  // Record offset 6 is payload offset 2, just behind the code word.
  PutAtomPair(record + 6, name);
  UnlockRecord();
  return 1;
}

uint16_t CTextPosition::InsertPageNumber(const CCharAttributeSet& attributes, uint16_t value, const CAtomString& name1,
                                         const CAtomString& name2, uint16_t value2, uint16_t value3, uint16_t flags) {
  uint8_t payload[24] = {};
  WriteU16(payload, value);
  WriteU16(payload + 18, value2);
  WriteU16(payload + 20, value3);
  // Flag bits outside 0x37 are dropped and cannot be read back.
  WriteU16(payload + 22, static_cast<uint16_t>(flags & 0x37));
  if (!InsertElement(attributes, CTextElementKind::kPageNumber, payload, sizeof payload)) return 0;
  uint8_t* record = LockRecord();
  // The two name pairs take payload offsets 2 to 9 and 10 to 17, between the first value and the
  // words at 18, 20 and 22.
  PutAtomPair(record + 6, name1);
  PutAtomPair(record + 14, name2);
  UnlockRecord();
  return 1;
}

uint16_t CTextPosition::MarkerSide() const {
  if (!kind_->IsMarker()) return 2;
  const uint8_t* record = LockRecord();
  uint16_t side = record ? record[8] : 2;
  UnlockRecord();
  return side;
}

// Writes the paragraph end directly instead of through OpenRecord, so no change is broadcast. The
// editability check applies only when the offset is not 0.
uint16_t CTextPosition::AppendParagraphEnd(const CCharAttributeSet& attributes, uint16_t offset) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !HasRoomFor(4) || (offset && !IsEditable())) return 0;
  if (!paragraph->InsertBytes(offset, 4, !(flags_ & kNoDelivery), nullptr)) return 0;
  // The record and kind must be set before the attributes are added, since InsertAttribute works
  // on the current record.
  recordOffset_ = offset;
  kind_ = CTextElementKind::Get(CTextElementKind::kParagraphEnd);
  ClearFlags(kHasAttributes);
  uint8_t* record = LockRecord();
  record[0] = CTextElementKind::kParagraphEnd;
  record[1] = (flags_ & kBulkAppend) ? attributes.stateByte : (gKeepEditorStamps ? 0 : CurrentEditorId());
  UnlockRecord();
  paragraph->MarkChanged();
  if (!AddCharAttributes(attributes)) {
    paragraph->RemoveBytes(offset, RecordSize());
    return 0;
  }
  ToRecordStart();
  return 1;
}

// Walks to the last record and adds a paragraph end only if that is not one already. The position
// is moved in either case.
uint16_t CTextPosition::EnsureParagraphEnd(const CCharAttributeSet& attributes) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return 0;
  if (paragraph->UsedBytes()) {
    SetRecord(0);
    while (NextRecord()) {}
    if (AtParagraphEnd()) return 1;
  }
  return AppendParagraphEnd(attributes, paragraph->UsedBytes());
}

uint16_t CTextPosition::InitEmptyParagraph(CObjectHandle* paragraph) {
  paragraph_ = paragraph;
  ClearFlags(kInBulletText);
  CParagraph* target = Paragraph();
  if (!target) {
    Detach();
    return 0;
  }
  // A paragraph that already has records is left as it is; an empty one gets a paragraph end with
  // reset attributes, so there is a record to stand on.
  if (target->UsedBytes() == 0) {
    CCharAttributeSet reset;
    if (!AppendParagraphEnd(reset, 0)) return 0;
  }
  SetRecordAtStart(0);
  return 1;
}

// Moves by characters across records: an atomic element counts as one, a two-byte kind as one per
// two bytes, and crossing into another record costs nothing. If the text ends first the result is
// 0 and the position stays as far as it got.
uint16_t CTextPosition::MoveByChars(int32_t count) {
  if (!paragraph_) return 0;
  while (count > 0) {
    if (kind_->IsAtomic()) {
      if (flags_ & kBeforeElement) {
        ClearFlags(kBeforeElement);
        SetFlags(kAfterElement);
        --count;
        continue;
      }
    } else {
      uint16_t unit = kind_->IsTwoByte() ? 2 : 1;
      uint16_t left = static_cast<uint16_t>((PayloadEnd() - byteOffset_) / unit);
      // With 2 characters left and 3 to go, this takes 2, and the last one is taken in the next
      // record.
      uint16_t step = static_cast<uint16_t>(count < left ? count : left);
      byteOffset_ = static_cast<uint16_t>(byteOffset_ + step * unit);
      count -= step;
      // Stops before NextRecord, so an exact hit stays at the end of this record and does not slip
      // to the start of the next.
      if (count == 0) break;
    }
    if (!NextRecord()) return 0;
  }
  while (count < 0) {
    if (kind_->IsAtomic()) {
      if (flags_ & kAfterElement) {
        ClearFlags(kAfterElement);
        SetFlags(kBeforeElement);
        ++count;
        continue;
      }
    } else {
      uint16_t unit = kind_->IsTwoByte() ? 2 : 1;
      uint16_t left = static_cast<uint16_t>((byteOffset_ - kind_->FixedSize()) / unit);
      uint16_t step = static_cast<uint16_t>(-count < left ? -count : left);
      byteOffset_ = static_cast<uint16_t>(byteOffset_ - step * unit);
      count += step;
      if (count == 0) break;
    }
    // PrevRecord lands at the end of the earlier record, where the count continues backward.
    if (!PrevRecord()) return 0;
  }
  return 1;
}

void CTextPosition::Clear() {
  // Untrack needs the paragraph to find its watcher list, so it has to come before Detach.
  Untrack();
  Detach();
}

std::unique_ptr<CAnchorPosition> CTextPosition::InitCopy() const { return std::make_unique<CTextPosition>(*this); }

// Stories come later; a position finds none yet.
const CObjRef& CTextPosition::GetStory() const {
  CParagraph* paragraph = Paragraph();
  return paragraph ? paragraph->StoryRef() : NullObjRef();
}

void CTextPosition::TrackWithCallback(const CObjRef& user, AnchorChangeCallback callback, uint16_t trackFlags) {
  // Callbacks from outside go to notifier list 0; UntrackCallback and ForwardChange must use the
  // same list.
  RegisterOwned(0, user, callback, (trackFlags & kSticky) != 0);
}

int CTextPosition::UntrackCallback(const CObjRef& user, AnchorChangeCallback callback) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || !paragraph->NotifierLists()) return 0;
  bool removed = paragraph->NotifierLists()->List(0).Remove(user.Handle(), callback);
  paragraph->DropEmptyNotifierLists();
  // Tells the caller whether there was a registration to remove.
  return removed ? 1 : 0;
}

int CTextPosition::ForwardChange(const CTextChange& change, const CObjRef& user, AnchorChangeCallback callback) {
  return DeliverChangeToOwned(0, change, user, callback);
}

// Deleting elements comes with deletion.
int CTextPosition::DeleteElementAt(const CObjRef&, uint16_t) { return 0; }

void CTextPosition::ToFirstRecord() {
  if (paragraph_) SetRecordAtStart(0);
}

int CTextPosition::NextRecordInParagraph() { return NextRecord() ? 1 : 0; }

const CObjRef& CTextPosition::ObjectRef() const { return NullObjRef(); }

void CTextPosition::SetKeepEditorStamps(bool keep) { gKeepEditorStamps = keep; }
bool CTextPosition::KeepEditorStamps() { return gKeepEditorStamps; }

}  // namespace scx
