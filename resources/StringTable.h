// The library's own string table. Texts are in the system code page; the
// few that are not plain ASCII (currency symbols) are in code page 1252.
// Ids that other resource modules supply have no entry.
#ifndef SCX_RESOURCES_STRINGTABLE_H
#define SCX_RESOURCES_STRINGTABLE_H

#include <cstdint>
#include <optional>
#include <string_view>

namespace scx {

// The text of string resource `id`, or nothing when the table has none.
std::optional<std::string_view> StringResourceText(uint32_t id);

}  // namespace scx

#endif
