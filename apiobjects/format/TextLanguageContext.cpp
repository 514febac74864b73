/*
 * Ties the text language to the shared value context through a single property entry and the
 * tables built from it. Both context classes use these tables, and the derived one adds only its
 * debug name and the answer to 462.
 */
#include "apiobjects/format/TextLanguageContext.h"

namespace scx {

namespace {

using Entry = CTextLanguageFamily::Property;
using O = CTextLanguageOverride;
using P = CTextLanguage;

// clang-format off
constexpr Entry kProperties[] = {
    {kPropLanguage, kTypeLanguage, kAccessReadWrite, ValueRule::kField, O::kLanguage, kAskIsOverridden, 0,
     ReadField<&O::language>, ReadField<&P::language>, WriteField<&O::language, P>},
};

// Lists 462 as a child of 460, which CreateChild below answers with the object itself.
constexpr uint16_t kClassTable[] = {
    CTextLanguageFamily::kApiType,
    CTextLanguageFamily::kApiType, 0, 0,
    CTextLanguageContext::kChildApiType, 0, 0,
    0};
// clang-format on
constexpr auto kPrimitiveTable = MakeValuePrimitiveTable(CTextLanguageFamily::kApiType, 0, false);
constexpr auto kPropertyTable = MakeValuePropertyTable(CTextLanguageFamily::kApiType, kProperties);

}  // namespace

std::span<const CTextLanguageFamily::Property> CTextLanguageFamily::Properties() { return kProperties; }
const uint16_t* CTextLanguageFamily::ClassTable() { return kClassTable; }
const uint16_t* CTextLanguageFamily::PrimitiveTable() { return kPrimitiveTable.data(); }
const uint16_t* CTextLanguageFamily::PropertyTable() { return kPropertyTable.data(); }

void CTextLanguageContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CTextLanguageContext", buffer, size);
}

CContext* CTextLanguageContext::CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType,
                                            bool* refused) {
  // The inherited kApiType is still 460, so 462 has to be matched here by its own constant.
  // Everything else, 460 included, is left to the base.
  if (childType == kChildApiType) return this;
  return CTextLanguageBaseContext::CreateChild(stack, request, childType, refused);
}

}  // namespace scx
