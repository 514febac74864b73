/*
 * Finds a user name through a list of providers, one reading a preference and one asking the
 * platform for the login name. FindUserName picks a provider by type and, when allowed, steps down
 * to lower types until one is found. Both providers fill the caller's string and answer false for
 * an empty name.
 */
#include "core/runtime/UserNameSources.h"

#include <new>
#include <string>

#include "core/runtime/Directories.h"
#include "core/strings/DynString.h"
#include "platform/UserName.h"

namespace scx {

namespace {

// The host's name is string property 29 of the application preferences.
constexpr uint16_t kHostNamePath = 1;
constexpr uint16_t kHostNameProperty = 29;
// The buffer the login name is first asked into.
constexpr size_t kLoginBufferBytes = 26;

constexpr uint16_t kHostDescription = 13696;
constexpr uint16_t kLoginDescription = 13695;

class CHostUserNameProvider final : public CUserNameProvider {
 public:
  uint16_t GetType() const override { return kUserNameHost; }
  uint16_t GetDescriptionId() const override { return kHostDescription; }
  bool GetName(CDynString& out) override {
    out.Empty();
    CDynString name;
    ReadStringPropertyOnPath(name, kHostNamePath, kHostNameProperty);
    if (name.GetLength() == 0) return false;
    out.AssignText(name.GetText());
    return out.GetLength() != 0;
  }
};

class CLoginUserNameProvider final : public CUserNameProvider {
 public:
  uint16_t GetType() const override { return kUserNameLogin; }
  uint16_t GetDescriptionId() const override { return kLoginDescription; }
  bool GetName(CDynString& out) override {
    // Unlike the host's provider, this one does not empty out first, so callers must go by the
    // result, not the text.
    if (out.GetCapacity() == 0 && !out.Grow(kLoginBufferBytes)) return false;
    std::string login;
    if (!platform::GetLoginName(&login)) return false;
    // The extra byte is the terminator: a 26-byte name needs a capacity of 27.
    if (login.size() + 1 > out.GetCapacity() && !out.Grow(login.size() + 1)) return false;
    out.AssignText(login.c_str());
    return out.GetLength() != 0;
  }
};

CUserNameProvider* FindProvider(CUserNameSources& sources, uint16_t type) {
  for (CListNode* node = sources.First(); node; node = node->GetNext()) {
    auto* provider = static_cast<CUserNameProvider*>(node);
    if (provider->GetType() == type) return provider;
  }
  return nullptr;
}

}  // namespace

CUserNameSources::CUserNameSources() {
  // A provider that cannot be allocated is left out, and searches then treat its type as absent.
  if (auto* host = new (std::nothrow) CHostUserNameProvider()) Append(host);
  if (auto* login = new (std::nothrow) CLoginUserNameProvider()) Append(login);
}

bool FindUserName(CUserNameSources& sources, uint16_t type, UserNameFallback fallback, CDynString& out) {
  for (;;) {
    CUserNameProvider* provider = FindProvider(sources, type);
    if (provider && provider->IsAvailable()) return provider->GetName(out);
    // Only types 2 and 1 step down, so type 0 ends the search before the decrement could wrap. The
    // constructor adds no type 2 provider, so such a request normally goes on to type 1.
    if (fallback == UserNameFallback::kNo || (type != kUserNameLogin && type != kUserNameMail)) return false;
    --type;
  }
}

int InitializeHook() { return 1; }
void TerminateHook() {}

}  // namespace scx
