// How a number in a table cell is dressed: its format type (a currency, the
// percentage or another kind), its decimals, and for positive numbers, zero
// and negative numbers a colour and the texts before and after the digits.
// The record owns its six strings.
#ifndef SCX_LAYOUT_NUMERICFORMAT_H
#define SCX_LAYOUT_NUMERICFORMAT_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/strings/AtomString.h"
#include "core/values/Color.h"

namespace scx {

class CObjectStream;

class CNumericFormatSubset {
 public:
  static constexpr uint16_t kLeadingSet = 0x1;
  static constexpr uint16_t kTrailingSet = 0x2;
  static constexpr uint16_t kColorInUse = 0x4;

  CNumericFormatSubset() { Init(); }

  // Colour kind 99, no texts, no flags.
  void Init();
  bool Equals(const CNumericFormatSubset& other) const;

  // The texts around the digits of x under the format type: the subset's
  // own when set, else the type's symbol, with the parentheses that
  // currencies and type 48 put around negative numbers.
  std::string GetLeadingText(uint16_t type, double x) const;
  std::string GetTrailingText(uint16_t type, double x) const;
  void SetLeadingText(const char* text);
  void SetTrailingText(const char* text);
  const CAtomString& LeadingText() const { return leading_; }
  const CAtomString& TrailingText() const { return trailing_; }

  // The colour when it is in use, else none.
  const CColor* GetColor() const { return (flags_ & kColorInUse) ? &color_ : nullptr; }
  CColor& Color() { return color_; }
  const CColor& Color() const { return color_; }
  uint16_t Flags() const { return flags_; }
  void SetFlags(uint16_t flags) { flags_ = flags; }

  // Colour, both texts, flags, u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t StoredSize(CObjectStream& stream) const;

 private:
  friend class CNumericFormat;

  CColor color_;
  CAtomString leading_;
  CAtomString trailing_;
  uint16_t flags_ = 0;
};

class CNumericFormat {
 public:
  static constexpr uint16_t kZeroInUse = 0x1;
  static constexpr uint16_t kNegativeInUse = 0x2;
  static constexpr uint16_t kDecimalsSet = 0x4;
  static constexpr uint16_t kInitialType = 45;
  static constexpr uint16_t kPercentType = 49;
  // Shares the currencies' parentheses around negative numbers.
  static constexpr uint16_t kParenthesizedType = 48;

  CNumericFormat() { Init(); }

  void Init();
  // Gives back the six strings, leaving them none.
  void Release();
  bool Equals(const CNumericFormat& other) const;

  uint16_t GetType() const { return type_; }
  void SetType(uint16_t type) { type_ = type; }
  uint16_t Flags() const { return flags_; }
  // The stored decimals once set, else the type's default.
  uint16_t GetDecimals() const;
  void SetDecimals(uint16_t decimals);

  const CNumericFormatSubset& GetPositiveSubset() const { return positive_; }
  void SetPositiveSubset(const CNumericFormatSubset& subset) { positive_ = subset; }
  // The zero or negative subset when in use, else the positive one.
  const CNumericFormatSubset& GetZeroSubset() const;
  const CNumericFormatSubset& GetNegativeSubset() const;
  // Takes a subset that differs from the stored one and puts it in use.
  void SetZeroSubset(const CNumericFormatSubset& subset);
  void SetNegativeSubset(const CNumericFormatSubset& subset);
  // Back to the type's symbol: only the positive subset stays in use, its
  // texts from the type and its colour kind 99.
  void ResetForType();

  // The colour a number is shown in; none (and out's kind 99) when no
  // subset that applies has one in use.
  bool GetColorForNumber(double x, CColor& out) const;

  static bool IsCurrency(uint16_t type) { return type >= 1 && type <= 44; }
  static bool SymbolLeads(uint16_t type);
  // The symbol with its blank when the type separates it; empty for a type
  // without one.
  static std::string GetSymbolText(uint16_t type);

  // Flags, decimals, type, the positive, zero and negative subsets, u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t StoredSize(CObjectStream& stream) const;

 private:
  uint16_t flags_ = 0;
  uint16_t type_ = kInitialType;
  CNumericFormatSubset positive_;
  CNumericFormatSubset zero_;
  CNumericFormatSubset negative_;
  uint16_t decimals_ = 2;
};

}  // namespace scx

#endif
