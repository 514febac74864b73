/*
 * Loads the shared library with RTLD_NOW, so an unresolved symbol fails the test.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

TEST(LibraryLoadTest, SharedLibraryLoadsWithAllSymbolsResolved) {
  void* lib = dlopen(SCX_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  dlclose(lib);
}

}  // namespace
