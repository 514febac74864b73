// What a host sees of the text a document shows about itself: variables put
// into a story read as the document's values, and typed text keeps the
// editor who typed it, also across a save and an open.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

constexpr intptr_t kApiPreferences = 45;
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiHistory = 494;
constexpr intptr_t kApiEditors = 505;
constexpr intptr_t kApiCurrentEditor = 506;

constexpr intptr_t kUnitStory = 34;
constexpr intptr_t kUnitParagraph = 35;

class DocVariableHostTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    // The user's name, which the document's current editor takes.
    SCXREF preferences = SCXSelect(root_, kApiPreferences);
    ASSERT_NE(preferences, nullptr);
    ASSERT_EQ(SCXSetProperty(preferences, 29, Text("Ann"), SCX_TYPE_TEXT), 1);
    SCXRelease(preferences);
    SelectDocument(true);
    NewStory();
  }
  void NewStory() {
    if (story_) SCXRelease(story_);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kApiStory, SCX_TYPE_SHORT), 1);
    ASSERT_NE(name, nullptr);
    name_ = name;
    SCXFreeString(name);
    story_ = SCXSelect1(foundry_, kApiStory, Text(name_.c_str()), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  void SaveAndReopen() { SaveCloseAndOpen("scx-docvars"); }

  // Each variable in a paragraph of its own, the cursor at the start.
  void PutVariables(const std::vector<intptr_t>& codes) {
    for (size_t i = 0; i < codes.size(); ++i) {
      if (i) {
        ASSERT_EQ(SCXPrimitive(story_, 35), 1);
      }
      ASSERT_EQ(SCXPrimitive2(story_, 160, codes[i], SCX_TYPE_SHORT, Text(""), SCX_TYPE_TEXT), 1);
    }
  }
  std::vector<std::string> Paragraphs(size_t count) {
    int16_t moved = 0;
    EXPECT_EQ(SCXPrimitiveWithReturn2(story_, 39, &moved, SCX_TYPE_SHORT, kUnitStory, SCX_TYPE_SHORT, 1,
                                      SCX_TYPE_SHORT),
              1);
    std::vector<std::string> read;
    for (size_t i = 0; i < count; ++i) {
      char* text = nullptr;
      EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, 24, &text, kUnitParagraph, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT),
                1);
      std::string value = text ? text : "<none>";
      SCXFreeString(text);
      while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
      read.push_back(value);
    }
    return read;
  }
  int16_t EditorHasText(const char* name) {
    int16_t answer = -1;
    EXPECT_EQ(SCXPrimitiveWithReturn1(doc_, 132, &answer, SCX_TYPE_SHORT, Text(name), SCX_TYPE_TEXT), 1);
    return answer;
  }

  std::string name_;
};

TEST_F(DocVariableHostTest, VariablesReadAsTheDocumentsValues) {
  PutVariables({2, 18, 19, 29, 30});
  EXPECT_EQ(Paragraphs(5), (std::vector<std::string>{"(Untitled)", "Original Version", "1", "2", ""}));
  SCXREF history = SCXSelect(doc_, kApiHistory);
  ASSERT_NE(history, nullptr);
  int32_t number = 0;
  ASSERT_EQ(SCXPrimitiveWithReturn1(history, 21, &number, SCX_TYPE_LONG, Text("Draft"), SCX_TYPE_TEXT), 1);
  SCXRelease(history);
  // The new version purged the story no content held; the host's
  // references went with the selection of the history.
  SCXRelease(story_);
  SCXRelease(foundry_);
  story_ = nullptr;
  foundry_ = SCXSelect(doc_, kApiFoundry);
  ASSERT_NE(foundry_, nullptr);
  NewStory();
  PutVariables({2, 18, 19, 29, 30});
  EXPECT_EQ(Paragraphs(5), (std::vector<std::string>{"(Untitled)", "Draft", "2", "3", ""}));
}

TEST_F(DocVariableHostTest, TypedTextKeepsItsEditorThroughAFile) {
  ASSERT_EQ(SCXPrimitive3(story_, 5, Text("abc"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  SCXREF editors = SCXSelect(doc_, kApiEditors);
  ASSERT_NE(editors, nullptr);
  SCXREF current = SCXSelect(editors, kApiCurrentEditor);
  ASSERT_NE(current, nullptr);
  char* text = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(current, 29, &text), 1);
  ASSERT_NE(text, nullptr);
  const std::string me = text;
  SCXFreeString(text);
  SCXRelease(current);
  ASSERT_EQ(me, "Ann");
  ASSERT_EQ(SCXPrimitive2(editors, 7, Text("Bob"), SCX_TYPE_TEXT, Text("B"), SCX_TYPE_TEXT), 1);
  SCXRelease(editors);
  EXPECT_EQ(EditorHasText(me.c_str()), 1);
  EXPECT_EQ(EditorHasText("Bob"), 0);
  EXPECT_EQ(EditorHasText("Nobody"), 0);

  SaveAndReopen();
  EXPECT_EQ(EditorHasText(me.c_str()), 1);
  EXPECT_EQ(EditorHasText("Bob"), 0);
  editors = SCXSelect(doc_, kApiEditors);
  ASSERT_NE(editors, nullptr);
  // The typist's marks keep the typist; Bob has none and goes.
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text(me.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("Bob"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("Bob"), SCX_TYPE_TEXT), 0);
  SCXRelease(editors);
}

}  // namespace
