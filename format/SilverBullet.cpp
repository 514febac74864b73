/*
 * Implements a shared bullet definition: storing its record, editing it, comparing it with others
 * and carrying it into another document. Edits call BeforeModify ahead of the change to the
 * fields. The text is a separate story, held by a counted reference except in version copies,
 * which only borrow it. On the way to another foundry, a named scheme is first looked up there by
 * name, while an unnamed one is copied and the copy then merged with an equal scheme.
 */
#include "format/SilverBullet.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "layout/Content.h"
#include "layout/StoreTeardown.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// A story's paragraphs copied into a new story of the foundry: the bytes
// of each paragraph, each record taking its own counts. Bullet texts hold
// characters and paragraph numbers, so no font id needs translating.
CObjRef CopyStoryInto(CStory& source, CFoundry& target) {
  CObjRef made = target.NewStory();
  CStory* story = CStory::FromHandle(made.Handle());
  if (!story) return CObjRef();
  bool first = true;
  for (CParagraph* from = source.FirstParagraph(); from; from = from->Next()) {
    CParagraph* to = nullptr;
    if (first) {
      // The new story brings its first paragraph along, so the first source paragraph fills that
      // one and only later ones are made and appended.
      to = story->FirstParagraph();
    } else {
      CObjRef paragraph = target.NewParagraph(story->NewParagraphStyle());
      to = CParagraph::FromHandle(paragraph.Handle());
      if (to) story->Append(to);
    }
    first = false;
    std::vector<uint8_t> bytes = from->CopyText();
    // A paragraph without text stays empty in its place and the copying goes on. The walk below
    // needs text, as it handles a record before asking for the next.
    if (!to || bytes.empty() || !to->SetTextLength(static_cast<uint32_t>(bytes.size()))) continue;
    to->WriteBytes(0, static_cast<uint32_t>(bytes.size()), bytes.data());
    CTextPosition record;
    record.SetFlags(CTextPosition::kNoDelivery);
    record.SetParagraphObject(to);
    do record.Kind()->OnCopy(record);
    while (record.NextRecord());
  }
  return made;
}

bool SameStoryText(CObjectHandle* a, CObjectHandle* b) {
  CStory* first = CStory::FromHandle(a);
  CStory* second = CStory::FromHandle(b);
  if (!first || !second) return !first && !second;
  return first->TextEquals(*second);
}

// Calls visit with the level of every paragraph number of the story.
template <typename Visit>
void ForEachLevel(CObjectHandle* storyHandle, Visit&& visit) {
  CStory* story = CStory::FromHandle(storyHandle);
  if (!story) return;
  for (CParagraph* paragraph = story->FirstParagraph(); paragraph; paragraph = paragraph->Next()) {
    CTextPosition at;
    at.SetParagraph(paragraph->Handle());
    do {
      uint16_t level = 0;
      if (at.GetParaNumberValue(level)) visit(level);
    } while (at.NextRecord());
  }
}

CBulletSchemeList* ListOf(const CSilverBullet& scheme) {
  auto* foundry = scheme.Handle() ? dynamic_cast<CFoundry*>(scheme.Handle()->Owner()) : nullptr;
  return foundry ? &foundry->BulletSchemes() : nullptr;
}

}  // namespace

CSilverBullet::CSilverBullet(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) {
  uint16_t count = 0;
  readOk_ = stream.ReadU16(flags_) && stream.ReadRef(story_) && stream.ReadU16(count);
  // The first ten of the stored bytes; a count past the record's end fails
  // the read at the end.
  for (uint16_t i = 0; readOk_ && i < count; ++i) {
    uint8_t level = 0;
    readOk_ = stream.ReadU8(level);
    // Bytes past the tenth are still read to keep the stream in step: a count of 12 stores ten and
    // drops two, while a count of 3 leaves levels 3 to 9 at 0.
    if (i < kLevelCount) levels_[i] = level;
  }
  readOk_ = readOk_ && stream.ReadU32(useCount_) && linkedStyle_.Read(stream) && stream.SkipExtensionBlocks();
  flags_ = static_cast<uint16_t>(flags_ & ~kChanged);
}

CSilverBullet::CSilverBullet(VersionCopyTag tag, CSilverBullet& original)
    : CNamedTreeObject(tag, original),
      flags_(original.flags_),
      levels_(original.levels_),
      useCount_(original.useCount_),
      linkedStyle_(original.linkedStyle_),
      borrowed_(true) {
  story_.SetStored(original.story_.Get());
}

CSilverBullet::~CSilverBullet() {
  // Forget drops the reference without counting down, because a version copy took no count on the
  // story and a store being torn down no longer needs one given back. Otherwise Assign(nullptr)
  // returns the count.
  if (borrowed_ || StoreIsGoing(*this)) {
    story_.Forget();
    return;
  }
  story_.Assign(nullptr);
}

CObjRef CSilverBullet::Create(const CObjRef& story) {
  auto* scheme = new (std::nothrow) CSilverBullet;
  if (!scheme) return CObjRef();
  CObjRef made;
  made.AttachPointer(scheme->Handle());
  if (!story.IsEmpty()) scheme->SetStory(story);
  return made;
}

CPersistentObject* CSilverBullet::Read(CReadContext& context) { return CreateFromStreamOf<CSilverBullet>(context); }

CSilverBullet* CSilverBullet::Of(CObjectHandle* handle) {
  CPersistentObject* object = handle ? handle->GetObject() : nullptr;
  return object && object->GetClassId() == kClassId ? static_cast<CSilverBullet*>(object) : nullptr;
}

uint16_t CSilverBullet::Write(CObjectStream& stream, WriteForm form) {
  // The fields must go out in the order the stream constructor reads them. Story() is written
  // rather than story_, so a reference that names something other than a story is stored as none.
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CNamedTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteU16(static_cast<uint16_t>(flags_ & ~kChanged));
    stream.WriteRef(Story());
    stream.WriteU16(static_cast<uint16_t>(kLevelCount));
    stream.WriteBytes(levels_.data(), levels_.size());
    stream.WriteU32(useCount_);
    linkedStyle_.Write(stream);
    stream.WriteEndOfBlocks();
  });
}

int CSilverBullet::SaveVersionCopy() {
  new CSilverBullet(VersionCopyTag{}, *this);
  return 1;
}

void CSilverBullet::CountReferences(CRecountWorkList& work) {
  CNamedTreeObject::CountReferences(work);
  CountPinnedReference(story_, work);
}

CObjectHandle* CSilverBullet::Story() const { return CStory::FromHandle(story_.Get()) ? story_.Get() : nullptr; }

void CSilverBullet::SetStory(const CObjRef& story) {
  BeforeModify();
  story_.Assign(story.Handle());
  CStory* text = CStory::FromHandle(story.Handle());
  // An empty reference has cleared the text by now and needs nothing more. For a story, its own
  // BeforeModify runs only if the content flag still has to be set.
  if (!text) return;
  text->MarkAllParagraphsOnce();
  if (!(text->ContentFlags() & kBulletTextFlag)) {
    text->BeforeModify();
    text->SetContentFlags(kBulletTextFlag);
  }
}

void CSilverBullet::SetLevelBits(size_t level, uint8_t bits) {
  // Returns early only when all the bits are set, while ClearLevelBits does so when none is: with
  // a level byte of 0x1 and bits 0x3, setting gives 0x3 and clearing gives 0. A call that changes
  // nothing skips the hook.
  if (level >= kLevelCount || (levels_[level] & bits) == bits) return;
  BeforeModify();
  levels_[level] = static_cast<uint8_t>(levels_[level] | bits);
}

void CSilverBullet::ClearLevelBits(size_t level, uint8_t bits) {
  if (level >= kLevelCount || (levels_[level] & bits) == 0) return;
  BeforeModify();
  levels_[level] = static_cast<uint8_t>(levels_[level] & ~bits);
}

void CSilverBullet::AddUse() {
  BeforeModify();
  ++useCount_;
}

void CSilverBullet::DropUse() {
  BeforeModify();
  // The test keeps the unsigned count from wrapping. Reaching 0 leaves the scheme in its list even
  // when kDiscarded is set, as this method does not look at the flag.
  if (useCount_) --useCount_;
}

void CSilverBullet::SetLinkedStyleName(const char* name) {
  BeforeModify();
  linkedStyle_.SetTextOrNone(name);
}

CObjRef CSilverBullet::GetLinkedStyle() const {
  auto* foundry = Handle() ? dynamic_cast<CFoundry*>(Handle()->Owner()) : nullptr;
  if (!foundry || linkedStyle_.GetAtom() == kNoAtom) return CObjRef();
  // The whole name: a cut one could name another style.
  const std::string name = linkedStyle_.GetText();
  return foundry->FindParagraphStyle(name.c_str());
}

uint16_t CSilverBullet::GetHighestLevel() const {
  uint16_t highest = 0;
  ForEachLevel(Story(), [&](uint16_t level) { highest = std::max(highest, level); });
  return highest;
}

// With levels 2 and 4 the lowest is 2 and the highest 4. Without any paragraph number they are 10
// and 0, so a lowest above the highest means there is none.
uint16_t CSilverBullet::GetLowestLevel() const {
  uint16_t lowest = kLevelCount;
  ForEachLevel(Story(), [&](uint16_t level) { lowest = std::min(lowest, level); });
  return lowest;
}

// A scheme without a text equals nothing, not even itself, whereas Matches accepts two unnamed
// schemes that both lack one.
bool CSilverBullet::Equals(CSilverBullet& other) {
  if (NameAtom() != other.NameAtom()) return false;
  if (!Story() || !other.Story() || !SameStoryText(Story(), other.Story())) return false;
  return linkedStyle_.GetAtom() == other.linkedStyle_.GetAtom() && levels_ == other.levels_;
}

bool CSilverBullet::Matches(CSilverBullet& other) {
  if (NameAtom() != other.NameAtom()) return false;
  if (HasName()) return true;
  if (linkedStyle_.GetAtom() != other.linkedStyle_.GetAtom() || levels_ != other.levels_) return false;
  CStory* mine = CStory::FromHandle(Story());
  CStory* theirs = CStory::FromHandle(other.Story());
  if (!mine || !theirs) return !mine && !theirs;
  return mine->TextAndRecordsEqual(*theirs, false);
}

void CSilverBullet::CopyFrom(const CSilverBullet& source, CFoundry& target, bool withText) {
  BeforeModify();
  if (withText) {
    // A source without a text leaves this scheme's text as it is; a copy that fails leaves it with
    // none.
    if (CStory* text = CStory::FromHandle(source.Story())) SetStory(CopyStoryInto(*text, target));
  }
  flags_ = static_cast<uint16_t>(source.flags_ & ~kChanged);
  levels_ = source.levels_;
  // The use count stays: it counts this document's values, and a new
  // scheme starts at 0.
  if (source.HasName()) {
    SetNameAtom(source.NameAtom(), Register::kYes);
  } else {
    SetNameAtom(kNoAtom);
  }
  linkedStyle_.Assign(source.linkedStyle_);
}

CObjRef CSilverBullet::CopyToDocument(CFoundry& foundry, bool withText) const {
  CObjRef made = foundry.BulletSchemes().AddSilverBullet(foundry, CObjRef());
  if (CSilverBullet* copy = Of(made.Handle())) copy->CopyFrom(*this, foundry, withText);
  return made;
}

CObjRef CSilverBullet::GetCounterpartIn(CFoundry& foundry, bool copyContents) const {
  if (HasName()) {
    CObjRef found = foundry.BulletSchemes().FindMatchingSilverBullet(*const_cast<CSilverBullet*>(this));
    if (CSilverBullet* match = Of(found.Handle())) {
      // The match can be this very scheme when the foundry is its own, and then there is nothing
      // to refresh.
      if (copyContents && match != this) match->CopyFrom(*this, foundry, true);
      return found;
    }
  }
  CObjRef copy = CopyToDocument(foundry, true);
  // A named copy skips the merge, since the lookup above has just found no scheme that matches it.
  if (copy.IsEmpty() || HasName()) return copy;
  return foundry.BulletSchemes().MergeDuplicateSilverBullet(copy);
}

void CSilverBullet::MarkChanged() {
  if (flags_ & kChanged) return;
  CDocument* root = CDocument::FromRef(GetRootDocument());
  // Changes made before the document is initialised, or outside a document, leave no mark.
  if (!root || !root->HasFlag(CDocument::kFlagInitialised)) return;
  BeforeModify();
  flags_ |= kChanged;
}

void CSilverBullet::Discard() {
  BeforeModify();
  flags_ |= kDiscarded;
  // A scheme with 3 uses only gets the flag; one with none leaves the list now, provided a foundry
  // owns it.
  if (useCount_ == 0) {
    if (CBulletSchemeList* list = ListOf(*this)) list->RemoveSilverBullet(SelfRef());
  }
}

}  // namespace scx
