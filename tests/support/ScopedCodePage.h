// Process-wide code-page state for the time of a scope: the system code page
// (the SCX_CODEPAGE setting) and the conversion library. The registry reads
// the page once and keeps its objects, and the library stays once loaded, so
// each starts afresh on entry and again on exit.
#ifndef SCX_TESTS_SUPPORT_SCOPEDCODEPAGE_H
#define SCX_TESTS_SUPPORT_SCOPEDCODEPAGE_H

#include <cstdlib>
#include <optional>
#include <string>

#include "core/strings/CharsetConverter.h"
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

// The conversion library as before its first load. Code-page objects made
// inside the scope must be gone before it ends.
class FreshConversionLibrary {
 public:
  FreshConversionLibrary() { Forget(); }
  ~FreshConversionLibrary() { Forget(); }
  FreshConversionLibrary(const FreshConversionLibrary&) = delete;
  FreshConversionLibrary& operator=(const FreshConversionLibrary&) = delete;

 private:
  static void Forget() {
    ResetCodePageRegistry();
    UnloadConversionLibrary();
  }
};

}  // namespace scx::testing

#endif
