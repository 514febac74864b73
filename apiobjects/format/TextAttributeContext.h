// The API objects of text attributes (API types 461 and 463): the resolved
// attributes and a copy of the value a parent found, which the parent takes
// back when the host deselects the object. Its properties come with the
// text-attribute objects' own tables; until then the object carries the
// value there and back unchanged.
#ifndef SCX_APIOBJECTS_FORMAT_TEXTATTRIBUTECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_TEXTATTRIBUTECONTEXT_H

#include "format/overrides/TextAttributeOverride.h"
#include "routing/Context.h"

namespace scx {

class CTextAttributeBaseContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 461;

  // The value as the parent found it; the resolved attributes follow from it.
  explicit CTextAttributeBaseContext(const CTextAttributeOverride& found);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  const CTextAttributes& Resolved() const { return resolved_; }
  // What the parent takes back.
  const CTextAttributeOverride& GetValue() const { return value_; }

 private:
  CTextAttributes resolved_;
  CTextAttributeOverride value_;
};

// Made by a parent asked for API type 463; it answers to 463 and 461 alike.
class CTextAttributeContext : public CTextAttributeBaseContext {
 public:
  static constexpr uint16_t kApiType = 463;

  using CTextAttributeBaseContext::CTextAttributeBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
};

}  // namespace scx

#endif
