/*
 * Converts text between code pages and 16-bit units through a library loaded on demand, whose
 * procedures are called through one shared table of raw pointers. GetCharsetConverter loads and
 * binds the library first, then searches the open converters and opens a new one only when none
 * fits. A text conversion pairs two handles, the converter's own and that of the 16-bit converter,
 * so converting may itself open an entry or reorder the list. The list owns the converters, and
 * callers hold borrowed pointers that end with UnloadConversionLibrary.
 */
#include "core/strings/CharsetConverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "core/containers/IntrusiveList.h"
#include "core/runtime/Directories.h"
#include "core/runtime/Library.h"
#include "core/strings/CodePage.h"
#include "core/strings/DynString.h"
#include "platform/ConversionLibrary.h"

namespace scx {
namespace {

using namespace platform;

constexpr uint16_t kUnicodePage = 1200;
constexpr uint32_t kLibraryNameString = 6034;

// Entries of the function table.
enum Entry {
  // Each value is an index into kCsnProcedureNames, because binding fills the table in that order;
  // a changed number would call a different procedure through the wrong signature.
  kOpen = 0,
  kClose = 1,
  kMap = 2,
  kCharsetId = 3,
  kConvert = 4,
  kIsAlpha = 6,
  kIsDigit = 7,
  kIsLower = 8,
  kIsBlank = 9,
  kIsBreak = 10,
  kIsUpper = 11,
  kConvertText = 13,
  kTextLength = 16,
  kLastResult = 17,
};

// The module, its function table and the converters (most recently used
// first). The converters, declared last, are closed before the module goes.
struct LibraryState {
  std::unique_ptr<CNamedModule> module;
  std::unique_ptr<std::array<void*, kCsnProcedureCount>> table;
  CIntrusiveList converters;
};

LibraryState& State() {
  static LibraryState state;
  return state;
}

// The table is not checked here, so callers first test it or a non-null handle_, which the
// constructor sets only when a table is bound. The cast hides a wrong Fn from the compiler.
template <typename Fn>
Fn Procedure(int entry) {
  return reinterpret_cast<Fn>((*State().table)[entry]);
}

void MoveToFront(CCharsetConverter* converter) {
  CIntrusiveList& converters = State().converters;
  if (converters.First() == converter) return;
  converters.Remove(converter);
  converters.Prepend(converter);
}

}  // namespace

// Binding is all or nothing: one name that does not resolve drops the whole table, so other code
// can test the table pointer alone and not each entry.
bool BindConversionLibrary() {
  LibraryState& state = State();
  if (!state.table) state.table.reset(new (std::nothrow) std::array<void*, kCsnProcedureCount>());
  if (!state.table) return false;
  for (int i = 0; i < kCsnProcedureCount; ++i) {
    void* procedure = state.module ? state.module->ProcedureByName(kCsnProcedureNames[i]) : nullptr;
    if (!procedure) {
      state.table.reset();
      return false;
    }
    (*state.table)[i] = procedure;
  }
  return true;
}

bool LoadConversionLibrary() {
  LibraryState& state = State();
  if (state.module && state.module->IsLoaded() && state.table) return true;
  if (!state.module) {
    state.module.reset(new (std::nothrow) CNamedModule());
    if (!state.module) return false;
  }
  // The module object survives a failed load, so a later call arrives here again, sets the path
  // anew and retries.
  state.module->SetPathInDirectory(kComponentsDirectory, kLibraryNameString);
  if (!state.module->Load()) return false;
  if (!BindConversionLibrary()) {
    state.module->Unload();
    return false;
  }
  return true;
}

void UnloadConversionLibrary() {
  LibraryState& state = State();
  // The order matters: closing a converter calls kClose through the table, and the table's
  // pointers lead into the module.
  state.converters.DeleteAll();
  state.table.reset();
  state.module.reset();
}

CCharsetConverter* GetCharsetConverter(uint16_t codePage, uint16_t variant) {
  if (!LoadConversionLibrary()) return nullptr;
  LibraryState& state = State();
  for (CListNode* node = state.converters.First(); node; node = node->GetNext()) {
    auto* converter = static_cast<CCharsetConverter*>(node);
    // Variant 0 accepts any open variant of the page. Once (1200, 2) is open, a request for (1200,
    // 0) returns it, while (1200, 1) opens a second converter.
    if (converter->GetCodePage() == codePage && (variant == 0 || converter->GetVariant() == variant)) {
      MoveToFront(converter);
      return converter;
    }
  }
  auto* made = new (std::nothrow) CCharsetConverter(variant, codePage);
  if (!made) return nullptr;
  // A converter that did not open is never listed, so the next request for its page tries again.
  if (!made->IsOpen()) {
    delete made;
    return nullptr;
  }
  state.converters.Prepend(made);
  return made;
}

CCharsetConverter* GetUnicodeConverter(uint16_t variant) { return GetCharsetConverter(kUnicodePage, variant); }

// The code page is first turned into the library's charset id, and that id is then opened. Each
// early return leaves handle_ null, which is how IsOpen reports the failure.
CCharsetConverter::CCharsetConverter(uint16_t variant, uint16_t codePage) : variant_(variant), codePage_(codePage) {
  if (!State().table) return;
  uint32_t charsetId = 0;
  if (Procedure<CsnCharsetIdFn>(kCharsetId)(&charsetId, &codePage_, 1) != kCsnOk) return;
  CsnHandle handle = nullptr;
  if (Procedure<CsnOpenFn>(kOpen)(&handle, -1, variant, charsetId) != kCsnOk || !handle) return;
  handle_ = handle;
  if (codePage_ != kUnicodePage) {
    const char* defaultChar = &kConversionDefaultChar;
    // The handle receives the address of the character, not its value, so the character must
    // outlive the handle. Converters to 16-bit text have no such substitute set.
    std::memcpy(static_cast<char*>(handle_) + kCsnDefaultCharOffset, &defaultChar, sizeof defaultChar);
  }
}

CCharsetConverter::~CCharsetConverter() {
  if (handle_ && State().table) Procedure<CsnCloseFn>(kClose)(handle_);
}

int32_t CCharsetConverter::ToUnicode(uint16_t* destination, const char* source, uint16_t count, uint32_t flags) {
  CCharsetConverter* unicode = GetUnicodeConverter(0);
  if (!unicode || !unicode->handle_ || !handle_) return kConvertFailed;
  // The room passed on is in bytes, two for each source byte: a count of 5 gives 10, and "abc"
  // with count 0 gives 8, its terminator included.
  size_t bytes = count ? count : std::strlen(source) + 1;
  if (count) {
    return Procedure<CsnConvertFn>(kConvert)(unicode->handle_, handle_, destination, 2 * bytes, source, count, flags);
  }
  return Procedure<CsnConvertTextFn>(kConvertText)(unicode->handle_, handle_, destination, 2 * bytes, source, flags);
}

int32_t CCharsetConverter::FromUnicode(CDynString& destination, const uint16_t* source, uint16_t count,
                                       uint32_t flags) {
  CCharsetConverter* unicode = GetUnicodeConverter(0);
  if (!unicode || !unicode->handle_ || !handle_) return kConvertFailed;
  uint32_t units = count;
  if (units == 0 && Procedure<CsnLengthFn>(kTextLength)(unicode->handle_, source, &units) != kCsnOk) {
    return kConvertFailed;
  }
  // Two bytes a character at most, and the terminator.
  size_t room = 2 * static_cast<size_t>(units) + 2;
  // A failure before this point leaves the destination as it was; from here on its old text is
  // gone.
  destination.Empty();
  if (!destination.Grow(room)) return kConvertFailed;
  char* buffer = destination.GetBuffer();
  std::memset(buffer, 0, destination.GetCapacity());
  int32_t status =
      count ? Procedure<CsnConvertFn>(kConvert)(handle_, unicode->handle_, buffer, room, source, count, flags)
            : Procedure<CsnConvertTextFn>(kConvertText)(handle_, unicode->handle_, buffer, room, source, flags);
  uint32_t length = 0;
  // The length reported here includes the terminator, so 6 means five bytes of text. This call's
  // result is what the caller gets, unless the conversion status was neither success nor lossy.
  int32_t result = Procedure<CsnLastResultFn>(kLastResult)(handle_, buffer, &length);
  if (status != kCsnOk && status != kCsnLossy) result = status;
  // A result length of 0 leaves the destination empty, never 0xFFFF long.
  uint32_t textLength = length > 0 ? length - 1 : 0;
  // The cap keeps one byte of the capacity for the terminator.
  destination.SetLength(static_cast<uint16_t>(std::min<uint32_t>(textLength, destination.GetCapacity() - 1u)));
  return result;
}

bool CCharsetConverter::Test(int entry, uint16_t c) const {
  if (codePage_ != kUnicodePage || !handle_) return false;
  // The library tests a terminated text, so the character is passed as a text of one unit.
  const uint16_t pair[2] = {c, 0};
  return Procedure<CsnTestFn>(entry)(handle_, pair) == kCsnTrue;
}

bool CCharsetConverter::IsUpperWide(uint16_t c) const { return Test(kIsUpper, c); }
bool CCharsetConverter::IsLowerWide(uint16_t c) const { return Test(kIsLower, c); }
bool CCharsetConverter::IsAlphaWide(uint16_t c) const { return Test(kIsAlpha, c); }
bool CCharsetConverter::IsDigitWide(uint16_t c) const { return Test(kIsDigit, c); }
bool CCharsetConverter::IsBlankWide(uint16_t c) const { return Test(kIsBlank, c); }
bool CCharsetConverter::IsBreakWide(uint16_t c) const { return Test(kIsBreak, c); }

int32_t CCharsetConverter::MapWidth(uint16_t c, uint16_t mode, uint16_t& out) const {
  if (codePage_ != kUnicodePage || !handle_) return kConvertNoConverter;
  const uint16_t pair[2] = {c, 0};
  uint16_t mapped[2] = {};
  int32_t status = Procedure<CsnMapFn>(kMap)(handle_, mapped, pair, mode);
  if (status == kCsnOk) out = mapped[0];
  return status;
}

int32_t CCharsetConverter::MapFullWidth(uint16_t c, uint16_t& out) const { return MapWidth(c, kCsnMapFullWidth, out); }
int32_t CCharsetConverter::MapHalfWidth(uint16_t c, uint16_t& out) const { return MapWidth(c, kCsnMapHalfWidth, out); }

int32_t CCharsetConverter::MapCase(CDynString& destination, const void* text, uint16_t count, uint16_t mode) {
  CCharsetConverter* unicode = GetUnicodeConverter(0);
  if (!unicode || !unicode->handle_ || !handle_) return kConvertNoConverter;
  // A unit a source unit, and a terminator.
  std::unique_ptr<uint16_t[]> wide(new (std::nothrow) uint16_t[count + 1u]());
  std::unique_ptr<uint16_t[]> mapped(new (std::nothrow) uint16_t[count + 1u]());
  if (!wide || !mapped) return kConvertFailed;
  int32_t status = Procedure<CsnConvertFn>(kConvert)(unicode->handle_, handle_, wide.get(), 2u * count, text, count, 0);
  // A lossy conversion also stops here, with the destination untouched.
  if (status != kCsnOk) return status;
  status = Procedure<CsnMapFn>(kMap)(unicode->handle_, mapped.get(), wide.get(), mode);
  if (status != kCsnOk) return status;
  uint32_t units = 0;
  Procedure<CsnLengthFn>(kTextLength)(unicode->handle_, mapped.get(), &units);
  if (codePage_ == kUnicodePage) {
    destination.Empty();
    // 16-bit text needs no conversion back, so its bytes are copied directly. An empty result
    // counts as success whatever AppendBytes answers.
    return destination.AppendBytes(mapped.get(), 2u * units) || units == 0 ? kConvertOk : kConvertFailed;
  }
  return FromUnicode(destination, mapped.get(), static_cast<uint16_t>(units), 0);
}

int32_t CCharsetConverter::MapUpper(CDynString& destination, const void* text, uint16_t count) {
  return MapCase(destination, text, count, kCsnMapUpper);
}

int32_t CCharsetConverter::MapLower(CDynString& destination, const void* text, uint16_t count) {
  return MapCase(destination, text, count, kCsnMapLower);
}

}  // namespace scx
