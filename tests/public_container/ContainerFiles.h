// Reading and making container file bytes by hand, for tests that check the
// exact layout or feed the library a damaged file.
#ifndef SCX_TESTS_PUBLIC_CONTAINER_CONTAINERFILES_H
#define SCX_TESTS_PUBLIC_CONTAINER_CONTAINERFILES_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "public_container/HostHandlers.h"

namespace host {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void Put32(Bytes& b, size_t at, uint32_t v) { Set32(&b[at], v); }
inline void Put16(Bytes& b, size_t at, uint16_t v) { Set16(&b[at], v); }

struct Label {
  uint16_t flags, blockSizeKB, major, minor;
  uint32_t tocOffset, tocSize;
};

inline Label LabelOf(const Bytes& file) {
  const uint8_t* l = file.data() + file.size() - 24;
  return {Get16(l + 8), Get16(l + 10), Get16(l + 12), Get16(l + 14), Get32(l + 16), Get32(l + 20)};
}

struct Segment {
  bool immediate;
  uint32_t offset;  // or the immediate bytes, little-endian
  uint32_t length;
  bool operator==(const Segment&) const = default;
};

// One value as the TOC describes it.
struct TocValue {
  uint32_t object, property, type, generation, references;
  std::vector<Segment> segments;
  bool operator==(const TocValue&) const = default;
};

struct Toc {
  std::vector<uint8_t> codes;  // every entry code in order, fillers and ends of block left out
  std::vector<TocValue> values;
  Bytes raw;
};

inline uint32_t EntryDataSize(uint8_t code) {
  switch (code) {
    case 1:
    case 7:
    case 8:
      return 12;
    case 2:
    case 5:
    case 6:
      return 8;
    case 9:
    case 24:
      return 0;
    default:
      return 4;
  }
}

// Decodes a TOC written with 1024-byte blocks.
inline Toc ParseToc(const Bytes& file) {
  Label label = LabelOf(file);
  Toc toc;
  toc.raw.assign(file.begin() + label.tocOffset, file.begin() + label.tocOffset + label.tocSize);
  uint32_t object = 0, property = 0, type = 0, generation = 0, references = 0;
  bool open = false;
  for (size_t block = 0; block < toc.raw.size(); block += 1024) {
    size_t end = std::min(toc.raw.size(), block + 1024);
    for (size_t i = block; i < end;) {
      uint8_t code = toc.raw[i];
      if (code == 255) {
        ++i;
        continue;
      }
      if (code == 24) break;
      const uint8_t* p = &toc.raw[i + 1];
      toc.codes.push_back(code);
      auto startValue = [&] {
        toc.values.push_back({object, property, type, generation, references, {}});
        references = 0;
      };
      switch (code) {
        case 1:
          object = Get32(p);
          property = Get32(p + 4);
          type = Get32(p + 8);
          open = false;
          break;
        case 2:
          property = Get32(p);
          type = Get32(p + 4);
          open = false;
          break;
        case 3:
          type = Get32(p);
          open = false;
          break;
        case 4:
          generation = Get32(p);
          break;
        case 15:
          references = Get32(p);
          break;
        case 5:
        case 6:
          if (!open) startValue();
          toc.values.back().segments.push_back({false, Get32(p), Get32(p + 4)});
          open = code == 6;
          break;
        default:
          if (!open) startValue();
          toc.values.back().segments.push_back(
              {true, code == 9 ? 0u : Get32(p), code == 14 ? 4u : static_cast<uint32_t>(code - 9)});
          open = code == 14;
          break;
      }
      i += 1 + EntryDataSize(code);
    }
  }
  return toc;
}

// Builds a TOC entry by entry, ending blocks the way the writer does.
struct TocBuilder {
  Bytes bytes;
  uint32_t block = 1024;
  void Entry(uint8_t code, std::initializer_list<uint32_t> numbers) {
    size_t size = 1 + EntryDataSize(code);
    size_t used = bytes.size() % block;
    if (used && used + size > block) {
      bytes.push_back(24);
      while (bytes.size() % block) bytes.push_back(0xFF);
    }
    bytes.push_back(code);
    for (uint32_t n : numbers)
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  void End() {
    if (bytes.size() % 4) {
      bytes.push_back(24);
      while (bytes.size() % 4) bytes.push_back(0xFF);
    }
  }
};

// The TOC object's own entries: seed, min seed, the TOC and deleted-bytes values.
// The TOC value's segment is patched by MakeContainerFile.
// tocType: the TOC value's type, 19 or the older writers' 4.
inline void TocObjectEntries(TocBuilder& t, uint32_t seed = 65536, uint32_t tocType = 19) {
  t.Entry(1, {1, 2, 19});
  t.Entry(4, {1});
  t.Entry(13, {seed});
  t.Entry(2, {3, 19});
  t.Entry(13, {65536});
  t.Entry(2, {4, tocType});
  t.Entry(5, {0xEEEEEEEE, 0xEEEEEEEE});
  t.Entry(2, {6, 19});
  t.Entry(13, {0});
}

// data, then the TOC at a multiple of 4, then a label (version 2.0, 1 KB blocks).
// tocValueDelta makes the TOC value disagree with the label.
inline Bytes MakeContainerFile(const Bytes& data, TocBuilder toc, int tocValueDelta = 0) {
  toc.End();
  Bytes file = data;
  while (file.size() % 4) file.push_back(0xFF);
  uint32_t tocOffset = static_cast<uint32_t>(file.size());
  uint32_t tocSize = static_cast<uint32_t>(toc.bytes.size());
  for (size_t i = 0; i + 8 <= toc.bytes.size(); ++i) {
    if (Get32(&toc.bytes[i]) == 0xEEEEEEEE && Get32(&toc.bytes[i + 4]) == 0xEEEEEEEE) {
      Put32(toc.bytes, i, tocOffset);
      Put32(toc.bytes, i + 4, tocSize + tocValueDelta);
      break;
    }
  }
  file.insert(file.end(), toc.bytes.begin(), toc.bytes.end());
  Bytes label(24, 0);
  std::copy(kMagic, kMagic + 8, label.begin());
  Put16(label, 8, 0x0101);
  Put16(label, 10, 1);
  Put16(label, 12, 2);
  Put16(label, 14, 0);
  Put32(label, 16, tocOffset);
  Put32(label, 20, tocSize);
  file.insert(file.end(), label.begin(), label.end());
  return file;
}

}  // namespace host

#endif
