/*
 * Supplies default names, character lists and editor markup from string resources and preference
 * items. CAppDefaults splits the character lists when it is made, but loads a name or builds the
 * markup record only on first request. It also publishes itself as the current defaults, through
 * which the registered text query reads the text flags. CEditorMarkup turns preference style bits
 * into font and text overrides and, if it was built from preferences, turns them back when
 * destroyed.
 */
#include "document/app/AppDefaults.h"

#include "core/runtime/Resources.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"

namespace scx {
namespace {

// String ids of the name slots, in slot order.
constexpr uint32_t kNameIds[] = {
    10419, 10420, 10421, 10401, 14930, 10400, 14931, 10553, 18043, 18044, 10701,
    14932, 18045, 18046, 10758, 10403, 14933, 10554, 14934, 14177, 14178, 14179,
    10409, 10410, 10862, 10405, 10284, 10579, 10439, 6101,  10407, 14389, 14388,
};

// Not owned. The latest object made takes this place, and only that object's destructor clears it,
// so destroying an older one leaves the newer registered.
CAppDefaults* g_current = nullptr;

// Reads the flags at each query, so SetTextFlags takes effect without registering again. Either of
// the two low bits is enough.
bool CurrentWantsUnicodeText() {
  return g_current && (g_current->GetTextFlags() & CAppDefaults::kUnicodeTextFlags) != 0;
}

}  // namespace

CEditorMarkup::CEditorMarkup(Source source) : source_(source) { Rebuild(); }

// The builders only set what applies, so without the Init calls a style dropped from the
// preferences would survive a rebuild.
void CEditorMarkup::Rebuild() {
  textAttributes.Init();
  insertion.Init();
  deletion.Init();
  if (source_ == Source::kPreferences)
    BuildFromPreferences();
  else
    BuildBuiltIn();
}

// The preference items are members and still alive in this body, so they can be written here.
// Built-in markup leaves the preferences alone.
CEditorMarkup::~CEditorMarkup() {
  if (source_ == Source::kPreferences) StoreInPreferences();
}

void CEditorMarkup::BuildBuiltIn() {
  insertion.SetFirstColor(CColor(0, 0, 0, CColor::kBlue));
  insertion.SetAttribute(CFontOverride::kAttributeInsertion, AttributeState::kOn);
  deletion.SetFirstColor(CColor(0, 0, 0, CColor::kRed));
  deletion.SetAttribute(CFontOverride::kAttributeDeletion, AttributeState::kOn);
}

void CEditorMarkup::BuildFromPreferences() {
  // One style is taken, the first that matches: 0x5 holds bold and underline but gives bold only.
  uint16_t insert = insertionStyle.Get();
  if (insert & kInsertBold) {
    insertion.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  } else if (insert & kInsertMarked) {
    insertion.SetAttribute(CFontOverride::kAttributeInsertion, AttributeState::kOn);
  } else if (insert & kInsertUnderline) {
    insertion.SetUnderlineKind(kUnderlineSingle);
  } else if (insert & kInsertDoubleUnderline) {
    insertion.SetUnderlineKind(kUnderlineDouble);
  }
  insertion.SetFirstColor(insertionFirstColor.Get());
  insertion.SetSecondColor(insertionSecondColor.Get());

  uint16_t remove = deletionStyle.Get();
  // The double strike bit counts only together with the single one: 0x3000 sets both flags, while
  // 0x2000 alone sets neither.
  if (remove & kDeleteMarked) {
    deletion.SetAttribute(CFontOverride::kAttributeDeletion, AttributeState::kOn);
  } else if (remove & kDeleteStrikeOut) {
    textAttributes.SetFlags(CTextAttributeOverride::kStrikeOut, true);
    if (remove & kDeleteDoubleStrikeOut) textAttributes.SetFlags(CTextAttributeOverride::kDoubleStrikeOut, true);
  } else if ((remove & kDeleteSize) && deletionSize.Get() != 0) {
    // Tested before the cast, because 0x10000 would turn into 0 in 16 bits.
    if (deletionSize.Get() == kNoSize)
      deletion.ClearSizeField();
    else
      deletion.SetSizeField(static_cast<uint16_t>(deletionSize.Get()));
  }
  deletion.SetFirstColor(deletionFirstColor.Get());
  deletion.SetSecondColor(deletionSecondColor.Get());
}

// Writes at most one insertion style, so a word of 0x5 that was read as bold comes back as 0x1.
void CEditorMarkup::StoreInPreferences() {
  uint16_t insert = 0;
  if (insertion.IsAttributeOn(CFontOverride::kAttributeBold)) {
    insert = kInsertBold;
  } else if (insertion.IsAttributeOn(CFontOverride::kAttributeInsertion)) {
    insert = kInsertMarked;
  } else if (insertion.IsUnderlineKindSet() && insertion.UnderlineKind() == kUnderlineSingle) {
    insert = kInsertUnderline;
  } else if (insertion.IsUnderlineKindSet() && insertion.UnderlineKind() == kUnderlineDouble) {
    insert = kInsertDoubleUnderline;
  }
  insertionStyle.Set(insert);

  uint16_t remove = 0;
  constexpr uint32_t kBothStrikes = CTextAttributeOverride::kStrikeOut | CTextAttributeOverride::kDoubleStrikeOut;
  if (deletion.IsAttributeOn(CFontOverride::kAttributeDeletion)) {
    remove = kDeleteMarked;
  } else if (deletion.IsSizeFieldSet()) {
    remove = kDeleteSize;
    // The stored size changes only in this case; with another deletion style item 194 keeps its
    // value.
    deletionSize.Set(deletion.SizeField());
  } else if (textAttributes.AreFlagsOn(kBothStrikes)) {
    // Both flags are tested before the single one, since a double strike also has the single flag
    // on and would be stored as 0x1000 instead of 0x3000.
    remove = kDeleteStrikeOut | kDeleteDoubleStrikeOut;
  } else if (textAttributes.AreFlagsOn(CTextAttributeOverride::kStrikeOut)) {
    remove = kDeleteStrikeOut;
  }
  deletionStyle.Set(remove);

  // A colour that is not set leaves its preference item as it was.
  if (insertion.IsFirstColorSet()) insertionFirstColor.Set(insertion.FirstColor());
  if (insertion.IsSecondColorSet()) insertionSecondColor.Set(insertion.SecondColor());
  if (deletion.IsFirstColorSet()) deletionFirstColor.Set(deletion.FirstColor());
  if (deletion.IsSecondColorSet()) deletionSecondColor.Set(deletion.SecondColor());
}

CAppDefaults::CAppDefaults() : CAppDefaults(&LoadResourceString) {}

// A null loader falls back to the resource loader. The code page must be known before the lists
// are split, and g_current is set before the query that reads it is registered.
CAppDefaults::CAppDefaults(StringLoader loader) : loader_(loader ? loader : &LoadResourceString) {
  codePage_ = GetSystemCodePageObject();
  AddCharacters(firstCharsPref_.Get(), codePage_, firstChars_);
  AddCharacters(secondCharsPref_.Get(), codePage_, secondChars_);
  g_current = this;
  SetUnicodeTextQuery(&CurrentWantsUnicodeText);
}

CAppDefaults::~CAppDefaults() {
  // Destroyed by hand so that any write-back happens while this object is still the current one.
  markup_.record.reset();
  if (g_current == this) {
    g_current = nullptr;
    SetUnicodeTextQuery(nullptr);
  }
}

CAppDefaults* CAppDefaults::Current() { return g_current; }

// With 0x81 as a lead byte, the bytes 0x81 0x40 add the one character 0x8140. Without a code page
// each byte is a character of its own; null text adds nothing.
void CAppDefaults::AddCharacters(const char* characters, const CCodePage* codePage, CCharList& list) {
  if (!characters) return;
  const auto* text = reinterpret_cast<const uint8_t*>(characters);
  // A lead byte followed by the terminator makes no character: the walk
  // stops at the terminator.
  for (size_t i = 0; text[i] != 0; ++i) {
    uint16_t character = text[i];
    if (codePage && codePage->IsLeadByte(text[i])) {
      if (text[i + 1] == 0) break;
      character = static_cast<uint16_t>(text[i] << 8 | text[i + 1]);
      ++i;
    }
    list.Add(character);
  }
}

// The slot indexes both names_ and kNameIds, so the id table must keep the order of NameSlot:
// kDefaultText is 3 and loads string 10401. A failed load gives an empty text, not null.
const CAtomString& CAppDefaults::Name(NameSlot slot) {
  CAtomString& name = names_[slot];
  if (name.GetAtom() == kNoAtom) {
    CDynString text;
    const char* loaded = loader_(kNameIds[slot], text);
    name.SetText(loaded ? loaded : "");
  }
  return name;
}

void CAppDefaults::SetDefaultOutlineName(const char* text) { SetDefaultName(kDefaultOutline, text); }

void CAppDefaults::SetDefaultName(NameSlot slot, const char* text) { names_[slot].SetText(text ? text : ""); }

// Preference 199 is read only when the record is made; that choice also decides the write-back,
// and a later change waits until the record is destroyed and requested again.
CEditorMarkup& CAppDefaults::GetMarkupRecord() {
  if (!markup_.record) {
    auto source =
        markup_.followPreferences.Get() != 0 ? CEditorMarkup::Source::kPreferences : CEditorMarkup::Source::kBuiltIn;
    markup_.record = std::make_unique<CEditorMarkup>(source);
  }
  return *markup_.record;
}

// References obtained from GetMarkupRecord, GetInsertionMarkup or GetDeletionMarkup are no longer
// valid after this.
bool CAppDefaults::DestroyMarkupRecord() {
  if (!markup_.record) return false;
  markup_.record.reset();
  return true;
}

}  // namespace scx
