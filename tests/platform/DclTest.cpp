/*
 * Tests a pair of streaming routines, Implode and Explode, that pull input and push output through
 * callbacks. The helpers run them over memory: a DclStreams object is the callbacks' context,
 * supplies the input, limits the size of each transfer, collects the output and can make a write
 * fail. Inputs come from seeded generators, so each run sees the same bytes. Most tests compress
 * and expand again and compare the result, while others build streams bit by bit to check exact
 * decoding, truncation, limits and error codes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Dcl.h"
#include "support/DclStreams.h"

namespace scx::platform {
namespace {

using Bytes = std::vector<uint8_t>;

// The sanitizer build runs several times slower; its largest round trip is smaller.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has its own nested #if, because a compiler without __has_feature could not
// parse the call in a condition shared with defined().
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

using testing::DclStreams;
using testing::ReadDclStreams;
using testing::WriteDclStreams;

// The bytes are those written up to the end of the call, so after a failure they may be a part of
// the output.
struct Outcome {
  DclResult result;
  Bytes bytes;
};

Outcome ImplodeBytes(std::span<const uint8_t> input, DclLiterals literals = DclLiterals::kBinary,
                     size_t dictionary = kDclDictionary2K, size_t chunk = SIZE_MAX) {
  // SIZE_MAX as chunk leaves the transfers unlimited, and -1 as the last field means that no write
  // fails.
  DclStreams s{input, 0, chunk, {}, -1};
  Bytes work(kImplodeWorkSize);
  DclResult r = Implode(ReadDclStreams, WriteDclStreams, &s, work, literals, dictionary);
  return {r, std::move(s.out)};
}

Outcome ExplodeBytes(std::span<const uint8_t> input, uint64_t limit = kDclNoOutputLimit, size_t chunk = SIZE_MAX) {
  DclStreams s{input, 0, chunk, {}, -1};
  Bytes work(kExplodeWorkSize);
  DclResult r = Explode(ReadDclStreams, WriteDclStreams, &s, work, limit);
  return {r, std::move(s.out)};
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes on every
// platform. The cast keeps the low eight bits of each number.
Bytes RandomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (uint8_t& c : b) c = static_cast<uint8_t>(rng());
  return b;
}

// English-like words with the odd stray one, so that copies of every length
// and distance turn up.
Bytes TextBytes(size_t n, uint32_t seed) {
  // clang-format off
  static constexpr std::string_view kWords[] = {
      "the ",  "of ",       "and ",    "a ",         "to ",    "in ",     "is ",      "you ",
      "that ", "it ",       "he ",     "was ",       "for ",   "on ",     "are ",     "as ",
      "with ", "his ",      "they ",   "at ",        "be ",    "this ",   "have ",    "from ",
      "or ",   "document ", "engine ", "paragraph ", "style ", "table. ", "layout, ", "character\r\n"};
  // clang-format on
  std::mt19937 rng(seed);
  Bytes b;
  // The loop adds a piece while the size is below n. The longest piece has 11 bytes, so the size
  // never passes n + 10 and the reserve suffices.
  b.reserve(n + 16);
  while (b.size() < n) {
    // About one piece in sixteen is a stray word of 2 to 8 random letters, which breaks up the
    // repeats.
    if (rng() % 16 == 0) {
      for (unsigned i = rng() % 7 + 2; i > 0; --i) b.push_back(static_cast<uint8_t>('a' + rng() % 26));
      b.push_back(' ');
    } else {
      std::string_view w = kWords[rng() % std::size(kWords)];
      b.insert(b.end(), w.begin(), w.end());
    }
  }
  // The last piece may run past n and is cut, so the text can end inside a word.
  b.resize(n);
  return b;
}

Bytes FromString(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Packs a bit string written in stream order ("0 10000010 ...", spaces for
// reading only) into bytes, first bit in the lowest bit.
Bytes PackBits(std::string_view bits) {
  Bytes out;
  unsigned n = 0;
  for (char c : bits) {
    if (c == ' ') continue;
    // A new zero byte starts at every eighth bit, so unused high bits of the last byte stay 0. For
    // example "0 10000010", nine bits, becomes 0x82 0x00.
    if (n % 8 == 0) out.push_back(0);
    if (c == '1') out.back() |= static_cast<uint8_t>(1u << (n % 8));
    ++n;
  }
  return out;
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What an independent decoder makes of a stream; false when none is built in.
bool ExplodeIndependently(std::span<const uint8_t> stream, Bytes& out) {
  DclStreams s{stream, 0, SIZE_MAX, {}, -1};
  // The caller's buffer is left alone when there is no decoder to ask.
  if (!testing::DynamiteExplode(s)) return false;
  out = std::move(s.out);
  return true;
}

struct NamedInput {
  const char* name;
  Bytes bytes;
};

std::vector<NamedInput> RoundTripInputs() {
  // The parts add up to 30000 + 3000 + 5000 = 38000 bytes: text with noise at 10000 and a run of
  // zeros at 20000. Another test takes this input as the last of the list, so it has to stay
  // there.
  Bytes mixed = TextBytes(30000, 5);
  Bytes noise = RandomBytes(3000, 6);
  mixed.insert(mixed.begin() + 10000, noise.begin(), noise.end());
  mixed.insert(mixed.begin() + 20000, 5000, 0);
  // The sizes 2047 to 2049 lie around the 2,048-byte dictionary, where an error in the window's
  // edge would show.
  return {
      {"empty", {}},
      {"one byte", {0x41}},
      {"2047 text", TextBytes(2047, 1)},
      {"2048 text", TextBytes(2048, 1)},
      {"2049 text", TextBytes(2049, 1)},
      {"2049 random", RandomBytes(2049, 2)},
      {"run of one byte", Bytes(100000, 0xAB)},
      {"two-byte pattern",
       [] {
         Bytes b;
         for (int i = 0; i < 5000; ++i) b.insert(b.end(), {0x00, 0xFF});
         return b;
       }()},
      {"random", RandomBytes(200000, 3)},
      {"text", TextBytes(300000, 4)},
      {"text, noise and a run", mixed},
  };
}

TEST(DclTest, KnownStreamExplodesToItsText) {
  // The header selects binary literals and a dictionary of 64 << 4 = 1,024 bytes. Six more bytes
  // give 13 letters, which takes a copy longer than its distance: it reads letters it has just
  // written itself.
  Outcome r = ExplodeBytes(Bytes{0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F});
  EXPECT_EQ(r.result, DclResult::kOk);
  EXPECT_EQ(r.bytes, FromString("AIAIAIAIAIAIA"));
}

TEST(DclTest, EmptyInputImplodesToHeaderAndEndCode) {
  // Binary literals, 2,048-byte dictionary; then the flag, the length code of
  // symbol 15 and its eight extra bits all set, which ends the stream.
  Outcome r = ImplodeBytes({});
  EXPECT_EQ(r.result, DclResult::kOk);
  // The sixteen bits pack into 0x01 0xFF, so an empty input gives four bytes in all.
  EXPECT_EQ(r.bytes, Concat({0x00, 0x05}, PackBits("1 0000000 11111111")));
}

TEST(DclTest, ImplodeRoundTripsAndIndependentDecoderAgrees) {
  bool independent = true;
  for (const NamedInput& input : RoundTripInputs()) {
    SCOPED_TRACE(input.name);
    Outcome packed = ImplodeBytes(input.bytes);
    ASSERT_EQ(packed.result, DclResult::kOk);
    ASSERT_GE(packed.bytes.size(), 2u);
    EXPECT_EQ(packed.bytes[0], 0x00);
    // The second byte is a shift count: 64 << 5 = 2048.
    EXPECT_EQ(packed.bytes[1], 0x05);
    Outcome unpacked = ExplodeBytes(packed.bytes);
    EXPECT_EQ(unpacked.result, DclResult::kOk);
    EXPECT_TRUE(unpacked.bytes == input.bytes);
    Bytes other;
    if (ExplodeIndependently(packed.bytes, other))
      EXPECT_TRUE(other == input.bytes);
    else
      independent = false;
  }
  // The skip comes after the loop, so all inputs have gone through the project's own round trip
  // even where no second decoder exists.
  if (!independent) GTEST_SKIP() << "no independent decoder built in (libdynamite)";
}

// The bounds are worked out from the format. For the run, 100000 / 518 is 193 copies, and 193 * 3
// + 8 = 587 bytes. For noise, nine bits for each byte give 225000 bytes, plus 4 for the header and
// the end code.
TEST(DclTest, CompressesWhatRepeats) {
  // A run goes out as copies of the longest length, three bytes each at most.
  EXPECT_LE(ImplodeBytes(Bytes(100000, 0xAB)).bytes.size(), 100000u / 518 * 3 + 8);
  EXPECT_LT(ImplodeBytes(TextBytes(300000, 4)).bytes.size(), 300000u / 2);
  // Binary literals cost nine bits, so noise grows by an eighth and no more.
  EXPECT_LE(ImplodeBytes(RandomBytes(200000, 3)).bytes.size(), 200000u * 9 / 8 + 4);
}

TEST(DclTest, EveryLiteralModeAndDictionaryRoundTrips) {
  Bytes mixed = RoundTripInputs().back().bytes;
  for (DclLiterals literals : {DclLiterals::kBinary, DclLiterals::kAscii}) {
    for (size_t dictionary : {kDclDictionary1K, kDclDictionary2K, kDclDictionary4K}) {
      SCOPED_TRACE(::testing::Message() << "type " << int(literals) << ", dictionary " << dictionary);
      Outcome packed = ImplodeBytes(mixed, literals, dictionary);
      ASSERT_EQ(packed.result, DclResult::kOk);
      EXPECT_EQ(packed.bytes[0], static_cast<uint8_t>(literals));
      // The three dictionaries of 1,024, 2,048 and 4,096 bytes must store 4, 5 and 6 here.
      EXPECT_EQ(size_t{64} << packed.bytes[1], dictionary);
      Outcome unpacked = ExplodeBytes(packed.bytes);
      EXPECT_EQ(unpacked.result, DclResult::kOk);
      EXPECT_TRUE(unpacked.bytes == mixed);
    }
  }
}

TEST(DclTest, ShortReadsAndWritesChangeNothing) {
  Bytes text = TextBytes(40000, 7);
  Bytes whole = ImplodeBytes(text).bytes;
  // One byte at a time is the extreme case. Sizes 7 and 4093 are no powers of two, so transfers
  // end at uneven places in the buffers.
  for (size_t chunk : {size_t{1}, size_t{7}, size_t{4093}}) {
    SCOPED_TRACE(chunk);
    // The compressed bytes must be identical, not just decodable: the search for repeats may not
    // depend on how the input was split up.
    EXPECT_EQ(ImplodeBytes(text, DclLiterals::kBinary, kDclDictionary2K, chunk).bytes, whole);
    Outcome unpacked = ExplodeBytes(whole, kDclNoOutputLimit, chunk);
    EXPECT_EQ(unpacked.result, DclResult::kOk);
    EXPECT_TRUE(unpacked.bytes == text);
  }
}

TEST(DclTest, WorkAreaNeedsNoAlignment) {
  Bytes text = TextBytes(20000, 8);
  // One spare byte lets both calls start at offset 1, which is an odd address in an aligned
  // allocation.
  Bytes area(kImplodeWorkSize + 1);
  DclStreams packed{text, 0, SIZE_MAX, {}, -1};
  ASSERT_EQ(Implode(ReadDclStreams, WriteDclStreams, &packed, std::span(area).subspan(1), DclLiterals::kBinary,
                    kDclDictionary2K),
            DclResult::kOk);
  DclStreams unpacked{packed.out, 0, SIZE_MAX, {}, -1};
  // The area still holds what Implode left in it, so Explode must not count on zeroed memory. The
  // length is given because Explode needs its own, different size.
  ASSERT_EQ(Explode(ReadDclStreams, WriteDclStreams, &unpacked, std::span(area).subspan(1, kExplodeWorkSize)),
            DclResult::kOk);
  EXPECT_TRUE(unpacked.out == text);
}

TEST(DclTest, LargeInputRoundTrips) {
  // 64 MiB as a rule, 8 MiB under the sanitizer.
  constexpr size_t kSize = kSanitized ? size_t{8} << 20 : size_t{64} << 20;
  Bytes input = TextBytes(kSize, 9);
  Bytes noise = RandomBytes(1 << 20, 10);
  // The 1 MiB of noise is laid over the text at each quarter, four times in all. The coder thus
  // has to change between matching and plain literals, and it meets the same noise again far
  // beyond the reach of its dictionary.
  for (size_t at = 0; at + noise.size() < kSize; at += kSize / 4)
    std::copy(noise.begin(), noise.end(), input.begin() + at);
  Outcome packed = ImplodeBytes(input);
  ASSERT_EQ(packed.result, DclResult::kOk);
  Outcome unpacked = ExplodeBytes(packed.bytes);
  ASSERT_EQ(unpacked.result, DclResult::kOk);
  EXPECT_TRUE(unpacked.bytes == input);
}

TEST(DclTest, BadStreamsFail) {
  const std::string kA = "0 10000010";    // literal 'A'
  // The flag 1 starts a copy, then come the codes for length and distance. The five bits that each
  // case appends are the low part of the distance, lowest bit first: "00000" means one byte back,
  // "10000" two.
  const std::string kCopy3 = "1 11 11 ";  // length 3, distance code 0
  const std::string kEnd = " 1 0000000 11111111";
  // After one literal, a copy of three from one byte back repeats it and gives "AAAA". Two bytes
  // back lies before the start and is a bad stream. Header values 3 and 7 fall outside the
  // accepted 4 to 6. Input that merely stops early is reported as truncated, not as bad.
  struct Case {
    const char* name;
    Bytes stream;
    DclResult expected;
    std::string_view output;
  } cases[] = {
      {"empty", {}, DclResult::kTruncatedStream, ""},
      {"half a header", {0x00}, DclResult::kTruncatedStream, ""},
      {"header only", {0x00, 0x05}, DclResult::kTruncatedStream, ""},
      {"unknown literal mode", {0x02, 0x05, 0x01, 0xFF}, DclResult::kBadStream, ""},
      {"dictionary too small", {0x00, 0x03, 0x01, 0xFF}, DclResult::kBadStream, ""},
      {"dictionary too large", {0x00, 0x07, 0x01, 0xFF}, DclResult::kBadStream, ""},
      {"literal", Concat({0, 5}, PackBits(kA + kEnd)), DclResult::kOk, "A"},
      {"copy of the last byte", Concat({0, 5}, PackBits(kA + kCopy3 + "00000" + kEnd)), DclResult::kOk, "AAAA"},
      {"copy from before the start", Concat({0, 5}, PackBits(kA + kCopy3 + "10000" + kEnd)), DclResult::kBadStream, ""},
      {"copy with no output yet", Concat({0, 5}, PackBits(kCopy3 + "00000" + kEnd)), DclResult::kBadStream, ""},
      {"no end code", Concat({0, 5}, PackBits(kA + kCopy3 + "00000")), DclResult::kTruncatedStream, ""},
      {"zero bytes and no end", Concat({0, 5}, Bytes(1000, 0)), DclResult::kTruncatedStream, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = ExplodeBytes(c.stream);
    EXPECT_EQ(r.result, c.expected);
    // Output is compared only for streams that succeed, since a failed one may have written a part
    // before the error.
    if (c.expected == DclResult::kOk) { EXPECT_EQ(r.bytes, FromString(c.output)); }
  }
}

TEST(DclTest, EveryCutOfAStreamFails) {
  for (DclLiterals literals : {DclLiterals::kBinary, DclLiterals::kAscii}) {
    Bytes stream = ImplodeBytes(TextBytes(6000, 11), literals).bytes;
    // The end code lies in the last bytes, so even a cut of a single byte must be noticed. Lengths
    // 0 and 1 cut into the header itself.
    for (size_t n = 0; n < stream.size(); ++n) {
      Outcome r = ExplodeBytes(std::span(stream).first(n));
      ASSERT_EQ(r.result, DclResult::kTruncatedStream) << "cut at " << n;
    }
  }
}

TEST(DclTest, OutputLimitStopsLiteralsAndCopies) {
  struct Case {
    const char* name;
    // The first input has no repeats and goes out as literals only. The second is one long run, so
    // its last bytes come from a copy, which has to respect the limit in the middle of its length.
    Bytes input;
  } cases[] = {{"ends in a literal", FromString("abcdefgh")}, {"ends in a copy", Bytes(1000, 'x')}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes stream = ImplodeBytes(c.input).bytes;
    // A limit equal to the output's size is still enough. One byte less stops the decoder, and
    // nothing beyond the limit is written.
    EXPECT_EQ(ExplodeBytes(stream, c.input.size()).result, DclResult::kOk);
    Outcome r = ExplodeBytes(stream, c.input.size() - 1);
    EXPECT_EQ(r.result, DclResult::kOutputLimit);
    EXPECT_LT(r.bytes.size(), c.input.size());
  }
}

TEST(DclTest, EndlessSourceStopsAtOutputLimit) {
  // Zero bits decode as literals for ever; only the limit ends this.
  struct Endless {
    bool headerSent = false;
  } endless;
  auto read = [](uint8_t* buffer, size_t size, void* context) -> size_t {
    auto& e = *static_cast<Endless*>(context);
    std::memset(buffer, 0, size);
    // The first read with room for two bytes carries the header: 0 for binary literals, 5 for the
    // dictionary. All later reads are zeros.
    if (!e.headerSent && size >= 2) {
      buffer[1] = 0x05;
      e.headerSent = true;
    }
    return size;
  };
  auto write = [](const uint8_t*, size_t, void*) { return true; };
  Bytes work(kExplodeWorkSize);
  // Reads and writes always succeed, so the call can end only when the output reaches 1 MiB.
  EXPECT_EQ(Explode(read, write, &endless, work, 1 << 20), DclResult::kOutputLimit);
}

TEST(DclTest, CallbackAndParameterFailuresAreReported) {
  // The text is long enough for both directions to write more than once, so a failure at the
  // second write can occur.
  Bytes text = TextBytes(50000, 12);
  Bytes stream = ImplodeBytes(text).bytes;
  Bytes implodeWork(kImplodeWorkSize), explodeWork(kExplodeWorkSize);
  // The index of the write that fails, counted from 0. An error in a later write must be passed on
  // just like one in the first.
  for (int failAt : {0, 1}) {
    SCOPED_TRACE(failAt);
    DclStreams a{text, 0, SIZE_MAX, {}, failAt};
    EXPECT_EQ(Implode(ReadDclStreams, WriteDclStreams, &a, implodeWork, DclLiterals::kBinary, kDclDictionary2K),
              DclResult::kWriteFailed);
    DclStreams b{stream, 0, SIZE_MAX, {}, failAt};
    EXPECT_EQ(Explode(ReadDclStreams, WriteDclStreams, &b, explodeWork), DclResult::kWriteFailed);
  }

  // This callback claims one byte more than the buffer holds. The count has to be refused, since
  // using it would read past the buffer.
  auto overlong = [](uint8_t*, size_t size, void*) { return size + 1; };
  DclStreams sink;
  EXPECT_EQ(Implode(overlong, WriteDclStreams, &sink, implodeWork, DclLiterals::kBinary, kDclDictionary2K),
            DclResult::kReadFailed);
  EXPECT_EQ(Explode(overlong, WriteDclStreams, &sink, explodeWork), DclResult::kReadFailed);

  // One stream object serves all the calls with bad parameters, so its output shows at the end
  // whether any of them wrote something.
  DclStreams s{text, 0, SIZE_MAX, {}, -1};
  auto implode = [&](std::span<uint8_t> work, DclLiterals literals, size_t dictionary) {
    return Implode(ReadDclStreams, WriteDclStreams, &s, work, literals, dictionary);
  };
  EXPECT_EQ(implode(std::span(implodeWork).first(kImplodeWorkSize - 1), DclLiterals::kBinary, kDclDictionary2K),
            DclResult::kBadParameter);
  // 3000 is no power of two, while 512 is one but lies below the smallest dictionary of 1,024.
  EXPECT_EQ(implode(implodeWork, DclLiterals::kBinary, 3000), DclResult::kBadParameter);
  EXPECT_EQ(implode(implodeWork, DclLiterals::kBinary, 512), DclResult::kBadParameter);
  EXPECT_EQ(implode(implodeWork, static_cast<DclLiterals>(2), kDclDictionary2K), DclResult::kBadParameter);
  EXPECT_EQ(Explode(ReadDclStreams, WriteDclStreams, &s, std::span(explodeWork).first(kExplodeWorkSize - 1)),
            DclResult::kBadParameter);
  // Parameters are checked before any output, so none of the five calls has written a byte.
  EXPECT_TRUE(s.out.empty());
}

}  // namespace
}  // namespace scx::platform
