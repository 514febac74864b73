// The API object of a text language (API types 460 and 462): a copy of the
// language a parent found, edited here and taken back by the parent when
// the host deselects it.
#ifndef SCX_APIOBJECTS_FORMAT_TEXTLANGUAGECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_TEXTLANGUAGECONTEXT_H

#include "format/overrides/TextLanguageOverride.h"
#include "routing/Context.h"

namespace scx {

class CTextLanguageBaseContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 460;

  // The resolved language, and the override as the parent found it (none:
  // an empty one).
  explicit CTextLanguageBaseContext(const CTextLanguage& resolved, const CTextLanguageOverride* found = nullptr);

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;

  // What the parent takes back.
  const CTextLanguageOverride* GetEditedValue() const { return &edited_; }

 private:
  CTextLanguage resolved_;
  CTextLanguageOverride found_;
  CTextLanguageOverride edited_;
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
