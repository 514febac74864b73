/*
 * Keeps a numbered block of text that shows a copy of its prompt until it is filled in. The prompt
 * is a separate story; ShowPrompt clears the block's range and copies that story in, and
 * blockFlags_ records whether a prompt belongs there and whether prompts are hidden.
 * InsertAnchorToken must set the range before showing the prompt, because ShowPrompt does nothing
 * without both end elements. Numbers give the blocks their order: SetNumber tells the marker list
 * of a change, and the two searches ask that list or, failing it, walk the markers.
 */
#include "text/markers/CHBlkMarker.h"

#include <string>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/StoreTeardown.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TextRange.h"
#include "text/markers/MarkerList.h"
#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"

namespace scx {

namespace {

constexpr uint32_t kClickHereNameString = 10439;

}  // namespace
CCHBlkMarker::CCHBlkMarker(CObjectStream& stream, CObjectHandle& handle) : CStoryMarker(stream, handle) {
  // Makes the first Prompt() call check that the reference just read names a story.
  promptChecked_ = false;
  stream.ReadRef(prompt_);
  text_.Read(stream);
  stream.ReadU16(value_);
  stream.ReadU32(number_);
  stream.ReadU16(blockFlags_);
  stream.SkipExtensionBlocks();
}

CCHBlkMarker::CCHBlkMarker(VersionCopyTag tag, CCHBlkMarker& original)
    : CStoryMarker(tag, original),
      prompt_(original.prompt_),
      promptChecked_(original.promptChecked_),
      text_(original.text_),
      value_(original.value_),
      number_(original.number_),
      blockFlags_(original.blockFlags_) {}

CCHBlkMarker::~CCHBlkMarker() {
  // During store teardown the prompt story may be gone before this block, so the reference is
  // forgotten first.
  if (StoreIsGoing(*this)) prompt_.Forget();
}

CObjRef CCHBlkMarker::Create() {
  CObjRef made;
  made.AttachPointer((new CCHBlkMarker)->Handle());
  return made;
}

CPersistentObject* CCHBlkMarker::Read(CReadContext& context) { return CreateFromStreamOf<CCHBlkMarker>(context); }

uint16_t CCHBlkMarker::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteRangeFields(stream);
    // Ends the marker part; the fields after it are this class's own and have their own end. Their
    // order must match the reading constructor: prompt, text, value, number, flags.
    stream.WriteEndOfBlocks();
    stream.WriteRef(Prompt());
    text_.Write(stream);
    stream.WriteU16(value_);
    stream.WriteU32(number_);
    // The mask drops 0x2, 0x80 and all higher bits: 0x8F is stored as 0x0D.
    stream.WriteU16(static_cast<uint16_t>(blockFlags_ & kStoredFlags));
    stream.WriteEndOfBlocks();
  });
}

int CCHBlkMarker::SaveVersionCopy() {
  new CCHBlkMarker(VersionCopyTag{}, *this);
  return 1;
}

void CCHBlkMarker::CountReferences(CRecountWorkList& work) {
  CStoryMarker::CountReferences(work);
  // Called for its effect: a reference that names no story is dropped before prompt_ is counted.
  Prompt();
  CountPinnedReference(prompt_, work);
}

void CCHBlkMarker::SetNumber(uint32_t number) {
  BeforeModify();
  number_ = number;
  // The list's index by number is made again.
  if (CMarkerList* list = CMarkerList::Of(List())) list->NoteChainChange();
}

void CCHBlkMarker::Renumber(uint32_t number) {
  SetNumber(number);
  CDynString text;
  const char* base = LoadResourceString(kClickHereNameString, text);
  // The number is printed as signed, so 4294967295 gives "-1" after the base text. Without the
  // resource the name is the digits alone.
  const std::string name = std::string(base ? base : "") + std::to_string(static_cast<int32_t>(number));
  SetName(name.c_str(), CNamedTreeObject::Register::kYes);
}

void CCHBlkMarker::SetValue(uint16_t value) {
  BeforeModify();
  value_ = value;
}

void CCHBlkMarker::SetBlockFlags(uint16_t flags) {
  // Setting the same flags again skips the hook, so the block does not count as modified.
  if (flags == blockFlags_) return;
  BeforeModify();
  blockFlags_ = flags;
}

std::string CCHBlkMarker::GetText() const {
  const char* text = text_.GetAtom() ? text_.GetText() : nullptr;
  return text ? text : "";
}

void CCHBlkMarker::SetText(const char* text) {
  BeforeModify();
  text_.SetTextOrNone(text);
}

CObjectHandle* CCHBlkMarker::Prompt() const {
  if (!promptChecked_) {
    auto* self = const_cast<CCHBlkMarker*>(this);
    self->promptChecked_ = true;
    if (prompt_.Get() && !CStory::FromHandle(prompt_.Get())) self->prompt_.Forget();
  }
  return prompt_.Get();
}

void CCHBlkMarker::CopyPromptOf(const CCHBlkMarker& source) {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  CStory* from = CStory::FromHandle(source.Prompt());
  if (!foundry || !from) return;
  CTextRange whole;
  // The end is first put at the start because SetToStoryEnd is given no story and works from where
  // the position already is.
  whole.start.SetToStoryStart(*from, nullptr);
  whole.end.SetToStoryStart(*from, nullptr);
  whole.end.SetToStoryEnd(nullptr);
  CObjRef copy = whole.CopyToNewStory(nullptr, *foundry, false, false, 0, false);
  CStory* story = CStory::FromHandle(copy.Handle());
  // An empty prompt copies to nothing: one is made when asked for.
  if (!story) return;
  BeforeModify();
  prompt_.Assign(copy.Handle());
  // The story is an object of its own, so it needs its own hook before its flags change.
  story->BeforeModify();
  story->SetContentFlags(kStoryNotEditable);
}

CObjectHandle* CCHBlkMarker::GetPrompt() {
  // An existing prompt is returned unchanged. The result is null only when the block's owner is no
  // foundry or no story could be made.
  if (CObjectHandle* prompt = Prompt()) return prompt;
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!foundry) return nullptr;
  CObjRef made = foundry->NewStory(nullptr);
  CStory* story = CStory::FromHandle(made.Handle());
  if (!story) return nullptr;
  BeforeModify();
  prompt_.Assign(made.Handle());
  story->BeforeModify();
  story->SetContentFlags(kStoryNotEditable);
  return prompt_.Get();
}

void CCHBlkMarker::InsertAnchorToken(uint32_t, CAnchorPosition* position) {
  auto* at = dynamic_cast<CTextPosition*>(position);
  if (!at || !at->ParagraphHandle()) return;
  // Holds a reference to this block until the method returns, across the calls that change the
  // text.
  CObjRef keep(Handle());
  BeforeModify();
  SetStory(at->GetStory().Handle());
  CCharAttributeSet attributes;
  // The attributes are taken at the insertion point before the range elements go in, so the
  // elements get the formatting found there.
  at->GetCharAttributes(attributes, true);
  CTextRange here;
  here.InitCollapsed(*at);
  SetRange(attributes, here, true);
  *at = *StartPosition();
  ShowPromptIfEmpty();
}

bool CCHBlkMarker::IsEmpty() const {
  // A block without both ends placed in a paragraph counts as empty.
  if (!StartPosition()->ParagraphHandle() || !EndPosition().ParagraphHandle()) return true;
  CTextPosition inside(*StartPosition());
  // Where the elements stand in the text, the copied position first steps over the start element.
  // With the start at record 3 and the end at 4, it lands on 4, which is not before the end, so
  // the block is empty.
  if (HasTextElements() && !inside.NextRecord(nullptr)) return true;
  return !inside.IsBefore(EndPosition());
}

void CCHBlkMarker::ShowPrompt() {
  CDocument* document = CDocument::OfObject(*this);
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  // Tested before anything is cleared, so a block that cannot be refilled keeps its text.
  if (!root || !foundry || !HasBothElements()) return;
  CObjRef keep(Handle());
  // Clearing and filling both happen with edit recording suspended. A return added before
  // ResumeEditRecording would leave it suspended.
  root->SuspendEditRecording();
  ClearText(nullptr);
  root->MarkPendingUpdate(0);
  CCharAttributeSet attributes;
  StartPosition()->GetCharAttributes(attributes, true);
  CObjRef style = foundry->GetDefaultClickHereStyle();
  attributes.characterStyle = style.Handle();
  // Clearing was marked as an update above; the copy is a second change and is marked only when it
  // was made. kShowsPrompt is left to the caller.
  if (PutStoryCopy(GetPrompt(), attributes)) root->MarkPendingUpdate(0);
  root->ResumeEditRecording();
}

void CCHBlkMarker::ShowPromptIfEmpty() {
  // Decides by the flags and does not call IsEmpty: when neither flag is set, ShowPrompt clears
  // whatever the range holds. A new block goes from 0xC to 0xD.
  if (blockFlags_ & (kShowsPrompt | kPromptsHidden)) return;
  ShowPrompt();
  SetBlockFlags(static_cast<uint16_t>(blockFlags_ | kShowsPrompt));
}

void CCHBlkMarker::ReplacePrompt(CObjectHandle* story) {
  if (!story) return;
  CDocument* document = CDocument::OfObject(*this);
  ClearText(nullptr);
  if (document) document->MarkPendingUpdate(0);
  CCharAttributeSet attributes;
  StartPosition()->GetCharAttributes(attributes, true);
  if (PutStoryCopy(story, attributes) && document) document->MarkPendingUpdate(0);
  // Only the shown state ends, as in 0xD to 0xC. prompt_ keeps its story, so the prompt can be
  // shown again later.
  SetBlockFlags(static_cast<uint16_t>(blockFlags_ & ~kShowsPrompt));
}

void CCHBlkMarker::SetPromptsHidden(bool hide) {
  const bool hidden = (blockFlags_ & kPromptsHidden) != 0;
  // The text changes only when the hidden state does. kShowsPrompt stays set while hidden, which
  // is how the prompt is known to come back: hiding turns 0xD into 0x1D, and showing turns it
  // back.
  if (blockFlags_ & kShowsPrompt) {
    if (hide && !hidden) {
      ClearText(nullptr);
    } else if (!hide && hidden) {
      ShowPrompt();
    }
  }
  SetBlockFlags(static_cast<uint16_t>(hide ? blockFlags_ | kPromptsHidden : blockFlags_ & ~kPromptsHidden));
}

void CCHBlkMarker::CopyInto(CMarker& clone) const {
  CStoryMarker::CopyInto(clone);
  auto* block = dynamic_cast<CCHBlkMarker*>(&clone);
  if (!block) return;
  // The prompt is not copied here; CopyPromptOf is the separate step that gives a block its own
  // copy of the story. The fields are set directly, without the hook or a note to the list.
  block->text_.Assign(text_);
  block->value_ = value_;
  block->number_ = number_;
  block->blockFlags_ = blockFlags_;
}

CCHBlkMarker* CCHBlkMarker::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCHBlkMarker*>(handle->GetObject()) : nullptr;
}

namespace {

// The block that wins by the test against the best so far; the first met
// keeps a tie.
constexpr uint16_t kClickHereList = 4;

template <typename Better>
CObjRef FindClickHere(const CFoundry& foundry, Better&& better) {
  constexpr size_t kMostSteps = size_t{1} << 22;
  CObjRef first = foundry.GetFirstMarker(kClickHereList);
  CCHBlkMarker* best = nullptr;
  CObjectHandle* at = first.Handle();
  // The step limit ends a looping chain with the best block found so far. An entry that is no
  // marker ends the walk, while a marker of another class is passed over.
  for (size_t steps = 0; at && steps < kMostSteps; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    CCHBlkMarker* block = CCHBlkMarker::Of(at);
    if (block && block->IsEditable() && !block->IsInStyle() && better(*block, best)) best = block;
    at = marker->NextHandle();
  }
  return best ? CObjRef(best->Handle()) : CObjRef();
}

}  // namespace

CObjRef FindNextClickHere(const CFoundry& foundry, uint32_t number) {
  // A click-here list answers by itself; the walk below serves only when the foundry has no list
  // of that class.
  if (auto* list = dynamic_cast<CClickHereMarkerList*>(CMarkerList::Of(foundry.FindMarkerList(kClickHereList).Handle())))
    return list->FindNext(number);
  return FindClickHere(foundry, [number](const CCHBlkMarker& block, const CCHBlkMarker* best) {
    // The strict comparison keeps the first of equals. For numbers 7, 3, 5, 5 and a given 4, 7
    // leads, 3 is too small, the first 5 takes over and the second does not replace it.
    return block.Number() > number && (!best || block.Number() < best->Number());
  });
}

CObjRef FindPreviousClickHere(const CFoundry& foundry, uint32_t number) {
  if (auto* list = dynamic_cast<CClickHereMarkerList*>(CMarkerList::Of(foundry.FindMarkerList(kClickHereList).Handle())))
    return list->FindPrevious(number);
  return FindClickHere(foundry, [number](const CCHBlkMarker& block, const CCHBlkMarker* best) {
    // The mirror case: for 7, 3, 5, 5 and a given 6, 7 is too large, 3 leads and the first 5 wins.
    return block.Number() < number && (!best || block.Number() > best->Number());
  });
}

void BindCHBlkMarkerReadingCreator() { BindReadingCreator(CCHBlkMarker::kClassId, &CCHBlkMarker::Read); }

}  // namespace scx
