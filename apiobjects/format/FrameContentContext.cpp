/*
 * Answers requests about a picture inside a frame, a graphic or an OLE object, by looking the
 * content up afresh and reading or changing it on the spot. Create picks the class for the
 * content's kind, and with it the tables of child types, primitives and properties. A request
 * enters that class's Execute, which serves its own ids and hands the others to
 * CFrameContentContext::Execute, which hands what it does not serve to CContentContext. An id
 * served at one level therefore hides the same id further down. Both levels here fail at once when
 * the content cannot be found, so the code after that check uses the pointer freely.
 */
#include "apiobjects/format/FrameContentContext.h"

#include <new>
#include <string>

#include "application/PropertyAnswer.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/Selection.h"
#include "layout/BaseLayout.h"
#include "layout/frames/ExternalGraphic.h"
#include "layout/frames/FrameContent.h"
#include "layout/frames/OleObject.h"

namespace scx {
namespace {

// One-letter names for value types and access rights, so that a table row fits on one line and its
// columns can be counted by eye.
constexpr uint16_t S = kValueText;
constexpr uint16_t I = kValueShort;
constexpr uint16_t L = kValueLong;
constexpr uint16_t B = kTypeBoolean;
constexpr uint16_t M = 0x1002;  // a measurement, 16.16 points
constexpr uint16_t R = kAccessRead;
constexpr uint16_t W = kAccessWrite;
constexpr uint16_t RW = kAccessReadWrite;
constexpr uint16_t kTypeContentKind = 0x8221;
constexpr uint16_t kTypeMarkerApiType = 0x8741;

// Both kinds answer to this type besides their own, so a caller can ask for the picture without
// knowing which kind it is.
constexpr uint16_t kChildFrameObject = 428;

// Requests both kinds serve.
constexpr uint16_t kPropLayoutName = 6;
constexpr uint16_t kPropWidth = 11;
constexpr uint16_t kPropHeight = 12;
constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropIsContent = 41;
constexpr uint16_t kPropPositionX = 89;
constexpr uint16_t kPropPositionY = 90;
constexpr uint16_t kPropStyleName = 109;
constexpr uint16_t kPropCanHoldText = 253;
constexpr uint16_t kPropUsesScaleMode = 385;
constexpr uint16_t kPropIsEmpty = 411;
constexpr uint16_t kPropKind = 479;
constexpr uint16_t kPropDisplayWidth = 593;
constexpr uint16_t kPropDisplayHeight = 594;
constexpr uint16_t kPrimMarkerName = 68;
constexpr uint16_t kPrimSelectionKind = 170;
// A primitive id. The 18 in the child lists and in CanSelectChild is a child type, and the two
// numberings are unrelated.
constexpr uint16_t kPrimAsksSelection = 18;
constexpr uint16_t kPrimNothing = 228;

// The graphic's own.
constexpr uint16_t kPropFileName = 375;
constexpr uint16_t kPropSecondItem = 378;
// COleObjectContext serves this id too, but takes the answer from its item's flags.
constexpr uint16_t kPropHasSecondBlock = 379;
constexpr uint16_t kPropSecondBlockName = 380;
constexpr uint16_t kPropDescription = 693;
constexpr uint16_t kPropFirstItem = 712;
constexpr uint16_t kPropAlwaysZero = 678;

// The OLE object's own.
constexpr uint16_t kPropItemName = 34;
constexpr uint16_t kPropOption = 522;
constexpr uint16_t kPropShown = 637;
constexpr uint16_t kPropItemFlag1 = 656;
constexpr uint16_t kPrimLookUp = 169;
// Listed in both primitive tables. The graphic's IsPrimitiveEnabled allows it, while the OLE
// object's refuses this id alone.
constexpr uint16_t kPrimRefused = 114;

// clang-format off
#define FRAME_OBJECT_PRIMITIVES \
    kPrimMarkerName, 1, kTypeMarkerApiType, 1, 0, \
    104, 5, I, L, M, M, B, 0, 0, \
    kPrimNothing, 0, 1, 0, \
    17, 1, B, 1, 0, \
    kPrimAsksSelection, 1, B, 0, 0, \
    kPrimSelectionKind, 0, 0, 0, \
    kPrimLookUp, 2, S, L, 0, 0, \
    kOpTakeSelection, 0, 0, 0, \
    kOpGiveSelection, 0, 0, 0, \
    kOpContentPlacement, 9, L, 0xa4e1, 0xac21, M, M, L, M, M, L, 1, 0, \
    kOpTakeSelection, 0, 0, 0, \
    kOpGiveSelection, 0, 0, 0

// Five values to a row: the id, the value type, the access right and two more that are 0
// throughout. The list ends without a comma, so the table that uses it adds one before its closing
// 0.
#define FRAME_OBJECT_PROPERTIES \
    kPropUsesScaleMode, B, R, 0, 0, \
    kPropWidth, M, R, 0, 0, \
    kPropHeight, M, R, 0, 0, \
    kPropDisplayWidth, M, R, 0, 0, \
    kPropDisplayHeight, M, R, 0, 0, \
    403, B, R, 0, 0, \
    126, S, R, 0, 0, \
    kPropLayoutName, S, R, 0, 0, \
    335, M, R, 0, 0, \
    336, M, R, 0, 0, \
    kPropPositionX, M, R, 0, 0, \
    kPropPositionY, M, R, 0, 0, \
    700, L, R, 0, 0, \
    kPropKind, kTypeContentKind, R, 0, 0, \
    kPropName, S, RW, 0, 0, \
    kPropStyleName, S, RW, 0, 0, \
    kPropIsEmpty, B, R, 0, 0, \
    kPropIsContent, B, R, 0, 0, \
    kPropCanHoldText, B, R, 0, 0, \
    684, B, RW, 0, 0, \
    685, B, RW, 0, 0

// A row holds a child type, the number of its arguments, their types and a 0. A type reachable
// both plainly and by name needs two rows, one with no argument and one with a string, which
// CreateChild then reads as argument 2.
#define FRAME_OBJECT_CHILDREN(type) \
    type, 0, 0, \
    type, 1, S, 0, \
    kChildFrameObject, 0, 0, \
    kChildFrameObject, 1, S, 0, \
    28, 0, 0, \
    146, 0, 0, \
    18, 0, 0, \
    CContentContext::kApiType, 0, 0, \
    CContentContext::kApiType, 1, S, 0

// The object's own type comes first, then the child rows, then a 0 that ends the table.
constexpr uint16_t kGraphicClassTable[] = {CPIGraphicContext::kApiType, FRAME_OBJECT_CHILDREN(CPIGraphicContext::kApiType), 0};

// After the object's type, each row is an id, an argument count, that many types and two more
// values. Row lengths vary with the count, so a count that disagrees with its types shifts the
// meaning of everything after it. For example, "186, 2, L, B, 1, 0" takes a long and a boolean.
constexpr uint16_t kGraphicPrimitiveTable[] = {
    CPIGraphicContext::kApiType,
    13, 6, S, L, L, S, L, L, 0, 0,
    79, 1, I, 0, 0,
    108, 1, S, 1, 0,
    126, 2, L, S, 1, 0,
    101, 3, S, S, B, 1, 0,
    100, 1, S, 1, 0,
    186, 2, L, B, 1, 0,
    191, 2, L, B, 1, 0,
    266, 1, L, 1, 0,
    102, 0, 1, 0,
    19, 0, 1, 0,
    31, 0, 1, 0,
    210, 0, 1, 0,
    kPrimRefused, 2, B, B, 0, 0,
    177, 1, S, 1, 0,
    175, 2, B, B, 1, 0,
    115, 1, S, 0, 0,
    209, 3, I, I, I, 1, 0,
    171, 0, 0, 0,
    172, 2, L, L, 0, 0,
    173, 2, L, L, 0, 0,
    183, 0, 0, 0,
    184, 1, L, 0, 0,
    178, 0, 0, 0,
    77, 2, L, 0x8561, 1, 0,
    78, 1, L, 1, 0,
    207, 1, I, 1, 0,
    208, 2, I, L, 1, 0,
    226, 1, S, 1, 0,
    240, 4, S, L, B, L, 1, 0,
    241, 1, B, 1, 0,
    242, 1, L, 1, 0,
    273, 1, L, 1, 0,
    268, 1, L, 1, 0,
    270, 1, L, 1, 0,
    272, 1, L, 1, 0,
    269, 1, L, 1, 0,
    271, 1, L, 1, 0,
    277, 1, L, 1, 0,
    106, 0, 1, 0,
    FRAME_OBJECT_PRIMITIVES,
    0};

// A row only declares a property; the answer comes from Execute. An id listed here without a case
// in CPIGraphicContext::Execute goes on to the base classes.
constexpr uint16_t kGraphicPropertyTable[] = {
    CPIGraphicContext::kApiType,
    341, B, R, 0, 0,
    kPropFileName, S, RW, 0, 0,
    342, B, R, 0, 0,
    279, S, RW, 0, 0,
    280, S, RW, 0, 0,
    kPropHasSecondBlock, B, R, 0, 0,
    kPropSecondBlockName, S, R, 0, 0,
    374, S, RW, 0, 0,
    400, M, R, 0, 0,
    409, S, R, 0, 0,
    410, I, R, 0, 0,
    150, B, R, 0, 0,
    475, S, R, 0, 0,
    590, B, R, 0, 0,
    591, B, R, 0, 0,
    606, B, R, 0, 0,
    592, B, R, 0, 0,
    582, S, R, 0, 0,
    583, I, R, 0, 0,
    655, S, R, 0, 0,
    584, S, R, 0, 0,
    585, B, RW, 0, 0,
    627, B, R, 0, 0,
    kPropAlwaysZero, B, R, 0, 0,
    658, B, R, 0, 0,
    504, S, R, 0, 0,
    kPropDescription, S, RW, 0, 0,
    608, B, R, 0, 0,
    609, S, R, 0, 0,
    610, S, R, 0, 0,
    607, L, RW, 0, 0,
    696, S, W, 0, 0,
    697, S, R, 0, 0,
    698, S, R, 0, 0,
    kPropFirstItem, S, R, 0, 0,
    kPropSecondItem, S, R, 0, 0,
    FRAME_OBJECT_PROPERTIES,
    0};

constexpr uint16_t kOleClassTable[] = {COleObjectContext::kApiType, FRAME_OBJECT_CHILDREN(COleObjectContext::kApiType), 0};

// Ids are read per class: 240 takes four arguments on a graphic but three here, and 242 takes one
// there and none here. A new row of this class also needs a decision in
// COleObjectContext::Execute, which fails some ids itself and passes unknown ones down.
constexpr uint16_t kOlePrimitiveTable[] = {
    COleObjectContext::kApiType,
    80, 3, S, L, B, 1, 0,
    89, 3, S, S, L, 1, 0,
    90, 2, S, L, 1, 0,
    121, 5, L, B, L, S, S, 1, 0,
    204, 3, L, S, B, 1, 0,
    203, 1, L, 1, 0,
    205, 1, L, 1, 0,
    206, 1, L, 1, 0,
    168, 2, L, B, 1, 0,
    3, 1, L, 1, 0,
    185, 5, L, I, I, I, B, 0, 0,
    240, 3, S, L, B, 1, 0,
    241, 1, B, 1, 0,
    242, 0, 1, 0,
    250, 0, 1, 0,
    kPrimRefused, 2, B, B, 0, 0,
    282, 5, S, S, B, B, L, 1, 0,
    283, 5, S, S, B, B, L, 1, 0,
    316, 1, B, 0, 0,
    FRAME_OBJECT_PRIMITIVES,
    0};

// The rows whose value this class does not work out are answered with a plain 0 in Execute, so a
// row added here needs a case there or it falls to the base classes.
constexpr uint16_t kOlePropertyTable[] = {
    COleObjectContext::kApiType,
    kPropOption, B, RW, 0, 0,
    kPropHasSecondBlock, B, R, 0, 0,
    585, B, RW, 0, 0,
    586, S, R, 0, 0,
    587, S, R, 0, 0,
    588, S, R, 0, 0,
    741, L, R, 0, 0,
    708, L, R, 0, 0,
    622, L, R, 0, 0,
    709, L, W, 0, 0,
    688, L, R, 0, 0,
    625, S, R, 0, 0,
    626, L, R, 0, 0,
    627, B, R, 0, 0,
    kPropShown, B, R, 0, 0,
    kPropItemFlag1, B, R, 0, 0,
    726, B, R, 0, 0,
    657, S, R, 0, 0,
    699, S, R, 0, 0,
    701, L, R, 0, 0,
    kPropItemName, S, R, 0, 0,
    FRAME_OBJECT_PROPERTIES,
    0};
// clang-format on

#undef FRAME_OBJECT_PRIMITIVES
#undef FRAME_OBJECT_PROPERTIES
#undef FRAME_OBJECT_CHILDREN

// Status 1 with the single result 0: the asked value is not there.
RequestStatus AnswerNone(CRequest& request) {
  request.AddResultShort(0);
  return RequestStatus::kDone;
}

RequestStatus AnswerString(CRequest& request, const std::string& text) { return AnswerText(request, text.c_str()); }

}  // namespace

// The order is graphic first, then OLE object. The new object is not kept here, and nullptr stands
// both for another kind of content and for a failed allocation, so a caller cannot tell the two
// apart.
CContentContext* CFrameContentContext::Create(const CObjRef& content) {
  CObjectHandle* handle = content.Handle();
  if (handle && dynamic_cast<CExternalGraphic*>(handle->GetObject())) return new (std::nothrow) CPIGraphicContext(content);
  if (COleObject::Of(handle)) return new (std::nothrow) COleObjectContext(content);
  return nullptr;
}

// Resolved from the stored reference at every call, and it can come back null. Callers check the
// result within each request and do not hold it across requests.
CFrameContent* CFrameContentContext::Content() const { return CFrameContent::Of(content_.Handle()); }

// Each call replaces the kept selection with a new one. The returned reference is to the member
// itself, so after a second call an earlier result shows the newer selection.
const CObjRef& CFrameContentContext::MakeSelection() {
  selection_ = CFrameContentSelection::Create();
  // When no selection could be made, or it is of another class, the target is left unset and the
  // reference is still returned.
  if (auto* selection = selection_.Handle() ? dynamic_cast<CSelection*>(selection_.Handle()->GetObject()) : nullptr)
    selection->SetTarget(content_);
  return selection_;
}

// No object is made: the picture stands for itself as its own child, so the result is this object
// or nullptr. The type is checked first, because a matching name must not let a foreign type
// through.
CContext* CFrameContentContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType != OwnApiType() && childType != kChildFrameObject && childType != CContentContext::kApiType)
    return nullptr;
  const char* name = nullptr;
  // A request without a name means the plain form, which matches whatever the content is called.
  if (!request.GetArgString(2, &name)) return this;
  CFrameContent* content = Content();
  // With a name, the content must still exist and bear it. With a content named "Logo", asking for
  // "Logo" gives this object and any other name gives nullptr.
  return content && content->GetName() == name ? this : nullptr;
}

// Asks the foundry that owns the content for a marker of the requested kind and answers that
// marker's name. Only a missing type argument fails. If there is no foundry, no marker, or a
// marker that is not a named object, the answer is an empty string with a done status.
RequestStatus CFrameContentContext::GetMarkerName(CRequest& request) {
  int16_t apiType = 0;
  if (!request.GetArgShort(1, &apiType)) return RequestStatus::kFailed;
  CFrameContent* content = Content();
  CObjectHandle* handle = content ? content->Handle() : nullptr;
  auto* foundry = handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
  CObjRef marker;
  if (foundry) marker = foundry->NewMarker(content_, MarkerKindFromApiType(static_cast<uint16_t>(apiType)));
  auto* named = marker.Handle() ? dynamic_cast<CNamedTreeObject*>(marker.Handle()->GetObject()) : nullptr;
  request.AddResultString(named ? named->GetName().c_str() : "");
  return RequestStatus::kDone;
}

// Reached from both kinds after they have taken their own ids. The primitives are dealt with
// first, then sets, then gets; whatever is not recognised goes to CContentContext with the request
// unchanged.
RequestStatus CFrameContentContext::Execute(uint16_t operation, CCommandStack& stack, CRequest& request) {
  CFrameContent* content = Content();
  if (!content) return RequestStatus::kFailed;
  if (operation == kPrimMarkerName) return GetMarkerName(request);
  if (operation == kPrimNothing) return RequestStatus::kDone;
  // Goes through the virtual IsPrimitiveEnabled, so the kind decides. Both kinds here say yes to
  // kPrimAsksSelection, which leads to 4 for a graphic and 8 for an OLE object. An undecided reply
  // adds no result, while a refusal answers 0.
  if (operation == kPrimSelectionKind) {
    switch (IsPrimitiveEnabled(kPrimAsksSelection, request)) {
      case Decision::kUndecided:
        return RequestStatus::kNotMine;
      case Decision::kYes:
        request.AddResultShort(content->IsGraphic() ? 4 : 8);
        return RequestStatus::kDone;
      default:
        request.AddResultShort(0);
        return RequestStatus::kDone;
    }
  }
  if (operation != kOpGetProperty && operation != kOpSetProperty) return CContentContext::Execute(operation, stack, request);
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (operation == kOpSetProperty) {
    // The name is the one property set at this level. The other sets go on to CContentContext,
    // even for ids that are read below.
    if (id != kPropName) return CContentContext::Execute(operation, stack, request);
    const char* name = nullptr;
    if (!request.GetArgString(2, &name)) return RequestStatus::kFailed;
    content->SetName(name);
    return RequestStatus::kDone;
  }
  switch (static_cast<uint16_t>(id)) {
    // The layout is looked up at each request, and a content without a governing layout answers a
    // short 0 in place of a string.
    case kPropLayoutName: {
      CBaseLayout* layout = content->GetGoverningLayout();
      if (!layout) return AnswerNone(request);
      return AnswerString(request, layout->GetName());
    }
    // Property 11 on a graphic, for instance, has no case in CPIGraphicContext::Execute, arrives
    // here and gives a long 0. The size read from the content is under 593 and 594.
    case kPropWidth:
    case kPropHeight:
      // A frame content has no size of its own in the text.
      return AnswerLong(request, 0);
    case kPropName:
      return AnswerString(request, content->GetName());
    case kPropIsContent:
      return AnswerShort(request, 1);
    // Returned directly so that CContentContext does not get to answer a position.
    case kPropPositionX:
    case kPropPositionY:
      return RequestStatus::kNotMine;
    // The style is held as an atom, and kNoAtom has no text to fetch, so it is answered as an
    // empty string.
    case kPropStyleName: {
      const int32_t atom = content->GetStyleName();
      return AnswerText(request, atom == kNoAtom ? "" : GetAtomText(atom));
    }
    case kPropCanHoldText:
      return AnswerShort(request, 0);
    case kPropUsesScaleMode:
      return AnswerShort(request, static_cast<int16_t>(content->UsesScaleMode()));
    case kPropIsEmpty:
      return AnswerShort(request, static_cast<int16_t>(content->IsEmpty()));
    case kPropDisplayWidth:
      return AnswerLong(request, content->GetDisplayWidth());
    case kPropDisplayHeight:
      return AnswerLong(request, content->GetDisplayHeight());
    default:
      return CContentContext::Execute(operation, stack, request);
  }
}

// --- The graphic's object ---

void CPIGraphicContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CPIGraphicContext", buffer, size); }
const uint16_t* CPIGraphicContext::ClassTable() { return kGraphicClassTable; }
const uint16_t* CPIGraphicContext::PrimitiveTable() { return kGraphicPrimitiveTable; }
const uint16_t* CPIGraphicContext::PropertyTable() { return kGraphicPropertyTable; }

// Null when the content is gone or is not a graphic; Execute treats both as a failure.
CExternalGraphic* CPIGraphicContext::Graphic() const { return dynamic_cast<CExternalGraphic*>(Content()); }

// Serves what only a graphic has, and the kind number. Operations other than property gets and
// sets are left wholly to the base class.
RequestStatus CPIGraphicContext::Execute(uint16_t operation, CCommandStack& stack, CRequest& request) {
  CExternalGraphic* graphic = Graphic();
  if (!graphic) return RequestStatus::kFailed;
  if (operation != kOpGetProperty && operation != kOpSetProperty)
    return CFrameContentContext::Execute(operation, stack, request);
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (operation == kOpSetProperty) {
    // Other ids must leave before the text is read, since their value may not be a string. The
    // name (29) is set by the base class this way.
    if (id != kPropFileName && id != kPropDescription) return CFrameContentContext::Execute(operation, stack, request);
    const char* text = nullptr;
    if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
    if (id == kPropFileName)
      graphic->SetFileName(text);
    else
      graphic->SetDescription(text);
    return RequestStatus::kDone;
  }
  const bool data = graphic->HasData();
  switch (static_cast<uint16_t>(id)) {
    // This 150 is a property id, not the API type of the same number.
    case 150:
    case 341:
    case 342:
      return AnswerShort(request, 1);
    // A graphic without data keeps what its record holds, and answers it:
    // no request writes its items, so every graphic a host made is one.
    case kPropFileName:
      return AnswerString(request, graphic->GetFileName());
    case kPropSecondItem:
      return AnswerString(request, graphic->SecondItemName());
    case kPropHasSecondBlock:
      return AnswerShort(request, graphic->HasSecondBlock() ? 1 : 0);
    // Without a second block the answer is an empty string, so a caller that must tell a missing
    // block from an unnamed one asks kPropHasSecondBlock.
    case kPropSecondBlockName:
      return AnswerString(request, graphic->HasSecondBlock() ? graphic->GetSecondBlockName() : "");
    // The base class has no case for the kind, so each class gives its own number: 3 for a
    // graphic, 4 for an OLE object.
    case kPropKind:
      return AnswerShort(request, 3);
    case 590:
      return AnswerShort(request, static_cast<int16_t>(graphic->IsTexData()));
    case 591:
      return AnswerShort(request, static_cast<int16_t>(graphic->IsChtData()));
    case 592:
      return AnswerShort(request, static_cast<int16_t>(graphic->IsSdwData()));
    case 606:
      return AnswerShort(request, static_cast<int16_t>(graphic->IsLchData()));
    // The one answer that depends on data: 0 when the graphic has some, a failure when it has
    // none.
    case kPropAlwaysZero:
      return data ? AnswerShort(request, 0) : RequestStatus::kFailed;
    // An empty description is answered as a short 0, unlike an empty file name, which is answered
    // as an empty string. Callers must expect either result type.
    case kPropDescription:
      return graphic->GetDescription().empty() ? AnswerNone(request) : AnswerString(request, graphic->GetDescription());
    case kPropFirstItem:
      return AnswerString(request, graphic->FirstItemName());
    default:
      return CFrameContentContext::Execute(operation, stack, request);
  }
}

// --- The OLE object's object ---

void COleObjectContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("COleObjectContext", buffer, size); }
const uint16_t* COleObjectContext::ClassTable() { return kOleClassTable; }
const uint16_t* COleObjectContext::PrimitiveTable() { return kOlePrimitiveTable; }
const uint16_t* COleObjectContext::PropertyTable() { return kOlePropertyTable; }

// These three child types stand in the shared child list of both kinds. A graphic accepts them as
// selectable; an OLE object does not.
Decision COleObjectContext::CanSelectChild(uint16_t apiType, CRequest&) {
  return apiType == 18 || apiType == 28 || apiType == 146 ? Decision::kNo : Decision::kYes;
}

Decision COleObjectContext::IsPrimitiveEnabled(uint16_t id, CRequest&) {
  return id == kPrimRefused ? Decision::kNo : Decision::kYes;
}

COleObject* COleObjectContext::Object() const { return dynamic_cast<COleObject*>(Content()); }

RequestStatus COleObjectContext::Execute(uint16_t operation, CCommandStack& stack, CRequest& request) {
  COleObject* object = Object();
  if (!object) return RequestStatus::kFailed;
  switch (operation) {
    // Both arguments must be readable, but their values do not affect the answer, which is 0.
    case kPrimLookUp: {
      const char* text = nullptr;
      int32_t value = 0;
      if (!request.GetArgString(1, &text) || !ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      request.AddResultShort(0);
      return RequestStatus::kDone;
    }
    // Failed here so that they do not reach the base class. Together with kPrimRefused, these are
    // all the primitives that the OLE table adds to the shared ones.
    case 3: case 80: case 89: case 90: case 121: case 168: case 185: case 203: case 204: case 205: case 206:
    case 240: case 241: case 242: case 250: case 282: case 283: case 316:
      return RequestStatus::kFailed;
    case kOpGetProperty:
    case kOpSetProperty:
      break;
    default:
      return CFrameContentContext::Execute(operation, stack, request);
  }
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  // The item can be null, so each read of its flags tests the pointer first and answers 0 without
  // it.
  const COleItem* item = object->Item();
  if (operation == kOpSetProperty) {
    switch (static_cast<uint16_t>(id)) {
      case kPropOption: {
        int16_t on = 0;
        if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
        // The option word is stored: the edit history keeps the old one.
        object->SetOption(COleObject::kOptionProperty522, on != 0);
        return RequestStatus::kDone;
      }
      // Setting these fails at once; the default case would pass them down to the base class.
      case 585:
      case 709:
        return RequestStatus::kFailed;
      default:
        return CFrameContentContext::Execute(operation, stack, request);
    }
  }
  switch (static_cast<uint16_t>(id)) {
    case kPropItemName:
      return AnswerString(request, object->ItemName());
    case kPropHasSecondBlock:
      return AnswerShort(request, item && (item->itemFlags & COleItem::kMarksDivision) ? 1 : 0);
    case kPropKind:
      return AnswerShort(request, 4);
    case kPropOption:
      return AnswerShort(request, (object->Options() & COleObject::kOptionProperty522) ? 1 : 0);
    // Answers 1 if the object has at least one layout or a link reference that is not empty.
    // Either is enough.
    case kPropShown:
      return AnswerShort(request, object->Layouts().Next(nullptr) || !object->GetLinkRef().IsEmpty() ? 1 : 0);
    case kPropItemFlag1:
      return AnswerShort(request, item && (item->itemFlags & COleItem::kItemFlag1) ? 1 : 0);
    // A short 0 is given for all of these, including the ones the property table types as strings,
    // in the same form as AnswerNone.
    case 585: case 586: case 587: case 588: case 622: case 625: case 626: case 627: case 657: case 688:
    case 699: case 700: case 701: case 708: case 726: case 741:
      return AnswerShort(request, 0);
    default:
      return CFrameContentContext::Execute(operation, stack, request);
  }
}

}  // namespace scx
