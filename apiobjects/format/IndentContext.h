// The API objects of a paragraph's indents (API type 118) and of indents
// set relative to a reference indent (API type 33).
#ifndef SCX_APIOBJECTS_FORMAT_INDENTCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_INDENTCONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/IndentOverride.h"

namespace scx {

struct CIndentFamily : CValueFamilyBase<CIndentOverride, CIndent> {
  static constexpr uint16_t kApiType = 118;
  static constexpr const char* kName = "CIndentContext";
  static constexpr uint16_t kWholeValue = 415;
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CIndentContext : public CValueContext<CIndentFamily> {
 public:
  using CValueContext::CValueContext;
};

// The first and fourth indents are set as differences against the
// reference: the new indent is the current one plus the value less the
// reference's. Gets of the four indents answer the reference.
class CRelativeIndentContext : public CIndentContext {
 public:
  static constexpr uint16_t kApiType = 33;

  CRelativeIndentContext(const CIndent& resolved, const CIndentOverride* found, const CIndent& reference)
      : CIndentContext(resolved, found), reference_(reference) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // current + value - reference, worked out wide and held to the length
  // limit, since all three come from hosts.
  static int32_t RelativeIndent(int32_t current, int32_t value, int32_t reference);

 private:
  CIndent reference_;
};

}  // namespace scx

#endif
