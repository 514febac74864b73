#include "core/runtime/Resources.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "core/strings/DynString.h"
#include "resources/CodePageTables.h"
#include "resources/StringTable.h"

namespace scx {
namespace {

// What LoadStringA does: copies at most size - 1 bytes and terminates;
// answers the bytes copied.
size_t CopyStringResource(uint32_t id, char* buffer, size_t size) {
  if (!buffer || size == 0) return 0;
  std::string_view text = StringResourceText(id).value_or(std::string_view{});
  size_t n = std::min(text.size(), size - 1);
  if (n) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace

RcData LoadRcData(uint16_t id) {
  std::span<const uint8_t> bytes = CodePageTableData(id);
  if (bytes.empty()) return {};
  // The tables are part of the library's image: the handle only names them.
  return RcData{bytes, id};
}

void FreeRcData(uint32_t) {}

char* LoadResourceText(uint32_t id, char* buffer, size_t size) {
  CopyStringResource(id, buffer, size);
  return buffer;
}

const char* LoadResourceString(uint32_t id, CDynString& out) {
  out.Empty();
  for (;;) {
    size_t loaded = CopyStringResource(id, out.GetBuffer(), out.GetCapacity());
    if (loaded + 1 < out.GetCapacity()) {
      out.SetLength(static_cast<uint16_t>(loaded));
      break;
    }
    // At the capacity limit the string is left empty.
    if (!out.Reallocate(16)) break;
  }
  return out.GetText();
}

}  // namespace scx
