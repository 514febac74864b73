/*
 * Holds two texts and an optional host value that is released through the engine when the name is
 * destroyed. The release command is sent with the value's own stack current, so the code switches
 * stacks before and after it.
 */
#include "application/SourceName.h"

#include <new>

#include "routing/ProtocolIds.h"
#include "routing/RequestCall.h"

namespace scx {
namespace {

constexpr uint16_t kEnginePathCurrentStack = 12;
constexpr int16_t kStackByHostValue = 3;

void SendMakeStackCurrent(uint32_t value) {
  CPrimitiveCall call(kOpMakeStackCurrent);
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
  if (hostValue_) ReleaseHostValue();
}

void CSourceName::ReleaseHostValue() {
  ++useCount_;
  // With stack 5 current and host value 9, 5 is saved, 9 is made current, the release is sent and
  // 5 is made current again.
  auto current = static_cast<uint32_t>(ReadLongPropertyOnEnginePath(kEnginePathCurrentStack, kPropStackKey, nullptr));
  if (current != hostValue_) {
    savedValue_ = current;
    SendMakeStackCurrent(hostValue_);
  }
  CCommandCall(kCommandReleaseHostValue).Send();
  SendMakeStackCurrent(savedValue_);
  // Zero means no host value, so the destructor does not release again after an explicit call.
  hostValue_ = 0;
}

namespace {

class CSourceNameEntry final : public CSourceNamePart {
 public:
  CSourceNameEntry(const char* name, const char* second) : name_(name, second) {}
  const char* GetName() const override { return name_.GetName().GetText(); }
  const char* GetSecondText() const override { return name_.GetSecondText().GetText(); }

 private:
  CSourceName name_;
};

}  // namespace

std::unique_ptr<CSourceNamePart> MakeSourceNamePart(const char* name, const char* second) {
  return std::unique_ptr<CSourceNamePart>(new (std::nothrow) CSourceNameEntry(name, second));
}

}  // namespace scx
