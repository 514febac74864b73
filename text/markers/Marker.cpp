/*
 * Ties a marker to a story, a layout and a marker list, and tracks changes to the story's text.
 * Text is replaced through the layout: the layout receives the new content and the marker's story
 * reference then follows it. A registered marker stands among its story's dependents, and
 * OnTextChanged, called from there, sets the changed flag and raises the change count. References
 * read from a stream are tested once for the right type and dropped if wrong. A derived marker
 * adds a range of cells, accepts only tables as its story, and extends how the base reads, writes
 * and copies.
 */
#include "text/markers/Marker.h"

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/StoreTeardown.h"
#include "layout/StyledLayout.h"
#include "table/Table.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"

namespace scx {
namespace {

constexpr uint16_t kStoryChangedCallback = 5;
// A story read from a file may name many layouts: the walk is bounded.
constexpr size_t kMaxLayouts = size_t{1} << 16;

CContent* ContentOf(CObjectHandle* handle) { return handle ? CContent::Of(handle) : nullptr; }

CStyledLayout* StyledOf(CObjectHandle* handle) {
  return handle ? dynamic_cast<CStyledLayout*>(handle->GetObject()) : nullptr;
}

}  // namespace

// The skip stands here and not in ReadFields, so that a derived class can read its own data
// between the shared fields and the skip.
CMarker::CMarker(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {
  ReadFields(stream);
  stream.SkipExtensionBlocks();
}

// Flags are copied whole, kRegisteredFlag included, although the copy is not entered among the
// dependents a second time. The destructor allows for that.
CMarker::CMarker(VersionCopyTag tag, CMarker& original)
    : CPropertyCarrier(tag, original),
      story_(original.story_),
      layout_(original.layout_),
      list_(original.list_),
      valueA_(original.valueA_),
      flags_(original.flags_),
      valueB_(original.valueB_),
      changeCount_(original.changeCount_) {
  referencesChecked_ = original.referencesChecked_;
}

CMarker::~CMarker() {
  // With the store being torn down the story can no longer be relied on, so the references are
  // just forgotten and nothing is unregistered.
  if (StoreIsGoing(*this)) {
    story_.Forget();
    layout_.Forget();
    return;
  }
  // The dependents entry belongs to the handle, which version copies share. Only the handle's
  // current object may remove it; a dying copy that carries the flag would otherwise cut off the
  // live marker.
  if ((flags_ & kRegisteredFlag) && Handle()->Current() == this) UnregisterForChanges();
}

CObjRef CMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CMarker)->Handle());
  return made;
}

CPersistentObject* CMarker::Read(CReadContext& context) { return CreateFromStreamOf<CMarker>(context); }

// The three references are read in the order WriteFields puts them. The list goes through a local,
// so list_ is set only when all three reads succeed. Their types are still unknown, hence the
// cleared check flag.
void CMarker::ReadFields(CObjectStream& stream) {
  referencesChecked_ = false;
  CObjectHandle* list = nullptr;
  if (stream.ReadRef(story_) && stream.ReadRef(layout_) && stream.ReadRef(list)) list_ = list;
  stream.ReadU16(valueA_);
  stream.ReadU16(flags_);
  stream.ReadU16(valueB_);
}

void CMarker::WriteFields(CObjectStream& stream) {
  // A marker may be read and written again without being used in between, so this can be the first
  // check.
  CheckReferences();
  CPropertyCarrier::Write(stream, WriteForm::kFields);
  stream.WriteRef(story_);
  stream.WriteRef(layout_);
  stream.WriteRef(list_);
  stream.WriteU16(valueA_);
  stream.WriteU16(flags_);
  stream.WriteU16(valueB_);
}

uint16_t CMarker::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteFields(stream);
    stream.WriteEndOfBlocks();
  });
}

int CMarker::SaveVersionCopy() {
  new CMarker(VersionCopyTag{}, *this);
  return 1;
}

// list_ is not counted: it is a plain handle, and the marker does not keep its list alive.
void CMarker::CountReferences(CRecountWorkList& work) {
  CPropertyCarrier::CountReferences(work);
  CountPinnedReference(story_, work);
  CountPinnedReference(layout_, work);
}

// NewOfSameClass and CopyInto are both virtual, so a derived class gets a clone of its own type
// with its own fields filled in. A new object that is not a marker gives an empty reference.
CObjRef CMarker::CloneInto() const {
  CObjRef made = NewOfSameClass();
  CMarker* clone = Of(made.Handle());
  if (!clone) return CObjRef();
  CopyPropertiesTo(made);
  CopyInto(*clone);
  return made;
}

// Story, list, flags and change count are not copied, so the clone starts unregistered and
// unchanged.
void CMarker::CopyInto(CMarker& clone) const {
  if (HasName()) clone.SetNameAtom(NameAtom(), CNamedTreeObject::Register::kYes);
  clone.SetLayout(Layout());
  clone.valueA_ = valueA_;
  clone.valueB_ = valueB_;
}

// The layout's option bit can forbid editing whatever the story says. A marker without a story
// counts as editable.
bool CMarker::IsEditable() const {
  if (CBaseLayout* layout = CBaseLayout::Of(Layout());
      layout && layout->HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kOptionBit3))
    return false;
  CContent* story = ContentOf(Story());
  return !story || (story->ContentFlags() & kStoryNotEditable) == 0;
}

// A handle that is not a marker list is treated as none, which takes the marker out of its list.
void CMarker::SetMarkerList(CObjectHandle* listHandle) {
  CheckReferences();
  CMarkerList* next = CMarkerList::Of(listHandle);
  if (!next) listHandle = nullptr;
  if (listHandle == list_) {
    // Not redundant: a marker can be unlinked and still name its list, as a field does during an
    // anchor change. This files it again.
    if (next) next->LinkMarker(*this);
    return;
  }
  CObjectHandle* handle = Handle();
  if (next && handle) {
    // Markers of lists without text elements are never written.
    const bool unsaved = !next->HasTextElements();
    if (unsaved != handle->HasFlag(CObjectHandle::kNeverWritten)) {
      BeforeModify();
      if (unsaved) {
        handle->SetFlag(CObjectHandle::kNeverWritten);
      } else {
        handle->ClearFlag(CObjectHandle::kNeverWritten);
      }
    }
  }
  // Keeps the marker alive between leaving the old list and joining the new one.
  CObjRef hold(handle);
  if (CMarkerList* old = CMarkerList::Of(list_)) old->Unlink(*this);
  BeforeModify();
  list_ = listHandle;
  if (next) next->LinkMarker(*this);
}

// The text is not deleted in place; a new empty story takes its place in the layout. The answer is
// the same whether or not anything was done.
uint16_t CMarker::ClearText(CObjectHandle* view) {
  if (!StyledOf(Layout())) return kTextAnswer;
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!foundry) return kTextAnswer;
  CObjRef empty = foundry->NewStory();
  if (!empty.IsEmpty()) SetTextFromStory(view, empty.Handle());
  return kTextAnswer;
}

uint16_t CMarker::SetTextFromStory(CObjectHandle*, CObjectHandle* story) {
  CStyledLayout* layout = StyledOf(Layout());
  if (!layout) return kTextAnswer;
  layout->SetContent(story, true);
  // Taken back from the layout rather than from the argument, so that marker and layout name the
  // same content whatever SetContent made of it.
  SetStory(layout->GetContent());
  return kTextAnswer;
}

uint16_t CMarker::ReplaceText(CObjectHandle* view, CObjectHandle* story) {
  // The start's character formatting goes with the text into the new
  // story; these markers have no start.
  ClearText(view);
  return SetTextFromStory(view, story);
}

// The layout's content is preferred to the marker's own story. With neither, the selection is
// returned without a target.
CObjRef CMarker::CreateSelection() const {
  CObjRef made = CSelection::Create();
  auto* selection = static_cast<CSelection*>(made.Get());
  if (!selection) return CObjRef();
  CStyledLayout* layout = StyledOf(Layout());
  CObjectHandle* target = layout ? layout->GetContent() : Story();
  if (target) selection->SetTarget(CObjRef(target));
  return made;
}

// The marker's own layout being in a style is enough. Failing that, each layout showing the story
// has to be in one, and a single exception answers false.
bool CMarker::IsInStyle() const {
  if (CBaseLayout* layout = CBaseLayout::Of(Layout()); layout && layout->IsInStyle()) return true;
  CContent* story = ContentOf(Story());
  // Without this test a story with no layouts would pass the loop untouched and answer true.
  if (!story || story->Layouts().IsEmpty()) return false;
  size_t steps = 0;
  for (CObjectHandle* at = story->Layouts().Next(nullptr); at && steps < kMaxLayouts;
       at = story->Layouts().Next(at), ++steps) {
    CBaseLayout* shows = CBaseLayout::Of(at);
    if (!shows || !shows->IsInStyle()) return false;
  }
  return true;
}

void CMarker::RemoveFromList() {
  if (CMarkerList* list = CMarkerList::Of(list_)) list->RemoveMarker(*this);
}

// Creates the dependents list if the story has none yet; UnregisterForChanges only looks for an
// existing one. Both use the same handle and callback, so that the entry added is the one removed.
void CMarker::RegisterForChanges() {
  if (CContent* story = ContentOf(Story())) story->EnsureDependents().Add(Handle(), &CMarker::OnTextChanged);
}

void CMarker::UnregisterForChanges() {
  CContent* story = ContentOf(Story());
  if (CNotifyList* dependents = story ? story->Dependents() : nullptr)
    dependents->Remove(Handle(), &CMarker::OnTextChanged);
}

// A registration does not move along with the story. To carry it over, call SetRegistered(false)
// before the change and SetRegistered(true) after it, as fields do around an anchor change.
void CMarker::SetStory(CObjectHandle* story) {
  CheckReferences();
  if (story == story_.Get()) return;
  BeforeModify();
  story_.Assign(story);
}

void CMarker::SetLayout(CObjectHandle* layout) {
  CheckReferences();
  if (layout == layout_.Get()) return;
  BeforeModify();
  layout_.Assign(layout);
}

// The count rises with each reported change, even if the flag is already set, and clearing the
// flag leaves it alone. Two changes and one clearing give a count of 2 with the flag off.
void CMarker::SetChanged(bool changed) {
  BeforeModify();
  if (changed) {
    flags_ |= kChangedFlag;
    ++changeCount_;
  } else {
    flags_ = static_cast<uint16_t>(flags_ & ~kChangedFlag);
  }
}

// Clearing a flag that is not set returns before BeforeModify, so the marker is not treated as
// modified for nothing. Setting goes through each time, for the sake of the count.
void CMarker::MarkChanged(bool changed) {
  if (!changed && (flags_ & kChangedFlag) == 0) return;
  SetChanged(changed);
}

// The flag mirrors the entry among the dependents, and the early return keeps a repeated call from
// adding a second one.
void CMarker::SetRegistered(bool on) {
  const bool registered = (flags_ & kRegisteredFlag) != 0;
  if (on == registered) return;
  BeforeModify();
  if (on) {
    RegisterForChanges();
    flags_ |= kRegisteredFlag;
  } else {
    UnregisterForChanges();
    flags_ = static_cast<uint16_t>(flags_ & ~kRegisteredFlag);
  }
}

bool CMarker::HasTextElements() const {
  CMarkerList* list = CMarkerList::Of(list_);
  return list && list->HasTextElements();
}

bool CMarker::TakesStory(CObjectHandle* story) const { return CStory::FromHandle(story) != nullptr; }

// Runs once per object. The flag is set first, so a call that comes back here during the lookups
// returns at once. TakesStory is virtual, which lets a derived class decide what counts as a
// story.
void CMarker::DropWrongReferences() {
  if (referencesChecked_) return;
  referencesChecked_ = true;
  if (story_.Get() && !TakesStory(story_.Get())) {
    story_.Forget();
  }
  if (layout_.Get() && !CBaseLayout::Of(layout_.Get())) layout_.Forget();
  if (list_ && !CMarkerList::Of(list_)) list_ = nullptr;
}

CMarker* CMarker::Of(CObjectHandle* handle) { return handle ? dynamic_cast<CMarker*>(handle->GetObject()) : nullptr; }

// Called with the handle that was registered; a handle that no longer leads to a marker is
// ignored.
int CMarker::OnTextChanged(const CObjRef& target, const CTextChange&) {
  if (CMarker* marker = Of(target.Handle())) marker->SetChanged(true);
  return 0;
}

void CMarker::InstallNotifyCallbacks() { SetNotifyCallback(kStoryChangedCallback, &CMarker::OnTextChanged); }

CTextMarker::CTextMarker(CObjectStream& stream, CObjectHandle& handle) : CMarker(stream, handle, FieldsOnly{}) {
  // Older formats hold no range in the record. Reading one there would consume bytes that belong
  // to something else, so range_ keeps its default.
  if (stream.FormatVersion() >= kFirstFormatWithCells) range_.Read(stream);
  stream.SkipExtensionBlocks();
}

CTextMarker::CTextMarker(VersionCopyTag tag, CTextMarker& original) : CMarker(tag, original) {
  const CCellRange& from = original.range_;
  range_.SetCorners(from.First().row, from.First().column, from.Last().row, from.Last().column);
}

CObjRef CTextMarker::Create() { return CreateHeapObject<CTextMarker>(); }

CPersistentObject* CTextMarker::Read(CReadContext& context) {
  // The heap's new answers none when it cannot allocate.
  auto* object = new CTextMarker(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

uint16_t CTextMarker::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteFields(stream);
    range_.Write(stream);
    stream.WriteEndOfBlocks();
  });
}

int CTextMarker::SaveVersionCopy() {
  new CTextMarker(VersionCopyTag{}, *this);
  return 1;
}

// Both corners belong to the range, hence the 1: columns 2 to 4 give 4 - 2 + 1 = 3. The first
// corner must not lie after the last.
uint8_t CTextMarker::ColumnCount() const {
  return static_cast<uint8_t>(range_.Last().column - range_.First().column + 1);
}

// Counted the same way, so a range within a single row gives 1.
uint16_t CTextMarker::RowCount() const { return static_cast<uint16_t>(range_.Last().row - range_.First().row + 1); }

// The base part is copied in any case, the cells only if the clone has a range as well.
void CTextMarker::CopyInto(CMarker& clone) const {
  CMarker::CopyInto(clone);
  if (auto* cells = dynamic_cast<CTextMarker*>(&clone)) {
    cells->range_.SetCorners(range_.First().row, range_.First().column, range_.Last().row, range_.Last().column);
  }
}

// Replaces the base test, so DropWrongReferences forgets a reference to an ordinary story here and
// keeps one to a table.
bool CTextMarker::TakesStory(CObjectHandle* story) const { return CTable::Of(story) != nullptr; }

CTextMarker* CTextMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CTextMarker*>(handle->GetObject()) : nullptr;
}

}  // namespace scx
