// 'FSee': a chained record with two 16-bit values that the library never
// makes or uses; it reads, copies and writes it back unchanged.
#ifndef SCX_LAYOUT_TWOVALUERECORD_H
#define SCX_LAYOUT_TWOVALUERECORD_H

#include <cstdint>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectStream.h"

namespace scx {

struct CReadContext;

class CTwoValueRecord : public CChainedObject {
 public:
  static constexpr uint16_t kClassId = 160;
  static constexpr uint32_t kTag = RecordTag("FSee");

  CTwoValueRecord() = default;
  // The chained section, the two values, extension blocks.
  CTwoValueRecord(CObjectStream& stream, CObjectHandle& handle);
  CTwoValueRecord(VersionCopyTag tag, CTwoValueRecord& original);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  uint16_t First() const { return first_; }
  uint16_t Second() const { return second_; }

 private:
  uint16_t first_ = 0;
  uint16_t second_ = 0;
};

}  // namespace scx

#endif
