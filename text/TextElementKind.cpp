#include "text/TextElementKind.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string>

#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "core/object/ElementBase.h"
#include "layout/notes/Footnote.h"
#include "layout/Section.h"
#include "platform/HandleTable.h"
#include "routing/Request.h"
#include "text/markers/BookMark.h"
#include "text/markers/MarkerList.h"
#include "text/DocVariable.h"
#include "text/Paragraph.h"
#include "text/markers/StoryMarker.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"

namespace scx {
namespace {

using platform::HandleKind;
using platform::HandleTable;

uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t ReadU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The handle-table handle in the four bytes after the header.
CObjectHandle* ResolveElementObject(const CTextPosition& position) {
  const uint8_t* record = position.LockRecord();
  uint32_t word = record ? ReadU32(record + 4) : 0;
  position.UnlockRecord();
  return word ? HandleTable::Instance().ResolveAs<CObjectHandle>(word, HandleKind::kObject) : nullptr;
}

void AppendWide(uint8_t* buffer, uint32_t& used, uint16_t c) {
  buffer[used] = static_cast<uint8_t>(c);
  buffer[used + 1] = static_cast<uint8_t>(c >> 8);
  used += 2;
}

// Writes `count` 8-bit characters as little-endian 16-bit units. Every code
// page keeps the ASCII range as it is, so only the bytes above it ask the
// page, and a stretch of ASCII goes eight bytes at a time.
void WidenText(const CCodePage* page, const uint8_t* from, uint32_t count, uint8_t* out) {
  if (!page) {
    std::memset(out, 0, 2 * static_cast<size_t>(count));
    return;
  }
  uint32_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= count; i += 8) {
      uint64_t bytes = 0;
      std::memcpy(&bytes, from + i, 8);
      if (bytes & 0x8080808080808080ull) break;
      for (int half = 0; half < 2; ++half) {
        uint64_t units = (bytes >> (32 * half)) & 0xFFFFFFFFull;
        units = (units | (units << 16)) & 0x0000FFFF0000FFFFull;
        units = (units | (units << 8)) & 0x00FF00FF00FF00FFull;
        std::memcpy(out + 2 * i + 8 * half, &units, 8);
      }
    }
  }
  for (; i < count; ++i) {
    const uint16_t c = from[i] < 0x80 ? from[i] : page->CharToUnicode(from[i]);
    out[2 * i] = static_cast<uint8_t>(c);
    out[2 * i + 1] = static_cast<uint8_t>(c >> 8);
  }
}

// Kinds whose element holds a pinned reference to an object.
class CObjectElementKind : public CTextElementKind {
 public:
  using CTextElementKind::CTextElementKind;
  CObjectHandle* ObjectAt(const CTextPosition& position) const override { return ResolveElementObject(position); }
  void OnRemove(CTextPosition& position) const override {
    uint8_t* record = position.LockRecord();
    uint32_t word = record ? ReadU32(record + 4) : 0;
    if (record) std::memset(record + 4, 0, 4);
    position.UnlockRecord();
    if (!word) return;
    auto* handle = HandleTable::Instance().ResolveAs<CObjectHandle>(word, HandleKind::kObject);
    HandleTable::Instance().Remove(word, HandleKind::kObject);
    if (handle) handle->ReleaseRef();
  }
  void OnTeardown(CTextPosition& position) const override {
    uint8_t* record = position.LockRecord();
    uint32_t word = record ? ReadU32(record + 4) : 0;
    if (record) std::memset(record + 4, 0, 4);
    position.UnlockRecord();
    if (word) HandleTable::Instance().Remove(word, HandleKind::kObject);
  }
  void OnCopy(CTextPosition& position) const override {
    uint8_t* record = position.LockRecord();
    uint32_t word = record ? ReadU32(record + 4) : 0;
    auto* handle = word ? HandleTable::Instance().ResolveAs<CObjectHandle>(word, HandleKind::kObject) : nullptr;
    uint32_t copy = 0;
    if (handle) {
      copy = HandleTable::Instance().Add(handle, HandleKind::kObject);
      if (copy) handle->AddRef();
    }
    if (record)
      for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(copy >> (8 * i));
    position.UnlockRecord();
  }
  // Two elements must never share one frame, note, section or marker, and
  // a copy into another document must not name this one's objects: until
  // the object is copied along, an element that names one stays behind.
  bool IsWhollyInRange(const CTextPosition& position, const CTextRange&) const override {
    return ObjectAt(position) == nullptr;
  }
};

// Tables, page breaks, frames, notes and ruby frames: the object is a
// layout whose anchor kind adds to the flags.
class CLayoutElementKind : public CObjectElementKind {
 public:
  using CObjectElementKind::CObjectElementKind;
  // A reference read from a file may name an object of another class: it
  // counts as no layout.
  CObjectHandle* ObjectAt(const CTextPosition& position) const override {
    CObjectHandle* handle = ResolveElementObject(position);
    return handle && dynamic_cast<CBaseLayout*>(handle->GetObject()) ? handle : nullptr;
  }
  uint32_t Flags(const CTextPosition* position) const override {
    uint32_t flags = StaticFlags();
    CObjectHandle* handle = position ? ObjectAt(*position) : nullptr;
    auto* layout = handle ? dynamic_cast<CBaseLayout*>(handle->GetObject()) : nullptr;
    if (!layout) return flags;
    bool ruby = Code() == kRubyFrame;
    switch (layout->AnchorKind()) {
      case 2:
      case 6:
        flags |= kWordPart;
        break;
      case 3:
        if (!ruby) flags |= kAnchorKind3;
        break;
      case 4:
        flags |= kAnchorKind4;
        break;
      default:
        break;
    }
    if (ruby) flags &= ~(kCursorStop | kAnchorKind3);
    return flags;
  }
  // A layout that keeps its anchor, by its flag or by its own test, holds
  // the element in the text.
  bool ConfirmDelete(const CTextPosition& position) const override {
    CObjectHandle* handle = ObjectAt(position);
    auto* layout = handle ? dynamic_cast<CBaseLayout*>(handle->GetObject()) : nullptr;
    if (!layout) return true;
    return !layout->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kKeepAnchor) && !layout->RefusesDeletion();
  }
};

// Footnote marks and section elements: a reference read from a file may
// name an object of another class; it counts as no note or section.
template <typename T>
class CTypedObjectElementKind : public CObjectElementKind {
 public:
  using CObjectElementKind::CObjectElementKind;
  CObjectHandle* ObjectAt(const CTextPosition& position) const override {
    CObjectHandle* handle = ResolveElementObject(position);
    return handle && dynamic_cast<T*>(handle->GetObject()) ? handle : nullptr;
  }
  CObjectHandle* NamedObjectAt(const CTextPosition& position) const override {
    return ResolveElementObject(position);
  }
  // A note or section whose element goes leaves its container list, so
  // that the notes after it renumber and its placed text goes.
  void OnRemove(CTextPosition& position) const override {
    CObjectHandle* handle = ObjectAt(position);
    auto* element = handle ? dynamic_cast<CElementBase*>(handle->GetObject()) : nullptr;
    if (element) element->OnAnchorElementRemoved();
    CObjectElementKind::OnRemove(position);
  }
};

// Marker ends: the marker's reference, then the side byte.
class CMarkerElementKind : public CObjectElementKind {
 public:
  using CObjectElementKind::CObjectElementKind;
  // The marker stops tracking the side whose element goes, then the
  // element lets go of the marker.
  void OnRemove(CTextPosition& position) const override {
    if (CStoryMarker* marker = CStoryMarker::Of(ResolveElementObject(position))) {
      CObjRef keep(marker->Handle());
      if (Code() == kRubyMarker) {
        if (auto* ruby = dynamic_cast<CRubyMarker*>(marker)) ruby->ClearFrameLink();
      }
      const uint16_t side = position.MarkerSide();
      if (side <= CStoryMarker::kEndSide) marker->OnElementRemoved(position, static_cast<uint8_t>(side));
    }
    CObjectElementKind::OnRemove(position);
  }
  // A marker goes with a copy only when both its elements do: the start
  // element when the range takes the end element too, the end element when
  // it took the start element.
  bool IsWhollyInRange(const CTextPosition& position, const CTextRange& range) const override {
    CStoryMarker* marker = CStoryMarker::Of(ResolveElementObject(position));
    if (!marker || !marker->HasBothElements()) return false;
    switch (position.MarkerSide()) {
      case CStoryMarker::kStartSide:
        return range.end.IsEmpty() || marker->EndPosition().IsBefore(range.end);
      case CStoryMarker::kEndSide:
        return !marker->StartPosition()->IsBefore(range.start);
      default:
        return false;
    }
  }
  // The start element's copy makes the clone in the copy's document; the
  // end element's copy takes the same clone. Each copy names the clone.
  bool CloneObjectInto(const CTextPosition& source, CTextPosition& copy) const override {
    // The copied bytes name the source's marker under the source's handle:
    // the copy must neither use nor release it.
    uint8_t* record = copy.LockRecord();
    if (record) std::memset(record + 4, 0, 4);
    copy.UnlockRecord();
    CStoryMarker* marker = CStoryMarker::Of(ResolveElementObject(source));
    CFoundry* target = copy.GetFoundry();
    if (!record || !marker || !target) return false;
    CObjRef clone;
    const uint16_t side = source.MarkerSide();
    if (side == CStoryMarker::kStartSide) {
      CMarkerList* list = CMarkerList::Of(marker->List());
      if (!list) return false;
      clone = list->CreateMarker(*target, *marker);
      // The ruby frame stays with the source's text.
      if (CRubyMarker* ruby = CRubyMarker::Of(clone.Handle())) ruby->SetFrame(nullptr);
      marker->HoldCopyClone(clone);
    } else if (side == CStoryMarker::kEndSide) {
      clone = marker->TakeCopyClone();
    }
    CStoryMarker* made = CStoryMarker::Of(clone.Handle());
    if (!made) return false;
    const uint32_t word = HandleTable::Instance().Add(clone.Handle(), HandleKind::kObject);
    if (!word) return false;
    clone.Handle()->AddRef();
    record = copy.LockRecord();
    for (int i = 0; i < 4; ++i) record[4 + i] = static_cast<uint8_t>(word >> (8 * i));
    copy.UnlockRecord();
    CTextPosition at;
    at.SetParagraph(copy.ParagraphHandle());
    at.SetRecordAtStart(copy.RecordOffset());
    made->BeforeAnchorChange();
    made->SetAnchor(&at);
    made->AfterAnchorChange();
    return true;
  }
};

// A bookmark element names its bookmark and, while the marker is
// editable, the marker.
class CBookMarkElementKind : public CMarkerElementKind {
 public:
  using CMarkerElementKind::CMarkerElementKind;
  void PutApiData(const CTextPosition& position, CRequest& request, bool, uint16_t, bool) const override {
    std::string own;
    std::string markerName;
    CObjectHandle* handle = ObjectAt(position);
    auto* marker = handle ? dynamic_cast<CMarker*>(handle->GetObject()) : nullptr;
    auto* foundry = marker ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
    if (foundry) {
      const std::string name = marker->GetName();
      CBookMark* bookmark = CBookMark::Of(FindBookmarkByMarkerName(*foundry, name.c_str(), &own).Handle());
      if (bookmark && bookmark->IsMarkerEditable()) markerName = name;
    }
    request.AddResultString(own.c_str());
    request.AddResultString(markerName.c_str());
  }
};

// A DDE element names its marker while the marker's link can reach it.
class CDdeElementKind : public CMarkerElementKind {
 public:
  using CMarkerElementKind::CMarkerElementKind;
  void PutApiData(const CTextPosition& position, CRequest& request, bool, uint16_t, bool) const override {
    CMarker* marker = CMarker::Of(ObjectAt(position));
    if (!marker) return;
    CDdeLink* link = CDdeLink::Of(CDDEMarkerList::FindDdeLink(*marker).Handle());
    if (!link) return;
    request.AddResultString(link->IsTargetMarkerFlagged() ? marker->GetName().c_str() : "");
  }
};

// A field element without a field marker is a plain character.
class CFieldElementKind : public CMarkerElementKind {
 public:
  using CMarkerElementKind::CMarkerElementKind;
  uint32_t Flags(const CTextPosition* position) const override {
    if (position && !ObjectAt(*position)) return 0x4898D;
    return StaticFlags();
  }
};

// Elements that stand for one character of interface text.
class CCharElementKind : public CTextElementKind {
 public:
  CCharElementKind(uint8_t code, const char* name, uint16_t fixedSize, uint32_t flags, uint8_t plain, uint16_t apiChar)
      : CTextElementKind(code, name, fixedSize, flags), plain_(plain), apiChar_(apiChar) {}
  void AppendPlainText(const CTextPosition&, CDynString& out) const override {
    if (plain_) out.AppendChar(static_cast<char>(plain_));
  }
  uint32_t ApiTextSize(const CTextPosition&) const override { return apiChar_ ? 2 : 0; }
  uint16_t WriteApiText(CTextPosition&, uint8_t* buffer, uint32_t& used, uint32_t size) const override {
    if (!apiChar_) return 1;
    if (size < used + 2) return 0;
    AppendWide(buffer, used, apiChar_);
    return 1;
  }

 private:
  uint8_t plain_;
  uint16_t apiChar_;
};

// Elements that hold atom pairs at fixed offsets; each atom has a use.
class CAtomElementKind : public CTextElementKind {
 public:
  CAtomElementKind(uint8_t code, const char* name, uint16_t fixedSize, uint32_t flags, uint16_t firstPair,
                   uint16_t pairs)
      : CTextElementKind(code, name, fixedSize, flags), firstPair_(firstPair), pairs_(pairs) {}
  void OnRemove(CTextPosition& position) const override {
    uint8_t* record = position.LockRecord();
    if (record) {
      for (uint16_t i = 0; i < 2 * pairs_; ++i) {
        uint8_t* word = record + firstPair_ + 4 * i;
        auto atom = static_cast<int32_t>(ReadU32(word));
        if (atom != kNoAtom) ReleaseAtom(atom);
        std::memset(word, 0xFF, 4);
      }
    }
    position.UnlockRecord();
  }
  void OnCopy(CTextPosition& position) const override {
    const uint8_t* record = position.LockRecord();
    if (record) {
      for (uint16_t i = 0; i < 2 * pairs_; ++i) {
        auto atom = static_cast<int32_t>(ReadU32(record + firstPair_ + 4 * i));
        if (atom != kNoAtom) AddRefAtom(atom);
      }
    }
    position.UnlockRecord();
  }

 private:
  uint16_t firstPair_;
  uint16_t pairs_;
};

// The document variable: its value is read whenever its text is.
class CDocVariableKind : public CAtomElementKind {
 public:
  using CAtomElementKind::CAtomElementKind;
  void AppendPlainText(const CTextPosition& position, CDynString& out) const override {
    CDynString value;
    FormatDocVariable(position, value);
    if (value.GetLength()) out.AppendBytes(value.GetText(), value.GetLength());
  }
  // The code, then the name; the short form is one block of both.
  void PutApiData(const CTextPosition& position, CRequest& request, bool, uint16_t, bool shortForm) const override {
    const uint8_t* record = position.LockRecord();
    if (!record) return;
    uint16_t code = DocVariableCode(record);
    std::string name = DocVariableName(record);
    position.UnlockRecord();
    if (!shortForm) {
      request.AddResultShort(static_cast<int16_t>(code));
      if (!name.empty()) request.AddResultString(name.c_str());
      return;
    }
    auto length = static_cast<uint16_t>(std::min<size_t>(name.size(), 0xFFFF));
    std::string block = {static_cast<char>(code), static_cast<char>(code >> 8), static_cast<char>(length),
                         static_cast<char>(length >> 8)};
    block.append(name, 0, length);
    request.AddResultString(block.data(), block.size());
  }
};

// Elements whose fixed part the interface reads as values.
class CValueElementKind : public CTextElementKind {
 public:
  using CTextElementKind::CTextElementKind;
  void PutApiData(const CTextPosition& position, CRequest& request, bool, uint16_t, bool shortForm) const override {
    const uint8_t* record = position.LockRecord();
    if (!record) return;
    if (Code() == kParaNumber) {
      if (shortForm) {
        request.AddResultString(reinterpret_cast<const char*>(record + 4), 8);
      } else {
        for (int i = 0; i < 4; ++i) request.AddResultShort(static_cast<int16_t>(ReadU16(record + 4 + 2 * i)));
      }
    } else if (Code() == kTombstone) {
      uint8_t bytes[4] = {record[4], 0, record[5], record[6]};
      if (shortForm) {
        request.AddResultString(reinterpret_cast<const char*>(bytes), 4);
      } else {
        request.AddResultShort(record[4]);
        request.AddResultShort(static_cast<int16_t>(ReadU16(record + 5)));
      }
    } else if (Code() == kFlowBreak) {
      request.AddResultShort(record[4] == 1 ? 43 : record[4] == 2 ? 7 : 37);
    }
    position.UnlockRecord();
  }
};

// Runs of characters.
class CTextRunKind : public CTextElementKind {
 public:
  using CTextElementKind::CTextElementKind;
  void PutApiData(const CTextPosition& position, CRequest& request, bool hasEnd, uint16_t byteCount,
                  bool shortForm) const override {
    if (Code() == kHalfKatakana) return;
    // The characters left from the byte offset, never the whole payload.
    uint32_t count = Remaining(position);
    if (hasEnd) count = std::min<uint32_t>(count, byteCount);
    const uint8_t* record = position.LockRecord();
    const char* from = reinterpret_cast<const char*>(record + position.ByteOffset());
    if (shortForm && Code() != kText) {
      std::string bytes(from, count);
      bytes.append(2, '\0');
      request.AddResultString(bytes.data(), bytes.size());
    } else if (count == 0) {
      request.AddResultString("");
    } else {
      request.AddResultString(from, count);
    }
    position.UnlockRecord();
  }
  uint16_t CharCodeAt(const uint8_t* bytes) const override {
    return IsTwoByte() ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1]) : bytes[0];
  }
  void AppendPlainText(const CTextPosition& position, CDynString& out) const override {
    const uint8_t* record = position.LockRecord();
    uint16_t end = position.PayloadEnd();
    if (record && end > position.ByteOffset())
      out.AppendBytes(record + position.ByteOffset(), end - position.ByteOffset());
    position.UnlockRecord();
  }
  uint32_t ApiTextSize(const CTextPosition& position) const override {
    uint32_t bytes = Remaining(position);
    switch (Code()) {
      case kUnicode:
      case kKanji:
        return std::min(bytes, kMaxApiTextBytes);
      default:
        return 2 * std::min(bytes, kMaxApiTextChars);
    }
  }
  uint16_t WriteApiText(CTextPosition& position, uint8_t* buffer, uint32_t& used, uint32_t size) const override {
    uint32_t total = ApiTextSize(position);
    uint32_t room = size > used ? size - used : 0;
    bool fits = total <= room;
    uint32_t take = fits ? total : room & ~1u;
    if (take == 0) return fits ? 1 : 0;
    const uint8_t* record = position.LockRecord();
    const uint8_t* from = record + position.ByteOffset();
    uint32_t chars = 0;
    if (Code() == kUnicode) {
      std::memcpy(buffer + used, from, take);
      used += take;
      chars = take / 2;
    } else if (Code() == kKanji) {
      CCodePage* page = GetCodePageObject(GetJapaneseCodePage(), 0);
      for (uint32_t i = 0; i + 2 <= take; i += 2, ++chars)
        AppendWide(buffer, used, page ? page->CharToUnicode(CharCodeAt(from + i)) : 0);
    } else {
      CCodePage* page =
          GetCodePageObject(Code() == kHalfKatakana ? GetJapaneseCodePage() : GetDefaultTextCodePage(), 0);
      chars = take / 2;
      WidenText(page, from, chars, buffer + used);
      used += 2 * chars;
    }
    position.UnlockRecord();
    if (fits) return 1;
    position.MoveByChars(static_cast<int32_t>(chars));
    return 0;
  }

 private:
  static uint32_t Remaining(const CTextPosition& position) {
    uint16_t end = position.PayloadEnd();
    return end > position.ByteOffset() ? static_cast<uint32_t>(end - position.ByteOffset()) : 0;
  }
};

}  // namespace

uint32_t CTextElementKind::Flags(const CTextPosition*) const { return flags_; }
void CTextElementKind::OnRemove(CTextPosition&) const {}

bool CTextElementKind::ConfirmDelete(const CTextPosition&) const { return true; }
void CTextElementKind::OnCopy(CTextPosition&) const {}
bool CTextElementKind::IsWhollyInRange(const CTextPosition&, const CTextRange&) const { return true; }
bool CTextElementKind::CloneObjectInto(const CTextPosition&, CTextPosition& copy) const {
  OnCopy(copy);
  return true;
}
uint16_t CTextElementKind::CharCodeAt(const uint8_t*) const { return 0; }
void CTextElementKind::AppendPlainText(const CTextPosition&, CDynString&) const {}
CObjectHandle* CTextElementKind::ObjectAt(const CTextPosition&) const { return nullptr; }
void CTextElementKind::PutApiData(const CTextPosition& position, CRequest& request, bool, uint16_t, bool) const {
  // 1 for the story's last paragraph end.
  if (code_ == kParagraphEnd) request.AddResultShort(position.IsAtStoryEnd(nullptr, false) ? 1 : 0);
}

uint32_t CTextElementKind::ApiTextSize(const CTextPosition&) const { return 0; }
uint16_t CTextElementKind::WriteApiText(CTextPosition&, uint8_t*, uint32_t&, uint32_t) const { return 1; }

CObjectHandle* CTextElementKind::LayoutAt(const CTextPosition& position) const {
  switch (code_) {
    case kTable:
    case kPageBreak:
    case kAnchoredFrame:
    case kNoteElement:
    case kRubyFrame:
      return ObjectAt(position);
    default:
      return nullptr;
  }
}

const CTextElementKind* CTextElementKind::Get(uint8_t code) {
  // The kinds are made once, so that a look-up passes one guard, not one
  // for each kind. Their making stays out of line: inlined, the thirty
  // constructions gave every look-up a frame that only the first one needs.
  static const std::array<const CTextElementKind*, kKindCount> kinds = []() __attribute__((noinline)) {
    static const CTextElementKind none(kNone, nullptr, 4, 0);
    static const CCharElementKind paragraphEnd(kParagraphEnd, "EOP", 4, 0x89, 10, 10);
    static const CTextRunKind text(kText, "Text", 4, 0x44295);
    static const CLayoutElementKind table(kTable, "Table", 8, 0x40D8C);
    static const CCharElementKind tab(kTab, "Tab", 4, 0x44089, 9, 9);
    static const CLayoutElementKind pageBreak(kPageBreak, "PageBreak", 8, 0x90C);
    static const CLayoutElementKind frame(kAnchoredFrame, "AnchoredFrame", 8, 0xD8C);
    static const CTypedObjectElementKind<CFootnote> footnoteMark(kFootnoteMark, "FootnoteMark", 8, 0x6098D);
    static const CTextElementKind columnBreak(kColumnBreak, "ColumnBreak", 4, 0x8);
    static const CTextElementKind lineBreak(kLineBreak, "LineBreak", 4, 0x8);
    static const CCharElementKind hardSpace(kHardSpace, "HardSpace", 4, 0x64089, 32, 0);
    static const CTextElementKind softHyphen(kSoftHyphen, "SoftHyphen", 4, 0x4408A);
    static const CValueElementKind paraNumber(kParaNumber, "ParaNumber", 12, 0x4008D);
    static const CTextRunKind unicode(kUnicode, "Unicode", 4, 0x45295);
    static const CTextRunKind kanji(kKanji, "Kanji", 4, 0x45295);
    static const CTextRunKind katakana(kHalfKatakana, "HKatakana", 4, 0x44295);
    static const CTextElementKind separator(kSeparator, "Separator", 4, 0x88);
    static const CTypedObjectElementKind<CSection> section(kSection, "Section", 8, 0x90C);
    static const CValueElementKind tombstone(kTombstone, "Tombstone", 9, 0x4018C);
    static const CCharElementKind specialTab(kSpecialTab, "SpecialTab", 13, 0x4408D, 9, 9);
    static const CAtomElementKind pageNumber(kPageNumber, "PageNumber", 28, 0x4018D, 6, 2);
    static const CLayoutElementKind note(kNoteElement, "Note", 8, 0x94E);
    static const CDocVariableKind docVariable(kDocVariable, "DocVariable", 14, 0x4018D, 6, 1);
    static const CBookMarkElementKind bookMark(kBookMark, "BookMark", 9, 0x890E);
    static const CDdeElementKind dde(kDde, "DDE", 9, 0x890E);
    static const CFieldElementKind field(kPowerField, "PowerField", 9, 0x890E);
    static const CMarkerElementKind clickHere(kClickHereBlock, "ClickHereBlock", 9, 0x1890C);
    static const CValueElementKind flowBreak(kFlowBreak, "FlowBreak", 5, 0xC);
    static const CMarkerElementKind rubyMarker(kRubyMarker, "RubyMarker", 9, 0x890C);
    static const CLayoutElementKind rubyFrame(kRubyFrame, "RubyFrame", 8, 0x90E);
    return std::array<const CTextElementKind*, kKindCount>{
        &none,        &paragraphEnd, &text,      &table,      &tab,        &pageBreak, &frame,       &footnoteMark,
        &columnBreak, &lineBreak,    &hardSpace, &softHyphen, &paraNumber, &unicode,   &kanji,       &katakana,
        &separator,   &section,      &tombstone, &specialTab, &pageNumber, &note,      &docVariable, &bookMark,
        &dde,         &field,        &clickHere, &flowBreak,  &rubyMarker, &rubyFrame};
  }();
  return kinds[code < kKindCount ? code : 0];
}

}  // namespace scx
