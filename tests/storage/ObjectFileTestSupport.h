// A small stored class and helpers for the object file's tests: a note with
// a number, a dynamic string, an atom pair, a character list, a large byte
// field and a reference to the next note.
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

namespace scx::testing {

class Note : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 201;
  static constexpr uint32_t kTag = RecordTag("Note");
  static inline int live = 0;

  Note() { ++live; }
  Note(CObjectFile& file, CObjectHandle& handle)
      : CPersistentObject(&handle, file.CurrentRecord().storedCount,
                          handle.History() ? handle.History()->CurrentEntry() : nullptr) {
    ++live;
    readVersion = file.CurrentRecord().versionStamp;
    uint32_t largeSize = 0;
    readOk = file.ReadU32(value) && text.Read(file) && name.Read(file) && chars.Read(file) && file.ReadU32(largeSize);
    if (readOk && largeSize <= 1u << 20) {
      large.resize(largeSize);
      readOk = file.ReadBytesDirect(large.data(), largeSize);
    } else {
      readOk = false;
    }
    CRefSource source = file.RefSource();
    readOk = readOk && next.Read(source) && file.SkipExtensionBlocks();
    // Nothing is read past the body, whatever the damage.
    EXPECT_EQ(readOk, !file.ReadFailed());
  }
  ~Note() override { --live; }

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    auto& file = static_cast<CObjectFile&>(stream);
    if (!rawBody.empty()) {
      uint16_t status = file.BeginRecord(kTag, *this);
      file.WriteBytes(rawBody.data(), rawBody.size());
      return status ? status : file.EndRecord(false);
    }
    for (int i = 1; i < timesWritten; ++i) {
      if (uint16_t status = WriteRecord(file)) return status;
    }
    uint16_t status = WriteRecord(file);
    if (status || form != WriteForm::kRecord) return status;
    CPersistentObject* following = next.Handle() ? next.Handle()->GetObject() : nullptr;
    return following ? following->Write(stream, WriteForm::kRecord) : 0;
  }

  uint16_t WriteRecord(CObjectFile& file) {
    size_t size = 4 + file.StringFieldSize(text.GetText()) +
                  file.AtomStringPairFieldSize(name.GetAtom(), name.GetWideAtom()) + 4 + 2u * chars.GetCount() + 4 +
                  large.size() + file.RefSize(next.Handle()) + 2;
    uint16_t status = file.BeginRecord(kTag, *this, size > CObjectFile::kBodyLimit ? static_cast<uint32_t>(size) : 0);
    if (status) return status;
    file.WriteU32(value);
    text.Write(file);
    name.Write(file);
    chars.Write(file);
    file.WriteU32(static_cast<uint32_t>(large.size()));
    file.WriteBytesDirect(large.data(), large.size());
    file.WriteRef(next);
    file.WriteEndOfBlocks();
    return file.EndRecord(true);
  }

  uint32_t value = 0;
  CDynString text;
  CAtomString name;
  CCharList chars;
  std::vector<uint8_t> large;
  CObjRef next;
  // Written as these bytes when set; written this many times in one save.
  std::vector<uint8_t> rawBody;
  int timesWritten = 1;
  uint32_t readVersion = 0;
  bool readOk = false;
};

// The registry's part for the tests: a note from its record.
inline bool ReadNoteRecord(CObjectStream& stream, CObjectHandle& handle) {
  uint32_t type = stream.CurrentRecord().type;
  if (type != Note::kClassId && type != Note::kTag) return false;
  new Note(static_cast<CObjectFile&>(stream), handle);
  handle.SetRefCount(handle.RefCount() - 1);
  return true;
}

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
