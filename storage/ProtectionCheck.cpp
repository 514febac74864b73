/*
 * Weighs an open request against the document's protection record. CheckOpenProtection reads the
 * record, lets CheckMode try the requested mode on a user name or a text, may try once more with
 * name kind 0, and then lets the rights in the user's editor entry overrule a pass. The outcome
 * travels back in the settings, along with the names that CheckMode looked up.
 */
#include "storage/ProtectionCheck.h"

#include <strings.h>

#include <memory>
#include <string>

#include "storage/ObjectFile.h"
#include "storage/StoredDocument.h"

namespace scx {

namespace {

constexpr char kAllOthers[] = "All Others";
constexpr uint16_t kRetryWithKindZero = 0x10;
constexpr uint16_t kNoAccessBits = 0x4 | 0x8;

// Fails when there is no application, when it gives no name, or when the name is empty; of the
// flags only bit 0x10 is passed on.
bool UserName(uint16_t kind, uint16_t flags, std::string& name) {
  CDocumentFileApplication* application = GetDocumentFileApplication();
  return application && application->GetUserName(kind, flags & kRetryWithKindZero, name) && !name.empty();
}

std::string ProtectingName(const CProtectionData& data) {
  const CProtectionData::Control& control = data.GetControl();
  if (control.nameSource == 0) return data.GetAuthor();
  if (control.nameSource == 1) return control.name;
  return {};
}

// Beyond an exact match, the user is compared without case to the author's part before the first
// backslash: "ann" matches "Ann\x". An author without a backslash is compared whole, since substr
// then takes everything.
bool SameAuthor(const std::string& user, const std::string& author) {
  if (user == author) return true;
  std::string head = author.substr(0, author.find('\\'));
  return user.size() == head.size() && strncasecmp(user.c_str(), head.c_str(), head.size()) == 0;
}

// The current user's editor: by name, else the editor of everyone else.
bool FindUserEditor(const CProtectionData& data, uint16_t kind, CProtectionData::Editor& editor) {
  std::string name;
  if (!UserName(kind, data.GetControl().flags, name)) name = kAllOthers;
  return data.FindEditor(name, editor) || data.FindEditor(kAllOthers, editor);
}

int16_t CheckMode(const CProtectionData& data, ProtectionSettings& settings, int16_t mode, uint16_t kind) {
  const CProtectionData::Control& control = data.GetControl();
  switch (mode) {
    case 0:
      return kProtectionAllowed;
    case 1: {
      std::string name;
      bool have = UserName(kind, control.flags, name);
      CProtectionData::Editor editor;
      settings.text3 = name;
      if (have && data.FindEditor(name, editor)) return kProtectionAllowed;
      settings.text2 = ProtectingName(data);
      return kProtectionNotEditor;
    }
    case 2: {
      std::string name;
      bool have = UserName(kind, control.flags, name);
      settings.text3 = name;
      if (have && SameAuthor(name, data.GetAuthor())) return kProtectionAllowed;
      settings.text2 = ProtectingName(data);
      return kProtectionNotAuthor;
    }
    case 3: {
      bool equal = settings.text1 == control.protectionText;
      // The text is not kept past the check.
      settings.text1.assign(settings.text1.size(), '\0');
      settings.text1.clear();
      return equal ? kProtectionAllowed : kProtectionWrongText;
    }
    default:
      return kProtectionUnknownMode;
  }
}

}  // namespace

bool CheckOpenProtection(CObjectFile& file, ProtectionSettings& settings, int16_t& modeWord) {
  modeWord = settings.mode;
  // Only files from the first compact format on may skip the record; an older file goes through
  // the whole check even for mode 0.
  if (file.FormatVersion() >= kFirstCompactFormat && settings.mode == 0 && settings.requirement1 == 0 &&
      settings.requirement2 == 0) {
    settings.result = kProtectionAllowed;
    return true;
  }
  // The request is used up here and lives on in modeWord; the failures just below return false
  // without setting a result.
  settings.mode = -1;
  ProtectionDataReader reader = GetProtectionDataReader();
  if (!IsDone(file.SeekRecordByTag(CObjectFile::kDocumentDataTag, CObjectFile::kDocumentDataClass, true)) || !reader) {
    return false;
  }
  std::unique_ptr<CProtectionData> data = reader(file);
  if (!data) return false;
  const CProtectionData::Control& control = data->GetControl();
  uint16_t kind = control.nameKind;
  int16_t result = CheckMode(*data, settings, modeWord, kind);
  // Runs at most once, because kind becomes 0. Mode 3 is left out because CheckMode has already
  // cleared the text it would compare again.
  while (result != kProtectionAllowed && modeWord != 3 && (kind == 1 || kind == 2) &&
         (control.flags & kRetryWithKindZero)) {
    kind = 0;
    result = CheckMode(*data, settings, modeWord, kind);
  }
  if (result == kProtectionAllowed && (settings.requirement1 || settings.requirement2)) {
    CProtectionData::Editor editor;
    bool ok = FindUserEditor(*data, kind, editor);
    // The second requirement is the stricter one: an editor with show 3 and access 0x1 fails it
    // but passes the first, which only wants show nonzero and bits 0x4 and 0x8 clear.
    if (ok && settings.requirement2) {
      ok = editor.show == 3 && editor.access == 0;
    } else if (ok) {
      ok = editor.show != 0 && !(editor.access & kNoAccessBits);
    }
    if (!ok) result = kProtectionNoAccess;
  }
  // Applies without any requirement too, so a mode 0 request on an older file is still refused
  // when the user has no usable editor entry.
  if (result == kProtectionAllowed) {
    CProtectionData::Editor editor;
    if (!FindUserEditor(*data, kind, editor) || editor.show == 0 || (editor.access & kNoAccessBits)) {
      result = kProtectionNoAccess;
    }
  }
  settings.result = result;
  return result == kProtectionAllowed;
}

}  // namespace scx
