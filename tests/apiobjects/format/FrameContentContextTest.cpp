// Graphics as a host reaches them: made by the foundry, selected by name or
// through the frame that shows them, their file name and description set,
// and what they answer after a save and an open.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScxApi.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "apiobjects/format/FrameContentContext.h"
#include "layout/frames/OleObject.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/Request.h"
#include "support/HostDocumentTest.h"

namespace scx {
namespace {

// Drives content objects along two paths. The first fixture goes through the SCX calls: a graphic
// is made, selected from the foundry, given its texts, shown in a frame, then read again after two
// rounds of save, close and open. The second fixture builds a document and an OLE object in
// process and hands requests straight to the content context's Handle. Property 479 tells the two
// kinds apart, 3 for a graphic and 4 for an OLE object.
constexpr intptr_t kGraphic = 150;
constexpr intptr_t kLayout = 6;
constexpr intptr_t kContent = 106;

class FrameContentContextTest : public testing::HostDocumentTest {
 protected:
  void SetUp() override { StartEngine(); }

  // Answers -1 when the get is refused, so a stored -1 cannot be told from a failure. Only
  // SCX_TYPE_SHORT takes the short path; any other type is read as a long.
  static int32_t Value(SCXREF ref, intptr_t property, intptr_t type = SCX_TYPE_SHORT) {
    int32_t value = -1;
    if (type == SCX_TYPE_SHORT) {
      int16_t shortValue = -1;
      if (SCXGetProperty(ref, property, &shortValue, SCX_TYPE_SHORT) != 1) return -1;
      return shortValue;
    }
    if (SCXGetProperty(ref, property, &value, SCX_TYPE_LONG) != 1) return -1;
    return value;
  }
  SCXREF Select(SCXREF parent, intptr_t type, const std::string& name) {
    return SCXSelect1(parent, type, Text(name), SCX_TYPE_TEXT);
  }
  // The storage item name the graphic's id gives, as the engine's current
  // document holds it.
  static std::string ItemNameOf(const std::string& name) {
    // The current command stack's key is the document's reference, so after a reopen this looks in
    // the newly opened document rather than in the closed one.
    CDocument* document = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
    CObjRef found = document ? document->GetFoundry()->FindObject(name.c_str()) : CObjRef();
    if (!found.Handle()) return "<none>";
    char text[32];
    // Both halves of the id go in as upper case hex without padding: high 1 and low 26 give
    // "Gr1,1A-D". With 32-bit halves the longest text is 21 characters, which fits the buffer.
    std::snprintf(text, sizeof text, "Gr%X,%X-D", static_cast<unsigned>(found.Handle()->Id().high),
                  static_cast<unsigned>(found.Handle()->Id().low));
    return text;
  }
};

TEST_F(FrameContentContextTest, AGraphicKeepsWhatAHostSetsThroughSavesAndOpens) {
  const std::string name = Made(kGraphic);
  ASSERT_FALSE(name.empty());
  SCXREF graphic = Select(foundry_, kGraphic, name);
  ASSERT_NE(graphic, nullptr);
  EXPECT_EQ(Value(graphic, 479), 3);
  for (intptr_t property : {150, 341, 342}) EXPECT_EQ(Value(graphic, property), 1) << property;
  // 0xD80000 is 216 times 0x10000. Both sizes are there before any picture is set, and 593 must
  // read the same after the reopen below.
  EXPECT_EQ(Value(graphic, 593, SCX_TYPE_LONG), 0xD80000);
  EXPECT_EQ(Value(graphic, 594, SCX_TYPE_LONG), 0xD80000);
  // No item name before the first save; after it the same property answers the name built from the
  // graphic's id.
  EXPECT_EQ(TextOf(graphic, 712), "");
  ASSERT_EQ(SCXSetProperty(graphic, 375, Text("figure1.png"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(graphic, 693, Text("Figure one"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(TextOf(graphic, 375), "figure1.png");
  EXPECT_EQ(TextOf(graphic, 693), "Figure one");
  // The file name must come as text. A short is refused with 0 and does not reach the stored name,
  // which the checks after the reopen rely on.
  EXPECT_EQ(SCXSetProperty(graphic, 375, 5, SCX_TYPE_SHORT), 0);
  // Selected again by its own name it is the same object; by another, none.
  SCXREF again = Select(graphic, kGraphic, name);
  EXPECT_NE(again, nullptr);
  // EXPECT_NE lets the test run on after a failure, hence the guard before the release.
  if (again) SCXRelease(again);
  EXPECT_EQ(Select(graphic, kGraphic, "another"), nullptr);
  SCXRelease(graphic);

  // A frame shows it: the frame's content object is the graphic's, which
  // names the frame as the layout that governs it.
  const std::string frame = Made(kLayout);
  SCXREF layout = Select(foundry_, kLayout, frame);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(SCXSetProperty(layout, kContent, Text(name), SCX_TYPE_TEXT), 1);
  SCXREF shown = SCXSelect(layout, kContent);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Value(shown, 479), 3);
  EXPECT_EQ(TextOf(shown, 29), name);
  // Asked through the content object, 29 gives the graphic's own name while 6 gives the frame's,
  // so the two must not be mixed up.
  EXPECT_EQ(TextOf(shown, 6), frame);
  EXPECT_EQ(TextOf(shown, 109), "Graphic");
  SCXRelease(shown);
  SCXRelease(layout);

  // The second pass saves a document that was itself opened from a file, which catches a value
  // that survives the first save but is lost when written again.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    SaveCloseAndOpen(pass == 0 ? "graphic-first" : "graphic-second");
    SCXREF back = Select(foundry_, kGraphic, name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(TextOf(back, 375), "figure1.png");
    EXPECT_EQ(TextOf(back, 693), "Figure one");
    EXPECT_EQ(TextOf(back, 712), ItemNameOf(name));
    EXPECT_EQ(TextOf(back, 378), "");
    EXPECT_EQ(Value(back, 593, SCX_TYPE_LONG), 0xD80000);
    SCXRelease(back);
  }
}

TEST_F(FrameContentContextTest, APageLayoutObjectAnswersAsTheLayoutObject) {
  char* made = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn2(foundry_, kCreate, &made, kLayout, SCX_TYPE_SHORT, Text("7"), SCX_TYPE_TEXT),
            1);
  const std::string page = made;
  // The returned string is the caller's to free, so it is copied into page first.
  SCXFreeString(made);
  SCXREF layout = Select(foundry_, kLayout, page);
  ASSERT_NE(layout, nullptr);
  SCXREF asPage = SCXSelect(layout, 625);
  ASSERT_NE(asPage, nullptr);
  SCXREF itself = SCXSelect(asPage, 625);
  ASSERT_NE(itself, nullptr);
  for (intptr_t property : {11, 12}) {
    // Equal odd starting values keep the comparison below meaningful when both gets are refused
    // alike: neither variable is written and both stay -7.
    int32_t a = -7, b = -7;
    EXPECT_EQ(SCXGetProperty(asPage, property, &a, SCX_TYPE_LONG), SCXGetProperty(layout, property, &b, SCX_TYPE_LONG));
    EXPECT_EQ(a, b) << property;
  }
  EXPECT_EQ(TextOf(asPage, 109), TextOf(layout, 109));
  EXPECT_EQ(TextOf(itself, 109), "Page");
  SCXRelease(itself);
  SCXRelease(asPage);
  SCXRelease(layout);
}

// OLE objects have no creator a host can reach: their object is driven in
// process.
class OleObjectContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(CDocument::FromRef(document_)->Init());
    ole_ = CDocument::FromRef(document_)->GetFoundry()->NewOleObject();
    context_.reset(CFrameContentContext::Create(ole_));
    ASSERT_NE(context_, nullptr);
  }
  // Taken down from the inside out: the context before the object it was made over, that object
  // before the document's own data, and SCXTerminate last, once no handle is held.
  void TearDown() override {
    context_.reset();
    ole_.Release();
    if (CDocument* document = CDocument::FromRef(document_)) document->ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  // Status and the value answered (-1 for none).
  std::pair<RequestStatus, int32_t> Run(uint16_t operation, std::vector<int16_t> args) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(static_cast<int16_t>(operation));
    for (int16_t arg : args) request.AddArgShort(arg);
    RequestStatus status = context_->Handle(operation, stack_, request);
    int16_t value = -1;
    // A property get (operation 10) puts a success word at 0 and the value at 1; other operations
    // that answer do so at 0. A set leaves no result, which is why it is expected to give -1.
    const size_t at = operation == 10 ? 1 : 0;
    if (!request.GetResultShort(at, &value)) value = -1;
    return {status, value};
  }

  CObjRef document_;
  CObjRef ole_;
  std::unique_ptr<CContentContext> context_;
  CCommandStack stack_;
};

TEST_F(OleObjectContextTest, TheOptionAndTheItemAreAnsweredFromTheObject) {
  using Answer = std::pair<RequestStatus, int32_t>;
  EXPECT_EQ(Run(10, {479}), (Answer{RequestStatus::kDone, 4}));
  EXPECT_EQ(Run(10, {522}), (Answer{RequestStatus::kDone, 0}));
  EXPECT_EQ(Run(9, {522, 1}), (Answer{RequestStatus::kDone, -1}));
  EXPECT_EQ(Run(10, {522}), (Answer{RequestStatus::kDone, 1}));
  // Read from the object itself, to show that the set reached it and turned on this one option bit
  // and no other.
  EXPECT_EQ(COleObject::Of(ole_.Handle())->Options(), COleObject::kOptionProperty522);
  EXPECT_EQ(Run(9, {522, 0}).first, RequestStatus::kDone);
  EXPECT_EQ(Run(10, {522}), (Answer{RequestStatus::kDone, 0}));
  // A set with a property but no value fails.
  EXPECT_EQ(Run(9, {522}).first, RequestStatus::kFailed);
  // Shown by no layout and linked to nothing; no item.
  EXPECT_EQ(Run(10, {637}), (Answer{RequestStatus::kDone, 0}));
  EXPECT_EQ(Run(10, {656}), (Answer{RequestStatus::kDone, 0}));
  EXPECT_EQ(Run(10, {379}), (Answer{RequestStatus::kDone, 0}));
  // Only the status is checked, because Run reads back shorts and this size is asked for as a long
  // elsewhere.
  EXPECT_EQ(Run(10, {593}).first, RequestStatus::kDone);
  EXPECT_EQ(Run(9, {585, 1}).first, RequestStatus::kFailed);
  EXPECT_EQ(Run(3, {1}).first, RequestStatus::kFailed);
  EXPECT_EQ(Run(170, {}), (Answer{RequestStatus::kDone, 8}));
  CRequest request(kRequestPrimitive);
  EXPECT_EQ(context_->CanSelectChild(18, request), Decision::kNo);
  EXPECT_EQ(context_->IsPrimitiveEnabled(114, request), Decision::kNo);
}

}  // namespace
}  // namespace scx
