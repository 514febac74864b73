/*
 * Sets up, loads, saves and takes down the data one document keeps: named objects, bookmarks,
 * style lists, contents, the piece pool, the font table and the object manager. Init either builds
 * an empty structure or has ReadPart take a stored one, and FinishReading then fills the holders
 * that the stored part left missing. Write puts out the fields in the order ReadPart expects, so
 * the two have to change together. Release, also run by the destructor, clears the contents first
 * and drops the holders after. Lookups by name go through an index that is used only while its
 * stamp still matches the hold list and the version history.
 */
#include "document/foundry/Foundry.h"
#include "text/markers/MarkerList.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <utility>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectId.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/history/VersionManager.h"
#include "format/styles/CharacterStyle.h"
#include "format/fonts/FontTable.h"
#include "format/styles/ParagraphStyle.h"
#include "format/Piece.h"
#include "format/PiecePool.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/notes/Footnote.h"
#include "layout/notes/TwoValueRecord.h"
#include "layout/notes/FootnoteOptions.h"
#include "layout/frames/FrameLayout.h"
#include "layout/LayoutHintBase.h"
#include "layout/LayoutPieces.h"
#include "layout/frames/OleObject.h"
#include "layout/LongValue.h"
#include "layout/PageLayout.h"
#include "layout/RootContent.h"
#include "layout/RootLayout.h"
#include "layout/Section.h"
#include "platform/Heap.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "table/Table.h"
#include "text/numbering/NumberingHint.h"
#include "text/numbering/OutlineSeq.h"
#include "text/ParaHint.h"
#include "text/Paragraph.h"
#include "text/Story.h"

namespace scx {
namespace {

// The members the foundry relies on once it is initialised come from the
// platform heap, so that running out of memory is seen (and tested) here.
template <typename T>
T* HeapNew() {
  // When the heap is out of memory no constructor runs and the caller gets null. The block has to
  // go back through HeapDelete, since plain delete would hand it to a different allocator.
  void* block = platform::HeapAllocate(sizeof(T));
  return block ? new (block) T() : nullptr;
}

// Runs the destructor by hand, as the object was built in place in a heap block. The pointer is
// taken by reference and cleared, so a second call on the same member does nothing.
template <typename T>
void HeapDelete(T*& object) {
  if (!object) return;
  object->~T();
  platform::HeapFree(object);
  object = nullptr;
}

// Division trees read from a file may loop: walks up stop after this many.
constexpr int kMaxDepth = 1024;
// Chains read from a file may loop: walks along them stop after this many.
constexpr size_t kMaxChainSteps = size_t{1} << 22;

// An empty holder is passed over, so Clear can call this for holders that were already dropped.
void ReleaseItemsOf(const CPinnedObjRef& holder) {
  if (holder.Get()) CListHolder::ReleaseItems(CObjRef(holder.Get()));
}

// Unpins and counts down a reference and clears the word, so that no later
// release counts it down again.
void UnpinAndForget(CPinnedObjRef& ref) {
  ReleasePinnedCopy(ref.Get());
  ref.Forget();
}

// The step function of the chain walks here. A handle whose object is not a chained one gives
// null, which ends the walk just as the last element does.
CObjectHandle* NextElement(CObjectHandle* handle) {
  CChainedObject* element = CChainedObject::Of(handle);
  return element ? element->NextHandle() : nullptr;
}

}  // namespace

// These holders exist from the start but have no owner yet. In a new document AttachOwnedObjects
// binds them later; in a stored one ReadHolder releases each of them before it reads the one from
// the stream.
CFoundry::CFoundry() {
  CListHolder::CreateInto(holdList_);
  CRefHolder::CreateInto(markerListHolder_);
  CRefHolder::CreateInto(dependencyRecords_);
  CRefHolder::CreateInto(textStyleList_);
  CRefHolder::CreateInto(bookmarks_);
  CRefHolder::CreateInto(uniqueNames_);
  CRefHolder::CreateInto(dirtBags_);
  CRefHolder::CreateInto(outlineSequences_);
}

// An earlier explicit Release has set released_, and then nothing is left to do here.
CFoundry::~CFoundry() {
  if (!released_) Release(owner_);
}

// A foundry without an owner answers false, so it counts as one that keeps its own history and
// piece pool.
bool CFoundry::OwnerTakesData() const { return owner_ && owner_->TakesDataFromOwner(); }

// The owner set here is what ForgetRepeatedHolders later looks at to tell this foundry's objects
// from those of another one.
void CFoundry::Bind(const CPinnedObjRef& ref) {
  if (CObjectHandle* handle = ref.Get()) handle->SetOwner(this);
}

CObjectManager* CFoundry::NewObjectManager() { return HeapNew<CObjectManager>(); }

// A manager set before Init is kept by Init, which makes one only when there is none. The equality
// test comes first because the old manager is destroyed before the new one is stored; without it,
// setting the same manager again would leave a dead pointer.
void CFoundry::SetObjectManager(CObjectManager* manager) {
  if (manager == objectManager_) return;
  DestroyObjectManager();
  objectManager_ = manager;
}

void CFoundry::DestroyObjectManager() { HeapDelete(objectManager_); }

// Finds the foundry whose manager this one was given to read into: the manager is already attached
// to a document, and that document is not this foundry's own. The answer is null when there is no
// manager, no attached document or no owner, and also when the manager's foundry is this one.
CFoundry* CFoundry::HostOfSharedManager() const {
  CObjectHandle* attached = objectManager_ ? objectManager_->Document() : nullptr;
  if (!attached || !owner_ || attached == owner_->Handle()) return nullptr;
  auto* host = dynamic_cast<CFoundry*>(objectManager_->Foundry());
  return host != this ? host : nullptr;
}

// The manager is freed only when the last use goes. The pointer is passed by value, so HeapDelete
// clears just the local copy and the caller has to give its own member a new value, as Init does
// right after the call.
void CFoundry::DropVersionManagerUse(CVersionManager* manager) {
  if (!manager || manager->ReleaseUse() != 0) return;
  manager->Release();
  HeapDelete(manager);
}

// The font table and the piece pool are made before owner_ is set, so running out of memory there
// leaves the document untouched. Later failures return with the foundry already attached to its
// document, and Release cleans up what exists by then.
FoundryInitStatus CFoundry::Init(CDocument* owner, CObjectStream* stream) {
  fontTable_ = HeapNew<CFontTable>();
  if (!fontTable_) return FoundryInitStatus::kOutOfMemory;
  bool takesData = owner && owner->TakesDataFromOwner();
  // A missing owner gives false here, so such a foundry gets a pool and a history of its own.
  if (!takesData) {
    piecePool_ = HeapNew<CPiecePool>();
    if (!piecePool_) return FoundryInitStatus::kOutOfMemory;
  }
  owner_ = owner;
  if (owner_) owner_->SetFoundry(this);
  bool readOk = true;
  if (takesData) {
    // A division that takes its data from its owner shares the history of
    // its parent division, without counting a use of it.
    CDocument* parent = owner->GetParentDocument();
    CFoundry* parentFoundry = parent ? parent->GetFoundry() : nullptr;
    // This pointer is borrowed: ownsVersionManager_ is not set on this path, and Release merely
    // clears the member.
    versionManager_ = parentFoundry ? parentFoundry->versionManager_ : nullptr;
  } else {
    versionManager_ = HeapNew<CVersionManager>();
    if (!versionManager_) return FoundryInitStatus::kOutOfMemory;
    // Ownership is noted and a use counted before IsComplete is asked, so that a half-built
    // manager is still freed by Release when Init gives up on the next line.
    ownsVersionManager_ = true;
    versionManager_->AddUse();
    if (!versionManager_->IsComplete()) return FoundryInitStatus::kOutOfMemory;
    // The history block stands before the rest of the part in the stream. It has to be read even
    // when the manager is replaced just below, or ReadPart would start at the wrong place.
    if (stream) readOk = versionManager_->ReadHistoryBlock(*stream);
    // A damaged file may name a document that keeps its own data from inside
    // another document's part: it is read into that document's manager and
    // lives by that document's history (or none, as that document), which
    // outlasts the manager's handles. Its own stored history is read past.
    if (CFoundry* host = stream ? HostOfSharedManager() : nullptr) {
      DropVersionManagerUse(versionManager_);
      ownsVersionManager_ = false;
      versionManager_ = host->versionManager_;
      sharesManager_ = true;
    }
  }
  // This comes after the host test above, which depends on a manager handed in beforehand; one
  // made here has no document attached yet.
  if (!objectManager_) {
    objectManager_ = NewObjectManager();
    if (!objectManager_) return FoundryInitStatus::kOutOfMemory;
  }
  if (stream) {
    // A damaged history leaves the body at an unknown place: the rest of
    // the part is not read.
    readOk = readOk && ReadPart(*stream);
  } else {
    // The chain ends are created before AttachOwnedObjects, because Bind passes over empty
    // references and they would stay without an owner. CreateStructure binds what it makes by
    // itself, and the content registry starts once all of that is in place.
    for (CPinnedObjRef& end : layoutChain_) CWeakObjectRef::CreateInto(end);
    if (owner_ && !takesData) owner_->SetOwnerFoundry(this);
    if (owner_) objectManager_->AttachDocument(owner_->SelfRef());
    clickHereCounter_ = 0;
    if (owner_) owner_->SetHolderOwner(this);
    AttachOwnedObjects();
    CreateStructure();
    contentRegistry_.Init(this);
  }
  // Stored and new documents both begin by listing marked and unmarked objects. InitFromTemplate
  // puts the template's own filter over this value afterwards.
  listingFilter_ = kListMarked | kListUnmarked;
  return readOk ? FoundryInitStatus::kOk : FoundryInitStatus::kReadFailed;
}

namespace {

// Formats from which the part carries the piece pool and the drop-cap
// holder, and the header and footer holders.
constexpr uint16_t kFirstFormatWithPool = 11;
// A part of format 12, for example, stores the pool and the drop-cap holder but no header and
// footer holders, so ReadPart creates those two empty.
constexpr uint16_t kFirstFormatWithHeaderHolders = 15;
// Early writers of format 11 stored one more reference after the drop-cap
// holder; it is read past.
constexpr uint16_t kEarlyWriterVersion = 0x0701;
// The first revision that no longer has the extra reference: with format 11 and the early writer
// version, revision 230 still has one to read past and revision 231 does not.
constexpr uint16_t kFirstRevisionWithoutExtra = 231;

// The holder made at construction goes; the stored one takes its place.
bool ReadHolder(CObjectStream& stream, CPinnedObjRef& ref) {
  // ReadPart calls this with the running result on the right of &&, so the read takes place even
  // after an earlier failure. With the operands swapped, one bad reference would leave all later
  // fields unread and the stream out of step.
  ref.Release();
  return stream.ReadRef(ref);
}

}  // namespace

// Init has already read the history block when this runs. A false result may leave some holders
// filled and others empty. The name index goes first, since it keeps plain handles of holds from
// the list that is about to be replaced.
bool CFoundry::ReadPart(CObjectStream& stream) {
  nameIndex_ = CNameIndex{};
  const bool takesData = OwnerTakesData();
  const uint16_t format = stream.FormatVersion();
  // A manager shared with another document stays that document's, and so
  // do the handles listed in it or elsewhere (the document's own and its
  // node's among them).
  if (owner_ && !sharesManager_) objectManager_->AttachDocument(owner_->SelfRef());
  // The manager's state comes before the holders. The version owner is set after ReadState so that
  // the handles it has just listed are included.
  CRefSource source = stream.RefSource();
  bool ok = objectManager_->ReadState(source);
  if (!takesData && !sharesManager_) objectManager_->SetVersionOwnerAll(versionManager_);
  if (owner_ && !takesData && !sharesManager_) owner_->SetOwnerFoundry(this);

  ok = ReadHolder(stream, markerListHolder_) && ok;
  ok = ReadHolder(stream, endnoteManager_.HolderRef()) && ok;
  ok = ReadHolder(stream, dependencyRecords_) && stream.SkipExtensionBlocks() && ok;
  ok = ReadHolder(stream, bulletSchemes_.Holder()) && stream.SkipExtensionBlocks() && ok;
  ok = ReadHolder(stream, sectionManager_.HolderRef()) && ok;
  ok = ReadHolder(stream, rootLayout_) && ok;
  ok = ReadHolder(stream, textStyleList_) && ok;
  // The stored order is not the order of the array: two default holders come before the style
  // lists and seven after them. Write repeats these same lists of indexes, so a change to one
  // needs the same change in the other.
  for (int which : {kDefaultParagraphStyle, kDefaultClickHereStyle})
    ok = ReadHolder(stream, defaultHolders_[which]) && ok;
  for (int which : {kPageStyles, kFrameKindStyles, kTableStyles, kCellStyles})
    ok = ReadHolder(stream, styleLists_[which]) && ok;
  for (int which : {kDefaultFrameStyle, kDefaultPageStyle, kDefaultTableStyle, kDefaultCellStyle, kDefaultColumnStyle,
                    kDefaultLeftColumnStyle, kDefaultRightColumnStyle})
    ok = ReadHolder(stream, defaultHolders_[which]) && ok;
  for (CPinnedObjRef* ref :
       {&bookmarks_, &uniqueNames_, &dirtBags_, &outlineSequences_, &layoutChain_[0], &layoutChain_[1], &holdList_})
    ok = ReadHolder(stream, *ref) && ok;
  ok = stream.ReadU32(clickHereCounter_) && ok;
  // The reserved reference is read past whatever it names, and the member is left empty. Write
  // stores an empty one in this place to keep the layout.
  bool named = false;
  ok = stream.SkipRef(named) && ok;
  reserved_.Release();
  ok = contentRegistry_.Read(this, stream) && ok;
  ok = fontTable_->Read(stream) && ok;
  // A division that takes its data from its owner has no pool and reads none. Write leaves the
  // pool out in the same case, so the drop-cap holder follows directly.
  if (piecePool_) {
    piecePool_->Attach(this);
    if (format >= kFirstFormatWithPool) ok = piecePool_->Read(stream, this) && ok;
  }
  // Older parts have no drop-cap holder, so an empty one is created and bound here, just as
  // CreateStructure does for a new document.
  if (format < kFirstFormatWithPool) {
    CObjectRef::CreateInto(defaultHolders_[kDefaultDropCapStyle]);
    Bind(defaultHolders_[kDefaultDropCapStyle]);
  } else {
    ok = ReadHolder(stream, defaultHolders_[kDefaultDropCapStyle]) && ok;
    if (stream.WriterVersion() == kEarlyWriterVersion && format == kFirstFormatWithPool &&
        stream.HeaderRevision() < kFirstRevisionWithoutExtra)
      ok = stream.SkipRef(named) && ok;
  }
  if (format < kFirstFormatWithHeaderHolders) {
    for (int which : {kDefaultHeaderStyle, kDefaultFooterStyle}) {
      CObjectRef::CreateInto(defaultHolders_[which]);
      Bind(defaultHolders_[which]);
    }
  } else {
    for (int which : {kDefaultHeaderStyle, kDefaultFooterStyle}) ok = ReadHolder(stream, defaultHolders_[which]) && ok;
  }
  // This waits until every reference has been read, because a repeat can only be seen once both
  // places are filled.
  ForgetRepeatedHolders();
  // The skip stands first so that the closing blocks are passed over even when ok is already
  // false.
  return stream.SkipExtensionBlocks() && ok && !stream.ReadFailed();
}

// The foundry's own references are checked before the registry's, in the order of
// ForEachHeldReference, and the first place keeps the object. If a file names one object as both
// bookmarks_ and dirtBags_, bookmarks_ is visited first and keeps it, while dirtBags_ is cleared
// without counting the object down.
void CFoundry::ForgetRepeatedHolders() {
  // A damaged file may name one object in two places; the stored count has
  // it once, so the later place forgets it (and gets a new holder once the
  // objects are loaded). An object another foundry owns (a division naming
  // its parent's) is that foundry's to count: it is forgotten here too.
  std::vector<CObjectHandle*> seen;
  auto check = [&](CPinnedObjRef& ref) {
    if (!ref.Get()) return;
    CObjectOwner* owner = ref.Get()->Owner();
    // An object without an owner passes the first test and can only be refused as a repeat.
    if ((owner && owner != this) || std::find(seen.begin(), seen.end(), ref.Get()) != seen.end()) {
      ref.Forget();
      return;
    }
    seen.push_back(ref.Get());
  };
  ForEachHeldReference(check);
  for (int index = 0; index < CContentRegistry::kReferenceCount; ++index)
    check(contentRegistry_.MutableReference(index));
}

// A missing manager or table is written as an empty one of the same shape, so the reader finds
// each field where it expects it. The stream's format decides which of the later fields go out, by
// the same constants ReadPart uses.
uint16_t CFoundry::Write(CObjectStream& stream) {
  const uint16_t format = stream.FormatVersion();
  // A division that takes its data from its owner stores no history block, and Init reads none for
  // it.
  if (!OwnerTakesData()) {
    if (versionManager_) {
      if (uint16_t status = versionManager_->WriteHistoryBlock(stream)) return status;
    } else {
      // An empty history: counter, no versions, end.
      stream.WriteU32(0);
      stream.WriteU16(0);
      stream.WriteEndOfBlocks();
    }
  }
  if (objectManager_) {
    CRefSink sink = stream.RefSink();
    objectManager_->WriteState(sink);
  } else {
    // The form of an empty manager state: a null id, no reference and the end of blocks.
    stream.WriteObjectId(CObjectId{});
    stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
    stream.WriteEndOfBlocks();
  }
  stream.WriteRef(markerListHolder_);
  stream.WriteRef(endnoteManager_.HolderRef());
  stream.WriteRef(dependencyRecords_);
  stream.WriteEndOfBlocks();
  stream.WriteRef(bulletSchemes_.Holder());
  stream.WriteEndOfBlocks();
  stream.WriteRef(sectionManager_.HolderRef());
  stream.WriteRef(rootLayout_);
  stream.WriteRef(textStyleList_);
  for (int which : {kDefaultParagraphStyle, kDefaultClickHereStyle}) stream.WriteRef(defaultHolders_[which]);
  for (int which : {kPageStyles, kFrameKindStyles, kTableStyles, kCellStyles}) stream.WriteRef(styleLists_[which]);
  for (int which : {kDefaultFrameStyle, kDefaultPageStyle, kDefaultTableStyle, kDefaultCellStyle, kDefaultColumnStyle,
                    kDefaultLeftColumnStyle, kDefaultRightColumnStyle})
    stream.WriteRef(defaultHolders_[which]);
  for (const CPinnedObjRef* ref :
       {&bookmarks_, &uniqueNames_, &dirtBags_, &outlineSequences_, &layoutChain_[0], &layoutChain_[1], &holdList_})
    stream.WriteRef(*ref);
  stream.WriteU32(clickHereCounter_);
  // The reserved reference is always stored empty.
  stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  contentRegistry_.Write(stream);
  if (fontTable_) {
    fontTable_->Write(stream);
  } else {
    // An empty temporary table keeps the font section well formed when there is no table to store.
    CFontTable().Write(stream);
  }
  if (format >= kFirstFormatWithPool) {
    // The pool is left out when this foundry has none, but the drop-cap holder follows either way.
    if (piecePool_) piecePool_->Write(stream);
    stream.WriteRef(defaultHolders_[kDefaultDropCapStyle]);
  }
  if (format >= kFirstFormatWithHeaderHolders) {
    for (int which : {kDefaultHeaderStyle, kDefaultFooterStyle}) stream.WriteRef(defaultHolders_[which]);
  }
  stream.WriteEndOfBlocks();
  return kStreamOk;
}

// Runs once the objects of the part are loaded. Each reference that is empty or names an object of
// the wrong class gets a fresh holder of the class given here, bound to this foundry, which also
// fills the places ForgetRepeatedHolders cleared. The layout chain is taken up only after both of
// its ends are sure to exist.
void CFoundry::FinishReading(bool onDemand) {
  for (CPinnedObjRef* ref : {&markerListHolder_, &dependencyRecords_, &textStyleList_, &bookmarks_, &uniqueNames_,
                             &dirtBags_, &outlineSequences_})
    EnsurePinnedOf<CRefHolder>(*ref, this);
  for (CPinnedObjRef* ref : {&holdList_, &bulletSchemes_.Holder()}) EnsurePinnedOf<CListHolder>(*ref, this);
  // The note and section managers chain their lists from a 'HHld'.
  for (CPinnedObjRef* ref : {&endnoteManager_.HolderRef(), &sectionManager_.HolderRef()})
    EnsurePinnedOf<CRefHolder>(*ref, this);
  EnsurePinnedOf<CRootLayout>(rootLayout_, this);
  for (CPinnedObjRef& list : styleLists_) EnsurePinnedOf<CRootLayout>(list, this);
  for (CPinnedObjRef& holder : defaultHolders_) EnsurePinnedOf<CObjectRef>(holder, this);
  for (CPinnedObjRef& end : layoutChain_) EnsurePinnedOf<CWeakObjectRef>(end, this);
  TakeUpReadLayoutChain();
  contentRegistry_.FinishReading(this);
  RepairMarkerListsAfterRead();
  // A walk over a story stops at a paragraph whose record could not be
  // read, and a host reading to the story's end would never get there.
  if (objectManager_ && !onDemand) {
    // The stories are gathered before any is changed, so the walk over the loaded handles is
    // finished by the time paragraphs are relinked.
    std::vector<CStory*> stories;
    for (CObjectHandle* at = objectManager_->FirstLoaded(); at; at = objectManager_->NextLoaded(at)) {
      if (auto* story = dynamic_cast<CStory*>(at->Current())) stories.push_back(story);
    }
    for (CStory* story : stories) story->LinkAroundUnreadParagraphs();
  }
}

// Ties each class id to the function that makes its object from a stored record, so it has to run
// before such records are loaded. Layout pieces, markers and tables are bound as groups by the
// helpers called along the way; a new stored class needs a line here or in one of those.
void CFoundry::BindReadingCreators() {
  BindReadingCreator(CRootLayoutBase::kClassId, &CRootLayoutBase::Read);
  BindReadingCreator(CRootLayout::kClassId, &CRootLayout::Read);
  BindReadingCreator(CPageLayout::kClassId, &CPageLayout::Read);
  BindReadingCreator(CHeaderLayout::kClassId, &CHeaderLayout::Read);
  BindReadingCreator(CFooterLayout::kClassId, &CFooterLayout::Read);
  BindReadingCreator(CFootnoteOptions::kClassId, &CFootnoteOptions::Read);
  BindReadingCreator(CExternalGraphic::kClassId, &CExternalGraphic::Read);
  BindReadingCreator(COleObject::kClassId, &COleObject::Read);
  BindReadingCreator(CRootContent::kClassId, &CRootContent::Read);
  BindReadingCreator(CLongValue::kClassId, &CLongValue::Read);
  BindReadingCreator(CParagraphStyle::kClassId, &CParagraphStyle::CreateFromStream);
  BindReadingCreator(CCharacterStyle::kClassId, &CCharacterStyle::CreateFromStream);
  BindReadingCreator(CSilverBullet::kClassId, &CSilverBullet::Read);
  BindReadingCreator(CTabRack::kClassId, &CTabRack::CreateFromStream);
  BindReadingCreator(CAlignmentPiece::kClassId, &CAlignmentPiece::CreateFromStream);
  BindReadingCreator(CIndentPiece::kClassId, &CIndentPiece::CreateFromStream);
  BindReadingCreator(CParaBorderPiece::kClassId, &CParaBorderPiece::CreateFromStream);
  BindReadingCreator(CSpacingPiece::kClassId, &CSpacingPiece::CreateFromStream);
  BindReadingCreator(CBreaksPiece::kClassId, &CBreaksPiece::CreateFromStream);
  BindReadingCreator(CNumberingPiece::kClassId, &CNumberingPiece::CreateFromStream);
  BindReadingCreator(CCharacterBorderPiece::kClassId, &CCharacterBorderPiece::CreateFromStream);
  BindReadingCreator(CAmikakePiece::kClassId, &CAmikakePiece::CreateFromStream);
  BindReadingCreator(CTabRackPiece::kClassId, &CTabRackPiece::CreateFromStream);
  BindLayoutPieceCreators();
  BindReadingCreator(COutlineSeq::kClassId, &COutlineSeq::Read);
  BindReadingCreator(COutlineSeqItem::kClassId, &COutlineSeqItem::Read);
  BindReadingCreator(CNumberingHint::kClassId, &CNumberingHint::Read);
  BindReadingCreator(CParaHint::kClassId, &CParaHint::Read);
  BindReadingCreator(CLayoutHint::kClassId, &CLayoutHint::Read);
  BindReadingCreator(CSection::kClassId, &CSection::Read);
  BindReadingCreator(CIndexSection::kClassId, &CIndexSection::Read);
  BindReadingCreator(CFootnote::kClassId, &CFootnote::Read);
  BindReadingCreator(CTwoValueRecord::kClassId, &CTwoValueRecord::Read);
  // The contents and paragraphs the registry's chain reaches.
  BindReadingCreator(CStory::kClassId, &CStory::Read);
  BindReadingCreator(CParagraph::kClassId, &CParagraph::Read);
  BindMarkerReadingCreators();
  BindTableReadingCreators();
}

// Asks all contents first and then all layouts. Id 0 stands for no editor and is answered at once,
// since otherwise layouts without an editor would match it. A chain that loops is given up after
// 4,194,304 steps.
bool CFoundry::IsEditorIdUsed(uint8_t id) const {
  if (id == 0) return false;
  CObjRef content = NextContentObject(CObjRef());
  for (size_t steps = 0; !content.IsEmpty() && steps < kMaxChainSteps; ++steps) {
    if (CContent* at = CContent::Of(content.Handle()); at && at->UsesEditorId(id)) return true;
    content = NextContentObject(content);
  }
  CObjRef layout = NextLayout(CObjRef());
  for (size_t steps = 0; !layout.IsEmpty() && steps < kMaxChainSteps; ++steps) {
    if (CBaseLayout* at = CBaseLayout::Of(layout.Handle()); at && at->EditorId() == id) return true;
    layout = NextLayout(layout);
  }
  return false;
}

// With all set, everything unused goes in one call and the answer is 1. Otherwise the call stops
// with 0 as soon as one step has purged something, and 1 means nothing was left, so a caller
// working in steps repeats it until it gets 1. Text styles marked as deleted are purged only with
// all.
uint16_t CFoundry::PurgeUnused(bool all) {
  if (all) PurgeDeletedTextStyles();
  if (auto* root = rootLayout_.Get() ? dynamic_cast<CRootLayout*>(rootLayout_.Get()->GetObject()) : nullptr) {
    CObjectHandle* at = root->Children().FirstHandle();
    for (size_t steps = 0; at && steps < (size_t{1} << 24); ++steps) {
      // The next child is fetched first because removing this one takes it out of the chain.
      CObjectHandle* next = NextElement(at);
      // A count of one means that only the tree still holds this layout, so taking it out of its
      // parent gives up the last reference. A layout held from elsewhere has a higher count and
      // stays.
      if (at->RefCount() == 1) {
        if (CTreeObject* child = CTreeObject::Of(at)) {
          CTreeObject::RemoveFromParent(child, LinkNotice::kNotify);
          if (!all) return 0;
        }
      }
      at = next;
    }
  }
  if (contentRegistry_.PurgeUnused(all) == 0 && !all) return 0;
  if (piecePool_) {
    // Purge answers nonzero when it found nothing to do, the same sense as this method's own
    // result.
    bool nothing = piecePool_->Purge(all ? CPiecePool::PurgeScope::kAll : CPiecePool::PurgeScope::kStep) != 0;
    if (!nothing && !all) return 0;
  }
  return 1;
}

// Expects the marks to have been set by an earlier pass. Text styles are judged by kMarked and
// layout styles by kChangedMark, so both kinds of mark must be up to date before this runs.
void CFoundry::SweepStyles() {
  // Every text style the marking pass did not reach is deleted.
  for (CObjRef at = NextTextStyle(CObjRef()); !at.IsEmpty(); at = NextTextStyle(at)) {
    // The loop steps on from this same style after the call, so the style has to keep its place in
    // the list until then.
    CTextStyle* style = CTextStyle::Of(at.Handle());
    if (style && !style->HasFlag(CTextStyle::kMarked)) MarkTextStyle(at);
  }
  // Every layout style without the changed mark goes unless a layout is
  // based on it; the next sibling is fetched first.
  for (int list : {kPageStyles, kFrameKindStyles, kTableStyles, kCellStyles}) {
    // A list that is empty or holds an object of another class gives a null root, and the loop
    // below then has nothing to walk.
    auto* root = styleLists_[static_cast<size_t>(list)].Get()
                     ? dynamic_cast<CRootLayout*>(styleLists_[static_cast<size_t>(list)].Get()->GetObject())
                     : nullptr;
    CObjectHandle* at = root ? root->Children().FirstHandle() : nullptr;
    for (size_t steps = 0; at && steps < (size_t{1} << 24); ++steps) {
      CObjectHandle* next = NextElement(at);
      CBaseLayout* style = CBaseLayout::Of(at);
      if (style && !style->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark)) {
        LayoutStyleKind kind = list == kPageStyles    ? LayoutStyleKind::kPage
                               : list == kTableStyles ? LayoutStyleKind::kTable
                               : list == kCellStyles  ? LayoutStyleKind::kCell
                                                      : LayoutStyleKind::kFrame;
        // This one list holds four kinds of style, so the type name decides: a style named
        // "Header" is discarded as kHeader, and one with a name not tested here as kFrame.
        if (list == kFrameKindStyles) {
          std::string_view type = style->TypeName();
          kind = type == "DropCap"  ? LayoutStyleKind::kDropCap
                 : type == "Header" ? LayoutStyleKind::kHeader
                 : type == "Footer" ? LayoutStyleKind::kFooter
                                    : LayoutStyleKind::kFrame;
        }
        DiscardLayoutStyleIfUnused(kind, CObjRef(at));
      }
      at = next;
    }
  }
}

// The target must not have been initialised before, because Init assigns its heap members without
// freeing earlier ones. Copying onto itself succeeds and changes nothing. When Init fails its
// status is passed on and nothing is copied.
FoundryInitStatus CFoundry::InitFromTemplate(CFoundry& target, CDocument* owner) {
  if (&target == this) return FoundryInitStatus::kOk;
  FoundryInitStatus status = target.Init(owner);
  if (status != FoundryInitStatus::kOk) return status;
  // The filter and the counter are copied after Init, which sets both to their starting values.
  target.listingFilter_ = listingFilter_;
  target.clickHereCounter_ = clickHereCounter_;
  target.CopyBulletSchemesFrom(*this, true);
  target.CopyAllStylesFrom(*this, true);
  target.CopyDirtBagsFrom(*this);
  target.CopyOutlineSeqsFrom(*this, true);
  return FoundryInitStatus::kOk;
}

// Gives an owner to the holders that exist before CreateStructure runs. The root layout, the style
// lists and the default holders are missing here because CreateStructure binds each one as it
// makes it.
void CFoundry::AttachOwnedObjects() {
  Bind(markerListHolder_);
  Bind(sectionManager_.HolderRef());
  Bind(bookmarks_);
  Bind(uniqueNames_);
  Bind(dirtBags_);
  Bind(dependencyRecords_);
  Bind(holdList_);
  Bind(textStyleList_);
  Bind(endnoteManager_.HolderRef());
  Bind(bulletSchemes_.Holder());
  Bind(outlineSequences_);
  for (const CPinnedObjRef& end : layoutChain_) Bind(end);
  if (piecePool_) piecePool_->Attach(this);
}

// Used for a new document only. For a stored one these references come from the stream, and
// FinishReading makes the ones that are missing.
void CFoundry::CreateStructure() {
  CRootLayout::CreateInto(rootLayout_);
  Bind(rootLayout_);
  reserved_.Release();
  for (CPinnedObjRef& list : styleLists_) {
    CRootLayout::CreateInto(list);
    Bind(list);
  }
  for (CPinnedObjRef& holder : defaultHolders_) {
    CObjectRef::CreateInto(holder);
    Bind(holder);
  }
}

// Empties the holders but for the most part leaves the holders themselves in place. Release and
// Unload both call it first and then deal with the references in their own way: Release counts
// them down, Unload unpins and forgets them.
void CFoundry::Clear(CDocument* other, Finality final, Unloading unloading) {
  nameIndex_ = CNameIndex{};
  (void)other;
  // Change reports are switched off while the lists come apart, so the removals are not reported
  // as edits. The flag is put back at the end only if it was set before.
  bool reported = owner_ && owner_->HasFlag(CDocument::kFlagReportChanges);
  if (owner_) owner_->SetFlags(owner_->GetFlags() & ~CDocument::kFlagReportChanges);

  ClearLists();
  ReleaseDdeMarkerLinks();
  if (auto* root = rootLayout_.Get() ? dynamic_cast<CRootLayout*>(rootLayout_.Get()->GetObject()) : nullptr)
    root->DetachChildren();
  // The styles come out of their lists.
  for (const CPinnedObjRef& list : styleLists_) {
    if (auto* styles = list.Get() ? dynamic_cast<CRootLayout*>(list.Get()->GetObject()) : nullptr)
      styles->DetachChildren();
  }
  endnoteManager_.ReleaseItems();
  bulletSchemes_.ClearSilverBulletList();
  sectionManager_.ReleaseItems();
  ReleaseItemsOf(bookmarks_);
  ReleaseItemsOf(uniqueNames_);
  contentRegistry_.Clear(final == Finality::kFinal, unloading == Unloading::kYes);
  documentList_.ReleaseFirst();
  ReleaseItemsOf(dirtBags_);
  ReleaseItemsOf(markerListHolder_);
  // While unloading, this reference is kept so that Unload can unpin and forget it with the
  // others.
  if (unloading == Unloading::kNo) plainMarkerList_.Release();
  ReleaseItemsOf(outlineSequences_);
  for (int which : {kDefaultClickHereStyle, kDefaultParagraphStyle}) ReleaseItemsOf(defaultHolders_[which]);
  ReleaseItemsOf(textStyleList_);
  if (piecePool_) piecePool_->ReleaseLists();
  // The roots and default holders are released only in a final clear that is not an unload. Unload
  // still needs them in place, as it gives them up through UnpinAndForget.
  if (final == Finality::kFinal && unloading == Unloading::kNo) {
    rootLayout_.Release();
    for (CPinnedObjRef& list : styleLists_) list.Release();
    for (CPinnedObjRef& holder : defaultHolders_) holder.Release();
  }

  if (owner_ && reported) owner_->SetFlags(owner_->GetFlags() | CDocument::kFlagReportChanges);
}

// Gives up the objects of the document while the foundry itself lives on: released_ stays unset,
// and a later Release still runs. It then finds the references empty and counts nothing down
// twice.
void CFoundry::Unload(CDocument* document) {
  nameIndex_ = CNameIndex{};
  DetachApiContexts();
  Clear(document, Finality::kFinal, Unloading::kYes);
  // The layout chain is forgotten before its two end references are given up; Release and
  // ForgetAll keep the same order.
  ForgetLayoutChain();
  UnpinAndForget(reserved_);
  UnpinAndForget(outlineSequences_);
  UnpinAndForget(dirtBags_);
  UnpinAndForget(uniqueNames_);
  UnpinAndForget(bookmarks_);
  // The index is compared before it is lowered, so the body sees the last holder first and index 0
  // last.
  for (int which = kDefaultHolderCount; which-- > 0;) UnpinAndForget(defaultHolders_[which]);
  for (CPinnedObjRef& list : styleLists_) UnpinAndForget(list);
  UnpinAndForget(textStyleList_);
  UnpinAndForget(rootLayout_);
  UnpinAndForget(sectionManager_.HolderRef());
  UnpinAndForget(bulletSchemes_.Holder());
  UnpinAndForget(dependencyRecords_);
  UnpinAndForget(endnoteManager_.HolderRef());
  contentRegistry_.UnpinAll();
  UnpinAndForget(markerListHolder_);
  UnpinAndForget(plainMarkerList_);
  for (CPinnedObjRef& end : layoutChain_) UnpinAndForget(end);
  UnpinAndForget(holdList_);
  // The pool only unpins its references here. The pool object stays until Release deletes it.
  if (piecePool_) piecePool_->UnpinAll();
}

// The one list of single references that Release, ForgetAll, CountReferences and
// ForgetRepeatedHolders share. A new pinned member has to be added here, or it is neither released
// nor counted. Unload has its own list, which needs the member as well. The registry, the document
// list and the pool keep further references that the callers handle themselves.
template <typename Visit>
void CFoundry::ForEachHeldReference(Visit&& visit) {
  visit(holdList_);
  visit(markerListHolder_);
  visit(plainMarkerList_);
  visit(endnoteManager_.HolderRef());
  visit(dependencyRecords_);
  visit(bulletSchemes_.Holder());
  visit(sectionManager_.HolderRef());
  visit(rootLayout_);
  visit(textStyleList_);
  for (CPinnedObjRef& list : styleLists_) visit(list);
  for (CPinnedObjRef& holder : defaultHolders_) visit(holder);
  visit(bookmarks_);
  visit(uniqueNames_);
  visit(dirtBags_);
  visit(outlineSequences_);
  for (CPinnedObjRef& end : layoutChain_) visit(end);
  visit(reserved_);
}

// Clears the references without counting any object down, which sets it apart from Release. The
// pool is emptied but not deleted.
void CFoundry::ForgetAll() {
  ForgetLayoutChain();
  ForEachHeldReference([](CPinnedObjRef& ref) { ref.Forget(); });
  contentRegistry_.ForgetAll();
  documentList_.Forget();
  if (piecePool_) piecePool_->Clear();
}

void CFoundry::Release(CDocument* other) {
  if (released_) return;
  // Set before any work, so that a call coming back here while objects are released, or the
  // destructor afterwards, returns at once.
  released_ = true;
  DetachApiContexts();
  Clear(other, Finality::kFinal, Unloading::kNo);
  ForgetLayoutChain();
  // Three tests keep a history that belongs to someone else alone: there must be a manager, the
  // data must be this foundry's own, and the manager must have been made here. A manager taken
  // from a host foundry fails the last one.
  if (versionManager_ && !OwnerTakesData() && ownsVersionManager_) {
    versionManager_->SetDiscarding();
    // The application's foundries own their history as well: it is freed
    // with its last use, owner or not.
    if (versionManager_->ReleaseUse() == 0) {
      versionManager_->Release();
      HeapDelete(versionManager_);
    }
  }
  // A borrowed manager is dropped here as well, without touching its use count.
  versionManager_ = nullptr;
  // The pool can go at this point because Clear has already released its lists.
  HeapDelete(piecePool_);
  ForEachHeldReference([](CPinnedObjRef& ref) { ref.Release(); });
  documentList_.ReleaseFirst();
  contentRegistry_.Release();
  ClearLists();
  // A foundry with an owner leaves the object manager standing; one without an owner destroys it
  // here, after the references into it are gone.
  if (!owner_) DestroyObjectManager();
  if (fontTable_) fontTable_->Destroy();
  HeapDelete(fontTable_);
  // The document is told only if it still points to this foundry, so one that has been given
  // another foundry keeps that one.
  if (owner_ && owner_->GetFoundry() == this) owner_->SetFoundry(nullptr);
}

// Recounts what this foundry holds, so it has to visit the same references that Release gives up,
// or the recount would differ from the real counts. The const_cast is there because the shared
// visitor hands out changeable references.
uint16_t CFoundry::CountReferences(CRecountWorkList& work) const {
  auto* self = const_cast<CFoundry*>(this);
  self->ForEachHeldReference([&](CPinnedObjRef& ref) { CountPinnedReference(ref, work); });
  contentRegistry_.CountReferences(work);
  documentList_.CountReferences(work);
  if (piecePool_) piecePool_->CountReferences(work);
  return 0;
}

// Lists are numbered from 1 and the array from 0, so list 1 is lists_[0]. Numbers below 1 or above
// kListCount give null.
const CFoundryList* CFoundry::GetList(int list) const {
  if (list < 1 || list > kListCount) return nullptr;
  return &lists_[static_cast<size_t>(list - 1)];
}

// Follows the numbering of GetList but also refuses an empty reference, so the callers need only
// one test for both.
CFoundryList* CFoundry::ListFor(int list, const CObjRef& ref) {
  if (list < 1 || list > kListCount || ref.IsEmpty()) return nullptr;
  return &lists_[static_cast<size_t>(list - 1)];
}

// An object already in the list is not added again and its existing entry is returned. New ones go
// to the front.
CFoundryListEntry* CFoundry::AddToList(int list, const CObjRef& ref) {
  CFoundryList* target = ListFor(list, ref);
  if (!target) return nullptr;
  if (CFoundryListEntry* found = target->Find(ref.Handle())) return found;
  return target->Prepend(ref.Handle());
}

// Unlike AddToList this does not look for the object first, so one object can get several entries.
CFoundryListEntry* CFoundry::AppendToList(int list, const CObjRef& ref) {
  CFoundryList* target = ListFor(list, ref);
  return target ? target->Append(ref.Handle()) : nullptr;
}

void CFoundry::RemoveFromList(int list, const CObjRef& ref) {
  CFoundryList* target = ListFor(list, ref);
  if (!target) return;
  // The layout list may hold an object more than once: a dying object must
  // leave no entry behind.
  while (CFoundryListEntry* entry = target->Find(ref.Handle())) delete entry;
}

// An empty reference asks for the first object. An object that is not in the list gives an empty
// answer, the same as the last one does, so a walk must not remove its current object before
// stepping on.
CObjRef CFoundry::NextInList(int list, const CObjRef& ref) const {
  const CFoundryList* target = GetList(list);
  if (!target) return CObjRef();
  if (ref.IsEmpty()) return CObjRef(target->First() ? target->First()->Object() : nullptr);
  CFoundryListEntry* entry = target->Find(ref.Handle());
  CFoundryListEntry* next = entry ? entry->Next() : nullptr;
  return CObjRef(next ? next->Object() : nullptr);
}

void CFoundry::ClearLists() {
  for (CFoundryList& list : lists_) list.Clear();
}

namespace {

// Elements of the hold list that are not holds give null, and the callers pass over them.
CHoldBase* HoldOf(CObjectHandle* at) { return dynamic_cast<CHoldBase*>(CLinkedObject::Of(at)); }

// An empty hold, an object of a class without names and a named object that has no name all give
// kNoAtom.
int32_t HeldNameAtom(const CHoldBase& hold) {
  auto* named = hold.Held() ? dynamic_cast<CNamedTreeObject*>(hold.Held()->GetObject()) : nullptr;
  return named ? named->NameAtom() : kNoAtom;
}

}  // namespace

// The index is trusted only if nothing it depends on has moved: the holder, the object that holder
// now stands for, the history, its selected version and its entry number. If the index was stamped
// at entry 7 and the history is at entry 8, the answer is false and the next lookup by name builds
// it again. Without a history the version numbers are not compared.
bool CFoundry::NameIndexCurrent() const {
  const CNameIndex& index = nameIndex_;
  CObjectHandle* holder = holdList_.Get();
  if (!index.valid || !holder || holder != index.holder) return false;
  CVersionHistory* history = const_cast<CFoundry*>(this)->GetVersionHistory();
  if (static_cast<const void*>(history) != index.history) return false;
  if (history && (history->State().selectedVersion != index.selectedVersion ||
                  history->State().currentEntryNumber != index.entryNumber))
    return false;
  return holder->GetObject() == index.holderObject;
}

// Records the state the index is right for. It may be called only when the map agrees with the
// hold list, because it also declares the index valid.
void CFoundry::KeepNameIndexStamp() const {
  CNameIndex& index = nameIndex_;
  CObjectHandle* holder = holdList_.Get();
  CVersionHistory* history = const_cast<CFoundry*>(this)->GetVersionHistory();
  index.valid = holder != nullptr;
  index.holder = holder;
  index.holderObject = holder ? holder->GetObject() : nullptr;
  index.history = history;
  index.selectedVersion = history ? history->State().selectedVersion : 0;
  index.entryNumber = history ? history->State().currentEntryNumber : 0;
}

// Groups the holds by the atom of the held name. Objects without a name are left out, so looking
// for one of them walks the list instead.
void CFoundry::BuildNameIndex() const {
  nameIndex_.holds.clear();
  nameIndex_.valid = false;
  auto* holder = holdList_.Get() ? dynamic_cast<CListHolder*>(holdList_.Get()->GetObject()) : nullptr;
  if (!holder) return;
  // Every held object loads here, so each name is an atom from now on.
  FindInRun(holder->List().FirstHandle(), NextElement, [&](CObjectHandle* at) {
    CHoldBase* hold = HoldOf(at);
    int32_t atom = hold ? HeldNameAtom(*hold) : kNoAtom;
    if (atom != kNoAtom) nameIndex_.holds[atom].push_back(at);
    // Answering false for each element makes the search run to the end of the list, which turns it
    // into a plain walk.
    return false;
  });
  // Lookups take the last hold of a run, so after the reversal that is the one standing first in
  // the list. Three holds A, B, C with the same name are gathered as A, B, C and kept as C, B, A,
  // and the lookup gives A, as a walk would.
  for (auto& [atom, run] : nameIndex_.holds) std::reverse(run.begin(), run.end());
  KeepNameIndexStamp();
}

void CFoundry::AddNamedObject(const CObjRef& ref) {
  if (ref.IsEmpty() || !holdList_.Get()) return;
  // Asked before the list is changed, since the change itself can move the history on and make a
  // good index look out of date.
  const bool indexed = NameIndexCurrent();
  CObjRef hold = CHold::Create(ref.Handle());
  hold.Handle()->SetOwner(this);
  CListHolder::AddItem(CObjRef(holdList_.Get()), CLinkedObject::Of(hold.Handle()));
  // The index stays invalid unless it was current before. In that case it is brought up to date
  // below and stamped again, which saves building it anew for each added object.
  nameIndex_.valid = false;
  if (!indexed) return;
  auto* named = dynamic_cast<CNamedTreeObject*>(ref.Handle()->GetObject());
  // The new hold goes to the back of its run and so becomes the answer for that name. An object
  // without a name needs no entry, and the stamp can still be renewed.
  if (named && named->HasName()) nameIndex_.holds[named->NameAtom()].push_back(hold.Handle());
  KeepNameIndexStamp();
}

// Looks for the hold by the handle it holds, not by name, so objects without a name can be removed
// too. Nothing happens when no hold has this object.
void CFoundry::RemoveNamedObject(const CObjRef& ref) {
  if (ref.IsEmpty() || !holdList_.Get()) return;
  auto* holder = dynamic_cast<CListHolder*>(holdList_.Get()->GetObject());
  if (!holder) return;
  const bool indexed = NameIndexCurrent();
  CObjectHandle* found = FindInRun(holder->List().FirstHandle(), NextElement, [&](CObjectHandle* at) {
    CHoldBase* hold = HoldOf(at);
    return hold && hold->Held() == ref.Handle();
  });
  if (!found) return;
  holder->List().Remove(CLinkedObject::Of(found));
  nameIndex_.valid = false;
  if (!indexed) return;
  auto* named = dynamic_cast<CNamedTreeObject*>(ref.Handle()->GetObject());
  auto run = named ? nameIndex_.holds.find(named->NameAtom()) : nameIndex_.holds.end();
  // When the hold is not where the name says, the method returns with the index still invalid, and
  // the next lookup by name builds it afresh.
  if (run == nameIndex_.holds.end()) return;
  // The removed hold is used here only as a value to compare; it is not followed after it has left
  // the list.
  auto at = std::find(run->second.begin(), run->second.end(), found);
  if (at == run->second.end()) return;
  run->second.erase(at);
  if (run->second.empty()) nameIndex_.holds.erase(run);
  KeepNameIndexStamp();
}

void CFoundry::AddNamedObject(CNamedTreeObject& object) { AddNamedObject(object.SelfRef()); }

void CFoundry::RemoveNamedObject(CNamedTreeObject& object) { RemoveNamedObject(object.SelfRef()); }

// The old name is not passed in, so the entry cannot be moved to another run; the whole index is
// dropped and built again by the next lookup.
void CFoundry::NamedObjectRenamed(CNamedTreeObject&) { nameIndex_.valid = false; }

// A name is looked up in the index first, and the list is walked only if the index proves wrong. A
// null name goes straight to the walk.
CObjRef CFoundry::FindHeldObjectByName(const char* name) const {
  auto* holder = holdList_.Get() ? dynamic_cast<CListHolder*>(holdList_.Get()->GetObject()) : nullptr;
  if (!holder) return CObjRef();
  // The lookup adds no atom.
  if (name) {
    if (!NameIndexCurrent()) BuildNameIndex();
    if (nameIndex_.valid) {
      // Every held object is loaded, so a text that is no atom names none.
      int32_t atom = FindAtom(name);
      auto run = atom == kNoAtom ? nameIndex_.holds.end() : nameIndex_.holds.find(atom);
      if (run == nameIndex_.holds.end() || run->second.empty()) return CObjRef();
      CHoldBase* hold = HoldOf(run->second.back());
      if (hold && HeldNameAtom(*hold) == atom) return CObjRef(hold->Held());
      // Renamed behind the list's back: walk instead.
      nameIndex_.valid = false;
    }
  }
  // No name finds the first unnamed object.
  CAtomMatch match(name);
  CObjectHandle* found = FindInRun(holder->List().FirstHandle(), NextElement, [&](CObjectHandle* at) {
    CHoldBase* hold = HoldOf(at);
    // A hold with nothing in it has to be passed over here, or it would look like an unnamed
    // object when no name is given.
    if (!hold || !hold->Held()) return false;
    int32_t held = HeldNameAtom(*hold);
    return name ? match.Is(held) : held == kNoAtom;
  });
  CHoldBase* hold = found ? HoldOf(found) : nullptr;
  return CObjRef(hold ? hold->Held() : nullptr);
}

// Takes two kinds of key: text starting with kObjectIdTextMark is an object id, anything else a
// name. A null key asks for the first unnamed object.
CObjRef CFoundry::FindObject(const char* key) const {
  if (!key) return FindHeldObjectByName(nullptr);
  if (key[0] != kObjectIdTextMark) return FindHeldObjectByName(key);
  // The id text is parsed against the manager of the root document. If the parse names no manager,
  // the id belongs to this foundry's own one.
  CDocument* root = owner_ ? owner_->GetRootDocument() : nullptr;
  CFoundry* rootFoundry = root ? root->GetFoundry() : nullptr;
  CObjectManager* rootManager = rootFoundry ? rootFoundry->objectManager_ : nullptr;
  // The parse checks the length and the digits; a short key is never read
  // past its terminator.
  CQualifiedObjectId parsed = CQualifiedObjectId::FromText(std::string_view(key), rootManager);
  if (parsed.id.IsNull()) return CObjRef();
  CObjectManager* manager = parsed.manager ? parsed.manager : objectManager_;
  CObjRef found;
  if (manager) manager->GetRefById(parsed.id, found);
  return found;
}

// An empty reference gives the first child and a child gives the next one, so a caller loops until
// the answer is empty.
CObjRef CFoundry::GetRootLayoutChildren(const CObjRef& current) const {
  if (!current.IsEmpty()) return CObjRef(NextElement(current.Handle()));
  auto* root = rootLayout_.Get() ? dynamic_cast<CRootLayout*>(rootLayout_.Get()->GetObject()) : nullptr;
  return CObjRef(root ? root->Children().FirstHandle() : nullptr);
}

// New documents go to the front of the list; a reference to an object that cannot be linked is
// ignored.
void CFoundry::AddDocument(const CObjRef& document) {
  if (CLinkedObject* element = CLinkedObject::Of(document.Handle())) documentList_.LinkFirst(element);
}

// Climbs from data owner to data owner until a foundry with a pool turns up. The result is null
// when the climb runs out of owners or reaches 1024 steps.
CPiecePool* CFoundry::GetPiecePool() {
  CFoundry* at = this;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    if (at->piecePool_) return at->piecePool_;
    CDocument* dataOwner = at->owner_ ? at->owner_->GetDataOwner() : nullptr;
    CFoundry* next = dataOwner ? dataOwner->GetFoundry() : nullptr;
    // Without this turn to the parent document the climb would stay on the same foundry until the
    // step limit.
    if (next == at) {
      // The data owner is this foundry's own document: ask its parent's.
      CDocument* parent = at->owner_->GetParentDocument();
      next = parent ? parent->GetFoundry() : nullptr;
    }
    at = next;
  }
  return nullptr;
}

// Climbs by parent document instead of data owner and stops at the first one that keeps its own
// data. That document's foundry is returned without a check that it has a pool, and it may be
// null.
CFoundry* CFoundry::FindPiecePoolOwner() {
  if (piecePool_) return this;
  CDocument* at = owner_;
  for (int depth = 0; at && depth < kMaxDepth; ++depth) {
    if (!at->HasFlag(CDocument::kFlagTakesDataFromOwner)) return at->GetFoundry();
    at = at->GetParentDocument();
  }
  return nullptr;
}

// Unload and Release call this before they clear anything, so the current command stack no longer
// refers to this foundry while its objects go.
void CFoundry::DetachApiContexts() {
  if (CEngineCommandStack* stack = GetCurrentCommandStack()) stack->ForgetDocumentCore(this);
}

uint16_t CFoundry::CheckObjects(std::string* report, IntegrityRepair repair) {
  return objectManager_ ? objectManager_->CheckAll(report, repair) : 0;
}

CVersionHistory* CFoundry::GetVersionHistory() { return versionManager_; }

// The result is a reference, so a foundry without an owner answers with the shared empty one.
const CObjRef& CFoundry::GetDocumentRef() { return owner_ ? owner_->SelfRef() : NullObjRef(); }

CFontTableMarks* CFoundry::GetFontTable() { return fontTable_; }

// Running out of memory gives an empty reference and no exception. The paragraph gets its owner
// here but is not placed in a story.
CObjRef CFoundry::NewParagraph(CObjectHandle* paragraphStyle) {
  auto* paragraph = new (std::nothrow) CParagraph(paragraphStyle);
  if (!paragraph) return CObjRef();
  CObjRef made;
  made.AttachPointer(paragraph->Handle());
  made.Handle()->SetOwner(this);
  return made;
}

// The registry makes the graphic; this method adds what the registry leaves to the foundry, the
// owner and the document mark. NewStory does the same for stories.
CObjRef CFoundry::NewGraphic(bool linked) {
  CObjRef made = contentRegistry_.NewGraphic(linked, true);
  if (made.IsEmpty()) return made;
  made.Handle()->SetOwner(this);
  if (CContent* graphic = CContent::Of(made.Handle())) graphic->MarkDocument();
  return made;
}

CObjRef CFoundry::NewStory(CObjectHandle* paragraphStyle, bool registered) {
  // Declared outside the branch so that the default style is still held while the registry uses
  // its plain handle below.
  CObjRef style;
  if (!paragraphStyle) {
    style = GetDefaultParagraphStyle();
    paragraphStyle = style.Handle();
  }
  CObjRef made = contentRegistry_.NewStory(paragraphStyle, registered);
  if (made.IsEmpty()) return made;
  made.Handle()->SetOwner(this);
  if (CContent* story = CContent::Of(made.Handle())) story->MarkDocument();
  return made;
}

}  // namespace scx
