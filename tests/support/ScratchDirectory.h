// A fresh directory under /tmp for one test, removed with everything in it
// when the test ends.
#ifndef SCX_TESTS_SUPPORT_SCRATCHDIRECTORY_H
#define SCX_TESTS_SUPPORT_SCRATCHDIRECTORY_H

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace scx::testing {

class ScratchDirectory {
 public:
  // The prefix names the test in the directory's name; empty when none
  // could be made.
  explicit ScratchDirectory(const char* prefix) {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory() { Remove(); }

  // Removes the directory and what it holds; false when that failed.
  bool Remove() {
    if (path_.empty()) return true;
    std::error_code error;
    std::filesystem::remove_all(path_, error);
    path_.clear();
    return !error;
  }

  bool Made() const { return !path_.empty(); }
  const std::string& Path() const { return path_; }
  std::string Path(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace scx::testing

#endif
