/*
 * Creates layout contents, threads them onto linked chains, and saves, repairs, walks and empties
 * those chains. The shared state is one array of eight pinned references: the root, the counter
 * and six weak holders, each holding the current first or last member of a chain. A new content
 * goes through Enter, which links it and may hang it under the root; pictures then join their own
 * chain as well. After Read, FinishReading has to run before the chains are used, because it
 * supplies absent holders, cuts loops and hands the members their end holders. Clear, Release,
 * UnpinAll and ForgetAll begin with ForgetChain, so that members stop using holders about to
 * change.
 */
#include "document/foundry/ContentRegistry.h"

#include <unordered_set>

#include "core/object/ChainedObject.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "core/object/ObjectStream.h"
#include "layout/Content.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/frames/FrameContent.h"
#include "layout/Glossary.h"
#include "layout/frames/GroupFrame.h"
#include "layout/LongValue.h"
#include "layout/notes/NoteTables.h"
#include "layout/frames/OleObject.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/RootContent.h"
#include "layout/tables/SuperTable.h"
#include "table/Table.h"
#include "table/TableHeading.h"
#include "text/Story.h"

namespace scx {
namespace {

// Streams before these keep the content chain in a list holder, the OLE
// count as a raw word, and no picture chains.
constexpr uint16_t kFirstFormatWithContentChain = 6;
constexpr uint16_t kFirstFormatWithCounterRecord = 5;
// Only this format has its raw word read as the count; below it no word is read and the new
// counter stays as created.
constexpr uint16_t kRawCounterFormat = 4;
constexpr uint16_t kFirstFormatWithPictureChains = 11;
// Chains read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 24;
// The frame-content kinds of the two picture chains.
constexpr uint16_t kGraphicKind = 3;
constexpr uint16_t kOleObjectKind = 4;

template <typename T>
T* ObjectOf(const CPinnedObjRef& ref) {
  // The answer is null for an empty reference, for a handle without an object and for an object of
  // another class, so callers need just one test.
  return ref.Get() ? dynamic_cast<T*>(ref.Get()->GetObject()) : nullptr;
}

CWeakObjectRef* WeakOf(const CPinnedObjRef& ref) { return ObjectOf<CWeakObjectRef>(ref); }

void Bind(const CPinnedObjRef& ref, CObjectOwner* foundry) {
  if (ref.Get()) ref.Get()->SetOwner(foundry);
}

}  // namespace

void CContentRegistry::Init(CObjectOwner* foundry) {
  CLongValue::CreateInto(refs_[kOleCounter]);
  CRootContent::CreateInto(refs_[kRootContent]);
  for (int index = kFirstContent; index < kReferenceCount; ++index) {
    // The counter's index 3 lies between the chain ends 1 to 7, so it is left out here; otherwise
    // a weak holder would replace the counter made above.
    if (index != kOleCounter) CWeakObjectRef::CreateInto(refs_[static_cast<size_t>(index)]);
  }
  for (const CPinnedObjRef& ref : refs_) Bind(ref, foundry);
}

bool CContentRegistry::Read(CObjectOwner* foundry, CObjectStream& stream) {
  // Emptied first, because an older format fills only some of the references: after a format 10
  // read, indices 4 to 7 stay empty and the picture walks fall back to scanning.
  for (CPinnedObjRef& ref : refs_) ref.Release();
  const uint16_t format = stream.FormatVersion();
  bool ok = stream.ReadRef(refs_[kRootContent]);
  if (format >= kFirstFormatWithContentChain) {
    // The read stands to the left of && so that it still runs after an earlier failure; the stream
    // is then stepped through in the same order either way.
    ok = stream.ReadRef(refs_[kFirstContent]) && ok;
    ok = stream.ReadRef(refs_[kLastContent]) && ok;
  } else {
    // The older list of contents is stepped over: the chain starts empty.
    bool named = false;
    ok = stream.SkipRef(named) && ok;
  }
  if (format >= kFirstFormatWithCounterRecord) {
    ok = stream.ReadRef(refs_[kOleCounter]) && ok;
  } else {
    CLongValue::CreateInto(refs_[kOleCounter]);
    // A counter made here does not come from the stream, so it is bound to the foundry by hand, as
    // in Init.
    Bind(refs_[kOleCounter], foundry);
    uint32_t raw = 0;
    if (format == kRawCounterFormat && stream.ReadU32(raw)) {
      if (auto* counter = ObjectOf<CLongValue>(refs_[kOleCounter])) counter->SetValue(static_cast<int32_t>(raw));
    }
  }
  if (format >= kFirstFormatWithPictureChains) {
    for (int index = kFirstGraphic; index <= kLastOle; ++index)
      ok = stream.ReadRef(refs_[static_cast<size_t>(index)]) && ok;
  }
  // The extension blocks are skipped first, even when a reference above failed; the answer is true
  // only if that, every reference read and the stream's own error state agree.
  return stream.SkipExtensionBlocks() && ok && !stream.ReadFailed();
}

void CContentRegistry::Write(CObjectStream& stream) const {
  // Indices 0 to 3 in array order, root, first, last and counter, are the order in which Read
  // takes them from format 6 on, so renumbering the constants would change the stored layout.
  for (int index = kRootContent; index <= kOleCounter; ++index) stream.WriteRef(refs_[static_cast<size_t>(index)]);
  // The same threshold as in Read: a format 10 stream gets no picture ends, as its reader goes
  // straight on to the extension blocks.
  if (stream.FormatVersion() >= kFirstFormatWithPictureChains) {
    for (int index = kFirstGraphic; index <= kLastOle; ++index) stream.WriteRef(refs_[static_cast<size_t>(index)]);
  }
  stream.WriteEndOfBlocks();
}

void CContentRegistry::FinishReading(CObjectOwner* foundry) {
  EnsurePinnedOf<CRootContent>(refs_[kRootContent], foundry);
  EnsurePinnedOf<CWeakObjectRef>(refs_[kFirstContent], foundry);
  EnsurePinnedOf<CWeakObjectRef>(refs_[kLastContent], foundry);
  EnsurePinnedOf<CLongValue>(refs_[kOleCounter], foundry);
  // The contents read keep the chain's ends up to date from now on. A
  // damaged chain is cut where it loops or leaves the contents, and its
  // back links and end follow the walk, so that later walks and unlinks
  // stay on one straight chain.
  CWeakObjectRef* first = WeakOf(refs_[kFirstContent]);
  CWeakObjectRef* last = WeakOf(refs_[kLastContent]);
  CObjectHandle* at = first ? first->Held() : nullptr;
  CContent* previous = nullptr;
  std::unordered_set<CObjectHandle*> seen;
  for (; at; at = previous->NextContent()) {
    CContent* content = CContent::Of(at);
    // With links A, B, C and back to A, the first three are accepted and the second A fails the
    // insert, so C loses its next link and becomes the last content.
    if (!content || !seen.insert(at).second) {
      if (previous) {
        previous->SetContentLinks(previous->PreviousContent(), nullptr);
      } else {
        // No previous means the very first handle was bad; that handle came from first, so first
        // cannot be null here.
        first->SetHeld(nullptr);
      }
      break;
    }
    CObjectHandle* before = previous ? previous->Handle() : nullptr;
    // The first member must have no back link, and each later one must point back to the member
    // just walked; the forward link is kept.
    if (content->PreviousContent() != before) content->SetContentLinks(before, content->NextContent());
    // Members keep these holders to update the ends themselves, which is why ForgetChain must take
    // them away before the holders go.
    content->SetContentChainEnds(refs_[kFirstContent].Get(), refs_[kLastContent].Get());
    previous = content;
  }
  // If the first end holds nothing, the walk never starts and a last end that still holds
  // something is emptied too.
  if (last && last->Held() != (previous ? previous->Handle() : nullptr))
    last->SetHeld(previous ? previous->Handle() : nullptr);
  // A picture chain end of another class is dropped: the walks then scan.
  for (int index = kFirstGraphic; index <= kLastOle; ++index) {
    CPinnedObjRef& ref = refs_[static_cast<size_t>(index)];
    if (!ref.IsEmpty() && !WeakOf(ref)) ref.Forget();
  }
  // The graphics and OLE objects read keep their chains' ends up to date
  // as well, cut the same way and where a member is of the other kind.
  for (int firstIndex : {kFirstGraphic, kFirstOle}) {
    const uint16_t kind = firstIndex == kFirstGraphic ? kGraphicKind : kOleObjectKind;
    CPinnedObjRef& firstRef = refs_[static_cast<size_t>(firstIndex)];
    // This relies on each last index following its first: 4 and 5 for graphics, 6 and 7 for OLE
    // objects.
    CPinnedObjRef& lastRef = refs_[static_cast<size_t>(firstIndex + 1)];
    CWeakObjectRef* head = WeakOf(firstRef);
    CWeakObjectRef* tail = WeakOf(lastRef);
    at = head ? head->Held() : nullptr;
    CFrameContent* previousFrame = nullptr;
    // Pictures were already seen in the content walk, so without this reset the first one would be
    // taken for a loop and its chain emptied.
    seen.clear();
    for (; at; at = previousFrame->NextPicture()) {
      CFrameContent* frame = CFrameContent::Of(at);
      if (!frame || frame->GetFrameContentKind() != kind || !seen.insert(at).second) {
        if (previousFrame) {
          previousFrame->SetPictureLinks(previousFrame->PreviousPicture(), nullptr);
        } else {
          head->SetHeld(nullptr);
        }
        break;
      }
      CObjectHandle* before = previousFrame ? previousFrame->Handle() : nullptr;
      if (frame->PreviousPicture() != before) frame->SetPictureLinks(before, frame->NextPicture());
      frame->SetPictureChainEnds(firstRef.Get(), lastRef.Get());
      previousFrame = frame;
    }
    if (tail && tail->Held() != (previousFrame ? previousFrame->Handle() : nullptr))
      tail->SetHeld(previousFrame ? previousFrame->Handle() : nullptr);
  }
}

CObjRef CContentRegistry::NewStory(CObjectHandle* paragraphStyle, bool registered) {
  CObjRef story = CStory::Create(paragraphStyle);
  if (story.IsEmpty()) return story;
  Enter(story, registered);
  return story;
}

// An empty reference passes through untouched, so the factories below can hand over whatever their
// class's Create returned.
CObjRef CContentRegistry::Entered(CObjRef made, bool registered) {
  if (!made.IsEmpty()) Enter(made, registered);
  return made;
}

CObjRef CContentRegistry::NewTable(bool registered) { return Entered(CTable::Create(), registered); }

CObjRef CContentRegistry::NewParallelColumns(bool registered) { return Entered(CParallelColumn::Create(), registered); }

CObjRef CContentRegistry::NewGlossary(bool registered) { return Entered(CGlossary::Create(), registered); }

CObjRef CContentRegistry::NewTableHeading(bool registered) { return Entered(CTableHeading::Create(), registered); }

CObjRef CContentRegistry::NewSuperTable(bool registered) { return Entered(CSuperTable::Create(), registered); }

CObjRef CContentRegistry::NewGroupFrame(bool registered) { return Entered(CGroupFrame::Create(), registered); }

CObjRef CContentRegistry::NewFootnoteTable(bool registered) { return Entered(CFootnoteTable::Create(), registered); }

// Anything that is not a content is ignored. Without a root, a registered content still joins the
// chain but gets no parent.
void CContentRegistry::Enter(const CObjRef& contentRef, bool registered) {
  CContent* content = CContent::Of(contentRef.Handle());
  if (!content) return;
  content->LinkIntoContentChain(refs_[kFirstContent], refs_[kLastContent]);
  auto* root = ObjectOf<CRootContent>(refs_[kRootContent]);
  if (registered && root) root->AppendChild(content);
}

void CContentRegistry::ForgetChain() {
  CWeakObjectRef* first = WeakOf(refs_[kFirstContent]);
  CObjectHandle* at = first ? first->Held() : nullptr;
  for (size_t steps = 0; at && steps < (size_t{1} << 24); ++steps) {
    auto* content = dynamic_cast<CContent*>(at->Current());
    if (!content) break;
    at = content->NextContent();
    content->SetContentChainEnds(nullptr, nullptr);
    // One walk reaches the picture chains too, because NewGraphic and NewOleObject enter a picture
    // into the content chain before linking it into its own.
    if (auto* frame = dynamic_cast<CFrameContent*>(content)) frame->SetPictureChainEnds(nullptr, nullptr);
  }
}

CObjRef CContentRegistry::NewGraphic(bool linked, bool registered) {
  CObjRef made = CExternalGraphic::Create();
  // An unlinked graphic leaves before Enter, so registered has no effect on it.
  if (made.IsEmpty() || !linked) return made;
  Enter(made, registered);
  // Without the chain's first holder nothing is linked: a chain of new graphics alone would hide
  // the older ones, which NextGraphic finds by scanning the contents.
  if (CFrameContent* frame = CFrameContent::Of(made.Handle()); frame && HasGraphicsChain())
    frame->LinkIntoPictureChain(refs_[kFirstGraphic], refs_[kLastGraphic]);
  return made;
}

CObjRef CContentRegistry::NewOleObject(bool registered) {
  CObjRef made = COleObject::Create();
  if (made.IsEmpty()) return made;
  Enter(made, registered);
  if (CFrameContent* frame = CFrameContent::Of(made.Handle()); frame && HasOleChain())
    frame->LinkIntoPictureChain(refs_[kFirstOle], refs_[kLastOle]);
  // The sum is made unsigned because signed overflow is undefined: 2147483647 goes to -2147483648
  // instead. The count rises whether or not there is an OLE chain.
  if (auto* counter = ObjectOf<CLongValue>(refs_[kOleCounter]))
    counter->SetValue(static_cast<int32_t>(static_cast<uint32_t>(counter->Value()) + 1u));
  return made;
}

CObjRef CContentRegistry::NextGraphic(const CObjRef& current) const {
  if (!HasGraphicsChain()) {
    // The scan starts behind the current content, so a graphic passed in is not answered at once;
    // an empty current starts at the first content.
    CObjRef at = NextContent(current);
    // A content chain read from a damaged file may come back on itself
    // without passing one: the search ends at the first content met again.
    std::unordered_set<const CObjectHandle*> seen;
    for (size_t steps = 0; !at.IsEmpty() && steps < kMaxSteps && seen.insert(at.Handle()).second; ++steps) {
      CContent* content = CContent::Of(at.Handle());
      if (!content) break;
      if (content->IsGraphic()) return at;
      at = NextContent(at);
    }
    return CObjRef();
  }
  if (current.IsEmpty()) {
    CWeakObjectRef* first = WeakOf(refs_[kFirstGraphic]);
    return CObjRef(first ? first->Held() : nullptr);
  }
  CFrameContent* frame = CFrameContent::Of(current.Handle());
  return CObjRef(frame ? frame->NextPicture() : nullptr);
}

CObjRef CContentRegistry::NextOleObject(const CObjRef& current) const {
  // Decided by the OLE chain's own first holder, independently of the graphics chain.
  if (!HasOleChain()) {
    CObjRef at = NextContent(current);
    // A content chain read from a damaged file may come back on itself
    // without passing one: the search ends at the first content met again.
    std::unordered_set<const CObjectHandle*> seen;
    for (size_t steps = 0; !at.IsEmpty() && steps < kMaxSteps && seen.insert(at.Handle()).second; ++steps) {
      CContent* content = CContent::Of(at.Handle());
      if (!content) break;
      if (content->IsOleObject()) return at;
      at = NextContent(at);
    }
    return CObjRef();
  }
  if (current.IsEmpty()) {
    CWeakObjectRef* first = WeakOf(refs_[kFirstOle]);
    return CObjRef(first ? first->Held() : nullptr);
  }
  CFrameContent* frame = CFrameContent::Of(current.Handle());
  return CObjRef(frame ? frame->NextPicture() : nullptr);
}

void CContentRegistry::UnlinkGraphic(const CObjRef& graphic) {
  // No ends are passed, since the frame uses the holders it was given when it was linked or when
  // reading finished.
  if (CFrameContent* frame = CFrameContent::Of(graphic.Handle())) frame->UnlinkFromPictureChain();
}

bool CContentRegistry::Register(const CObjRef& content) {
  CTreeObject* element = CTreeObject::Of(content.Handle());
  // True says only that the reference held a tree element; without a root nothing is moved.
  if (!element) return false;
  if (auto* root = ObjectOf<CRootContent>(refs_[kRootContent])) root->AdoptChild(element);
  return true;
}

CObjRef CContentRegistry::FirstRegistered() const {
  auto* root = ObjectOf<CRootContent>(refs_[kRootContent]);
  return CObjRef(root ? root->Children().FirstHandle() : nullptr);
}

void CContentRegistry::CountOleObjectGone() {
  // The count stops at 0, so more removals than recorded objects cannot drive it below.
  if (auto* counter = ObjectOf<CLongValue>(refs_[kOleCounter]); counter && counter->Value() > 0)
    counter->SetValue(counter->Value() - 1);
}

int32_t CContentRegistry::OleObjectCount() const {
  auto* counter = ObjectOf<CLongValue>(refs_[kOleCounter]);
  return counter ? counter->Value() : 0;
}

uint16_t CContentRegistry::PurgeUnused(bool all) {
  auto* root = ObjectOf<CRootContent>(refs_[kRootContent]);
  // Answering 1 here lets a caller that repeats until 1 stop at once.
  if (!root) return 1;
  CObjectHandle* at = root->Children().FirstHandle();
  // A damaged list may loop: the walk takes no more steps than a list of
  // every handle could have.
  for (size_t steps = 0; at && steps < (size_t{1} << 24); ++steps) {
    // Taken before any removal, since afterwards the handle may no longer lead on through the
    // list.
    CObjectHandle* next = CChainedObject::Of(at) ? CChainedObject::Of(at)->NextHandle() : nullptr;
    // The one remaining reference is the hold of the root's list.
    if (at->RefCount() == 1) {
      if (CTreeObject* child = CTreeObject::Of(at)) {
        CTreeObject::RemoveFromParent(child, LinkNotice::kNotify);
        if (!all) return 0;
        // Starting over avoids a next handle the removal may have made stale, and looks again at
        // contents already passed. With A counted 2 and B counted 1, B goes first; if B held A, A
        // now counts 1 and goes as well.
        next = root->Children().FirstHandle();
      }
    }
    at = next;
  }
  return 1;
}

void CContentRegistry::Clear(bool final, bool unloading) {
  // The contents that go now leave the chains and counts as they stand:
  // every end is emptied below.
  ForgetChain();
  if (auto* root = ObjectOf<CRootContent>(refs_[kRootContent])) {
    // Each removal takes the first child; a looped list read from a file
    // ends when the first no longer changes.
    while (CLinkedObject* first = root->Children().First()) {
      root->Children().Remove(first);
      if (root->Children().First() == first) break;
    }
    if (final && !unloading) refs_[kRootContent].Release();
  }
  for (int index = kFirstContent; index < kReferenceCount; ++index) {
    // The counter is no weak holder, so WeakOf gives null and its value stays. The holders
    // themselves remain, ready for contents entered later.
    if (CWeakObjectRef* end = WeakOf(refs_[static_cast<size_t>(index)])) end->SetHeld(nullptr);
  }
}

// Also run by the destructor; after an earlier release ForgetChain finds no first holder and does
// nothing.
void CContentRegistry::Release() {
  ForgetChain();
  for (CPinnedObjRef& ref : refs_) ref.Release();
}

void CContentRegistry::UnpinAll() {
  ForgetChain();
  for (CPinnedObjRef& ref : refs_) {
    // The handle is released before Forget, which empties the reference and would leave nothing to
    // count down.
    ReleasePinnedCopy(ref.Get());
    ref.Forget();
  }
}

// Unlike UnpinAll, this drops the references without releasing what they pin.
void CContentRegistry::ForgetAll() {
  ForgetChain();
  for (CPinnedObjRef& ref : refs_) ref.Forget();
}

void CContentRegistry::CountReferences(CRecountWorkList& work) const {
  for (const CPinnedObjRef& ref : refs_) CountPinnedReference(ref, work);
}

// An empty answer passed back in starts again at the first content, so a loop over the chain has
// to stop at the first empty one.
CObjRef CContentRegistry::NextContent(const CObjRef& current) const {
  if (current.IsEmpty()) {
    CWeakObjectRef* first = WeakOf(refs_[kFirstContent]);
    return CObjRef(first ? first->Held() : nullptr);
  }
  CContent* at = CContent::Of(current.Handle());
  return CObjRef(at ? at->NextContent() : nullptr);
}

}  // namespace scx
