// Reads arbitrary bytes as one of the override values (the first byte picks
// which, and the format); whatever reads back is written, read and written
// again, and the two writes must agree.
#include <cstdlib>
#include <vector>

#include "core/strings/AtomTable.h"
#include "format/overrides/AlignmentOverride.h"
#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/BreaksOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/overrides/KinsokuOverride.h"
#include "format/overrides/TextAttributeOverride.h"
#include "format/overrides/TextLanguageOverride.h"
#include "support/FuzzRecords.h"

namespace {

using scx::testing::CheckRoundTrip;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  static bool ready = InitAtomTable() == 1;
  if (!ready || size == 0) return 0;
  uint16_t format = (data[0] & 0x80) ? 10 : kCurrentFormat;
  std::vector<uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 7) {
    case 0:
      CheckRoundTrip<CAlignmentOverride>(bytes, format);
      break;
    case 1:
      CheckRoundTrip<CBreaksOverride>(bytes, format);
      break;
    case 2:
      CheckRoundTrip<CKinsokuOverride>(bytes, format);
      break;
    case 3:
      CheckRoundTrip<CTextLanguageOverride>(bytes, format);
      break;
    case 4:
      CheckRoundTrip<CTextAttributeOverride>(bytes, format);
      break;
    case 5:
      CheckRoundTrip<CAmikakeOverride>(bytes, format);
      break;
    default:
      CheckRoundTrip<CCharacterBorderOverride>(bytes, format);
      break;
  }
  return 0;
}
