// The API objects of a document's options, editors and information fields,
// driven as a host drives them, with a look at the document behind them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"
#include "apiobjects/document/info/DocInfoFieldManagerContext.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/DocInfo.h"
#include "document/info/DocInfoFieldList.h"
#include "document/info/DocOptions.h"
#include "document/info/DocumentData.h"
#include "document/info/Editor.h"
#include "layout/BaseLayout.h"
#include "routing/CommandEngine.h"
#include "support/ByteStream.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/Marker.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Selector and property numbers as a host passes them. A number's meaning depends on the object it
// is sent to: 130 selects the options from the document but is a property of an editor, and 520 is
// the lock on the document but a plain value on an editor.
constexpr intptr_t kOptions = 130;
constexpr intptr_t kEditors = 505;
constexpr intptr_t kEditor = 501;
constexpr intptr_t kCurrentEditor = 506;
constexpr intptr_t kField = 604;
constexpr intptr_t kLock = 520;

// The API takes arguments as integers with a type code beside them, so the pointer is cast and has
// to be paired with SCX_TYPE_TEXT. The text must stay alive for the length of the call, as the
// literals here do.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

// Copies the texts out before SCXFreeStringList gives the list back, so the result outlives it.
// Pass a list once, with the count the API answered, because its pointers are dead afterwards.
std::vector<std::string> TakeList(char** texts, int16_t count) {
  std::vector<std::string> out;
  for (int16_t i = 0; i < count; ++i) out.emplace_back(texts[i]);
  SCXFreeStringList(texts, count);
  return out;
}

// Runs each test in its own API session. Tests act through root_ as a host would and then look
// through document_ to see what really changed, since an API answer of 1 does not prove that a set
// took effect.
class DocumentDataObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
    // The document is found through the current stack's key, so this lookup comes after the
    // reference is made and primitive 21 has answered 1. The pointer is borrowed: TearDown
    // releases root_ alone.
    document_ = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
    ASSERT_NE(document_, nullptr);
  }
  void TearDown() override {
    // The reference goes back while the session is still up; terminating first would leave it to
    // be released into a closed API.
    SCXRelease(root_);
    SCXTerminate();
  }

  // Answers -1 when the property cannot be read, so a test expecting 0 also proves that the read
  // succeeded. The variable is 16 bits wide to match SCX_TYPE_SHORT.
  int16_t Short(SCXREF ref, intptr_t property) {
    int16_t value = -1;
    if (SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT) != 1) return -1;
    return value;
  }
  std::string String(SCXREF ref, intptr_t property) {
    char* text = nullptr;
    if (SCXGetComplexProperty(ref, property, &text) != 1 || !text) return "<none>";
    std::string value = text;
    SCXFreeString(text);
    return value;
  }
  // Runs list primitive 32 for one entry type. A refusal becomes the single name "<failed>", so it
  // cannot be mistaken for an empty list.
  std::vector<std::string> Names(SCXREF ref, intptr_t type) {
    char** texts = nullptr;
    // Goes in as the limit and comes back as the number of texts returned, which is what TakeList
    // must loop over and free.
    int16_t count = 100;  // the most the caller takes
    if (SCXPrimitiveWithComplexReturnList1(ref, 32, &texts, &count, type, SCX_TYPE_SHORT) != 1) return {"<failed>"};
    return TakeList(texts, count);
  }
  // Switches the lock through the document's property. A failed ASSERT here leaves just this
  // helper, not the calling test, which would run on with the failure recorded.
  void Lock(bool on) { ASSERT_EQ(SCXSetProperty(root_, kLock, on ? 1 : 0, SCX_TYPE_SHORT), 1); }

  SCXREF root_ = nullptr;
  CDocument* document_ = nullptr;
};

// Adds, finds, lists and removes editors through the list object. Primitive 7 takes a name and
// initials, and primitive 8 takes the name to remove.
TEST_F(DocumentDataObjectsTest, EditorListAddsFindsListsAndRemoves) {
  SCXREF editors = SCXSelect(root_, kEditors);
  ASSERT_NE(editors, nullptr);
  EXPECT_EQ(Names(editors, kEditor), (std::vector<std::string>{"All Others"}));
  EXPECT_EQ(SCXPrimitive2(editors, 7, Text("Bob"), SCX_TYPE_TEXT, Text("B"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXPrimitive2(editors, 7, Text("Ann\\Sales"), SCX_TYPE_TEXT, Text("AS"), SCX_TYPE_TEXT), 1);
  // Added once: a second add finds the editor.
  EXPECT_EQ(SCXPrimitive2(editors, 7, Text("bob"), SCX_TYPE_TEXT, Text("X"), SCX_TYPE_TEXT), 1);
  // "bob" matched "Bob" without regard to case, and the first spelling was kept. Ann, though added
  // after Bob, is listed ahead of him, and "All Others" stays last.
  EXPECT_EQ(Names(editors, kEditor), (std::vector<std::string>{"Ann\\Sales", "Bob", "All Others"}));
  // Only the editors' names are listed.
  EXPECT_EQ(Names(editors, kField), (std::vector<std::string>{"<failed>"}));

  // The part before the backslash is enough to find "Ann\Sales"; the object then answers with the
  // full name.
  SCXREF ann = SCXSelect1(editors, kEditor, Text("Ann"), SCX_TYPE_TEXT);
  ASSERT_NE(ann, nullptr);
  EXPECT_EQ(String(ann, 29), "Ann\\Sales");
  EXPECT_EQ(String(ann, 51), "AS");
  EXPECT_EQ(SCXSelect1(editors, kEditor, Text("Nobody"), SCX_TYPE_TEXT), nullptr);
  SCXRelease(ann);

  // "All Others" cannot be removed, in either spelling. An unknown name also answers 0, so the
  // answer alone does not tell a protected entry from a missing one.
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("All Others"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("all others"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("Nobody"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("Bob"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(Names(editors, kEditor), (std::vector<std::string>{"Ann\\Sales", "All Others"}));
  SCXRelease(editors);
}

// An editor can be removed only when nothing in the document tree carries its id. The test plants
// one mark at a time, expects a refusal, clears the mark, and removes the editor at the end.
TEST_F(DocumentDataObjectsTest, AnEditorWhoseMarksRemainIsNotRemoved) {
  SCXREF editors = SCXSelect(root_, kEditors);
  ASSERT_NE(editors, nullptr);
  ASSERT_EQ(SCXPrimitive2(editors, 7, Text("Bob"), SCX_TYPE_TEXT, Text("B"), SCX_TYPE_TEXT), 1);
  // Marks hold the id in one byte, so it is narrowed once here and reused for each place.
  const auto bob = static_cast<uint8_t>(document_->FindEditorByName("Bob")->GetId());
  CDocument* first = document_->FirstChild();
  ASSERT_NE(first, nullptr);
  // A division below a division: a search that stopped at the document's direct children would
  // miss the mark planted here.
  CDocument* inner = first->CreateDivision("Inner", nullptr);
  ASSERT_NE(inner, nullptr);
  // Bob's marks: a text record, or a layout's editor byte, in the document,
  // its division or a division below that.
  struct Place {
    const char* where;
    CDocument* division;
    bool layout;
  };
  const Place places[] = {
      {"first division's text", first, false},
      {"inner division's text", inner, false},
      {"document's layout", document_, true},
  };
  for (const Place& place : places) {
    // The marked object is made by the foundry of the division being tested, which is what ties
    // the mark to that level of the tree.
    CFoundry* foundry = place.division->GetFoundry();
    CObjRef marked = place.layout ? foundry->NewFrameLayout(0) : foundry->NewStory();
    ASSERT_FALSE(marked.IsEmpty()) << place.where;
    CTextPosition start;
    // Writes the id to the same spot on each call, so a later mark(0) overwrites Bob's mark. For
    // text, the position is first put back to the start of the story.
    auto mark = [&](uint8_t id) {
      if (place.layout) {
        CBaseLayout::Of(marked.Handle())->SetEditorId(id);
      } else {
        start.SetToStoryStart(*CStory::FromHandle(marked.Handle()), nullptr);
        start.SetEditorId(id);
      }
    };
    mark(bob);
    // The query and the removal must agree: while a mark exists the editor counts as in use,
    // primitive 8 answers 0 and the entry stays in the list.
    EXPECT_TRUE(document_->IsEditorInUse("Bob")) << place.where;
    EXPECT_EQ(SCXPrimitive1(editors, 8, Text("Bob"), SCX_TYPE_TEXT), 0) << place.where;
    EXPECT_NE(document_->FindEditorByName("Bob"), nullptr) << place.where;
    // A record of no editor marks nobody.
    mark(0);
    // Clearing each mark before the next round ensures that the next "in use" answer comes from
    // its own place and not from a leftover.
    EXPECT_FALSE(document_->IsEditorInUse("Bob")) << place.where;
  }
  // The same call that was refused three times now succeeds, so the marks alone were holding Bob
  // back.
  EXPECT_EQ(SCXPrimitive1(editors, 8, Text("Bob"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(document_->FindEditorByName("Bob"), nullptr);
  SCXRelease(editors);
}

// List entries are looked up by id, and the current editor's entry carries the current editor's
// id. A new editor given that same id would make the lookup ambiguous.
TEST_F(DocumentDataObjectsTest, NewDocumentsNextEditorDoesNotTakeTheCurrentEditorsId) {
  CEditor* current = document_->GetCurrentEditor();
  ASSERT_NE(current, nullptr);
  CEditor* bob = document_->AddEditor("Bob", "B");
  ASSERT_NE(bob, nullptr);
  EXPECT_NE(bob->GetId(), current->GetId());
  EXPECT_EQ(bob->GetId(), 3);
}

// The current editor exists twice once registered: as a list entry and as the document's own copy.
// Sets on the entry must show in the copy, and setting 130 to 0 on the current editor also locks
// the document.
TEST_F(DocumentDataObjectsTest, CurrentEditorsSettingsReachItsCopyAndHidingItLocks) {
  SCXREF editors = SCXSelect(root_, kEditors);
  SCXREF current = SCXSelect(editors, kCurrentEditor);
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(String(current, 29), document_->GetCurrentEditor()->GetName());
  EXPECT_EQ(Short(current, 130), 3);
  // Registered, the current editor's list entry shares its id.
  document_->RegisterCurrentEditor();
  SCXREF listed = SCXSelect1(editors, kEditor, Text(document_->GetCurrentEditor()->GetName()), SCX_TYPE_TEXT);
  ASSERT_NE(listed, nullptr);
  // Set through the list entry, then checked both in the document's copy and through the current
  // editor's object.
  EXPECT_EQ(SCXSetProperty(listed, 521, 7, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(document_->GetCurrentEditor()->value521, 7);
  EXPECT_EQ(Short(current, 521), 7);

  // This set takes effect and raises the lock count from 0 to 1, so the sets after it already meet
  // a locked document.
  EXPECT_EQ(SCXSetProperty(current, 130, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(document_->LockCount(), 1);
  // Locked, the next sets count as done and change nothing.
  EXPECT_EQ(SCXSetProperty(current, 130, 2, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(current, 520, 9, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(current, 521, 9, SCX_TYPE_SHORT), 1);
  // The old values 0, 0 and 7 remain, although the sets of 2, 9 and 9 were each answered with 1.
  EXPECT_EQ(Short(current, 130), 0);
  EXPECT_EQ(Short(current, 520), 0);
  EXPECT_EQ(Short(current, 521), 7);
  // The lock is lifted through the document's object, because the editor's own 130 no longer
  // changes while the lock is on. Setting it to 1 afterwards works and does not lock again.
  Lock(false);
  EXPECT_EQ(SCXSetProperty(current, 130, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(document_->LockCount(), 0);
  EXPECT_EQ(Short(current, 130), 1);
  SCXRelease(listed);
  SCXRelease(current);
  SCXRelease(editors);
}

TEST_F(DocumentDataObjectsTest, MarkupObjectsHandTheirValueBackToTheEditorAndItsCurrentCopy) {
  document_->RegisterCurrentEditor();
  CEditor* current = document_->GetCurrentEditor();
  CEditor* listed = document_->GetEditorById(current->GetId());
  ASSERT_NE(listed, nullptr);
  // If both pointers named one object, the checks on the two copies below would prove the same
  // thing twice.
  ASSERT_NE(listed, current);
  SCXREF editors = SCXSelect(root_, kEditors);
  SCXREF editor = SCXSelect1(editors, kEditor, Text(current->GetName()), SCX_TYPE_TEXT);
  ASSERT_NE(editor, nullptr);
  // Each child is made over the listed editor's value, which is then
  // changed behind its back: the deselect puts the child's copy back into
  // the entry and into the current editor's copy.
  struct MarkupCase {
    // One row per child object: its selector, and functions that put a value in an editor, wipe
    // it, and test for it. The lambdas capture nothing, which lets them convert to plain function
    // pointers.
    intptr_t child;
    void (*set)(CEditor&);
    void (*clear)(CEditor&);
    bool (*holds)(CEditor&);
  };
  const MarkupCase cases[] = {
      {28, [](CEditor& e) { e.InsertionMarkup().SetSize(12 << 16); }, [](CEditor& e) { e.InsertionMarkup().Init(); },
       [](CEditor& e) { return e.InsertionMarkup().Size() == (12 << 16); }},
      {215, [](CEditor& e) { e.DeletionMarkup().SetFaceName("Serif"); }, [](CEditor& e) { e.DeletionMarkup().Init(); },
       [](CEditor& e) {
         // The face text may be null, and building a std::string from null is undefined, so the
         // pointer is tested first.
         const char* face = e.DeletionMarkup().FaceName().GetText();
         return face && std::string(face) == "Serif";
       }},
      {463, [](CEditor& e) { e.TextAttributes().SetNumber(5); }, [](CEditor& e) { e.TextAttributes().Init(); },
       [](CEditor& e) { return e.TextAttributes().number == 5 && (e.TextAttributes().mask.setHere & 0x10); }},
  };
  for (const MarkupCase& c : cases) {
    // Order matters. The value is set before the select so that the child copies it, and both
    // editors are wiped before the release. Whatever they hold afterwards can then have come only
    // from the child.
    c.set(*listed);
    SCXREF child = SCXSelect(editor, c.child);
    ASSERT_NE(child, nullptr) << c.child;
    c.clear(*listed);
    c.clear(*current);
    SCXRelease(child);
    EXPECT_TRUE(c.holds(*listed)) << c.child;
    EXPECT_TRUE(c.holds(*current)) << c.child;
  }
  SCXRelease(editor);
  SCXRelease(editors);
}

// Counterpart of the current editor's test: the same sets on Bob are stored with Bob, while 130 at
// 0 neither locks the document nor touches the current editor, whose values stay 3 and 0.
TEST_F(DocumentDataObjectsTest, AnotherEditorsSettingsLeaveTheCurrentEditorAndTheLock) {
  SCXREF editors = SCXSelect(root_, kEditors);
  ASSERT_EQ(SCXPrimitive2(editors, 7, Text("Bob"), SCX_TYPE_TEXT, Text("B"), SCX_TYPE_TEXT), 1);
  SCXREF bob = SCXSelect1(editors, kEditor, Text("Bob"), SCX_TYPE_TEXT);
  ASSERT_NE(bob, nullptr);
  EXPECT_EQ(SCXSetProperty(bob, 130, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(bob, 520, 4, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(bob, 130), 0);
  EXPECT_EQ(Short(bob, 520), 4);
  EXPECT_EQ(document_->LockCount(), 0);
  EXPECT_EQ(document_->GetCurrentEditor()->showValue, 3);
  EXPECT_EQ(document_->GetCurrentEditor()->value520, 0);
  // Names and initials are read only.
  EXPECT_EQ(SCXSetProperty(bob, 29, Text("Rob"), SCX_TYPE_TEXT), 0);
  SCXRelease(bob);
  SCXRelease(editors);
}

TEST_F(DocumentDataObjectsTest, OptionsFlagsTextsAndValues) {
  SCXREF options = SCXSelect(root_, kOptions);
  ASSERT_NE(options, nullptr);
  // Refers to the document's own options, so sets made through the API can be checked without
  // reading them back through the same path.
  CDocOptions& stored = *document_->GetDocOptions();
  struct FlagCase {
    intptr_t property;
    uint16_t flag;
  };
  // Each property switches one bit of the stored flags. Bit 0x8 is absent because property 329 is
  // kept in the division options and has its own test.
  for (FlagCase c : {FlagCase{132, 0x1}, {133, 0x2}, {226, 0x4}, {147, 0x10}, {556, 0x20}, {549, 0x40}}) {
    EXPECT_EQ(SCXSetProperty(options, c.property, 1, SCX_TYPE_SHORT), 1) << c.property;
    EXPECT_TRUE(stored.HasFlag(c.flag)) << c.property;
    EXPECT_EQ(Short(options, c.property), 1) << c.property;
    EXPECT_EQ(SCXSetProperty(options, c.property, 0, SCX_TYPE_SHORT), 1) << c.property;
    EXPECT_FALSE(stored.HasFlag(c.flag)) << c.property;
  }
  // The first two texts answer only once set; the last two always.
  EXPECT_EQ(String(options, 236), "<none>");
  EXPECT_EQ(String(options, 401), "<none>");
  EXPECT_EQ(String(options, 39), "");
  EXPECT_EQ(SCXSetProperty(options, 236, Text("first"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXSetProperty(options, 238, Text("fourth"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(options, 236), "first");
  // Text slots count from 0, so property 238 writes slot 3.
  EXPECT_STREQ(stored.GetText(3), "fourth");

  // Values 94 and 103 are shown one above what is stored, for 1 to 3.
  struct ValueCase {
    uint16_t stored;
    int16_t shown;
  };
  // Stored 0, 1 and 2 read as 1, 2 and 3, while larger values read unchanged. A reading of 3 can
  // therefore mean a stored 2 or a stored 3.
  for (ValueCase c : {ValueCase{0, 1}, {1, 2}, {2, 3}, {3, 3}, {7, 7}}) {
    stored.SetValue(0, c.stored);
    EXPECT_EQ(Short(options, 94), c.shown) << c.stored;
  }
  // Writing shifts the other way: 3 is stored as 2 and 1 as 0, but 9 lies outside 1 to 3 and is
  // stored as it is. Property 517 has no shift, so 3 stays 3.
  EXPECT_EQ(SCXSetProperty(options, 94, 3, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(0), 2);
  EXPECT_EQ(SCXSetProperty(options, 103, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(1), 0);
  EXPECT_EQ(SCXSetProperty(options, 103, 9, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(1), 9);
  EXPECT_EQ(SCXSetProperty(options, 517, 3, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(2), 3);
  EXPECT_EQ(Short(options, 517), 3);

  // Locked, or with the user-interface record frozen, option sets change nothing.
  Lock(true);
  // If this set went through it would store 0, so the 2 left from before shows that it was dropped
  // despite the answer 1.
  EXPECT_EQ(SCXSetProperty(options, 94, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(0), 2);
  Lock(false);
  ASSERT_NE(document_->GetUIDocData(), nullptr);
  // The lock is already off here, so the frozen flag alone must stop the sets of both the value
  // and the text.
  document_->GetUIDocData()->SetFlag(CUIDocData::kFlagFrozen, true);
  EXPECT_EQ(SCXSetProperty(options, 94, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(options, 236, Text("changed"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(stored.GetValue(0), 2);
  EXPECT_EQ(String(options, 236), "first");
  document_->GetUIDocData()->SetFlag(CUIDocData::kFlagFrozen, false);
  SCXRelease(options);
}

// Property 329 is followed to two places: bit 0x8 of the division options, and the flags that the
// document data writes out. Both must follow it on and off.
TEST_F(DocumentDataObjectsTest, FieldOptionGoesToTheDivisionOptionsOfTheTree) {
  SCXREF options = SCXSelect(root_, kOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(Short(options, 329), 0);
  EXPECT_EQ(SCXSetProperty(options, 329, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(options, 329), 1);
  ASSERT_NE(document_->GetDivOpts(), nullptr);
  EXPECT_EQ(document_->GetDivOpts()->GetValue() & 0x8, 0x8);
  // The document data record stores the option as its options flag 0x8.
  auto storedFlags = [&] {
    testing::ByteStream stream;
    // EXPECT is used because the lambda returns a value, and gtest's ASSERT macros work only in
    // functions returning void.
    EXPECT_EQ(document_->GetDocumentData()->Write(stream, WriteForm::kRecord), kStreamOk);
    // Joins the record's first two bytes, low byte first: 0x08 followed by 0x00 gives 0x0008.
    return stream.records.empty() ? -1 : stream.records[0].body[0] | stream.records[0].body[1] << 8;
  };
  EXPECT_EQ(storedFlags() & 0x8, 0x8);
  EXPECT_EQ(SCXSetProperty(options, 329, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(document_->GetDivOpts()->GetValue() & 0x8, 0);
  EXPECT_EQ(storedFlags() & 0x8, 0);
  SCXRelease(options);
}

// Property 549 must reach blocks at three depths: the document, its division and a division inside
// that.
TEST_F(DocumentDataObjectsTest, HidingPromptsReachesEveryClickHereBlockOfTheTree) {
  CDocument* first = document_->FirstChild();
  ASSERT_NE(first, nullptr);
  CDocument* inner = first->CreateDivision("Inner", nullptr);
  ASSERT_NE(inner, nullptr);
  // Without a block the document answers that it found none.
  EXPECT_FALSE(document_->SetPromptsHidden(true));
  std::vector<CObjRef> blocks;
  for (CDocument* division : {document_, first, inner}) {
    blocks.push_back(division->GetFoundry()->NewClickHereMarker(CObjRef(), 4));
    // Checked here because the lambda below uses the result of Of without testing it.
    ASSERT_NE(CCHBlkMarker::Of(blocks.back().Handle()), nullptr);
  }
  // A plain marker of another list is no block.
  CObjRef plain = first->GetFoundry()->NewMarker(CObjRef(), 1);
  auto hidden = [&] {
    std::vector<bool> out;
    // Bit 0x10 alone decides whether a block counts as hidden. The other bits are left out: a
    // hidden block reads 0x1C, which is 0x10 over the options 0xC.
    for (const CObjRef& block : blocks) out.push_back(CCHBlkMarker::Of(block.Handle())->BlockFlags() & 0x10);
    return out;
  };
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false}));
  SCXREF options = SCXSelect(root_, kOptions);
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(SCXSetProperty(options, 549, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(options, 549), 1);
  EXPECT_EQ(hidden(), (std::vector<bool>{true, true, true}));
  // The block options are kept.
  EXPECT_EQ(CCHBlkMarker::Of(blocks[0].Handle())->BlockFlags(), 0x1C);
  EXPECT_EQ(SCXSetProperty(options, 549, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, false}));
  // A division answers for itself and what lies below it.
  EXPECT_TRUE(inner->SetPromptsHidden(true));
  // Called on the inner division, the change stays there; the blocks of the two levels above keep
  // showing their prompts.
  EXPECT_EQ(hidden(), (std::vector<bool>{false, false, true}));
  SCXRelease(options);
}

TEST_F(DocumentDataObjectsTest, DocumentObjectAnswersFromTheEditorsCursorsAndMarks) {
  EXPECT_EQ(String(root_, 483), document_->GetCurrentEditor()->GetName());
  // One flow division: one list entry, starting at 1.
  EXPECT_EQ(Short(root_, 7), 1);
  EXPECT_EQ(Short(root_, 231), 1);
  EXPECT_EQ(Short(root_, 545), 0);
  // The counter is a 32-bit value, so it is read with SCX_TYPE_LONG instead of the Short helper.
  // Its start is read rather than assumed, and one recorded change must raise it by exactly 1.
  int32_t counter = -1;
  ASSERT_EQ(SCXGetProperty(root_, 636, &counter, SCX_TYPE_LONG), 1);
  document_->RecordChange(1);
  int32_t after = -1;
  ASSERT_EQ(SCXGetProperty(root_, 636, &after, SCX_TYPE_LONG), 1);
  EXPECT_EQ(after, counter + 1);
  // Revision marking reaches the list cursors; clearing the view keeps it
  // while the document marks revisions.
  EXPECT_EQ(Short(root_, 196), 0);
  EXPECT_EQ(SCXSetProperty(root_, 291, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(root_, 196), 1);
  // Accepted with 1 but without effect: while 291 is on, 196 still reads 1. Once 291 is off, the
  // same set brings it to 0.
  EXPECT_EQ(SCXSetProperty(root_, 196, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(root_, 196), 1);
  EXPECT_EQ(SCXSetProperty(root_, 291, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXSetProperty(root_, 196, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(root_, 196), 0);
  // Setting 54 to 0 clears the changed flags down the tree.
  CDocument* division = document_->FirstChild();
  ASSERT_NE(division, nullptr);
  // The change is recorded on the division, so its cleared flag afterwards proves that the set on
  // the document went down the tree.
  division->RecordChange(1);
  EXPECT_TRUE(division->IsChanged());
  EXPECT_EQ(SCXSetProperty(root_, 54, 0, SCX_TYPE_SHORT), 1);
  EXPECT_FALSE(division->IsChanged());
  EXPECT_FALSE(document_->IsChanged());
}

// Walks the whole chain a host uses, from document to information to field list to field, and
// releases the references in reverse order.
TEST_F(DocumentDataObjectsTest, FieldsAreReachedThroughTheDocumentInformation) {
  SCXREF info = SCXSelect(root_, 210);
  ASSERT_NE(info, nullptr);
  SCXREF fields = SCXSelect(info, 643);
  ASSERT_NE(fields, nullptr);
  // On this object primitive 7 takes a name, a value and a kind, unlike the editor list's name and
  // initials.
  EXPECT_EQ(SCXPrimitive3(fields, 7, Text("Client"), SCX_TYPE_TEXT, Text("ACME"), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT), 1);
  SCXREF field = SCXSelect1(fields, kField, Text("Client"), SCX_TYPE_TEXT);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(String(field, 106), "ACME");
  EXPECT_STREQ(document_->GetDocInfo()->GetFieldList()->First()->GetName(), "Client");
  SCXRelease(field);
  SCXRelease(fields);
  SCXRelease(info);
}

// The field-list object is reached through the document information's
// object; here it is pushed over the document as that object would.
class FieldObjectsTest : public DocumentDataObjectsTest {
 protected:
  // The base set-up has to run first, since it makes the session and the stack. Once the field
  // list's object is pushed on that stack, calls through root_ are answered by the field list.
  void SetUp() override {
    DocumentDataObjectsTest::SetUp();
    CEngineCommandStack* stack = CCommandEngine::Instance()->StackSet().CurrentStack();
    ASSERT_TRUE(stack->Push(*new CDocInfoFieldManagerContext(stack->Key()), StackHooks::kRun));
    list_ = document_->GetDocInfo()->GetFieldList();
    ASSERT_NE(list_, nullptr);
  }
  // Borrowed from the document's information; it lets tests see the stored fields behind the API.
  CDocInfoFieldList* list_ = nullptr;
};

TEST_F(FieldObjectsTest, FieldsAreAddedListedCountedAndRemoved) {
  EXPECT_EQ(Short(root_, 151), 0);
  EXPECT_EQ(SCXPrimitive3(root_, 7, Text("Client"), SCX_TYPE_TEXT, Text("ACME"), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive3(root_, 7, Text("Client"), SCX_TYPE_TEXT, Text("Other"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive3(root_, 7, Text("Stage"), SCX_TYPE_TEXT, Text("draft"), SCX_TYPE_TEXT, 5, SCX_TYPE_SHORT), 1);
  // Unlike editors, fields may share a name: both "Client" entries count, and the list shows them
  // in the order they were added.
  EXPECT_EQ(Short(root_, 151), 3);
  EXPECT_EQ(Names(root_, kField), (std::vector<std::string>{"Client", "Client", "Stage"}));
  EXPECT_EQ(Names(root_, kEditor), (std::vector<std::string>{"<failed>"}));
  // Removing takes the first of the name; a missing name answers 0.
  EXPECT_EQ(SCXPrimitive1(root_, 8, Text("Client"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXPrimitive1(root_, 8, Text("Nothing"), SCX_TYPE_TEXT), 0);
  // Three fields less one. The first is now the one valued "Other", so the entry removed was the
  // earlier "ACME". The ASSERT keeps First() from being used on an empty list.
  ASSERT_EQ(list_->Count(), 2);
  EXPECT_STREQ(list_->First()->GetValue(), "Other");
}

TEST_F(FieldObjectsTest, OneFieldIsReadAndChanged) {
  ASSERT_NE(list_->AddField("Client", "ACME", 1), nullptr);
  EXPECT_EQ(SCXSelect1(root_, kField, Text("Supplier"), SCX_TYPE_TEXT), nullptr);
  SCXREF field = SCXSelect1(root_, kField, Text("Client"), SCX_TYPE_TEXT);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(String(field, 29), "Client");
  EXPECT_EQ(String(field, 106), "ACME");
  EXPECT_EQ(Short(field, 512), 1);
  EXPECT_EQ(SCXSetProperty(field, 106, Text("Initech"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXSetProperty(field, 512, 0, SCX_TYPE_SHORT), 1);
  // A field's name can be set, unlike an editor's. The rename comes last, and the checks go
  // through the list because they no longer depend on the old name.
  EXPECT_EQ(SCXSetProperty(field, 29, Text("Customer"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(list_->First()->GetName(), "Customer");
  EXPECT_STREQ(list_->First()->GetValue(), "Initech");
  EXPECT_EQ(list_->First()->GetKind(), 0);
  SCXRelease(field);
}

TEST_F(FieldObjectsTest, LockedAddAndRemoveDoNothingWhileListAndCountRun) {
  ASSERT_NE(list_->AddField("Client", "ACME", 1), nullptr);
  // The lock property is still reached through root_, although the field list's object now lies on
  // top of the document.
  Lock(true);
  EXPECT_EQ(SCXPrimitive3(root_, 7, Text("Stage"), SCX_TYPE_TEXT, Text("draft"), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(SCXPrimitive1(root_, 8, Text("Client"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(list_->Count(), 1);
  // The count alone would not settle it: had both the add and the remove run, it would also be 1,
  // with "Stage" left. The name shows that neither did.
  EXPECT_EQ(Names(root_, kField), (std::vector<std::string>{"Client"}));
  EXPECT_EQ(Short(root_, 151), 1);
  Lock(false);
}

}  // namespace
}  // namespace scx
