#include "platform/Dcl.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

namespace scx::platform {
namespace {

// Stream layout.
constexpr uint8_t kMinDictionaryBits = 4;  // header byte 1: log2(dictionary size) - 6
constexpr uint8_t kMaxDictionaryBits = 6;
constexpr unsigned kMinLength = 2;
constexpr unsigned kMaxLength = 518;
constexpr unsigned kEndLength = 519;       // a copy of this length ends the stream
constexpr unsigned kShortCopyLowBits = 2;  // length-2 copies reach back 256 bytes at most
constexpr unsigned kShortCopyReach = 64u << kShortCopyLowBits;

constexpr std::array<uint16_t, 16> kLengthBase{3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::array<uint8_t, 16> kLengthExtraBits{0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr std::array<uint8_t, 16> kLengthCodeLengths{2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 7, 7};

constexpr std::array<uint8_t, 64> kDistanceCodeLengths = [] {
  std::array<uint8_t, 64> lengths{};
  for (unsigned s = 0; s < 64; ++s) lengths[s] = s == 0 ? 2 : s <= 2 ? 4 : s <= 6 ? 5 : s <= 21 ? 6 : s <= 47 ? 7 : 8;
  return lengths;
}();

constexpr std::array<uint8_t, 256> kLiteralCodeLengths = [] {
  constexpr uint8_t kLow[128] = {11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12,  //
                                 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12,  //
                                 4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,   //
                                 7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11,  //
                                 12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,   //
                                 7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,   //
                                 12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,   //
                                 6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12};
  constexpr uint8_t kHigh[32] = {13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13,  //
                                 13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13};
  std::array<uint8_t, 256> lengths{};
  for (unsigned s = 0; s < 256; ++s) lengths[s] = s < 128 ? kLow[s] : s < 176 ? 13 : s < 224 ? 12 : kHigh[s - 224];
  return lengths;
}();

// A code as it goes into the stream: its first bit in bit 0 of `bits`.
struct Code {
  uint16_t bits = 0;
  uint8_t length = 0;
};

// Canonical codes from code lengths, complemented and sent most significant
// bit first, which is the reverse of the stream's packing order.
template <size_t N>
constexpr std::array<Code, N> StreamCodes(const std::array<uint8_t, N>& lengths) {
  std::array<Code, N> codes{};
  uint32_t code = 0;
  unsigned codeLength = 0;
  bool first = true;
  for (unsigned length = 1; length <= 16; ++length) {
    for (size_t symbol = 0; symbol < N; ++symbol) {
      if (lengths[symbol] != length) continue;
      if (first) {
        first = false;
      } else {
        code = (code + 1) << (length - codeLength);
      }
      codeLength = length;
      uint32_t sent = ~code & ((1u << length) - 1);
      uint16_t reversed = 0;
      for (unsigned i = 0; i < length; ++i)
        if (sent & (1u << (length - 1 - i))) reversed |= static_cast<uint16_t>(1u << i);
      codes[symbol] = {reversed, static_cast<uint8_t>(length)};
    }
  }
  return codes;
}

template <size_t N>
constexpr bool IsCompleteCode(const std::array<uint8_t, N>& lengths) {
  uint32_t sum = 0;
  for (uint8_t length : lengths) sum += 1u << (16 - length);
  return sum == (1u << 16);
}

constexpr auto kLengthCodes = StreamCodes(kLengthCodeLengths);
constexpr auto kDistanceCodes = StreamCodes(kDistanceCodeLengths);
constexpr auto kLiteralCodes = StreamCodes(kLiteralCodeLengths);

constexpr unsigned kMaxLengthCodeBits = 7;
constexpr unsigned kMaxDistanceCodeBits = 8;
constexpr unsigned kMaxLiteralCodeBits = 13;

// Decoding looks up the next bits of the stream; the entry gives the symbol
// and how many of those bits its code took.
struct DecodeEntry {
  uint8_t symbol = 0;
  uint8_t length = 0;
};

template <unsigned Bits, size_t N>
constexpr std::array<DecodeEntry, (1u << Bits)> DecodeTable(const std::array<Code, N>& codes) {
  std::array<DecodeEntry, (1u << Bits)> table{};
  for (size_t symbol = 0; symbol < N; ++symbol)
    for (uint32_t index = codes[symbol].bits; index < (1u << Bits); index += 1u << codes[symbol].length)
      table[index] = {static_cast<uint8_t>(symbol), codes[symbol].length};
  return table;
}

constexpr auto kLengthDecode = DecodeTable<kMaxLengthCodeBits>(kLengthCodes);
constexpr auto kDistanceDecode = DecodeTable<kMaxDistanceCodeBits>(kDistanceCodes);
constexpr auto kLiteralDecode = DecodeTable<kMaxLiteralCodeBits>(kLiteralCodes);

// The codes leave no bit pattern undecodable, so their lookups need no check.
static_assert(IsCompleteCode(kLengthCodeLengths) && IsCompleteCode(kDistanceCodeLengths) &&
              IsCompleteCode(kLiteralCodeLengths));

// The length symbol of every copy length, the end code's included.
constexpr std::array<uint8_t, kEndLength + 1> kLengthSymbol = [] {
  std::array<uint8_t, kEndLength + 1> symbols{};
  for (unsigned symbol = 0; symbol < 16; ++symbol)
    for (unsigned extra = 0; extra < (1u << kLengthExtraBits[symbol]); ++extra)
      symbols[kLengthBase[symbol] + extra] = static_cast<uint8_t>(symbol);
  return symbols;
}();

constexpr uint32_t LowMask(unsigned bits) { return (1u << bits) - 1; }

uint64_t LoadLittle64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Places a state object in the caller's work area, or answers null when the
// area is too small for it.
template <typename State>
State* PlaceState(std::span<uint8_t> work) {
  void* p = work.data();
  size_t space = work.size();
  if (!p || !std::align(alignof(State), sizeof(State), p, space)) return nullptr;
  return new (p) State;
}

constexpr size_t kExplodeInputSize = 2048;
// Holds the dictionary, the output not yet written and room for one more copy.
constexpr size_t kExplodeWindowSize = 10240;
constexpr size_t kCopySlack = 8;  // word-wise copies may store a few bytes past their end
constexpr size_t kExplodeFlushAt = kExplodeWindowSize - kMaxLength;

struct ExplodeState {
  DclReadFn read;
  DclWriteFn write;
  void* context;
  uint64_t bits;
  unsigned bitCount;
  bool inputEnded;
  size_t inPos;
  size_t inEnd;
  size_t outPos;      // end of the output in the window
  size_t outWritten;  // how much of it went to the write callback
  uint64_t total;
  uint64_t limit;
  uint8_t input[kExplodeInputSize];
  uint8_t window[kExplodeWindowSize + kCopySlack];
};
static_assert(sizeof(ExplodeState) + alignof(ExplodeState) - 1 <= kExplodeWorkSize);

// Tops the bit buffer up to at least 56 bits while the input lasts. False
// when the read callback misbehaves.
bool RefillBits(ExplodeState& s) {
  while (s.bitCount < 56) {
    if (s.inPos == s.inEnd) {
      if (s.inputEnded) return true;
      size_t n = s.read(s.input, sizeof s.input, s.context);
      if (n > sizeof s.input) return false;
      if (n == 0) {
        s.inputEnded = true;
        return true;
      }
      s.inPos = 0;
      s.inEnd = n;
    }
    if (s.inEnd - s.inPos >= 8) {
      s.bits |= LoadLittle64(s.input + s.inPos) << s.bitCount;
      s.inPos += (63 - s.bitCount) >> 3;
      s.bitCount |= 56;
    } else {
      s.bits |= static_cast<uint64_t>(s.input[s.inPos++]) << s.bitCount;
      s.bitCount += 8;
    }
  }
  return true;
}

bool WriteOutput(ExplodeState& s) {
  if (s.outPos == s.outWritten) return true;
  bool ok = s.write(s.window + s.outWritten, s.outPos - s.outWritten, s.context);
  s.outWritten = s.outPos;
  return ok;
}

// Writes what is pending and keeps only the dictionary's reach of history.
bool FlushWindow(ExplodeState& s, size_t dictionarySize) {
  if (!WriteOutput(s)) return false;
  size_t keep = std::min(s.outPos, dictionarySize);
  std::memmove(s.window, s.window + s.outPos - keep, keep);
  s.outPos = s.outWritten = keep;
  return true;
}

void CopyMatch(uint8_t* dst, unsigned distance, unsigned length) {
  const uint8_t* src = dst - distance;
  if (distance >= 8) {
    // Each word reads only bytes stored before it; the last may spill into the slack.
    for (unsigned i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
  } else {
    for (unsigned i = 0; i < length; ++i) dst[i] = src[i];
  }
}

// Decodes items up to the end code. The hot state lives in locals, since
// stores into the window could alias the state's fields; it goes back to `s`
// around the calls that refill and flush.
template <bool kAscii>
DclResult ExplodeBody(ExplodeState& s, unsigned dictionaryBits) {
  const size_t dictionarySize = size_t{64} << dictionaryBits;
  uint8_t* const window = s.window;
  uint64_t bits = s.bits;
  unsigned count = s.bitCount;
  size_t out = s.outPos;
  uint64_t dropped = s.total - s.outPos;  // output no longer in the window
  uint64_t outLimit = s.limit - dropped;  // the caller's limit as a window position
  auto save = [&] {
    s.bits = bits;
    s.bitCount = count;
    s.outPos = out;
    s.total = dropped + out;
  };
  auto load = [&] {
    bits = s.bits;
    count = s.bitCount;
    out = s.outPos;
    dropped = s.total - s.outPos;
    outLimit = s.limit - dropped;
  };
  auto fail = [&](DclResult r) {
    save();
    return r;
  };
  for (;;) {
    if (count < 32) {
      if (s.inEnd - s.inPos >= 8) {
        bits |= LoadLittle64(s.input + s.inPos) << count;
        s.inPos += (63 - count) >> 3;
        count |= 56;
      } else {
        save();
        if (!RefillBits(s)) return DclResult::kReadFailed;
        load();
      }
    }
    if (out > kExplodeFlushAt) {
      save();
      if (!FlushWindow(s, dictionarySize)) return DclResult::kWriteFailed;
      load();
    }
    // Once the input has ended the bits past `count` are zero, so a code that
    // needs them shows the stream was cut short.
    if ((bits & 1) == 0) {
      unsigned used;
      uint8_t byte;
      if constexpr (!kAscii) {
        used = 9;
        byte = static_cast<uint8_t>(bits >> 1);
      } else {
        DecodeEntry e = kLiteralDecode[(bits >> 1) & LowMask(kMaxLiteralCodeBits)];
        used = 1 + e.length;
        byte = e.symbol;
      }
      if (used > count) return fail(DclResult::kTruncatedStream);
      if (out == outLimit) return fail(DclResult::kOutputLimit);
      bits >>= used;
      count -= used;
      window[out++] = byte;
      continue;
    }

    DecodeEntry le = kLengthDecode[(bits >> 1) & LowMask(kMaxLengthCodeBits)];
    unsigned used = 1 + le.length;
    unsigned extraBits = kLengthExtraBits[le.symbol];
    unsigned length = kLengthBase[le.symbol] + static_cast<unsigned>((bits >> used) & LowMask(extraBits));
    used += extraBits;
    if (used > count) return fail(DclResult::kTruncatedStream);
    if (length == kEndLength) {
      bits >>= used;
      count -= used;
      save();
      return DclResult::kOk;
    }
    unsigned lowBits = length == kMinLength ? kShortCopyLowBits : dictionaryBits;
    DecodeEntry de = kDistanceDecode[(bits >> used) & LowMask(kMaxDistanceCodeBits)];
    used += de.length;
    unsigned distance =
        (static_cast<unsigned>(de.symbol) << lowBits) + static_cast<unsigned>((bits >> used) & LowMask(lowBits)) + 1;
    used += lowBits;
    if (used > count) return fail(DclResult::kTruncatedStream);
    if (distance > dropped + out) return fail(DclResult::kBadStream);
    if (outLimit - out < length) return fail(DclResult::kOutputLimit);
    bits >>= used;
    count -= used;
    CopyMatch(window + out, distance, length);
    out += length;
  }
}

// Holds the dictionary, the bytes being matched and room to read ahead.
constexpr size_t kImplodeWindowSize = 8320;
constexpr size_t kLookahead = kMaxLength + 2;  // a copy at the next position, for lazy matching
constexpr unsigned kHash3Bits = 12;
constexpr unsigned kHash2Bits = 10;
constexpr size_t kImplodeOutputSize = 1024;
// Chains in a dictionary this small are short on real data; the cap bounds
// the time on inputs whose every position hashes alike.
constexpr unsigned kMaxChain = 32;
constexpr unsigned kLazyLength = 8;  // a copy this long is taken without looking further

// Positions in the hash tables are stored plus one, so that zero means none.
struct ImplodeState {
  DclReadFn read;
  DclWriteFn write;
  void* context;
  size_t filled;
  bool inputEnded;
  bool readFailed;
  bool writeFailed;
  unsigned dictionaryBits;
  size_t dictionarySize;
  const Code* literalCodes;  // null: binary literals
  uint64_t bits;
  unsigned bitCount;
  size_t outPos;
  uint16_t prev[kImplodeWindowSize];
  uint16_t head3[1u << kHash3Bits];
  uint16_t head2[1u << kHash2Bits];
  uint8_t window[kImplodeWindowSize];
  uint8_t output[kImplodeOutputSize];
};
static_assert(sizeof(ImplodeState) + alignof(ImplodeState) - 1 <= kImplodeWorkSize);
static_assert(kImplodeWindowSize <= 0xFFFF, "window positions are stored in 16 bits");
// After a slide the window keeps the largest dictionary and still reads well ahead.
static_assert(kImplodeWindowSize >= (size_t{64} << kMaxDictionaryBits) + 4 * kLookahead);

struct Match {
  unsigned length = 0;
  unsigned distance = 0;
};

unsigned Hash3(const uint8_t* p) {
  uint32_t v = (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  return (v * 0x9E3779B1u) >> (32 - kHash3Bits);
}

unsigned Hash2(const uint8_t* p) {
  uint32_t v = (uint32_t{p[0]} << 8) | p[1];
  return (v * 0x9E3779B1u) >> (32 - kHash2Bits);
}

unsigned CommonLength(const uint8_t* a, const uint8_t* b, unsigned limit) {
  unsigned n = 0;
  while (n + 8 <= limit) {
    uint64_t x = LoadLittle64(a + n) ^ LoadLittle64(b + n);
    if (x) return n + static_cast<unsigned>(__builtin_ctzll(x) >> 3);
    n += 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

void FlushOutput(ImplodeState& s) {
  if (s.outPos && !s.writeFailed && !s.write(s.output, s.outPos, s.context)) s.writeFailed = true;
  s.outPos = 0;
}

void PutBits(ImplodeState& s, uint32_t value, unsigned count) {
  s.bits |= static_cast<uint64_t>(value) << s.bitCount;
  s.bitCount += count;
  if (s.bitCount >= 32) {
    for (int i = 0; i < 4; ++i) s.output[s.outPos++] = static_cast<uint8_t>(s.bits >> (8 * i));
    s.bits >>= 32;
    s.bitCount -= 32;
    if (s.outPos + 4 > kImplodeOutputSize) FlushOutput(s);
  }
}

unsigned LiteralBits(const ImplodeState& s, uint8_t byte) {
  return 1 + (s.literalCodes ? s.literalCodes[byte].length : 8u);
}

unsigned CopyBits(const ImplodeState& s, Match m) {
  unsigned symbol = kLengthSymbol[m.length];
  unsigned lowBits = m.length == kMinLength ? kShortCopyLowBits : s.dictionaryBits;
  return 1 + kLengthCodes[symbol].length + kLengthExtraBits[symbol] +
         kDistanceCodes[(m.distance - 1) >> lowBits].length + lowBits;
}

void PutLiteral(ImplodeState& s, uint8_t byte) {
  if (s.literalCodes)
    PutBits(s, uint32_t{s.literalCodes[byte].bits} << 1, 1u + s.literalCodes[byte].length);
  else
    PutBits(s, uint32_t{byte} << 1, 9);
}

void PutLength(ImplodeState& s, unsigned length) {
  unsigned symbol = kLengthSymbol[length];
  Code c = kLengthCodes[symbol];
  uint32_t value = 1u | (uint32_t{c.bits} << 1) | ((length - kLengthBase[symbol]) << (1 + c.length));
  PutBits(s, value, 1u + c.length + kLengthExtraBits[symbol]);
}

void PutCopy(ImplodeState& s, Match m) {
  PutLength(s, m.length);
  unsigned lowBits = m.length == kMinLength ? kShortCopyLowBits : s.dictionaryBits;
  unsigned d = m.distance - 1;
  Code c = kDistanceCodes[d >> lowBits];
  PutBits(s, c.bits | ((d & LowMask(lowBits)) << c.length), c.length + lowBits);
}

void Insert(ImplodeState& s, size_t pos) {
  const uint8_t* p = s.window + pos;
  if (pos + 3 <= s.filled) {
    unsigned h = Hash3(p);
    s.prev[pos] = s.head3[h];
    s.head3[h] = static_cast<uint16_t>(pos + 1);
  }
  if (pos + 2 <= s.filled) s.head2[Hash2(p)] = static_cast<uint16_t>(pos + 1);
}

// The longest copy for the bytes at `pos`, the nearest among equals, since
// nearer distances cost no more bits; then `pos` joins the tables.
Match FindAndInsert(ImplodeState& s, size_t pos) {
  Match best;
  const unsigned maxLength = static_cast<unsigned>(std::min<size_t>(kMaxLength, s.filled - pos));
  if (maxLength < kMinLength) return best;
  const uint8_t* cur = s.window + pos;
  const uint16_t self = static_cast<uint16_t>(pos + 1);
  const unsigned h2 = Hash2(cur);
  const uint16_t nearest2 = s.head2[h2];
  s.head2[h2] = self;
  if (maxLength >= 3) {
    const unsigned h3 = Hash3(cur);
    const uint16_t first = s.head3[h3];
    s.prev[pos] = first;
    s.head3[h3] = self;
    const size_t oldest = pos > s.dictionarySize ? pos - s.dictionarySize : 0;
    unsigned chain = kMaxChain;
    for (uint16_t e = first; e != 0 && chain != 0; e = s.prev[e - 1], --chain) {
      size_t candidate = e - 1u;
      if (candidate < oldest) break;
      const uint8_t* c = s.window + candidate;
      if (c[best.length] != cur[best.length]) continue;
      unsigned length = CommonLength(c, cur, maxLength);
      if (length > best.length) {
        best = {length, static_cast<unsigned>(pos - candidate)};
        if (length == maxLength) break;
      }
    }
    if (best.length >= 3) return best;
  }
  best = {};
  if (nearest2 != 0 && pos - (nearest2 - 1u) <= kShortCopyReach) {
    const uint8_t* c = s.window + (nearest2 - 1);
    if (c[0] == cur[0] && c[1] == cur[1]) best = {kMinLength, static_cast<unsigned>(pos - (nearest2 - 1u))};
  }
  return best;
}

// Whether a literal and then `next` encodes better than `current`.
bool LaterIsBetter(const ImplodeState& s, uint8_t literal, Match current, Match next) {
  if (next.length <= current.length) return false;
  // Fewer bits for each byte covered.
  unsigned now = CopyBits(s, current);
  unsigned later = LiteralBits(s, literal) + CopyBits(s, next);
  return later * current.length < now * (next.length + 1);
}

uint16_t Rebase(uint16_t v, size_t shift) { return v > shift ? static_cast<uint16_t>(v - shift) : 0; }

// Moves the window down so that `pos` keeps a whole dictionary behind it.
void SlideWindow(ImplodeState& s, size_t& pos) {
  size_t shift = pos - s.dictionarySize;
  std::memmove(s.window, s.window + shift, s.filled - shift);
  s.filled -= shift;
  pos -= shift;
  for (size_t i = 0; i < s.filled; ++i) s.prev[i] = Rebase(s.prev[i + shift], shift);
  for (uint16_t& h : s.head3) h = Rebase(h, shift);
  for (uint16_t& h : s.head2) h = Rebase(h, shift);
}

void FillWindow(ImplodeState& s, size_t& pos) {
  if (s.filled == kImplodeWindowSize) SlideWindow(s, pos);
  while (s.filled < kImplodeWindowSize) {
    size_t room = kImplodeWindowSize - s.filled;
    size_t n = s.read(s.window + s.filled, room, s.context);
    if (n > room) {
      s.readFailed = true;
      n = 0;
    }
    if (n == 0) {
      s.inputEnded = true;
      return;
    }
    s.filled += n;
  }
}

DclResult ImplodeBody(ImplodeState& s) {
  size_t pos = 0;
  Match current;
  bool haveCurrent = false;
  for (;;) {
    if (!s.inputEnded && s.filled - pos < kLookahead) FillWindow(s, pos);
    if (s.readFailed) return DclResult::kReadFailed;
    if (s.writeFailed) return DclResult::kWriteFailed;
    if (pos == s.filled) break;
    if (!haveCurrent) current = FindAndInsert(s, pos);
    haveCurrent = false;
    if (current.length < kMinLength) {
      PutLiteral(s, s.window[pos++]);
      continue;
    }
    size_t notInserted = pos + 1;
    if (current.length < kLazyLength && pos + 1 < s.filled) {
      Match next = FindAndInsert(s, pos + 1);
      notInserted = pos + 2;
      if (LaterIsBetter(s, s.window[pos], current, next)) {
        PutLiteral(s, s.window[pos++]);
        current = next;
        haveCurrent = true;
        continue;
      }
    }
    PutCopy(s, current);
    for (size_t q = notInserted; q < pos + current.length; ++q) Insert(s, q);
    pos += current.length;
  }
  PutLength(s, kEndLength);
  while (s.bitCount > 0) {
    s.output[s.outPos++] = static_cast<uint8_t>(s.bits);
    s.bits >>= 8;
    s.bitCount = s.bitCount > 8 ? s.bitCount - 8 : 0;
  }
  FlushOutput(s);
  return s.writeFailed ? DclResult::kWriteFailed : DclResult::kOk;
}

bool DictionaryBits(size_t dictionarySize, unsigned& bits) {
  for (unsigned b = kMinDictionaryBits; b <= kMaxDictionaryBits; ++b) {
    if ((size_t{64} << b) == dictionarySize) {
      bits = b;
      return true;
    }
  }
  return false;
}

}  // namespace

DclResult Implode(DclReadFn read, DclWriteFn write, void* context, std::span<uint8_t> work, DclLiterals literals,
                  size_t dictionarySize) {
  unsigned dictionaryBits = 0;
  if (!read || !write || !DictionaryBits(dictionarySize, dictionaryBits) ||
      (literals != DclLiterals::kBinary && literals != DclLiterals::kAscii) || work.size() < kImplodeWorkSize)
    return DclResult::kBadParameter;
  ImplodeState* s = PlaceState<ImplodeState>(work);
  if (!s) return DclResult::kBadParameter;
  s->read = read;
  s->write = write;
  s->context = context;
  s->filled = 0;
  s->inputEnded = s->readFailed = s->writeFailed = false;
  s->dictionaryBits = dictionaryBits;
  s->dictionarySize = dictionarySize;
  s->literalCodes = literals == DclLiterals::kAscii ? kLiteralCodes.data() : nullptr;
  s->bits = 0;
  s->bitCount = 0;
  s->outPos = 0;
  std::fill(std::begin(s->head3), std::end(s->head3), 0);
  std::fill(std::begin(s->head2), std::end(s->head2), 0);
  s->output[s->outPos++] = static_cast<uint8_t>(literals);
  s->output[s->outPos++] = static_cast<uint8_t>(dictionaryBits);
  return ImplodeBody(*s);
}

DclResult Explode(DclReadFn read, DclWriteFn write, void* context, std::span<uint8_t> work, uint64_t outputLimit) {
  if (!read || !write || work.size() < kExplodeWorkSize) return DclResult::kBadParameter;
  ExplodeState* s = PlaceState<ExplodeState>(work);
  if (!s) return DclResult::kBadParameter;
  s->read = read;
  s->write = write;
  s->context = context;
  s->bits = 0;
  s->bitCount = 0;
  s->inputEnded = false;
  s->inPos = s->inEnd = 0;
  s->outPos = s->outWritten = 0;
  s->total = 0;
  s->limit = outputLimit;
  if (!RefillBits(*s)) return DclResult::kReadFailed;
  if (s->bitCount < 16) return DclResult::kTruncatedStream;
  unsigned type = s->bits & 0xFF;
  unsigned dictionaryBits = (s->bits >> 8) & 0xFF;
  if (type > 1 || dictionaryBits < kMinDictionaryBits || dictionaryBits > kMaxDictionaryBits)
    return DclResult::kBadStream;
  s->bits >>= 16;
  s->bitCount -= 16;
  DclResult result = type == 1 ? ExplodeBody<true>(*s, dictionaryBits) : ExplodeBody<false>(*s, dictionaryBits);
  if (result == DclResult::kOk && !WriteOutput(*s)) result = DclResult::kWriteFailed;
  return result;
}

}  // namespace scx::platform
