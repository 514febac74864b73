// Style objects in process, where the styles behind them can be read: what
// a value child's edits leave in the style, and which styles flatten their
// chains after the style takes a child back.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <variant>

#include "apiobjects/format/TextStyleContext.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"
#include "format/TabRack.h"
#include "format/styles/CharacterStyle.h"
#include "format/styles/ParagraphStyle.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "routing/Request.h"

namespace scx {
namespace {

using Arg = std::variant<int16_t, int32_t, const char*>;

class TextStyleContextTest : public ::testing::Test {
 protected:
  TextStyleContextTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    EXPECT_EQ(foundry_.Init(nullptr), FoundryInitStatus::kOk);
  }

  CObjRef Make(bool paragraph, const char* name, const CObjRef& parent = CObjRef()) {
    CObjRef made = paragraph ? foundry_.NewParagraphStyle(false) : foundry_.NewCharacterStyle();
    CTextStyle::Of(made.Handle())->SetName(name);
    CObjRef listed;
    foundry_.RegisterTextStyle(listed, made, false);
    if (!parent.IsEmpty()) CTextStyle::Of(listed.Handle())->SetBasedOn(parent.Handle());
    return listed;
  }
  RequestStatus Run(CContext& context, uint16_t operation, std::initializer_list<Arg> args) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Arg& arg : args) {
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* l = std::get_if<int32_t>(&arg)) request.AddArgLong(*l);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context.Dispatch(stack_, request, DocumentLock::kUnlocked);
  }
  // Selects a value child of the style's object, sets one property on it
  // and hands it back as the context stack does on deselect.
  void EditChild(CContext& style, uint16_t childType, int16_t id, Arg value) {
    CRequest select(kRequestSelect);
    CContext* child = style.CreateChild(stack_, select, childType, nullptr);
    ASSERT_NE(child, nullptr) << childType;
    child->SetDocumentCore(&foundry_);
    EXPECT_EQ(Run(*child, kOpSetProperty, {id, value}), RequestStatus::kDone) << childType << " " << id;
    EXPECT_TRUE(style.AbsorbChild(stack_, child, childType));
    delete child;
  }
  std::unique_ptr<CContext> ContextOf(const CObjRef& style) {
    return std::unique_ptr<CContext>(CTextStyleContext::MakeFor(style.Handle()));
  }

  CFoundry foundry_;
  CCommandStack stack_;
};

TEST_F(TextStyleContextTest, ParagraphStyleFlattensItsDependentsAfterEveryValueButTheFont) {
  CObjRef parent = Make(true, "Parent");
  CObjRef child = Make(true, "Child", parent);
  auto* dependent = static_cast<CParagraphStyle*>(CTextStyle::Of(child.Handle()));
  std::unique_ptr<CContext> context = ContextOf(parent);
  ASSERT_NE(context, nullptr);

  // Flattening recomputes the font in effect: the dependent keeps the old
  // one until a value other than the font arrives.
  const uint32_t before = dependent->GetEffectiveFontId();
  EditChild(*context, 28, 30, int32_t{0x180000});
  EXPECT_NE(CTextStyle::Of(parent.Handle())->GetFontId(), 0u);
  EXPECT_EQ(dependent->GetEffectiveFontId(), before);

  EditChild(*context, 146, 146, int16_t{3});
  EXPECT_NE(dependent->GetEffectiveFontId(), before);
  CAlignment alignment;
  dependent->GetAlignment(alignment, true);
  EXPECT_EQ(alignment.kind, 2);
}

TEST_F(TextStyleContextTest, CharacterStyleFlattensItselfAfterEveryChild) {
  CObjRef parent = Make(false, "Strong");
  CTextLanguageOverride language;
  language.SetLanguage(0x0409);
  CTextStyle::Of(parent.Handle())->SetLanguage(language);
  CObjRef leaf = Make(false, "Stronger", parent);
  CTextStyle* style = CTextStyle::Of(leaf.Handle());
  ASSERT_EQ(style->Language().mask.setHere, 0);
  std::unique_ptr<CContext> context = ContextOf(leaf);
  ASSERT_NE(context, nullptr);
  EditChild(*context, 463, 444, int16_t{1});
  EXPECT_NE(style->TextAttributes().mask.setHere, 0);
  // The parent's language is the style's own now.
  EXPECT_NE(style->Language().mask.setHere & CTextLanguageOverride::kLanguage, 0);
  EXPECT_EQ(style->Language().language, 0x0409);
}

TEST_F(TextStyleContextTest, AChildsEditsChangeOnlyTheFieldsTheHostTouched) {
  CObjRef made = Make(true, "Shaded");
  auto* style = static_cast<CParagraphStyle*>(CTextStyle::Of(made.Handle()));
  CAmikakeOverride shading;
  CFill fill;
  fill.SetPattern(7);
  shading.SetFill(fill);
  style->SetAmikake(shading);
  std::unique_ptr<CContext> context = ContextOf(made);
  ASSERT_NE(context, nullptr);
  EditChild(*context, 58, 141, int16_t{1});
  CAmikake now;
  style->GetAmikake(now, false);
  EXPECT_EQ(now.kind, 1);
  EXPECT_EQ(now.fill.GetPattern(), 7);

  // A tab stop added through the style's tab object goes to a rack of the
  // style's own; the parent's rack keeps its stops.
  CObjRef rack = foundry_.NewTabStop();
  CTabStop stop;
  stop.position = 0x10000;
  CTabRack::Of(rack.Handle())->AddTab(stop);
  CTabRackOverride racked;
  racked.SetRef(rack.Handle());
  style->SetTabRack(racked);
  CObjRef below = Make(true, "Below", made);
  std::unique_ptr<CContext> dependent = ContextOf(below);
  ASSERT_NE(dependent, nullptr);
  CRequest select(kRequestSelect);
  CContext* tabs = dependent->CreateChild(stack_, select, 152, nullptr);
  ASSERT_NE(tabs, nullptr);
  tabs->SetDocumentCore(&foundry_);
  ASSERT_EQ(Run(*tabs, 5, {int32_t{0x20000}, int16_t{0}, int16_t{0}, int16_t{0}, int16_t{0}}), RequestStatus::kDone);
  EXPECT_TRUE(dependent->AbsorbChild(stack_, tabs, 152));
  delete tabs;
  EXPECT_EQ(CTabRack::Of(rack.Handle())->GetTabCount(), 1u);
  CObjRef own;
  static_cast<CParagraphStyle*>(CTextStyle::Of(below.Handle()))->GetTabRack(own, false);
  ASSERT_NE(CTabRack::Of(own.Handle()), nullptr);
  EXPECT_NE(own.Handle(), rack.Handle());
  EXPECT_EQ(CTabRack::Of(own.Handle())->GetTabCount(), 2u);
}

}  // namespace
}  // namespace scx
