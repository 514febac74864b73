/*
 * Chooses a join's kind together with its widths, and compares and stores the whole value. SetKind
 * filters what callers pass in, while Read takes the stored fields as they are, so GetKind checks
 * the range again on the way out.
 */
#include "core/values/JoinStuff.h"

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

constexpr int32_t kHalfPoint = 65536 / 2;

struct Preset {
  uint16_t kind;
  int32_t first;  // in half points
  int32_t second;
};

// Kind 12 gets 27 half points for each width: 27 * 32768 = 884736, or 13.5 with 16 fraction bits.
constexpr Preset kPresets[] = {
    {12, 27, 27}, {13, 84, 66}, {14, 96, 96}, {15, 72, 72}, {16, 63, 63}, {17, 72, 72}, {18, 72, 72}, {19, 84, 84},
};

}  // namespace

void CJoinStuff::SetKind(uint16_t kind) {
  // These kinds leave the widths and the preset flag as they were.
  if (kind >= 2 && kind <= 10) {
    kind_ = kind;
    return;
  }
  for (const Preset& preset : kPresets) {
    if (preset.kind != kind) continue;
    kind_ = kind;
    firstWidth_ = preset.first * kHalfPoint;
    secondWidth_ = preset.second * kHalfPoint;
    preset_ = 1;
    return;
  }
  kind_ = kPlainKind;
}

// The initial 0, or an out-of-range kind taken from a stream, is reported as 1.
uint16_t CJoinStuff::GetKind() const { return kind_ >= 2 && kind_ <= 19 ? kind_ : kPlainKind; }

// Compares the stored fields, so kinds 0 and 1 differ here although GetKind answers 1 for both.
bool CJoinStuff::operator==(const CJoinStuff& other) const {
  return firstWord_ == other.firstWord_ && sideMask_ == other.sideMask_ && firstWidth_ == other.firstWidth_ &&
         secondWidth_ == other.secondWidth_ && kind_ == other.kind_ && preset_ == other.preset_ &&
         color_.Equals(other.color_);
}

void CJoinStuff::Write(CObjectStream& stream) const {
  stream.WriteU32(static_cast<uint32_t>(firstWidth_));
  stream.WriteU32(static_cast<uint32_t>(secondWidth_));
  stream.WriteU16(static_cast<uint16_t>(firstWord_));
  stream.WriteU16(kind_);
  stream.WriteU16(sideMask_);
  stream.WriteU16(static_cast<uint16_t>(preset_));
  color_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CJoinStuff::Read(CObjectStream& stream) {
  CJoinStuff read;
  if (!stream.ReadI32(read.firstWidth_) || !stream.ReadI32(read.secondWidth_) || !stream.ReadI16(read.firstWord_) ||
      !stream.ReadU16(read.kind_) || !stream.ReadU16(read.sideMask_) || !stream.ReadI16(read.preset_) ||
      !read.color_.Read(stream) || !stream.SkipExtensionBlocks())
    return false;
  *this = read;
  return true;
}

}  // namespace scx
