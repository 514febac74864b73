/*
 * Keeps markers in doubly linked chains, one chain a list, whose first link sits in a separate
 * holder object that Head() reaches. Filing goes through AddMarker or InsertSorted, and
 * RemoveMarker runs OnRemoved before the marker leaves its list. CreateMarker clones a marker, has
 * the target foundry file it and then runs OnAdded, where the bookmark, DDE and numbered-block
 * lists make or adjust what belongs to the copy. The hint, shared by the linking methods, is the
 * marker last placed by InsertSorted and must belong to this list to be used. Linking and
 * unlinking note a chain change, which tells the block list that its sorted index is out of date.
 */
#include "text/markers/MarkerList.h"

#include <algorithm>
#include <iterator>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/frames/OleObject.h"
#include "core/object/VersionHistory.h"
#include "layout/StoreTeardown.h"
#include "layout/tables/TableStyleLayouts.h"
#include "table/TableLayout.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "text/markers/BookMark.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/Marker.h"
#include "text/Story.h"
#include "text/markers/StoryMarker.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Lists read from a file may loop until repaired: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 24;
// Bounds the climb from a cell through its parents in CellOf, so that a parent chain that loops
// still ends.
constexpr size_t kMaxDepth = 64;
constexpr uint32_t kNamelessBookmarkString = 10194;

template <typename T>
CObjRef Made() {
  CObjRef made;
  made.AttachPointer((new T)->Handle());
  return made;
}

template <typename T>
CPersistentObject* ReadOf(CReadContext& context) {
  return CreateFromStreamOf<T>(context);
}

// A handle that is no marker has no next one, so a walk ends there just as at the end of the
// chain.
CObjectHandle* NextOf(CObjectHandle* at) {
  CMarker* marker = CMarker::Of(at);
  return marker ? marker->NextHandle() : nullptr;
}

// The cell that first shows the story, and the table layout above it.
struct CCellPlace {
  CCellLayout* cell = nullptr;
  CObjectHandle* table = nullptr;
};

// Only the first layout of the story's content is looked at. It must be a cell, and the climb then
// stops at the nearest table layout above it, so in nested tables the inner one counts.
CCellPlace CellOf(CObjectHandle* story) {
  CCellPlace place;
  CContent* content = story ? CContent::Of(story) : nullptr;
  if (!content) return place;
  place.cell = dynamic_cast<CCellLayout*>(CBaseLayout::Of(content->Layouts().Next(nullptr)));
  if (!place.cell) return place;
  CObjectHandle* at = place.cell->ParentHandle();
  for (size_t depth = 0; at && depth < kMaxDepth; ++depth) {
    CBaseLayout* layout = CBaseLayout::Of(at);
    if (!layout) break;
    if (dynamic_cast<CTableLayout*>(layout)) {
      place.table = at;
      break;
    }
    at = layout->ParentHandle();
  }
  // Keeps cell and table both set or both null. Compare tests only the table and then reads the
  // cell's row and column.
  if (!place.table) place.cell = nullptr;
  return place;
}

// Whether the marker being placed goes before x: x is of the same story and
// starts after it, or in a later cell of the same table.
enum class Order : uint8_t { kPass, kBefore, kAfter };

// Gives kPass when x says nothing about the order: no story, no start, not editable, or an
// unrelated story. For a marker in row 2, column 1, an x in row 2, column 3 of the same table
// gives kBefore, and one in row 1, column 5 gives kAfter because the row decides first. What is
// not later counts as kAfter, so a marker placed in an equal cell position goes behind the one
// already there.
Order Compare(const CMarker& placed, const CCellPlace& place, CMarker& x) {
  if (!x.Story() || !x.StartPosition() || !x.IsEditable()) return Order::kPass;
  if (x.Story() == placed.Story()) {
    const CTextPosition* start = placed.StartPosition();
    if (!start) return Order::kPass;
    return x.StartPosition()->IsAfter(*start) ? Order::kBefore : Order::kAfter;
  }
  if (!place.table) return Order::kPass;
  CCellPlace other = CellOf(x.Story());
  if (other.table != place.table) return Order::kPass;
  const bool later = other.cell->Row() > place.cell->Row() ||
                     (other.cell->Row() == place.cell->Row() && other.cell->Column() > place.cell->Column());
  return later ? Order::kBefore : Order::kAfter;
}

}  // namespace

// The holder is made at once, so that Head() has a slot to link the first marker into while the
// list is still empty.
CMarkerList::CMarkerList() { CRefHolder::CreateInto(holder_); }

// Reads in the order WriteFields writes: the holder, then the flags, which are read only when the
// holder reference could be. The releasing flag describes a destructor at work and is masked off
// here as it is on writing.
CMarkerList::CMarkerList(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  if (stream.ReadRef(holder_)) stream.ReadU16(flags_);
  flags_ = static_cast<uint16_t>(flags_ & ~kReleasingMarkers);
  stream.SkipExtensionBlocks();
}

// The copy names the original's holder without owning it: borrowed_ makes the destructor forget
// that reference instead of releasing it. The hint is not taken over.
CMarkerList::CMarkerList(VersionCopyTag tag, CMarkerList& original)
    : CLinkedObject(tag, original), flags_(original.flags_), borrowed_(true) {
  holder_.SetStored(original.holder_.Get());
}

// A borrowed holder, or one whose store is going, is only forgotten, and the markers are left
// untouched. Otherwise the markers' back links are cleared first, then the items are released, and
// the holder goes last, since the walk needs it to reach the chain.
CMarkerList::~CMarkerList() {
  if (borrowed_ || StoreIsGoing(*this)) {
    holder_.Forget();
    hint_.Clear();
    return;
  }
  hint_.Release();
  flags_ |= kReleasingMarkers;
  // Markers held elsewhere forget the list that goes.
  CObjectHandle* at = Head() ? Head()->Get() : nullptr;
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    // The back link is uncounted, so a marker that outlives the list would be left pointing at a
    // handle no longer valid. The field is read directly because List() would first check the
    // marker's references.
    if (marker->list_ == Handle()) marker->list_ = nullptr;
    at = marker->NextHandle();
  }
  if (holder_.Get()) CListHolder::ReleaseItems(CObjRef(holder_.Get()));
  holder_.Release();
}

// Kind 0 and numbers above 5 get the plain list, which has no companions to keep for its markers.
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
    default:
      return Made<CMarkerList>();
  }
}

CPersistentObject* CMarkerList::Read(CReadContext& context) { return CreateFromStreamOf<CMarkerList>(context); }

template <uint16_t ClassId, uint32_t Tag, uint16_t Kind, uint8_t ElementKind>
CPersistentObject* CKindMarkerList<ClassId, Tag, Kind, ElementKind>::Read(CReadContext& context) {
  return CreateFromStreamOf<CKindMarkerList>(context);
}

// The element kind is fixed by the list's type and the answer is 1. The plain list's version
// inserts nothing and answers 0.
template <uint16_t ClassId, uint32_t Tag, uint16_t Kind, uint8_t ElementKind>
uint16_t CKindMarkerList<ClassId, Tag, Kind, ElementKind>::InsertElement(CTextPosition& position,
                                                                         const CCharAttributeSet& attributes,
                                                                         CObjectHandle* marker, uint8_t side) {
  position.InsertMarkerElement(attributes, marker, side, ElementKind);
  return 1;
}

// Setting the same flags returns before the hook, so nothing is recorded for a call that changes
// nothing.
void CMarkerList::SetFlags(uint16_t flags) {
  if (flags == flags_) return;
  BeforeModify();
  flags_ = flags;
}

CPersistentObject* CFieldMarkerList::Read(CReadContext& context) { return CreateFromStreamOf<CFieldMarkerList>(context); }

// Gathers references to all fields before the caller touches one. The callers change fields while
// looping, and a vector of held references does not depend on the chain links staying as they
// were.
std::vector<CObjRef> CFieldMarkerList::TakeFields() const {
  std::vector<CObjRef> fields;
  CObjRef first = FirstMarker();
  CObjectHandle* at = first.Handle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    // Other markers filed here are no fields: they are passed over.
    if (CFieldMarker::Of(at)) fields.emplace_back(at);
    at = marker->NextHandle();
  }
  return fields;
}

// Leaves the suspended flag on each editable field it handles. That flag is how
// ResumeRegistrations later knows which fields to register again.
void CFieldMarkerList::SuspendRegistrations() {
  for (const CObjRef& ref : TakeFields()) {
    CFieldMarker* field = CFieldMarker::Of(ref.Handle());
    if (!field->IsEditable()) continue;
    // SetRegistered itself tells the story: a second call would leave a
    // second notifier behind.
    field->SetRegistered(false);
    field->SetFieldFlags(static_cast<uint16_t>(field->FieldFlags() | CFieldMarker::kSuspended));
  }
}

void CFieldMarkerList::ResumeRegistrations() {
  for (const CObjRef& ref : TakeFields()) {
    CFieldMarker* field = CFieldMarker::Of(ref.Handle());
    if (!field->IsEditable() || !(field->FieldFlags() & CFieldMarker::kSuspended)) continue;
    field->SetRegistered(true);
  }
}

void CFieldMarkerList::ApplyCodeOption() {
  for (const CObjRef& ref : TakeFields())
    if (CFieldMarker* field = CFieldMarker::Of(ref.Handle()); field && field->List() == Handle())
      field->ApplyCodeOption();
}

// Neighbours in the list are compared to find where a story begins and ends. With two fields in
// story A followed by one in story B, A's edit opens at the first field and closes after the
// second, and B's opens and closes around the third. Fields of one story that are not adjacent get
// a bracket for each run.
void CFieldMarkerList::SetShowCodeAll(int value) {
  // One edit bracket a story: from its first field's start to after its
  // last field.
  const std::vector<CObjRef> fields = TakeFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    CFieldMarker* field = CFieldMarker::Of(fields[i].Handle());
    if (field->List() != Handle()) continue;
    // Held by reference so that the story lasts from the begin of the edit to its end, whatever
    // changing the field does.
    CObjRef story(field->Story());
    CStory* opened = CStory::FromHandle(story.Handle());
    const bool first = opened && (i == 0 || CFieldMarker::Of(fields[i - 1].Handle())->Story() != story.Handle());
    const bool last = opened && (i + 1 == fields.size() ||
                                 CFieldMarker::Of(fields[i + 1].Handle())->Story() != story.Handle());
    CTextPosition start(*field->StartPosition());
    if (first) opened->BeginEdit(&start, true);
    field->SetShowCode(value);
    if (last) {
      // The end is asked for after SetShowCode, so the bracket closes at the position the field
      // has once it has switched.
      CTextPosition end(field->EndPosition());
      opened->EndEdit(&end, true);
    }
  }
  // Runs after the last bracket, so suspended fields are registered again only when the switching
  // is over.
  ResumeRegistrations();
}

CFieldMarkerList* CFieldMarkerList::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFieldMarkerList*>(handle->GetObject()) : nullptr;
}

CPersistentObject* CBookMarkMarkerList::Read(CReadContext& context) {
  return CreateFromStreamOf<CBookMarkMarkerList>(context);
}

// The copy's bookmark is made in the foundry that owns the marker, and a marker outside a foundry
// gets none. A named marker takes the name of the source's bookmark. If that is "Total" and the
// target already uses "Total", a unique name is made from it, unless the source lies in a style,
// which keeps the name as it is.
void CBookMarkMarkerList::OnAdded(CMarker& marker, const CMarker& source) {
  auto* target = marker.Handle() ? dynamic_cast<CFoundry*>(marker.Handle()->Owner()) : nullptr;
  if (!target) return;
  auto* from = source.Handle() ? dynamic_cast<CFoundry*>(source.Handle()->Owner()) : nullptr;
  std::string sourceName;
  CObjRef sourceBookmark;
  if (from && source.HasName()) sourceBookmark = FindBookmarkByMarkerName(*from, source.GetName().c_str(), &sourceName);
  // The name is tested in the document that gets the bookmark.
  const bool taken = HasBookmarks(*target);
  std::string name;
  if (marker.HasName()) {
    if (source.IsInStyle() || !taken || IsBookmarkNameFree(*target, sourceName.c_str()))
      name = sourceName;
    else
      name = MakeUniqueBookmarkName(*target, sourceName.c_str());
  } else {
    CDynString text;
    const char* loaded = LoadResourceString(kNamelessBookmarkString, text);
    name = loaded ? loaded : "";
    if (taken) name = MakeUniqueBookmarkName(*target, name.c_str());
  }
  CObjRef made = target->NewBookMark();
  CBookMark* bookmark = CBookMark::Of(made.Handle());
  if (!bookmark) return;
  bookmark->SetName(name.c_str(), CNamedTreeObject::Register::kYes);
  // The new marker itself: in its own document a copy shares the source's
  // name, and a search by name would find the source. Only a story marker.
  bookmark->SetMarker(CStoryMarker::Of(marker.Handle()) ? marker.Handle() : nullptr);
  // The option carries over only when the copy kept the source's name; a bookmark that had to be
  // renamed starts without it.
  if (CBookMark* original = CBookMark::Of(sourceBookmark.Handle()); original && name == sourceName)
    bookmark->SetOptions(static_cast<uint16_t>(bookmark->Options() | (original->Options() & CBookMark::kOption1)));
  CListHolder::AddItem(CObjRef(target->BookmarkTable().Get()), bookmark);
}

// Must run while the marker still has its name and its owner, since the bookmark is found through
// both. The registration is dropped first, even for a marker with no foundry or no bookmark.
void CBookMarkMarkerList::OnRemoved(CMarker& marker) {
  marker.SetRegistered(false);
  auto* foundry = marker.Handle() ? dynamic_cast<CFoundry*>(marker.Handle()->Owner()) : nullptr;
  if (!foundry || !HasBookmarks(*foundry)) return;
  CObjRef found = FindBookmarkByMarkerName(*foundry, marker.GetName().c_str());
  if (CBookMark* bookmark = CBookMark::Of(found.Handle()))
    CListHolder::RemoveItem(CObjRef(foundry->BookmarkTable().Get()), bookmark);
}

CPersistentObject* CDDEMarkerList::Read(CReadContext& context) { return CreateFromStreamOf<CDDEMarkerList>(context); }

CPersistentObject* CClickHereMarkerList::Read(CReadContext& context) {
  return CreateFromStreamOf<CClickHereMarkerList>(context);
}

// The index holds references to blocks, which are let go here before the base destructor takes the
// chain apart.
CClickHereMarkerList::~CClickHereMarkerList() { ReleaseIndex(); }

void CClickHereMarkerList::ReleaseIndex() const {
  // While the store goes the blocks' handles may be gone already.
  const bool going = StoreIsGoing(*this);
  for (CNumbered& entry : index_) {
    if (going) {
      entry.block.Clear();
    } else {
      entry.block.Release();
    }
  }
  index_.clear();
  indexed_ = false;
}

// The index is rebuilt when the chain, the selected version or the current history entry differs
// from when it was made, since each can change which markers the walk meets. The set of seen
// handles ends the walk on a chain that loops. The returned reference is good only until the next
// rebuild empties the vector.
const std::vector<CClickHereMarkerList::CNumbered>& CClickHereMarkerList::Index() const {
  const CHistoryState& history = HistoryState();
  if (indexed_ && indexedChanges_ == ChainChanges() && indexedVersion_ == history.selectedVersion &&
      indexedEntry_ == history.currentEntryNumber)
    return index_;
  ReleaseIndex();
  CObjRef first = FirstMarker();
  std::unordered_set<CObjectHandle*> seen;
  for (CObjectHandle* at = first.Handle(); at && seen.insert(at).second;) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    if (CCHBlkMarker* block = CCHBlkMarker::Of(at)) index_.push_back({block->Number(), CObjRef(at)});
    at = marker->NextHandle();
  }
  // Stable, so blocks with equal numbers keep their list order. FindNext and FindPrevious rely on
  // that to pick the first of them.
  std::stable_sort(index_.begin(), index_.end(),
                   [](const CNumbered& a, const CNumbered& b) { return a.number < b.number; });
  indexed_ = true;
  indexedChanges_ = ChainChanges();
  indexedVersion_ = history.selectedVersion;
  indexedEntry_ = history.currentEntryNumber;
  return index_;
}

// An entry can be older than its block's state: the block may have been renumbered, moved to
// another list or become uneditable without the index being rebuilt. Such entries are passed over
// at search time, as are blocks that lie in a style.
bool CClickHereMarkerList::Takes(const CNumbered& entry) const {
  CCHBlkMarker* block = CCHBlkMarker::Of(entry.block.Handle());
  return block && block->List() == Handle() && block->Number() == entry.number && block->IsEditable() &&
         !block->IsInStyle();
}

// Looks for a number strictly greater than the one given. With blocks 3, 5, 5, 8, asking for 4
// gives the first 5, asking for 5 gives 8, and asking for 8 gives none. Entries that Takes refuses
// are skipped.
CObjRef CClickHereMarkerList::FindNext(uint32_t number) const {
  const std::vector<CNumbered>& index = Index();
  auto at = std::upper_bound(index.begin(), index.end(), number,
                             [](uint32_t n, const CNumbered& entry) { return n < entry.number; });
  for (; at != index.end(); ++at)
    if (Takes(*at)) return at->block;
  return CObjRef();
}

// Looks for the greatest usable number strictly below the one given. With blocks 3, 5, 5, 8 and
// the number 8, the walk back meets the second 5, and the inner search then returns the first 5 if
// it is usable. With 3 there is nothing below and the result is none.
CObjRef CClickHereMarkerList::FindPrevious(uint32_t number) const {
  const std::vector<CNumbered>& index = Index();
  auto end = std::lower_bound(index.begin(), index.end(), number,
                              [](const CNumbered& entry, uint32_t n) { return entry.number < n; });
  while (end != index.begin()) {
    auto last = std::prev(end);
    if (!Takes(*last)) {
      end = last;
      continue;
    }
    // Of equal numbers the first in list order.
    auto from = std::lower_bound(index.begin(), last, last->number,
                                 [](const CNumbered& entry, uint32_t n) { return entry.number < n; });
    for (; from != last; ++from)
      if (Takes(*from)) return from->block;
    return last->block;
  }
  return CObjRef();
}

// The number is drawn from the foundry that received the copy, not from the source's. The prompt
// is copied only when the source is such a block too.
void CClickHereMarkerList::OnAdded(CMarker& marker, const CMarker& source) {
  CCHBlkMarker* block = CCHBlkMarker::Of(marker.Handle());
  auto* target = marker.Handle() ? dynamic_cast<CFoundry*>(marker.Handle()->Owner()) : nullptr;
  if (!block || !target) return;
  block->Renumber(target->NextClickHereNumber());
  if (const auto* original = dynamic_cast<const CCHBlkMarker*>(&source)) block->CopyPromptOf(*original);
}

// The order must stay the one the reading constructor expects: base fields, holder, flags.
void CMarkerList::WriteFields(CObjectStream& stream) {
  CLinkedObject::Write(stream, WriteForm::kFields);
  stream.WriteRef(holder_);
  stream.WriteU16(static_cast<uint16_t>(flags_ & ~kReleasingMarkers));
}

uint16_t CMarkerList::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteFields(stream);
    stream.WriteEndOfBlocks();
  });
}

int CMarkerList::SaveVersionCopy() {
  new CMarkerList(VersionCopyTag{}, *this);
  return 1;
}

void CMarkerList::CountReferences(CRecountWorkList& work) {
  CLinkedObject::CountReferences(work);
  CountPinnedReference(holder_, work);
}

// A plain list has no element kind of its own, so nothing goes into the text and the answer is 0.
uint16_t CMarkerList::InsertElement(CTextPosition&, const CCharAttributeSet&, CObjectHandle*, uint8_t) { return 0; }

// Points at the slot inside the holder, not at a copy, so linking in front of the first marker can
// rewrite it. Null when the holder is absent or of another class, which callers must test; an
// empty list gives a slot that holds nothing.
CPinnedObjRef* CMarkerList::Head() const {
  auto* holder = holder_.Get() ? dynamic_cast<CRefHolder*>(holder_.Get()->GetObject()) : nullptr;
  return holder ? &holder->HeldRef() : nullptr;
}

// The first marker has no previous one, so it is recognised by comparing it with the head. A
// marker with a previous one counts as linked whichever list that neighbour is in.
bool CMarkerList::IsLinked(const CMarker& marker) const {
  CPinnedObjRef* head = Head();
  return marker.PreviousHandle() || (head && head->Get() == marker.Handle());
}

// A marker already linked is left where it is. Field lists put the new marker first: F1, F2
// becomes F3, F1, F2. Other lists append it, and the search for the end starts at the hint when
// that still belongs here: with A, B, C and hint B, only B and C are visited. In an empty list the
// last marker stays null and the new one becomes the head.
void CMarkerList::LinkMarker(CMarker& marker) {
  CPinnedObjRef* head = Head();
  if (!head || IsLinked(marker)) return;
  NoteChainChange();
  if (KindCode() == kFieldKind) {
    marker.LinkBetweenRef(head, nullptr, CLinkedObject::Of(head->Get()), LinkNotice::kNotify);
    return;
  }
  CMarker* hint = CMarker::Of(hint_.Handle());
  CObjectHandle* at = hint && hint->List() == Handle() ? hint_.Handle() : head->Get();
  CObjectHandle* last = nullptr;
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    if (at == marker.Handle()) return;
    last = at;
    at = NextOf(at);
  }
  marker.LinkBetweenRef(head, CLinkedObject::Of(last), nullptr, LinkNotice::kNotify);
}

// A marker that already names this list, but may not be in its chain, needs only the link. For
// another marker SetMarkerList does the whole move, out of its old list and into this one.
void CMarkerList::AddMarker(CMarker& marker) {
  if (marker.List() == Handle()) {
    LinkMarker(marker);
  } else {
    marker.SetMarkerList(Handle());
  }
}

// OnRemoved comes first because the derived lists find the bookmark or link through the marker as
// it is still filed. A marker of another list is left alone.
void CMarkerList::RemoveMarker(CMarker& marker) {
  if (marker.List() != Handle()) return;
  OnRemoved(marker);
  marker.SetMarkerList(nullptr);
}

void CMarkerList::Unlink(CMarker& marker) {
  // The hint must not name a marker that has left the chain, or the next search would start
  // outside it. Dropping it changes the list, hence the hook.
  if (hint_.Handle() == marker.Handle()) {
    BeforeModify();
    hint_.Release();
  }
  if (IsLinked(marker)) marker.UnlinkFromRef(Head(), LinkNotice::kNotify);
  NoteChainChange();
}

// Relies on the related markers already being in order. With starts 10, 20, 30 and the hint at 20,
// placing 25 passes 20 and stops at 30 in one walk. Placing 15 stops at the hint itself, so a
// second walk from the head finds the place between 10 and 20.
void CMarkerList::InsertSorted(CMarker& marker) {
  CPinnedObjRef* head = Head();
  if (!head) return;
  // Unlinking can give up the chain's reference to the marker, so one is held here until it is
  // linked again.
  CObjRef hold(marker.Handle());
  Unlink(marker);
  CObjectHandle* hintHandle = hint_.Handle();
  CMarker* hint = hintHandle && hintHandle->GetVisibleTarget() ? CMarker::Of(hintHandle) : nullptr;
  if (hint && hint->List() != Handle()) hint = nullptr;
  const CCellPlace place = CellOf(marker.Story());
  // Starting with the hint's predecessor keeps the pair of neighbours right even when the walk
  // stops at the hint straight away.
  CObjectHandle* previous = hint ? hint->PreviousHandle() : nullptr;
  CObjectHandle* at = hint ? hintHandle : head->Get();
  bool met = false;
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CMarker* x = CMarker::Of(at);
    if (!x) break;
    const Order order = Compare(marker, place, *x);
    // Tells whether any marker from the hint onward was related. If none was, the related ones may
    // lie before the hint, and the second walk looks there.
    if (order != Order::kPass) met = true;
    if (order == Order::kBefore) break;
    previous = at;
    at = x->NextHandle();
  }
  if (hint && (!met || at == hintHandle)) {
    // Once more from the first marker, as far as the hint. When nothing
    // there comes after the marker, the first walk's place stands: a
    // marker of no other's story goes last, not after the hint.
    CObjectHandle* before = nullptr;
    CObjectHandle* x = head->Get();
    for (size_t steps = 0; x && steps < kMaxSteps; ++steps) {
      CMarker* examined = CMarker::Of(x);
      if (!examined) break;
      if (Compare(marker, place, *examined) == Order::kBefore) {
        previous = before;
        at = x;
        break;
      }
      if (x == hintHandle) break;
      before = x;
      x = examined->NextHandle();
    }
  }
  marker.LinkBetweenRef(head, CLinkedObject::Of(previous), CLinkedObject::Of(at), LinkNotice::kNotify);
  NoteChainChange();
  BeforeModify();
  // The next InsertSorted starts its walk here, and so does LinkMarker's search for the end.
  hint_.Assign(marker.Handle());
}

CObjRef CMarkerList::FirstMarker() const {
  CPinnedObjRef* head = Head();
  return CObjRef(head ? head->Get() : nullptr);
}

// Gives the first match in chain order, so when markers share a name the later ones are not
// reached. A null name finds nothing.
CObjRef CMarkerList::FindByName(const char* name) const {
  if (!name) return CObjRef();
  CPinnedObjRef* head = Head();
  CObjectHandle* at = head ? head->Get() : nullptr;
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    if (marker->GetName() == name) return CObjRef(at);
    at = marker->NextHandle();
  }
  return CObjRef();
}

// The copy must be filed before OnAdded, which learns the target from the marker's owner. OnAdded
// runs on this list even when the target files the copy in another list of the same kind, so it
// must not take this list for the copy's home.
CObjRef CMarkerList::CreateMarker(CFoundry& target, const CMarker& source) {
  CObjRef copy = source.CloneInto();
  CMarker* made = CMarker::Of(copy.Handle());
  if (!made) return CObjRef();
  target.AddToMarkerList(copy, CObjRef(), KindCode());
  OnAdded(*made, source);
  return copy;
}

void CMarkerList::RepairAfterRead(CObjectOwner* owner) {
  NoteChainChange();
  // The head is dereferenced just below, so the repair goes on only when a holder of the right
  // class is there.
  if (!EnsurePinnedOf<CRefHolder>(holder_, owner)) return;
  CutReadChainWhereItCloses<CMarker>(*Head(), [](CMarker& marker) { marker.DropWrongReferences(); });
}

CMarkerList* CMarkerList::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CMarkerList*>(handle->GetObject()) : nullptr;
}

namespace {

constexpr uint32_t kNamelessDdeLinkString = 10497;

CFoundry* FoundryOf(const CMarker& marker) {
  return marker.Handle() ? dynamic_cast<CFoundry*>(marker.Handle()->Owner()) : nullptr;
}

// A missing holder counts as empty, like one that holds nothing: either way no link name can be in
// use.
bool TableIsEmpty(const CFoundry& foundry) {
  CObjectHandle* holder = foundry.UniqueNameTable().Get();
  auto* table = holder ? dynamic_cast<CRefHolder*>(holder->GetObject()) : nullptr;
  return !table || !table->Held();
}

// True when the store is going or the history is marked released. The callers then leave OLE
// objects and links untouched.
bool DocumentIsGoing(const CMarker& marker) {
  return StoreIsGoing(marker) || (marker.HistoryState().stampingFlags & CHistoryState::kReleased);
}

// The marker's loaded OLE object goes with it.
void ReleaseLoadedLink(const CMarker& marker) {
  COleObject* ole = COleObject::Of(CDDEMarkerList::FindLinkedOleObject(marker).Handle());
  if (ole && ole->LinkKind() == COleObject::kLoadedLink) ole->ReleaseLoadedObject();
}

}  // namespace

// The match is by the marker's handle, not its name, so nameless markers are found too. The set of
// seen handles stops the walk if the registry comes round to an object again.
CObjRef CDDEMarkerList::FindLinkedOleObject(const CMarker& marker) {
  CFoundry* foundry = FoundryOf(marker);
  if (!foundry) return CObjRef();
  std::unordered_set<CObjectHandle*> seen;
  const CContentRegistry& registry = foundry->ContentRegistry();
  for (CObjRef at = registry.NextOleObject(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
       at = registry.NextOleObject(at)) {
    COleObject* ole = COleObject::Of(at.Handle());
    if (!ole) break;
    if (ole->GetLinkRef().Handle() == marker.Handle()) return at;
  }
  return CObjRef();
}

// The output name is cleared before anything can fail, so a caller that finds no link reads an
// empty name. Links are found by the marker's name, so a nameless marker has none.
CObjRef CDDEMarkerList::FindDdeLink(const CMarker& marker, std::string* linkName) {
  if (linkName) linkName->clear();
  CFoundry* foundry = FoundryOf(marker);
  if (!foundry || !marker.HasName()) return CObjRef();
  return CDdeLink::FindByTargetName(foundry->UniqueNameTable(), marker.GetName().c_str(), linkName);
}

// A source shown by an OLE object has that object relinked to the new marker, and no DDE link is
// made. Otherwise a new link is built in the target: a nameless marker gets the resource string as
// its name, while a named one keeps the source link's name unless it is in use there and the
// source is outside any style.
void CDDEMarkerList::OnAdded(CMarker& marker, const CMarker& source) {
  CFoundry* target = FoundryOf(marker);
  if (!target) return;
  if (COleObject* ole = COleObject::Of(FindLinkedOleObject(source).Handle())) {
    ole->Relink(*target, marker.Handle());
    return;
  }
  std::string name;
  CObjRef sourceLinkRef = FindDdeLink(source, &name);
  // Names are asked of the document that gets the link.
  const bool taken = !TableIsEmpty(*target);
  if (!marker.HasName()) {
    CDynString text;
    const char* loaded = LoadResourceString(kNamelessDdeLinkString, text);
    name = loaded ? loaded : "";
    if (taken) name = CDdeLink::MakeUniqueName(*target, name.c_str());
  } else if (taken && !source.IsInStyle() && !CDdeLink::IsNameFree(*target, name.c_str())) {
    name = CDdeLink::MakeUniqueName(*target, name.c_str());
  }
  CObjRef made = target->NewDdeLink();
  CDdeLink* link = CDdeLink::Of(made.Handle());
  if (!link) return;
  CObjRef found = target->FindMarkerByName(marker.GetName().c_str());
  link->SetTarget(found.Handle());
  // With no source link, or no loaded string, the name can still be empty here, and the link then
  // stays unnamed.
  if (!name.empty()) link->SetName(name.c_str(), CNamedTreeObject::Register::kYes);
  if (CDdeLink* original = CDdeLink::Of(sourceLinkRef.Handle())) {
    // GetText counts from 0, so text 3 is the fourth and text 0 the first.
    link->SetFourthText(original->GetText(3));
    link->SetFirstText(original->GetText(0));
    link->SetSecondText(original->GetText(1));
    link->SetThirdText(original->GetText(2));
    link->SetFlag(CDdeLink::kFlag4, (original->GetFlags() & CDdeLink::kFlag4) != 0);
    link->SetFlag2((original->GetFlags() & CDdeLink::kFlag2) != 0);
    link->SetFlag(CDdeLink::kFlag1, (original->GetFlags() & CDdeLink::kFlag1) != 0);
  }
  CListHolder::AddItem(CObjRef(target->UniqueNameTable().Get()), link);
}

// An OLE object linked to the marker settles the matter: it is released if loaded, and no DDE link
// is looked for. Only without one is the link of the marker's name taken out of the table.
void CDDEMarkerList::OnRemoved(CMarker& marker) {
  if (DocumentIsGoing(marker)) return;
  if (COleObject* ole = COleObject::Of(FindLinkedOleObject(marker).Handle())) {
    if (ole->LinkKind() == COleObject::kLoadedLink) ole->ReleaseLoadedObject();
    return;
  }
  CFoundry* foundry = FoundryOf(marker);
  CObjRef found = FindDdeLink(marker);
  if (CDdeLink* link = CDdeLink::Of(found.Handle()); link && foundry)
    CListHolder::RemoveItem(CObjRef(foundry->UniqueNameTable().Get()), link);
}

// Does only the OLE half of OnRemoved: a DDE link stays in its table and the marker stays filed.
void CDDEMarkerList::ReleaseMarkerLink(CMarker& marker) {
  if (DocumentIsGoing(marker)) return;
  ReleaseLoadedLink(marker);
}

// Ties each class id to the function that reads its records, so it has to run before markers or
// lists are read. A new marker or list class needs an entry here or in one of the three grouped
// calls.
void BindMarkerReadingCreators() {
  BindReadingCreator(CMarker::kClassId, &CMarker::Read);
  BindReadingCreator(CTextMarker::kClassId, &CTextMarker::Read);
  BindReadingCreator(CStoryMarker::kClassId, &CStoryMarker::Read);
  BindReadingCreator(CRubyMarker::kClassId, &CRubyMarker::Read);
  BindBookMarkReadingCreator();
  BindFieldMarkerReadingCreator();
  BindCHBlkMarkerReadingCreator();
  BindReadingCreator(CMarkerList::kClassId, &CMarkerList::Read);
  BindReadingCreator(CBookMarkMarkerList::kClassId, &CBookMarkMarkerList::Read);
  BindReadingCreator(CDDEMarkerList::kClassId, &CDDEMarkerList::Read);
  BindReadingCreator(CFieldMarkerList::kClassId, &CFieldMarkerList::Read);
  BindReadingCreator(CClickHereMarkerList::kClassId, &CClickHereMarkerList::Read);
  BindReadingCreator(CRubyMarkerList::kClassId, &CRubyMarkerList::Read);
}

}  // namespace scx
