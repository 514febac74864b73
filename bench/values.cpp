// Packed bitmaps come from graphics filters at the size of a page image;
// numbers are formatted for every table cell shown.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/values/NumberText.h"
#include "core/values/PackedBitmap.h"
#include "platform/GlobalMemory.h"

namespace scx {
namespace {

// At 1024 pixels a row, one megabyte of 8-bit image is 1024 rows, and the 960 bytes after each
// literal run split evenly into runs of 240.
constexpr uint32_t kWidth = 1024;

// An 8-bit image of the given unpacked size: each row a literal run, then
// repeated bytes, as scanned pages pack.
std::vector<uint8_t> PackedImage(size_t megabytes) {
  uint32_t height = static_cast<uint32_t>(megabytes * 1024 * 1024 / kWidth);
  // The header is followed by 256 colour entries of four bytes each, left at zero; the packed rows
  // are appended after them.
  std::vector<uint8_t> bytes(kBitmapInfoHeaderSize + 256 * 4, 0);
  EncodeU32(bytes.data(), kBitmapInfoHeaderSize);
  EncodeU32(bytes.data() + kBitmapWidthOffset, kWidth);
  EncodeU32(bytes.data() + kBitmapHeightOffset, height);
  EncodeU16(bytes.data() + kBitmapBitCountOffset, 8);
  EncodeU32(bytes.data() + kBitmapCompressionOffset, kPackedBytesFirst);
  for (uint32_t y = 0; y < height; ++y) {
    // A zero count byte introduces the literal run, and the next byte gives its length.
    bytes.push_back(0);
    bytes.push_back(64);
    for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<uint8_t>(y + i));
    // Each pair is a count and the byte to repeat. From 64 to 1024 this makes four pairs of 240,
    // so a row packs into 2 + 64 + 8 = 74 bytes.
    for (uint32_t done = 64; done < kWidth; done += 240) {
      bytes.push_back(static_cast<uint8_t>(kWidth - done < 240 ? kWidth - done : 240));
      bytes.push_back(static_cast<uint8_t>(y));
    }
  }
  return bytes;
}

void BM_DecodePackedBitmap(benchmark::State& state) {
  size_t megabytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> packed = PackedImage(megabytes);
  for (auto _ : state) {
    state.PauseTiming();
    // The decoder gets the handle by address and works on the block itself, so each iteration
    // needs a fresh packed copy, made while the clock is stopped.
    GlobalHandle block = platform::GlobalAlloc(platform::kGmemMoveable, packed.size());
    std::memcpy(platform::GlobalLock(block), packed.data(), packed.size());
    platform::GlobalUnlock(block);
    state.ResumeTiming();
    size_t size = 0;
    if (!DecodePackedBitmap(&block, &size)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(size);
    state.PauseTiming();
    platform::GlobalFree(block);
    state.ResumeTiming();
  }
  // Throughput counts unpacked bytes, not the much smaller packed input.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * megabytes * 1024 * 1024));
}
BENCHMARK(BM_DecodePackedBitmap)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_NumberTextFormat(benchmark::State& state) {
  NumberFormat format;
  format.precision = 2;
  format.decimalChar = ',';
  double values[] = {1234.5, 0.0163, 999.999, -5.0, 123456.789};
  size_t i = 0;
  CNumberText text;
  for (auto _ : state) {
    // Cycling through the five values mixes signs, magnitudes and roundings in one figure.
    text.Format(values[i++ % 5], format);
    benchmark::DoNotOptimize(text.GetCount());
  }
}
BENCHMARK(BM_NumberTextFormat);

}  // namespace
}  // namespace scx
