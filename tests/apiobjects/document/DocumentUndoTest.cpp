// Edit steps through the document object: with an undo-level limit above 0
// a typed word in a step is undone and redone; at 0 nothing can be.
#include <gtest/gtest.h>

#include <string>

#include "ScxApi.h"
#include "apiobjects/document/DocumentContext.h"
#include "document/history/VersionManager.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"

namespace scx {
namespace {

// Single-value arguments travel as intptr_t, so a text goes over as its address and must stay
// alive until the call returns.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class DocumentUndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    doc_ = SCXSelect(root_, 2);
    int32_t identity = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(doc_, 21, &identity, SCX_TYPE_LONG), 1);
    foundry_ = SCXSelect(doc_, 84);
    char* name = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, 18, SCX_TYPE_SHORT), 1);
    story_ = SCXSelect1(foundry_, 18, Text(name), SCX_TYPE_TEXT);
    // The name was handed out by the API and goes back through SCXFreeString, but only after the
    // select has used it.
    SCXFreeString(name);
    ASSERT_NE(story_, nullptr);
  }
  void TearDown() override {
    // The limit is set by a free function, not on this document. The second test never sets it and
    // counts on finding 0, so the 10 of the first is taken back here.
    SetUndoLevelLimit(0);
    SCXRelease(story_);
    SCXRelease(foundry_);
    SCXRelease(doc_);
    SCXRelease(root_);
    SCXTerminate();
  }
  std::string Paragraph() {
    // Typing leaves the cursor behind the word, so it goes back to the paragraph's start before
    // the read.
    SCXPrimitive2(story_, 39, 34, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT);
    char* text = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(story_, 24, &text, 35, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
    // A missing text becomes a marker string, so it can't pass for the empty paragraph expected
    // after an undo.
    std::string result = text ? text : "<none>";
    SCXFreeString(text);
    return result;
  }
  // Whether the current stack's document object enables a primitive.
  Decision Enabled(uint16_t primitive) {
    // The document's object is looked for at the bottom of the stack. If something else is there,
    // the answer is kUndecided, which matches neither kYes nor kNo.
    CStackElement* bottom = CCommandEngine::Instance()->StackSet().CurrentStack()->GetTop();
    while (bottom && bottom->GetBelow()) bottom = bottom->GetBelow();
    auto* document = dynamic_cast<CDocumentContext*>(bottom);
    CRequest request(kRequestSelect);
    return document ? document->IsPrimitiveEnabled(primitive, request) : Decision::kUndecided;
  }

  SCXREF root_ = nullptr;
  SCXREF doc_ = nullptr;
  SCXREF foundry_ = nullptr;
  SCXREF story_ = nullptr;
};

TEST_F(DocumentUndoTest, AStepIsUndoneAndRedone) {
  EXPECT_EQ(Enabled(31), Decision::kNo);
  SetUndoLevelLimit(10);
  ASSERT_EQ(SCXPrimitive1(doc_, 28, 7, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXPrimitive1(story_, 5, Text("word"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitive(doc_, 29), 1);
  EXPECT_EQ(Paragraph(), "word");
  EXPECT_EQ(Enabled(31), Decision::kYes);
  // Redo (145) stays off until an undo has given it something to bring back.
  EXPECT_EQ(Enabled(145), Decision::kNo);
  ASSERT_EQ(SCXPrimitive(doc_, 31), 1);
  EXPECT_EQ(Paragraph(), "");
  EXPECT_EQ(Enabled(145), Decision::kYes);
  ASSERT_EQ(SCXPrimitive1(doc_, 145, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Paragraph(), "word");
}

TEST_F(DocumentUndoTest, WithoutALimitNothingCanBeUndone) {
  ASSERT_EQ(SCXPrimitive1(doc_, 28, 7, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXPrimitive1(story_, 5, Text("word"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitive(doc_, 29), 1);
  EXPECT_EQ(Enabled(31), Decision::kNo);
  // The undo call answers 1 even with nothing to undo, so only the text shows that nothing
  // happened.
  ASSERT_EQ(SCXPrimitive(doc_, 31), 1);
  EXPECT_EQ(Paragraph(), "word");
}

}  // namespace
}  // namespace scx
