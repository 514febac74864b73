/*
 * Presents a document kept in the host's own store as an ordinary stream by forwarding operations
 * to functions the host installed. One process-wide table holds those functions and a host value;
 * it is looked up at the time of a call, so a new table also takes effect on streams already made.
 * The host tells streams apart by the 32-bit handle registered at construction. Where the host
 * left a function out, reads and queries succeed with nothing delivered, while writes and resizes
 * fail.
 */
#include "storage/CallbackStream.h"

#include <limits>

#include "storage/DocumentStorageCache.h"

namespace scx {
namespace {

struct HostTable {
  SCXStreamCallbacks callbacks{};
  intptr_t value = 0;
};

HostTable& Table() {
  static HostTable table;
  return table;
}

// The host's number becomes the status unchanged, so its functions must return FileStatus values.
FileStatus FromHost(uint16_t status) { return static_cast<FileStatus>(status); }

}  // namespace

void SetCallbackStreamHandlers(const SCXStreamCallbacks* callbacks, intptr_t hostValue) {
  Table().callbacks = callbacks ? *callbacks : SCXStreamCallbacks{};
  Table().value = callbacks ? hostValue : 0;
}

CCallbackStream::CCallbackStream()
    : handle_(platform::HandleTable::Instance().Add(this, platform::HandleKind::kHost)) {}

// Close comes before Remove because the host's close function still receives the handle.
CCallbackStream::~CCallbackStream() {
  if (open_) Close();
  platform::HandleTable::Instance().Remove(handle_, platform::HandleKind::kHost);
}

const std::string& CCallbackStream::GetName() const {
  static const std::string kName = kCallbackStreamName;
  return kName;
}

FileStatus CCallbackStream::Open(uint16_t flags) {
  open_ = true;
  auto fn = Table().callbacks.open;
  return fn ? FromHost(fn(handle_, Table().value, flags)) : FileStatus::kDone;
}

FileStatus CCallbackStream::Close() {
  open_ = false;
  auto fn = Table().callbacks.close;
  return fn ? FromHost(fn(handle_, Table().value)) : FileStatus::kDone;
}

FileStatus CCallbackStream::Seek(int64_t offset, SeekOrigin origin) {
  // The host takes a signed 32-bit offset; 2147483648, one past the largest, is refused here
  // instead of wrapping to a negative one.
  if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
    return FileStatus::kSeekOutside;
  auto fn = Table().callbacks.seek;
  return fn ? FromHost(fn(handle_, Table().value, static_cast<int32_t>(offset), static_cast<int32_t>(origin)))
            : FileStatus::kDone;
}

FileStatus CCallbackStream::GetPosition(uint32_t* position) {
  *position = 0;
  auto fn = Table().callbacks.position;
  return fn ? FromHost(fn(handle_, Table().value, position)) : FileStatus::kDone;
}

FileStatus CCallbackStream::GetSize(uint32_t* size) {
  *size = 0;
  auto fn = Table().callbacks.size;
  return fn ? FromHost(fn(handle_, Table().value, size)) : FileStatus::kDone;
}

FileStatus CCallbackStream::SetSize(uint32_t size) {
  auto fn = Table().callbacks.setSize;
  // Without the host's function nothing was cut or grown: that is no success.
  return fn ? FromHost(fn(handle_, Table().value, size)) : FileStatus::kWriteFailed;
}

FileStatus CCallbackStream::Read(void* buffer, uint32_t length, uint32_t* count) {
  *count = 0;
  auto fn = Table().callbacks.read;
  if (!fn) return FileStatus::kDone;
  uint32_t got = 0;
  FileStatus status = FromHost(fn(handle_, Table().value, buffer, length, &got));
  // A count above the length asked would send readers past their buffers.
  if (got > length) return FileStatus::kFailed;
  *count = got;
  // Bytes delivered before a failure stay counted, so the count can be above 0 with a failed
  // status.
  return status;
}

FileStatus CCallbackStream::Write(const void* buffer, uint32_t length) {
  auto fn = Table().callbacks.write;
  return fn ? FromHost(fn(handle_, Table().value, buffer, length)) : FileStatus::kWriteFailed;
}

}  // namespace scx
