// The document a host drives through the exported functions alone: the
// root object, the document, its foundry and one story, and a save into a
// scratch file followed by a close and an open of that file, as a host
// would do to see what a document keeps.
#ifndef SCX_TESTS_SUPPORT_HOSTDOCUMENTTEST_H
#define SCX_TESTS_SUPPORT_HOSTDOCUMENTTEST_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace scx::testing {

class HostDocumentTest : public ::testing::Test {
 protected:
  static constexpr intptr_t kApiDocument = 2;
  static constexpr intptr_t kApiFoundry = 84;

  static intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }
  static intptr_t Text(const std::string& text) { return Text(text.c_str()); }

  // Starts the engine and selects its document, adopting it when asked.
  void StartEngine(bool adopt = true) {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    SelectDocument(adopt);
  }
  void TearDown() override {
    ReleaseDocument();
    if (root_) SCXRelease(root_);
    SCXTerminate();
  }
  void SelectDocument(bool adopt) {
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
    if (adopt) {
      int32_t identity = 0;
      ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    }
    foundry_ = SCXSelect(doc_, kApiFoundry);
    ASSERT_NE(foundry_, nullptr);
  }
  void ReleaseDocument() {
    for (SCXREF* ref : {&story_, &foundry_, &doc_}) {
      if (*ref) SCXRelease(*ref);
      *ref = nullptr;
    }
  }
  // Saves the document into a file of a fresh directory named by the
  // prefix, closes it and opens the file again; the document and its
  // foundry are selected anew, the story is left to the caller. The
  // directory stays while the document opened from it is open.
  void SaveCloseAndOpen(const char* prefix) {
    saved_.emplace(prefix);
    ASSERT_TRUE(saved_->Made());
    savedPath_ = saved_->Path("doc.scx");
    int16_t status = -1;
    ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(savedPath_), SCX_TYPE_TEXT,
                                    Text("Orvel Scrivex 97"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
              1);
    AfterSave();
    ReleaseDocument();
    ASSERT_EQ(SCXCommand(root_, 4), 1);
    ASSERT_EQ(SCXCommand1(root_, 1, Text(savedPath_), SCX_TYPE_TEXT), 1);
    SelectDocument(false);
  }
  // Runs with the saved file in place, before the document closes.
  virtual void AfterSave() {}

  std::optional<ScratchDirectory> saved_;
  std::string savedPath_;
  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
  SCXREF foundry_ = nullptr;
  SCXREF story_ = nullptr;
};

}  // namespace scx::testing

#endif
