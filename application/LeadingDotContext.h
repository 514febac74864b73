// Carries the application command table for a describe request: the command
// layer pushes one for the request and deletes it afterwards.
#ifndef SCX_API_APPLICATION_LEADINGDOTCONTEXT_H
#define SCX_API_APPLICATION_LEADINGDOTCONTEXT_H

#include "routing/Context.h"

namespace scx {

class CLeadingDotContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = kApiTypeLeadingDot;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* CommandTable() override;
};

}  // namespace scx

#endif
