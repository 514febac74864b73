/*
 * Anchors persistent objects in a story's text: it inserts a token, tracks the position with a
 * callback, and removes the anchor again. Text edits run inside the story's change bracket. A
 * derived class supplies the anchor through GetAnchor and SetAnchor; the defaults here hold none.
 */
#include "core/object/AnchorableObject.h"

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

namespace {

constexpr uint16_t kChangeBracketFlag = 1;

// Runs the edit inside the story's change bracket, when it has one.
template <typename Edit>
void InStoryChange(const CObjRef& story, CAnchorPosition* position, Edit&& edit) {
  // Looked up once, so BeginChange and EndChange go to the same object; a story that is no
  // CAnchorStory still gets its edit.
  CAnchorStory* bracket = nullptr;
  if (CObjectHandle* handle = story.Handle()) bracket = dynamic_cast<CAnchorStory*>(handle->GetObject());
  if (bracket) bracket->BeginChange(story, position, kChangeBracketFlag);
  edit();
  if (bracket) bracket->EndChange(story, position, kChangeBracketFlag);
}

}  // namespace

CAnchorPosition::~CAnchorPosition() = default;

// Positions that cannot order or store themselves answer as an empty one.
bool CAnchorPosition::IsAfter(const CAnchorPosition&) const { return false; }
void CAnchorPosition::WriteAnchor(CObjectStream& stream) const {
  // The null reference fills the field that SkipAnchor later reads past.
  stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
}
bool CAnchorPosition::ReadAnchor(CObjectStream& stream, const CObjRef&, uint16_t) { return SkipAnchor(stream); }
bool CAnchorPosition::SkipAnchor(CObjectStream& stream) {
  bool named = false;
  return stream.SkipRef(named);
}
CAnchorStory::~CAnchorStory() = default;
CAnchorableObject::~CAnchorableObject() = default;

int CAnchorableObject::LayoutHook(const CObjRef&) { return 0; }
const CObjRef& CAnchorableObject::GetAnchorStory() { return NullObjRef(); }
CAnchorPosition* CAnchorableObject::GetAnchor() { return nullptr; }
int CAnchorableObject::SetAnchor(CAnchorPosition*) { return 0; }
void CAnchorableObject::InsertAnchorToken(uint32_t, CAnchorPosition*) {}
void CAnchorableObject::BeforeAnchorChange() {}
void CAnchorableObject::AfterAnchorChange() {}

int CAnchorableObject::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int answer = CPersistentObject::CheckIntegrity(report, repair);
  CAnchorPosition* anchor = GetAnchor();
  if (!anchor || anchor->IsEmpty()) return answer;
  // The search moves a copy, so the object's own anchor stays where it is.
  std::unique_ptr<CAnchorPosition> walk = anchor->InitCopy();
  walk->ToFirstRecord();
  bool found = false;
  // The first record is tested before any step is taken; the walk ends at a match or when the
  // paragraph has no further record.
  do { found = walk->ObjectRef().Get() == Handle(); } while (!found && walk->NextRecordInParagraph());
  if (!found && repair == IntegrityRepair::kRepair) {
    // A dangling anchor: no record of its paragraph refers to this object.
    UntrackAnchor();
    anchor->Clear();
  }
  return answer;
}

void CAnchorableObject::InsertAnchor(uint32_t token, CAnchorPosition* position) {
  InStoryChange(position->GetStory(), position, [&] {
    CallBeforeAnchorChange();
    InsertAnchorToken(token, position);
    // Set after the token is in and before the closing hook, so AfterAnchorChange runs with the
    // new anchor already offered to SetAnchor.
    SetTrackedAnchor(position);
    CallAfterAnchorChange();
  });
}

void CAnchorableObject::RemoveAnchor() {
  const CObjRef& story = GetAnchorStory();
  if (story.IsEmpty()) return;
  CallBeforeAnchorChange();
  // Fetched after the hook, so an anchor that the hook replaces is not used.
  CAnchorPosition* anchor = GetAnchor();
  InStoryChange(story, anchor, [&] {
    if (!anchor) return;
    std::unique_ptr<CAnchorPosition> at = anchor->InitCopy();
    at->DeleteElementAt(NullObjRef(), 0);
    anchor->Clear();
  });
}

// The old anchor loses its callback before SetAnchor can replace it. Tracking goes to the anchor
// that GetAnchor then answers, which need not be the position passed in, and starts only when
// SetAnchor answers 1.
void CAnchorableObject::SetTrackedAnchor(CAnchorPosition* position) {
  UntrackAnchor();
  if (SetAnchor(position) == 1) {
    if (CAnchorPosition* anchor = GetAnchor()) anchor->TrackWithCallback(SelfRef(), &OnAnchorTextChanged, 0);
  }
}

void CAnchorableObject::UntrackAnchor() {
  if (CAnchorPosition* anchor = GetAnchor()) anchor->UntrackCallback(SelfRef(), &OnAnchorTextChanged);
}

// The tracked position knows only a reference and a function, so the object is looked up again at
// each call; without a handle, a fitting object or an anchor the answer is 0.
int CAnchorableObject::OnAnchorTextChanged(const CObjRef& user, const CTextChange& change) {
  CObjectHandle* handle = user.Handle();
  auto* object = handle ? dynamic_cast<CAnchorableObject*>(handle->GetObject()) : nullptr;
  CAnchorPosition* anchor = object ? object->GetAnchor() : nullptr;
  return anchor ? anchor->ForwardChange(change, user, &OnAnchorTextChanged) : 0;
}

// The anchor helpers call the hooks through this check, so an object flagged kReleased hears
// neither of them.
void CAnchorableObject::CallBeforeAnchorChange() {
  if (!(HistoryState().stampingFlags & CHistoryState::kReleased)) BeforeAnchorChange();
}

void CAnchorableObject::CallAfterAnchorChange() {
  if (!(HistoryState().stampingFlags & CHistoryState::kReleased)) AfterAnchorChange();
}

}  // namespace scx
