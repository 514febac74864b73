/*
 * Keeps the settings of one division together with pinned references to its root layout, page
 * layout and blank-page story. Two links lead outward: the owning document, used to reach parents
 * and children, and the foundry that owns this object's handle, used to make layouts and stories.
 * Flags about contained divisions travel up the tree, while the question about links is answered
 * from the children and then remembered. Version copies borrow the pinned references, and the
 * destructor treats them accordingly.
 */
#include "document/divisions/DivisionInfo.h"

#include <cstring>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/Resources.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/PageLayout.h"
#include "layout/RootLayout.h"
#include "layout/StyledLayout.h"
#include "layout/lists/ListCursor.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {

namespace {

// Streams older than this carry a fourth reserved reference and extension
// blocks after the early fields.
constexpr uint16_t kFirstFormatWithoutLegacyBlocks = 6;
// Up to this version the link flags are left out in both directions, on reading and on writing.
constexpr uint16_t kLastFormatWithoutLinkFlags = 10;
// The text of the story on pages left blank.
constexpr uint32_t kBlankPageText = 14157;
// The kind named for a division without one.
constexpr uint32_t kNoKindText = 10019;
constexpr size_t kMaxResourceText = 256;
// The content flag that keeps a story out of the word counts.
constexpr uint16_t kUncountedStory = 0x40;
// Division trees read from a file may loop: walks stop this deep.
constexpr int kMaxDepth = 1024;
constexpr size_t kMaxChildren = size_t{1} << 24;

void ReadPinned(CObjectStream& stream, CPinnedObjRef& into) {
  CObjectHandle* handle = nullptr;
  stream.ReadRef(handle);
  into.SetStored(handle);
}

}  // namespace

CDivisionInfo::CDivisionInfo() { CRootLayout::CreateInto(rootLayout_); }

// Takes the fields in the order in which Write puts them out, with the additional blocks of older
// streams between them.
CDivisionInfo::CDivisionInfo(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  const bool legacy = stream.FormatVersion() < kFirstFormatWithoutLegacyBlocks;
  bool named = false;
  for (int i = 0; i < 3; ++i) {
    stream.SkipRef(named);
    // In the older form blocks follow the first, second and fourth reserved references, but not
    // the third.
    if (legacy && i != 2) stream.SkipExtensionBlocks();
  }
  if (legacy) {
    stream.SkipRef(named);
    stream.SkipExtensionBlocks();
  }
  stream.ReadRef(owner_);
  if (legacy) stream.SkipExtensionBlocks();
  name_.Read(stream);
  if (legacy) stream.SkipExtensionBlocks();
  ReadPinned(stream, rootLayout_);
  if (!stream.ReadU16(flags_)) flags_ = 0;
  if (stream.FormatVersion() <= kLastFormatWithoutLinkFlags) flags_ &= static_cast<uint16_t>(~kLinkFlags);
  firstText_.Read(stream);
  secondText_.Read(stream);
  kind_.Read(stream);
  ReadPinned(stream, pageLayout_);
  if (!stream.ReadU16(value_)) value_ = 0;
  color_.Read(stream);
  ReadPinned(stream, blankStory_);
  uint16_t extra = 0;
  if (stream.ReadU16(extra) && extra != 0) {
    // The block's length is read from the file: one past the record's end
    // fails the read rather than running past it.
    uint32_t length = 0;
    if (stream.ReadU32(length)) stream.ReadBody().Skip(length);
  }
  stream.SkipExtensionBlocks();
  // Only a record that was read whole may make cursor entries.
  if (!stream.ReadFailed()) RegisterReadCursors(stream);
}

void CDivisionInfo::RegisterReadCursors(CObjectStream& stream) {
  // Read while its document is loaded and the top document has list
  // cursors (a division loaded late, a version read again): the division
  // gets its entries now. No document is loaded for it.
  auto* owner = owner_ ? dynamic_cast<CDocument*>(owner_->Current()) : nullptr;
  // A division outside the flow gets no entries, and neither does one whose document is not there
  // yet.
  if (!owner || !IsFlowDivision()) return;
  CDocument* top = owner->GetRootDocument();
  if (!top || top->ListCursors().empty()) return;
  // Making an entry may read other objects: this record is set aside.
  std::unique_ptr<CSuspendedRead> saved = stream.SuspendRead();
  for (const CObjRef& cursor : top->ListCursors()) AddCursorEntry(CListCursor::Of(cursor));
  // This has to follow the suspension on each path, so a return added in between must resume the
  // read too.
  stream.ResumeRead(std::move(saved));
}

// Takes over the original's three handles and marks them as borrowed, so that the destructor does
// not release what the original still uses.
CDivisionInfo::CDivisionInfo(VersionCopyTag tag, CDivisionInfo& original)
    : CPersistentObject(tag, original),
      flags_(original.flags_),
      firstText_(original.firstText_),
      secondText_(original.secondText_),
      kind_(original.kind_),
      value_(original.value_),
      color_(original.color_),
      owner_(original.owner_),
      name_(original.name_),
      borrowed_(true) {
  rootLayout_.SetStored(original.rootLayout_.Get());
  pageLayout_.SetStored(original.pageLayout_.Get());
  blankStory_.SetStored(original.blankStory_.Get());
}

CDivisionInfo::~CDivisionInfo() {
  DropCursorEntries();
  for (CPinnedObjRef* ref : {&rootLayout_, &pageLayout_, &blankStory_}) {
    // A reference is released only when this object holds it in its own right and the history is
    // not busy; otherwise it is merely forgotten.
    if (borrowed_ || HistoryState().Busy())
      ref->Forget();
    else
      ref->Release();
  }
}

CObjRef CDivisionInfo::Create() {
  CObjRef made;
  made.AttachPointer((new CDivisionInfo)->Handle());
  return made;
}

CPersistentObject* CDivisionInfo::Read(CReadContext& context) { return CreateFromStreamOf<CDivisionInfo>(context); }

uint16_t CDivisionInfo::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    // These stand for the three reserved references that the reading constructor skips; leaving
    // one out would shift each later field.
    for (int i = 0; i < 3; ++i) stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
    stream.WriteRef(owner_);
    name_.Write(stream);
    stream.WriteRef(rootLayout_);
    uint16_t flags = flags_;
    // Only the local copy loses the bits, so saving in an older format leaves the object's own
    // flags alone.
    if (stream.FormatVersion() <= kLastFormatWithoutLinkFlags) flags &= static_cast<uint16_t>(~kLinkFlags);
    stream.WriteU16(flags);
    firstText_.Write(stream);
    secondText_.Write(stream);
    kind_.Write(stream);
    stream.WriteRef(pageLayout_);
    stream.WriteU16(value_);
    color_.Write(stream);
    stream.WriteRef(blankStory_);
    // No extra block.
    stream.WriteU16(0);
    stream.WriteEndOfBlocks();
  });
}

// The copy has a root layout of its own from its constructor and receives copies of the children
// below it. The page layout and the blank-page story are not carried over; CopyPageLayoutFrom
// exists for the first.
CObjRef CDivisionInfo::CopyTo(CObjectOwner* foundry) const {
  CObjRef made = Create();
  auto* copy = made.Handle() ? dynamic_cast<CDivisionInfo*>(made.Handle()->GetObject()) : nullptr;
  if (!copy) return CObjRef();
  copy->flags_ = flags_;
  copy->firstText_.Assign(firstText_);
  copy->secondText_.Assign(secondText_);
  copy->kind_.Assign(kind_);
  copy->value_ = value_;
  copy->color_ = color_;
  copy->owner_ = owner_;
  copy->name_.Assign(name_);
  // The foundry has to be set before the children are copied: CopyRootLayoutChildrenFrom looks it
  // up through the handle's owner and does nothing without one.
  if (foundry) {
    made.Handle()->SetOwner(foundry);
    if (CObjectHandle* root = copy->rootLayout_.Get()) root->SetOwner(foundry);
  }
  copy->CopyRootLayoutChildrenFrom(*this);
  return made;
}

void CDivisionInfo::CopyRootLayoutChildrenFrom(const CDivisionInfo& other) {
  CFoundry* foundry = GetFoundry();
  auto* from = other.rootLayout_.Get() ? dynamic_cast<CTreeObject*>(other.rootLayout_.Get()->GetObject()) : nullptr;
  auto* into = rootLayout_.Get() ? dynamic_cast<CTreeObject*>(rootLayout_.Get()->GetObject()) : nullptr;
  if (!foundry || !from || !into) return;
  // From the last child to the first, each copy going in front: the copies
  // keep the order. A list read from a file may loop.
  CObjectHandle* at = from->Children().LastHandle();
  for (size_t steps = 0; at && steps < kMaxChildren; ++steps) {
    CBaseLayout* child = CBaseLayout::Of(at);
    if (!child) break;
    // The link is taken before the copy is made, so the walk does not depend on what copying does
    // to the child.
    CObjectHandle* previous = child->PreviousHandle();
    // A child that may not be copied is passed over, whereas a handle that is no layout ends the
    // walk above.
    if (child->CanCopyWithDivision()) {
      CObjRef copy = child->CopyToDocument(*foundry);
      if (CBaseLayout* made = CBaseLayout::Of(copy.Handle())) {
        // With children A, B and C the new list grows from C to B, C and then to A, B, C.
        into->InsertChildFirst(made);
        made->LinkTreeIntoDocumentChain(foundry->LayoutChainEnd(0), foundry->LayoutChainEnd(1));
      }
    }
    at = previous;
  }
}

int CDivisionInfo::SaveVersionCopy() {
  new CDivisionInfo(VersionCopyTag{}, *this);
  return 1;
}

// Visits the same three references that the destructor gives up. A further pinned field has to be
// added here, there and in the version copy.
void CDivisionInfo::CountReferences(CRecountWorkList& work) {
  for (const CPinnedObjRef* ref : {&rootLayout_, &pageLayout_, &blankStory_}) {
    if (!ref->IsEmpty()) CountPinnedReference(*ref, work);
  }
}

// Flags that come out the same return before BeforeModify, so setting a bit twice modifies the
// object once.
void CDivisionInfo::SetFlagBits(uint16_t bits, bool on) {
  uint16_t flags = on ? static_cast<uint16_t>(flags_ | bits) : static_cast<uint16_t>(flags_ & ~bits);
  if (flags == flags_) return;
  BeforeModify();
  flags_ = flags;
}

// Switching the flag off also clears the cursor entries and releases the page layout, both while
// the flag is still set. Switching it on again brings neither back.
void CDivisionInfo::SetGroupFlag(bool on) {
  if (HasFlag(kFlagGroup) == on) return;
  BeforeModify();
  if (!on) {
    ClearCursorEntries();
    pageLayout_.Release();
  }
  flags_ = on ? static_cast<uint16_t>(flags_ | kFlagGroup) : static_cast<uint16_t>(flags_ & ~kFlagGroup);
}

void CDivisionInfo::SetPageLayout(CObjectHandle* layout) {
  if (layout == pageLayout_.Get()) return;
  BeforeModify();
  pageLayout_.Assign(layout);
}

// The foundry is the owner of this object's handle, not the document in owner_. It is null until
// the handle has been given such an owner, and callers have to allow for that.
CFoundry* CDivisionInfo::GetFoundry() const {
  CObjectHandle* handle = Handle();
  return handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
}

// A division without a page layout first gets a new one, which is also placed under the foundry's
// root layout. If none can be made, no style is set.
void CDivisionInfo::SetPageStyle(CObjectHandle* style) {
  if (pageLayout_.IsEmpty()) {
    CFoundry* foundry = GetFoundry();
    CObjRef made = foundry ? foundry->NewPageLayout(0) : CObjRef();
    if (made.IsEmpty()) return;
    SetPageLayout(made.Handle());
    foundry->AddRootLayoutChild(made);
  }
  if (CBaseLayout* page = CBaseLayout::Of(pageLayout_.Get())) page->SetStyle(style, true, true, true, false);
}

CObjectHandle* CDivisionInfo::GetPageStyle() const {
  CBaseLayout* page = CBaseLayout::Of(pageLayout_.Get());
  return page ? page->Style() : nullptr;
}

// The name is empty both without a page style and with one that has no name.
std::string CDivisionInfo::GetPageStyleName() const {
  CBaseLayout* style = CBaseLayout::Of(GetPageStyle());
  return style && style->HasName() ? GetAtomText(style->NameAtom()) : std::string();
}

void CDivisionInfo::CopyPageLayoutFrom(const CDivisionInfo& other) {
  CBaseLayout* source = CBaseLayout::Of(other.pageLayout_.Get());
  CFoundry* foundry = GetFoundry();
  if (!source || !foundry) return;
  CObjRef copy = source->CopyToDocument(*foundry);
  CBaseLayout* page = CBaseLayout::Of(copy.Handle());
  if (!page) return;
  // The copy is based on this foundry's page style of the same name (its
  // default page style when it has none of that name): a style of another
  // foundry would outlive its own.
  if (source->Style()) {
    const std::string name = other.GetPageStyleName();
    // An empty name is not looked up and leads straight to the default page style.
    CObjRef style = name.empty() ? CObjRef() : foundry->FindPageStyle(name.c_str());
    if (style.IsEmpty()) style = foundry->GetDefaultPageStyle();
    page->SetStyle(style.Handle(), true, true, true, false);
  }
  page->LinkTreeIntoDocumentChain(foundry->LayoutChainEnd(0), foundry->LayoutChainEnd(1));
  SetPageLayout(copy.Handle());
  foundry->AddRootLayoutChild(copy);
}

CDocument* CDivisionInfo::TopDocument() const {
  CDocument* owner = CDocument::FromHandle(owner_);
  return owner ? owner->GetRootDocument() : nullptr;
}

// While this scope lives, the top document is switched to the owner's oldest version and version
// stamping is suspended. The destructor undoes the two in reverse order, passing back what the
// selection returned. Without a top document both ends do nothing.
CDivisionInfo::OldestVersionScope::OldestVersionScope(const CDivisionInfo& info) : top_(info.TopDocument()) {
  if (!top_) return;
  shown_ = top_->SelectVersion(info.owner_ ? info.owner_->GetOldestVersionNumber() : 0);
  top_->SuspendVersionStamping();
}

CDivisionInfo::OldestVersionScope::~OldestVersionScope() {
  if (!top_) return;
  top_->ResumeVersionStamping();
  top_->RestoreVersion(shown_);
}

// The first call makes the story and pins it; later calls return the same one. The result is empty
// when there is no foundry or no story could be made.
CObjRef CDivisionInfo::GetBlankPageStory() {
  if (CObjectHandle* story = blankStory_.Get()) return CObjRef(story);
  // The typing step is resumed on every path, also when no story is made.
  CDocument* top = TopDocument();
  if (top) top->SuspendTypingStep();
  CObjRef made;
  CFoundry* foundry = GetFoundry();
  if (foundry) made = foundry->NewStory(nullptr, true);
  if (CStory* story = CStory::FromHandle(made.Handle())) {
    if (!(story->ContentFlags() & kUncountedStory)) {
      story->BeforeModify();
      story->SetContentFlags(kUncountedStory);
    }
    char notice[kMaxResourceText] = {};
    LoadResourceText(kBlankPageText, notice, sizeof notice);
    CTextPosition at;
    at.SetToStoryStart(*story, nullptr);
    CCharAttributeSet plain;
    at.InsertText(plain, notice, static_cast<uint16_t>(std::strlen(notice)));
    // This object is changed only now that the story exists, so a failed attempt leaves it
    // unmodified.
    BeforeModify();
    blankStory_.Assign(made.Handle());
  } else {
    made = CObjRef();
  }
  if (top) top->ResumeTypingStep();
  return made;
}

// Only the change from off to on is passed up. Switching the flag off leaves the marks on the
// ancestors as they are.
void CDivisionInfo::SetFlag8(bool on) {
  // This must be asked before the bit is set; afterwards the old state is lost.
  const bool newly = on && !HasFlag(kFlag8);
  SetFlagBits(kFlag8, on);
  if (!newly) return;
  CDocument* owner = CDocument::FromHandle(owner_);
  CDocument* parent = owner ? owner->GetParentDocument() : nullptr;
  if (CDivisionInfo* info = parent ? parent->GetDivisionInfo() : nullptr) info->MarkHasDivisionsUpward();
}

void CDivisionInfo::MarkHasDivisionsUpward() {
  SetFlagBits(kFlagHasDivisions, true);
  SetOnAncestors(kFlagHasDivisions);
}

// Starts at the parent of the owning document, so callers set the bits on this object themselves.
// Bits are only set on the way up, not cleared.
void CDivisionInfo::SetOnAncestors(uint16_t bits) {
  CDocument* at = CDocument::FromHandle(owner_);
  at = at ? at->GetParentDocument() : nullptr;
  for (int depth = 0; at && depth < kMaxDepth; ++depth, at = at->GetParentDocument()) {
    if (CDivisionInfo* info = at->GetDivisionInfo()) info->SetFlagBits(bits, true);
  }
}

void CDivisionInfo::MarkHasLinks(bool upward) {
  SetFlagBits(kLinkFlags, true);
  if (upward) SetOnAncestors(kLinkFlags);
}

bool CDivisionInfo::HasLinks() { return HasLinksBounded(0); }

// Once the answer is known, it is read from the flags. Otherwise the division's own link holder
// and its children are asked, and the answer is marked as known. At the depth limit the flag is
// returned as it stands, without that mark.
bool CDivisionInfo::HasLinksBounded(int depth) {
  if (!HasFlag(kFlagLinksKnown) && depth < kMaxDepth) {
    // The link holder of a group division's foundry. Contents answer no
    // link question yet: none of them holds a link.
    if (HasFlag(kFlagGroup)) {
      CFoundry* foundry = GetFoundry();
      CObjectHandle* holder = foundry ? foundry->UniqueNameTable().Get() : nullptr;
      auto* links = holder ? dynamic_cast<CRefHolder*>(holder->GetObject()) : nullptr;
      if (links && links->Held()) MarkHasLinks(false);
    }
    CDocument* owner = CDocument::FromHandle(owner_);
    size_t seen = 0;
    // The comparison with the owner and the count both end a sibling list that loops.
    for (CDocument* child = owner ? owner->FirstChild() : nullptr; child && child != owner && seen < kMaxChildren;
         child = child->NextSibling(), ++seen) {
      CDivisionInfo* info = child->GetDivisionInfo();
      // There is no early exit after a hit, so the remaining children are asked too. Marking
      // upward is not needed, as each level marks itself from its children's answers.
      if (info && info != this && info->HasLinksBounded(depth + 1)) MarkHasLinks(false);
    }
    SetFlagBits(kFlagLinksKnown, true);
  }
  return HasFlag(kFlagHasLinks);
}

// Unlike CopyPageLayoutFrom, this does not fall back to the default page style: what the search
// returns is set as it is.
void CDivisionInfo::TakePageStyleNamedLike(const CDivisionInfo& other) {
  CBaseLayout* page = CBaseLayout::Of(pageLayout_.Get());
  CFoundry* foundry = GetFoundry();
  if (!page || !foundry) return;
  CObjRef style = foundry->FindPageStyle(other.GetPageStyleName().c_str());
  page->SetStyle(style.Handle(), true, true, true, false);
}

void CDivisionInfo::SetColor(const CColor& color) {
  BeforeModify();
  color_ = color;
}

// Like the setters for the kind, the texts and the colour, this calls BeforeModify without
// comparing, so an equal value still counts as a change.
void CDivisionInfo::SetName(const char* name) {
  BeforeModify();
  name_.SetTextOrNone(name);
}

void CDivisionInfo::SetKindName(const char* kind) {
  BeforeModify();
  kind_.SetTextOrNone(kind);
}

void CDivisionInfo::SetFirstText(const char* text) {
  BeforeModify();
  firstText_.SetTextOrNone(text);
}

// Null without a page layout, and also when that layout is not a styled one.
CObjectHandle* CDivisionInfo::GetPageContent() const {
  auto* page = dynamic_cast<CStyledLayout*>(CBaseLayout::Of(pageLayout_.Get()));
  return page ? page->GetContent() : nullptr;
}

void CDivisionInfo::GiveNewStoryToPageLayout() {
  auto* page = dynamic_cast<CStyledLayout*>(CBaseLayout::Of(pageLayout_.Get()));
  CFoundry* foundry = GetFoundry();
  if (!page || !foundry) return;
  CObjRef story = foundry->NewStory(nullptr, true);
  // The old content stays in place when no story could be made.
  if (!story.IsEmpty()) page->SetContent(story.Handle(), false);
}

void CDivisionInfo::SetSecondText(const char* text) {
  BeforeModify();
  secondText_.SetTextOrNone(text);
}

// Uses AdoptChild, where AddLayout uses AppendChild, and tells the caller whether there was both a
// layout and a root to put it under.
bool CDivisionInfo::AddLayoutUnderRoot(const CObjRef& layout) {
  CBaseLayout* child = CBaseLayout::Of(layout.Handle());
  auto* root = rootLayout_.Get() ? dynamic_cast<CTreeObject*>(rootLayout_.Get()->GetObject()) : nullptr;
  if (!child || !root) return false;
  root->AdoptChild(child);
  return true;
}

void CDivisionInfo::AddLayout(const CObjRef& layout) {
  CBaseLayout* child = CBaseLayout::Of(layout.Handle());
  auto* root = rootLayout_.Get() ? dynamic_cast<CTreeObject*>(rootLayout_.Get()->GetObject()) : nullptr;
  if (child && root) root->AppendChild(child);
}

// Gives only the first child; the others are reached from it through their sibling links.
CObjRef CDivisionInfo::GetRootLayoutChildren() const {
  auto* root = rootLayout_.Get() ? dynamic_cast<CTreeObject*>(rootLayout_.Get()->GetObject()) : nullptr;
  return CObjRef(root ? root->Children().FirstHandle() : nullptr);
}

CObjRef CDivisionInfo::GetRootLayoutLastChild() const {
  auto* root = rootLayout_.Get() ? dynamic_cast<CTreeObject*>(rootLayout_.Get()->GetObject()) : nullptr;
  return CObjRef(root ? root->Children().LastHandle() : nullptr);
}

// Simple means at most one child under the root layout and no content in the page layout or
// anything below it. Without a page layout only the first condition counts.
bool CDivisionInfo::IsSimple() const {
  CObjRef first = GetRootLayoutChildren();
  // An empty list or the same handle at both ends means no more than one child, without counting.
  if (!first.IsEmpty() && first.Handle() != GetRootLayoutLastChild().Handle()) return false;
  // A layout is plain when it shows no content and every child is plain.
  std::vector<CBaseLayout*> pending;
  if (CBaseLayout* page = CBaseLayout::Of(pageLayout_.Get())) pending.push_back(page);
  // Layouts still to be looked at wait in the vector, so deep nesting needs no recursion, and the
  // step limits end a walk through a tree that loops.
  for (size_t steps = 0; !pending.empty() && steps < kMaxChildren; ++steps) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (auto* shown = dynamic_cast<CStyledLayout*>(at); shown && shown->GetContent()) return false;
    CObjectHandle* child = at->Children().FirstHandle();
    for (size_t n = 0; child && n < kMaxChildren; ++n) {
      if (CBaseLayout* layout = CBaseLayout::Of(child)) pending.push_back(layout);
      // The next sibling comes from the chain element, so a child that is no layout is passed over
      // without ending the list.
      CChainedObject* element = CChainedObject::Of(child);
      child = element ? element->NextHandle() : nullptr;
    }
  }
  return true;
}

std::string CDivisionInfo::GetKindName() const {
  // The division's own kind comes first. The text loaded below is not stored here, but
  // CreateDivision can take it over, and the new division then has it as a kind of its own.
  if (kind_.GetAtom() != kNoAtom) return kind_.GetText();
  char text[kMaxResourceText] = {};
  // The host's resource module supplies it; missing, the kind is empty.
  LoadResourceText(kNoKindText, text, sizeof text);
  return text;
}

}  // namespace scx
