// A small stored class and helpers for the object file's tests: a note with
// a number, a dynamic string, an atom pair, a character list, a large byte
// field and a reference to the next note.
#ifndef SCX_TESTS_STORAGE_OBJECTFILETESTSUPPORT_H
#define SCX_TESTS_STORAGE_OBJECTFILETESTSUPPORT_H

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/containers/CharList.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"
#include "core/strings/AtomString.h"
#include "core/strings/DynString.h"
#include "storage/ObjectFile.h"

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
  }
  ~Note() override { --live; }

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, bool asRecord) override {
    auto& file = static_cast<CObjectFile&>(stream);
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
    status = file.EndRecord(true);
    if (status || !asRecord) return status;
    CPersistentObject* following = next.Handle() ? next.Handle()->GetObject() : nullptr;
    return following ? following->Write(stream, true) : 0;
  }

  uint32_t value = 0;
  CDynString text;
  CAtomString name;
  CCharList chars;
  std::vector<uint8_t> large;
  CObjRef next;
  uint32_t readVersion = 0;
  bool readOk = false;
};

// The registry's part for the tests: a note from its record.
inline bool ReadNoteRecord(CObjectStream& stream, CObjectHandle& handle) {
  uint32_t type = stream.CurrentRecord().type;
  if (type != Note::kClassId && type != Note::kTag) return false;
  auto* note = new Note(static_cast<CObjectFile&>(stream), handle);
  if (!note->readOk) {
    // An unreadable record makes no object.
    delete note;
    handle.SetRefCount(handle.RefCount() - 1);
    return false;
  }
  handle.SetRefCount(handle.RefCount() - 1);
  return true;
}

inline Note* NoteOf(const CObjRef& ref) {
  return ref.Handle() ? dynamic_cast<Note*>(ref.Handle()->GetObject()) : nullptr;
}

}  // namespace scx::testing

#endif
