/*
 * Looks up the name of the effective user with getpwuid_r, unless a ScopedLoginName has put a
 * forced answer in the shared override. Each scope saves the override before replacing it, so
 * scopes nest and must end in reverse order.
 */
#include "platform/UserName.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace scx::platform {
namespace {

struct Override {
  bool active = false;
  std::optional<std::string> name;
};

Override& TestOverride() {
  static Override value;
  return value;
}

}  // namespace

bool GetLoginName(std::string* name) {
  const Override& forced = TestOverride();
  if (forced.active) {
    if (!forced.name) return false;
    *name = *forced.name;
    return true;
  }
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    int err = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit: the buffer doubles, from 1024 to 2048 and so on, until
    // it reaches 1 MiB; after that the lookup fails.
    if (err == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (err != 0 || !found || !found->pw_name) return false;
    *name = found->pw_name;
    return true;
  }
}

ScopedLoginName::ScopedLoginName(std::optional<std::string> name)
    : hadPrevious_(TestOverride().active), previous_(TestOverride().name) {
  TestOverride() = Override{true, std::move(name)};
}

ScopedLoginName::~ScopedLoginName() { TestOverride() = Override{hadPrevious_, previous_}; }

}  // namespace scx::platform
