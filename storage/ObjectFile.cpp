#include "storage/ObjectFile.h"

#include <algorithm>
#include <cstring>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectOwner.h"
#include "core/object/PersistentObject.h"
#include "core/object/VersionHistory.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentStorageCache.h"
#include "storage/ProtectionCheck.h"
#include "storage/RootStorage.h"
#include "storage/Storage.h"
#include "storage/StorageEvents.h"
#include "storage/StoredDocument.h"
#include "storage/Stream.h"

namespace scx {

namespace {

constexpr size_t kOldHeaderSize = 26;
constexpr size_t kFirstHeaderSize = 30;
// Reads fill a window of the stream: small for a jump (a record read by id
// is mostly smaller), large when reading goes on where the window ended.
constexpr size_t kJumpWindow = 512;
constexpr size_t kReadWindow = 64 * 1024;
constexpr size_t kWriteBufferLimit = 1024 * 1024;
constexpr uint64_t kPositionLimit = 0xFFFFFFFFull;
// Formats up to this one carry the extra word in every old header.
constexpr uint16_t kLastLongHeaderFormat = 5;
// Flag bits of the compact header.
constexpr uint8_t kCompactNextPosition = 0x40;
constexpr uint8_t kCompactPacked = 0x80;
constexpr uint32_t kDefaultVersionStamp = 2;
// Highest reader version and format this reader serves; writer 0x0701 needs
// revision 185 for format 11.
constexpr uint16_t kFirstGoodRevision = 185;

// Width code of a value: 1 one byte, 2 two, 3 four.
uint8_t WidthCode(uint32_t value) { return value <= 0xFF ? 1 : value <= 0xFFFF ? 2 : 3; }
size_t WidthOfCode(uint8_t code, size_t whenZero) { return code == 0 ? whenZero : code == 1 ? 1 : code == 2 ? 2 : 4; }

void PutWidth(std::vector<uint8_t>& out, uint32_t value, uint8_t code) {
  if (code == 1) {
    PutU8(out, static_cast<uint8_t>(value));
  } else if (code == 2) {
    PutU16(out, static_cast<uint16_t>(value));
  } else {
    PutU32(out, value);
  }
}

bool ReadWidth(ByteReader& reader, size_t width, uint32_t& value) {
  if (width == 1) {
    uint8_t v = 0;
    if (!reader.ReadU8(v)) return false;
    value = v;
    return true;
  }
  if (width == 2) {
    uint16_t v = 0;
    if (!reader.ReadU16(v)) return false;
    value = v;
    return true;
  }
  return reader.ReadU32(value);
}

uint16_t Format10OrCurrent(bool current) { return current ? kCurrentFormat : CObjectFile::kOldFormat; }

}  // namespace

CObjectFile::CObjectFile(CStream* stream, bool ownsStream, bool currentFormat)
    : CDocumentTranslator(stream, false),
      stream_(stream),
      ownsStream_(ownsStream),
      format_(Format10OrCurrent(currentFormat)),
      mode_(currentFormat ? uint32_t{kWriteCurrentFormat} : 0u),
      objectReader_(ReadObjectFromRecord),
      writeIndex_(*this, format_),
      readIndex_(*this, format_) {}

CObjectFile::CObjectFile(CStream* file, bool ownsFile, CContainerStorage* storage, uint32_t openFlags,
                         ContainerMode mode, bool currentFormat)
    : CObjectFile(mode == ContainerMode::kStream ? file : nullptr, mode == ContainerMode::kStream && ownsFile,
                  currentFormat) {
  containerMode_ = mode;
  openFlags_ = openFlags;
  if (mode == ContainerMode::kContainer) SetFile(file, ownsFile);
  UseStorage(storage);
}

CObjectFile::~CObjectFile() {
  // Documents a damaged tree does not reach still name this stream.
  ForgetUsers(this);
  if (stream_ && stream_->IsOpen()) CloseStream();
  if (ownsStream_) delete stream_;
  stream_ = nullptr;
  ownsStream_ = false;
  objectStream_.reset();
  // A document read into the object file's own manager goes with the manager.
  if (ownManager_) {
    document_.Clear();
  } else {
    document_.Release();
  }
  // The storage goes before the file under it.
  if (cached_) cached_->Close(StorageClose::kAbort);
  cached_.reset();
}

void CObjectFile::ReplaceStream(CStream* stream, bool owns) {
  FlushWrites();
  window_.clear();
  sizeKnown_ = false;
  stream_ = stream;
  ownsStream_ = owns;
}

CStream* CObjectFile::TakeStream() {
  FlushWrites();
  window_.clear();
  sizeKnown_ = false;
  CStream* taken = stream_;
  stream_ = nullptr;
  ownsStream_ = false;
  return taken;
}

FileStatus CObjectFile::CloseStream() {
  FileStatus flushed = FlushWrites();
  window_.clear();
  sizeKnown_ = false;
  FileStatus closed = stream_ ? stream_->Close() : FileStatus::kDone;
  return IsDone(flushed) ? closed : flushed;
}

CCodePage* CObjectFile::AppCodePage() const { return GetDefaultCodePageObject(); }

// ---- stream access ----

uint64_t CObjectFile::StreamSize() {
  uint64_t end = 0;
  return IsDone(StreamEnd(end)) ? end : 0;
}

FileStatus CObjectFile::StreamEnd(uint64_t& end) {
  if (!stream_) return FileStatus::kNotOpen;
  if (!sizeKnown_) {
    uint32_t size = 0;
    FileStatus status = stream_->GetSize(&size);
    if (!IsDone(status)) return status;
    streamSize_ = size;
    sizeKnown_ = true;
  }
  end = std::max<uint64_t>(streamSize_, writeBufferAt_ + writeBuffer_.size());
  return FileStatus::kDone;
}

FileStatus CObjectFile::FlushWrites() {
  if (writeBuffer_.empty()) return FileStatus::kDone;
  std::vector<uint8_t> pending;
  pending.swap(writeBuffer_);
  FileStatus status = stream_->Seek(static_cast<int64_t>(writeBufferAt_), SeekOrigin::kStart);
  if (IsDone(status)) status = stream_->Write(pending.data(), static_cast<uint32_t>(pending.size()));
  if (IsDone(status)) streamSize_ = std::max<uint64_t>(streamSize_, writeBufferAt_ + pending.size());
  pending.clear();
  writeBuffer_.swap(pending);
  return status;
}

FileStatus CObjectFile::StreamWriteAt(uint64_t position, const void* data, size_t length) {
  if (!stream_) return FileStatus::kNotOpen;
  // Record positions are 32-bit: a stream may not grow past them.
  if (position + length > kPositionLimit) return FileStatus::kWriteFailed;
  window_.clear();
  uint64_t end = 0;
  FileStatus status = StreamEnd(end);
  if (!IsDone(status)) return status;
  const auto* bytes = static_cast<const uint8_t*>(data);
  if (!writeBuffer_.empty() && position == writeBufferAt_ + writeBuffer_.size()) {
    writeBuffer_.insert(writeBuffer_.end(), bytes, bytes + length);
    return writeBuffer_.size() >= kWriteBufferLimit ? FlushWrites() : FileStatus::kDone;
  }
  status = FlushWrites();
  if (!IsDone(status)) return status;
  if (length < kWriteBufferLimit && position == end) {
    writeBufferAt_ = position;
    writeBuffer_.assign(bytes, bytes + length);
    return FileStatus::kDone;
  }
  status = stream_->Seek(static_cast<int64_t>(position), SeekOrigin::kStart);
  if (IsDone(status)) status = stream_->Write(data, static_cast<uint32_t>(length));
  if (IsDone(status)) streamSize_ = std::max<uint64_t>(streamSize_, position + length);
  return status;
}

FileStatus CObjectFile::StreamReadAt(uint64_t position, void* out, size_t length) {
  if (!stream_) return FileStatus::kNotOpen;
  FileStatus status = FlushWrites();
  if (!IsDone(status)) return status;
  auto* bytes = static_cast<uint8_t*>(out);
  if (position >= windowAt_ && position + length <= windowAt_ + window_.size()) {
    if (length) std::memcpy(bytes, window_.data() + (position - windowAt_), length);
    return FileStatus::kDone;
  }
  if (position + length > kPositionLimit + 1) return FileStatus::kFailed;
  status = stream_->Seek(static_cast<int64_t>(position), SeekOrigin::kStart);
  if (!IsDone(status)) return status;
  if (length >= kReadWindow) {
    size_t done = 0;
    while (done < length) {
      uint32_t got = 0;
      status = stream_->Read(bytes + done, static_cast<uint32_t>(length - done), &got);
      if (!IsDone(status)) return status;
      if (got == 0) return FileStatus::kFailed;
      done += got;
    }
    return FileStatus::kDone;
  }
  const size_t want = position == windowAt_ + window_.size() ? kReadWindow : kJumpWindow;
  window_.resize(std::max(want, length));
  uint32_t got = 0;
  status = stream_->Read(window_.data(), static_cast<uint32_t>(window_.size()), &got);
  if (!IsDone(status)) {
    window_.clear();
    return status;
  }
  window_.resize(got);
  windowAt_ = position;
  if (got < length) return FileStatus::kFailed;
  if (length) std::memcpy(bytes, window_.data(), length);
  return FileStatus::kDone;
}

// ---- writing records ----

uint16_t CObjectFile::BeginRecord(uint32_t tag, CPersistentObject& object, uint32_t sizeHint) {
  return BeginRecordInFormat(tag, object.GetClassId(), object, sizeHint);
}

uint16_t CObjectFile::BeginRecordInFormat(uint32_t tag, uint16_t classCode, CPersistentObject& object,
                                          uint32_t sizeHint) {
  CRecordHeader header;
  header.type = format_ >= kFirstCompactFormat ? classCode : tag;
  CObjectHandle* handle = object.Handle();
  if (handle) header.id = handle->Id();
  header.version = object.Entry() ? object.Entry()->versionNumber : 0;
  header.storedCount = static_cast<uint32_t>(object.StoredCount());
  return static_cast<uint16_t>(BeginRecordAt(header, sizeHint));
}

FileStatus CObjectFile::BeginRecordAt(CRecordHeader header, uint32_t sizeHint) {
  uint64_t end = 0;
  FileStatus status = StreamEnd(end);
  if (!IsDone(status)) return status;
  if (end >= kPositionLimit) return FileStatus::kWriteFailed;
  uint32_t position = static_cast<uint32_t>(end);
  header.nextPosition = kNoPosition;
  if (!header.id.IsNull()) {
    CObjectIndex::Replaced earlier = writeIndex_.Insert(header.id, position, header.version, status);
    if (!IsDone(status)) return status;
    header.nextPosition = earlier.position;
    if (format_ < kFirstCompactFormat) {
      // The insertion may have reserved an index page at the end.
      status = StreamEnd(end);
      if (!IsDone(status)) return status;
      if (end != position) {
        if (end >= kPositionLimit) return FileStatus::kWriteFailed;
        position = static_cast<uint32_t>(end);
        writeIndex_.SetPosition(header.id, position);
      }
    }
  }
  return BeginRecordInPlace(header, position, sizeHint);
}

FileStatus CObjectFile::BeginRecordInPlace(const CRecordHeader& header, uint32_t position, uint32_t sizeHint) {
  pending_ = header;
  pendingCompact_ = format_ >= kFirstCompactFormat && position != 0;
  recordPosition_ = position;
  announced_ = sizeHint;
  body_.clear();
  directWritten_ = 0;
  direct_ = false;
  writeFailed_ = false;
  mode_ &= ~(kCompactHeaderPending | kHeaderWritten);
  if (pendingCompact_) mode_ |= kCompactHeaderPending;
  return FileStatus::kDone;
}

void CObjectFile::PutPendingHeader(std::vector<uint8_t>& out, uint32_t length, bool packed) {
  if (!pendingCompact_) {
    PutU32(out, pending_.type);
    PutU32(out, pending_.id.low);
    PutU16(out, pending_.id.high);
    PutU32(out, pending_.version);
    PutU32(out, pending_.storedCount);
    PutU32(out, pending_.nextPosition);
    if (recordPosition_ == 0) PutU32(out, pending_.extra);
    PutU32(out, length);
    return;
  }
  uint8_t versionCode = pending_.version == kDefaultVersionStamp ? 0 : WidthCode(pending_.version);
  uint8_t countCode = WidthCode(pending_.storedCount);
  uint8_t lengthCode = WidthCode(length);
  uint8_t flags = static_cast<uint8_t>(versionCode | (countCode << 2) | (lengthCode << 4));
  if (pending_.nextPosition != kNoPosition) flags |= kCompactNextPosition;
  if (packed) flags |= kCompactPacked;
  PutU16(out, static_cast<uint16_t>(pending_.type));
  PutU8(out, flags);
  // Record headers name their object through the write index's stamp table.
  uint8_t k = pending_.id.IsNull() ? 0 : writeIndex_.Stamps().FindOrAdd(pending_.id.low);
  PutU8(out, k);
  if (k == 0) PutU32(out, pending_.id.low);
  PutU16(out, pending_.id.high);
  if (versionCode) PutWidth(out, pending_.version, versionCode);
  PutWidth(out, pending_.storedCount, countCode);
  if (pending_.nextPosition != kNoPosition) PutU32(out, pending_.nextPosition);
  PutWidth(out, length, lengthCode);
}

FileStatus CObjectFile::FlushRecordHeader() {
  if (mode_ & kHeaderWritten) return FileStatus::kDone;
  std::vector<uint8_t> header;
  PutPendingHeader(header, announced_, false);
  FileStatus status = StreamWriteAt(recordPosition_, header.data(), header.size());
  if (IsDone(status)) {
    mode_ |= kHeaderWritten;
    directWritten_ = header.size();
  }
  return status;
}

void CObjectFile::AnnounceRecordSize(uint32_t size) {
  if (!direct_ && !(mode_ & kHeaderWritten)) announced_ = size;
}

void CObjectFile::WriteBytesDirect(const void* data, size_t length) {
  if (writeFailed_) return;
  if (announced_ <= kBodyLimit) {
    WriteBytes(data, length);
    return;
  }
  // A large record: its header (carrying the announced size) and the bytes so
  // far go out unpacked, then the data straight to the stream.
  if (!direct_) {
    if (!IsDone(FlushRecordHeader())) {
      writeFailed_ = true;
      return;
    }
    direct_ = true;
  }
  uint64_t written = directWritten_;
  if (!body_.empty()) {
    if (!IsDone(StreamWriteAt(recordPosition_ + written, body_.data(), body_.size()))) {
      writeFailed_ = true;
      return;
    }
    written += body_.size();
    body_.clear();
  }
  if (!IsDone(StreamWriteAt(recordPosition_ + written, data, length))) {
    writeFailed_ = true;
    return;
  }
  directWritten_ = written + length;
}

uint16_t CObjectFile::EndRecord(bool mayPack) {
  auto fail = [this] {
    body_.clear();
    return static_cast<uint16_t>(FileStatus::kFailed);
  };
  if (writeFailed_) return fail();
  if (direct_) {
    // What was sent straight and what is left in the buffer must make up
    // the announced size, or the length would lie about the next record.
    std::vector<uint8_t> header;
    PutPendingHeader(header, announced_, false);
    uint64_t bodyBytes = directWritten_ - header.size() + body_.size();
    if (bodyBytes != announced_) return fail();
    FileStatus status = StreamWriteAt(recordPosition_ + directWritten_, body_.data(), body_.size());
    body_.clear();
    return static_cast<uint16_t>(status);
  }
  // A body above the limit must be announced and written directly.
  if (body_.size() > kBodyLimit) return fail();
  uint32_t length = static_cast<uint32_t>(body_.size());
  if (!pendingCompact_ && announced_ > length) {
    // The old header's length is the larger of the two; the body then
    // carries zeros up to it, so that the length still tells where the
    // next record begins.
    body_.resize(announced_, 0);
    length = announced_;
  }
  bool packed = mayPack && pendingCompact_ && PackZeroRuns(body_, packed_);
  std::span<const uint8_t> bodyOut = packed ? std::span<const uint8_t>(packed_) : std::span<const uint8_t>(body_);
  // One buffer for every record of the write, so a record costs no allocation.
  std::vector<uint8_t>& out = recordOut_;
  out.clear();
  PutPendingHeader(out, packed ? static_cast<uint32_t>(packed_.size()) : length, packed);
  out.insert(out.end(), bodyOut.begin(), bodyOut.end());
  FileStatus status = StreamWriteAt(recordPosition_, out.data(), out.size());
  if (out.capacity() > kWriteBufferLimit) std::vector<uint8_t>().swap(out);
  body_.clear();
  mode_ |= kHeaderWritten;
  return static_cast<uint16_t>(status);
}

bool CObjectFile::PackZeroRuns(std::span<const uint8_t> body, std::vector<uint8_t>& out) {
  const size_t n = body.size();
  // A step adds at most a code byte and 64 literals, and the packing gives
  // up once it has reached the body's size.
  out.resize(n + 65);
  const uint8_t* in = body.data();
  uint8_t* o = out.data();
  size_t used = 0;
  size_t i = 0;
  // Bytes up to the next zero, at most `most`; `from` is inside the body.
  auto literalRun = [&](size_t from, size_t most) {
    const size_t limit = std::min(n - from, most);
    if (limit <= 8) {
      size_t run = 0;
      while (run < limit && in[from + run] != 0) ++run;
      return run;
    }
    const void* zero = std::memchr(in + from, 0, limit);
    return zero ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - (in + from)) : limit;
  };
  // A short run goes as one fixed-size copy where the body has the bytes:
  // what spills past it lies in the slack or is written over by the next step.
  auto copy = [&](size_t from, size_t count) {
    if (count <= 8 && n - from >= 8)
      std::memcpy(o + used, in + from, 8);
    else
      std::memcpy(o + used, in + from, count);
    used += count;
  };
  while (i < n) {
    if (used >= n) {
      out.clear();
      return false;
    }
    if (in[i] != 0) {
      size_t run = literalRun(i, 64);
      o[used++] = static_cast<uint8_t>(0xC0 | (run - 1));
      copy(i, run);
      i += run;
    } else if (i + 1 < n && in[i + 1] != 0) {
      size_t run = literalRun(i + 1, 64);
      o[used++] = static_cast<uint8_t>((run <= 8 ? 0x40 : 0x80) | (run - 1));
      copy(i + 1, run);
      i += 1 + run;
    } else {
      size_t zeros = 0;
      while (i + zeros < n && zeros < 64 && in[i + zeros] == 0) ++zeros;
      if (zeros > 8 || i + zeros == n) {
        o[used++] = static_cast<uint8_t>(zeros - 1);
        i += zeros;
      } else {
        size_t run = literalRun(i + zeros, 8);
        o[used++] = static_cast<uint8_t>(0x40 | ((zeros - 1) << 3) | (run - 1));
        copy(i + zeros, run);
        i += zeros + run;
      }
    }
  }
  out.resize(used);
  return used < n;
}

bool CObjectFile::UnpackZeroRuns(std::span<const uint8_t> packed, std::vector<uint8_t>& out) {
  // Each control byte gives a run of zeros, then literals that follow it.
  auto decode = [](uint8_t c, size_t& zeros, size_t& literals) {
    zeros = 0;
    literals = 0;
    if (c <= 0x3F) {
      zeros = c + 1u;
    } else if (c <= 0x7F) {
      zeros = ((c >> 3) & 7u) + 1;
      literals = (c & 7u) + 1;
    } else if (c <= 0xBF) {
      zeros = 1;
      literals = (c & 0x3Fu) + 1;
    } else {
      literals = (c & 0x3Fu) + 1;
    }
  };
  // The first pass checks the runs and sizes the body once, zeros and all,
  // so that the second only copies the literals into place.
  size_t total = 0;
  size_t zeros = 0;
  size_t literals = 0;
  for (size_t i = 0; i < packed.size();) {
    decode(packed[i++], zeros, literals);
    if (literals > packed.size() - i) return false;
    total += zeros + literals;
    if (total > kBodyLimit) return false;
    i += literals;
  }
  out.assign(total, 0);
  uint8_t* to = out.data();
  for (size_t i = 0; i < packed.size();) {
    decode(packed[i++], zeros, literals);
    to += zeros;
    if (literals) std::memcpy(to, packed.data() + i, literals);
    to += literals;
    i += literals;
  }
  return true;
}

// ---- field encodings (writing) ----

namespace {

// The mixed 8/16-bit form: characters with a zero high byte as one byte,
// others as u16, a zero byte entering 16-bit mode and a u16 0 leaving it.
void EncodeMixed(const uint16_t* chars, size_t count, std::vector<uint8_t>& out) {
  bool wide = false;
  for (size_t i = 0; i < count; ++i) {
    uint16_t c = chars[i] == 0 ? 0xFFFF : chars[i];
    if ((c >> 8) == 0) {
      if (wide) PutU16(out, 0);
      wide = false;
      PutU8(out, static_cast<uint8_t>(c));
    } else {
      if (!wide) PutU8(out, 0);
      wide = true;
      PutU16(out, c);
    }
  }
}

// The text in the code page as stored bytes: its own bytes when it has none
// of 128 or more, else the mixed form of its 16-bit characters.
bool EncodeTextIn(const CCodePage* page, const char* text, size_t length, std::vector<uint8_t>& out, uint16_t& chars) {
  out.clear();
  chars = 0;
  if (!text || length == 0) return true;
  if (length > CObjectFile::kBodyLimit || !page) return false;
  uint16_t n = static_cast<uint16_t>(length);
  chars = page->CharCount(text, n);
  if (!page->HasHighBytes(text, n)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    out.assign(bytes, bytes + length);
    return true;
  }
  std::vector<uint16_t> wide;
  if (page->IsUnicode()) {
    wide.resize(length / 2);
    std::memcpy(wide.data(), text, wide.size() * 2);
  } else {
    wide.assign(length + 1, 0);
    if (!page->ToUnicode(wide.data(), wide.size(), text, n, 0)) return false;
    wide.resize(chars);
  }
  EncodeMixed(wide.data(), wide.size(), out);
  return true;
}

}  // namespace

void CObjectFile::WriteTextField(const char* text, size_t length) {
  std::vector<uint8_t> encoded;
  uint16_t chars = 0;
  if (!EncodeTextIn(AppCodePage(), text, length, encoded, chars) || encoded.size() + 2 > 0xFFFF) {
    writeFailed_ = true;
    return;
  }
  if (chars == 0) encoded.clear();
  PutU16(body_, static_cast<uint16_t>(encoded.size() + 2));
  PutU16(body_, chars);
  body_.insert(body_.end(), encoded.begin(), encoded.end());
}

void CObjectFile::WriteString(const char* text) { WriteTextField(text, text ? std::strlen(text) : 0); }

void CObjectFile::WriteText(const char* text, size_t count, const CCodePage* codePage) {
  const CCodePage* page = codePage ? codePage : AppCodePage();
  // Text that needs no 16-bit form goes as it stands, without a copy.
  if (text && count != 0 && count <= kBodyLimit && page && !page->HasHighBytes(text, static_cast<uint16_t>(count))) {
    WriteBytes(text, count);
    return;
  }
  std::vector<uint8_t> encoded;
  uint16_t chars = 0;
  if (!EncodeTextIn(page, text, count, encoded, chars)) {
    writeFailed_ = true;
    return;
  }
  WriteBytes(encoded.data(), encoded.size());
}

size_t CObjectFile::TextFieldSize(const char* text, size_t count, const CCodePage* codePage) const {
  std::vector<uint8_t> encoded;
  uint16_t chars = 0;
  if (!EncodeTextIn(codePage ? codePage : AppCodePage(), text, count, encoded, chars)) return 0;
  return encoded.size();
}

size_t CObjectFile::StringFieldSize(const char* text) {
  size_t length = text ? std::strlen(text) : 0;
  return 4 + (length ? TextFieldSize(text, length, nullptr) : 0);
}

void CObjectFile::WriteAtomString(int32_t atom) {
  if (atom == kNoAtom) {
    WriteTextField(nullptr, 0);
    return;
  }
  uint16_t stored = GetAtomLength(atom);
  WriteTextField(GetAtomText(atom), stored ? stored - 1u : 0u);
}

size_t CObjectFile::AtomFieldSize(int32_t atom) {
  if (atom == kNoAtom) return 4;
  uint16_t stored = GetAtomLength(atom);
  return 4 + (stored > 1 ? TextFieldSize(GetAtomText(atom), stored - 1u, nullptr) : 0);
}

namespace {
// The 16-bit units of a wide atom, without its 16-bit terminator.
std::vector<uint16_t> WideAtomChars(int32_t wideAtom) {
  std::vector<uint16_t> chars;
  uint16_t stored = GetAtomLength(wideAtom);
  const char* text = GetAtomText(wideAtom);
  size_t units = stored / 2;
  chars.resize(units);
  if (units) std::memcpy(chars.data(), text, units * 2);
  while (!chars.empty() && chars.back() == 0) chars.pop_back();
  return chars;
}
}  // namespace

void CObjectFile::WriteAtomStringPair(int32_t atom, int32_t wideAtom) {
  if (wideAtom == kNoAtom || atom == kNoAtom) {
    WriteAtomString(atom);
    return;
  }
  // The exact 16-bit form, always in the mixed form.
  std::vector<uint16_t> chars = WideAtomChars(wideAtom);
  std::vector<uint8_t> encoded;
  EncodeMixed(chars.data(), chars.size(), encoded);
  if (chars.empty()) encoded.clear();
  if (encoded.size() + 2 > 0xFFFF) {
    writeFailed_ = true;
    return;
  }
  PutU16(body_, static_cast<uint16_t>(encoded.size() + 2));
  PutU16(body_, static_cast<uint16_t>(chars.size()));
  body_.insert(body_.end(), encoded.begin(), encoded.end());
}

size_t CObjectFile::AtomStringPairFieldSize(int32_t atom, int32_t wideAtom) {
  if (wideAtom == kNoAtom || atom == kNoAtom) return AtomFieldSize(atom);
  std::vector<uint16_t> chars = WideAtomChars(wideAtom);
  std::vector<uint8_t> encoded;
  EncodeMixed(chars.data(), chars.size(), encoded);
  return 4 + encoded.size();
}

void CObjectFile::WriteChar(uint16_t character) {
  CCodePage* page = AppCodePage();
  WriteU16(page ? page->CharToUnicode(character) : character);
}

void CObjectFile::WriteCompactObjectIdOf(const CObjectHandle* handle) {
  WriteCompactObjectId(handle ? handle->Id() : CObjectId{});
}

CStampTable* CObjectFile::WriteStampTable() { return format_ >= kFirstCompactFormat ? &writeIndex_.Stamps() : nullptr; }

size_t CObjectFile::CompactObjectIdSize(const CObjectId& id) const {
  return scx::CompactObjectIdSize(id, &writeIndex_.Stamps());
}

size_t CObjectFile::CompactHeaderSize(uint8_t flags, uint8_t firstIdByte) {
  size_t size = (firstIdByte == 0 ? 4 : 0) + 2;
  size += WidthOfCode(flags & 3, 0);
  size += WidthOfCode((flags >> 2) & 3, 4);
  if (flags & kCompactNextPosition) size += 4;
  size += WidthOfCode((flags >> 4) & 3, 4);
  return size;
}

// ---- reading records ----

FileStatus CObjectFile::ReadRecordHeaderAt(uint64_t position, CRecordHeader& header, uint64_t& bodyAt) {
  header = CRecordHeader{};
  bool first = position == 0;
  if (first || format_ < kFirstCompactFormat) {
    size_t size = first || format_ <= kLastLongHeaderFormat ? kFirstHeaderSize : kOldHeaderSize;
    uint8_t bytes[kFirstHeaderSize];
    FileStatus status = StreamReadAt(position, bytes, size);
    if (!IsDone(status)) return status;
    ByteReader r(std::span<const uint8_t>(bytes, size));
    r.ReadU32(header.type);
    r.ReadU32(header.id.low);
    r.ReadU16(header.id.high);
    r.ReadU32(header.version);
    r.ReadU32(header.storedCount);
    r.ReadU32(header.nextPosition);
    if (size == kFirstHeaderSize) r.ReadU32(header.extra);
    r.ReadU32(header.length);
    bodyAt = position + size;
    return FileStatus::kDone;
  }
  uint8_t head[4];
  FileStatus status = StreamReadAt(position, head, 4);
  if (!IsDone(status)) return status;
  uint8_t flags = head[2];
  uint8_t k = head[3];
  size_t rest = CompactHeaderSize(flags, k);
  uint8_t bytes[32];
  status = StreamReadAt(position + 4, bytes, rest);
  if (!IsDone(status)) return status;
  ByteReader r(std::span<const uint8_t>(bytes, rest));
  header.type = DecodeU16(head);
  if (k == 0) {
    r.ReadU32(header.id.low);
  } else if (!readIndex_.Stamps().Get(k, header.id.low)) {
    // A stamp-table entry the stream never defined.
    return FileStatus::kFailed;
  }
  r.ReadU16(header.id.high);
  header.version = kDefaultVersionStamp;
  if (flags & 3) ReadWidth(r, WidthOfCode(flags & 3, 0), header.version);
  ReadWidth(r, WidthOfCode((flags >> 2) & 3, 4), header.storedCount);
  if (flags & kCompactNextPosition) r.ReadU32(header.nextPosition);
  ReadWidth(r, WidthOfCode((flags >> 4) & 3, 4), header.length);
  header.packed = (flags & kCompactPacked) != 0;
  bodyAt = position + 4 + rest;
  return r.Ok() ? FileStatus::kDone : FileStatus::kFailed;
}

FileStatus CObjectFile::ReadRecordBody(uint64_t bodyAt) {
  CRecordHeader& header = read_.header;
  uint64_t end = 0;
  FileStatus status = StreamEnd(end);
  if (!IsDone(status)) return status;
  // A body that would end past the stream is damaged.
  if (bodyAt > end || header.length > end - bodyAt) return FileStatus::kFailed;
  read_.streamRest = 0;
  if (header.packed) {
    if (header.length > kBodyLimit) return FileStatus::kFailed;
    packed_.resize(header.length);
    status = StreamReadAt(bodyAt, packed_.data(), packed_.size());
    if (!IsDone(status)) return status;
    if (!UnpackZeroRuns(packed_, read_.body)) return FileStatus::kFailed;
    header.length = static_cast<uint32_t>(read_.body.size());
  } else {
    // Above the limit the buffer takes the first bytes; direct reads take the rest.
    size_t take = std::min<uint64_t>(header.length, kBodyLimit);
    read_.body.resize(take);
    status = StreamReadAt(bodyAt, read_.body.data(), take);
    if (!IsDone(status)) return status;
    read_.streamRest = header.length - take;
    read_.streamRestAt = bodyAt + take;
  }
  read_.cursor = ByteReader(std::span<const uint8_t>(read_.body));
  return FileStatus::kDone;
}

FileStatus CObjectFile::ReadRecordAt(uint32_t position) {
  uint64_t bodyAt = 0;
  read_.position = position;
  read_.body.clear();
  read_.cursor = ByteReader();
  read_.streamRest = 0;
  FileStatus status = ReadRecordHeaderAt(position, read_.header, bodyAt);
  if (IsDone(status)) status = ReadRecordBody(bodyAt);
  const CRecordHeader& h = read_.header;
  read_.record = CStreamRecord{h.type, h.id, h.version, h.storedCount, h.nextPosition, h.length};
  if (!IsDone(status)) {
    read_.body.clear();
    read_.cursor = ByteReader();
    // A failed read leaves no readable record.
    read_.cursor.Skip(1);
  }
  return status;
}

FileStatus CObjectFile::ReadNextRecord() {
  // The record after the one read last: its header and stored body follow it.
  uint64_t next = 0;
  if (read_.position != kNoPosition) {
    CRecordHeader header;
    uint64_t bodyAt = 0;
    FileStatus status = ReadRecordHeaderAt(read_.position, header, bodyAt);
    if (!IsDone(status)) return status;
    next = bodyAt + header.length;
    if (next > kPositionLimit) return FileStatus::kFailed;
  }
  return ReadRecordAt(static_cast<uint32_t>(next));
}

FileStatus CObjectFile::SeekObject(const CObjectId& id) {
  uint32_t position = readIndex_.Find(id);
  if (position == kNoPosition) return FileStatus::kFailed;
  FileStatus status = ReadRecordAt(position);
  if (!IsDone(status)) return status;
  // An index entry that names another object's record loads nothing.
  if (!(read_.header.id == id)) return FileStatus::kFailed;
  return FileStatus::kDone;
}

FileStatus CObjectFile::SeekRecordByTag(uint32_t tag, uint16_t classCode, bool fromStart) {
  if (!(mode_ & kHeaderRead)) {
    FileStatus status = ReadHeaderRecord();
    if (!IsDone(status)) return status;
  } else if (fromStart) {
    FileStatus status = ReadRecordAt(0);
    if (!IsDone(status)) return status;
  }
  uint32_t wanted = format_ >= kFirstCompactFormat ? classCode : tag;
  for (;;) {
    FileStatus status = ReadNextRecord();
    if (!IsDone(status)) return status;
    if (read_.header.type == wanted) return FileStatus::kDone;
  }
}

// ---- field encodings (reading) ----

bool CObjectFile::ReadBytesDirect(void* out, size_t length) {
  auto* bytes = static_cast<uint8_t*>(out);
  size_t inBuffer = std::min(length, read_.cursor.Remaining());
  if (!read_.cursor.Ok()) return false;
  if (!read_.cursor.ReadBytes(bytes, inBuffer)) return false;
  size_t rest = length - inBuffer;
  if (rest == 0) return true;
  if (rest > read_.streamRest || !IsDone(StreamReadAt(read_.streamRestAt, bytes + inBuffer, rest))) {
    read_.cursor.Skip(read_.cursor.Remaining() + 1);
    return false;
  }
  read_.streamRest -= rest;
  read_.streamRestAt += rest;
  // The buffer takes what is still unread of the body.
  size_t take = std::min<uint64_t>(read_.streamRest, kBodyLimit);
  read_.body.resize(take);
  if (take && !IsDone(StreamReadAt(read_.streamRestAt, read_.body.data(), take))) {
    read_.body.clear();
    read_.cursor = ByteReader();
    read_.cursor.Skip(1);
    return false;
  }
  read_.streamRest -= take;
  read_.streamRestAt += take;
  read_.cursor = ByteReader(std::span<const uint8_t>(read_.body));
  return true;
}

bool CObjectFile::ReadChar(uint16_t& character) {
  uint16_t stored = 0;
  if (!ReadU16(stored)) return false;
  CCodePage* page = AppCodePage();
  character = page ? page->CharFromUnicode(stored) : stored;
  return true;
}

bool CObjectFile::DecodeMixedText(std::span<const uint8_t> stored, std::vector<uint16_t>& out, bool& wideMode) {
  size_t i = 0;
  while (i < stored.size()) {
    if (!wideMode) {
      uint8_t b = stored[i++];
      if (b == 0) {
        wideMode = true;
      } else {
        out.push_back(b);
      }
    } else {
      if (stored.size() - i < 2) return false;
      uint16_t c = DecodeU16(stored.data() + i);
      i += 2;
      if (c == 0) {
        wideMode = false;
      } else {
        out.push_back(c == 0xFFFF ? 0 : c);
      }
    }
  }
  return true;
}

bool CObjectFile::ReadText(char* out8, size_t* bytes8, uint16_t* out16, size_t* chars16, size_t storedBytes, bool* lost,
                           const CCodePage* codePage, bool& wideMode) {
  if (lost) *lost = false;
  if (bytes8) *bytes8 = 0;
  if (chars16) *chars16 = 0;
  std::span<const uint8_t> stored;
  if (!read_.cursor.ReadSpan(storedBytes, stored)) return false;
  const CCodePage* page = codePage ? codePage : AppCodePage();
  bool plain = !wideMode && std::find(stored.begin(), stored.end(), 0) == stored.end();
  if (plain) {
    if (out8 && !stored.empty()) std::memcpy(out8, stored.data(), stored.size());
    if (bytes8) *bytes8 = stored.size();
    if (out16 && !stored.empty() && page && stored.size() <= 0xFFFF) {
      std::vector<uint16_t> units(stored.size() + 1, 0);
      page->ToUnicode(units.data(), units.size(), reinterpret_cast<const char*>(stored.data()),
                      static_cast<uint16_t>(stored.size()), 0);
      size_t n = page->CharCount(reinterpret_cast<const char*>(stored.data()), static_cast<uint16_t>(stored.size()));
      n = std::min(n, stored.size());
      std::memcpy(out16, units.data(), n * 2);
      if (chars16) *chars16 = n;
    }
    return true;
  }
  std::vector<uint16_t> units;
  if (!DecodeMixedText(stored, units, wideMode)) {
    read_.cursor.Skip(read_.cursor.Remaining() + 1);
    return false;
  }
  if (out16 && !units.empty()) std::memcpy(out16, units.data(), units.size() * 2);
  if (chars16) *chars16 = units.size();
  if (out8 && page && !units.empty() && units.size() <= 0xFFFF) {
    // Each stored 16-bit character took two bytes, each 8-bit one one: the
    // converted text fits the stored size.
    std::vector<char> narrow(storedBytes + 2, 0);
    bool lossy = false;
    page->FromUnicode(narrow.data(), narrow.size() - 1, units.data(), static_cast<uint16_t>(units.size()), 0, &lossy);
    size_t n = std::min(std::strlen(narrow.data()), storedBytes);
    std::memcpy(out8, narrow.data(), n);
    if (bytes8) *bytes8 = n;
    if (lost) *lost = lossy;
  }
  return true;
}

const char* CObjectFile::ReadTextToWorkBuffer(size_t storedBytes, size_t* bytes8, bool* lost, const CCodePage* codePage,
                                              bool& wideMode) {
  if (storedBytes > read_.cursor.Remaining()) {
    read_.cursor.Skip(read_.cursor.Remaining() + 1);
    return nullptr;
  }
  const size_t at = read_.cursor.Position();
  const uint8_t* start = read_.body.data() + at;
  wideChars_ = 0;
  if (!wideMode && std::find(start, start + storedBytes, 0) == start + storedBytes) {
    // Plain text needs no conversion: the body holds it as it stands.
    read_.cursor.Skip(storedBytes);
    if (bytes8) *bytes8 = storedBytes;
    if (lost) *lost = false;
    return reinterpret_cast<const char*>(start);
  }
  size_t room = (storedBytes + 2 + 127) / 128 * 128;
  if (narrowWork_.size() < room) narrowWork_.resize(room);
  if (wideWork_.size() < room) wideWork_.resize(room);
  size_t chars = 0;
  if (!ReadText(narrowWork_.data(), bytes8, wideWork_.data(), &chars, storedBytes, lost, codePage, wideMode)) {
    return nullptr;
  }
  wideChars_ = chars;
  return narrowWork_.data();
}

const uint16_t* CObjectFile::WideWorkText(size_t& chars) const {
  chars = wideChars_;
  return wideChars_ ? wideWork_.data() : nullptr;
}

namespace {

template <typename State>
class SuspendedReadOf : public CSuspendedRead {
 public:
  explicit SuspendedReadOf(State&& taken) : state(std::move(taken)) {}
  State state;
};

}  // namespace

std::unique_ptr<CSuspendedRead> CObjectFile::SuspendRead() {
  // The body's buffer moves with the state, so the cursor stays valid.
  auto saved = std::make_unique<SuspendedReadOf<ReadState>>(std::move(read_));
  read_ = ReadState();
  return saved;
}

void CObjectFile::ResumeRead(std::unique_ptr<CSuspendedRead> state) {
  auto* saved = dynamic_cast<SuspendedReadOf<ReadState>*>(state.get());
  if (!saved) return;
  read_ = std::move(saved->state);
}

// Reads the field at the cursor; narrow gets the text in the application's
// code page, wide (when given) the exact 16-bit form of mixed text. chars
// comes back as N. False at a short or bad field (the cursor then bad).
bool CObjectFile::DecodeStringField(std::vector<uint16_t>* wide, std::vector<char>* narrow, size_t& chars, bool& lost) {
  lost = false;
  chars = 0;
  uint16_t length = 0;
  uint16_t count = 0;
  ByteReader& r = read_.cursor;
  std::span<const uint8_t> text;
  if (!r.ReadU16(length) || length < 2 || !r.ReadU16(count) || !r.ReadSpan(length - 2u, text)) {
    r.Skip(r.Remaining() + 1);
    return false;
  }
  chars = count;
  if (count == 0) return true;
  bool mixed = std::find(text.begin(), text.end(), 0) != text.end();
  if (!mixed) {
    if (narrow) {
      // N characters at most, a lead byte and its trail byte making one.
      CCodePage* page = AppCodePage();
      size_t end = 0;
      for (size_t n = 0; n < count && end < text.size(); ++n) {
        end += page && page->IsLeadByte(text[end]) && end + 1 < text.size() ? 2 : 1;
      }
      narrow->assign(text.begin(), text.begin() + static_cast<ptrdiff_t>(end));
    }
    return true;
  }
  std::vector<uint16_t> units;
  bool wideMode = false;
  DecodeMixedText(text, units, wideMode);
  if (units.size() > count) units.resize(count);
  if (narrow) {
    CCodePage* page = AppCodePage();
    narrow->assign(units.size() * 2 + 2, 0);
    if (page && !units.empty()) {
      page->FromUnicode(narrow->data(), narrow->size(), units.data(), static_cast<uint16_t>(units.size()), 0, &lost);
    }
    narrow->resize(std::strlen(narrow->data()));
  }
  if (wide) *wide = std::move(units);
  return true;
}

size_t CObjectFile::StringFieldCharCount() {
  ByteReader peek = read_.cursor;
  uint16_t length = 0;
  uint16_t count = 0;
  if (!peek.ReadU16(length) || !peek.ReadU16(count)) return 0;
  return count;
}

bool CObjectFile::SkipStringField() {
  uint16_t length = 0;
  if (!read_.cursor.ReadU16(length) || length < 2 || !read_.cursor.Skip(length)) {
    read_.cursor.Skip(read_.cursor.Remaining() + 1);
    return false;
  }
  return true;
}

bool CObjectFile::ReadStringInto(char* buffer, size_t room) {
  std::vector<char> narrow;
  size_t chars = 0;
  bool lost = false;
  if (!DecodeStringField(nullptr, &narrow, chars, lost)) return false;
  if (room == 0) return true;
  size_t n = std::min(narrow.size(), room);
  if (n) std::memcpy(buffer, narrow.data(), n);
  if (n < room) buffer[n] = 0;
  return true;
}

bool CObjectFile::ReadStringLimited(char* buffer, size_t size) {
  std::vector<char> narrow;
  size_t chars = 0;
  bool lost = false;
  bool ok = DecodeStringField(nullptr, &narrow, chars, lost);
  if (size == 0) return ok;
  size_t n = ok ? std::min(narrow.size(), size - 1) : 0;
  if (n) std::memcpy(buffer, narrow.data(), n);
  buffer[n] = 0;
  return ok;
}

bool CObjectFile::ReadStringAlloc(std::unique_ptr<char[]>& out) {
  std::vector<char> narrow;
  size_t chars = 0;
  bool lost = false;
  out.reset();
  if (!DecodeStringField(nullptr, &narrow, chars, lost)) return false;
  if (chars == 0) return true;
  out.reset(new char[narrow.size() + 1]);
  if (!narrow.empty()) std::memcpy(out.get(), narrow.data(), narrow.size());
  out[narrow.size()] = 0;
  return true;
}

bool CObjectFile::ReadAtomString(int32_t& atom) {
  std::vector<char> narrow;
  size_t chars = 0;
  bool lost = false;
  atom = kNoAtom;
  if (!DecodeStringField(nullptr, &narrow, chars, lost)) return false;
  if (chars == 0) return true;
  narrow.push_back(0);
  atom = InternAtom(narrow.data());
  return true;
}

bool CObjectFile::ReadAtomStringPair(int32_t& atom, int32_t& wideAtom) {
  std::vector<char> narrow;
  std::vector<uint16_t> wide;
  size_t chars = 0;
  bool lost = false;
  atom = kNoAtom;
  wideAtom = kNoAtom;
  if (!DecodeStringField(&wide, &narrow, chars, lost)) return false;
  if (chars == 0) return true;
  narrow.push_back(0);
  atom = InternAtom(narrow.data());
  if (lost && atom != kNoAtom) {
    // The exact form, interned as bytes with its 16-bit terminator.
    wide.push_back(0);
    wideAtom = InternAtomWithLength(wide.data(), wide.size() * 2);
  }
  return true;
}

bool CObjectFile::SkipExtensionBlocks() {
  ByteReader& body = read_.cursor;
  uint16_t n = 0;
  while (!(body.Ok() && body.AtEnd())) {
    if (!body.ReadU16(n)) return false;
    if (n == 0) return true;
    if (!body.Skip(n)) return false;
  }
  return body.Ok();
}

// ---- header record, index and document ----

FileStatus CObjectFile::WriteHeaderRecord(uint32_t indexPosition) {
  CRecordHeader header;
  header.type = kHeaderTag;
  FileStatus status = BeginRecordInPlace(header, 0, 0);
  if (!IsDone(status)) return status;
  bool current = format_ >= kFirstCompactFormat;
  uint16_t writer = current ? kCurrentWriterVersion : kOldWriterVersion;
  WriteU16(writer);
  WriteU16(format_);
  WriteU16(kRevision);
  WriteU16(writer);
  WriteU16(format_);
  WriteObjectId(rootId_);
  if (current) WriteU32(indexPosition);
  WriteString(kProductText);
  return static_cast<FileStatus>(EndRecord(false));
}

FileStatus CObjectFile::OpenForRead(uint32_t flags) {
  fresh_ = false;
  bool compressed = IsCompressed();
  FileStatus status = FileStatus::kDone;
  if (IsContainerMode()) {
    status = OpenContainerStreams(compressed);
    if (!IsDone(status)) return status;
  } else {
    if (!stream_) return FileStatus::kNotOpen;
    status = stream_->Open(kStreamOpenShared);
    if (!IsDone(status)) return status;
  }
  sizeKnown_ = false;
  window_.clear();
  status = PrepareObjectStream(compressed, FileStatus::kDone);
  if (!IsDone(status)) return status;
  if (flags & 0x200) mode_ |= kOpenedReadOnly;
  if (flags & 0x800) mode_ |= kOpenedKeepStorage;
  if (compressed) mode_ |= kWasCompressed | kWasCompressedToo;
  return FileStatus::kDone;
}

FileStatus CObjectFile::OpenContainerStreams(bool& compressed) {
  if (!cached_ && !supplied_) {
    CStream* file = GetFile();
    if (!file) return FileStatus::kNotOpen;
    FileStatus status = FileStatus::kFailed;
    StorageMode mode = StorageModeFromFlags((openFlags_ & 0x200) != 0, openFlags_);
    if (!OpenDocumentStorage(file->GetName(), StorageReuse::kAnyMode, mode, &status)) return status;
    // The storage leaves the process cache with its own file, which stands
    // in for ours.
    cached_ = TakeDocumentStorage();
    SetFile(cached_->GetFile(), false);
  }
  CStorage* root = GetRootStorage();
  if (!root) return FileStatus::kNotOpen;
  // Anything but the compressed stream's first ten bytes reads as plain.
  compressed = false;
  {
    std::unique_ptr<CStream> header;
    if (IsDone(root->OpenStream(kHeaderStream, &header)) && IsDone(header->Open(kStreamOpenForRead))) {
      uint8_t bytes[16] = {};
      uint32_t got = 0;
      if (IsDone(header->Read(bytes, sizeof bytes, &got)) && got >= sizeof kCompressedHeader) {
        compressed = std::memcmp(bytes, kCompressedHeader, sizeof kCompressedHeader) == 0;
      }
      header->Close();
    }
  }
  std::unique_ptr<CStream> data;
  FileStatus status = root->OpenStream(kDataStream, &data);
  if (!IsDone(status)) return status;
  status = data->Open(kStreamOpenForRead);
  // An empty stream is kept as none: a packed one cannot explode.
  if (status == FileStatus::kNotFound && compressed) return FileStatus::kCompressionFailed;
  if (!IsDone(status)) return status;
  objectStream_ = std::move(data);
  ReplaceStream(objectStream_.get(), false);
  readStreamClosed_ = false;
  return FileStatus::kDone;
}

FileStatus CObjectFile::ReadHeaderRecord() {
  if (mode_ & kHeaderRead) return FileStatus::kDone;
  FileStatus status = ReadRecordAt(0);
  if (!IsDone(status)) return status;
  if (read_.header.type != kHeaderTag) return FileStatus::kNotOpen;
  uint16_t words[5] = {};
  CObjectId root;
  for (uint16_t& word : words) {
    if (!ReadU16(word)) return FileStatus::kFailed;
  }
  if (!ReadObjectId(root)) return FileStatus::kFailed;
  uint32_t indexPosition = kNoPosition;
  if (words[1] >= kFirstCompactFormat && !ReadU32(indexPosition)) return FileStatus::kFailed;
  if (words[3] > kCurrentWriterVersion || words[4] > kCurrentFormat ||
      (words[0] == kCurrentWriterVersion && words[1] == kFirstCompactFormat && words[2] < kFirstGoodRevision)) {
    return FileStatus::kNewerReader;
  }
  std::copy(std::begin(words), std::end(words), headerWords_);
  rootId_ = root;
  indexPosition_ = indexPosition;
  format_ = words[1];
  readIndex_.Reset(format_);
  mode_ |= kHeaderRead;
  return FileStatus::kDone;
}

FileStatus CObjectFile::LoadObjectIndex() {
  // Loaded once: a format-10 index is found by reading from the start.
  if (indexLoaded_) return FileStatus::kDone;
  FileStatus status = ReadHeaderRecord();
  if (!IsDone(status)) return status;
  uint32_t position = indexPosition_;
  if (position == kNoPosition) {
    status = SeekRecordByTag(kOldIndexTag, CObjectIndex::kRootInnerType, true);
    if (!IsDone(status)) return status;
    position = read_.position;
  }
  // A position that names no index page (an object record, a damaged page)
  // leaves no index to find the root document by.
  if (!readIndex_.Load(position)) return FileStatus::kNotOpen;
  indexLoaded_ = true;
  return FileStatus::kDone;
}

CObjectManager* CObjectFile::GetObjectManager() {
  if (manager_) return manager_;
  if (owner_ && owner_->GetObjectManager()) return owner_->GetObjectManager();
  if (!ownManager_) {
    ownManager_ = std::make_unique<CObjectManager>();
    // Counts read from a file may be lower than the uses: no handle made
    // for it goes before the manager deletes them all.
    ownManager_->HoldHandlesUntilDeleted();
  }
  return ownManager_.get();
}

void CObjectFile::ReserveStampsOfIndex() {
  // The ids the document reads and those made while it is open come from one
  // chain of managers. The last stamp a file stores may be older than others
  // it uses (a second's ids ran out), so a clock still in the second of the
  // save would hand out its ids again: every stamp of the file is kept out.
  CObjectManager* manager = GetObjectManager();
  if (!manager) return;
  bool any = false;
  uint32_t last = 0;
  for (const CObjectId& id : readIndex_.AllIds()) {
    if (any && id.low == last) continue;
    manager->ReserveStamp(id.low);
    any = true;
    last = id.low;
  }
}

CObjectHandle* CObjectFile::CreateObjectFromRecord(const CObjectId& id) {
  return GetObjectManager()->FindOrCreateHandle(id, owner_);
}

FileStatus CObjectFile::ReadDocument(CObjRef& out) {
  FileStatus status = LoadObjectIndex();
  if (!IsDone(status)) return status;
  ReserveStampsOfIndex();
  CObjRef root;
  root.Assign(CreateObjectFromRecord(rootId_));
  root.Handle()->LoadWith(*this);
  if (!root.Handle()->Current()) return FileStatus::kNotOpen;
  // No record names the root, so its stored count cannot count references:
  // the root takes the count of a root just made, whatever was stored (a
  // count left above would keep it for ever, one below would free it early).
  CPersistentObject* object = root.Handle()->Current();
  if (const uint32_t stored = object->RefCount(); stored > 1) {
    root.Handle()->SetRefCount(root.Handle()->RefCount() - (stored - 1));
    object->SetRefCount(1);
  } else if (stored == 0) {
    // The handle's count follows its object's: raising one alone would let
    // the handle go while the reader still holds the root.
    root.Handle()->SetRefCount(root.Handle()->RefCount() + 1);
    object->SetRefCount(1);
  }
  out.AssignFrom(root);
  return FileStatus::kDone;
}

FileStatus CObjectFile::ReadDocument(DocumentRead& read) {
  FileStatus status = LoadObjectIndex();
  if (!IsDone(status)) return status;
  ProtectionSettings settings = CurrentProtectionSettings();
  bool allowed = CheckOpenProtection(*this, settings, read.modeWord);
  StoreProtectionSettings(settings);
  // The mode-3 text is not kept past the check.
  settings.text1.assign(settings.text1.size(), '\0');
  if (!allowed) return FileStatus::kDataRefused;
  CObjRef root;
  status = ReadDocument(root);
  if (!IsDone(status)) return status;
  // A root that is no document is no document file.
  CStoredDocument* stored = StoredDocumentOf(root);
  if (!stored || !stored->WasReadWhole()) return FileStatus::kNotOpen;
  read.rootRead = true;
  SetDocument(root);
  stored->FetchCurrentEditor();
  if (read.modeWord == 0 && stored->WasReadOpenProtected()) return FileStatus::kDataRefused;
  read.result.AssignFrom(root);
  if (CDocumentFileApplication* application = GetDocumentFileApplication()) application->SetLastReadDocument(root);
  if (stored->ClearsListAfterRead()) stored->ClearListItems();
  if ((mode_ & kWasCompressed) && (mode_ & kOpenedKeepStorage) && cached_) {
    CloseStorage();
    SecondReaderHook();
  }
  return FileStatus::kDone;
}

FileStatus CObjectFile::Open(const std::string&, uint32_t) { return FileStatus::kDone; }

const char* CObjectFile::GetFormatName() { return "Orvel Scrivex 97"; }

void CObjectFile::SetDocument(const CObjRef& document) { document_.AssignFrom(document); }

void CObjectFile::UseStorage(CContainerStorage* storage) {
  supplied_ = storage;
  hasSupplied_ = storage != nullptr;
}

CContainerStorage* CObjectFile::GetContainerStorage() { return supplied_ ? supplied_ : cached_.get(); }

CStorage* CObjectFile::GetRootStorage() {
  CContainerStorage* storage = GetContainerStorage();
  return storage ? storage->GetRootStorage() : nullptr;
}

bool CObjectFile::IsStorageOpen() const {
  if (supplied_) return true;
  return cached_ && cached_->IsOpen() && cached_->GetRootStorage();
}

FileStatus CObjectFile::OpenStorage() {
  if (IsStorageOpen()) return FileStatus::kDone;
  if (!cached_) return FileStatus::kFailed;
  return cached_->Open((mode_ & kOpenedReadOnly) ? kStorageModeReadOnly : kStorageModeReadWrite);
}

void CObjectFile::CloseStorage() {
  if (!IsStorageOpen() || !cached_) return;
  // A compressed stream is read from its exploded copy, which stays.
  if (!(mode_ & kWasCompressed)) CloseReadStream();
  cached_->Close(StorageClose::kAbort);
}

void CObjectFile::CloseStorageIfOpen() {
  if ((mode_ & kOpenedKeepStorage) && !(mode_ & kWasCompressed)) CloseStorage();
}

void CObjectFile::ReleaseStorage() {
  ReleaseObjectStream();
  if (cached_) cached_->Close(StorageClose::kAbort);
  // The file is the storage's own.
  if (cached_ && GetFile() == cached_->GetFile()) SetFile(nullptr, false);
  cached_.reset();
}

void CObjectFile::CloseReadStream() {
  if (!objectStream_) return;
  // Every record is read at its own position: nothing of the old place is kept.
  if (stream_ == objectStream_.get()) CloseStream();
  ReleaseObjectStream();
  readStreamClosed_ = true;
}

void CObjectFile::ReleaseObjectStream() {
  if (!objectStream_) return;
  if (stream_ == objectStream_.get()) TakeStream();
  if (objectStream_->IsOpen()) objectStream_->Close();
  objectStream_.reset();
}

void CObjectFile::LoadEveryObject() {
  CObjectManager* manager = GetObjectManager();
  if (!manager) return;
  for (const CObjectId& id : readIndex_.AllIds()) {
    CObjectHandle* handle = manager->FindHandle(id);
    if (handle && !handle->Current()) handle->LoadWith(*this);
  }
}

FileStatus CObjectFile::Detach() {
  SecondReaderHook();
  return FileStatus::kDone;
}

FileStatus CObjectFile::BeginWrite() {
  writeIndex_.Reset(format_);
  if (IsContainerMode()) return BeginContainerWrite();
  if (!stream_) return FileStatus::kNotOpen;
  FileStatus status = stream_->Open(kStreamCreateReadWrite);
  sizeKnown_ = false;
  window_.clear();
  writeBuffer_.clear();
  return status;
}

FileStatus CObjectFile::BeginContainerWrite() {
  // The read stream goes; a failed save opens it again, so that the
  // document can go on loading from it.
  CloseReadStream();
  bool created = false;
  if (!cached_ && !supplied_) {
    if (!GetFile()) return FileStatus::kNotOpen;
    auto storage = std::make_unique<CContainerStorage>(GetFile(), CContainerStorage::Ownership::kBorrowed);
    FileStatus status = storage->Create(kStreamCreateContainer);
    if (!IsDone(status)) return status;
    cached_ = std::move(storage);
    created = true;
  }
  auto undo = [&](FileStatus status) {
    if (created) {
      cached_->Close(StorageClose::kAbort);
      cached_.reset();
    }
    return status;
  };
  CStorage* root = GetRootStorage();
  if (!root) return undo(FileStatus::kNotOpen);
  auto nameOf = [&](const char* name) { return fresh_ ? std::string(name) : MakeTempStreamName(name); };
  std::unique_ptr<CStream> header;
  FileStatus status = root->OpenStream(nameOf(kHeaderStream), &header);
  if (IsDone(status)) status = header->Open(kStreamCreateReadWrite);
  if (!IsDone(status)) return undo(status);
  uint8_t bytes[16] = {'S', 'c', 'r', 'i', 'v', 'e', 'x'};
  if (IsCompressed()) std::memcpy(bytes, kCompressedHeader, sizeof kCompressedHeader);
  status = header->Write(bytes, sizeof bytes);
  FileStatus closed = header->Close();
  if (IsDone(status)) status = closed;
  if (!IsDone(status)) return undo(status);
  std::unique_ptr<CStream> data;
  status = root->OpenStream(nameOf(kDataStream), &data);
  if (IsDone(status)) status = data->Open(kStreamCreateReadWrite);
  if (!IsDone(status)) return undo(status);
  objectStream_ = std::move(data);
  ReplaceStream(objectStream_.get(), false);
  writeBuffer_.clear();
  return FileStatus::kDone;
}

FileStatus CObjectFile::WriteDocument(uint16_t kind, const CObjRef& document) {
  CObjectHandle* handle = document.Handle();
  CPersistentObject* root = handle ? handle->GetObject() : nullptr;
  CStoredDocument* stored = StoredDocumentOf(document);
  if (stored) ClearStorageMarks(*stored);
  FileStatus status = StartObjects(handle ? handle->Id() : CObjectId{});
  if (IsDone(status) && root) {
    // A stored document writes its own parts and divisions first.
    uint16_t written = stored ? stored->WriteAsRoot(*this) : root->Write(*this, WriteForm::kRecord);
    if (written != 0) status = static_cast<FileStatus>(written);
  }
  status = FinishObjects(status);
  if (!IsContainerMode()) return status;
  ReleaseObjectStream();
  if (!IsDone(status)) return status;
  CStorage* storage = GetRootStorage();
  if (!storage) return FileStatus::kNotOpen;
  if (stored) status = WriteSideStreams(*stored, *this, *storage, fresh_, kind);
  if (IsDone(status) && !fresh_) status = CommitContainerStreams(*storage);
  if (IsDone(status) && !fresh_ && stored) status = ReplaceSideStreams(*stored, *this, *storage);
  return status;
}

FileStatus CObjectFile::CommitContainerStreams(CStorage& root) {
  FileStatus status = CommitTempStream(root, kDataStream);
  // The header says how the new data stream is packed: it goes with it.
  return IsDone(status) ? CommitTempStream(root, kHeaderStream) : status;
}

FileStatus CObjectFile::StartObjects(const CObjectId& root) {
  rootId_ = root;
  FileStatus status = WriteHeaderRecord(kNoPosition);
  return IsDone(status) ? writeIndex_.EnsureRoot() : status;
}

FileStatus CObjectFile::FinishObjects(FileStatus status) {
  if (IsDone(status)) status = writeIndex_.Write();
  if (IsDone(status) && format_ >= kFirstCompactFormat) status = WriteHeaderRecord(writeIndex_.RootPosition());
  FileStatus flushed = FlushWrites();
  if (IsDone(status)) status = flushed;
  FileStatus closed = CloseStream();
  if (IsDone(status)) status = closed;
  return FinishCompressedWrite(status);
}

void CObjectFile::EndWrite(const CObjRef& document) {
  if (endWriteDone_) return;
  endWriteDone_ = true;
  if (!readStreamClosed_) CloseReadStream();
  if (CStoredDocument* stored = StoredDocumentOf(document)) SendEndWriteEvent(*stored);
  supplied_ = nullptr;
}

FileStatus CObjectFile::Commit(uint16_t kind, FileStatus status, bool haveTarget, CDocumentTranslator*,
                               const CObjRef& document) {
  if (!IsContainerMode()) {
    if (IsDone(status) && haveTarget && stream_) return stream_->Commit(0);
    return status;
  }
  CStoredDocument* stored = StoredDocumentOf(document);
  if (!IsDone(status)) {
    if (kind == 1) EndWrite(document);
    CommitCleanup(kind, status, document);
    return status;
  }
  if (cached_) {
    if (kind == 1) EndWrite(document);
    FileStatus committed = cached_->CommitAndReopen(haveTarget ? 1 : 0, 0);
    if (committed == FileStatus::kReopenedReadOnly) {
      if (stored) stored->MarkReopenedReadOnly();
      committed = FileStatus::kDone;
    }
    if (!IsDone(committed)) {
      CommitCleanup(kind, committed, document);
      return committed;
    }
  }
  ReleaseObjectStream();
  readStreamClosed_ = false;
  if (stored) SendCommitEvent(*stored, FileStatus::kDone, kind);
  endWriteDone_ = false;
  fresh_ = false;
  return FileStatus::kDone;
}

void CObjectFile::CommitCleanup(uint16_t kind, FileStatus status, const CObjRef& document) {
  if (cached_) {
    // Only a storage the object file read from has a state to go back to; a
    // fresh one over a new temporary file would make another temporary file.
    if (kind == 1 && !fresh_) {
      cached_->Revert();
    } else {
      // The streams of the storage go before it.
      ReleaseObjectStream();
      if (stream_ && stream_->IsOpen()) CloseStream();
      cached_->Close(StorageClose::kAbort);
      cached_.reset();
    }
  }
  // The document goes on loading its objects from the stream it was read from.
  if (readStreamClosed_ && !(mode_ & kWasCompressed)) {
    if (CStorage* root = GetRootStorage()) {
      std::unique_ptr<CStream> data;
      if (IsDone(root->OpenStream(kDataStream, &data)) && IsDone(data->Open(kStreamOpenForRead))) {
        objectStream_ = std::move(data);
        ReplaceStream(objectStream_.get(), false);
        readStreamClosed_ = false;
      }
    }
  }
  if (kind != 3) {
    if (CStoredDocument* stored = StoredDocumentOf(document)) SendCommitEvent(*stored, status, kind);
  }
}

// ---- loading objects ----

bool CObjectFile::MakeObjectFromRecord(CObjectHandle& handle) {
  if (!objectReader_) return false;
  CPersistentObject* before = handle.Current();
  bool made = objectReader_(*this, handle);
  if (!made || read_.cursor.Ok()) return made;
  // A field read past the body: the record is unreadable and the object
  // made from it goes again, so that no half-read object is loaded.
  CPersistentObject* object = handle.Current();
  if (object && object != before) {
    bool destroying = handle.HasFlag(CObjectHandle::kDestroying);
    handle.SetFlag(CObjectHandle::kDestroying);
    // What it read is forgotten, not counted down: a count read below the
    // real uses would free an object other records still name. The objects
    // it named go with their manager. A document takes its own history
    // along, so it releases as it always does.
    CHistoryState* state = object->AsDocumentLink() ? nullptr : object->Entry()->state;
    const uint32_t busy = state ? state->stampingFlags & CHistoryState::kBusy : 0;
    if (state) state->stampingFlags |= CHistoryState::kBusy;
    delete object;
    if (state) state->stampingFlags = (state->stampingFlags & ~CHistoryState::kBusy) | busy;
    if (!destroying) handle.ClearFlag(CObjectHandle::kDestroying);
  }
  return false;
}

void CObjectFile::ReleaseRead(ReadState& state) {
  if (state.body.capacity() && spareBodies_.size() < 2) spareBodies_.push_back(std::move(state.body));
  state = ReadState{};
}

void CObjectFile::ReadObject(CObjectHandle& handle) {
  // A reader that loads another object in the middle of its own record keeps
  // its record aside meanwhile.
  bool nested = (mode_ & kReadingObject) != 0;
  ReadState suspended;
  if (nested) {
    suspended = std::move(read_);
    read_ = ReadState{};
    if (!spareBodies_.empty()) {
      read_.body = std::move(spareBodies_.back());
      spareBodies_.pop_back();
    }
  }
  mode_ |= kReadingObject;
  const CObjectId id = handle.Id();
  if (IsDone(SeekObject(id))) {
    CVersionHistory* history = handle.History();
    if (!history) {
      MakeObjectFromRecord(handle);
    } else {
      history->SuspendStamping();
      auto underOwnVersion = [&] {
        CHistoryEntry* entry = history->FindVersionEntry(read_.header.version);
        CHistoryEntry* previous = entry ? history->ExchangeCurrentEntry(entry) : nullptr;
        MakeObjectFromRecord(handle);
        if (entry) history->ExchangeCurrentEntry(previous);
      };
      underOwnVersion();
      uint32_t lastStamp = read_.header.version;
      uint32_t at = read_.position;
      uint32_t next = read_.header.nextPosition;
      // Older versions lie before the newer ones: a chain that points at or
      // after its own record is damaged and ends here.
      while (next != kNoPosition && next < at) {
        if (!IsDone(ReadRecordAt(next)) || !(read_.header.id == id)) break;
        at = next;
        next = read_.header.nextPosition;
        if (read_.header.version < lastStamp) {
          underOwnVersion();
          lastStamp = read_.header.version;
        }
      }
      history->ResumeStamping();
    }
  }
  mode_ &= ~kReadingObject;
  if (nested) {
    ReleaseRead(read_);
    read_ = std::move(suspended);
    mode_ |= kReadingObject;
  }
}

}  // namespace scx
