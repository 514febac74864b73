// Reading and making container file bytes by hand, for tests that check the
// exact layout or feed the library a damaged file.
#ifndef SCX_TESTS_SUPPORT_CONTAINERFILES_H
#define SCX_TESTS_SUPPORT_CONTAINERFILES_H

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "support/HostHandlers.h"

namespace host {

using Bytes = std::vector<uint8_t>;

Bytes ReadFile(const std::string& path);

void WriteFile(const std::string& path, const Bytes& bytes);

void Put32(Bytes& b, size_t at, uint32_t v);
void Put16(Bytes& b, size_t at, uint16_t v);

struct Label {
  uint16_t flags, blockSizeKB, major, minor;
  uint32_t tocOffset, tocSize;
};

Label LabelOf(const Bytes& file);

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

uint32_t EntryDataSize(uint8_t code);

// Decodes a TOC written with 1024-byte blocks.
Toc ParseToc(const Bytes& file);
// A TOC at a place of its own, as an updating container's new-values TOC.
Toc ParseTocAt(const Bytes& file, uint32_t offset, uint32_t size);

// Builds a TOC entry by entry, ending blocks the way the writer does.
struct TocBuilder {
  Bytes bytes;
  uint32_t block = 1024;
  void Entry(uint8_t code, std::initializer_list<uint32_t> numbers);
  // Pads the last block to a multiple of 4.
  void End();
};

// The TOC object's own entries: seed, min seed, the TOC and deleted-bytes values.
// The TOC value's segment is patched by MakeContainerFile.
// tocType: the TOC value's type, 19 or the older writers' 4.
void TocObjectEntries(TocBuilder& t, uint32_t seed = 65536, uint32_t tocType = 19);

// data, then the TOC at a multiple of 4, then a label (version 2.0, 1 KB blocks).
// tocValueDelta makes the TOC value disagree with the label.
Bytes MakeContainerFile(const Bytes& data, TocBuilder toc, int tocValueDelta = 0);

}  // namespace host

#endif
