/*
 * Shows a different face depending on whether the user-interface root is selected, which it tracks
 * with a count. At zero it offers no primitives or properties and no child but itself; above zero
 * the full tables appear and it can create the document context and the filter manager. It keeps
 * the record last found by a document context and hands it to the next one, which may then skip
 * the lookup.
 */
#include "application/UIContext.h"

#include <new>

#include "application/FilterManagerContext.h"

namespace scx {

namespace {

constexpr uint16_t kPrimitiveOpenUI = 32769;
constexpr uint16_t kPrimitiveEnabledUI = 32770;
constexpr uint16_t kPrimitiveShowHelp = 15;
constexpr uint16_t kPrimitiveRunUIText = 275;
// The one argument type the host's first primitive takes.
constexpr uint16_t kTypeHostWindow = 7;

// The type stands first as the table's owner and then as its single child row: type, argument
// count, closing word. Where a count is not 0, the argument types stand before the closing word.
constexpr uint16_t kUnselectedClassTable[] = {CUIContext::kApiType, CUIContext::kApiType, 0, 0, 0};

// The children other than 101, 32795 and 181 are the host's: nothing here
// creates them.
// clang-format off
constexpr uint16_t kClassTable[] = {
    CUIContext::kApiType,
    kApiTypeUserInterface, 0, 0,
    32868, 0, 0,
    425, 0, 0,
    57, 0, 0,
    422, 0, 0,
    32779, 0, 0,
    32786, 0, 0,
    264, 0, 0,
    kApiTypeFilterManager, 0, 0,
    kApiTypeUIDocument, 0, 0,
    32796, 0, 0,
    32854, 0, 0,
    559, 0, 0,
    32871, 0, 0,
    32871, 1, kValueText, 0,
    32926, 0, 0,
    32926, 1, kValueText, 0,
    32927, 0, 0,
    32927, 1, kValueText, 0,
    32929, 0, 0,
    32970, 0, 0,
    0};

constexpr uint16_t kPrimitiveTable[] = {
    CUIContext::kApiType,
    kPrimitiveOpenUI, 1, kTypeHostWindow, 0, 0,
    kPrimitiveEnabledUI, 3, kValueText, kValueText, kTypeBoolean, 0, 0,
    kPrimitiveShowHelp, 0, 0, 0,
    kPrimitiveRunUIText, 2, kValueText, kTypeBoolean, 0, 0,
    0};

constexpr uint16_t kPropertyTable[] = {
    CUIContext::kApiType,
    32770, kValueShort, kAccessReadWrite, 0, 0,
    29, kValueText, kAccessReadWrite, 0, 0,
    647, kValueText, kAccessRead, 0, 0,
    663, kValueShort, kAccessRead, 0, 0,
    705, kValueText, kAccessRead, 0, 0,
    706, kValueText, kAccessRead, 0, 0,
    731, kValueShort, kAccessRead, 0, 0,
    398, kValueText, kAccessRead, 0, 0,
    459, kValueText, kAccessRead, 0, 0,
    0};
// clang-format on

}  // namespace

void CUIContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CUIContext", buffer, size); }

const uint16_t* CUIContext::ClassTable() { return IsSelected() ? kClassTable : kUnselectedClassTable; }
const uint16_t* CUIContext::PrimitiveTable() { return IsSelected() ? kPrimitiveTable : nullptr; }
const uint16_t* CUIContext::PropertyTable() { return IsSelected() ? kPropertyTable : nullptr; }

CContext* CUIContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  // Tested before the selection, because the root must be reachable while it is still unselected.
  if (childType == kApiType) return this;
  if (!IsSelected()) return nullptr;
  // Made only when the current document has a record.
  if (childType == kApiTypeUIDocument) return CUIDocContext::Create(lastRecord_);
  if (childType == kApiTypeFilterManager) return new (std::nothrow) CFilterManagerContext();
  return nullptr;
}

void CUIContext::OnSelected(CCommandStack&, CRequest& request) {
  int16_t type = 0;
  // Selects of other types leave the count alone. Two selects of the root need two deselects
  // before it counts as unselected.
  if (request.GetArgShort(1, &type) && static_cast<uint16_t>(type) == kApiType) ++selectedCount_;
}

void CUIContext::OnDeselected(CCommandStack&, CRequest&) {
  // The floor matters: the count is unsigned, so going below 0 would give 65535 and read as
  // selected.
  if (selectedCount_ > 0) --selectedCount_;
}

RequestStatus CUIContext::Handle(uint16_t, CCommandStack&, CRequest&) { return RequestStatus::kNotMine; }

RequestStatus CUIContext::GetAllProperties(CCommandStack& stack, CRequest& request) {
  // While unselected there is no property table, so the request goes back unhandled without
  // reaching the base class.
  return IsSelected() ? CContext::GetAllProperties(stack, request) : RequestStatus::kNotMine;
}

RequestStatus CUIContext::SetAllProperties(CCommandStack& stack, CRequest& request, DocumentLock lock) {
  return IsSelected() ? CContext::SetAllProperties(stack, request, lock) : RequestStatus::kNotMine;
}

Decision CUIContext::IsPrimitiveEnabled(uint16_t id, CRequest&) {
  return id == kPrimitiveEnabledUI ? Decision::kYes : Decision::kNo;
}

Decision CUIContext::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

}  // namespace scx
