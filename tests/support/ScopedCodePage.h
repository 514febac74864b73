// Sets the system code page (the SCX_CODEPAGE setting) for a scope. The
// registry reads the page once and keeps its objects, so it starts afresh on
// entry and again on exit, when the old setting is back.
#ifndef SCX_TESTS_SUPPORT_SCOPEDCODEPAGE_H
#define SCX_TESTS_SUPPORT_SCOPEDCODEPAGE_H

#include <cstdlib>
#include <optional>
#include <string>

#include "core/strings/CodePageRegistry.h"

namespace scx::testing {

class ScopedSystemCodePage {
 public:
  explicit ScopedSystemCodePage(const char* page) {
    if (const char* old = std::getenv(kName)) saved_ = old;
    setenv(kName, page, 1);
    ResetCodePageRegistry();
  }
  ~ScopedSystemCodePage() {
    if (saved_)
      setenv(kName, saved_->c_str(), 1);
    else
      unsetenv(kName);
    ResetCodePageRegistry();
  }
  ScopedSystemCodePage(const ScopedSystemCodePage&) = delete;
  ScopedSystemCodePage& operator=(const ScopedSystemCodePage&) = delete;

 private:
  static constexpr const char* kName = "SCX_CODEPAGE";
  std::optional<std::string> saved_;
};

}  // namespace scx::testing

#endif
