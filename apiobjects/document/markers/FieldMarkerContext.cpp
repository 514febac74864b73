/*
 * Serves host requests on a field: it reads and changes the field's code, flags and result story,
 * and can move on to another field. Handle looks the field up from the marker reference, tries the
 * field's own operations first and lets HandleMarker answer the rest. NextField replaces the
 * marker reference of this same object, so later requests reach the new field without a new object
 * being made. Property ids that GetProperty or SetProperty do not know come back as kNotMine and
 * go to the base. That is also how a new name is set, while reading the name is answered here.
 */
#include "apiobjects/document/markers/FieldMarkerContext.h"

#include <string>

#include "apiobjects/document/markers/MarkerTables.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "text/Story.h"
#include "text/markers/FieldMarker.h"

namespace scx {

namespace {

using namespace marker_tables;

constexpr uint16_t kPrimUnanswered49 = 49;
constexpr uint16_t kPrimNextField = 72;
constexpr uint16_t kPrimSetCode = 94;

constexpr uint16_t kPropMarksDocument = 54;
constexpr uint16_t kPropMarksField = 59;
constexpr uint16_t kPropAlwaysResult = 308;
constexpr uint16_t kPropFixedCode = 291;
constexpr uint16_t kPropCode = 312;
constexpr uint16_t kPropKind = 141;
constexpr uint16_t kPropResultStory = 210;
constexpr uint16_t kPropShowsResult = 337;
constexpr uint16_t kPropNotesChange = 231;

// Fields walk a list that a damaged file may have looped.
constexpr size_t kMaxSteps = size_t{1} << 24;

// clang-format off
constexpr uint16_t kClassTable[] = {CFieldMarkerContext::kApiType, SCX_MARKER_CHILDREN, 0};
// The second entry of a row counts the type codes after it: the code setter has 2, kText and
// kEnum, while a row with 0 goes straight on to its closing entries.
constexpr uint16_t kPrimitiveTable[] = {
    CFieldMarkerContext::kApiType,
    kPrimUnanswered49, 0, kLocked, 0,
    kPrimNextField, 0, 0, 0,
    kPrimSetCode, 2, kText, kEnum, kLocked, 0,
    kPrimPlainText, 0, 0, 0,
    SCX_MARKER_PRIMITIVES, 0};
constexpr uint16_t kPropertyTable[] = {
    CFieldMarkerContext::kApiType,
    kPropName, kText, kAccessReadWrite, 0, 0,
    kPropMarksDocument, kBool, kAccessReadWrite, 0, 0,
    kPropMarksField, kBool, kAccessWrite, 0, 0,
    kPropAlwaysResult, kBool, kAccessReadWrite, 0, 0,
    kPropFixedCode, kBool, kAccessReadWrite, 0, 0,
    kPropCode, kText, kAccessRead, 0, 0,
    kPropKind, kEnum, kAccessRead, 0, 0,
    kPropName, kText, kAccessReadWrite, 0, 0,
    kPropResultStory, kText, kAccessReadWrite, 0, 0,
    kPropShowsResult, kBool, kAccessRead, 0, 0,
    kPropNotesChange, kBool, kAccessRead, 0, 0,
    SCX_MARKER_PROPERTIES, 0};
// clang-format on

CFoundry* FoundryOf(const CFieldMarker& field) {
  // Null when the field has no handle or is owned by something other than a foundry.
  return field.Handle() ? dynamic_cast<CFoundry*>(field.Handle()->Owner()) : nullptr;
}

// Reads the whole flag word and writes it back with one bit changed, so the other flags survive:
// 0x5 with bit 0x4 switched off becomes 0x1.
void SetFieldFlag(CFieldMarker& field, uint16_t flag, bool on) {
  const uint16_t flags = field.FieldFlags();
  field.SetFieldFlags(static_cast<uint16_t>(on ? flags | flag : flags & ~flag));
}

}  // namespace

void CFieldMarkerContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CFieldMarkerContext", buffer, size); }
const uint16_t* CFieldMarkerContext::ClassTable() { return kClassTable; }
const uint16_t* CFieldMarkerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CFieldMarkerContext::PropertyTable() { return kPropertyTable; }

RequestStatus CFieldMarkerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CFieldMarker* field = CFieldMarker::Of(MarkerRef().Handle());
  // Without a field the object still answers what the base can, and the base makes its own check
  // of the marker.
  if (!field) return HandleMarker(operation, request);
  switch (operation) {
    case kPrimNextField:
      return NextField();
    case kPrimSetCode: {
      const char* code = nullptr;
      if (!request.GetArgString(1, &code)) return RequestStatus::kFailed;
      int16_t kind = 0;
      // The kind may be left out: the result of the read is not checked, and kind starts at 0.
      request.GetArgShort(2, &kind);
      field->SetCode(code, static_cast<uint16_t>(kind));
      return RequestStatus::kDone;
    }
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      const RequestStatus status = operation == kOpGetProperty
                                       ? GetProperty(*field, static_cast<uint16_t>(id), request)
                                       : SetProperty(*field, static_cast<uint16_t>(id), request);
      // Leaving the switch with kNotMine leads to HandleMarker below, which knows the properties
      // common to markers.
      if (status != RequestStatus::kNotMine) return status;
      break;
    }
    default:
      break;
  }
  return HandleMarker(operation, request);
}

// At the last field the object keeps its field, so that it stays usable.
RequestStatus CFieldMarkerContext::NextField() {
  // Handle has already found a field behind this reference; a new caller must make the same check,
  // since the pointer is used at once.
  CFieldMarker* field = CFieldMarker::Of(MarkerRef().Handle());
  CObjectHandle* at = field->NextHandle();
  // The bound of 16,777,216 steps ends the walk if the list loops through markers that are not
  // fields. Reaching it counts as finding no next field.
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CMarker* marker = CMarker::Of(at);
    if (!marker) break;
    // Other markers filed with the fields are passed over.
    if (CFieldMarker::Of(at)) {
      // From here on the object stands for the field found, and pointers to the earlier field no
      // longer match MarkerRef.
      SetMarker(CObjRef(at));
      return RequestStatus::kDone;
    }
    at = marker->NextHandle();
  }
  return RequestStatus::kFailed;
}

RequestStatus CFieldMarkerContext::GetProperty(CFieldMarker& field, uint16_t id, CRequest& request) {
  const uint16_t flags = field.FieldFlags();
  switch (id) {
    case kPropName:
      return AnswerText(request, field.GetName().c_str());
    case kPropMarksDocument:
      return AnswerShort(request, (flags & CFieldMarker::kMarksDocument) ? 1 : 0);
    case kPropNotesChange:
      return AnswerShort(request, (flags & CFieldMarker::kNotesChange) ? 1 : 0);
    case kPropFixedCode:
      return AnswerShort(request, (flags & CFieldMarker::kFixedCode) ? 1 : 0);
    case kPropAlwaysResult:
    // Both ids report the same bit, but only the first of them can be set.
    case kPropShowsResult:
      return AnswerShort(request, (flags & CFieldMarker::kAlwaysResult) ? 1 : 0);
    case kPropKind:
      return AnswerShort(request, static_cast<int16_t>(field.KindCode()));
    case kPropResultStory: {
      // Must come before ResultStory is read, so that the name given is that of the story the
      // field has after the refresh.
      field.Refresh();
      CStory* result = CStory::FromHandle(field.ResultStory());
      return AnswerText(request, result ? result->GetName().c_str() : "");
    }
    case kPropCode:
      return AnswerText(request, field.CodeText().c_str());
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CFieldMarkerContext::SetProperty(CFieldMarker& field, uint16_t id, CRequest& request) {
  // Handled ahead of the other properties because its argument is a text, while the rest share one
  // read of a short.
  if (id == kPropResultStory) {
    const char* name = nullptr;
    if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
    CFoundry* foundry = FoundryOf(field);
    CObjRef found = foundry ? foundry->FindObject(name) : CObjRef();
    // Only a story takes the result: anything else counts as not found.
    CStory* story = CStory::FromHandle(found.Handle());
    if (!story) return RequestStatus::kDone;
    field.SetResultStory(found.Handle());
    // A story that already carries the flag is left alone, so it is not announced as modified for
    // nothing. Otherwise BeforeModify has to come before the change.
    if (!(story->ContentFlags() & CMarker::kStoryNotEditable)) {
      story->BeforeModify();
      story->SetContentFlags(CMarker::kStoryNotEditable);
    }
    return RequestStatus::kDone;
  }
  int16_t value = 0;
  // This first switch only sorts ids: known ones get their value read, foreign ones go back to the
  // base with their arguments unread.
  switch (id) {
    case kPropMarksDocument:
    case kPropMarksField:
    case kPropFixedCode:
    case kPropAlwaysResult:
    case kPropNotesChange:
      if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
      break;
    default:
      return RequestStatus::kNotMine;
  }
  // Exactly 1 switches a flag on; 0, 2 and -1 all switch it off. The base's registered property
  // differs, as it takes any nonzero value as on.
  const bool on = value == 1;
  switch (id) {
    case kPropMarksDocument:
      SetFieldFlag(field, CFieldMarker::kMarksDocument, on);
      // The document is told when a marking field appears. Switching the field's flag off leaves
      // the document's flag as it is.
      if (on) {
        if (CDocument* document = CDocument::OfObject(field))
          document->SetFlags(document->GetFlags() | CFieldMarker::kDocumentHasMarkingField);
      }
      break;
    // Changes the same field bit as the property above but leaves the document's flags alone.
    case kPropMarksField:
      SetFieldFlag(field, CFieldMarker::kMarksDocument, on);
      break;
    case kPropFixedCode:
      SetFieldFlag(field, CFieldMarker::kFixedCode, on);
      break;
    case kPropAlwaysResult:
      SetFieldFlag(field, CFieldMarker::kAlwaysResult, on);
      break;
    // Only the change-noting property is left here, since the first switch has returned for every
    // unknown id.
    default:
      SetFieldFlag(field, CFieldMarker::kNotesChange, on);
      break;
  }
  return RequestStatus::kDone;
}

}  // namespace scx
