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
      Check<CColor>(bytes, format);
      break;
    case 1:
      Check<CFill>(bytes, format);
      break;
    case 2:
      Check<CShadowValue>(bytes, format);
      break;
    case 3:
      Check<CBorderSides>(bytes, format);
      break;
    case 4:
      Check<CJoinStuff>(bytes, format);
      break;
    case 5:
      Check<CRotation>(bytes, format);
      break;
    case 6:
      Check<CNamedTextList>(bytes, format);
      break;
    case 7:
      Check<CSourceRecord>(bytes, format);
      break;
    case 8:
      Check<Node>(bytes, format);
      break;
    default:
      Check<CSourceItem>(bytes, format);
      break;
  }
  return 0;
}
