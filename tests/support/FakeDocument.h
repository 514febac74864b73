// A stored document for the document file's tests, benchmarks and fuzz
// targets, until the document model exists: the top document (class 5)
// keeps its flags, texts, protection fields and editors in its own record
// and holds parts (class 137, the first of them the document data record the
// protection check reads), each with a payload of bytes. Its embedded
// objects count the storage events they hear.
#ifndef SCX_TESTS_SUPPORT_FAKEDOCUMENT_H
#define SCX_TESTS_SUPPORT_FAKEDOCUMENT_H

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/PersistentObject.h"
#include "core/runtime/Exception.h"
#include "storage/DocumentTranslator.h"
#include "storage/ObjectFile.h"
#include "storage/StoredDocument.h"
#include "support/ObjectDoubles.h"

namespace scx::testing {

// The protection fields as both records store them.
struct FakeProtection {
  CProtectionData::Control control;
  std::string author;
  std::map<std::string, CProtectionData::Editor> editors;

  // The field order is the stored layout: Read takes the fields back in the same order and Size
  // adds up the same list, so a change here has to be made in all three.
  void Write(CObjectFile& file) const {
    file.WriteU16(control.protection);
    file.WriteU16(control.nameKind);
    file.WriteU16(control.flags);
    file.WriteU16(control.nameSource);
    file.WriteString(control.name.c_str());
    file.WriteString(control.protectionText.c_str());
    file.WriteString(author.c_str());
    file.WriteU16(static_cast<uint16_t>(editors.size()));
    for (const auto& [name, editor] : editors) {
      file.WriteString(name.c_str());
      file.WriteU16(editor.show);
      file.WriteU16(editor.access);
    }
  }
  size_t Size(CObjectFile& file) const {
    // The 8 is the four 16-bit control fields and the 2 is the editor count. Each editor then adds
    // its name field and 4 bytes for show and access, so two editors add 8 bytes besides their
    // names.
    size_t size = 8 + file.StringFieldSize(control.name.c_str()) +
                  file.StringFieldSize(control.protectionText.c_str()) + file.StringFieldSize(author.c_str()) + 2;
    for (const auto& entry : editors) size += file.StringFieldSize(entry.first.c_str()) + 4;
    return size;
  }
  static bool ReadText(CObjectFile& file, std::string& out) {
    std::unique_ptr<char[]> text;
    if (!file.ReadStringAlloc(text)) return false;
    // A read can succeed and still give no text; that becomes an empty string, so callers don't
    // have to tell the two apart.
    out = text ? text.get() : "";
    return true;
  }
  // Stops at the first field that can't be read and returns false, leaving the fields before it
  // already filled in. The result must be checked before the values are used.
  bool Read(CObjectFile& file) {
    uint16_t count = 0;
    if (!file.ReadU16(control.protection) || !file.ReadU16(control.nameKind) || !file.ReadU16(control.flags) ||
        !file.ReadU16(control.nameSource) || !ReadText(file, control.name) || !ReadText(file, control.protectionText) ||
        !ReadText(file, author) || !file.ReadU16(count)) {
      return false;
    }
    for (uint16_t i = 0; i < count; ++i) {
      std::string name;
      CProtectionData::Editor editor;
      if (!ReadText(file, name) || !file.ReadU16(editor.show) || !file.ReadU16(editor.access)) return false;
      // A name stored twice keeps its last entry, so the map can end up smaller than the stored
      // count, and a later Write gives the smaller number.
      editors[name] = editor;
    }
    return true;
  }
};

// Owns a copy of the fields, so its answers don't depend on the record or the FakeProtection they
// came from.
class FakeProtectionData : public CProtectionData {
 public:
  explicit FakeProtectionData(FakeProtection p) : p_(std::move(p)) {}
  const Control& GetControl() const override { return p_.control; }
  std::string GetAuthor() const override { return p_.author; }
  // Leaves `editor` untouched when the name is not listed.
  bool FindEditor(const std::string& name, Editor& editor) const override {
    auto it = p_.editors.find(name);
    if (it == p_.editors.end()) return false;
    editor = it->second;
    return true;
  }

 private:
  FakeProtection p_;
};

// A part of the document: the document data, or a payload record.
class FakePart : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = CObjectFile::kDocumentDataClass;
  // Goes up in both constructors and down in the destructor, so a test can see whether parts were
  // left behind or freed.
  static inline int live = 0;

  FakePart() { ++live; }
  // Reads the part from the current record, in the order Write stores it. A constructor can't
  // return a failure, so the outcome is left in readOk.
  FakePart(CObjectFile& file, CObjectHandle& handle)
      : CPersistentObject(&handle, file.CurrentRecord().storedCount, nullptr) {
    ++live;
    uint32_t size = 0;
    // The length comes from the file, so it is held to 64 MiB before the payload is resized; a
    // damaged length then fails the read instead of asking for gigabytes of memory.
    readOk = protection.Read(file) && file.ReadU32(size) && size <= (64u << 20);
    if (readOk) {
      payload.resize(size);
      readOk = file.ReadBytesDirect(payload.data(), size);
    }
  }
  ~FakePart() override { --live; }
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm) override {
    auto& file = static_cast<CObjectFile&>(stream);
    // The whole body: the protection fields, 4 bytes for the payload length, and the payload.
    // BeginRecord is told this size only when it passes kBodyLimit and gets 0 otherwise, so the
    // sum must match what is written below.
    size_t size = protection.Size(file) + 4 + payload.size();
    uint16_t status = file.BeginRecord(CObjectFile::kDocumentDataTag, *this,
                                       size > CObjectFile::kBodyLimit ? static_cast<uint32_t>(size) : 0);
    if (status) return status;
    protection.Write(file);
    file.WriteU32(static_cast<uint32_t>(payload.size()));
    file.WriteBytesDirect(payload.data(), payload.size());
    return file.EndRecord(true);
  }

  FakeProtection protection;
  std::vector<uint8_t> payload;
  bool readOk = false;
};

// An embedded object: counts each hook and may fail its before-save.
class FakeEmbedded : public CEmbeddedStorage {
 public:
  // Counts the call even when it goes on to report a failure, so a test can check which objects
  // were asked before a save stopped.
  FileStatus BeforeSave(CObjectFile&, CStorage&, bool, uint16_t) override {
    ++beforeSave;
    return beforeSaveStatus;
  }
  FileStatus AfterWrite(CObjectFile&, CStorage&) override {
    ++afterWrite;
    return FileStatus::kDone;
  }
  void EndWrite() override { ++endWrite; }
  void Commit(FileStatus status, uint16_t) override {
    ++commit;
    lastCommit = status;
  }
  uint8_t StorageMarks() const override { return marks; }
  void SetStorageMarks(uint8_t m) override { marks = m; }

  int beforeSave = 0, afterWrite = 0, endWrite = 0, commit = 0;
  FileStatus beforeSaveStatus = FileStatus::kDone;
  FileStatus lastCommit = FileStatus::kDone;
  uint8_t marks = 0;
};

// Plays both roles a save and a load need: the persistent object that reads and writes the top
// record, and the stored document the file code calls back. The switches among its fields make
// writing or reading fail, and the counters record which callbacks ran.
class FakeDocument : public CPersistentObject, public CStoredDocument {
 public:
  static constexpr uint16_t kClassId = 5;
  static constexpr uint32_t kTag = RecordTag("Doc ");
  static inline int live = 0;

  FakeDocument() { ++live; }
  FakeDocument(CObjectFile& file, CObjectHandle& handle)
      : CPersistentObject(&handle, file.CurrentRecord().storedCount, nullptr) {
    ++live;
    uint16_t count = 0;
    // The chain stops at the first failure with count still 0 or readOk false, so no part
    // references are read from a record that broke off early.
    readOk = file.ReadU32(flags) && FakeProtection::ReadText(file, description) &&
             FakeProtection::ReadText(file, kindName) && protection.Read(file) && file.ReadU16(count);
    CRefSource source = file.RefSource();
    for (uint16_t i = 0; readOk && i < count; ++i) {
      parts.emplace_back();
      // The reference is read in place in the vector, so one that fails stays there as the last
      // entry; the loop then ends because readOk is false.
      readOk = parts.back().Read(source);
    }
  }
  ~FakeDocument() override {
    --live;
    // Only while the handle is marked as being destroyed are the part references cleared here. In
    // other cases they are left to the vector's own destructor, which runs after this body.
    if (Handle() && Handle()->HasFlag(CObjectHandle::kDestroying)) {
      for (CObjRef& part : parts) part.Clear();
    }
  }

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    auto& file = static_cast<CObjectFile&>(stream);
    // The three failure switches are tested before BeginRecord, so a forced failure leaves nothing
    // of this document in the file. They cover a returned status, a C++ exception and an exception
    // raised through ThrowException, in that order.
    if (failWrite) return failWrite;
    if (throwOnWrite) throw std::bad_alloc();
    if (raiseOnWrite) {
      CMemoryException raised(kMemoryCodeAllocation);
      ThrowException(raised);
    }
    // The record keeps the first 16,000 bytes of a long description.
    const std::string stored = description.substr(0, 16000);
    uint16_t status = file.BeginRecord(kTag, *this);
    if (status) return status;
    file.WriteU32(flags);
    file.WriteString(stored.c_str());
    file.WriteString(kindName.c_str());
    protection.Write(file);
    file.WriteU16(static_cast<uint16_t>(parts.size()));
    for (const CObjRef& part : parts) file.WriteRef(part);
    // The document's record is closed before the first part is written, so the part records follow
    // it and are not nested inside it.
    if ((status = file.EndRecord(true))) return status;
    // Any form but kRecord ends with the document's own record; the parts are written only for
    // kRecord.
    if (form != WriteForm::kRecord) return 0;
    for (const CObjRef& part : parts) {
      auto* object = part.Handle() ? part.Handle()->GetObject() : nullptr;
      // A part whose object is not loaded is passed over here, although its reference has already
      // gone into the document's record.
      if (!object) continue;
      // Only parts are written with the document: a damaged file can make
      // a part reference name a document (itself too).
      auto* p = dynamic_cast<FakePart*>(object);
      if (!p) continue;
      // Each part gets the document's current protection just before it is written, so the two
      // records agree even when a test changed only the document's fields.
      p->protection = protection;
      if ((status = p->Write(stream, WriteForm::kRecord))) return status;
    }
    return 0;
  }

  // CProtectionData.
  const Control& GetControl() const override { return protection.control; }
  std::string GetAuthor() const override { return protection.author; }
  bool FindEditor(const std::string& name, Editor& editor) const override {
    // The lookup runs on a temporary copy of the fields; the entry found is copied into `editor`
    // before that copy goes away.
    return FakeProtectionData(protection).FindEditor(name, editor);
  }
  // CStoredDocument.
  bool WasReadOpenProtected() const override { return (flags & kOpenProtectedFlag) != 0; }
  bool WritesNoPreview() const override { return (flags & kNoPreviewFlag) != 0; }
  std::string GetKindName() const override { return kindName; }
  bool ClearsListAfterRead() const override { return clearsList; }
  void ClearListItems() override { ++listCleared; }
  std::string GetDescription() const override { return description; }
  void FetchCurrentEditor() override { ++editorFetched; }
  void SuspendEditRecording() override { ++recordingSuspended; }
  // Suspend and resume share one counter, so 0 after a save means that the calls were balanced.
  void ResumeEditRecording() override { --recordingSuspended; }
  void SetSideStreamReader(std::unique_ptr<CDocumentTranslator> r) override { reader = std::move(r); }
  CDocumentTranslator* GetSideStreamReader() override { return reader.get(); }
  // Objects are loaded before the reader is finished when both are asked for. The reader then
  // moves to `released` and is not destroyed, and a second call finds no reader and does nothing.
  void ReleaseReader(bool load, bool finish) override {
    if (!reader) return;
    if (load) reader->LoadEveryObject();
    if (finish) reader->Finish();
    released.push_back(std::move(reader));
  }
  void ForEachEmbeddedStorage(const std::function<bool(CEmbeddedStorage&)>& visit) override {
    // Every object is reached through each of the stored versions.
    for (int version = 0; version < versions; ++version) {
      for (FakeEmbedded* object : embedded) {
        // A false answer ends the whole walk, not just the current version. With 2 versions and 3
        // objects a visitor that keeps answering true is called 6 times, so it meets each object
        // twice.
        if (!visit(*object)) return;
      }
    }
  }
  void MarkReopenedReadOnly() override { reopenedReadOnly = true; }
  uint16_t WriteAsRoot(CObjectStream& stream) override { return Write(stream, WriteForm::kRecord); }
  void LoadAllObjects(CDocumentTranslator& r) override { r.LoadEveryObject(); }
  void AdoptObjectManager(std::unique_ptr<CObjectManager> m) override {
    // Managers of earlier readers stay until the document goes.
    if (manager) earlierManagers.push_back(std::move(manager));
    manager = std::move(m);
  }

  // Takes the readers away, so that the document can go before them.
  std::vector<std::unique_ptr<CDocumentTranslator>> TakeReaders() {
    // Released readers come first, in the order they were released, and the current one last. The
    // document is left without readers, and the caller decides when they are destroyed.
    std::vector<std::unique_ptr<CDocumentTranslator>> all = std::move(released);
    if (reader) all.push_back(std::move(reader));
    return all;
  }

  uint32_t flags = 0;
  std::string description;
  std::string kindName = "Text";
  FakeProtection protection;
  std::vector<CObjRef> parts;
  // Not owned: the test keeps these objects alive for as long as the document may visit them.
  std::vector<FakeEmbedded*> embedded;
  int versions = 1;
  bool clearsList = false;
  int listCleared = 0;
  int editorFetched = 0;
  int recordingSuspended = 0;
  bool reopenedReadOnly = false;
  // A nonzero value is returned by Write as its status; 0 lets the write go ahead.
  uint16_t failWrite = 0;
  bool throwOnWrite = false;
  bool raiseOnWrite = false;
  // Static because they act in CreateFakeDocument, before there is a document to hold them. They
  // stay set for later reads until the test clears them.
  static inline bool throwOnRead = false;
  static inline bool raiseOnRead = false;
  bool readOk = false;
  std::unique_ptr<CDocumentTranslator> reader;
  std::vector<std::unique_ptr<CDocumentTranslator>> released;
  std::unique_ptr<CObjectManager> manager;
  std::vector<std::unique_ptr<CObjectManager>> earlierManagers;
};

// Gives null for an empty reference, for a handle without an object and for an object of another
// class.
inline FakeDocument* FakeOf(const CObjRef& ref) {
  return ref.Handle() ? dynamic_cast<FakeDocument*>(ref.Handle()->GetObject()) : nullptr;
}

// The failure switches are tested before anything is allocated, so a forced failure leaves no
// document and does not change the live count. A record that reads badly still gives a document,
// with readOk false.
inline CPersistentObject* CreateFakeDocument(CReadContext& context) {
  if (FakeDocument::throwOnRead) throw std::bad_alloc();
  if (FakeDocument::raiseOnRead) {
    CMemoryException raised(kMemoryCodeAllocation);
    ThrowException(raised);
  }
  auto* document = new FakeDocument(static_cast<CObjectFile&>(context.stream), context.handle);
  GiveBackConstructionCount(context.handle);
  return document;
}

inline CPersistentObject* CreateFakePart(CReadContext& context) {
  auto* part = new FakePart(static_cast<CObjectFile&>(context.stream), context.handle);
  GiveBackConstructionCount(context.handle);
  return part;
}

// Returns null when the fields can't be read in full; otherwise the caller owns the result.
inline std::unique_ptr<CProtectionData> ReadFakeProtection(CObjectFile& file) {
  FakeProtection protection;
  if (!protection.Read(file)) return nullptr;
  return std::make_unique<FakeProtectionData>(std::move(protection));
}

// The fake classes read through the class registry while it lives.
class FakeDocumentClasses {
 public:
  // The bindings are global. The destructor sets them to null and does not restore earlier ones,
  // so of two overlapping instances the first to go unbinds the classes for both.
  FakeDocumentClasses() {
    BindReadingCreator(FakeDocument::kClassId, CreateFakeDocument);
    BindReadingCreator(FakePart::kClassId, CreateFakePart);
    SetProtectionDataReader(ReadFakeProtection);
  }
  ~FakeDocumentClasses() {
    BindReadingCreator(FakeDocument::kClassId, nullptr);
    BindReadingCreator(FakePart::kClassId, nullptr);
    SetProtectionDataReader(nullptr);
  }
  // A copy would unbind the classes when it was destroyed, while the first instance was still in
  // use.
  FakeDocumentClasses(const FakeDocumentClasses&) = delete;
  FakeDocumentClasses& operator=(const FakeDocumentClasses&) = delete;
};

// The application side with settings of the test's own.
class FakeApplication : public CDocumentFileApplication {
 public:
  // Registers its own address, so the object must stay where it is until the destructor takes the
  // registration back.
  FakeApplication() { SetDocumentFileApplication(this); }
  ~FakeApplication() override { SetDocumentFileApplication(nullptr); }
  FakeApplication(const FakeApplication&) = delete;
  FakeApplication& operator=(const FakeApplication&) = delete;
  ProtectionSettings GetProtectionSettings() const override { return settings; }
  void SetProtectionSettings(const ProtectionSettings& s) override { settings = s; }
  // Not counted: the document goes with the objects of the reader that read it.
  void SetLastReadDocument(const CObjRef& document) override { lastRead = document.Handle(); }
  uint16_t GetFormatSelector() const override { return 0; }
  uint16_t GetModeWord() const override { return modeWord; }
  bool PrefersPlainWriter() const override { return plainWriter; }
  // Looks the name up by kind alone and leaves `name` untouched when the test has set none for
  // that kind.
  bool GetUserName(uint16_t kind, uint16_t, std::string& name) const override {
    auto it = userNames.find(kind);
    if (it == userNames.end()) return false;
    name = it->second;
    return true;
  }

  ProtectionSettings settings;
  // A bare pointer that keeps nothing alive; it must not be followed after the reader's objects
  // have gone.
  CObjectHandle* lastRead = nullptr;
  uint16_t modeWord = 0;
  bool plainWriter = false;
  std::map<uint16_t, std::string> userNames;
};

}  // namespace scx::testing

#endif
