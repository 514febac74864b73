/*
 * Lets a filter read the preview picture of a named document file and give the memory back later.
 * A read opens the file's storage read-only, copies the picture out of its preview stream into a
 * global memory block, unpacks it and answers the size and the block handle. Each answered handle
 * is kept in one set shared by all contexts, and a free is accepted only for a handle in that set,
 * so a read has to come before its free. List and property operations are only checked for an id
 * and then returned as not mine.
 */
#include "application/FilterManagerContext.h"

#include <memory>
#include <set>
#include <string>

#include "core/containers/ByteCoding.h"
#include "core/runtime/GlobalMemory.h"
#include "core/values/PackedBitmap.h"
#include "platform/GlobalMemory.h"
#include "storage/ContainerStorage.h"
#include "storage/DocumentStorageCache.h"
#include "storage/RootStorage.h"
#include "storage/Stream.h"

namespace scx {

namespace {

constexpr uint16_t kPrimList = 32;
constexpr uint16_t kPrimReadPreview = 197;
constexpr uint16_t kPrimCopyStream = 294;
constexpr uint16_t kPrimFreePreview = 288;
constexpr uint16_t kTypeFilterKind = 0x83E1;
constexpr uint16_t kTypeDisplayMode = 0x8091;

constexpr char kPreviewStream[] = "Preview";
// The picture's byte count that leads the stream.
constexpr uint32_t kPreviewCountBytes = 4;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CFilterManagerContext::kApiType,
    kApiTypeFilterManager, 0, 0,
    10, 0, 0,
    0};

// After the leading API type, a row holds an id, an argument count, that many argument types and
// two more words; a lone 0 ends the table. Row 44, for instance, has count 2 and so takes six
// words. A count that disagrees with its types would shift the reading of the rows after it.
constexpr uint16_t kPrimitiveTable[] = {
    CFilterManagerContext::kApiType,
    kPrimList, 1, kValueShort, 0, 0,
    46, 1, kTypeFilterKind, 0, 0,
    44, 2, kTypeFilterKind, kValueText, 0, 0,
    93, 1, kValueShort, 0, 0,
    24, 1, kValueText, 0, 0,
    kPrimCopyStream, 2, kValueText, kTypeBoolean, 0, 0,
    6, 1, kValueText, 0, 0,
    kPrimReadPreview, 1, kValueText, 0, 0,
    kPrimFreePreview, 1, kValueLong, 0, 0,
    97, 2, kValueText, kValueShort, 0, 0,
    0};

// Rows here have a fixed length of five words: id, value type, access and two closing words.
constexpr uint16_t kPropertyTable[] = {
    CFilterManagerContext::kApiType,
    37, kTypeBoolean, kAccessReadWrite, 0, 0,
    232, kTypeDisplayMode, kAccessReadWrite, 0, 0,
    9, kValueShort, kAccessReadWrite, 0, 0,
    570, kValueShort, kAccessReadWrite, 0, 0,
    0};
// clang-format on

// Only blocks handed out by the preview read may be freed through the
// filter manager.
std::set<GlobalHandle>& HandedOut() {
  // Built on first use and kept until the program ends, so a block outlives the context that read
  // it and can be freed through another one.
  static std::set<GlobalHandle> blocks;
  return blocks;
}

// The document storage a preview read opened, released when the read is
// over unless it was cached before.
class StorageUse {
 public:
  // The cache is asked in the initializer, before the body opens the storage; asked afterwards,
  // the answer could already reflect this open.
  explicit StorageUse(const std::string& name)
      : wasCached_(IsCachedDocumentStorage(name, StorageReuse::kAnyMode, StorageMode::kReadOnly)) {
    FileStatus status = FileStatus::kDone;
    storage_ = OpenDocumentStorage(name, StorageReuse::kAnyMode, StorageMode::kReadOnly, &status);
    // A failed open leaves no pointer, so the destructor has nothing to release.
    if (!IsDone(status)) storage_ = nullptr;
  }
  ~StorageUse() {
    if (storage_ && !wasCached_) ReleaseDocumentStorage();
  }
  // A copy would release the same storage a second time.
  StorageUse(const StorageUse&) = delete;
  StorageUse& operator=(const StorageUse&) = delete;
  CContainerStorage* Get() const { return storage_; }

 private:
  bool wasCached_;
  CContainerStorage* storage_ = nullptr;
};

// The picture bytes of an open preview stream in a new block; none when the
// count is larger than what the stream holds after it or a read fails.
GlobalHandle ReadPictureBlock(CStream& stream, size_t* size) {
  uint32_t streamSize = 0;
  uint32_t count = 0;
  uint32_t got = 0;
  // A stream shorter than the count field is refused here, which also keeps the subtraction
  // further down from wrapping below zero.
  if (!IsDone(stream.GetSize(&streamSize)) || streamSize < kPreviewCountBytes) return platform::kNoHandle;
  uint8_t countBytes[kPreviewCountBytes] = {};
  if (!IsDone(stream.Read(countBytes, kPreviewCountBytes, &got)) || got != kPreviewCountBytes) {
    return platform::kNoHandle;
  }
  // In a stream of 104 bytes, a count of 100 passes and 101 is refused, as is 0. Taking 4 off the
  // stream size, rather than adding 4 to the count, keeps a huge count from wrapping past the
  // test.
  count = DecodeU32(countBytes);
  // The count comes from the file: it may not promise more than is there.
  if (count == 0 || count > streamSize - kPreviewCountBytes) return platform::kNoHandle;
  GlobalHandle block = platform::GlobalAlloc(platform::kGmemMoveable, count);
  if (block == platform::kNoHandle) return platform::kNoHandle;
  void* bytes = platform::GlobalLock(block);
  // A failed lock skips the read, and a read that delivers fewer bytes than the count is a failure
  // too.
  bool read = bytes && IsDone(stream.Read(bytes, count, &got)) && got == count;
  if (bytes) platform::GlobalUnlock(block);
  // The block still belongs to this function on failure, so it is freed here; on success it passes
  // to the caller.
  if (!read) {
    platform::GlobalFree(block);
    return platform::kNoHandle;
  }
  *size = count;
  return block;
}

}  // namespace

size_t CFilterManagerContext::OutstandingPreviews() { return HandedOut().size(); }

void CFilterManagerContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CFilterManagerContext", buffer, size);
}

const uint16_t* CFilterManagerContext::ClassTable() { return kClassTable; }
const uint16_t* CFilterManagerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFilterManagerContext::PropertyTable() { return kPropertyTable; }

CContext* CFilterManagerContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

RequestStatus CFilterManagerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  int16_t id = 0;
  switch (operation) {
    case kPrimReadPreview:
      return ReadPreview(request);
    case kPrimCopyStream:
      return CopyStreamToTempFile(request);
    case kPrimFreePreview:
      return FreePreview(request);
    case kOpSetProperty:
    case kOpGetProperty:
    case kPrimList:
      // The host's own; the id is still required.
      return request.GetArgShort(1, &id) ? RequestStatus::kNotMine : RequestStatus::kFailed;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFilterManagerContext::ReadPreview(CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(1, &name) || !*name) return RequestStatus::kFailed;
  StorageUse storage(name);
  if (!storage.Get() || !storage.Get()->GetRootStorage()) return RequestStatus::kFailed;
  CRootStorage& root = *storage.Get()->GetRootStorage();
  bool exists = false;
  if (!IsDone(root.Exists(kPreviewStream, &exists)) || !exists) return RequestStatus::kFailed;
  // Declared after the storage, so on every return the stream object is destroyed before the
  // storage is released.
  std::unique_ptr<CStream> stream;
  if (!IsDone(root.OpenStream(kPreviewStream, &stream)) || !stream) return RequestStatus::kFailed;
  if (!IsDone(stream->Open(kStreamOpenShared))) return RequestStatus::kFailed;
  size_t size = 0;
  GlobalHandle block = ReadPictureBlock(*stream, &size);
  // Closed before the result is tested, so that both outcomes close it; the block holds its own
  // copy of the bytes.
  stream->Close();
  if (block == platform::kNoHandle) return RequestStatus::kFailed;
  // The decoder gets the handle and the size by address, so both are read again afterwards. The
  // size must fit a signed 32-bit result.
  if (!DecodePackedBitmap(&block, &size) || size > INT32_MAX) {
    platform::GlobalFree(block);
    return RequestStatus::kFailed;
  }
  // From here the caller owns the block and returns it through FreePreview. Only a fully decoded
  // block gets into the set.
  HandedOut().insert(block);
  request.AddResultLong(static_cast<int32_t>(size));
  request.AddResultLong(static_cast<int32_t>(block));
  return RequestStatus::kDone;
}

// Copying a stream of the current document needs the document's object
// file, which no document has yet.
RequestStatus CFilterManagerContext::CopyStreamToTempFile(CRequest& request) {
  const char* name = nullptr;
  int16_t decode = 0;
  if (!request.GetArgString(1, &name) || !request.GetArgShort(2, &decode)) return RequestStatus::kFailed;
  return RequestStatus::kFailed;
}

RequestStatus CFilterManagerContext::FreePreview(CRequest& request) {
  int32_t raw = 0;
  if (!request.GetArgLong(1, &raw)) return RequestStatus::kFailed;
  auto block = static_cast<GlobalHandle>(raw);
  auto found = HandedOut().find(block);
  // An unknown handle is refused before the memory functions see it.
  if (found == HandedOut().end()) return RequestStatus::kFailed;
  // With the entry gone, a second free of the same handle fails instead of freeing the block
  // twice.
  HandedOut().erase(found);
  platform::GlobalFree(block);
  return RequestStatus::kDone;
}

}  // namespace scx
