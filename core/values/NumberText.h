// Numbers as text: fixed or scientific, with the caller's decimal and minus
// characters, as 8-bit or 16-bit characters. Each character is held in 16
// bits whatever the width.
#ifndef SCX_CORE_VALUES_NUMBERTEXT_H
#define SCX_CORE_VALUES_NUMBERTEXT_H

#include <cstddef>
#include <cstdint>
#include <vector>

namespace scx {

enum class NumberTrim : uint8_t { kKeepZeros, kTrimZeros };
enum class NumberNotation : uint8_t { kFixed, kScientific };

struct NumberFormat {
  uint16_t width = 1;  // 1: 8-bit text, 2: 16-bit text
  int16_t precision = 2;
  uint16_t decimalChar = '.';
  NumberTrim trim = NumberTrim::kKeepZeros;
  NumberNotation notation = NumberNotation::kFixed;
  uint16_t minusChar = '-';
};

class CNumberText {
 public:
  CNumberText() = default;
  CNumberText(double value, const NumberFormat& format) { Format(value, format); }

  // Fixed numbers are rounded at the last shown place, with at most 15
  // significant digits; trimming drops trailing fraction zeros and a
  // decimal character left at the end.
  void Format(double value, const NumberFormat& format);
  // The text up to its terminator: bytes for width 1, 16-bit units for 2.
  void FromText(const void* text, uint16_t width);
  void Assign(const CNumberText& other) { *this = other; }

  uint16_t GetCount() const { return static_cast<uint16_t>(chars_.size()); }
  uint16_t GetWidth() const { return width_; }
  // The character, or 0 past the end.
  uint16_t GetAt(size_t index) const { return index < chars_.size() ? chars_[index] : 0; }
  // Only below the count.
  void InsertAt(size_t index, uint16_t ch);
  void RemoveAt(size_t index);
  // The characters in the text's width with a terminator of that width.
  std::vector<uint8_t> ToText() const;
  void Free();

 private:
  std::vector<uint16_t> chars_;
  uint16_t width_ = 0;
};

}  // namespace scx

#endif
