// The API object of a document's line-number options (API type 538). It
// acts on the live record: a set changes it at once, unless the document's
// user-interface record is frozen.
#ifndef SCX_APIOBJECTS_FORMAT_LINENUMBEROPTIONSCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_LINENUMBEROPTIONSCONTEXT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

struct CLineNumberOptions;

class CLineNumberOptionsContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 538;

  explicit CLineNumberOptionsContext(const CObjRef& document) : document_(document) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CLineNumberOptions* Options() const;
  bool IsFrozen() const;

  // The record lives as long as its document, which this keeps.
  CObjRef document_;
};

}  // namespace scx

#endif
