// The foundry's registry of text styles and its two default text styles.
#include <string>
#include <vector>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectId.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/styles/CharacterStyle.h"
#include "format/fonts/FontTable.h"
#include "format/styles/ParagraphStyle.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// The note styles' alignment kind.
constexpr uint8_t kCentredAlignment = 2;
// The attribute the click-here style turns on (bit 1).
constexpr uint32_t kClickHereAttribute = 0x2;

// The note number element's values, and the footnote's first-line indent
// (7.2 points) and the attributes of its number.
constexpr uint16_t kNoteNumber[4] = {1, 0, 1, 0};
// Sizes here are fixed-point with 16 fraction bits: 7.2 * 65536 = 471859, which is 0x73333.
constexpr int32_t kFootnoteIndent = 0x73333;
constexpr uint32_t kNoteNumberRaised = 0x100;
constexpr uint32_t kNoteNumberLowered = 0x200;
// Ruby text: half the base size, 4 points below 8; three spacing parts of
// kind 3.
constexpr int32_t kRubyThreshold = 0x80000;
// 4 points, exactly half of the threshold's 8, so the size does not jump where the floor takes
// over.
constexpr int32_t kRubyFloor = 0x40000;
constexpr int kRubySpacingParts = 3;
constexpr uint16_t kRubySpacingKind = 3;
constexpr uint16_t kSpacingKindBit = 0x1;

// Style lists read from a file may loop: walks stop after this many.
constexpr size_t kMaxStyles = size_t{1} << 20;

// Null when the reference is unset or its object is not a holder, which callers treat as an absent
// list or default.
CRefHolder* HolderOf(const CPinnedObjRef& ref) {
  return ref.Get() ? dynamic_cast<CRefHolder*>(ref.Get()->GetObject()) : nullptr;
}

CTextStyle* StyleOf(const CObjRef& ref) { return CTextStyle::Of(ref.Handle()); }

// The style's name as a text, or the text form of its id when unnamed.
bool NameMatches(CTextStyle& style, const char* name, int32_t& atom) {
  // Text starting with the id mark can match unnamed styles alone; a style that has a name is
  // compared by atom.
  if (name[0] == kObjectIdTextMark) return !style.HasName() && style.GetName() == name;
  return NameAtomIs(style.NameAtom(), name, atom);
}

// Steps at least once before testing, so current itself is not returned unless the links loop back
// to it. An empty current starts from the first style going forward and from the last going
// backward. At the end of the list the empty reference that stopped the walk is returned; reaching
// the step limit gives an empty one too.
template <typename Kind>
CObjRef WalkKind(CFoundry& foundry, const CObjRef& current, bool forward, Kind&& kind) {
  CObjRef at = current;
  for (size_t steps = 0; steps < kMaxStyles; ++steps) {
    at = forward ? foundry.NextTextStyle(at) : foundry.PreviousTextStyle(at);
    CTextStyle* style = StyleOf(at);
    if (!style || kind(*style)) return at;
  }
  return CObjRef();
}

}  // namespace

// Makes the style but leaves listing it under its name to the caller, which passes it to
// RegisterTextStyle once it is filled in. withFont asks for the application's default font.
CObjRef CFoundry::NewParagraphStyle(bool withFont) {
  CObjRef made = CParagraphStyle::Create();
  auto* style = static_cast<CParagraphStyle*>(StyleOf(made));
  if (!style) return CObjRef();
  style->Register(this);
  ApplyDefaultFont(*style, withFont);
  return made;
}

// Gets an owner but no font, so nothing about the font is fixed until the caller sets it.
CObjRef CFoundry::NewCharacterStyle() {
  CObjRef made = CCharacterStyle::Create();
  CTextStyle* style = StyleOf(made);
  if (!style) return CObjRef();
  made.Handle()->SetOwner(this);
  ApplyDefaultFont(*style, false);
  return made;
}

// The document is notified even when no font is wanted. The style stores just the id the font
// table gives back, so without a table no font can be set.
void CFoundry::ApplyDefaultFont(CTextStyle& style, bool withFont) {
  style.NotifyDocument();
  if (!withFont || !fontTable_) return;
  CFontOverride font;
  CAppDefaults* defaults = CAppDefaults::Current();
  font.SetFaceName(defaults ? defaults->GetDefaultFontName() : nullptr);
  font.SetSize(CAppDefaults::kDefaultSize);
  font.SetFirstColor(CColor(0, 0, 0, CColor::kExplicit));
  style.SetFontId(fontTable_->AddFont(font));
}

// Puts a style in the list and reports through result which style now stands for it. With
// searchFirst false a named style is first looked up by name; with true the lookup is skipped and
// the style is linked directly. Callers must go on with result, since it may be an older style and
// not the one passed in.
void CFoundry::RegisterTextStyle(CObjRef& result, const CObjRef& styleRef, bool searchFirst) {
  result = styleRef;
  CTextStyle* style = StyleOf(styleRef);
  if (!style) return;
  // An unnamed style's id text names only itself: nothing to search.
  if (!searchFirst && style->HasName()) {
    std::string name = style->GetName();
    CObjRef existing = FindTextStyle(name.c_str());
    CTextStyle* found = StyleOf(existing);
    // The lookup came back to this very style, so linking it again would put it in the list twice.
    if (found == style) return;
    if (found) {
      // The older style takes over the new contents, except when it is marked and the new one is
      // not: then it stays as it is. Either way the older object survives, so references to it
      // remain valid.
      if (!found->HasFlag(CTextStyle::kMarked) || style->HasFlag(CTextStyle::kMarked)) found->CopyFrom(*style);
      result = existing;
      return;
    }
  }
  if (HolderOf(textStyleList_)) CListHolder::AddItem(CObjRef(textStyleList_.Get()), style);
}

void CFoundry::RemoveTextStyle(const CObjRef& styleRef) {
  CTextStyle* style = StyleOf(styleRef);
  if (!style) return;
  // The caller's reference keeps the style alive through the unlinking.
  CObjRef keep = styleRef;
  // A default holder that still held the removed style would go on handing it out. Once emptied,
  // the matching getter makes a new default on its next call.
  for (int which : {kDefaultParagraphStyle, kDefaultClickHereStyle}) {
    if (CRefHolder* holder = HolderOf(defaultHolders_[which]); holder && holder->Held() == styleRef.Handle())
      holder->SetHeld(nullptr);
  }
  if (textStyleList_.Get()) CListHolder::RemoveItem(CObjRef(textStyleList_.Get()), style);
  RemoveFromList(kTextStyleList, styleRef);
}

// Looks at the default paragraph style first, then along the list, and returns the first match of
// either kind. The default is made if it does not exist yet, even when the name is null or empty
// and the answer is an empty reference.
CObjRef CFoundry::FindTextStyle(const char* name) {
  // A copy: making the default style interns atoms, which may move the
  // text of an atom the caller passed.
  const std::string copy = name ? name : "";
  const char* text = copy.c_str();
  CObjRef def = GetDefaultParagraphStyle();
  if (CTextStyle* style = StyleOf(def); style && style->GetName() == text) return def;
  if (!text[0]) return CObjRef();
  // The lookup adds no atom; a style not yet loaded brings its name's.
  int32_t atom = kNoAtom;
  CRefHolder* list = HolderOf(textStyleList_);
  CObjectHandle* at = list ? list->Held() : nullptr;
  for (size_t steps = 0; at && steps < kMaxStyles; ++steps) {
    CTextStyle* style = CTextStyle::Of(at);
    if (!style) break;
    if (NameMatches(*style, text, atom)) return CObjRef(at);
    at = style->NextHandle();
  }
  return CObjRef();
}

// Both kinds share one list, and the lookup stops at the first match. If that one is a paragraph
// style the answer is empty; later entries are not tried.
CObjRef CFoundry::FindCharacterStyle(const char* name) {
  CObjRef found = FindTextStyle(name);
  CTextStyle* style = StyleOf(found);
  return style && style->IsCharacterStyle() ? found : CObjRef();
}

CObjRef CFoundry::FindParagraphStyle(const char* name) {
  CObjRef found = FindTextStyle(name);
  CTextStyle* style = StyleOf(found);
  return style && !style->IsCharacterStyle() ? found : CObjRef();
}

// Returns a style of the wanted kind, making one when needed; created tells which happened. An
// empty result with created false means that the name is held by a deleted style of the other kind
// that is still in use.
CObjRef CFoundry::GetOrCreateTextStyle(const char* name, bool paragraph, bool& created) {
  created = false;
  if (name && name[0]) {
    CObjRef found = FindTextStyle(name);
    CTextStyle* style = StyleOf(found);
    // The two flags have opposite senses, so unequal means the right kind: paragraph true with
    // IsCharacterStyle false, or the reverse. This comes before the deleted test, so a style of
    // the right kind is returned even when it is marked as deleted.
    if (style && style->IsCharacterStyle() != paragraph) return found;
    if (style && style->HasFlag(CTextStyle::kDeleted)) {
      // The purge takes styles with a single use left. This reference would count as a second one
      // and keep the style in the list.
      found.Release();
      PurgeDeletedTextStyles();
      if (!FindTextStyle(name).IsEmpty()) return CObjRef();
    }
  }
  created = true;
  CObjRef made = paragraph ? NewParagraphStyle(false) : NewCharacterStyle();
  CObjRef result;
  // Listed before the name is given below, so an unnamed new style goes straight into the list and
  // is not merged into one that already has the name.
  RegisterTextStyle(result, made, false);
  if (CTextStyle* style = StyleOf(result); style && name && name[0]) style->SetNameIfFree(name);
  return result;
}

// Sets the flag and leaves the style in the list, where lookups still find it;
// PurgeDeletedTextStyles does the unlinking.
void CFoundry::MarkTextStyle(const CObjRef& styleRef) {
  if (CTextStyle* style = StyleOf(styleRef)) style->SetFlags(CTextStyle::kDeleted);
}

// Collects first and removes afterwards, because unlinking a style during the walk would disturb
// the link the walk follows next. The references in gone also keep the styles alive until the
// removal is over.
void CFoundry::PurgeDeletedTextStyles() {
  std::vector<CObjRef> gone;
  CRefHolder* list = HolderOf(textStyleList_);
  CObjectHandle* at = list ? list->Held() : nullptr;
  for (size_t steps = 0; at && steps < kMaxStyles; ++steps) {
    CTextStyle* style = CTextStyle::Of(at);
    if (!style) break;
    // One use: the list's (the previous style's link or the holder's).
    if (style->HasFlag(CTextStyle::kDeleted) && at->RefCount() == 1) gone.emplace_back(at);
    at = style->NextHandle();
  }
  // The contents would drop their uses of these styles here; with only the
  // list's use left there are none to drop.
  for (const CObjRef& style : gone) RemoveTextStyle(style);
}

CObjRef CFoundry::NextTextStyle(const CObjRef& current) {
  // Makes the default style before the list is read, so that a walk started here includes it.
  if (OwnerTakesData()) GetDefaultParagraphStyle();
  if (current.IsEmpty()) {
    CRefHolder* list = HolderOf(textStyleList_);
    return CObjRef(list ? list->Held() : nullptr);
  }
  CTextStyle* style = StyleOf(current);
  return CObjRef(style ? style->NextHandle() : nullptr);
}

CObjRef CFoundry::PreviousTextStyle(const CObjRef& current) {
  if (OwnerTakesData()) GetDefaultParagraphStyle();
  if (current.IsEmpty()) return GetLastTextStyle();
  CTextStyle* style = StyleOf(current);
  return CObjRef(style ? style->PreviousHandle() : nullptr);
}

// The holder knows just the first style, so the last is found by walking. A looping list yields
// the style reached at the step limit, not an empty reference.
CObjRef CFoundry::GetLastTextStyle() {
  CRefHolder* list = HolderOf(textStyleList_);
  CObjectHandle* at = list ? list->Held() : nullptr;
  for (size_t steps = 0; at && steps < kMaxStyles; ++steps) {
    CTextStyle* style = CTextStyle::Of(at);
    if (!style || !style->NextHandle()) break;
    at = style->NextHandle();
  }
  return CObjRef(at);
}

CObjRef CFoundry::NextParagraphStyle(const CObjRef& current) {
  return WalkKind(*this, current, true, [](CTextStyle& s) { return !s.IsCharacterStyle(); });
}

CObjRef CFoundry::PreviousParagraphStyle(const CObjRef& current) {
  return WalkKind(*this, current, false, [](CTextStyle& s) { return !s.IsCharacterStyle(); });
}

CObjRef CFoundry::NextCharacterStyle(const CObjRef& current) {
  return WalkKind(*this, current, true, [](CTextStyle& s) { return s.IsCharacterStyle(); });
}

CObjRef CFoundry::PreviousCharacterStyle(const CObjRef& current) {
  return WalkKind(*this, current, false, [](CTextStyle& s) { return s.IsCharacterStyle(); });
}

// Made on first use and kept in its holder; later calls return the held style. Empty when the
// foundry has no such holder.
CObjRef CFoundry::GetDefaultParagraphStyle() {
  CRefHolder* holder = HolderOf(defaultHolders_[kDefaultParagraphStyle]);
  if (!holder) return CObjRef();
  if (holder->Held()) return CObjRef(holder->Held());
  CObjRef made = NewParagraphStyle(true);
  auto* style = static_cast<CParagraphStyle*>(StyleOf(made));
  if (!style) return CObjRef();
  // Held before it is named: FindTextStyle calls this method, so a lookup made while the style is
  // being set up finds it here and does not start making a second one.
  holder->SetHeld(made.Handle());
  CAppDefaults* defaults = CAppDefaults::Current();
  if (defaults) style->SetNameIfFree(defaults->GetDefaultTextName());
  CIndentOverride indent;
  indent.mask.values = indent.mask.setHere = indent.mask.touched = CIndentOverride::kFlagB;
  style->SetIndent(indent);
  if (defaults) style->SetDescription(defaults->GetDefaultTextStyleDescription());
  CObjRef result;
  // Passes true to skip the name search. The search would find this style through its holder, take
  // it for already listed and leave it out of the list.
  RegisterTextStyle(result, made, true);
  return result;
}

CObjRef CFoundry::GetDefaultClickHereStyle() {
  CRefHolder* holder = HolderOf(defaultHolders_[kDefaultClickHereStyle]);
  if (!holder) return CObjRef();
  if (CTextStyle* style = CTextStyle::Of(holder->Held())) {
    // Asking for the held style brings it back into use: a pending deletion is cancelled, so the
    // next purge leaves it alone.
    style->ClearFlags(CTextStyle::kDeleted);
    return CObjRef(holder->Held());
  }
  CObjRef made = NewCharacterStyle();
  CTextStyle* style = StyleOf(made);
  if (!style) return CObjRef();
  holder->SetHeld(made.Handle());
  CAppDefaults* defaults = CAppDefaults::Current();
  if (defaults) style->SetNameIfFree(defaults->GetClickHereName());
  CFontOverride font;
  font.SetAttribute(kClickHereAttribute, AttributeState::kOn);
  font.SetFirstColor(CColor(0, 0x8080, 0x8080, CColor::kExplicit));
  style->SetFont(font);
  style->SetFlags(CTextStyle::kInternal);
  style->MarkChanged(true);
  style->ClearFlags(CTextStyle::kDeleted);
  CObjRef result;
  // Linked without a name search, so the style returned is the one in the holder even if another
  // has the same name.
  RegisterTextStyle(result, made, true);
  return result;
}

// Builds a centred internal style in the note font, in black. Without application defaults the
// font name is null, and an empty name leaves the style unnamed.
CObjRef CFoundry::NewNoteStyle(const char* atomText, int32_t size) {
  // A copy: the name lookup may intern atoms and move the atom texts.
  const std::string name = atomText ? atomText : "";
  CObjRef made = NewParagraphStyle(false);
  auto* style = static_cast<CParagraphStyle*>(StyleOf(made));
  if (!style) return CObjRef();
  if (!name.empty()) style->SetNameIfFree(name.c_str());
  CFontOverride font;
  CAppDefaults* defaults = CAppDefaults::Current();
  font.SetFaceName(defaults ? defaults->GetNoteFontName() : nullptr);
  font.SetSize(size);
  font.SetFirstColor(CColor(0, 0, 0, CColor::kExplicit));
  style->SetFont(font);
  style->MarkChanged(false);
  CAlignmentOverride alignment;
  alignment.kind = kCentredAlignment;
  alignment.mask.values = alignment.mask.setHere = alignment.mask.touched = CAlignmentOverride::kKind;
  style->SetAlignment(alignment);
  style->SetFlags(CTextStyle::kInternal);
  style->MarkChanged(true);
  CObjRef result;
  // Searches by name, so an existing style of that name may take the new contents and be returned
  // in place of the one made here.
  RegisterTextStyle(result, made, false);
  return result;
}

CObjRef CFoundry::NewNoteInitialsStyle() {
  CAppDefaults* defaults = CAppDefaults::Current();
  return NewNoteStyle(defaults ? defaults->GetNoteInitialsName() : nullptr,
                      defaults ? defaults->GetNoteSize() : CAppDefaults::kNoteSize);
}

CObjRef CFoundry::NewNoteDateStyle() {
  CAppDefaults* defaults = CAppDefaults::Current();
  return NewNoteStyle(defaults ? defaults->GetNoteDateName() : nullptr,
                      defaults ? defaults->GetSmallSize() : CAppDefaults::kSmallSize);
}

// Returns the style already known by this name without changing it, whatever its kind. Otherwise
// it builds one based on the default paragraph style and gives it a template for the note number.
// Without a name the lookup is skipped, so each call makes a new style.
CObjRef CFoundry::GetNoteStyle(int32_t nameAtom, bool endnote) {
  // Copies of the atom texts: lookups may intern atoms and move them.
  const char* atomText = GetAtomText(nameAtom);
  const std::string name = atomText ? atomText : "";
  if (!name.empty()) {
    if (CObjRef found = FindTextStyle(name.c_str()); !found.IsEmpty()) return found;
  }
  CObjRef made = NewParagraphStyle(false);
  auto* style = static_cast<CParagraphStyle*>(StyleOf(made));
  if (!style) return CObjRef();
  if (nameAtom != kNoAtom) style->SetNameAtomIfFree(nameAtom);
  CObjRef base = GetDefaultParagraphStyle();
  style->SetBasedOn(base.Handle());
  // The number's template: a story of the style, from its start.
  CObjRef story = NewStory(made.Handle(), true);
  if (CStory* text = CStory::FromHandle(story.Handle())) {
    CTextPosition at;
    at.SetToStoryStart(*text, nullptr);
    CCharAttributeSet plain;
    // An endnote number stands in square brackets. After each of the first two inserts the
    // position moves on by one character, so the pieces follow in order: bracket, number, bracket.
    if (endnote) {
      at.InsertText(plain, "[", 1);
      at.MoveByChars(nullptr, 1, 0);
      at.InsertParaNumber(plain, kNoteNumber);
      at.MoveByChars(nullptr, 1, 0);
      at.InsertText(plain, "]", 1);
    } else {
      CIndentOverride indent;
      indent.firstOffset = kFootnoteIndent;
      indent.mask.SetBits(CIndentOverride::kFirstOffset, COverrideMask::kOn);
      // Turned off explicitly, because the default style this one is based on turns the same flag
      // on.
      indent.mask.SetBits(CIndentOverride::kFlagB, COverrideMask::kOff);
      style->SetIndent(indent);
      CFontOverride font;
      font.SetAttribute(kNoteNumberRaised, AttributeState::kOn);
      font.SetAttribute(kNoteNumberLowered, AttributeState::kOff);
      CCharAttributeSet raised;
      // The number carries its own font, so raising it does not touch the style's font. Without a
      // font table the id is 0.
      raised.fontId = fontTable_ ? fontTable_->AddFont(font) : 0;
      at.InsertParaNumber(raised, kNoteNumber);
    }
    // Handed over once the story has all its text, since the style is given the template as it
    // stands now.
    style->SetBulletCopy(*this, story);
  }
  CObjRef result;
  RegisterTextStyle(result, made, false);
  // Done on the registered style, which may be an older one that has just taken over these
  // contents.
  if (CTextStyle* listed = StyleOf(result)) listed->RecomputeEffectiveFont();
  return result;
}

CObjRef CFoundry::GetFootnoteStyle() {
  CAppDefaults* defaults = CAppDefaults::Current();
  return GetNoteStyle(defaults ? defaults->GetFootnoteStyleNameAtom() : kNoAtom, false);
}

CObjRef CFoundry::GetEndnoteStyle() {
  CAppDefaults* defaults = CAppDefaults::Current();
  return GetNoteStyle(defaults ? defaults->GetEndnoteStyleNameAtom() : kNoAtom, true);
}

// Finds the style by name or builds it from the default text style's font. With no name to look
// for, each call builds another.
CObjRef CFoundry::GetDefaultRubyTextStyle() {
  CAppDefaults* defaults = CAppDefaults::Current();
  const char* atomText = defaults ? defaults->GetDefaultRubyTextName() : nullptr;
  const std::string name = atomText ? atomText : "";
  if (!name.empty()) {
    if (CObjRef found = FindTextStyle(name.c_str()); !found.IsEmpty()) return found;
  }
  CObjRef made = NewParagraphStyle(false);
  auto* style = static_cast<CParagraphStyle*>(StyleOf(made));
  if (!style) return CObjRef();
  style->NotifyDocument();
  if (!name.empty()) style->SetNameIfFree(name.c_str());
  CIndentOverride indent;
  indent.mask.SetBits(CIndentOverride::kFlagB, COverrideMask::kOn);
  style->SetIndent(indent);
  if (defaults) style->SetDescription(defaults->GetDefaultRubyTextAuxName());
  // Half the default text's size, never below 4 points.
  CFontOverride base;
  if (CTextStyle* text = StyleOf(GetDefaultParagraphStyle()); text && fontTable_)
    fontTable_->GetFont(text->GetFontId(), base);
  CFontOverride font;
  // The face comes from the default text, so the ruby text matches it; the colour is set to black
  // regardless of the base.
  font.SetFaceName(base.FaceName().GetText());
  // For example, 12 points (0xC0000) gives 6 (0x60000), while 7 points (0x70000) is under the
  // threshold and gives 4 instead of 3.5.
  font.SetSize(base.Size() < kRubyThreshold ? kRubyFloor : base.Size() / 2);
  font.SetFirstColor(CColor(0, 0, 0, CColor::kExplicit));
  style->SetFont(font);
  style->MarkChanged(false);
  CAlignmentOverride alignment;
  alignment.kind = kCentredAlignment;
  alignment.mask.SetBits(CAlignmentOverride::kKind, COverrideMask::kOn);
  style->SetAlignment(alignment);
  CSpacingOverride spacing;
  // Just the kind is marked as set in each part; the mask bits for other spacing values are not
  // touched here.
  for (int part = 0; part < kRubySpacingParts; ++part) {
    spacing.items[part].kind = kRubySpacingKind;
    spacing.items[part].mask.SetBits(kSpacingKindBit, COverrideMask::kOn);
  }
  style->SetSpacing(spacing);
  CObjRef result;
  RegisterTextStyle(result, made, false);
  return result;
}

// Brings the source's styles into this foundry, paragraph styles first and character styles
// second. It does nothing when source is this foundry or has no text style, and in that case the
// layout styles are not copied either.
void CFoundry::CopyAllStylesFrom(CFoundry& source, bool update) {
  if (&source == this || source.NextTextStyle(CObjRef()).IsEmpty()) return;
  // From the last to the first: front insertion keeps the source's order.
  GetDefaultParagraphStyle();
  for (CObjRef at = source.PreviousParagraphStyle(CObjRef()); !at.IsEmpty(); at = source.PreviousParagraphStyle(at)) {
    // The counterpart may already be listed here. Registering it again is harmless, as the name
    // search then finds the same style and stops.
    CObjRef counterpart = StyleOf(at)->GetCounterpartIn(*this, update);
    CObjRef listed;
    RegisterTextStyle(listed, counterpart, false);
  }
  GetDefaultClickHereStyle();
  for (CObjRef at = source.PreviousCharacterStyle(CObjRef()); !at.IsEmpty(); at = source.PreviousCharacterStyle(at)) {
    CObjRef counterpart = StyleOf(at)->GetCounterpartIn(*this, update);
    CObjRef listed;
    RegisterTextStyle(listed, counterpart, false);
  }
  CopyLayoutStylesFrom(source, update);
}

}  // namespace scx
