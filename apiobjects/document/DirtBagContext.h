// The API object of a dirt bag (API type 601): a host appends its own bytes
// to a document's bag, reads them back in order from a read position,
// rewinds, empties or removes the bag, and names it.
#ifndef SCX_APIOBJECTS_DOCUMENT_DIRTBAGCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DIRTBAGCONTEXT_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"
#include "routing/RequestValueList.h"

namespace scx {

class CDirtBag;

class CDirtBagContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 601;
  // The most one read answers: what one text result can hold.
  static constexpr uint32_t kMaxReadBytes = CRequestValueList::kMaxTextBytes;

  // Counts on the bag, which outlives its removal while this holds it.
  explicit CDirtBagContext(const CObjRef& bag) : bag_(bag) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  // Availability questions go on to the next API object.
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CDirtBag* Bag() const;
  RequestStatus Read(CDirtBag& bag, CRequest& request);
  RequestStatus Append(CDirtBag& bag, CRequest& request);
  RequestStatus Remove();
  RequestStatus GetProperty(CDirtBag& bag, CRequest& request);
  RequestStatus SetProperty(CDirtBag& bag, CRequest& request);

  CObjRef bag_;
};

}  // namespace scx

#endif
