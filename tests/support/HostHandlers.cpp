/*
 * Gives the container library the handlers a host must supply: error reports, memory, streams over
 * a file or a block of bytes, labels, and number conversion. The library asks a meta handler for
 * each operation by name and gets a function pointer, or null for a name not in the table. The
 * handlers share the global `state`, where tests set limits that make calls fail and read back
 * reports and counts of open streams and live blocks. StartSession ties the session and container
 * meta handlers together.
 */
#include "support/HostHandlers.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace host {

HostState state;

// Forgets the counts and reports and lifts the limits a test set. It closes no stream and frees no
// block, so call it when none are in use; later closes and frees would count from zero.
void Reset() { state = HostState{}; }

// How many strings follow each error code in ReportError's argument list. The number must not
// exceed what the library passes, since va_arg past the last argument is undefined behaviour. Code
// 12, for example, takes three and code 2 none.
int InsertCount(CMErrorNbr code) {
  switch (code) {
    case 2:
    case 5:
    case 79:
      return 0;
    case 0:
    case 3:
    case 6:
    case 8:
    case 9:
      return 1;
    case 11:
    case 16:
    case 21:
    case 27:
    case 48:
    case 52:
    case 59:
    case 60:
    case 97:
    case 116:
    case 124:
    case 127:
      return 2;
    case 12:
    case 20:
    case 34:
    case 43:
    case 73:
    case 111:
    case 119:
      return 3;
    case 76:
      return 4;
    case 13:
      return 5;
    default:
      return 1;
  }
}

CMPtr ReportError(CMErrorNbr code, ...) {
  Report r{code, {}};
  va_list list;
  va_start(list, code);
  for (int i = 0; i < InsertCount(code); ++i) {
    const char* text = va_arg(list, const char*);
    r.inserts.emplace_back(text ? text : "");
  }
  va_end(list);
  state.reports.push_back(r);
  // As the engine's handler does, a bad label is left to the library.
  if (state.throwToGuardedCall && code != 12) CMExcThrowException(code);
  return nullptr;
}

CMPtr Alloc(CMSize size, CMRefCon) {
  // 0 makes this and later calls fail, a positive value counts down, and a negative one sets no
  // limit. With 3, three calls get past this test and the fourth returns null.
  if (state.allocationsLeft == 0) return nullptr;
  if (state.allocationsLeft > 0) --state.allocationsLeft;
  // malloc(0) may return null, which the library would take for a failed allocation, so at least
  // one byte is requested.
  void* p = std::malloc(size ? size : 1);
  if (p) ++state.liveBlocks;
  return p;
}

void Free(CMPtr p, CMRefCon) {
  // Null is ignored before the count changes, so liveBlocks falls only for real blocks.
  if (!p) return;
  --state.liveBlocks;
  std::free(p);
}

CMHandlerAddr SessionMetaHandler(CMType, const char* op) {
  if (!std::strcmp(op, "CMLib:ReportError")) return reinterpret_cast<CMHandlerAddr>(&ReportError);
  if (!std::strcmp(op, "CMLib:AllocMemory")) return reinterpret_cast<CMHandlerAddr>(&Alloc);
  if (!std::strcmp(op, "CMLib:FreeMemory")) return reinterpret_cast<CMHandlerAddr>(&Free);
  return nullptr;
}

CMRefCon OpenStream(CMRefCon attachmentRefCon, CMOpenMode mode) {
  auto* a = static_cast<Attachment*>(attachmentRefCon);
  if (a->bytes) {
    // Bytes in memory are opened for reading whatever mode is asked for, which keeps the
    // const_cast from leading to a write. An empty block uses an empty temporary file, because
    // fmemopen may refuse a size of 0.
    a->file = a->size ? fmemopen(const_cast<uint8_t*>(a->bytes), a->size, "rb") : std::tmpfile();
  } else {
    a->file = std::fopen(a->path.c_str(), mode);
  }
  if (!a->file) return nullptr;
  ++state.openStreams;
  return a;
}

FILE* FileOf(CMRefCon refCon) { return static_cast<Attachment*>(refCon)->file; }

void CloseStream(CMRefCon refCon) {
  auto* a = static_cast<Attachment*>(refCon);
  // A second close does nothing, so openStreams goes down once for each successful open.
  if (!a->file) return;
  std::fclose(a->file);
  a->file = nullptr;
  --state.openStreams;
}

CMSize FlushStream(CMRefCon refCon) { return std::fflush(FileOf(refCon)) == 0 ? 0 : 1; }

CMSize SetPosStream(CMRefCon refCon, CMCount position, CMSeekMode mode) {
  // Any mode but kCMSeekEnd counts from the start of the file. The result is 0 for success, as in
  // FlushStream.
  return std::fseek(FileOf(refCon), static_cast<long>(position), mode == kCMSeekEnd ? SEEK_END : SEEK_SET) == 0
             ? 0
             : static_cast<CMSize>(-1);
}

CMCount GetPosStream(CMRefCon refCon) { return static_cast<CMCount>(std::ftell(FileOf(refCon))); }

CMSize ReadStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  // The result counts whole elements, not bytes: with 4-byte elements and 10 bytes left, it is 2.
  return static_cast<CMSize>(std::fread(buffer, elementSize, count, FileOf(refCon)));
}

CMSize WriteStream(CMRefCon refCon, CMPtr buffer, CMSize elementSize, CMCount count) {
  // Works like allocationsLeft but counts write calls, not bytes. A refused write returns 0
  // elements and leaves the file as it was.
  if (state.writesLeft == 0) return 0;
  if (state.writesLeft > 0) --state.writesLeft;
  return static_cast<CMSize>(std::fwrite(buffer, elementSize, count, FileOf(refCon)));
}

CMCount SizeStream(CMRefCon refCon) {
  FILE* f = FileOf(refCon);
  long at = std::ftell(f);
  std::fseek(f, 0, SEEK_END);
  long size = std::ftell(f);
  // Measuring moves the position to the end, so the old one is put back for the library's next
  // read or write.
  std::fseek(f, at, SEEK_SET);
  return size < 0 ? 0 : static_cast<CMCount>(size);
}

CMBoolean TruncateStream(CMRefCon refCon, CMCount size) {
  FILE* f = FileOf(refCon);
  int fd = fileno(f);
  // A stream from fmemopen has no file descriptor, so truncating one reports failure.
  if (fd < 0) return 0;
  // Buffered bytes must reach the file before it is cut; flushed later, they could make it grow
  // again.
  std::fflush(f);
  return ftruncate(fd, size) == 0 ? 1 : 0;
}

bool IsMagic(const uint8_t* p) { return !std::memcmp(p, kMagic, 8) || !std::memcmp(p, kMagicAlternate, 8); }

uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// The top byte is widened to unsigned before its shift, since as an int a value of 0x80 or more
// would reach the sign bit. The bytes 01 02 03 04 give 0x04030201.
uint32_t Get32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void Set16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Set32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The label is 24 bytes: 8 of magic, four 16-bit fields at 8 to 15, and two 32-bit fields at 16
// and 20, all little-endian. EncodeLabel writes the same layout.
void DecodeLabel(const uint8_t* l, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
                 CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize) {
  std::memcpy(magic, l, 8);
  *flags = Get16(l + 8);
  *blockSizeKB = Get16(l + 10);
  *majorVersion = Get16(l + 12);
  *minorVersion = Get16(l + 14);
  *tocOffset = Get32(l + 16);
  *tocSize = Get32(l + 20);
}

void EncodeLabel(uint8_t* l, const uint8_t* magic, CMContainerFlags flags, CMCount blockSizeKB, CMCount majorVersion,
                 CMCount minorVersion, CMCount tocOffset, CMCount tocSize) {
  std::memcpy(l, magic, 8);
  // Bits 0 and 8 are set whatever the caller passes, so flags of 0 are stored as the bytes 01 01.
  Set16(l + 8, static_cast<uint16_t>(flags | 0x0101));
  Set16(l + 10, static_cast<uint16_t>(blockSizeKB));
  Set16(l + 12, static_cast<uint16_t>(majorVersion));
  Set16(l + 14, static_cast<uint16_t>(minorVersion));
  Set32(l + 16, tocOffset);
  Set32(l + 20, tocSize);
}

void ReadLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags* flags, CMCount* blockSizeKB,
               CMCount* majorVersion, CMCount* minorVersion, CMCount* tocOffset, CMCount* tocSize) {
  // A zeroed magic is how the caller learns that no label was found; the other outputs are not
  // written in that case.
  std::memset(magic, 0, 8);
  FILE* f = FileOf(refCon);
  CMCount size = SizeStream(refCon);
  if (size < 24) return;
  uint8_t last[24];
  std::fseek(f, static_cast<long>(size) - 24, SEEK_SET);
  if (std::fread(last, 1, 24, f) != 24) return;
  std::vector<uint8_t> bytes;
  const uint8_t* l = last;
  // Normally the label is the last 24 bytes. If it isn't, the whole file is read and searched
  // backwards, so the label nearest the end wins. In a 100-byte file with 10 bytes after the
  // label, the search starts at 76 and stops at 66.
  if (!IsMagic(last)) {
    bytes.resize(size);
    std::fseek(f, 0, SEEK_SET);
    if (std::fread(bytes.data(), 1, size, f) != size) return;
    long at = static_cast<long>(size) - 24;
    while (at >= 0 && !IsMagic(&bytes[at])) --at;
    if (at < 0) return;
    l = &bytes[at];
  }
  DecodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
}

void WriteLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount blockSizeKB, CMCount majorVersion,
                CMCount minorVersion, CMCount tocOffset, CMCount tocSize) {
  uint8_t l[24];
  EncodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
  FILE* f = FileOf(refCon);
  std::fseek(f, 0, SEEK_END);
  std::fwrite(l, 1, 24, f);
}

void ExtractData(CMRefCon, const void* source, int32_t size, void* destination) {
  // A negative size means that many plain bytes; 1 and 2 mean themselves, and any other size means
  // 4. So -6 copies 6 bytes and 3 copies 4.
  std::memcpy(destination, source, size < 0 ? -size : (size == 1 || size == 2) ? size : 4);
}

void FormatData(CMRefCon, void* destination, int32_t size, const void* source) {
  std::memcpy(destination, source, size < 0 ? -size : (size == 1 || size == 2) ? size : 4);
}

CMHandlerAddr ContainerMetaHandler(CMType, const char* op) {
  // clang-format off
  static const NamedHandler kOps[] = {
      {"CMLib:OpenStream", reinterpret_cast<CMHandlerAddr>(&OpenStream)},
      {"CMLib:CloseStream", reinterpret_cast<CMHandlerAddr>(&CloseStream)},
      {"CMLib:FlushStream", reinterpret_cast<CMHandlerAddr>(&FlushStream)},
      {"CMLib:SetPosStream", reinterpret_cast<CMHandlerAddr>(&SetPosStream)},
      {"CMLib:GetPosStream", reinterpret_cast<CMHandlerAddr>(&GetPosStream)},
      {"CMLib:ReadStream", reinterpret_cast<CMHandlerAddr>(&ReadStream)},
      {"CMLib:WriteStream", reinterpret_cast<CMHandlerAddr>(&WriteStream)},
      {"CMLib:TruncateStream", reinterpret_cast<CMHandlerAddr>(&TruncateStream)},
      {"CMLib:SizeStream", reinterpret_cast<CMHandlerAddr>(&SizeStream)},
      {"CMLib:ReadLabel", reinterpret_cast<CMHandlerAddr>(&ReadLabel)},
      {"CMLib:WriteLabel", reinterpret_cast<CMHandlerAddr>(&WriteLabel)},
      {"CMLib:ExtractData", reinterpret_cast<CMHandlerAddr>(&ExtractData)},
      {"CMLib:FormatData", reinterpret_cast<CMHandlerAddr>(&FormatData)},
  };
  // clang-format on
  if (state.withoutTruncate && !std::strcmp(op, "CMLib:TruncateStream")) return nullptr;
  return FindHandler(kOps, op);
}

namespace {

// Numbers of 1, 2 and 4 bytes (any other size counts as 4) reversed; a
// negative size copies that many bytes unchanged.
void Reversed(const void* source, int32_t size, void* destination) {
  if (size < 0) {
    std::memcpy(destination, source, static_cast<size_t>(-size));
    return;
  }
  const int32_t n = (size == 1 || size == 2) ? size : 4;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  uint8_t* out = static_cast<uint8_t*>(destination);
  // The bytes 11 22 33 44 come out as 44 33 22 11. Source and destination must not overlap, or
  // later steps would read bytes already replaced.
  for (int32_t i = 0; i < n; ++i) out[i] = in[n - 1 - i];
}

void BigEndianWriteLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount blockSizeKB,
                         CMCount majorVersion, CMCount minorVersion, CMCount tocOffset, CMCount tocSize) {
  uint8_t l[24];
  EncodeLabel(l, magic, flags, blockSizeKB, majorVersion, minorVersion, tocOffset, tocSize);
  // EncodeLabel sets bit 0 itself, so it can only be cleared afterwards, in the low byte of the
  // flags: 01 01 becomes 00 01. The label's own numbers stay little-endian.
  l[8] &= 0xFE;
  FILE* f = FileOf(refCon);
  std::fseek(f, 0, SEEK_END);
  std::fwrite(l, 1, 24, f);
}

}  // namespace

void BigEndianExtractData(CMRefCon, const void* source, int32_t size, void* destination) {
  Reversed(source, size, destination);
}

void BigEndianFormatData(CMRefCon, void* destination, int32_t size, const void* source) {
  Reversed(source, size, destination);
}

// Replaces only number conversion and label writing; every other operation, reading the label
// included, falls through to ContainerMetaHandler.
CMHandlerAddr BigEndianMetaHandler(CMType type, const char* op) {
  if (!std::strcmp(op, "CMLib:ExtractData")) return reinterpret_cast<CMHandlerAddr>(&BigEndianExtractData);
  if (!std::strcmp(op, "CMLib:FormatData")) return reinterpret_cast<CMHandlerAddr>(&BigEndianFormatData);
  if (!std::strcmp(op, "CMLib:WriteLabel")) return reinterpret_cast<CMHandlerAddr>(&BigEndianWriteLabel);
  return ContainerMetaHandler(type, op);
}

CMHandlerAddr FindHandler(std::span<const NamedHandler> table, const char* op) {
  for (const NamedHandler& row : table)
    if (!std::strcmp(op, row.name)) return row.handler;
  return nullptr;
}

CMSession StartSession() {
  CMErrorNbr error = 0;
  CMSession session = CMWStartSession(&error, &SessionMetaHandler, nullptr);
  // Containers of type kTypeName get their stream, label and number handlers from here. Without a
  // session there is nothing to attach them to, and the caller gets null.
  if (session) CMWSetMetaHandler(&error, session, kTypeName, &ContainerMetaHandler);
  return session;
}

}  // namespace host
