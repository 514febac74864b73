/*
 * Checks how dates are formatted by picture, how they convert to day numbers and back, and how
 * they move by days, months and years. The picture tests build their fields from a calendar date,
 * format them into a string and compare that. They share a fixture that sets up the atom table and
 * afterwards frees the locale settings and then the table. The date tests need no such setup and
 * compare day numbers, which give each calendar date one integer.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "core/values/Date.h"
#include "core/values/DatePicture.h"
#include "core/values/LocaleSettings.h"

namespace scx {
namespace {

class DatePictureTest : public ::testing::Test {
 protected:
  // A failed assertion here makes the framework skip the test body, so no picture is formatted
  // without the table.
  void SetUp() override { ASSERT_EQ(InitAtomTable(), 1); }
  void TearDown() override {
    FreeLocaleSettings();
    FreeAtomTable();
  }

  // Takes a date as people write it and stores it as the fields count it: the year from 1900 and
  // the month from 0, so 1997, 3, 5 becomes 97, 2, 5.
  static CDateTimeFields Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    CDateTimeFields fields;
    fields.year = static_cast<int16_t>(year - 1900);
    fields.month = month - 1;
    fields.day = static_cast<int16_t>(day);
    fields.hour = static_cast<int16_t>(hour);
    fields.minute = static_cast<int16_t>(minute);
    fields.second = static_cast<int16_t>(second);
    int32_t m = 0;
    int32_t d = 0;
    int32_t y = 0;
    // Day number + 1 modulo 7 is the weekday, 0 Sunday.
    fields.weekday = static_cast<int32_t>((DateToDayNumber(month, day, year) + 1) % 7);
    DayNumberToDate(DateToDayNumber(month, day, year), m, d, y);
    return fields;
  }

  static std::string Format(const char* picture, const CDateTimeFields& fields) {
    CDynString out;
    FormatDatePicture(picture, out, fields);
    // Returned as a std::string, which copies the text before out is destroyed.
    return out.GetText();
  }
};

// Case separates M for the month from m for the minute, and a doubled letter pads to two digits. H
// counts to 12 when ampm is in the picture and to 24 in "HH:mm". Quoted text is copied as it
// stands, an unclosed quote runs to the end, and letters with no meaning stay.
TEST_F(DatePictureTest, PicturesOfAnAfternoon) {
  CDateTimeFields fields = Fields(1997, 3, 5, 14, 5, 9);
  ASSERT_EQ(fields.weekday, 3);
  struct Case {
    const char* picture;
    const char* expected;
  } cases[] = {
      {"YYYY/MM/DD", "1997/03/05"},
      {"'Day' D", "Day 5"},
      {"H:mmampm", "2:05PM"},
      {"HH:mm", "14:05"},
      {"SystemShortDate", "3/5/97"},
      {"SystemLongDate", "Wednesday, March 05, 1997"},
      {"SystemTime", "2:05PM"},
      {"ISODate1", "1997/03/05"},
      {"ISODate2", "1997/03/05 14:05:09"},
      {"ISOTime1", "14:05:09"},
      {"Wday Mn", "Wed Mar"},
      {"AWeekday AWday", "SuiYoubi Sui"},
      {"m:S", "5:9"},
      {"'it\\'s' YY", "it's 97"},
      {"D 'open", "5 open"},
      {"x.y", "x.y"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.picture, fields), c.expected) << c.picture;
}

TEST_F(DatePictureTest, MorningAndNoon) {
  EXPECT_EQ(Format("H:mmampm", Fields(1997, 3, 5, 9, 30)), "9:30AM");
  // Noon is already PM and must stay 12, although 12 modulo 12 is 0.
  EXPECT_EQ(Format("H:mmampm", Fields(1997, 3, 5, 12, 0)), "12:00PM");
}

// The era changes on an exact day, so 7 and 8 January 1989 differ. An era's first year is 1, which
// makes 2025 year 7 of an era begun in 2019. The n pads the year to two digits, and a single G
// gives only the initial.
TEST_F(DatePictureTest, JapaneseEras) {
  struct Case {
    int year, month, day;
    const char* picture;
    const char* expected;
  } cases[] = {
      {1989, 1, 8, "GGn", "Heisei01"}, {1989, 1, 7, "GGn", "Shouwa64"}, {2019, 5, 1, "GGn", "Reiwa01"},
      {2019, 4, 30, "GG", "Heisei31"}, {2025, 6, 1, "Gn", "R07"},       {2025, 6, 1, "G", "R7"},
      {1912, 7, 30, "GG", "Taisho1"},  {1900, 1, 1, "GGn", "Meiji01"},  {1899, 12, 31, "GGn", "1899"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Format(c.picture, Fields(c.year, c.month, c.day)), c.expected) << c.year << "-" << c.month;
  // A failed conversion leaves all fields 0: before the first era.
  EXPECT_EQ(Format("GGn", CDateTimeFields{}), "1900");
}

TEST_F(DatePictureTest, ShortDateAndTimeOfAMoment) {
  // Formatting uses local time, so the zone is fixed to get the same result on any machine. The
  // setting lasts for the rest of the process.
  setenv("TZ", "UTC", 1);
  CDynString date;
  // 857570709 is 9925 whole days of 86400 seconds after the start of 1970, plus 50709 seconds,
  // which is 14:05:09.
  FormatShortDate(date, 857570709);  // 5 March 1997 14:05:09 UTC
  EXPECT_STREQ(date.GetText(), "3/5/97");
  CDynString time;
  FormatTime(time, 857570709);
  EXPECT_STREQ(time.GetText(), "2:05PM");
}

TEST_F(DatePictureTest, LocaleSettingsLoadOnceAndAgainAfterFree) {
  const CLocaleSettings* settings = LoadLocaleSettings();
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->timeSeparator, ':');
  EXPECT_EQ(settings->dateSeparator, '/');
  EXPECT_STREQ(settings->timePicture.GetText(), "H:mmampm");
  EXPECT_STREQ(settings->longDatePicture.GetText(), "Weekday, Month DD, YYYY");
  // The same pointer shows that the second call did not load again.
  EXPECT_EQ(LoadLocaleSettings(), settings);
  FreeLocaleSettings();
  // Asks for the settings anew, because the pointer held above is no longer valid after the free.
  EXPECT_STREQ(LoadLocaleSettings()->amText.GetText(), "AM");
}

TEST(DateTest, DayNumbers) {
  EXPECT_EQ(DateToDayNumber(1, 1, 2000), 2451545u);
  // 2000 has a 29 February, so the step is 2. The numbers are unsigned, so the later date has to
  // come first.
  EXPECT_EQ(DateToDayNumber(3, 1, 2000) - DateToDayNumber(2, 28, 2000), 2u);
  for (uint32_t n : {2451545u, 2415021u, 2460000u, 1721120u}) {
    int32_t m = 0;
    int32_t d = 0;
    int32_t y = 0;
    DayNumberToDate(n, m, d, y);
    EXPECT_EQ(DateToDayNumber(m, d, y), n);
  }
  int32_t m = 0;
  int32_t d = 0;
  int32_t y = 0;
  DayNumberToDate(2451545, m, d, y);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(d, 1);
  EXPECT_EQ(y, 2000);
}

// The days on both sides of 1 March of year 0, where the conversions' terms
// change sign, and a day each side of a century.
TEST(DateTest, DayNumbersAroundTheStartOfTheCount) {
  // Year 0 exists and is a leap year, and -1 comes directly before it. Year 100 is not one: 28
  // February is 1757643 and 1 March is 1757644.
  struct Case {
    uint32_t dayNumber;
    int32_t month;
    int32_t day;
    int32_t year;
  };
  const Case cases[] = {
      {1721120, 3, 1, 0},   {1721119, 2, 29, 0},  {1721091, 2, 1, 0},
      {1721060, 1, 1, 0},   {1721059, 12, 31, -1}, {1684536, 1, 1, -100},
      {1757644, 3, 1, 100}, {1757643, 2, 28, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dayNumber);
    EXPECT_EQ(DateToDayNumber(c.month, c.day, c.year), c.dayNumber);
    int32_t m = 0;
    int32_t d = 0;
    int32_t y = 0;
    DayNumberToDate(c.dayNumber, m, d, y);
    EXPECT_EQ(m, c.month);
    EXPECT_EQ(d, c.day);
    EXPECT_EQ(y, c.year);
  }
  // Every day of the four years around it goes there and back.
  for (uint32_t n = 1721120 - 800; n < 1721120 + 800; ++n) {
    int32_t m = 0;
    int32_t d = 0;
    int32_t y = 0;
    DayNumberToDate(n, m, d, y);
    // Stops at the first day that fails, instead of reporting up to 1600 of them.
    ASSERT_EQ(DateToDayNumber(m, d, y), n) << m << "/" << d << "/" << y;
    // The round trip alone could pass with a day such as 0 March, if that counted as the day
    // before 1 March.
    ASSERT_GE(d, 1);
    ASSERT_LE(d, 31);
  }
}

// A century year needs to be divisible by 400 in the case of 1900 and 2000, but 29 February 1500
// is accepted.
TEST(DateTest, Validity) {
  EXPECT_FALSE(CDate(2, 29, 1900).IsValid());
  EXPECT_TRUE(CDate(2, 29, 2000).IsValid());
  EXPECT_TRUE(CDate(2, 29, 1500).IsValid());
  EXPECT_FALSE(CDate(13, 1, 2000).IsValid());
  EXPECT_FALSE(CDate(4, 31, 2000).IsValid());
  EXPECT_FALSE(CDate(4, 0, 2000).IsValid());
}

// Five months before March 2000 is month -2, which becomes October 1999; a negative amount moves
// forward. A day the target month lacks becomes its last day, so 31 March less one month is 29
// February.
TEST(DateTest, MinusMovesByWholeMonthsAndClampsTheDay) {
  struct Case {
    CDate from;
    DateDelta kind;
    int32_t amount;
    CDate expected;
  } cases[] = {
      {CDate(3, 31, 2000), DateDelta::kMonths, 1, CDate(2, 29, 2000)},
      {CDate(3, 15, 2000), DateDelta::kMonths, 5, CDate(10, 15, 1999)},
      {CDate(3, 15, 2000), DateDelta::kMonths, -10, CDate(1, 15, 2001)},
      {CDate(2, 29, 2000), DateDelta::kYears, 1, CDate(2, 28, 1999)},
      {CDate(3, 1, 2000), DateDelta::kDays, 1, CDate(2, 29, 2000)},
  };
  for (const Case& c : cases) {
    CDate date = c.from;
    date.Minus(c.kind, c.amount);
    EXPECT_EQ(date.GetDayNumber(), c.expected.GetDayNumber());
  }
  // Counting back one day from 30 February could give the valid 29 February; an invalid date has
  // to stay invalid instead.
  CDate invalid(2, 30, 2000);
  invalid.Minus(DateDelta::kDays, 1);
  EXPECT_FALSE(invalid.IsValid());
}

TEST(DateTest, LocalTimeOfAMoment) {
  setenv("TZ", "UTC", 1);
  CDateTimeFields fields;
  GetLocalDateTime(fields, 857570709);  // 5 March 1997 14:05:09 UTC
  EXPECT_EQ(fields.year, 97);
  EXPECT_EQ(fields.month, 2);
  EXPECT_EQ(fields.day, 5);
  EXPECT_EQ(fields.hour, 14);
  EXPECT_EQ(fields.minute, 5);
  EXPECT_EQ(fields.second, 9);
  EXPECT_EQ(fields.weekday, 3);
  // The int64_t argument selects the constructor that takes a moment in seconds.
  EXPECT_EQ(CDate(int64_t{857570709}).GetDayNumber(), CDate(3, 5, 1997).GetDayNumber());
}

}  // namespace
}  // namespace scx
