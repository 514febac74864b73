/*
 * Builds one shared settings object from string resources and hands the same pointer to later
 * callers. FreeLocaleSettings deletes that object, so a pointer obtained earlier must not be used
 * after it.
 */
#include "core/values/LocaleSettings.h"

#include <new>

#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"

namespace scx {
namespace {

constexpr uint32_t kTimeSeparatorString = 30000;
constexpr uint32_t kDateSeparatorString = 30001;
constexpr uint32_t kAmString = 30002;
constexpr uint32_t kPmString = 30003;
constexpr uint32_t kShortDateString = 30004;
constexpr uint32_t kLongDateString = 30005;

// Freed only by FreeLocaleSettings, never at exit, when the atom table may
// already be gone.
CLocaleSettings* g_settings = nullptr;

void LoadInto(CAtomString& atom, uint32_t id) {
  CDynString text;
  atom.SetText(LoadResourceString(id, text));
}

char FirstCharOf(uint32_t id, char fallback) {
  CDynString text;
  LoadResourceString(id, text);
  return text.GetLength() > 0 ? text.GetText()[0] : fallback;
}

}  // namespace

const CLocaleSettings* LoadLocaleSettings() {
  if (g_settings) return g_settings;
  g_settings = new (std::nothrow) CLocaleSettings();
  if (!g_settings) return nullptr;
  CLocaleSettings& s = *g_settings;
  s.timeSeparator = FirstCharOf(kTimeSeparatorString, ':');
  s.dateSeparator = FirstCharOf(kDateSeparatorString, '/');
  LoadInto(s.amText, kAmString);
  LoadInto(s.pmText, kPmString);
  LoadInto(s.shortDatePicture, kShortDateString);
  LoadInto(s.longDatePicture, kLongDateString);
  // The time picture is put together from the flags instead of being loaded; with the initial
  // flags of 0 it becomes "H:mmampm".
  CDynString time((s.flags & CLocaleSettings::kTwoDigitHours) ? "HH" : "H");
  time.Append(":mm");
  if (!(s.flags & CLocaleSettings::k24HourClock)) time.Append("ampm");
  s.timePicture.SetText(time.GetText());
  s.loaded = 1;
  return g_settings;
}

void FreeLocaleSettings() {
  // Deleting null does nothing, so a call before any load is fine. Clearing the pointer makes the
  // next load build a new object.
  delete g_settings;
  g_settings = nullptr;
}

}  // namespace scx
