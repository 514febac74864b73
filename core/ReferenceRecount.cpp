/*
 * Repeats a recount pass, each time on a fresh copy of the settings, and returns the combined
 * result bits of the passes run.
 */
#include "core/ReferenceRecount.h"

namespace scx {

uint16_t RunRecountPasses(const CRecountPass& settings, const std::function<uint16_t(CRecountPass&)>& pass) {
  uint16_t all = 0;
  for (int n = 0; n < kMaxRecountPasses; ++n) {
    CRecountPass current = settings;
    current.repairs = 0;
    uint16_t bits = pass(current);
    all |= bits;
    // Another pass needs repairing mode, at least one repair and a bit other than bit 0: result 1
    // stops, 3 may go on.
    if (!current.Repairing() || (bits & ~uint16_t{1}) == 0 || current.repairs == 0) break;
  }
  return all;
}

}  // namespace scx
