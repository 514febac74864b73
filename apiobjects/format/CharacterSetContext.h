// The API object of a character set (API type 232): a code page and the
// characters it uses for marks a host draws. A set stays in the object;
// nothing is handed back on deselect.
#ifndef SCX_APIOBJECTS_FORMAT_CHARACTERSETCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_CHARACTERSETCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CCodePage;

class CCharacterSetContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 232;

  explicit CCharacterSetContext(const CCodePage* codePage);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  uint16_t CodePageNumber() const { return number_; }

 private:
  const CCodePage* codePage_;
  uint16_t number_;
};

}  // namespace scx

#endif
