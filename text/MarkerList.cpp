/*
 * Keeps markers in a linked list and makes the list class that fits a kind number. Each marker
 * also points back to its list without being counted, so adding, removing and destroying must keep
 * that pointer in step with the links. Copying a marker files the copy through the target foundry,
 * under the kind of the source's list.
 */
#include "text/MarkerList.h"

#include <string>

#include "core/object/ObjectHandle.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "layout/StoreTeardown.h"
#include "text/Marker.h"

namespace scx {
namespace {

// Lists read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 24;

template <typename T>
CObjRef Made() {
  CObjRef made;
  made.AttachPointer((new T)->Handle());
  return made;
}

}  // namespace

CMarkerList::~CMarkerList() {
  // With a busy history the markers are not visited at all.
  if (HistoryState().Busy()) return;
  // Markers held elsewhere forget the list that goes.
  CObjectHandle* at = markers_.FirstHandle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    auto* marker = dynamic_cast<CMarker*>(at->Current());
    if (!marker) break;
    marker->SetList(nullptr);
    at = marker->NextHandle();
  }
}

CObjRef CMarkerList::Create(uint16_t kind) {
  switch (kind) {
    case 1:
      return Made<CBookMarkMarkerList>();
    case 2:
      return Made<CDDEMarkerList>();
    case 3:
      return Made<CFieldMarkerList>();
    case 4:
      return Made<CClickHereMarkerList>();
    case 5:
      return Made<CRubyMarkerList>();
    // Other kinds get the plain list, which remembers the number it was given.
    default: {
      CObjRef made;
      made.AttachPointer((new CMarkerList(kind))->Handle());
      return made;
    }
  }
}

void CMarkerList::AddMarker(CMarker& marker) {
  // A marker linked in this list already stays where it is.
  bool linked = marker.PreviousHandle() || markers_.FirstHandle() == marker.Handle();
  // The first marker has no previous one, so it is recognised as the head of the list instead.
  if (linked && marker.List() == Handle()) return;
  marker.AppendToList(markers_);
  marker.SetList(Handle());
}

void CMarkerList::RemoveMarker(CMarker& marker) {
  // A marker filed in another list is left untouched.
  if (marker.List() != Handle()) return;
  marker.SetList(nullptr);
  markers_.Remove(&marker);
}

CObjRef CMarkerList::FindByName(const char* name) const {
  if (!name) return CObjRef();
  CObjectHandle* at = markers_.FirstHandle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    // An entry that is not a marker ends the search, since there is no next handle to follow.
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    if (marker->GetName() == name) return CObjRef(at);
    at = marker->NextHandle();
  }
  return CObjRef();
}

CObjRef CMarkerList::CreateMarker(const CMarker& source, CFoundry& target) {
  CObjRef copy = source.NewOfSameClass();
  CMarker* made = CMarker::Of(copy.Handle());
  if (!made) return CObjRef();
  CMarkerList* list = Of(source.List());
  // A source that is in no list counts as kind 0.
  target.AddToMarkerList(copy, CObjRef(source.OwnerObject()), list ? list->GetKind() : 0);
  if (source.HasName()) made->SetNameAtom(source.NameAtom(), CNamedTreeObject::Register::kYes);
  made->SetNumber(source.Number());
  made->SetSecondObject(source.SecondObject());
  return copy;
}

CMarkerList* CMarkerList::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CMarkerList*>(handle->GetObject()) : nullptr;
}

void CDDEMarkerList::ReleaseMarkerLink(CMarker& marker) {
  // Checked before the link's object is touched. After that, only a second object that is a DDE
  // link is let go; any other stays.
  if (StoreIsGoing(marker)) return;
  CObjectHandle* link = marker.SecondObject();
  if (link && dynamic_cast<CDdeLink*>(link->GetObject())) marker.ReleaseSecondObject();
}

}  // namespace scx
