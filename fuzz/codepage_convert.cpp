// Converts arbitrary bytes through each double-byte page to 16-bit text and
// back, by the system converter and by the page's own converter, and runs the
// page's counted walks over buffers of exactly the input's size.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/TextRunTarget.h"
#include "platform/WideChar.h"

namespace {

using namespace scx;

class NullTarget : public CTextRunTarget {
 public:
  uint16_t InsertText(const CCharAttributeSet&, const char*, uint16_t) override { return 1; }
  uint16_t InsertUnicodeText(const CCharAttributeSet&, const char*, uint16_t) override { return 1; }
  uint16_t InsertHalfKatakanaText(const CCharAttributeSet&, const char*, uint16_t) override { return 1; }
  uint16_t InsertKanjiText(const CCharAttributeSet&, const char*, uint16_t) override { return 1; }
  uint16_t MoveByChars(int32_t) override { return 1; }
  uint32_t GetKindFlags() const override { return 0; }
};

const CCharAttributeSet& NoAttributes() {
  alignas(8) static char storage[8];
  return *reinterpret_cast<const CCharAttributeSet*>(storage);
}

// Units back to bytes and again to units must give the same units when
// nothing was lost on the way.
void SystemRoundTrip(uint16_t page, const char* bytes, size_t size) {
  std::vector<uint16_t> wide(size);
  size_t units = platform::MultiByteToWideChar(page, bytes, size, wide.data(), wide.size());
  if (units == 0) return;
  std::vector<char> back(2 * units);
  bool usedDefault = false;
  size_t written = platform::WideCharToMultiByte(page, wide.data(), units, back.data(), back.size(), 0, &usedDefault);
  if (written == 0 || usedDefault) return;
  std::vector<uint16_t> again(written);
  size_t units2 = platform::MultiByteToWideChar(page, back.data(), written, again.data(), again.size());
  if (units2 != units || std::memcmp(again.data(), wide.data(), 2 * units) != 0) std::abort();
}

void PageRoundTrip(const CCodePage& cp, const char* bytes, uint16_t size) {
  std::vector<uint16_t> wide(size);
  if (!cp.ToUnicode(wide.data(), wide.size(), bytes, size, 0)) return;
  std::vector<char> back(2u * size);
  bool lossy = false;
  cp.FromUnicode(back.data(), back.size(), wide.data(), size, 0, &lossy);
}

void Walks(const CCodePage& cp, const char* bytes, uint16_t size) {
  uint16_t count = cp.CharCount(bytes, size);
  if (count > size) std::abort();
  uint32_t cls = 0;
  if (cp.ClassRunLength(bytes, size, cls) > size) std::abort();
  cp.CharClassOfFirst(bytes, size);
  cp.CharClassOfLast(bytes, size);

  // The in-place and inserting walks take a count of characters of a
  // terminated text.
  std::vector<char> text(bytes, bytes + size);
  text.push_back(0);
  cp.UpperInPlaceWide(text.data(), count);
  cp.KatakanaToHiraganaText(text.data(), count);
  NullTarget target;
  cp.InsertTextRuns(NoAttributes(), text.data(), nullptr, count, DefaultCharCheck::kOff, target);
  std::vector<char> full(2u * size + 1, 0);
  cp.HalfToFullWidthText(full.data(), text.data(), count, KanjiNumerals::kOn);

  // A buffer without a terminator: nothing may be read or written past it.
  std::unique_ptr<char[]> exact(new char[size]);
  std::memcpy(exact.get(), bytes, size);
  cp.NormalizeText(exact.get(), size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 4096) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  for (uint16_t page : {932, 936, 949, 950}) SystemRoundTrip(page, bytes, size);
  for (uint16_t page : {932, 949, 950}) {
    CCodePage* cp = GetCodePageObject(page, 0);
    if (!cp) std::abort();
    PageRoundTrip(*cp, bytes, static_cast<uint16_t>(size));
    Walks(*cp, bytes, static_cast<uint16_t>(size));
  }
  return 0;
}
