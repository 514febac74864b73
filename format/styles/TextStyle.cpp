/*
 * Keeps the character formatting common to both kinds of style and the based-on link between
 * styles. BasedOnStyle is the gate to a usable parent; Ancestry builds on it, and the merging
 * methods and loop checks build on Ancestry. Plain getters look one level up, so FlattenInherited
 * copies the merged chain into a style. Copying into another foundry runs from GetCounterpartIn
 * through CopyInto and CopyFrom to CopyDefinition. Setters call BeforeModify ahead of the first
 * write, and a parent carries extra counts that must be added and released in equal number.
 */
#include "format/styles/TextStyle.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <unordered_set>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/styles/CharacterStyle.h"
#include "format/fonts/FontTable.h"
#include "format/styles/ParagraphStyle.h"
#include "layout/StoreTeardown.h"
#include "platform/HandleTable.h"

namespace scx {
namespace {

// The word stored after the flags, read past.
constexpr uint32_t kStoredConstant = 0x40000000;
constexpr uint16_t kPartMarker = 1;
// Streams before this carry no marker and five more references.
constexpr uint16_t kFirstFormatWithMarker = 6;
constexpr int kLegacyReferences = 5;
constexpr uint16_t kExtensionLength = 4;

// The plain getters of the character part look one level up only.
std::array<const CTextStyle*, 2> ParentThenSelf(const CTextStyle& style, bool inherit) {
  // The parent comes first, so the style's own values are applied last and win. The first entry is
  // null without inherit or without a parent of the same kind, and callers have to test for that.
  return {inherit ? style.BasedOnStyle() : nullptr, &style};
}

}  // namespace

// Reads the fields in the order Write puts them out. Once ok is false no further field is tried,
// and the verdict ends up in readFailed_, so that a derived constructor can stop before reading
// its own part from the wrong place.
CTextStyle::CTextStyle(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {
  bool ok = stream.ReadU32(fontId_) && stream.ReadU32(effectiveFontId_) && stream.ReadU16(flags_);
  uint32_t constant = 0;
  ok =
      ok && stream.ReadU32(constant) && description_.Read(stream) && language_.Read(stream) && attributes_.Read(stream);
  attributes_.ForgetFlags5to9();
  if (stream.FormatVersion() < kFirstCompactFormat) {
    ok = ok && ReadInlinePiece<CCharacterBorderPiece>(stream, border_) && ReadInlinePiece<CAmikakePiece>(stream, amikake_);
  } else {
    ok = ok && ReadPieceRefs(stream, {&border_, &amikake_});
  }
  uint16_t marker = 0;
  // The marker stays 0 for a stream without one, so the test below covers both cases: format 5 has
  // no marker and skips five references, while format 6 with marker 1 skips none.
  if (stream.FormatVersion() >= kFirstFormatWithMarker) ok = ok && stream.ReadU16(marker);
  ok = ok && stream.ReadRef(basedOn_);
  if (marker != kPartMarker) {
    bool named = false;
    for (int i = 0; i < kLegacyReferences; ++i) ok = ok && stream.SkipRef(named);
  }
  uint16_t length = 0;
  ok = ok && stream.ReadU16(length);
  // A zero length is itself the end of the blocks. Calling SkipExtensionBlocks after it would eat
  // into whatever follows this part, so that call is made only when a block was there.
  if (ok && length != 0) {
    // The first four bytes of the block are the value; a longer block is
    // stepped over, a shorter one holds no value.
    if (length >= sizeof(extension_)) {
      ok = stream.ReadU32(extension_) && stream.ReadBody().Skip(length - sizeof(extension_));
    } else {
      ok = stream.ReadBody().Skip(length);
    }
    ok = ok && stream.SkipExtensionBlocks();
  }
  readFailed_ = !ok;
}

// Makes a copy that owns no counts, which borrowed_ records for the destructor. The record token
// is not taken over: the destructor removes the token it finds, and that would cut off the
// original's while it is still in use.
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
  // Goes ahead of the early return, because the table is separate from the style's store and an
  // entry left behind would name a dead object.
  if (recordToken_) platform::HandleTable::Instance().Remove(recordToken_, platform::HandleKind::kObject);
  if (borrowed_ || StoreIsGoing(*this)) {
    border_.Forget();
    amikake_.Forget();
    basedOn_.Forget();
    return;
  }
  if (CFoundry* foundry = Foundry()) foundry->RemoveFromList(CFoundry::kTextStyleList, SelfRef());
}

// The token is made on first demand and kept, so repeated calls give the same one. Without a
// handle the answer is 0.
uint32_t CTextStyle::RecordToken() {
  if (!recordToken_ && Handle())
    recordToken_ = platform::HandleTable::Instance().Add(Handle(), platform::HandleKind::kObject);
  return recordToken_;
}

// Stricter than the table: the handle must belong to a character style. A paragraph style's token
// resolves in the table but gives null here, as 0 does.
CObjectHandle* CTextStyle::FromRecordToken(uint32_t token) {
  auto* handle = token
                     ? platform::HandleTable::Instance().ResolveAs<CObjectHandle>(token, platform::HandleKind::kObject)
                     : nullptr;
  CTextStyle* style = Of(handle);
  return style && style->IsCharacterStyle() ? handle : nullptr;
}

// Writes the same fields whatever form the caller passes, in the order the stream constructor
// reads them. Font ids go out through the font table if there is one, else as they are stored.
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
    WriteInlinePiece<CCharacterBorderPiece>(stream, border_);
    WriteInlinePiece<CAmikakePiece>(stream, amikake_);
  } else {
    WritePiece<CCharacterBorderPiece>(stream, border_);
    WritePiece<CAmikakePiece>(stream, amikake_);
  }
  stream.WriteU16(kPartMarker);
  stream.WriteRef(BasedOn());
  // One block of 4 bytes and then the end: the reader takes the value, has no remainder to skip
  // and meets the end of the blocks next.
  stream.WriteU16(kExtensionLength);
  stream.WriteU32(extension_);
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

void CTextStyle::CountReferences(CRecountWorkList& work) {
  CPropertyCarrier::CountReferences(work);
  CountPinnedReference(border_, work);
  CountPinnedReference(amikake_, work);
  if (basedOn_) {
    CObjRef view;
    view.SetBorrowed(basedOn_.Get());
    // One count for the pin plus the extra ones from AddParentCounts: for a paragraph style 1 + 14
    // = 15. This must stay in step with SetBasedOn, or a recount would arrive at a wrong number
    // for the parent.
    CountReference(view, work, 1 + ExtraParentCounts());
    view.Clear();
  }
}

// Checks the based-on link in three steps, each resting on the one before: the parent is a style
// of the same kind, the chain does not return here, and the foundry lists the parent. A failed
// step gives 1, whether repaired or not; without a parent the base's answer stands.
int CTextStyle::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int answer = CPropertyCarrier::CheckIntegrity(report, repair);
  if (!basedOn_) return answer;
  const bool fix = repair == IntegrityRepair::kRepair;
  auto note = [&](const char* what) {
    if (report) report->append(GetName()).append(": ").append(what).append("\n");
  };
  CTextStyle* parent = BasedOnStyle();
  if (!parent) {
    note("based on no style of its kind");
    // As for a loop: the counts are the file's, for an object of another
    // kind.
    if (fix) {
      BeforeModify();
      basedOn_.Forget();
    }
    return 1;
  }
  // Ancestry stops at the first repeat, so this ends even in a loop. For A based on B based on A,
  // the parent's chain is B, A and meets this style. A style that merely hangs off a loop does not
  // find itself there and is not reported by this step.
  for (const CTextStyle* at : parent->Ancestry(true)) {
    if (at != this) continue;
    note("based-on chain comes back to the style");
    // Only a damaged file makes a loop, and its counts are the file's:
    // forgotten, never released; the reference recount settles them.
    if (fix) {
      BeforeModify();
      basedOn_.Forget();
    }
    return 1;
  }
  CFoundry* foundry = Foundry();
  if (!foundry) return answer;
  for (CObjRef at = foundry->NextTextStyle(CObjRef()); !at.IsEmpty(); at = foundry->NextTextStyle(at)) {
    if (at.Handle() == basedOn_.Get()) return parent->Foundry() != foundry ? 1 : answer;
  }
  note("based on a style its foundry does not list");
  // Moves the link up one level, to the parent's own parent or to none. SetBasedOn does it, not
  // Forget, so that the counts held on the present parent are released.
  if (fix) SetBasedOn(parent->BasedOn());
  return 1;
}

// Gives null for a null handle, a handle without an object and an object of another class, so a
// caller can pass on a lookup's result and test once.
CTextStyle* CTextStyle::Of(CObjectHandle* handle) {
  // By class id: the name lookups walk whole style lists through here.
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  if (!object) return nullptr;
  uint16_t classId = object->GetClassId();
  if (classId != CParagraphStyle::kClassId && classId != CCharacterStyle::kClassId) return nullptr;
  return static_cast<CTextStyle*>(object);
}

// A null answer does not mean that basedOn_ is empty: it may name an object of another kind.
// SetBasedOn and DropParent use this to tell a parent whose counts are to be released from one
// that is merely forgotten.
CTextStyle* CTextStyle::BasedOnStyle() const {
  CTextStyle* parent = Of(basedOn_.Get());
  return parent && parent->IsCharacterStyle() == IsCharacterStyle() ? parent : nullptr;
}

// Nearest first, with the style itself at the front. The set ends the walk at the first repeat, so
// A based on B based on A gives A, B.
std::vector<const CTextStyle*> CTextStyle::Ancestry(bool inherit) const {
  std::vector<const CTextStyle*> chain{this};
  if (!inherit) return chain;
  std::unordered_set<const CTextStyle*> seen{this};
  for (const CTextStyle* at = BasedOnStyle(); at && seen.insert(at).second; at = at->BasedOnStyle())
    chain.push_back(at);
  return chain;
}

// Returns early only if all the bits are there. With flags_ at binary 0101, bits 0100 change
// nothing, while bits 0110 go on and give 0111.
void CTextStyle::SetFlags(uint16_t bits) {
  if ((flags_ & bits) == bits) return;
  BeforeModify();
  flags_ |= bits;
}

// Here one set bit among those asked for is enough to go on, so the hook runs just when flags_
// will really change.
void CTextStyle::ClearFlags(uint16_t bits) {
  if ((flags_ & bits) == 0) return;
  BeforeModify();
  flags_ &= static_cast<uint16_t>(~bits);
}

// The own id must be stored before the recompute, which reads it back through GetFontOverride.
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
  // Id 0 means no font of its own: GetFontOverride passes over it, and the ancestors' font shows.
  SetFontId(table ? table->AddFont(value) : 0);
}

// Adds to the override it is given without clearing it, so a caller that wants the chain alone
// must pass a fresh one. Without a font table it stays untouched.
void CTextStyle::GetFontOverride(CFontOverride& out, bool inherit) const {
  CFontTable* table = FontTable();
  if (!table) return;
  std::vector<const CTextStyle*> chain = Ancestry(inherit);
  // The root first: each nearer style's touched fields take the place of
  // what its parents set.
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if ((*at)->fontId_ == 0) continue;
    CFontOverride own;
    table->GetFont((*at)->fontId_, own);
    own.MergeInto(out);
  }
}

// Merges the fonts of the whole chain and has the table turn the result into an id; without a
// table the own id serves. Only this style is refreshed, so styles based on it keep their
// effective font until they are recomputed themselves.
void CTextStyle::RecomputeEffectiveFont() {
  CFontOverride value;
  GetFontOverride(value, true);
  CFontTable* table = FontTable();
  uint32_t id = table ? table->AddFont(value) : fontId_;
  if (id == effectiveFontId_) return;
  BeforeModify();
  effectiveFontId_ = id;
}

// Looks at the parent and the style, no farther, and answers 0 when neither sets a language. One
// set higher up is seen only after FlattenInherited has copied it into the parent.
void CTextStyle::GetLanguage(uint16_t& out, bool inherit) const {
  out = 0;
  if (const CTextStyle* parent = inherit ? BasedOnStyle() : nullptr) parent->language_.GetValue(out);
  language_.GetValue(out);
}

void CTextStyle::MergeLanguageInto(CTextLanguageOverride& target, bool inherit) const {
  std::vector<const CTextStyle*> chain = Ancestry(inherit);
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) (*at)->language_.MergeInto(target);
}

void CTextStyle::SetLanguage(const CTextLanguageOverride& value) {
  BeforeModify();
  // Merged, not assigned: a value that sets nothing leaves the present language in place.
  value.MergeInto(language_);
  MarkChanged(true);
}

void CTextStyle::GetTextAttributes(CTextAttributes& out, bool inherit) const {
  out.Init();
  for (const CTextStyle* at : ParentThenSelf(*this, inherit)) {
    if (at && at->attributes_.mask.setHere != 0) at->attributes_.GetValues(out);
  }
}

void CTextStyle::MergeTextAttributesInto(CTextAttributeOverride& target, bool inherit) const {
  std::vector<const CTextStyle*> chain = Ancestry(inherit);
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) (*at)->attributes_.MergeInto(target);
}

void CTextStyle::SetTextAttributes(const CTextAttributeOverride& value) {
  BeforeModify();
  value.MergeInto(attributes_);
  MarkChanged(true);
}

void CTextStyle::GetCharacterBorder(CCharacterBorder& out, bool inherit) const {
  for (const CTextStyle* at : ParentThenSelf(*this, inherit)) {
    if (CCharacterBorderPiece* piece = at ? PieceOf<CCharacterBorderPiece>(at->border_) : nullptr)
      piece->GetValue().GetValues(out);
  }
}

// Unlike GetFontOverride, this resets the target before merging, so nothing the caller put there
// survives.
void CTextStyle::MergeCharacterBorderInto(CCharacterBorderOverride& target, bool inherit) const {
  target.Reset();
  std::vector<const CTextStyle*> chain = Ancestry(inherit);
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (CCharacterBorderPiece* piece = PieceOf<CCharacterBorderPiece>((*at)->border_))
      piece->GetValue().MergeInto(target);
  }
}

void CTextStyle::SetCharacterBorder(const CCharacterBorderOverride& value) {
  MarkChanged(true);
  SetPiece<CCharacterBorderPiece>(border_, value);
}

// Defaults go in first, then the parent's amikake, then the style's own, so a field that neither
// sets ends up with its default.
void CTextStyle::GetAmikake(CAmikake& out, bool inherit) const {
  out.Init();
  for (const CTextStyle* at : ParentThenSelf(*this, inherit)) {
    if (CAmikakePiece* piece = at ? PieceOf<CAmikakePiece>(at->amikake_) : nullptr) piece->GetValue().GetValues(out);
  }
}

void CTextStyle::MergeAmikakeInto(CAmikakeOverride& target, bool inherit) const {
  target.mask.Clear();
  std::vector<const CTextStyle*> chain = Ancestry(inherit);
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (CAmikakePiece* piece = PieceOf<CAmikakePiece>((*at)->amikake_)) piece->GetValue().MergeInto(target);
  }
}

void CTextStyle::SetAmikake(const CAmikakeOverride& value) {
  MarkChanged(true);
  SetPiece<CAmikakePiece>(amikake_, value);
}

// Turns inherited settings into the style's own, so that getters looking one level up from a child
// find them here. Each value is merged from the whole chain into a fresh local before it is
// stored. The font is the exception: fontId_ goes on naming the own font, and just the effective
// id takes in the chain.
void CTextStyle::FlattenInherited() {
  RecomputeEffectiveFont();
  CTextLanguageOverride language;
  MergeLanguageInto(language, true);
  SetLanguage(language);
  CTextAttributeOverride attributes;
  MergeTextAttributesInto(attributes, true);
  SetTextAttributes(attributes);
  CCharacterBorderOverride border;
  MergeCharacterBorderInto(border, true);
  SetCharacterBorder(border);
  CAmikakeOverride amikake;
  MergeAmikakeInto(amikake, true);
  SetAmikake(amikake);
}

// A piece already held returns before the hook, so no change is recorded for it. An empty
// reference clears the holder.
void CTextStyle::HoldPiece(CPinnedObjRef& held, const CObjRef& piece) {
  if (piece.Handle() == held.Get()) return;
  BeforeModify();
  held.Assign(piece.Handle());
}

// Piece references are read against the foundry that owns the pool, which need not be the one that
// owns the style, so the stream's owner is switched for these reads. There is no early return
// between switch and restore, so a failed read also leaves the stream with its former owner.
bool CTextStyle::ReadPieceRefs(CObjectStream& stream, std::initializer_list<CPinnedObjRef*> refs) {
  CObjectOwner* saved = stream.GetStreamOwner();
  CFoundry* foundry = Foundry();
  if (CFoundry* owner = foundry ? foundry->FindPiecePoolOwner() : nullptr) stream.SetStreamOwner(owner);
  bool ok = true;
  for (CPinnedObjRef* ref : refs) ok = ok && stream.ReadRef(*ref);
  stream.SetStreamOwner(saved);
  return ok;
}

const char* CTextStyle::GetDescription() const {
  return description_.GetAtom() == kNoAtom ? nullptr : description_.GetText();
}

void CTextStyle::SetDescription(const char* text) {
  // Null is ignored and not taken as a wish to clear the description.
  if (!text) return;
  BeforeModify();
  description_.SetTextOrNone(text);
}

// Raises the object count and the handle's reference count by the same number, 14 each for a
// paragraph style, on top of what the pin in basedOn_ takes.
void CTextStyle::AddParentCounts(CObjectHandle* parent) const {
  const uint32_t n = ExtraParentCounts();
  parent->AddObjectRefs(n);
  for (uint32_t i = 0; i < n; ++i) parent->AddRef();
}

void CTextStyle::ReleaseParentCounts(CObjectHandle* parent) const {
  // As an unpin does: a count the stored count no longer covers (a damaged
  // file) counts the handle down no further.
  for (uint32_t i = ExtraParentCounts(); i > 0; --i) {
    if (parent->ReleaseObjectRef()) parent->ReleaseRef();
  }
}

// Refuses silently: an object of another kind, or a parent that descends from this style, leaves
// the link as it was. Ancestry includes its starting style, so the loop also turns down a style as
// its own parent. Null is accepted and makes the style a root.
void CTextStyle::SetBasedOn(CObjectHandle* parent) {
  if (parent == basedOn_.Get()) return;
  if (parent) {
    CTextStyle* style = Of(parent);
    if (!style || style->IsCharacterStyle() != IsCharacterStyle()) return;
    // A style never becomes its own ancestor.
    for (const CTextStyle* at : style->Ancestry(true)) {
      if (at == this) return;
    }
  }
  BeforeModify();
  // The pin keeps the old parent through the release of its extra counts.
  if (BasedOnStyle()) {
    ReleaseParentCounts(basedOn_.Get());
    basedOn_.Release();
  } else {
    // Either nothing is held, or the object is no parent of this kind and took no extra counts
    // from here. Releasing would give up counts that this style does not own.
    basedOn_.Forget();
  }
  basedOn_.Assign(parent);
  if (parent) AddParentCounts(parent);
}

// Has to be called from the derived destructor: BasedOnStyle and ExtraParentCounts rest on virtual
// functions, and once the base destructor runs, such calls no longer reach the derived class.
void CTextStyle::DropParent() {
  if (borrowed_ || StoreIsGoing(*this) || !BasedOnStyle()) {
    basedOn_.Forget();
    return;
  }
  ReleaseParentCounts(basedOn_.Get());
  basedOn_.Release();
}

bool CTextStyle::IsBasedOn(const CTextStyle& style) const {
  // From the parent: in a chain that comes back, the style is its own
  // ancestor.
  const CTextStyle* parent = BasedOnStyle();
  if (!parent) return false;
  std::vector<const CTextStyle*> chain = parent->Ancestry(true);
  return std::find(chain.begin(), chain.end(), &style) != chain.end();
}

// Null while the handle has no owner, and also for an owner that is not a foundry, so each caller
// has to test the answer.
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
  // Outside a foundry there is no list to clash with, so the name counts as free.
  return !foundry || IsNameFreeIn(*foundry, text);
}

bool CTextStyle::IsNameFreeIn(CFoundry& foundry, const char* text) {
  CObjRef found = foundry.FindTextStyle(text);
  CTextStyle* style = Of(found.Handle());
  if (style && style->HasFlag(kDeleted)) {
    // Let go before the purge, so that this reference does not keep the deleted style alive. The
    // name is then looked up again, as another style may still hold it.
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

int CTextStyle::SetNameAtomIfFree(int32_t atom) {
  // No atom means no name to set; the text lookup below needs a real one.
  if (atom == kNoAtom) return 0;
  if (!IsNameFree(GetAtomText(atom))) return 0;
  SetNameAtom(atom);
  return 1;
}

void CTextStyle::MarkChanged(bool notify) {
  CDocument* root = CDocument::FromRef(GetRootDocument());
  // Until the root document is initialised nothing is marked, so values set while a document is
  // still being built do not count as changes.
  if (!root || !root->HasFlag(CDocument::kFlagInitialised)) return;
  BeforeModify();
  if (notify) {
    SetFlags(kChanged);
    NotifyDocument();
  } else {
    // kMarked stays set, so a later change does not report to the document again.
    ClearFlags(kChanged);
  }
}

// Reported once: later changes leave the document's marks alone.
void CTextStyle::NotifyDocument() {
  if (flags_ & kMarked) return;
  SetFlags(kMarked);
  if (CDocument* document = CDocument::FromRef(GetDocument())) document->SetMarkFlagUpward(true);
}

void CTextStyle::SetExtensionValue(uint32_t value) {
  if (value == extension_) return;
  BeforeModify();
  extension_ = value;
}

namespace {

// The kind of change a division notes when a style of this kind arrives.
constexpr uint16_t kCharacterStyleChange = 512;
constexpr uint16_t kParagraphStyleChange = 1;
// A division tree read from a file may loop; the walk meets each once.
constexpr size_t kMostPropagatedDivisions = 1u << 16;

CTextStyle::ContextMaker g_contextMaker = nullptr;

}  // namespace

// Carries this style into the other divisions of the document tree. Each gets its counterpart
// updated or created, and the styles based on that counterpart then take in the inherited values.
// The own division and divisions without a foundry are passed over.
void CTextStyle::PropagateToDivisions() const {
  CDocument* own = CDocument::FromRef(GetDocument());
  if (!own) return;
  CDocument* root = own->GetRootDocument();
  if (!root) root = own;
  std::unordered_set<CDocument*> seen;
  // A division met before ends the walk. The cap is tested after the insert, so the 65536th
  // division stops it and at most 65535 are handled.
  for (CDocument* at = root->FindFirstGroupDivision();
       at && seen.insert(at).second && seen.size() < kMostPropagatedDivisions; at = at->FindNextGroupDivision()) {
    CFoundry* foundry = at->GetFoundry();
    if (at == own || !foundry) continue;
    CObjRef counterpart = GetCounterpartIn(*foundry, true);
    if (CTextStyle* style = Of(counterpart.Handle())) style->FlattenDependents();
    at->NoteChange(IsCharacterStyle() ? kCharacterStyleChange : kParagraphStyleChange, true);
  }
}

void CTextStyle::SetContextMaker(ContextMaker maker) { g_contextMaker = maker; }

// Answers null until SetContextMaker has supplied a maker, and also for a style without a handle.
CContext* CTextStyle::CreateContext() {
  CObjectHandle* handle = Handle();
  return g_contextMaker && handle ? g_contextMaker(handle) : nullptr;
}

CObjRef CTextStyle::FindSameKindIn(CFoundry& foundry, const std::string& name) const {
  return IsCharacterStyle() ? foundry.FindCharacterStyle(name.c_str()) : foundry.FindParagraphStyle(name.c_str());
}

// Matches by name and kind. With update a counterpart that exists is rewritten from this style; a
// missing one is created either way. In the style's own foundry the search can find the style
// itself, which is then returned unchanged.
CObjRef CTextStyle::GetCounterpartIn(CFoundry& foundry, bool update) const {
  CObjRef found = FindSameKindIn(foundry, GetName());
  if (CTextStyle* style = Of(found.Handle())) {
    if (update && style != this) style->CopyFrom(*this);
    return found;
  }
  return CopyToDocument(foundry);
}

// A style found by name is returned as it stands, with neither its definition nor its parent
// changed, so copying a child does not alter ancestors that the target foundry has already.
CObjRef CTextStyle::CounterpartWithParent(CFoundry& foundry, CObjectHandle* parent) const {
  CObjRef found = FindSameKindIn(foundry, GetName());
  if (Of(found.Handle())) return found;
  return CopyInto(foundry, HasName() && IsNameFreeIn(foundry, GetAtomText(NameAtom())), parent);
}

CObjRef CTextStyle::CopyToDocument(CFoundry& foundry) const {
  // The empty optional leaves CopyFrom to work out the parent. A null handle would be different:
  // it means a copy based on nothing.
  return CopyInto(foundry, HasName() && IsNameFreeIn(foundry, GetAtomText(NameAtom())), std::nullopt);
}

CObjRef CTextStyle::CopyInto(CFoundry& foundry, bool nameFree, std::optional<CObjectHandle*> parent) const {
  CObjRef made = NewOfKindIn(foundry);
  CTextStyle* style = Of(made.Handle());
  if (!style) return made;
  // Named before it is listed, the copy needs no search by name: no other
  // style has a free name, and an unnamed style's id text is its own. The
  // copy below then finds the name its own.
  if (HasName() && nameFree) style->SetNameAtom(NameAtom());
  CObjRef result;
  foundry.RegisterTextStyle(result, made, true);
  // The definition goes into the style that registration hands back, which is therefore checked
  // afresh and not assumed to be the one just made.
  CTextStyle* listed = Of(result.Handle());
  if (!listed || listed == this) return result;
  if (parent) {
    listed->CopyDefinition(*this, *parent);
  } else {
    listed->CopyFrom(*this);
  }
  return result;
}

void CTextStyle::CopyFrom(const CTextStyle& source) {
  if (&source == this) return;
  CObjRef parent;
  if (CFoundry* foundry = Foundry()) {
    // The root first: each ancestor's counterpart here is based on the one
    // before it, so that no copy walks further up.
    std::vector<const CTextStyle*> chain = source.Ancestry(true);
    // For a source based on P based on G the chain is source, P, G. The loop handles index 2 with
    // no parent, then index 1 with G's counterpart, and stops before index 0, which CopyDefinition
    // takes over with P's counterpart as its parent.
    for (size_t i = chain.size(); i-- > 1;) parent = chain[i]->CounterpartWithParent(*foundry, parent.Handle());
  }
  CopyDefinition(source, parent.Handle());
}

// The parent must already be the counterpart in this style's foundry, as the link is set without a
// search. The order counts: the new parent is in place before the effective font is worked out
// along the chain.
void CTextStyle::CopyDefinition(const CTextStyle& source, CObjectHandle* parent) {
  if (&source == this) return;
  BeforeModify();
  // A font id means something only in its own foundry's table, so the old ids are cleared here and
  // a translated one is stored near the end. If either side has no table, fontId_ stays 0.
  SetFontId(0);
  SetEffectiveFontId(0);
  const bool wasMarked = HasFlag(kMarked);
  flags_ = source.flags_;
  // The source's flags may have wiped out kMarked. NotifyDocument then sets it again and reports
  // to the document; while the flag was still set it would have returned at once.
  if (wasMarked && !HasFlag(kMarked)) NotifyDocument();
  extension_ = source.extension_;
  SetBasedOn(parent);
  SetTextAttributes(source.attributes_);
  SetLanguage(source.language_);
  RehomePiece<CCharacterBorderPiece>(border_, source.border_);
  RehomePiece<CAmikakePiece>(amikake_, source.amikake_);
  // A name already in use is not taken, and the style keeps the one it has.
  SetNameAtomIfFree(source.NameAtom());
  if (const char* text = source.GetDescription()) SetDescription(text);
  CFontTable* from = source.FontTable();
  CFontTable* to = FontTable();
  if (from && to) fontId_ = CFontTable::CopyFontId(source.fontId_, *from, *to);
  // fontId_ was written directly above, without SetFontId, so the effective id has to be brought
  // up to date here.
  RecomputeEffectiveFont();
  source.CopyPropertiesTo(SelfRef());
}

}  // namespace scx
