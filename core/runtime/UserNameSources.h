// The providers asked for the name of the person at work: the name the host
// set for the product first, the login name second. Made at start-up and
// deleted at shut-down.
#ifndef SCX_CORE_RUNTIME_USERNAMESOURCES_H
#define SCX_CORE_RUNTIME_USERNAMESOURCES_H

#include <cstdint>

#include "core/containers/IntrusiveList.h"

namespace scx {

class CDynString;

// Provider types; a request may fall back from a type to the one below.
constexpr uint16_t kUserNameHost = 0;
constexpr uint16_t kUserNameLogin = 1;
constexpr uint16_t kUserNameMail = 2;

class CUserNameProvider : public CListNode {
 public:
  virtual void Reserved() {}
  virtual uint16_t GetType() const = 0;
  // The string id of the provider's description.
  virtual uint16_t GetDescriptionId() const = 0;
  virtual bool IsAvailable() const { return true; }
  // True when a name that is not empty was delivered.
  virtual bool GetName(CDynString& out) = 0;
};

class CUserNameSources : public CIntrusiveList {
 public:
  // The host's provider, then the login provider.
  CUserNameSources();
};

// Asks the first provider of the type; without one, and with the fallback
// allowed, the type below. A provider's answer is final.
enum class UserNameFallback { kNo, kYes };
bool FindUserName(CUserNameSources& sources, uint16_t type, UserNameFallback fallback, CDynString& out);

// The start-up and shut-down hooks of the exports: nothing to do.
int InitializeHook();
void TerminateHook();

}  // namespace scx

#endif
