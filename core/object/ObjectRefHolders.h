// Stored holders of one reference that a foundry keeps in fixed places: a
// counted one ('VPtr', the default-style holders) and an uncounted one
// ('VQtr', the ends of the layout and content chains).
#ifndef SCX_CORE_OBJECT_OBJECTREFHOLDERS_H
#define SCX_CORE_OBJECT_OBJECTREFHOLDERS_H

#include <cstdint>

#include "core/object/Holders.h"

namespace scx {
// The first format whose fixed holders end with their reference.
inline constexpr uint16_t kFirstUnterminatedHolderFormat = 6;
}  // namespace scx

namespace scx {

class CObjectRef : public CRefHolder {
 public:
  static constexpr uint16_t kClassId = 205;
  static constexpr uint32_t kTag = RecordTag("VPtr");
  CObjectRef() = default;
  CObjectRef(CObjectStream& stream, CObjectHandle& handle);
  CObjectRef(VersionCopyTag tag, CObjectRef& original) : CRefHolder(tag, original) {}
  static void CreateInto(CPinnedObjRef& out);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  // The held reference and nothing after it; files below format 6 end it
  // with u16 0 too.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
};

class CWeakObjectRef : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 40;
  static constexpr uint32_t kTag = RecordTag("VQtr");
  CWeakObjectRef() = default;
  CWeakObjectRef(CObjectStream& stream, CObjectHandle& handle);
  CWeakObjectRef(VersionCopyTag tag, CWeakObjectRef& original)
      : CPersistentObject(tag, original), held_(original.held_) {}
  static void CreateInto(CPinnedObjRef& out);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  // The held reference, as the counted holder stores it.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  CObjectHandle* Held() const { return held_; }
  void SetHeld(CObjectHandle* held);

 private:
  CObjectHandle* held_ = nullptr;
};

}  // namespace scx

#endif
