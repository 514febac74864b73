/*
 * Stores a shadow as its colour, two 32-bit offsets and an end-of-blocks mark, and reads them back
 * in that order.
 */
#include "core/values/ShadowValue.h"

#include "core/object/ObjectStream.h"

namespace scx {

void CShadowValue::Init() {
  color_.Init(CColor::kShadowDefault);
  firstOffset_ = 0;
  secondOffset_ = 0;
}

void CShadowValue::Write(CObjectStream& stream) const {
  color_.Write(stream);
  stream.WriteU32(static_cast<uint32_t>(firstOffset_));
  stream.WriteU32(static_cast<uint32_t>(secondOffset_));
  stream.WriteEndOfBlocks();
}

bool CShadowValue::Read(CObjectStream& stream) {
  // Reading into a local leaves this shadow unchanged when a field or the trailing blocks fail.
  CShadowValue read;
  if (!read.color_.Read(stream) || !stream.ReadI32(read.firstOffset_) || !stream.ReadI32(read.secondOffset_))
    return false;
  if (!stream.SkipExtensionBlocks()) return false;
  *this = read;
  return true;
}

}  // namespace scx
