// The filter manager's preview read and free, over document files made in
// a memory file system.
#include <gtest/gtest.h>

#include <cstring>

#include "ScxApi.h"
#include "application/FilterManagerContext.h"
#include "platform/GlobalMemory.h"
#include "routing/ApiDispatcher.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestPool.h"
#include "storage/StorageFixtures.h"
#include "support/ApiDoubles.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::MakeDocument;

constexpr int16_t kReadPreview = 197;
constexpr int16_t kFreePreview = 288;

// Stores the value low byte first, so 44 becomes 2C 00 00 00. The vector must already hold four
// bytes from the offset, as indexing does not grow it.
void PutU32(Bytes& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// An unpacked one-pixel picture: the information header and one row.
Bytes Picture() {
  // 40 header bytes plus one row: a 24-bit pixel takes 3 bytes, padded to 4.
  Bytes picture(44, 0);
  PutU32(picture, 0, 40);
  PutU32(picture, 4, 1);
  PutU32(picture, 8, 1);
  picture[12] = 1;
  picture[14] = 24;
  // First byte after the header, nonzero so that a comparison also notices lost pixel data.
  picture[40] = 0x11;
  return picture;
}

// The count is passed apart from the picture so that a test can claim more bytes than follow it.
Bytes PreviewStream(const Bytes& picture, uint32_t count) {
  Bytes stream(4 + picture.size(), 0);
  PutU32(stream, 0, count);
  for (size_t i = 0; i < picture.size(); ++i) stream[4 + i] = picture[i];
  return stream;
}

// Selects root, user interface and filter manager in turn, and releases them in reverse. Teardown
// then expects every pooled request back and no preview block outstanding, so a test must free
// each block it reads.
class FilterManagerTest : public testing::MemStorageTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    testing::FillRequestPool();
    root_ = SCXGetRefId();
    ui_ = SCXSelect(root_, kApiTypeUserInterface);
    ASSERT_NE(ui_, nullptr);
    filters_ = SCXSelect(ui_, kApiTypeFilterManager);
    ASSERT_NE(filters_, nullptr);
  }
  void TearDown() override {
    SCXRelease(filters_);
    SCXRelease(ui_);
    SCXRelease(root_);
    EXPECT_TRUE(testing::RequestPoolIsFull());
    EXPECT_EQ(CFilterManagerContext::OutstandingPreviews(), 0u);
    SCXTerminate();
  }
  // Sent to the newest selection, the filter manager.
  RequestStatus ReadPreview(const char* name, int32_t* size, int32_t* block) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(kReadPreview);
    request.AddArgString(name);
    RequestStatus status = CApiDispatcher::Route(request);
    // Results are fetched whatever the status, which lets a test see that a failed read left its
    // block variable alone.
    request.GetResultLong(0, size);
    request.GetResultLong(1, block);
    return status;
  }
  RequestStatus FreePreview(int32_t block) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(kFreePreview);
    request.AddArgLong(block);
    return CApiDispatcher::Route(request);
  }

  SCXREF root_ = nullptr;
  SCXREF ui_ = nullptr;
  SCXREF filters_ = nullptr;
};

TEST_F(FilterManagerTest, PreviewIsReadIntoABlockTheHostFreesOnce) {
  MakeDocument("/d/doc.scx", {{"ScrivexData", Bytes(8, 1)}, {"Preview", PreviewStream(Picture(), 44)}});
  int32_t size = 0;
  int32_t block = 0;
  ASSERT_EQ(ReadPreview("/d/doc.scx", &size, &block), RequestStatus::kDone);
  EXPECT_EQ(size, 44);
  ASSERT_NE(block, 0);
  // The block travels through the request as a 32-bit integer and is cast back to a handle here.
  const void* bytes = platform::GlobalLock(static_cast<platform::GlobalHandle>(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::memcmp(bytes, Picture().data(), 44), 0);
  platform::GlobalUnlock(static_cast<platform::GlobalHandle>(block));
  EXPECT_EQ(FreePreview(block), RequestStatus::kDone);
  // The handle was forgotten by the first free, so repeating it must fail.
  EXPECT_EQ(FreePreview(block), RequestStatus::kFailed);
}

TEST_F(FilterManagerTest, MissingOrOverstatedPreviewsAnswerZero) {
  MakeDocument("/d/plain.scx", {{"ScrivexData", Bytes(8, 1)}});
  // One byte more than the 44 that follow the count.
  MakeDocument("/d/long.scx", {{"ScrivexData", Bytes(8, 1)}, {"Preview", PreviewStream(Picture(), 45)}});
  // As a signed 32-bit number this count is -16, which a signed comparison with the stream length
  // would let pass.
  MakeDocument("/d/huge.scx", {{"ScrivexData", Bytes(8, 1)}, {"Preview", PreviewStream(Picture(), 0xFFFFFFF0u)}});
  // Too short to hold even the four-byte count.
  MakeDocument("/d/cut.scx", {{"ScrivexData", Bytes(8, 1)}, {"Preview", Bytes(3, 0)}});
  for (const char* name : {"/d/plain.scx", "/d/long.scx", "/d/huge.scx", "/d/cut.scx", "/d/none.scx", ""}) {
    int32_t size = -1;
    int32_t block = -1;
    EXPECT_EQ(ReadPreview(name, &size, &block), RequestStatus::kFailed) << name;
    EXPECT_EQ(block, -1) << name;
  }
}

TEST_F(FilterManagerTest, FreeingABlockItDidNotHandOutFreesNothing) {
  // A real block from the same allocator, but not one the manager handed out, so a valid handle
  // alone must not be enough.
  platform::GlobalHandle other = platform::GlobalAlloc(platform::kGmemMoveable, 16);
  ASSERT_NE(other, platform::kNoHandle);
  EXPECT_EQ(FreePreview(static_cast<int32_t>(other)), RequestStatus::kFailed);
  EXPECT_EQ(FreePreview(12345), RequestStatus::kFailed);
  // The size is still readable, which shows the refused request left the block allocated; the test
  // frees it itself.
  EXPECT_EQ(platform::GlobalSize(other), 16u);
  platform::GlobalFree(other);
  // A request without the block argument must fail too.
  CRequest missing(kRequestPrimitive);
  missing.AddArgShort(kFreePreview);
  EXPECT_EQ(CApiDispatcher::Route(missing), RequestStatus::kFailed);
}

}  // namespace
}  // namespace scx
