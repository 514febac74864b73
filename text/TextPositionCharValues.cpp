// The character values in effect at a text position and the hidden-text
// tests that read them.
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/info/Editor.h"
#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "text/Paragraph.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Answers what character values hold at a position by having a pair reader fill a plain value and
// an override, then handing the caller just the plain one. The hidden-text tests build on that:
// they take the attributes with the editor's markup included and weigh them against the document's
// option word. Positions without a paragraph count as not hidden.
constexpr uint16_t kRevisionDeleted = 2;
constexpr uint16_t kHideHiddenText = 0x0001;
constexpr uint16_t kHideMarkedText = 0x0002;
constexpr uint16_t kHiddenTextFlag = 0x0001;
constexpr uint16_t kMarkedTextFlag = 0x0004;
// The level mask has a bit for scheme levels 0 to 15 only.
constexpr uint16_t kLastMaskedLevel = 15;

// A missing document or missing options gives 0, so no hide bit is set: flagged hidden text then
// counts as shown and marked text as not hidden.
uint16_t DivisionOptionsWord(const CTextPosition& at) {
  CDocument* document = at.GetDocumentOfFoundry();
  CDivOpts* options = document ? document->GetDivOpts() : nullptr;
  return options ? options->GetValue() : 0;
}

}  // namespace

void CTextPosition::GetTextAttributesAt(CTextAttributes& plain, bool withEditor) const {
  CTextAttributeOverride own;
  GetTextAttributesPair(plain, own);
  if (!withEditor || GetRevision() != kRevisionDeleted) return;
  // Deleted text shows the markup of the editor who deleted it.
  if (CEditor* editor = RecordEditor(); editor && editor->TextAttributes().SetMask() != 0) {
    editor->TextAttributes().GetValues(plain);
  }
}

// Language 0 means that none is set here; just then, and if the caller asks for it, the document's
// default is used.
uint16_t CTextPosition::GetLanguageAt(bool withDefault) const {
  CTextLanguage plain;
  CTextLanguageOverride own;
  GetLanguagePair(plain, own);
  if (plain.language != 0 || !withDefault) return plain.language;
  CDocument* document = GetDocumentOfFoundry();
  CDivOpts* options = document ? document->GetDivOpts() : nullptr;
  return options ? options->GetLanguage().language : 0;
}

void CTextPosition::GetCharBorderAt(CCharacterBorder& plain) const {
  CCharacterBorderOverride own;
  GetCharBorderPair(plain, own);
}

void CTextPosition::GetAmikakeAt(CAmikake& plain) const {
  CAmikakeOverride own;
  GetAmikakePair(plain, own);
}

CEditor* CTextPosition::RecordEditor() const {
  CDocument* document = GetDocumentOfFoundry();
  // Editor id 0 stands for no editor and is not looked up.
  uint8_t id = EditorId();
  return document && id ? document->GetEditorById(id) : nullptr;
}

bool CTextPosition::ShowsHiddenText() const { return (DivisionOptionsWord(*this) & kHideHiddenText) == 0; }

bool CTextPosition::HidesMarkedText() const { return (DivisionOptionsWord(*this) & kHideMarkedText) != 0; }

uint16_t CTextPosition::IsHiddenAt() const {
  if (!Paragraph() || IsAtStoryEnd(nullptr, false)) return 0;
  CTextAttributes attributes;
  GetTextAttributesAt(attributes, true);
  const uint16_t level = GetSchemeLevel();
  // The attribute's number is a bit mask of scheme levels: level 3 tests 1 << 3, which is 8. A
  // match hides the text whatever the document options say, while the flag tested next hides it
  // just when the options ask for it.
  if (level <= kLastMaskedLevel && (attributes.number & (1u << level))) return 1;
  return (attributes.flags & kHiddenTextFlag) && !ShowsHiddenText() ? 1 : 0;
}

uint16_t CTextPosition::IsHiddenAtSecond() const {
  if (!Paragraph() || !HidesMarkedText() || IsAtStoryEnd(nullptr, false)) return 0;
  CTextAttributes attributes;
  GetTextAttributesAt(attributes, true);
  return (attributes.flags & kMarkedTextFlag) ? 1 : 0;
}

bool CTextPosition::HasSeparatorAhead() const {
  if (!Paragraph()) return false;
  CTextPosition at;
  at.SetParagraph(ParagraphHandle());
  at.SetRecordAtStart(RecordOffset());
  // The walk uses its own position, so this one does not move, and the record it stands in is
  // tested before the first step ahead.
  do {
    if (at.Kind()->Code() == CTextElementKind::kSeparator) return true;
  } while (at.NextRecord());
  return false;
}

}  // namespace scx
