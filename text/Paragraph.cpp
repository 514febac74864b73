/*
 * Holds a paragraph's style, order key, flags, text bytes and list of local property entries, and
 * carries them through several stream formats. The text is a run of records in a region of a
 * global memory block, walked with CTextPosition and reached between LockText and UnlockText.
 * Inserting and removing bytes calls PrepareChange first and MarkChanged last, which resets the
 * layout words and tells the story. Formatting getters start from defaults, lay the style's values
 * over them and then the local entry's. Content can be pending; methods that depend on it have it
 * delivered first.
 */
#include "text/Paragraph.h"

#include <algorithm>
#include <cstring>

#include "core/object/ClassRegistry.h"
#include "core/object/ExactCast.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "document/divisions/Document.h"
#include "format/fonts/FontTable.h"
#include "format/overrides/OverrideForm.h"
#include "format/styles/ParagraphStyle.h"
#include "layout/lists/ListCursor.h"
#include "layout/StoreTeardown.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextMemory.h"

namespace scx {
namespace {

// One function serves all paragraphs. While it is null, a pending paragraph just loses its flag
// and gets no content.
CParagraph::ContentDelivery gContentDelivery = nullptr;

// Form marker bits of format 11 and later.
constexpr uint8_t kCompactRecord = 0x01;
constexpr uint8_t kNotifiersFollow = 0x02;
// Flags that are never stored as they stand.
constexpr uint16_t kUnstoredFlags = CParagraph::kLoading | CParagraph::kLayoutMayDiffer;
// The first format whose text records may be raw.
constexpr uint16_t kFirstRawTextFormat = 13;
// Equal keys walked past before the story respaces them.
constexpr size_t kEqualKeyWalkLimit = 255;

// Null when the object has no owner or the owner has no such table; Write then never asks for raw
// text.
CFontTable* FontTableOf(const CPersistentObject& object) {
  CObjectHandle* handle = object.Handle();
  CObjectOwner* owner = handle ? handle->Owner() : nullptr;
  return owner ? dynamic_cast<CFontTable*>(owner->GetFontTable()) : nullptr;
}

// Looks at lists 0 and 1 only, the two that go into the stream. A set with entries in list 2 alone
// counts as having nothing to store.
bool HasNotifiers(CNotifyListSet* set) { return set && (set->List(0).FirstHandle() || set->List(1).FirstHandle()); }

}  // namespace

CParagraph::CParagraph(CObjectHandle* style) : style_(style) { watchers_ = CCallbackList::Create(); }

// The head has three shapes. From kFirstCompactFormat on, a marker byte tells whether the record
// is compact and whether notifiers follow; before that, from kFirstUnblockedFormat on, a 16-bit
// marker of 1 means compact; still older records have no marker and are read in full. A failed
// head ends the read, while a failed text does not.
CParagraph::CParagraph(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  watchers_ = CCallbackList::Create();
  referencesChecked_ = false;
  const uint16_t format = stream.FormatVersion();
  bool compact = false;
  // Formats before the marker byte store the notifier lists in every full record, so true is the
  // starting value for them.
  bool notifiersFollow = format < kFirstCompactFormat;
  if (format >= kFirstCompactFormat) {
    uint8_t marker = 0;
    stream.ReadU8(marker);
    compact = (marker & kCompactRecord) != 0;
    notifiersFollow = (marker & kNotifiersFollow) != 0;
  } else if (format >= kFirstUnblockedFormat) {
    uint16_t marker = 0;
    stream.ReadU16(marker);
    compact = marker == 1;
  }
  if (compact) {
    orderKey_ = 1;
  } else {
    stream.ReadU32(orderKey_);
    if (notifiersFollow) {
      // The lists must be read even if they turn out empty, to bring the stream to the next field.
      // List 1 comes before list 0, as Write puts them.
      auto set = std::make_unique<CNotifyListSet>(this);
      set->List(1).Read(stream);
      set->List(0).Read(stream);
      if (HasNotifiers(set.get())) notifiers_ = std::move(set);
    }
  }
  uint16_t stored = 0;
  stream.ReadU16(stored);
  // A loading flag from the file would make PrepareChange return early for good; the constructor
  // sets the flag itself around the text read.
  flags_ = static_cast<uint16_t>(stored & ~kLoading);
  stream.ReadRef(style_);
  if (!compact) {
    stream.ReadU32(layoutWords_[0]);
    stream.ReadU32(layoutWords_[1]);
  }
  // Read into a local, since the story is kept in two members that SetStory sets together.
  CObjectHandle* story = nullptr;
  stream.ReadRef(story);
  SetStory(story);
  // Old files keep the named properties here; an empty list is dropped.
  std::unique_ptr<CParaNamedProperties> oldNamed;
  if (!compact) {
    if (format < kFirstCompactFormat) {
      bool ok = false;
      oldNamed = std::make_unique<CParaNamedProperties>(this, stream, ok);
      if (!ok || !oldNamed->List().FirstHandle()) oldNamed.reset();
    }
    stream.ReadU16(outlineLevel_);
  }
  // With the head unreadable, the stream's position means nothing for the text and the properties,
  // so neither is tried.
  if (stream.ReadFailed()) {
    SetFlags(kLayoutMayDiffer);
    return;
  }
  // While this flag is set, PrepareChange does nothing, MarkChanged leaves the story and the
  // layout words alone, and InsertBytes leaves a gap without a source unfilled. It must be cleared
  // again whether or not the records were good.
  SetFlags(kLoading);
  CDocument* document = CDocument::OfObject(*this);
  if (document) document->SuspendTypingStep();
  CTextPosition reader;
  bool problem = reader.ReadRecords(stream, *this) != 0;
  if (document) document->ResumeTypingStep();
  ClearFlags(kLoading);
  // Bad text does not stop the read. The stored layout words no longer fit the text, so they go,
  // and the property list is still read.
  if (problem) {
    SetFlags(kLayoutMayDiffer);
    ClearLayoutWords();
  }
  std::unique_ptr<CParaProperty> properties;
  if (!ReadParaPropertyList(stream, *this, properties)) SetFlags(kLayoutMayDiffer);
  properties_ = std::move(properties);
  if (oldNamed) {
    // The named properties from the old head win: a listed entry of the same kind is unlinked
    // first, so a search by kind finds the one from the head. That entry then becomes the front of
    // the list.
    if (CParaProperty* listed = FindProperty(nullptr, CParaNamedProperties::kKind)) UnlinkProperty(listed);
    oldNamed->NextSlot() = std::move(properties_);
    properties_ = std::move(oldNamed);
  }
}

// The copy has its own text bytes and its own property entries, but shares the watchers and only
// borrows the notifiers. borrowed_ tells the destructor to let the entries forget what they name.
CParagraph::CParagraph(VersionCopyTag tag, CParagraph& original)
    : CLinkedObject(tag, original),
      flags_(original.flags_),
      orderKey_(original.orderKey_),
      style_(original.style_),
      outlineLevel_(original.outlineLevel_),
      borrowed_(true) {
  SetStory(original.story_);
  layoutWords_[0] = original.layoutWords_[0];
  layoutWords_[1] = original.layoutWords_[1];
  watchers_ = original.watchers_;
  if (original.notifiers_) {
    notifiers_ = std::make_unique<CNotifyListSet>(this);
    notifiers_->InitBorrowed(this, *original.notifiers_);
  }
  // An empty text needs no region. Where there are bytes there is at least one record, which is
  // why the walk below tests for the next record only after handling one.
  if (original.usedBytes_ && SetTextLength(original.usedBytes_)) {
    const uint8_t* from = original.LockText();
    uint8_t* to = LockText();
    std::memcpy(to, from, usedBytes_);
    UnlockText();
    original.UnlockText();
    // Each copy holds its own counts on the objects its elements name.
    CTextPosition record;
    record.SetFlags(CTextPosition::kNoDelivery);
    record.SetParagraphObject(this);
    do record.Kind()->OnCopy(record);
    while (record.NextRecord());
  }
  // slot points to the pointer to be filled next, so the entries keep the original's order. An
  // entry that cannot be borrowed ends the copying there.
  std::unique_ptr<CParaProperty>* slot = &properties_;
  for (CParaProperty* entry = original.FirstProperty(); entry; entry = entry->Next()) {
    *slot = entry->Borrow(*this);
    if (!*slot) break;
    slot = &(*slot)->NextSlot();
  }
}

// The pending flag goes first, so nothing is delivered into a paragraph that is being destroyed.
CParagraph::~CParagraph() {
  ClearFlags(kContentPending);
  CObjectHandle* handle = Handle();
  // Only the version that the handle shows tells the positions; a version
  // copy shares the same watchers.
  bool current = !handle || handle->Current() == this || handle->Current() == nullptr;
  // While the document's objects go all at once nobody is told.
  bool teardown = handle && HistoryBusy();
  if (usedBytes_) {
    ClearFlags(kModifiedInOperation);
    // The positions are told before the elements are removed and the text released, while the
    // paragraph's bytes are still whole.
    if (current && !teardown) {
      CTextPosition start;
      start.SetFlags(CTextPosition::kNoDelivery);
      start.SetParagraphObject(this);
      CParagraphDestroyedChange(start, nullptr).Broadcast();
    }
    // Elements give back the objects they hold.
    CTextPosition record;
    // Two ways to let go: OnTeardown when all the document's objects go together, OnRemove
    // otherwise.
    record.SetFlags(CTextPosition::kNoDelivery);
    record.SetParagraphObject(this);
    do {
      if (teardown)
        record.Kind()->OnTeardown(record);
      else
        record.Kind()->OnRemove(record);
    } while (record.NextRecord());
  }
  // Only now, because the walk above finds the elements by reading the text bytes.
  ReleaseText();
  // A version copy's entries and those of a store going all at once let go
  // of what they name without counting it down.
  if (borrowed_ || teardown || StoreIsGoing(*this)) {
    for (CParaProperty* entry = FirstProperty(); entry; entry = entry->Next()) entry->Forget();
  }
  RemoveAllProperties();
  notifiers_.reset();
  watchers_.Release();
  storyRef_.Clear();
}

CObjRef CParagraph::Create(CObjectHandle* style) {
  auto* paragraph = new CParagraph(style);
  CObjRef ref;
  ref.AttachPointer(paragraph->Handle());
  return ref;
}

CPersistentObject* CParagraph::Read(CReadContext& context) { return CreateFromStreamOf<CParagraph>(context); }

CParagraph* CParagraph::FromHandle(CObjectHandle* handle) {
  return handle ? ExactCast<CParagraph>(handle->GetObject()) : nullptr;
}

// The handle is this paragraph's next or previous link. If A names B as next but B names C as
// previous, the link is in doubt and the story is asked to relink around unread paragraphs. An
// unreadable neighbour takes the same path, since it cannot show a link back.
CParagraph* CParagraph::Neighbour(CObjectHandle* handle, bool next) const {
  CParagraph* paragraph = FromHandle(handle);
  // A neighbour that links back is sound; one that does not may close a
  // loop.
  if (!handle || (paragraph && (next ? paragraph->PreviousHandle() : paragraph->NextHandle()) == Handle()))
    return paragraph;
  CObjectHandle* storyHandle = const_cast<CParagraph*>(this)->GetStory();
  auto* story = storyHandle ? dynamic_cast<CStory*>(storyHandle->GetObject()) : nullptr;
  // With no story, or nothing relinked, the first finding stands, even if it does not link back.
  if (!story || !story->LinkAroundUnreadParagraphs()) return paragraph;
  // The links may have changed just now, so the neighbour is taken from them again and not from
  // the handle passed in.
  return FromHandle(next ? NextHandle() : PreviousHandle());
}

// Pending content is delivered first, as the text length, the properties and the choice of the
// compact form below depend on it. The fields must follow the order in which the reading
// constructor takes them.
uint16_t CParagraph::Write(CObjectStream& stream, WriteForm form) {
  DeliverPendingContent();
  if (form == WriteForm::kRecord) {
    if (uint16_t status = stream.BeginRecord(kTag, *this, static_cast<uint32_t>(usedBytes_) + 48)) return status;
  }
  CLinkedObject::Write(stream, WriteForm::kFields);
  const uint16_t format = stream.FormatVersion();
  bool notifiers = HasNotifiers(notifiers_.get());
  auto* named = static_cast<CParaNamedProperties*>(FindProperty(nullptr, CParaNamedProperties::kKind));
  CObjectHandle* namedFirst = named ? named->FirstEntry() : nullptr;
  bool compact =
      !NextHandle() && !PreviousHandle() && orderKey_ == 0 && outlineLevel_ == 1 && !notifiers && !namedFirst;
  if (format >= kFirstCompactFormat) {
    // The compact form requires that there are no notifiers, so the two bits are never set
    // together: the byte is 0, 1 or 2.
    stream.WriteU8(
        static_cast<uint8_t>((compact ? kCompactRecord : 0) | (notifiers && !compact ? kNotifiersFollow : 0)));
  } else if (format >= kFirstUnblockedFormat) {
    stream.WriteU16(compact ? 1 : 0);
  } else {
    // These formats have no marker to announce a compact record, so the full form is written even
    // where the short one would do.
    compact = false;
  }
  if (!compact) {
    stream.WriteU32(orderKey_);
    if (format < kFirstCompactFormat || notifiers) {
      // Old formats expect both lists in a full record. An empty set stands in when the paragraph
      // has none, so the fields keep their places.
      CNotifyListSet empty(this);
      CNotifyListSet& set = notifiers_ ? *notifiers_ : empty;
      set.List(1).Write(stream);
      set.List(0).Write(stream);
    }
  }
  uint16_t stored = static_cast<uint16_t>(flags_ & ~kUnstoredFlags);
  // An old format gets this flag set whatever the paragraph's own flag says.
  if (format < kFirstCompactFormat) stored = static_cast<uint16_t>(stored | kLayoutMayDiffer);
  stream.WriteU16(stored);
  stream.WriteRef(style_);
  if (!compact) {
    stream.WriteU32(layoutWords_[0]);
    stream.WriteU32(layoutWords_[1]);
  }
  stream.WriteRef(story_);
  if (!compact) {
    if (format < kFirstCompactFormat) stream.WriteRef(namedFirst);
    stream.WriteU16(outlineLevel_);
  }
  // Raw text when the style's effective font record says so.
  CFontTable* fonts = FontTableOf(*this);
  bool rawWanted = false;
  if (format >= kFirstRawTextFormat && fonts && style_) {
    if (auto* style = dynamic_cast<CParagraphStyle*>(style_->GetObject())) {
      // The font id carries the record number in its upper 16 bits: 0x00050002 gives record 5.
      // Record 0 means none, and the text is then not written raw.
      auto record = static_cast<uint16_t>(style->GetEffectiveFontId() >> 16);
      rawWanted = record != 0 && fonts->RawTextMarker(record) == 1;
    }
  }
  if (usedBytes_) {
    // The walk holds the paragraph itself, so that each record it locks does
    // not look the paragraph up through its handle again.
    CTextPosition record;
    record.SetParagraphObject(this);
    do record.WriteRecord(stream, fonts, rawWanted);
    while (record.NextRecord());
  }
  // The end mark is written for an empty text too, since the reader goes through the text records
  // in any case.
  CTextPosition::WriteTextEnd(stream);
  // Old files name the named properties in the record's head alone.
  for (CParaProperty* entry = FirstProperty(); entry; entry = entry->Next()) {
    // In old formats the named properties already went out with the head; writing the entry here
    // as well would store them twice.
    if (entry != named || format >= kFirstCompactFormat) entry->Write(stream);
  }
  stream.WriteU32(kEndTag);
  // Saving in an old format leaves the flag standing on the paragraph in memory.
  if (format >= kFirstCompactFormat) ClearFlags(kLayoutMayDiffer);
  return form == WriteForm::kRecord ? stream.EndRecord() : kStreamOk;
}

int CParagraph::SaveVersionCopy() {
  new CParagraph(VersionCopyTag{}, *this);
  return 1;
}

int CParagraph::CheckIntegrity(std::string* report, IntegrityRepair repair) {
  int answer = CLinkedObject::CheckIntegrity(report, repair);
  if (notifiers_) {
    // Purging can leave the lists without entries, so the set itself is dropped after it. The
    // answer remains the base class's: a purge does not alter it.
    notifiers_->PurgeDead(true);
    DropEmptyNotifierLists();
  }
  return answer;
}

void CParagraph::CountReferences(CRecountWorkList& work) {
  CLinkedObject::CountReferences(work);
  if (notifiers_) notifiers_->CollectRefs(work);
  if (usedBytes_) {
    CTextPosition record;
    record.SetFlags(CTextPosition::kNoDelivery);
    record.SetParagraphObject(this);
    do {
      // Elements name their objects by bare handle, while CountReference wants a reference. A
      // borrowed one is lent for the call and cleared at once.
      if (CObjectHandle* object = record.ElementObject()) {
        CObjRef view;
        view.SetBorrowed(object);
        CountReference(view, work);
        view.Clear();
      }
    } while (record.NextRecord());
  }
  for (CParaProperty* entry = FirstProperty(); entry; entry = entry->Next()) entry->CollectRefs(work);
}

// The layout words were worked out under the old style, so they cannot stay.
void CParagraph::SetStyle(CObjectHandle* style) {
  BeforeModify();
  style_ = style;
  ClearLayoutWords();
}

// Runs once for a paragraph that was read: its references come from the file and may name objects
// of the wrong class. A wrong story or style is dropped, while a wrong neighbour stays linked and
// only marks the layout as doubtful.
void CParagraph::CheckReferences() {
  if (referencesChecked_) return;
  // Set before the checks, so a call that comes back here while they run returns at once.
  referencesChecked_ = true;
  bool wrong = false;
  if (story_ && !dynamic_cast<CStory*>(story_->GetObject())) {
    SetStory(nullptr);
    wrong = true;
  }
  if (style_ && !dynamic_cast<CParagraphStyle*>(style_->GetObject())) {
    style_ = nullptr;
    wrong = true;
  }
  // A neighbour of another class is never walked to (Next and
  // PreviousParagraph answer none for it).
  if ((NextHandle() && !FromHandle(NextHandle())) || (PreviousHandle() && !FromHandle(PreviousHandle()))) wrong = true;
  if (wrong) {
    SetFlags(kLayoutMayDiffer);
    ClearLayoutWords();
  }
}

// story_ and storyRef_ must name the same object, so they are set nowhere else than here, apart
// from the destructor's clearing. The reference is borrowed and holds no count on the story.
void CParagraph::SetStory(CObjectHandle* story) {
  story_ = story;
  storyRef_.SetBorrowed(story);
}

// The flag matters as much as the number: GetNumbering puts this level over the style's only when
// it is set.
void CParagraph::SetOutlineLevel(uint16_t level) {
  BeforeModify();
  outlineLevel_ = level;
  SetFlags(kExplicitLevel);
  ClearLayoutWords();
}

// Different keys settle the order at once. For equal keys the chain is walked forward while the
// key stays the same: with three paragraphs of key 5, the first finds the third and answers true,
// and the third reaches the end and answers false.
bool CParagraph::IsBefore(const CParagraph& other) {
  if (this == &other) return false;
  if (orderKey_ != other.orderKey_) return orderKey_ < other.orderKey_;
  size_t walked = 0;
  bool found = false;
  for (CParagraph* at = Next(); at && at->orderKey_ == orderKey_; at = at->Next()) {
    if (at == &other) {
      found = true;
      break;
    }
    // Ends the walk if the links form a loop among equal keys.
    if (++walked > CParagraph::kTextLimit) break;
  }
  // A walk that passed 256 or more paragraphs asks the story for new keys, so later comparisons
  // can be settled by key. This call still answers from the walk.
  if (walked > kEqualKeyWalkLimit) {
    if (CStory* story = CStory::FromHandle(story_)) story->RespaceKeys(this);
  }
  return found;
}

// The first shown or hidden entry made for this view's settings decides, ahead of any level.
// Otherwise the level limit does: with a limit of 2, level 2 is admitted and level 3 is not. No
// view at all admits everything.
bool CParagraph::Admits(const CListCursor* view) const {
  if (!view) return true;
  const void* settings = view->settings;
  for (CParaProperty* entry = FirstProperty(); entry; entry = entry->Next()) {
    auto* choice = dynamic_cast<CParaViewProperty*>(entry);
    if (!choice || choice->View() != settings) continue;
    if (choice->KindCode() == CParaViewProperty::kShown) return true;
    if (choice->KindCode() == CParaViewProperty::kHidden) return false;
  }
  uint8_t limit = view->settings ? view->settings->levelLimit : CListCursor::kNoLevelLimit;
  if (limit == CListCursor::kNoLevelLimit) return true;
  // Reading the level resolves the style's numbering; it changes nothing.
  return const_cast<CParagraph*>(this)->GetOutlineLevel() <= limit;
}

// With resolve set, content is delivered before the test, so Admits sees the paragraph as it will
// stand.
CParagraph* CParagraph::NextAdmitted(const CListCursor* view, bool resolve) const {
  size_t guard = 0;
  for (CParagraph* at = Next(); at; at = at->Next()) {
    if (resolve) at->DeliverPendingContent();
    if (at->Admits(view)) return at;
    // The count stops a walk through links that form a loop; it gives up after 16,777,216 refused
    // paragraphs and answers none.
    if (++guard > 0xFFFFFF) break;
  }
  return nullptr;
}

// Unlike NextAdmitted, this does not deliver pending content on its way.
CParagraph* CParagraph::PreviousAdmitted(const CListCursor* view) const {
  size_t guard = 0;
  for (CParagraph* at = PreviousParagraph(); at; at = at->PreviousParagraph()) {
    if (at->Admits(view)) return at;
    if (++guard > 0xFFFFFF) break;
  }
  return nullptr;
}

// kind must be one of CParaViewProperty's, because entries of that kind are cast to it unchecked.
// Asking for a choice that is already there, or clearing one that is not, changes nothing.
void CParagraph::SetViewChoice(uint32_t kind, const CListCursor* view, bool on) {
  if (!view) return;
  CParaProperty* named = nullptr;
  // A search from a null start begins at the first entry again: walk the
  // list once.
  for (CParaProperty* entry = FirstProperty(); entry; entry = entry->Next()) {
    if (entry->KindCode() == kind && static_cast<CParaViewProperty*>(entry)->View() == view->settings) named = entry;
  }
  if (on) {
    if (!named) AddProperty(std::make_unique<CParaViewProperty>(Owner(), kind, view), true);
  } else if (named) {
    RemoveProperty(named);
  }
}

// The start entry is tested too, so a search for a further entry of the kind must begin at the
// Next of the last one found.
CParaProperty* CParagraph::FindProperty(CParaProperty* start, uint32_t kind) const {
  for (CParaProperty* entry = start ? start : FirstProperty(); entry; entry = entry->Next()) {
    if (entry->KindCode() == kind) return entry;
  }
  return nullptr;
}

// Takes over the entry and puts it at the front, so a search by kind meets it before older ones.
// With replace set, the first entry of the same kind goes; without it, both stay.
void CParagraph::AddProperty(std::unique_ptr<CParaProperty> entry, bool replace) {
  if (!entry) return;
  BeforeModify();
  if (replace) {
    if (CParaProperty* old = FindProperty(nullptr, entry->KindCode())) RemoveProperty(old);
  }
  // The old list must hang on the new entry before the entry becomes the head, or the list would
  // be lost.
  entry->NextSlot() = std::move(properties_);
  properties_ = std::move(entry);
  ClearLayoutWords();
}

// The entry is destroyed, so the caller's pointer to it is dead afterwards.
void CParagraph::RemoveProperty(CParaProperty* entry) {
  if (!entry) return;
  BeforeModify();
  UnlinkProperty(entry);
  ClearLayoutWords();
}

// Leaves out BeforeModify and the layout words, so the reading constructor can use it. An entry
// that is not in the list leaves the list as it was.
void CParagraph::UnlinkProperty(CParaProperty* entry) {
  std::unique_ptr<CParaProperty>* slot = &properties_;
  while (*slot && slot->get() != entry) slot = &(*slot)->NextSlot();
  if (*slot) {
    // gone keeps the entry alive until its successor has moved into its slot, and then destroys
    // that entry alone.
    std::unique_ptr<CParaProperty> gone = std::move(*slot);
    *slot = std::move(gone->NextSlot());
  }
}

// Each entry owns the next, so dropping the head in one go would nest one destructor call per
// entry. Detaching them one by one keeps the stack flat.
void CParagraph::RemoveAllProperties() {
  while (properties_) {
    std::unique_ptr<CParaProperty> gone = std::move(properties_);
    properties_ = std::move(gone->NextSlot());
  }
}

// The other paragraph must not be this one, as the entries here are dropped before the copying
// starts. The explicit-level flag goes along with the level, so the level keeps its weight against
// the style.
void CParagraph::CopyPropertiesFrom(const CParagraph& other) {
  BeforeModify();
  RemoveAllProperties();
  std::unique_ptr<CParaProperty>* slot = &properties_;
  for (CParaProperty* entry = other.FirstProperty(); entry; entry = entry->Next()) {
    std::unique_ptr<CParaProperty> copy = entry->CloneInto(*this);
    // An entry that cannot be cloned is passed over and the rest still copied.
    if (!copy) continue;
    *slot = std::move(copy);
    slot = &(*slot)->NextSlot();
  }
  outlineLevel_ = other.outlineLevel_;
  if (other.flags_ & kExplicitLevel)
    SetFlags(kExplicitLevel);
  else
    ClearFlags(kExplicitLevel);
  ClearLayoutWords();
}

CObjectOwner* CParagraph::Owner() const {
  CObjectHandle* handle = Handle();
  return handle ? handle->Owner() : nullptr;
}

CParagraphStyle* CParagraph::StyleObject() {
  CObjectHandle* style = GetStyle();
  return style ? dynamic_cast<CParagraphStyle*>(style->GetObject()) : nullptr;
}

// Only the first entry of the kind is removed. Delivery comes first, so the search runs over the
// list as the content leaves it.
void CParagraph::RemoveKind(uint32_t kind) {
  DeliverPendingContent();
  if (CParaProperty* entry = FindProperty(nullptr, kind)) RemoveProperty(entry);
}

namespace {

// Whether a value needs an entry: pooled kinds as their pieces do.
template <class Entry>
bool SetsAnything(const typename Entry::Value& value) {
  // Decided at compile time: a kind whose Piece has SetsField is asked through it, the others by
  // their setHere mask.
  if constexpr (requires { Entry::Piece::SetsField(value); }) {
    return Entry::Piece::SetsField(value);
  } else {
    return value.mask.setHere != 0;
  }
}

}  // namespace

// Without an entry, out is reset to a default value, so SetLocalValue can merge into it straight
// away. The kind code was matched before, which is what the cast relies on.
template <class Entry>
bool CParagraph::GetLocalValue(typename Entry::Value& out) {
  DeliverPendingContent();
  auto* entry = static_cast<Entry*>(FindProperty(nullptr, Entry::kKind));
  if (!entry) {
    out = typename Entry::Value();
    return false;
  }
  entry->GetValue(out);
  return true;
}

// The new value is merged over the present local one, so fields it does not set keep their local
// setting. The result replaces the whole entry; a result that sets nothing removes it, and the
// style's values show again.
template <class Entry>
void CParagraph::SetLocalValue(const typename Entry::Value& value) {
  typename Entry::Value merged;
  GetLocalValue<Entry>(merged);
  value.MergeInto(merged);
  if (SetsAnything<Entry>(merged))
    AddProperty(std::make_unique<Entry>(Owner(), &merged), true);
  else
    RemoveKind(Entry::kKind);
}

// The style's values resolve along its based-on chain.
bool CParagraph::GetLocalAlignment(CAlignmentOverride& out) { return GetLocalValue<CParaAlignmentProperty>(out); }

// Three layers in fixed order: defaults, the style's values, then the local ones, each laid over
// the last. The getters for the other kinds work the same way, and local gives the caller the
// paragraph's own part by itself.
void CParagraph::GetAlignment(CAlignment& plain, CAlignmentOverride& local) {
  plain = CAlignment();
  if (CParagraphStyle* style = StyleObject()) style->GetAlignment(plain, true);
  GetLocalAlignment(local);
  local.GetValues(plain);
}

void CParagraph::SetAlignment(const CAlignmentOverride& value) { SetLocalValue<CParaAlignmentProperty>(value); }

bool CParagraph::GetLocalIndent(CIndentOverride& out) { return GetLocalValue<CParaIndentProperty>(out); }

void CParagraph::GetIndent(CIndent& plain, CIndentOverride& local) {
  plain.Init();
  if (CParagraphStyle* style = StyleObject()) style->GetIndent(plain, true);
  GetLocalIndent(local);
  local.GetValues(plain);
}

void CParagraph::SetIndent(const CIndentOverride& value) { SetLocalValue<CParaIndentProperty>(value); }

bool CParagraph::GetLocalSpacing(CSpacingOverride& out) { return GetLocalValue<CParaSpacingProperty>(out); }

void CParagraph::GetSpacing(CSpacing& plain, CSpacingOverride& local) {
  plain.Init();
  if (CParagraphStyle* style = StyleObject()) style->GetSpacing(plain, true);
  GetLocalSpacing(local);
  local.GetValues(plain);
}

void CParagraph::SetSpacing(const CSpacingOverride& value) { SetLocalValue<CParaSpacingProperty>(value); }

bool CParagraph::GetLocalBorder(CParaBorderOverride& out) { return GetLocalValue<CParaBorderProperty>(out); }

void CParagraph::GetBorder(CParaBorder& plain, CParaBorderOverride& local) {
  plain.Init();
  if (CParagraphStyle* style = StyleObject()) style->GetParaBorder(plain, true);
  GetLocalBorder(local);
  local.ApplyTo(plain);
}

void CParagraph::SetBorder(const CParaBorderOverride& value) { SetLocalValue<CParaBorderProperty>(value); }

bool CParagraph::GetLocalBreaks(CBreaksOverride& out) { return GetLocalValue<CParaBreaksProperty>(out); }

void CParagraph::GetBreaks(CBreaks& plain, CBreaksOverride& local) {
  plain = CBreaks();
  if (CParagraphStyle* style = StyleObject()) style->GetBreaks(plain, true);
  GetLocalBreaks(local);
  local.GetValues(plain);
}

void CParagraph::SetBreaks(const CBreaksOverride& value) { SetLocalValue<CParaBreaksProperty>(value); }

bool CParagraph::GetLocalNumbering(CNumberingOverride& out) { return GetLocalValue<CParaNumberingProperty>(out); }

// The explicit level is put into local before local is applied, so both outputs carry it. Without
// the flag the style's level stands.
void CParagraph::GetNumbering(CNumbering& plain, CNumberingOverride& local) {
  plain = CNumbering();
  if (CParagraphStyle* style = StyleObject()) style->GetNumbering(plain, true);
  GetLocalNumbering(local);
  // The piece never carries the level: an explicit one is the paragraph's own.
  if (flags_ & kExplicitLevel) local.SetLevel(outlineLevel_);
  local.ApplyTo(plain);
}


bool CParagraph::GetLocalTabRack(CTabRackOverride& out) { return GetLocalValue<CParaTabsProperty>(out); }

void CParagraph::GetTabRack(CObjRef& plain, CTabRackOverride& local) {
  // Drops whatever rack the caller's reference held, so an old one cannot pass for the answer when
  // neither the style nor the paragraph gives one.
  plain.Release();
  if (CParagraphStyle* style = StyleObject()) style->GetTabRack(plain, true);
  GetLocalTabRack(local);
  local.GetValue(plain);
}

void CParagraph::SetTabRack(const CTabRackOverride& value) { SetLocalValue<CParaTabsProperty>(value); }

bool CParagraph::GetLocalKinsoku(CKinsokuOverride& out) { return GetLocalValue<CParaKinsokuProperty>(out); }

void CParagraph::GetKinsoku(CKinsoku& plain, CKinsokuOverride& local) {
  plain.Init();
  if (CParagraphStyle* style = StyleObject()) style->GetKinsoku(plain, true);
  GetLocalKinsoku(local);
  local.GetValues(plain);
}

void CParagraph::SetKinsoku(const CKinsokuOverride& value) { SetLocalValue<CParaKinsokuProperty>(value); }

bool CParagraph::GetLocalBullet(CBulletOverride& out) { return GetLocalValue<CParaBulletProperty>(out); }

void CParagraph::GetBullet(CBullet& plain, CBulletOverride& local) {
  plain = CBullet();
  if (CParagraphStyle* style = StyleObject()) style->GetBullet(plain, true);
  GetLocalBullet(local);
  local.GetValues(plain);
}

void CParagraph::SetBullet(const CBulletOverride& value) { SetLocalValue<CParaBulletProperty>(value); }

// The list belongs to its property entry, so the pointer dies when that entry is removed.
CNamedPropertyList* CParagraph::NamedProperties() const {
  auto* entry = static_cast<CParaNamedProperties*>(FindProperty(nullptr, CParaNamedProperties::kKind));
  return entry ? &entry->List() : nullptr;
}

// A new entry is made only when the paragraph has none, and the list is then fetched again to
// reach it. If the value could not be set, an entry left empty is removed.
bool CParagraph::SetNamedProperty(const char* name, const char* value) {
  if (!name) return false;
  if (!NamedProperties()) AddProperty(std::make_unique<CParaNamedProperties>(this), false);
  CNamedPropertyList* list = NamedProperties();
  if (list && list->Set(name, value)) return true;
  if (list && list->IsEmpty()) RemoveKind(CParaNamedProperties::kKind);
  return false;
}

// The paragraph's own value hides the style's; the style is asked only when the name has no value
// here.
const char* CParagraph::GetNamedProperty(const char* name) {
  if (!name) return nullptr;
  CNamedPropertyList* list = NamedProperties();
  if (const char* own = list ? list->GetValue(name) : nullptr) return own;
  CParagraphStyle* style = StyleObject();
  return style ? style->GetProperty(name) : nullptr;
}

bool CParagraph::RemoveNamedProperty(const char* name) {
  CNamedPropertyList* list = NamedProperties();
  // Without a name the list would empty itself whole.
  if (!name || !list || !list->Contains(name)) return false;
  // Reached only when there is something to remove, so a call with an unknown name announces no
  // change.
  BeforeModify();
  list->Remove(name);
  if (list->IsEmpty()) RemoveKind(CParaNamedProperties::kKind);
  return true;
}

const char* CParagraph::NextNamedProperty(const char* name) const {
  CNamedPropertyList* list = NamedProperties();
  return list ? list->NextName(name) : nullptr;
}

// Tells of the paragraph's own names alone; one that only the style has gives false, though
// GetNamedProperty finds its value.
bool CParagraph::HasNamedProperty(const char* name) const {
  CNamedPropertyList* list = NamedProperties();
  return name && list && list->Contains(name);
}

// Answers 1 when done and 0 when the length reaches kTextLimit or memory runs out; after a 0 the
// old text and length still stand.
uint16_t CParagraph::SetTextLength(uint32_t usedBytes) {
  if (usedBytes >= kTextLimit) return 0;
  uint32_t newSize = TextRegionSize(usedBytes);
  // Regions have rounded sizes, so a small change of length often needs no more than the new
  // count.
  if (block_ && newSize == TextRegionSize(usedBytes_)) {
    usedBytes_ = static_cast<uint16_t>(usedBytes);
    return 1;
  }
  // The memory calls work on copies of the block and start, and the members are set only after
  // success.
  GlobalHandle block = block_;
  uint16_t start = startUnit_;
  uint16_t ok = block ? ResizeTextRegion(block, start, TextRegionSize(usedBytes_), newSize)
                      : AllocateTextRegion(block, start, newSize, true);
  if (!ok) return 0;
  block_ = block;
  startUnit_ = start;
  usedBytes_ = static_cast<uint16_t>(usedBytes);
  return 1;
}

void CParagraph::ReleaseText() {
  if (!block_) return;
  // The region's size is worked out from the used bytes, so they must not be zeroed before this
  // call.
  FreeTextRegion(block_, startUnit_, TextRegionSize(usedBytes_));
  block_ = 0;
  startUnit_ = 0;
  usedBytes_ = 0;
}

// The region starts startUnit_ units into the block. The pointer holds until UnlockText and must
// not be kept across SetTextLength, which can move the region. Null when there is no block or the
// lock fails.
uint8_t* CParagraph::LockText() const {
  if (!block_) return nullptr;
  auto* base = static_cast<uint8_t*>(platform::GlobalLock(block_));
  return base ? base + static_cast<size_t>(startUnit_) * kTextUnitBytes : nullptr;
}

void CParagraph::UnlockText() const {
  if (block_) platform::GlobalUnlock(block_);
}

// The bytes are a copy, so they outlast later changes to the paragraph.
std::vector<uint8_t> CParagraph::CopyText() const {
  std::vector<uint8_t> bytes(usedBytes_);
  if (usedBytes_ == 0) return bytes;
  if (const uint8_t* text = LockText()) {
    std::memcpy(bytes.data(), text, usedBytes_);
    UnlockText();
  }
  return bytes;
}

// To be called ahead of a change, not after it. A paragraph still being read in is not being
// edited, so it starts no typing step.
void CParagraph::PrepareChange() {
  if (IsLoading()) return;
  BeforeModify();
  BeginTypingStep();
}

// The changed flag is set even during a read; the layout words and the story are touched only
// outside of one.
void CParagraph::MarkChanged() {
  SetFlags(kChanged);
  if (IsLoading()) return;
  layoutWords_[0] = layoutWords_[1] = 0;
  if (CStory* story = CStory::FromHandle(story_)) story->NoteParagraphChanged();
}

// The flag is cleared before the call, because the delivery may use methods that end up here again
// and would otherwise start it anew.
void CParagraph::DeliverPendingContent() {
  if (!(flags_ & kContentPending)) return;
  ClearFlags(kContentPending);
  if (gContentDelivery) gContentDelivery(*this);
}

void CParagraph::SetContentDelivery(ContentDelivery delivery) { gContentDelivery = delivery; }

// An offset equal to the used bytes appends; a larger one is refused with 0. Offset 4 and count 3
// in a text of 10 move bytes 4 to 9 up to 7 to 12 and fill 4 to 6.
uint16_t CParagraph::InsertBytes(uint32_t offset, uint32_t count, bool resolve, const uint8_t* source) {
  if (count == 0) return 1;
  if (offset > usedBytes_) return 0;
  PrepareChange();
  // Pending content goes in first: it lands at the used bytes, and the gap
  // must open after it.
  if (resolve) DeliverPendingContent();
  // Taken after the delivery, which may have lengthened the text.
  uint32_t oldUsed = usedBytes_;
  if (!SetTextLength(oldUsed + count)) return 0;
  uint8_t* text = LockText();
  // The old and new places can overlap, so this has to be memmove.
  std::memmove(text + offset + count, text + offset, oldUsed - offset);
  // Without a source the gap is zeroed, so no stale memory shows as text; during a read it is left
  // as it is.
  if (source)
    std::memcpy(text + offset, source, count);
  else if (!IsLoading())
    std::memset(text + offset, 0, count);
  UnlockText();
  MarkChanged();
  return 1;
}

// Offset 4 and count 3 in a text of 10 move bytes 7 to 9 down to 4 to 6, leaving 7. The bytes must
// move before the length shrinks, as the smaller region may no longer hold the tail.
uint16_t CParagraph::RemoveBytes(uint32_t offset, uint32_t count) {
  if (count == 0) return 1;
  if (offset + count > usedBytes_) return 0;
  PrepareChange();
  uint8_t* text = LockText();
  std::memmove(text + offset, text + offset + count, usedBytes_ - offset - count);
  UnlockText();
  // Shrinking never needs a new block, so it cannot fail once the bytes moved.
  if (!SetTextLength(usedBytes_ - count)) usedBytes_ = static_cast<uint16_t>(usedBytes_ - count);
  MarkChanged();
  return 1;
}

// Overwrites in place: the range must lie within the used bytes, and the length stays.
// PrepareChange is not called here, unlike in InsertBytes and RemoveBytes.
uint16_t CParagraph::WriteBytes(uint32_t offset, uint32_t count, const uint8_t* source) {
  if (count == 0) return 1;
  if (offset + count > usedBytes_ || !source) return 0;
  uint8_t* text = LockText();
  std::memcpy(text + offset, source, count);
  UnlockText();
  MarkChanged();
  return 1;
}

// The bytes go into the target before they leave this paragraph, so a refused insertion loses
// nothing. No element is told of a copy or a removal: the counts that elements hold travel with
// their bytes. The target must be another paragraph, since an insertion here would shift the range
// still to be removed.
uint16_t CParagraph::MoveBytesTo(CParagraph& target, uint32_t targetOffset, uint32_t offset, uint32_t count) {
  if (count == 0) return 1;
  if (offset + count > usedBytes_) return 0;
  // The source bytes can move when the target grows in the same block.
  std::vector<uint8_t> bytes(count);
  const uint8_t* text = LockText();
  std::memcpy(bytes.data(), text + offset, count);
  UnlockText();
  if (!target.InsertBytes(targetOffset, count, false, bytes.data())) return 0;
  return RemoveBytes(offset, count);
}

// Compares the stored bytes, element records included. If either text cannot be locked, the answer
// is false.
bool CParagraph::TextEquals(const CParagraph& other) const {
  if (usedBytes_ != other.usedBytes_) return false;
  if (usedBytes_ == 0) return true;
  const uint8_t* a = LockText();
  const uint8_t* b = other.LockText();
  bool equal = a && b && std::memcmp(a, b, usedBytes_) == 0;
  UnlockText();
  other.UnlockText();
  return equal;
}

// The set is made on first need. The reference is good only until DropEmptyNotifierLists finds the
// set empty and drops it.
CNotifyListSet& CParagraph::EnsureNotifierLists() {
  if (!notifiers_) notifiers_ = std::make_unique<CNotifyListSet>(this);
  return *notifiers_;
}

void CParagraph::DropEmptyNotifierLists() {
  if (!notifiers_) return;
  // All three lists count here, so a set whose only entries are in list 2 is kept although it
  // would not be stored.
  for (size_t i = 0; i < 3; ++i)
    if (notifiers_->List(i).FirstHandle()) return;
  notifiers_.reset();
}

}  // namespace scx
