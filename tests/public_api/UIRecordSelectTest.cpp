// The user-interface document record as a host reaches it below the
// interface root, while documents are made, switched between and closed.
#include <gtest/gtest.h>

#include <string>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiApplication = 1;
constexpr intptr_t kApiUserInterface = 101;
constexpr intptr_t kApiUIDocument = 32795;
constexpr intptr_t kNewDocument = 21;
constexpr intptr_t kMakeStackCurrent = 111;
constexpr intptr_t kDocumentStacks = 2;
constexpr intptr_t kCommandClose = 4;
constexpr intptr_t kPropFileType = 141;
constexpr intptr_t kPropIsRecord = 403;
constexpr intptr_t kPropSettingsFrozen = 26;
constexpr intptr_t kApiAutoRunMacros = 539;
constexpr intptr_t kPropFirstMacro = 119;
constexpr intptr_t kPropFirstSwitch = 54;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class UIRecordSelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
  }
  void TearDown() override {
    SCXRelease(root_);
    EXPECT_EQ(SCXTerminate(), 1);
  }

  SCXREF root_ = nullptr;
};

// A command sent through the record's own reference closes the document
// while the record stays selected: what is asked of it afterwards fails
// (the record went with its document), and so does its macro settings' object.
TEST_F(UIRecordSelectTest, ARecordWhoseDocumentClosedWhileSelectedFails) {
  for (bool throughMacros : {false, true}) {
    SCOPED_TRACE(throughMacros ? "macro settings" : "record");
    ASSERT_EQ(SCXPrimitive(root_, kNewDocument), 1);
    SCXREF ui = SCXSelect(root_, kApiUserInterface);
    SCXREF record = SCXSelect(ui, kApiUIDocument);
    ASSERT_NE(record, nullptr);
    SCXREF macros = SCXSelect(record, kApiAutoRunMacros);
    ASSERT_NE(macros, nullptr);
    ASSERT_EQ(SCXSetProperty(record, kPropFileType, Text("Kept"), SCX_TYPE_TEXT), 1);
    ASSERT_EQ(SCXSetProperty(macros, kPropFirstMacro, Text("Start"), SCX_TYPE_TEXT), 1);
    SCXREF last = throughMacros ? macros : record;
    EXPECT_EQ(SCXCommand(last, kCommandClose), 1);
    int16_t value = 0;
    char* text = nullptr;
    if (throughMacros) {
      EXPECT_NE(SCXGetComplexProperty(macros, kPropFirstMacro, &text), 1);
      EXPECT_NE(SCXSetProperty(macros, kPropFirstSwitch, 1, SCX_TYPE_SHORT), 1);
    } else {
      EXPECT_NE(SCXGetComplexProperty(record, kPropFileType, &text), 1);
      EXPECT_NE(SCXGetProperty(record, kPropIsRecord, &value, SCX_TYPE_SHORT), 1);
      EXPECT_NE(SCXSetProperty(record, kPropSettingsFrozen, 1, SCX_TYPE_SHORT), 1);
    }
    if (text) SCXFreeString(text);
    SCXRelease(macros);
    SCXRelease(record);
    SCXRelease(ui);
    // Nothing is left to select.
    ui = SCXSelect(root_, kApiUserInterface);
    EXPECT_EQ(SCXSelect(ui, kApiUIDocument), nullptr);
    SCXRelease(ui);
  }
}

}  // namespace
