// Formats arbitrary pictures with arbitrary date fields: the first bytes
// are the fields, the rest the picture.
#include <cstring>
#include <string>

#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "core/values/DatePicture.h"

// Copies the date fields from the input without range checks, so impossible months or hours reach
// the formatter too, and drops the formatted text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  static bool ready = InitAtomTable() == 1;
  if (!ready) return 0;
  CDateTimeFields fields;
  // The last field starts at byte 14 and takes 4, giving 18; an input of exactly 18 bytes leaves
  // an empty picture.
  constexpr size_t kFieldBytes = 18;
  if (size < kFieldBytes) return 0;
  std::memcpy(&fields.month, data, 4);
  std::memcpy(&fields.year, data + 4, 2);
  std::memcpy(&fields.hour, data + 6, 2);
  std::memcpy(&fields.minute, data + 8, 2);
  std::memcpy(&fields.second, data + 10, 2);
  std::memcpy(&fields.day, data + 12, 2);
  std::memcpy(&fields.weekday, data + 14, 4);
  // The copy supplies the terminating null that c_str() needs and the raw input lacks.
  std::string picture(reinterpret_cast<const char*>(data + kFieldBytes), size - kFieldBytes);
  CDynString out;
  FormatDatePicture(picture.c_str(), out, fields);
  return 0;
}
