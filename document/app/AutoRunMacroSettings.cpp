/*
 * Copies, loads and stores three names and a word of switch bits, with Write producing the fields
 * in the order Read expects.
 */
#include "document/app/AutoRunMacroSettings.h"

#include "core/object/ObjectStream.h"

namespace scx {

void CAutoRunMacroSettings::CopyFrom(const CAutoRunMacroSettings& other) {
  for (int i = 0; i < 3; ++i) names_[i].Assign(other.names_[i]);
  flags_ = other.flags_;
}

bool CAutoRunMacroSettings::Read(CObjectStream& stream) {
  // Fields gather in a temporary, copied over only after the last one succeeds.
  CAutoRunMacroSettings read;
  for (CAtomString& name : read.names_) {
    if (!name.ReadNarrow(stream)) return false;
  }
  if (!stream.ReadU16(read.flags_) || !stream.SkipExtensionBlocks()) return false;
  CopyFrom(read);
  return true;
}

void CAutoRunMacroSettings::Write(CObjectStream& stream) const {
  for (const CAtomString& name : names_) name.WriteNarrow(stream);
  stream.WriteU16(flags_);
  stream.WriteEndOfBlocks();
}

}  // namespace scx
