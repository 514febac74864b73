/*
 * Keeps a named text style's own settings, its place in a based-on chain and the font that results
 * from the chain. The own font is an id in the foundry's font table; setting it recomputes the
 * effective id by laying the chain's fonts over each other from the root down. Copying to another
 * foundry makes and lists the new style first, then CopyFrom finds or copies its parent there, so
 * missing parents are copied along with it. The foundry and its font table are reached through the
 * owner of the style's handle, and may be absent.
 */
#include "format/TextStyle.h"

#include <string>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/AmikakeOverride.h"
#include "format/CharacterBorderOverride.h"
#include "format/CharacterStyle.h"
#include "format/FontTable.h"
#include "format/ParagraphStyle.h"
#include "layout/StoreTeardown.h"

namespace scx {
namespace {

// The word stored after the flags, read past.
constexpr uint32_t kStoredConstant = 0x40000000;
constexpr uint16_t kPartMarker = 1;
// Streams before this carry no marker and five more references.
constexpr uint16_t kFirstFormatWithMarker = 6;
constexpr int kLegacyReferences = 5;
constexpr uint16_t kExtensionLength = 4;
// Walks up a based-on chain read from a file stop after this many.
constexpr int kMaxChain = 1024;

}  // namespace

CTextStyle::CTextStyle(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {
  bool ok = stream.ReadU32(fontId_) && stream.ReadU32(effectiveFontId_) && stream.ReadU16(flags_);
  uint32_t constant = 0;
  ok =
      ok && stream.ReadU32(constant) && description_.Read(stream) && language_.Read(stream) && attributes_.Read(stream);
  attributes_.ForgetFlags5to9();
  if (stream.FormatVersion() < kFirstCompactFormat) {
    // The inline border and shading values of older files; no piece is
    // kept for them yet.
    CCharacterBorderOverride border;
    CAmikakeOverride amikake;
    ok = ok && border.Read(stream) && amikake.Read(stream);
  } else {
    ok = ok && stream.ReadRef(border_) && stream.ReadRef(amikake_);
  }
  uint16_t marker = 0;
  if (stream.FormatVersion() >= kFirstFormatWithMarker) ok = ok && stream.ReadU16(marker);
  ok = ok && stream.ReadRef(basedOn_);
  // Older streams leave marker at 0 and so also come through here; the references are stepped over
  // because the extension length follows them.
  if (marker != kPartMarker) {
    bool named = false;
    for (int i = 0; i < kLegacyReferences; ++i) ok = ok && stream.SkipRef(named);
  }
  uint16_t length = 0;
  ok = ok && stream.ReadU16(length);
  if (ok && length != 0) {
    // The first four bytes of the block are the value; a longer block is
    // stepped over, a shorter one holds no value.
    if (length >= sizeof(extension_)) {
      // A length of 10 reads 4 bytes and skips 6; a length of 2 skips both and leaves extension_
      // at 0.
      ok = stream.ReadU32(extension_) && stream.ReadBody().Skip(length - sizeof(extension_));
    } else {
      ok = stream.ReadBody().Skip(length);
    }
    ok = ok && stream.SkipExtensionBlocks();
  }
  readFailed_ = !ok;
}

CTextStyle::CTextStyle(VersionCopyTag tag, CTextStyle& original)
    : CPropertyCarrier(tag, original),
      fontId_(original.fontId_),
      effectiveFontId_(original.effectiveFontId_),
      flags_(original.flags_),
      extension_(original.extension_),
      description_(original.description_),
      language_(original.language_),
      attributes_(original.attributes_),
      borrowed_(true) {
  border_.SetStored(original.border_.Get());
  amikake_.SetStored(original.amikake_.Get());
  basedOn_.SetStored(original.basedOn_.Get());
}

CTextStyle::~CTextStyle() {
  // A version copy's references belong to the original, so they are forgotten before the members
  // are destroyed. The early return also keeps the copy from taking anything out of the foundry's
  // list.
  if (borrowed_ || StoreIsGoing(*this)) {
    border_.Forget();
    amikake_.Forget();
    basedOn_.Forget();
    return;
  }
  if (CFoundry* foundry = Foundry()) foundry->RemoveFromList(CFoundry::kTextStyleList, SelfRef());
}

uint16_t CTextStyle::Write(CObjectStream& stream, WriteForm) {
  CPropertyCarrier::Write(stream, WriteForm::kFields);
  if (CFontTable* table = FontTable()) {
    table->WriteFontId(fontId_, stream);
    table->WriteFontId(effectiveFontId_, stream);
  } else {
    stream.WriteU32(fontId_);
    stream.WriteU32(effectiveFontId_);
  }
  stream.WriteU16(flags_);
  stream.WriteU32(kStoredConstant);
  description_.Write(stream);
  language_.Write(stream);
  attributes_.Write(stream);
  if (stream.FormatVersion() < kFirstCompactFormat) {
    // Default values keep the older layout in step with the reader; border_ and amikake_ are not
    // stored there.
    CCharacterBorderOverride().Write(stream);
    CAmikakeOverride().Write(stream);
  } else {
    stream.WriteRef(border_);
    stream.WriteRef(amikake_);
  }
  stream.WriteU16(kPartMarker);
  stream.WriteRef(basedOn_);
  // The reader skips extension blocks only when this length is not 0, so the end mark below
  // belongs with it.
  stream.WriteU16(kExtensionLength);
  stream.WriteU32(extension_);
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

void CTextStyle::CountReferences(CRecountWorkList& work) {
  CPropertyCarrier::CountReferences(work);
  CountPinnedReference(border_, work);
  CountPinnedReference(amikake_, work);
  CountPinnedReference(basedOn_, work);
}

CTextStyle* CTextStyle::Of(CObjectHandle* handle) {
  // By class id: the name lookups walk whole style lists through here.
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  if (!object) return nullptr;
  // The static_cast relies on both ids belonging to classes derived from CTextStyle. A further
  // kind of style needs its id here, or lookups and based-on walks take it for null.
  uint16_t classId = object->GetClassId();
  if (classId != CParagraphStyle::kClassId && classId != CCharacterStyle::kClassId) return nullptr;
  return static_cast<CTextStyle*>(object);
}

void CTextStyle::SetFlags(uint16_t bits) {
  if ((flags_ & bits) == bits) return;
  BeforeModify();
  flags_ |= bits;
}

void CTextStyle::ClearFlags(uint16_t bits) {
  if ((flags_ & bits) == 0) return;
  BeforeModify();
  flags_ &= static_cast<uint16_t>(~bits);
}

void CTextStyle::SetFontId(uint32_t id) {
  BeforeModify();
  fontId_ = id;
  RecomputeEffectiveFont();
  MarkChanged(true);
}

void CTextStyle::SetEffectiveFontId(uint32_t id) {
  BeforeModify();
  effectiveFontId_ = id;
  MarkChanged(true);
}

void CTextStyle::SetFont(const CFontOverride& value) {
  CFontTable* table = FontTable();
  SetFontId(table ? table->AddFont(value) : 0);
}

void CTextStyle::GetFontOverride(CFontOverride& out, bool inherit) const {
  // For C based on B based on A the list is C, B, A and is applied from its end, so C is laid on
  // last. The limit also ends a chain that loops. The ids are looked up in this style's table, so
  // the parents must be of the same foundry.
  const CTextStyle* chain[kMaxChain];
  int depth = 0;
  for (const CTextStyle* at = this; at && depth < kMaxChain; at = inherit ? at->BasedOnStyle() : nullptr)
    chain[depth++] = at;
  CFontTable* table = FontTable();
  // The root first: a nearer style's own font takes the place of what its
  // parents set.
  for (int i = depth; i-- > 0;) {
    if (chain[i]->fontId_ != 0 && table) table->GetFont(chain[i]->fontId_, out);
  }
}

// Without a font table the own id stands in. Only this style is updated; styles based on it need
// their own call.
void CTextStyle::RecomputeEffectiveFont() {
  CFontOverride value;
  GetFontOverride(value, true);
  CFontTable* table = FontTable();
  uint32_t id = table ? table->AddFont(value) : fontId_;
  if (id == effectiveFontId_) return;
  BeforeModify();
  effectiveFontId_ = id;
}

const char* CTextStyle::GetDescription() const {
  return description_.GetAtom() == kNoAtom ? nullptr : description_.GetText();
}

void CTextStyle::SetDescription(const char* text) {
  if (!text) return;
  BeforeModify();
  description_.SetTextOrNone(text);
}

// The search starts at the parent itself, so a style cannot be based on itself either. A refused
// parent leaves the old one in place, and the effective font is not recomputed here.
void CTextStyle::SetBasedOn(CObjectHandle* parent) {
  if (parent == basedOn_.Get()) return;
  // A style never becomes its own ancestor.
  for (CTextStyle* at = Of(parent); at; at = at->BasedOnStyle()) {
    if (at == this) return;
  }
  BeforeModify();
  basedOn_.Assign(parent);
}

bool CTextStyle::IsBasedOn(const CTextStyle& style) const {
  int depth = 0;
  for (const CTextStyle* at = BasedOnStyle(); at && depth < kMaxChain; at = at->BasedOnStyle(), ++depth) {
    if (at == &style) return true;
  }
  return false;
}

CFoundry* CTextStyle::Foundry() const {
  CObjectHandle* handle = Handle();
  return handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
}

CFontTable* CTextStyle::FontTable() const {
  CFoundry* foundry = Foundry();
  return foundry ? foundry->FontTable() : nullptr;
}

bool CTextStyle::IsNameFree(const char* text) const {
  CFoundry* foundry = Foundry();
  return !foundry || IsNameFreeIn(*foundry, text);
}

bool CTextStyle::IsNameFreeIn(CFoundry& foundry, const char* text) {
  CObjRef found = foundry.FindTextStyle(text);
  CTextStyle* style = Of(found.Handle());
  if (style && style->HasFlag(kDeleted)) {
    // The found reference is let go before the purge so that it does not hold on to the deleted
    // style. The second search decides, since the name may still be in use.
    found.Release();
    foundry.PurgeDeletedTextStyles();
    found = foundry.FindTextStyle(text);
  }
  return found.IsEmpty();
}

int CTextStyle::SetNameIfFree(const char* text) {
  // A copy: the lookup may intern atoms and move an atom's text.
  const std::string name = text ? text : "";
  if (!IsNameFree(name.c_str())) return 0;
  SetName(name.c_str());
  return 1;
}

// A listed style's own name counts as taken, because the search finds the style itself; the answer
// is then 0 and the name stays.
int CTextStyle::SetNameAtomIfFree(int32_t atom) {
  if (atom == kNoAtom) return 0;
  if (!IsNameFree(GetAtomText(atom))) return 0;
  SetNameAtom(atom);
  return 1;
}

void CTextStyle::MarkChanged(bool notify) {
  CDocument* root = CDocument::FromRef(GetRootDocument());
  if (!root || !root->HasFlag(CDocument::kFlagInitialised)) return;
  if (notify) {
    SetFlags(kChanged);
    NotifyDocument();
  } else {
    // Only kChanged is cleared; kMarked stays as it was.
    ClearFlags(kChanged);
  }
}

void CTextStyle::NotifyDocument() { SetFlags(kMarked); }

CObjRef CTextStyle::GetCounterpartIn(CFoundry& foundry, bool update) const {
  std::string name = GetName();
  CObjRef found = foundry.FindTextStyle(name.c_str());
  if (CTextStyle* style = Of(found.Handle())) {
    if (update && style != this) style->CopyFrom(*this);
    return found;
  }
  // Nothing of the name there: it is free.
  return CopyInto(foundry, true);
}

CObjRef CTextStyle::CopyToDocument(CFoundry& foundry) const {
  return CopyInto(foundry, HasName() && IsNameFreeIn(foundry, GetAtomText(NameAtom())));
}

CObjRef CTextStyle::CopyInto(CFoundry& foundry, bool nameFree) const {
  CObjRef made = NewOfKindIn(foundry);
  CTextStyle* style = Of(made.Handle());
  if (!style) return made;
  // Named before it is listed, the copy needs no search by name: no other
  // style has a free name, and an unnamed style's id text is its own. The
  // copy below then finds the name its own.
  if (HasName() && nameFree) style->SetNameAtom(NameAtom());
  CObjRef result;
  // Listed before its contents are copied, so that a search by name while the parents are being
  // copied finds this style rather than making another.
  foundry.RegisterTextStyle(result, made, true);
  if (CTextStyle* listed = Of(result.Handle()); listed && listed != this) listed->CopyFrom(*this);
  return result;
}

void CTextStyle::CopyFrom(const CTextStyle& source) {
  if (&source == this) return;
  BeforeModify();
  SetFontId(0);
  SetEffectiveFontId(0);
  // Read after the font setters, which may themselves mark the style. The source's flags then
  // replace this style's, and a mark lost that way is set again.
  const bool wasMarked = HasFlag(kMarked);
  flags_ = source.flags_;
  if (wasMarked && !HasFlag(kMarked)) NotifyDocument();
  extension_ = source.extension_;
  CFoundry* foundry = Foundry();
  CTextStyle* parent = source.BasedOnStyle();
  if (parent && foundry) {
    // Without update, a parent already in this foundry is used as it stands; a missing one is
    // copied, and its own parents by the same path.
    CObjRef counterpart = parent->GetCounterpartIn(*foundry, false);
    SetBasedOn(counterpart.Handle());
  } else {
    SetBasedOn(nullptr);
  }
  source.attributes_.MergeInto(attributes_);
  source.language_.MergeInto(language_);
  SetNameAtomIfFree(source.NameAtom());
  if (const char* text = source.GetDescription()) SetDescription(text);
  CFontTable* from = source.FontTable();
  CFontTable* to = FontTable();
  // A font id has meaning only in its own table, so it is translated; if either table is missing,
  // the id stays at the 0 set above. The recompute must come after this and after SetBasedOn,
  // since it uses both.
  if (from && to) fontId_ = CFontTable::CopyFontId(source.fontId_, *from, *to);
  RecomputeEffectiveFont();
  source.CopyPropertiesTo(SelfRef());
}

}  // namespace scx
