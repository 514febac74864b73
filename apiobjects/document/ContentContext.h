// The API object base of every content (API type 478): stories, tables,
// frames and graphics. It keeps no content of its own; each derived class
// adds the object it wraps. A group frame or super table hands out a plain
// one, which answers only from its tables.
#ifndef SCX_APIOBJECTS_DOCUMENT_CONTENTCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_CONTENTCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CContentContext : public CPersistentContext {
 public:
  static constexpr uint16_t kApiType = 478;

  void GetDebugName(char* buffer, size_t size) override;
  // Whether a property is available is left to the next object.
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  RequestStatus Execute(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // Marker-list kinds by marker API type: 309 1, 315 2, 604 3, 608 4, 660 5,
  // else 0; and back, any other kind giving 474.
  static uint16_t MarkerKindFromApiType(uint16_t apiType);
  static uint16_t ApiTypeFromMarkerKind(uint16_t kind);

 private:
  // Takes the oldest selection waiting on the object's root document when
  // it names this object (result 1); any other is left for the next object.
  RequestStatus TakePendingSelection(CCommandStack& stack, CRequest& request);
};

}  // namespace scx

#endif
