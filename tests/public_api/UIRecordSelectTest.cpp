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
  // A new document on a stack of its own, made current; its key.
  int32_t NewDocument() {
    int32_t key = 0;
    EXPECT_EQ(SCXPrimitiveWithReturn(root_, kNewDocument, &key, SCX_TYPE_LONG), 1);
    return key;
  }
  bool MakeCurrent(int32_t key) {
    SCXREF app = SCXSelect(root_, kApiApplication);
    const bool made =
        app && SCXPrimitive2(app, kMakeStackCurrent, kDocumentStacks, SCX_TYPE_SHORT, key, SCX_TYPE_LONG) == 1;
    if (app) SCXRelease(app);
    return made;
  }
  // Selects the record afresh: "<none>" when it cannot be selected.
  std::string FileType() {
    SCXREF ui = SCXSelect(root_, kApiUserInterface);
    SCXREF record = ui ? SCXSelect(ui, kApiUIDocument) : nullptr;
    char* text = nullptr;
    std::string value = record && SCXGetComplexProperty(record, kPropFileType, &text) == 1 && text ? text : "<none>";
    if (text) SCXFreeString(text);
    if (record) SCXRelease(record);
    if (ui) SCXRelease(ui);
    return value;
  }
  bool SetFileType(const char* type) {
    SCXREF ui = SCXSelect(root_, kApiUserInterface);
    SCXREF record = ui ? SCXSelect(ui, kApiUIDocument) : nullptr;
    const bool set = record && SCXSetProperty(record, kPropFileType, Text(type), SCX_TYPE_TEXT) == 1;
    if (record) SCXRelease(record);
    if (ui) SCXRelease(ui);
    return set;
  }

  SCXREF root_ = nullptr;
};

// Every select finds the record of the document current at that moment,
// however often the same record was selected just before.
TEST_F(UIRecordSelectTest, EachSelectFindsTheCurrentDocumentsRecord) {
  EXPECT_EQ(FileType(), "<none>");
  const int32_t first = NewDocument();
  EXPECT_EQ(FileType(), "");
  ASSERT_TRUE(SetFileType("First"));
  EXPECT_EQ(FileType(), "First");
  EXPECT_EQ(FileType(), "First");
  const int32_t second = NewDocument();
  ASSERT_NE(second, first);
  EXPECT_EQ(FileType(), "");
  ASSERT_TRUE(SetFileType("Second"));
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(MakeCurrent(first));
    EXPECT_EQ(FileType(), "First");
    EXPECT_EQ(FileType(), "First");
    ASSERT_TRUE(MakeCurrent(second));
    EXPECT_EQ(FileType(), "Second");
  }
  // Closing the current document leaves the other one current.
  ASSERT_EQ(SCXCommand(root_, kCommandClose), 1);
  EXPECT_EQ(FileType(), "First");
  ASSERT_EQ(SCXCommand(root_, kCommandClose), 1);
  EXPECT_EQ(FileType(), "<none>");
  EXPECT_EQ(FileType(), "<none>");
  // A new document has a new, empty record.
  NewDocument();
  EXPECT_EQ(FileType(), "");
}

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
