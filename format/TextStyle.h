// The base of a document's named text styles (character and paragraph
// styles): the character formatting a style sets, its flags, its
// description and the style it is based on. Styles live in their foundry's
// text-style list, each naming the next.
#ifndef SCX_FORMAT_TEXTSTYLE_H
#define SCX_FORMAT_TEXTSTYLE_H

#include <cstdint>

#include "core/object/PropertyCarrier.h"
#include "core/strings/AtomString.h"
#include "format/FontOverride.h"
#include "format/TextAttributeOverride.h"
#include "format/TextLanguageOverride.h"

namespace scx {

class CFontTable;
class CFoundry;

class CTextStyle : public CPropertyCarrier {
 public:
  enum Flag : uint16_t {
    // Waiting to be purged from the foundry.
    kDeleted = 0x1,
    // The change has been reported to the document.
    kMarked = 0x2,
    kChanged = 0x4,
    // Not listed to the user.
    kInternal = 0x8,
  };

  CTextStyle() = default;
  // The text-style part of a record.
  CTextStyle(CObjectStream& stream, CObjectHandle& handle);
  CTextStyle(VersionCopyTag tag, CTextStyle& original);
  ~CTextStyle() override;

  // The text-style part: carrier part, font ids, flags, description,
  // language, attributes, border and shading, the based-on reference and
  // the extension value; then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  // Takes over the other style's definition (character part; a paragraph
  // style also its paragraph part).
  virtual void CopyFrom(const CTextStyle& source);
  virtual bool IsCharacterStyle() const = 0;
  // A new style of this kind in the foundry (not registered).
  virtual CObjRef NewOfKindIn(CFoundry& foundry) const = 0;

  static CTextStyle* Of(CObjectHandle* handle);
  // The next style of the list.
  CTextStyle* NextStyle() const { return Of(NextHandle()); }

  uint16_t Flags() const { return flags_; }
  bool HasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
  // Under the before-modify hook, only when the flags change.
  void SetFlags(uint16_t bits);
  void ClearFlags(uint16_t bits);
  uint32_t ExtensionValue() const { return extension_; }

  uint32_t GetFontId() const { return fontId_; }
  uint32_t GetEffectiveFontId() const { return effectiveFontId_; }
  void SetFontId(uint32_t id);
  void SetEffectiveFontId(uint32_t id);
  // Interns the value in the foundry's font table and takes its id.
  void SetFont(const CFontOverride& value);
  // The font in effect: the based-on chain's fonts, the root first, then
  // this style's own.
  void GetFontOverride(CFontOverride& out, bool inherit) const;
  void RecomputeEffectiveFont();

  const char* GetDescription() const;
  // A null text leaves the description as it is.
  void SetDescription(const char* text);

  CObjectHandle* BasedOn() const { return basedOn_.Get(); }
  CTextStyle* BasedOnStyle() const { return Of(basedOn_.Get()); }
  void SetBasedOn(CObjectHandle* parent);
  bool IsBasedOn(const CTextStyle& style) const;

  // The foundry whose list this style is in (the owner of its handle).
  CFoundry* Foundry() const;
  CFontTable* FontTable() const;
  // True when the foundry has no live text style of that name.
  bool IsNameFree(const char* text) const;
  static bool IsNameFreeIn(CFoundry& foundry, const char* text);
  // 1 when the name was free and set (without entering it in the name
  // table); else 0.
  int SetNameIfFree(const char* text);
  int SetNameAtomIfFree(int32_t atom);

  // With notify: changed and reported to the document; without: the
  // changed flag cleared. Nothing before the root document is initialised.
  void MarkChanged(bool notify);
  void NotifyDocument();

  // The style of the same name in another foundry, made as a copy when
  // there is none; with update an existing one takes this definition.
  CObjRef GetCounterpartIn(CFoundry& foundry, bool update) const;
  // Always a new copy, registered in the foundry.
  CObjRef CopyToDocument(CFoundry& foundry) const;

  CTextLanguageOverride& Language() { return language_; }
  CTextAttributeOverride& TextAttributes() { return attributes_; }

 protected:
  // False when the text-style part of the record could not be read: the
  // kind's own part is then not read.
  bool PartReadOk() const { return !readFailed_; }
  // A version copy lends its references from the original.
  bool IsBorrowedCopy() const { return borrowed_; }

 private:
  // A new copy of this style in the foundry, listed at the front.
  CObjRef CopyInto(CFoundry& foundry, bool nameFree) const;

  uint32_t fontId_ = 0;
  uint32_t effectiveFontId_ = 0;
  uint16_t flags_ = 0;
  uint32_t extension_ = 0;
  CAtomString description_;
  CTextLanguageOverride language_;
  CTextAttributeOverride attributes_;
  // Shared pieces of the document's pool; none until the pool keeps them.
  CPinnedObjRef border_;
  CPinnedObjRef amikake_;
  CPinnedObjRef basedOn_;
  bool borrowed_ = false;
  bool readFailed_ = false;
};

}  // namespace scx

#endif
