/*
 * Fills a document's options from the defaults, writes them to a stream and reads them back. Write
 * and Read must take the same parts in the same order, including the two character lists that
 * formats below 13 carry.
 */
#include "document/info/DocOptions.h"

#include "core/containers/CharList.h"
#include "core/object/ObjectStream.h"
#include "document/app/AppDefaults.h"

namespace scx {

void CDocOptions::InitNew(CAppDefaults& defaults) {
  CMarkupGroup& group = defaults.GetMarkupGroup();
  values_ = {group.pref47.Get(), group.pref48.Get(), group.pref46.Get()};
}

void CDocOptions::Write(CObjectStream& stream) const {
  // Only the low seven bits reach the stream: flags of 0x181 are stored as 0x01, while flags_
  // keeps its higher bits.
  stream.WriteU16(flags_ & kStoredFlags);
  for (const CAtomString& text : texts_) text.Write(stream);
  for (uint16_t value : values_) stream.WriteU16(value);
  if (stream.FormatVersion() < kFirstFormatWithoutCharLists) {
    CCharList empty;
    empty.Write(stream);
    empty.Write(stream);
  }
  stream.WriteEndOfBlocks();
}

bool CDocOptions::Read(CObjectStream& stream) {
  CDocOptions read;
  if (!stream.ReadU16(read.flags_)) return false;
  for (CAtomString& text : read.texts_)
    if (!text.Read(stream)) return false;
  for (uint16_t& value : read.values_)
    if (!stream.ReadU16(value)) return false;
  if (stream.FormatVersion() < kFirstFormatWithoutCharLists) {
    CCharList discarded;
    if (!discarded.Read(stream) || !discarded.Read(stream)) return false;
  }
  if (!stream.SkipExtensionBlocks()) return false;
  *this = read;
  return true;
}

}  // namespace scx
