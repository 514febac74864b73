/*
 * Keeps a paragraph indent in two forms, an override whose mask says which fields are set or
 * touched, and a plain indent holding final values. Setters fill the override, MergeInto layers
 * one override on another, and GetValues or ResolveAgainst turns the result into a plain indent,
 * the latter relative to a parent. A tie makes the right length follow the left, so the steps that
 * move lengths run in a fixed order around it. Write and Read must agree on the same stream
 * layout.
 */
#include "format/overrides/IndentOverride.h"

#include "core/object/ObjectStream.h"
#include "format/overrides/OverrideForm.h"

namespace scx {
namespace {

// Sixteen of the 28 bytes are the four 32-bit lengths, so a change to what Write emits must be
// matched here.
constexpr size_t kStoredSizeSet = 28;
constexpr size_t kStoredSizeUnset = 4;

// Adds as unsigned because signed overflow is undefined; 0x7FFFFFFF + 1 comes out as -2147483648.
int32_t WrappingSum(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Plain flag bits by override bit, for the three flags that carry over.
struct FlagPair {
  uint16_t overrideBit;
  uint16_t plainBit;
};
// The two flag words number their bits differently, so they can't be copied across: override bit
// 0x10 is kFlagA, but plain bit 0x10 is kKind0. The tie is left out because applying it also
// changes the right length.
constexpr FlagPair kPlainFlags[] = {
    {CIndentOverride::kFlagA, CIndent::kFlagA},
    {CIndentOverride::kFlagB, CIndent::kFlagB},
    {CIndentOverride::kFlagC, CIndent::kFlagC},
};

void SetPlainBit(uint16_t& flags, uint16_t bit, bool on) {
  flags = static_cast<uint16_t>(on ? (flags | bit) : (flags & ~bit));
}

}  // namespace

void CIndent::Init() {
  left = firstOffset = secondOffset = right = 0;
  flags = 0;
}

int CIndent::GetRelativeKind() const {
  uint16_t bits = flags & (kKind0 | kKind2);
  if (bits == kKind0) return 0;
  if (bits == kKind2) return 2;
  return 1;
}

// Both bits are cleared first, since a leftover one beside the new one would read back as kind 1.
// Kind 1 itself is stored as neither bit.
void CIndent::SetRelativeKind(int kind) {
  flags = static_cast<uint16_t>(flags & ~(kKind0 | kKind2));
  if (kind == 0) flags |= kKind0;
  if (kind == 2) flags |= kKind2;
}

void CIndent::SetFromOverride(const CIndentOverride& value) {
  left = value.left;
  firstOffset = value.firstOffset;
  secondOffset = value.secondOffset;
  right = value.right;
  for (const FlagPair& pair : kPlainFlags) SetPlainBit(flags, pair.plainBit, (value.mask.values & pair.overrideBit) != 0);
  // A tied override replaces the right length copied above with its left.
  if (value.mask.values & CIndentOverride::kTied) {
    right = value.left;
    flags |= kTied;
  } else {
    flags = static_cast<uint16_t>(flags & ~kTied);
  }
  SetRelativeKind(value.GetRelativeKind());
}

void CIndentOverride::Init() {
  mask.Clear();
  left = firstOffset = secondOffset = right = 0;
}

// Changes the left alone, even when the tie is on; the right catches up when the value is merged
// or made plain.
void CIndentOverride::SetLeft(int32_t value) {
  mask.SetBits(kLeft, COverrideMask::kOn);
  left = value;
}

void CIndentOverride::SetFirstOffset(int32_t value) {
  mask.SetBits(kFirstOffset, COverrideMask::kOn);
  firstOffset = value;
}

void CIndentOverride::SetSecondOffset(int32_t value) {
  mask.SetBits(kSecondOffset, COverrideMask::kOn);
  secondOffset = value;
}

void CIndentOverride::SetRight(int32_t value) {
  mask.SetBits(kRight, COverrideMask::kOn);
  right = value;
}

void CIndentOverride::SetFlag(uint16_t flag, bool on) {
  mask.SetBits(flag & kOnOffFlags, on ? COverrideMask::kOn : COverrideMask::kOff);
}

int CIndentOverride::GetRelativeKind() const {
  uint16_t bits = mask.values & kKindBits;
  if (bits == kKind0) return 0;
  if (bits == kKind2) return 2;
  return 1;
}

void CIndentOverride::SetRelativeKind(int kind) {
  // Without this step, going from kind 2 to kind 0 would leave 0x180 in the values word, which
  // reads as kind 1.
  mask.SetBits(kKindBits, COverrideMask::kInherit);
  mask.SetBits(kind == 0 ? kKind0 : kind == 2 ? kKind2 : kKind1, COverrideMask::kOn);
}

// Order decides the right length. With a tied plain indent of left 10 and right 10, an override
// setting left 20 gives right 20; if it also sets right 5, the right becomes 5; if it sets the tie
// on as well, the last step makes it 20 again.
void CIndentOverride::GetValues(CIndent& plain) const {
  uint16_t set = mask.setHere;
  if (set & kLeft) {
    plain.left = left;
    if (plain.IsTied()) plain.right = left;
  }
  if (set & kFirstOffset) plain.firstOffset = firstOffset;
  if (set & kSecondOffset) plain.secondOffset = secondOffset;
  if (set & kRight) plain.right = right;
  for (const FlagPair& pair : kPlainFlags) {
    if (set & pair.overrideBit) SetPlainBit(plain.flags, pair.plainBit, (mask.values & pair.overrideBit) != 0);
  }
  if (set & kTied) {
    if (mask.values & kTied) {
      plain.flags |= CIndent::kTied;
      plain.right = plain.left;
    } else {
      plain.flags = static_cast<uint16_t>(plain.flags & ~CIndent::kTied);
    }
  }
  if (set & kKindBits) plain.SetRelativeKind(GetRelativeKind());
}

void CIndentOverride::MergeInto(CIndentOverride& target) const {
  // The left is merged apart from the other lengths because a tie already in the target must carry
  // it to the right. This looks at the target's tie before this override's own tie is merged, and
  // an explicit right merged below still replaces the result.
  if (mask.touched & kLeft) {
    if (mask.setHere & kLeft) {
      target.left = left;
      if (target.mask.values & kTied) {
        target.right = left;
        target.mask.SetBits(kRight, COverrideMask::kOn);
      }
      target.mask.SetBits(kLeft, COverrideMask::kOn);
    } else {
      target.mask.SetBits(kLeft, COverrideMask::kInherit);
    }
  }
  uint16_t copied = MergeMaskBits(mask, target.mask, kFirstOffset | kSecondOffset | kRight | kFlagA | kFlagB | kFlagC,
                                  kFlagA | kFlagB | kFlagC);
  if (copied & kFirstOffset) target.firstOffset = firstOffset;
  if (copied & kSecondOffset) target.secondOffset = secondOffset;
  if (copied & kRight) target.right = right;
  // The tie copies the target's left into its right without marking the
  // right set.
  if (mask.touched & kTied) {
    if (!(mask.setHere & kTied)) {
      target.mask.SetBits(kTied, COverrideMask::kInherit);
    } else if (mask.values & kTied) {
      // Runs after the left is merged, so the right takes the new left.
      target.right = target.left;
      target.mask.SetBits(kTied, COverrideMask::kOn);
    } else {
      target.mask.SetBits(kTied, COverrideMask::kOff);
    }
  }
  if (mask.touched & kKindBits) {
    if (mask.setHere & kKindBits)
      target.SetRelativeKind(GetRelativeKind());
    else
      target.mask.SetBits(kKindBits, COverrideMask::kInherit);
  }
}

void CIndentOverride::DropEqual(const CIndentOverride& base) {
  DropEqualField(mask, base.mask, kFirstOffset, firstOffset == base.firstOffset);
  DropEqualField(mask, base.mask, kSecondOffset, secondOffset == base.secondOffset);
  DropEqualField(mask, base.mask, kLeft, left == base.left);
  DropEqualField(mask, base.mask, kRight, right == base.right);
  DropEqualOnOffBits(mask, base.mask, kOnOffFlags);
  // The three kind bits form one value, so they are compared and dropped together, not bit by bit.
  if ((base.mask.setHere & kKindBits) && GetRelativeKind() == base.GetRelativeKind())
    mask.SetBits(kKindBits, COverrideMask::kInherit);
}

// Lengths count even where their bits are unset. Inheriting a field leaves its old number in
// place, so two overrides with equal masks can still differ.
bool CIndentOverride::Equals(const CIndentOverride& other) const {
  return mask.Equals(other.mask) && left == other.left && firstOffset == other.firstOffset &&
         secondOffset == other.secondOffset && right == other.right;
}

// With a parent of left 100, first offset 20 and second offset 5, an own left of 10 resolves to
// 130 for parent kind 0, 115 for kind 1 and 110 for kind 2. Offsets and flags not set here keep
// what result already holds, so the caller must fill it beforehand.
void CIndentOverride::ResolveAgainst(CIndent& result, const CIndent& parent) const {
  int kind = parent.GetRelativeKind();
  int32_t base = parent.left;
  if (kind == 0) base = WrappingSum(base, parent.firstOffset);
  if (kind == 1) base = WrappingSum(base, parent.secondOffset);
  result.left = WrappingSum(left, base);
  result.right = WrappingSum(right, parent.right);
  uint16_t set = mask.setHere;
  if (set & kFirstOffset) result.firstOffset = firstOffset;
  if (set & kSecondOffset) result.secondOffset = secondOffset;
  for (const FlagPair& pair : kPlainFlags) {
    if (set & pair.overrideBit) SetPlainBit(result.flags, pair.plainBit, (mask.values & pair.overrideBit) != 0);
  }
  if (set & kTied) {
    if (mask.values & kTied) {
      // The tie discards the right sum computed above in favour of the resolved left.
      result.right = result.left;
      result.flags |= CIndent::kTied;
    } else {
      result.flags = static_cast<uint16_t>(result.flags & ~CIndent::kTied);
    }
  }
  if (set & kKindBits) result.SetRelativeKind(GetRelativeKind());
}

void CIndentOverride::Write(CObjectStream& stream) const {
  if (WriteOverrideHead(stream, mask)) {
    stream.WriteU32(static_cast<uint32_t>(left));
    stream.WriteU32(static_cast<uint32_t>(firstOffset));
    stream.WriteU32(static_cast<uint32_t>(secondOffset));
    stream.WriteU32(static_cast<uint32_t>(right));
  }
  // Written even when no lengths were, because Read skips extension blocks in both cases.
  stream.WriteEndOfBlocks();
}

bool CIndentOverride::Read(CObjectStream& stream) {
  bool present = false;
  // Zeroed first so that an override stored without lengths doesn't keep old ones. A failed read
  // can leave the object partly filled.
  left = firstOffset = secondOffset = right = 0;
  if (!ReadOverrideHead(stream, mask, present)) return false;
  if (present && !(stream.ReadI32(left) && stream.ReadI32(firstOffset) && stream.ReadI32(secondOffset) &&
                   stream.ReadI32(right)))
    return false;
  return stream.SkipExtensionBlocks();
}

size_t CIndentOverride::GetStoredSize(uint16_t) const { return IsPresent(mask) ? kStoredSizeSet : kStoredSizeUnset; }

}  // namespace scx
