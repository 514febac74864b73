#include "apiobjects/application/AppPrefContext.h"

#include "application/PropertyAnswer.h"
#include "document/app/AppDefaults.h"

namespace scx {

namespace {

constexpr uint16_t kPropUserName = 29;
constexpr uint16_t kPropUserInitials = 51;

constexpr uint16_t kClassTable[] = {CAppPrefContext::kApiType, 0};
// clang-format off
constexpr uint16_t kPropertyTable[] = {
    CAppPrefContext::kApiType,
    kPropUserName, kValueText, kAccessReadWrite, 0, 0,
    kPropUserInitials, kValueText, kAccessReadWrite, 0, 0,
    kPropOpenRan, kTypeBoolean, kAccessReadWrite, 0, 0,
    0};
// clang-format on

// The preference objects are made for each selection: the mark lives with
// the process's engine.
bool g_openRan = false;

}  // namespace

void CAppPrefContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CAppPrefContext", buffer, size); }

const uint16_t* CAppPrefContext::ClassTable() { return kClassTable; }
const uint16_t* CAppPrefContext::PropertyTable() { return kPropertyTable; }

bool CAppPrefContext::OpenHasRun() { return g_openRan; }

RequestStatus CAppPrefContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (!defaults_ || (operation != kOpGetProperty && operation != kOpSetProperty)) return RequestStatus::kNotMine;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  if (property == kPropOpenRan) {
    if (operation == kOpGetProperty) return AnswerShort(request, g_openRan ? 1 : 0);
    int16_t on = 0;
    if (!request.GetArgShort(2, &on)) return RequestStatus::kFailed;
    g_openRan = on != 0;
    return RequestStatus::kDone;
  }
  if (property != kPropUserName && property != kPropUserInitials) return RequestStatus::kNotMine;
  CTextPrefItem& item = property == kPropUserName ? defaults_->UserName() : defaults_->UserInitials();
  if (operation == kOpGetProperty) return AnswerText(request, item.Get());
  const char* text = nullptr;
  if (!request.GetArgString(2, &text)) return RequestStatus::kFailed;
  item.Set(text);
  return RequestStatus::kDone;
}

}  // namespace scx
