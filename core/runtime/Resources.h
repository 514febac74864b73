// The library's own resources: the string table and the RCDATA tables.
#ifndef SCX_CORE_RUNTIME_RESOURCES_H
#define SCX_CORE_RUNTIME_RESOURCES_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace scx {

class CDynString;

// A loaded RCDATA resource; empty (handle 0) when there is none of that id.
struct RcData {
  std::span<const uint8_t> bytes;
  uint32_t handle = 0;
};

RcData LoadRcData(uint16_t id);
// Frees a loaded resource (nothing for handle 0).
void FreeRcData(uint32_t handle);

// Empties the buffer and loads string resource `id` into it, at most size
// bytes with the terminator. Answers the buffer.
char* LoadResourceText(uint32_t id, char* buffer, size_t size);
// Empties the string and loads string resource `id` into it, growing the
// buffer 16 bytes at a time until the text fits. Answers the text (empty
// when the table has no such string).
const char* LoadResourceString(uint32_t id, CDynString& out);

}  // namespace scx

#endif
