// Fields and click-here blocks across a save and an open: each comes back
// on its elements with its code, kind, prompt and number, and a field that
// marks its document marks the document it is read into. With
// SCX_MARKER_SEEDS set the saved files are written there as seeds of the
// document fuzz target.
#include <gtest/gtest.h>

#include <string>

#include "core/object/ObjectHandle.h"
#include "core/strings/CodePageRegistry.h"
#include "format/appliers/CharAttributeSet.h"
#include "support/NativeFileTest.h"
#include "support/SeedFiles.h"
#include "support/StoryText.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/FieldMarker.h"
#include "text/markers/MarkerList.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TextRange.h"

namespace scx {
namespace {

constexpr char kPath[] = "/docs/fields.scx";

class FieldFileTest : public testing::TNativeFileTest<> {
 protected:
  FieldFileTest() : TNativeFileTest(kPath) { CStoryMarker::InstallNotifyCallbacks(); }

  // "axyzb" with a field "DATE" of kind 7 over "xyz" (flags 0x2 and 0x100)
  // and a block "ClickHere1" after "b", prompting "Name?".
  void SaveFieldsDocument() {
    CObjRef ref = CDocument::Create();
    CDocument* document = CDocument::FromRef(ref);
    ASSERT_TRUE(document->Init());
    CFoundry* foundry = document->GetFoundry();
    CObjRef story = testing::NewTextStory(*foundry, "axyzb");
    CStory& text = *CStory::FromHandle(story.Handle());
    CObjRef field = foundry->NewFieldMarker(story, 3);
    CFieldMarker& f = *CFieldMarker::Of(field.Handle());
    f.SetCode("  DATE", 7);
    SetRange(text, f, 1, 4);
    CTextPosition end(f.EndPosition());
    f.SetEnd(end, true);
    f.SetFieldFlags(static_cast<uint16_t>(f.FieldFlags() | CFieldMarker::kMarksDocument | CFieldMarker::kNotesChange));
    CObjRef block = foundry->NewClickHereMarker(story, 4);
    CCHBlkMarker& b = *CCHBlkMarker::Of(block.Handle());
    CTextPosition after;
    after.SetToStoryStart(text, nullptr);
    after.SetToStoryEnd(nullptr);
    CTextRange here;
    here.InitCollapsed(after);
    b.SetRange(CCharAttributeSet(), here, true);
    CStory* prompt = CStory::FromHandle(b.GetPrompt());
    ASSERT_NE(prompt, nullptr);
    prompt->GetCursor(nullptr, true)->InsertConvertedText(CCharAttributeSet(), *GetSystemCodePageObject(), "Name?", 5);
    b.ShowPromptIfEmpty();
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    WriteSeed("fields_15");
    ASSERT_EQ(Save(ref, CNativeDocHandler::kOldFormatName), FileStatus::kDone);
    WriteSeed("fields_old");
    ASSERT_EQ(Save(ref), FileStatus::kDone);
    field.Release();
    block.Release();
    story.Release();
    document->ReleaseOwnData();
  }
  static void SetRange(CStory& text, CStoryMarker& marker, uint16_t from, uint16_t to) {
    CTextRange range;
    range.start.SetToStoryStart(text, nullptr);
    range.start.MoveByChars(nullptr, from, 0);
    range.end.SetToStoryStart(text, nullptr);
    range.end.MoveByChars(nullptr, to, 0);
    marker.SetRange(CCharAttributeSet(), range, true);
  }
  void WriteSeed(const std::string& name) {
    EXPECT_TRUE(testing::WriteSeedFile("SCX_MARKER_SEEDS", name, Get(kPath)));
  }
};

TEST_F(FieldFileTest, FieldsAndBlocksComeBackOnTheirElements) {
  SaveFieldsDocument();
  CObjRef readRef = Open();
  CDocument* read = CDocument::FromRef(readRef);
  ASSERT_NE(read, nullptr);
  CFoundry* foundry = read->GetFoundry();
  CFieldMarker* field = CFieldMarker::Of(foundry->GetFirstMarker(3).Handle());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->CodeText(), "DATE");
  EXPECT_EQ(field->KindName(), "DATE");
  EXPECT_EQ(field->KindCode(), 7);
  EXPECT_TRUE(field->IsEditable());
  EXPECT_EQ(field->RangePlainText(), "xyz");
  EXPECT_EQ(StoryPlainText(field->CodeStory()), "DATE");
  EXPECT_EQ(StoryPlainText(field->ResultStory()), "xyz");
  // The field's flags marked the document it was read into.
  EXPECT_TRUE(read->HasFlag(CFieldMarker::kDocumentHasMarkingField));
  EXPECT_TRUE(read->HasFlag(CFieldMarker::kDocumentHasNotingField));
  CCHBlkMarker* block = CCHBlkMarker::Of(foundry->GetFirstMarker(4).Handle());
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->GetName(), "ClickHere1");
  EXPECT_EQ(block->Number(), 1u);
  EXPECT_TRUE(block->IsEditable());
  EXPECT_EQ(block->RangePlainText(), "Name?");
  EXPECT_EQ(block->BlockFlags(), CCHBlkMarker::kNewBlockFlags | CCHBlkMarker::kShowsPrompt);
  EXPECT_EQ(StoryPlainText(block->Prompt()), "Name?");
  read->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
