/*
 * Keeps a set of 16-bit characters in a heap array exactly as long as the set, so each new
 * character costs an allocation and a copy.
 */
#include "core/containers/CharList.h"

#include <cstring>

#include "platform/Heap.h"

namespace scx {

void CCharList::Free() {
  platform::HeapFree(chars_);
  chars_ = nullptr;
  count_ = 0;
}

bool CCharList::Add(uint16_t character) {
  if (Contains(character)) return true;
  if (count_ == UINT16_MAX) return false;
  auto* grown = static_cast<uint16_t*>(platform::HeapAllocate(sizeof(uint16_t) * (count_ + 1u)));
  if (!grown) return false;
  if (count_) std::memcpy(grown, chars_, sizeof(uint16_t) * count_);
  grown[count_] = character;
  // The old array is freed only now, so a failed allocation leaves the list as it was.
  platform::HeapFree(chars_);
  chars_ = grown;
  ++count_;
  return true;
}

bool CCharList::Contains(uint16_t character) const {
  for (uint16_t i = 0; i < count_; ++i)
    if (chars_[i] == character) return true;
  return false;
}

}  // namespace scx
