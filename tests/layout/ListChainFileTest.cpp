// The main list cursor's chain of paragraph hints as a host's save keeps
// it: made by a division's iterator, written with the division's document,
// and walked again by the iterator of the reopened document.
#include <gtest/gtest.h>

#include "ScxApi.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStackSet.h"
#include "support/HostDocumentTest.h"
#include "text/ParaHint.h"

namespace scx {
namespace {

class ListChainFileTest : public testing::HostDocumentTest {
 protected:
  CDocument* Top() {
    auto* stack = CCommandEngine::Instance()->StackSet().CurrentStack();
    CDocument* document = stack ? CDocument::FromRef(stack->Key()) : nullptr;
    return document ? document->GetRootDocument() : nullptr;
  }
  static CObjectHandle* FirstOfChain(CObjectHandle* holder) {
    auto* list = holder ? dynamic_cast<CListHolder*>(holder->GetObject()) : nullptr;
    return list ? list->List().FirstHandle() : nullptr;
  }
};

TEST_F(ListChainFileTest, TheMainCursorsFirstHintIsSavedWithTheDocumentAndWalkedAgain) {
  StartEngine();
  CDocument* top = Top();
  ASSERT_NE(top, nullptr);
  CDocument* division = top->FirstChild();
  ASSERT_NE(division, nullptr);
  CListCursor* main = top->GetMainListCursor();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Kind(), CListCursor::kMainKind);
  EXPECT_EQ(main->Step(), CListCursor::kMainStep);
  ASSERT_TRUE(division->GetDivisionInfo()->IsFlowDivision());
  CListIterator* iterator = division->GetDivisionCursorEntry();
  ASSERT_NE(iterator, nullptr);
  uint16_t count = 9;
  ASSERT_NE(iterator->Seek(0, count, false), nullptr);
  // A cursor without the main bit makes a hint that reaches no file.
  CListCursor* other = top->GetListCursor(2, 10);
  ASSERT_NE(other, nullptr);
  CListIterator* unsaved = division->GetDivisionInfo()->FindCursorEntry(other);
  ASSERT_NE(unsaved, nullptr);
  ASSERT_NE(unsaved->Seek(0, count, false), nullptr);

  SaveCloseAndOpen("list-chain");
  top = Top();
  ASSERT_NE(top, nullptr);
  division = top->FirstChild();
  ASSERT_NE(division, nullptr);
  CObjectHandle* first = FirstOfChain(division->ListHolder().Get());
  CParaHint* hint = CParaHint::Of(first);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->RecordedCount(), 0);
  EXPECT_EQ(hint->Key(), CListIterator::kHintWord);
  // The one hint: the transient one was never written.
  EXPECT_EQ(hint->NextHandle(), nullptr);
  iterator = division->GetDivisionCursorEntry();
  ASSERT_NE(iterator, nullptr);
  EXPECT_EQ(iterator->FirstHint(), first);
  EXPECT_EQ(iterator->Seek(0, count, false), first);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(iterator->CountEntries(), 0);
  EXPECT_FALSE(iterator->CheckLastHint(false));
}

}  // namespace
}  // namespace scx
