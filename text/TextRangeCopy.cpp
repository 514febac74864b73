// Copying a range into a new story, also into another document's foundry
// (CTextRange::CopyToNewStory and the record copies of CTextPosition):
// records are copied whole or cut to the range, and the values that name
// things of the source document (editors, fonts, character styles) are
// translated into the target's.
#include <cstring>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectHandle.h"
#include "core/object/TreeObject.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/fonts/FontTable.h"
#include "format/styles/TextStyle.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

// Copies a range record by record into a fresh story of the target foundry. CopyToNewStory walks
// the source and CopyRecordTo appends one record at a time, making a target paragraph when the
// walk has none at hand. A record is first laid down byte for byte; then its object is cloned, its
// attributes are translated by CopyAttributesTo and its editor is set. A failure in cloning or
// translating takes the new record out again, and a walk that copied nothing takes the story out
// too.
constexpr uint8_t kFontEntry = 1;
constexpr uint8_t kRevisionEntry = 2;
constexpr uint8_t kCharStyleEntry = 3;
constexpr uint8_t kHasAttributesBit = 0x80;

CDocument* DocumentOf(CFoundry& foundry) { return foundry.GetOwnerDocument(); }

// The id the target document gives the source record's editor.
uint8_t TargetEditorId(const CTextPosition& source, CDocument* from, CDocument* to, bool keepEditors) {
  // Without keepEditors the copy counts as the work of the target's current editor; 0 stands in
  // when the target has no document.
  if (!keepEditors) return to ? static_cast<uint8_t>(to->RegisterCurrentEditor()) : 0;
  // An id is kept as it is within one document. Across documents the editor itself is copied,
  // because the same number can name someone else there.
  if (from == to || !to) return source.EditorId();
  CEditor* editor = source.RecordEditor();
  if (!editor) return 0;
  CEditor* copy = to->AddEditorCopy(*editor);
  return copy ? static_cast<uint8_t>(copy->GetId()) : 0;
}

// The bytes of the record from the byte offset up to `until` (the payload
// end for the rest of the record), with the record's header, fixed part and
// attribute area, as a split would leave them.
std::vector<uint8_t> RecordPart(const CTextPosition& at, uint16_t from, uint16_t until) {
  const uint8_t* record = at.LockRecord();
  const uint16_t fixed = at.Kind()->FixedSize();
  const uint16_t area = at.AttributeAreaSize();
  const uint16_t chars = static_cast<uint16_t>(until - from);
  // The length word leaves out the 4 header bytes but counts the closing word. With a fixed part
  // of 4, 5 text bytes and an attribute area of 3 it is 4 - 4 + 5 + 3 + 2 = 10, in a buffer of 14
  // bytes.
  const uint16_t length = static_cast<uint16_t>(fixed - 4 + chars + area + 2);
  std::vector<uint8_t> bytes(length + 4u);
  std::memcpy(bytes.data(), record, fixed);
  EncodeU16(bytes.data() + 2, length);
  std::memcpy(bytes.data() + fixed, record + from, chars);
  if (area) std::memcpy(bytes.data() + fixed + chars, record + at.PayloadEnd(), area);
  // The length stands again in the last two bytes, at offset 12 of 14 in that example, and both
  // copies must agree.
  EncodeU16(bytes.data() + length + 2, length);
  at.UnlockRecord();
  return bytes;
}

std::vector<uint8_t> WholeRecord(const CTextPosition& at) {
  const uint8_t* record = at.LockRecord();
  std::vector<uint8_t> bytes(record, record + at.RecordSize());
  at.UnlockRecord();
  return bytes;
}

}  // namespace

// Null for a detached position or a paragraph whose owner is no foundry, so callers must be ready
// for a null source.
CFoundry* CTextPosition::GetFoundry() const {
  return paragraph_ ? dynamic_cast<CFoundry*>(paragraph_->Owner()) : nullptr;
}

// Returns the new story, or an empty reference when the range is empty or no record was copied.
// Records that CopyRecordTo refuses are passed over without ending the walk.
CObjRef CTextRange::CopyToNewStory(const CListCursor* view, CFoundry& target, bool withParagraphEnd,
                                   bool keepEditors, uint32_t skipMask, bool keepRevisions) const {
  if (start.IsEmpty() || start.Equals(end)) return CObjRef();
  CFoundry* source = start.GetFoundry();
  CObjRef made = target.NewStory(nullptr, true);
  CStory* story = CStory::FromHandle(made.Handle());
  if (!story) return CObjRef();
  CTextPosition at(start);
  at.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  CObjRef paragraph;
  bool copied = false;
  for (size_t guard = 0; guard < 0xFFFFFFF; ++guard) {
    if (!end.IsEmpty() && !at.IsBefore(end)) break;
    if (at.CopyRecordTo(source, target, *this, paragraph, *story, keepEditors, skipMask, keepRevisions)) copied = true;
    // Dropping the reference makes the next copied record open a new target paragraph. Without
    // this all source paragraphs would run together into one.
    if (at.AtParagraphEnd()) paragraph = CObjRef();
    if (!at.NextRecord(view)) break;
  }
  if (copied && withParagraphEnd) {
    CTextPosition last;
    last.SetParagraph(story->LastParagraph()->Handle());
    CCharAttributeSet reset;
    copied = last.EnsureParagraphEnd(reset) != 0;
    // The end is the copy's own: it carries the target's editor.
    CDocument* document = DocumentOf(target);
    if (copied && document) last.SetEditorId(static_cast<uint8_t>(document->RegisterCurrentEditor()));
  }
  if (copied) return made;
  // Nothing was copied, so the story made above is emptied and taken out of its parent rather than
  // left behind in the target.
  story->DetachParagraphs();
  if (CTreeObject* node = dynamic_cast<CTreeObject*>(story); node && node->Parent())
    CTreeObject::RemoveFromParent(node, LinkNotice::kNotify);
  return CObjRef();
}

uint16_t CTextPosition::CopyRecordTo(CFoundry* sourceFoundry, CFoundry& targetFoundry, const CTextRange& range,
                                     CObjRef& targetParagraph, CStory& targetStory, bool keepEditors,
                                     uint32_t skipMask, bool keepRevisions) const {
  // A position behind the last byte of a record has nothing of it left to copy.
  if (AtRecordEnd() && !AtRecordStart()) return 0;
  if ((KindFlags() & skipMask) || !kind_->IsWhollyInRange(*this, range)) return 0;
  CParagraph* sourceParagraph = Paragraph();
  if (!sourceParagraph) return 0;

  // Only a mergeable record can be cut. It is still copied whole when the walk stands at its start
  // and the range does not end inside it.
  const bool whole = !(KindFlags() & CTextElementKind::kMergeable) ||
                     (AtRecordStart() && !(range.end.ParagraphHandle() == paragraph_ &&
                                           range.end.RecordOffset() == recordOffset_ && !range.end.AtRecordEnd()));
  std::vector<uint8_t> bytes;
  if (whole) {
    bytes = WholeRecord(*this);
  } else {
    const bool endHere = range.end.ParagraphHandle() == paragraph_ && range.end.RecordOffset() == recordOffset_;
    // If the range runs from byte 6 to byte 10 of this record, until is 10 and four bytes are
    // copied; an end in a later record takes everything up to the payload end.
    uint16_t until = endHere ? range.end.ByteOffset() : PayloadEnd();
    if (until > PayloadEnd()) until = PayloadEnd();
    if (until <= byteOffset_) return 0;
    bytes = RecordPart(*this, byteOffset_, until);
  }

  // The paragraph is made only once there are bytes to put in it, so skipped records leave no
  // empty paragraphs. It takes the style's counterpart in the target and the source's properties.
  if (!targetParagraph) {
    CObjRef style = CTextStyle::Of(sourceParagraph->GetStyle())
                        ? CTextStyle::Of(sourceParagraph->GetStyle())->GetCounterpartIn(targetFoundry, false)
                        : CObjRef();
    CObjRef made = targetFoundry.NewParagraph(style.Handle());
    CParagraph* fresh = CParagraph::FromHandle(made.Handle());
    if (!fresh) return 0;
    targetStory.Append(fresh);
    fresh->CopyPropertiesFrom(*sourceParagraph);
    targetParagraph = made;
  }
  CParagraph* paragraph = CParagraph::FromHandle(targetParagraph.Handle());
  // The sum must stay below the limit, because offsets inside a paragraph are held in 16 bits.
  if (!paragraph || paragraph->UsedBytes() + bytes.size() >= CParagraph::kTextLimit) return 0;
  const uint16_t offset = paragraph->UsedBytes();
  if (!paragraph->InsertBytes(offset, static_cast<uint32_t>(bytes.size()), false, bytes.data())) return 0;

  CTextPosition copy;
  copy.SetFlags(kBulkAppend | kNoDelivery);
  copy.SetParagraph(targetParagraph.Handle());
  copy.SetRecordAtStart(offset);
  // The bytes are already in place, but an object they name is still the source's. If it can't be
  // cloned, the record must go again.
  if (!kind_->CloneObjectInto(*this, copy)) {
    copy.RemoveRecord();
    return 0;
  }
  CDocument* from = sourceFoundry ? DocumentOf(*sourceFoundry) : nullptr;
  CDocument* to = DocumentOf(targetFoundry);
  if (!CopyAttributesTo(sourceFoundry, targetFoundry, copy, keepRevisions)) {
    copy.RemoveRecord();
    return 0;
  }
  copy.SetEditorId(TargetEditorId(*this, from, to, keepEditors));
  paragraph->MarkChanged();
  return 1;
}

// Works on the bytes already copied: values that mean the same everywhere stay, and those that
// name something of the source foundry are replaced or dropped. Returns 0 only when a translated
// value can't be set.
uint16_t CTextPosition::CopyAttributesTo(CFoundry* sourceFoundry, CFoundry& targetFoundry, CTextPosition& copy,
                                         bool keepRevisions) const {
  const uint8_t* record = copy.LockRecord();
  const bool hasAttributes = record && (record[0] & kHasAttributesBit);
  copy.UnlockRecord();
  if (!hasAttributes) return 1;
  if (!keepRevisions) copy.RemoveAttribute(false, kRevisionEntry);
  if (sourceFoundry == &targetFoundry) return 1;
  uint32_t font = 0;
  if (copy.GetFontId(font)) {
    CFontTable* from = FontTable();
    CFontTable* to = targetFoundry.FontTable();
    uint32_t translated = from && to ? CFontTable::CopyFontId(font, *from, *to) : 0;
    // A font id of 0 means that no translation was found. The entry is then removed, since the old
    // id would pick an unrelated font in the target's table.
    if (translated) {
      uint8_t value[4];
      EncodeU32(value, translated);
      if (!copy.SetAttribute(false, kFontEntry, value, 4)) return 0;
    } else {
      copy.RemoveAttribute(false, kFontEntry);
    }
  }
  uint8_t token[4];
  if (copy.GetAttribute(kCharStyleEntry, token, 4)) {
    // The style is looked up from the source position, while the token read from the copy only
    // shows that the entry exists.
    CTextStyle* style = CTextStyle::Of(CharStyleHandle());
    CObjRef counterpart = style ? style->GetCounterpartIn(targetFoundry, false) : CObjRef();
    CTextStyle* named = CTextStyle::Of(counterpart.Handle());
    if (named && named->IsCharacterStyle()) {
      EncodeU32(token, named->RecordToken());
      if (!copy.SetAttribute(false, kCharStyleEntry, token, 4)) return 0;
    } else {
      copy.RemoveAttribute(false, kCharStyleEntry);
    }
  }
  return 1;
}

}  // namespace scx
