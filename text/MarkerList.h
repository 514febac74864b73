// A foundry's list of the markers of one kind: bookmarks' markers (1,
// 'BMLt'), DDE links (2, 'DMLt'), fields (3, 'FlLt'), click-here blocks (4,
// 'CLMB'), ruby text (5, 'RbLt'), and the plain list of any other kind
// ('MLst'). The lists of kinds 1 to 5 chain one after another.
#ifndef SCX_TEXT_MARKERLIST_H
#define SCX_TEXT_MARKERLIST_H

#include <cstdint>

#include "core/object/LinkedObject.h"
#include "core/object/ObjectHandle.h"

namespace scx {

class CMarker;
class CFoundry;

class CMarkerList : public CLinkedObject {
 public:
  static constexpr uint16_t kClassId = 144;

  explicit CMarkerList(uint16_t kind = 0) : kind_(kind), markers_(this) {}
  ~CMarkerList() override;
  // A new list of the kind's class.
  static CObjRef Create(uint16_t kind);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t GetKind() const { return kind_; }

  // Links the marker at the end of the list and tells it its list.
  void AddMarker(CMarker& marker);
  void RemoveMarker(CMarker& marker);
  CObjRef FirstMarker() const { return CObjRef(markers_.FirstHandle()); }
  // The first marker of that name.
  CObjRef FindByName(const char* name) const;
  // A copy of the marker (same class, name, number and objects) filed in
  // the same kind's list of the target foundry.
  static CObjRef CreateMarker(const CMarker& source, CFoundry& target);
  CObjectList& Markers() { return markers_; }

  static CMarkerList* Of(CObjectHandle* handle);

 private:
  uint16_t kind_;
  CObjectList markers_;
};

// The lists of kinds 1 to 5: each its own class.
template <uint16_t ClassId, uint16_t Kind>
class CKindMarkerList : public CMarkerList {
 public:
  CKindMarkerList() : CMarkerList(Kind) {}
  uint16_t GetClassId() const override { return ClassId; }
};

using CBookMarkMarkerList = CKindMarkerList<210, 1>;
class CDDEMarkerList : public CKindMarkerList<213, 2> {
 public:
  // The marker lets go of its use of the DDE link it names, unless the
  // object store is closing (the link may be gone already).
  void ReleaseMarkerLink(CMarker& marker);
};
using CFieldMarkerList = CKindMarkerList<211, 3>;
using CClickHereMarkerList = CKindMarkerList<212, 4>;
using CRubyMarkerList = CKindMarkerList<214, 5>;

}  // namespace scx

#endif
