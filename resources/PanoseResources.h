// The font classification service's own resources, compiled in: its
// database, the raw data of its default face and its two name-pair lists,
// and the name of its optional database file (a string resource).
#ifndef SCX_RESOURCES_PANOSERESOURCES_H
#define SCX_RESOURCES_PANOSERESOURCES_H

#include <cstdint>
#include <span>

namespace scx {

inline constexpr uint16_t kRawDataResourceType = 10;
inline constexpr uint16_t kPanoseDatabaseType = 12114;
inline constexpr uint16_t kPanoseDatabaseId = 12113;
// Three u16 values and a zero-ended face name.
inline constexpr uint16_t kPanoseDefaultFaceId = 12101;
// Zero-ended texts in pairs, the list ending with an empty text.
inline constexpr uint16_t kPanoseNamePairsId = 12102;
inline constexpr uint16_t kPanoseSubstitutePairsId = 12103;
inline constexpr uint32_t kPanoseFileNameString = 12210;

// The bytes of the resource of that type and id; empty when there is none.
std::span<const uint8_t> PanoseResource(uint16_t type, uint16_t id);

// The database, from the generated table.
std::span<const uint8_t> PanoseDatabaseBytes();

}  // namespace scx

#endif
