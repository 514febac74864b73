// The API object of one layout (API type 6): it reads and changes the layout
// it holds at the moment of each request and keeps no copy of its values.
// Selected by name in a foundry; a page layout answers as a page layout.
#ifndef SCX_APIOBJECTS_FORMAT_LAYOUTCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_LAYOUTCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CBaseLayout;

class CLayoutContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeLayout;

  explicit CLayoutContext(const CObjRef& layout) : layout_(layout) {}
  // The object of the layout's own class: a page layout's is the page
  // layout object. None when it cannot be allocated.
  static CLayoutContext* Create(const CObjRef& layout);
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The content's object, which stays when deselected, goes with it.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  const CObjRef& Layout() const { return layout_; }

 private:
  CBaseLayout* GetLayout() const;
  RequestStatus GetProperty(CBaseLayout& layout, CRequest& request);
  RequestStatus SetProperty(CBaseLayout& layout, CRequest& request);
  RequestStatus HandlePrimitive(uint16_t operation, CBaseLayout& layout, CRequest& request);

  CObjRef layout_;
};

// A page layout's object (API type 625): the layout object under its own
// API type, with the same properties and primitives.
class CPageLayoutContext : public CLayoutContext {
 public:
  static constexpr uint16_t kApiType = 625;

  explicit CPageLayoutContext(const CObjRef& layout) : CLayoutContext(layout) {}
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
};

}  // namespace scx

#endif
