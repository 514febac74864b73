// The document a host drives through the exported functions alone: the
// root object, the document, its foundry and one story, and a save into a
// scratch file followed by a close and an open of that file, as a host
// would do to see what a document keeps.
#ifndef SCX_TESTS_SUPPORT_HOSTDOCUMENTTEST_H
#define SCX_TESTS_SUPPORT_HOSTDOCUMENTTEST_H

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace scx::testing {

class HostDocumentTest : public ::testing::Test {
 protected:
  static constexpr intptr_t kApiDocument = 2;
  static constexpr intptr_t kApiFoundry = 84;
  static constexpr intptr_t kCreate = 21;
  static constexpr intptr_t kInsertText = 5;
  static constexpr intptr_t kStoryMarker = 68;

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

  // The name of a new object of the type the foundry makes (21).
  std::string Made(intptr_t type) {
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, kCreate, &name, type, SCX_TYPE_SHORT), 1);
    std::string made = name ? name : "";
    SCXFreeString(name);
    return made;
  }
  // Text typed at the story's cursor (5).
  void Type(const char* text) {
    ASSERT_EQ(SCXPrimitive3(story_, kInsertText, Text(text), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  }
  // The story's cursor moved by units (38 forward, 39 backward).
  void Move(intptr_t operation, intptr_t unit, intptr_t count = 1) {
    int16_t moved = -1;
    ASSERT_EQ(
        SCXPrimitiveWithReturn2(story_, operation, &moved, SCX_TYPE_SHORT, unit, SCX_TYPE_SHORT, count, SCX_TYPE_SHORT),
        1);
  }
  // Story primitive 68: a new marker of the list type at the cursor, or
  // the named one's start (231) or end (409) moved there.
  std::string PlaceMarker(intptr_t type, const std::string& name = "", intptr_t mode = 0) {
    char* made = nullptr;
    int ok = name.empty()
                 ? SCXPrimitiveWithComplexReturn1(story_, kStoryMarker, &made, type, SCX_TYPE_SHORT)
                 : SCXPrimitiveWithComplexReturn3(story_, kStoryMarker, &made, type, SCX_TYPE_SHORT, Text(name),
                                                  SCX_TYPE_TEXT, mode, SCX_TYPE_SHORT);
    EXPECT_EQ(ok, 1);
    std::string out = made ? made : "";
    SCXFreeString(made);
    return out;
  }
  // A text property, "<none>" for a null answer.
  static std::string TextOf(SCXREF ref, intptr_t id) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(ref, id, &text), 1) << id;
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }

  static int16_t Short(SCXREF ref, intptr_t id) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(ref, id, &value, SCX_TYPE_SHORT), 1) << id;
    return value;
  }
  static int32_t Long(SCXREF ref, intptr_t id) {
    int32_t value = -1;
    EXPECT_EQ(SCXGetProperty(ref, id, &value, SCX_TYPE_LONG), 1) << id;
    return value;
  }
  // The names the foundry lists for objects of the API type (primitive 32).
  std::vector<std::string> ListOfType(intptr_t type) {
    char** names = nullptr;
    int16_t count = 64;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(foundry_, 32, &names, &count, type, SCX_TYPE_SHORT), 1);
    std::vector<std::string> out(names, names + count);
    SCXFreeStringList(names, count);
    return out;
  }

  std::optional<ScratchDirectory> saved_;
  std::string savedPath_;
  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
  SCXREF foundry_ = nullptr;
  SCXREF story_ = nullptr;
};

}  // namespace scx::testing

#endif
