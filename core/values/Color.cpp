/*
 * Converts, compares and streams colours that are held either as components or as a named kind.
 * ExpandKind turns a name into components through a table, and Equals uses it on copies so that
 * both forms of one colour match. Write and Read carry the three components and the kind as four
 * 16-bit words.
 */
#include "core/values/Color.h"

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

struct Components {
  uint16_t red, green, blue;
};

// The components of kinds 1 to 8, in kind order.
constexpr Components kNamedColors[] = {
    {0, 0, 0},                 // black
    {0xFFFF, 0xFFFF, 0xFFFF},  // white
    {0x8080, 0x8080, 0x8080},  // grey
    {0xC0C0, 0xC0C0, 0xC0C0},  // light grey
    {0x4040, 0x4040, 0x4040},  // dark grey
    {0xFFFF, 0, 0},            // red
    {0, 0xFFFF, 0},            // green
    {0, 0, 0xFFFF},            // blue
};

bool IsNamedKind(uint16_t kind) { return kind >= CColor::kBlack && kind <= CColor::kBlue; }

}  // namespace

void CColor::Init(uint16_t kind) {
  red_ = green_ = blue_ = 0;
  kind_ = kind & 0xFF;
}

void CColor::ExpandKind() {
  if (!IsNamedKind(kind_)) return;
  // The table is indexed by kind minus 1, so its rows must stay in the order of the kind
  // constants.
  const Components& c = kNamedColors[kind_ - kBlack];
  red_ = c.red;
  green_ = c.green;
  blue_ = c.blue;
  kind_ = kExplicit;
}

// Equal kinds need no component check except for 0 and 98. With different kinds, red by name
// equals explicit 0xFFFF, 0, 0, while a mark such as 99 never equals another kind.
bool CColor::Equals(const CColor& other) const {
  if (kind_ == other.kind_) {
    if (kind_ == kExplicit) return red_ == other.red_ && green_ == other.green_ && blue_ == other.blue_;
    if (kind_ == kRedGreenOnly) return red_ == other.red_ && green_ == other.green_;
    return true;
  }
  CColor a = *this;
  CColor b = other;
  a.ExpandKind();
  b.ExpandKind();
  if (a.kind_ != b.kind_ || a.kind_ != kExplicit) return false;
  return a.Equals(b);
}

// Explicit 0x1234, 0x5678, 0x9ABC gives 0x9A5612. Black and the kinds without a case give 0.
uint32_t CColor::ToColorRef() const {
  switch (kind_) {
    case kExplicit:
      return static_cast<uint32_t>(red_ >> 8) | static_cast<uint32_t>(green_ >> 8) << 8 |
             static_cast<uint32_t>(blue_ >> 8) << 16;
    case kWhite:
      return 0xFFFFFF;
    case kGrey:
      return 0x808080;
    case kLightGrey:
      return 0xC0C0C0;
    case kDarkGrey:
      return 0x404040;
    case kRed:
      return 0xFF;
    case kGreen:
      return 0xFF00;
    case kBlue:
      return 0xFF0000;
    default:
      return 0;
  }
}

void CColor::Write(CObjectStream& stream) const {
  stream.WriteU16(red_);
  stream.WriteU16(green_);
  stream.WriteU16(blue_);
  stream.WriteU16(kind_);
}

bool CColor::Read(CObjectStream& stream) {
  // The words are collected first, so a short stream leaves the colour unchanged.
  uint16_t words[4] = {};
  for (uint16_t& word : words)
    if (!stream.ReadU16(word)) return false;
  red_ = words[0];
  green_ = words[1];
  blue_ = words[2];
  kind_ = words[3];
  return true;
}

}  // namespace scx
