/*
 * Keeps one or two optional texts and, while it holds a host value, sends the nested requests that
 * make that value's stack current, release it and then make the saved value current.
 */
#include "api/application/SourceName.h"

#include "api/routing/RequestCall.h"

namespace scx {
namespace {

constexpr uint16_t kEnginePathCurrentStack = 12;
constexpr uint16_t kPropertyStackKey = 42;
constexpr uint16_t kPrimitiveMakeStackCurrent = 111;
constexpr int16_t kStackByHostValue = 3;
constexpr uint16_t kCommandReleaseHostValue = 22;

void SendMakeStackCurrent(uint32_t value) {
  CPrimitiveCall call(kPrimitiveMakeStackCurrent);
  if (CRequest* request = call.GetRequest()) {
    request->AddArgShort(kStackByHostValue);
    request->AddArgLong(static_cast<int32_t>(value));
  }
  call.Send();
}

}  // namespace

CSourceName::CSourceName(const char* name, const char* second) {
  if (name) name_.AssignText(name);
  if (second) second_.AssignText(second);
}

CSourceName::~CSourceName() {
  // Zero means that no host value is held, so nothing is sent.
  if (host_value_) ReleaseHostValue();
}

void CSourceName::ReleaseHostValue() {
  ++use_count_;
  auto current =
      static_cast<uint32_t>(ReadLongPropertyOnEnginePath(kEnginePathCurrentStack, kPropertyStackKey, nullptr));
  if (current != host_value_) {
    saved_value_ = current;
    SendMakeStackCurrent(host_value_);
  }
  // The command carries no value of its own, so host_value_ must be made current before it goes.
  CCommandCall(kCommandReleaseHostValue).Send();
  SendMakeStackCurrent(saved_value_);
  host_value_ = 0;
}

}  // namespace scx
