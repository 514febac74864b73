// The document object as a host sees it: adopting a new document, its flags
// and lock, free properties, further stacks, the user-interface record and
// the commands that run around the lock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiUserInterface = 101;
constexpr intptr_t kApiUIDocument = 32795;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class DocumentObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
  }
  void TearDown() override {
    SCXRelease(doc_);
    SCXRelease(root_);
    SCXTerminate();
  }
  int32_t Adopt(SCXREF ref) {
    int32_t identity = 0;
    EXPECT_EQ(SCXPrimitiveWithReturn(ref, 21, &identity, SCX_TYPE_LONG), 1);
    return identity;
  }
  int16_t Short(intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(doc_, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  }
  std::string FreeProperty(const char* name) {
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn1(doc_, 95, &text, Text(name), SCX_TYPE_TEXT), 1);
    std::string value = text ? text : "<none>";
    SCXFreeString(text);
    return value;
  }
  int16_t HasFreeProperty(const char* name) {
    int16_t has = -1;
    EXPECT_EQ(SCXPrimitiveWithReturn1(doc_, 278, &has, SCX_TYPE_SHORT, Text(name), SCX_TYPE_TEXT), 1);
    return has;
  }
  int16_t OpenStacks() {
    SCXREF app = SCXSelect(root_, kApiApplication);
    char** texts = nullptr;
    int16_t count = 16;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(app, 32, &texts, &count, 2, SCX_TYPE_SHORT), 1);
    SCXFreeStringList(texts, count);
    SCXRelease(app);
    return count;
  }

  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
};

TEST_F(DocumentObjectTest, WithoutADocumentPropertiesAnswerZero) {
  int16_t value = 0;
  for (intptr_t property : {129, 520, 358, 110, 101}) {
    EXPECT_EQ(SCXGetProperty(doc_, property, &value, SCX_TYPE_SHORT), 0) << property;
    EXPECT_EQ(SCXSetProperty(doc_, property, 1, SCX_TYPE_SHORT), 0) << property;
  }
}

TEST_F(DocumentObjectTest, AdoptsANewDocumentAndAnswersItsIdentity) {
  EXPECT_NE(Adopt(doc_), 0);
  EXPECT_EQ(OpenStacks(), 1);
  // A new document is not yet "not new": flag 0x4 is set.
  EXPECT_EQ(Short(129), 0);
  ASSERT_EQ(SCXSetProperty(doc_, 129, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(129), 1);
  EXPECT_EQ(Short(358), 1);
  EXPECT_EQ(Short(110), 0);
  // The file commands set the changed state back.
  ASSERT_EQ(SCXSetProperty(doc_, 110, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(110), 1);
  EXPECT_EQ(Short(660), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 110, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(110), 0);
  EXPECT_EQ(SCXPrimitive1(doc_, 43, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive(doc_, 134), 1);
  char* name = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(doc_, 29, &name), 1);
  SCXFreeString(name);
  // The foundry is a child now.
  SCXREF foundry = SCXSelect(doc_, 84);
  EXPECT_NE(foundry, nullptr);
  SCXRelease(foundry);
}

TEST_F(DocumentObjectTest, NamesTheDivisionsAroundIt) {
  Adopt(doc_);
  auto text = [](SCXREF ref, intptr_t property) {
    char* value = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(ref, property, &value), 1) << property;
    std::string result = value ? value : "<none>";
    SCXFreeString(value);
    return result;
  };
  // A new document has one division, its first and last child.
  std::string first = text(doc_, 307);
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(text(doc_, 309), first);
  EXPECT_EQ(text(doc_, 88), "");
  SCXREF division = SCXSelect1(doc_, 522, Text(first.c_str()), SCX_TYPE_TEXT);
  if (division) {
    // A top-level division's parent is the root: its name is empty.
    EXPECT_EQ(text(division, 88), "");
    EXPECT_EQ(text(division, 99), "");
    SCXRelease(division);
  }
}

TEST_F(DocumentObjectTest, LockCountsUpAndDownAndBlocksOtherSets) {
  Adopt(doc_);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(520), 1);
  // Blocked: counts as done and changes nothing.
  EXPECT_EQ(SCXSetProperty(doc_, 358, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(358), 1);
  EXPECT_EQ(SCXPrimitive2(doc_, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  // The lock itself can still be lowered; never below 0.
  ASSERT_EQ(SCXSetProperty(doc_, 520, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(520), 0);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(520), 0);
  EXPECT_EQ(HasFreeProperty("k"), 0);
  EXPECT_EQ(SCXSetProperty(doc_, 358, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(358), 0);
}

TEST_F(DocumentObjectTest, KeepsFreeProperties) {
  Adopt(doc_);
  EXPECT_EQ(FreeProperty("absent"), "");
  ASSERT_EQ(SCXPrimitive2(doc_, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitive2(doc_, 96, Text("j"), SCX_TYPE_TEXT, Text("w"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(FreeProperty("k"), "v");
  EXPECT_EQ(HasFreeProperty("k"), 1);
  char** texts = nullptr;
  int16_t count = 8;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList(doc_, 98, &texts, &count), 1);
  EXPECT_EQ(std::vector<std::string>(texts, texts + count), (std::vector<std::string>{"j", "k"}));
  SCXFreeStringList(texts, count);
  EXPECT_EQ(SCXPrimitive1(doc_, 146, Text("k"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(HasFreeProperty("k"), 0);
  // An empty name removes nothing.
  EXPECT_EQ(SCXPrimitive1(doc_, 146, Text(""), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(HasFreeProperty("j"), 1);
}

TEST_F(DocumentObjectTest, SecondAdoptionOpensANewStackWithANewDocument) {
  int32_t first = Adopt(doc_);
  int32_t second = Adopt(doc_);
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first);
  EXPECT_EQ(OpenStacks(), 2);
  // The new stack is current and its document is new.
  EXPECT_EQ(Short(129), 0);
}

TEST_F(DocumentObjectTest, ClosingTheStackLeavesReferencesIntoItAnswerZero) {
  Adopt(doc_);
  SCXREF foundry = SCXSelect(doc_, 84);
  ASSERT_NE(foundry, nullptr);
  // A story object on the stack goes with the stack, before the document's
  // objects do.
  char* name = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry, 21, &name, 18, SCX_TYPE_SHORT), 1);
  SCXREF story = SCXSelect1(foundry, 18, Text(name), SCX_TYPE_TEXT);
  const std::string storyName = name;
  SCXFreeString(name);
  ASSERT_NE(story, nullptr);
  ASSERT_EQ(SCXPrimitive1(story, 5, Text("text"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXPrimitive(doc_, 22), 1);
  EXPECT_EQ(OpenStacks(), 0);
  int16_t value = 0;
  EXPECT_EQ(SCXGetProperty(doc_, 129, &value, SCX_TYPE_SHORT), 0);
  // The foundry reference is selected again below an object without a
  // document, so the application's foundry answers it: the closed
  // document's story is not found there.
  value = -1;
  const int32_t asked = SCXPrimitiveWithReturn2(foundry, 30, &value, SCX_TYPE_SHORT, 18, SCX_TYPE_SHORT,
                                                Text(storyName.c_str()), SCX_TYPE_TEXT);
  EXPECT_FALSE(asked == 1 && value == 1);
  EXPECT_EQ(SCXPrimitive1(story, 5, Text("more"), SCX_TYPE_TEXT), 0);
  SCXRelease(story);
  SCXRelease(foundry);
  // The fresh stack adopts again.
  EXPECT_NE(Adopt(doc_), 0);
  EXPECT_EQ(OpenStacks(), 1);
}

TEST_F(DocumentObjectTest, AFrozenUserInterfaceRecordIgnoresSets) {
  Adopt(doc_);
  int32_t record = 0;
  ASSERT_EQ(SCXGetProperty(doc_, 101, &record, SCX_TYPE_LONG), 1);
  EXPECT_NE(record, 0);
  SCXREF ui = SCXSelect(root_, kApiUserInterface);
  ASSERT_NE(ui, nullptr);
  SCXREF uiDoc = SCXSelect(ui, kApiUIDocument);
  ASSERT_NE(uiDoc, nullptr);
  ASSERT_EQ(SCXSetProperty(uiDoc, 141, Text("Orvel Scrivex 97"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(uiDoc, 26, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(uiDoc, 141, Text("Other"), SCX_TYPE_TEXT), 1);
  char* text = nullptr;
  ASSERT_EQ(SCXGetComplexProperty(uiDoc, 141, &text), 1);
  EXPECT_STREQ(text, "Orvel Scrivex 97");
  SCXFreeString(text);
  // The document's own sets are ignored too while the record is frozen.
  EXPECT_EQ(SCXSetProperty(doc_, 129, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(129), 0);
  ASSERT_EQ(SCXSetProperty(uiDoc, 26, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(doc_, 129, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(129), 1);
  SCXRelease(uiDoc);
  SCXRelease(ui);
}

TEST_F(DocumentObjectTest, CommandsOnALockedDocumentKeepItsLockCount) {
  Adopt(doc_);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 1, SCX_TYPE_SHORT), 1);
  // Blocked commands answer done; a command the layer does not know runs
  // with the lock lowered by one and answers 0.
  EXPECT_EQ(SCXCommand(root_, 12), 1);
  EXPECT_EQ(SCXCommand(root_, 51), 1);
  EXPECT_EQ(SCXCommand(root_, 56), 0);
  // The count is 2 again: two lowerings unlock.
  ASSERT_EQ(SCXSetProperty(doc_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(520), 1);
  ASSERT_EQ(SCXSetProperty(doc_, 520, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(520), 0);
}

TEST_F(DocumentObjectTest, UndoIsDisabledWhileNothingWasDone) {
  Adopt(doc_);
  // With the history's limit at 0 nothing can be undone; the requests still
  // answer done and change nothing.
  EXPECT_EQ(SCXPrimitive(doc_, 28), 0);
  EXPECT_EQ(SCXPrimitive1(doc_, 28, 7, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive(doc_, 29), 1);
  EXPECT_EQ(SCXPrimitive(doc_, 31), 1);
  EXPECT_EQ(SCXPrimitive1(doc_, 145, 3, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive(doc_, 254), 0);
  EXPECT_EQ(SCXPrimitive(doc_, 105), 1);
}

}  // namespace
