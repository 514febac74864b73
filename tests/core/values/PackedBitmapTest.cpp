/*
 * Decodes run-length packed bitmaps held in global memory blocks and checks the outcome byte by
 * byte. Header builds the info header and colour table, a test appends packed rows, and Decode
 * moves the bytes into a block, runs DecodePackedBitmap on it, copies the result out and frees the
 * block. Packed input that decodes must come back in a new block; input that is already unpacked,
 * or that fails, must keep its handle and its bytes.
 */
#include "core/values/PackedBitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "platform/GlobalMemory.h"

namespace scx {
namespace {

// The colour table is filled with counting bytes that wrap at 256, so a shifted or missing table
// shows up in a comparison. At 8 bits it adds 256 * 4 = 1024 bytes; depths other than 1, 4 and 8
// get no table.
std::vector<uint8_t> Header(int32_t width, int32_t height, uint16_t bits, uint32_t compression) {
  std::vector<uint8_t> bytes(kBitmapInfoHeaderSize, 0);
  EncodeU32(bytes.data(), kBitmapInfoHeaderSize);
  EncodeU32(bytes.data() + kBitmapWidthOffset, static_cast<uint32_t>(width));
  EncodeU32(bytes.data() + kBitmapHeightOffset, static_cast<uint32_t>(height));
  EncodeU16(bytes.data() + 12, 1);
  EncodeU16(bytes.data() + kBitmapBitCountOffset, bits);
  EncodeU32(bytes.data() + kBitmapCompressionOffset, compression);
  // A filler that matches none of the decoded sizes used here, so a decoder that forgets to
  // rewrite the field is caught.
  EncodeU32(bytes.data() + kBitmapImageSizeOffset, 0x1234);
  uint32_t entries = bits == 1 ? 2 : bits == 4 ? 16 : bits == 8 ? 256 : 0;
  for (uint32_t i = 0; i < entries * 4; ++i) bytes.push_back(static_cast<uint8_t>(i));
  return bytes;
}

// The caller owns the returned handle and has to free it.
GlobalHandle Block(const std::vector<uint8_t>& bytes) {
  GlobalHandle block = platform::GlobalAlloc(platform::kGmemMoveable, bytes.size());
  std::memcpy(platform::GlobalLock(block), bytes.data(), bytes.size());
  platform::GlobalUnlock(block);
  return block;
}

// The length comes from GlobalSize, so the exact comparisons hold only if the block reports the
// size that was asked for.
std::vector<uint8_t> Contents(GlobalHandle block) {
  size_t size = platform::GlobalSize(block);
  const auto* data = static_cast<const uint8_t*>(platform::GlobalLock(block));
  std::vector<uint8_t> bytes(data, data + size);
  platform::GlobalUnlock(block);
  return bytes;
}

struct Decoded {
  bool ok;
  bool replaced;
  std::vector<uint8_t> bytes;
};

Decoded Decode(const std::vector<uint8_t>& input) {
  GlobalHandle block = Block(input);
  // DecodePackedBitmap gets the handle's address and may overwrite it, so the first handle is kept
  // for the comparison.
  GlobalHandle original = block;
  size_t size = 0;
  bool ok = DecodePackedBitmap(&block, &size);
  Decoded result{ok, block != original, Contents(block)};
  if (ok) { EXPECT_EQ(size, result.bytes.size()); }
  platform::GlobalFree(block);
  return result;
}

TEST(PackedBitmapTest, RowsUnpackIntoANewBlock) {
  // In the first case 3,7 repeats 7 three times, 0,2 announces two literal bytes 1 and 2, and 3,0
  // repeats 0 three times: 8 bytes, which is width 5 padded to a multiple of four. At 24 bits the
  // counts are in pixels of three bytes; at 1 bit they are in bytes, so 4,0x55 fills the four-byte
  // row of width 9.
  struct Case {
    int32_t width;
    uint16_t bits;
    uint32_t compression;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> row;
  } cases[] = {
      {5, 8, 0x8000, {3, 7, 0, 2, 1, 2, 3, 0}, {7, 7, 7, 1, 2, 0, 0, 0}},
      {2, 24, 0x8003, {2, 0xAA, 0xBB, 0xCC, 0, 0}, {0xAA, 0xBB, 0xCC, 0xAA, 0xBB, 0xCC, 0, 0}},
      // Width 3 pads to 12 bytes: four pixels, no bytes left over.
      {3, 24, 0x8003, {0, 2, 1, 2, 3, 4, 5, 6, 2, 9, 8, 7}, {1, 2, 3, 4, 5, 6, 9, 8, 7, 9, 8, 7}},
      {9, 1, 0x8001, {4, 0x55}, {0x55, 0x55, 0x55, 0x55}},
      // A run past the row's end stops at it; the literal's spare byte is skipped.
      {4, 8, 0x8002, {9, 1}, {1, 1, 1, 1}},
      {4, 8, 0x8000, {2, 5, 0, 3, 6, 7, 8}, {5, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> input = Header(c.width, 1, c.bits, c.compression);
    size_t header = input.size();
    input.insert(input.end(), c.packed.begin(), c.packed.end());
    Decoded result = Decode(input);
    ASSERT_TRUE(result.ok) << c.width << "/" << c.bits;
    EXPECT_TRUE(result.replaced);
    ASSERT_EQ(result.bytes.size(), header + c.row.size());
    // Bytes 16 to 23 hold the compression and the image size, the two fields that change. The
    // header before them and everything from byte 24 through the colour table must be carried
    // over.
    EXPECT_EQ(std::vector<uint8_t>(result.bytes.begin(), result.bytes.begin() + 40 - 24),
              std::vector<uint8_t>(input.begin(), input.begin() + 16));
    EXPECT_EQ(DecodeU32(result.bytes.data() + kBitmapCompressionOffset), 0u);
    EXPECT_EQ(DecodeU32(result.bytes.data() + kBitmapImageSizeOffset), c.row.size());
    EXPECT_EQ(std::vector<uint8_t>(result.bytes.begin() + 20 + 4, result.bytes.begin() + header),
              std::vector<uint8_t>(input.begin() + 24, input.begin() + header));
    EXPECT_EQ(std::vector<uint8_t>(result.bytes.begin() + header, result.bytes.end()), c.row) << c.width;
  }
}

// Width 2 pads to 4 bytes, so each run of four fills one row exactly and the next row starts at
// the very next packed byte, with no marker between.
TEST(PackedBitmapTest, SeveralRowsFollowEachOther) {
  std::vector<uint8_t> input = Header(2, 3, 8, 0x8000);
  size_t header = input.size();
  for (uint8_t v : {1, 2, 3}) {
    input.push_back(4);
    input.push_back(v);
  }
  Decoded result = Decode(input);
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(std::vector<uint8_t>(result.bytes.begin() + header, result.bytes.end()),
            (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3}));
}

TEST(PackedBitmapTest, UnpackedCompressionIsLeftAlone) {
  std::vector<uint8_t> input = Header(5, 1, 8, 0);
  input.resize(input.size() + 8, 9);
  Decoded result = Decode(input);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.replaced);
  EXPECT_EQ(result.bytes, input);
}

TEST(PackedBitmapTest, BadHeadersAndCutDataLeaveTheBlock) {
  std::vector<std::vector<uint8_t>> inputs;
  inputs.push_back(Header(5, 1, 2, 0x8000));                     // 2 bits per pixel
  // One row alone would take 6,442,450,944 bytes, more than 32 bits can hold.
  inputs.push_back(Header(0x7FFFFFFF, 0x7FFFFFFF, 24, 0x8003));  // size overflows
  inputs.push_back(Header(0, 1, 8, 0x8000));
  inputs.push_back(Header(5, -1, 8, 0x8000));
  std::vector<uint8_t> cut = Header(5, 1, 8, 0x8000);
  cut.insert(cut.end(), {3, 7, 0, 2, 1});  // the literal is two bytes short
  inputs.push_back(cut);
  std::vector<uint8_t> cutPixels = Header(2, 1, 24, 0x8003);
  cutPixels.insert(cutPixels.end(), {2, 0xAA, 0xBB});
  inputs.push_back(cutPixels);
  std::vector<uint8_t> wrongSize = Header(5, 1, 8, 0x8000);
  EncodeU32(wrongSize.data(), 12);
  inputs.push_back(wrongSize);
  std::vector<uint8_t> noTable = Header(5, 1, 8, 0x8000);
  // Leaves 20 bytes of the 1024-byte colour table after the 40-byte header.
  noTable.resize(60);
  inputs.push_back(noTable);
  inputs.push_back(std::vector<uint8_t>(10, 0));
  // Decode frees the block it made, so an equal count afterwards shows that the failed attempts
  // left no output block behind.
  size_t blocksBefore = platform::GlobalBlockCount();
  for (const std::vector<uint8_t>& input : inputs) {
    Decoded result = Decode(input);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.replaced);
    EXPECT_EQ(result.bytes, input);
  }
  EXPECT_EQ(platform::GlobalBlockCount(), blocksBefore);
}

}  // namespace
}  // namespace scx
