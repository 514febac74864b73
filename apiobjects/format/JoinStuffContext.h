// The API object of a layout's join value (API type 83): a copy of the
// value that the layout's object takes back when the host lets it go.
#ifndef SCX_APIOBJECTS_FORMAT_JOINSTUFFCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_JOINSTUFFCONTEXT_H

#include <cstdint>

#include "core/values/JoinStuff.h"
#include "routing/Context.h"

namespace scx {

class CJoinStuffContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 83;

  explicit CJoinStuffContext(const CJoinStuff& join) : join_(join) {}

  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

  const CJoinStuff& GetJoin() const { return join_; }

 private:
  CJoinStuff join_;
};

}  // namespace scx

#endif
