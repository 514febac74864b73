// Reads arbitrary bytes as one of the value records (the first byte picks
// which, and the format); whatever reads back is written, read and written
// again, and the two writes must agree.
#include <cstdlib>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/values/BorderSides.h"
#include "core/values/Color.h"
#include "core/values/Fill.h"
#include "core/values/JoinStuff.h"
#include "core/values/NamedListNode.h"
#include "core/values/NamedTextList.h"
#include "core/values/Rotation.h"
#include "core/values/ShadowValue.h"
#include "core/values/SourceRecord.h"
#include "support/FuzzRecords.h"

namespace {

using scx::testing::CheckRoundTrip;

struct Node : scx::CNamedListNode {
  bool Read(scx::CObjectStream& stream) { return ReadInit(stream); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  static bool ready = InitAtomTable() == 1;
  if (!ready || size == 0) return 0;
  uint16_t format = (data[0] & 0x80) ? 10 : kCurrentFormat;
  std::vector<uint8_t> bytes(data + 1, data + size);
  switch (data[0] % 10) {
    case 0:
      CheckRoundTrip<CColor>(bytes, format);
      break;
    case 1:
      CheckRoundTrip<CFill>(bytes, format);
      break;
    case 2:
      CheckRoundTrip<CShadowValue>(bytes, format);
      break;
    case 3:
      CheckRoundTrip<CBorderSides>(bytes, format);
      break;
    case 4:
      CheckRoundTrip<CJoinStuff>(bytes, format);
      break;
    case 5:
      CheckRoundTrip<CRotation>(bytes, format);
      break;
    case 6:
      CheckRoundTrip<CNamedTextList>(bytes, format);
      break;
    case 7:
      CheckRoundTrip<CSourceRecord>(bytes, format);
      break;
    case 8:
      CheckRoundTrip<Node>(bytes, format);
      break;
    default:
      CheckRoundTrip<CSourceItem>(bytes, format);
      break;
  }
  return 0;
}
