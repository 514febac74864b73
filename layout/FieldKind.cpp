/*
 * Builds the shared handlers once, links them into a list and finds them by code with a linear
 * search; an unknown code gives null.
 */
#include "layout/FieldKind.h"

#include "core/object/ObjectStream.h"

namespace scx {
namespace {

// The code is a template argument, so each kind is its own type without any stored code.
template <uint16_t Code>
class CFieldKindOf final : public CFieldKind {
 public:
  uint16_t GetKindCode() const override { return Code; }
};

struct CFieldKindList {
  CFieldKindOf<7> k7;
  CFieldKindOf<5> k5;
  CFieldKindOf<6> k6;
  CFieldKindOf<8> k8;
  CFieldKindOf<9> k9;
  CFieldKindOf<11> k11;
  CFieldKindOf<12> k12;
  CFieldKindOf<3> k3;
};

}  // namespace

void CFieldKind::WriteData(CObjectStream& stream) const { stream.WriteEndOfBlocks(); }

void CFieldKind::ReadData(CObjectStream& stream) { stream.SkipExtensionBlocks(); }

CFieldKind* CFieldKind::First() {
  // The static's initialiser runs once, on first use, and the list is never deleted, so handler
  // pointers stay valid.
  static CFieldKindList* list = [] {
    auto* made = new CFieldKindList;
    CFieldKind* order[] = {&made->k7, &made->k5, &made->k6, &made->k8,
                           &made->k9, &made->k11, &made->k12, &made->k3};
    // Stops one short of the end, so the last handler, k3, keeps its null next and ends the list.
    for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i) order[i]->next_ = order[i + 1];
    return made;
  }();
  return &list->k7;
}

CFieldKind* CFieldKind::Find(uint16_t code) {
  for (CFieldKind* kind = First(); kind; kind = kind->Next())
    if (kind->GetKindCode() == code) return kind;
  return nullptr;
}

}  // namespace scx
