// Copies between foundries through the foundry object, in process, where
// the copies' marks and places can be seen: changed bits on copied layout
// styles and their children, a layout copied into its own foundry, the
// places of divisions taken over, and a text style whose name the
// destination gives a style of the other kind.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "ScxApi.h"
#include "apiobjects/application/FoundryContext.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/styles/TextStyle.h"
#include "layout/BaseLayout.h"
#include "routing/CommandStack.h"
#include "routing/EngineRequests.h"
#include "routing/Request.h"

namespace scx {
namespace {

using Value = std::variant<int16_t, const char*>;
using Kind = CFoundry::LayoutStyleKind;

constexpr int16_t kScratch = 332;
constexpr int16_t kOwn = 2;

class FoundryTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(Document().Init());
    ASSERT_NE(GetApplication(), nullptr);
    scratch_ = GetApplication()->GetScratchFoundry();
    ASSERT_NE(scratch_, nullptr);
  }
  void TearDown() override {
    scratch_->ClearLists();
    Document().ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  CDocument& Document() { return *CDocument::FromRef(document_); }
  CFoundry& Foundry() { return *Document().GetFoundry(); }

  // Runs a primitive on an object over the foundry; the texts answered.
  RequestStatus Run(CFoundry& foundry, uint16_t operation, const std::vector<Value>& args,
                    std::vector<std::string>* texts = nullptr) {
    CFoundryContext context(&foundry);
    CRequest request(kRequestPrimitive);
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Value& arg : args) {
      if (auto* value = std::get_if<int16_t>(&arg)) request.AddArgShort(*value);
      if (auto* text = std::get_if<const char*>(&arg)) request.AddArgString(*text);
    }
    CCommandStack stack;
    RequestStatus status = context.Handle(operation, stack, request);
    if (texts) {
      texts->clear();
      for (size_t i = 0; i < request.GetResultCount(); ++i) {
        const char* text = nullptr;
        if (request.GetResultString(i, &text)) texts->push_back(text ? text : "");
      }
    }
    return status;
  }
  static bool Changed(const CBaseLayout& layout) {
    return layout.HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark);
  }
  static CBaseLayout* FirstChild(const CBaseLayout& layout) {
    return CBaseLayout::Of(layout.Children().FirstHandle());
  }
  static bool Listed(const CFoundry& foundry, int list, CObjectHandle* object) {
    const CFoundryList* entries = foundry.GetList(list);
    return entries && entries->Find(object);
  }

  CObjRef document_;
  CFoundry* scratch_ = nullptr;
};

// The copy and every layout below it take the source style's changed bit,
// whatever their own sources had.
TEST_F(FoundryTransferTest, ACopiedPageStyleAndItsChildrenTakeTheSourcesChangedBit) {
  CObjRef style = Foundry().NewPageStyle(0);
  CBaseLayout* source = CBaseLayout::Of(style.Handle());
  ASSERT_NE(source, nullptr);
  source->SetName("Cover", CNamedTreeObject::Register::kYes);
  CObjRef child = Foundry().NewFrameLayout(0);
  source->AddChild(CBaseLayout::Of(child.Handle()), nullptr, true, false);
  for (bool changed : {true, false}) {
    source->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark, changed);
    CBaseLayout::Of(child.Handle())->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark, !changed);
    const char* name = changed ? "Title" : "Plain";
    ASSERT_EQ(Run(Foundry(), 18, {int16_t{9}, "Cover", kScratch, int16_t{7}, name}), RequestStatus::kDone);
    CObjRef found = scratch_->FindLayoutStyle(Kind::kPage, name);
    CBaseLayout* copy = CBaseLayout::Of(found.Handle());
    ASSERT_NE(copy, nullptr) << name;
    EXPECT_NE(copy, source);
    EXPECT_TRUE(Listed(*scratch_, CFoundry::kPageStyleList, found.Handle())) << name;
    EXPECT_EQ(Changed(*copy), changed) << name;
    ASSERT_NE(FirstChild(*copy), nullptr) << name;
    EXPECT_EQ(Changed(*FirstChild(*copy)), changed) << name;
  }
}

TEST_F(FoundryTransferTest, ALayoutCopiedIntoItsOwnFoundryStaysOffTheTransferList) {
  CObjRef layout = Foundry().NewPageLayout(0);
  CBaseLayout::Of(layout.Handle())->SetName("P1", CNamedTreeObject::Register::kYes);
  std::vector<std::string> names;
  ASSERT_EQ(Run(Foundry(), 18, {int16_t{6}, "P1", kOwn}, &names), RequestStatus::kDone);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], "P1");
  // The copy keeps the name and hangs under the root; the source is not
  // moved there.
  int named = 0;
  for (CObjRef at = Foundry().GetRootLayoutChildren(CObjRef()); !at.IsEmpty(); at = Foundry().GetRootLayoutChildren(at)) {
    CBaseLayout* shown = CBaseLayout::Of(at.Handle());
    named += shown && shown->GetName() == "P1" ? 1 : 0;
    EXPECT_NE(at.Handle(), layout.Handle());
  }
  EXPECT_EQ(named, 1);
  EXPECT_TRUE(Foundry().GetList(CFoundry::kLayoutList)->IsEmpty());
  // Into another foundry the copy is listed for the take-over.
  ASSERT_EQ(Run(Foundry(), 18, {int16_t{6}, "P1", kScratch}, &names), RequestStatus::kDone);
  EXPECT_EQ(scratch_->GetList(CFoundry::kLayoutList)->Count(), 1u);
}

// After the division taking over, among its siblings; last under a root.
TEST_F(FoundryTransferTest, DivisionsTakenOverGoAfterTheDivisionOrLastUnderTheRoot) {
  CDocument* first = CDocument::FromRef(Document().CreateDivision("A", nullptr, nullptr, false, true));
  CDocument* second = CDocument::FromRef(Document().CreateDivision("B", nullptr, nullptr, false, true));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(first->NextSibling(), second);
  // Divisions are found by their tree names.
  const std::string name = second->CNamedTreeObject::GetName();
  ASSERT_EQ(Run(Foundry(), 18, {int16_t{522}, name.c_str(), kScratch}), RequestStatus::kDone);
  ASSERT_EQ(scratch_->GetList(CFoundry::kDivisionList)->Count(), 1u);

  std::vector<std::string> names;
  ASSERT_EQ(Run(Foundry(), 19, {kScratch, int16_t{0}}, &names), RequestStatus::kDone);
  ASSERT_EQ(names.size(), 1u);
  CDocument* last = Document().LastChild();
  ASSERT_NE(last, second);
  EXPECT_EQ(last->CNamedTreeObject::GetName(), names[0]);

  ASSERT_EQ(Run(*first->GetFoundry(), 19, {kScratch, int16_t{0}}, &names), RequestStatus::kDone);
  ASSERT_EQ(names.size(), 1u);
  CDocument* after = first->NextSibling();
  ASSERT_NE(after, second);
  EXPECT_EQ(after->CNamedTreeObject::GetName(), names[0]);
  EXPECT_EQ(after->NextSibling(), second);
}

TEST_F(FoundryTransferTest, ATextStyleNamedLikeAStyleOfTheOtherKindIsSkipped) {
  bool created = false;
  ASSERT_FALSE(Foundry().GetOrCreateTextStyle("Emph", true, created).IsEmpty());
  CObjRef character = scratch_->GetOrCreateTextStyle("Emph", false, created);
  CObjRef body = scratch_->GetOrCreateTextStyle("Body", true, created);
  ASSERT_FALSE(character.IsEmpty());
  ASSERT_FALSE(body.IsEmpty());
  scratch_->AddToList(CFoundry::kTextStyleList, character);
  scratch_->AddToList(CFoundry::kTextStyleList, body);
  ASSERT_EQ(Run(Foundry(), 19, {kScratch, int16_t{0}}), RequestStatus::kDone);
  EXPECT_TRUE(Foundry().FindCharacterStyle("Emph").IsEmpty());
  EXPECT_FALSE(Foundry().FindParagraphStyle("Emph").IsEmpty());
  EXPECT_FALSE(Foundry().FindParagraphStyle("Body").IsEmpty());
}

// A foundry with no styles copies nothing: the defaults the target makes
// first are not counted.
TEST_F(FoundryTransferTest, StylesOfAFoundryWithoutAnyCountNothing) {
  EXPECT_EQ(Run(*scratch_, 18, {int16_t{9}, "", int16_t{1}, int16_t{0}}), RequestStatus::kFailed);
  EXPECT_EQ(Run(*scratch_, 18, {int16_t{9}}), RequestStatus::kFailed);
  // A document's foundry has its default layout styles to copy.
  EXPECT_EQ(Run(Foundry(), 18, {int16_t{9}, "", kScratch, int16_t{0}}), RequestStatus::kDone);
  EXPECT_FALSE(scratch_->GetList(CFoundry::kPageStyleList)->IsEmpty());
}

}  // namespace
}  // namespace scx
