// The library's code-page tables (RCDATA 4002 to 4009): 256 little-endian
// class words, then the 256-byte case map.
#ifndef SCX_RESOURCES_CODEPAGETABLES_H
#define SCX_RESOURCES_CODEPAGETABLES_H

#include <cstddef>
#include <cstdint>
#include <span>

namespace scx {

inline constexpr size_t kCodePageTableSize = 1280;
inline constexpr size_t kCodePageClassBytes = 1024;

// The bytes of one table, or an empty span for an id that is not a code-page table.
std::span<const uint8_t> CodePageTableData(uint16_t rcdataId);

}  // namespace scx

#endif
