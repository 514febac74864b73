// The tombstone: stands in, as the newest version of its handle, for an
// object that was dropped while older versions still refer to it.
#ifndef SCX_TEXT_TOMBSTONEOBJECT_H
#define SCX_TEXT_TOMBSTONEOBJECT_H

#include <cstdint>

#include "core/object/PersistentObject.h"

namespace scx {
struct CReadContext;
}

namespace scx {

class CTombstoneObject : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = kTombstoneClassId;
  static constexpr char kTag[5] = "RIP ";

  // In place of a dropped object: its count and handle, no version fields.
  explicit CTombstoneObject(CPersistentObject& replaced);
  // As a version of the object for that entry number, attached to the handle
  // as the newest version while the handle carries its replacing flag.
  CTombstoneObject(CPersistentObject& object, uint32_t entryNumber);
  // Read from its record: the base part, then extension blocks.
  CTombstoneObject(CObjectStream& stream, CObjectHandle& handle);
  // The registry's creator of class 119.
  static CPersistentObject* CreateFromStream(CReadContext& context);

  // The class of the nearest older version that is no tombstone;
  // kNoClassId when there is none.
  uint16_t GetClassId() const override;
  // Under the tag in format 10 and the class code 119 in later formats: a
  // tombstone's class id is its older version's.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  bool IsTombstone() const override;
};

// Makes the object layer's tombstones of this class and binds their reading
// creator; the engine's start-up calls it, and so do tests of the object
// layer that drop objects.
void InstallTombstoneFactory();

}  // namespace scx

#endif
