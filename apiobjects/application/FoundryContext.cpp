/*
 * Serves a host's requests on one foundry: selecting named objects, reading and setting
 * properties, and running the numbered primitives. The three tables declare which children,
 * operations and properties exist and with what arguments, and the switches below do the work by
 * the same numbers. Both CreateChild and Handle first ask Foundry() whether the foundry is still
 * alive and hand a plain reference to the helpers, which therefore do no such check themselves.
 * Across the helpers, kFailed stands for a dead foundry or a missing argument and kNotMine for a
 * number not answered here. A name that finds nothing when discarding or listing for transfer
 * still counts as done.
 */
#include "apiobjects/application/FoundryContext.h"

#include <new>
#include <unordered_set>

#include "apiobjects/application/FoundryContextKinds.h"
#include "apiobjects/document/ContentContext.h"
#include "apiobjects/document/DirtBagContext.h"
#include "apiobjects/document/SectionContext.h"
#include "apiobjects/format/FootnoteContext.h"
#include "apiobjects/document/StoryContext.h"
#include "apiobjects/document/markers/BookMarkManagerContext.h"
#include "apiobjects/document/markers/MarkerContext.h"
#include "apiobjects/format/FontTableContext.h"
#include "apiobjects/format/FrameContentContext.h"
#include "apiobjects/format/LayoutContext.h"
#include "apiobjects/format/OutlineSeqContext.h"
#include "apiobjects/format/SilverBulletContext.h"
#include "application/PropertyAnswer.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "format/SilverBullet.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/frames/GroupFrame.h"
#include "layout/tables/SuperTable.h"

namespace scx {

namespace {

constexpr uint16_t kText = kValueText;
constexpr uint16_t kShort = kValueShort;
// Marks an argument that may come as a number or as a text. Primitive 21 needs this for its second
// argument, which is a kind for a layout but a name for a style.
constexpr uint16_t kShortOrText = 7;
constexpr uint16_t kBool = kTypeBoolean;
constexpr uint16_t kMarkerListType = 0x8741;

// Handle switches on these numbers, while the primitive table below repeats most of them as plain
// literals. A changed number has to change in both places, or the declared operation and the
// answered one drift apart.
constexpr uint16_t kOpCreate = 21;
constexpr uint16_t kOpList = 32;
constexpr uint16_t kOpAddToTransferList = 187;
constexpr uint16_t kOpCopyToFoundry = 18;
constexpr uint16_t kOpCopyToFoundryShort = 256;
constexpr uint16_t kOpTakeOver = 19;
constexpr uint16_t kOpSweepStyles = 47;
constexpr uint16_t kOpClear = 62;
constexpr uint16_t kOpDiscardStyle = 144;

constexpr uint16_t kPropRecording = 48;
constexpr uint16_t kPropListFilter = 402;
constexpr uint16_t kPropClickHereCounter = 549;
constexpr uint16_t kPropContinuedFromName = 230;
constexpr uint16_t kPropContinuedOnName = 452;
constexpr uint16_t kPropMadeOleObjects = 639;

// Primitive 62 with this value empties only the transfer lists.
constexpr int16_t kClearTransferLists = 359;

// Primitive 144's kinds: a style by style kind, a bullet scheme by name.
constexpr uint16_t kDiscardStyle = 9;
constexpr uint16_t kDiscardBulletScheme = 491;

// The content flags that properties 230 and 452 look for.
constexpr uint16_t kContinuedFromStory = 0x4000;
// Separate bits, so one content can carry both and be the answer to both properties.
constexpr uint16_t kContinuedOnStory = 0x2000;

// clang-format off
// Every child is selected by its name, except 313 (the bookmarks), 311 and
// 381 (none) and 94 (a marker API type).
constexpr uint16_t kClassTable[] = {
    CFoundryContext::kApiType,
    601, 1, kText, 21579,
    313, 0, 21066,
    318, 1, kText, 22367,
    485, 1, kText, 21580,
    648, 1, kText, 21581,
    608, 1, kText, 21582,
    547, 1, kText, 22330,
    632, 1, kText, 21583,
    106, 1, kText, 21454,
    626, 1, kText, 21584,
    540, 1, kText, 21585,
    311, 0, 21508,
    486, 1, kText, 21586,
    652, 1, kText, 22699,
    228, 1, kText, 21587,
    488, 1, kText, 21588,
    628, 1, kText, 21589,
    649, 1, kText, 22331,
    675, 1, kText, 22654,
    674, 1, kText, 22655,
    605, 1, kText, 21591,
    150, 1, kText, 21592,
    428, 1, kText, 21593,
    629, 1, kText, 21594,
    487, 1, kText, 21595,
    651, 1, kText, 22700,
    6, 1, kText, 21099,
    317, 1, kText, 21596,
    94, 1, kMarkerListType, 21597,
    17, 1, kText, 22332,
    299, 1, kText, 21599,
    616, 1, kText, 21600,
    625, 1, kText, 21601,
    650, 1, kText, 21602,
    187, 1, kText, 21603,
    9, 1, kText, 22333,
    630, 1, kText, 21604,
    661, 1, kText, 22548,
    662, 1, kText, 22334,
    126, 1, kText, 21607,
    491, 1, kText, 21608,
    429, 1, kText, 21609,
    551, 1, kText, 21610,
    23, 1, kText, 21535,
    633, 1, kText, 21611,
    631, 1, kText, 21612,
    627, 1, kText, 21613,
    624, 1, kText, 22335,
    469, 1, kText, 21615,
    647, 1, kText, 22336,
    kApiTypeStory, 1, kText, 21617,
    646, 1, kText, 21618,
    623, 1, kText, 21619,
    381, 0, 21620,
    0};

// Each row holds the operation, its argument count, that many argument types, a flags word and a
// closing number; a single 0 ends the table. For example, 19 declares 2, then two types, then its
// flags. A count that disagrees with its types would shift the reading of all that follows.
constexpr uint16_t kPrimitiveTable[] = {
    CFoundryContext::kApiType,
    kOpCreate, 3, 0x8481, kShortOrText, kShort, kBlockedWhenLocked, 19673,
    256, 4, 0x8231, kText, 0x84c1, kText, 0, 20129,
    18, 5, 0x8231, kText, 0x84c1, kShortOrText, kText, 0, 19508,
    19, 2, 0x84c1, kBool, kBlockedWhenLocked, 19551,
    187, 2, kShort, kText, kBlockedWhenLocked, 19674,
    30, 3, 0x84a1, kText, kBool, kBlockedWhenLocked, 19581,
    32, 3, 0x8491, kShortOrText, kText, 0, 19519,
    47, 0, kBlockedWhenLocked, 19612,
    81, 0, kBlockedWhenLocked, 20232,
    62, 1, 0x8a91, kBlockedWhenLocked, 19529,
    144, 3, 0x84b1, kShortOrText, kText, kBlockedWhenLocked, 19675,
    0};

// Rows here have a fixed length of five values, with no argument count. The properties marked
// kAccessRead have no case in SetProperty.
constexpr uint16_t kPropertyTable[] = {
    CFoundryContext::kApiType,
    106, kBool, kAccessReadWrite, 0, 21621,
    402, 0x8371, kAccessReadWrite, 0, 21622,
    48, kBool, kAccessReadWrite, 0, 21395,
    549, kValueLong, kAccessRead, 0, 21623,
    230, kText, kAccessRead, 0, 21624,
    452, kText, kAccessRead, 0, 21625,
    639, kBool, kAccessRead, 0, 22401,
    0};
// clang-format on

// The child that is the first marker of a list, by the list's API type.
constexpr uint16_t kChildFirstMarker = 94;

// The API types of the marker children, found by name over every list.
bool IsMarkerChild(uint16_t apiType) {
  // 94 is absent because its argument is a list type and not a name; CreateChild answers it before
  // any name is read.
  switch (apiType) {
    case 317:
    case 540:
    case 608:
    case 623:
    case 624:
    case 661:
      return true;
    default:
      return false;
  }
}

// The API types of the content children.
bool IsContentChild(uint16_t apiType) {
  // This list decides two things: how CreateChild looks the object up, and whether AbsorbChild
  // deletes the child afterwards. Adding a type changes both.
  switch (apiType) {
    case kApiTypeStory:
    case 23:
    case 106:
    case 150:
    case 187:
    case 299:
    case 428:
    case 429:
    case 469:
    case 605:
    case 633:
      return true;
    default:
      return false;
  }
}

// The API types of the layout children.
bool IsLayoutChild(uint16_t apiType) {
  switch (apiType) {
    case kApiTypeLayout:
    case 17:
    case 431:
    case 485:
    case 486:
    case 487:
    case 488:
    case 551:
    case 625:
    case 626:
    case 627:
    case 628:
    case 629:
    case 630:
    case 631:
    case 632:
    case 662:
    case 675:
      return true;
    default:
      return false;
  }
}

// The API types of the style children.
bool IsStyleChild(uint16_t apiType) {
  switch (apiType) {
    case 9:
    case 547:
    case 646:
    case 647:
    case 648:
    case 649:
    case 650:
    case 651:
    case 652:
    case 674:
      return true;
    default:
      return false;
  }
}

// The owning document of the foundry, when it has one, takes a change.
void RecordChangeOf(CFoundry& foundry) {
  if (CDocument* owner = foundry.GetOwnerDocument()) owner->RecordChange(1);
}

}  // namespace

// The document reference stays empty for a null foundry or one without an owner. Foundry() takes
// that emptiness to mean there is no document to check.
CFoundryContext::CFoundryContext(CFoundry* foundry) : foundry_(foundry) {
  if (foundry && foundry->GetOwnerDocument()) document_.AssignFrom(foundry->GetDocumentRef());
}

CFoundry* CFoundryContext::Foundry() const {
  if (!foundry_ || document_.IsEmpty()) return foundry_;
  // A document that let its data go answers no foundry, or another one.
  CDocument* document = CDocument::FromRef(document_);
  // The stored pointer is only compared here, not followed, so the test holds even when the
  // foundry behind it has been destroyed.
  return document && document->GetFoundry() == foundry_ ? foundry_ : nullptr;
}

void CFoundryContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFoundryContext", buffer, size); }

const uint16_t* CFoundryContext::ClassTable() { return kClassTable; }
const uint16_t* CFoundryContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFoundryContext::PropertyTable() { return kPropertyTable; }

// Null is the one answer for every failure: a dead foundry, a missing argument, a name not found
// or no memory. The order of the tests matters, because the types that take no name must be
// settled before argument 2 is read as a text.
CContext* CFoundryContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  CFoundry* foundry = Foundry();
  if (!foundry) return nullptr;
  // Selecting the foundry from itself gives this same object; no second one is made.
  if (childType == kApiType) return this;
  if (childType == CBookMarkManagerContext::kApiType) return new (std::nothrow) CBookMarkManagerContext(foundry);
  if (childType == kChildFirstMarker) {
    int16_t markerType = 0;
    if (!request.GetArgShort(2, &markerType)) return nullptr;
    return CMarkerContext::Create(foundry->GetFirstMarker(CContentContext::MarkerKindFromApiType(static_cast<uint16_t>(markerType))));
  }
  if (childType == CFontTableContext::kApiType) return new (std::nothrow) CFontTableContext(foundry->FontTable());
  const char* name = nullptr;
  if (!request.GetArgString(2, &name)) return nullptr;
  // The requested type does not restrict the kind of object found.
  if (IsStyleChild(childType)) return CreateStyleChild(*foundry, name);
  if (IsLayoutChild(childType)) {
    CObjRef found = foundry->FindObject(name);
    // FindObject searches by name whatever the class, so the result must be proved a layout first.
    // Asking for type 625 with the name of a story gives null, while the name of a frame layout
    // gives that frame.
    if (!CBaseLayout::Of(found.Handle())) return nullptr;
    return CLayoutContext::Create(found);
  }
  if (IsContentChild(childType)) {
    CObjRef found = foundry->FindObject(name);
    CContent* content = CContent::Of(found.Handle());
    if (!content) return nullptr;
    if (content->IsStory()) return new (std::nothrow) CStoryContext(found);
    if (dynamic_cast<CGroupFrame*>(content) || dynamic_cast<CSuperTable*>(content)) {
      return new (std::nothrow) CContentContext();
    }
    // The other contents' API objects come with their classes.
    return CFrameContentContext::Create(found);
  }
  if (childType == CFootnoteContext::kApiType) return CFootnoteContext::Create(foundry->FindObject(name));
  if (childType == CSectionContext::kApiType) {
    // The object found must be a section; an index section answers its own.
    return CSectionContext::Create(foundry->FindObject(name));
  }
  if (childType == CDirtBagContext::kApiType) {
    CObjRef bag = foundry->FindDirtBag(name);
    return bag.IsEmpty() ? nullptr : new (std::nothrow) CDirtBagContext(bag);
  }
  if (IsMarkerChild(childType)) return CMarkerContext::Create(foundry->FindMarkerByName(name));
  if (childType == COutlineSeqContext::kApiType) {
    // An unnamed sequence goes by the text of its id.
    CObjRef sequence = foundry->FindOutlineSeq(name);
    // The general search runs only after the sequence search came back empty, so a sequence wins
    // over another object of the same name.
    return COutlineSeqContext::Create(sequence.IsEmpty() ? foundry->FindObject(name) : sequence);
  }
  if (childType == CSilverBulletContext::kApiType) {
    // Has to come before the search, so that a default scheme can be found by name even if nothing
    // has asked for the schemes earlier.
    foundry->BulletSchemes().CreateDefaultSilverBullets(*foundry);
    return CSilverBulletContext::Create(foundry->BulletSchemes().FindSilverBulletByName(name));
  }
  // Notes, the font table, bookmarks and cell engines: their API objects
  // come with their classes.
  return nullptr;
}

// A text style first; failing that the page, frame, header, footer, table,
// cell and drop-cap styles, in this order.
CContext* CFoundryContext::CreateStyleChild(CFoundry& foundry, const char* name) {
  // The first match ends the search, so a style hides those of the same name in later kinds. If a
  // text style and a page style are both called "Body", the text style is the one answered, even
  // when the host asked for 650.
  CObjRef text = foundry.FindTextStyle(name);
  if (CTextStyle* style = CTextStyle::Of(text.Handle())) return style->CreateContext();
  using Kind = CFoundry::LayoutStyleKind;
  for (Kind kind :
       {Kind::kPage, Kind::kFrame, Kind::kHeader, Kind::kFooter, Kind::kTable, Kind::kCell, Kind::kDropCap}) {
    CObjRef style = foundry.FindLayoutStyle(kind, name);
    if (CBaseLayout::Of(style.Handle())) return CLayoutContext::Create(style);
  }
  return nullptr;
}

// True leaves the child alone. False is returned only after the delete, so the caller's pointer is
// dead by then. The choice rests on the type that was requested, not on the class of the child.
bool CFoundryContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  if (!IsContentChild(childType)) return true;
  delete child;
  return false;
}

RequestStatus CFoundryContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CFoundry* foundry = Foundry();
  if (!foundry) return RequestStatus::kFailed;
  switch (operation) {
    case kOpCreate:
      return Create(*foundry, request);
    case kOpList:
      return List(*foundry, request);
    case kOpNameExists:
      return NameExists(*foundry, request);
    case kOpAddToTransferList:
      return AddToTransferList(*foundry, request);
    // 18 and 256 share one worker. The flag tells it which argument layout to expect: the table
    // declares five arguments for 18 and four for 256.
    case kOpCopyToFoundry:
      return CopyToFoundry(*foundry, request, false);
    case kOpCopyToFoundryShort:
      return CopyToFoundry(*foundry, request, true);
    case kOpTakeOver:
      return TakeOver(*foundry, request);
    case kOpSweepStyles:
      foundry->SweepStyles();
      return RequestStatus::kDone;
    case kOpClear:
      return Clear(*foundry, request);
    case kOpDiscardStyle:
      return DiscardStyle(*foundry, request);
    case kOpSetProperty:
      return SetProperty(*foundry, request);
    case kOpGetProperty:
      return GetProperty(*foundry, request);
    default:
      // Primitive 81 is listed but answered by nobody here.
      return RequestStatus::kNotMine;
  }
}

// Argument 1 is the property's id and argument 2 its new value, read inside each case because only
// a known property needs one.
RequestStatus CFoundryContext::SetProperty(CFoundry& foundry, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropRecording: {
      int16_t on = 0;
      if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
      CVersionManager* history = foundry.GetVersionManager();
      // Only a change of state moves the suspension count: a second
      // resumption would take it below nothing, a second suspension would
      // need a second resumption.
      if (history && (on != 0) != history->IsRecording()) {
        if (on)
          history->ResumeRecording();
        else
          history->SuspendRecording();
      }
      // A foundry without a version manager also answers done, though nothing was switched;
      // reading the property back then gives 0.
      return RequestStatus::kDone;
    }
    case kPropListFilter: {
      int16_t value = 0;
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      // 1 marked objects only, 2 unmarked ones only, anything else both.
      constexpr uint16_t kBoth = CFoundry::kListMarked | CFoundry::kListUnmarked;
      // 1 and 2 are stored as the flag word itself, so they must stay equal to kListMarked and
      // kListUnmarked. Values such as 0, 5 or -1 store both flags. The filter stays in the foundry
      // and governs later listings of contents, layouts and styles by primitive 32 until it is set
      // again.
      foundry.SetListingFilter(value == 1 || value == 2 ? static_cast<uint16_t>(value) : kBoth);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFoundryContext::GetProperty(CFoundry& foundry, CRequest& request) {
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  switch (static_cast<uint16_t>(id)) {
    case kPropRecording: {
      CVersionManager* history = foundry.GetVersionManager();
      return AnswerShort(request, history && history->IsRecording() ? 1 : 0);
    }
    case kPropListFilter: {
      const uint16_t filter = foundry.GetListingFilter();
      // The combined filter reads back as 0 and not as its flag value. Writing that 0 back sets
      // both flags again, so a host can save and restore the setting.
      return AnswerShort(request, filter == 1 || filter == 2 ? static_cast<int16_t>(filter) : 0);
    }
    case kPropClickHereCounter:
      return AnswerLong(request, static_cast<int32_t>(foundry.GetClickHereCounter()));
    case kPropContinuedFromName:
    case kPropContinuedOnName: {
      const uint16_t flag = id == kPropContinuedFromName ? kContinuedFromStory : kContinuedOnStory;
      // A chain read from a damaged file may loop.
      std::unordered_set<CObjectHandle*> seen;
      // An empty reference starts the walk at the first object. A repeated handle fails to insert
      // and ends it: a chain A, B, C, B stops at the second B.
      for (CObjRef at = foundry.NextContentObject(CObjRef()); !at.IsEmpty() && seen.insert(at.Handle()).second;
           at = foundry.NextContentObject(at)) {
        CContent* content = CContent::Of(at.Handle());
        // The first flagged content in chain order answers, and later ones are not looked at. An
        // object that is no content is passed over without ending the walk.
        if (content && (content->ContentFlags() & flag)) return AnswerText(request, content->GetName().c_str());
      }
      // An empty text means that no content carried the flag; a flagged content without a name
      // would read the same.
      return AnswerText(request, "");
    }
    case kPropMadeOleObjects:
      // The count is reduced to yes or no, so three OLE objects answer 1 just as one does.
      return AnswerShort(request, foundry.ContentRegistry().OleObjectCount() > 0 ? 1 : 0);
    default:
      // Property 106 is listed but answered by nobody here.
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFoundryContext::Clear(CFoundry& foundry, CRequest& request) {
  int16_t what = 0;
  // The result is ignored, so a missing argument leaves 0. Since that is not 359, such a request
  // clears the foundry itself and not merely its transfer lists.
  request.GetArgShort(1, &what);
  if (what == kClearTransferLists)
    foundry.ClearLists();
  else
    foundry.Clear(nullptr, CFoundry::Finality::kKeepStructure, CFoundry::Unloading::kNo);
  return RequestStatus::kDone;
}

// The place of the name depends on the kind: for 9 the style kind is argument 2 and the name
// argument 3, for 491 the name is argument 2. The owning document records a change only when
// something was found.
RequestStatus CFoundryContext::DiscardStyle(CFoundry& foundry, CRequest& request) {
  int16_t kind = 0;
  if (!request.GetArgShort(1, &kind)) return RequestStatus::kFailed;
  const char* name = nullptr;
  switch (static_cast<uint16_t>(kind)) {
    case kDiscardStyle: {
      int16_t styleKind = 0;
      if (!request.GetArgShort(2, &styleKind) || !request.GetArgString(3, &name)) return RequestStatus::kFailed;
      const auto asKind = static_cast<uint16_t>(styleKind);
      // The style kind only picks the family here. The search goes by name alone, so kind 35 with
      // the name of a character style reaches that character style.
      if (IsTextStyleKind(asKind)) {
        CObjRef style = foundry.FindTextStyle(name);
        if (style.IsEmpty()) return RequestStatus::kDone;
        // A text style is only marked, whether or not it is in use, unlike the layout styles
        // below.
        foundry.MarkTextStyle(style);
        RecordChangeOf(foundry);
        return RequestStatus::kDone;
      }
      CFoundry::LayoutStyleKind layoutKind{};
      // For example, 107 is no text style kind and maps to kHeader, so only header styles are
      // searched. A number in neither group, such as 12, is answered kNotMine before any search.
      if (!LayoutStyleKindOf(asKind, &layoutKind)) return RequestStatus::kNotMine;
      CObjRef style = foundry.FindLayoutStyle(layoutKind, name);
      if (style.IsEmpty()) return RequestStatus::kDone;
      // Removed when no layout is based on it, else marked.
      foundry.DiscardLayoutStyleIfUnused(layoutKind, style);
      RecordChangeOf(foundry);
      return RequestStatus::kDone;
    }
    case kDiscardBulletScheme: {
      if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
      CObjRef scheme = foundry.BulletSchemes().FindSilverBulletByName(name);
      // A name that finds no scheme gives no bullet, and the request ends as done without a
      // recorded change.
      if (CSilverBullet* bullet = CSilverBullet::Of(scheme.Handle())) {
        bullet->Discard();
        RecordChangeOf(foundry);
      }
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

// Kind 6 takes layouts only, kind 106 contents only: the transfers copy
// each list as objects of its family.
RequestStatus CFoundryContext::AddToTransferList(CFoundry& foundry, CRequest& request) {
  int16_t kind = 0;
  const char* name = nullptr;
  if (!request.GetArgShort(1, &kind) || !request.GetArgString(2, &name)) return RequestStatus::kFailed;
  const auto list = static_cast<uint16_t>(kind);
  // Checked before the search, so a wrong kind is told apart from an unknown name. Kinds 9, 426
  // and 491 name lists that primitive 32 can show, but they cannot be filled through here.
  if (list != kApiTypeLayout && list != 106) return RequestStatus::kNotMine;
  CObjRef found = foundry.FindObject(name);
  // The layout list may name a layout twice; the content list does not.
  if (list == kApiTypeLayout) {
    // Naming the same layout twice leaves two entries, while a content named twice is held once.
    // An object of the other family is dropped without an error.
    if (CBaseLayout::Of(found.Handle())) foundry.AppendToList(CFoundry::kLayoutList, found);
  } else if (CContent::Of(found.Handle())) {
    foundry.AddToList(CFoundry::kContentList, found);
  }
  // Done does not prove that something was added. A host can check by listing with primitive 32,
  // type 359 and the same kind.
  return RequestStatus::kDone;
}

}  // namespace scx
