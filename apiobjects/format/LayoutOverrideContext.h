// The API object through which a host puts a layout under a division's root
// layout (API type 544), a child of the division information's API object.
#ifndef SCX_APIOBJECTS_FORMAT_LAYOUTOVERRIDECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_LAYOUTOVERRIDECONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CLayoutOverrideContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 544;

  // Over the handle of a division information.
  explicit CLayoutOverrideContext(const CObjRef& divisionInfo) : divisionInfo_(divisionInfo) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CObjRef divisionInfo_;
};

}  // namespace scx

#endif
