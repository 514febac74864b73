// The foundry's marker lists: made on first use, walked plain list first,
// and the markers filed, found, detached and copied through them.
#include <string>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "table/CellRange.h"
#include "text/markers/BookMark.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"
#include "text/markers/StoryMarker.h"

namespace scx {
namespace {

// Lists read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 20;
// Kinds 1 to 5 each get a list of their own in the holder's chain; kind 0 and everything above 5
// go to the plain list.
constexpr uint16_t kLastChainedKind = 5;
constexpr uint32_t kClickHereString = 10439;

CRefHolder* HolderOf(const CPinnedObjRef& ref) {
  return ref.Get() ? dynamic_cast<CRefHolder*>(ref.Get()->GetObject()) : nullptr;
}

// Both corners must lie in the range, so overlap is not enough: a marker over rows 2 to 4 is not
// inside a range of rows 1 to 3. Markers without cells are never inside.
bool RangeInside(const CMarker& marker, const CCellRange& range) {
  const auto* cells = dynamic_cast<const CTextMarker*>(&marker);
  if (!cells) return false;
  const CCellRange& own = cells->CellRange();
  return range.Contains(own.First().row, own.First().column) && range.Contains(own.Last().row, own.Last().column);
}

// Calls visit on every marker of every list; the next marker and list are
// fetched first, so that visit may take the marker out.
template <typename Visit>
void ForEachMarker(const CFoundry& foundry, Visit&& visit) {
  CObjRef list = foundry.FirstMarkerList();
  for (size_t lists = 0; !list.IsEmpty() && lists < kMaxSteps; ++lists) {
    CObjRef nextList = foundry.NextMarkerList(list);
    CMarkerList* markers = CMarkerList::Of(list.Handle());
    CObjRef first = markers ? markers->FirstMarker() : CObjRef();
    CObjectHandle* at = first.Handle();
    // The step count starts again for each list. A handle that is no marker ends only its own
    // list, and the walk goes on with the next one.
    for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
      CMarker* marker = CMarker::Of(at);
      if (!marker) break;
      CObjRef keep(at);
      // This is a bare handle, so visit may take out the marker it is given but must not destroy
      // the one after it.
      CObjectHandle* next = marker->NextHandle();
      // A false from visit ends the whole walk, not just the current list.
      if (!visit(*marker)) return;
      at = next;
    }
    list = nextList;
  }
}

}  // namespace

// The plain list is held apart from the chain and comes first; without it the walk starts at the
// holder's first list. The result is empty when there is neither.
CObjRef CFoundry::FirstMarkerList() const {
  if (!plainMarkerList_.IsEmpty()) return CObjRef(plainMarkerList_.Get());
  CRefHolder* holder = HolderOf(markerListHolder_);
  return CObjRef(holder ? holder->Held() : nullptr);
}

CObjRef CFoundry::NextMarkerList(const CObjRef& current) const {
  if (current.IsEmpty()) return FirstMarkerList();
  // The plain list has no link into the chain, so its successor is the chain's head. From there on
  // each list names its own next one.
  if (current.Handle() == plainMarkerList_.Get()) {
    CRefHolder* holder = HolderOf(markerListHolder_);
    return CObjRef(holder ? holder->Held() : nullptr);
  }
  CMarkerList* list = CMarkerList::Of(current.Handle());
  return CObjRef(list ? list->NextHandle() : nullptr);
}

// Only looks and never makes a list, so an empty result is normal before first use. Kind 7 is
// searched as 0, kind 3 as itself.
CObjRef CFoundry::FindMarkerList(uint16_t kind) const {
  // Every other kind has the one plain list, of kind 0.
  if (kind > kLastChainedKind) kind = 0;
  CObjRef at = FirstMarkerList();
  for (size_t steps = 0; !at.IsEmpty() && steps < kMaxSteps; ++steps) {
    CMarkerList* list = CMarkerList::Of(at.Handle());
    if (!list) break;
    if (list->KindCode() == kind) return at;
    at = NextMarkerList(at);
  }
  return CObjRef();
}

// Gives the existing list or makes one, so callers that must not change the foundry use
// FindMarkerList instead. The result can still be empty when creation fails.
CObjRef CFoundry::GetMarkerList(uint16_t kind) {
  if (CObjRef found = FindMarkerList(kind); !found.IsEmpty()) return found;
  if (kind >= 1 && kind <= kLastChainedKind) {
    CObjRef made = CMarkerList::Create(kind);
    CMarkerList* list = CMarkerList::Of(made.Handle());
    if (!list) return CObjRef();
    // The list and its own holder both get this foundry as owner before the list joins the chain.
    made.Handle()->SetOwner(this);
    if (CObjectHandle* holder = list->Holder()) holder->SetOwner(this);
    if (markerListHolder_.Get()) CListHolder::AddItem(CObjRef(markerListHolder_.Get()), list);
    return made;
  }
  // The plain list exists from the oldest version on: made there with
  // stamping suspended. The version shown and stamping are restored on
  // every path, also when no list can be made.
  CVersionEntry* shown = nullptr;
  CObjectHandle* ownerHandle = owner_ ? owner_->Handle() : nullptr;
  if (owner_) {
    // The version is chosen before stamping stops, and the two are undone in the opposite order
    // below. An owner without a handle selects version 0.
    shown = owner_->SelectVersion(ownerHandle ? ownerHandle->GetOldestVersionNumber() : 0);
    owner_->SuspendVersionStamping();
  }
  CObjRef made = CMarkerList::Create(kind);
  if (CObjectHandle* handle = made.Handle()) {
    handle->SetOwner(this);
    if (CMarkerList* list = CMarkerList::Of(handle); list && list->Holder()) list->Holder()->SetOwner(this);
    handle->SetFlag(CObjectHandle::kNeverWritten);
    // From here on FirstMarkerList starts with this list, ahead of the chained ones.
    plainMarkerList_.Assign(handle);
  }
  if (owner_) {
    owner_->ResumeVersionStamping();
    owner_->RestoreVersion(shown);
  }
  return made;
}

// Files a marker under this foundry, making the list for the kind if needed. Owner and story are
// set first, so they stay changed even when no list can be had and the marker is not moved.
void CFoundry::AddToMarkerList(const CObjRef& markerRef, const CObjRef& story, uint16_t kind) {
  CMarker* marker = CMarker::Of(markerRef.Handle());
  if (!marker) return;
  markerRef.Handle()->SetOwner(this);
  marker->SetStory(story.Handle());
  // Leaves the list it is in and is linked into the new one once.
  CObjRef listRef = GetMarkerList(kind);
  if (CMarkerList::Of(listRef.Handle())) marker->SetMarkerList(listRef.Handle());
}

// Starts from the holder, so it covers the chained lists; the plain list hangs on its own
// reference and is not reached.
void CFoundry::RepairMarkerListsAfterRead() {
  CRefHolder* holder = HolderOf(markerListHolder_);
  if (!holder) return;
  CutReadChainWhereItCloses<CMarkerList>(holder->HeldRef(), [&](CMarkerList& list) { list.RepairAfterRead(this); });
}

// An empty result means either that the kind has no list yet or that its list has no markers; the
// two are not told apart.
CObjRef CFoundry::GetFirstMarker(uint16_t kind) const {
  CMarkerList* list = CMarkerList::Of(FindMarkerList(kind).Handle());
  return list ? list->FirstMarker() : CObjRef();
}

// Searches the one list that serves the kind. For a kind above 5 that is the shared plain list, so
// the marker found may have been filed under another such kind.
CObjRef CFoundry::FindMarkerInList(uint16_t kind, const char* name) const {
  CMarkerList* list = CMarkerList::Of(FindMarkerList(kind).Handle());
  return list ? list->FindByName(name) : CObjRef();
}

// The first list with a match decides: when a name stands in both the plain list and a chained
// one, the plain list's marker is returned.
CObjRef CFoundry::FindMarkerByName(const char* name) const {
  CObjRef at = FirstMarkerList();
  for (size_t steps = 0; !at.IsEmpty() && steps < kMaxSteps; ++steps) {
    CMarkerList* list = CMarkerList::Of(at.Handle());
    if (!list) break;
    if (CObjRef found = list->FindByName(name); !found.IsEmpty()) return found;
    at = NextMarkerList(at);
  }
  return CObjRef();
}

// Clears the story of markers that point at the object but leaves them in their lists, where they
// can still be found by name.
void CFoundry::DetachMarkersFrom(CObjectHandle* object) {
  if (!object) return;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Story() == object) marker.SetStory(nullptr);
    return true;
  });
}

// Like DetachMarkersFrom, but matches and clears the layout; the story is left as it is.
void CFoundry::DetachMarkersByTarget(CObjectHandle* object) {
  if (!object) return;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Layout() == object) marker.SetLayout(nullptr);
    return true;
  });
}

void CFoundry::DetachCellMarkersFrom(CObjectHandle* object, const CCellRange& range) {
  if (!object) return;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Story() == object && RangeInside(marker, range)) marker.SetStory(nullptr);
    return true;
  });
}

// Unlike DetachCellMarkersFrom, this takes the markers out of their lists. Removal during the walk
// works because ForEachMarker has already fetched the next marker.
void CFoundry::RemoveTableMarkersInRange(CObjectHandle* object, const CCellRange& range) {
  if (!object) return;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Story() == object && RangeInside(marker, range)) {
      if (CMarkerList* list = CMarkerList::Of(marker.List())) list->RemoveMarker(marker);
    }
    return true;
  });
}

// Returns the first match in walk order, plain list before chained ones, and stops there.
CObjRef CFoundry::FindCellMarker(CObjectHandle* object, const CCellRange& range) const {
  CObjRef found;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Story() != object || !RangeInside(marker, range)) return true;
    found = CObjRef(marker.Handle());
    return false;
  });
  return found;
}

// The sources are gathered before any copy is made, so the walk cannot run into new markers when
// target is this same foundry.
void CFoundry::CopyMarkersByTargetTo(CObjectHandle* object, CFoundry& target, CObjectHandle* newTarget) {
  if (!object) return;
  std::vector<CObjRef> sources;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Layout() == object) sources.emplace_back(marker.Handle());
    return true;
  });
  for (const CObjRef& source : sources) {
    CMarker* marker = CMarker::Of(source.Handle());
    CMarkerList* list = CMarkerList::Of(marker->List());
    // The source's own list makes the copy, so a marker that is in no list is passed over. The
    // copy is then pointed at newTarget in place of the old layout.
    CObjRef copy = list ? list->CreateMarker(target, *marker) : CObjRef();
    if (CMarker* made = CMarker::Of(copy.Handle())) made->SetLayout(newTarget);
  }
}

void CFoundry::CopyCellMarkersTo(CObjectHandle* object, CFoundry& target, CObjectHandle* newOwner,
                                 const CCellRange* range, uint16_t row, uint8_t column) {
  if (!object) return;
  std::vector<CObjRef> sources;
  ForEachMarker(*this, [&](CMarker& marker) {
    if (marker.Story() == object && (!range || RangeInside(marker, *range)))
      sources.emplace_back(marker.Handle());
    return true;
  });
  // Corners move by the offset from the range's first corner to the
  // target position, in the corners' own widths.
  const int rowShift = range ? row - range->First().row : 0;
  // With a range starting at row 2, column 1 and a target of row 5, column 4, both shifts are 3: a
  // corner at row 3, column 2 lands at row 6, column 5. Without a range both shifts are 0, row and
  // column are ignored, and the corners keep their places.
  const int columnShift = range ? column - range->First().column : 0;
  for (const CObjRef& sourceRef : sources) {
    auto* source = CTextMarker::Of(sourceRef.Handle());
    CMarkerList* list = CMarkerList::Of(source->List());
    CObjRef copy = list ? list->CreateMarker(target, *source) : CObjRef();
    auto* made = CTextMarker::Of(copy.Handle());
    if (!made) continue;
    // The copy must belong to the new table in two ways: here as its story, which the cell
    // searches compare, and below through its cell range.
    made->SetStory(newOwner);
    const CCellRange& from = source->CellRange();
    made->CellRange().SetCorners(
        static_cast<uint16_t>(from.First().row + rowShift), static_cast<uint8_t>(from.First().column + columnShift),
        static_cast<uint16_t>(from.Last().row + rowShift), static_cast<uint8_t>(from.Last().column + columnShift));
    made->CellRange().AttachToTable(newOwner);
  }
}

// Works on the list of kind 2 and does nothing when it has not been made or is of another class.
void CFoundry::ReleaseDdeMarkerLinks() {
  CObjRef listRef = FindMarkerList(2);
  auto* list = dynamic_cast<CDDEMarkerList*>(CMarkerList::Of(listRef.Handle()));
  if (!list) return;
  size_t steps = 0;
  CObjRef first = list->FirstMarker();
  for (CObjectHandle* at = first.Handle(); at && steps < kMaxSteps; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    // Moves on before the release, so the loop no longer needs the current marker's link once
    // ReleaseMarkerLink has run.
    at = marker->NextHandle();
    list->ReleaseMarkerLink(*marker);
  }
}

// The owner passed in becomes the marker's story; its owner is this foundry, set by
// AddToMarkerList. The other makers below follow the same steps with their own marker class.
CObjRef CFoundry::NewMarker(const CObjRef& owner, uint16_t kind) {
  CObjRef made = CMarker::Create();
  if (made.IsEmpty()) return made;
  AddToMarkerList(made, owner, kind);
  return made;
}

// Makes a marker with a cell range, which is what RangeInside needs for the cell searches to match
// it.
CObjRef CFoundry::NewTableMarker(const CObjRef& owner, uint16_t kind) {
  CObjRef made = CTextMarker::Create();
  if (made.IsEmpty()) return made;
  AddToMarkerList(made, owner, kind);
  return made;
}

CObjRef CFoundry::NewStoryMarker(const CObjRef& owner, uint16_t kind) {
  CObjRef made = CStoryMarker::Create();
  if (made.IsEmpty()) return made;
  AddToMarkerList(made, owner, kind);
  return made;
}

CObjRef CFoundry::NewFieldMarker(const CObjRef& owner, uint16_t kind) {
  CObjRef made = CFieldMarker::Create();
  if (made.IsEmpty()) return made;
  AddToMarkerList(made, owner, kind);
  return made;
}

// Only sets the owner. The bookmark is filed in no list here, so the walks and name searches do
// not reach it until it is added to one.
CObjRef CFoundry::NewBookMark() {
  CObjRef made = CBookMark::Create();
  if (CObjectHandle* handle = made.Handle()) handle->SetOwner(this);
  return made;
}

CObjRef CFoundry::NewClickHereMarker(const CObjRef& owner, uint16_t kind) {
  CObjRef made = CCHBlkMarker::Create();
  CCHBlkMarker* marker = CCHBlkMarker::Of(made.Handle());
  if (!marker) return CObjRef();
  // Drawn only once the marker exists, so a failed creation uses up no number.
  uint32_t number = NextClickHereNumber();
  AddToMarkerList(made, owner, kind);
  marker->SetNumber(number);
  CDynString text;
  const char* base = LoadResourceString(kClickHereString, text);
  // The name is the resource text with the number joined on, or the digits alone when the text
  // cannot be loaded. The number is written as signed, so 4294967295 appears as -1.
  std::string name = std::string(base ? base : "") + std::to_string(static_cast<int32_t>(number));
  marker->SetName(name.c_str(), CNamedTreeObject::Register::kYes);
  return made;
}

}  // namespace scx
