// The document stamp ('VDoc'): one length of the document in 16.16 points,
// made with every document and division and kept for hosts.
#ifndef SCX_DOCUMENT_DOCSTAMP_H
#define SCX_DOCUMENT_DOCSTAMP_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"

namespace scx {

struct CReadContext;

class CDocStamp : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 161;
  static constexpr uint32_t kTag = RecordTag("VDoc");
  // 36 points.
  static constexpr int32_t kDefaultValue = 0x240000;

  CDocStamp() = default;
  // The base section, the value, then extension blocks.
  CDocStamp(CObjectStream& stream, CObjectHandle& handle);
  CDocStamp(VersionCopyTag tag, CDocStamp& original);
  // A counted reference to a new stamp; the creation count is the caller's.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  int32_t GetValue() const { return value_; }
  // Runs the before-modify hook only when the value changes.
  void SetValue(int32_t value);

 private:
  int32_t value_ = kDefaultValue;
};

}  // namespace scx

#endif
