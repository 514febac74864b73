/*
 * Gives markers their API objects and answers the requests that all kinds of marker share. Create
 * picks the class by the marker's API type, and then by whether it is a story marker. The derived
 * objects try their own operations first and end in HandleMarker, which does the common work and
 * returns kNotMine for what it does not know. The marker is looked up from the held reference for
 * each request instead of being kept as a pointer. Story markers add sticky ends and the moving of
 * one end by a word or to the limit of the story.
 */
#include "apiobjects/document/markers/MarkerContext.h"

#include <new>
#include <string>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/document/divisions/DivisionInfoContext.h"
#include "apiobjects/document/markers/CHBlkMarkerContext.h"
#include "apiobjects/document/markers/FieldMarkerContext.h"
#include "apiobjects/document/markers/MarkerTables.h"
#include "apiobjects/format/LayoutContext.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "routing/EngineRequests.h"
#include "routing/ProtocolIds.h"
#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextRange.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/MarkerList.h"
#include "text/markers/StoryMarker.h"

namespace scx {

namespace {

using namespace marker_tables;

// clang-format off
constexpr uint16_t kMarkerClassTable[] = {CMarkerContext::kApiType, SCX_MARKER_CHILDREN, 0};
// A table opens with the API type of its object, continues with the rows shared by all markers,
// and closes with 0.
constexpr uint16_t kMarkerPrimitiveTable[] = {CMarkerContext::kApiType, SCX_MARKER_PRIMITIVES, 0};
constexpr uint16_t kMarkerPropertyTable[] = {CMarkerContext::kApiType, SCX_MARKER_PROPERTIES, 0};
// Table markers list the same rows as plain markers under their own type; the table class defines
// no request handling here, only names and tables.
constexpr uint16_t kTableClassTable[] = {CTableMarkerContext::kApiType, SCX_MARKER_CHILDREN, 0};
constexpr uint16_t kTablePrimitiveTable[] = {CTableMarkerContext::kApiType, SCX_MARKER_PRIMITIVES, 0};
constexpr uint16_t kTablePropertyTable[] = {CTableMarkerContext::kApiType, SCX_MARKER_PROPERTIES, 0};
// The two rows before the shared ones match the two types that CStoryMarkerContext::CreateChild
// answers itself before it asks the base.
constexpr uint16_t kStoryClassTable[] = {
    CStoryMarkerContext::kApiType,
    CStoryMarkerContext::kApiType, 0, 0,
    kApiTypeStory, 0, 0,
    SCX_MARKER_CHILDREN, 0};
// The three shorts are the end to move, the unit and the direction, in the order in which MoveEnd
// reads them.
constexpr uint16_t kStoryPrimitiveTable[] = {
    CStoryMarkerContext::kApiType,
    kPrimMoveEnd, 3, kShort, kShort, kShort, kLocked, 0,
    SCX_MARKER_PRIMITIVES, 0};
constexpr uint16_t kStoryPropertyTable[] = {
    CStoryMarkerContext::kApiType,
    kPropStartSticky, kShort, kAccessReadWrite, 0, 0,
    kPropEndSticky, kShort, kAccessReadWrite, 0, 0,
    SCX_MARKER_PROPERTIES, 0};
// clang-format on

// Marker-list kinds and the API types hosts name them by.
constexpr struct {
  // The table is read in both directions, so kinds and types must each stay unique: kind 4 is
  // reported as 608, and a host that sets 608 gets kind 4.
  uint16_t kind;
  uint16_t apiType;
} kListTypes[] = {{1, 309}, {2, 315}, {3, 604}, {4, 608}, {5, 660}};
// Reported for a marker without a list or with a kind outside the table. Set by a host, it finds
// no row and becomes kind 0.
constexpr uint16_t kOtherListType = 474;

// An end and a direction share their codes: 615 means the start in both roles and 409 the end. The
// position of the argument decides which is meant.
constexpr int16_t kStartEnd = 615;
constexpr int16_t kEndEnd = 409;
constexpr int16_t kUnitWord = 38;
constexpr int16_t kUnitStory = 34;
constexpr int16_t kTowardStart = 615;
constexpr int16_t kTowardEnd = 409;

// Null for a marker without a handle or with an owner that is not a foundry; each user has its own
// answer to that.
CFoundry* FoundryOf(const CMarker& marker) {
  return marker.Handle() ? dynamic_cast<CFoundry*>(marker.Handle()->Owner()) : nullptr;
}

// A marker in no list counts as kind 0, which has no row and so gives the fallback type.
uint16_t ListApiType(const CMarker& marker) {
  CMarkerList* list = CMarkerList::Of(marker.List());
  const uint16_t kind = list ? list->KindCode() : 0;
  for (const auto& row : kListTypes)
    if (row.kind == kind) return row.apiType;
  return kOtherListType;
}

// Unknown types are not refused here but become kind 0; the caller then depends on GetMarkerList
// giving an empty reference or a list.
uint16_t ListKindOf(uint16_t apiType) {
  for (const auto& row : kListTypes)
    if (row.apiType == apiType) return row.kind;
  return 0;
}

// Both ends stand in the text.
bool IsPlaced(const CStoryMarker& marker) {
  return marker.StartPosition()->ParagraphHandle() && marker.EndPosition().ParagraphHandle();
}

// Works for any named tree object, so copied texts and stories share it. No object, or one without
// a name of this sort, gives empty text.
std::string NameOf(CObjectHandle* handle) {
  auto* named = handle ? dynamic_cast<CNamedTreeObject*>(handle->GetObject()) : nullptr;
  return named ? named->GetName() : std::string();
}

}  // namespace

// Returns a new object that the caller has to take over, or null if the reference holds no marker
// or memory runs out.
CContext* CMarkerContext::Create(const CObjRef& marker) {
  CMarker* found = CMarker::Of(marker.Handle());
  if (!found) return nullptr;
  switch (found->ApiType()) {
    case CFieldMarkerContext::kApiType:
      return new (std::nothrow) CFieldMarkerContext(marker);
    case CCHBlkMarkerContext::kApiType:
      return new (std::nothrow) CCHBlkMarkerContext(marker);
    case CTableMarkerContext::kApiType:
      return new (std::nothrow) CTableMarkerContext(marker);
    default:
      break;
  }
  // Asked after the switch, so that a marker with one of the types above keeps its special object
  // even if it is a story marker as well.
  if (CStoryMarker::Of(marker.Handle())) return new (std::nothrow) CStoryMarkerContext(marker);
  return new (std::nothrow) CMarkerContext(marker);
}

// The block and story marker objects both use this, and both delete the result in their
// AbsorbChild. Null means that the marker has no story or that memory ran out.
CContext* NewMarkerStoryContext(const CMarker& marker) {
  CObjectHandle* story = marker.Story();
  return CStory::FromHandle(story) ? new (std::nothrow) CStoryContext(CObjRef(story)) : nullptr;
}

// Looks the marker up anew on each call, so the result has to be checked each time and should not
// be kept between requests.
CMarker* CMarkerContext::Marker() const { return CMarker::Of(marker_.Handle()); }

void CMarkerContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CMarkerContext", buffer, size); }
const uint16_t* CMarkerContext::ClassTable() { return kMarkerClassTable; }
const uint16_t* CMarkerContext::PrimitiveTable() { return kMarkerPrimitiveTable; }
const uint16_t* CMarkerContext::PropertyTable() { return kMarkerPropertyTable; }

CContext* CMarkerContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return CreateMarkerChild(childType);
}

// kApiType here is the general marker type, even when a derived object calls this. A derived type
// such as 608 is not recognised and has to be handled in the derived CreateChild.
CContext* CMarkerContext::CreateMarkerChild(uint16_t childType) {
  CMarker* marker = Marker();
  if (!marker) return nullptr;
  switch (childType) {
    case kApiType:
      return this;
    case kApiTypeLayout:
      return marker->Layout() ? CLayoutContext::Create(CObjRef(marker->Layout())) : nullptr;
    case kApiTypeDivisionInfo: {
      CFoundry* foundry = FoundryOf(*marker);
      // Division information belongs to the document, so the way leads from marker to foundry to
      // document, and a gap at either step gives no child.
      CDocument* document = foundry ? foundry->GetOwnerDocument() : nullptr;
      return document ? new (std::nothrow) CDivisionInfoContext(document->DivisionInfoRef()) : nullptr;
    }
    default:
      return nullptr;
  }
}

RequestStatus CMarkerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  return HandleMarker(operation, request);
}

// The last stop for a request. Missing required arguments give kFailed, while unknown operations
// and a vanished marker give kNotMine.
RequestStatus CMarkerContext::HandleMarker(uint16_t operation, CRequest& request) {
  CMarker* marker = Marker();
  if (!marker) return RequestStatus::kNotMine;
  const char* name = nullptr;
  switch (operation) {
    case kPrimFindName: {
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      CFoundry* foundry = FoundryOf(*marker);
      // The answer is the status alone: kDone if the name exists in the foundry, kFailed if it
      // does not or there is no foundry.
      return foundry && !foundry->FindObject(name).IsEmpty() ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kPrimClearText:
      marker->ClearText(GetDocumentRefSlot()->Handle());
      return RequestStatus::kDone;
    case kPrimRemove:
      // A field has to go through its own Delete; other markers are taken out of their list.
      if (CFieldMarker* field = CFieldMarker::Of(marker->Handle())) {
        field->Delete();
      } else {
        marker->RemoveFromList();
      }
      return RequestStatus::kDone;
    case kPrimCopyText: {
      // Set before the read because the argument may be missing; without it the copy includes the
      // elements.
      int16_t withElements = 1;
      request.GetArgShort(1, &withElements);
      CStoryMarker* ranged = CStoryMarker::Of(marker->Handle());
      CFoundry* foundry = FoundryOf(*marker);
      // With nothing to copy the request still succeeds but adds no result, so a host must be
      // ready for an empty answer.
      if (!ranged || !foundry || !IsPlaced(*ranged)) return RequestStatus::kDone;
      CObjRef copy = ranged->CopyText(withElements != 0);
      // The host receives the name of the copy and has to find the object through it.
      if (!copy.IsEmpty()) request.AddResultString(NameOf(copy.Handle()).c_str());
      return RequestStatus::kDone;
    }
    case kPrimStoryNames: {
      CObjectHandle* layout = nullptr;
      // A layout chain read from a file may loop: each layout once.
      for (size_t steps = 0; steps < kMaxStoryNames; ++steps) {
        // The handle returned last serves as the key for the next step, and null asks for the
        // first story.
        CObjectHandle* story = marker->StoryRef(layout);
        if (!story) break;
        request.AddResultString(NameOf(story).c_str());
        if (story == layout) break;
        layout = story;
      }
      return RequestStatus::kDone;
    }
    case kPrimSelect: {
      // Queued on the root document, the selection goes to the object on
      // the stack that edits the marker's story, if one is there.
      CObjRef selection = marker->CreateSelection();
      CDocument* root = CDocument::FromRef(marker->GetRootDocument());
      if (!selection.IsEmpty() && root) {
        // Queued before the pull below, which would otherwise find this selection missing from the
        // document.
        root->QueuePendingObject(selection);
        PullSelectionFromDocument();
      }
      return RequestStatus::kDone;
    }
    case kOpGetNamedProperty: {
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      const char* value = marker->GetProperty(name);
      // A property that is absent and one that holds empty text look the same here; the
      // has-property request tells them apart.
      request.AddResultString(value ? value : "");
      return RequestStatus::kDone;
    }
    case kOpSetNamedProperty: {
      const char* value = nullptr;
      // Both arguments are read before anything is set, so a missing value leaves the property
      // unchanged.
      if (!request.GetArgString(1, &name) || !request.GetArgString(2, &value)) return RequestStatus::kFailed;
      marker->SetProperty(name, value);
      return RequestStatus::kDone;
    }
    case kOpListNamedProperties:
      // Each name is the key to the one after it, so the loop body must not add or remove
      // properties.
      for (const char* at = marker->NextPropertyName(nullptr); at; at = marker->NextPropertyName(at))
        request.AddResultString(at);
      return RequestStatus::kDone;
    case kOpRemoveNamedProperty:
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      marker->RemoveProperty(name);
      return RequestStatus::kDone;
    case kOpHasNamedProperty:
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      request.AddResultShort(marker->HasProperty(name) ? 1 : 0);
      return RequestStatus::kDone;
    case kPrimParagraphNumber: {
      int16_t level = 1;
      request.GetArgShort(1, &level);
      // Markers without a text range may have no start at all, hence the test of the pointer as
      // well as of its paragraph.
      const CTextPosition* start = marker->StartPosition();
      const bool placed = start && start->ParagraphHandle();
      // A marker that stands nowhere in the text answers 1 and not a failure.
      request.AddResultShort(
          placed ? static_cast<int16_t>(start->ParagraphNumber(static_cast<uint16_t>(level))) : int16_t{1});
      return RequestStatus::kDone;
    }
    case kPrimPlainText: {
      CStoryMarker* ranged = CStoryMarker::Of(marker->Handle());
      if (!ranged || !IsPlaced(*ranged)) return RequestStatus::kDone;
      CDynString text;
      ranged->StartPosition()->AppendPlainText(text, &ranged->EndPosition(), true);
      // The text pointer may be null when nothing was appended, and the length is passed along so
      // that it need not be measured again.
      request.AddResultString(text.GetText() ? text.GetText() : "", text.GetLength());
      return RequestStatus::kDone;
    }
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      // A kNotMine from either call is passed on unchanged, as there is no further base to ask
      // here.
      return operation == kOpGetProperty ? GetProperty(*marker, static_cast<uint16_t>(id), request)
                                         : SetProperty(*marker, static_cast<uint16_t>(id), request);
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CMarkerContext::GetProperty(CMarker& marker, uint16_t id, CRequest& request) {
  switch (id) {
    case kPropName:
      return AnswerText(request, marker.GetName().c_str());
    case kPropListType:
      return AnswerShort(request, static_cast<int16_t>(ListApiType(marker)));
    case kPropChanged:
      return AnswerShort(request, (marker.Flags() & CMarker::kChangedFlag) ? 1 : 0);
    case kPropRegistered:
      return AnswerShort(request, (marker.Flags() & CMarker::kRegisteredFlag) ? 1 : 0);
    case kPropChangeCount:
      return AnswerLong(request, static_cast<int32_t>(marker.ChangeCount()));
    case kPropEditable:
      return AnswerShort(request, marker.IsEditable() ? 1 : 0);
    case kPropFirstColumn:
      return AnswerShort(request, marker.FirstColumn());
    case kPropFirstRow:
      // Rows are narrowed to a signed short: row 32768 would reach the host as -32768.
      return AnswerShort(request, static_cast<int16_t>(marker.FirstRow()));
    case kPropColumnCount:
      return AnswerShort(request, marker.ColumnCount());
    case kPropRowCount:
      return AnswerShort(request, static_cast<int16_t>(marker.RowCount()));
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CMarkerContext::SetProperty(CMarker& marker, uint16_t id, CRequest& request) {
  switch (id) {
    case kPropName: {
      const char* name = nullptr;
      if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
      // Registration is asked for together with the new name, so that the two do not get out of
      // step.
      marker.SetName(name, CNamedTreeObject::Register::kYes);
      return RequestStatus::kDone;
    }
    case kPropListType: {
      int16_t type = 0;
      CFoundry* foundry = FoundryOf(marker);
      // The new list comes from the marker's own foundry, so without one the request fails.
      if (!request.GetArgShort(2, &type) || !foundry) return RequestStatus::kFailed;
      CObjRef list = foundry->GetMarkerList(ListKindOf(static_cast<uint16_t>(type)));
      // Checked before the marker is touched, so a failed request leaves it in its present list.
      if (list.IsEmpty()) return RequestStatus::kFailed;
      marker.SetMarkerList(list.Handle());
      return RequestStatus::kDone;
    }
    case kPropRegistered: {
      int16_t value = 0;
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      marker.SetRegistered(value != 0);
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

void CTableMarkerContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CTableMarkerContext", buffer, size); }
const uint16_t* CTableMarkerContext::ClassTable() { return kTableClassTable; }
const uint16_t* CTableMarkerContext::PrimitiveTable() { return kTablePrimitiveTable; }
const uint16_t* CTableMarkerContext::PropertyTable() { return kTablePropertyTable; }

void CStoryMarkerContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CStoryMarkerContext", buffer, size); }
const uint16_t* CStoryMarkerContext::ClassTable() { return kStoryClassTable; }
const uint16_t* CStoryMarkerContext::PrimitiveTable() { return kStoryPrimitiveTable; }
const uint16_t* CStoryMarkerContext::PropertyTable() { return kStoryPropertyTable; }

CContext* CStoryMarkerContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType,
                                           bool* refused) {
  CMarker* marker = Marker();
  if (!marker) return nullptr;
  // The base compares with the general marker type and would not recognise this one, so it is
  // answered before the base is asked.
  if (childType == kApiType) return this;
  if (childType == kApiTypeStory) return NewMarkerStoryContext(*marker);
  return CMarkerContext::CreateChild(stack, request, childType, refused);
}

bool CStoryMarkerContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // Other children, among them this object itself when it served as its own child, are left for
  // the caller to deal with.
  if (childType != kApiTypeStory) return true;
  delete child;
  return false;
}

RequestStatus CStoryMarkerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CStoryMarker* marker = CStoryMarker::Of(MarkerRef().Handle());
  if (!marker) return HandleMarker(operation, request);
  if (operation == kPrimMoveEnd) return MoveEnd(request);
  if (operation == kOpGetProperty || operation == kOpSetProperty) {
    int16_t id = 0;
    if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
    // The id decides between the two ends once, and the same choice then picks the bit to read or
    // the setter to call.
    const bool start = id == kPropStartSticky;
    // Any other property id skips this block and reaches HandleMarker, which reads the id again.
    if (start || id == kPropEndSticky) {
      if (operation == kOpGetProperty) {
        const uint16_t bit = start ? CStoryMarker::kStartSticky : CStoryMarker::kEndSticky;
        return AnswerShort(request, (marker->RangeFlags() & bit) ? 1 : 0);
      }
      int16_t value = 0;
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      if (start) {
        marker->SetStartSticky(value != 0);
      } else {
        marker->SetEndSticky(value != 0);
      }
      return RequestStatus::kDone;
    }
  }
  return HandleMarker(operation, request);
}

RequestStatus CStoryMarkerContext::MoveEnd(CRequest& request) {
  int16_t which = 0;
  int16_t unit = 0;
  int16_t direction = 0;
  if (!request.GetArgShort(1, &which) || !request.GetArgShort(2, &unit) || !request.GetArgShort(3, &direction))
    return RequestStatus::kFailed;
  // All three codes are checked before the marker is looked up, so a wrong one changes nothing.
  // For example 409, 38, 409 moves the end toward the end of its word.
  if ((which != kStartEnd && which != kEndEnd) || (unit != kUnitWord && unit != kUnitStory) ||
      (direction != kTowardStart && direction != kTowardEnd))
    return RequestStatus::kFailed;
  CStoryMarker* marker = CStoryMarker::Of(MarkerRef().Handle());
  if (!marker || !marker->StartPosition() || !marker->StartPosition()->ParagraphHandle())
    return RequestStatus::kFailed;
  // The new place is worked out on a local copy, and the marker changes only through SetStart or
  // SetEnd at the bottom.
  CTextPosition at;
  at.Assign(which == kStartEnd ? *marker->StartPosition() : marker->EndPosition());
  // The copy takes over the flags of the marker's position; tracking and stickiness are dropped
  // because this is just a working position.
  at.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  if (unit == kUnitWord) {
    if (direction == kTowardStart) {
      at.ToWordStart(nullptr);
    } else if (!at.IsAtWordStart(nullptr)) {
      at.ToWordEnd(nullptr);
    }
  } else if (direction == kTowardStart) {
    at.ToStoryStart(nullptr);
  } else {
    at.SetToStoryEnd(nullptr);
  }
  // The end that was copied is the one written back; the other end is not set here.
  if (which == kStartEnd) {
    marker->SetStart(at, true);
  } else {
    marker->SetEnd(at, true);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
