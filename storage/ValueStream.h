// A stream over one value of a container object: a root-storage stream (the
// property named like the stream, type "SCXStreamType") or a stream listed in
// a storage directory (property "OleStream", type "StreamData").
#ifndef SCX_STORAGE_VALUESTREAM_H
#define SCX_STORAGE_VALUESTREAM_H

#include <cstdint>
#include <string>

#include "CMApi.h"
#include "storage/Stream.h"

namespace scx {

class CContainerStorage;

enum class ValueStreamKind : uint8_t { kRootStorage, kDirectory };

class CValueStream final : public CStream {
 public:
  // Data goes to the container in pieces of at most this many bytes, and a
  // gap before the data is filled with zeros in pieces of at most kGapPiece.
  static constexpr uint32_t kWritePiece = 0xFC00;
  static constexpr uint32_t kGapPiece = 100;

  // `property` names the root-storage stream; a directory stream ignores it.
  CValueStream(CMObject object, CContainerStorage* storage, std::string property, ValueStreamKind kind);
  ~CValueStream() override;

  FileStatus Open(uint16_t flags) override;
  FileStatus Close() override;
  // A value of a container closed since (or reopened) is gone.
  bool IsOpen() const override;
  FileStatus Seek(int64_t offset, SeekOrigin origin) override;
  FileStatus GetPosition(uint32_t* position) override;
  FileStatus GetSize(uint32_t* size) override;
  FileStatus SetSize(uint32_t size) override;
  FileStatus Read(void* buffer, uint32_t length, uint32_t* count) override;
  FileStatus Write(const void* buffer, uint32_t length) override;
  FileStatus Flush() override { return IsOpen() ? FileStatus::kDone : FileStatus::kNotOpen; }
  StreamKind GetKind() const override { return StreamKind::kValue; }
  std::unique_ptr<CStream> Duplicate() const override { return nullptr; }
  std::string GetDisplayName() const override { return property_; }
  std::string GetDefaultName() const override { return property_; }

 private:
  // Zeros from the end to the position, which lies past it.
  FileStatus FillGap();
  FileStatus WritePiece(const void* data, uint32_t n);

  CMObject object_;
  CContainerStorage* storage_;
  std::string property_;
  bool directoryStream_;
  CMValue value_ = nullptr;
  uint32_t openCount_ = 0;  // the storage's open count the value belongs to
  uint32_t position_ = 0;
  uint32_t size_ = 0;
};

}  // namespace scx

#endif
