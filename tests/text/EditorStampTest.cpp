// Which editor a record names: what is typed into a document carries its
// current editor, unless the switch that keeps editor stamps is on; text of
// no document carries none.
#include <gtest/gtest.h>

#include "ScxApi.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeSet.h"
#include "routing/EngineRequests.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Edits text and reads back the editor number that its record carries. The fixture names the user
// Ann before it makes a document with one story, so the current editor can be looked up by that
// name. The switch that keeps stamps is static on CTextPosition and outlives a test, so the
// destructor turns it off first. The test outside the fixture starts no engine and edits a bare
// paragraph.
class EditorStampTest : public ::testing::Test {
 protected:
  EditorStampTest() {
    EXPECT_EQ(SCXInitialize(), 1);
    GetApplication()->Defaults().UserName().Set("Ann");
    documentRef_ = CDocument::Create();
    EXPECT_TRUE(Document().Init());
    story_ = Document().GetFoundry()->NewStory(nullptr);
  }
  ~EditorStampTest() override {
    CTextPosition::SetKeepEditorStamps(false);
    story_ = CObjRef();
    Document().ReleaseOwnData();
    documentRef_ = CObjRef();
    SCXTerminate();
  }
  CDocument& Document() { return *CDocument::FromRef(documentRef_); }
  CTextPosition Start() {
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(story_.Handle()), nullptr);
    return at;
  }

  CObjRef documentRef_;
  CObjRef story_;
};

TEST_F(EditorStampTest, TypedTextNamesTheCurrentEditor) {
  CTextPosition at = Start();
  ASSERT_EQ(at.InsertText(CCharAttributeSet(), "abc", 3), 1);
  CEditor* current = Document().GetCurrentEditor();
  ASSERT_NE(current, nullptr);
  // 0 is what an unstamped record gives, so with a current number of 0 the comparison below would
  // prove nothing.
  ASSERT_NE(current->GetId(), 0);
  at = Start();
  EXPECT_EQ(at.EditorId(), current->GetId());
  // The editor now has marks in the document, and is listed.
  EXPECT_TRUE(Document().HasEditorText("Ann"));
  EXPECT_NE(Document().FindEditorByName("Ann"), nullptr);
  // An editor with marks in the document stays: the call gives 0, where the edits here give 1 on
  // success.
  EXPECT_EQ(Document().RemoveEditor("Ann"), 0);
}

TEST_F(EditorStampTest, KeptStampsLeaveRecordsAsTheyWere) {
  CTextPosition::SetKeepEditorStamps(true);
  CTextPosition at = Start();
  ASSERT_EQ(at.InsertTab(CCharAttributeSet()), 1);
  at = Start();
  EXPECT_EQ(at.EditorId(), 0);
  // A planted 7 tells a kept stamp from a rewritten one: the font change with the switch on leaves
  // it, and the next one with the switch off puts the current editor's number in its place.
  at.SetEditorId(7);
  ASSERT_EQ(at.SetFontId(4), 1);
  EXPECT_EQ(at.EditorId(), 7);
  CTextPosition::SetKeepEditorStamps(false);
  ASSERT_EQ(at.SetFontId(5), 1);
  EXPECT_EQ(at.EditorId(), Document().GetCurrentEditor()->GetId());
}

TEST(EditorStampOutsideTest, TextOfNoDocumentNamesNoEditor) {
  InitAtomTable();
  CObjRef paragraph = CParagraph::Create();
  CTextPosition at;
  ASSERT_EQ(at.InitEmptyParagraph(paragraph.Handle()), 1);
  ASSERT_EQ(at.InsertText(CCharAttributeSet(), "abc", 3), 1);
  at.SetParagraph(paragraph.Handle());
  EXPECT_EQ(at.EditorId(), 0);
}

}  // namespace
}  // namespace scx
