// Reads arbitrary bytes as one of the override values (the first byte picks
// which, and the format); whatever reads back is written, read and written
// again, and the two writes must agree.
#include <cstdlib>
#include <vector>

#include "core/strings/AtomTable.h"
#include "format/AlignmentOverride.h"
#include "format/AmikakeOverride.h"
#include "format/BreaksOverride.h"
#include "format/CharacterBorderOverride.h"
#include "format/KinsokuOverride.h"
#include "format/TextAttributeOverride.h"
#include "format/TextLanguageOverride.h"
#include "support/ByteStream.h"

namespace {

using scx::testing::ByteStream;

template <typename Value>
void Check(const std::vector<uint8_t>& bytes, uint16_t format) {
  ByteStream in(format);
  in.OpenBody(bytes);
  Value value;
  if (!value.Read(in)) return;
  ByteStream first(format);
  value.Write(first);
  ByteStream again(format);
  again.OpenBody(first.WriteBody());
  Value reread;
  if (!reread.Read(again)) std::abort();
  ByteStream second(format);
  reread.Write(second);
  if (second.WriteBody() != first.WriteBody()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  static bool ready = InitAtomTable() == 1;
  if (!ready || size == 0) return 0;
  uint16_t format = (data[0] & 0x80) ? 10 : kCurrentFormat;
  std::vector<uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 7) {
    case 0:
      Check<CAlignmentOverride>(bytes, format);
      break;
    case 1:
      Check<CBreaksOverride>(bytes, format);
      break;
    case 2:
      Check<CKinsokuOverride>(bytes, format);
      break;
    case 3:
      Check<CTextLanguageOverride>(bytes, format);
      break;
    case 4:
      Check<CTextAttributeOverride>(bytes, format);
      break;
    case 5:
      Check<CAmikakeOverride>(bytes, format);
      break;
    default:
      Check<CCharacterBorderOverride>(bytes, format);
      break;
  }
  return 0;
}
