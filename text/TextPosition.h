// A place in a story's text: the paragraph's handle, the record inside the
// paragraph's records, the byte inside that record. A position is a value
// that owns nothing; one that must survive edits is tracked by its
// paragraph and moved by every edit. A tracked position is untracked before
// it goes away.
#ifndef SCX_TEXT_TEXTPOSITION_H
#define SCX_TEXT_TEXTPOSITION_H

#include <cstdint>
#include <memory>

#include "core/object/AnchorableObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomString.h"
#include "core/strings/TextRunTarget.h"
#include "text/TextElementKind.h"

namespace scx {

class CAlignment;
class CAlignmentOverride;
class CAmikake;
class CAmikakeOverride;
class CBreaks;
class CBreaksOverride;
class CBullet;
class CBulletOverride;
class CCharAttributeSet;
class CCharacterBorder;
class CCharacterBorderOverride;
class CCodePage;
class CDocument;
class CDynString;
class CEditor;
class CFontOverride;
class CFoundry;
class CFontTable;
class CIndent;
class CIndentOverride;
class CKinsoku;
class CKinsokuOverride;
class CListCursor;
class CNumbering;
class CNumberingOverride;
class CObjectStream;
class CParaBorder;
class CParaBorderOverride;
class CParagraph;
class CRequest;
class CSpacing;
class CSpacingOverride;
class CStory;
class CTabRackOverride;
class CTextAttributeOverride;
class CTextAttributes;
class CTextLanguage;
class CTextLanguageOverride;
class CTextRange;

class CTextPosition : public CAnchorPosition, public CTextRunTarget {
 public:
  static constexpr uint8_t kBeforeElement = 0x01;
  static constexpr uint8_t kAfterElement = 0x02;
  static constexpr uint8_t kInBulletText = 0x04;
  static constexpr uint8_t kNoDelivery = 0x08;
  static constexpr uint8_t kSticky = 0x10;
  static constexpr uint8_t kTracked = 0x20;
  static constexpr uint8_t kBulkAppend = 0x40;
  static constexpr uint8_t kHasAttributes = 0x80;
  static constexpr uint8_t kCopiedFlags = 0x8F;
  static constexpr uint8_t kSideFlags = kBeforeElement | kAfterElement;

  CTextPosition() = default;
  // Copies are neither tracked nor sticky.
  CTextPosition(const CTextPosition& other) { InitCopy(other); }
  // A tracked position stays tracked, with its own sticky bit.
  CTextPosition& operator=(const CTextPosition& other) {
    Assign(other);
    return *this;
  }
  ~CTextPosition() override;

  void InitCopy(const CTextPosition& other);
  void Assign(const CTextPosition& other);

  // The paragraph's first record; a null handle detaches.
  void SetParagraph(CObjectHandle* paragraph);
  // The first record of this very paragraph object, also when its handle
  // shows another version (a version copy reading its own records).
  void SetParagraphObject(CParagraph* paragraph);
  // Stores the record offset and reads the record's kind byte.
  void SetRecord(uint16_t offset);
  void SetRecordAtStart(uint16_t offset);
  // The first character of the record, or before its element.
  void ToRecordStart();
  void ToRecordEnd();

  CObjectHandle* ParagraphHandle() const { return paragraph_; }
  CParagraph* Paragraph() const;
  uint16_t RecordOffset() const { return recordOffset_; }
  uint16_t ByteOffset() const { return byteOffset_; }
  void SetByteOffset(uint16_t offset) { byteOffset_ = offset; }
  uint8_t Flags() const { return flags_; }
  void SetFlags(uint8_t bits) { flags_ = static_cast<uint8_t>(flags_ | bits); }
  void ClearFlags(uint8_t bits) { flags_ = static_cast<uint8_t>(flags_ & ~bits); }
  bool IsSticky() const { return (flags_ & kSticky) != 0; }
  bool IsTracked() const { return (flags_ & kTracked) != 0; }
  const CTextElementKind* Kind() const { return kind_; }
  uint32_t KindFlags() const { return kind_->Flags(this); }

  // The current record's first byte, the text block locked, pending
  // content delivered first unless the position asks not to; null when
  // detached. Brackets nest.
  uint8_t* LockRecord() const;
  void UnlockRecord() const;

  // Record sizes read from the paragraph's bytes.
  uint16_t RecordLength() const;  // L
  uint16_t RecordSize() const { return static_cast<uint16_t>(RecordLength() + 4); }
  uint16_t PayloadEnd() const;
  // The same, of a record's bytes.
  static uint16_t PayloadEndIn(const uint8_t* record);
  uint16_t AttributeAreaSize() const;  // A, 0 without attributes
  bool AtRecordStart() const;
  bool AtRecordEnd() const;
  bool AtParagraphEnd() const { return kind_->Code() == CTextElementKind::kParagraphEnd; }
  // Moves to the next or previous record of the paragraph; false when
  // there is none.
  bool NextRecord();
  bool PrevRecord();

  bool Equals(const CTextPosition& other) const;
  bool NotEquals(const CTextPosition& other) const { return !Equals(other); }
  bool IsBefore(const CTextPosition& other) const;
  bool IsBeforeOrAt(const CTextPosition& other) const;
  bool IsAfter(const CAnchorPosition& other) const override;
  bool IsAtOrAfter(const CTextPosition& other) const { return !IsBefore(other); }
  // Called on the limit with the moving position.
  uint16_t BytesUntil(const CTextPosition& position) const;

  // Tracking with the paragraph's watcher list.
  void Track(bool sticky);
  void Untrack();
  int DeliverChange(const CTextChange& change);
  // An owner that keeps a position registers itself in one of the
  // paragraph's notifier lists: 0 stored, 1 stored and fired first, 2 not
  // stored.
  void RegisterOwned(size_t list, const CObjRef& owner, NotifyCallback callback, bool sticky);
  void UnregisterOwned(size_t list, const CObjRef& owner, NotifyCallback callback);
  int DeliverChangeToOwned(size_t list, const CTextChange& change, const CObjRef& owner, NotifyCallback callback);

  // Editor ids and room.
  uint8_t EditorId() const;
  void SetEditorId(uint8_t id);
  uint8_t CurrentEditorId() const;
  void StampEditor();
  bool HasRoomFor(uint32_t bytes) const;
  bool IsEditable() const;

  // The attribute list of the current record; offsets count from the
  // record start.
  uint16_t NextAttribute(const uint8_t* record, uint16_t& offset) const;
  uint16_t FindAttribute(const uint8_t* record, uint8_t type) const;
  uint16_t InsertAttribute(bool notify, uint8_t type, const void* value, uint16_t size);
  bool OverwriteAttribute(uint8_t type, const void* value, uint16_t size);
  uint16_t SetAttribute(bool notify, uint8_t type, const void* value, uint16_t size);
  uint16_t RemoveAttribute(bool notify, uint8_t type);
  void RemoveAllAttributes();
  uint16_t AttributeMask() const;
  // The value of an entry; false when the record has none.
  bool GetAttribute(uint8_t type, void* value, uint16_t size) const;
  static uint16_t AttributeValueSize(uint8_t type);

  uint16_t AddFontId(uint32_t id);
  uint16_t SetFontId(uint32_t id);
  bool GetFontId(uint32_t& id) const;
  // 0 removes the mark, 1 inserted, 2 deleted, 3 leaves it.
  uint16_t SetRevision(uint16_t mode, bool notify = true);
  uint16_t GetRevision() const;
  uint16_t AddCharStyleRef(CObjectHandle* style);
  // A character style sets the entry, anything else removes it.
  uint16_t SetCharStyleRef(CObjectHandle* style);
  // The record's character style, or none.
  CObjectHandle* CharStyleHandle() const;
  uint16_t AddCharSet(uint16_t codePage);
  uint16_t GetCharSet() const;
  // Copies every entry of the record into the set.
  void GetCharAttributes(CCharAttributeSet& set, bool resetFirst) const;
  // The revision forms that tell the paragraph's listeners.
  uint16_t MarkRevision(uint16_t mode) { return SetRevision(mode, true); }
  uint16_t ClearRevision() { return SetRevision(0, true); }
  // Each merges the override into the record's own value and sets the
  // result, or removes the entry when the result sets nothing; 0 only when
  // the record had no room.
  uint16_t MergeLanguage(const CTextLanguageOverride& value);
  uint16_t MergeTextAttributes(const CTextAttributeOverride& value);
  uint16_t MergeCharBorder(const CCharacterBorderOverride& value);
  uint16_t MergeAmikake(const CAmikakeOverride& value);
  // The value in effect (paragraph style, character style, the record's
  // own) and the record's own override, cleared when it has none.
  void GetLanguagePair(CTextLanguage& plain, CTextLanguageOverride& own) const;
  void GetTextAttributesPair(CTextAttributes& plain, CTextAttributeOverride& own) const;
  void GetCharBorderPair(CCharacterBorder& plain, CCharacterBorderOverride& own) const;
  void GetAmikakePair(CAmikake& plain, CAmikakeOverride& own) const;
  // The font ids in force: paragraph style, character style, the record's
  // own; the table of the paragraph's document, null outside one.
  struct FontHandles {
    uint32_t ids[3] = {0, 0, 0};
    CFontTable* table = nullptr;
  };
  void GetFontHandles(FontHandles& out) const;
  CFontTable* FontTable() const;
  // The paragraph's style, its pending content delivered first unless the
  // position asks not to.
  CObjectHandle* ParagraphStyleRef() const;
  // Whether the paragraph's bullet in effect shows as text.
  bool HasTextBullet(const CListCursor* view) const;
  // The paragraph's bullet into text followed by a separator, and back.
  uint16_t BulletToText(const CListCursor* view);
  uint16_t TextToBullet(const CListCursor* view);
  // Gives the paragraph another style: a style of another first-numbering
  // flag, or one whose bullet names a scheme, takes the local bullet and
  // indent away; every change makes the scheme level inherited (and the
  // level, when the automatic-level flags differ). With resolve the
  // automatic level is computed again. The paragraph's listeners are told.
  void SetParagraphStyle(CObjectHandle* style, bool resolve = false);
  // Adds the set's attributes to the current record, without notices.
  uint16_t AddCharAttributes(const CCharAttributeSet& attributes);

  // Insertion. Each answers 1, or 0 with the text unchanged.
  uint16_t InsertText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) override;
  uint16_t InsertUnicodeText(const CCharAttributeSet& attributes, const char* bytes, uint16_t byteCount) override;
  uint16_t InsertHalfKatakanaText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) override;
  uint16_t InsertKanjiText(const CCharAttributeSet& attributes, const char* bytes, uint16_t count) override;
  // 16-bit text through the system code page, in runs of the right kinds;
  // 0 when nothing was inserted.
  uint16_t InsertWideText(const CCharAttributeSet& attributes, const uint16_t* text, uint16_t byteCount);
  uint16_t InsertParagraphEnd(const CCharAttributeSet& attributes);
  uint16_t InsertTab(const CCharAttributeSet& attributes);
  uint16_t InsertColumnBreak(const CCharAttributeSet& attributes);
  uint16_t InsertLineBreak(const CCharAttributeSet& attributes);
  uint16_t InsertHardSpace(const CCharAttributeSet& attributes);
  // One blank of the record's code page.
  uint16_t InsertBlank(const CCharAttributeSet& attributes);
  uint16_t InsertSoftHyphen(const CCharAttributeSet& attributes);
  uint16_t InsertSeparator(const CCharAttributeSet& attributes);
  uint16_t InsertFlowBreak(const CCharAttributeSet& attributes, uint8_t value);
  uint16_t InsertTombstone(const CCharAttributeSet& attributes, uint8_t editor, uint16_t value1, uint16_t value2);
  uint16_t InsertSpecialTab(const CCharAttributeSet& attributes, uint32_t value, const uint8_t kinds[3],
                            uint16_t value2);
  uint16_t InsertParaNumber(const CCharAttributeSet& attributes, const uint16_t values[4]);
  // An element of any kind with its payload bytes after the header.
  uint16_t InsertElement(const CCharAttributeSet& attributes, uint8_t kind, const uint8_t* payload, uint16_t size);
  // An element of an object kind holding a pinned reference to the
  // object's handle; a marker element adds its side (0 start, 1 end).
  uint16_t InsertObjectElement(const CCharAttributeSet& attributes, CObjectHandle* object, uint8_t kind);
  uint16_t InsertMarkerElement(const CCharAttributeSet& attributes, CObjectHandle* marker, uint8_t side, uint8_t kind);
  uint16_t InsertTableAnchor(const CCharAttributeSet& a, CObjectHandle* layout) {
    return InsertObjectElement(a, layout, 3);
  }
  uint16_t InsertPageBreak(const CCharAttributeSet& a, CObjectHandle* layout) {
    return InsertObjectElement(a, layout, 5);
  }
  uint16_t InsertAnchoredFrame(const CCharAttributeSet& a, CObjectHandle* layout) {
    return InsertObjectElement(a, layout, 6);
  }
  uint16_t InsertFootnoteMark(const CCharAttributeSet& a, CObjectHandle* note) {
    return InsertObjectElement(a, note, 7);
  }
  uint16_t InsertSection(const CCharAttributeSet& a, CObjectHandle* section) {
    return InsertObjectElement(a, section, 17);
  }
  uint16_t InsertNote(const CCharAttributeSet& a, CObjectHandle* layout) { return InsertObjectElement(a, layout, 21); }
  uint16_t InsertRubyFrame(const CCharAttributeSet& a, CObjectHandle* layout) {
    return InsertObjectElement(a, layout, 29);
  }
  uint16_t InsertBookmarkElement(const CCharAttributeSet& a, CObjectHandle* marker, uint8_t side) {
    return InsertMarkerElement(a, marker, side, 23);
  }
  uint16_t InsertDdeElement(const CCharAttributeSet& a, CObjectHandle* marker, uint8_t side) {
    return InsertMarkerElement(a, marker, side, 24);
  }
  uint16_t InsertFieldElement(const CCharAttributeSet& a, CObjectHandle* marker, uint8_t side) {
    return InsertMarkerElement(a, marker, side, 25);
  }
  uint16_t InsertClickHereElement(const CCharAttributeSet& a, CObjectHandle* marker, uint8_t side) {
    return InsertMarkerElement(a, marker, side, 26);
  }
  uint16_t InsertRubyMarkerElement(const CCharAttributeSet& a, CObjectHandle* marker, uint8_t side) {
    return InsertMarkerElement(a, marker, side, 28);
  }
  // Elements holding atom pairs, each atom with a use of its own.
  uint16_t InsertDocVariable(const CCharAttributeSet& attributes, uint16_t code, const CAtomString& name);
  uint16_t InsertPageNumber(const CCharAttributeSet& attributes, uint16_t value, const CAtomString& name1,
                            const CAtomString& name2, uint16_t value2, uint16_t value3, uint16_t flags);
  // The element's object; none when it has none or it no longer resolves.
  CObjectHandle* ElementObject() const { return kind_->ObjectAt(*this); }
  CObjectHandle* ElementLayout() const { return kind_->LayoutAt(*this); }
  // The kind's name and the attribute mask (unless the short form), then
  // the element's data; with an end, 0 when the position is at or after it.
  uint16_t PutApiData(CRequest& request, const CTextPosition* end, bool shortForm) const;
  // The third value of a paragraph-number element; false for other kinds.
  bool GetParaNumberValue(uint16_t& value) const;
  // The editor byte and the two values of a tombstone element.
  bool GetTombstoneData(uint8_t& editor, uint16_t& value1, uint16_t& value2) const;
  // Moves to the paragraph's first tombstone element and reads it; false,
  // the position unmoved, when the paragraph has none.
  bool FindTombstone(uint8_t& editor, uint16_t& value1, uint16_t& value2);
  // The paragraph's mark flag.
  bool GetParagraphMark() const;
  void SetParagraphMark(bool on);
  // Same attribute area size and, type by type, the same values (character
  // borders by their masks only).
  static bool AttributeListsEqual(const uint8_t* a, const uint8_t* b);
  // Same kind, same L (less the attributes when asked) and the same bytes.
  bool RecordsEqual(const CTextPosition& other, bool ignoreAttributes) const;
  // 0 start, 1 end for marker elements; 2 for other kinds.
  uint16_t MarkerSide() const;
  // A paragraph end at the offset, the position at its start.
  uint16_t AppendParagraphEnd(const CCharAttributeSet& attributes, uint16_t offset);
  uint16_t EnsureParagraphEnd(const CCharAttributeSet& attributes);
  // Points at the paragraph; an empty one gets its paragraph end.
  uint16_t InitEmptyParagraph(CObjectHandle* paragraph);

  // 0 when the record has the kind, the current editor and the attributes.
  int RecordMatches(const CCharAttributeSet& attributes, uint8_t kind) const;
  // 0 when characters can go into a record here (the position may move to
  // the end of the previous record); 1 when a record must be opened.
  int CanAppendHere(const CCharAttributeSet& attributes, uint8_t kind);
  uint16_t OpenRecord(const CCharAttributeSet* attributes, uint8_t kind, uint16_t payload);
  // Into the current record at the position; the position stays before them.
  uint16_t AppendBytes(const uint8_t* bytes, uint16_t count);
  // Splits a mergeable record strictly inside it; the position ends at the
  // second record's start. 0 only without room.
  uint16_t SplitRecord();
  // Takes the record at the position out, telling the tracked positions.
  uint16_t RemoveRecord();
  // Removes bytes of the current record after the position.
  uint16_t DeleteBytes(uint16_t count);

  // The formatting of the position's paragraph: the value in effect into
  // plain and the paragraph's own value into local.
  void GetAlignment(CAlignment& plain, CAlignmentOverride& local) const;
  void GetIndent(CIndent& plain, CIndentOverride& local) const;
  void GetSpacing(CSpacing& plain, CSpacingOverride& local) const;
  void GetBorder(CParaBorder& plain, CParaBorderOverride& local) const;
  void GetBreaks(CBreaks& plain, CBreaksOverride& local) const;
  void GetNumbering(CNumbering& plain, CNumberingOverride& local) const;
  void GetTabRack(CObjRef& plain, CTabRackOverride& local) const;
  void GetKinsoku(CKinsoku& plain, CKinsokuOverride& local) const;
  void GetBullet(CBullet& plain, CBulletOverride& local) const;
  bool HasLocalTabs() const;
  // Each changes one kind of the paragraph's own properties (the value's
  // touched fields merged into it) and announces it with the kind's tag.
  // 0 without a paragraph.
  uint16_t SetAlignment(const CAlignmentOverride& value);
  uint16_t SetIndent(const CIndentOverride& value);
  uint16_t RemoveIndent();
  uint16_t SetSpacing(const CSpacingOverride& value);
  uint16_t SetBorder(const CParaBorderOverride& value);
  uint16_t SetBreaks(const CBreaksOverride& value);
  uint16_t SetBullet(const CBulletOverride& value);
  uint16_t RemoveBullet();
  uint16_t SetNumbering(const CNumberingOverride& value);
  uint16_t RemoveNumbering(bool relevel);
  uint16_t SetTabRack(const CTabRackOverride& value);
  uint16_t SetKinsoku(const CKinsokuOverride& value);

  // The values in effect as the view shows them.
  void GetEffectiveIndent(const CListCursor* view, CIndent& plain) const;
  void GetEffectiveBorder(const CListCursor* view, CParaBorder& plain) const;
  void GetEffectiveBullet(const CListCursor* view, CBullet& bullet) const;
  // The style's numbering with the paragraph's own over it; an explicit
  // level stands for the level.
  void GetEffectiveNumbering(const CListCursor* view, CNumbering& plain) const;
  // 0 without a paragraph.
  uint16_t GetOutlineLevel() const;
  bool IsAutoLevel() const;
  uint16_t GetSchemeLevel() const;
  bool Admits(const CListCursor* view) const;
  void CopyPropertiesFrom(const CTextPosition& other);
  // A next paragraph with a greater outline level.
  bool HasSubordinate() const;
  // The document that owns the paragraph's foundry; none outside one.
  CDocument* GetDocumentOfFoundry() const;
  // The foundry that made the paragraph; none for a loose one.
  CFoundry* GetFoundry() const;

  // Named properties of the paragraph (inside bullet text: of the bullet
  // text's paragraph). A name the paragraph lacks reads the style's.
  uint16_t SetNamedProperty(const char* name, const char* value);
  const char* GetNamedProperty(const char* name) const;
  uint16_t RemoveNamedProperty(const char* name);
  const char* NextNamedProperty(const char* name) const;
  bool HasNamedProperty(const char* name) const;
  // Every local property entry goes.
  void ClearParagraphProperties();

  // Character values in effect at the position: paragraph style, then the
  // record's own; with editor, a deleted record also shows its editor's
  // text attributes.
  void GetTextAttributesAt(CTextAttributes& plain, bool withEditor) const;
  // With default, no language reads as the division's text language.
  uint16_t GetLanguageAt(bool withDefault) const;
  void GetCharBorderAt(CCharacterBorder& plain) const;
  void GetAmikakeAt(CAmikake& plain) const;
  // The editor the record's editor id names; none outside a document.
  CEditor* RecordEditor() const;
  // Bits 0 and 1 of the division options of the paragraph's document.
  bool ShowsHiddenText() const;
  bool HidesMarkedText() const;
  // Hidden by the level mask of the paragraph's scheme level, or hidden
  // text that the division does not show; never at the story end.
  uint16_t IsHiddenAt() const;
  // Marked text that the division hides.
  uint16_t IsHiddenAtSecond() const;
  // Whether a separator element lies at or after the position in its
  // paragraph.
  bool HasSeparatorAhead() const;

  // Moves the paragraph one step up (promote) or down (demote) the
  // outline: by its outline parent, its style's outline sequence, its
  // bullet scheme's levels or its neighbours; with shift following the
  // paragraphs below it move along, with indent the indent comes too. 1
  // when something changed.
  uint16_t Promote(bool shiftFollowing, bool withIndent);
  uint16_t Demote(bool shiftFollowing, bool withIndent);
  // The target takes the source paragraph's own numbering (its explicit
  // level included), indent or bullet, or loses its own when the source
  // has none; a bullet's scheme becomes its counterpart in the target's
  // foundry.
  static void CopyNumberingFrom(const CTextPosition& source, CTextPosition& target);
  static void CopyIndentFrom(const CTextPosition& source, CTextPosition& target);
  static void CopyBulletFrom(const CTextPosition& source, CTextPosition& target);
  // The paragraph's number at the scheme level.
  uint16_t ParagraphNumber(uint16_t level) const;

  // Opens (expand) or closes the outline below the paragraph in the view:
  // one level a call, or every level with all. 1 when a paragraph changed;
  // first and last then span the paragraphs to bracket.
  uint16_t ExpandOutline(const CListCursor* view, bool all, CTextPosition& first, CTextPosition& last);
  uint16_t CollapseOutline(const CListCursor* view, bool all, CTextPosition& first, CTextPosition& last);
  // The subordinate level the next expand or collapse changes.
  bool NextOutlineStep(const CListCursor* view, bool expand, uint16_t& level) const;

  // Tell everything registered with the paragraph that it, the record or
  // something that moves no text changed.
  void NotifyParagraphChanged() const;
  void NotifyRecordChanged() const;
  void NotifyParagraphTouched() const;

  // Moves by characters within the paragraph; an element counts one.
  uint16_t MoveByChars(int32_t count) override;

  // The file form of the records.
  // Writes the record at the position: code, editor, attribute list,
  // payload length and payload.
  uint16_t WriteRecord(CObjectStream& stream, CFontTable* fonts, bool rawWanted);
  static void WriteTextEnd(CObjectStream& stream);
  bool UsesRawFont(CFontTable* fonts) const;
  // Reads records into the paragraph up to the end byte, in bulk; answers
  // 1 when a record was skipped, cut or read with loss.
  uint16_t ReadRecords(CObjectStream& stream, CParagraph& paragraph);
  // The code page of the record's character set, else the kind's.
  const CCodePage* RecordCodePage() const;
  // Anchor form: the paragraph reference; reading finds the record that
  // names the object (side 0 start, 1 end, 2 any), else answers false
  // and detaches.
  void WriteAnchor(CObjectStream& stream) const override;
  bool ReadAnchor(CObjectStream& stream, const CObjRef& object, uint16_t side) override;
  // Exact form: the paragraph reference, the record and byte offsets and
  // the flags byte. Reading answers 1 when the place cannot be trusted
  // (the position then stands on kind 0); `named` tells whether the stored
  // place named a paragraph at all.
  void WriteExact(CObjectStream& stream) const;
  uint16_t ReadExact(CObjectStream& stream, bool* named = nullptr);

  // Record metrics and moves within and across paragraphs. A view filters
  // the paragraphs moved to; null admits every one.
  uint16_t BytesLeftInRecord() const;
  bool IsLastRecord() const;
  void ToLastRecord();
  bool NextRecord(const CListCursor* view);
  bool PrevRecord(const CListCursor* view);
  bool NextVisibleRecord(const CListCursor* view);
  bool PrevVisibleRecord(const CListCursor* view);
  bool EnsureVisible(const CListCursor* view);
  bool EnsureVisibleBackward(const CListCursor* view);
  // A record the moves skip: the hidden-text test of the paragraph.
  bool IsHidden() const { return IsHiddenAt() != 0; }
  bool NextParagraph(const CListCursor* view);
  bool PrevParagraph(const CListCursor* view);
  bool NextParagraphVisible(const CListCursor* view);
  bool PrevParagraphVisible(const CListCursor* view);
  void SetToStoryStart(CStory& story, const CListCursor* view);
  void ToStoryStart(const CListCursor* view);
  void SetToStoryEnd(const CListCursor* view);
  CStory* Story() const;
  bool IsAtParagraphEnd(bool skip) const;
  bool IsAtParagraphStart() const { return recordOffset_ == 0 && AtRecordStart(); }
  bool IsInFirstParagraph(const CListCursor* view) const;
  bool IsInLastParagraph(const CListCursor* view) const;
  bool IsAtStoryStart(const CListCursor* view) const;
  bool IsAtStoryEnd(const CListCursor* view, bool skip) const;

  // Characters. A kind mask restricts the records that count to those
  // whose kind has all its bits.
  uint16_t StepForward(const CListCursor* view, uint32_t mask);
  uint16_t StepBackward(const CListCursor* view, uint32_t mask);
  uint16_t MoveByChars(const CListCursor* view, int32_t count, uint32_t mask);

  // Units.
  uint32_t ClassAfter(const CListCursor* view) const;
  uint32_t ClassBefore(const CListCursor* view) const;
  bool IsAtWordStart(const CListCursor* view) const;
  bool IsAtWordEnd(const CListCursor* view) const;
  bool IsAtSentenceStart(const CListCursor* view) const;
  bool IsInSentenceGap(const CListCursor* view) const;
  // A blank follows; a letter or digit follows; a letter, digit or stop
  // comes before.
  bool IsBeforeSpace(const CListCursor* view) const;
  bool IsBeforeLetterOrDigit(const CListCursor* view) const;
  bool IsAfterLetterDigitOrStop(const CListCursor* view) const;
  // No letter or digit from the position to the end of its sentence.
  bool IsSentenceEmpty(const CListCursor* view) const;
  void MoveWords(const CListCursor* view, uint16_t count);
  void MoveWordsBack(const CListCursor* view, uint16_t count);
  void ToWordStart(const CListCursor* view);
  void ToWordEnd(const CListCursor* view);
  void MoveSentences(const CListCursor* view, uint16_t count, bool stopAtParagraphEnd);
  void MoveSentencesBack(const CListCursor* view, uint16_t count);
  void ToSentenceStart(const CListCursor* view);
  void ToSentenceEnd(const CListCursor* view);
  // Words as the spaces between them separate them; with doubleByteIsUnit
  // clear a double-byte character stands alone.
  void MoveSpaceWords(const CListCursor* view, uint16_t count, bool stopAtParagraphEnd, bool doubleByteIsUnit);
  void MoveSpaceWordsBack(const CListCursor* view, uint16_t count, bool doubleByteIsUnit);
  void ToSpaceWordStart(const CListCursor* view);
  void GetSpaceWordText(const CListCursor* view, CDynString& out, bool move, bool stopAtParagraphEnd,
                        bool doubleByteIsUnit);

  // Plain text of the records up to the end (a null end: the paragraph's
  // end, or the story's with paragraph ends).
  void AppendPlainText(CDynString& out, const CTextPosition* end, bool withParagraphEnds) const;
  void GetWordText(const CListCursor* view, CDynString& out, bool move);
  void GetSentenceText(const CListCursor* view, CDynString& out, bool move, bool stopAtParagraphEnd);
  void GetParagraphText(const CListCursor* view, CDynString& out, bool move);
  // The word, space-separated word or sentence around the position is
  // typed over by the text; the position ends after the new text.
  uint16_t ReplaceWord(const CListCursor* view, const char* text, uint16_t length);
  uint16_t ReplaceSpaceWord(const CListCursor* view, const char* text, uint16_t length);
  uint16_t ReplaceSentence(const CListCursor* view, const char* text, uint16_t length);
  // Writes the bytes over the record's next ones and moves past them; 0
  // when nothing was written.
  uint16_t OverwriteBytes(const char* bytes, uint16_t count);
  void CountCharsAndWords(const CListCursor* view, uint32_t& chars, uint32_t& words) const;
  void CountCharsAndWordsTo(const CListCursor* view, const CTextPosition* end, uint32_t& chars, uint32_t& words) const;

  // Moves every paragraph of the source story into this story at the
  // position, which ends after the inserted text. With joinTail the last
  // inserted paragraph takes the rest of the position's paragraph; else
  // that rest stays a paragraph of its own, and keepFinalEnd leaves the
  // position after the inserted text's last paragraph end. The source is
  // left empty. 0 with nothing changed when the text is not editable or
  // has no room to split.
  uint16_t InsertStory(const CCharAttributeSet& attributes, CStory& source, bool keepFinalEnd, bool joinTail);
  // Copies the record at the position, or its part inside the range, to
  // the end of the target paragraph (made in the target story first when
  // there is none). Editor ids, fonts and character styles are translated
  // into the target's document; without keepRevisions the copy carries no
  // revision mark. 1 when something was copied.
  uint16_t CopyRecordTo(CFoundry* sourceFoundry, CFoundry& targetFoundry, const CTextRange& range,
                        CObjRef& targetParagraph, CStory& targetStory, bool keepEditors, uint32_t skipMask,
                        bool keepRevisions) const;
  // The attribute values of the copy that name things of this position's
  // document, translated into the target's; 0 without room.
  uint16_t CopyAttributesTo(CFoundry* sourceFoundry, CFoundry& targetFoundry, CTextPosition& copy,
                            bool keepRevisions) const;

  // Deleting, splitting and joining. Revisions are recorded when the view
  // asks for it.
  uint16_t DeleteChars(const CListCursor* view, uint16_t count, bool advance, uint32_t mask = 0);
  uint16_t DeleteInRecord(uint16_t count, bool& elementDeleted, bool advance, const CListCursor* view,
                          uint16_t& success);
  uint16_t DeleteElementAt(const CListCursor* view, bool detach, bool advance);
  // Removes count bytes of the record after the position.
  uint16_t RemoveBytes(uint16_t count);
  uint16_t MarkDeleted(uint16_t count);
  uint16_t MergeRecords(CTextPosition& second);
  uint16_t MergeWithNext();
  uint16_t MergeWithPrevious();
  uint16_t SplitParagraph(const CCharAttributeSet& attributes, bool copyProperties);
  uint16_t JoinParagraphs(const CListCursor* view, bool keepProperties, bool force);
  // A record marked inserted keeps its text (accept) or loses it (reject),
  // one marked deleted the reverse. 1 when the record was deleted; 0 when
  // only its mark went, also when its element refused deletion.
  uint16_t AcceptRevision();
  uint16_t RejectRevision();
  // The position's paragraph and the ones up to last's leave the story.
  // Each object that an element of the run anchors is told before its
  // anchor goes; with adjustMarkers a marker whose end element leaves
  // leaves its list too (unless quiet, which also tells no position).
  uint16_t RemoveParagraphs(const CTextPosition& last, bool adjustMarkers = false, bool quiet = false);
  uint32_t GetKindFlags() const override { return KindFlags(); }

  // The anchor operations of the object layer.
  bool IsEmpty() const override { return paragraph_ == nullptr; }
  void Clear() override;
  std::unique_ptr<CAnchorPosition> InitCopy() const override;
  const CObjRef& GetStory() const override;
  void TrackWithCallback(const CObjRef& user, AnchorChangeCallback callback, uint16_t flags) override;
  int UntrackCallback(const CObjRef& user, AnchorChangeCallback callback) override;
  int ForwardChange(const CTextChange& change, const CObjRef& user, AnchorChangeCallback callback) override;
  int DeleteElementAt(const CObjRef& view, uint16_t flags) override;
  void ToFirstRecord() override;
  int NextRecordInParagraph() override;
  const CObjRef& ObjectRef() const override;

  // The keep-editor-stamps switch: while on, edits keep the records'
  // editor ids.
  static void SetKeepEditorStamps(bool keep);
  static bool KeepEditorStamps();

 private:
  // The kind and attribute flag of the current record from its first byte.
  void SetRecordKind(uint8_t kindByte);
  friend struct CTextChange;
  void Detach();
  // What a split made, so that a later failure can join it again.
  struct SplitMade {
    bool done = false;
    uint16_t at = 0;
    uint16_t first = 0;
    uint16_t second = 0;
    uint16_t size = 0;
  };
  uint16_t SplitRecord(SplitMade* made);
  uint16_t OpenRecord(const CCharAttributeSet* attributes, uint8_t kind, uint16_t payload, SplitMade* made);
  void JoinSplit(const SplitMade& made);
  uint16_t InsertReferenceElement(const CCharAttributeSet& attributes, CObjectHandle* object, uint8_t kind,
                                  uint16_t size, uint8_t side);
  uint16_t InsertCharacters(const CCharAttributeSet& attributes, uint8_t kind, const char* bytes, uint16_t count);
  static int OnWatchedChange(void* user, void* argument);

  // Reads one record's payload of the file form in bulk; false when it
  // does not fit or is damaged.
  bool ReadPayload(CObjectStream& stream, CCharAttributeSet* attributes, uint8_t kind, uint16_t length, bool raw,
                   bool& lossy);
  bool ReadTextPayload(CObjectStream& stream, CCharAttributeSet* attributes, uint8_t kind, uint16_t length, bool raw,
                       bool& lossy);
  // Writes the payload of the record at `record`, which the caller holds locked.
  void WritePayload(CObjectStream& stream, const uint8_t* record, bool raw);
  void WriteAttributeList(CObjectStream& stream, CFontTable* fonts);
  uint16_t RecordUnit() const { return kind_->IsTwoByte() ? 2 : 1; }
  uint16_t DeleteParagraphEnd(const CListCursor* view);
  uint16_t DeleteRevisedRecord();
  uint16_t ReplaceUnit(const CListCursor* view, CTextPosition& end, const char* text, uint16_t length);
  // Whether the marker of the element keeps its place by moving that end
  // out of a run of removed paragraphs.
  static bool LetMarkerSurvive(const CTextPosition& element, CParagraph* previous, CParagraph* next);

  CObjectHandle* paragraph_ = nullptr;
  // Set only for a position reading a version copy's own records.
  CParagraph* pinned_ = nullptr;
  uint16_t recordOffset_ = 0;
  uint16_t byteOffset_ = 0;
  uint8_t flags_ = 0;
  const CTextElementKind* kind_ = CTextElementKind::Get(0);
};

}  // namespace scx

#endif
