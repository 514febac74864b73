// The user-interface objects below the command layer's root, over a
// document double that hands out its user-interface record.
#include <gtest/gtest.h>

#include <string>

#include "ScxApi.h"
#include "document/app/UIDocData.h"
#include "platform/HandleTable.h"
#include "routing/CommandEngine.h"
#include "routing/ProtocolIds.h"
#include "routing/RequestPool.h"
#include "support/ApiDoubles.h"

namespace scx {
namespace {

using platform::HandleKind;
using platform::HandleTable;

// The interface takes every argument as an intptr_t, so a text goes in as its address together
// with SCX_TYPE_TEXT.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string TextProperty(SCXREF ref, intptr_t property) {
  char* text = nullptr;
  if (SCXGetComplexProperty(ref, property, &text) != 1 || !text) return "<none>";
  std::string value = text;
  SCXFreeString(text);
  return value;
}

class UIDocContextTest : public ::testing::Test {
 protected:
  // The record is registered as a handle, but no document is on the command stack yet. A test has
  // to call AddDocument or PushDocument before a select can reach data_.
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    testing::FillRequestPool();
    handle_ = HandleTable::Instance().Add(&data_, HandleKind::kDocumentRecord);
    root_ = SCXGetRefId();
    ui_ = SCXSelect(root_, kApiTypeUserInterface);
    ASSERT_NE(ui_, nullptr);
  }
  // References go back child first, and only then is the pool counted, so a test that forgets an
  // SCXRelease fails here even if its own checks passed.
  void TearDown() override {
    SCXRelease(ui_);
    SCXRelease(root_);
    EXPECT_TRUE(testing::RequestPoolIsFull());
    SCXTerminate();
    // The result is not checked because EachSelectFindsTheRecordOfTheMoment has already removed
    // this handle itself.
    HandleTable::Instance().Remove(handle_, HandleKind::kDocumentRecord);
  }
  void AddDocument() { ASSERT_NE(PushDocument(handle_), nullptr); }
  // Answers null when the stack refuses the document, which is then deleted here. After a
  // successful push the stack holds it, and a test that pops it must delete it.
  testing::RecordDocument* PushDocument(platform::Handle32 record) {
    auto* document = new testing::RecordDocument(record);
    if (CurrentStack().Push(*document, StackHooks::kRun)) return document;
    delete document;
    return nullptr;
  }
  static CEngineCommandStack& CurrentStack() { return *CCommandEngine::Instance()->StackSet().CurrentStack(); }
  // The record's file type, through a select of its own.
  std::string FileType() {
    SCXREF doc = SCXSelect(ui_, kApiTypeUIDocument);
    std::string type = doc ? TextProperty(doc, 141) : "<no record>";
    if (doc) SCXRelease(doc);
    return type;
  }

  CUIDocData data_;
  platform::Handle32 handle_ = platform::kNoHandle;
  SCXREF root_ = nullptr;
  SCXREF ui_ = nullptr;
};

TEST_F(UIDocContextTest, NeedsADocumentWithARecord) {
  EXPECT_EQ(SCXSelect(ui_, kApiTypeUIDocument), nullptr);
  AddDocument();
  SCXREF doc = SCXSelect(ui_, kApiTypeUIDocument);
  ASSERT_NE(doc, nullptr);
  // Starting from 0 proves that the 1 was written by the call.
  int16_t always = 0;
  EXPECT_EQ(SCXGetProperty(doc, 403, &always, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(always, 1);
  SCXRelease(doc);
}

TEST_F(UIDocContextTest, FrozenSettingsRefuseChangesButNotTheSwitch) {
  AddDocument();
  SCXREF doc = SCXSelect(ui_, kApiTypeUIDocument);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(SCXSetProperty(doc, 141, Text("Orvel Scrivex 97"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(doc, kPropUISettingsFrozen, 1, SCX_TYPE_SHORT), 1);
  // While frozen, the setters and primitive 96 still answer 1, so the return value does not tell
  // whether anything changed. The values have to be read back: the text keeps its old content,
  // value 151 stays 0 and no named text is added.
  EXPECT_EQ(SCXSetProperty(doc, 141, Text("Other"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXSetProperty(doc, 151, 7, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive2(doc, 96, Text("Client"), SCX_TYPE_TEXT, Text("Acme"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextProperty(doc, 141), "Orvel Scrivex 97");
  EXPECT_EQ(data_.Value151(), 0);
  EXPECT_EQ(data_.NamedTexts().Count(), 0);
  ASSERT_EQ(SCXSetProperty(doc, kPropUISettingsFrozen, 0, SCX_TYPE_SHORT), 1);
  EXPECT_FALSE(data_.HasFlag(CUIDocData::kFlagFrozen));
  EXPECT_EQ(SCXSetProperty(doc, 141, Text("Other"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextProperty(doc, 141), "Other");
  SCXRelease(doc);
}

TEST_F(UIDocContextTest, FileNameTitleAndNamedTexts) {
  AddDocument();
  SCXREF doc = SCXSelect(ui_, kApiTypeUIDocument);
  ASSERT_NE(doc, nullptr);
  ASSERT_EQ(SCXSetProperty(doc, 281, Text("/Work/Letters/Note.sx"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextProperty(doc, 281), "/Work/Letters/Note.sx");
  // Property 282 follows from 281: of "/Work/Letters/Note.sx" it gives the part after the last
  // slash.
  EXPECT_EQ(TextProperty(doc, 282), "Note.sx");
  EXPECT_EQ(TextProperty(doc, 285), "");
  ASSERT_EQ(SCXPrimitive2(doc, 96, Text("Client"), SCX_TYPE_TEXT, Text("Acme"), SCX_TYPE_TEXT), 1);
  char* value = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(doc, 95, &value, Text("Client"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(value, "Acme");
  SCXFreeString(value);
  EXPECT_EQ(SCXPrimitive1(doc, 95, Text("Missing"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive(doc, 192), 1);
  EXPECT_EQ(SCXPrimitive1(doc, 255, 1, SCX_TYPE_SHORT), 0);
  SCXRelease(doc);
}

TEST_F(UIDocContextTest, AutoRunMacroSwitchesChangeOneByOne) {
  AddDocument();
  SCXREF doc = SCXSelect(ui_, kApiTypeUIDocument);
  ASSERT_NE(doc, nullptr);
  SCXREF macros = SCXSelect(doc, kApiTypeAutoRunMacros);
  ASSERT_NE(macros, nullptr);
  // Starts at 5, so reading 0 shows that the call wrote the value.
  int16_t on = 5;
  EXPECT_EQ(SCXGetProperty(macros, 55, &on, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(on, 0);
  EXPECT_EQ(TextProperty(macros, 119), "");
  // All three switches go on and the middle one goes off again. The flags left are the first and
  // the third, so clearing one bit leaves its neighbours alone.
  for (intptr_t property : {54, 55, 32860}) ASSERT_EQ(SCXSetProperty(macros, property, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(macros, 55, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(data_.AutoRunMacros().Flags(), CAutoRunMacroSettings::kFirstSwitch | CAutoRunMacroSettings::kThirdSwitch);
  ASSERT_EQ(SCXSetProperty(macros, 32861, Text("AutoClose"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(data_.AutoRunMacros().ThirdName().GetText(), "AutoClose");
  SCXRelease(macros);
  SCXRelease(doc);
}

// Selects in a row find the record the engine answers at that moment: a
// record its document replaced, or the record of a document pushed above.
TEST_F(UIDocContextTest, EachSelectFindsTheRecordOfTheMoment) {
  // The pointer is kept because the document's record is swapped further down.
  testing::RecordDocument* document = PushDocument(handle_);
  ASSERT_NE(document, nullptr);
  data_.FileType().SetText("First");
  EXPECT_EQ(FileType(), "First");
  EXPECT_EQ(FileType(), "First");

  CUIDocData replacement;
  replacement.FileType().SetText("Replacement");
  const platform::Handle32 replaced = HandleTable::Instance().Add(&replacement, HandleKind::kDocumentRecord);
  // The old handle dies before the document names the new one, so a select that held on to the
  // first record could not answer "Replacement".
  ASSERT_TRUE(HandleTable::Instance().Remove(handle_, HandleKind::kDocumentRecord));
  document->SetRecord(replaced);
  EXPECT_EQ(FileType(), "Replacement");

  CUIDocData upper;
  upper.FileType().SetText("Upper");
  const platform::Handle32 upperHandle = HandleTable::Instance().Add(&upper, HandleKind::kDocumentRecord);
  ASSERT_NE(PushDocument(upperHandle), nullptr);
  EXPECT_EQ(FileType(), "Upper");
  EXPECT_EQ(FileType(), "Upper");
  // Popping hands the document back to the caller. The one below, which names the replacement
  // record, is on top again.
  delete CurrentStack().PopContext(StackHooks::kRun);
  EXPECT_EQ(FileType(), "Replacement");

  // Without a live record nothing is selected, however often it was before.
  ASSERT_TRUE(HandleTable::Instance().Remove(replaced, HandleKind::kDocumentRecord));
  // The document is still on the stack and still names the removed handle, so the select fails on
  // the handle lookup and not for want of a document.
  EXPECT_EQ(FileType(), "<no record>");
  HandleTable::Instance().Remove(upperHandle, HandleKind::kDocumentRecord);
}

}  // namespace
}  // namespace scx
