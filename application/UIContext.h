// The user-interface root (API type 101): the bottom of the command layer's
// own stack. Selected, it leads to the user-interface objects of the current
// document and to the filter manager.
#ifndef SCX_API_APPLICATION_UICONTEXT_H
#define SCX_API_APPLICATION_UICONTEXT_H

#include "application/UIDocContext.h"
#include "routing/Context.h"

namespace scx {

class CUIContext : public CContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeUserInterface;

  void GetDebugName(char* buffer, size_t size) override;
  // The tables depend on whether the root is selected.
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  void OnSelected(CCommandStack& stack, CRequest& request) override;
  void OnDeselected(CCommandStack& stack, CRequest& request) override;
  // The root answers none of its own entries: they are the host's.
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  RequestStatus GetAllProperties(CCommandStack& stack, CRequest& request) override;
  RequestStatus SetAllProperties(CCommandStack& stack, CRequest& request, DocumentLock lock) override;
  Decision IsPrimitiveEnabled(uint16_t id, CRequest& request) override;
  Decision IsPropertyEnabled(uint16_t id, CRequest& request) override;

  uint16_t SelectedCount() const { return selectedCount_; }

 private:
  bool IsSelected() const { return selectedCount_ > 0; }

  uint16_t selectedCount_ = 0;
  // What the last select of the user-interface document context found.
  CUIDocContext::FoundRecord lastRecord_;
};

}  // namespace scx

#endif
