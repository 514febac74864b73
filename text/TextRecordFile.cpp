// The file form of text records (members of CTextPosition): how a
// paragraph's records are written into its 'Para' record and rebuilt from
// it, and the stored forms of positions.
#include <cstring>
#include <optional>
#include <span>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomString.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/fonts/FontTable.h"
#include "format/styles/TextStyle.h"
#include "text/Paragraph.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Turns the packed records of a paragraph into a portable stream form and back. WriteRecord puts
// out a code byte, an editor byte, an optional attribute list and a payload behind its length, and
// WriteTextEnd closes the run with a zero byte. ReadRecords loops over the same layout, building
// each record through ReadPayload, and uses the stored length to find the next record when a
// payload is unknown or damaged. Stored positions follow two schemes: an anchor is found again by
// the object it names, an exact position by its checked offsets.
constexpr uint8_t kCodeBits = 0x3F;
constexpr uint8_t kRawBit = 0x40;
constexpr uint8_t kAttributesBit = 0x80;
// Kind 0 has a file code of its own.
constexpr uint8_t kNoKindFileCode = 63;
// Files older than this format never get the raw bit, so their text goes through a code page
// instead.
constexpr uint16_t kFirstRawFormat = 13;
// Files of this format and older keep the attribute list after the payload.
constexpr uint16_t kLastTrailingAttributesFormat = 1;
// Text attributes of files up to this format are read with a problem.
constexpr uint16_t kLastOldTextAttributesFormat = 10;
// The most text asked of the reader at once.
constexpr size_t kTextChunk = 8191;
// On Windows this number stands for UTF-16, little-endian.
constexpr uint16_t kUnicodeCodePage = 1200;

// Put together from single bytes, because fields inside a packed record need not be aligned.
uint16_t GetU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A code of 0 in the low six bits ends the record list in ReadRecords, so kind 0 must not be
// written as 0.
uint8_t FileCodeOf(uint8_t kind) { return kind == 0 ? kNoKindFileCode : kind; }

// The kind of a file code; false for codes that name none.
bool KindOfFileCode(uint8_t code, uint8_t& kind) {
  if (code == kNoKindFileCode) {
    kind = 0;
    return true;
  }
  // Codes come from the file, so one outside the table of kinds is refused before it is used to
  // look up a kind.
  if (code == 0 || code >= CTextElementKind::kKindCount) return false;
  kind = code;
  return true;
}

// Used when no character set is stated, or when the stated one has no page object.
CCodePage* DefaultCodePageOf(uint8_t kind) {
  switch (kind) {
    case CTextElementKind::kText:
      return GetDefaultCodePageObject();
    case CTextElementKind::kKanji:
    case CTextElementKind::kHalfKatakana:
      return GetCodePageObject(GetJapaneseCodePage(), 0);
    default:
      return GetSystemCodePageObject();
  }
}

// The longest piece of at most limit stored bytes that cuts no 16-bit
// character of the mixed form, starting in the given mode.
size_t SafeTextCut(std::span<const uint8_t> stored, bool wideMode, size_t limit) {
  // In the mixed form a zero byte switches to 16-bit characters and a zero pair switches back. For
  // the bytes 41 00 42 30 00 00 43 and a limit of 3, the cut falls at 2: the switch is taken, but
  // the character 42 30 would need byte 4.
  if (stored.size() <= limit) return stored.size();
  size_t i = 0;
  bool wide = wideMode;
  while (i < limit) {
    if (!wide) {
      if (stored[i] == 0) wide = true;
      ++i;
    } else {
      // A pair that would cross the limit is left for the next piece, which must then start in
      // wide mode.
      if (i + 2 > limit) break;
      if (stored[i] == 0 && stored[i + 1] == 0) wide = false;
      i += 2;
    }
  }
  return i;
}

// Puts the reader back where it was, then past n bytes from there.
void SkipFrom(CObjectStream& stream, const ByteReader& start, size_t n) {
  stream.ReadBody() = start;
  stream.ReadBody().Skip(n);
}

// Counts from a saved reader, so it tells how much a value really took, whatever length was stored
// for it.
size_t Consumed(CObjectStream& stream, const ByteReader& start) {
  return stream.ReadBody().Position() - start.Position();
}

// Reads one attribute list entry's value into the set; false when the
// entry is a problem.
bool ReadAttributeValue(CObjectStream& stream, uint8_t type, uint8_t length, CCharAttributeSet& set, uint16_t format,
                        CFontTable* fonts) {
  const ByteReader start = stream.ReadBody();
  bool ok = true;
  switch (type) {
    case 1: {
      uint32_t id = 0;
      ok = CFontTable::ReadFontId(stream, id);
      (void)fonts;
      set.fontId = id;
      break;
    }
    case 2: {
      uint8_t mark = 0;
      ok = stream.ReadU8(mark);
      // Zero means inserted and every other byte means deleted.
      set.revision = mark == 0 ? CCharAttributeSet::kInserted : CCharAttributeSet::kDeleted;
      break;
    }
    case 3: {
      // A reference to anything but a character style reads as none.
      CObjectHandle* style = nullptr;
      ok = stream.ReadRef(style);
      CTextStyle* named = ok ? CTextStyle::Of(style) : nullptr;
      set.characterStyle = named && named->IsCharacterStyle() ? style : nullptr;
      break;
    }
    case 4:
      ok = set.textAttributes.Read(stream);
      // The return comes before the length check below, so the reader stays where the value's own
      // read left it. Going by the stored length would lose the start of the next entry.
      if (format <= kLastOldTextAttributesFormat) {
        // Old writers stored no usable length: the value's own form counts.
        return false;
      }
      break;
    case 5:
      ok = set.language.Read(stream);
      break;
    case 6:
      ok = set.border.Read(stream);
      break;
    case 7:
      ok = set.amikake.Read(stream);
      break;
    case 8:
      ok = stream.ReadU16(set.characterSet);
      break;
    // An unknown type reads nothing, so it passes the check below only with length 0; otherwise
    // its value is skipped and reported as a problem.
    default:
      break;
  }
  if (ok && !stream.ReadFailed() && Consumed(stream, start) == length) return true;
  // Moving to the stored end of the value keeps one bad entry from spoiling the entries behind it.
  SkipFrom(stream, start, length);
  return false;
}

// An attribute list up to its zero type byte; false when an entry was a
// problem.
bool ReadAttributeSet(CObjectStream& stream, CCharAttributeSet& set, CFontTable* fonts) {
  // A bad entry only clears this, and the reading goes on; a failed stream ends the list at once.
  bool clean = true;
  for (;;) {
    uint8_t type = 0;
    uint8_t length = 0;
    if (!stream.ReadU8(type)) return false;
    if (type == 0) return clean;
    if (!stream.ReadU8(length)) return false;
    if (!ReadAttributeValue(stream, type, length, set, stream.FormatVersion(), fonts)) clean = false;
    if (stream.ReadFailed()) return false;
  }
}

}  // namespace

// A character set stated on the record wins if a page object exists for it. ReadTextPayload
// chooses in the same order, so text is read through the page it was written with.
const CCodePage* CTextPosition::RecordCodePage() const {
  if ((flags_ & kHasAttributes)) {
    if (uint16_t set = GetCharSet()) {
      if (CCodePage* page = GetCodePageObject(set, 0)) return page;
    }
  }
  return DefaultCodePageOf(kind_->Code());
}

bool CTextPosition::UsesRawFont(CFontTable* fonts) const {
  uint32_t id = 0;
  if (!fonts || !GetFontId(id)) return false;
  // The upper 16 bits of a font id are the index into the font table: 0x00030000 gives 3. Index 0
  // counts as no raw font.
  uint16_t index = static_cast<uint16_t>(id >> 16);
  return index >= 1 && fonts->RawTextMarker(index) == 1;
}

void CTextPosition::WriteTextEnd(CObjectStream& stream) { stream.WriteU8(0); }

// Returns 0 only when there is no record to lock. The caller closes the whole run with
// WriteTextEnd, as nothing here marks a last record.
uint16_t CTextPosition::WriteRecord(CObjectStream& stream, CFontTable* fonts, bool rawWanted) {
  // Writing only reads the record, so it stays locked until it is written.
  const uint8_t* record = LockRecord();
  // Releases the lock on both ways out, also after the early return.
  struct Unlock {
    const CTextPosition& position;
    ~Unlock() { position.UnlockRecord(); }
  } unlock{*this};
  if (!record) return 0;
  uint8_t kindByte = record[0];
  uint8_t editor = record[1];
  bool attributes = (kindByte & kAttributesBit) != 0;
  // Raw text is stored as its bytes, without a code page. The caller can ask for it, or the
  // record's own font can call for it.
  bool raw = stream.FormatVersion() >= kFirstRawFormat && (rawWanted || (attributes && UsesRawFont(fonts)));
  stream.WriteU8(
      static_cast<uint8_t>(FileCodeOf(kind_->Code()) | (attributes ? kAttributesBit : 0) | (raw ? kRawBit : 0)));
  stream.WriteU8(editor);
  if (attributes) {
    WriteAttributeList(stream, fonts);
    // Type 0 ends the list; ReadAttributeSet stops on it.
    stream.WriteU8(0);
  }
  std::vector<uint8_t>& body = stream.WriteBody();
  size_t at = body.size();
  // The payload's size isn't known yet, so two bytes are held free and filled in afterwards. If
  // they stand at 10 and the body grows to 17, n is 17 - 10 - 2 = 5. The place is kept as an index
  // because the vector may move while it grows.
  stream.WriteU16(0);
  WritePayload(stream, record, raw);
  std::vector<uint8_t>& after = stream.WriteBody();
  if (after.size() >= at + 2) {
    size_t n = after.size() - at - 2;
    after[at] = static_cast<uint8_t>(n);
    after[at + 1] = static_cast<uint8_t>(n >> 8);
  }
  return 1;
}

void CTextPosition::WriteAttributeList(CObjectStream& stream, CFontTable* fonts) {
  // The list is written from a private copy, so this method's own lock is gone before anything
  // reaches the stream. Without a record the copy stays empty and nothing is written.
  std::vector<uint8_t> record;
  {
    const uint8_t* bytes = LockRecord();
    uint16_t size = bytes ? static_cast<uint16_t>(GetU16(bytes + 2) + 4) : 0;
    if (bytes) record.assign(bytes, bytes + size);
    UnlockRecord();
  }
  if (record.size() < 4) return;
  const uint16_t format = stream.FormatVersion();
  uint16_t offset = 0;
  // NextAttribute moves offset to the entry's type byte, and the value starts one byte behind it.
  // A type of 0 ends the walk.
  for (uint16_t t = NextAttribute(record.data(), offset); t; t = NextAttribute(record.data(), offset)) {
    const uint8_t* value = record.data() + offset + 1;
    stream.WriteU8(static_cast<uint8_t>(t));
    size_t lengthAt = stream.WriteBody().size();
    // Holds the place of the length byte, which is filled in once the value is written. The file
    // form of a value can differ in size from its packed form, so it can't be known here.
    stream.WriteU8(0);
    switch (t) {
      case 1:
        if (fonts)
          fonts->WriteFontId(GetU32(value), stream);
        else
          stream.WriteU32(GetU32(value));
        break;
      case 2:
        stream.WriteU8(value[0]);
        break;
      case 3:
        // The packed token has a meaning only in memory, so the file gets a reference to the
        // style's object.
        stream.WriteRef(CTextStyle::FromRecordToken(GetU32(value)));
        break;
      case 4: {
        CTextAttributeOverride attributes;
        attributes.Unpack(value);
        attributes.Write(stream);
        break;
      }
      case 5: {
        CTextLanguageOverride language;
        language.Unpack(value);
        language.Write(stream);
        break;
      }
      case 6: {
        CCharacterBorderOverride border;
        border.mask.values = GetU16(value);
        border.mask.setHere = GetU16(value + 2);
        border.mask.touched = GetU16(value + 4);
        border.Write(stream);
        break;
      }
      case 7: {
        CAmikakeOverride amikake;
        amikake.Unpack(value);
        amikake.Write(stream);
        break;
      }
      case 8:
        stream.WriteU16(GetU16(value));
        break;
      default:
        break;
    }
    std::vector<uint8_t>& body = stream.WriteBody();
    // The value's size without the length byte itself: a place at 20 and a body of 25 bytes give
    // 4.
    if (body.size() > lengthAt) body[lengthAt] = static_cast<uint8_t>(body.size() - lengthAt - 1);
  }
  (void)format;
}

void CTextPosition::WritePayload(CObjectStream& stream, const uint8_t* p, bool raw) {
  const uint8_t kind = kind_->Code();
  // The sum is cut to 16 bits, so this catches length words that wrap: 0xFFFE + 4 becomes 2 and is
  // refused, while a length of 0 gives 4 and passes.
  if (static_cast<uint16_t>(GetU16(p + 2) + 4) < 4) return;
  uint16_t fixed = kind_->FixedSize();
  uint16_t end = PayloadEndIn(p);
  switch (kind) {
    case CTextElementKind::kText:
    case CTextElementKind::kHalfKatakana:
    case CTextElementKind::kKanji:
    case CTextElementKind::kUnicode: {
      size_t count = end > fixed ? end - fixed : 0;
      const char* text = reinterpret_cast<const char*>(p + fixed);
      if (raw && kind != CTextElementKind::kUnicode) {
        stream.WriteBytes(text, count);
      } else if (kind == CTextElementKind::kUnicode) {
        // Through the 16-bit code page: the system page would lose them.
        stream.WriteText(text, count & ~size_t{1}, GetCodePageObject(kUnicodeCodePage, 0));
      } else {
        stream.WriteText(text, count, RecordCodePage());
      }
      break;
    }
    case CTextElementKind::kTable:
    case CTextElementKind::kPageBreak:
    case CTextElementKind::kAnchoredFrame:
    case CTextElementKind::kFootnoteMark:
    case CTextElementKind::kSection:
    case CTextElementKind::kNoteElement:
    case CTextElementKind::kRubyFrame:
      stream.WriteRef(ElementObject());
      break;
    case CTextElementKind::kBookMark:
    case CTextElementKind::kDde:
    case CTextElementKind::kPowerField:
    case CTextElementKind::kClickHereBlock:
    case CTextElementKind::kRubyMarker:
      stream.WriteRef(ElementObject());
      // The file counts the sides from 1: a side byte of 0 is stored as 1 and any other as 2.
      // ReadPayload turns them back into 0 and 1.
      stream.WriteU8(p[8] == 0 ? 1 : 2);
      break;
    case CTextElementKind::kParaNumber:
      // The order of these four fields, with the second written as a character, must stay that of
      // the reading case in ReadPayload.
      stream.WriteU16(GetU16(p + 4));
      stream.WriteChar(GetU16(p + 6));
      stream.WriteU16(GetU16(p + 8));
      stream.WriteU16(GetU16(p + 10));
      break;
    case CTextElementKind::kFlowBreak:
      stream.WriteU8(p[4]);
      break;
    case CTextElementKind::kTombstone:
      stream.WriteU8(p[4]);
      stream.WriteU16(GetU16(p + 5));
      stream.WriteU16(GetU16(p + 7));
      break;
    case CTextElementKind::kSpecialTab:
      stream.WriteU32(GetU32(p + 4));
      stream.WriteBytes(p + 8, 3);
      stream.WriteChar(GetU16(p + 11));
      break;
    case CTextElementKind::kPageNumber:
      stream.WriteU16(GetU16(p + 4));
      stream.WriteAtomStringPair(static_cast<int32_t>(GetU32(p + 6)), static_cast<int32_t>(GetU32(p + 10)));
      stream.WriteAtomStringPair(static_cast<int32_t>(GetU32(p + 14)), static_cast<int32_t>(GetU32(p + 18)));
      stream.WriteU16(GetU16(p + 22));
      stream.WriteU16(GetU16(p + 24));
      stream.WriteU16(GetU16(p + 26));
      break;
    case CTextElementKind::kDocVariable:
      stream.WriteU16(GetU16(p + 4));
      stream.WriteAtomStringPair(static_cast<int32_t>(GetU32(p + 6)), static_cast<int32_t>(GetU32(p + 10)));
      break;
    // Kinds without a case write nothing, so their stored length stays 0.
    default:
      break;
  }
}

// Returns 1 when there was a problem and 0 otherwise. A problem does not throw away the paragraph:
// good records are kept, and the loop goes on as long as the reader can find the next one.
uint16_t CTextPosition::ReadRecords(CObjectStream& stream, CParagraph& paragraph) {
  const uint16_t format = stream.FormatVersion();
  SetParagraphObject(&paragraph);
  SetFlags(kBulkAppend | kNoDelivery);
  // This setting is shared by all text changes, so it is kept here and put back behind the loop.
  // Every early end of the loop is a break, not a return, so that the restoring lines run.
  bool clearMark = CTextChange::ClearMarkOnEdit();
  CTextChange::SetClearMarkOnEdit(false);
  CObjectHandle* handle = paragraph.Handle();
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  CFontTable* fonts = owner ? dynamic_cast<CFontTable*>(owner->GetFontTable()) : nullptr;
  bool problem = false;
  // Each record starts from a copy of one empty set, made once, which costs
  // less than building a set field by field.
  static const CCharAttributeSet empty;
  for (;;) {
    uint8_t code = 0;
    uint8_t editor = 0;
    if (!stream.ReadU8(code)) {
      problem = true;
      break;
    }
    // Only the six code bits are tested, so the end is recognised even if a flag bit is set beside
    // them.
    if ((code & kCodeBits) == 0) break;
    if (!stream.ReadU8(editor)) {
      problem = true;
      break;
    }
    CCharAttributeSet set = empty;
    set.stateByte = editor;
    bool attributes = (code & kAttributesBit) != 0;
    // Newer files carry the list before the payload, so the record can be built with its
    // attributes at once. For older files it follows the payload and is read further below.
    if (attributes && format > kLastTrailingAttributesFormat) {
      if (!ReadAttributeSet(stream, set, fonts)) problem = true;
      SetFlags(kHasAttributes);
    } else {
      ClearFlags(kHasAttributes);
    }
    uint16_t length = 0;
    if (!stream.ReadU16(length) || stream.ReadFailed()) {
      problem = true;
      break;
    }
    const ByteReader payloadStart = stream.ReadBody();
    // A length beyond the end of the stream can't be used to skip either, so reading stops here.
    if (length > payloadStart.Remaining()) {
      problem = true;
      break;
    }
    uint8_t kind = 0;
    bool known = KindOfFileCode(static_cast<uint8_t>(code & kCodeBits), kind);
    uint16_t usedBefore = paragraph.UsedBytes();
    bool made = false;
    if (!known) {
      problem = true;
    } else if (kind != 0) {
      kind_ = CTextElementKind::Get(kind);
      bool lossy = false;
      bool ok = ReadPayload(stream, &set, kind, length, (code & kRawBit) != 0, lossy);
      // Reading more than the stored length is damage as well, even if the inserted record looks
      // complete.
      if (!ok || stream.ReadFailed() || Consumed(stream, payloadStart) > length) {
        // What was built from a damaged payload goes again, unseen.
        if (paragraph.UsedBytes() > usedBefore) {
          SetRecordAtStart(usedBefore);
          // Each new record gets its removal call while its bytes are still there; the bytes then
          // go in one piece. A payload may have made several records, hence the loop from
          // usedBefore.
          do kind_->OnRemove(*this);
          while (NextRecord());
          paragraph.RemoveBytes(usedBefore, paragraph.UsedBytes() - usedBefore);
        }
        problem = true;
      } else {
        // A payload can be read without adding bytes. Then there is no record here for trailing
        // attributes to go to.
        made = paragraph.UsedBytes() > usedBefore;
        if (lossy) problem = true;
      }
    }
    // The stored length decides where the next field starts. With a length of 12 and 9 bytes read,
    // the reader is set back and moved on by 12, and the 3 unread bytes count as a problem.
    if (Consumed(stream, payloadStart) != length) {
      if (known && kind != 0 && made && Consumed(stream, payloadStart) < length) problem = true;
      if (kind == 0 && length) problem = true;
      SkipFrom(stream, payloadStart, length);
    }
    // The trailing list must be read even if no record was made, or its bytes would be taken for
    // the next record. It is applied only when it was read without a problem.
    if (attributes && format <= kLastTrailingAttributesFormat) {
      CCharAttributeSet trailing;
      bool clean = ReadAttributeSet(stream, trailing, fonts);
      if (!clean) problem = true;
      if (made && clean) {
        SetRecord(usedBefore);
        if (!AddCharAttributes(trailing)) problem = true;
      }
    }
    if (stream.ReadFailed()) {
      problem = true;
      break;
    }
  }
  ClearFlags(kBulkAppend | kNoDelivery | kHasAttributes);
  if (paragraph.UsedBytes()) SetRecordAtStart(0);
  CTextChange::SetClearMarkOnEdit(clearMark);
  if (problem) {
    // Stored line layout and offsets may no longer fit the records that were built. ReadExact
    // looks at this flag and then gives up the stored offsets.
    paragraph.SetFlags(CParagraph::kLayoutMayDiffer);
    paragraph.ClearLayoutWords();
  }
  return problem ? 1 : 0;
}

// False means that the payload failed and the caller must undo what was inserted. Text that was
// only partly representable is still a success and is reported through lossy.
bool CTextPosition::ReadPayload(CObjectStream& stream, CCharAttributeSet* attributes, uint8_t kind, uint16_t length,
                                bool raw, bool& lossy) {
  std::optional<CCharAttributeSet> none;
  // A set is built only for a caller that brings none, which spares the reader's loop a set per
  // record.
  if (!attributes) none.emplace();
  CCharAttributeSet& set = attributes ? *attributes : *none;
  switch (kind) {
    case CTextElementKind::kParagraphEnd:
    case CTextElementKind::kTab:
    case CTextElementKind::kColumnBreak:
    case CTextElementKind::kLineBreak:
    case CTextElementKind::kHardSpace:
    case CTextElementKind::kSoftHyphen:
    case CTextElementKind::kSeparator:
      // Elements without a payload.
      return InsertElement(set, kind, nullptr, 0) != 0;
    case CTextElementKind::kText:
    case CTextElementKind::kUnicode:
    case CTextElementKind::kKanji:
    case CTextElementKind::kHalfKatakana:
      return ReadTextPayload(stream, attributes, kind, length, raw, lossy);
    case CTextElementKind::kTable:
    case CTextElementKind::kPageBreak:
    case CTextElementKind::kAnchoredFrame:
    case CTextElementKind::kFootnoteMark:
    case CTextElementKind::kSection:
    case CTextElementKind::kNoteElement:
    case CTextElementKind::kRubyFrame: {
      CObjectHandle* object = nullptr;
      if (!stream.ReadRef(object)) return false;
      return InsertObjectElement(set, object, kind) != 0;
    }
    case CTextElementKind::kBookMark:
    case CTextElementKind::kDde:
    case CTextElementKind::kPowerField:
    case CTextElementKind::kClickHereBlock:
    case CTextElementKind::kRubyMarker: {
      CObjectHandle* marker = nullptr;
      uint8_t side = 0;
      if (!stream.ReadRef(marker) || !stream.ReadU8(side)) return false;
      // A stored 1 is the first side, and every other value reads as the second.
      return InsertMarkerElement(set, marker, side == 1 ? 0 : 1, kind) != 0;
    }
    case CTextElementKind::kParaNumber: {
      uint16_t values[4] = {};
      if (!stream.ReadU16(values[0]) || !stream.ReadChar(values[1]) || !stream.ReadU16(values[2]) ||
          !stream.ReadU16(values[3]))
        return false;
      return InsertParaNumber(set, values) != 0;
    }
    case CTextElementKind::kFlowBreak: {
      uint8_t value = 0;
      if (!stream.ReadU8(value)) return false;
      return InsertFlowBreak(set, value) != 0;
    }
    case CTextElementKind::kTombstone: {
      uint8_t editor = 0;
      uint16_t first = 0;
      uint16_t second = 0;
      if (!stream.ReadU8(editor) || !stream.ReadU16(first) || !stream.ReadU16(second)) return false;
      return InsertTombstone(set, editor, first, second) != 0;
    }
    case CTextElementKind::kSpecialTab: {
      uint32_t value = 0;
      uint8_t kinds[3] = {};
      uint16_t second = 0;
      if (!stream.ReadU32(value) || !stream.ReadBytes(kinds, 3) || !stream.ReadChar(second)) return false;
      return InsertSpecialTab(set, value, kinds, second) != 0;
    }
    case CTextElementKind::kPageNumber: {
      uint16_t value = 0;
      uint16_t second = 0;
      uint16_t third = 0;
      uint16_t flags = 0;
      CAtomString first;
      CAtomString name;
      if (!stream.ReadU16(value) || !first.Read(stream) || !name.Read(stream) || !stream.ReadU16(second) ||
          !stream.ReadU16(third) || !stream.ReadU16(flags))
        return false;
      return InsertPageNumber(set, value, first, name, second, third, flags) != 0;
    }
    case CTextElementKind::kDocVariable: {
      uint16_t code = 0;
      CAtomString name;
      if (!stream.ReadU16(code) || !name.Read(stream)) return false;
      return InsertDocVariable(set, code, name) != 0;
    }
    default:
      return false;
  }
}

bool CTextPosition::ReadTextPayload(CObjectStream& stream, CCharAttributeSet* attributes, uint8_t kind, uint16_t length,
                                    bool raw, bool& lossy) {
  // The reader passes its record's set; a set of its own is made only without one.
  std::optional<CCharAttributeSet> none;
  CCharAttributeSet& set = attributes ? *attributes : none.emplace();
  // Raw bytes go in unchanged, and an empty text still makes a record, which the piecewise loop
  // below would not do for a length of 0.
  if (raw || length == 0) {
    if (!OpenRecord(&set, kind, 0)) return false;
    if (length == 0) return true;
    std::vector<uint8_t> bytes(length);
    if (!stream.ReadBytes(bytes.data(), length)) return false;
    return AppendBytes(bytes.data(), length) != 0;
  }
  const CCodePage* page = nullptr;
  if (set.characterSet) page = GetCodePageObject(set.characterSet, 0);
  if (!page) page = DefaultCodePageOf(kind);
  if (!page) return false;
  size_t left = length;
  // Carried from piece to piece, since a cut may fall between two 16-bit characters and the next
  // piece then begins in wide mode.
  bool wideMode = false;
  while (left > 0) {
    // A copy of the reader looks ahead, so the real one does not move until the piece is read.
    ByteReader peek = stream.ReadBody();
    std::span<const uint8_t> rest;
    if (!peek.ReadSpan(left, rest)) return false;
    size_t ask = SafeTextCut(rest, wideMode, kTextChunk);
    // A piece that takes nothing would loop for ever.
    if (ask == 0) return false;
    size_t bytes8 = 0;
    bool lost = false;
    const size_t before = stream.ReadBody().Position();
    const char* text = stream.ReadTextToWorkBuffer(ask, &bytes8, &lost, page, wideMode);
    if (!text) return false;
    size_t consumed = stream.ReadBody().Position() - before;
    if (consumed == 0) return false;
    // The reader may take more than was left; the clamp keeps the unsigned count from wrapping
    // round to a huge number.
    left -= std::min(consumed, left);
    size_t wideChars = 0;
    const uint16_t* wide = stream.WideWorkText(wideChars);
    // Without the 16-bit form what the code page lacks is lost.
    if (lost && !wide) lossy = true;
    // The insert calls below take 16-bit counts, so a larger piece is refused instead of being cut
    // silently.
    if (bytes8 > 0xFFFF || wideChars > 0xFFFF) return false;
    uint16_t before16 = Paragraph() ? Paragraph()->UsedBytes() : 0;
    if (wide && wideChars) {
      // The runs take one 8-bit form per 16-bit character, with the
      // default character where the page has none.
      std::vector<char> narrow(wideChars * 2 + 2, 0);
      bool lostHere = false;
      page->FromUnicode(narrow.data(), narrow.size() - 1, wide, static_cast<uint16_t>(wideChars), 0, &lostHere);
      page->InsertTextRuns(set, narrow.data(), wide, static_cast<uint16_t>(wideChars),
                           DefaultCharCheckIf(lost || lostHere), *this);
    } else if (bytes8 && kind == CTextElementKind::kUnicode && !std::memchr(text, 0, bytes8)) {
      // 16-bit characters below 256 are stored as their low bytes, with no
      // zero byte: they are those characters, not bytes of the application's
      // code page.
      if (bytes8 > 0x7FFF) return false;
      std::vector<uint16_t> units(reinterpret_cast<const uint8_t*>(text),
                                  reinterpret_cast<const uint8_t*>(text) + bytes8);
      if (!InsertUnicodeText(set, reinterpret_cast<const char*>(units.data()), static_cast<uint16_t>(2 * bytes8)))
        return false;
    } else if (bytes8) {
      if (!InsertText(set, text, static_cast<uint16_t>(bytes8))) return false;
    }
    // Text came in but the paragraph did not grow, so the insert was refused. Going on would lose
    // this piece without a word.
    if (Paragraph() && Paragraph()->UsedBytes() == before16 && (bytes8 || wideChars)) return false;
  }
  return true;
}

void CTextPosition::WriteAnchor(CObjectStream& stream) const { stream.WriteRef(paragraph_); }

// Finds the record that names the object, on the given side; a side of 2 accepts either. An empty
// object only attaches the position to the paragraph. On failure the position is left detached.
bool CTextPosition::ReadAnchor(CObjectStream& stream, const CObjRef& object, uint16_t side) {
  CObjectHandle* paragraph = nullptr;
  if (!stream.ReadRef(paragraph) || !paragraph) {
    Detach();
    return false;
  }
  // Getting at the paragraph must not disturb the reader's place, so the read is set aside and
  // always resumed before any return.
  std::unique_ptr<CSuspendedRead> saved = stream.SuspendRead();
  CParagraph* target = object.IsEmpty() ? nullptr : dynamic_cast<CParagraph*>(paragraph->GetVisibleTarget());
  stream.ResumeRead(std::move(saved));
  if (object.IsEmpty()) {
    SetParagraph(paragraph);
    return true;
  }
  if (!target) {
    Detach();
    return false;
  }
  SetParagraph(paragraph);
  do {
    if (kind_->NamedObjectAt(*this) == object.Handle() && (side == 2 || MarkerSide() == side)) return true;
  } while (NextRecord());
  // No record names the object: not found.
  Detach();
  return false;
}

void CTextPosition::WriteExact(CObjectStream& stream) const {
  stream.WriteRef(paragraph_);
  // A detached position still writes all its fields, with zeros, so the reader can take the same
  // number of bytes in both cases.
  stream.WriteU16(paragraph_ ? recordOffset_ : 0);
  stream.WriteU16(paragraph_ ? byteOffset_ : 0);
  stream.WriteU8(static_cast<uint8_t>(flags_ & kCopiedFlags));
}

// Returns 1 when the position ends up on kind 0, which includes stored offsets that did not hold.
// named is false only when the read succeeded and the stored reference was null.
uint16_t CTextPosition::ReadExact(CObjectStream& stream, bool* named) {
  CObjectHandle* handle = nullptr;
  uint16_t record = 0;
  uint16_t byte = 0;
  uint8_t storedFlags = 0;
  bool read = stream.ReadRef(handle) && stream.ReadU16(record) && stream.ReadU16(byte) && stream.ReadU8(storedFlags);
  if (named) *named = !read || handle != nullptr;
  CParagraph* paragraph = nullptr;
  if (read && handle) {
    std::unique_ptr<CSuspendedRead> saved = stream.SuspendRead();
    paragraph = dynamic_cast<CParagraph*>(handle->GetVisibleTarget());
    stream.ResumeRead(std::move(saved));
  }
  // Offsets count only in a paragraph whose records were read without a problem, and only below
  // its used bytes.
  bool trusted = paragraph && !(paragraph->Flags() & CParagraph::kLayoutMayDiffer) && record < paragraph->UsedBytes();
  if (trusted) {
    // Only the start of a record of the paragraph, with the byte inside it.
    CTextPosition walk;
    walk.SetParagraph(handle);
    // Steps over the record starts until the stored offset is reached or passed. With records at
    // 0, 12 and 30, a stored 20 stops at 30 and is refused, as it would point into the middle of a
    // record.
    while (walk.RecordOffset() < record && walk.NextRecord()) {}
    trusted = walk.RecordOffset() == record && byte <= walk.PayloadEnd();
  }
  if (!trusted) {
    // The paragraph is still good to know even if the offsets are not, so the position stays
    // attached to it where possible.
    if (paragraph)
      SetParagraph(handle);
    else
      Detach();
    kind_ = CTextElementKind::Get(0);
    return 1;
  }
  SetParagraph(handle);
  SetRecord(record);
  byteOffset_ = byte;
  // Tracking and attribute flags belong to this position in memory and are kept; from the file
  // only the side flags are taken.
  flags_ = static_cast<uint8_t>((flags_ & (kTracked | kSticky | kHasAttributes)) | (storedFlags & kSideFlags));
  return kind_->Code() == 0 ? 1 : 0;
}

}  // namespace scx
