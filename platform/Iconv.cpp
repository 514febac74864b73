#include "platform/Iconv.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace scx::platform {
namespace {

constexpr const char* kWideCharset = "UTF-16LE";
// What a byte that starts no character widens to, as the system converter does.
constexpr uint16_t kReplacementUnit = '?';

enum class Direction : uint8_t { kToWide, kFromWide };

// One open descriptor per page and direction, kept for the process: opening
// one costs far more than a short conversion.
struct Descriptor {
  uint16_t codePage = 0;
  Direction direction = Direction::kToWide;
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
};

struct DescriptorCache {
  ~DescriptorCache() {
    for (const Descriptor& d : list) iconv_close(d.cd);
  }
  std::vector<Descriptor> list;
};

std::mutex g_mutex;
DescriptorCache g_descriptors;

iconv_t OpenDescriptor(uint16_t codePage, Direction direction) {
  for (const Descriptor& d : g_descriptors.list) {
    if (d.codePage == codePage && d.direction == direction) {
      iconv(d.cd, nullptr, nullptr, nullptr, nullptr);
      return d.cd;
    }
  }
  const char* name = IconvCharsetName(codePage);
  if (!name) return reinterpret_cast<iconv_t>(-1);
  iconv_t cd = direction == Direction::kToWide ? iconv_open(kWideCharset, name) : iconv_open(name, kWideCharset);
  if (cd != reinterpret_cast<iconv_t>(-1)) g_descriptors.list.push_back({codePage, direction, cd});
  return cd;
}

// Runs cd over the input; calls skip at every place iconv cannot convert,
// which consumes input and may append to the output. Some converters report
// a bad sequence after taking all of the input, so skip may find none left.
template <typename Skip>
void Run(iconv_t cd, const char* in, size_t inBytes, std::string& out, Skip skip) {
  char* inPtr = const_cast<char*>(in);
  char buffer[1024];
  while (inBytes > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    size_t r = iconv(cd, &inPtr, &inBytes, &outPtr, &outLeft);
    out.append(buffer, outPtr - buffer);
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    skip(inPtr, inBytes, out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char* outPtr = buffer;
  size_t outLeft = sizeof buffer;
  iconv(cd, nullptr, nullptr, &outPtr, &outLeft);
  out.append(buffer, outPtr - buffer);
}

}  // namespace

const char* IconvCharsetName(uint16_t codePage) {
  switch (codePage) {
    case 874:
      return "CP874";
    case 932:
      return "CP932";
    case 936:
      return "CP936";
    case 949:
      return "CP949";
    case 950:
      return "CP950";
    case 1200:
      return kWideCharset;
    case 1250:
      return "CP1250";
    case 1251:
      return "CP1251";
    case 1252:
      return "CP1252";
    case 1253:
      return "CP1253";
    case 1254:
      return "CP1254";
    case 1255:
      return "CP1255";
    case 1256:
      return "CP1256";
    case 1257:
      return "CP1257";
    case 1258:
      return "CP1258";
    default:
      return nullptr;
  }
}

bool IsDoubleBytePage(uint16_t codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool DecodeText(uint16_t codePage, const char* source, size_t count, std::vector<uint16_t>& out) {
  std::lock_guard<std::mutex> lock(g_mutex);
  iconv_t cd = OpenDescriptor(codePage, Direction::kToWide);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::string bytes;
  Run(cd, source, count, bytes, [](char*& in, size_t& left, std::string& o) {
    o.append(reinterpret_cast<const char*>(&kReplacementUnit), 2);
    if (left == 0) return;
    ++in;
    --left;
  });
  out.resize(bytes.size() / 2);
  if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
  return true;
}

bool EncodeText(uint16_t codePage, const uint16_t* source, size_t count, std::string& out, char defaultChar,
                bool* usedDefault) {
  std::lock_guard<std::mutex> lock(g_mutex);
  iconv_t cd = OpenDescriptor(codePage, Direction::kFromWide);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  out.clear();
  Run(cd, reinterpret_cast<const char*>(source), 2 * count, out, [&](char*& in, size_t& left, std::string& o) {
    o.push_back(defaultChar);
    if (usedDefault) *usedDefault = true;
    size_t step = left < 2 ? left : 2;
    in += step;
    left -= step;
  });
  return true;
}

}  // namespace scx::platform
