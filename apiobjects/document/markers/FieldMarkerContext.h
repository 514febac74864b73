// The API object of a field (API type 540): its code, kind, flags and
// result story, and a step to the next field.
#ifndef SCX_APIOBJECTS_DOCUMENT_FIELDMARKERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_FIELDMARKERCONTEXT_H

#include "apiobjects/document/markers/MarkerContext.h"

namespace scx {

class CFieldMarker;

class CFieldMarkerContext : public CMarkerContext {
 public:
  static constexpr uint16_t kApiType = 540;
  using CMarkerContext::CMarkerContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus NextField();
  RequestStatus GetProperty(CFieldMarker& field, uint16_t id, CRequest& request);
  RequestStatus SetProperty(CFieldMarker& field, uint16_t id, CRequest& request);
};

}  // namespace scx

#endif
