// The API object of a click-here block (API type 608): its text, number,
// value and flags, its prompt story, and the names of its neighbours.
#ifndef SCX_APIOBJECTS_DOCUMENT_CHBLKMARKERCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_CHBLKMARKERCONTEXT_H

#include "apiobjects/document/markers/MarkerContext.h"

namespace scx {

class CCHBlkMarker;

class CCHBlkMarkerContext : public CMarkerContext {
 public:
  static constexpr uint16_t kApiType = 608;
  static constexpr uint16_t kChildPrompt = 609;
  using CMarkerContext::CMarkerContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  // Only the block itself, its prompt and its story: none of the base's.
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The story children are deleted here, without their deselect: a story
  // object does not delete itself.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  RequestStatus GetProperty(CCHBlkMarker& block, uint16_t id, CRequest& request);
  RequestStatus SetProperty(CCHBlkMarker& block, uint16_t id, CRequest& request);
};

}  // namespace scx

#endif
