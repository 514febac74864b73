// The story object's revision and marker-location primitives: pending
// revisions accepted or rejected over the story, a marker or the run at the
// cursor, and where the cursor stands against a story's markers.
#include "apiobjects/document/StoryContext.h"

#include <string>

#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/styles/TextStyle.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"
#include "text/markers/StoryMarker.h"

namespace scx {
namespace {

constexpr uint16_t kOpAccept = 66;
constexpr uint16_t kOpReject = 67;
constexpr uint16_t kOpMarkerAround = 110;
constexpr uint16_t kOpMarkerAtCursor = 127;
constexpr uint16_t kOpLocateMarker = 215;
constexpr uint16_t kOpEnterClickHere = 284;
constexpr uint16_t kOpLeaveClickHere = 285;

constexpr uint16_t kClickHereApiType = 608;
// The state bit that says the cursor entered a click-here block.
constexpr uint16_t kStateInClickHere = 0x0004;
// A character style with this flag stays out of the typing attributes in a
// click-here block.
constexpr uint16_t kStyleLeftOnEntry = 0x0001;

// Markers of one kind are chained in their list; a chain read from a file
// may loop.
constexpr size_t kMostMarkers = size_t{1} << 22;

enum Location { kOtherStory = 0, kBefore = 1, kInside = 2, kAfter = 3 };

CFoundry* FoundryOf(const CObjRef& story) {
  return story.Handle() ? dynamic_cast<CFoundry*>(story.Handle()->Owner()) : nullptr;
}

// The marker's range, both ends placed; false for a marker without one.
bool MarkerRange(const CMarker& marker, CTextRange& range) {
  const CTextPosition* start = marker.StartPosition();
  const auto* spanning = dynamic_cast<const CStoryMarker*>(&marker);
  if (!start || !spanning || start->IsEmpty() || spanning->EndPosition().IsEmpty()) return false;
  range.start = *start;
  range.end = spanning->EndPosition();
  return true;
}

RequestStatus ResultShort(CRequest& request, int16_t value) {
  return request.AddResultShort(value) ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus ResultString(CRequest& request, const std::string& text) {
  return request.AddResultString(text.c_str()) ? RequestStatus::kDone : RequestStatus::kFailed;
}

const char* NonEmpty(const char* text) { return text && *text ? text : nullptr; }

// A range end inside a revised record widens over the whole record and the
// neighbouring records of the same editor and the same pending kind.
void WidenOverRevisedRun(CTextPosition& at, const CListCursor* view, bool forward) {
  const uint16_t mark = at.GetRevision();
  if (mark == 0) return;
  const uint8_t editor = at.EditorId();
  if (forward)
    at.ToRecordEnd();
  else
    at.ToRecordStart();
  for (;;) {
    CTextPosition next(at);
    if (!(forward ? next.NextRecord(view) : next.PrevRecord(view))) return;
    if (next.GetRevision() != mark || next.EditorId() != editor) return;
    if (forward)
      next.ToRecordEnd();
    else
      next.ToRecordStart();
    at = next;
  }
}

}  // namespace

RequestStatus CStoryContext::RevisionOrMarkerPrimitive(uint16_t operation, CRequest& request) {
  switch (operation) {
    case kOpAccept:
    case kOpReject:
      return ReviewRevisions(operation == kOpAccept, request);
    case kOpMarkerAround: {
      int16_t type = 0;
      if (!request.GetArgShort(1, &type) || !Position()) return RequestStatus::kFailed;
      CObjRef found = MarkerAroundCursor(MarkerKindFromApiType(static_cast<uint16_t>(type)));
      CMarker* marker = CMarker::Of(found.Handle());
      return ResultString(request, marker ? marker->GetName() : std::string());
    }
    case kOpMarkerAtCursor:
    case kOpLocateMarker: {
      const char* name = nullptr;
      CFoundry* foundry = FoundryOf(story_);
      CTextPosition* cursor = Position();
      if (!request.GetArgString(1, &name) || !NonEmpty(name) || !foundry || !cursor) return RequestStatus::kFailed;
      CObjRef found = foundry->FindMarkerByName(name);
      CMarker* marker = CMarker::Of(found.Handle());
      CTextRange range;
      if (!marker || !MarkerRange(*marker, range)) return RequestStatus::kFailed;
      if (operation == kOpMarkerAtCursor) {
        CTextRange here;
        here.InitCollapsed(*cursor);
        return ResultShort(request, range.Equals(here) ? 1 : 0);
      }
      switch (range.Locate(*cursor)) {
        case kBefore:
          return ResultShort(request, -1);
        case kAfter:
          return ResultShort(request, 1);
        case kInside:
          return ResultShort(request, 0);
        default:
          return ResultShort(request, -2);
      }
    }
    case kOpEnterClickHere:
      if (!Position()) return RequestStatus::kFailed;
      if (!MarkerAroundCursor(MarkerKindFromApiType(kClickHereApiType)).IsEmpty()) state_ |= kStateInClickHere;
      if (CTextStyle* style = CTextStyle::Of(typing_.characterStyle); style && style->HasFlag(kStyleLeftOnEntry))
        SetCharacterStyle(nullptr);
      return RequestStatus::kNotMine;
    case kOpLeaveClickHere:
      if (state_ & kStateInClickHere) {
        // The block is looked up again so that a host sees it as left.
        MarkerAroundCursor(MarkerKindFromApiType(kClickHereApiType));
        state_ &= static_cast<uint16_t>(~kStateInClickHere);
      }
      return RequestStatus::kNotMine;
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CStoryContext::ReviewRevisions(bool accept, CRequest& request) {
  int16_t whole = 0;
  if (!request.GetArgShort(1, &whole)) return RequestStatus::kFailed;
  const char* editor = nullptr;
  request.GetArgString(2, &editor);
  const char* markerName = nullptr;
  request.GetArgString(3, &markerName);
  markerName = NonEmpty(markerName);
  CStory* story = Story();
  CTextPosition* cursor = Position();
  if (!story || !cursor) return RequestStatus::kFailed;
  uint32_t runs = 0;
  if (whole && !markerName) {
    cursor->SetToStoryStart(*story, View());
    cursor_->ApplyRevisions(accept, editor, runs);
    return request.AddResultLong(static_cast<int32_t>(runs)) ? RequestStatus::kDone : RequestStatus::kFailed;
  }
  CTextRange range;
  bool found = true;
  if (markerName) {
    CFoundry* foundry = FoundryOf(story_);
    CObjRef marker = foundry ? foundry->FindMarkerByName(markerName) : CObjRef();
    CMarker* named = CMarker::Of(marker.Handle());
    found = named && MarkerRange(*named, range);
  } else {
    range.InitCollapsed(*cursor);
  }
  if (found) {
    // Only the whole-story form names an editor; the others handle every
    // editor's revisions.
    const char* who = whole ? editor : nullptr;
    WidenOverRevisedRun(range.start, View(), false);
    WidenOverRevisedRun(range.end, View(), true);
    CStory* owner = range.start.Story();
    range.start.Track(true);
    range.end.Track(false);
    if (owner) owner->BeginEdit(&range.start, true);
    range.ReviewRevisions(who, runs, accept, View());
    if (owner) owner->EndEdit(&range.end, true);
    range.start.Untrack();
    range.end.Untrack();
  }
  return request.AddResultLong(static_cast<int32_t>(runs)) ? RequestStatus::kDone : RequestStatus::kFailed;
}

CObjRef CStoryContext::MarkerAroundCursor(uint16_t kind) const {
  CFoundry* foundry = FoundryOf(story_);
  CTextPosition* cursor = Position();
  if (!foundry || !cursor) return CObjRef();
  CObjRef first = foundry->GetFirstMarker(kind);
  CObjectHandle* candidate = nullptr;
  CObjectHandle* at = first.Handle();
  for (size_t steps = 0; at && steps < kMostMarkers; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    at = marker->NextHandle();
    CTextRange range;
    if (!marker->IsEditable() || !MarkerRange(*marker, range)) continue;
    // Between two elements, only the text inside them counts.
    if (marker->HasTextElements()) {
      CTextPosition next(range.start);
      const bool adjacent = next.NextRecord(View()) && next.ParagraphHandle() == range.end.ParagraphHandle() &&
                            next.RecordOffset() == range.end.RecordOffset();
      if (!adjacent) {
        range.start.NextRecord(View());
        range.end.PrevRecord(View());
        range.end.ToRecordEnd();
      }
    }
    const int location = range.Locate(*cursor);
    if (location == kInside) candidate = marker->Handle();
    if (location == kBefore) break;
  }
  return candidate ? CObjRef(candidate) : CObjRef();
}

}  // namespace scx
