/*
 * Keeps a range of story text that shows either a field's code or its result, and swaps the two.
 * Code and result live in stories of their own: showing a side clears the range and copies its
 * story in, while the capture methods store text edited in the range. The flag kCodeShown tells
 * which side is in the range; the root document's option, or kShowCode without a document, tells
 * which is wanted. An edit has to be captured before the other side is shown, because showing
 * overwrites the range and clears the changed flag. A kind handler is told around changes of code
 * and anchor.
 */
#include "text/markers/FieldMarker.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/CodePageRegistry.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/info/DocOptions.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/FieldKind.h"
#include "layout/StoreTeardown.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"

namespace scx {

// The order of the reads mirrors Write. Both story references are taken unchecked, and
// CheckStories tests what they name at first use.
CFieldMarker::CFieldMarker(CObjectStream& stream, CObjectHandle& handle) : CStoryMarker(stream, handle) {
  storiesChecked_ = false;
  code_.Read(stream);
  stream.ReadRef(codeStory_);
  stream.ReadRef(resultStory_);
  stream.ReadU16(fieldFlags_);
  stream.ReadU16(kindCode_);
  // The stored number finds the handler, which alone knows how to read its data, the next thing in
  // the record. kindCode_ is kept even when no handler is found.
  kind_ = CFieldKind::Find(kindCode_);
  if (kind_) kind_->ReadData(stream);
  stream.SkipExtensionBlocks();
  if (fieldFlags_ & (kMarksDocument | kNotesChange)) {
    // Finding the document may read other objects: this record is set aside.
    std::unique_ptr<CSuspendedRead> saved = stream.SuspendRead();
    if (CDocument* document = CDocument::OfObject(*this)) {
      uint32_t flags = document->GetFlags();
      if (fieldFlags_ & kMarksDocument) flags |= kDocumentHasMarkingField;
      if (fieldFlags_ & kNotesChange) flags |= kDocumentHasNotingField;
      document->SetFlags(flags);
    }
    stream.ResumeRead(std::move(saved));
  }
}

// The copy names the same two stories as the original, not copies of them. storiesChecked_ goes
// along, so references not yet tested stay marked as such.
CFieldMarker::CFieldMarker(VersionCopyTag tag, CFieldMarker& original)
    : CStoryMarker(tag, original),
      code_(original.code_),
      codeStory_(original.codeStory_),
      resultStory_(original.resultStory_),
      kind_(original.kind_),
      reserved_(original.reserved_),
      fieldFlags_(original.fieldFlags_),
      kindCode_(original.kindCode_),
      storiesChecked_(original.storiesChecked_) {}

CFieldMarker::~CFieldMarker() {
  if (StoreIsGoing(*this)) {
    codeStory_.Forget();
    resultStory_.Forget();
  }
}

CObjRef CFieldMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CFieldMarker)->Handle());
  return made;
}

CPersistentObject* CFieldMarker::Read(CReadContext& context) { return CreateFromStreamOf<CFieldMarker>(context); }

// Two blocks, the range fields first and the field's own data second, each closed by its end mark.
// The stories go through their getters, so a reference that names something else is dropped before
// it can be written.
uint16_t CFieldMarker::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteRangeFields(stream);
    stream.WriteEndOfBlocks();
    code_.Write(stream);
    stream.WriteRef(CodeStory());
    stream.WriteRef(ResultStory());
    // Run-time flags are masked out: 0x248 & 0xFD7F leaves 0x48.
    stream.WriteU16(static_cast<uint16_t>(fieldFlags_ & kStoredFlags));
    // The raw number is written, not KindCode(), which answers 0 without a handler and would lose
    // the number that was read.
    stream.WriteU16(kindCode_);
    if (kind_) kind_->WriteData(stream);
    stream.WriteEndOfBlocks();
  });
}

int CFieldMarker::SaveVersionCopy() {
  new CFieldMarker(VersionCopyTag{}, *this);
  return 1;
}

// The check comes first so that a reference to something other than a story is not counted.
void CFieldMarker::CountReferences(CRecountWorkList& work) {
  CStoryMarker::CountReferences(work);
  CheckStories();
  CountPinnedReference(codeStory_, work);
  CountPinnedReference(resultStory_, work);
}

// Only fields read from a stream start unchecked, so others return at once. The flag is set before
// the loop: a call that comes back here while the stories are looked up returns instead of
// starting over. The getters are const, hence the cast.
void CFieldMarker::CheckStories() const {
  if (storiesChecked_) return;
  auto* self = const_cast<CFieldMarker*>(this);
  self->storiesChecked_ = true;
  for (CPinnedObjRef* story : {&self->codeStory_, &self->resultStory_})
    if (story->Get() && !CStory::FromHandle(story->Get())) story->Forget();
}

CObjectHandle* CFieldMarker::CodeStory() const {
  CheckStories();
  return codeStory_.Get();
}

CObjectHandle* CFieldMarker::ResultStory() const {
  CheckStories();
  return resultStory_.Get();
}

// A missing text becomes an empty string, since std::string must not be built from null.
std::string CFieldMarker::CodeText() const {
  const char* text = HasCode() ? code_.GetText() : nullptr;
  return text ? text : "";
}

// Without a blank or quote, find_first_of gives npos and substr takes the whole code. DATE "d.M."
// gives DATE; a code that starts with a quote gives an empty name.
std::string CFieldMarker::KindName() const {
  const std::string code = CodeText();
  const size_t end = code.find_first_of(" \"");
  std::string name = code.substr(0, end);
  if (name.size() > kKindNameLimit) name.resize(kKindNameLimit);
  return name;
}

uint16_t CFieldMarker::KindCode() const { return kind_ ? kind_->GetKindCode() : 0; }

void CFieldMarker::SetFieldFlags(uint16_t flags) {
  if (flags == fieldFlags_) return;
  BeforeModify();
  fieldFlags_ = flags;
}

// OnDetach runs while codeStory_ still holds the story, so the handler can reach it through the
// field. Without a code story the handler is not told.
void CFieldMarker::DropCodeStory() {
  CheckStories();
  if (!codeStory_.Get()) return;
  if (kind_) kind_->OnDetach(Handle());
  codeStory_.Release();
}

// The handlers change over in a fixed order: the old one gets BeforeChange and OnDetach, then
// kind_ is switched, and the new one gets OnAttach, Refresh and AfterChange. Moving the switch
// would send a call to the wrong handler.
void CFieldMarker::SetCode(const char* text, uint16_t kindCode) {
  if (HasCode() && (fieldFlags_ & kFixedCode) && kindCode == 0) return;
  BeforeModify();
  // Asked once, so that the calls before and after the change go by the same answer.
  const bool editable = IsEditable();
  if (editable && kind_) kind_->BeforeChange(Handle());
  DropCodeStory();
  const char* from = text ? text : "";
  while (*from == ' ') ++from;
  kindCode_ = kindCode;
  kind_ = CFieldKind::Find(kindCode);
  code_.SetText(from);
  reserved_ = 0;
  // The range does not hold the new code yet. CaptureCode, whose code comes from the range itself,
  // sets the flag again afterwards.
  fieldFlags_ &= static_cast<uint16_t>(~kCodeShown);
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (foundry) {
    CObjRef made = foundry->NewStory(nullptr);
    if (CStory* story = CStory::FromHandle(made.Handle())) {
      // An empty code still gets its story; only the insertion is left out.
      if (const size_t length = std::strlen(from)) {
        if (CStoryCursor* cursor = story->GetCursor(nullptr, true))
          cursor->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), from,
                                      static_cast<uint16_t>(length));
      }
      // Locked after the text is in, because the flag marks the story as not editable.
      story->SetContentFlags(kStoryNotEditable);
      codeStory_.Assign(made.Handle());
    }
  }
  if (kind_) kind_->OnAttach(Handle());
  if (editable && kind_) {
    kind_->Refresh(Handle());
    kind_->AfterChange(Handle());
  }
}

void CFieldMarker::SetResultStory(CObjectHandle* story) {
  CheckStories();
  BeforeModify();
  resultStory_.Assign(story);
}

CDocument* CFieldMarker::RootDocument() const {
  CDocument* document = CDocument::OfObject(*this);
  return document ? document->GetRootDocument() : nullptr;
}

// The order decides: kAlwaysResult wins, then a root document's option, and kShowCode counts only
// without a document. In a document SetShowCode therefore changes the flag, yet shows the side the
// option names.
bool CFieldMarker::ShowsResult() const {
  if (fieldFlags_ & kAlwaysResult) return true;
  if (CDocument* root = RootDocument()) {
    const CDivOpts* options = root->GetDivOpts();
    return !(options && (options->GetValue() & CDocOptions::kFieldOption));
  }
  return !(fieldFlags_ & kShowCode);
}

bool CFieldMarker::ListHas(uint16_t flag) const {
  const CMarkerList* list = CMarkerList::Of(List());
  return list && (list->Flags() & flag);
}

// Empty only when there is no foundry or no story could be made. CaptureResult then keeps the old
// result.
CObjRef CFieldMarker::CopyShownText() const {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!foundry) return CObjRef();
  // An empty field still gets a story of its own.
  CObjRef made = CopyText(true);
  if (made.IsEmpty()) made = foundry->NewStory(nullptr);
  CStory* story = CStory::FromHandle(made.Handle());
  if (!story) return CObjRef();
  story->SetContentFlags(kStoryNotEditable);
  return made;
}

// Expects the range to be cleared already, as ShowCode and ShowResult do just before.
void CFieldMarker::PutStory(CObjectHandle* story) {
  CCharAttributeSet attributes;
  StartPosition()->GetCharAttributes(attributes, true);
  PutStoryCopy(story, attributes);
}

// Acts only on an edited, editable range that shows the code. Kind 0 is passed, so SetCode leaves
// an existing fixed code alone; the changed flag is cleared even then.
void CFieldMarker::CaptureCode() {
  if (!(fieldFlags_ & kCodeShown) || !IsEditable() || !(Flags() & kChangedFlag)) return;
  std::string text = RangePlainText();
  std::erase(text, '\n');
  SetCode(text.c_str(), 0);
  fieldFlags_ |= kCodeShown;
  MarkChanged(false);
}

// Only replaces a result that exists; a field without a result story gets none here. If the copy
// fails, the changed flag stays set and a later call can try again.
void CFieldMarker::CaptureResult() {
  if ((fieldFlags_ & (kCodeShown | kFixedCode)) || !(Flags() & kChangedFlag) || !IsEditable() || !ResultStory()) return;
  CObjRef copy = CopyShownText();
  if (copy.IsEmpty()) return;
  SetResultStory(copy.Handle());
  MarkChanged(false);
}

void CFieldMarker::ShowCode() {
  if (fieldFlags_ & (kAlwaysResult | kCodeShown)) return;
  BeforeModify();
  if (IsEditable()) {
    CObjRef keep(Handle());
    fieldFlags_ &= static_cast<uint16_t>(~kTextPutIn);
    CObjectHandle* code = CodeStory();
    if (CDocument* root = RootDocument()) {
      ClearText(nullptr);
      root->MarkPendingUpdate(0);
      if (code) {
        PutStory(code);
        root->MarkPendingUpdate(0);
      }
    }
    if (code) fieldFlags_ |= kTextPutIn;
    // Filling the range is not a user's edit. Were the flag left set, the next capture would take
    // this text for one.
    MarkChanged(false);
  }
  fieldFlags_ |= kCodeShown;
}

// The document is looked up before Delete takes the field out of its story, and keep holds the
// field until the change is noted.
void CFieldMarker::DeleteNoted() {
  CObjRef keep(Handle());
  CDocument* document = CDocument::OfObject(*this);
  const uint16_t answer = Delete();
  if (document) document->NoteChange(answer, true);
}

// Fills the range again even when the result is already shown. It may end by deleting the field,
// so a caller that goes on using it must hold a reference.
void CFieldMarker::ShowResult() {
  BeforeModify();
  CObjRef keep(Handle());
  if (IsEditable()) {
    // Cleared before the text goes: OnTextChanged acts only while this flag is set, so emptying
    // the range here cannot make an always-result field delete itself.
    fieldFlags_ &= static_cast<uint16_t>(~kTextPutIn);
    CDocument* document = CDocument::OfObject(*this);
    ClearText(nullptr);
    if (document) document->MarkPendingUpdate(0);
    if (CObjectHandle* result = ResultStory()) {
      PutStory(result);
      if (document) document->MarkPendingUpdate(0);
      fieldFlags_ |= kTextPutIn;
    }
    MarkChanged(false);
  }
  fieldFlags_ &= static_cast<uint16_t>(~kCodeShown);
  if (CContent* story = CContent::Of(Story())) story->ClearContentFlags(CStory::kChainChanged);
  if ((fieldFlags_ & kNotesChange) && ListHas(CFieldMarkerList::kResultNotesChange)) DeleteNoted();
}

// With keep false, a field already showing its result is left as it stands if it has a result
// story. With keep true it goes on to ShowResult, which fills the range from that story again;
// Update asks for this with kind 12.
void CFieldMarker::Show(bool keep) {
  const bool result = ShowsResult();
  // SetShowCode ends in ShowResult or ShowCode and does not come back to Show, so this branch
  // cannot loop.
  if ((fieldFlags_ & kNotesChange) && ListHas(CFieldMarkerList::kResultNotesChange) && !result) {
    SetShowCode(kToggle);
    return;
  }
  if (!result) {
    ShowCode();
    return;
  }
  // A field already showing its result keeps its text when the result
  // story stands for it.
  const bool shown = !(fieldFlags_ & kCodeShown);
  if ((ResultStory() && !keep && shown) || !IsEditable()) {
    BeforeModify();
    fieldFlags_ &= static_cast<uint16_t>(~kCodeShown);
    if ((fieldFlags_ & kNotesChange) && ListHas(CFieldMarkerList::kResultNotesChange)) DeleteNoted();
    return;
  }
  ShowResult();
}

void CFieldMarker::Update() {
  if (fieldFlags_ & kAlwaysResult) return;
  BeforeModify();
  fieldFlags_ &= static_cast<uint16_t>(~kShownDiffers);
  // Fixed codes and kind 12 keep their result story. For others it is released, after the object
  // in it has been told, and Show can then no longer take its shortcut past ShowResult.
  if (!(fieldFlags_ & kFixedCode) && KindCode() != 12) {
    if (CPersistentObject* result = ResultStory() ? ResultStory()->GetObject() : nullptr)
      if (auto* anchored = dynamic_cast<CAnchorableObject*>(result)) anchored->BeforeAnchorChange();
    resultStory_.Release();
  }
  // Must precede Show, which would overwrite an edited code in the range.
  CaptureCode();
  Show(KindCode() == 12);
}

// The outgoing side is captured before the incoming one is shown. Without a document, toggling
// flags 0x18 gives 0x08: the result is now wanted while the code is still in the range, so
// CaptureCode can act. ShowResult then clears 0x08 and, in an editable field with a result story,
// sets 0x40.
void CFieldMarker::SetShowCode(int value) {
  BeforeModify();
  if (value == kToggle)
    fieldFlags_ ^= kShowCode;
  else if (value == 1)
    fieldFlags_ |= kShowCode;
  else
    fieldFlags_ &= static_cast<uint16_t>(~kShowCode);
  // ShowResult may delete the field; this keeps it until the call is over.
  CObjRef keep(Handle());
  if (ShowsResult()) {
    CaptureCode();
    ShowResult();
  } else {
    CaptureResult();
    ShowCode();
  }
}

// A missing root document counts as the option being on. Nothing happens when the side shown
// already fits. Otherwise kShowCode is set to match first, because Show falls back on it without a
// document.
void CFieldMarker::ApplyCodeOption() {
  CDocument* root = RootDocument();
  const CDivOpts* options = root ? root->GetDivOpts() : nullptr;
  const bool on = !root || (options && (options->GetValue() & CDocOptions::kFieldOption));
  if (on && (fieldFlags_ & (kAlwaysResult | kCodeShown))) return;
  if (!on && !(fieldFlags_ & kCodeShown)) return;
  BeforeModify();
  if (on)
    fieldFlags_ |= kShowCode;
  else
    fieldFlags_ &= static_cast<uint16_t>(~kShowCode);
  Show(false);
}

// At most one of the two captures acts, since kCodeShown rules out one or the other. The
// document's initialised flag is off meanwhile; the flags are read anew before it is put back, so
// other changes to them survive.
void CFieldMarker::Refresh() {
  CDocument* document = CDocument::OfObject(*this);
  const bool initialised = document && document->HasFlag(CDocument::kFlagInitialised);
  if (initialised) document->SetFlags(document->GetFlags() & ~CDocument::kFlagInitialised);
  CaptureResult();
  CaptureCode();
  if (initialised) document->SetFlags(document->GetFlags() | CDocument::kFlagInitialised);
}

uint16_t CFieldMarker::Delete() {
  CObjRef keep(Handle());
  // Only a code that should be showing is cleared. A result stays behind as text of the story once
  // the field's elements are gone.
  if (!ShowsResult() && IsEditable()) ClearText(nullptr);
  RemoveElements();
  return kElementAnswer;
}

// Both ends must lie strictly inside: a field that shares this one's start or end is not held. Two
// fields without a story do not count as being in the same one.
bool CFieldMarker::Holds(const CFieldMarker& other) const {
  if (&other == this || other.Story() != Story() || !Story()) return false;
  return other.StartPosition()->IsAfter(*StartPosition()) && other.EndPosition().IsBefore(EndPosition());
}

// The list's running flag stops a second walk of the same list from starting inside this one. The
// loop works on references taken beforehand, because deleting fields changes the list.
void CFieldMarker::DissolveNestedFields() {
  auto* list = CFieldMarkerList::Of(List());
  if (!list || (list->Flags() & CFieldMarkerList::kNestedUpdateRunning)) return;
  CObjRef keep(Handle());
  list->SetFlags(static_cast<uint16_t>(list->Flags() | CFieldMarkerList::kNestedUpdateRunning));
  CDocument* root = RootDocument();
  for (const CObjRef& ref : list->TakeFields()) {
    CFieldMarker* inner = Of(ref.Handle());
    // A field handled earlier may have taken this one along.
    if (!inner || inner->List() != list->Handle() || (inner->fieldFlags_ & kAlwaysResult) || !Holds(*inner)) continue;
    if (root) root->SuspendEditRecording();
    // The result is put into the text first, so that it can stay there when the field goes.
    inner->SetShowCode(0);
    inner->DeleteNoted();
    if (root) root->ResumeEditRecording();
  }
  list->SetFlags(static_cast<uint16_t>(list->Flags() & ~CFieldMarkerList::kNestedUpdateRunning));
}

// The follow-up is for a field without a result story. Inner fields are dissolved before the text
// is copied, so the copy does not take them in, and ShowCode comes last because it clears the very
// text the result is copied from.
void CFieldMarker::SetEnd(const CTextPosition& position, bool deleteOld) {
  CObjRef keep(Handle());
  CStoryMarker::SetEnd(position, deleteOld);
  if (ResultStory()) return;
  if (!ListHas(CFieldMarkerList::kNoNestedUpdate) && (!kind_ || kind_->GetKindCode() == 3)) DissolveNestedFields();
  CObjRef result = CopyShownText();
  SetResultStory(result.Handle());
  if (KindCode() == 12) {
    const std::string shown = RangePlainText();
    const std::string code = CodeText();
    // Letter case is ignored, length is not: "Total" equals "TOTAL" but differs from "Total ". The
    // casts are needed because tolower is undefined for negative char values.
    const bool same = shown.size() == code.size() &&
                      std::equal(shown.begin(), shown.end(), code.begin(), [](char a, char b) {
                        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                      });
    if (!same) fieldFlags_ |= kShownDiffers;
  }
  if (!ShowsResult()) ShowCode();
}

// Needs both flags, 0x44 together, and clears kTextPutIn, so it fires once for each time text is
// put in. A field whose range has been emptied then removes itself, unregistered first so that its
// own deletion is not reported back to it.
void CFieldMarker::OnTextChanged() {
  if ((fieldFlags_ & (kAlwaysResult | kTextPutIn)) != (kAlwaysResult | kTextPutIn) || !IsEditable()) return;
  // Deleting the field drops the list's count of it while its story's
  // notify list is still firing.
  CObjRef keep(Handle());
  BeforeModify();
  fieldFlags_ &= static_cast<uint16_t>(~kTextPutIn);
  if (!RangePlainText().empty()) return;
  UnregisterForChanges();
  Delete();
}

// The two stories are not copied here. OnClone runs last, when the clone already has its code,
// kind and flags.
void CFieldMarker::CopyInto(CMarker& clone) const {
  CStoryMarker::CopyInto(clone);
  auto* field = dynamic_cast<CFieldMarker*>(&clone);
  if (!field) return;
  field->code_.Assign(code_);
  field->kind_ = kind_;
  field->reserved_ = reserved_;
  field->fieldFlags_ = fieldFlags_;
  field->kindCode_ = kindCode_;
  if (kind_) kind_->OnClone(field->Handle(), Handle());
}

void CFieldMarker::InsertAnchorToken(uint32_t, CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (at && at->ParagraphHandle() && !StartPosition()->ParagraphHandle()) {
    CObjRef keep(Handle());
    SetStory(at->GetStory().Handle());
    CCharAttributeSet attributes;
    at->GetCharAttributes(attributes, true);
    CTextRange here;
    here.InitCollapsed(*at);
    SetRange(attributes, here, false);
    if (kind_) kind_->AfterChange(Handle());
    *at = *StartPosition();
  }
  if (kind_) kind_->Refresh(Handle());
}

void CFieldMarker::BeforeAnchorChange() {
  if (kind_) kind_->BeforeChange(Handle());
  // Only out of the chain: the field keeps its list, where the change's
  // end files it again.
  if (CMarkerList* list = CMarkerList::Of(List())) list->Unlink(*this);
  // Must happen while the old story is still set, since unregistering looks up the dependents of
  // the current Story().
  SetRegistered(false);
  CStoryMarker::BeforeAnchorChange();
}

// Registration returns last, after ApplyCodeOption has rewritten the range, so the field is not
// told of its own writing. A field that is not editable gets only the base class's part and is not
// registered here.
void CFieldMarker::AfterAnchorChange() {
  const bool editable = IsEditable();
  if (editable) SetRegistered(false);
  CStoryMarker::AfterAnchorChange();
  if (!editable) return;
  if (kind_) kind_->AfterChange(Handle());
  ApplyCodeOption();
  SetRegistered(true);
}

CFieldMarker* CFieldMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFieldMarker*>(handle->GetObject()) : nullptr;
}

void BindFieldMarkerReadingCreator() { BindReadingCreator(CFieldMarker::kClassId, &CFieldMarker::Read); }

}  // namespace scx
