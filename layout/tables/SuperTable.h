// The content a super table layout shows ('SuTb'): its tree children are
// the tables shown by the table layouts inside that layout.
#ifndef SCX_LAYOUT_SUPERTABLE_H
#define SCX_LAYOUT_SUPERTABLE_H

#include <cstdint>

#include "core/object/ClassRegistry.h"
#include "layout/Content.h"
#include "layout/HeapAllocated.h"

namespace scx {

class CSuperTable : public CContent, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static constexpr uint16_t kClassId = 115;
  static constexpr uint32_t kTag = RecordTag("SuTb");
  static CObjRef Create() { return CreateHeapObject<CSuperTable>(); }
  CSuperTable() = default;
  // The content part, then u16 0.
  CSuperTable(CObjectStream& stream, CObjectHandle& handle) : CContent(stream, handle) { stream.SkipExtensionBlocks(); }
  static CPersistentObject* Read(CReadContext& context) {
    auto* object = new CSuperTable(context.stream, context.handle);
    if (object) GiveBackConstructionCount(context.handle);
    return object;
  }
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    return WriteRecordPart(stream, form, kTag, *this, [&] {
      CContent::Write(stream, WriteForm::kFields);
      stream.WriteEndOfBlocks();
    });
  }
  uint16_t GetClassId() const override { return kClassId; }
  int HoldsText() const override { return 1; }
};

}  // namespace scx

#endif
