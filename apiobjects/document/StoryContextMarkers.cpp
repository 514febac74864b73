// The story object's story-marker primitives: a marker made or moved at the
// cursor, and the cursor moved to a marker.
#include "apiobjects/document/StoryContext.h"

#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "text/Story.h"
#include "text/markers/StoryMarker.h"
#include "text/TextRange.h"

namespace scx {
namespace {

constexpr int16_t kModeRange = 0;
constexpr int16_t kModeStart = 231;
constexpr int16_t kModeEnd = 409;

CFoundry* FoundryOf(const CObjRef& story) {
  return story.Handle() ? dynamic_cast<CFoundry*>(story.Handle()->Owner()) : nullptr;
}

// The cursor goes past the element when it still stands before or on it.
void StepOverElement(CTextPosition& cursor, const CTextPosition& element) {
  if (!element.ParagraphHandle() || element.IsBefore(cursor)) return;
  CTextPosition after(element);
  if (after.NextRecord()) cursor = after;
}

}  // namespace

RequestStatus CStoryContext::PlaceStoryMarker(CRequest& request) {
  int16_t type = 0;
  if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
  const char* name = nullptr;
  request.GetArgString(2, &name);
  int16_t mode = kModeRange;
  request.GetArgShort(3, &mode);
  CTextPosition* cursor = Position();
  CFoundry* foundry = FoundryOf(story_);
  if (!cursor || !foundry || !Story()) return RequestStatus::kFailed;
  const bool fresh = !name || !*name;
  // Only the range mode makes a marker.
  if (fresh && mode != kModeRange) return RequestStatus::kFailed;
  CObjRef made = fresh ? foundry->NewStoryMarker(story_, MarkerKindFromApiType(static_cast<uint16_t>(type)))
                       : foundry->FindMarkerByName(name);
  CStoryMarker* marker = CStoryMarker::Of(made.Handle());
  if (!marker) return RequestStatus::kFailed;
  const bool elements = marker->HasTextElements();
  switch (mode) {
    case kModeRange:
      if (fresh) {
        CTextRange here;
        here.InitCollapsed(*cursor);
        marker->SetRange(TypingAttributes(), here, true);
        if (elements) StepOverElement(*cursor, marker->EndPosition());
      } else {
        CTextPosition at(*cursor);
        at.Track(false);
        marker->SetStart(at, true);
        marker->SetEnd(at, true);
        at.Untrack();
      }
      break;
    case kModeStart:
    case kModeEnd: {
      // A marker of another story stays where it is; one placed nowhere yet
      // (a new field or block) comes into this story, unless its other end
      // lies in another.
      if (marker->Story() && marker->Story() != story_.Handle()) return RequestStatus::kFailed;
      if (!marker->Story()) {
        const CTextPosition* other = mode == kModeStart ? &marker->EndPosition() : marker->StartPosition();
        if (other && other->ParagraphHandle() && other->GetStory().Handle() != story_.Handle())
          return RequestStatus::kFailed;
      }
      if (mode == kModeStart)
        marker->SetStart(*cursor, true);
      else
        marker->SetEnd(*cursor, true);
      if (elements) StepOverElement(*cursor, mode == kModeStart ? *marker->StartPosition() : marker->EndPosition());
      break;
    }
    default:
      break;
  }
  return request.AddResultString(marker->GetName().c_str()) ? RequestStatus::kDone : RequestStatus::kFailed;
}

RequestStatus CStoryContext::MoveToMarker(CCommandStack& stack, CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
  CFoundry* foundry = FoundryOf(story_);
  CObjRef found = foundry ? foundry->FindMarkerByName(name) : CObjRef();
  CMarker* marker = CMarker::Of(found.Handle());
  if (!marker || marker->Story() != story_.Handle()) return RequestStatus::kFailed;
  ApplySelection(stack, marker->CreateSelection());
  return RequestStatus::kDone;
}

}  // namespace scx
