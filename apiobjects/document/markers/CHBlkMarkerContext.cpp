/*
 * Serves host requests on a click-here block by turning numeric operation and property ids into
 * calls on the block and its foundry. Handle looks the block up afresh from the marker reference
 * for each request, takes the prompt replacement and the block's own properties itself, and hands
 * whatever is left to HandleMarker. A kNotMine from GetProperty or SetProperty is the signal for
 * that hand-over, so it must not be turned into a failure. Story children made by CreateChild are
 * freed again in AbsorbChild. The constant tables describe the same ids to the router and have to
 * stay in step with the switches.
 */
#include "apiobjects/document/markers/CHBlkMarkerContext.h"

#include <new>
#include <string>

#include "apiobjects/document/StoryContext.h"
#include "apiobjects/document/markers/MarkerTables.h"
#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "text/Story.h"
#include "text/markers/CHBlkMarker.h"

namespace scx {

namespace {

using namespace marker_tables;

constexpr uint16_t kPrimReplacePrompt = 60;

constexpr uint16_t kPropText = 139;
constexpr uint16_t kPropValue = 550;
constexpr uint16_t kPropNumber = 93;
constexpr uint16_t kPropShowsPrompt = 655;
constexpr uint16_t kPropFlag4 = 509;
constexpr uint16_t kPropFlag8 = 510;
constexpr uint16_t kPropPromptsHidden = 444;
constexpr uint16_t kPropFirstName = 115;
constexpr uint16_t kPropLastName = 149;
constexpr uint16_t kPropNextName = 249;
constexpr uint16_t kPropPreviousName = 534;
constexpr uint16_t kPropEmpty = 411;
constexpr uint16_t kPropFlag20 = 248;
constexpr uint16_t kPropFlag40 = 83;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CCHBlkMarkerContext::kApiType,
    CCHBlkMarkerContext::kApiType, 0, 0,
    CCHBlkMarkerContext::kChildPrompt, 0, 0,
    kApiTypeStory, 0, 0,
    SCX_MARKER_CHILDREN, 0};
// A row holds the id, the number of arguments, one type code for each argument, then kLocked or 0,
// and a closing 0. The count must match the type codes that follow it: the prompt replacement has
// 1 and a single kText.
constexpr uint16_t kPrimitiveTable[] = {
    CCHBlkMarkerContext::kApiType,
    kPrimReplacePrompt, 1, kText, kLocked, 0,
    SCX_MARKER_PRIMITIVES, 0};
// Each row written out here has five entries: id, type, access and two zeros. A property added
// here also needs a case in GetProperty or SetProperty, or it falls through to the base.
constexpr uint16_t kPropertyTable[] = {
    CCHBlkMarkerContext::kApiType,
    kPropText, kText, kAccessReadWrite, 0, 0,
    kPropValue, kShort, kAccessReadWrite, 0, 0,
    kPropNumber, kLong, kAccessReadWrite, 0, 0,
    kPropFlag4, kBool, kAccessReadWrite, 0, 0,
    kPropFlag8, kBool, kAccessReadWrite, 0, 0,
    kPropPromptsHidden, kBool, kAccessReadWrite, 0, 0,
    kPropFirstName, kText, kAccessRead, 0, 0,
    kPropLastName, kText, kAccessRead, 0, 0,
    kPropNextName, kText, kAccessRead, 0, 0,
    kPropPreviousName, kText, kAccessRead, 0, 0,
    kPropEmpty, kBool, kAccessRead, 0, 0,
    kPropShowsPrompt, kBool, kAccessReadWrite, 0, 0,
    kPropFlag20, kBool, kAccessReadWrite, 0, 0,
    kPropFlag40, kBool, kAccessReadWrite, 0, 0,
    SCX_MARKER_PROPERTIES, 0};
// clang-format on

// The block flag a boolean property reads and sets; 0 for none.
uint16_t FlagOf(uint16_t id) {
  // GetProperty and SetProperty also use a nonzero result as the test for a flag property. The
  // hidden-prompts property is left out on purpose of that path: its bit is read directly, but
  // written through SetPromptsHidden.
  switch (id) {
    case kPropShowsPrompt:
      return CCHBlkMarker::kShowsPrompt;
    case kPropFlag4:
      return 0x4;
    case kPropFlag8:
      return 0x8;
    case kPropFlag20:
      return 0x20;
    case kPropFlag40:
      return 0x40;
    default:
      return 0;
  }
}

// Null when the block has no handle or its owner is not a foundry, so callers check before they
// search.
CFoundry* FoundryOf(const CCHBlkMarker& block) {
  return block.Handle() ? dynamic_cast<CFoundry*>(block.Handle()->Owner()) : nullptr;
}

// A reference that yields no block gives an empty name, which lets the neighbour properties answer
// with empty text instead of failing.
std::string BlockName(const CObjRef& found) {
  CCHBlkMarker* block = CCHBlkMarker::Of(found.Handle());
  return block ? block->GetName() : std::string();
}

}  // namespace

void CCHBlkMarkerContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CCHBlkMarkerContext", buffer, size); }
const uint16_t* CCHBlkMarkerContext::ClassTable() { return kClassTable; }
const uint16_t* CCHBlkMarkerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CCHBlkMarkerContext::PropertyTable() { return kPropertyTable; }

CContext* CCHBlkMarkerContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  CCHBlkMarker* block = CCHBlkMarker::Of(MarkerRef().Handle());
  if (!block) return nullptr;
  switch (childType) {
    case kApiType:
      // The object serves as its own child here, so nothing is allocated and nothing may be
      // deleted for this type later.
      return this;
    case kChildPrompt: {
      CObjectHandle* prompt = block->GetPrompt();
      return CStory::FromHandle(prompt) ? new (std::nothrow) CStoryContext(CObjRef(prompt)) : nullptr;
    }
    case kApiTypeStory:
      return NewMarkerStoryContext(*block);
    default:
      return nullptr;
  }
}

bool CCHBlkMarkerContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // The block's own type must leave here untouched, because the child is then this very object and
  // deleting it would destroy the object in use.
  if (childType != kChildPrompt && childType != kApiTypeStory) return true;
  delete child;
  return false;
}

RequestStatus CCHBlkMarkerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CCHBlkMarker* block = CCHBlkMarker::Of(MarkerRef().Handle());
  if (!block) return HandleMarker(operation, request);
  if (operation == kPrimReplacePrompt) {
    const char* name = nullptr;
    if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
    // The name is looked up in the document core if there is one, and otherwise in the foundry
    // that owns the block.
    CFoundry* core = GetDocumentCore() ? GetDocumentCore() : FoundryOf(*block);
    CObjRef found = core ? core->FindObject(name) : CObjRef();
    // Only a story replaces the prompt: anything else counts as not found.
    if (CStory::FromHandle(found.Handle())) block->ReplacePrompt(found.Handle());
    // An unknown name also ends here with kDone, so the status does not tell the host whether the
    // prompt was replaced.
    return RequestStatus::kDone;
  }
  if (operation == kOpGetProperty || operation == kOpSetProperty) {
    int16_t id = 0;
    if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
    const RequestStatus status = operation == kOpGetProperty
                                     ? GetProperty(*block, static_cast<uint16_t>(id), request)
                                     : SetProperty(*block, static_cast<uint16_t>(id), request);
    // A property that is not the block's own, such as the marker's name, goes on to HandleMarker
    // below.
    if (status != RequestStatus::kNotMine) return status;
  }
  return HandleMarker(operation, request);
}

RequestStatus CCHBlkMarkerContext::GetProperty(CCHBlkMarker& block, uint16_t id, CRequest& request) {
  if (const uint16_t flag = FlagOf(id)) return AnswerShort(request, (block.BlockFlags() & flag) ? 1 : 0);
  CFoundry* foundry = FoundryOf(block);
  switch (id) {
    case kPropText:
      return AnswerText(request, block.GetText().c_str());
    case kPropValue:
      // The 16 bits are kept but read as signed: a value of 40000 reaches the host as -25536.
      return AnswerShort(request, static_cast<int16_t>(block.Value()));
    case kPropNumber:
      return AnswerLong(request, static_cast<int32_t>(block.Number()));
    case kPropPromptsHidden:
      return AnswerShort(request, (block.BlockFlags() & CCHBlkMarker::kPromptsHidden) ? 1 : 0);
    case kPropEmpty:
      return AnswerShort(request, block.IsEmpty() ? 1 : 0);
    case kPropFirstName:
      // A search upward from 0 gives the first block; the last one is found by searching downward
      // from the largest 32-bit number.
      return AnswerText(request, foundry ? BlockName(FindNextClickHere(*foundry, 0)).c_str() : "");
    case kPropLastName:
      return AnswerText(request, foundry ? BlockName(FindPreviousClickHere(*foundry, 0xFFFFFFFFu)).c_str() : "");
    case kPropNextName: {
      if (!foundry) return AnswerText(request, "");
      CObjRef next = FindNextClickHere(*foundry, block.Number());
      // After the last block the first one.
      if (next.IsEmpty()) next = FindNextClickHere(*foundry, 0);
      return AnswerText(request, BlockName(next).c_str());
    }
    case kPropPreviousName: {
      if (!foundry) return AnswerText(request, "");
      CObjRef previous = FindPreviousClickHere(*foundry, block.Number());
      // Wraps round as the next name does. With blocks numbered 10, 20 and 30, the search below 10
      // finds nothing, and the second one, from the top, gives 30.
      if (previous.IsEmpty()) previous = FindPreviousClickHere(*foundry, 0xFFFFFFFFu);
      return AnswerText(request, BlockName(previous).c_str());
    }
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CCHBlkMarkerContext::SetProperty(CCHBlkMarker& block, uint16_t id, CRequest& request) {
  if (id == kPropText) {
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    block.SetText(text);
    return RequestStatus::kDone;
  }
  const uint16_t flag = FlagOf(id);
  // Foreign ids are turned away before the value is read, so that the base can read the arguments
  // in its own way.
  if (!flag && id != kPropValue && id != kPropNumber && id != kPropPromptsHidden) return RequestStatus::kNotMine;
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  if (flag) {
    const uint16_t flags = block.BlockFlags();
    // Only the chosen bit changes: with flags 0x24, clearing 0x4 leaves 0x20, and setting 0x8
    // gives 0x2C.
    block.SetBlockFlags(static_cast<uint16_t>(value ? flags | flag : flags & ~flag));
  } else if (id == kPropValue) {
    // The low 16 bits are kept: 70000 is stored as 4464, and -1 as 65535.
    block.SetValue(static_cast<uint16_t>(value));
  } else if (id == kPropNumber) {
    block.SetNumber(static_cast<uint32_t>(value));
  } else {
    // The test above leaves only the hidden-prompts property for this branch.
    block.SetPromptsHidden(value != 0);
  }
  return RequestStatus::kDone;
}

}  // namespace scx
