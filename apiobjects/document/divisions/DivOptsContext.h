// The API object of a division's options (API type 131): two option flags
// and, as child 462, the division's text language.
#ifndef SCX_APIOBJECTS_DOCUMENT_DIVOPTSCONTEXT_H
#define SCX_APIOBJECTS_DOCUMENT_DIVOPTSCONTEXT_H

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CDivOpts;

class CDivOptsContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 131;
  static constexpr uint16_t kLanguageChild = 462;

  // Over the options of the division.
  explicit CDivOptsContext(const CObjRef& division);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // The language edited through child 462 goes back into the options.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

 private:
  CDivOpts* Options() const;

  CObjRef division_;
  CObjRef options_;
};

}  // namespace scx

#endif
