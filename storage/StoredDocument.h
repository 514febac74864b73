// What the document file asks of the document it writes or reads, and of
// the application around it. The document model and the application
// implement these; the document file only calls. A root object that is no
// stored document (a bare object tree) is written and read without side
// streams, events or protection.
#ifndef SCX_STORAGE_STOREDDOCUMENT_H
#define SCX_STORAGE_STOREDDOCUMENT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "storage/FileStatus.h"

namespace scx {

class CDocumentTranslator;
class CObjRef;
class CObjectFile;
class CObjectManager;
class CObjectStream;
class CStorage;

// An embedded picture or OLE object whose own storage follows the document
// into the new file. The marks keep an object reached through several stored
// versions from being told twice.
class CEmbeddedStorage {
 public:
  enum Mark : uint8_t {
    kBeforeSaveDone = 0x8,
    kWrittenDone = 0x10,
    kCommittedDone = 0x20,
    kEndWriteDone = 0x40,
    kAllMarks = 0x78,
  };
  virtual ~CEmbeddedStorage();
  // Copies the object's storage into the new root storage.
  virtual FileStatus BeforeSave(CObjectFile& file, CStorage& root, bool fresh, uint16_t kind) = 0;
  virtual FileStatus AfterWrite(CObjectFile& file, CStorage& root) = 0;
  virtual void EndWrite() = 0;
  virtual void Commit(FileStatus status, uint16_t kind) = 0;
  virtual uint8_t StorageMarks() const = 0;
  virtual void SetStorageMarks(uint8_t marks) = 0;
};

// The document control's protection fields, the author and the editors, as
// the open-time protection check reads them.
class CProtectionData {
 public:
  struct Control {
    uint16_t protection = 0;  // low byte: the protection mode of the file
    uint16_t nameKind = 0;    // kind of user name the check asks for
    uint16_t flags = 0;       // 0x10: retry with kind 0; passed to the name providers
    uint16_t nameSource = 0;  // 0 the author text, 1 the name text
    std::string name;
    std::string protectionText;
  };
  struct Editor {
    uint16_t show = 0;
    uint16_t access = 0;  // the u16 after the show value
  };
  virtual ~CProtectionData();
  virtual const Control& GetControl() const = 0;
  virtual std::string GetAuthor() const = 0;
  // False when the document lists no editor of that name.
  virtual bool FindEditor(const std::string& name, Editor& editor) const = 0;
};

// Builds the check-only document data of a document file from its 'DocD'
// record, which the object file has just read; none when it cannot.
using ProtectionDataReader = std::unique_ptr<CProtectionData> (*)(CObjectFile& file);
void SetProtectionDataReader(ProtectionDataReader reader);
ProtectionDataReader GetProtectionDataReader();

// The document side: the top document of a file.
class CStoredDocument : public CProtectionData {
 public:
  static constexpr uint32_t kOpenProtectedFlag = 0x10000000;
  static constexpr uint32_t kNoPreviewFlag = 0x2000000;
  // Document flag 0x10000000 of the record the root was read from.
  virtual bool WasReadOpenProtected() const = 0;
  // False when a part of the root's own record failed to read, or the record
  // is a division's that takes its data from an owner: such a root is no
  // document.
  virtual bool WasReadWhole() const { return true; }
  // Document flag 0x2000000: no "Preview" is written.
  virtual bool WritesNoPreview() const = 0;
  // The division information's kind name (8-bit) and whether it asks for the
  // list holder to be cleared after a read (bit 0x8).
  virtual std::string GetKindName() const = 0;
  virtual bool ClearsListAfterRead() const = 0;
  virtual void ClearListItems() = 0;
  // The description text in the application's 8-bit code page.
  virtual std::string GetDescription() const = 0;
  virtual void FetchCurrentEditor() = 0;
  virtual void SuspendEditRecording() = 0;
  virtual void ResumeEditRecording() = 0;
  // The reader that stays attached so that objects load on use and side
  // streams can be reached; the document owns it.
  virtual void SetSideStreamReader(std::unique_ptr<CDocumentTranslator> reader) = 0;
  virtual CDocumentTranslator* GetSideStreamReader() = 0;
  // The reader the document was read through can stay with it and load the
  // objects on first use (from the reader's own copy of the stream); such a
  // reader serves no side streams, and the document owns it.
  virtual bool CanKeepObjectReader(const CDocumentTranslator& /*reader*/) const { return false; }
  virtual void KeepObjectReader(std::unique_ptr<CDocumentTranslator> /*reader*/) {}
  // The manager the document's objects were read into, when the reader that
  // made it goes.
  virtual void AdoptObjectManager(std::unique_ptr<CObjectManager> manager) = 0;
  // Detaches the reader, loading every object first and finishing it when asked.
  virtual void ReleaseReader(bool load, bool finish) = 0;
  // Every embedded object of the document and its divisions (a division
  // whose children live apart passed over, with what lies below it). The
  // walk keeps no marks: the storage events mark each object they tell.
  // The walk stops when the visitor answers false.
  virtual void ForEachEmbeddedStorage(const std::function<bool(CEmbeddedStorage&)>& visit) = 0;
  // The user-interface document data's flag 0x1: reopened read-only.
  virtual void MarkReopenedReadOnly() = 0;
  // Writes the document as the root of the file: its own parts, every object
  // of its divisions and its record.
  virtual uint16_t WriteAsRoot(CObjectStream& stream) = 0;
  // Loads every object of the document and its divisions from the reader.
  virtual void LoadAllObjects(CDocumentTranslator& reader) = 0;
  // The reader the document read through is going (stream: the same reader
  // as an object stream, if it is one): nothing of the document may name it
  // after.
  virtual void ForgetReader(CDocumentTranslator* /*reader*/, CObjectStream* /*stream*/) {}
};

// The stored document behind a reference; none for a bare object.
CStoredDocument* StoredDocumentOf(const CObjRef& document);
// The document a 32-bit document reference of a file source names. The
// engine's top layer installs the look-up; without one no reference resolves.
using DocumentResolver = bool (*)(uint32_t reference, CObjRef& out);
void SetDocumentResolver(DocumentResolver resolver);
bool ResolveDocument(uint32_t reference, CObjRef& out);

// What the open-time check takes from the application's current
// file-protection settings and leaves there: result, requested mode, two
// requirement words and three texts.
struct ProtectionSettings {
  int16_t result = 0;
  int16_t mode = 0;
  uint16_t requirement1 = 0;
  uint16_t requirement2 = 0;
  std::string text1;  // the text the user gave for mode 3 (compared in the clear, never logged)
  std::string text2;  // the document's protecting name
  std::string text3;  // the user's name
};

// The application side.
class CDocumentFileApplication {
 public:
  virtual ~CDocumentFileApplication();
  virtual ProtectionSettings GetProtectionSettings() const = 0;
  virtual void SetProtectionSettings(const ProtectionSettings& settings) = 0;
  virtual void SetLastReadDocument(const CObjRef& document) = 0;
  virtual uint16_t GetFormatSelector() const = 0;
  // 522 and 331 release the reader of a document before it is saved.
  virtual uint16_t GetModeWord() const = 0;
  // Preference flags bit 0x40: the plain writer.
  virtual bool PrefersPlainWriter() const = 0;
  // The current user's name of the kind from the user-name providers.
  virtual bool GetUserName(uint16_t kind, uint16_t flags, std::string& name) const = 0;
};

// None until the application installs itself; then defaults hold (mode 0,
// compressed writer, no user name).
void SetDocumentFileApplication(CDocumentFileApplication* application);
CDocumentFileApplication* GetDocumentFileApplication();
// The settings the check uses: the application's, or the process's own.
ProtectionSettings CurrentProtectionSettings();
void StoreProtectionSettings(const ProtectionSettings& settings);

}  // namespace scx

#endif
