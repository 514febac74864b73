// The auto-run macro settings of a document's user-interface record: three
// macro names and three switches.
#ifndef SCX_DOCUMENT_AUTORUNMACROSETTINGS_H
#define SCX_DOCUMENT_AUTORUNMACROSETTINGS_H

#include <cstdint>

#include "core/strings/AtomString.h"

namespace scx {

class CObjectStream;

class CAutoRunMacroSettings {
 public:
  static constexpr uint16_t kFirstSwitch = 0x1;
  static constexpr uint16_t kSecondSwitch = 0x2;
  static constexpr uint16_t kThirdSwitch = 0x4;

  CAtomString& FirstName() { return names_[0]; }
  CAtomString& SecondName() { return names_[1]; }
  CAtomString& ThirdName() { return names_[2]; }
  uint16_t Flags() const { return flags_; }
  bool HasSwitch(uint16_t flag) const { return (flags_ & flag) != 0; }
  void SetSwitch(uint16_t flag, bool on) { flags_ = static_cast<uint16_t>(on ? flags_ | flag : flags_ & ~flag); }

  void CopyFrom(const CAutoRunMacroSettings& other);
  // A failed read leaves the settings as they were.
  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;

 private:
  CAtomString names_[3];
  uint16_t flags_ = 0;
};

}  // namespace scx

#endif
