// Dates and times as text by picture strings. The tokens come from the
// string table ("YYYY", "MM", "H", "ampm", "GGn", ...), English weekday and
// month names from "Weekday", "Wday", "Month" and "Mn", Japanese era and
// weekday forms from "GG", "G" and "AWeekday".
#ifndef SCX_CORE_VALUES_DATEPICTURE_H
#define SCX_CORE_VALUES_DATEPICTURE_H

#include <cstdint>

#include "core/values/Date.h"

namespace scx {

class CDynString;

// Appends the fields formatted by the picture to out.
void FormatDatePicture(const char* picture, CDynString& out, const CDateTimeFields& fields);
// The local time of a time value by the short-date or the time picture.
void FormatShortDate(CDynString& out, int64_t time);
void FormatTime(CDynString& out, int64_t time);

}  // namespace scx

#endif
