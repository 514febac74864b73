// A document's history as a host sees it: the document object's child 494
// makes, shows and deletes stored versions; its child 492 is one version and
// 493 the version shown.
#include <gtest/gtest.h>

#include <string>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiDocument = 2;
constexpr intptr_t kApiHistory = 494;
constexpr intptr_t kApiVersion = 492;
constexpr intptr_t kApiShownVersion = 493;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class VersionObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    doc_ = SCXSelect(root_, kApiDocument);
    ASSERT_NE(doc_, nullptr);
    int32_t identity = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    history_ = SCXSelect(doc_, kApiHistory);
    ASSERT_NE(history_, nullptr);
  }
  void TearDown() override {
    SCXRelease(history_);
    SCXRelease(doc_);
    SCXRelease(root_);
    SCXTerminate();
  }
  static int32_t Long(SCXREF ref, intptr_t property) {
    int32_t value = -1;
    EXPECT_EQ(SCXGetProperty(ref, property, &value, SCX_TYPE_LONG), 1) << property;
    return value;
  }
  static int16_t Short(SCXREF ref, intptr_t property) {
    int16_t value = -1;
    EXPECT_EQ(SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT), 1) << property;
    return value;
  }
  static std::string String(SCXREF ref, intptr_t property) {
    char* text = nullptr;
    EXPECT_EQ(SCXGetComplexProperty(ref, property, &text), 1) << property;
    std::string value = text ? text : "<none>";
    SCXFreeString(text);
    return value;
  }
  // Moving the history deselects everything selected on the document's
  // stack first: the history object is selected again afterwards.
  void Reselect() {
    SCXRelease(history_);
    history_ = SCXSelect(doc_, kApiHistory);
    ASSERT_NE(history_, nullptr);
  }
  int32_t NewVersion(const char* name) {
    int32_t number = 0;
    EXPECT_EQ(SCXPrimitiveWithReturn1(history_, 21, &number, SCX_TYPE_LONG, Text(name), SCX_TYPE_TEXT), 1);
    return number;
  }

  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
  SCXREF history_ = nullptr;
};

TEST_F(VersionObjectsTest, MakesShowsAndDeletesVersions) {
  // A new document holds its first version, number 2.
  EXPECT_EQ(Long(history_, 149), 2);
  EXPECT_EQ(Long(history_, 454), 2);
  EXPECT_EQ(NewVersion("Draft"), 3);
  for (intptr_t property : {249, 149, 454}) EXPECT_EQ(Long(history_, property), 3) << property;
  EXPECT_EQ(Short(doc_, 520), 0);
  // Showing the older version locks the document; the newest unlocks it.
  EXPECT_EQ(SCXSetProperty(history_, 454, 2, SCX_TYPE_LONG), 1);
  Reselect();
  EXPECT_EQ(Long(history_, 454), 2);
  EXPECT_EQ(Short(doc_, 520), 1);
  EXPECT_EQ(SCXSetProperty(history_, 454, 3, SCX_TYPE_LONG), 1);
  Reselect();
  EXPECT_EQ(Short(doc_, 520), 0);
  EXPECT_EQ(SCXPrimitive1(history_, 6, 3, SCX_TYPE_LONG), 1);
  Reselect();
  EXPECT_EQ(Long(history_, 149), 2);
  EXPECT_EQ(Long(history_, 454), 2);
  // The last version present stays.
  EXPECT_EQ(SCXPrimitive1(history_, 6, 2, SCX_TYPE_LONG), 0);
  EXPECT_EQ(Long(history_, 149), 2);
  // Without edit steps kept, the undo and redo texts are the bare frames.
  EXPECT_EQ(String(history_, 504).find("^0"), std::string::npos);
}

TEST_F(VersionObjectsTest, OneVersionByNumberAndTheVersionShown) {
  NewVersion("Draft");
  // A number finds the newest version not above it; 0 or one below every
  // version finds none.
  EXPECT_EQ(SCXSelect1(history_, kApiVersion, 0, SCX_TYPE_LONG), nullptr);
  EXPECT_EQ(SCXSelect1(history_, kApiVersion, 1, SCX_TYPE_LONG), nullptr);
  SCXREF draft = SCXSelect1(history_, kApiVersion, 7, SCX_TYPE_LONG);
  ASSERT_NE(draft, nullptr);
  EXPECT_EQ(String(draft, 29), "Draft");
  EXPECT_EQ(Long(draft, 454), 3);
  EXPECT_EQ(Short(draft, 53), 1);  // the latest
  EXPECT_EQ(SCXSetProperty(draft, 29, Text("Second draft"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(draft, 29), "Second draft");
  EXPECT_EQ(SCXSetProperty(draft, 211, 1234, SCX_TYPE_LONG), 1);
  EXPECT_EQ(Long(draft, 211), 1234);
  EXPECT_EQ(SCXPrimitive2(draft, 189, Text("Bob"), SCX_TYPE_TEXT, Text("BB"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(draft, 523), "Bob");
  EXPECT_EQ(SCXSetProperty(draft, 202, Text("CC"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXSetProperty(draft, 202, Text("BB"), SCX_TYPE_TEXT), 1);
  char** texts = nullptr;
  int16_t count = 16;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList1(draft, 32, &texts, &count, 610, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(texts[0], "BB");
  EXPECT_STREQ(texts[1], "CC");
  SCXFreeStringList(texts, count);
  SCXRelease(draft);

  SCXREF original = SCXSelect1(history_, kApiVersion, 2, SCX_TYPE_LONG);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(String(original, 29), "Original Version");
  EXPECT_EQ(Short(original, 53), 0);
  SCXRelease(original);

  SCXREF shown = SCXSelect(history_, kApiShownVersion);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Long(shown, 454), 3);
  SCXRelease(shown);
}

TEST_F(VersionObjectsTest, StepsBetweenVersions) {
  NewVersion("Draft");
  NewVersion("Final");
  int32_t count = 0;
  EXPECT_EQ(SCXPrimitiveWithReturn1(history_, 133, &count, SCX_TYPE_LONG, 492, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(count, 3);
  // No edit steps are kept: the undo and redo lists are empty.
  for (intptr_t list : {48, 49}) {
    char** texts = nullptr;
    int16_t listed = 16;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(history_, 32, &texts, &listed, list, SCX_TYPE_SHORT), 1) << list;
    EXPECT_EQ(listed, 0) << list;
    SCXFreeStringList(texts, listed);
  }
  struct Step {
    intptr_t primitive;
    int32_t shown;
  };
  for (Step step : {Step{130, 3}, Step{130, 2}, Step{130, 2}, Step{72, 3}, Step{37, 4}, Step{36, 2}, Step{37, 4}}) {
    EXPECT_EQ(SCXPrimitive(history_, step.primitive), 1) << step.primitive;
    Reselect();
    EXPECT_EQ(Long(history_, 454), step.shown) << step.primitive;
  }
}

// A version move drops every selection of the document's stack; the
// references the host holds stay good: the next request on each one selects
// its object again and answers.
TEST_F(VersionObjectsTest, ReferencesAnswerAfterAVersionMove) {
  ASSERT_EQ(NewVersion("Draft"), 3);
  SCXREF shown = SCXSelect(history_, kApiShownVersion);
  ASSERT_NE(shown, nullptr);
  struct Move {
    const char* what;
    intptr_t primitive;  // 0: set property 454
    int32_t value;
    int32_t shown;
  };
  const Move moves[] = {
      {"set 454 to 2", 0, 2, 2}, {"newer", 72, 0, 3}, {"oldest", 36, 0, 2},
      {"latest", 37, 0, 3},      {"older", 130, 0, 2}, {"set 454 to 3", 0, 3, 3},
  };
  for (const Move& move : moves) {
    SCOPED_TRACE(move.what);
    if (move.primitive == 0) {
      ASSERT_EQ(SCXSetProperty(history_, 454, move.value, SCX_TYPE_LONG), 1);
    } else {
      ASSERT_EQ(SCXPrimitive(history_, move.primitive), 1);
    }
    int32_t value = -1;
    EXPECT_EQ(SCXGetProperty(history_, 454, &value, SCX_TYPE_LONG), 1);
    uint16_t error = 0xFFFF;
    SCXGetError(history_, &error);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(value, move.shown);
    EXPECT_EQ(Long(history_, 149), 3);
    EXPECT_EQ(Short(doc_, 520), move.shown == 2 ? 1 : 0);
    EXPECT_EQ(Long(shown, 454), move.shown);
    EXPECT_EQ(Long(history_, 454), move.shown);
  }
  SCXRelease(shown);
}

TEST_F(VersionObjectsTest, DivisionInformationChangedAfterAVersionGoesWithTheDocument) {
  // The top document's division information keeps its state of the older
  // version as a copy; run under the leak checker, the information, its
  // copy and whatever stands in for it go when the document is closed.
  constexpr intptr_t kApiDivisionInfo = 533;
  constexpr intptr_t kName = 29;
  EXPECT_EQ(NewVersion("Draft"), 3);
  SCXREF info = SCXSelect(doc_, kApiDivisionInfo);
  ASSERT_NE(info, nullptr);
  const std::string before = String(info, kName);
  EXPECT_EQ(SCXSetProperty(info, kName, Text("Renamed"), SCX_TYPE_TEXT), 1);
  SCXRelease(info);
  for (int32_t version : {2, 3}) {
    EXPECT_EQ(SCXSetProperty(history_, 454, version, SCX_TYPE_LONG), 1);
    Reselect();
    info = SCXSelect(doc_, kApiDivisionInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(String(info, kName), version == 2 ? before : "Renamed");
    SCXRelease(info);
  }
  EXPECT_EQ(SCXCommand(root_, 4), 1);
}

}  // namespace
