/*
 * Presents one value of a container object as a byte stream. Open finds or creates the value,
 * reads and writes then work at a position kept here, and Close releases the value or deletes it
 * when empty. The stream keeps its own copy of the value's size, which each write and cut must
 * update. It is tied to one opening of the storage: once that closes, the value can no longer be
 * used, even if the storage is opened again.
 */
#include "storage/ValueStream.h"

#include <algorithm>
#include <limits>

#include "storage/ContainerStorage.h"

namespace scx {

CValueStream::CValueStream(CMObject object, CContainerStorage* storage, std::string property, ValueStreamKind kind)
    : object_(object),
      storage_(storage),
      property_(std::move(property)),
      directoryStream_(kind == ValueStreamKind::kDirectory) {}

// An open stream still asks its storage for its state here, so the storage object must outlive it.
CValueStream::~CValueStream() { Close(); }

FileStatus CValueStream::Open(uint16_t flags) {
  // Reopening first closes the old value, which deletes it if it is empty.
  if (IsOpen()) Close();
  if (!object_ || !storage_ || !storage_->IsOpen()) return FileStatus::kFailed;
  CMErrorNbr error = kCMNoError;
  CMProperty property = directoryStream_ ? storage_->Names().oleStream : storage_->RegisterProperty(property_.c_str());
  CMType type = directoryStream_ ? storage_->Names().streamData : storage_->Names().streamType;
  if (!property || !type) return FileStatus::kFailed;
  CMValue value = CMWUseValue(&error, object_, property, type);
  if (flags & kStreamCreate) {
    if (value) {
      // A new value is empty: the old one's bytes go.
      CMSize old = CMWGetValueSize(&error, value);
      // The value itself is reused and only its data is removed, so the object does not gain a
      // second value of this type.
      if (error == kCMNoError && old > 0) CMWDeleteValueData(&error, value, 0, old);
    } else {
      value = CMWNewValue(&error, object_, property, type);
    }
    if (!value || error != kCMNoError) {
      if (value) CMWReleaseValue(&error, value);
      return FileStatus::kFailed;
    }
    size_ = 0;
  } else {
    // A missing value has its own status, so a caller can tell it from a container error.
    if (!value) return FileStatus::kNotFound;
    size_ = CMWGetValueSize(&error, value);
    if (error != kCMNoError) {
      CMWReleaseValue(&error, value);
      return FileStatus::kFailed;
    }
  }
  value_ = value;
  // Remembered so that IsOpen can tell this opening of the storage from a later one, in which
  // value_ would be stale.
  openCount_ = storage_->GetOpenCount();
  position_ = 0;
  return FileStatus::kDone;
}

bool CValueStream::IsOpen() const {
  return value_ != nullptr && storage_->IsOpen() && storage_->GetOpenCount() == openCount_;
}

FileStatus CValueStream::Close() {
  if (!value_) return FileStatus::kDone;
  CMErrorNbr error = kCMNoError;
  // If the storage was closed in the meantime, the value went with that opening: it must not be
  // passed to the container and is just forgotten.
  if (storage_->IsOpen() && storage_->GetOpenCount() == openCount_) {
    // The container refuses to write a value without data (its report 43
    // would fail the close): an empty stream is stored as no stream.
    if (size_ == 0) {
      CMWDeleteValue(&error, value_);
    } else {
      CMWReleaseValue(&error, value_);
    }
  }
  value_ = nullptr;
  position_ = size_ = 0;
  return FileStatus::kDone;
}

FileStatus CValueStream::Seek(int64_t offset, SeekOrigin origin) {
  if (!IsOpen()) return FileStatus::kNotOpen;
  int64_t target = 0;
  if (!SeekTarget(offset, origin, position_, size_, &target)) {
    // A target before the start leaves the position at the start.
    if (target < 0) position_ = 0;
    return FileStatus::kSeekOutside;
  }
  // The position may lie past the end. Nothing is stored until a write fills the gap.
  position_ = static_cast<uint32_t>(target);
  return FileStatus::kDone;
}

FileStatus CValueStream::GetPosition(uint32_t* position) {
  *position = position_;
  return IsOpen() ? FileStatus::kDone : FileStatus::kNotOpen;
}

FileStatus CValueStream::GetSize(uint32_t* size) {
  *size = size_;
  return IsOpen() ? FileStatus::kDone : FileStatus::kNotOpen;
}

FileStatus CValueStream::SetSize(uint32_t size) {
  if (FileStatus status = Seek(size, SeekOrigin::kStart); !IsDone(status)) return status;
  // The empty write does the work. From 100 bytes, a size of 40 cuts 60 and a size of 150 adds 50
  // zeros; the position ends at the new size.
  return Write(nullptr, 0);
}

FileStatus CValueStream::Read(void* buffer, uint32_t length, uint32_t* count) {
  *count = 0;
  if (!IsOpen()) return FileStatus::kNotOpen;
  // A position at or past the end leaves nothing to read, which gives a count of 0 and kDone.
  uint32_t remaining = position_ < size_ ? size_ - position_ : 0;
  uint32_t wanted = std::min(length, remaining);
  CMErrorNbr error = kCMNoError;
  CMSize got = wanted ? CMWReadValueData(&error, value_, buffer, position_, wanted) : 0;
  // After a container error, or an impossible count, no bytes are reported and the position stays
  // put, although the buffer may have been changed.
  if (error != kCMNoError || got > wanted) got = 0;
  position_ += got;
  *count = got;
  return got == wanted ? FileStatus::kDone : FileStatus::kFailed;
}

FileStatus CValueStream::WritePiece(const void* data, uint32_t n) {
  CMErrorNbr error = kCMNoError;
  CMWWriteValueData(&error, value_, const_cast<void*>(data), position_, n);
  // A failed piece leaves position and size as they were before it.
  if (error != kCMNoError) return FileStatus::kWriteFailed;
  position_ += n;
  if (position_ > size_) size_ = position_;
  return FileStatus::kDone;
}

FileStatus CValueStream::FillGap() {
  static const uint8_t kZeros[kGapPiece] = {};
  uint32_t at = position_;
  // Zeros are written from the old end up to the wanted position. With size 100 and position 150,
  // the position goes back to 100 and returns to 150 after 50 zeros. After a failure it stays
  // where the last good piece ended.
  position_ = size_;
  while (position_ < at) {
    if (FileStatus status = WritePiece(kZeros, std::min(kGapPiece, at - position_)); !IsDone(status)) return status;
  }
  return FileStatus::kDone;
}

FileStatus CValueStream::Write(const void* buffer, uint32_t length) {
  if (!IsOpen()) return FileStatus::kNotOpen;
  // The sum is made in 64 bits, as 32 bits would wrap: position 4,294,967,290 plus 10 is refused
  // before anything is written.
  if (uint64_t{position_} + length > std::numeric_limits<uint32_t>::max()) return FileStatus::kWriteFailed;
  // This comes before the test for an empty write, so that such a write past the end extends the
  // value.
  if (position_ > size_) {
    if (FileStatus status = FillGap(); !IsDone(status)) return status;
  }
  if (length == 0) {
    // Writing nothing sets the end at the position.
    if (position_ < size_) {
      CMErrorNbr error = kCMNoError;
      CMWDeleteValueData(&error, value_, position_, size_ - position_);
      if (error != kCMNoError) return FileStatus::kWriteFailed;
      size_ = position_;
    }
    return FileStatus::kDone;
  }
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  for (uint32_t done = 0; done < length;) {
    // Long writes go out in pieces of at most kWritePiece bytes. If one fails, the earlier pieces
    // stay written and the position stands after them.
    uint32_t n = std::min(kWritePiece, length - done);
    if (FileStatus status = WritePiece(bytes + done, n); !IsDone(status)) return status;
    done += n;
  }
  return FileStatus::kDone;
}

}  // namespace scx
