// A table's repeated heading rows: a second table layout ('TbHL') inside
// the same super table layout, showing a heading content ('TblH') that
// answers for the main table.
#ifndef SCX_TABLE_TABLEHEADING_H
#define SCX_TABLE_TABLEHEADING_H

#include <cstdint>

#include "table/Table.h"
#include "table/TableLayout.h"

namespace scx {

class CTableHeading : public CTable {
 public:
  static constexpr uint16_t kClassId = 209;
  static CObjRef Create() { return CreateHeapObject<CTableHeading>(); }
  uint16_t GetClassId() const override { return kClassId; }
};

class CTableHeadingLayout : public CTableLayout {
 public:
  static constexpr uint16_t kClassId = 117;
  static CObjRef Create() { return CreateHeapObject<CTableHeadingLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
