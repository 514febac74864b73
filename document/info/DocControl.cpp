/*
 * Stores the control record field by field and scrambles two of its texts by XOR with a
 * generator's output. The seed is a hash of the text and travels at the end of the block, so
 * Unscramble can replay the same sequence. Both directions share one generator state, so a text
 * must be finished before the next one is seeded.
 */
#include "document/info/DocControl.h"

#include <cstring>

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

// One generator for every scrambling; each text first resets it to its seed.
uint32_t randomState = 0;

void WriteScrambled(CObjectStream& stream, const CAtomString& text) {
  std::vector<uint8_t> block = CDocControl::Scramble(text.GetText());
  stream.WriteU16(static_cast<uint16_t>(block.size()));
  stream.WriteBytes(block.data(), block.size());
}

bool ReadScrambled(CObjectStream& stream, CAtomString& text) {
  uint16_t size = 0;
  // The size is checked against the bytes left before a buffer of that size is made.
  if (!stream.ReadU16(size) || size > stream.ReadBody().Remaining()) return false;
  std::vector<uint8_t> block(size);
  if (!stream.ReadBytes(block.data(), size)) return false;
  std::vector<char> plain;
  if (!CDocControl::Unscramble(std::move(block), plain)) return false;
  text.Release();
  // Unscramble leaves at least the terminator in plain, so plain[0] exists even for an empty
  // block.
  if (plain[0]) text.SetText(plain.data());
  return true;
}

}  // namespace

uint16_t CDocControl::HashText(const char* text) {
  uint16_t h = 0;
  // Wraps at 16 bits. For "AB" the first step gives 65, the second 66 + (65 >> 3) + 65 * 33 =
  // 2219.
  for (const char* p = text; p && *p; ++p) h = static_cast<uint16_t>(static_cast<uint8_t>(*p) + (h >> 3) + h * 33u);
  return h;
}

int32_t CDocControl::NextRandom(int32_t value) {
  if (value >= 0) {
    randomState = static_cast<uint32_t>(value);
    return value;
  }
  // Unsigned arithmetic wraps as the generator needs. From state 1 the next output is 16838, and
  // the scrambling uses its low byte, 0xC6.
  randomState = randomState * 1103515245u + 12345u;
  return static_cast<int32_t>((randomState >> 16) & 0x7FFF);
}

std::vector<uint8_t> CDocControl::Scramble(const char* text) {
  size_t n = text ? std::strlen(text) : 0;
  if (n == 0) return {};
  // The stored length is a u16 and carries the seed too.
  if (n > UINT16_MAX - 2) n = UINT16_MAX - 2;
  uint16_t seed = HashText(text);
  NextRandom(seed);
  std::vector<uint8_t> block(text, text + n);
  // The padding is scrambled too: "AB" becomes 50 bytes plus 2 for the seed, 52 in all.
  if (block.size() < kScramblePadding) block.resize(kScramblePadding, 0);
  for (uint8_t& byte : block) byte ^= static_cast<uint8_t>(NextRandom(-1) & 0xFF);
  block.push_back(static_cast<uint8_t>(seed & 0xFF));
  block.push_back(static_cast<uint8_t>(seed >> 8));
  return block;
}

bool CDocControl::Unscramble(std::vector<uint8_t> block, std::vector<char>& text) {
  text.assign(1, 0);
  if (block.empty()) return true;
  if (block.size() < 2) return false;
  size_t n = block.size() - 2;
  NextRandom(static_cast<int32_t>(block[n] | block[n + 1] << 8));
  // The seed has been read by now, so its low byte can become the terminator. Padding turns back
  // into zeros, which end a short text earlier.
  block[n] = 0;
  for (size_t i = 0; i < n; ++i) block[i] ^= static_cast<uint8_t>(NextRandom(-1) & 0xFF);
  text.assign(block.begin(), block.begin() + static_cast<long>(n) + 1);
  return true;
}

void CDocControl::Release() {
  text1.Release();
  text2.Release();
  text3.Release();
  text4.Release();
}

void CDocControl::Write(CObjectStream& stream) const {
  text1.Write(stream);
  stream.WriteU16(flags & kStoredFlags);
  stream.WriteU16(valueA);
  WriteScrambled(stream, text2);
  stream.WriteU16(valueB);
  WriteScrambled(stream, text3);
  stream.WriteU16(valueC);
  text4.Write(stream);
  stream.WriteU16(protection);
  stream.WriteEndOfBlocks();
}

bool CDocControl::Read(CObjectStream& stream) {
  // Everything is read into a local record and assigned only after the last step succeeds.
  CDocControl read;
  if (!read.text1.Read(stream) || !stream.ReadU16(read.flags) || !stream.ReadU16(read.valueA) ||
      !ReadScrambled(stream, read.text2) || !stream.ReadU16(read.valueB) || !ReadScrambled(stream, read.text3) ||
      !stream.ReadU16(read.valueC) || !read.text4.Read(stream) || !stream.ReadU16(read.protection) ||
      !stream.SkipExtensionBlocks())
    return false;
  *this = read;
  return true;
}

}  // namespace scx
