// The time of day, from time() and localtime_r(). Tests can install a clock
// of their own, to see what the engine does when the clock stands still.
#ifndef SCX_PLATFORM_CLOCK_H
#define SCX_PLATFORM_CLOCK_H

#include <cstdint>
#include <functional>

namespace scx::platform {

// Seconds since 1 January 1970 (UTC).
int64_t CurrentTimeSeconds();

// Local-time fields of a moment, as struct tm gives them.
struct LocalTimeFields {
  int year = 0;   // years since 1900
  int month = 0;  // 0 to 11
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int dayOfWeek = 0;  // 0 Sunday
  int dayOfYear = 0;  // 0 to 365
};

// False when the moment cannot be expressed in local time.
bool ToLocalTime(int64_t seconds, LocalTimeFields* fields);

// Installs a clock for the life of the scope; CurrentTimeSeconds asks it.
class ScopedClock {
 public:
  explicit ScopedClock(std::function<int64_t()> clock);
  ~ScopedClock();
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  std::function<int64_t()> previous_;
};

}  // namespace scx::platform

#endif
