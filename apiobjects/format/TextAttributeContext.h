// The API objects of text attributes (API types 461 and 463): nine flags,
// a value and a measure, edited as a copy and taken back by the parent
// when the host deselects the object.
#ifndef SCX_APIOBJECTS_FORMAT_TEXTATTRIBUTECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_TEXTATTRIBUTECONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/TextAttributeOverride.h"

namespace scx {

struct CTextAttributeFamily : CValueFamilyBase<CTextAttributeOverride, CTextAttributes> {
  static constexpr uint16_t kApiType = 461;
  static constexpr const char* kName = "CTextAttributeBaseContext";
  static constexpr uint16_t kWholeValue = 114;
  // 65 of an id outside the table changes nothing and is done.
  static constexpr RequestStatus kUnknownCleared = RequestStatus::kDone;
  static constexpr bool kHasReset = true;
  static void Reset(Override& found, Override& edited) {
    found.Reset();
    edited.Reset();
  }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CTextAttributeBaseContext : public CValueContext<CTextAttributeFamily> {
 public:
  using CValueContext::CValueContext;
  // The value as the parent found it; the resolved attributes follow from it.
  explicit CTextAttributeBaseContext(const CTextAttributeOverride& found);

  const CTextAttributes& Resolved() const { return resolved_; }
  // What the parent takes back: the found value with the edits made here.
  const CTextAttributeOverride& GetValue() const { return edited_; }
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
