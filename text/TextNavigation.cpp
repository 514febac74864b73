// Moving positions (members of CTextPosition): by record, by paragraph, to
// the story's ends, by characters and by the units a user moves by, with
// the character classes the unit moves read and the plain text and counts
// of stretches.
#include "core/strings/CodePage.h"
#include "core/strings/DynString.h"
#include "layout/lists/ListCursor.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

constexpr uint32_t kBlank = 0x400;
constexpr uint32_t kBreak = 0x800;
constexpr uint32_t kParagraphEndClass = 0x1000;
constexpr uint32_t kObjectClass = 0x2000;
constexpr uint32_t kWord = 0x8000;
constexpr uint32_t kSentenceEnd = 0x10;
constexpr uint32_t kClosing = 0x200;
constexpr uint32_t kStopOrClosing = kSentenceEnd | kClosing;
constexpr uint32_t kLetterOrDigit = 0x4 | 0x8;
// Any of the top four bits marks a class as double-byte. The boundary tests treat such a character
// as a unit of its own, so they test these bits before the break and word bits.
constexpr uint32_t kDoubleByteClasses = 0xF0000000u;
// Records passed by the class look-behind.
constexpr uint32_t kSkippedBehind = CTextElementKind::kWordPart | CTextElementKind::kNote;

bool IsDoubleByte(uint32_t c) { return (c & kDoubleByteClasses) != 0; }
bool ScriptBreak(uint32_t a, uint32_t b) { return IsDoubleByte(a) || IsDoubleByte(b); }

// The class of an element kind's character; text kinds ask the code page.
uint32_t ElementClass(uint8_t kind) {
  switch (kind) {
    case CTextElementKind::kParagraphEnd:
      return kParagraphEndClass;
    case CTextElementKind::kTab:
    case CTextElementKind::kSpecialTab:
    case CTextElementKind::kPageBreak:
    case CTextElementKind::kColumnBreak:
    case CTextElementKind::kLineBreak:
      return kBreak;
    case CTextElementKind::kHardSpace:
      // A hard space separates words like the other breaks and also carries kBlank, so it
      // satisfies the tests that ask for a blank, such as IsBeforeSpace. Tabs and line breaks
      // carry kBreak alone.
      return kBreak | kBlank;
    case CTextElementKind::kSoftHyphen:
      // With no bits set, a soft hyphen is neither a break nor an object, so it does not split a
      // space-separated word.
      return 0;
    default:
      return kObjectClass;
  }
}

}  // namespace

CStory* CTextPosition::Story() const {
  CParagraph* paragraph = Paragraph();
  return paragraph ? CStory::FromHandle(paragraph->GetStory()) : nullptr;
}

// An atomic element counts as one byte while the position is before it and as none once
// kAfterElement is set. For text the result is the payload still ahead, clamped to 0 when the
// offset is at or past the payload's end.
uint16_t CTextPosition::BytesLeftInRecord() const {
  if (kind_->IsAtomic()) return (flags_ & kAfterElement) ? 0 : 1;
  uint16_t end = PayloadEnd();
  return end > byteOffset_ ? static_cast<uint16_t>(end - byteOffset_) : 0;
}

// The sum is formed in 32 bits, so a record near the top of the 16-bit offset range cannot wrap
// and look like an earlier one. A position without a paragraph counts as standing in the last
// record.
bool CTextPosition::IsLastRecord() const {
  CParagraph* paragraph = Paragraph();
  return !paragraph || static_cast<uint32_t>(recordOffset_) + RecordSize() >= paragraph->UsedBytes();
}

void CTextPosition::ToLastRecord() {
  CParagraph* paragraph = Paragraph();
  if (!paragraph || paragraph->UsedBytes() < 4) return;
  const uint8_t* text = paragraph->LockText();
  uint16_t used = paragraph->UsedBytes();
  // The paragraph's last two bytes hold a little-endian length that leaves out 4 bytes of its
  // record. With 50 bytes used and a stored 10, the last record starts at 50 - 10 - 4 = 36. A
  // length that does not fit falls back to offset 0.
  uint16_t last = static_cast<uint16_t>(text[used - 2] | (text[used - 1] << 8));
  paragraph->UnlockText();
  uint16_t offset = last + 4u <= used ? static_cast<uint16_t>(used - last - 4) : 0;
  SetRecord(offset);
  // The result is the place behind the last text: before the paragraph end element when there is
  // one, otherwise behind the last record.
  if (AtParagraphEnd())
    ToRecordStart();
  else
    ToRecordEnd();
}

// Goes to the next paragraph the view admits, and lets pending content be delivered on the way
// unless kNoDelivery is set. A false answer can still move the position: it goes to the last
// record, unless it already stands before the paragraph end.
bool CTextPosition::NextParagraph(const CListCursor* view) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return false;
  CParagraph* next = paragraph->NextAdmitted(view, !(flags_ & kNoDelivery));
  if (next) {
    SetParagraph(next->Handle());
    return true;
  }
  if (!(AtParagraphEnd() && AtRecordStart())) ToLastRecord();
  return false;
}

bool CTextPosition::PrevParagraph(const CListCursor* view) {
  CParagraph* paragraph = Paragraph();
  if (!paragraph) return false;
  CParagraph* previous = paragraph->PreviousAdmitted(view);
  if (previous) {
    SetParagraph(previous->Handle());
    return true;
  }
  // With no earlier paragraph admitted, the position still moves, to the start of the current one.
  // Callers that get false must not expect it unchanged.
  SetRecordAtStart(0);
  return false;
}

bool CTextPosition::NextParagraphVisible(const CListCursor* view) {
  bool moved = NextParagraph(view);
  EnsureVisible(view);
  return moved;
}

bool CTextPosition::PrevParagraphVisible(const CListCursor* view) {
  bool moved = PrevParagraph(view);
  EnsureVisibleBackward(view);
  return moved;
}

// Unlike the overload without a view, this one crosses into the next admitted paragraph, and only
// from the last record.
bool CTextPosition::NextRecord(const CListCursor* view) {
  if (!paragraph_) return false;
  if (IsLastRecord()) return NextParagraph(view);
  return NextRecord();
}

// Within a paragraph this lands at the start of the record before. After crossing into the
// previous paragraph it lands where ToLastRecord leaves it, which for a text record is the end, so
// callers that need a given side must set it themselves.
bool CTextPosition::PrevRecord(const CListCursor* view) {
  if (!paragraph_) return false;
  if (recordOffset_ > 0) {
    if (!PrevRecord()) return false;
    ToRecordStart();
    return true;
  }
  if (!PrevParagraph(view)) return false;
  ToLastRecord();
  return true;
}

bool CTextPosition::NextVisibleRecord(const CListCursor* view) {
  do {
    if (!NextRecord(view)) return false;
  } while (IsHidden());
  return true;
}

bool CTextPosition::PrevVisibleRecord(const CListCursor* view) {
  do {
    if (!PrevRecord(view)) {
      // At the start of the story there may be only hidden records behind, so the search turns
      // forward to leave the position on a visible record. The answer stays false because nothing
      // visible was found backward.
      EnsureVisible(view);
      return false;
    }
  } while (IsHidden());
  return EnsureVisible(view);
}

bool CTextPosition::EnsureVisible(const CListCursor* view) { return !IsHidden() || NextVisibleRecord(view); }

bool CTextPosition::EnsureVisibleBackward(const CListCursor* view) { return !IsHidden() || PrevVisibleRecord(view); }

void CTextPosition::SetToStoryStart(CStory& story, const CListCursor* view) {
  CParagraph* first = story.FirstAdmittedParagraph(view);
  SetParagraph(first ? first->Handle() : nullptr);
}

void CTextPosition::ToStoryStart(const CListCursor* view) {
  if (CStory* story = Story()) SetToStoryStart(*story, view);
}

// Leaves the position alone when there is no story or no admitted paragraph.
void CTextPosition::SetToStoryEnd(const CListCursor* view) {
  CStory* story = Story();
  if (!story) return;
  CParagraph* last = story->LastAdmittedParagraph(view);
  // Delivering pending content may link more paragraphs behind it.
  for (size_t guard = 0; last && last->Next() && guard < 0xFFFF; ++guard) {
    last->DeliverPendingContent();
    CParagraph* again = story->LastAdmittedParagraph(view);
    // The same last paragraph after a delivery means the view admits nothing further back, so the
    // loop ends. The guard bounds it if content keeps arriving.
    if (again == last) break;
    last = again;
  }
  if (!last) return;
  SetParagraph(last->Handle());
  ToLastRecord();
}

// With skip set, the end of the record just before the paragraph end element counts too, since no
// character lies between the two places. A copy looks ahead, so this position stays put.
bool CTextPosition::IsAtParagraphEnd(bool skip) const {
  if (AtParagraphEnd()) return true;
  if (!skip || !AtRecordEnd()) return false;
  if (IsLastRecord()) return true;
  CTextPosition next(*this);
  return next.NextRecord() && next.AtParagraphEnd();
}

bool CTextPosition::IsInFirstParagraph(const CListCursor* view) const {
  CParagraph* paragraph = Paragraph();
  return !paragraph || !paragraph->PreviousAdmitted(view);
}

bool CTextPosition::IsInLastParagraph(const CListCursor* view) const {
  CParagraph* paragraph = Paragraph();
  // The false is what NextParagraph passes under kNoDelivery, so asking the question does not
  // bring in pending content.
  return !paragraph || !paragraph->NextAdmitted(view, false);
}

bool CTextPosition::IsAtStoryStart(const CListCursor* view) const {
  return IsAtParagraphStart() && IsInFirstParagraph(view);
}

bool CTextPosition::IsAtStoryEnd(const CListCursor* view, bool skip) const {
  return IsAtParagraphEnd(skip) && IsInLastParagraph(view);
}

// Moves over one character and answers 1, or 0 when nothing is left to move to. The mask names
// kind flags a newly entered record must all have; it is not tested for a step inside the current
// record, and 0 accepts every record.
uint16_t CTextPosition::StepForward(const CListCursor* view, uint32_t mask) {
  if (!paragraph_) return 0;
  if (!AtRecordEnd() && !AtParagraphEnd()) {
    if (kind_->IsAtomic()) {
      ClearFlags(kBeforeElement);
      SetFlags(kAfterElement);
    } else {
      byteOffset_ = static_cast<uint16_t>(byteOffset_ + RecordUnit());
    }
    return 1;
  }
  if (!AtParagraphEnd()) {
    for (;;) {
      if (!NextVisibleRecord(view)) return 0;
      // The next record is the paragraph end, so the nested call takes the paragraph branch below.
      // One step from behind the last letter therefore lands at the start of the next paragraph,
      // not before the paragraph end.
      if (AtParagraphEnd()) return StepForward(view, mask);
      if (kind_->IsAtomic()) {
        ClearFlags(kBeforeElement);
        SetFlags(kAfterElement);
      } else {
        // A record's end and the next one's start are the same place in the text, so entering the
        // record is not yet a step; its first character must be passed as well.
        byteOffset_ = static_cast<uint16_t>(byteOffset_ + RecordUnit());
      }
      if ((KindFlags() & mask) == mask) return 1;
      // A record that fails the mask is passed whole, and the search goes on from its end.
      ToRecordEnd();
    }
  }
  if (!NextParagraphVisible(view)) return 0;
  // Crossing the paragraph end was itself the one character, so the position stops before the
  // first character here instead of passing it.
  while ((KindFlags() & mask) != mask) {
    if (!NextVisibleRecord(view)) return 0;
  }
  return 1;
}

// Mirrors StepForward: inside a record it backs over one unit, at a paragraph's start it goes to
// the end of the previous paragraph, and otherwise it enters the record before. The mask again
// applies only to records entered.
uint16_t CTextPosition::StepBackward(const CListCursor* view, uint32_t mask) {
  if (!paragraph_) return 0;
  if (!AtRecordStart()) {
    if (kind_->IsAtomic()) {
      ClearFlags(kAfterElement);
      SetFlags(kBeforeElement);
    } else {
      byteOffset_ = static_cast<uint16_t>(byteOffset_ - RecordUnit());
    }
    return 1;
  }
  if (recordOffset_ == 0) {
    if (!PrevParagraphVisible(view)) return 0;
    ToLastRecord();
    while ((KindFlags() & mask) != mask) {
      if (!PrevVisibleRecord(view)) return 0;
      ToRecordEnd();
    }
    return 1;
  }
  for (;;) {
    if (!PrevVisibleRecord(view)) return 0;
    ToRecordEnd();
    // The position stands at the end of the record just entered, so for a record with content this
    // call takes the in-record branch and backs over its last character.
    if (!StepBackward(nullptr, 0)) return 0;
    if ((KindFlags() & mask) == mask) return 1;
    ToRecordStart();
  }
}

// Short moves inside one text record only change the byte offset; others go step by step and may
// cross records and paragraphs. A failed step answers 0 but keeps the steps already made.
uint16_t CTextPosition::MoveByChars(const CListCursor* view, int32_t count, uint32_t mask) {
  if (count == 0) return 1;
  if (!paragraph_) return 0;
  uint16_t unit = RecordUnit();
  int32_t d = count * unit;
  if (count > 0) {
    // With 2-byte characters and a count of 3, d is 6: 10 bytes left allow the direct jump, while
    // 4 bytes left need three single steps.
    if (kind_->IsAtomic() || BytesLeftInRecord() < d) {
      for (int32_t i = 0; i < count; ++i)
        if (!StepForward(view, mask)) return 0;
      return 1;
    }
    byteOffset_ = static_cast<uint16_t>(byteOffset_ + d);
    return 1;
  }
  // The fixed part precedes the payload, so the offset less its size is what can be backed over.
  // With a fixed size of 4, an offset of 10 and a d of -6, exactly 6 bytes are available and the
  // offset becomes 4, the payload's start.
  if (kind_->IsAtomic() || byteOffset_ - kind_->FixedSize() < -d) {
    for (int32_t i = 0; i < -count; ++i)
      if (!StepBackward(view, mask)) return 0;
    return 1;
  }
  byteOffset_ = static_cast<uint16_t>(byteOffset_ + d);
  return 1;
}

namespace {

// The class of the character at the position, the position standing inside
// its record (not at its end).
uint32_t ClassHere(const CTextPosition& at) {
  const CTextElementKind* kind = at.Kind();
  uint8_t code = kind->Code();
  // Only these three kinds hold characters that need a code page lookup; any other element has a
  // class fixed by its kind.
  if (code != CTextElementKind::kText && code != CTextElementKind::kHalfKatakana && code != CTextElementKind::kKanji)
    return ElementClass(code);
  const CCodePage* page = at.RecordCodePage();
  const uint8_t* record = at.LockRecord();
  // A record that cannot be locked reads as character 0, and a record without a code page gives
  // class 0 below.
  uint16_t c = record ? kind->CharCodeAt(record + at.ByteOffset()) : 0;
  at.UnlockRecord();
  return page ? page->CharClass(c) : 0;
}

}  // namespace

// Reads through a copy that has kNoDelivery set, so the query neither moves this position nor
// brings in content. Record ends are passed first, because ClassHere needs a character at the
// position. Running out of records counts as the paragraph's end.
uint32_t CTextPosition::ClassAfter(const CListCursor*) const {
  CTextPosition at(*this);
  at.SetFlags(kNoDelivery);
  while (at.AtRecordEnd() && !at.AtParagraphEnd()) {
    if (!at.NextRecord()) return kParagraphEndClass;
  }
  return ClassHere(at);
}

// Returns 0 at the paragraph's start, or when only skipped records lie behind. Word parts and
// notes are passed over, so a note between two letters does not hide the first one from the
// boundary tests.
uint32_t CTextPosition::ClassBefore(const CListCursor*) const {
  if (IsAtParagraphStart()) return 0;
  CTextPosition at(*this);
  at.SetFlags(kNoDelivery);
  for (;;) {
    if (!at.AtRecordStart() && !(at.KindFlags() & kSkippedBehind)) {
      at.StepBackward(nullptr, 0);
      return ClassHere(at);
    }
    if (!at.PrevRecord()) return 0;
  }
}

// The order of the tests matters. A double-byte character or an object on either side makes a
// boundary whatever the other bits say; after that a break ahead rules out a start, and a break
// behind proves one. Otherwise the word bit must change, so a word character next to one without
// the bit also begins a word.
bool CTextPosition::IsAtWordStart(const CListCursor* view) const {
  uint32_t a = ClassAfter(view);
  uint32_t b = ClassBefore(view);
  if (ScriptBreak(a, b)) return true;
  if ((a | b) & kObjectClass) return true;
  if (a & (kBreak | kParagraphEndClass)) return false;
  if (b & kBreak) return true;
  return ((a ^ b) & kWord) != 0;
}

// The mirror of IsAtWordStart, with the two break tests swapped. Between a word character and a
// neighbour that has neither the word nor the break bit, both functions answer true.
bool CTextPosition::IsAtWordEnd(const CListCursor* view) const {
  if (IsAtParagraphStart()) return false;
  if (IsAtParagraphEnd(true)) return true;
  uint32_t a = ClassAfter(view);
  uint32_t b = ClassBefore(view);
  if (ScriptBreak(a, b)) return true;
  if ((a | b) & kObjectClass) return true;
  if (b & kBreak) return false;
  if (a & kBreak) return true;
  return ((a ^ b) & kWord) != 0;
}

namespace {

bool IsAtWordBoundaryBack(const CTextPosition& at, const CListCursor* view) {
  if (at.IsAtParagraphStart() || at.IsAtParagraphEnd(true)) return true;
  uint32_t a = at.ClassAfter(view);
  uint32_t b = at.ClassBefore(view);
  if (ScriptBreak(a, b)) return true;
  // An object makes a boundary only when the position stands at a record's edge.
  if (((a | b) & kObjectClass) && (at.AtRecordStart() || at.AtRecordEnd())) return true;
  return ((a ^ b) & (kBreak | kWord)) != 0;
}

// One character forward inside the paragraph; false at its end.
bool StepInParagraph(CTextPosition& at) {
  // Callers settle the position first. From the end of the last text record StepForward would go
  // straight into the next paragraph and miss the paragraph end.
  if (at.AtParagraphEnd()) return false;
  return at.StepForward(nullptr, 0) != 0;
}

// The first character at or after the position inside the paragraph: a
// position at a record end moves to the next record's start.
void SettleForward(CTextPosition& at) {
  while (at.AtRecordEnd() && !at.AtParagraphEnd()) {
    if (!at.NextRecord()) break;
  }
}

}  // namespace

// Each round goes to the start of the next word, passing the breaks behind the current one. In
// "ab, cd", with a comma that has neither the word nor the break bit, the first round stops at the
// comma and the second at "c".
void CTextPosition::MoveWords(const CListCursor* view, uint16_t count) {
  for (uint16_t n = 0; n < count; ++n) {
    SettleForward(*this);
    bool first = true;
    bool seenBreak = false;
    uint32_t word = 0;
    while (!AtParagraphEnd()) {
      if (KindFlags() & CTextElementKind::kWordPart) {
        ToRecordEnd();
        SettleForward(*this);
        continue;
      }
      uint32_t c = ClassHere(*this);
      // An object is a word by itself: passed when the round starts on it, otherwise the place
      // where the round stops.
      if (c & kObjectClass) {
        if (first) {
          ToRecordEnd();
          SettleForward(*this);
        }
        break;
      }
      if (first) {
        word = c & kWord;
        first = false;
      } else if (IsDoubleByte(c)) {
        break;
      } else if (c & kBreak) {
        seenBreak = true;
      } else if (c & kWord) {
        // A word character starts a new word after a break, or when the round began on something
        // other than a word character.
        if (seenBreak || !word) break;
      } else if (seenBreak || word) {
        break;
      }
      if (!StepInParagraph(*this)) break;
      SettleForward(*this);
    }
    // The paragraph is left only when more words are to be moved, so a final move that reaches its
    // end stays there.
    if (AtParagraphEnd() && n + 1 < count) StepForward(view, 0);
  }
}

void CTextPosition::ToWordStart(const CListCursor*) {
  // Behind an element that is neither a character nor part of a word, the element itself is the
  // word, and its start is just before it.
  if ((flags_ & kAfterElement) && !(KindFlags() & (CTextElementKind::kCharacter | CTextElementKind::kWordPart))) {
    ClearFlags(kAfterElement);
    SetFlags(kBeforeElement);
    return;
  }
  SettleForward(*this);
  uint32_t l = ClassHere(*this);
  for (;;) {
    if (IsAtParagraphStart()) return;
    CTextPosition back(*this);
    if (!back.StepBackward(nullptr, 0)) return;
    uint32_t c = ClassHere(back);
    // Here l is the class ahead and c the class behind. Breaks ahead do not stop the walk at a
    // word character, so from the spaces after "ab" it goes back to "a"; a break behind a
    // character that is not one does stop it.
    bool stop = ((l | c) & kObjectClass) || (!(l & kBreak) && (c & kBreak)) ||
                (!(l & (kBreak | kParagraphEndClass)) && ((l ^ c) & kWord)) || ScriptBreak(l, c);
    if (stop) return;
    *this = back;
    l = c;
  }
}

void CTextPosition::MoveWordsBack(const CListCursor* view, uint16_t count) {
  for (uint16_t n = 0; n < count; ++n) {
    if (IsAtParagraphStart()) {
      if (!PrevParagraphVisible(view)) return;
      ToLastRecord();
    }
    // At a boundary the breaks behind are passed first, otherwise ToWordStart could stay put and
    // the round would be lost. A double-byte character with the break bit is not passed, since it
    // is a word of its own.
    if (IsAtWordBoundaryBack(*this, view)) {
      // Back over breaks and records of no width.
      while (!IsAtParagraphStart()) {
        uint32_t before = ClassBefore(view);
        if (!(before & kBreak) || IsDoubleByte(before)) break;
        StepBackward(nullptr, 0);
      }
    }
    CTextPosition start(*this);
    ToWordStart(view);
    // A word right after punctuation: the start is where the move began.
    if (Equals(start) && !IsAtParagraphStart()) {
      StepBackward(nullptr, 0);
      ToWordStart(view);
    }
  }
}

void CTextPosition::ToWordEnd(const CListCursor* view) {
  // A place that ends one word and starts another does not count as done: the walk then goes on to
  // the end of the word ahead.
  if (IsAtWordEnd(view) && !IsAtWordStart(view)) return;
  SettleForward(*this);
  if (!(KindFlags() & CTextElementKind::kCharacter)) {
    ToRecordEnd();
    return;
  }
  uint32_t previous = ClassHere(*this);
  while (!AtParagraphEnd()) {
    if (!StepInParagraph(*this)) break;
    SettleForward(*this);
    if (AtParagraphEnd() || !(KindFlags() & CTextElementKind::kCharacter)) break;
    uint32_t c = ClassHere(*this);
    // Trailing breaks are left out, unlike in MoveWords: the walk stops before the first break
    // after a word. When it starts on breaks, it passes the whole run and stops at the word behind
    // it.
    if (ScriptBreak(previous, c) || ((previous ^ c) & kWord) || ((c & kBreak) && !(previous & kBreak))) break;
    previous = c;
  }
}

bool CTextPosition::IsAtSentenceStart(const CListCursor*) const {
  if (IsAtParagraphStart()) return true;
  CTextPosition at(*this);
  at.SetFlags(kNoDelivery);
  SettleForward(at);
  uint32_t here = at.AtParagraphEnd() ? kParagraphEndClass : ClassHere(at);
  // A double-byte sentence needs no space after its stop, so such a character ahead counts as if a
  // break had been passed.
  bool passed = IsDoubleByte(here) && !(here & kStopOrClosing);
  for (;;) {
    if (at.IsAtParagraphStart()) return true;
    CTextPosition back(at);
    if (!back.StepBackward(nullptr, 0)) return true;
    uint32_t c = ClassHere(back);
    if ((c & kBreak) && !IsDoubleByte(c)) {
      passed = true;
      at = back;
      continue;
    }
    // With "Hi. Go" and a period of class kSentenceEnd, the walk back from "G" passes the space
    // and meets the period, so the answer is true. Right behind the period no break has been
    // passed, and it is false.
    return passed && (c & kStopOrClosing);
  }
}

// True just behind a stop or closing character with a break ahead, and at the paragraph's end.
// Places further into the blanks do not count.
bool CTextPosition::IsInSentenceGap(const CListCursor* view) const {
  if (IsAtParagraphEnd(true)) return true;
  uint32_t after = ClassAfter(view);
  return (after & kBreak) && !(after & kStopOrClosing) && (ClassBefore(view) & kStopOrClosing);
}

bool CTextPosition::IsBeforeSpace(const CListCursor* view) const { return (ClassAfter(view) & kBlank) != 0; }

bool CTextPosition::IsBeforeLetterOrDigit(const CListCursor* view) const {
  return (ClassAfter(view) & kLetterOrDigit) != 0;
}

bool CTextPosition::IsAfterLetterDigitOrStop(const CListCursor* view) const {
  return (ClassBefore(view) & (kLetterOrDigit | kSentenceEnd)) != 0;
}

// Looks for a letter or digit up to the sentence's end. Directly in a sentence gap that end is the
// position itself, so the answer is true.
bool CTextPosition::IsSentenceEmpty(const CListCursor* view) const {
  CTextPosition end(*this);
  end.ToSentenceEnd(view);
  CTextPosition at(*this);
  at.SetFlags(kNoDelivery);
  for (size_t steps = 0; at.IsBefore(end) && steps < 0xFFFF; ++steps) {
    if (ClassHere(at) & kLetterOrDigit) return false;
    if (!StepInParagraph(at)) break;
    SettleForward(at);
  }
  return true;
}

namespace {

// Forward to the start of the next sentence inside the paragraph.
void ToNextSentenceStart(CTextPosition& at, bool skipBlanks) {
  bool seenStop = false;
  SettleForward(at);
  while (!at.AtParagraphEnd()) {
    uint32_t c = ClassHere(at);
    // Once set, the stop is already behind and only breaks are left to pass. Double-byte
    // characters can carry the break bit too, yet they begin the sentence unless they are stops or
    // closing characters.
    if (skipBlanks) {
      if (!(c & kBreak)) return;
      if (IsDoubleByte(c) && !(c & kStopOrClosing)) return;
    }
    if (c & kSentenceEnd) {
      seenStop = true;
    } else if (seenStop) {
      if (IsDoubleByte(c) && !(c & kClosing)) return;
      if (c & kBreak) skipBlanks = true;
      // Closing characters keep the stop alive, as in a period followed by a quotation mark.
      // Anything else clears it, so the period in "3.14" ends no sentence.
      if (!(c & kClosing)) seenStop = false;
    }
    if (!StepInParagraph(at)) return;
    SettleForward(at);
  }
}

}  // namespace

void CTextPosition::MoveSentences(const CListCursor* view, uint16_t count, bool stopAtParagraphEnd) {
  // Just behind a stop the first round need only pass the blanks. Without this it would have no
  // stop to go by and would run through the whole next sentence.
  bool skip = IsInSentenceGap(view) && !IsAtSentenceStart(view);
  for (uint16_t n = 0; n < count; ++n) {
    ToNextSentenceStart(*this, skip);
    skip = false;
    if (AtParagraphEnd()) {
      if (stopAtParagraphEnd) return;
      if (!StepForward(view, 0)) return;
    }
  }
}

void CTextPosition::MoveSentencesBack(const CListCursor* view, uint16_t count) {
  for (uint16_t n = 0; n < count; ++n) {
    if (IsAtParagraphStart()) {
      if (!PrevParagraphVisible(view)) return;
      ToLastRecord();
    }
    CTextPosition limit(*this);
    // Sentence starts are found only by walking forward, so the walk below begins at the
    // paragraph's start and keeps the last start before this limit. In "A. B. C" with the limit at
    // offset 6, it goes 0, 3, 6 and returns to 3.
    SettleForward(limit);
    CTextPosition walk(*this);
    walk.SetRecordAtStart(0);
    walk.EnsureVisible(view);
    CTextPosition last(walk);
    for (size_t guard = 0; guard < 0xFFFF; ++guard) {
      CTextPosition before(walk);
      ToNextSentenceStart(walk, false);
      if (walk.Equals(before) || !walk.IsBefore(limit) || walk.AtParagraphEnd()) {
        last = before;
        break;
      }
      last = walk;
    }
    *this = last;
  }
}

void CTextPosition::ToSentenceStart(const CListCursor* view) {
  if (!IsAtSentenceStart(view)) MoveSentencesBack(view, 1);
}

// Stops before the blank that follows the stop, where MoveSentences would go on to the next
// sentence. In a sentence gap the end is already reached and the position stays.
void CTextPosition::ToSentenceEnd(const CListCursor* view) {
  if (IsInSentenceGap(view) && !IsAtSentenceStart(view)) return;
  bool seenStop = false;
  SettleForward(*this);
  while (!AtParagraphEnd()) {
    uint32_t c = ClassHere(*this);
    if (seenStop && ((c & kBlank) || (IsDoubleByte(c) && !(c & kStopOrClosing)))) return;
    if (c & kSentenceEnd)
      seenStop = true;
    else if (!(c & kClosing))
      seenStop = false;
    if (!StepInParagraph(*this)) return;
    SettleForward(*this);
  }
}

namespace {

// Spaces separate space words; double-byte characters carry the break bit
// for line breaking, so only their blanks count.
bool IsSpaceBreak(uint32_t c) { return IsDoubleByte(c) ? (c & kBlank) != 0 : (c & kBreak) != 0; }

}  // namespace

void CTextPosition::MoveSpaceWords(const CListCursor* view, uint16_t count, bool stopAtParagraphEnd,
                                   bool doubleByteIsUnit) {
  for (uint16_t n = 0; n < count; ++n) {
    SettleForward(*this);
    if (AtParagraphEnd()) {
      // Going over a paragraph end uses up one of the counted moves.
      if (stopAtParagraphEnd || !StepForward(view, 0)) return;
      continue;
    }
    bool first = true;
    while (!AtParagraphEnd()) {
      uint32_t c = ClassHere(*this);
      if (IsSpaceBreak(c)) break;
      // Unless doubleByteIsUnit is set, a double-byte character ends the word before it and is a
      // word by itself. When set, such characters run together like letters until a space.
      if (!first && !doubleByteIsUnit && IsDoubleByte(c)) break;
      bool doubleByte = IsDoubleByte(c);
      first = false;
      if (!StepInParagraph(*this)) return;
      SettleForward(*this);
      if (doubleByte && !doubleByteIsUnit) break;
    }
    while (!AtParagraphEnd() && IsSpaceBreak(ClassHere(*this))) {
      if (!StepInParagraph(*this)) return;
      SettleForward(*this);
    }
  }
}

void CTextPosition::MoveSpaceWordsBack(const CListCursor* view, uint16_t count, bool doubleByteIsUnit) {
  for (uint16_t n = 0; n < count; ++n) {
    // Starts with one step back, since a position already at a word's start would otherwise meet
    // the stop test at once and never move.
    if (!StepBackward(view, 0)) return;
    for (;;) {
      if (IsAtParagraphStart()) break;
      uint32_t before = ClassBefore(view);
      SettleForward(*this);
      uint32_t after = AtParagraphEnd() ? kParagraphEndClass : ClassHere(*this);
      if (IsSpaceBreak(before) && !IsSpaceBreak(after)) break;
      if (!doubleByteIsUnit && (IsDoubleByte(before) || IsDoubleByte(after)) && !IsSpaceBreak(after)) break;
      if (!StepBackward(nullptr, 0)) break;
    }
  }
}

void CTextPosition::ToSpaceWordStart(const CListCursor* view) {
  while (!IsAtParagraphStart() && !IsSpaceBreak(ClassBefore(view))) {
    if (!StepBackward(nullptr, 0)) break;
  }
  SettleForward(*this);
}

// The text includes the spaces behind the word, because MoveSpaceWords passes them. Paragraph ends
// are included only when the move may cross them.
void CTextPosition::GetSpaceWordText(const CListCursor* view, CDynString& out, bool move, bool stopAtParagraphEnd,
                                     bool doubleByteIsUnit) {
  CTextPosition start(*this);
  start.ToSpaceWordStart(view);
  CTextPosition end(start);
  end.MoveSpaceWords(view, 1, stopAtParagraphEnd, doubleByteIsUnit);
  start.AppendPlainText(out, &end, !stopAtParagraphEnd);
  if (move) *this = end;
}

// Appends record by record, skipping hidden ones. Without an end it runs to the paragraph's end,
// or through the following paragraphs when withParagraphEnds is set.
void CTextPosition::AppendPlainText(CDynString& out, const CTextPosition* end, bool withParagraphEnds) const {
  CTextPosition at(*this);
  at.EnsureVisible(nullptr);
  for (size_t guard = 0; guard < 0xFFFFFF; ++guard) {
    bool last = end && at.ParagraphHandle() == end->ParagraphHandle() && at.RecordOffset() == end->RecordOffset();
    if (at.AtParagraphEnd() && !withParagraphEnds && !last) return;
    if (last) {
      // Up to the end only.
      CTextPosition piece(at);
      // In the record that holds the end, only the bytes up to it count. None means the end is at
      // this very place, so an end before an atomic element leaves the element out.
      uint16_t bytes = end->BytesUntil(piece);
      if (bytes) {
        if (piece.Kind()->IsAtomic()) {
          piece.Kind()->AppendPlainText(piece, out);
        } else {
          const uint8_t* record = piece.LockRecord();
          if (record) out.AppendBytes(record + piece.ByteOffset(), bytes);
          piece.UnlockRecord();
        }
      }
      return;
    }
    if (!at.AtRecordEnd()) {
      if (at.Kind()->IsAtomic()) {
        at.Kind()->AppendPlainText(at, out);
      } else if (at.KindFlags() & CTextElementKind::kCodePageText) {
        const uint8_t* record = at.LockRecord();
        uint16_t stop = at.PayloadEnd();
        if (record && stop > at.ByteOffset())
          out.AppendBytes(record + at.ByteOffset(), static_cast<size_t>(stop - at.ByteOffset()));
        at.UnlockRecord();
      } else {
        at.Kind()->AppendPlainText(at, out);
      }
    }
    if (at.AtParagraphEnd() && !withParagraphEnds) return;
    if (!at.NextVisibleRecord(nullptr)) return;
  }
}

void CTextPosition::GetWordText(const CListCursor* view, CDynString& out, bool move) {
  CTextPosition start(*this);
  if (!start.IsAtWordStart(view)) start.ToWordStart(view);
  CTextPosition end(start);
  end.ToWordEnd(view);
  start.AppendPlainText(out, &end, false);
  if (move) {
    *this = end;
    SettleForward(*this);
    // The word's end lies before any breaks, so a further move takes the position to the next
    // word. A double-byte character ahead already is the next word and must not be skipped.
    if (AtParagraphEnd() || !IsDoubleByte(ClassHere(*this))) MoveWords(view, 1);
  }
}

void CTextPosition::GetSentenceText(const CListCursor* view, CDynString& out, bool move, bool stopAtParagraphEnd) {
  CTextPosition start(*this);
  start.ToSentenceStart(view);
  CTextPosition end(start);
  end.MoveSentences(view, 1, stopAtParagraphEnd);
  start.AppendPlainText(out, &end, !stopAtParagraphEnd);
  if (move) *this = end;
}

void CTextPosition::GetParagraphText(const CListCursor* view, CDynString& out, bool move) {
  CTextPosition start(*this);
  start.SetRecordAtStart(0);
  CTextPosition end(start);
  // This stands before the paragraph end element, so that element adds nothing to the text.
  end.ToLastRecord();
  start.AppendPlainText(out, &end, false);
  if (move) NextParagraphVisible(view);
}

void CTextPosition::CountCharsAndWords(const CListCursor* view, uint32_t& chars, uint32_t& words) const {
  CTextPosition start(*this);
  start.SetRecordAtStart(0);
  CTextPosition end(start);
  end.ToLastRecord();
  start.CountCharsAndWordsTo(view, &end, chars, words);
}

// A word is counted when a break follows it, and the last one after the loop. "ab cd" gives one
// word at the space and one at the end, with 5 characters. Only code page text adds to the
// characters, though other elements still act as breaks or word parts.
void CTextPosition::CountCharsAndWordsTo(const CListCursor*, const CTextPosition* end, uint32_t& chars,
                                         uint32_t& words) const {
  chars = 0;
  words = 0;
  CTextPosition at(*this);
  at.SetFlags(kNoDelivery);
  bool inBreak = true;
  bool started = false;
  for (size_t guard = 0; guard < 0xFFFFFF; ++guard) {
    if (end && at.ParagraphHandle() == end->ParagraphHandle() && !at.IsBefore(*end)) break;
    if (at.AtParagraphEnd() && !end) break;
    SettleForward(at);
    // Tested again because settling can carry the position from a record's end onto the end
    // itself.
    if (end && at.ParagraphHandle() == end->ParagraphHandle() && !at.IsBefore(*end)) break;
    if (at.AtParagraphEnd()) {
      if (!at.StepForward(nullptr, 0)) break;
      continue;
    }
    uint32_t c = ClassHere(at);
    if (at.KindFlags() & CTextElementKind::kCodePageText) ++chars;
    bool isBreak = IsSpaceBreak(c);
    if (!started) {
      inBreak = isBreak;
      started = true;
    } else if (isBreak && !inBreak) {
      ++words;
      if (IsDoubleByte(c)) ++words;
    }
    inBreak = isBreak;
    if (!at.StepForward(nullptr, 0)) break;
  }
  if (started && !inBreak) ++words;
}

}  // namespace scx
