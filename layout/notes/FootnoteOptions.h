// A document's settings for notes ('FNOp'): how each of the four note kinds
// is numbered, how the two separator lines above footnotes look, a flags
// word and the texts of the "continued" notices. A document that keeps its
// own data holds one; its divisions use their data owner's.
#ifndef SCX_LAYOUT_FOOTNOTEOPTIONS_H
#define SCX_LAYOUT_FOOTNOTEOPTIONS_H

#include <array>
#include <cstdint>
#include <string>

#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "core/strings/AtomString.h"
#include "core/values/BorderSides.h"

namespace scx {

class CFootnoteOptions;
class CObjectOwner;
struct CReadContext;

// How one note kind is numbered. Changes go through the options' hook.
struct CNoteNumbering {
  // Bits 0-2 of the mode word.
  static constexpr uint16_t kContinuous = 0;
  static constexpr uint16_t kNotComputed = 1;
  static constexpr uint16_t kRestartEachDivision = 2;
  static constexpr uint16_t kRestartEachGroup = 4;

  CFootnoteOptions* owner = nullptr;
  uint16_t mode = kContinuous;
  int16_t start = 1;
  CAtomString leading;
  CAtomString trailing;

  void SetLeadingText(const char* text);
  void SetTrailingText(const char* text);
  void CopyFieldsFrom(const CNoteNumbering& other);
};

// One separator line above footnotes.
struct CNoteSeparator {
  CFootnoteOptions* owner = nullptr;
  uint16_t flags = 1;
  std::array<int32_t, 4> measures{0, 0, 0, 0x40000};
  CBorderSides line;

  CNoteSeparator();
  void CopyFieldsFrom(const CNoteSeparator& other);
};

class CFootnoteOptions : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 177;
  static constexpr uint32_t kTag = RecordTag("FNOp");
  // The note kinds GetNumbering answers (after masking with 0x8F).
  static constexpr uint16_t kFootnote = 1;
  static constexpr uint16_t kDivisionEndnote = 130;
  static constexpr uint16_t kGroupEndnote = 131;
  static constexpr uint16_t kDocumentEndnote = 132;

  CFootnoteOptions();
  CFootnoteOptions(CObjectStream& stream, CObjectHandle& handle);
  CFootnoteOptions(VersionCopyTag tag, CFootnoteOptions& original);
  CFootnoteOptions(const CFootnoteOptions&) = delete;
  CFootnoteOptions& operator=(const CFootnoteOptions&) = delete;
  // A counted reference to new options with the defaults.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  // New options bound to the foundry with every field of these.
  CObjRef CopyIntoDocument(CObjectOwner* foundry) const;

  // The numbering of the kind; none for other kinds.
  CNoteNumbering* GetNumbering(uint16_t kind);
  CNoteSeparator& FootnoteSeparator() { return separators_[0]; }
  CNoteSeparator& ContinuedSeparator() { return separators_[1]; }
  uint16_t GetFlags() const { return flags_; }
  void SetFlags(uint16_t flags);

  // The stored notice, or the library's text while none is stored. A text
  // equal to that default (or empty) stores none.
  std::string GetContinuedOnNotice() const;
  void SetContinuedOnNotice(const char* text);
  std::string GetContinuedFromNotice() const;
  void SetContinuedFromNotice(const char* text);
  // The notices' paragraph alignment (0, 1 or 2), kept in two bits each.
  uint16_t GetContinuedOnAlignment() const { return AlignmentAt(kContinuedOnShift); }
  void SetContinuedOnAlignment(uint16_t alignment) { SetAlignmentAt(kContinuedOnShift, alignment); }
  uint16_t GetContinuedFromAlignment() const { return AlignmentAt(kContinuedFromShift); }
  void SetContinuedFromAlignment(uint16_t alignment) { SetAlignmentAt(kContinuedFromShift, alignment); }

  // The stored body: base section, flags, four numberings, two separators,
  // two notices, u16 0.
  size_t BodySize(CObjectStream& stream) const;

 private:
  static constexpr int kContinuedOnShift = 3;
  static constexpr int kContinuedFromShift = 5;
  void Bind();
  void CopyFieldsFrom(const CFootnoteOptions& other);
  uint16_t AlignmentAt(int shift) const;
  void SetAlignmentAt(int shift, uint16_t alignment);
  void SetNotice(CAtomString& notice, uint32_t defaultText, const char* text);

  // Footnote, division endnote, group endnote, document endnote.
  std::array<CNoteNumbering, 4> numberings_;
  // Footnote, continued footnote.
  std::array<CNoteSeparator, 2> separators_;
  uint16_t flags_ = 0;
  CAtomString continuedOn_;
  CAtomString continuedFrom_;
};

}  // namespace scx

#endif
