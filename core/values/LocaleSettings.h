// The locale texts the engine formats dates with: separators, the AM and PM
// texts and the default pictures, loaded once from the string table and
// kept until FreeLocaleSettings.
#ifndef SCX_CORE_VALUES_LOCALESETTINGS_H
#define SCX_CORE_VALUES_LOCALESETTINGS_H

#include <cstdint>

#include "core/strings/AtomString.h"

namespace scx {

struct CLocaleSettings {
  static constexpr uint8_t kTwoDigitHours = 0x1;
  static constexpr uint8_t k24HourClock = 0x2;

  char timeSeparator = ':';
  char dateSeparator = '/';
  uint8_t flags = 0;
  CAtomString amText;
  CAtomString pmText;
  CAtomString shortDatePicture;
  CAtomString longDatePicture;
  CAtomString timePicture;
  uint16_t loaded = 0;
};

// Makes and fills the settings on first use (after start and after each
// FreeLocaleSettings). Null without memory.
const CLocaleSettings* LoadLocaleSettings();
// Releases the texts; the next use loads them again.
void FreeLocaleSettings();

}  // namespace scx

#endif
