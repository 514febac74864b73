// A dirt bag ('Dirt'): an opaque block of bytes a document keeps for its
// users, with a read position.
#ifndef SCX_DOCUMENT_DIRTBAG_H
#define SCX_DOCUMENT_DIRTBAG_H

#include <cstdint>

#include "core/containers/ByteBuffer.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"

namespace scx {

class CFoundry;
struct CReadContext;

class CDirtBag : public CNamedTreeObject {
 public:
  static constexpr uint16_t kClassId = 148;
  static constexpr uint32_t kTag = RecordTag("Dirt");
  static constexpr uint32_t kGrowthStep = 512;

  CDirtBag();
  // Named tree section, u32 count, the bytes, extension blocks. A count
  // past the record reads no bytes (ReadOk answers false).
  CDirtBag(CObjectStream& stream, CObjectHandle& handle);
  CDirtBag(VersionCopyTag tag, CDirtBag& original);
  // A counted reference to a new empty bag; the creation count is the
  // caller's.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  // A new bag with these bytes, and this bag's own name when it has one.
  CObjRef Copy();
  // A new bag of the target foundry (listed there) with the same bytes and
  // own name.
  CObjRef CopyTo(CFoundry& target);
  bool ReadOk() const { return readOk_; }

  // Before-modify hook, then the bytes; false when they cannot be kept.
  bool Append(const void* bytes, uint32_t count);
  void Clear();
  void Rewind() { readPosition_ = 0; }
  const uint8_t* GetReadPointer() const { return bytes_.GetData() ? bytes_.GetData() + readPosition_ : nullptr; }
  // The read position stops at the byte count.
  void Advance(uint32_t n);
  uint32_t GetReadPosition() const { return readPosition_; }
  uint32_t GetSize() const { return bytes_.GetUsed(); }
  const uint8_t* GetData() const { return bytes_.GetData(); }

 private:
  void CopyInto(CDirtBag& copy) const;

  uint32_t readPosition_ = 0;
  CByteBuffer bytes_{kGrowthStep};
  bool readOk_ = true;
};

}  // namespace scx

#endif
