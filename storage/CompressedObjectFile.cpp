/*
 * Swaps a temporary file in for the object file's real stream, so that objects are read and
 * written uncompressed while the real stream holds only imploded bytes. For a write, BeginWrite
 * makes the swap and FinishCompressedWrite implodes the temporary file into the real stream and
 * swaps back. For a read, PrepareObjectStream explodes first and swaps after, and the swap lasts
 * until RestoreStream undoes it or LetFileGo makes it permanent. A non-null setAside_ marks a swap
 * in force.
 */
#include "storage/CompressedObjectFile.h"

#include "core/runtime/GlobalMemory.h"
#include "platform/Dcl.h"
#include "platform/GlobalMemory.h"
#include "storage/TempFile.h"

namespace scx {

namespace {

// A codec work area in global memory, freed with the call.
class WorkArea {
 public:
  // When the block cannot be allocated or locked, data_ stays null and Span is empty; users must
  // test for that before running the codec.
  explicit WorkArea(size_t size) : size_(size), block_(GlobalAllocBlock(0, size)) {
    if (block_) data_ = static_cast<uint8_t*>(platform::GlobalLock(block_));
  }
  ~WorkArea() {
    if (!block_) return;
    platform::GlobalUnlock(block_);
    platform::GlobalFree(block_);
  }
  // A copy would unlock and free the same block a second time.
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;
  std::span<uint8_t> Span() const { return data_ ? std::span<uint8_t>(data_, size_) : std::span<uint8_t>(); }

 private:
  size_t size_;
  platform::GlobalHandle block_;
  uint8_t* data_ = nullptr;
};

// The codec's callbacks over two streams. A read error ends the input as
// the end of the stream would, so it is noted and fails the call after.
struct Pipe {
  CStream& from;
  CStream& to;
  bool readFailed = false;

  static size_t Read(uint8_t* buffer, size_t size, void* context) {
    auto* pipe = static_cast<Pipe*>(context);
    uint32_t got = 0;
    if (!IsDone(pipe->from.Read(buffer, static_cast<uint32_t>(size), &got))) {
      pipe->readFailed = true;
      return 0;
    }
    return got;
  }
  static bool Write(const uint8_t* data, size_t size, void* context) {
    auto* pipe = static_cast<Pipe*>(context);
    // False tells the codec that the output failed, so a write error needs no flag of its own.
    return IsDone(pipe->to.Write(data, static_cast<uint32_t>(size)));
  }
};

}  // namespace

CCompressedObjectFile::CCompressedObjectFile(CStream* stream, bool ownsStream, bool currentFormat)
    : CObjectFile(stream, ownsStream, currentFormat) {}

CCompressedObjectFile::CCompressedObjectFile(CStream* file, bool ownsFile, CContainerStorage* storage,
                                             uint32_t openFlags, ContainerMode mode, bool currentFormat)
    : CObjectFile(file, ownsFile, storage, openFlags, mode, currentFormat) {}

// The real stream goes back before temp_ is destroyed, so the base class is not left holding a
// pointer to a deleted stream.
CCompressedObjectFile::~CCompressedObjectFile() { RestoreStream(); }

void CCompressedObjectFile::RestoreStream() {
  // With no swap in force this does nothing, so callers need not check first.
  if (!setAside_) return;
  if (temp_ && temp_->IsOpen()) CloseStream();
  TakeStream();
  ReplaceStream(setAside_, setAsideOwned_);
  setAside_ = nullptr;
  setAsideOwned_ = false;
  // The temporary file is deleted with its object.
  temp_.reset();
}

bool CCompressedObjectFile::LetFileGo() {
  // Only an object file working from its temporary copy can let the real stream go.
  if (!setAside_ || !temp_ || Stream() != temp_.get()) return false;
  if (setAsideOwned_) delete setAside_;
  setAside_ = nullptr;
  setAsideOwned_ = false;
  // The object file deletes the copy, and the temporary file with it.
  TakeStream();
  // Ownership moves from temp_ to the object file. With setAside_ already null, a later
  // RestoreStream leaves the copy in place.
  ReplaceStream(temp_.release(), true);
  ReleaseStorage();
  return true;
}

FileStatus CCompressedObjectFile::BeginWrite() {
  // A stream read through its exploded copy goes back first, so the write
  // can close it.
  RestoreStream();
  // The base class begins the write on the real stream, so this must come before the swap.
  FileStatus status = CObjectFile::BeginWrite();
  if (!IsDone(status)) return status;
  temp_ = std::make_unique<CTempFile>();
  if (!IsDone(temp_->Open(kStreamCreateReadWrite | kStreamCreateTemp))) {
    temp_.reset();
    return FileStatus::kCompressionFailed;
  }
  setAsideOwned_ = false;
  // Ownership is read while the object file still holds the stream it describes.
  bool owned = OwnsStream();
  setAside_ = TakeStream();
  setAsideOwned_ = owned;
  // The stream is lent, not given: temp_ remains its owner, and two owners would delete it twice.
  ReplaceStream(temp_.get(), false);
  return FileStatus::kDone;
}

FileStatus CCompressedObjectFile::FinishCompressedWrite(FileStatus status) {
  if (!setAside_) return status;
  FileStatus result = status;
  // After a failed write nothing is imploded, but the real stream is still closed and put back
  // below.
  if (IsDone(status)) {
    CloseStream();
    // Failure is assumed until the temporary file has been reopened, rewound and imploded without
    // a read error.
    result = FileStatus::kCompressionFailed;
    if (IsDone(temp_->Open(kStreamOpenShared)) && IsDone(temp_->Seek(0, SeekOrigin::kStart))) {
      WorkArea work(platform::kImplodeWorkSize);
      Pipe pipe{*temp_, *setAside_};
      if (!work.Span().empty() &&
          platform::Implode(Pipe::Read, Pipe::Write, &pipe, work.Span(), platform::DclLiterals::kBinary,
                            platform::kDclDictionary2K) == platform::DclResult::kOk &&
          !pipe.readFailed) {
        result = FileStatus::kDone;
      }
    }
  }
  FileStatus closed = setAside_->Close();
  // A failed close turns success into a compression error, but an earlier error is kept.
  if (IsDone(result) && !IsDone(closed)) result = FileStatus::kCompressionFailed;
  RestoreStream();
  return result;
}

FileStatus CCompressedObjectFile::PrepareObjectStream(bool compressed, FileStatus status) {
  if (!compressed || !IsDone(status)) return status;
  RestoreStream();
  // The copy stays in a local until it is complete, so a failed explode leaves the object file on
  // its own stream.
  auto temp = std::make_unique<CTempFile>();
  if (!IsDone(temp->Open(kStreamCreateReadWrite | kStreamCreateTemp))) return FileStatus::kCompressionFailed;
  CStream* source = Stream();
  WorkArea work(platform::kExplodeWorkSize);
  Pipe pipe{*source, *temp};
  bool exploded =
      IsDone(source->Seek(0, SeekOrigin::kStart)) && !work.Span().empty() &&
      platform::Explode(Pipe::Read, Pipe::Write, &pipe, work.Span(), kExplodeLimit) == platform::DclResult::kOk &&
      !pipe.readFailed;
  // A failed explode deletes its temporary file with the object.
  if (!exploded) return FileStatus::kCompressionFailed;
  if (!IsDone(temp->Close())) return FileStatus::kCompressionFailed;
  CloseStream();
  bool owned = OwnsStream();
  setAside_ = TakeStream();
  setAsideOwned_ = owned;
  temp_ = std::move(temp);
  ReplaceStream(temp_.get(), false);
  // If this open fails the swap still stands, and the next RestoreStream undoes it.
  return temp_->Open(kStreamOpenShared);
}

}  // namespace scx
