// The API object of a use-when condition (API type 603): a copy of the
// condition that applies to a layout, which the layout's object hands back
// to the layout when the host lets it go.
#ifndef SCX_APIOBJECTS_FORMAT_USEWHENCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_USEWHENCONTEXT_H

#include <cstdint>

#include "layout/UseWhen.h"
#include "routing/Context.h"

namespace scx {

class CUseWhenContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 603;
  static constexpr uint16_t kPropKind = 110;
  static constexpr uint16_t kPropOption = 231;
  static constexpr uint16_t kPropPage = 7;

  // Both fields copied; none gives flags and page 0.
  explicit CUseWhenContext(const CUseWhen* condition) {
    if (condition) condition_ = *condition;
  }

  void GetDebugName(char* buffer, size_t size) override;
  bool IsEnabled() override { return true; }
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // What the layout's object takes back.
  const CUseWhen& Condition() const { return condition_; }

 private:
  RequestStatus GetProperty(uint16_t id, CRequest& request) const;
  RequestStatus SetProperty(uint16_t id, int32_t value);

  CUseWhen condition_;
};

}  // namespace scx

#endif
