// The object file tests' fixture: a file system in memory, notes with ids,
// a save, and a reader into a manager of the test's own.
#ifndef SCX_TESTS_STORAGE_OBJECTFILETESTSUPPORT_H
#define SCX_TESTS_STORAGE_OBJECTFILETESTSUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/CharList.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"
#include "core/strings/AtomString.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "platform/MemFileSystem.h"
#include "storage/ObjectFile.h"
#include "storage/Win32File.h"
#include "support/ObjectDoubles.h"
#include "support/StoredNote.h"

namespace scx::testing {

inline Note* NoteOf(const CObjRef& ref) {
  return ref.Handle() ? dynamic_cast<Note*>(ref.Handle()->GetObject()) : nullptr;
}

using Bytes = std::vector<uint8_t>;
inline constexpr CObjectId kRootId{0x5F5E1000, 1};
inline constexpr char kPath[] = "/docs/objects.sxo";

inline Bytes Slice(const Bytes& bytes, size_t from, size_t n) {
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(from), bytes.begin() + static_cast<ptrdiff_t>(from + n));
}

inline uint32_t U32At(const Bytes& bytes, size_t at) { return DecodeU32(bytes.data() + at); }

class ObjectFileTest : public ::testing::Test {
 public:
  void SetUp() override { InitAtomTable(); }

  // A note with an id of its own, held by the test.
  CObjRef MakeNote(CObjectId id, uint32_t value) {
    CObjRef ref = TakeCreation(new Note);
    ref.Handle()->SetId(id);
    NoteOf(ref)->value = value;
    return ref;
  }

  // Writes the document whose root is the note and answers the status.
  template <typename File = CObjectFile>
  FileStatus Save(const CObjRef& root, bool current, const char* path = kPath) {
    File file(new CWin32File(path), true, current);
    FileStatus status = file.BeginWrite();
    if (!IsDone(status)) return status;
    return file.WriteDocument(1, root);
  }

  Bytes Contents(const char* path = kPath) { return fs.Contents(path).value_or(Bytes{}); }

  platform::MemFileSystem fs;
  platform::ScopedFileSystem scoped{fs};
};

// Reads a stream back into a manager of the test's own.
template <typename File>
struct ReaderOf {
  explicit ReaderOf(const char* path = kPath) : file(new CWin32File(path), true, true) {
    owner.manager = &manager;
    owner.stream = &file;
    file.SetStreamOwner(&owner);
    file.SetRecordObjectReader(testing::ReadNoteRecord);
  }
  ~ReaderOf() {
    root.Release();
    manager.DeleteAllHandles();
  }
  FileStatus Open() {
    FileStatus status = file.OpenForRead(0);
    return IsDone(status) ? file.ReadDocument(root) : status;
  }
  // Entries carry no version numbers: every record reads under the current one.
  testing::RecordingHistory history{false};
  testing::TestOwner owner{&history};
  CObjectManager manager;
  File file;
  CObjRef root;
};
using Reader = ReaderOf<CObjectFile>;

}  // namespace scx::testing

#endif
