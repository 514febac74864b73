// Local-time fields and day-number dates. Day numbers are those of ACM
// Algorithm 199 (1 January 2000 is 2451545); 0 is the invalid date.
#ifndef SCX_CORE_VALUES_DATE_H
#define SCX_CORE_VALUES_DATE_H

#include <cstdint>

namespace scx {

struct CDateTimeFields {
  int32_t month = 0;  // 0 to 11
  int16_t year = 0;   // year minus 1900
  int16_t hour = 0;
  int16_t minute = 0;
  int16_t second = 0;
  int16_t day = 0;      // of the month, from 1
  int32_t weekday = 0;  // 0 Sunday
};

// The local time of a time in seconds since 1970; all fields 0 when it
// cannot be converted.
void GetLocalDateTime(CDateTimeFields& fields, int64_t time);
int64_t GetCurrentTimeSeconds();

uint32_t DateToDayNumber(int32_t month, int32_t day, int32_t year);
void DayNumberToDate(uint32_t dayNumber, int32_t& month, int32_t& day, int32_t& year);

// Gregorian leap years from 1582, Julian before.
bool IsLeapYear(int32_t year);
int32_t DaysInMonth(int32_t month, int32_t year);

enum class DateDelta : uint16_t { kDays = 0, kMonths = 1, kYears = 2 };

class CDate {
 public:
  CDate() = default;
  // The local date of a time in seconds since 1970.
  explicit CDate(int64_t time);
  // Month 1 to 12; invalid dates give day number 0.
  CDate(int32_t month, int32_t day, int32_t year);

  uint32_t GetDayNumber() const { return dayNumber_; }
  bool IsValid() const { return dayNumber_ != 0; }
  // Months and years move by whole months; a day past the new month's end
  // becomes its last day. An invalid date stays invalid.
  void Minus(DateDelta kind, int32_t amount);

 private:
  uint32_t dayNumber_ = 0;
};

}  // namespace scx

#endif
