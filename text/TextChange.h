// Edits of a paragraph's records announce themselves to every position
// and owner registered with the paragraph: the change adjusts each and
// answers where it stood. 0 other paragraph, 1 before the edit, 2 at the
// edit or moved onto it, 3 after it and shifted.
#ifndef SCX_TEXT_TEXTCHANGE_H
#define SCX_TEXT_TEXTCHANGE_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "text/TextPosition.h"

namespace scx {

struct CTextChange {
  static constexpr int kOtherParagraph = 0;
  static constexpr int kBefore = 1;
  static constexpr int kAtEdit = 2;
  static constexpr int kShifted = 3;

  // The origin is the position that makes the edit; it answers 2 unchanged.
  CTextChange(const CTextPosition& at, const CTextPosition* origin) : position(at), origin_(origin) {}
  CTextChange(const CTextChange&) = delete;
  CTextChange& operator=(const CTextChange&) = delete;
  virtual ~CTextChange();

  // Runs the owner's before-modify hook first when it changes the position.
  int Adjust(CTextPosition& target, const CObjRef& owner) const;
  virtual bool AffectsLayout() const { return false; }
  // To the paragraph the position names: notifier list 1, the other
  // notifier lists, then the watchers; then the paragraph's mark is cleared
  // when the clear-mark-on-edit switch is on.
  void Broadcast() const;
  // The same to another paragraph's registrations.
  void BroadcastTo(CParagraph& paragraph) const;

  // The clear-mark-on-edit switch (on at load).
  static void SetClearMarkOnEdit(bool on);
  static bool ClearMarkOnEdit();

  CTextPosition position;

 protected:
  virtual int AdjustPosition(CTextPosition& target) const = 0;
  // Same paragraph and the same text (bullet text or the paragraph's own).
  bool SameText(const CTextPosition& target) const;
  bool SameRecord(const CTextPosition& target) const {
    return SameText(target) && target.recordOffset_ == position.recordOffset_;
  }
  static void Touch(const CObjRef& owner);
  static void SetOffsets(CTextPosition& target, uint16_t record, uint16_t byte) {
    target.recordOffset_ = record;
    target.byteOffset_ = byte;
  }
  static void DetachTarget(CTextPosition& target) { target.Detach(); }
  // Into another paragraph at the record offset, the byte offset and kind
  // kept (the record moved there whole).
  static void MoveToParagraph(CTextPosition& target, CObjectHandle* paragraph, uint16_t record) {
    target.paragraph_ = paragraph;
    target.pinned_ = nullptr;
    target.recordOffset_ = record;
  }
  // Into another paragraph at its first record.
  static void PlaceInParagraph(CTextPosition& target, CObjectHandle* paragraph) {
    target.paragraph_ = paragraph;
    target.pinned_ = nullptr;
    target.ClearFlags(CTextPosition::kInBulletText);
    target.SetRecordAtStart(0);
  }
  // 1 before the change's position, else 3: for positions of other texts.
  int Side(const CTextPosition& target) const { return target.IsBefore(position) ? kBefore : kShifted; }
  static void SetKindAndFlags(CTextPosition& target, const CTextElementKind* kind, uint8_t flags) {
    target.kind_ = kind;
    target.flags_ = flags;
  }

 private:
  const CTextPosition* origin_;
};

// Bytes inserted (delta > 0) or removed inside a record.
struct CBytesChange : CTextChange {
  CBytesChange(const CTextPosition& at, const CTextPosition* origin, int32_t d) : CTextChange(at, origin), delta(d) {}
  int AdjustPosition(CTextPosition& target) const override;
  int32_t delta;
};

// A new record of that size and kind opened at the position's record
// offset; the record before it starts at previousOffset.
struct CRecordOpenedChange : CTextChange {
  CRecordOpenedChange(const CTextPosition& at, const CTextPosition* origin, uint16_t s, uint8_t k, uint16_t previous)
      : CTextChange(at, origin), size(s), kindByte(k), previousOffset(previous) {}
  int AdjustPosition(CTextPosition& target) const override;
  uint16_t size;
  uint8_t kindByte;
  uint16_t previousOffset;
};

// An attribute entry set (added) or removed in the position's record.
struct CAttributeChange : CTextChange {
  CAttributeChange(const CTextPosition& at, const CTextPosition* origin, bool set, uint8_t t, uint16_t b, bool e)
      : CTextChange(at, origin), added(set), type(t), bytes(b), emptied(e) {}
  int AdjustPosition(CTextPosition& target) const override;
  bool added;
  uint8_t type;
  uint16_t bytes;
  bool emptied;
};

// A record split at the position into records of sizes first and second.
struct CRecordSplitChange : CTextChange {
  CRecordSplitChange(const CTextPosition& at, const CTextPosition* origin, uint16_t f, uint16_t g, uint16_t s)
      : CTextChange(at, origin), firstSize(f), secondSize(g), oldSize(s) {}
  int AdjustPosition(CTextPosition& target) const override;
  uint16_t firstSize;
  uint16_t secondSize;
  uint16_t oldSize;
};

// The record after the position's record, named by second, joins it: r
// bytes go, the first record was t bytes before.
struct CRecordsMergedChange : CTextChange {
  CRecordsMergedChange(const CTextPosition& at, const CTextPosition* origin, const CTextPosition* q, uint16_t r,
                       uint16_t t)
      : CTextChange(at, origin), second(q), removed(r), firstSize(t) {}
  int AdjustPosition(CTextPosition& target) const override;
  const CTextPosition* second;
  uint16_t removed;
  uint16_t firstSize;
};

// The record of that size at the position goes; positions in it take the
// place of the next record (the end of the previous one for a last record).
struct CRecordRemovedChange : CTextChange {
  CRecordRemovedChange(const CTextPosition& at, const CTextPosition* origin, uint16_t s)
      : CTextChange(at, origin), size(s) {}
  int AdjustPosition(CTextPosition& target) const override;
  bool AffectsLayout() const override { return position.Kind()->Code() == CTextElementKind::kPageBreak; }
  uint16_t size;
};

// The paragraph as a whole changed: positions in it leave bullet text.
struct CParagraphChange : CTextChange {
  using CTextChange::CTextChange;
  int AdjustPosition(CTextPosition& target) const override;
  bool AffectsLayout() const override { return true; }
};

// count bytes overwritten at the position; nothing moves.
struct COverwriteChange : CTextChange {
  COverwriteChange(const CTextPosition& at, const CTextPosition* origin, uint16_t n)
      : CTextChange(at, origin), count(n) {}
  int AdjustPosition(CTextPosition& target) const override;
  uint16_t count;
};

// The position's record changed in place.
struct CRecordChange : CTextChange {
  using CTextChange::CTextChange;
  int AdjustPosition(CTextPosition& target) const override;
};

// Something of the paragraph changed that moves no text.
struct CParagraphTouchedChange : CTextChange {
  using CTextChange::CTextChange;
  int AdjustPosition(CTextPosition& target) const override;
};

// The change range of a story's edit bracket, as its dependents hear of it.
struct CChangeRangeNotice : CParagraphTouchedChange {
  CChangeRangeNotice(const CTextPosition& start, const CTextPosition& last)
      : CParagraphTouchedChange(start, nullptr), end(last) {}
  CTextPosition end;
};

// A paragraph property changed; the tag is the property's kind code.
struct CParagraphPropertyChange : CParagraphTouchedChange {
  CParagraphPropertyChange(const CTextPosition& at, const CTextPosition* origin, uint32_t t)
      : CParagraphTouchedChange(at, origin), tag(t) {}
  bool AffectsLayout() const override { return true; }
  uint32_t tag;
};

// The paragraph was split at the position: what stood at or after it moves
// to the new paragraph.
struct CParagraphSplitChange : CTextChange {
  CParagraphSplitChange(const CTextPosition& at, const CTextPosition* origin, CObjectHandle* made)
      : CTextChange(at, origin), newParagraph(made) {}
  int AdjustPosition(CTextPosition& target) const override;
  bool AffectsLayout() const override { return true; }
  CObjectHandle* newParagraph;
};

// The next paragraph's text is appended to the position's paragraph, whose
// used bytes were `oldUsed`; positions in the next one move along.
struct CParagraphJoinChange : CTextChange {
  CParagraphJoinChange(const CTextPosition& at, const CTextPosition* origin, CObjectHandle* next, uint16_t used)
      : CTextChange(at, origin), nextParagraph(next), oldUsed(used) {}
  int AdjustPosition(CTextPosition& target) const override;
  bool AffectsLayout() const override { return true; }
  // To both paragraphs' registrations.
  void BroadcastBoth() const;
  CObjectHandle* nextParagraph;
  uint16_t oldUsed;
};

// The position's paragraph is cut out of its story; positions in it go to
// the paragraph before or after the cut run.
struct CParagraphsRemovedChange : CTextChange {
  CParagraphsRemovedChange(const CTextPosition& at, const CTextPosition* origin, CObjectHandle* before,
                           CObjectHandle* after)
      : CTextChange(at, origin), previous(before), next(after) {}
  int AdjustPosition(CTextPosition& target) const override;
  bool AffectsLayout() const override { return true; }
  CObjectHandle* previous;
  CObjectHandle* next;
};

// The paragraph goes: positions in it are detached.
struct CParagraphDestroyedChange : CTextChange {
  using CTextChange::CTextChange;
  int AdjustPosition(CTextPosition& target) const override;
};

}  // namespace scx

#endif
