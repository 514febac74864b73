// A new document: its flags, the records it makes in its own foundry, the
// endnote placement its division info's kind gives, and its release.
#include "document/divisions/Document.h"

#include <gtest/gtest.h>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "document/history/VersionManager.h"

namespace scx {
namespace {

class DocumentTest : public ::testing::Test {
 protected:
  DocumentTest() {
    InitAtomTable();
    BindObjectLayerCreators();
  }
};

TEST_F(DocumentTest, NewDocumentIsInitialisedWithItsRecords) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(document->GetFlags(), CDocument::kNewDocumentFlags);
  ASSERT_TRUE(document->Init());
  EXPECT_TRUE(document->HasFlag(CDocument::kFlagInitialised));
  EXPECT_FALSE(document->IsChanged());
  ASSERT_NE(document->GetFoundry(), nullptr);
  EXPECT_EQ(ref.Handle()->Owner(), document->GetFoundry());
  ASSERT_NE(document->GetStamp(), nullptr);
  EXPECT_EQ(document->GetStamp()->GetValue(), CDocStamp::kDefaultValue);
  CDivisionInfo* info = document->GetDivisionInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->OwnerDocument(), ref.Handle());
  // The first division took the group flag.
  EXPECT_EQ(info->GetFlags(), CDivisionInfo::kNewFlags & ~CDivisionInfo::kFlagGroup);
  EXPECT_FALSE(document->DivOptsRef().IsEmpty());
  EXPECT_EQ(document->DivOptsRef().Handle()->Owner(), document->GetFoundry());

  // The lock: never below 0; the engine sees it only once initialised.
  document->LowerLock();
  EXPECT_EQ(document->LockCount(), 0);
  document->RaiseLock();
  EXPECT_TRUE(document->IsLockedForEngine());
  document->ReleaseOwnData();
  EXPECT_EQ(document->GetFoundry(), nullptr);
  EXPECT_EQ(document->GetStamp(), nullptr);
}

TEST_F(DocumentTest, EndnotePlacementFollowsTheKind) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  // Before Init there is no division info, and no kind text was interned.
  EXPECT_EQ(document->GetEndnotePlacement(), 0);
  ASSERT_TRUE(document->Init());
  EXPECT_EQ(document->GetEndnotePlacement(), 0);
  struct Case {
    const char* kind;
    uint16_t placement;
  };
  for (Case c : {Case{"DivisionEndnote", 194}, Case{"DivisionGroupEndnote", 195}, Case{"DocumentEndnote", 196},
                 Case{"Other", 0}, Case{"", 0}}) {
    document->GetDivisionInfo()->SetKindName(c.kind);
    EXPECT_EQ(document->GetEndnotePlacement(), c.placement) << c.kind;
  }
}

TEST_F(DocumentTest, ClearingTheGroupFlagDropsThePageLayoutForGood) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  CDivisionInfo* info = document->GetDivisionInfo();
  CObjRef layout = CDivOpts::Create();  // any stored object stands in for a page layout
  info->SetPageLayout(layout.Handle());
  EXPECT_EQ(info->PageLayout().Get(), layout.Handle());
  info->SetGroupFlag(true);  // unchanged: keeps it
  EXPECT_EQ(info->PageLayout().Get(), layout.Handle());
  info->SetGroupFlag(false);
  EXPECT_FALSE(info->HasFlag(CDivisionInfo::kFlagGroup));
  EXPECT_TRUE(info->PageLayout().IsEmpty());
  info->SetGroupFlag(true);
  EXPECT_TRUE(info->HasFlag(CDivisionInfo::kFlagGroup));
  EXPECT_TRUE(info->PageLayout().IsEmpty());
}

TEST_F(DocumentTest, EditStepsGoToTheHistoryUnlessLocked) {
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  // Without a foundry nothing is forwarded and the questions answer 0.
  document->BeginEditStep(10100);
  EXPECT_EQ(document->GetUndoCount(), 0u);
  EXPECT_FALSE(document->IsEditRecordingOn());
  ASSERT_TRUE(document->Init());
  SetUndoLevelLimit(3);
  document->ResumeEditRecording();
  EXPECT_TRUE(document->IsEditRecordingOn());
  document->BeginEditStep(10100);
  document->EndEditStep();
  EXPECT_EQ(document->GetUndoCount(), 1u);
  document->RaiseLock();
  document->BeginEditStep(10100);
  document->EndEditStep();
  EXPECT_EQ(document->GetUndoCount(), 1u);
  document->LowerLock();
  EXPECT_EQ(document->UndoRedo(1), 1);
  EXPECT_EQ(document->GetRedoCount(), 1u);
  document->SuspendEditRecording();
  EXPECT_FALSE(document->IsEditRecordingOn());
  SetUndoLevelLimit(0);
  document->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
