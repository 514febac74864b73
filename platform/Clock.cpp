/*
 * Gives the time from an installed clock or else the system's, and splits it into local fields.
 */
#include "platform/Clock.h"

#include <ctime>
#include <utility>

namespace scx::platform {
namespace {

std::function<int64_t()>& InstalledClock() {
  static std::function<int64_t()> clock;
  return clock;
}

}  // namespace

int64_t CurrentTimeSeconds() {
  const std::function<int64_t()>& clock = InstalledClock();
  // An empty function tests false and leaves the answer to time().
  if (clock) return clock();
  return static_cast<int64_t>(std::time(nullptr));
}

bool ToLocalTime(int64_t seconds, LocalTimeFields* fields) {
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  // On failure the caller's fields stay untouched.
  if (!localtime_r(&t, &tm)) return false;
  fields->year = tm.tm_year;
  fields->month = tm.tm_mon;
  fields->day = tm.tm_mday;
  fields->hour = tm.tm_hour;
  fields->minute = tm.tm_min;
  fields->second = tm.tm_sec;
  fields->dayOfWeek = tm.tm_wday;
  fields->dayOfYear = tm.tm_yday;
  return true;
}

// The former clock is kept for the destructor, so nested scopes must end in reverse order.
ScopedClock::ScopedClock(std::function<int64_t()> clock)
    : previous_(std::exchange(InstalledClock(), std::move(clock))) {}

ScopedClock::~ScopedClock() { InstalledClock() = std::move(previous_); }

}  // namespace scx::platform
