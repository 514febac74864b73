/*
 * Corrects text positions when the records of a paragraph are edited. Broadcast hands a change to
 * what is registered with the paragraph and then clears the paragraph's mark; Adjust takes one
 * position with its owner and passes it to the AdjustPosition of the concrete change, which
 * compares the target's old offsets with those of the edit. In several changes the sticky flag
 * settles ties: a sticky position keeps to the text before the edit point, where others move on.
 */
#include "text/TextChange.h"

#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"
#include "text/Paragraph.h"

namespace scx {
namespace {

// One switch for the whole program, read at the end of BroadcastTo.
bool gClearMarkOnEdit = true;

}  // namespace

CTextChange::~CTextChange() = default;

void CTextChange::SetClearMarkOnEdit(bool on) { gClearMarkOnEdit = on; }
bool CTextChange::ClearMarkOnEdit() { return gClearMarkOnEdit; }

void CTextChange::Touch(const CObjRef& owner) {
  CObjectHandle* handle = owner.Handle();
  if (CPersistentObject* object = handle ? handle->GetObject() : nullptr) object->BeforeModify();
}

// The bullet flag is part of the test because offsets in bullet text and in the paragraph's own
// text count from different starts.
bool CTextChange::SameText(const CTextPosition& target) const {
  return target.paragraph_ == position.paragraph_ &&
         (target.flags_ & CTextPosition::kInBulletText) == (position.flags_ & CTextPosition::kInBulletText);
}

// The origin is recognised by address, so a copy of it is adjusted like any other position. Its
// owner is still touched, although the position itself is left to the code making the edit.
int CTextChange::Adjust(CTextPosition& target, const CObjRef& owner) const {
  if (&target == origin_) {
    Touch(owner);
    return kAtEdit;
  }
  if (owner.IsEmpty()) return AdjustPosition(target);
  // The owner keeps its old state before its position changes.
  CTextPosition probe;
  // A trial run on a copy shows whether anything would change, so an owner whose position stays
  // put is not touched. The copy is not registered anywhere, hence no tracked bit.
  probe.paragraph_ = target.paragraph_;
  probe.recordOffset_ = target.recordOffset_;
  probe.byteOffset_ = target.byteOffset_;
  probe.flags_ = static_cast<uint8_t>(target.flags_ & ~CTextPosition::kTracked);
  probe.kind_ = target.kind_;
  int answer = AdjustPosition(probe);
  // Setting the tracked bit on both sides keeps it from counting as a difference.
  if (probe.paragraph_ != target.paragraph_ || probe.recordOffset_ != target.recordOffset_ ||
      probe.byteOffset_ != target.byteOffset_ || probe.kind_ != target.kind_ ||
      (probe.flags_ | CTextPosition::kTracked) != (target.flags_ | CTextPosition::kTracked)) {
    Touch(owner);
    uint8_t tracked = target.flags_ & CTextPosition::kTracked;
    target.paragraph_ = probe.paragraph_;
    target.recordOffset_ = probe.recordOffset_;
    target.byteOffset_ = probe.byteOffset_;
    target.kind_ = probe.kind_;
    target.flags_ = static_cast<uint8_t>(probe.flags_ | tracked);
  }
  return answer;
}

void CTextChange::Broadcast() const {
  if (CParagraph* paragraph = position.Paragraph()) BroadcastTo(*paragraph);
}

void CTextChange::BroadcastTo(CParagraph& target) const {
  CParagraph* paragraph = &target;
  CObjRef keep(paragraph->Handle());
  if (CNotifyListSet* lists = paragraph->NotifierLists()) {
    lists->List(1).Fire(*this);
    // The lists are fetched again, since a callback fired from list 1 may have changed them.
    if ((lists = paragraph->NotifierLists())) {
      bool keepGoing = true;
      lists->FireWhile(keepGoing, *this);
    }
  }
  paragraph->Watchers().Fire(const_cast<CTextChange*>(this));
  // This comes after the callbacks, so they still see the mark and the old layout words.
  if (gClearMarkOnEdit && (paragraph->Flags() & CParagraph::kMarked)) {
    paragraph->BeforeModify();
    paragraph->ClearFlags(CParagraph::kMarked);
    paragraph->SetLayoutWord(0, 0);
    paragraph->SetLayoutWord(1, 0);
  }
}

int CBytesChange::AdjustPosition(CTextPosition& target) const {
  if (!SameText(target)) return target.ParagraphHandle() == position.ParagraphHandle() ? kBefore : kOtherParagraph;
  if (!position.IsBeforeOrAt(target)) return kBefore;
  if (target.RecordOffset() == position.RecordOffset()) {
    // With the edit at byte 10 and delta -4, a target at byte 12 or 14 falls back to 10 and
    // answers 2, while one at 20 goes to 16 and answers 3.
    if (delta <= 0) {
      uint32_t removed = static_cast<uint32_t>(-delta);
      if (target.ByteOffset() <= position.ByteOffset() + removed) {
        target.SetByteOffset(position.ByteOffset());
        return kAtEdit;
      }
      target.SetByteOffset(static_cast<uint16_t>(target.ByteOffset() - removed));
      return kShifted;
    }
    // Inserting 4 bytes at byte 10 leaves a sticky target at 10 in front of them; a target there
    // that is not sticky goes to 14.
    if (target.IsSticky() && target.ByteOffset() == position.ByteOffset()) return kBefore;
    target.SetByteOffset(static_cast<uint16_t>(target.ByteOffset() + delta));
    return kShifted;
  }
  // In a later record only the record offset changes, as byte offsets count within the record.
  SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() + delta), target.ByteOffset());
  return kShifted;
}

int CRecordOpenedChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return kOtherParagraph;
  if (!SameText(target)) return kBefore;
  uint16_t at = position.RecordOffset();
  // Puts the target just past the fixed part of the new record. Kind, side flags and attribute
  // flag must describe that record, so they are replaced; the target's other flags stay.
  auto land = [&] {
    const CTextElementKind* kind = CTextElementKind::Get(kindByte & 0x7F);
    uint8_t flags =
        static_cast<uint8_t>((target.Flags() & ~(CTextPosition::kSideFlags | CTextPosition::kHasAttributes)) |
                             (position.Flags() & (CTextPosition::kSideFlags | CTextPosition::kHasAttributes)));
    SetKindAndFlags(target, kind, flags);
    SetOffsets(target, at, kind->FixedSize());
    return kAtEdit;
  };
  // Tested before the shift below, which would otherwise carry this sticky target along with the
  // old record.
  if (target.RecordOffset() == at && target.IsSticky() && target.AtRecordStart()) return land();
  if (target.RecordOffset() >= at) {
    SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() + size), target.ByteOffset());
    return kShifted;
  }
  // A target at the end of the preceding record moves into the new one unless it is sticky. At
  // offset 0 there is no preceding record to leave.
  if (at == 0 || target.IsSticky() || target.RecordOffset() != previousOffset || !target.AtRecordEnd()) return kBefore;
  return land();
}

int CAttributeChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return kOtherParagraph;
  if (!SameText(target)) return kBefore;
  // Byte offsets in the record stay as they are. Removing an entry clears the flag only when it
  // was the last one.
  if (target.RecordOffset() == position.RecordOffset()) {
    if (added)
      target.SetFlags(CTextPosition::kHasAttributes);
    else if (emptied)
      target.ClearFlags(CTextPosition::kHasAttributes);
    return kAtEdit;
  }
  if (target.RecordOffset() < position.RecordOffset()) return kBefore;
  // Adding 12 bytes takes a later record from 40 to 52; removing 12 takes it to 28.
  int32_t shift = added ? bytes : -static_cast<int32_t>(bytes);
  SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() + shift), target.ByteOffset());
  return kShifted;
}

int CRecordSplitChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return kOtherParagraph;
  if (!SameText(target)) return kBefore;
  if (target.RecordOffset() != position.RecordOffset()) {
    if (position.RecordOffset() < target.RecordOffset()) {
      // The two parts can be larger together than the old record: 18 and 20 bytes from one of 30
      // move a later record from 50 to 58.
      SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() + firstSize + secondSize - oldSize),
                 target.ByteOffset());
      return kShifted;
    }
    return kBefore;
  }
  if (!target.IsBefore(position) && !(target.IsSticky() && target.Equals(position))) {
    // The second record has a fixed part of its own. With a fixed size of 8 and the split at byte
    // 18, a target at byte 22 becomes byte 12 of the second record.
    SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() + firstSize),
               static_cast<uint16_t>(target.ByteOffset() + position.Kind()->FixedSize() - position.ByteOffset()));
    return kAtEdit;
  }
  return kBefore;
}

int CRecordsMergedChange::AdjustPosition(CTextPosition& target) const {
  // Later targets are compared with the offset held in second, so it must not move here.
  if (&target == second) return kAtEdit;
  if (target.ParagraphHandle() != position.ParagraphHandle()) return kOtherParagraph;
  if (!SameText(target)) return kBefore;
  if (target.RecordOffset() != second->RecordOffset()) {
    if (target.RecordOffset() <= position.RecordOffset()) return kBefore;
    SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() - removed), target.ByteOffset());
    return kShifted;
  }
  // The reverse of the split: with a first record of 18 bytes and 8 removed, byte 12 of the second
  // record becomes byte 22 of the joined one.
  SetOffsets(target, position.RecordOffset(), static_cast<uint16_t>(target.ByteOffset() + firstSize - removed));
  return kAtEdit;
}

int CRecordRemovedChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return kOtherParagraph;
  if (!SameText(target)) return kBefore;
  if (target.RecordOffset() != position.RecordOffset()) {
    if (target.RecordOffset() < position.RecordOffset()) return kBefore;
    SetOffsets(target, static_cast<uint16_t>(target.RecordOffset() - size), target.ByteOffset());
    return kShifted;
  }
  // The bytes are still there: the next record is read where it stands now
  // and slides to this offset.
  CTextPosition next(target);
  if (!next.NextRecord()) {
    target.PrevRecord();
    return kAtEdit;
  }
  // Kind and record flags come from the next record, since the target will stand in that one.
  uint8_t flags = static_cast<uint8_t>((target.Flags() & ~(CTextPosition::kSideFlags | CTextPosition::kHasAttributes)) |
                                       (next.Flags() & (CTextPosition::kSideFlags | CTextPosition::kHasAttributes)));
  SetKindAndFlags(target, next.Kind(), flags);
  // Removing 10 bytes at offset 40 brings the next record from 50 to 40, so the removed record's
  // offset is the right one once the bytes are gone.
  SetOffsets(target, position.RecordOffset(), next.ByteOffset());
  return kAtEdit;
}

int CParagraphChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return Side(target);
  if (target.Flags() & CTextPosition::kInBulletText) {
    target.ClearFlags(CTextPosition::kInBulletText);
    target.SetRecordAtStart(0);
  }
  return kAtEdit;
}

// Only the answer differs, and the end of the range is included: for 4 bytes at byte 10, byte 14
// answers 2 and byte 15 answers 3.
int COverwriteChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return kOtherParagraph;
  if (target.IsBefore(position)) return kBefore;
  if (SameRecord(target) && target.ByteOffset() <= position.ByteOffset() + count) return kAtEdit;
  return kShifted;
}

int CRecordChange::AdjustPosition(CTextPosition& target) const {
  if (SameRecord(target)) return kAtEdit;
  return Side(target);
}

int CParagraphTouchedChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() == position.ParagraphHandle()) return kAtEdit;
  return Side(target);
}

int CParagraphDestroyedChange::AdjustPosition(CTextPosition& target) const {
  if (!SameText(target)) return kOtherParagraph;
  DetachTarget(target);
  return kAtEdit;
}

int CParagraphSplitChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return Side(target);
  if (target.IsBefore(position)) return kBefore;
  // A target exactly at the split moves too, sticky or not. Splitting at record offset 60 turns 84
  // into 24; the byte offset is kept, so the split has to fall between records.
  MoveToParagraph(target, newParagraph, static_cast<uint16_t>(target.RecordOffset() - position.RecordOffset()));
  return kAtEdit;
}

int CParagraphJoinChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() == nextParagraph) {
    target.ClearFlags(CTextPosition::kInBulletText);
    // The appended records follow the old ones: with 60 bytes used before, record offset 24
    // becomes 84.
    MoveToParagraph(target, position.ParagraphHandle(), static_cast<uint16_t>(target.RecordOffset() + oldUsed));
    return kAtEdit;
  }
  // Nothing moves in the first paragraph; a target at its end that is not sticky merely answers as
  // if it stood after the join.
  if (target.ParagraphHandle() == position.ParagraphHandle())
    return target.IsSticky() || !target.AtParagraphEnd() ? kBefore : kShifted;
  return Side(target);
}

// The first paragraph's registrations hear of the join before those of the next, which are skipped
// when its handle yields no paragraph.
void CParagraphJoinChange::BroadcastBoth() const {
  Broadcast();
  if (CParagraph* next = CParagraph::FromHandle(nextParagraph)) BroadcastTo(*next);
}

int CParagraphsRemovedChange::AdjustPosition(CTextPosition& target) const {
  if (target.ParagraphHandle() != position.ParagraphHandle()) return Side(target);
  // Sticky targets prefer the paragraph before the cut and others the one after; either falls back
  // to the other at the story's edge.
  CObjectHandle* to = target.IsSticky() ? (previous ? previous : next) : (next ? next : previous);
  if (!to) {
    DetachTarget(target);
    return kAtEdit;
  }
  PlaceInParagraph(target, to);
  // The target was placed at the first record, so in the earlier paragraph it still has to go to
  // the last one to stand next to the cut.
  if (to == previous) target.ToLastRecord();
  return kAtEdit;
}

}  // namespace scx
