// Reads arbitrary bytes as a document's history block; whatever reads back
// is written, read into a second history and written again, and the two
// writes must agree.
#include <cstdlib>
#include <vector>

#include "document/history/VersionManager.h"
#include "support/ByteStream.h"

namespace {

using scx::testing::ByteStream;

std::vector<uint8_t> Write(scx::CVersionManager& manager, bool& ok) {
  ByteStream out;
  ok = manager.WriteHistoryBlock(out) == scx::kStreamOk;
  return out.WriteBody();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteStream in;
  in.OpenBody(std::vector<uint8_t>(data, data + size));
  scx::CVersionManager first;
  if (!first.ReadHistoryBlock(in)) return 0;
  bool ok = false;
  std::vector<uint8_t> bytes = Write(first, ok);
  // A history read from one body may be too large to share a body again.
  if (!ok) return 0;
  ByteStream again;
  again.OpenBody(bytes);
  scx::CVersionManager second;
  if (!second.ReadHistoryBlock(again)) std::abort();
  bool secondOk = false;
  if (Write(second, secondOk) != bytes || !secondOk) std::abort();
  return 0;
}
