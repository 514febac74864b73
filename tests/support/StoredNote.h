// A small stored class for the object file's tests, benchmarks and fuzz
// targets: a note with a number, a dynamic string, an atom pair, a character
// list, a byte field that may pass the record body limit, and a reference to
// the next note.
#ifndef SCX_TESTS_SUPPORT_STOREDNOTE_H
#define SCX_TESTS_SUPPORT_STOREDNOTE_H

#include <cstdint>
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
  ~Note() override {
    --live;
    // A manager that deletes all its handles deletes the next one too.
    if (Handle() && Handle()->HasFlag(CObjectHandle::kDestroying)) next.Clear();
  }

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

}  // namespace scx::testing

#endif
