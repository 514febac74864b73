// The one application object of the process: the application defaults, the
// stored values its API object keeps for hosts, the document just read, the
// file-protection settings, the named application properties and the
// type-name atoms the layout and content classes share.
#ifndef SCX_DOCUMENT_APPLICATION_H
#define SCX_DOCUMENT_APPLICATION_H

#include <cstdint>
#include <memory>

#include "core/containers/Stack.h"
#include "core/object/NamedProperty.h"
#include "core/object/ObjRef.h"
#include "core/strings/AtomString.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "routing/ProtocolIds.h"
#include "storage/StoredDocument.h"

namespace scx {

class CAppDefaults;

// One record of the settings stack: what the open-time protection check
// compares, finds and reports.
class CFileProtectSettings : public CStackElement {
 public:
  // What the last check found before any check ran.
  static constexpr uint16_t kNotChecked = 5;

  // None while the field is empty.
  const char* GetFirstText() const { return TextOf(first_); }
  const char* GetSecondText() const { return TextOf(second_); }
  const char* GetThirdText() const { return TextOf(third_); }
  // An empty or missing text leaves the field empty.
  void SetFirstText(const char* text) { first_.SetTextOrNone(text); }
  void SetSecondText(const char* text) { second_.SetTextOrNone(text); }
  void SetThirdText(const char* text) { third_.SetTextOrNone(text); }

  uint16_t checkResult = kNotChecked;
  uint16_t checkMode = 0;
  uint16_t firstRequirement = 0;
  uint16_t secondRequirement = 0;

 private:
  static const char* TextOf(const CAtomString& text) { return text.GetAtom() == kNoAtom ? nullptr : text.GetText(); }
  CAtomString first_;
  CAtomString second_;
  CAtomString third_;
};

// What a "FileProtection" stream holds; texts are owned by the caller.
struct FileProtectionData {
  uint8_t value = 0;
  std::unique_ptr<char[]> firstText;
  std::unique_ptr<char[]> secondText;
};

// The application is itself a foundry: its own part holds the defaults that
// new documents copy. It is also what the document file asks of the
// application, from construction to destruction.
class CApplication : public CFoundry, public CDocumentFileApplication {
 public:
  // Target kinds are the API types of the foundry an operation works on.
  static constexpr uint16_t kTargetKindDocument = kApiTypeActiveFoundry;
  static constexpr uint16_t kFlagDefaultFoundryReady = 0x2;

  // The names of layout and content kinds, one shared atom each.
  enum class TypeName : uint8_t {
    kFrame,
    kHeader,
    kFooter,
    kGroup,
    kRow,
    kCell,
    kConnected,
    kFootnote,
    kEndnote,
    kFnCell,
    kFnContinuedOn,
    kFnContinuedFrom,
    kStory,
    kTable,
    kSuperTable,
    kTableHeading,
    kGraphic,
    kOleObject,
    kGlossary,
    kNoteFrame,
    kNoteHeader,
    kNoteText,
    kViewport,
    kDropCap,
    kPage,
    kGroupFrame,
    kCount
  };

  CApplication();
  ~CApplication() override;
  CApplication(const CApplication&) = delete;
  CApplication& operator=(const CApplication&) = delete;

  CAppDefaults& Defaults() { return *defaults_; }

  // The application's own foundry part, set up on first use.
  CFoundry* GetDefaultFoundry();
  // The foundry for transferred content, made on first use; none when it
  // cannot be made.
  CFoundry* GetScratchFoundry();
  CFoundry* ScratchFoundryIfMade() const { return scratch_.get(); }
  // The foundry of the document being worked on; set by others.
  CFoundry* ActiveFoundry() const { return activeFoundry_; }
  void SetActiveFoundry(CFoundry* foundry) { activeFoundry_ = foundry; }

  // Property 237: kept for the host only.
  uint16_t StoredLanguage() const { return language_; }
  void SetStoredLanguage(uint16_t language) { language_ = language; }
  uint16_t TargetKind() const { return targetKind_; }
  void SetTargetKind(uint16_t kind) { targetKind_ = kind; }
  uint16_t Flags() const { return flags_; }

  // The document the reader made last, until its API object takes it.
  bool HasDocumentJustRead() const { return !documentJustRead_.IsEmpty(); }
  const CObjRef& DocumentJustRead() const { return documentJustRead_; }
  void SetDocumentJustRead(const CObjRef& document) { documentJustRead_.AssignFrom(document); }
  // Hands the document over: the application holds it no more.
  void TakeDocumentJustRead(CObjRef& into);

  // The name's atom, interned on first use and kept for the process.
  int32_t GetTypeNameAtom(TypeName name);

  CFileProtectSettings* TopFileProtectSettings() const;
  bool PushDefaultFileProtectSettings();
  // False when the stack is empty.
  bool PopSettings();

  const char* GetNamedProperty(const char* name) const { return properties_.GetValue(name); }
  bool SetNamedProperty(const char* name, const char* value) { return properties_.Set(name, value); }
  bool RemoveNamedProperty(const char* name) { return name && properties_.Remove(name); }
  // Without a name the first name; none past the last.
  const char* NextNamedPropertyName(const char* name) const { return properties_.NextName(name); }
  bool HasNamedProperty(const char* name) const { return name && properties_.GetValue(name) != nullptr; }

  // Reads the "FileProtection" stream of the named document file; 0 when
  // read, 2 when the file has none. Outputs that are null are skipped; on a
  // read error both texts are none.
  uint16_t ReadFileProtectionStream(const char* fileName, uint8_t* value, std::unique_ptr<char[]>* firstText,
                                    std::unique_ptr<char[]>* secondText);

  // CDocumentFileApplication: the top file-protection settings, the
  // document just read, and the writer and mode defaults.
  ProtectionSettings GetProtectionSettings() const override;
  void SetProtectionSettings(const ProtectionSettings& settings) override;
  void SetLastReadDocument(const CObjRef& document) override { SetDocumentJustRead(document); }
  uint16_t GetFormatSelector() const override { return 0; }
  uint16_t GetModeWord() const override { return 0; }
  bool PrefersPlainWriter() const override { return false; }
  bool GetUserName(uint16_t kind, uint16_t flags, std::string& name) const override;

 private:
  std::unique_ptr<CFoundry> scratch_;
  CFoundry* activeFoundry_ = nullptr;
  std::unique_ptr<CAppDefaults> defaults_;
  uint16_t language_ = 0;
  uint16_t targetKind_ = kTargetKindDocument;
  CObjRef documentJustRead_;
  CAtomString typeNames_[static_cast<size_t>(TypeName::kCount)];
  CStack settings_;
  CNamedPropertyList properties_{nullptr};
  uint16_t flags_ = 0;
};

}  // namespace scx

#endif
