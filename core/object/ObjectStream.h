// What the object layer needs of a document's object stream, and the stored
// form of a reference. The object file implements the stream; until it
// exists, references go to and from plain byte buffers in the same bytes.
#ifndef SCX_CORE_OBJECT_OBJECTSTREAM_H
#define SCX_CORE_OBJECT_OBJECTSTREAM_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectId.h"

namespace scx {

class CCodePage;
class CObjectHandle;
class CObjectManager;
class CObjectOwner;
class CObjRef;
class CPersistentObject;
class CPinnedObjRef;
class CStampTable;
struct CRefSink;
struct CRefSource;

// Format versions 11 and later store references as compact object ids and
// name record classes by class id; 10 and earlier store a class code and
// the full id.
constexpr uint16_t kFirstCompactFormat = 11;
constexpr uint16_t kCurrentFormat = 15;
// The class code of the null reference in format 10 and earlier; it stands
// alone, without an id.
constexpr uint16_t kOldNullReferenceCode = 0xFFFF;

// How an object's Write stores it: as a record of its own (header and end),
// or its fields alone, as a class's Write asks of its base class.
enum class WriteForm : uint8_t { kFields, kRecord };

// Up to 255 distinct low parts of object ids, numbered from 1, so that a
// compact id can name its low part by one byte.
class CStampTable {
 public:
  static constexpr size_t kMaxEntries = 255;

  // The entry number of the low part, adding it while there is room; 0 when
  // it is not in the table and the table is full.
  uint8_t FindOrAdd(uint32_t low);
  uint8_t Find(uint32_t low) const;
  // False for 0 and numbers beyond the table.
  bool Get(uint8_t k, uint32_t& low) const;
  size_t Size() const { return stamps_.size(); }

 private:
  std::vector<uint32_t> stamps_;
};

// Where a reference is written: the bytes, the format, and the stamp table
// of compact ids (none: the low part is always written out).
struct CRefSink {
  std::vector<uint8_t>& bytes;
  uint16_t format = kCurrentFormat;
  CStampTable* stamps = nullptr;
};

// Where a reference is read from, and the manager that resolves its id.
struct CRefSource {
  ByteReader& reader;
  uint16_t format = kCurrentFormat;
  const CStampTable* stamps = nullptr;
  CObjectManager* manager = nullptr;
  CObjectOwner* owner = nullptr;
};

// A record's four-character tag as format-10 streams store it: the first
// character in the low byte.
constexpr uint32_t RecordTag(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}

// Answers of the record calls: 0, or a file status code.
constexpr uint16_t kStreamOk = 0;
// A body shorter than its length, a field read past the body's end, or a
// record call the stream does not carry.
constexpr uint16_t kStreamShortRecord = 1;

// A record's type word above this is a tag, at most this a class id.
constexpr uint32_t kLargestRecordClassId = 0xFFFF;

// The header fields of the record being read.
struct CStreamRecord {
  // A tag (above kLargestRecordClassId) or a class id.
  uint32_t type = 0;
  CObjectId id;
  uint32_t versionStamp = 0;
  uint32_t storedCount = 0;
  uint32_t nextPosition = 0xFFFFFFFFu;
  uint32_t bodyLength = 0;

  bool IsTag() const { return type > kLargestRecordClassId; }
};

// The read record a reader set aside (SuspendRead) while another object
// loads from the same stream.
class CSuspendedRead {
 public:
  virtual ~CSuspendedRead();
};

// A document's open object stream: the handles load objects through it, and
// every stored class writes and reads its record through it.
//
// Writing one record: BeginRecord (or BeginRecordInFormat), the fields in
// the class's order, EndRecord. Fixed-width fields and references go into
// WriteBody(); a failed write is reported by EndRecord. Reading: the stream
// positions ReadBody() at the start of the record's body; every field read
// advances it, and a read past the end fails and leaves the reader failed
// (ReadFailed) for the rest of the record.
class CObjectStream {
 public:
  virtual ~CObjectStream();
  virtual uint16_t FormatVersion() const = 0;
  // The foundry whose object manager the stream reads into.
  virtual CObjectOwner* GetStreamOwner() = 0;
  virtual void SetStreamOwner(CObjectOwner* owner) = 0;
  // Reads the record of the handle's object; the object made from it
  // attaches itself to the handle. Nothing happens when the id is absent.
  virtual void ReadObject(CObjectHandle& handle) = 0;
  // The manager that resolves ids read from the stream; by default the
  // stream owner's.
  virtual CObjectManager* GetObjectManager();
  // The header record's writer version and revision of the stream read;
  // 0 where the stream has no header.
  virtual uint16_t WriterVersion() const { return 0; }
  virtual uint16_t HeaderRevision() const { return 0; }

  // Writing. BeginRecord stores the tag in format 10 and earlier and the
  // object's class id in format 11 and later; the header carries the
  // object's id, version stamp and stored count and the size hint.
  virtual uint16_t BeginRecord(uint32_t tag, CPersistentObject& object, uint32_t sizeHint = 0);
  // The same with the given class code in place of the class id.
  virtual uint16_t BeginRecordInFormat(uint32_t tag, uint16_t classCode, CPersistentObject& object,
                                       uint32_t sizeHint = 0);
  // Ends the record (packed when allowed and shorter); 0 or a status.
  virtual uint16_t EndRecord(bool mayPack = true);
  // The body of the record being written; fields append to it.
  virtual std::vector<uint8_t>& WriteBody();
  // The table of low parts that compact ids written refer to; none writes
  // every low part out.
  virtual CStampTable* WriteStampTable();

  // Text fields. A string field is u16 L, u16 N (characters), L - 2 bytes
  // of encoded text; N = 0 is the empty or absent text. An absent atom is
  // written 02 00 00 00 and read as -1.
  virtual void WriteString(const char* text);
  virtual void WriteTextField(const char* text, size_t length);
  virtual void WriteAtomString(int32_t atom);
  // A pair with its exact 16-bit form (second not -1) writes that form.
  virtual void WriteAtomStringPair(int32_t first, int32_t second);
  virtual void WriteChar(uint16_t ch);
  virtual size_t StringFieldSize(const char* text);
  virtual size_t AtomFieldSize(int32_t atom);
  virtual size_t AtomStringPairFieldSize(int32_t first, int32_t second);

  // Reading. The header of the current record.
  virtual const CStreamRecord& CurrentRecord() const;
  virtual ByteReader& ReadBody();
  virtual const CStampTable* ReadStampTable() const;
  // The atom readers intern the text (one use for the caller); -1 for N = 0.
  virtual bool ReadAtomString(int32_t& atom);
  virtual bool ReadAtomStringPair(int32_t& first, int32_t& second);
  // Keeps at most size - 1 bytes of the text and terminates it; the body
  // is left after the field in every case.
  virtual bool ReadStringLimited(char* buffer, size_t size);
  virtual bool ReadChar(uint16_t& ch);

  // Text in a framing of the caller's own (paragraph text): the encoded
  // bytes without the string field's two words; code page none: the
  // application's. The default stream keeps 8-bit bytes as they stand.
  virtual void WriteText(const char* text, size_t count, const CCodePage* codePage);
  virtual size_t TextFieldSize(const char* text, size_t count, const CCodePage* codePage) const;
  // Reads storedBytes of such text as 8-bit text of the code page; *lost
  // tells of characters it cannot represent, and WideWorkText then holds
  // the exact 16-bit form. wideMode carries the mixed form's mode across
  // pieces. None when the body is short.
  virtual const char* ReadTextToWorkBuffer(size_t storedBytes, size_t* bytes8, bool* lost, const CCodePage* codePage,
                                           bool& wideMode);
  // The 16-bit form of the last text read with a conversion; empty when
  // the text was plain.
  virtual const uint16_t* WideWorkText(size_t& chars) const;
  // A reader that must load another object in the middle of its own record
  // sets the record aside and takes it up again afterwards. None: nothing
  // to set aside.
  virtual std::unique_ptr<CSuspendedRead> SuspendRead();
  virtual void ResumeRead(std::unique_ptr<CSuspendedRead> state);

  // Fixed-width fields.
  void WriteU8(uint8_t v) { PutU8(WriteBody(), v); }
  void WriteU16(uint16_t v) { PutU16(WriteBody(), v); }
  void WriteU32(uint32_t v) { PutU32(WriteBody(), v); }
  void WriteBytes(const void* data, size_t n);
  bool ReadU8(uint8_t& v) { return ReadBody().ReadU8(v); }
  bool ReadU16(uint16_t& v) { return ReadBody().ReadU16(v); }
  bool ReadU32(uint32_t& v) { return ReadBody().ReadU32(v); }
  bool ReadI16(int16_t& v) { return ReadBody().ReadI16(v); }
  bool ReadI32(int32_t& v) { return ReadBody().ReadI32(v); }
  bool ReadBytes(void* out, size_t n) { return ReadBody().ReadBytes(out, n); }
  bool ReadFailed() { return !ReadBody().Ok(); }

  // References in the stored form of the handles: the sink and source over
  // this stream's bodies, format and stamp tables.
  CRefSink RefSink();
  CRefSource RefSource();
  void WriteRef(const CObjectHandle* handle);
  void WriteRef(const CObjRef& ref);
  void WriteRef(const CPinnedObjRef& ref);
  // The handle the stored reference names (found or made pending in the
  // read manager), without a count; none for the null reference.
  bool ReadRef(CObjectHandle*& out);
  // The same into a pinned word that holds nothing: the stored count of
  // the object named already includes the reference.
  bool ReadRef(CPinnedObjRef& into);
  // Reads past a reference; named tells whether it named an object.
  bool SkipRef(bool& named);
  size_t RefSize(const CObjectHandle* handle);

  // Object ids: full (u32 low, u16 high), compact (through the stamp
  // table), and relative to the previous id of a list.
  void WriteObjectId(const CObjectId& id);
  void WriteCompactObjectId(const CObjectId& id);
  void WriteNullObjectId() { WriteCompactObjectId(CObjectId{}); }
  void WriteRelativeObjectId(const CObjectId& id, const CObjectId& previous);
  bool ReadObjectId(CObjectId& id);
  bool ReadCompactObjectId(CObjectId& id);
  bool ReadRelativeObjectId(CObjectId& id, const CObjectId& previous);

  // Extension blocks: u16 n > 0 and n bytes, any number, then u16 0. Every
  // record part ends with the terminating 0; readers skip what they do not
  // know.
  void WriteEndOfBlocks() { WriteU16(0); }
  virtual bool SkipExtensionBlocks();

 private:
  // What a stream without record calls offers: an empty body that takes
  // nothing and reads nothing.
  std::vector<uint8_t> noBody_;
  std::vector<char> textWork_;
  ByteReader noReader_;
  CStreamRecord noRecord_;
};

// The one shape of every stored class's Write: as a record, the header
// first (a non-zero answer ends the write) and EndRecord's answer last;
// inside another record, the fields alone and 0.
template <typename Fields>
uint16_t WriteRecordPart(CObjectStream& stream, WriteForm form, uint32_t tag, CPersistentObject& object,
                         Fields&& fields, uint32_t sizeHint = 0) {
  if (form == WriteForm::kRecord) {
    if (uint16_t status = stream.BeginRecord(tag, object, sizeHint)) return status;
  }
  fields();
  return form == WriteForm::kRecord ? stream.EndRecord() : kStreamOk;
}

// Format versions before 6 end each part of a linked class with its own
// extension blocks.
constexpr uint16_t kFirstUnblockedFormat = 6;

// The compact id form: one byte k (1 to 255: stamp-table entry k is the low
// part; 0: the u32 low part follows), then the u16 high part.
void WriteCompactObjectId(CRefSink& sink, const CObjectId& id);
bool ReadCompactObjectId(CRefSource& source, CObjectId& id);
size_t CompactObjectIdSize(const CObjectId& id, const CStampTable* stamps);

// Stored sizes of a reference in format 10 and earlier: the class code and
// the full id, or the null code alone.
constexpr size_t kOldReferenceSize = 8;
constexpr size_t kOldNullReferenceSize = 2;

// The class code that format-10 streams store before a referenced id.
uint16_t OldReferenceClassCode(uint16_t classId);

}  // namespace scx

#endif
