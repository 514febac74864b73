// Any bytes as an object stream whose index is walked: the root page named
// by the header record (or the first format-10 page), then lookups of ids
// taken from the input's tail, and every page reachable from the root.
#include <cstdint>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/strings/AtomTable.h"
#include "platform/MemFileSystem.h"
#include "storage/ObjectFile.h"
#include "storage/Win32File.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace scx;
  static bool started = (InitAtomTable(), true);
  (void)started;
  platform::MemFileSystem fs;
  platform::ScopedFileSystem scoped(fs);
  fs.PutDurable("/index.sxo", std::vector<uint8_t>(data, data + size));
  CObjectFile file(new CWin32File("/index.sxo"), true, true);
  if (!IsDone(file.OpenForRead(0)) || !IsDone(file.LoadObjectIndex())) return 0;
  CObjectIndex& index = file.ReadIndex();
  for (size_t at = size >= 60 ? size - 60 : 0; at + 6 <= size; at += 6) {
    CObjectId id{DecodeU32(data + at), DecodeU16(data + at + 4)};
    uint32_t position = index.Find(id);
    if (position != CObjectFile::kNoPosition && position >= size) __builtin_trap();
  }
  std::vector<CObjectId> ids = index.AllIds();
  for (const CObjectId& id : ids) {
    uint32_t position = index.Find(id);
    if (position != CObjectFile::kNoPosition && position >= size) __builtin_trap();
  }
  return 0;
}
