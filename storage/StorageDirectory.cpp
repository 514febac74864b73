/*
 * Keeps a storage's table of entries in memory and maps it to one container value. The constructor
 * loads the table, Find and Referenced lead from a name to the object behind it, AddEntry extends
 * the table, and Write stores it. Until Write runs, added entries exist only in memory, although
 * their references are already recorded in the value. Copying walks a storage recursively, with a
 * fresh directory object for each source and copy level, and writes each copied level before the
 * directory that names it.
 */
#include "storage/StorageDirectory.h"

#include <cstring>

#include "core/containers/ByteCoding.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "storage/ContainerStorage.h"
#include "storage/ValueStream.h"

namespace scx {
namespace {

// 67 characters and the zero, which makes 68 units or 136 bytes at the start of an entry.
constexpr uint32_t kNameUnits = CStorageDirectory::kMaxNameLength + 1;
constexpr uint32_t kNewEntryWord188 = 0x10000;
constexpr uint32_t kNewEntryWord192 = 0xD0005;
constexpr const char kRootEntryName[] = "oleroot";
// Storages nested deeper than this are not copied (the copy recurses once a level).
constexpr size_t kMaxCopyDepth = 256;

// The name of an entry: to its zero, or all 67 units when it has none.
std::u16string NameOf(const CStorageDirectory::Entry& entry) {
  std::u16string name;
  for (uint32_t i = 0; i < CStorageDirectory::kMaxNameLength; ++i) {
    // Units are stored low byte first, whatever the machine's order: bytes 0x41 0x00 give 'A'.
    char16_t c = static_cast<char16_t>(entry[2 * i] | (entry[2 * i + 1] << 8));
    if (c == 0) break;
    name.push_back(c);
  }
  return name;
}

// The name must have at most 67 units, which AddEntry checks. The entry starts zero-filled, so
// bytes 134 and 135 end even the longest name, and the reference stays zero until AddEntry fills
// it.
CStorageDirectory::Entry NewEntry(const std::u16string& name, CStorageDirectory::EntryKind kind) {
  CStorageDirectory::Entry entry{};
  for (size_t i = 0; i < name.size(); ++i) {
    entry[2 * i] = static_cast<uint8_t>(name[i]);
    entry[2 * i + 1] = static_cast<uint8_t>(name[i] >> 8);
  }
  EncodeU32(&entry[CStorageDirectory::kKindOffset], static_cast<uint32_t>(kind));
  EncodeU32(&entry[188], kNewEntryWord188);
  EncodeU32(&entry[192], kNewEntryWord192);
  return entry;
}

}  // namespace

// The output is empty after a failure, because it is cleared first and assigned only at the end.
bool ToDirectoryName(const std::string& name, std::u16string* out) {
  out->clear();
  uint16_t units[kNameUnits + 1] = {};
  CCodePage* page = GetSystemCodePageObject();
  // A character may take two bytes in a double-byte code page, so up to 134 bytes pass here and
  // the converted length decides below.
  if (!page || name.size() > 2 * CStorageDirectory::kMaxNameLength) return false;
  if (!page->ToUnicode(units, kNameUnits, name.c_str(), 0, 0)) return false;
  size_t n = 0;
  while (n < kNameUnits && units[n] != 0) ++n;
  // Room for 67 characters and the zero.
  if (n > CStorageDirectory::kMaxNameLength) return false;
  out->assign(units, units + n);
  return true;
}

CStorageDirectory::CStorageDirectory(CMObject object, CContainerStorage* storage, Kind kind)
    : object_(object), storage_(storage), kind_(kind), openCount_(storage->GetOpenCount()) {
  const ContainerNames& names = storage_->Names();
  CMProperty property = kind_ == Kind::kRoot ? names.oleRootStorage : names.oleStorage;
  CMErrorNbr error = kCMNoError;
  // A null object, as OpenStorage passes for an empty storage, leaves value_ null and the table
  // empty.
  if (object_ && property && names.directoryType) value_ = CMWUseValue(&error, object_, property, names.directoryType);
  if (value_) {
    CMSize size = CMWGetValueSize(&error, value_);
    // Only whole entries count: a value of 500 bytes gives 2 entries, and the last 92 bytes are
    // not read.
    uint32_t count = error == kCMNoError ? size / kEntrySize : 0;
    entries_.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
      CMSize got = CMWReadValueData(&error, value_, entries_[i].data(), i * kEntrySize, kEntrySize);
      if (error != kCMNoError || got != kEntrySize) {
        // A directory that cannot be read starts empty.
        entries_.clear();
        break;
      }
    }
  }
  // The "oleroot" entry must stand at index 0, because Find skips that place in a root directory.
  // It reaches the container only with Write.
  if (kind_ == Kind::kRoot && entries_.empty()) {
    std::u16string root(kRootEntryName, kRootEntryName + std::strlen(kRootEntryName));
    entries_.push_back(NewEntry(root, EntryKind::kStorage));
  }
}

CStorageDirectory::~CStorageDirectory() {
  CMErrorNbr error = kCMNoError;
  // The value belongs to one opening of the container. After a close or a reopen the handle is
  // stale, so it is released only while the open count is still the one seen at construction.
  if (value_ && storage_->IsOpen() && storage_->GetOpenCount() == openCount_) CMWReleaseValue(&error, value_);
}

std::string CStorageDirectory::EntryName(const Entry& entry) {
  std::u16string name = NameOf(entry);
  std::vector<uint16_t> units(name.begin(), name.end());
  units.push_back(0);
  char text[2 * kNameUnits + 2] = {};
  CCodePage* page = GetSystemCodePageObject();
  // The buffer is zero-filled and its last byte is held back from the conversion, so the text is
  // always terminated.
  if (!page || !page->FromUnicode(text, sizeof text - 1, units.data(), 0, 0, nullptr)) return {};
  return text;
}

CStorageDirectory::EntryKind CStorageDirectory::KindOf(const Entry& entry) {
  return static_cast<EntryKind>(DecodeU32(&entry[kKindOffset]));
}

// The first entry with the name decides: if its kind differs, the answer is -1 and later entries
// of the same name are not looked at.
int CStorageDirectory::Find(const std::u16string& name, EntryKind kind) const {
  for (size_t i = kind_ == Kind::kRoot ? 1 : 0; i < entries_.size(); ++i) {
    if (NameOf(entries_[i]) != name) continue;
    return KindOf(entries_[i]) == kind ? static_cast<int>(i) : -1;
  }
  return -1;
}

// A reference key has meaning only within the value that recorded it, so without value_ nothing
// can be resolved. Callers take null as an object the container did not keep.
CMObject CStorageDirectory::Referenced(const Entry& entry) {
  if (!value_) return nullptr;
  CMReference key;
  std::memcpy(key, &entry[kReferenceOffset], sizeof key);
  CMErrorNbr error = kCMNoError;
  CMObject object = CMWGetReferencedObject(&error, value_, key);
  return error == kCMNoError ? object : nullptr;
}

CMObject CStorageDirectory::AddEntry(const std::u16string& name, EntryKind kind, CMObject object) {
  if (name.size() > kMaxNameLength) return nullptr;
  const ContainerNames& names = storage_->Names();
  CMErrorNbr error = kCMNoError;
  // The value has to exist before the entry does, because CMWNewReference records the reference in
  // it.
  if (!value_) {
    CMProperty property = kind_ == Kind::kRoot ? names.oleRootStorage : names.oleStorage;
    value_ = CMWNewValue(&error, object_, property, names.directoryType);
    if (!value_) return nullptr;
  }
  if (!object) object = CMWNewObject(&error, storage_->GetContainer());
  if (!object) return nullptr;
  Entry entry = NewEntry(name, kind);
  CMReference key = {};
  if (!CMWNewReference(&error, value_, object, key) || error != kCMNoError) return nullptr;
  std::memcpy(&entry[kReferenceOffset], key, sizeof key);
  // Appended last, so a failure on the way leaves the table as it was. Names are not compared with
  // those already there.
  entries_.push_back(entry);
  return object;
}

FileStatus CStorageDirectory::OpenStream(const std::string& name, std::unique_ptr<CStream>* stream) {
  std::u16string wide;
  CMObject object = nullptr;
  if (ToDirectoryName(name, &wide)) {
    int at = Find(wide, EntryKind::kStream);
    if (at >= 0) object = Referenced(entries_[at]);
  }
  // A missing entry gives a stream over no object, which fails to open.
  *stream = std::make_unique<CValueStream>(object, storage_, std::string(), ValueStreamKind::kDirectory);
  return FileStatus::kDone;
}

FileStatus CStorageDirectory::OpenStorage(const std::string& name, std::unique_ptr<CStorage>* storage) {
  storage->reset();
  std::u16string wide;
  if (!ToDirectoryName(name, &wide)) return FileStatus::kFailed;
  int at = Find(wide, EntryKind::kStorage);
  if (at < 0) return FileStatus::kNotFound;
  // An empty storage's object holds no value, so the container does not
  // keep it: the entry then opens as an empty directory.
  CMObject object = Referenced(entries_[at]);
  *storage = std::make_unique<CStorageDirectory>(object, storage_, Kind::kNested);
  return FileStatus::kDone;
}

FileStatus CStorageDirectory::GetRootDirectory(CStorageDirectory** directory) {
  *directory = this;
  return FileStatus::kDone;
}

FileStatus CStorageDirectory::HasStorage(const std::string& name, bool* has) {
  std::u16string wide;
  *has = ToDirectoryName(name, &wide) && Find(wide, EntryKind::kStorage) >= 0;
  return FileStatus::kDone;
}

FileStatus CStorageDirectory::Write() {
  const ContainerNames& names = storage_->Names();
  CMErrorNbr error = kCMNoError;
  // Deleting also clears the handle, so a later AddEntry or Write makes a new value.
  if (entries_.empty()) {
    // The container stores no value without data: an empty directory has no value.
    if (value_) CMWDeleteValue(&error, value_);
    value_ = nullptr;
    return error == kCMNoError ? FileStatus::kDone : FileStatus::kWriteFailed;
  }
  if (!value_) {
    CMProperty property = kind_ == Kind::kRoot ? names.oleRootStorage : names.oleStorage;
    value_ = CMWNewValue(&error, object_, property, names.directoryType);
    if (!value_) return FileStatus::kWriteFailed;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(entries_.size() * kEntrySize);
  for (const Entry& entry : entries_) bytes.insert(bytes.end(), entry.begin(), entry.end());
  CMSize old = CMWGetValueSize(&error, value_);
  if (error != kCMNoError) return FileStatus::kWriteFailed;
  if (!bytes.empty()) CMWWriteValueData(&error, value_, bytes.data(), 0, static_cast<CMSize>(bytes.size()));
  // The write covers the front of the value, and what remains of a longer old one is cut off: with
  // 500 bytes before and 2 entries now, 92 bytes go from offset 408.
  if (error == kCMNoError && old > bytes.size())
    CMWDeleteValueData(&error, value_, static_cast<CMCount>(bytes.size()), old - static_cast<CMSize>(bytes.size()));
  return error == kCMNoError ? FileStatus::kDone : FileStatus::kWriteFailed;
}

FileStatus CStorageDirectory::CopyStorage(const std::string& name, CStorageDirectory& target,
                                          const std::string& newName) {
  std::u16string from, to;
  if (!ToDirectoryName(name, &from) || !ToDirectoryName(newName, &to)) return FileStatus::kFailed;
  std::set<CMObjectID> path;
  // The path starts with this directory's own object, so an entry below that leads back here is
  // refused as well.
  path.insert(CMGetObjectID(object_));
  return CopyInto(from, target, to, path);
}

// Adds the entry to the target, copies the children into it, then writes the copy and the target.
// On failure, entries already added are not taken back.
FileStatus CStorageDirectory::CopyInto(const std::u16string& name, CStorageDirectory& target,
                                       const std::u16string& newName, std::set<CMObjectID>& path) {
  int at = Find(name, EntryKind::kStorage);
  if (at < 0) return FileStatus::kFailed;
  CMObject sourceObject = Referenced(entries_[at]);
  // An empty storage (its object not kept) copies as an empty storage.
  if (!sourceObject) return target.AddEntry(newName, EntryKind::kStorage) ? target.Write() : FileStatus::kFailed;
  // An entry naming a storage it lies in would copy itself without end.
  CMObjectID id = CMGetObjectID(sourceObject);
  // The path holds only the storages now being descended through, so an object named by two
  // siblings is copied twice, not refused. It begins with one id, so 255 nested levels pass and
  // the 256th fails.
  if (path.count(id) || path.size() >= kMaxCopyDepth) return FileStatus::kFailed;
  CMObject copyObject = target.AddEntry(newName, EntryKind::kStorage);
  if (!copyObject) return FileStatus::kFailed;
  // Both are directories loaded separately from this one and the target, so adding entries to the
  // copy cannot move the source entries being walked.
  CStorageDirectory source(sourceObject, storage_, Kind::kNested);
  CStorageDirectory copy(copyObject, target.storage_, Kind::kNested);
  path.insert(id);
  FileStatus status = FileStatus::kDone;
  // Entries of any other kind are passed over, and the first failure ends the loop.
  for (size_t i = 0; i < source.entries_.size() && IsDone(status); ++i) {
    const Entry& entry = source.entries_[i];
    EntryKind kind = KindOf(entry);
    if (kind == EntryKind::kStorage) {
      std::u16string child = NameOf(entry);
      status = source.CopyInto(child, copy, child, path);
    } else if (kind == EntryKind::kStream) {
      status = source.CopyStreamEntry(entry, copy);
    }
  }
  // Taken off on failure too, so that the path again describes the caller's level.
  path.erase(id);
  // The copy is written first, so its object holds a value before the target's table naming it is
  // stored.
  if (!IsDone(status) || !IsDone(copy.Write()) || !IsDone(target.Write())) return FileStatus::kFailed;
  return FileStatus::kDone;
}

// The entry is made before any data moves, since the copy stream needs its object. CopyStream is
// asked to open both streams itself, and if it fails the new entry stays in the target's table.
FileStatus CStorageDirectory::CopyStreamEntry(const Entry& entry, CStorageDirectory& target) {
  CMObject sourceObject = Referenced(entry);
  CMObject copyObject = target.AddEntry(NameOf(entry), EntryKind::kStream);
  if (!copyObject) return FileStatus::kFailed;
  CValueStream source(sourceObject, storage_, std::string(), ValueStreamKind::kDirectory);
  CValueStream copy(copyObject, target.storage_, std::string(), ValueStreamKind::kDirectory);
  return CopyStream(copy, source, CopyOpens::kBoth);
}

}  // namespace scx
