#include "layout/Section.h"

#include "core/object/ObjectHandle.h"

namespace scx {

CObjRef CSection::Create() { return CreateHeapObject<CSection>(); }

CObjRef CIndexSection::Create() { return CreateHeapObject<CIndexSection>(); }

CSection* CSection::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CSection*>(handle->GetObject()) : nullptr;
}

CSection* CSection::FindHolding(const CAnchorPosition&) { return nullptr; }

}  // namespace scx
