// What each kind of text record is: the handler of a kind code says how big
// the record's fixed part is, whether it holds characters or is one atomic
// element, and what its flags are. One handler per code, shared by the
// process; a position carries the handler of its record.
#ifndef SCX_TEXT_TEXTELEMENTKIND_H
#define SCX_TEXT_TEXTELEMENTKIND_H

#include <cstdint>

namespace scx {

class CDynString;
class CRequest;
class CObjectHandle;
class CTextPosition;
class CTextRange;

class CTextElementKind {
 public:
  static constexpr uint32_t kCharacter = 0x1;
  static constexpr uint32_t kWordPart = 0x2;
  static constexpr uint32_t kLengthWord = 0x4;
  static constexpr uint32_t kAtomic = 0x8;
  static constexpr uint32_t kMergeable = 0x10;
  static constexpr uint32_t kAnchorKind4 = 0x20;
  static constexpr uint32_t kNote = 0x40;
  static constexpr uint32_t kCursorStop = 0x80;
  static constexpr uint32_t kCodePageText = 0x200;
  static constexpr uint32_t kLayoutObject = 0x400;
  static constexpr uint32_t kAnchorsObject = 0x800;
  static constexpr uint32_t kTwoByteChars = 0x1000;
  static constexpr uint32_t kFieldFlag4 = 0x2000;
  static constexpr uint32_t kMarkerElement = 0x8000;
  static constexpr uint32_t kClickHere = 0x10000;
  static constexpr uint32_t kAnchorKind3 = 0x40000;

  enum Code : uint8_t {
    kNone = 0,
    kParagraphEnd = 1,
    kText = 2,
    kTable = 3,
    kTab = 4,
    kPageBreak = 5,
    kAnchoredFrame = 6,
    kFootnoteMark = 7,
    kColumnBreak = 8,
    kLineBreak = 9,
    kHardSpace = 10,
    kSoftHyphen = 11,
    kParaNumber = 12,
    kUnicode = 13,
    kKanji = 14,
    kHalfKatakana = 15,
    kSeparator = 16,
    kSection = 17,
    kTombstone = 18,
    kSpecialTab = 19,
    kPageNumber = 20,
    kNoteElement = 21,
    kDocVariable = 22,
    kBookMark = 23,
    kDde = 24,
    kPowerField = 25,
    kClickHereBlock = 26,
    kFlowBreak = 27,
    kRubyMarker = 28,
    kRubyFrame = 29,
  };
  static constexpr uint8_t kKindCount = 30;

  // Codes 30 to 255 answer the handler of kind 0; never null.
  static const CTextElementKind* Get(uint8_t code);

  CTextElementKind(uint8_t code, const char* name, uint16_t fixedSize, uint32_t flags)
      : code_(code), name_(name), fixedSize_(fixedSize), flags_(flags) {}
  CTextElementKind(const CTextElementKind&) = delete;
  CTextElementKind& operator=(const CTextElementKind&) = delete;
  virtual ~CTextElementKind() = default;

  uint16_t FixedSize() const { return fixedSize_; }
  uint8_t Code() const { return code_; }
  // The flag word; without a position the bits that depend on the element
  // are left out.
  virtual uint32_t Flags(const CTextPosition* position) const;
  // Null for kind 0.
  const char* Name() const { return name_; }
  // The element leaves the text: a pinned reference goes with it.
  virtual void OnRemove(CTextPosition& position) const;
  // Whether the element may be deleted now; most kinds always may.
  virtual bool ConfirmDelete(const CTextPosition& position) const;
  // The record was copied into another paragraph: the copy takes counts of
  // its own on what the element holds.
  virtual void OnCopy(CTextPosition& position) const;
  // Whether a copy of the range takes the element along.
  virtual bool IsWhollyInRange(const CTextPosition& position, const CTextRange& range) const;
  // The element was copied from source to copy, maybe into another
  // document: the copy takes what the element holds as its own. False when
  // that cannot be done; the copy is then taken out again.
  virtual bool CloneObjectInto(const CTextPosition& source, CTextPosition& copy) const;
  // The document's objects go all at once: what the element holds is let
  // go of without counting down objects that may be gone already.
  virtual void OnTeardown(CTextPosition& position) const { OnRemove(position); }
  // The character at a byte of the record.
  virtual uint16_t CharCodeAt(const uint8_t* bytes) const;
  virtual void AppendPlainText(const CTextPosition& position, CDynString& out) const;
  // The object the element refers to; none for kinds without one and for
  // a reference that no longer resolves.
  virtual CObjectHandle* ObjectAt(const CTextPosition& position) const;
  // The object the element names, whatever its class: what an object being
  // read looks for to find its anchor (it is not that class yet).
  virtual CObjectHandle* NamedObjectAt(const CTextPosition& position) const { return ObjectAt(position); }
  CObjectHandle* LayoutAt(const CTextPosition& position) const;
  // Bytes of 16-bit text the element gives the interface, and the writer of
  // them into a buffer of that size at `used`. The writer answers 0 when
  // more is to come (the position moved past what it wrote), 1 when done.
  virtual uint32_t ApiTextSize(const CTextPosition& position) const;
  virtual uint16_t WriteApiText(CTextPosition& position, uint8_t* buffer, uint32_t& used, uint32_t size) const;
  // The element's data as request results, full or short form; with an
  // end, byteCount bytes up to it.
  virtual void PutApiData(const CTextPosition& position, CRequest& request, bool hasEnd, uint16_t byteCount,
                          bool shortForm) const;
  // Character count limits of one interface string.
  static constexpr uint32_t kMaxApiTextChars = 32640;
  static constexpr uint32_t kMaxApiTextBytes = 65280;

  bool HasLengthWord() const { return (flags_ & kLengthWord) != 0; }
  bool IsAtomic() const { return (flags_ & kAtomic) != 0; }
  bool IsTwoByte() const { return (flags_ & kTwoByteChars) != 0; }
  bool IsMarker() const { return (flags_ & kMarkerElement) != 0; }

 protected:
  uint32_t StaticFlags() const { return flags_; }

 private:
  uint8_t code_;
  const char* name_;
  uint16_t fixedSize_;
  uint32_t flags_;
};

}  // namespace scx

#endif
