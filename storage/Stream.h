// The byte stream every byte of the document file passes through: disk files,
// streams over a container value and the host's callback stream. Operations
// answer a FileStatus; sizes and positions are 32-bit, as in the file format.
#ifndef SCX_STORAGE_STREAM_H
#define SCX_STORAGE_STREAM_H

#include <cstdint>
#include <memory>
#include <string>

#include "storage/FileStatus.h"

namespace scx {

class CFile;

enum class SeekOrigin : uint8_t { kStart = 0, kCurrent = 1, kEnd = 2 };

// What a stream is; the native handler saves over streams of kind 1 only.
enum class StreamKind : uint16_t { kFile = 1, kValue = 6 };

class CStream {
 public:
  CStream() = default;
  virtual ~CStream();
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  virtual FileStatus Open(uint16_t flags) = 0;
  virtual FileStatus Close() = 0;
  virtual bool IsOpen() const = 0;
  virtual FileStatus Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual FileStatus GetPosition(uint32_t* position) = 0;
  // Deletes what the stream stands on (a disk file); nothing for others.
  virtual FileStatus DeleteFile() { return FileStatus::kDone; }
  virtual FileStatus GetSize(uint32_t* size) = 0;
  // Seeks there and writes nothing, which sets the end there.
  virtual FileStatus SetSize(uint32_t size) = 0;
  // *count is the bytes read; a short count at the end is no failure.
  virtual FileStatus Read(void* buffer, uint32_t length, uint32_t* count) = 0;
  virtual FileStatus Write(const void* buffer, uint32_t length) = 0;
  virtual FileStatus Commit(intptr_t /*value*/) { return FileStatus::kDone; }
  virtual FileStatus Flush() { return FileStatus::kDone; }
  virtual FileStatus MakeReadOnly() { return FileStatus::kDone; }
  virtual bool IsNotOrdinaryFile() const { return false; }
  virtual FileStatus MakeWritable() { return FileStatus::kDone; }
  virtual StreamKind GetKind() const = 0;
  virtual std::unique_ptr<CStream> Duplicate() const = 0;
  virtual std::unique_ptr<CStream> NewSibling(const std::string& /*extensionOrName*/) const { return nullptr; }
  virtual std::unique_ptr<CStream> NewInDirectory(const std::string& /*name*/) const { return nullptr; }
  virtual const std::string& GetName() const;
  // The stream becomes the temporary file of a safe save over the target.
  virtual void SetTempNameMode(CFile* /*target*/) {}
  virtual FileStatus SetAttributes(uint32_t /*flags*/) { return FileStatus::kDone; }
  virtual bool IsOrdinaryFile() const { return true; }
  virtual bool TestAttributes() const { return true; }
  virtual void SetKeepBackup(bool /*keep*/) {}
  virtual bool KeepsBackup() const { return false; }
  virtual std::string GetDisplayName() const = 0;
  virtual std::string GetDefaultName() const = 0;

  // Set when the stream is deleted by whoever holds it.
  bool IsOwned() const { return owned_; }
  void SetOwned(bool owned) { owned_ = owned; }

 private:
  bool owned_ = false;
};

// The position a seek asks for, from the stream's position and size; false
// for an unknown origin or a target outside 0 to 2^32 - 1 (*target is still
// set, so a caller can tell a target before the start).
bool SeekTarget(int64_t offset, SeekOrigin origin, uint32_t position, uint32_t size, int64_t* target);

// Which streams CopyStream opens first (destination with
// kStreamCopyDestination, source with kStreamCopySource) and closes again.
enum class CopyOpens : uint8_t { kNeither, kSource, kDestination, kBoth };

// Copies the source into the destination block by block. 0 or 1.
FileStatus CopyStream(CStream& destination, CStream& source, CopyOpens opens);

}  // namespace scx

#endif
