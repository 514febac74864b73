// The base of a document's named text styles (character and paragraph
// styles): the character formatting a style sets, its flags, its
// description and the style it is based on. Styles live in their foundry's
// text-style list, each naming the next.
#ifndef SCX_FORMAT_TEXTSTYLE_H
#define SCX_FORMAT_TEXTSTYLE_H

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/object/PropertyCarrier.h"
#include "core/strings/AtomString.h"
#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/overrides/FontOverride.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"

namespace scx {

class CContext;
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
  // A parent missing from the foundry is bypassed (re-based on its own
  // parent), and a chain that comes back to this style is cut here, with
  // repair. 1 when a fault was found.
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;

  // Takes over the other style's definition (character part; a paragraph
  // style also the paragraph part of a paragraph style). The source's
  // ancestors get their counterparts here first, the root down.
  void CopyFrom(const CTextStyle& source);
  virtual bool IsCharacterStyle() const = 0;
  // The counts a based-on link holds on its parent beyond the reference's
  // own.
  virtual uint32_t ExtraParentCounts() const = 0;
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
  // Under the before-modify hook, only when the value changes.
  void SetExtensionValue(uint32_t value);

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

  // The character part. A plain getter lays the style's own set fields over
  // its parent's own (one level); a merge walks the whole chain, the root
  // first, copying every touched field into the target.
  void GetLanguage(uint16_t& out, bool inherit) const;
  void MergeLanguageInto(CTextLanguageOverride& target, bool inherit) const;
  void SetLanguage(const CTextLanguageOverride& value);
  void GetTextAttributes(CTextAttributes& out, bool inherit) const;
  void MergeTextAttributesInto(CTextAttributeOverride& target, bool inherit) const;
  void SetTextAttributes(const CTextAttributeOverride& value);
  // Starts from what the caller put in out.
  void GetCharacterBorder(CCharacterBorder& out, bool inherit) const;
  void MergeCharacterBorderInto(CCharacterBorderOverride& target, bool inherit) const;
  // The pool's piece of the value; a value that sets nothing clears it.
  void SetCharacterBorder(const CCharacterBorderOverride& value);
  void GetAmikake(CAmikake& out, bool inherit) const;
  void MergeAmikakeInto(CAmikakeOverride& target, bool inherit) const;
  void SetAmikake(const CAmikakeOverride& value);
  CObjectHandle* CharacterBorderPiece() const { return border_.Get(); }
  CObjectHandle* AmikakePiece() const { return amikake_.Get(); }

  // The style's own overrides then hold, for every field its chain
  // touches, the nearest style's setting (the font too).
  void FlattenInherited();
  virtual void FlattenDependents() = 0;

  const char* GetDescription() const;
  // A null text leaves the description as it is.
  void SetDescription(const char* text);

  CObjectHandle* BasedOn() const { return BasedOnStyle() ? basedOn_.Get() : nullptr; }
  // The parent when it is a style of this style's kind; a reference read
  // from a file that names anything else is none.
  CTextStyle* BasedOnStyle() const;
  // Changes nothing for a parent of the other kind or one whose chain
  // holds this style.
  void SetBasedOn(CObjectHandle* parent);
  bool IsBasedOn(const CTextStyle& style) const;
  // This style (first) and, with inherit, its ancestors, each once: a chain
  // read from a file may come back on itself, and ends there.
  std::vector<const CTextStyle*> Ancestry(bool inherit) const;

  // The foundry whose list this style is in (the owner of its handle).
  CFoundry* Foundry() const;
  CFontTable* FontTable() const;
  // True when the foundry has no live text style of that name.
  bool IsNameFree(const char* text) const;
  static bool IsNameFreeIn(CFoundry& foundry, const char* text);
  // 1 when the name was free and set (without entering it in the name
  // table); else 0.
  int SetNameIfFree(const char* text);
  // The word a text record's character-style entry holds: made on first
  // use and given back with the style, so that a record naming a style
  // that is gone reads as none.
  uint32_t RecordToken();
  // The character style a record's word names, or none.
  static CObjectHandle* FromRecordToken(uint32_t token);
  int SetNameAtomIfFree(int32_t atom);

  // With notify: changed and reported to the document; without: the
  // changed flag cleared. Nothing before the root document is initialised.
  void MarkChanged(bool notify);
  void NotifyDocument();
  // Every other division of the root document takes this definition into
  // its counterpart, which then flattens its dependents.
  void PropagateToDivisions() const;

  // The style's API object. The API layer installs the maker; without one
  // a style has none.
  using ContextMaker = CContext* (*)(CObjectHandle* style);
  static void SetContextMaker(ContextMaker maker);
  CContext* CreateContext();

  // The style of the same name and kind in another foundry, made as a copy
  // when there is none (unnamed when a style of the other kind has the
  // name); with update an existing one takes this definition.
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
  // The definition of the source with the given parent (a style of this
  // foundry); a paragraph style adds its paragraph part.
  virtual void CopyDefinition(const CTextStyle& source, CObjectHandle* parent);
  // The piece a reference holds when it is one of P; a reference read
  // from a file that names anything else is none.
  template <class P>
  static P* PieceOf(const CPinnedObjRef& held) {
    return P::Of(held.Get());
  }
  // Holds the pool's piece of the value, replacing the held one (after the
  // before-modify hook) only when the pool gives another.
  template <class P>
  void SetPiece(CPinnedObjRef& held, const typename P::Value& value) {
    if (CPiecePool* pool = GetPiecePool()) HoldPiece(held, pool->FindOrCreatePiece<P>(value));
  }
  // The pool's piece of the held piece's value; the pool's own as it is.
  template <class P>
  void RehomePiece(CPinnedObjRef& held, const CPinnedObjRef& source) {
    CPiecePool* pool = GetPiecePool();
    if (!pool) return;
    HoldPiece(held, PieceOf<P>(source) ? pool->RehomePiece<P>(CObjRef(source.Get())) : CObjRef());
  }
  void HoldPiece(CPinnedObjRef& held, const CObjRef& piece);
  // Writes the reference, or none for one of another class.
  template <class P>
  static void WritePiece(CObjectStream& stream, const CPinnedObjRef& held) {
    stream.WriteRef(PieceOf<P>(held) ? held.Get() : nullptr);
  }
  // Older files keep the value inline: it becomes the pool's piece, and is
  // written from the held piece (a cleared value without one).
  template <class P>
  bool ReadInlinePiece(CObjectStream& stream, CPinnedObjRef& held) {
    typename P::Value value;
    if (!value.Read(stream)) return false;
    if (CPiecePool* pool = GetPiecePool()) held.Assign(pool->FindOrCreatePiece<P>(value).Handle());
    return true;
  }
  template <class P>
  static void WriteInlinePiece(CObjectStream& stream, const CPinnedObjRef& held) {
    if (P* piece = PieceOf<P>(held)) {
      piece->GetValue().Write(stream);
    } else {
      typename P::Value().Write(stream);
    }
  }
  // Piece references are read with the stream's owner switched to the
  // foundry that keeps the pool.
  bool ReadPieceRefs(CObjectStream& stream, std::initializer_list<CPinnedObjRef*> refs);
  // Lets the parent go with its extra counts, without the before-modify
  // hook (the style is going); during teardown only forgets it.
  void DropParent();

 private:
  // A new copy of this style in the foundry, listed at the front, based on
  // the given parent; without one, on counterparts of its ancestors.
  CObjRef CopyInto(CFoundry& foundry, bool nameFree, std::optional<CObjectHandle*> parent) const;
  // The listed style of this name and kind in the foundry, else none.
  CObjRef FindSameKindIn(CFoundry& foundry, const std::string& name) const;
  // The counterpart with no copy of an existing one; a new one is based on
  // parent.
  CObjRef CounterpartWithParent(CFoundry& foundry, CObjectHandle* parent) const;
  void AddParentCounts(CObjectHandle* parent) const;
  void ReleaseParentCounts(CObjectHandle* parent) const;

  uint32_t fontId_ = 0;
  uint32_t effectiveFontId_ = 0;
  uint16_t flags_ = 0;
  uint32_t extension_ = 0;
  CAtomString description_;
  CTextLanguageOverride language_;
  CTextAttributeOverride attributes_;
  // Shared pieces of the document's pool; none when the style sets nothing.
  CPinnedObjRef border_;
  CPinnedObjRef amikake_;
  CPinnedObjRef basedOn_;
  bool borrowed_ = false;
  bool readFailed_ = false;
  uint32_t recordToken_ = 0;
};

}  // namespace scx

#endif
