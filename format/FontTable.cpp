#include "format/FontTable.h"

namespace scx {

void CFontTable::ResetWriteMarks() { writeMarks_.fill(0); }

void CFontTable::Destroy() { writeMarks_.fill(0); }

}  // namespace scx
