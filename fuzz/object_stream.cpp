// Any bytes as an object stream, plain and imploded: the header record, the
// index, every indexed object with its record chain, and every handle left
// pending by the references read.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "platform/Dcl.h"
#include "platform/MemFileSystem.h"
#include "storage/CompressedObjectFile.h"
#include "storage/Win32File.h"
#include "support/ObjectDoubles.h"
#include "support/StoredNote.h"

namespace {

using namespace scx;

// Feeds one input through the stored-object readers three times: as a plain file, as a packed file
// made from the same bytes, and as a packed file taken raw. Each pass has its own history, owner
// and handle manager, so nothing loaded in one pass reaches the next. The record reader tries the
// note form first and falls back to the class registry only when that returns false.
bool ReadAnyRecord(CObjectStream& stream, CObjectHandle& handle) {
  return testing::ReadNoteRecord(stream, handle) || ReadObjectFromRecord(stream, handle);
}

template <typename File>
void ReadAll(const char* path) {
  testing::RecordingHistory history(false);
  testing::TestOwner owner(&history);
  CObjectManager manager;
  owner.manager = &manager;
  {
    File file(new CWin32File(path), true, true);
    owner.stream = &file;
    file.SetStreamOwner(&owner);
    file.SetRecordObjectReader(ReadAnyRecord);
    if (IsDone(file.OpenForRead(0))) {
      CObjRef root;
      file.ReadDocument(root);
      // The result of ReadDocument is not checked, so the index is tried even when the header
      // record gave no root.
      if (IsDone(file.LoadObjectIndex())) {
        for (const CObjectId& id : file.ReadIndex().AllIds()) {
          CObjRef held;
          held.Assign(file.CreateObjectFromRecord(id));
          held.Handle()->LoadWith(file);
          held.Clear();
        }
        // Runs after the indexed ids, to load handles that their references created but that are
        // still unloaded.
        manager.LoadAllPending(file);
      }
      root.Clear();
    }
    manager.DeleteAllHandles();
    // The owner outlives the file, so its pointer is cleared before the file is destroyed at the
    // end of this block.
    owner.stream = nullptr;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool started = (InitAtomTable(), true);
  (void)started;
  platform::MemFileSystem fs;
  platform::ScopedFileSystem scoped(fs);
  std::vector<uint8_t> bytes(data, data + size);
  fs.PutDurable("/plain.sxo", bytes);
  ReadAll<CObjectFile>("/plain.sxo");

  // The same bytes imploded, so that the compressed reader reaches the objects.
  std::vector<uint8_t> work(platform::kImplodeWorkSize);
  struct Io {
    const std::vector<uint8_t>& in;
    size_t at;
    std::vector<uint8_t> out;
  } io{bytes, 0, {}};
  auto read = [](uint8_t* buffer, size_t n, void* context) -> size_t {
    auto* s = static_cast<Io*>(context);
    // With 5 bytes in all, 3 already taken and n = 4, k is 2; the next call returns 0, which ends
    // the input.
    size_t k = std::min(n, s->in.size() - s->at);
    std::copy_n(s->in.begin() + static_cast<ptrdiff_t>(s->at), k, buffer);
    s->at += k;
    return k;
  };
  auto write = [](const uint8_t* d, size_t n, void* context) {
    auto* s = static_cast<Io*>(context);
    s->out.insert(s->out.end(), d, d + n);
    return true;
  };
  platform::Implode(read, write, &io, work, platform::DclLiterals::kBinary, platform::kDclDictionary2K);
  fs.PutDurable("/packed.sxo", io.out);
  ReadAll<CCompressedObjectFile>("/packed.sxo");
  // And the raw bytes as an imploded stream.
  ReadAll<CCompressedObjectFile>("/plain.sxo");
  return 0;
}
