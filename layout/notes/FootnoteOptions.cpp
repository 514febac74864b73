/*
 * Holds a document's note settings and moves them between memory and their stored record. The
 * reading constructor, Write and BodySize walk the same fields in the same order, so a new field
 * has to go into all three, and into CopyFieldsFrom. The setters call BeforeModify before they
 * touch a field; a numbering reaches that hook through the owner pointer that Bind sets. A notice
 * without an atom is shown as the library's resource text.
 */
#include "layout/notes/FootnoteOptions.h"

#include <cstring>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/Resources.h"

namespace scx {
namespace {

constexpr uint32_t kContinuedFromText = 10639;
constexpr uint32_t kContinuedOnText = 10640;
constexpr size_t kMaxNotice = 256;

// The separator line of new options: the top side only, line style 20,
// half a point wide, black.
constexpr uint16_t kSeparatorLineStyle = 20;
// Widths count in 65536ths of a point: 0x8000 / 0x10000 = 0.5.
constexpr int32_t kHalfPoint = 0x8000;

// The numbering modes of new options: footnotes, division endnotes, group
// endnotes, document endnotes.
constexpr uint16_t kNewModes[4] = {CNoteNumbering::kContinuous, CNoteNumbering::kRestartEachDivision,
                                   CNoteNumbering::kRestartEachGroup, CNoteNumbering::kContinuous};

std::string ResourceText(uint32_t id) {
  char text[kMaxNotice] = {};
  LoadResourceText(id, text, sizeof text);
  return text;
}

std::string NoticeOf(const CAtomString& notice, uint32_t defaultText) {
  if (notice.GetAtom() != kNoAtom) return notice.GetText();
  return ResourceText(defaultText);
}

// Reads the fields in the order WriteNumbering puts them. The start is stored as an unsigned word
// and taken back as signed, so 0xFFFF gives -1; when it can't be read, the start the numbering
// already has stays.
void ReadNumbering(CObjectStream& stream, CNoteNumbering& numbering) {
  uint16_t start = 1;
  if (!stream.ReadU16(numbering.mode)) numbering.mode = 0;
  if (stream.ReadU16(start)) numbering.start = static_cast<int16_t>(start);
  numbering.leading.Read(stream);
  numbering.trailing.Read(stream);
  stream.SkipExtensionBlocks();
}

void WriteNumbering(CObjectStream& stream, const CNoteNumbering& numbering) {
  stream.WriteU16(numbering.mode);
  stream.WriteU16(static_cast<uint16_t>(numbering.start));
  numbering.leading.Write(stream);
  numbering.trailing.Write(stream);
  stream.WriteEndOfBlocks();
}

// Fields that can't be read become 0, not the 1 and 0x40000 a new separator starts with.
void ReadSeparator(CObjectStream& stream, CNoteSeparator& separator) {
  if (!stream.ReadU16(separator.flags)) separator.flags = 0;
  for (int32_t& measure : separator.measures) {
    uint32_t value = 0;
    measure = stream.ReadU32(value) ? static_cast<int32_t>(value) : 0;
  }
  separator.line.Read(stream);
  stream.SkipExtensionBlocks();
}

void WriteSeparator(CObjectStream& stream, const CNoteSeparator& separator) {
  stream.WriteU16(separator.flags);
  for (int32_t measure : separator.measures) stream.WriteU32(static_cast<uint32_t>(measure));
  separator.line.Write(stream);
  stream.WriteEndOfBlocks();
}

}  // namespace

void CNoteNumbering::SetLeadingText(const char* text) {
  if (owner) owner->BeforeModify();
  leading.SetTextOrNone(text);
}

void CNoteNumbering::SetTrailingText(const char* text) {
  if (owner) owner->BeforeModify();
  trailing.SetTextOrNone(text);
}

// The owner isn't copied: it must go on naming the options this numbering sits in, or later
// changes would be announced to the wrong object.
void CNoteNumbering::CopyFieldsFrom(const CNoteNumbering& other) {
  mode = other.mode;
  start = other.start;
  leading.Assign(other.leading);
  trailing.Assign(other.trailing);
}

CNoteSeparator::CNoteSeparator() {
  line.SetPresenceMask(kSideTop);
  line.SetStyle(kSeparatorLineStyle, kSideTop);
  line.SetWidth(kHalfPoint, kSideTop);
  line.SetColor(CColor(0, 0, 0, CColor::kBlack), kSideTop);
  line.SetSetMask(kSideTop);
}

void CNoteSeparator::CopyFieldsFrom(const CNoteSeparator& other) {
  flags = other.flags;
  measures = other.measures;
  line = other.line;
}

CFootnoteOptions::CFootnoteOptions() {
  // The index ties a numbering to its mode, so kNewModes has to keep the order of numberings_.
  for (size_t i = 0; i < numberings_.size(); ++i) numberings_[i].mode = kNewModes[i];
  Bind();
}

CFootnoteOptions::CFootnoteOptions(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  Bind();
  if (!stream.ReadU16(flags_)) flags_ = 0;
  for (CNoteNumbering& numbering : numberings_) ReadNumbering(stream, numbering);
  for (CNoteSeparator& separator : separators_) ReadSeparator(stream, separator);
  continuedOn_.Read(stream);
  continuedFrom_.Read(stream);
  stream.SkipExtensionBlocks();
}

CFootnoteOptions::CFootnoteOptions(VersionCopyTag tag, CFootnoteOptions& original) : CPersistentObject(tag, original) {
  Bind();
  CopyFieldsFrom(original);
}

// Each constructor has to call this, or the text setters would skip the hook. The pointers stay
// right because the class can't be copied or assigned.
void CFootnoteOptions::Bind() {
  for (CNoteNumbering& numbering : numberings_) numbering.owner = this;
  for (CNoteSeparator& separator : separators_) separator.owner = this;
}

// Both callers fill an object that was just made, so no BeforeModify is run here.
void CFootnoteOptions::CopyFieldsFrom(const CFootnoteOptions& other) {
  for (size_t i = 0; i < numberings_.size(); ++i) numberings_[i].CopyFieldsFrom(other.numberings_[i]);
  for (size_t i = 0; i < separators_.size(); ++i) separators_[i].CopyFieldsFrom(other.separators_[i]);
  flags_ = other.flags_;
  continuedOn_.Assign(other.continuedOn_);
  continuedFrom_.Assign(other.continuedFrom_);
}

CObjRef CFootnoteOptions::Create() {
  CObjRef made;
  made.AttachPointer((new CFootnoteOptions)->Handle());
  return made;
}

CPersistentObject* CFootnoteOptions::Read(CReadContext& context) {
  return CreateFromStreamOf<CFootnoteOptions>(context);
}

// The fixed parts come to 68 bytes: 2 for the flags, 4 x 6 for the numberings, 2 x 20 for the
// separators (flags 2, measures 16, closing mark 2) and 2 for the last closing mark. The texts and
// lines add their own stored sizes.
size_t CFootnoteOptions::BodySize(CObjectStream& stream) const {
  size_t size = 2;
  for (const CNoteNumbering& numbering : numberings_)
    size += 2 + 2 + numbering.leading.StoredSize(stream) + numbering.trailing.StoredSize(stream) + 2;
  for (const CNoteSeparator& separator : separators_)
    size += 2 + 4 * separator.measures.size() + separator.line.StoredSize(stream.FormatVersion()) + 2;
  return size + continuedOn_.StoredSize(stream) + continuedFrom_.StoredSize(stream) + 2;
}

uint16_t CFootnoteOptions::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CPersistentObject::Write(stream, WriteForm::kFields);
        stream.WriteU16(flags_);
        for (const CNoteNumbering& numbering : numberings_) WriteNumbering(stream, numbering);
        for (const CNoteSeparator& separator : separators_) WriteSeparator(stream, separator);
        continuedOn_.Write(stream);
        continuedFrom_.Write(stream);
        stream.WriteEndOfBlocks();
      },
      static_cast<uint32_t>(BodySize(stream)));
}

// The pointer isn't kept here: the base constructor, given the tag and the original, is what can
// link the copy to its object.
int CFootnoteOptions::SaveVersionCopy() {
  new CFootnoteOptions(VersionCopyTag{}, *this);
  return 1;
}

CObjRef CFootnoteOptions::CopyIntoDocument(CObjectOwner* foundry) const {
  CObjRef made = Create();
  auto* copy = made.Handle() ? dynamic_cast<CFootnoteOptions*>(made.Handle()->GetObject()) : nullptr;
  if (!copy) return CObjRef();
  copy->CopyFieldsFrom(*this);
  if (foundry) made.Handle()->SetOwner(foundry);
  return made;
}

// The mask keeps bit 7 and the low four bits, so 146 (0x92) gives 130, a division endnote, while
// 129 gives none. The pointer leads into this object; mode and start have no setter that runs the
// hook, unlike the two texts.
CNoteNumbering* CFootnoteOptions::GetNumbering(uint16_t kind) {
  switch (kind & 0x8F) {
    case kFootnote:
      return &numberings_[0];
    case kDivisionEndnote:
      return &numberings_[1];
    case kGroupEndnote:
      return &numberings_[2];
    case kDocumentEndnote:
      return &numberings_[3];
    default:
      return nullptr;
  }
}

void CFootnoteOptions::SetFlags(uint16_t flags) {
  if (flags == flags_) return;
  BeforeModify();
  flags_ = flags;
}

// The lower bit of the pair means 2 and the upper one 1, and the lower wins when both are set. At
// shift 3, 0x08 gives 2, 0x10 gives 1 and 0x18 gives 2.
uint16_t CFootnoteOptions::AlignmentAt(int shift) const {
  if (flags_ & (1u << shift)) return 2;
  if (flags_ & (1u << (shift + 1))) return 1;
  return 0;
}

// Clears the pair, then sets at most one bit, so a value other than 1 or 2 ends as 0. With flags
// 0x48, setting 1 at shift 3 leaves 0x40 and then gives 0x50; the pair at shift 5 is untouched.
void CFootnoteOptions::SetAlignmentAt(int shift, uint16_t alignment) {
  auto flags = static_cast<uint16_t>(flags_ & ~(3u << shift));
  if (alignment == 2) flags = static_cast<uint16_t>(flags | (1u << shift));
  if (alignment == 1) flags = static_cast<uint16_t>(flags | (1u << (shift + 1)));
  SetFlags(flags);
}

std::string CFootnoteOptions::GetContinuedOnNotice() const { return NoticeOf(continuedOn_, kContinuedOnText); }

std::string CFootnoteOptions::GetContinuedFromNotice() const { return NoticeOf(continuedFrom_, kContinuedFromText); }

void CFootnoteOptions::SetContinuedOnNotice(const char* text) { SetNotice(continuedOn_, kContinuedOnText, text); }

void CFootnoteOptions::SetContinuedFromNotice(const char* text) { SetNotice(continuedFrom_, kContinuedFromText, text); }

// The null test has to come before the comparison, as a std::string can't be compared with a null
// pointer. The hook runs even when the notice ends up as it was.
void CFootnoteOptions::SetNotice(CAtomString& notice, uint32_t defaultText, const char* text) {
  BeforeModify();
  // The library's own text is followed, not stored: a document keeps
  // following it until another text is set.
  if (!text || !*text || ResourceText(defaultText) == text) {
    notice.Release();
    return;
  }
  notice.SetTextOrNone(text);
}

}  // namespace scx
