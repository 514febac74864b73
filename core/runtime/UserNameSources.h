// The providers asked for the name of the person at work: the name the host
// set for the product first, the login name second. Made at start-up and
// deleted at shut-down; the providers and their look-up come with the
// services they read.
#ifndef SCX_CORE_RUNTIME_USERNAMESOURCES_H
#define SCX_CORE_RUNTIME_USERNAMESOURCES_H

namespace scx {

class CUserNameSources {
 public:
  CUserNameSources() = default;
  CUserNameSources(const CUserNameSources&) = delete;
  CUserNameSources& operator=(const CUserNameSources&) = delete;
};

}  // namespace scx

#endif
