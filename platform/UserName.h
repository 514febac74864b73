// The login name of the user running the process, from the password database.
#ifndef SCX_PLATFORM_USERNAME_H
#define SCX_PLATFORM_USERNAME_H

#include <optional>
#include <string>

namespace scx::platform {

// The login name; false when the system cannot tell it.
bool GetLoginName(std::string* name);

// Makes GetLoginName answer the given name (or fail, with nothing) for the
// life of the scope.
class ScopedLoginName {
 public:
  explicit ScopedLoginName(std::optional<std::string> name);
  ~ScopedLoginName();
  ScopedLoginName(const ScopedLoginName&) = delete;
  ScopedLoginName& operator=(const ScopedLoginName&) = delete;

 private:
  bool hadPrevious_;
  std::optional<std::string> previous_;
};

}  // namespace scx::platform

#endif
