// The API object of a revision mode (API type 196): a copy of the mode a
// story object's typing attributes carry (0 to 3), which the story object
// takes back when the host deselects it.
#ifndef SCX_APIOBJECTS_DOCUMENT_REVISIONCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_REVISIONCONTEXT_H

#include <cstdint>

#include "routing/Context.h"

namespace scx {

class CRevisionContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 196;
  // Modes 0 to 3; 3 states none.
  static constexpr uint32_t kMostMode = 3;

  explicit CRevisionContext(uint32_t mode) : mode_(mode) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // What the story object takes back.
  uint32_t Mode() const { return mode_; }

 private:
  uint32_t mode_;
};

}  // namespace scx

#endif
