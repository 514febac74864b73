// Pasting a foundry's transfer lists at the story object's cursor, in
// process: frames anchored to text or to the page, tables given as their
// text, the layout hooks, and what a paste that pastes nothing answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "ScxApi.h"
#include "apiobjects/document/StoryContext.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/HeapAllocated.h"
#include "layout/StyledLayout.h"
#include "routing/CommandStack.h"
#include "routing/Request.h"
#include "table/Table.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// A frame that is anchored to text or to the page, and that puts its
// anchor element into the text as an anchored frame does.
class CFrameDouble : public CStyledLayout, public CHeapAllocated {
 public:
  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  static CObjRef Create(bool textAnchored) {
    CObjRef made = CreateHeapObject<CFrameDouble>();
    static_cast<CFrameDouble*>(made.Handle()->GetObject())->textAnchored_ = textAnchored;
    return made;
  }
  uint16_t GetClassId() const override { return 1; }
  CObjRef NewOfSameClass() const override { return CreateHeapObject<CFrameDouble>(); }
  // Kind 2 is anchored to text, kind 1 to the page.
  uint16_t GetAnchorKind() const override { return textAnchored_ ? 2 : 1; }
  void InsertAnchorToken(uint32_t, CAnchorPosition* position) override {
    if (auto* at = dynamic_cast<CTextPosition*>(position)) at->InsertAnchoredFrame(CCharAttributeSet(), Handle());
  }

 protected:
  void CopyKindFieldsTo(CBaseLayout& copy) const override {
    static_cast<CFrameDouble&>(copy).textAnchored_ = textAnchored_;
  }

 private:
  bool textAnchored_ = false;
};

bool Recorded(const CBaseLayout& layout, const char* name) {
  const auto& calls = layout.Calls();
  return std::any_of(calls.begin(), calls.end(), [&](const CBaseLayout::Call& call) { return call.name == name; });
}

class StoryContextTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(CDocument::FromRef(document_)->Init());
    story_ = Foundry().NewStory(nullptr, true);
    context_ = new CStoryContext(story_);
    context_->EnsureCursor();
    ASSERT_NE(context_->Cursor(), nullptr);
    ASSERT_EQ(Run(5, {"ab"}), RequestStatus::kDone);
    ASSERT_EQ(Run(39, {int16_t{39}, int16_t{1}}), RequestStatus::kDone);
  }
  void TearDown() override {
    delete context_;
    story_.Release();
    CDocument::FromRef(document_)->ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  CFoundry& Foundry() { return *CDocument::FromRef(document_)->GetFoundry(); }

  RequestStatus Run(uint16_t operation, std::vector<std::variant<int16_t, const char*>> args) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const auto& arg : args) {
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context_->Execute(operation, stack_, request);
  }
  // Pastes the story's own foundry; with the layout hooks when asked.
  RequestStatus PasteOwn(bool hooks = false) {
    if (hooks) return Run(19, {int16_t{2}, int16_t{0}, int16_t{1}});
    return Run(19, {int16_t{2}});
  }
  // The kinds of the first paragraph's records.
  std::vector<int> Kinds() {
    std::vector<int> kinds;
    CTextPosition at;
    at.SetToStoryStart(*context_->Story(), nullptr);
    do kinds.push_back(at.Kind()->Code());
    while (at.NextRecordInParagraph());
    return kinds;
  }
  std::string Text() {
    CTextPosition start;
    start.SetToStoryStart(*context_->Story(), nullptr);
    CDynString text;
    start.AppendPlainText(text, nullptr, false);
    return std::string(text.GetText() ? text.GetText() : "", text.GetLength());
  }
  // The frame copies anchored in the story, in text order.
  std::vector<CBaseLayout*> AnchoredCopies() {
    std::vector<CBaseLayout*> copies;
    CTextPosition at;
    at.SetToStoryStart(*context_->Story(), nullptr);
    do {
      if (at.Kind()->Code() == CTextElementKind::kAnchoredFrame) copies.push_back(CBaseLayout::Of(at.ElementObject()));
    } while (at.NextRecordInParagraph());
    return copies;
  }

  CObjRef document_;
  CObjRef story_;
  CStoryContext* context_ = nullptr;
  CCommandStack stack_;
};

TEST_F(StoryContextTransferTest, NothingToPasteLeavesTheRequestToOthers) {
  EXPECT_EQ(PasteOwn(), RequestStatus::kNotMine);
  EXPECT_EQ(Text(), "ab");
  // A page-anchored frame alone pastes nothing: its copy is detached.
  CObjRef frame = CFrameDouble::Create(false);
  frame.Handle()->SetOwner(&Foundry());
  Foundry().AppendToList(CFoundry::kLayoutList, frame);
  EXPECT_EQ(PasteOwn(), RequestStatus::kNotMine);
  EXPECT_EQ(Text(), "ab");
  EXPECT_TRUE(AnchoredCopies().empty());
  // The foundry's own layouts: the source and no copy under the root.
  size_t underRoot = 0;
  for (CObjRef at = Foundry().GetRootLayoutChildren(CObjRef()); !at.IsEmpty();
       at = Foundry().GetRootLayoutChildren(at))
    underRoot += dynamic_cast<CFrameDouble*>(at.Handle()->GetObject()) ? 1 : 0;
  EXPECT_EQ(underRoot, 0u);
}

TEST_F(StoryContextTransferTest, ATextAnchoredFrameIsAnchoredAtTheCursor) {
  CObjRef frame = CFrameDouble::Create(true);
  frame.Handle()->SetOwner(&Foundry());
  Foundry().AppendToList(CFoundry::kLayoutList, frame);
  ASSERT_EQ(PasteOwn(), RequestStatus::kDone);
  // Between the letters, where the cursor was.
  const std::vector<int> kinds = Kinds();
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_EQ(kinds[1], CTextElementKind::kAnchoredFrame);
  ASSERT_EQ(AnchoredCopies().size(), 1u);
  CBaseLayout* first = AnchoredCopies()[0];
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, CBaseLayout::Of(frame.Handle()));
  EXPECT_TRUE(Recorded(*first, "CompleteCopy"));
  EXPECT_FALSE(Recorded(*first, "ResolveStyleNames"));
  // With the hooks switch the new copy resolves and forgets its names.
  ASSERT_EQ(PasteOwn(true), RequestStatus::kDone);
  const std::vector<CBaseLayout*> copies = AnchoredCopies();
  ASSERT_EQ(copies.size(), 2u);
  CBaseLayout* second = copies[0] == first ? copies[1] : copies[0];
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(Recorded(*second, "ResolveStyleNames"));
  EXPECT_TRUE(Recorded(*second, "ForgetStyleNames"));
  EXPECT_FALSE(Recorded(*first, "ResolveStyleNames"));
}

TEST_F(StoryContextTransferTest, ATableOfTheTwelfthListIsPastedAsItsText) {
  CObjRef tableLayout = Foundry().NewTableLayout(1);
  CObjRef table = Foundry().NewTableContent();
  auto* shown = dynamic_cast<CStyledLayout*>(tableLayout.Handle()->GetObject());
  ASSERT_NE(shown, nullptr);
  CTable::Of(table.Handle())->SetLayout(tableLayout.Handle());
  shown->SetContent(table.Handle(), true);
  CObjRef cell = Foundry().NewCellLayout(0, 0);
  CObjRef cellText = Foundry().NewStory(nullptr, true);
  {
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(cellText.Handle()), nullptr);
    ASSERT_EQ(at.InsertText(CCharAttributeSet(), "cell", 4), 1);
  }
  auto* cellLayout = dynamic_cast<CStyledLayout*>(cell.Handle()->GetObject());
  ASSERT_NE(cellLayout, nullptr);
  cellLayout->SetContent(cellText.Handle(), true);
  shown->AddChild(cellLayout, nullptr, true, false);
  Foundry().AppendToList(CFoundry::kTransferList, tableLayout);
  ASSERT_EQ(PasteOwn(), RequestStatus::kDone);
  EXPECT_NE(Text().find("acell"), std::string::npos) << Text();
}

// Every layout of the target forgets its style names once a story went in.
TEST_F(StoryContextTransferTest, APastedStoryLetsTheLayoutsForgetTheirStyleNames) {
  CObjRef layout = Foundry().NewPageLayout(0);
  CObjRef pasted = Foundry().NewStory(nullptr, true);
  {
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(pasted.Handle()), nullptr);
    ASSERT_EQ(at.InsertText(CCharAttributeSet(), "X", 1), 1);
  }
  Foundry().AddToList(CFoundry::kContentList, pasted);
  ASSERT_EQ(PasteOwn(), RequestStatus::kDone);
  EXPECT_TRUE(Recorded(*CBaseLayout::Of(layout.Handle()), "ForgetStyleNames"));
  EXPECT_NE(Text().find("X"), std::string::npos) << Text();
  // The copy left the foundry; the source stays.
  EXPECT_TRUE(CStory::FromHandle(pasted.Handle())->HasText());
}

}  // namespace
}  // namespace scx
