/*
 * Turns doubles into characters and characters into bytes. Fixed numbers are rounded here on a
 * string of decimal digits, while scientific ones are rounded by snprintf and only have their
 * exponent shortened. The helpers work on the magnitude with a plain '.', and Format then puts in
 * the caller's decimal character, trims, and adds the minus last. The characters stay in 16-bit
 * units, and the width decides how ToText writes them out.
 */
#include "core/values/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace scx {
namespace {

constexpr int kMaxSignificantDigits = 15;
constexpr int kMaxPrecision = 340;

// The magnitude's decimal digits, far past what is shown, and the position
// of the decimal point relative to them.
void DecimalExpansion(double magnitude, std::string& digits, int& point) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.39e", magnitude);
  digits.clear();
  const char* p = buffer;
  // Only digits are kept, so the decimal character snprintf wrote drops out.
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') digits += *p;
  // The exponent plus one is the number of digits before the point: 1234.5 has exponent 3 and
  // gives 4, 0.05 has exponent -2 and gives -1.
  point = (*p == 'e') ? std::atoi(p + 1) + 1 : 1;
}

// Keeps n digits, rounding half away from zero; a carry past the first digit
// moves the point.
void RoundDigits(std::string& digits, int& point, int n) {
  bool up = static_cast<size_t>(n) < digits.size() && digits[static_cast<size_t>(n)] >= '5';
  digits.resize(static_cast<size_t>(n));
  // The carry runs left through nines. 9.96 kept to two digits turns 99 into 00 with the carry
  // left over, which becomes 10 with the point moved from 1 to 2.
  for (int i = n - 1; up && i >= 0; --i) {
    if (digits[static_cast<size_t>(i)] == '9') {
      digits[static_cast<size_t>(i)] = '0';
    } else {
      ++digits[static_cast<size_t>(i)];
      up = false;
    }
  }
  if (up) {
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    ++point;
  }
}

// With the digits 12, point 4 gives 1200, point 1 gives 1.2 and point -1 gives 0.012.
std::string FixedFromDigits(const std::string& digits, int point) {
  int n = static_cast<int>(digits.size());
  if (point >= n) return digits + std::string(static_cast<size_t>(point - n), '0');
  if (point > 0) return digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  return "0." + std::string(static_cast<size_t>(-point), '0') + digits;
}

// Rounded at the last shown place, never past 15 significant digits.
std::string FixedText(double magnitude, int precision) {
  if (magnitude == 0) return "0";
  std::string digits;
  int point = 0;
  DecimalExpansion(magnitude, digits, point);
  // Digits before the point plus decimal places: 1234.5678 at precision 2 keeps 4 + 2 = 6 digits
  // and becomes 1234.57.
  int n = point + precision;
  if (n > kMaxSignificantDigits) n = kMaxSignificantDigits;
  // Below zero the value is less than a tenth of the last place and cannot round up to it. At
  // exactly zero the first digit decides.
  if (n < 0 || (n == 0 && digits[0] < '5')) return "0";
  if (n == 0) {
    // The value rounds up to one unit of the last place: 0.05 at precision 1 has point -1, and the
    // digit 1 with point 0 reads 0.1.
    digits = "1";
    ++point;
  } else {
    RoundDigits(digits, point, n);
  }
  return FixedFromDigits(digits, point);
}

std::string ScientificText(double magnitude, int precision) {
  // Format limits the precision to 340, so the digits, the point and the exponent fit.
  char buffer[400];
  std::snprintf(buffer, sizeof buffer, "%.*E", precision, magnitude);
  std::string text = buffer;
  size_t e = text.find('E');
  // Two-digit exponents, as "1.23E-04".
  if (e != std::string::npos && text.size() == e + 5 && text[e + 2] == '0') text.erase(e + 2, 1);
  return text;
}

}  // namespace

void CNumberText::Format(double value, const NumberFormat& format) {
  chars_.clear();
  width_ = format.width == 2 ? 2 : 1;
  int precision = format.precision < 0 ? 0 : format.precision > kMaxPrecision ? kMaxPrecision : format.precision;
  double magnitude = std::fabs(value);
  bool scientific = format.notation == NumberNotation::kScientific;
  std::string text;
  if (!std::isfinite(magnitude)) {
    text = std::isnan(magnitude) ? "NAN" : "INF";
  } else {
    text = scientific ? ScientificText(magnitude, precision) : FixedText(magnitude, precision);
    // The fixed text can have fewer places than asked for, as a bare 0 does or a number cut at 15
    // digits; 0 at precision 2 is filled up to 0.00.
    if (!scientific && format.trim == NumberTrim::kKeepZeros) {
      size_t dot = text.find('.');
      size_t fraction = dot == std::string::npos ? 0 : text.size() - dot - 1;
      if (fraction < static_cast<size_t>(precision)) {
        if (dot == std::string::npos) text += '.';
        text.append(static_cast<size_t>(precision) - fraction, '0');
      }
    }
  }
  size_t decimal = text.find('.');
  for (char c : text) chars_.push_back(static_cast<uint8_t>(c));
  if (decimal != std::string::npos) {
    chars_[decimal] = format.decimalChar;
    // Trailing zeros of the fraction only: an exponent keeps its digits.
    if (format.trim == NumberTrim::kTrimZeros && !scientific) {
      while (chars_.size() > decimal + 1 && chars_.back() == '0') chars_.pop_back();
      // Nothing is left of the fraction, so the decimal character goes too and 5.00 ends as 5.
      if (chars_.size() == decimal + 1) chars_.pop_back();
    }
  }
  // Inserted last because it shifts every index, including the decimal position used above. NaN
  // and negative zero are not below 0 and get no minus.
  if (value < 0) chars_.insert(chars_.begin(), format.minusChar);
}

void CNumberText::FromText(const void* text, uint16_t width) {
  chars_.clear();
  width_ = width == 2 ? 2 : 1;
  if (width_ == 1) {
    for (const auto* p = static_cast<const uint8_t*>(text); *p; ++p) chars_.push_back(*p);
    return;
  }
  // 16-bit units, which need not be aligned.
  const auto* p = static_cast<const uint8_t*>(text);
  for (;; p += 2) {
    uint16_t unit;
    std::memcpy(&unit, p, 2);
    if (unit == 0) break;
    chars_.push_back(unit);
  }
}

void CNumberText::InsertAt(size_t index, uint16_t ch) {
  if (index < chars_.size()) chars_.insert(chars_.begin() + static_cast<std::ptrdiff_t>(index), ch);
}

void CNumberText::RemoveAt(size_t index) {
  if (index >= chars_.size()) return;
  chars_.erase(chars_.begin() + static_cast<std::ptrdiff_t>(index));
  // Width 0 is also the state of a new or freed text.
  if (chars_.empty()) width_ = 0;
}

std::vector<uint8_t> CNumberText::ToText() const {
  std::vector<uint8_t> bytes;
  if (width_ == 2) {
    for (uint16_t c : chars_) {
      bytes.push_back(static_cast<uint8_t>(c));
      bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
  } else {
    for (uint16_t c : chars_) bytes.push_back(static_cast<uint8_t>(c));
    bytes.push_back(0);
  }
  return bytes;
}

void CNumberText::Free() {
  chars_.clear();
  chars_.shrink_to_fit();
  width_ = 0;
}

}  // namespace scx
