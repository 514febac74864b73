// The API object of one text column of a layout (API type 43): its width
// and the gap after it, read and changed on the layout at each request.
#ifndef SCX_APIOBJECTS_FORMAT_COLUMNCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_COLUMNCONTEXT_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CBaseLayout;

class CColumnContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 43;

  // Index counted from 0.
  CColumnContext(const CObjRef& layout, uint16_t index) : layout_(layout), index_(index) {}
  // The object of the host's column number (1 to the layout's column
  // count); none for another number, for a handle that holds no layout or
  // when it cannot be allocated.
  static CColumnContext* Create(const CObjRef& layout, int32_t hostNumber);

  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

  uint16_t Index() const { return index_; }

 private:
  CObjRef layout_;
  uint16_t index_;
};

}  // namespace scx

#endif
