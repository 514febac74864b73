/*
 * Keeps a border as four parallel arrays of colour, style and width, indexed by bit position,
 * while callers name sides by bit or by mask. Two masks run beside the arrays: one says which
 * sides exist, the other which sides CopySetSidesTo carries over to another border. The style,
 * width and colour setters change neither mask, so a side can hold values and still count as
 * absent. Stored widths leave out the common width, which GetWidth adds on reading. Write, Read
 * and StoredSize share one record layout and have to change together.
 */
#include "core/values/BorderSides.h"

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

constexpr int32_t kPoint = 65536;
// Format 10 and earlier keep 8 more bytes after each side's colour.
constexpr size_t kOldSidePadding = 8;
// Style, width and colour of one present side: 2 + 4 + 8 = 14 bytes, or 22 with the old padding.
constexpr size_t kSideSize = 2 + 4 + CColor::kStoredSize;
// Presence mask, common width, set mask and the closing end-of-blocks mark, in the order Write
// puts them out.
constexpr size_t kFixedPartSize = 2 + 4 + 2 + 2;
constexpr uint16_t kSetMaskHighByte = 0xFF00;
// FourSides order: left, top, right, bottom.
constexpr size_t kFourSidesSlot[4] = {0, 2, 1, 3};

uint16_t Bit(size_t index) { return static_cast<uint16_t>(1u << index); }

}  // namespace

uint16_t NormalizeSideMask(uint16_t mask) { return mask & kAllSides; }

uint16_t CheckBorderLineStyle(uint16_t code) {
  return code >= kFirstBorderLineStyle && code <= kLastBorderLineStyle ? code : 0;
}

uint16_t CheckBorderLineStyleNarrow(uint16_t code) { return code == 36 || code == 37 ? 0 : CheckBorderLineStyle(code); }

// Multiplying before dividing keeps the fraction in integer arithmetic: 27 * 65536 / 2 is 884736,
// which is 13.5 in 16.16. SetStyle and SetWidth both take 0 to mean that the width may be chosen
// freely.
int32_t FixedLineStyleWidth(uint16_t style) {
  switch (style) {
    case 43:
    case 45:
      return 27 * kPoint / 2;  // 13.5
    case 44:
      return 51 * kPoint / 4;  // 12.75
    case 46:
      return 33 * kPoint / 2;  // 16.5
    case 47:
      return 45 * kPoint / 4;  // 11.25
    case 48:
      return 1671108;  // about 25.5
    case 49:
      return 75 * kPoint / 4;  // 18.75
    case 50:
      return 21 * kPoint / 2;  // 10.5
    default:
      return 0;
  }
}

// Results are whole points, not 16.16 like FixedLineStyleWidth. Styles without a case weigh 1,
// among them 0 and the fixed-width styles 43 to 50.
int32_t LineStyleWeight(uint16_t style) {
  switch (style) {
    case 21:
      return 2;
    case 22:
    case 24:
    case 25:
    case 26:
    case 28:
      return 4;
    case 23:
    case 27:
    case 29:
    case 34:
    case 35:
    case 42:
      return 6;
    case 38:
    case 39:
    case 40:
    case 41:
      return 3;
    default:
      return 1;
  }
}

void FreeLineStyleDefinitions() {}

// A default CColor has kind 0, which is explicit black, so each side has to be marked absent here.
CBorderSides::CBorderSides() {
  for (CColor& color : colors_) color.Init(CColor::kAbsentSide);
}

size_t CBorderSides::Index(uint16_t side) {
  switch (side) {
    case kSideRight:
      return 1;
    case kSideTop:
      return 2;
    case kSideBottom:
      return 3;
    default:
      return 0;
  }
}

uint16_t CBorderSides::GetStyle(uint16_t side) const { return styles_[Index(side)]; }

const CColor& CBorderSides::GetColor(uint16_t side) const { return colors_[Index(side)]; }

void CBorderSides::SetStyle(uint16_t style, uint16_t mask) {
  int32_t fixed = style != 0 ? FixedLineStyleWidth(style) : 0;
  for (size_t i = 0; i < 4; ++i) {
    if (!(mask & Bit(i))) continue;
    styles_[i] = style;
    if (fixed != 0) widths_[i] = fixed;
  }
}

void CBorderSides::SetWidth(int32_t width, uint16_t mask) {
  for (size_t i = 0; i < 4; ++i)
    if ((mask & Bit(i)) && FixedLineStyleWidth(styles_[i]) == 0) widths_[i] = width;
}

void CBorderSides::SetColor(const CColor& color, uint16_t mask) {
  for (size_t i = 0; i < 4; ++i)
    if (mask & Bit(i)) colors_[i] = color;
}

// The sum is taken unsigned because signed overflow is undefined, and widths read from a stream
// can be any 32-bit value.
int32_t CBorderSides::GetWidth(uint16_t side) const {
  return static_cast<int32_t>(static_cast<uint32_t>(widths_[Index(side)]) + static_cast<uint32_t>(commonWidth_));
}

int32_t CBorderSides::GetStyledWidth(uint16_t side) const {
  // No line-style definitions are kept, so a side without a width has none.
  return GetWidth(side);
}

// The common width is dropped too for an absent side, whereas GetWidth would still return it.
int32_t CBorderSides::GetEffectiveWidth(uint16_t side) const { return Present(Index(side)) ? GetStyledWidth(side) : 0; }

// Presence mask 6, right and top, writes slots 2 and 1 only, so the caller must give the other
// slots a value first if it reads them.
void CBorderSides::GetWidths(FourSides& widths) const {
  for (size_t i = 0; i < 4; ++i)
    if (Present(i)) widths[kFourSidesSlot[i]] = GetWidth(Bit(i));
}

// A cleared side whose presence bit is still set goes on being written and counted in StoredSize.
void CBorderSides::ClearSides(uint16_t mask) {
  for (size_t i = 0; i < 4; ++i) {
    if (!(mask & Bit(i))) continue;
    colors_[i].Init(CColor::kAbsentSide);
    styles_[i] = 0;
    widths_[i] = 0;
  }
}

void CBorderSides::CopySide(const CBorderSides& other, uint16_t mask, uint16_t otherSide) {
  bool present = other.Present(Index(otherSide));
  for (size_t i = 0; i < 4; ++i) {
    uint16_t bit = Bit(i);
    if (!(mask & bit)) continue;
    // The style must go first, because SetWidth looks at the style already in place to decide
    // whether a width is accepted.
    SetStyle(other.GetStyle(otherSide), bit);
    SetWidth(other.GetWidth(otherSide), bit);
    colors_[i] = other.GetColor(otherSide);
    presence_ = present ? (presence_ | bit) : (presence_ & ~bit);
  }
}

bool CBorderSides::SideEquals(uint16_t side, const CBorderSides& other, uint16_t otherSide) const {
  bool here = Present(Index(side));
  bool there = other.Present(Index(otherSide));
  // Two absent sides are equal whatever values are left in their arrays.
  if (!here && !there) return true;
  return here && there && GetStyle(side) == other.GetStyle(otherSide) && GetWidth(side) == other.GetWidth(otherSide) &&
         GetColor(side).Equals(other.GetColor(otherSide));
}

bool CBorderSides::Equals(const CBorderSides& other) const {
  if (presence_ != other.presence_ || setMask_ != other.setMask_) return false;
  for (size_t i = 0; i < 4; ++i) {
    // The presence masks are known to match by now, so this one test answers for both borders.
    if (!Present(i)) continue;
    if (styles_[i] != other.styles_[i] || widths_[i] != other.widths_[i] || !colors_[i].Equals(other.colors_[i]))
      return false;
  }
  return true;
}

// Sides not set here keep the target's values but lose their bit in its set mask. With set mask
// 0x0105 here and 0x0002 in the target, left and top are copied and the target's mask ends as
// 0xFF05.
void CBorderSides::CopySetSidesTo(CBorderSides& target) const {
  // With all four sides set the whole value is assigned, presence and set masks included.
  if ((setMask_ & kAllSides) == kAllSides) {
    target = *this;
    return;
  }
  for (size_t i = 0; i < 4; ++i) {
    uint16_t bit = Bit(i);
    if (setMask_ & bit) {
      target.setMask_ |= bit;
      target.presence_ = Present(i) ? (target.presence_ | bit) : (target.presence_ & ~bit);
      target.colors_[i] = colors_[i];
      target.styles_[i] = styles_[i];
      target.widths_[i] = widths_[i];
    } else {
      target.setMask_ &= ~bit;
    }
  }
  target.commonWidth_ = commonWidth_;
  // One high bit here turns on the target's whole high byte; with none, the target's high byte
  // stays as it was.
  if (setMask_ & kSetMaskHighByte) target.setMask_ |= kSetMaskHighByte;
}

void CBorderSides::Write(CObjectStream& stream) const {
  bool oldFormat = stream.FormatVersion() < kFirstCompactFormat;
  // The presence mask leads the record because Read needs it to know how many side records follow.
  stream.WriteU16(presence_);
  for (size_t i = 0; i < 4; ++i) {
    if (!Present(i)) continue;
    stream.WriteU16(styles_[i]);
    stream.WriteU32(static_cast<uint32_t>(widths_[i]));
    colors_[i].Write(stream);
    if (oldFormat) {
      for (size_t k = 0; k < kOldSidePadding; ++k) stream.WriteU8(0);
    }
  }
  stream.WriteU32(static_cast<uint32_t>(commonWidth_));
  stream.WriteU16(setMask_);
  stream.WriteEndOfBlocks();
}

bool CBorderSides::Read(CObjectStream& stream) {
  bool oldFormat = stream.FormatVersion() < kFirstCompactFormat;
  // Everything is decoded into a fresh value and assigned at the end, so a failed read leaves this
  // object unchanged. Sides missing from the stream keep the constructor's absent colour and
  // zeros.
  CBorderSides read;
  uint16_t presence = 0;
  if (!stream.ReadU16(presence)) return false;
  read.presence_ = presence;
  for (size_t i = 0; i < 4; ++i) {
    if (!read.Present(i)) continue;
    uint8_t padding[kOldSidePadding];
    if (!stream.ReadU16(read.styles_[i]) || !stream.ReadI32(read.widths_[i]) || !read.colors_[i].Read(stream) ||
        (oldFormat && !stream.ReadBytes(padding, sizeof padding)))
      return false;
  }
  if (!stream.ReadI32(read.commonWidth_) || !stream.ReadU16(read.setMask_) || !stream.SkipExtensionBlocks())
    return false;
  *this = read;
  return true;
}

// Two present sides take 10 + 2 * 14 = 38 bytes, or 54 in the old format.
size_t CBorderSides::StoredSize(uint16_t format) const {
  size_t side = kSideSize + (format < kFirstCompactFormat ? kOldSidePadding : 0);
  size_t size = kFixedPartSize;
  for (size_t i = 0; i < 4; ++i)
    if (Present(i)) size += side;
  return size;
}

}  // namespace scx
