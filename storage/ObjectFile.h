// The object stream of a document: a header record, one tagged record per
// stored version of every object, then the pages of the object index, which
// lets objects load one at a time on first use. CObjectFile writes and reads
// it and gives every persistent class its record and field calls.
#ifndef SCX_STORAGE_OBJECTFILE_H
#define SCX_STORAGE_OBJECTFILE_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectId.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectStream.h"
#include "storage/DocumentTranslator.h"
#include "storage/FileStatus.h"
#include "storage/ObjectIndex.h"

namespace scx {

class CCodePage;
class CContainerStorage;
class CObjectHandle;
class CObjectManager;
class CPersistentObject;
class CStream;

// One record's header fields.
struct CRecordHeader {
  static constexpr uint32_t kNoPosition = 0xFFFFFFFFu;
  uint32_t type = 0;
  CObjectId id;
  uint32_t version = 0;
  uint32_t storedCount = 0;
  uint32_t nextPosition = kNoPosition;
  uint32_t extra = 0;
  uint32_t length = 0;
  bool packed = false;
};

// Turns the record open in the stream into an object of its class for the
// handle (the class registry); false when nothing was made.
using RecordObjectReader = bool (*)(CObjectStream& stream, CObjectHandle& handle);

class CObjectFile : public CObjectStream, public CDocumentTranslator {
 public:
  // Whether the object stream lives in a container storage ("ScrivexData"
  // beside "Header" and the side streams) or is the file itself.
  enum class ContainerMode : uint8_t { kStream, kContainer };
  static constexpr char kHeaderStream[] = "Header";
  static constexpr char kDataStream[] = "ScrivexData";
  static constexpr uint16_t kDocumentDataClass = 137;
  static constexpr uint32_t kDocumentDataTag = RecordTag("DocD");
  // The first ten bytes of a compressed stream's "Header".
  static constexpr uint8_t kCompressedHeader[10] = {0x53, 0x63, 0x72, 0x69, 0x76, 0x65, 0x78, 0x0D, 0xFB, 0x00};
  static constexpr uint32_t kBodyLimit = 0xFF00;
  static constexpr uint32_t kNoPosition = CRecordHeader::kNoPosition;
  static constexpr uint32_t kHeaderTag = RecordTag("SCX7");
  static constexpr uint32_t kOldIndexTag = RecordTag("ONdx");
  static constexpr uint16_t kCurrentWriterVersion = 0x0701;
  static constexpr uint16_t kOldWriterVersion = 0x0700;
  static constexpr uint16_t kOldFormat = 10;
  static constexpr uint16_t kRevision = 1774;
  static constexpr char kProductText[] = "Scrivex Text File/API";

  enum ModeFlags : uint32_t {
    kReadingObject = 0x1,
    kHeaderRead = 0x2,
    kOpenedReadOnly = 0x4,
    kOpenedKeepStorage = 0x8,
    kWasCompressed = 0x10,
    kWriteCurrentFormat = 0x20,
    kCompactHeaderPending = 0x40,
    kHeaderWritten = 0x80,
    kWasCompressedToo = 0x400,
  };

  // The file itself is the object stream (no container). With ownsStream the
  // stream is deleted with the object file.
  CObjectFile(CStream* stream, bool ownsStream, bool currentFormat);
  // A document file: the file (owned or not), a storage to use or none, the
  // open flags kept for the storage events.
  CObjectFile(CStream* file, bool ownsFile, CContainerStorage* storage, uint32_t openFlags, ContainerMode mode,
              bool currentFormat);
  ~CObjectFile() override;
  CObjectFile(const CObjectFile&) = delete;
  CObjectFile& operator=(const CObjectFile&) = delete;

  // The object stream interface.
  uint16_t FormatVersion() const override { return format_; }
  CObjectOwner* GetStreamOwner() override { return owner_; }
  void SetStreamOwner(CObjectOwner* owner) override { owner_ = owner; }
  void ReadObject(CObjectHandle& handle) override;

  // The document driver.
  virtual bool IsCompressed() const { return false; }
  FileStatus OpenForRead(uint32_t flags);
  FileStatus ReadHeaderRecord();
  FileStatus LoadObjectIndex();
  // Loads the index and the root document; answers 0, 6 without a root
  // document, or the status of a step. The document is put into out.
  FileStatus ReadDocument(CObjRef& out);
  // The same with the open-time protection check and the steps after the
  // read: 26 when the check refuses.
  FileStatus ReadDocument(DocumentRead& read) override;
  FileStatus Open(const std::string& formatName, uint32_t mode) override;
  FileStatus BeginWrite() override;
  // Writes the header record, the root object and everything it writes, the
  // index and the header record again; in container mode then the side
  // streams, and a save beside a read document's streams takes their names.
  FileStatus WriteDocument(uint16_t kind, const CObjRef& document) override;
  void EndWrite(const CObjRef& document) override;
  FileStatus Commit(uint16_t kind, FileStatus status, bool haveTarget, CDocumentTranslator* previous,
                    const CObjRef& document) override;
  void UseStorage(CContainerStorage* storage) override;
  CStorage* GetRootStorage() override;
  CContainerStorage* GetContainerStorage() override;
  void LoadEveryObject() override;
  FileStatus Detach() override;
  const CObjRef& GetDocument() const override { return document_; }
  void SetDocument(const CObjRef& document) override;
  bool IsNativeFormat() const override { return true; }
  // "Orvel Scrivex 97".
  static const char* GetFormatName();
  bool IsContainerMode() const { return containerMode_ == ContainerMode::kContainer; }
  // 1 until the object file has read or committed a document.
  bool IsFresh() const { return fresh_; }
  uint32_t GetOpenFlags() const { return openFlags_; }
  // Side-stream access of a reader.
  bool IsStorageOpen() const;
  FileStatus OpenStorage();
  void CloseStorage();
  void CloseStorageIfOpen();
  // A reader whose objects come from a copy of its own lets the document
  // file go (the storage and the file under it): answers whether it reads
  // from such a copy and has let go.
  virtual bool LetFileGo() { return false; }
  // The two ends of WriteDocument, for writers of their own records: the
  // header record and the empty index; then the index, the header record
  // naming it, and the close (with the implode of the compressed variant).
  FileStatus StartObjects(const CObjectId& root);
  FileStatus FinishObjects(FileStatus status);
  FileStatus Commit(uint16_t kind, FileStatus status, bool haveTarget, const CObjRef& document) {
    return Commit(kind, status, haveTarget, nullptr, document);
  }

  // Where objects read from the stream are registered: the document's
  // manager, or one made on first use.
  CObjectManager* GetObjectManager() override;
  void SetObjectManager(CObjectManager* manager) { manager_ = manager; }
  // The manager the object file made for what it read; none when it read
  // into another's.
  std::unique_ptr<CObjectManager> TakeObjectManager() { return std::move(ownManager_); }
  CObjectHandle* CreateObjectFromRecord(const CObjectId& id);
  // The class factories that records go through (by tag in old streams, by
  // class id in newer ones).
  void SetRecordObjectReader(RecordObjectReader reader) { objectReader_ = reader; }

  // Header values of the stream read.
  uint16_t WriterVersion() const override { return headerWords_[0]; }
  uint16_t HeaderRevision() const override { return headerWords_[2]; }
  const CObjectId& RootObjectId() const { return rootId_; }
  uint32_t IndexPosition() const { return indexPosition_; }
  uint32_t ModeFlagsWord() const { return mode_; }

  // Writing one record (the stored classes' calls).
  uint16_t BeginRecord(uint32_t tag, CPersistentObject& object, uint32_t sizeHint = 0) override;
  uint16_t BeginRecordInFormat(uint32_t tag, uint16_t classCode, CPersistentObject& object,
                               uint32_t sizeHint = 0) override;
  uint16_t EndRecord(bool mayPack = true) override;
  std::vector<uint8_t>& WriteBody() override { return body_; }
  CStampTable* WriteStampTable() override;
  // A record for the header fields given, at the end of the stream; the id
  // is entered into the write index unless it is null (index pages).
  FileStatus BeginRecordAt(CRecordHeader header, uint32_t sizeHint);
  // A record at a known position (format-10 pages rewritten in place).
  FileStatus BeginRecordInPlace(const CRecordHeader& header, uint32_t position, uint32_t sizeHint);
  // The header record at the start of the stream, naming the index root.
  FileStatus WriteHeaderRecord(uint32_t indexPosition);
  void SetRootObjectId(const CObjectId& id) { rootId_ = id; }
  // Where the record being written begins.
  uint32_t RecordPosition() const { return recordPosition_; }
  // Bytes of a large record: into the body while the announced size fits
  // the body limit, else straight to the stream.
  void WriteBytesDirect(const void* data, size_t length);
  // Replaces the size announced when the record began, while nothing of it
  // has gone out: for a writer that knows its exact size only from the body
  // so far.
  void AnnounceRecordSize(uint32_t size);

  // Text fields.
  void WriteString(const char* text) override;
  void WriteTextField(const char* text, size_t length) override;
  void WriteAtomString(int32_t atom) override;
  void WriteAtomStringPair(int32_t atom, int32_t wideAtom) override;
  void WriteChar(uint16_t character) override;
  size_t StringFieldSize(const char* text) override;
  size_t AtomFieldSize(int32_t atom) override;
  size_t AtomStringPairFieldSize(int32_t atom, int32_t wideAtom) override;
  // Encoded text without the string field's two words; code page none: the
  // application's.
  void WriteText(const char* text, size_t count, const CCodePage* codePage) override;
  size_t TextFieldSize(const char* text, size_t count, const CCodePage* codePage) const override;
  void WriteCompactObjectIdOf(const CObjectHandle* handle);
  size_t CompactObjectIdSize(const CObjectId& id) const;
  static size_t CompactHeaderSize(uint8_t flags, uint8_t firstIdByte);

  // Reading records.
  FileStatus ReadRecordAt(uint32_t position);
  FileStatus ReadNextRecord();
  FileStatus SeekObject(const CObjectId& id);
  FileStatus SeekRecordByTag(uint32_t tag, uint16_t classCode, bool fromStart);
  const CRecordHeader& Record() const { return read_.header; }
  const CStreamRecord& CurrentRecord() const override { return read_.record; }
  ByteReader& ReadBody() override { return read_.cursor; }
  const CStampTable* ReadStampTable() const override { return &readIndex_.Stamps(); }
  // The position of the record read last.
  uint32_t ReadRecordPosition() const { return read_.position; }

  // Text readers.
  bool ReadAtomString(int32_t& atom) override;
  bool ReadAtomStringPair(int32_t& atom, int32_t& wideAtom) override;
  bool ReadStringLimited(char* buffer, size_t size) override;
  bool ReadChar(uint16_t& character) override;
  // Blocks until the u16 0, or until the body ends: some records ('Hold',
  // 'HTHr') end with their last field.
  bool SkipExtensionBlocks() override;
  // The N of the string field at the cursor (0 when none can be read).
  size_t StringFieldCharCount();
  bool SkipStringField();
  // Decodes the field's text into the buffer (room bytes, terminated when
  // there is room); the cursor ends after the field.
  bool ReadStringInto(char* buffer, size_t room);
  // A new text, none for N = 0.
  bool ReadStringAlloc(std::unique_ptr<char[]>& out);
  // Decodes stored bytes of the mixed form into 16-bit characters; wideMode
  // carries the mode across pieces. False when a 16-bit character is cut.
  static bool DecodeMixedText(std::span<const uint8_t> stored, std::vector<uint16_t>& out, bool& wideMode);
  // Reads storedBytes of encoded text at the cursor (text in a framing of
  // its own). Plain 8-bit text (no zero byte, not continuing in 16-bit mode)
  // is taken as text of the code page; the mixed form is converted to it,
  // *lost telling of characters it cannot represent. out8 (room for
  // storedBytes) gets the 8-bit text and *bytes8 its length; out16 (room for
  // storedBytes characters), when given, the 16-bit text and *chars16 its
  // length. Code page none: the application's.
  bool ReadText(char* out8, size_t* bytes8, uint16_t* out16, size_t* chars16, size_t storedBytes, bool* lost,
                const CCodePage* codePage, bool& wideMode);
  // The same into the object file's own work buffers (grown in steps of 128
  // bytes); plain 8-bit text is answered in place in the record body. None
  // when the field is short.
  const char* ReadTextToWorkBuffer(size_t storedBytes, size_t* bytes8, bool* lost, const CCodePage* codePage,
                                   bool& wideMode) override;
  const std::vector<uint16_t>& WideWorkBuffer() const { return wideWork_; }
  const uint16_t* WideWorkText(size_t& chars) const override;
  // The read record goes aside whole (header, body, cursor) and comes back.
  std::unique_ptr<CSuspendedRead> SuspendRead() override;
  void ResumeRead(std::unique_ptr<CSuspendedRead> state) override;
  bool ReadBytesDirect(void* out, size_t length);
  // Body bytes of the read record not yet read, in the buffer and on the
  // stream.
  uint64_t RecordBytesLeft() const { return read_.cursor.Remaining() + read_.streamRest; }

  // Zero-run packing of a record body; false when the packed form is not
  // shorter (out is then unusable).
  static bool PackZeroRuns(std::span<const uint8_t> body, std::vector<uint8_t>& out);
  // False when the packed bytes are damaged or unpack past the body limit.
  static bool UnpackZeroRuns(std::span<const uint8_t> packed, std::vector<uint8_t>& out);

  CObjectIndex& WriteIndex() { return writeIndex_; }
  CObjectIndex& ReadIndex() { return readIndex_; }
  CStream* Stream() const { return stream_; }
  uint64_t StreamSize();

  // Stream access with a read window and a write buffer; used by the index.
  FileStatus StreamReadAt(uint64_t position, void* out, size_t length);
  FileStatus StreamWriteAt(uint64_t position, const void* data, size_t length);
  FileStatus StreamEnd(uint64_t& end);
  FileStatus FlushWrites();

 protected:
  // The compressed variant's steps; the plain file answers the status.
  virtual FileStatus FinishCompressedWrite(FileStatus status) { return status; }
  // A packed stream needs the compressed variant.
  virtual FileStatus PrepareObjectStream(bool compressed, FileStatus status) {
    return compressed && IsDone(status) ? FileStatus::kCompressionFailed : status;
  }
  void ReplaceStream(CStream* stream, bool owns);
  bool OwnsStream() const { return ownsStream_; }
  CStream* TakeStream();
  // The storage, its streams and the file under it go.
  void ReleaseStorage();
  // Closes the stream after flushing what was buffered.
  FileStatus CloseStream();

 private:
  // Keeps the stamps of every id in the file out of the ids made from now on.
  void ReserveStampsOfIndex();
  struct ReadState {
    CRecordHeader header;
    CStreamRecord record;
    uint32_t position = kNoPosition;
    std::vector<uint8_t> body;
    ByteReader cursor;
    // Body bytes after the buffer, still on the stream (large records).
    uint64_t streamRest = 0;
    uint64_t streamRestAt = 0;
  };

  CCodePage* AppCodePage() const;
  FileStatus OpenContainerStreams(bool& compressed);
  FileStatus BeginContainerWrite();
  FileStatus CommitContainerStreams(CStorage& root);
  void ReleaseObjectStream();
  void CloseReadStream();
  void CommitTail(bool success, uint16_t kind);
  void CommitCleanup(uint16_t kind, FileStatus status, const CObjRef& document);
  FileStatus FlushRecordHeader();
  void PutPendingHeader(std::vector<uint8_t>& out, uint32_t length, bool packed);
  FileStatus ReadRecordHeaderAt(uint64_t position, CRecordHeader& header, uint64_t& bodyAt);
  FileStatus ReadRecordBody(uint64_t bodyAt);
  bool DecodeStringField(std::vector<uint16_t>* wide, std::vector<char>* narrow, size_t& chars, bool& lost);
  bool MakeObjectFromRecord(CObjectHandle& handle);
  void ReleaseRead(ReadState& state);

  CStream* stream_;
  bool ownsStream_;
  ContainerMode containerMode_ = ContainerMode::kStream;
  uint32_t openFlags_ = 0;
  std::unique_ptr<CContainerStorage> cached_;
  CContainerStorage* supplied_ = nullptr;
  bool hasSupplied_ = false;
  std::unique_ptr<CStream> objectStream_;
  bool fresh_ = true;
  bool endWriteDone_ = false;
  bool indexLoaded_ = false;
  // The read stream of "ScrivexData" was closed for a write.
  bool readStreamClosed_ = false;
  CObjRef document_;
  uint16_t format_;
  uint32_t mode_ = 0;
  CObjectOwner* owner_ = nullptr;
  CObjectManager* manager_ = nullptr;
  std::unique_ptr<CObjectManager> ownManager_;
  RecordObjectReader objectReader_;

  // Header record read.
  uint16_t headerWords_[5] = {};
  CObjectId rootId_;
  uint32_t indexPosition_ = kNoPosition;

  // The record being written.
  CRecordHeader pending_;
  bool pendingCompact_ = false;
  uint32_t recordPosition_ = kNoPosition;
  uint32_t announced_ = 0;
  std::vector<uint8_t> body_;
  std::vector<uint8_t> packed_;
  std::vector<uint8_t> recordOut_;
  uint64_t directWritten_ = 0;
  bool direct_ = false;
  bool writeFailed_ = false;

  ReadState read_;
  // Characters of the 16-bit form of the last text converted into the work
  // buffers.
  size_t wideChars_ = 0;
  std::vector<char> narrowWork_;
  std::vector<uint16_t> wideWork_;
  std::vector<std::vector<uint8_t>> spareBodies_;

  CObjectIndex writeIndex_;
  CObjectIndex readIndex_;

  // Stream cursor, read window and pending appended bytes.
  uint64_t streamSize_ = 0;
  bool sizeKnown_ = false;
  std::vector<uint8_t> window_;
  uint64_t windowAt_ = 0;
  std::vector<uint8_t> writeBuffer_;
  uint64_t writeBufferAt_ = 0;
};

}  // namespace scx

#endif
