// The layout that shows a table ('TbLy'). Its children will be the row
// layouts; for now it shows the table and takes its place in a super
// table layout.
#ifndef SCX_TABLE_TABLELAYOUT_H
#define SCX_TABLE_TABLELAYOUT_H

#include <cstdint>

#include "layout/Layout.h"

namespace scx {

class CTableLayout : public CLayout {
 public:
  static constexpr uint16_t kClassId = 31;
  static CObjRef Create() { return CreateHeapObject<CTableLayout>(); }
  uint16_t GetClassId() const override { return kClassId; }
  const char* TypeName() const override { return "Table"; }
  CObjRef NewOfSameClass() const override { return Create(); }
};

}  // namespace scx

#endif
