/*
 * Lets a host read, add and remove the tabs of a rack that may be shared. Reads look at the rack
 * the edits name; adding and removing go through PrivateRack first, which replaces the rack found
 * with a copy on the first change and returns that copy afterwards. The edits name the rack by its
 * handle, so switching to the copy is a change of reference. Tabs to add come as flat groups of
 * five arguments, and a group is checked in full before its tab is added.
 */
#include "apiobjects/format/TabRackOverrideContext.h"

#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/TabRack.h"

namespace scx {

namespace {

using Entry = CTabRackFamily::Property;

constexpr uint16_t kOpAddTabs = 5;
constexpr uint16_t kOpRemoveTab = 6;
constexpr uint16_t kOpGetTabs = 61;
constexpr uint16_t kOpGetTabKind1 = 289;
constexpr uint16_t kOpGetTabKind2 = 290;
constexpr uint16_t kOpGetTabKind3 = 291;
constexpr uint16_t kOpGetTabValue = 292;
constexpr uint16_t kOpGetTabPosition = 293;
constexpr uint16_t kOpRemoveAllTabs = 62;
constexpr uint16_t kPropTabCount = 151;

constexpr uint16_t kTypeKind1 = 0x8CC1;
constexpr uint16_t kTypeKind2 = 0x8C91;
constexpr uint16_t kTypeKind3 = 0x8CB1;
constexpr uint16_t kTypeClear = 0x8CA1;

// Position, three kinds and a value.
constexpr size_t kGroupSize = 5;
// The API codes each kind accepts lie below these.
constexpr uint16_t kKind1Codes = 4;
constexpr uint16_t kKind2Codes = 4;
constexpr uint16_t kKind3Codes = 3;

constexpr uint16_t kLocked = kBlockedWhenLocked;

// clang-format off
constexpr Entry kProperties[] = {
    {kPropTabCount, kValueShort, kAccessRead, ValueRule::kResolvedOnly, 0, kAskNone, 0, nullptr,
     [](const CObjRef&) -> int32_t { return 0; }},
};

constexpr uint16_t kClassTable[] = {CTabRackFamily::kApiType, CTabRackFamily::kApiType, 0, 0, 0};

constexpr uint16_t kPrimitiveTable[] = {
    CTabRackFamily::kApiType,
    kOpAddTabs, 5, kTypeMeasure, kTypeKind1, kTypeKind2, kTypeKind3, kValueShort, kLocked, 0,
    kOpRemoveTab, 1, kValueShort, kLocked, 0,
    kOpGetTabs, 2, kValueShort, kValueShort, 0, 0,
    kOpGetTabKind1, 1, kValueShort, kLocked, 0,
    kOpGetTabKind2, 1, kValueShort, kLocked, 0,
    kOpGetTabKind3, 1, kValueShort, kLocked, 0,
    kOpGetTabValue, 1, kValueShort, kLocked, 0,
    kOpGetTabPosition, 1, kValueShort, kLocked, 0,
    kOpRemoveAllTabs, 0, kLocked, 0,
    kOpClearOverride, 1, kTypeClear, kLocked, 0,
    0};
// clang-format on
constexpr auto kPropertyTable = MakeValuePropertyTable(CTabRackFamily::kApiType, kProperties);

bool ReadIndex(const CRequest& request, size_t at, uint32_t* index) {
  int32_t value = 0;
  // Negative numbers are refused before the cast, which would turn -1 into 4294967295.
  if (!ReadValueArg(request, at, &value) || value < 0) return false;
  *index = static_cast<uint32_t>(value);
  return true;
}

// The stop is written only after all five arguments are read and the kinds are checked, so a false
// result leaves it as it was.
bool ReadGroup(const CRequest& request, size_t first, CTabStop& stop) {
  int32_t position = 0;
  int32_t kinds[3] = {};
  int32_t value = 0;
  if (!request.GetArgLong(first, &position)) return false;
  for (size_t k = 0; k < 3; ++k) {
    if (!ReadValueArg(request, first + 1 + k, &kinds[k])) return false;
  }
  if (!ReadValueArg(request, first + 4, &value)) return false;
  const uint16_t limits[3] = {kKind1Codes, kKind2Codes, kKind3Codes};
  for (size_t k = 0; k < 3; ++k) {
    // The check is made on the 32-bit values: after the cast to 16 bits, 65537 would have become 1
    // and passed as a code.
    if (kinds[k] < 0 || kinds[k] >= limits[k]) return false;
  }
  stop.position = position;
  stop.firstKind = TabKindFromApi(static_cast<uint16_t>(kinds[0]));
  stop.secondKind = TabSecondKindFromApi(static_cast<uint16_t>(kinds[1]));
  stop.thirdKind = TabThirdKindFromApi(static_cast<uint16_t>(kinds[2]));
  stop.value = static_cast<uint16_t>(value);
  return true;
}

}  // namespace

std::span<const CTabRackFamily::Property> CTabRackFamily::Properties() { return kProperties; }
const uint16_t* CTabRackFamily::ClassTable() { return kClassTable; }
const uint16_t* CTabRackFamily::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CTabRackFamily::PropertyTable() { return kPropertyTable.data(); }

uint32_t CTabRackOverrideContext::TabCount() const {
  const CTabRack* rack = edited_.Rack();
  return rack ? rack->GetTabCount() : 0;
}

CTabRack* CTabRackOverrideContext::PrivateRack() {
  CTabRack* shared = edited_.Rack();
  // A handle other than the one found means that an earlier change already brought a private rack.
  // If the rack found is 7, the first change copies it, say to 12; the next one sees 12 against 7
  // and uses 12 again.
  if (shared && edited_.RackHandle() != found_.RackHandle()) return shared;
  // The copy or the new rack is made in a document, so without one no change is possible and the
  // callers get null.
  CFoundry* foundry = GetDocumentCore();
  if (!foundry) return nullptr;
  // With no rack in the edits there is nothing to copy, and the foundry makes one.
  CObjRef made = shared ? shared->CopyToDocument(foundry) : foundry->NewTabStop();
  if (!made.Handle()) return nullptr;
  edited_.SetRef(made.Handle());
  return edited_.Rack();
}

bool CTabRackOverrideContext::AddTabs(const CRequest& request, uint32_t* last) {
  // The count includes the operation, so one tab gives 6 and two give 11, with groups starting at
  // 1 and 6. Arguments that do not fill a group are passed over.
  const size_t count = request.GetArgCount();
  bool lastAdded = false;
  // Arguments from 1; the operation is argument 0.
  for (size_t first = 1; first + kGroupSize <= count; first += kGroupSize) {
    CTabStop stop;
    // The group is read before a private rack is asked for, so a bad group does not by itself
    // cause a copy.
    CTabRack* rack = ReadGroup(request, first, stop) ? PrivateRack() : nullptr;
    lastAdded = rack != nullptr;
    if (rack) *last = rack->AddTab(stop);
  }
  return lastAdded;
}

RequestStatus CTabRackOverrideContext::GetTabs(CRequest& request) const {
  uint32_t first = 0;
  uint32_t count = 0;
  if (!ReadIndex(request, 1, &first) || !ReadIndex(request, 2, &count)) return RequestStatus::kFailed;
  const CTabRack* rack = edited_.Rack();
  // Asking for no tabs, or asking without a rack, succeeds with no results; this comes before the
  // range check, so the first index is not judged then.
  if (count == 0 || !rack) return RequestStatus::kDone;
  const uint32_t total = rack->GetTabCount();
  // The subtraction cannot wrap, as first is known to be below total by then, while first + count
  // could. With 5 tabs, first 3 and count 2 pass, and count 3 fails.
  if (first >= total || count > total - first) return RequestStatus::kFailed;
  for (uint32_t n = first; n < first + count; ++n) {
    // The range check above keeps n below the tab count, which is what lets the stop be used
    // without a null test.
    const CTabStop* stop = rack->FindTab(n);
    request.AddResultLong(stop->position);
    request.AddResultShort(static_cast<int16_t>(TabKindToApi(stop->firstKind)));
    request.AddResultShort(static_cast<int16_t>(TabSecondKindToApi(stop->secondKind)));
    request.AddResultShort(static_cast<int16_t>(TabThirdKindToApi(stop->thirdKind)));
    request.AddResultShort(static_cast<int16_t>(stop->value));
  }
  return RequestStatus::kDone;
}

RequestStatus CTabRackOverrideContext::GetTabField(uint16_t operation, CRequest& request) const {
  uint32_t index = 0;
  if (!ReadIndex(request, 1, &index)) return RequestStatus::kFailed;
  const CTabRack* rack = edited_.Rack();
  if (!rack) return RequestStatus::kDone;
  const CTabStop* stop = rack->FindTab(index);
  // With a rack present, an index without a tab is a failure, whereas having no rack at all is
  // done with no result.
  if (!stop) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetTabKind1:
      request.AddResultShort(static_cast<int16_t>(TabKindToApi(stop->firstKind)));
      break;
    case kOpGetTabKind2:
      request.AddResultShort(static_cast<int16_t>(TabSecondKindToApi(stop->secondKind)));
      break;
    case kOpGetTabKind3:
      request.AddResultShort(static_cast<int16_t>(TabThirdKindToApi(stop->thirdKind)));
      break;
    case kOpGetTabValue:
      request.AddResultShort(static_cast<int16_t>(stop->value));
      break;
    // Handle sends five operations here, so what remains is the position, the one field answered
    // as a long.
    default:
      request.AddResultLong(stop->position);
      break;
  }
  return RequestStatus::kDone;
}

RequestStatus CTabRackOverrideContext::Handle(uint16_t operation, CCommandStack& stack, CRequest& request) {
  switch (operation) {
    case kOpGetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (id != kPropTabCount) return RequestStatus::kNotMine;
      // The reader in the property table returns a fixed 0, so the count has to be answered here
      // before the shared handler gets the request.
      return AnswerShort(request, static_cast<int16_t>(TabCount()));
    }
    case kOpAddTabs: {
      uint32_t last = 0;
      if (!AddTabs(request, &last)) return RequestStatus::kFailed;
      request.AddResultShort(static_cast<int16_t>(last));
      return RequestStatus::kDone;
    }
    case kOpRemoveTab: {
      uint32_t index = 0;
      if (!ReadIndex(request, 1, &index)) return RequestStatus::kFailed;
      // The rack must be private before a tab is removed, or the removal would show in the shared
      // rack found.
      CTabRack* rack = PrivateRack();
      return rack && rack->RemoveTab(index) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpRemoveAllTabs: {
      CTabRack* rack = PrivateRack();
      if (!rack) return RequestStatus::kFailed;
      rack->RemoveAll();
      return RequestStatus::kDone;
    }
    case kOpGetTabs:
      return GetTabs(request);
    case kOpGetTabKind1:
    case kOpGetTabKind2:
    case kOpGetTabKind3:
    case kOpGetTabValue:
    case kOpGetTabPosition:
      return GetTabField(operation, request);
    case kOpClearOverride:
      // Clearing acts on the override in the edits and not on the tabs of a rack, while removing
      // all tabs empties a private rack that the edits go on naming.
      CTabRackFamily::ClearAll(edited_);
      return RequestStatus::kDone;
    case kOpIsOverridden:
      // Turned away here, because the default branch would pass it on to the shared handler.
      return RequestStatus::kNotMine;
    default:
      return CValueContext::Handle(operation, stack, request);
  }
}

}  // namespace scx
