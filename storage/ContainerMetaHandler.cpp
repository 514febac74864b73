/*
 * Supplies the container library with its file operations, running them over a CStream.
 * ContainerMetaHandler maps operation names to the functions here, which share one
 * ContainerFileContext passed as the reference constant. The context tracks position and size, so
 * position, size and end-of-file questions are answered without asking the stream; code that moves
 * the stream must keep the two in step. Once the context is marked aborted, handlers leave the
 * stream alone. The label, a fixed-size record normally at the very end of the file, is read and
 * written here as well.
 */
#include "storage/ContainerMetaHandler.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/containers/ByteCoding.h"
#include "storage/ContainerSession.h"
#include "storage/Stream.h"
#include "storage/container/Records.h"

namespace scx {
namespace {

constexpr CMErrorNbr kSeekFailedReport = 0;
constexpr CMErrorNbr kLabelWriteReport = 50;
constexpr CMErrorNbr kCreateAccessDeniedReport = 1020;
constexpr CMErrorNbr kCreateFailedReport = 1001;
constexpr uint16_t kLabelFlagsWritten = 0x0101;
constexpr uint32_t kMagicSize = 8;

ContainerFileContext* ContextOf(CMRefCon refCon) { return static_cast<ContainerFileContext*>(refCon); }

bool IsLabelMagic(const uint8_t* p) {
  return !std::memcmp(p, container::kLabelMagic, kMagicSize) ||
         !std::memcmp(p, container::kLabelMagicAlternate, kMagicSize);
}

void Report(CMErrorNbr code) {
  // Without a current session there is nobody to tell, and the error goes unreported.
  if (CMSession session = GetContainerSession()) CMOrvelError(session, code);
}

// Moves the stream to the position unless it is there already.
bool SeekTo(ContainerFileContext* c, uint32_t position) {
  // After an abort the move counts as done, so ContainerSetPosStream still updates the tracked
  // position.
  if (c->aborted) return true;
  return IsDone(c->stream->Seek(position, SeekOrigin::kStart));
}

// Reads at a position; the count read (0 on failure).
uint32_t ReadAt(ContainerFileContext* c, uint32_t position, void* buffer, uint32_t n) {
  if (!IsDone(c->stream->Seek(position, SeekOrigin::kStart))) return 0;
  uint32_t got = 0;
  FileStatus status = c->stream->Read(buffer, n, &got);
  // The position follows the bytes the stream delivered even when the read then failed and 0 is
  // returned.
  c->position = position + got;
  return IsDone(status) ? got : 0;
}

// Copies a number of the width in the processor's order (files are
// little-endian); a negative size copies that many bytes unchanged.
void CopyData(void* destination, const void* source, int32_t size) {
  // Sizes 1 and 2 copy that many bytes and any other size from 0 up copies 4, while -5 copies 5.
  // Widening to 64 bits first lets the most negative 32-bit size be negated.
  size_t n = size < 0 ? static_cast<size_t>(-static_cast<int64_t>(size)) : (size == 1 || size == 2) ? size : 4;
  std::memcpy(destination, source, n);
}

}  // namespace

// The library's open mode is ignored; the context's openFlags decide how the stream is opened.
// Success returns the context itself, failure null with the reason in lastStatus.
CMRefCon ContainerOpenStream(CMRefCon refCon, CMOpenMode) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || !c->stream) return nullptr;
  const bool creating = (c->openFlags & kStreamCreate) != 0;
  FileStatus status = c->stream->Open(c->openFlags);
  uint32_t size = 0;
  // An existing file needs its size, because the label is located from the end. If the size cannot
  // be had, the stream is closed again and the open counts as failed.
  if (IsDone(status) && !creating) {
    status = c->stream->GetSize(&size);
    if (!IsDone(status)) c->stream->Close();
  }
  c->lastStatus = status;
  if (!IsDone(status)) {
    // Only a failed create is reported to the session; for a failed open the caller has
    // lastStatus.
    if (creating) Report(status == FileStatus::kAccessDenied ? kCreateAccessDeniedReport : kCreateFailedReport);
    return nullptr;
  }
  c->position = 0;
  c->size = creating ? 0 : size;
  return c;
}

void ContainerCloseStream(CMRefCon refCon) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || c->aborted) return;
  FileStatus status = c->stream->Close();
  // The library gets no result from a close, so the status is kept in the context, and the first
  // failure is not overwritten by a later close.
  if (IsDone(c->closeStatus)) c->closeStatus = status;
}

CMSize ContainerFlushStream(CMRefCon refCon) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || c->aborted) return 0;
  return IsDone(c->stream->Flush()) ? 0 : static_cast<CMSize>(-1);
}

CMSize ContainerSetPosStream(CMRefCon refCon, CMCount offset, CMSeekMode mode) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c) return static_cast<CMSize>(-1);
  // Mode 0 counts from the start, 1 from the current position and any other from the end. The sum
  // is 64 bits wide: position 0xFFFFFFF0 plus 0x20 gives 0x100000010, which is refused below
  // instead of wrapping to 0x10.
  uint64_t base = mode == 0 ? 0 : mode == 1 ? c->position : c->size;
  uint64_t target = base + offset;
  if (target > std::numeric_limits<uint32_t>::max()) {
    Report(kSeekFailedReport);
    return static_cast<CMSize>(-1);
  }
  // A target equal to the tracked position costs no seek. One past the end is passed on to the
  // stream and leaves the tracked size alone.
  if (target != c->position && !SeekTo(c, static_cast<uint32_t>(target))) {
    Report(kSeekFailedReport);
    return static_cast<CMSize>(-1);
  }
  c->position = static_cast<uint32_t>(target);
  return 0;
}

CMCount ContainerGetPosStream(CMRefCon refCon) {
  ContainerFileContext* c = ContextOf(refCon);
  return c ? c->position : 0;
}

CMSize ContainerReadStream(CMRefCon refCon, CMPtr buffer, CMSize itemSize, CMCount count) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || c->aborted || itemSize == 0 || count == 0) return 0;
  uint64_t bytes = uint64_t{itemSize} * count;
  if (bytes > std::numeric_limits<uint32_t>::max()) return 0;
  uint32_t got = 0;
  if (!IsDone(c->stream->Read(buffer, static_cast<uint32_t>(bytes), &got))) got = 0;
  c->position += got;
  // The result counts whole items while the position moves by bytes: 10 bytes read as 4-byte items
  // return 2 and advance by 10.
  return got / itemSize;
}

CMSize ContainerWriteStream(CMRefCon refCon, CMPtr buffer, CMSize itemSize, CMCount count) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || count == 0) return 0;
  if (c->aborted) return 0;
  uint64_t bytes = uint64_t{itemSize} * count;
  // The end of the write must stay within 32 bits: at position 0xFFFFFF00, 255 bytes still fit and
  // 256 are refused.
  if (bytes > std::numeric_limits<uint32_t>::max() - c->position) return 0;
  if (!IsDone(c->stream->Write(buffer, static_cast<uint32_t>(bytes)))) return 0;
  c->position += static_cast<uint32_t>(bytes);
  // The size is a high-water mark, so overwriting bytes in the middle does not change it.
  if (c->position > c->size) c->size = c->position;
  return count;
}

CMBoolean ContainerEofStream(CMRefCon refCon) {
  ContainerFileContext* c = ContextOf(refCon);
  // A missing context counts as the end, so a loop reading until the end stops.
  return !c || c->position >= c->size;
}

CMCount ContainerSizeStream(CMRefCon refCon) {
  ContainerFileContext* c = ContextOf(refCon);
  return c ? c->size : 0;
}

void ContainerReadLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags* flags, CMCount* bufferSize,
                        CMCount* major, CMCount* minor, CMCount* tocOffset, CMCount* tocSize) {
  // The magic is cleared first and filled in only once a label is found, so zeros tell the library
  // there is none. The other outputs are then left untouched.
  std::memset(magic, 0, kMagicSize);
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || c->aborted || c->size < kContainerLabelSize) return;
  uint8_t label[kContainerLabelSize];
  const uint32_t lastLabel = c->size - kContainerLabelSize;
  if (ReadAt(c, lastLabel, label, kContainerLabelSize) != kContainerLabelSize) return;
  if (!IsLabelMagic(label)) {
    // Trailing bytes after the label (a padding copy tool): the last magic
    // that begins before the last 24 bytes. Windows overlap by a magic less
    // one byte, so a magic across two windows is seen whole in one.
    uint8_t window[kLabelSearchWindow];
    // In a 100-byte file lastLabel is 76 and high is 83, so the last magic tried starts at 75 and
    // covers bytes 75 to 82. A file that is just a label gives high 7, and the search does not
    // run.
    uint32_t high = lastLabel + kMagicSize - 1;  // a magic at lastLabel - 1 ends here
    bool found = false;
    while (!found && high >= kMagicSize) {
      uint32_t low = high > kLabelSearchWindow ? high - kLabelSearchWindow : 0;
      uint32_t n = high - low;
      if (ReadAt(c, low, window, n) != n) return;
      // Going backwards makes the first hit the last magic in the file. With n at 83, the starts
      // tried run from 75 down to 0.
      for (uint32_t at = n - kMagicSize + 1; at-- > 0;) {
        if (IsLabelMagic(window + at)) {
          // The whole label is read again, since it may run past the window. It fits in the file
          // because a hit starts before lastLabel.
          if (ReadAt(c, low + at, label, kContainerLabelSize) != kContainerLabelSize) return;
          found = true;
          break;
        }
      }
      if (low == 0) break;
      // The next window ends 7 bytes above this one's start, so it takes in a magic starting at
      // low - 1 and none already tried.
      high = low + kMagicSize - 1;
    }
    if (!found) return;
  }
  std::memcpy(magic, label, kMagicSize);
  *flags = DecodeU16(label + 8);
  *bufferSize = DecodeU16(label + 10);
  *major = DecodeU16(label + 12);
  *minor = DecodeU16(label + 14);
  *tocOffset = DecodeU32(label + 16);
  *tocSize = DecodeU32(label + 20);
}

void ContainerWriteLabel(CMRefCon refCon, CMMagicBytes magic, CMContainerFlags flags, CMCount bufferSize, CMCount major,
                         CMCount minor, CMCount tocOffset, CMCount tocSize) {
  ContainerFileContext* c = ContextOf(refCon);
  if (!c || c->aborted) return;
  // The label goes at the tracked end of the file. A failed move has already been reported by
  // ContainerSetPosStream.
  if (ContainerSetPosStream(refCon, 0, 2) != 0) return;
  uint8_t label[kContainerLabelSize];
  std::memcpy(label, magic, kMagicSize);
  // The bits of kLabelFlagsWritten are set whatever the caller passes: flags of 0 are stored as
  // 0x0101. Flags, buffer size and version numbers have 16-bit fields and must fit them.
  EncodeU16(label + 8, static_cast<uint16_t>(flags | kLabelFlagsWritten));
  EncodeU16(label + 10, static_cast<uint16_t>(bufferSize));
  EncodeU16(label + 12, static_cast<uint16_t>(major));
  EncodeU16(label + 14, static_cast<uint16_t>(minor));
  EncodeU32(label + 16, tocOffset);
  EncodeU32(label + 20, tocSize);
  // With an item size of 1 the count returned is in bytes, so anything but the full label size
  // means failure.
  if (ContainerWriteStream(refCon, label, 1, kContainerLabelSize) != kContainerLabelSize) Report(kLabelWriteReport);
}

void ContainerExtractData(CMRefCon, const void* source, int32_t size, void* destination) {
  CopyData(destination, source, size);
}

// The same copy as ContainerExtractData, but with destination and source in the opposite order, so
// the two cannot share one handler.
void ContainerFormatData(CMRefCon, void* destination, int32_t size, const void* source) {
  CopyData(destination, source, size);
}

CMHandlerAddr ContainerMetaHandler(CMType, const char* operation) {
  struct Entry {
    const char* name;
    CMHandlerAddr handler;
  };
  // clang-format off
  static const Entry kEntries[] = {
      {"CMLib:OpenStream", reinterpret_cast<CMHandlerAddr>(&ContainerOpenStream)},
      {"CMLib:CloseStream", reinterpret_cast<CMHandlerAddr>(&ContainerCloseStream)},
      {"CMLib:FlushStream", reinterpret_cast<CMHandlerAddr>(&ContainerFlushStream)},
      {"CMLib:SetPosStream", reinterpret_cast<CMHandlerAddr>(&ContainerSetPosStream)},
      {"CMLib:GetPosStream", reinterpret_cast<CMHandlerAddr>(&ContainerGetPosStream)},
      {"CMLib:ReadStream", reinterpret_cast<CMHandlerAddr>(&ContainerReadStream)},
      {"CMLib:WriteStream", reinterpret_cast<CMHandlerAddr>(&ContainerWriteStream)},
      {"CMLib:EofStream", reinterpret_cast<CMHandlerAddr>(&ContainerEofStream)},
      {"CMLib:TruncateStream", nullptr},
      {"CMLib:SizeStream", reinterpret_cast<CMHandlerAddr>(&ContainerSizeStream)},
      {"CMLib:ReadLabel", reinterpret_cast<CMHandlerAddr>(&ContainerReadLabel)},
      {"CMLib:WriteLabel", reinterpret_cast<CMHandlerAddr>(&ContainerWriteLabel)},
      {"CMLib:ReturnParentValue", nullptr},
      {"CMLib:ReturnContainerName", nullptr},
      {"CMLib:TargetContainerDynamicValueType", nullptr},
      {"CMLib:ExtractData", reinterpret_cast<CMHandlerAddr>(&ContainerExtractData)},
      {"CMLib:FormatData", reinterpret_cast<CMHandlerAddr>(&ContainerFormatData)},
  };
  // clang-format on
  constexpr size_t kCount = std::size(kEntries);
  // The library asks in table order, so the search starts after the last hit.
  static size_t next = 0;
  if (!operation) return nullptr;
  // A hit on the first entry sets next to 1, so a request for the second matches at once. The
  // search wraps round the table, so requests in another order are still found, only with more
  // comparisons.
  for (size_t step = 0; step < kCount; ++step) {
    size_t at = (next + step) % kCount;
    if (!std::strcmp(kEntries[at].name, operation)) {
      next = (at + 1) % kCount;
      // A name listed with a null handler gives the same answer as an unknown one.
      return kEntries[at].handler;
    }
  }
  return nullptr;
}

}  // namespace scx
