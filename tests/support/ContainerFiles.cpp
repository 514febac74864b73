/*
 * Takes container files apart and puts them together as plain bytes, without calling the container
 * library. A file is its data, then the table of contents, then a 24-byte label at the very end
 * that says where the table lies. Parsing starts from that label and turns the table's entries
 * into values with their segments; building packs entries with a TocBuilder and then appends table
 * and label to the data. Both directions take entry lengths from EntryDataSize, so a change there
 * affects reading and writing alike.
 */
#include "support/ContainerFiles.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace host {

// A file that cannot be opened gives empty bytes, not an error.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void Put32(Bytes& b, size_t at, uint32_t v) { Set32(&b[at], v); }

void Put16(Bytes& b, size_t at, uint16_t v) { Set16(&b[at], v); }

// The file must have at least 24 bytes. The first 8 of the label are its magic, which is skipped
// here without a check.
Label LabelOf(const Bytes& file) {
  const uint8_t* l = file.data() + file.size() - 24;
  return {Get16(l + 8), Get16(l + 10), Get16(l + 12), Get16(l + 14), Get32(l + 16), Get32(l + 20)};
}

// Counts the bytes that follow the code byte, so a whole entry takes one more: 13 for code 1.
uint32_t EntryDataSize(uint8_t code) {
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

Toc ParseToc(const Bytes& file) {
  Label label = LabelOf(file);
  return ParseTocAt(file, label.tocOffset, label.tocSize);
}

Toc ParseTocAt(const Bytes& file, uint32_t offset, uint32_t size) {
  Toc toc;
  toc.raw.assign(file.begin() + offset, file.begin() + offset + size);
  // These carry over from entry to entry, because an entry states only what changes: code 3 gives
  // a new type and keeps object and property.
  uint32_t object = 0, property = 0, type = 0, generation = 0, references = 0;
  // True while the last segment announced a continuation (code 6 or 14); the next segment then
  // joins the same value.
  bool open = false;
  // No entry crosses a 1024-byte boundary. Code 24 ends a block early, and 255 is a single filler
  // byte.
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
      // The reference number belongs to one value only and is reset after use, while the
      // generation stays in force for the values that follow.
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
          // An immediate segment holds its data in the entry itself. Codes 10 to 13 give its
          // length as code - 9, so 11 means 2 bytes; code 14 always has 4 and is continued.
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

// An entry that would cross a block boundary moves to the next block, and the rest of this one is
// filled. With a block of 1024 and 1020 bytes used, a 13-byte entry starts at 1024. The caller
// must pass as many numbers as the code's data size calls for; they are stored low byte first.
void TocBuilder::Entry(uint8_t code, std::initializer_list<uint32_t> numbers) {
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

// Fills the table up to a multiple of 4, so the label after it starts aligned.
void TocBuilder::End() {
  if (bytes.size() % 4) {
    bytes.push_back(24);
    while (bytes.size() % 4) bytes.push_back(0xFF);
  }
}

void TocObjectEntries(TocBuilder& t, uint32_t seed, uint32_t tocType) {
  t.Entry(1, {1, 2, 19});
  t.Entry(4, {1});
  t.Entry(13, {seed});
  t.Entry(2, {3, 19});
  t.Entry(13, {65536});
  t.Entry(2, {4, tocType});
  // MakeContainerFile searches for this pair and writes the table's own offset and size over it.
  t.Entry(5, {0xEEEEEEEE, 0xEEEEEEEE});
  t.Entry(2, {6, 19});
  t.Entry(13, {0});
}

// The builder is passed by value, so the caller can use the same one again. tocValueDelta changes
// only the size that the table states about itself; the label keeps the real one, which lets a
// test make the two disagree.
Bytes MakeContainerFile(const Bytes& data, TocBuilder toc, int tocValueDelta) {
  toc.End();
  Bytes file = data;
  while (file.size() % 4) file.push_back(0xFF);
  uint32_t tocOffset = static_cast<uint32_t>(file.size());
  uint32_t tocSize = static_cast<uint32_t>(toc.bytes.size());
  // Goes byte by byte because entries are not aligned. Overwriting leaves the length unchanged, so
  // the offset and size computed above remain right. Only the first pair found is replaced.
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
