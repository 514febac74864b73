/*
 * Answers requests for compiled-in resources by type and id, handing out views of constant arrays
 * that need no freeing.
 */
#include "resources/PanoseResources.h"

namespace scx {
namespace {

// The values 1, 1 and 50, then "Courier".
constexpr uint8_t kDefaultFace[] = {1, 0, 1, 0, 50, 0, 'C', 'o', 'u', 'r', 'i', 'e', 'r', 0};
constexpr uint8_t kNamePairs[] = {0};
// One pair of equal texts; the last zero is the empty text that ends the list.
constexpr uint8_t kSubstitutePairs[] = {'E', 'm', 'p', 't', 'y', 0, 'E', 'm', 'p', 't', 'y', 0, 0};

}  // namespace

std::span<const uint8_t> PanoseResource(uint16_t type, uint16_t id) {
  if (type == kPanoseDatabaseType) return id == kPanoseDatabaseId ? PanoseDatabaseBytes() : std::span<const uint8_t>{};
  if (type != kRawDataResourceType) return {};
  switch (id) {
    case kPanoseDefaultFaceId:
      return kDefaultFace;
    case kPanoseNamePairsId:
      return kNamePairs;
    case kPanoseSubstitutePairsId:
      return kSubstitutePairs;
    default:
      return {};
  }
}

}  // namespace scx
