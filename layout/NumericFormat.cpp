/*
 * Works out what surrounds a number in a table cell: the text on either side, the colour and the
 * decimals. A subset returns a text flagged as set just as it stands; otherwise the text is built
 * from the format type, using the type tables, a symbol from the string table and the system code
 * page's blank and parentheses. The zero and negative subsets count only while the format's flags
 * put them in use. ResetForType works from the type already stored, so SetType has to come first.
 * Write, Read and StoredSize must agree on the same fields.
 */
#include "layout/NumericFormat.h"

#include <algorithm>
#include <array>

#include "core/object/ObjectStream.h"
#include "core/runtime/Resources.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"

namespace scx {
namespace {

// Currency symbols of types 1 to 44 follow one another in the string
// table; the percentage has its own.
constexpr uint32_t kFirstCurrencySymbol = 14744;
// Directly after the last currency: type 44 has id 14744 + 43 = 14787.
constexpr uint32_t kPercentSymbol = 14788;
// Types above this keep the default decimals like any other.
constexpr uint16_t kLastCurrency = 44;

constexpr std::array<uint16_t, 26> kLeadingTypes = {1,  2,  5,  6,  7,  8,  10, 16, 18, 19, 20, 21, 22,
                                                    24, 25, 26, 27, 28, 33, 35, 36, 37, 40, 41, 43, 44};
constexpr std::array<uint16_t, 13> kUnseparatedCurrencies = {6, 7, 8, 16, 20, 22, 25, 27, 33, 36, 37, 41, 43};
constexpr std::array<uint16_t, 4> kNoDecimalTypes = {15, 21, 22, 38};

template <size_t N>
bool Holds(const std::array<uint16_t, N>& types, uint16_t type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool HasSymbol(uint16_t type) { return CNumericFormat::IsCurrency(type) || type == CNumericFormat::kPercentType; }

// Types 1 and 2 fall below the range and so take no blank, though the exception table doesn't list
// them; the percentage lies above it.
bool IsSeparated(uint16_t type) { return type >= 3 && type <= kLastCurrency && !Holds(kUnseparatedCurrencies, type); }

// A character of the system code page: two bytes, lead byte first, when it
// does not fit one.
void AppendChar(std::string& text, uint16_t ch) {
  // A value of 0x8140 is appended as 0x81, then 0x40; 0x28 goes in as a single byte.
  if (ch > 0xFF) text.push_back(static_cast<char>(ch >> 8));
  text.push_back(static_cast<char>(ch & 0xFF));
}

uint16_t SystemChar(uint16_t (CCodePage::*get)() const, uint16_t fallback) {
  const CCodePage* page = GetSystemCodePageObject();
  return page ? (page->*get)() : fallback;
}

bool TakesParentheses(uint16_t type, double x) {
  // The comparison is strict, so zero, negative zero and NaN get no parentheses.
  return x < 0 && (CNumericFormat::IsCurrency(type) || type == CNumericFormat::kParenthesizedType);
}

}  // namespace

// --- Subset ---

void CNumericFormatSubset::Init() {
  color_ = CColor(0, 0, 0, CColor::kAbsentSide);
  leading_.Release();
  trailing_.Release();
  flags_ = 0;
}

bool CNumericFormatSubset::Equals(const CNumericFormatSubset& other) const {
  // Texts are compared through their atoms, narrow and wide, without fetching the characters.
  return color_.Equals(other.color_) && leading_.GetAtom() == other.leading_.GetAtom() &&
         leading_.GetWideAtom() == other.leading_.GetWideAtom() && trailing_.GetAtom() == other.trailing_.GetAtom() &&
         trailing_.GetWideAtom() == other.trailing_.GetWideAtom() && flags_ == other.flags_;
}

std::string CNumericFormatSubset::GetLeadingText(uint16_t type, double x) const {
  // A text set to null still counts as set: it yields an empty string and suppresses both the
  // symbol and the parenthesis.
  if (flags_ & kLeadingSet) {
    const char* text = leading_.GetText();
    return text ? text : "";
  }
  std::string text = CNumericFormat::SymbolLeads(type) ? CNumericFormat::GetSymbolText(type) : std::string();
  if (TakesParentheses(type, x)) {
    std::string open;
    AppendChar(open, SystemChar(&CCodePage::GetOpenParenChar, '('));
    // The parenthesis goes outside the symbol, so a leading symbol and its blank end up inside the
    // pair.
    text.insert(0, open);
  }
  return text;
}

std::string CNumericFormatSubset::GetTrailingText(uint16_t type, double x) const {
  if (flags_ & kTrailingSet) {
    const char* text = trailing_.GetText();
    return text ? text : "";
  }
  std::string text = CNumericFormat::SymbolLeads(type) ? std::string() : CNumericFormat::GetSymbolText(type);
  // Appended after any trailing symbol, to close what GetLeadingText opened; both rely on the same
  // test of type and sign.
  if (TakesParentheses(type, x)) AppendChar(text, SystemChar(&CCodePage::GetCloseParenChar, ')'));
  return text;
}

void CNumericFormatSubset::SetLeadingText(const char* text) {
  leading_.SetText(text);
  flags_ |= kLeadingSet;
}

void CNumericFormatSubset::SetTrailingText(const char* text) {
  trailing_.SetText(text);
  flags_ |= kTrailingSet;
}

void CNumericFormatSubset::Write(CObjectStream& stream) const {
  color_.Write(stream);
  leading_.Write(stream);
  trailing_.Write(stream);
  stream.WriteU16(flags_);
  stream.WriteEndOfBlocks();
}

bool CNumericFormatSubset::Read(CObjectStream& stream) {
  // The old contents are gone before the first field is read, so a failed read doesn't bring them
  // back.
  Init();
  return color_.Read(stream) && leading_.Read(stream) && trailing_.Read(stream) && stream.ReadU16(flags_) &&
         stream.SkipExtensionBlocks();
}

size_t CNumericFormatSubset::StoredSize(CObjectStream& stream) const {
  // Flags and the closing u16 take 4 of the 12 bytes, which leaves 8 for the colour.
  return 12 + leading_.StoredSize(stream) + trailing_.StoredSize(stream);
}

// --- Format ---

void CNumericFormat::Init() {
  flags_ = 0;
  type_ = kInitialType;
  positive_.Init();
  zero_.Init();
  negative_.Init();
  decimals_ = 2;
}

void CNumericFormat::Release() {
  // Only the strings go; flags, colours, type and decimals keep their values.
  for (CNumericFormatSubset* subset : {&positive_, &zero_, &negative_}) {
    subset->leading_.Release();
    subset->trailing_.Release();
  }
}

bool CNumericFormat::Equals(const CNumericFormat& other) const {
  return flags_ == other.flags_ && decimals_ == other.decimals_ && type_ == other.type_ &&
         positive_.Equals(other.positive_) && zero_.Equals(other.zero_) && negative_.Equals(other.negative_);
}

uint16_t CNumericFormat::GetDecimals() const {
  // Until the flag is set decimals_ is ignored, so type 21 gives 0 and type 45 gives 2. An
  // explicit 0 is honoured because the flag decides, not the number.
  if (flags_ & kDecimalsSet) return decimals_;
  return Holds(kNoDecimalTypes, type_) ? 0 : 2;
}

void CNumericFormat::SetDecimals(uint16_t decimals) {
  decimals_ = decimals;
  flags_ |= kDecimalsSet;
}

const CNumericFormatSubset& CNumericFormat::GetZeroSubset() const { return (flags_ & kZeroInUse) ? zero_ : positive_; }

const CNumericFormatSubset& CNumericFormat::GetNegativeSubset() const {
  return (flags_ & kNegativeInUse) ? negative_ : positive_;
}

void CNumericFormat::SetZeroSubset(const CNumericFormatSubset& subset) {
  if (subset.Equals(zero_)) return;
  flags_ |= kZeroInUse;
  zero_ = subset;
}

void CNumericFormat::SetNegativeSubset(const CNumericFormatSubset& subset) {
  if (subset.Equals(negative_)) return;
  flags_ |= kNegativeInUse;
  negative_ = subset;
}

void CNumericFormat::ResetForType() {
  // Decimals set earlier survive the reset, and the zero and negative subsets keep their contents
  // while out of use.
  flags_ &= static_cast<uint16_t>(~(kZeroInUse | kNegativeInUse));
  positive_.SetFlags(positive_.Flags() &
                     static_cast<uint16_t>(~(CNumericFormatSubset::kLeadingSet | CNumericFormatSubset::kTrailingSet)));
  positive_.Color().SetKind(CColor::kAbsentSide);
  std::string symbol = GetSymbolText(type_);
  const char* text = symbol.empty() ? nullptr : symbol.c_str();
  // The strings are written directly because SetLeadingText would raise kLeadingSet. With the flag
  // clear, GetLeadingText keeps deriving the symbol from the type and can still add parentheses.
  positive_.leading_.SetText(SymbolLeads(type_) ? text : nullptr);
  positive_.trailing_.SetText(SymbolLeads(type_) ? nullptr : text);
}

bool CNumericFormat::GetColorForNumber(double x, CColor& out) const {
  const CColor* color = nullptr;
  if (x < 0 && (flags_ & kNegativeInUse)) {
    color = negative_.GetColor();
  } else if (x == 0 && (flags_ & kZeroInUse)) {
    color = zero_.GetColor();
  }
  // A zero or negative subset in use but without a colour of its own falls back to the positive
  // colour, as does NaN, which fails both tests above.
  if (!color) color = positive_.GetColor();
  if (!color) {
    out.SetKind(CColor::kAbsentSide);
    return false;
  }
  out = *color;
  return true;
}

bool CNumericFormat::SymbolLeads(uint16_t type) { return Holds(kLeadingTypes, type); }

std::string CNumericFormat::GetSymbolText(uint16_t type) {
  if (!HasSymbol(type)) return std::string();
  char buffer[32];
  // Type 3 gives 14744 + 3 - 1 = 14746.
  uint32_t id = type == kPercentType ? kPercentSymbol : kFirstCurrencySymbol + type - 1u;
  std::string text = LoadResourceText(id, buffer, sizeof buffer);
  if (!IsSeparated(type)) return text;
  std::string blank;
  AppendChar(blank, SystemChar(&CCodePage::GetBlankChar, ' '));
  // The blank always lies between symbol and digits: type 5 leads and gives symbol then blank,
  // type 3 trails and gives blank then symbol.
  return SymbolLeads(type) ? text + blank : blank + text;
}

void CNumericFormat::Write(CObjectStream& stream) const {
  stream.WriteU16(flags_);
  stream.WriteU16(decimals_);
  stream.WriteU16(type_);
  positive_.Write(stream);
  zero_.Write(stream);
  negative_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CNumericFormat::Read(CObjectStream& stream) {
  positive_.Init();
  zero_.Init();
  negative_.Init();
  return stream.ReadU16(flags_) && stream.ReadU16(decimals_) && stream.ReadU16(type_) && positive_.Read(stream) &&
         zero_.Read(stream) && negative_.Read(stream) && stream.SkipExtensionBlocks();
}

size_t CNumericFormat::StoredSize(CObjectStream& stream) const {
  // The 8 bytes are four u16 values: flags, decimals, type and the closing zero.
  return 8 + positive_.StoredSize(stream) + zero_.StoredSize(stream) + negative_.StoredSize(stream);
}

}  // namespace scx
