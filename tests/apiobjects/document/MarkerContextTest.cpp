// The marker API objects in process, over markers placed in a story: the
// object each marker makes for itself, a field's code and result as the
// field-code option says, a click-here block's prompt, flags and
// neighbours, and backspace behind a block that shows its prompt.
#include "apiobjects/document/markers/MarkerContext.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <variant>

#include "ScxApi.h"
#include "apiobjects/document/StoryContext.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "routing/CommandStack.h"
#include "routing/ProtocolIds.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/StoryMarker.h"

namespace scx {
namespace {

using Arg = std::variant<int16_t, int32_t, const char*>;

constexpr uint16_t kFieldList = 3;
constexpr uint16_t kClickHereList = 4;

// Calls the contexts directly through Handle, with a fresh document and the story "axyzb" for each
// test, so that markers and text can be checked on the objects themselves.
class MarkerContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(CDocument::FromRef(document_)->Init());
    story_ = NewStory("axyzb");
  }
  // The contexts go first, while the markers and stories they were made over are still held. The
  // document then lets its own data go before its last reference is dropped, and SCXTerminate ends
  // the library when no object of the test is left.
  void TearDown() override {
    for (CContext* context : contexts_) delete context;
    contexts_.clear();
    markers_.clear();
    stories_.clear();
    story_.Release();
    CDocument::FromRef(document_)->ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  CDocument& Document() { return *CDocument::FromRef(document_); }
  CFoundry& Foundry() { return *Document().GetFoundry(); }
  CObjRef NewStory(const char* text) {
    // The story is also kept in stories_, so it lives until TearDown even if the caller drops the
    // returned reference. For an empty text no cursor is asked for and nothing is inserted.
    CObjRef made = Foundry().NewStory(nullptr, true);
    if (*text)
      CStory::FromHandle(made.Handle())
          ->GetCursor(nullptr, true)
          ->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), text,
                                static_cast<uint16_t>(std::strlen(text)));
    stories_.push_back(made);
    return made;
  }
  CStory& S() { return *CStory::FromHandle(story_.Handle()); }
  // Counts characters from the story start: in "axyzb", At(1) lies between a and x and At(4)
  // between z and b, so the two enclose "xyz".
  CTextPosition At(uint16_t chars) {
    CTextPosition at;
    at.SetToStoryStart(S(), nullptr);
    at.MoveByChars(nullptr, chars, 0);
    return at;
  }
  static std::string TextOf(CStory& story) {
    CTextPosition start;
    start.SetToStoryStart(story, nullptr);
    CDynString text;
    start.AppendPlainText(text, nullptr, false);
    // The text is built from its stored length, and a null text pointer, as an empty string may
    // give, becomes "".
    return std::string(text.GetText() ? text.GetText() : "", text.GetLength());
  }
  std::string Text() { return TextOf(S()); }
  CContext* ContextOf(const CObjRef& marker) {
    // A null answer is passed on but not stored. A context that was made belongs to the fixture
    // and is deleted in TearDown, so tests must not delete it.
    CContext* made = CMarkerContext::Create(marker);
    if (made) contexts_.push_back(made);
    return made;
  }
  RequestStatus Run(CContext& context, uint16_t operation, std::initializer_list<Arg> args,
                    CRequest* out = nullptr) {
    // A caller that wants to read results passes its own request; otherwise a local one is used
    // and its results are lost on return. The operation number itself is argument 0, so the listed
    // arguments start at 1.
    CRequest local(kRequestPrimitive);
    CRequest& request = out ? *out : local;
    request.AddArgShort(static_cast<int16_t>(operation));
    for (const Arg& arg : args) {
      // The type held by the variant decides how an argument is sent. That is why short arguments
      // are written as int16_t{...}: a bare integer literal would be held as int32_t and go over
      // as a long.
      if (auto* s = std::get_if<int16_t>(&arg)) request.AddArgShort(*s);
      if (auto* l = std::get_if<int32_t>(&arg)) request.AddArgLong(*l);
      if (auto* t = std::get_if<const char*>(&arg)) request.AddArgString(*t);
    }
    return context.Handle(operation, stack_, request);
  }
  int32_t Get(CContext& context, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, kOpGetProperty, {id}, &request), RequestStatus::kDone) << id;
    // The property's value is result 1. It is tried as a short first and then as a long; if it is
    // neither, the answer is -1, which no caller here expects.
    int16_t value = -1;
    if (request.GetResultShort(1, &value)) return value;
    int32_t wide = -1;
    request.GetResultLong(1, &wide);
    return wide;
  }
  std::string GetText(CContext& context, int16_t id) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(Run(context, kOpGetProperty, {id}, &request), RequestStatus::kDone) << id;
    const char* text = nullptr;
    return request.GetResultString(1, &text) ? text : "<none>";
  }
  RequestStatus Set(CContext& context, int16_t id, Arg value) {
    return Run(context, kOpSetProperty, {id, value});
  }
  // A click-here block placed that many characters in, its prompt shown
  // when it has one.
  CCHBlkMarker& NewBlock(uint16_t at) {
    // Blocks are stored in the order they are made, so the first call's block is markers_[0] and
    // the second's markers_[1].
    markers_.push_back(Foundry().NewClickHereMarker(story_, kClickHereList));
    CCHBlkMarker& block = *CCHBlkMarker::Of(markers_.back().Handle());
    CTextRange range;
    // The range is collapsed: the block encloses no text of its own, which is the state in which
    // it can show a prompt.
    range.InitCollapsed(At(at));
    block.SetRange(CCharAttributeSet(), range, true);
    return block;
  }

  CObjRef document_;
  CObjRef story_;
  std::vector<CObjRef> stories_;
  // Holds the markers for the whole test. Tests keep plain references to the marker objects, and
  // those stay good only while these handles do.
  std::vector<CObjRef> markers_;
  std::vector<CContext*> contexts_;
  // Stays empty; it is there because Handle and CreateChild take a stack.
  CCommandStack stack_;
};

TEST_F(MarkerContextTest, EachMarkerMakesTheObjectOfItsClass) {
  const struct {
    CObjRef marker;
    const char* name;
  } cases[] = {
      {Foundry().NewMarker(story_, 0), "CMarkerContext"},
      {Foundry().NewTableMarker(CObjRef(), 0), "CTableMarkerContext"},
      {Foundry().NewStoryMarker(story_, 1), "CStoryMarkerContext"},
      {Foundry().NewFieldMarker(CObjRef(), kFieldList), "CFieldMarkerContext"},
      {Foundry().NewClickHereMarker(CObjRef(), kClickHereList), "CCHBlkMarkerContext"},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.marker.IsEmpty()) << c.name;
    CContext* context = ContextOf(c.marker);
    ASSERT_NE(context, nullptr) << c.name;
    char name[64] = {};
    // The debug name is the class name, so it shows which class Create picked for the marker.
    context->GetDebugName(name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
  // Anything that is no marker makes none.
  EXPECT_EQ(CMarkerContext::Create(story_), nullptr);
  // The story above is a live object of another kind, while this is no object at all; both end in
  // null instead of a context.
  EXPECT_EQ(CMarkerContext::Create(CObjRef()), nullptr);
}

TEST_F(MarkerContextTest, AStoryMarkerCopiesItsTextAndNamesItsStory) {
  markers_.push_back(Foundry().NewStoryMarker(story_, 1));
  CStoryMarker& marker = *CStoryMarker::Of(markers_.back().Handle());
  CTextRange range;
  range.start = At(1);
  range.end = At(4);
  marker.SetRange(CCharAttributeSet(), range, true);
  CContext& context = *ContextOf(markers_.back());
  // The text is read with the argument at 1 and at 0. Both times the marker's text goes into a new
  // story, and the answer is that story's name, which is looked up in the foundry. Since "xyz"
  // holds only characters, both copies read the same.
  for (int16_t withElements : {1, 0}) {
    CRequest request(kRequestPrimitive);
    ASSERT_EQ(Run(context, 24, {withElements}, &request), RequestStatus::kDone);
    const char* name = nullptr;
    ASSERT_TRUE(request.GetResultString(0, &name)) << withElements;
    CStory* copy = CStory::FromHandle(Foundry().FindObject(name).Handle());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(TextOf(*copy), "xyz");
  }
  CRequest names(kRequestPrimitive);
  ASSERT_EQ(Run(context, 32, {}, &names), RequestStatus::kDone);
  ASSERT_EQ(names.GetResultCount(), 1u);
  const char* storyName = nullptr;
  ASSERT_TRUE(names.GetResultString(0, &storyName));
  // The name given is that of the story the marker stands in, not of one of the copies made above.
  EXPECT_EQ(std::string(storyName), S().GetName());
  // A marker not yet placed copies nothing and has no text.
  markers_.push_back(Foundry().NewStoryMarker(CObjRef(), 1));
  CContext& unplaced = *ContextOf(markers_.back());
  CRequest none(kRequestPrimitive);
  ASSERT_EQ(Run(unplaced, 24, {}, &none), RequestStatus::kDone);
  ASSERT_EQ(Run(unplaced, 157, {}, &none), RequestStatus::kDone);
  EXPECT_EQ(none.GetResultCount(), 0u);
  ASSERT_EQ(Run(unplaced, 142, {}, &none), RequestStatus::kDone);
  int16_t number = 0;
  ASSERT_TRUE(none.GetResultShort(0, &number));
  EXPECT_EQ(number, 1);
}

TEST_F(MarkerContextTest, AFieldShowsItsCodeOrItsResultAsTheOptionSays) {
  markers_.push_back(Foundry().NewFieldMarker(story_, kFieldList));
  CFieldMarker& field = *CFieldMarker::Of(markers_.back().Handle());
  CTextRange range;
  range.start = At(1);
  range.end = At(4);
  field.SetRange(CCharAttributeSet(), range, true);
  CContext& context = *ContextOf(markers_.back());
  // The code is given with two leading blanks and reads back through 312 as "DATE"; the 7 sent
  // along reads back through 141.
  ASSERT_EQ(Run(context, 94, {"  DATE", int16_t{7}}), RequestStatus::kDone);
  CTextPosition end(field.EndPosition());
  field.SetEnd(end, true);
  EXPECT_EQ(GetText(context, 312), "DATE");
  EXPECT_EQ(Get(context, 141), 7);
  // Only the length is checked, 13 characters, not the text itself.
  EXPECT_EQ(GetText(context, 210).size(), 13u);
  // The option belongs to the document, and switching it changes text already in the story:
  // between a and b stands the code "DATE" when it is on and the result "xyz" when it is off.
  Document().SetFieldOption(true);
  EXPECT_EQ(Text(), "aDATEb");
  Document().SetFieldOption(false);
  EXPECT_EQ(Text(), "axyzb");
  // Removing a field leaves its shown result in the text.
  ASSERT_EQ(Run(context, 22, {}), RequestStatus::kDone);
  EXPECT_EQ(Text(), "axyzb");
  // The foundry no longer finds the field by name, but markers_ still holds the object, so its
  // name can still be read for the search.
  EXPECT_TRUE(Foundry().FindMarkerByName(field.GetName().c_str()).IsEmpty());
}

TEST_F(MarkerContextTest, ABlockPromptsUntilFilledAndNamesItsNeighbours) {
  // The reference is needed further down for the block's name. The second block goes behind the
  // last of the five characters, so the two have all of "axyzb" but the a between them.
  CCHBlkMarker& first = NewBlock(1);
  NewBlock(5);
  CContext& block = *ContextOf(markers_[0]);
  CContext& second = *ContextOf(markers_[1]);
  EXPECT_EQ(Get(block, 93), 1);
  EXPECT_EQ(Get(block, 509), 1);
  EXPECT_EQ(Get(block, 510), 1);
  EXPECT_EQ(Get(block, 248), 0);
  EXPECT_EQ(Get(block, 655), 0);
  EXPECT_EQ(Get(block, 411), 1);
  ASSERT_EQ(Set(block, 509, int16_t{2}), RequestStatus::kDone);
  // The 2 was accepted, yet the property reads back as 1.
  EXPECT_EQ(Get(block, 509), 1);
  EXPECT_EQ(GetText(block, 115), "ClickHere1");
  for (int16_t id : {149, 249, 534}) EXPECT_EQ(GetText(block, id), "ClickHere2") << id;
  // With two blocks, the one after the last is the first again: 249 leads from ClickHere1 to
  // ClickHere2 and from there back to ClickHere1.
  EXPECT_EQ(GetText(second, 249), "ClickHere1");
  // None of the base's children.
  bool refused = false;
  for (uint16_t child : {317, 533, 6}) {
    CRequest request(kRequestPrimitive);
    EXPECT_EQ(block.CreateChild(stack_, request, child, &refused), nullptr) << child;
  }

  // The prompt typed into its story shows, hides and shows again.
  CRequest request(kRequestPrimitive);
  CContext* prompt = block.CreateChild(stack_, request, 609, &refused);
  ASSERT_NE(prompt, nullptr);
  contexts_.push_back(prompt);
  auto* promptStory = dynamic_cast<CStoryContext*>(prompt);
  ASSERT_NE(promptStory, nullptr);
  // Primitive 5 types at the context's cursor, so one has to exist before the text is sent.
  promptStory->EnsureCursor();
  ASSERT_EQ(Run(*prompt, 5, {"Name?"}), RequestStatus::kDone);
  ASSERT_EQ(Set(block, 655, int16_t{1}), RequestStatus::kDone);
  // Property 444 works as a switch for hiding: 1 takes the prompt out of the visible text, giving
  // "axyzb", and 0 brings it back as "aName?xyzb".
  ASSERT_EQ(Set(block, 444, int16_t{1}), RequestStatus::kDone);
  EXPECT_EQ(Get(block, 444), 1);
  EXPECT_EQ(Text(), "axyzb");
  ASSERT_EQ(Set(block, 444, int16_t{0}), RequestStatus::kDone);
  EXPECT_EQ(Text(), "aName?xyzb");

  // Filled from a story, the block shows its text; a name that is no story
  // changes nothing.
  ASSERT_EQ(Run(block, 60, {first.GetName().c_str()}), RequestStatus::kDone);
  // The name given was the block's own. It names a marker and not a story, and the call still
  // answers kDone, so the unchanged text is the evidence.
  EXPECT_EQ(Text(), "aName?xyzb");
  CObjRef ann = NewStory("Ann");
  ASSERT_EQ(Run(block, 60, {CStory::FromHandle(ann.Handle())->GetName().c_str()}), RequestStatus::kDone);
  EXPECT_EQ(Text(), "aAnnxyzb");
  // Once filled with "Ann" the block no longer counts as showing its prompt, though 655 was set to
  // 1 before.
  EXPECT_EQ(Get(block, 655), 0);
}

TEST_F(MarkerContextTest, BackspaceKeepsAShownPrompt) {
  CCHBlkMarker& block = NewBlock(1);
  // Here the prompt is written straight into its story, without the child object. That alone
  // doesn't change the main text; ShowPromptIfEmpty then puts the "P" in.
  CStory& prompt = *CStory::FromHandle(block.GetPrompt());
  prompt.GetCursor(nullptr, true)->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), "P", 1);
  block.ShowPromptIfEmpty();
  ASSERT_EQ(Text(), "aPxyzb");
  // Makes sure the block really is in its prompt state. Without this, the backspace checks below
  // would run on ordinary text.
  ASSERT_NE(block.PromptState(), 0);
  CStoryContext story(story_);
  story.EnsureCursor();
  // Behind the start element nothing goes and the answer is 0.
  CTextPosition inside(*block.StartPosition());
  // The position is a copy of the marker's own and is about to be moved, so the tracked and sticky
  // flags it came with are dropped first. The marker's start stays where it is.
  inside.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  // One record on from the start element, which puts the cursor inside the block, in front of the
  // prompt.
  ASSERT_TRUE(inside.NextRecord());
  story.Cursor()->Position().Assign(inside);
  EXPECT_EQ(Run(story, 63, {int16_t{1}}), RequestStatus::kFailed);
  EXPECT_EQ(Text(), "aPxyzb");
  // Behind the end element the character after the block goes.
  CTextPosition behind(block.EndPosition());
  behind.ClearFlags(CTextPosition::kTracked | CTextPosition::kSticky);
  ASSERT_TRUE(behind.NextRecord());
  story.Cursor()->Position().Assign(behind);
  EXPECT_EQ(Run(story, 63, {int16_t{1}}), RequestStatus::kDone);
  // The x is gone and the P is still there: from this place the deletion works on what follows the
  // block, not on the prompt before it.
  EXPECT_EQ(Text(), "aPyzb");
}

}  // namespace
}  // namespace scx
