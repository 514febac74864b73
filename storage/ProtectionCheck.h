// The open-time protection check of a document file: before any object is
// read, the document's data record says whether the user may open it. The
// protection is advisory: the mode-3 text is kept and compared in the clear
// and the user names may come from the host.
#ifndef SCX_STORAGE_PROTECTIONCHECK_H
#define SCX_STORAGE_PROTECTIONCHECK_H

#include <cstdint>

namespace scx {

class CObjectFile;
struct ProtectionSettings;

// Results left in the settings.
enum ProtectionResult : int16_t {
  kProtectionNotEditor = 0,
  kProtectionNotAuthor = 1,
  kProtectionWrongText = 2,
  kProtectionAllowed = 3,
  kProtectionUnknownMode = 4,
  kProtectionNoAccess = 6,
};

// True when the document may be opened; the result is in the settings and
// the requested mode in modeWord.
bool CheckOpenProtection(CObjectFile& file, ProtectionSettings& settings, int16_t& modeWord);

}  // namespace scx

#endif
