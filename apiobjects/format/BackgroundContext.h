// The API object of a layout's background (API type 81): a copy of the
// fill, whose two colours are edited through colour objects and taken back
// here; the layout's object takes the fill back when the host lets it go.
#ifndef SCX_APIOBJECTS_FORMAT_BACKGROUNDCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_BACKGROUNDCONTEXT_H

#include <cstdint>

#include "core/values/Fill.h"
#include "routing/Context.h"

namespace scx {

class CBackgroundContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 81;
  static constexpr uint16_t kChildFirstColor = 53;
  static constexpr uint16_t kChildSecondColor = 99;

  explicit CBackgroundContext(const CFill& fill) : fill_(fill) {}

  // A colour object's colour goes into its colour of the fill, unless the
  // colour is none.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

  const CFill& GetFill() const { return fill_; }

 private:
  CFill fill_;
};

}  // namespace scx

#endif
