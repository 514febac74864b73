// A counted, referable object that answers a 16-bit class id.
#ifndef SCX_CORE_OBJECT_TYPEDOBJECT_H
#define SCX_CORE_OBJECT_TYPEDOBJECT_H

#include <cstdint>

#include "core/object/ObjRef.h"

namespace scx {

class CTypedObject : public CReferableObject {
 public:
  ~CTypedObject() override;
  virtual uint16_t GetClassId() const = 0;
};

}  // namespace scx

#endif
