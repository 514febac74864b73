// Opens a document storage from arbitrary bytes, reads every stream of its
// root storage, walks its storage directories and copies each storage into a
// storage of a new container. Nothing may crash, leak or stay open.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "CMApi.h"
#include "platform/HandleTable.h"
#include "platform/MemFileSystem.h"
#include "storage/ContainerSession.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentStorageCache.h"
#include "storage/RootStorage.h"
#include "storage/StorageDirectory.h"

namespace {

using scx::CStorageDirectory;
using scx::FileStatus;

// Walk starts at depth 0 and turns back above this value, so storages at depths 0 to 32 are read.
// It bounds the recursion when nesting is deep but never repeats a storage.
constexpr int kMaxDepth = 32;

// Reads a stream in pieces until a read fails or gives no bytes. One that does not open for
// reading is passed over, since arbitrary bytes often name streams that cannot open.
void ReadAll(scx::CStream& stream) {
  if (!scx::IsDone(stream.Open(scx::kStreamOpenForRead))) return;
  std::vector<uint8_t> buffer(4096);
  uint32_t got = 0;
  // At most 4096 pieces of 4096 bytes, 16 MiB, are read, so a damaged stream that never reports
  // its end cannot hold the loop.
  for (int i = 0; i < 4096; ++i) {
    if (!scx::IsDone(stream.Read(buffer.data(), static_cast<uint32_t>(buffer.size()), &got)) || got == 0) break;
  }
  stream.Seek(3, scx::SeekOrigin::kEnd);
  stream.Close();
}

// The root storage's streams are found through the document object: each named property is tried
// as a stream name.
void ReadRootStreams(scx::CContainerStorage& storage) {
  CMObject document = storage.GetDocumentObject();
  for (CMProperty p = CMGetNextObjectProperty(document, nullptr); p; p = CMGetNextObjectProperty(document, p)) {
    const char* name = CMGetGlobalName(p);
    if (!name) continue;
    std::unique_ptr<scx::CStream> stream;
    storage.GetRootStorage()->OpenStream(name, &stream);
    ReadAll(*stream);
  }
}

// The set holds the ids of the storages on the current branch, without the root's own. A child
// pointing back at the root is therefore walked once more: root, A, root, and then A is refused
// because its id is already there.
void Walk(CStorageDirectory& directory, std::set<CMObjectID>& path, int depth) {
  if (depth > kMaxDepth) return;
  for (size_t i = 0; i < directory.EntryCount(); ++i) {
    const CStorageDirectory::Entry& entry = directory.EntryAt(i);
    std::string name = CStorageDirectory::EntryName(entry);
    if (CStorageDirectory::KindOf(entry) == CStorageDirectory::EntryKind::kStream) {
      std::unique_ptr<scx::CStream> stream;
      directory.OpenStream(name, &stream);
      ReadAll(*stream);
    } else if (CStorageDirectory::KindOf(entry) == CStorageDirectory::EntryKind::kStorage) {
      std::unique_ptr<scx::CStorage> child;
      if (!scx::IsDone(directory.OpenStorage(name, &child))) continue;
      auto* nested = static_cast<CStorageDirectory*>(child.get());
      CMObjectID id = CMGetObjectID(nested->GetObject());
      // A refused id belongs to an ancestor still being walked, so it must not be erased here.
      if (!path.insert(id).second) continue;
      Walk(*nested, path, depth + 1);
      // Only ancestors count as repeats; a storage reached from two siblings is walked under each.
      path.erase(id);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Made on the first input and never deleted, so the in-memory file system stays in place for all
  // later inputs.
  static scx::platform::MemFileSystem* fs = new scx::platform::MemFileSystem;
  static scx::platform::ScopedFileSystem* scoped = new scx::platform::ScopedFileSystem(*fs);
  (void)scoped;
  // Taken before the open, so that the comparison at the end counts only what this input left
  // behind.
  const size_t handles = scx::platform::HandleTable::Instance().LiveCount();
  fs->PutDurable("/fuzz/doc.scx", std::vector<uint8_t>(data, data + size));
  FileStatus status;
  scx::CContainerStorage* storage =
      scx::OpenDocumentStorage("/fuzz/doc.scx", scx::StorageReuse::kAnyMode, scx::StorageMode::kReadOnly, &status);
  if (storage) {
    ReadRootStreams(*storage);
    CStorageDirectory* root = nullptr;
    if (scx::IsDone(storage->GetRootDirectory(&root))) {
      std::set<CMObjectID> path;
      Walk(*root, path, 0);
      scx::CContainerStorage copy(scx::CContainerStorage::TempFileFate::kDelete);
      CStorageDirectory* target = nullptr;
      if (scx::IsDone(copy.GetRootDirectory(&target))) {
        for (size_t i = 0; i < root->EntryCount(); ++i) {
          const CStorageDirectory::Entry& entry = root->EntryAt(i);
          // The index keeps the target names apart even if a damaged directory repeats a name:
          // entry 3 becomes "copy3".
          if (i == 0 || CStorageDirectory::KindOf(entry) != CStorageDirectory::EntryKind::kStorage) continue;
          root->CopyStorage(CStorageDirectory::EntryName(entry), *target, "copy" + std::to_string(i));
        }
        copy.Close(scx::StorageClose::kCommit);
      }
    }
  }
  // The session must end before the handles are counted, also when the open failed. The copy
  // container is already gone, as its block has closed.
  scx::EndContainerSession();
  fs->Remove("/fuzz/doc.scx");
  if (scx::platform::HandleTable::Instance().LiveCount() != handles) std::abort();
  return 0;
}
