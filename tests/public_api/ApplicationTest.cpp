// The application object as a host sees it through the root reference:
// release numbers, stored values, directories, named properties, the open
// documents' stacks and the application's children.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiApplication = 1;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string CurrentDirectory() {
  char* cwd = getcwd(nullptr, 0);
  std::string path = cwd ? cwd : "";
  std::free(cwd);
  return path;
}

std::string DirectoryOf(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    app_ = SCXSelect(root_, kApiApplication);
    ASSERT_NE(app_, nullptr);
  }
  void TearDown() override {
    SCXRelease(app_);
    SCXRelease(root_);
    SCXTerminate();
  }
  int16_t Short(intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(app_, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  }
  std::string TextProperty(intptr_t property) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(app_, property, &text), 1) << property;
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  std::vector<std::string> List(intptr_t operation) {
    char** texts = nullptr;
    int16_t count = 16;  // at most this many
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList(app_, operation, &texts, &count), 1);
    std::vector<std::string> result(texts, texts + count);
    SCXFreeStringList(texts, count);
    return result;
  }
  int16_t StackKeyCount() {
    char** texts = nullptr;
    int16_t count = 16;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(app_, 32, &texts, &count, 2, SCX_TYPE_SHORT), 1);
    SCXFreeStringList(texts, count);
    return count;
  }

  SCXREF root_ = nullptr;
  SCXREF app_ = nullptr;
};

TEST_F(ApplicationTest, AnswersItsReleaseAndStoredValues) {
  EXPECT_EQ(Short(713), 97);
  EXPECT_EQ(Short(714), 0);
  EXPECT_EQ(Short(351), 0);
  EXPECT_EQ(Short(84), 522);
  EXPECT_EQ(Short(237), 0);
  ASSERT_EQ(SCXSetProperty(app_, 237, 4, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(237), 4);
  ASSERT_EQ(SCXSetProperty(app_, 84, 332, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(84), 332);
  // Read-only and unknown properties change nothing.
  EXPECT_EQ(SCXSetProperty(app_, 713, 5, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(Short(713), 97);
  int16_t value = 0;
  EXPECT_EQ(SCXGetProperty(app_, 4444, &value, SCX_TYPE_SHORT), 0);
}

TEST_F(ApplicationTest, AnswersItsDirectoriesAndLibraryPath) {
  std::string library = TextProperty(281);
  EXPECT_EQ(library, SCX_LIBRARY_PATH);
  EXPECT_EQ(TextProperty(183), DirectoryOf(library));
  EXPECT_EQ(TextProperty(310), CurrentDirectory());
  EXPECT_EQ(TextProperty(553), CurrentDirectory());
  EXPECT_NE(TextProperty(662), "<none>");
}

TEST_F(ApplicationTest, KeepsNamedProperties) {
  EXPECT_EQ(SCXPrimitive2(app_, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  char* text = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(app_, 95, &text, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(text, "v");
  SCXFreeString(text);
  // A name without an entry reads as empty text.
  text = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(app_, 95, &text, Text("absent"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(text, "");
  SCXFreeString(text);

  EXPECT_EQ(SCXPrimitive2(app_, 96, Text("j"), SCX_TYPE_TEXT, Text("w"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List(98), (std::vector<std::string>{"j", "k"}));
  // Setting an existing name replaces its value and adds no entry.
  EXPECT_EQ(SCXPrimitive2(app_, 96, Text("k"), SCX_TYPE_TEXT, Text("x"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List(98).size(), 2u);

  int16_t has = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn1(app_, 278, &has, SCX_TYPE_SHORT, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(SCXPrimitive1(app_, 146, Text("k"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitiveWithReturn1(app_, 278, &has, SCX_TYPE_SHORT, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 0);
  EXPECT_EQ(List(98), (std::vector<std::string>{"j"}));
}

TEST_F(ApplicationTest, ListsAndSwitchesOpenDocuments) {
  EXPECT_EQ(SCXPrimitive(app_, 302), 1);
  // Once the scratch foundry was made, 302 empties it.
  SCXREF scratch = SCXSelect(app_, 332);
  ASSERT_NE(scratch, nullptr);
  SCXRelease(scratch);
  EXPECT_EQ(SCXPrimitive(app_, 302), 1);
  EXPECT_EQ(StackKeyCount(), 0);
  // No stack has the key: nothing changes.
  EXPECT_EQ(SCXPrimitive2(app_, 111, 2, SCX_TYPE_SHORT, 12345, SCX_TYPE_LONG), 0);
  EXPECT_EQ(SCXPrimitive2(app_, 111, 2, SCX_TYPE_SHORT, 0, SCX_TYPE_LONG), 0);
}

TEST_F(ApplicationTest, MakesItsChildren) {
  for (intptr_t type : {84, 669, 332, 45, 557, 122}) {
    SCXREF child = SCXSelect(app_, type);
    EXPECT_NE(child, nullptr) << type;
    SCXRelease(child);
  }
  // Without a document there is no active foundry.
  EXPECT_EQ(SCXSelect(app_, 522), nullptr);
  // Listed children that no object of the library answers.
  EXPECT_EQ(SCXSelect(app_, 165), nullptr);
  // No document was read: the document object at the bottom of the stack
  // answers, still without a document.
  SCXREF document = SCXSelect(app_, 2);
  ASSERT_NE(document, nullptr);
  char* name = nullptr;
  EXPECT_EQ(SCXGetComplexProperty(document, 29, &name), 0);
  SCXRelease(document);
}

TEST_F(ApplicationTest, RootMakesADocumentLocksItAndClosesIt) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  EXPECT_EQ(StackKeyCount(), 1);
  auto rootLong = [&](intptr_t property) {
    int32_t value = -1;
    EXPECT_EQ(SCXGetProperty(root_, property, &value, SCX_TYPE_LONG), 1) << property;
    return value;
  };
  auto rootShort = [&](intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(root_, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  };
  EXPECT_EQ(rootLong(93), 2359296);
  EXPECT_EQ(rootShort(129), 0);
  EXPECT_EQ(rootShort(315), 1);
  EXPECT_EQ(rootShort(110), 0);
  EXPECT_EQ(rootShort(520), 0);

  // Locked: sets count as done and change nothing, the application's named
  // properties are not set.
  ASSERT_EQ(SCXSetProperty(root_, 520, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(rootShort(520), 1);
  EXPECT_EQ(SCXSetProperty(root_, 93, 100, SCX_TYPE_LONG), 1);
  EXPECT_EQ(rootLong(93), 2359296);
  EXPECT_EQ(SCXPrimitive2(app_, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  EXPECT_TRUE(List(98).empty());

  // Lowered twice: never below 0, and sets work again.
  ASSERT_EQ(SCXSetProperty(root_, 520, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(root_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(rootShort(520), 0);
  EXPECT_EQ(SCXSetProperty(root_, 93, 100, SCX_TYPE_LONG), 1);
  EXPECT_EQ(rootLong(93), 100);
  ASSERT_EQ(SCXSetProperty(root_, 129, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(rootShort(129), 1);
  EXPECT_EQ(SCXPrimitive2(app_, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(List(98), (std::vector<std::string>{"k"}));

  EXPECT_EQ(SCXPrimitive(root_, 22), 1);
  EXPECT_EQ(StackKeyCount(), 0);
  // The fresh stack's document object has no document.
  EXPECT_EQ(SCXSetProperty(root_, 93, 5, SCX_TYPE_LONG), 0);
}

TEST_F(ApplicationTest, SecondAdoptionOpensAnotherStackAndStacksSwitchByKey) {
  int32_t first = 0;
  ASSERT_EQ(SCXPrimitiveWithReturn(root_, 21, &first, SCX_TYPE_LONG), 1);
  int32_t second = 0;
  ASSERT_EQ(SCXPrimitiveWithReturn(root_, 21, &second, SCX_TYPE_LONG), 1);
  EXPECT_NE(first, 0);
  EXPECT_NE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(StackKeyCount(), 2);
  // The current stack is the newest; locking it leaves the first one free.
  ASSERT_EQ(SCXSetProperty(root_, 520, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive2(app_, 111, 2, SCX_TYPE_SHORT, first, SCX_TYPE_LONG), 1);
  int16_t locked = -1;
  ASSERT_EQ(SCXGetProperty(root_, 520, &locked, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(locked, 0);
  EXPECT_EQ(SCXPrimitive2(app_, 111, 2, SCX_TYPE_SHORT, second, SCX_TYPE_LONG), 1);
  ASSERT_EQ(SCXGetProperty(root_, 520, &locked, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(locked, 1);
  // Closing a locked document counts as done and closes nothing.
  EXPECT_EQ(SCXPrimitive(root_, 22), 1);
  EXPECT_EQ(StackKeyCount(), 2);
  ASSERT_EQ(SCXSetProperty(root_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive(root_, 22), 1);
  EXPECT_EQ(StackKeyCount(), 1);
  // The remaining document is current again and can be closed too.
  EXPECT_EQ(SCXPrimitive(root_, 22), 1);
  EXPECT_EQ(StackKeyCount(), 0);
}

TEST_F(ApplicationTest, DocumentsLeftOpenGoAtTermination) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  ASSERT_EQ(SCXSetProperty(root_, 520, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(StackKeyCount(), 2);
}

}  // namespace
