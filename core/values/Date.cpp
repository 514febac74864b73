/*
 * Converts between calendar dates and day numbers, and does date arithmetic on top of that. CDate
 * stores only the day number: its constructors check the date before converting it, and Minus
 * either shifts the number directly or goes through month, day and year. Years are counted from
 * March in the conversions, which puts the leap day at the end of the year. Results that do not
 * fit become 0, the invalid date.
 */
#include "core/values/Date.h"

#include "platform/Clock.h"

namespace scx {
namespace {

constexpr int64_t kDayNumberBase = 1721119;
constexpr int32_t kFirstGregorianYear = 1582;
constexpr int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The conversions count from 1 March of year 0; dates before it give
// negative terms, which must round down, not towards zero, or January and
// February of year 0 land on the days after them.
int64_t FloorDiv(int64_t value, int64_t divisor) {
  int64_t quotient = value / divisor;
  // C++ division truncates, so -1 / 4 gives 0 with remainder -1, and this corrects it to -1. The
  // divisor must be positive.
  return value % divisor < 0 ? quotient - 1 : quotient;
}

}  // namespace

void GetLocalDateTime(CDateTimeFields& fields, int64_t time) {
  fields = CDateTimeFields{};
  platform::LocalTimeFields local;
  if (!platform::ToLocalTime(time, &local)) return;
  fields.month = local.month;
  fields.year = static_cast<int16_t>(local.year);
  fields.hour = static_cast<int16_t>(local.hour);
  fields.minute = static_cast<int16_t>(local.minute);
  fields.second = static_cast<int16_t>(local.second);
  fields.day = static_cast<int16_t>(local.day);
  fields.weekday = local.dayOfWeek;
}

int64_t GetCurrentTimeSeconds() { return platform::CurrentTimeSeconds(); }

// Month and day are not checked here. For 1 January 2000, m is 10 and y is 1999, so the terms are
// 693960 + 36159 + 306 + 1 + 1721119 = 2451545.
uint32_t DateToDayNumber(int32_t month, int32_t day, int32_t year) {
  int64_t m = month;
  int64_t y = year;
  if (m > 2) {
    m -= 3;
  } else {
    m += 9;
    y -= 1;
  }
  int64_t c = FloorDiv(y, 100);
  int64_t ya = y - 100 * c;
  int64_t j = FloorDiv(146097 * c, 4) + FloorDiv(1461 * ya, 4) + (153 * m + 2) / 5 + day + kDayNumberBase;
  return j > 0 && j <= UINT32_MAX ? static_cast<uint32_t>(j) : 0;
}

// Peels off centuries, years, months and days in turn. For 2451545, y is 19, j is 99, m is 10 and
// the day is 1; moving the year's start back to January gives 1 January 2000.
void DayNumberToDate(uint32_t dayNumber, int32_t& month, int32_t& day, int32_t& year) {
  int64_t j = static_cast<int64_t>(dayNumber) - kDayNumberBase;
  int64_t y = FloorDiv(4 * j - 1, 146097);
  j = 4 * j - 1 - 146097 * y;
  int64_t d = j / 4;
  j = (4 * d + 3) / 1461;
  d = 4 * d + 3 - 1461 * j;
  d = (d + 4) / 4;
  int64_t m = (5 * d - 3) / 153;
  d = 5 * d - 3 - 153 * m;
  d = (d + 5) / 5;
  y = 100 * y + j;
  if (m < 10) {
    m += 3;
  } else {
    m -= 9;
    y += 1;
  }
  month = static_cast<int32_t>(m);
  day = static_cast<int32_t>(d);
  year = static_cast<int32_t>(y);
}

bool IsLeapYear(int32_t year) {
  if (year >= kFirstGregorianYear) return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return year % 4 == 0;
}

int32_t DaysInMonth(int32_t month, int32_t year) {
  if (month < 1 || month > 12) return 0;
  return month == 2 && IsLeapYear(year) ? 29 : kMonthDays[month - 1];
}

// A failed conversion leaves the day at 0, which the other constructor refuses, so the date
// becomes invalid.
CDate::CDate(int64_t time) {
  CDateTimeFields fields;
  GetLocalDateTime(fields, time);
  *this = CDate(fields.month + 1, fields.day, fields.year + 1900);
}

CDate::CDate(int32_t month, int32_t day, int32_t year) {
  if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(month, year)) return;
  dayNumber_ = DateToDayNumber(month, day, year);
}

// A negative amount moves the date forward.
void CDate::Minus(DateDelta kind, int32_t amount) {
  if (!IsValid()) return;
  if (kind == DateDelta::kDays) {
    int64_t result = static_cast<int64_t>(dayNumber_) - amount;
    dayNumber_ = result > 0 && result <= UINT32_MAX ? static_cast<uint32_t>(result) : 0;
    return;
  }
  int32_t month = 0;
  int32_t day = 0;
  int32_t year = 0;
  DayNumberToDate(dayNumber_, month, day, year);
  // Months are counted from year 0, so 31 March 2024 is 24290; one month less is 24289, February
  // 2024, and the day is cut to 29.
  int64_t months = static_cast<int64_t>(year) * 12 + (month - 1);
  months -= kind == DateDelta::kMonths ? static_cast<int64_t>(amount) : static_cast<int64_t>(amount) * 12;
  // Rounds down for negative counts: -1 gives year -1 and, below, month 12.
  int64_t newYear = months >= 0 ? months / 12 : -((-months + 11) / 12);
  // Keeps the year well inside int32_t before the cast.
  if (newYear < -1000000 || newYear > 1000000) {
    dayNumber_ = 0;
    return;
  }
  year = static_cast<int32_t>(newYear);
  month = static_cast<int32_t>(months - newYear * 12) + 1;
  int32_t last = DaysInMonth(month, year);
  *this = CDate(month, day < last ? day : last, year);
}

}  // namespace scx
