// The layout API objects as a host drives them: layouts made and selected by
// name in a foundry, their kind and style read and set, the foundry's
// transfer lists filled and listed, and a layout put under a division's root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectId.h"
#include "core/object/TreeObject.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "routing/ApiDispatcher.h"
#include "routing/CommandEngine.h"
#include "support/StoryText.h"
#include "text/Story.h"

namespace scx {
namespace {

// Drives a foundry and its layouts by select, property and primitive calls, and checks the outcome
// from both ends: through the answers a host gets and, in process, through the CDocument behind
// the same references. SetUp opens one document and keeps its foundry, in which the tests make
// objects with primitive 21, select them by name and list them with primitive 32. Texts and lists
// that come back are copied and then freed; a layout selected by a test is released by that test.
constexpr intptr_t kFoundry = 84;
constexpr intptr_t kLayout = 6;
constexpr int16_t kTransfers = 359;

// Passes the bare pointer as the argument value, so the characters must stay alive until the call
// that takes them returns.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class LayoutContextTest : public ::testing::Test {
 protected:
  // The order matters: primitive 21 on the root reference makes the document, and only then does
  // the current command stack carry its key and child 2 of the root give a reference to it.
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
    document_ = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
    ASSERT_NE(document_, nullptr);
    documentRef_ = SCXSelect(root_, 2);
    // The foundry is asked for only when the document was selected, so one assertion on foundry_
    // covers both steps.
    foundry_ = documentRef_ ? SCXSelect(documentRef_, kFoundry) : nullptr;
    ASSERT_NE(foundry_, nullptr);
  }
  // References go back in the reverse order of their selection, and the engine is ended only after
  // the last of them.
  void TearDown() override {
    SCXRelease(foundry_);
    SCXRelease(documentRef_);
    SCXRelease(root_);
    SCXTerminate();
  }

  static std::string String(SCXREF ref, intptr_t property) {
    char* text = nullptr;
    if (!ref || SCXGetComplexProperty(ref, property, &text) != 1 || !text) return "<none>";
    std::string value = text;
    SCXFreeString(text);
    return value;
  }
  // Primitive 21 of the foundry for a layout; its name, or "<none>".
  std::string NewLayout(const intptr_t* kind, intptr_t kindType) {
    char* name = nullptr;
    // Without a kind the call has one argument fewer, and the foundry then makes a frame; the
    // tests use NewLayout(nullptr, 0) for that.
    int32_t made = kind ? SCXPrimitiveWithComplexReturn2(foundry_, 21, &name, kLayout, SCX_TYPE_SHORT, *kind, kindType)
                        : SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, kLayout, SCX_TYPE_SHORT);
    std::string result = made == 1 && name ? name : "<none>";
    SCXFreeString(name);
    return result;
  }
  std::vector<std::string> TransferList(intptr_t kind, int32_t* answer) {
    char** texts = nullptr;
    // Set to 100 before the call and read afterwards as the number of texts that came back.
    int16_t count = 100;
    *answer = SCXPrimitiveWithComplexReturnList2(foundry_, 32, &texts, &count, kTransfers, SCX_TYPE_SHORT, kind,
                                                 SCX_TYPE_SHORT);
    std::vector<std::string> out;
    // On a refused call the list is neither read nor freed; the caller tells this from an empty
    // list by *answer.
    if (*answer != 1) return out;
    for (int16_t i = 0; i < count; ++i) out.emplace_back(texts[i]);
    SCXFreeStringList(texts, count);
    return out;
  }
  // Gives a reference the caller must release, or null when the name finds no layout.
  SCXREF SelectLayout(const std::string& name) {
    return SCXSelect1(foundry_, kLayout, Text(name.c_str()), SCX_TYPE_TEXT);
  }

  SCXREF root_ = nullptr;
  SCXREF documentRef_ = nullptr;
  SCXREF foundry_ = nullptr;
  // Borrowed from the engine for looking behind the references; TearDown does not release it.
  CDocument* document_ = nullptr;
};

TEST_F(LayoutContextTest, LayoutsAreMadeByKindAndTellTheirKindAndStyle) {
  // The kind number may come as text, as here, or as a short, as the later tests pass 7.
  const intptr_t pageKind = Text("7");
  const intptr_t dropCap = 676;
  const intptr_t note = 17;
  // A null kind makes the layout without a kind argument, and a null style leaves the style
  // unchecked, as for the drop cap.
  struct Case {
    const intptr_t* kind;
    intptr_t kindType;
    const char* type;
    const char* style;
  } cases[] = {
      {&pageKind, SCX_TYPE_TEXT, "Page", "Default Page"},
      {nullptr, 0, "Frame", "Default Frame"},
      {&dropCap, SCX_TYPE_SHORT, "DropCap", nullptr},
      {&note, SCX_TYPE_SHORT, "NoteFrame", ""},
  };
  for (const Case& c : cases) {
    std::string name = NewLayout(c.kind, c.kindType);
    ASSERT_NE(name, "<none>") << c.type;
    SCXREF layout = SelectLayout(name);
    ASSERT_NE(layout, nullptr) << c.type;
    EXPECT_EQ(String(layout, 109), c.type);
    EXPECT_EQ(String(layout, 29), name);
    if (c.style) { EXPECT_EQ(String(layout, 9), c.style); }
    // A page layout answers as a page layout: its child 625 is itself.
    SCXREF asPage = SCXSelect(layout, 625);
    EXPECT_EQ(asPage != nullptr, std::string(c.type) == "Page") << c.type;
    if (asPage) {
      EXPECT_EQ(String(asPage, 109), "Page");
      SCXRelease(asPage);
    }
    // The kind is read only.
    EXPECT_NE(SCXSetProperty(layout, 109, Text("Frame"), SCX_TYPE_TEXT), 1);
    EXPECT_EQ(String(layout, 109), c.type);
    SCXRelease(layout);
  }
  // Every made layout hangs under the foundry's root layout.
  auto* root = dynamic_cast<CTreeObject*>(document_->GetFoundry()->RootLayout().Get()->GetObject());
  ASSERT_NE(root, nullptr);
  // One child for each of the four cases, so nothing else hangs under this root: styles such as
  // "Default Page" are kept elsewhere.
  EXPECT_EQ(root->Children().Count(), 4u);
}

TEST_F(LayoutContextTest, OnlyALayoutIsSelectedAsALayout) {
  EXPECT_EQ(SelectLayout("no such layout"), nullptr);
  char* story = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &story, 18, SCX_TYPE_SHORT), 1);
  // The story exists in the foundry under this very name, so the null comes from its type and not
  // from a failed lookup.
  EXPECT_EQ(SelectLayout(story), nullptr);
  SCXFreeString(story);
}

TEST_F(LayoutContextTest, NamesAreAskedForByKind) {
  const intptr_t page = 7;
  const std::string layout = NewLayout(&page, SCX_TYPE_SHORT);
  char* story = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &story, 18, SCX_TYPE_SHORT), 1);
  const std::string storyName = story;
  SCXFreeString(story);
  // The header style may be absent; the name is then left empty and the case below still expects
  // 0.
  const std::string header =
      document_->GetFoundry()->GetDefaultHeaderStyle().IsEmpty()
          ? std::string()
          : CBaseLayout::Of(document_->GetFoundry()->GetDefaultHeaderStyle().Handle())->GetName();
  // Kinds 6 and 18 answer 1 for the name of either object, a story or a layout, so they only tell
  // whether the name is in use. Kind 9 is narrower: it accepts "Default Page" but neither "Default
  // Frame" nor the header style.
  struct Case {
    intptr_t kind;
    std::string name;
    int16_t exists;
  } cases[] = {
      {kLayout, layout, 1},   {kLayout, storyName, 1}, {18, layout, 1}, {kLayout, "nothing", 0},
      {9, "Default Page", 1}, {9, "Default Frame", 0}, {9, header, 0},  {9, "nothing", 0},
  };
  // The answer is a present flag and the boolean: sent as a request to the
  // newest selection, the foundry, to read both.
  for (const Case& c : cases) {
    CRequest request(kRequestPrimitive);
    request.AddArgShort(30);
    request.AddArgShort(static_cast<int16_t>(c.kind));
    request.AddArgString(c.name.c_str());
    ASSERT_EQ(CApiDispatcher::Route(request), RequestStatus::kDone) << c.kind << " " << c.name;
    int16_t present = 0;
    // Starts at -1 so that a missing answer differs from a plain 0.
    int16_t exists = -1;
    EXPECT_TRUE(request.GetResultShort(0, &present) && present == 1);
    EXPECT_TRUE(request.GetResultShort(1, &exists));
    EXPECT_EQ(exists, c.exists) << c.kind << " " << c.name;
  }
  // Without a name the primitive is refused, which is different from answering that the name does
  // not exist.
  EXPECT_EQ(SCXPrimitive1(foundry_, 30, kLayout, SCX_TYPE_SHORT), 0);
}

TEST_F(LayoutContextTest, LayoutsAreListedInOrderByKind) {
  const intptr_t page = 7;
  // Page, frame, page: with the frame in the middle, a listing that grouped by kind instead of
  // keeping the order of making would show up below.
  const std::string first = NewLayout(&page, SCX_TYPE_SHORT);
  const std::string frame = NewLayout(nullptr, 0);
  const std::string second = NewLayout(&page, SCX_TYPE_SHORT);
  // Picks the call by the arguments given: a name to start after needs a type name with it, since
  // both are then passed on as text. Only the three layouts made here are kept from the answer, so
  // whatever else the foundry lists does not matter.
  auto list = [&](intptr_t type, const char* typeName, const char* after) {
    char** texts = nullptr;
    int16_t count = 100;
    int32_t answer =
        after ? SCXPrimitiveWithComplexReturnList3(foundry_, 32, &texts, &count, type, SCX_TYPE_SHORT, Text(typeName),
                                                   SCX_TYPE_TEXT, Text(after), SCX_TYPE_TEXT)
        : typeName ? SCXPrimitiveWithComplexReturnList2(foundry_, 32, &texts, &count, type, SCX_TYPE_SHORT,
                                                        Text(typeName), SCX_TYPE_TEXT)
                   : SCXPrimitiveWithComplexReturnList1(foundry_, 32, &texts, &count, type, SCX_TYPE_SHORT);
    std::vector<std::string> mine;
    // A refused listing gets its own marker; an empty result then means the call worked and found
    // none of the three.
    if (answer != 1) return std::vector<std::string>{"<failed>"};
    for (int16_t i = 0; i < count; ++i) {
      if (texts[i] == first || texts[i] == frame || texts[i] == second) mine.emplace_back(texts[i]);
    }
    SCXFreeStringList(texts, count);
    return mine;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(list(kLayout, nullptr, nullptr), (Names{first, frame, second}));
  EXPECT_EQ(list(kLayout, "", nullptr), (Names{first, frame, second}));
  EXPECT_EQ(list(kLayout, "Frame", nullptr), (Names{frame}));
  // The listing starts behind the named layout, not at it: after the first page come the frame and
  // the second page.
  EXPECT_EQ(list(kLayout, "", first.c_str()), (Names{frame, second}));
  // These type numbers narrow the listing without a type name: 625 gives the pages, 628 the frame
  // and 627 none of the three.
  EXPECT_EQ(list(625, nullptr, nullptr), (Names{first, second}));
  EXPECT_EQ(list(628, nullptr, nullptr), (Names{frame}));
  EXPECT_EQ(list(627, nullptr, nullptr), (Names{}));
  // The listing filter: changed layouts only, unchanged ones only, both.
  CBaseLayout::Of(document_->GetFoundry()->FindObject(frame.c_str()).Handle())->MarkChanged();
  // The value set and the value read are held apart because 3, both sides at once, comes back as
  // 0. The frame, just marked as changed, is the one layout expected under filter 1; the two pages
  // fall under 2.
  struct FilterCase {
    int16_t set;
    int16_t reads;
    Names listed;
  } filters[] = {
      {1, 1, {frame}}, {2, 2, {first, second}}, {3, 0, {first, frame, second}}, {0, 0, {first, frame, second}}};
  for (const FilterCase& f : filters) {
    ASSERT_EQ(SCXSetProperty(foundry_, 402, f.set, SCX_TYPE_SHORT), 1);
    int16_t filter = -1;
    ASSERT_EQ(SCXGetProperty(foundry_, 402, &filter, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(filter, f.reads);
    EXPECT_EQ(list(kLayout, nullptr, nullptr), f.listed) << f.set;
  }
}

// A story is listed under exactly one of the two one-sided filters, and
// under both sides together.
TEST_F(LayoutContextTest, TheListingFilterAppliesToStories) {
  char* made = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &made, 18, SCX_TYPE_SHORT), 1);
  const std::string story = made;
  SCXFreeString(made);
  auto listed = [&](int16_t filter) {
    // The filter stays set on the foundry between listings, so it is set anew for each one.
    EXPECT_EQ(SCXSetProperty(foundry_, 402, filter, SCX_TYPE_SHORT), 1);
    char** texts = nullptr;
    int16_t count = 100;
    bool found = false;
    if (SCXPrimitiveWithComplexReturnList1(foundry_, 32, &texts, &count, 18, SCX_TYPE_SHORT) == 1) {
      for (int16_t i = 0; i < count; ++i) found = found || story == texts[i];
      SCXFreeStringList(texts, count);
    }
    return found;
  };
  // Holds which side the story falls on open: it must be found under one of the two filters and
  // missing under the other.
  EXPECT_NE(listed(1), listed(2));
  EXPECT_TRUE(listed(0));
}

TEST_F(LayoutContextTest, StyleAndNameAreSetByName) {
  const intptr_t page = 7;
  const std::string first = NewLayout(&page, SCX_TYPE_SHORT);
  const std::string second = NewLayout(&page, SCX_TYPE_SHORT);
  SCXREF layout = SelectLayout(first);
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(SCXSetProperty(layout, 29, Text("Title Page"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(layout, 29), "Title Page");
  // The old reference is given up and the layout looked up again, to show that the new name also
  // works for finding it and not just for reading it back.
  SCXRelease(layout);
  layout = SelectLayout("Title Page");
  ASSERT_NE(layout, nullptr);
  // An ordinary page layout can serve as the style of another; it need not be one of the default
  // styles.
  EXPECT_EQ(SCXSetProperty(layout, 9, Text(second.c_str()), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(layout, 9), second);
  // A name that finds nothing changes nothing, and the set still counts.
  EXPECT_EQ(SCXSetProperty(layout, 9, Text("no such style"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(layout, 9), second);
  // The style is named by text, and a short is refused. This differs from an unknown name, which
  // is accepted without effect.
  EXPECT_EQ(SCXSetProperty(layout, 9, 5, SCX_TYPE_SHORT), 0);
  SCXRelease(layout);
}

TEST_F(LayoutContextTest, AFrameShowsAContentByName) {
  SCXREF layout = SelectLayout(NewLayout(nullptr, 0));
  ASSERT_NE(layout, nullptr);
  EXPECT_EQ(String(layout, 106), "");
  char* made = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &made, 18, SCX_TYPE_SHORT), 1);
  const std::string story = made;
  SCXFreeString(made);
  ASSERT_EQ(SCXSetProperty(layout, 106, Text(story.c_str()), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(layout, 106), story);
  CContent* content = CContent::Of(document_->GetFoundry()->FindObject(story.c_str()).Handle());
  ASSERT_NE(content, nullptr);
  // Showing the story in the frame already sets its change mark, though nothing was typed. The
  // mark must be there for the check after the style is set to mean anything.
  EXPECT_TRUE(content->ContentFlags() & CContent::kChanged);
  // Basing the frame on a style: its empty story's change mark goes.
  ASSERT_EQ(SCXSetProperty(layout, 9, Text("Default Frame"), SCX_TYPE_TEXT), 1);
  EXPECT_FALSE(content->ContentFlags() & CContent::kChanged);
  // The frame's child 106 is the story's own object: text typed there is
  // the story's.
  SCXREF shown = SCXSelect(layout, 106);
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(SCXPrimitive3(shown, 5, Text("seen"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  SCXRelease(shown);
  CStory* text = CStory::FromHandle(content->Handle());
  ASSERT_NE(text, nullptr);
  // Searching backwards from position 0 can only match at the very start, so this is a prefix
  // test: text after "seen" is not looked at.
  EXPECT_EQ(testing::TextOf(*text).rfind("seen", 0), 0u) << testing::TextOf(*text);
  // A name that finds no content shows nothing.
  ASSERT_EQ(SCXSetProperty(layout, 106, Text("nothing"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(layout, 106), "");
  SCXRelease(layout);
}

TEST_F(LayoutContextTest, NamedPropertiesOfALayout) {
  SCXREF layout = SelectLayout(NewLayout(nullptr, 0));
  ASSERT_NE(layout, nullptr);
  // Primitive 96 sets a named property, 95 reads it and 278 asks whether it is there.
  ASSERT_EQ(SCXPrimitive2(layout, 96, Text("Client"), SCX_TYPE_TEXT, Text("Acme"), SCX_TYPE_TEXT), 1);
  char* value = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(layout, 95, &value, Text("Client"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(value, "Acme");
  SCXFreeString(value);
  int16_t has = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn1(layout, 278, &has, SCX_TYPE_SHORT, Text("Client"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 1);
  ASSERT_EQ(SCXPrimitive1(layout, 146, Text(""), SCX_TYPE_TEXT), 1);
  // The call still succeeds when the property is gone; the absence is told by the value, 0, and
  // not by the return code.
  ASSERT_EQ(SCXPrimitiveWithReturn1(layout, 278, &has, SCX_TYPE_SHORT, Text("Client"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 0);
  SCXRelease(layout);
}

TEST_F(LayoutContextTest, TransferListsListWhatWasAddedToThem) {
  const std::string layout = NewLayout(nullptr, 0);
  char* story = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &story, 18, SCX_TYPE_SHORT), 1);
  const std::string storyName = story;
  SCXFreeString(story);
  // Both objects are added twice, in turn, to show how the two lists differ on repeats.
  for (int twice = 0; twice < 2; ++twice) {
    ASSERT_EQ(SCXPrimitive2(foundry_, 187, kLayout, SCX_TYPE_SHORT, Text(layout.c_str()), SCX_TYPE_TEXT), 1);
    ASSERT_EQ(SCXPrimitive2(foundry_, 187, 106, SCX_TYPE_SHORT, Text(storyName.c_str()), SCX_TYPE_TEXT), 1);
  }
  // A name that finds nothing adds nothing.
  EXPECT_EQ(SCXPrimitive2(foundry_, 187, kLayout, SCX_TYPE_SHORT, Text("nothing"), SCX_TYPE_TEXT), 1);
  int32_t answer = 0;
  // The layout list keeps repeats; the content list does not.
  EXPECT_EQ(TransferList(kLayout, &answer), (std::vector<std::string>{layout, layout}));
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(TransferList(106, &answer), (std::vector<std::string>{storyName}));
  // A known list with nothing in it answers 1 and no texts, whereas 7, which is no list, answers
  // 0. Both give an empty vector, so the answer has to be checked as well.
  EXPECT_EQ(TransferList(491, &answer), (std::vector<std::string>{}));
  EXPECT_EQ(answer, 1);
  TransferList(7, &answer);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(SCXPrimitive1(foundry_, 32, kTransfers, SCX_TYPE_SHORT), 0);
}

// Primitive 7 of the division information's override object puts a layout
// of the division's foundry under the division's root layout.
TEST_F(LayoutContextTest, TheOverrideObjectPutsALayoutUnderTheDivisionsRoot) {
  const std::string name = NewLayout(nullptr, 0);
  SCXREF info = SCXSelect(documentRef_, 533);
  SCXREF override = info ? SCXSelect(info, 544) : nullptr;
  ASSERT_NE(override, nullptr);
  // An unknown name and a missing name are both refused, unlike the transfer lists, where adding
  // an unknown name still answers 1.
  EXPECT_EQ(SCXPrimitive1(override, 7, Text("no such layout"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive(override, 7), 0);
  ASSERT_EQ(SCXPrimitive1(override, 7, Text(name.c_str()), SCX_TYPE_TEXT), 1);
  CObjRef layout = document_->GetFoundry()->FindObject(name.c_str());
  auto* root = dynamic_cast<CTreeObject*>(document_->GetDivisionInfo()->RootLayout().Get()->GetObject());
  ASSERT_NE(root, nullptr);
  // Compares handles, so it is the same object that now hangs here and not a copy of it.
  EXPECT_EQ(root->Children().FirstHandle(), layout.Handle());
  // It left the foundry's root layout.
  auto* foundryRoot = dynamic_cast<CTreeObject*>(document_->GetFoundry()->RootLayout().Get()->GetObject());
  // The one layout made by this test was its only child, so a count of 0 proves a move.
  EXPECT_EQ(foundryRoot->Children().Count(), 0u);
  // The root itself, or a style, would leave the tree or its style list.
  const std::string rootKey = ObjectIdText(document_->GetDivisionInfo()->RootLayout().Get()->Id());
  // Shows first that the root can be found by the text of its id. The refusal that follows is then
  // about what the object is, not about a name that finds nothing.
  ASSERT_FALSE(document_->GetFoundry()->FindObject(rootKey.c_str()).IsEmpty());
  EXPECT_EQ(SCXPrimitive1(override, 7, Text(rootKey.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive1(override, 7, Text("Default Page"), SCX_TYPE_TEXT), 0);
  // Neither refused call added anything: the layout moved before is still the only child.
  EXPECT_EQ(root->Children().Count(), 1u);
  SCXRelease(override);
  SCXRelease(info);
}

}  // namespace
}  // namespace scx
