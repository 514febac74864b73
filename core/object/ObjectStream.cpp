#include "core/object/ObjectStream.h"

#include <algorithm>
#include <cstring>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectOwner.h"

namespace scx {

namespace {

// A damaged field ends the record: nothing after it is read.
bool FailBody(ByteReader& body) {
  // One byte more than is left, since a skip of exactly the rest could be met and would not count
  // as an overrun.
  body.Skip(body.Remaining() + 1);
  return false;
}

}  // namespace

CObjectStream::~CObjectStream() = default;

CObjectManager* CObjectStream::GetObjectManager() {
  CObjectOwner* owner = GetStreamOwner();
  return owner ? owner->GetObjectManager() : nullptr;
}

// A stream without record calls answers that it carries no records.
uint16_t CObjectStream::BeginRecord(uint32_t, CPersistentObject&, uint32_t) { return kStreamShortRecord; }
uint16_t CObjectStream::BeginRecordInFormat(uint32_t, uint16_t, CPersistentObject&, uint32_t) {
  return kStreamShortRecord;
}
uint16_t CObjectStream::EndRecord(bool) {
  // Bytes written without a record still collect in noBody_ through WriteBody; clearing it here
  // keeps them from piing up over successive records.
  noBody_.clear();
  return kStreamShortRecord;
}
std::vector<uint8_t>& CObjectStream::WriteBody() { return noBody_; }
// Without a table, WriteCompactObjectId stores the low part in full.
CStampTable* CObjectStream::WriteStampTable() { return nullptr; }
void CObjectStream::WriteString(const char*) {}
void CObjectStream::WriteTextField(const char*, size_t) {}
void CObjectStream::WriteAtomString(int32_t) {}
void CObjectStream::WriteAtomStringPair(int32_t, int32_t) {}
void CObjectStream::WriteChar(uint16_t) {}
size_t CObjectStream::StringFieldSize(const char*) { return 4; }
size_t CObjectStream::AtomFieldSize(int32_t) { return 4; }
size_t CObjectStream::AtomStringPairFieldSize(int32_t, int32_t) { return 4; }

const CStreamRecord& CObjectStream::CurrentRecord() const { return noRecord_; }
ByteReader& CObjectStream::ReadBody() { return noReader_; }
const CStampTable* CObjectStream::ReadStampTable() const { return nullptr; }
// Without text fields, a text read fails the body like any short read.
bool CObjectStream::ReadAtomString(int32_t& atom) {
  atom = -1;
  return FailBody(ReadBody());
}
bool CObjectStream::ReadAtomStringPair(int32_t& first, int32_t& second) {
  // Set before the first atom is read, so a failed pair does not leave an old value in second.
  second = -1;
  return ReadAtomString(first);
}
bool CObjectStream::ReadStringLimited(char* buffer, size_t size) {
  if (buffer && size) buffer[0] = 0;
  return FailBody(ReadBody());
}
bool CObjectStream::ReadChar(uint16_t& ch) { return ReadU16(ch); }

CSuspendedRead::~CSuspendedRead() = default;

void CObjectStream::WriteText(const char* text, size_t count, const CCodePage*) { WriteBytes(text, count); }

size_t CObjectStream::TextFieldSize(const char*, size_t count, const CCodePage*) const { return count; }

const char* CObjectStream::ReadTextToWorkBuffer(size_t storedBytes, size_t* bytes8, bool* lost, const CCodePage*,
                                                bool&) {
  if (lost) *lost = false;
  if (bytes8) *bytes8 = 0;
  // The extra byte keeps the vector non-empty, so a field of 0 bytes can still return a non-null
  // pointer, while null means a failed read. The result points into textWork_ and holds until the
  // next call resizes it.
  textWork_.resize(storedBytes + 1);
  if (!ReadBytes(textWork_.data(), storedBytes)) return nullptr;
  if (bytes8) *bytes8 = storedBytes;
  return textWork_.data();
}

const uint16_t* CObjectStream::WideWorkText(size_t& chars) const {
  chars = 0;
  return nullptr;
}

std::unique_ptr<CSuspendedRead> CObjectStream::SuspendRead() { return nullptr; }

void CObjectStream::ResumeRead(std::unique_ptr<CSuspendedRead>) {}

void CObjectStream::WriteBytes(const void* data, size_t n) {
  // Returns before data is looked at, so an empty write may pass null. Otherwise data must not
  // point into the body itself, because vector insert does not allow a range from its own
  // elements.
  if (n == 0) return;
  std::vector<uint8_t>& body = WriteBody();
  const auto* p = static_cast<const uint8_t*>(data);
  body.insert(body.end(), p, p + n);
}

// The calls below build a new sink each time, so they get the body and stamp table current at that
// moment.
CRefSink CObjectStream::RefSink() { return CRefSink{WriteBody(), FormatVersion(), WriteStampTable()}; }

CRefSource CObjectStream::RefSource() {
  return CRefSource{ReadBody(), FormatVersion(), ReadStampTable(), GetObjectManager(), GetStreamOwner()};
}

void CObjectStream::WriteRef(const CObjectHandle* handle) {
  CRefSink sink = RefSink();
  CObjectHandle::WriteRef(handle, sink);
}

void CObjectStream::WriteRef(const CObjRef& ref) { WriteRef(ref.Handle()); }

void CObjectStream::WriteRef(const CPinnedObjRef& ref) { WriteRef(ref.Get()); }

bool CObjectStream::ReadRef(CObjectHandle*& out) {
  CRefSource source = RefSource();
  // FailBody returns false, so the right side runs just on failure: it uses up the body and leaves
  // the result false.
  return CObjectHandle::ReadRef(source, out) || FailBody(ReadBody());
}

bool CObjectStream::ReadRef(CPinnedObjRef& into) {
  CObjectHandle* handle = nullptr;
  bool ok = ReadRef(handle);
  // Runs after a failed read too, so the target is replaced by whatever ReadRef left in handle,
  // which starts as null.
  into.SetStored(handle);
  return ok;
}

bool CObjectStream::SkipRef(bool& named) {
  CRefSource source = RefSource();
  return CObjectHandle::SkipRef(source, named) || FailBody(ReadBody());
}

size_t CObjectStream::RefSize(const CObjectHandle* handle) {
  return CObjectHandle::RefStreamSize(handle, FormatVersion(), WriteStampTable());
}

void CObjectStream::WriteObjectId(const CObjectId& id) {
  WriteU32(id.low);
  WriteU16(id.high);
}

void CObjectStream::WriteCompactObjectId(const CObjectId& id) {
  CRefSink sink = RefSink();
  scx::WriteCompactObjectId(sink, id);
}

void CObjectStream::WriteRelativeObjectId(const CObjectId& id, const CObjectId& previous) {
  // The short form needs the same low part and a high part 1 to 255 above the previous one, stored
  // less one as 0 to 254; 255 is left to mark a full id. After high 10, 11 is stored as 0 and 265
  // as 254, while 266, or 10 again, takes the full form of 7 bytes.
  if (id.low == previous.low && id.high > previous.high && id.high - previous.high <= 255) {
    WriteU8(static_cast<uint8_t>(id.high - previous.high - 1));
    return;
  }
  WriteU8(255);
  WriteObjectId(id);
}

bool CObjectStream::ReadObjectId(CObjectId& id) {
  // Read into a local first, so id keeps its old value when either part is cut short.
  CObjectId read;
  if (!ReadU32(read.low) || !ReadU16(read.high)) return false;
  id = read;
  return true;
}

bool CObjectStream::ReadCompactObjectId(CObjectId& id) {
  CRefSource source = RefSource();
  return scx::ReadCompactObjectId(source, id) || FailBody(ReadBody());
}

// The caller must pass the same previous id as the writer did, since the short form stores just
// the distance from it. The byte 0 after high 10 gives 11. Id and previous may be the same object,
// as each part of previous is read before it is overwritten.
bool CObjectStream::ReadRelativeObjectId(CObjectId& id, const CObjectId& previous) {
  uint8_t d = 0;
  if (!ReadU8(d)) return false;
  if (d == 255) return ReadObjectId(id);
  id.low = previous.low;
  id.high = static_cast<uint16_t>(previous.high + d + 1);
  return true;
}

// Each block is a u16 length and that many bytes, and a length of 0 ends the list. Lengths 3 and 0
// thus consume 2 + 3 + 2 = 7 bytes. A body that ends before the zero gives false.
bool CObjectStream::SkipExtensionBlocks() {
  ByteReader& body = ReadBody();
  uint16_t n = 0;
  while (body.ReadU16(n)) {
    if (n == 0) return true;
    if (!body.Skip(n)) return false;
  }
  return false;
}

uint8_t CStampTable::Find(uint32_t low) const {
  auto it = std::find(stamps_.begin(), stamps_.end(), low);
  // Numbers count from 1 because 0 means not found. They must fit a byte, so kMaxEntries may not
  // exceed 255.
  return it == stamps_.end() ? 0 : static_cast<uint8_t>(it - stamps_.begin() + 1);
}

uint8_t CStampTable::FindOrAdd(uint32_t low) {
  // Searched before the limit is checked, so a full table still answers for stamps it knows. A new
  // stamp then gets 0, which tells the writer to store it in full.
  if (uint8_t k = Find(low)) return k;
  if (stamps_.size() >= kMaxEntries) return 0;
  stamps_.push_back(low);
  return static_cast<uint8_t>(stamps_.size());
}

bool CStampTable::Get(uint8_t k, uint32_t& low) const {
  if (k == 0 || k > stamps_.size()) return false;
  low = stamps_[k - 1];
  return true;
}

void WriteCompactObjectId(CRefSink& sink, const CObjectId& id) {
  // A null id takes no table entry. For others this may add one, so writing an id changes how
  // later ids are stored. A first stamp gets 1 and the id takes 3 bytes; with 0 it takes 1 + 4 + 2
  // = 7.
  uint8_t k = id.IsNull() || !sink.stamps ? 0 : sink.stamps->FindOrAdd(id.low);
  PutU8(sink.bytes, k);
  if (k == 0) PutU32(sink.bytes, id.low);
  PutU16(sink.bytes, id.high);
}

bool ReadCompactObjectId(CRefSource& source, CObjectId& id) {
  uint8_t k = 0;
  if (!source.reader.ReadU8(k)) return false;
  CObjectId read;
  if (k == 0) {
    if (!source.reader.ReadU32(read.low)) return false;
  } else if (!source.stamps || !source.stamps->Get(k, read.low)) {
    // A table entry that the stream never defined.
    return false;
  }
  if (!source.reader.ReadU16(read.high)) return false;
  id = read;
  return true;
}

size_t CompactObjectIdSize(const CObjectId& id, const CStampTable* stamps) {
  // Mirrors the choice in WriteCompactObjectId but uses Find, which adds nothing. The size
  // therefore holds for the next id written with the table as it stands now.
  bool inTable = !id.IsNull() && stamps && (stamps->Find(id.low) || stamps->Size() < CStampTable::kMaxEntries);
  return inTable ? 3 : 7;
}

uint16_t OldReferenceClassCode(uint16_t classId) {
  // These cases must come before the range tests: 40 would otherwise pass as itself through the
  // test for 204 and below. Codes are shared, so the class id cannot be got back: 40 and 205, the
  // two single-reference holders, both give 170. Of the rest, 211 gives 144, 204 stays 204 and 215
  // gives 185.
  switch (classId) {
    case 40:
    case 205:
      return 170;
    case 206:
      return 31;
    case 207:
      return 18;
    case 208:
      return 28;
    case 209:
      return 17;
    case 217:
      return 141;
    default:
      break;
  }
  if (classId >= 210 && classId <= 214) return 144;
  if (classId <= 204) return classId;
  return 185;  // 215, 216 and everything above 217
}

}  // namespace scx
