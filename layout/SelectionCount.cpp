/*
 * Gives the selection count's virtual destructor its single out-of-line definition.
 */
#include "layout/SelectionCount.h"

namespace scx {

CSelectionCount::~CSelectionCount() = default;

}  // namespace scx
