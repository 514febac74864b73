// The API object of a text language (API types 460 and 462): a copy of the
// language a parent found, edited here and taken back by the parent when
// the host deselects it.
#ifndef SCX_APIOBJECTS_FORMAT_TEXTLANGUAGECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_TEXTLANGUAGECONTEXT_H

#include "apiobjects/format/ValueContext.h"
#include "format/overrides/TextLanguageOverride.h"

namespace scx {

struct CTextLanguageFamily : CValueFamilyBase<CTextLanguageOverride, CTextLanguage> {
  static constexpr uint16_t kApiType = 460;
  static constexpr const char* kName = "CTextLanguageBaseContext";
  // 58 asks the whole value for 114 and for the id alike; 65 takes no id.
  static constexpr uint16_t kWholeValue = 114;
  static constexpr bool kClearIgnoresId = true;
  static void ClearAll(Override& value) {
    value.mask.SetBits(CTextLanguageOverride::kLanguage, COverrideMask::kInherit);
  }
  static std::span<const Property> Properties();
  static const uint16_t* ClassTable();
  static const uint16_t* PrimitiveTable();
  static const uint16_t* PropertyTable();
};

class CTextLanguageBaseContext : public CValueContext<CTextLanguageFamily> {
 public:
  static constexpr uint16_t kApiType = CTextLanguageFamily::kApiType;

  using CValueContext::CValueContext;
};

// Made by a parent asked for API type 462; it answers to 462 and 460 alike.
class CTextLanguageContext : public CTextLanguageBaseContext {
 public:
  static constexpr uint16_t kChildApiType = 462;

  using CTextLanguageBaseContext::CTextLanguageBaseContext;

  void GetDebugName(char* buffer, size_t size) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
};

}  // namespace scx

#endif
