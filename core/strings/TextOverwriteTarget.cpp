/*
 * Walks a range record by record and lays new bytes over the old text; each step reports whether
 * to look again at the position or go on to the next record. The Incoming cursor carries what is
 * still to be placed. When the view records revisions there is no walk: the old text is deleted
 * through the view and the new text inserted at the end of the range.
 */
#include "core/strings/TextOverwriteTarget.h"

#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"

namespace scx {
namespace {

enum class Walk : uint8_t { kStay, kNextRecord };

struct Incoming {
  const char* chars;
  uint16_t remaining;
};

Walk OverwriteTextRecord(CTextOverwriteTarget& target, Incoming& in, uint32_t limit, bool endsHere) {
  // With 5 bytes left and a limit of 3, 3 overwrite and, if the range ends here, 2 are inserted;
  // with 2 left, the third old byte is deleted.
  uint16_t d = in.remaining < limit ? in.remaining : static_cast<uint16_t>(limit);
  if (d > 0) target.OverwriteBytes(in.chars, d);
  in.chars += d;
  in.remaining = static_cast<uint16_t>(in.remaining - d);
  if (in.remaining > 0 && endsHere) {
    target.InsertBytes(in.chars, in.remaining);
    in.chars += in.remaining;
    in.remaining = 0;
    return Walk::kStay;
  }
  if (limit > d) target.DeleteBytes(limit - d);
  return Walk::kNextRecord;
}

Walk OverwriteElement(CTextOverwriteTarget& target, Incoming& in, uint32_t limit, bool endsHere) {
  switch (target.ElementKind()) {
    case 2:
      return OverwriteTextRecord(target, in, limit, endsHere);
    case 1:
      return target.RemoveElement() ? Walk::kStay : Walk::kNextRecord;
    case 4:
    case 9:
    case 11:
    case 19:
      target.DeleteElementAt();
      return Walk::kStay;
    case 10: {
      const CCodePage* page = GetSystemCodePageObject();
      if (in.remaining > 0 && page && page->IsBlank(static_cast<uint8_t>(*in.chars))) {
        ++in.chars;
        --in.remaining;
        return Walk::kStay;
      }
      return Walk::kNextRecord;
    }
    default:
      return Walk::kNextRecord;
  }
}

}  // namespace

void OverwriteTextRange(CTextOverwriteTarget& target, const char* characters, uint16_t count) {
  target.ResetAttributes();
  if (target.RecordsRevisions()) {
    target.DeleteText();
    target.MoveToEnd();
    // Taken after the move, so the out position marks the new text, not the deleted one.
    target.RecordStartInOut();
    target.TakeAttributesAtPosition();
    target.MarkAttributesInserted();
    target.InsertText(characters, count);
    target.MoveByChars(count);
    target.SetEndToPosition();
    return;
  }
  target.RecordStartInOut();
  Incoming in{characters, count};
  while (true) {
    uint32_t limit = target.BytesUntil();
    bool endsHere = target.EndsInThisRecord();
    if (endsHere && target.EndAtRecordStart()) break;
    if (OverwriteElement(target, in, limit, endsHere) == Walk::kNextRecord) {
      // Taken before leaving the record, so characters still left after the loop are inserted with
      // attributes from the walked text.
      if (in.remaining > 0) target.TakeAttributesAtPosition();
      if (endsHere || !target.NextRecord()) break;
    }
    if (target.PositionAfterEnd()) break;
  }
  if (in.remaining > 0) {
    target.InsertText(in.chars, in.remaining);
    target.AdvanceByteOffset(in.remaining);
  }
}

}  // namespace scx
