// A stored 32-bit value ('Long'): the content registry keeps its count of
// OLE objects in one.
#ifndef SCX_LAYOUT_LONGVALUE_H
#define SCX_LAYOUT_LONGVALUE_H

#include <cstdint>

#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"

namespace scx {

struct CReadContext;

class CLongValue : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 184;
  static constexpr uint32_t kTag = RecordTag("Long");

  CLongValue() = default;
  CLongValue(CObjectStream& stream, CObjectHandle& handle);
  CLongValue(VersionCopyTag tag, CLongValue& original) : CPersistentObject(tag, original), value_(original.value_) {}
  // A counted reference to a new value 0.
  static CObjRef Create();
  static void CreateInto(CPinnedObjRef& out);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  // The value, then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  int32_t Value() const { return value_; }
  // Under the before-modify hook when it changes.
  void SetValue(int32_t value);

 private:
  int32_t value_ = 0;
};

}  // namespace scx

#endif
