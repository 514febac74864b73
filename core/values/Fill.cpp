/*
 * Resets, compares and stores a two-colour fill; Read must take the fields in the order Write puts
 * them out, pattern first and then both colours.
 */
#include "core/values/Fill.h"

#include "core/object/ObjectStream.h"

namespace scx {

void CFill::Init() {
  pattern_ = 0;
  first_.SetKind(CColor::kWhite);
  second_.SetKind(CColor::kBlack);
}

bool CFill::Equals(const CFill& other) const {
  return pattern_ == other.pattern_ && first_.Equals(other.first_) && second_.Equals(other.second_);
}

void CFill::Write(CObjectStream& stream) const {
  stream.WriteU16(pattern_);
  first_.Write(stream);
  second_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CFill::Read(CObjectStream& stream) {
  // Reading into a local leaves this fill unchanged when the stream fails partway.
  CFill read;
  if (!stream.ReadU16(read.pattern_) || !read.first_.Read(stream) || !read.second_.Read(stream)) return false;
  if (!stream.SkipExtensionBlocks()) return false;
  *this = read;
  return true;
}

}  // namespace scx
