// Fixtures of the storage tests: the test file system installed, the
// container session ended after each test, a stream that records what is
// asked of the stream below it, and documents made in code.
#ifndef SCX_TESTS_STORAGE_STORAGEFIXTURES_H
#define SCX_TESTS_STORAGE_STORAGEFIXTURES_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/MemFileSystem.h"
#include "storage/ContainerSession.h"
#include "storage/ContainerStorage.h"
#include "storage/RootStorage.h"
#include "storage/Win32File.h"

namespace scx::testing {

using Bytes = std::vector<uint8_t>;

// Byte i is seed + 7i + i / 256, cut to 8 bits, so equal arguments give equal bytes. With seed 1
// the bytes start 1, 8, 15. Byte 256 is 1 + 1792 + 1 = 1794, cut to 2, not the 1 of byte 0: the
// last term makes neighbouring 256-byte blocks differ, so data shifted by one block is noticed.
inline Bytes Pattern(size_t n, uint8_t seed = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}

class MemStorageTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the session ends while the test's file system is
  // still installed. Faults are global and would carry over into the next test.
  ~MemStorageTest() override {
    EndContainerSession();
    platform::DisarmAllFaults();
  }
  // A missing file and an empty one both answer empty bytes; Has tells them apart.
  Bytes Get(const std::string& path) const { return fs_.Contents(path).value_or(Bytes{}); }
  bool Has(const std::string& path) const { return fs_.Contents(path).has_value(); }

  // Declared before scoped_, which refers to it and so is destroyed first.
  platform::MemFileSystem fs_;
  platform::ScopedFileSystem scoped_{fs_};
};

// Passes every call to the stream below and notes it: "open", "close",
// "seek", "read N", "write N", "size", "flush".
class RecordingStream final : public CStream {
 public:
  // Keeps a reference, so the inner stream must outlive this one.
  explicit RecordingStream(CStream& inner) : inner_(inner) {}
  FileStatus Open(uint16_t flags) override { return Note("open", inner_.Open(flags)); }
  FileStatus Close() override { return Note("close", inner_.Close()); }
  bool IsOpen() const override { return inner_.IsOpen(); }
  FileStatus Seek(int64_t offset, SeekOrigin origin) override { return Note("seek", inner_.Seek(offset, origin)); }
  FileStatus GetPosition(uint32_t* p) override { return inner_.GetPosition(p); }
  FileStatus GetSize(uint32_t* s) override { return Note("size", inner_.GetSize(s)); }
  FileStatus SetSize(uint32_t s) override { return Note("setsize", inner_.SetSize(s)); }
  FileStatus Read(void* b, uint32_t n, uint32_t* got) override {
    // The note carries the length asked for, not the length read.
    return Note("read " + std::to_string(n), inner_.Read(b, n, got));
  }
  FileStatus Write(const void* b, uint32_t n) override {
    return Note("write " + std::to_string(n), inner_.Write(b, n));
  }
  FileStatus Flush() override { return Note("flush", inner_.Flush()); }
  // Passed on without a note, like IsOpen, GetPosition and GetKind.
  FileStatus Commit(intptr_t v) override { return inner_.Commit(v); }
  StreamKind GetKind() const override { return inner_.GetKind(); }
  // Not passed on: there is no duplicate to be had, and both names are empty.
  std::unique_ptr<CStream> Duplicate() const override { return nullptr; }
  std::string GetDisplayName() const override { return {}; }
  std::string GetDefaultName() const override { return {}; }

  std::vector<std::string> calls;

 private:
  // The inner call is an argument, so it has finished by the time it is noted; failed calls are
  // noted too.
  FileStatus Note(std::string call, FileStatus status) {
    calls.push_back(std::move(call));
    return status;
  }
  CStream& inner_;
};

// Writes a root-storage stream of the open storage.
inline FileStatus WriteStream(CContainerStorage& storage, const std::string& name, const Bytes& bytes) {
  std::unique_ptr<CStream> stream;
  if (FileStatus s = storage.GetRootStorage()->OpenStream(name, &stream); !IsDone(s)) return s;
  if (FileStatus s = stream->Open(kStreamCreateReadWrite); !IsDone(s)) return s;
  // The length must fit in 32 bits. The stream is closed after a failed write too, and the write's
  // status is the answer.
  FileStatus s = stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
  stream->Close();
  return s;
}

// Empty bytes can mean an empty stream or a failed open; pass status to tell which.
inline Bytes ReadStream(CContainerStorage& storage, const std::string& name, FileStatus* status = nullptr) {
  std::unique_ptr<CStream> stream;
  storage.GetRootStorage()->OpenStream(name, &stream);
  FileStatus s = stream->Open(kStreamOpenForRead);
  if (status) *status = s;
  if (!IsDone(s)) return {};
  uint32_t size = 0;
  stream->GetSize(&size);
  Bytes bytes(size);
  uint32_t got = 0;
  stream->Read(bytes.data(), size, &got);
  // A short read gives a shorter result, so a comparison with the full content fails.
  bytes.resize(got);
  return bytes;
}

// A document file at the path with the given root streams.
inline void MakeDocument(const std::string& path, const std::vector<std::pair<std::string, Bytes>>& streams) {
  // Declared before the storage that borrows it, so it outlives it. A failed ASSERT below leaves
  // only this function, not the calling test.
  CWin32File file(path);
  CContainerStorage storage(&file, CContainerStorage::Ownership::kBorrowed);
  ASSERT_EQ(storage.Create(kStreamCreateContainer), FileStatus::kDone);
  for (const auto& [name, bytes] : streams) ASSERT_EQ(WriteStream(storage, name, bytes), FileStatus::kDone);
  ASSERT_EQ(storage.Close(StorageClose::kCommit), FileStatus::kDone);
}

}  // namespace scx::testing

#endif
