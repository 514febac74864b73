// A glossary ('Glos'): parallel columns whose rows are named entries, the
// name in column 0 and the entry's content in column 1.
#ifndef SCX_LAYOUT_GLOSSARY_H
#define SCX_LAYOUT_GLOSSARY_H

#include <cstdint>

#include "layout/tables/ParallelColumns.h"

namespace scx {

class CGlossary : public CParallelColumn {
 public:
  static constexpr uint16_t kClassId = 157;
  static CObjRef Create() { return CreateHeapObject<CGlossary>(); }
  uint16_t GetClassId() const override { return kClassId; }
};

}  // namespace scx

#endif
