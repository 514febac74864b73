// The API object of a document's font table (API type 311): the face
// names it holds, listed and extended by a host.
#ifndef SCX_APIOBJECTS_FORMAT_FONTTABLECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_FONTTABLECONTEXT_H

#include "apiobjects/format/CachedBlocks.h"
#include "routing/Context.h"

namespace scx {

class CFontTable;

class CFontTableContext : public CTransientContext, public CCachedBlocks<CFontTableContext> {
 public:
  using CCachedBlocks<CFontTableContext>::operator new;
  using CCachedBlocks<CFontTableContext>::operator delete;

  static constexpr uint16_t kApiType = 311;

  // The table stays the foundry's; the object answers nothing without one.
  explicit CFontTableContext(CFontTable* table) : table_(table) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus AddFace(CRequest& request);
  RequestStatus ListFaces(CRequest& request);

  CFontTable* table_;
};

}  // namespace scx

#endif
