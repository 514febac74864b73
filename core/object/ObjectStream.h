// What the object layer needs of a document's object stream, and the stored
// form of a reference. The object file implements the stream; until it
// exists, references go to and from plain byte buffers in the same bytes.
#ifndef SCX_CORE_OBJECT_OBJECTSTREAM_H
#define SCX_CORE_OBJECT_OBJECTSTREAM_H

#include <cstdint>
#include <vector>

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectId.h"

namespace scx {

class CObjectHandle;
class CObjectManager;
class CObjectOwner;

// Format versions 11 and later store references as compact object ids and
// name record classes by class id; 10 and earlier store a class code and
// the full id.
constexpr uint16_t kFirstCompactFormat = 11;
constexpr uint16_t kCurrentFormat = 15;
// The class code of the null reference in format 10 and earlier; it stands
// alone, without an id.
constexpr uint16_t kOldNullReferenceCode = 0xFFFF;

// A document's open object stream as the handles use it.
class CObjectStream {
 public:
  virtual ~CObjectStream();
  virtual uint16_t FormatVersion() const = 0;
  // The foundry whose object manager the stream reads into.
  virtual CObjectOwner* GetStreamOwner() = 0;
  virtual void SetStreamOwner(CObjectOwner* owner) = 0;
  // Reads the record of the handle's object; the object made from it
  // attaches itself to the handle. Nothing happens when the id is absent.
  virtual void ReadObject(CObjectHandle& handle) = 0;
};

// Up to 255 distinct low parts of object ids, numbered from 1, so that a
// compact id can name its low part by one byte.
class CStampTable {
 public:
  static constexpr size_t kMaxEntries = 255;

  // The entry number of the low part, adding it while there is room; 0 when
  // it is not in the table and the table is full.
  uint8_t FindOrAdd(uint32_t low);
  uint8_t Find(uint32_t low) const;
  // False for 0 and numbers beyond the table.
  bool Get(uint8_t k, uint32_t& low) const;
  size_t Size() const { return stamps_.size(); }

 private:
  std::vector<uint32_t> stamps_;
};

// Where a reference is written: the bytes, the format, and the stamp table
// of compact ids (none: the low part is always written out).
struct CRefSink {
  std::vector<uint8_t>& bytes;
  uint16_t format = kCurrentFormat;
  CStampTable* stamps = nullptr;
};

// Where a reference is read from, and the manager that resolves its id.
struct CRefSource {
  ByteReader& reader;
  uint16_t format = kCurrentFormat;
  const CStampTable* stamps = nullptr;
  CObjectManager* manager = nullptr;
  CObjectOwner* owner = nullptr;
};

// The compact id form: one byte k (1 to 255: stamp-table entry k is the low
// part; 0: the u32 low part follows), then the u16 high part.
void WriteCompactObjectId(CRefSink& sink, const CObjectId& id);
bool ReadCompactObjectId(CRefSource& source, CObjectId& id);
size_t CompactObjectIdSize(const CObjectId& id, const CStampTable* stamps);

// Stored sizes of a reference in format 10 and earlier: the class code and
// the full id, or the null code alone.
constexpr size_t kOldReferenceSize = 8;
constexpr size_t kOldNullReferenceSize = 2;

// The class code that format-10 streams store before a referenced id.
uint16_t OldReferenceClassCode(uint16_t classId);

}  // namespace scx

#endif
