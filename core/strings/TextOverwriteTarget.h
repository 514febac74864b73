// Typing over a range in overwrite mode. The walk lives here; the text store
// implements the target: its moving position (the start), the end position,
// the out position, the editing view and the character attributes carried
// along. Stories are unknown to the core.
#ifndef SCX_CORE_STRINGS_TEXTOVERWRITETARGET_H
#define SCX_CORE_STRINGS_TEXTOVERWRITETARGET_H

#include <cstdint>

namespace scx {

class CTextOverwriteTarget {
 public:
  virtual ~CTextOverwriteTarget() = default;

  // The editing view records revisions.
  virtual bool RecordsRevisions() const = 0;
  // The range from the position to the end deleted through the view (marked
  // as a deletion when it records revisions).
  virtual void DeleteText() = 0;
  // The position moves to the end.
  virtual void MoveToEnd() = 0;
  // The end moves to the position.
  virtual void SetEndToPosition() = 0;
  // The out position, when there is one, takes the position.
  virtual void RecordStartInOut() = 0;

  // The carried character attributes: reset, taken from the text at the
  // position, marked as an insertion by the view (revision kind 3).
  virtual void ResetAttributes() = 0;
  virtual void TakeAttributesAtPosition() = 0;
  virtual void MarkAttributesInserted() = 0;

  // The element kind code at the position (0 to 29).
  virtual uint16_t ElementKind() const = 0;
  // Bytes from the position to the end when both lie in the same record on
  // the same side; otherwise the bytes left in the position's record.
  virtual uint32_t BytesUntil() const = 0;
  // Paragraph, record and side flag of the position and the end are equal.
  virtual bool EndsInThisRecord() const = 0;
  virtual bool EndAtRecordStart() const = 0;
  virtual bool PositionAfterEnd() const = 0;
  // Moves to the next record; false when there is none.
  virtual bool NextRecord() = 0;

  // Edits at the position with the null view. RemoveElement answers true
  // when the element was removed.
  virtual bool RemoveElement() = 0;
  virtual void DeleteElementAt() = 0;
  // Over the record's next bytes; the position moves past them.
  virtual void OverwriteBytes(const char* bytes, uint16_t count) = 0;
  // Into the record; the position moves past them.
  virtual void InsertBytes(const char* bytes, uint16_t count) = 0;
  virtual void DeleteBytes(uint32_t count) = 0;
  // Text with the carried attributes; the position stays before it.
  virtual void InsertText(const char* bytes, uint16_t count) = 0;
  virtual void MoveByChars(int32_t count) = 0;
  virtual void AdvanceByteOffset(uint16_t count) = 0;
};

// Replaces the text from the target's position to its end by the characters,
// keeping what it can of the old records and attributes.
void OverwriteTextRange(CTextOverwriteTarget& target, const char* characters, uint16_t count);

}  // namespace scx

#endif
