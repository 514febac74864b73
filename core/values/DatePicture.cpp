/*
 * Expands date and time pictures into text. Format walks the picture from left to right, and at
 * each position tries the token texts from the string table before it treats a character as a
 * separator, a quote or plain text. AppendToken writes a token's value from the time fields, or
 * sends a system or ISO token back through Format with that token's own picture. Locale settings
 * supply the separators, the AM and PM texts and the system pictures. Output is added to the
 * caller's string, which is not cleared first.
 */
#include "core/values/DatePicture.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/strings/DynString.h"
#include "core/values/LocaleSettings.h"
#include "resources/StringTable.h"

namespace scx {
namespace {

// What a token stands for. The names ending in 2 pad their number to two digits, except kIsoDate2,
// which is a second ISO picture.
enum class Token : uint8_t {
  kSystemLongDate,
  kSystemShortDate,
  kSystemTime,
  kIsoDate1,
  kIsoDate2,
  kIsoTime1,
  kWeekday,
  kWday,
  kMonthName,
  kMonthShort,
  kMonth2,
  kMonth,
  kDay2,
  kDay,
  kYear4,
  kYear2,
  kHour2,
  kHour,
  kMinute2,
  kMinute,
  kAmPm,
  kSecond2,
  kSecond,
  kEraName2,
  kEraName,
  kEraInitial2,
  kEraInitial,
  kJapaneseWeekday,
  kJapaneseWday,
};

// Ties the id of the string that holds a token's text to the token's meaning.
struct TokenEntry {
  uint32_t stringId;
  Token token;
};

// Tried in this order at every position; the English names come before
// "MM" and "M", which would otherwise take their capital M.
constexpr TokenEntry kTokens[] = {
    {6072, Token::kSystemLongDate}, {6073, Token::kSystemShortDate},
    {6074, Token::kSystemTime},     {6549, Token::kIsoDate1},
    {6550, Token::kIsoDate2},       {6553, Token::kIsoTime1},
    {6061, Token::kWeekday},        {6062, Token::kWday},
    {6077, Token::kMonthName},      {6078, Token::kMonthShort},
    {6076, Token::kMonth2},         {6075, Token::kMonth},
    {6060, Token::kDay2},           {6059, Token::kDay},
    {6063, Token::kYear4},          {6064, Token::kYear2},
    {6066, Token::kHour2},          {6065, Token::kHour},
    {6068, Token::kMinute2},        {6067, Token::kMinute},
    {6071, Token::kAmPm},           {6070, Token::kSecond2},
    {6069, Token::kSecond},         {6086, Token::kEraName2},
    {6085, Token::kEraName},        {6088, Token::kEraInitial2},
    {6087, Token::kEraInitial},     {6089, Token::kJapaneseWeekday},
    {6090, Token::kJapaneseWday},
};

constexpr uint32_t kIsoDate1Picture = 6551;
constexpr uint32_t kIsoDate2Picture = 6552;
constexpr uint32_t kIsoTime1Picture = 6554;
constexpr uint32_t kAmPmToken = 6071;
constexpr uint32_t kJapaneseWeekdayNames = 19676;
constexpr uint32_t kJapaneseWdayNames = 19683;
constexpr uint32_t kEnglishWeekdayNames = 30010;
constexpr uint32_t kEnglishWdayNames = 30017;
constexpr uint32_t kEnglishMonthNames = 30024;
constexpr uint32_t kEnglishMonthShortNames = 30036;
// Nested pictures come from the string table; this only stops a table
// that names itself.
constexpr int kMaxNesting = 3;

// The first day of an era, which already belongs to it, and the string ids of its name and
// initial.
struct Era {
  int32_t year;
  int32_t month;
  int32_t day;
  uint32_t nameId;
  uint32_t initialId;
};

// Must stay in ascending date order, because FindEra stops at the first era that has not started.
constexpr Era kEras[] = {
    {1900, 1, 1, 19690, 19694},    // Meiji (the table starts in 1900)
    {1912, 7, 30, 19691, 19695},   // Taisho
    {1926, 12, 25, 19692, 19696},  // Shouwa
    {1989, 1, 8, 19693, 19697},    // Heisei
    {2019, 5, 1, 19698, 19699},    // Reiwa
};

// A missing string becomes an empty view, which prints as nothing and is never matched as a token.
std::string_view Resource(uint32_t id) { return StringResourceText(id).value_or(std::string_view()); }

void AppendView(CDynString& out, std::string_view text) { out.AppendBytes(text.data(), text.size()); }

// A number as it stands, or padded to two digits.
enum class Digits : uint8_t { kAsNeeded, kTwo };
// An era by its name or by its initial.
enum class EraForm : uint8_t { kName, kInitial };

// Two digits is a minimum, so 7 gives 07 and 123 stays 123. The buffer holds any 64-bit number
// with its sign and terminator.
void AppendNumber(CDynString& out, int64_t value, Digits digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, digits == Digits::kTwo ? "%02lld" : "%lld", static_cast<long long>(value));
  out.Append(buffer);
}

// The names must have consecutive string ids starting at firstId: weekday 3 in the English list is
// string 30013. An index out of range adds nothing.
void AppendName(CDynString& out, uint32_t firstId, int64_t index, int64_t count) {
  if (index >= 0 && index < count) AppendView(out, Resource(firstId + static_cast<uint32_t>(index)));
}

// Returns the last era begun by the given date, or null before 1900. On 7 January 1989 the 1989
// entry still fails on the day, so the 1926 one is returned.
const Era* FindEra(int64_t year, int64_t month, int64_t day) {
  const Era* found = nullptr;
  for (const Era& era : kEras) {
    bool started = year != era.year ? year > era.year : month != era.month ? month > era.month : day >= era.day;
    if (!started) break;
    found = &era;
  }
  return found;
}

void AppendEra(CDynString& out, const CDateTimeFields& fields, EraForm form, Digits digits) {
  int64_t year = static_cast<int64_t>(fields.year) + 1900;
  const Era* era = FindEra(year, static_cast<int64_t>(fields.month) + 1, fields.day);
  if (!era) {
    // Before the first era: the plain year.
    AppendNumber(out, year, Digits::kAsNeeded);
    return;
  }
  AppendView(out, Resource(form == EraForm::kInitial ? era->initialId : era->nameId));
  // The year an era begins counts as its year 1, so 7 January 1989 is year 1989 - 1926 + 1 = 64.
  int64_t eraYear = year - era->year + 1;
  AppendNumber(out, eraYear, eraYear >= 10 ? Digits::kTwo : digits);
}

// Without settings the text is empty, so system tokens and the AM/PM token print nothing.
const char* AtomTextOrEmpty(const CLocaleSettings* settings, const CAtomString CLocaleSettings::*member) {
  return settings ? (settings->*member).GetText() : "";
}

void Format(std::string_view picture, CDynString& out, const CDateTimeFields& fields, int depth);

// The caller's picture has depth 0, so pictures are expanded down to depth 3; a nested token found
// there is dropped without output.
void FormatNested(std::string_view picture, CDynString& out, const CDateTimeFields& fields, int depth) {
  if (depth < kMaxNesting) Format(picture, out, fields, depth + 1);
}

// The hour comes separately because Format may have turned it into 12-hour form, while the fields
// keep the 24-hour value. Nested pictures receive the fields, not this hour, and so choose their
// own form.
void AppendToken(Token token, CDynString& out, const CDateTimeFields& fields, int64_t hour, int depth) {
  const CLocaleSettings* settings = LoadLocaleSettings();
  int64_t year = static_cast<int64_t>(fields.year) + 1900;
  int64_t month = static_cast<int64_t>(fields.month) + 1;
  switch (token) {
    case Token::kSystemLongDate:
      FormatNested(AtomTextOrEmpty(settings, &CLocaleSettings::longDatePicture), out, fields, depth);
      break;
    case Token::kSystemShortDate:
      FormatNested(AtomTextOrEmpty(settings, &CLocaleSettings::shortDatePicture), out, fields, depth);
      break;
    case Token::kSystemTime:
      FormatNested(AtomTextOrEmpty(settings, &CLocaleSettings::timePicture), out, fields, depth);
      break;
    case Token::kIsoDate1:
      FormatNested(Resource(kIsoDate1Picture), out, fields, depth);
      break;
    case Token::kIsoDate2:
      FormatNested(Resource(kIsoDate2Picture), out, fields, depth);
      break;
    case Token::kIsoTime1:
      FormatNested(Resource(kIsoTime1Picture), out, fields, depth);
      break;
    case Token::kWeekday:
      AppendName(out, kEnglishWeekdayNames, fields.weekday, 7);
      break;
    case Token::kWday:
      AppendName(out, kEnglishWdayNames, fields.weekday, 7);
      break;
    case Token::kMonthName:
      AppendName(out, kEnglishMonthNames, fields.month, 12);
      break;
    case Token::kMonthShort:
      AppendName(out, kEnglishMonthShortNames, fields.month, 12);
      break;
    case Token::kMonth2:
      AppendNumber(out, month, Digits::kTwo);
      break;
    case Token::kMonth:
      AppendNumber(out, month, Digits::kAsNeeded);
      break;
    case Token::kDay2:
      AppendNumber(out, fields.day, Digits::kTwo);
      break;
    case Token::kDay:
      AppendNumber(out, fields.day, Digits::kAsNeeded);
      break;
    case Token::kYear4: {
      char buffer[32];
      // Pads to four digits, so year 987 prints as 0987.
      std::snprintf(buffer, sizeof buffer, "%04lld", static_cast<long long>(year));
      out.Append(buffer);
      break;
    }
    case Token::kYear2:
      // The second remainder keeps the result from 0 to 99 for negative years as well: -5 gives
      // 95.
      AppendNumber(out, ((year % 100) + 100) % 100, Digits::kTwo);
      break;
    case Token::kHour2:
      AppendNumber(out, hour, Digits::kTwo);
      break;
    case Token::kHour:
      AppendNumber(out, hour, Digits::kAsNeeded);
      break;
    case Token::kMinute2:
      AppendNumber(out, fields.minute, Digits::kTwo);
      break;
    case Token::kMinute:
      AppendNumber(out, fields.minute, Digits::kAsNeeded);
      break;
    case Token::kAmPm:
      // Tests the untouched 24-hour value, since the hour argument may already be reduced; 12
      // counts as PM.
      out.Append(fields.hour < 12 ? AtomTextOrEmpty(settings, &CLocaleSettings::amText)
                                  : AtomTextOrEmpty(settings, &CLocaleSettings::pmText));
      break;
    case Token::kSecond2:
      AppendNumber(out, fields.second, Digits::kTwo);
      break;
    case Token::kSecond:
      AppendNumber(out, fields.second, Digits::kAsNeeded);
      break;
    case Token::kEraName2:
      AppendEra(out, fields, EraForm::kName, Digits::kTwo);
      break;
    case Token::kEraName:
      AppendEra(out, fields, EraForm::kName, Digits::kAsNeeded);
      break;
    case Token::kEraInitial2:
      AppendEra(out, fields, EraForm::kInitial, Digits::kTwo);
      break;
    case Token::kEraInitial:
      AppendEra(out, fields, EraForm::kInitial, Digits::kAsNeeded);
      break;
    case Token::kJapaneseWeekday:
      AppendName(out, kJapaneseWeekdayNames, fields.weekday, 7);
      break;
    case Token::kJapaneseWday:
      AppendName(out, kJapaneseWdayNames, fields.weekday, 7);
      break;
  }
}

// The token texts, looked up once: the string table is compiled in.
const std::array<std::string_view, std::size(kTokens)>& TokenTexts() {
  // The views are kept for the life of the process and copy no characters, so the string table's
  // text must stay in place.
  static const auto texts = [] {
    std::array<std::string_view, std::size(kTokens)> t;
    for (size_t i = 0; i < t.size(); ++i) t[i] = Resource(kTokens[i].stringId);
    return t;
  }();
  return texts;
}

// The first match in table order wins, not the longest, so a longer token must stand before any
// token it begins with. The length is written only on a match.
std::optional<Token> MatchToken(std::string_view rest, size_t& length) {
  const auto& texts = TokenTexts();
  for (size_t i = 0; i < texts.size(); ++i) {
    std::string_view text = texts[i];
    // An empty text would match everywhere with length 0, and Format's loop would never move on.
    if (!text.empty() && rest.substr(0, text.size()) == text) {
      length = text.size();
      return kTokens[i].token;
    }
  }
  return std::nullopt;
}

void Format(std::string_view picture, CDynString& out, const CDateTimeFields& fields, int depth) {
  const CLocaleSettings* settings = LoadLocaleSettings();
  std::string_view ampm = Resource(kAmPmToken);
  int64_t hour = fields.hour;
  // The whole picture is searched up front because an hour token may come before the AM/PM token.
  // Hours 13 to 23 become 1 to 11, while 0 and 12 stay as they are.
  if (!ampm.empty() && picture.find(ampm) != std::string_view::npos && hour > 12) hour -= 12;
  size_t i = 0;
  while (i < picture.size()) {
    size_t length = 0;
    // Tokens are tried before single characters, so letters that spell a token print as themselves
    // only inside quotes.
    if (std::optional<Token> token = MatchToken(picture.substr(i), length)) {
      AppendToken(*token, out, fields, hour, depth);
      i += length;
      continue;
    }
    char c = picture[i++];
    // Slash and colon are placeholders for the locale's separators; a quoted one is printed
    // unchanged.
    if (c == '/') {
      out.AppendChar(settings ? settings->dateSeparator : '/');
    } else if (c == ':') {
      out.AppendChar(settings ? settings->timeSeparator : ':');
    } else if (c == '\'') {
      // Copies up to the closing quote without matching tokens or replacing separators.
      while (true) {
        if (i >= picture.size()) return;  // a literal left open ends the picture
        char l = picture[i++];
        if (l == '\'') break;
        // A backslash before a quote yields the quote itself, so 'o\'clock' prints o'clock. Before
        // any other character the backslash is printed.
        if (l == '\\' && i < picture.size() && picture[i] == '\'') l = picture[i++];
        out.AppendChar(l);
      }
    } else {
      out.AppendChar(c);
    }
  }
}

}  // namespace

// A null picture counts as empty and adds nothing.
void FormatDatePicture(const char* picture, CDynString& out, const CDateTimeFields& fields) {
  Format(picture ? std::string_view(picture) : std::string_view(), out, fields, 0);
}

void FormatShortDate(CDynString& out, int64_t time) {
  CDateTimeFields fields;
  GetLocalDateTime(fields, time);
  const CLocaleSettings* settings = LoadLocaleSettings();
  // Without locale settings there is no picture to follow, and the output stays as it was.
  if (settings) FormatDatePicture(settings->shortDatePicture.GetText(), out, fields);
}

// Works like FormatShortDate but with the locale's time picture, whose own AM/PM token decides
// whether the hour is in 12-hour form.
void FormatTime(CDynString& out, int64_t time) {
  CDateTimeFields fields;
  GetLocalDateTime(fields, time);
  const CLocaleSettings* settings = LoadLocaleSettings();
  if (settings) FormatDatePicture(settings->timePicture.GetText(), out, fields);
}

}  // namespace scx
