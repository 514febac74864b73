// The application defaults: the preference items the engine itself reads,
// the default names of styles and objects (string resources loaded once and
// kept as atoms, so every document shares one handle), the system code page
// and the editors' default insertion and deletion markup.
#ifndef SCX_DOCUMENT_APPDEFAULTS_H
#define SCX_DOCUMENT_APPDEFAULTS_H

#include <array>
#include <cstdint>
#include <memory>

#include "core/containers/CharList.h"
#include "core/strings/AtomString.h"
#include "document/app/PrefItem.h"
#include "format/overrides/FontOverride.h"
#include "format/overrides/TextAttributeOverride.h"

namespace scx {

class CCodePage;
class CDynString;

// The markup an editor gets by default, built from preferences 192 to 198
// when preference 199 is on. Destroying it with 199 on writes it back.
class CEditorMarkup {
 public:
  // Insertion style bits (192).
  static constexpr uint16_t kInsertBold = 0x1;
  static constexpr uint16_t kInsertMarked = 0x2;
  static constexpr uint16_t kInsertUnderline = 0x4;
  static constexpr uint16_t kInsertDoubleUnderline = 0x8;
  // Deletion style bits (193).
  static constexpr uint16_t kDeleteMarked = 0x10;
  static constexpr uint16_t kDeleteSize = 0x20;
  static constexpr uint16_t kDeleteStrikeOut = 0x1000;
  static constexpr uint16_t kDeleteDoubleStrikeOut = 0x2000;
  // Preference 194's value that stands for "no size".
  static constexpr uint32_t kNoSize = 0x10000;
  static constexpr uint8_t kUnderlineSingle = 2;
  static constexpr uint8_t kUnderlineDouble = 3;

  enum class Source : uint8_t { kBuiltIn, kPreferences };

  explicit CEditorMarkup(Source source);
  ~CEditorMarkup();
  CEditorMarkup(const CEditorMarkup&) = delete;
  CEditorMarkup& operator=(const CEditorMarkup&) = delete;

  // Writes the markup into items 192 to 198; they become changed.
  void StoreInPreferences();
  // Clears the markup and builds it again, as when it was made (after a
  // host changed items 192 to 198).
  void Rebuild();
  Source GetSource() const { return source_; }

  CTextAttributeOverride textAttributes;
  CFontOverride insertion;
  CFontOverride deletion;
  CShortPrefItem insertionStyle{192};
  CShortPrefItem deletionStyle{193};
  CLongPrefItem deletionSize{194};
  CPairPrefItem insertionFirstColor{195};
  CPairPrefItem insertionSecondColor{196};
  CPairPrefItem deletionFirstColor{197};
  CPairPrefItem deletionSecondColor{198};

 private:
  void BuildFromPreferences();
  void BuildBuiltIn();
  Source source_;
};

struct CMarkupGroup {
  CShortPrefItem pref47{47};
  CShortPrefItem pref48{48};
  CShortPrefItem pref46{46};
  // Not 0: the markup follows the preferences.
  CShortPrefItem followPreferences{199};
  std::unique_ptr<CEditorMarkup> record;
};

class CAppDefaults {
 public:
  // Loads string resource id into out and answers its text; a seam for tests.
  using StringLoader = const char* (*)(uint32_t id, CDynString& out);
  // Flags bits that make the default text code page the 16-bit one.
  static constexpr uint16_t kUnicodeTextFlags = 0x3;
  static constexpr int32_t kNoteSize = 0x80000;
  static constexpr int32_t kSmallSize = 0x60000;
  static constexpr int32_t kDefaultSize = 0xC0000;

  // The default names, one slot each.
  enum NameSlot : uint8_t {
    kPrimary,
    kSecondary,
    kSeparator,
    kDefaultText,
    kDefaultTextStyle,
    kDefaultPage,
    kDefaultPageAux,
    kDefaultFrame,
    kDefaultHeader,
    kDefaultFooter,
    kDefaultDropCap,
    kDefaultFrameAux,
    kDefaultHeaderAux,
    kDefaultFooterAux,
    kDefaultDropCapAux,
    kDefaultTable,
    kDefaultTableAux,
    kDefaultCell,
    kDefaultCellAux,
    kDefaultColumn,
    kDefaultLeftColumn,
    kDefaultRightColumn,
    kNoteInitials,
    kNoteDate,
    kDefaultOutline,
    kLegalNumbering,
    kFootnoteStyle,
    kEndnoteStyle,
    kClickHere,
    kNoteFont,
    kDefaultFont,
    kDefaultRubyTextAux,
    kDefaultRubyText,
    kNameSlotCount
  };

  CAppDefaults();
  explicit CAppDefaults(StringLoader loader);
  ~CAppDefaults();
  CAppDefaults(const CAppDefaults&) = delete;
  CAppDefaults& operator=(const CAppDefaults&) = delete;

  const char* GetPrimaryName() { return Text(kPrimary); }
  const char* GetSecondaryName() { return Text(kSecondary); }
  const char* GetSeparatorName() { return Text(kSeparator); }
  const char* GetDefaultTextName() { return Text(kDefaultText); }
  int32_t GetDefaultTextNameAtom() { return Atom(kDefaultText); }
  const char* GetDefaultTextStyleDescription() { return Text(kDefaultTextStyle); }
  const char* GetDefaultPageName() { return Text(kDefaultPage); }
  int32_t GetDefaultPageNameAtom() { return Atom(kDefaultPage); }
  const char* GetDefaultPageAuxName() { return Text(kDefaultPageAux); }
  const char* GetDefaultFrameName() { return Text(kDefaultFrame); }
  int32_t GetDefaultFrameNameAtom() { return Atom(kDefaultFrame); }
  const char* GetDefaultHeaderName() { return Text(kDefaultHeader); }
  int32_t GetDefaultHeaderNameAtom() { return Atom(kDefaultHeader); }
  const char* GetDefaultFooterName() { return Text(kDefaultFooter); }
  int32_t GetDefaultFooterNameAtom() { return Atom(kDefaultFooter); }
  const char* GetDefaultDropCapName() { return Text(kDefaultDropCap); }
  int32_t GetDefaultDropCapNameAtom() { return Atom(kDefaultDropCap); }
  const char* GetDefaultFrameAuxName() { return Text(kDefaultFrameAux); }
  const char* GetDefaultHeaderAuxName() { return Text(kDefaultHeaderAux); }
  const char* GetDefaultFooterAuxName() { return Text(kDefaultFooterAux); }
  const char* GetDefaultDropCapAuxName() { return Text(kDefaultDropCapAux); }
  const char* GetDefaultTableName() { return Text(kDefaultTable); }
  int32_t GetDefaultTableNameAtom() { return Atom(kDefaultTable); }
  const char* GetDefaultTableAuxName() { return Text(kDefaultTableAux); }
  const char* GetDefaultCellName() { return Text(kDefaultCell); }
  int32_t GetDefaultCellNameAtom() { return Atom(kDefaultCell); }
  const char* GetDefaultCellAuxName() { return Text(kDefaultCellAux); }
  const char* GetDefaultColumnName() { return Text(kDefaultColumn); }
  int32_t GetDefaultColumnNameAtom() { return Atom(kDefaultColumn); }
  const char* GetDefaultLeftColumnName() { return Text(kDefaultLeftColumn); }
  int32_t GetDefaultLeftColumnNameAtom() { return Atom(kDefaultLeftColumn); }
  const char* GetDefaultRightColumnName() { return Text(kDefaultRightColumn); }
  int32_t GetDefaultRightColumnNameAtom() { return Atom(kDefaultRightColumn); }
  const char* GetNoteInitialsName() { return Text(kNoteInitials); }
  const char* GetNoteDateName() { return Text(kNoteDate); }
  const char* GetDefaultOutlineName() { return Text(kDefaultOutline); }
  void SetDefaultOutlineName(const char* text);
  const char* GetLegalNumberingName() { return Text(kLegalNumbering); }
  int32_t GetFootnoteStyleNameAtom() { return Atom(kFootnoteStyle); }
  int32_t GetEndnoteStyleNameAtom() { return Atom(kEndnoteStyle); }
  const char* GetClickHereName() { return Text(kClickHere); }
  const char* GetNoteFontName() { return Text(kNoteFont); }
  const char* GetDefaultFontName() { return Text(kDefaultFont); }
  const char* GetDefaultRubyTextAuxName() { return Text(kDefaultRubyTextAux); }
  const char* GetDefaultRubyTextName() { return Text(kDefaultRubyText); }
  // Any default name by its slot; a set replaces the loaded text.
  const char* GetDefaultName(NameSlot slot) { return Text(slot); }
  void SetDefaultName(NameSlot slot, const char* text);

  CCodePage* GetCodePage() const { return codePage_; }
  uint16_t GetTextFlags() const { return textFlags_; }
  // The low two bits make the default text code page the 16-bit one.
  void SetTextFlags(uint16_t flags) { textFlags_ = flags; }

  CFontOverride& GetInsertionMarkup() { return GetMarkupRecord().insertion; }
  CFontOverride& GetDeletionMarkup() { return GetMarkupRecord().deletion; }
  CEditorMarkup& GetMarkupRecord();
  CMarkupGroup& GetMarkupGroup() { return markup_; }
  // Destroys the markup record (writing it back when 199 is on); false when
  // there was none.
  bool DestroyMarkupRecord();

  int32_t GetNoteSize() const { return noteSize_; }
  int32_t GetSmallSize() const { return smallSize_; }
  int32_t GetDefaultSize() const { return defaultSize_; }
  int32_t GetRubySize() const { return rubySize_; }
  void SetDefaultSize(int32_t size) { defaultSize_ = size; }
  // A 16-bit word, 1 when made; the command layer sets it to 1 after every
  // open.
  uint16_t GetOpenMark() const { return openMark_; }
  void SetOpenMark(uint16_t mark) { openMark_ = mark; }

  CShortPrefItem& Pref134() { return pref134_; }
  CTextPrefItem& UserName() { return userName_; }
  CTextPrefItem& UserInitials() { return userInitials_; }
  CTextPrefItem& Pref112() { return pref112_; }
  CTextPrefItem& Pref113() { return pref113_; }
  CPairPrefItem& EditorColor() { return editorColor_; }
  CShortPrefItem& Pref171() { return pref171_; }
  const CCharList& FirstCharList() const { return firstChars_; }
  const CCharList& SecondCharList() const { return secondChars_; }

  // Adds each character of the text to the list: a lead byte of the code
  // page and the byte after it form one 16-bit character.
  static void AddCharacters(const char* text, const CCodePage* codePage, CCharList& list);

  // The defaults the code-page choice asks; none when there is none.
  static CAppDefaults* Current();

 private:
  const CAtomString& Name(NameSlot slot);
  const char* Text(NameSlot slot) { return Name(slot).GetText(); }
  int32_t Atom(NameSlot slot) { return Name(slot).GetAtom(); }

  StringLoader loader_;
  CShortPrefItem pref134_{134};
  CTextPrefItem userName_{104};
  CTextPrefItem userInitials_{105};
  CTextPrefItem firstCharsPref_{177};
  CTextPrefItem secondCharsPref_{178};
  CCharList firstChars_;
  CCharList secondChars_;
  int32_t noteSize_ = kNoteSize;
  int32_t smallSize_ = kSmallSize;
  int32_t defaultSize_ = kDefaultSize;
  std::array<CAtomString, kNameSlotCount> names_;
  CMarkupGroup markup_;
  CCodePage* codePage_ = nullptr;
  uint16_t openMark_ = 1;
  uint16_t textFlags_ = 0;
  CTextPrefItem pref112_{112};
  CTextPrefItem pref113_{113};
  CPairPrefItem editorColor_{100};
  int32_t rubySize_ = kSmallSize;
  CShortPrefItem pref171_{171};
};

}  // namespace scx

#endif
