// List cursors and a division's iterators over chains of paragraph hints:
// seeking, stepping, the valid end, the stored last, dropping a layout's
// hints, the page limit and the cursor's keys and state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/foundry/ContentRegistry.h"
#include "layout/Content.h"
#include "layout/LayoutHintBase.h"
#include "layout/StyledLayout.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"
#include "text/ParaHint.h"

namespace scx {
namespace {

// A layout under a division's root whose use-when condition is "page equals".
class PageEqualLayout : public CStyledLayout {
 public:
  // CreateLayout takes no arguments, so the page is set afterwards through the handle's object,
  // before the caller gets the reference.
  static CObjRef Create(uint16_t page) {
    CObjRef made = CreateLayout<PageEqualLayout>();
    dynamic_cast<PageEqualLayout*>(CBaseLayout::Of(made.Handle()))->page_ = page;
    return made;
  }
  uint16_t GetClassId() const override { return 1; }
  // This answer together with GetUseWhenValue is what the page limit test relies on: the condition
  // is an equality and its value is the page.
  uint16_t IsUseWhenEqual() const override { return 1; }
  uint16_t GetUseWhenValue() const override { return page_; }

 private:
  uint16_t page_ = 0;
};

// A content that counts the watchers it is told went.
class ListeningContent : public CContent {
 public:
  uint16_t GetClassId() const override { return 1; }
  // Only the address is kept. The watcher is on its way out, so entries may be compared with a
  // remembered pointer but must not be followed.
  void ForgetWatcher(const CWatcher& watcher) override { told.push_back(&watcher); }
  std::vector<const CWatcher*> told;
};

class ListIteratorTest : public ::testing::Test {
 protected:
  ListIteratorTest() {
    // Creators are bound before a document is made. Init gives the document its first child, the
    // division, and the iterator taken from it belongs to the main list cursor, so the order of
    // these lines matters.
    BindObjectLayerCreators();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
    division_ = doc_->FirstChild();
    info_ = division_->GetDivisionInfo();
    iterator_ = division_->GetDivisionCursorEntry();
  }
  // The document lets go of its data while top_ still holds it. Members are destroyed only after
  // this body has run.
  ~ListIteratorTest() override { doc_->ReleaseOwnData(); }

  CFoundry& Foundry() { return *division_->GetFoundry(); }
  // Answers null for a null handle and for an object that is no hint.
  CHintBase* Hint(CObjectHandle* handle) { return handle ? dynamic_cast<CHintBase*>(handle->GetObject()) : nullptr; }
  uint16_t IndexOf(CObjectHandle* handle) { return Hint(handle) ? Hint(handle)->RecordedCount() : 0xFFFF; }

  // A layout hint with the flags naming the layout, as a child of the hint.
  void AddChild(CHintBase& hint, uint8_t flags, CObjectHandle* layout = nullptr) {
    CObjRef child = CLayoutHint::Create(&Foundry());
    CLayoutHintBase* made = CLayoutHintBase::Of(child.Handle());
    // Flags of 0 leave the child unfinished, which makes its parent hint invalid. A null layout
    // names none, so dropping a layout does not touch such a child.
    made->SetHintFlags(flags);
    made->SetLayout(layout);
    hint.AddChildHint(*made);
  }
  // The chain from index 0, one hint a letter: '.' without children, 'v' a
  // finished child (valid), 'i' an unfinished child (invalid), 's' a stale
  // child.
  void Build(const std::string& kinds) {
    // Starting from an empty chain keeps the position in hints_ equal to the index recorded in the
    // hint. The old handles are forgotten with the chain they belonged to.
    iterator_->Reset();
    hints_.clear();
    CListCursor* cursor = iterator_->Cursor();
    for (size_t i = 0; i < kinds.size(); ++i) {
      // The iterator's key ties the hint to this iterator, and i becomes its recorded index.
      CObjRef made = cursor->CreateHint(info_->PageLayout().Get(), iterator_->Key(), static_cast<uint16_t>(i), 1);
      made.Handle()->SetOwner(&Foundry());
      CHintBase& hint = *Hint(made.Handle());
      if (kinds[i] == 'v') AddChild(hint, CLayoutHintBase::kFinished);
      if (kinds[i] == 'i') AddChild(hint, 0);
      // A stale child is finished as well, so staleness is the one thing that sets 's' apart from
      // 'v'.
      if (kinds[i] == 's') AddChild(hint, CLayoutHintBase::kFinished | CLayoutHintBase::kStale);
      iterator_->Append(hint);
      hints_.push_back(made.Handle());
    }
  }

  // Members are initialized in the order they are declared, so the atom table is ready before the
  // defaults and the document reference are built. Moving this member down would lose that.
  bool atoms_ = (InitAtomTable(), true);
  CAppDefaults defaults_;
  CObjRef top_;
  CDocument* doc_ = nullptr;
  CDocument* division_ = nullptr;
  CDivisionInfo* info_ = nullptr;
  CListIterator* iterator_ = nullptr;
  // Plain handles that keep nothing alive. They are good only as long as the chain from the last
  // Build stands.
  std::vector<CObjectHandle*> hints_;
};

TEST_F(ListIteratorTest, SeekOnAnEmptyChainMakesTheFirstHintOnlyWhereTheFlagsAllowHints) {
  ASSERT_NE(iterator_, nullptr);
  ASSERT_EQ(iterator_->FirstHint(), nullptr);
  // With the group flag off, Seek may not make a hint. It answers null, sets the count from 7 to 0
  // and leaves the chain empty.
  info_->SetFlags(CDivisionInfo::kFlagGroup, false);
  uint16_t count = 7;
  EXPECT_EQ(iterator_->Seek(0, count, false), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(iterator_->FirstHint(), nullptr);

  info_->SetFlags(CDivisionInfo::kFlagGroup, true);
  // The same call now makes the first hint at index 0 and makes it both the first and the current
  // one. The checks below show how it is tied up: key, subject, iterator and owner.
  CObjectHandle* made = iterator_->Seek(0, count, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(iterator_->FirstHint(), made);
  EXPECT_EQ(iterator_->Current(), made);
  CHintBase* hint = Hint(made);
  ASSERT_NE(CParaHint::Of(made), nullptr);
  EXPECT_EQ(GetParagraphHintWord(made), CListIterator::kHintWord);
  EXPECT_EQ(GetParagraphHintWord(nullptr), 0);
  // A handle that is no paragraph hint answers 0, as a null one does.
  EXPECT_EQ(GetParagraphHintWord(info_->PageLayout().Get()), 0);
  EXPECT_EQ(hint->RecordedCount(), 0);
  EXPECT_EQ(hint->Key(), CListIterator::kHintWord);
  EXPECT_EQ(hint->Subject(), info_->PageLayout().Get());
  EXPECT_EQ(hint->Iterator(), iterator_);
  EXPECT_EQ(made->Owner(), &Foundry());
  // The main cursor's chain is the division document's own.
  EXPECT_EQ(iterator_->ChainHolder(), division_->ListHolder().Get());
}

TEST_F(ListIteratorTest, SeeksAndStepsOverChains) {
  enum Op { kSeek, kSeekStopping, kStep, kSeekValid };
  struct Case {
    const char* chain;
    Op op;
    uint16_t target;
    // The index of the hint answered (-1: none) and the count.
    int reached;
    // For a seek this is the index reached. For a step and for a valid seek it is the number of
    // hints visited, the first included: stepping 3 in "...." visits indices 0, 1 and 2, so it
    // ends on 2 with a count of 3.
    uint16_t count;
  };
  // In the stopping seeks the stale hint need not be the target: in ".s.." the target is 3, but
  // the walk meets the stale index 1 and ends on 0. In "..vv" a valid hint on the way does not end
  // the walk, which goes on from index 2 to 3.
  const Case cases[] = {
      // Past the last hint: stops on it, the count the steps taken.
      {"....", kSeek, 9, 3, 3},
      {"....", kSeek, 2, 2, 2},
      {"....", kStep, 3, 2, 3},
      {"....", kStep, 0, 0, 1},
      // A stale hint is stepped back from.
      {"..s.", kSeekStopping, 2, 1, 1},
      {".s..", kSeekStopping, 3, 0, 0},
      {"..s.", kSeek, 3, 3, 3},
      // Steps until a valid hint: the first hint alone is not valid.
      {"....", kSeekValid, 9999, 3, 4},
      {"..vv", kSeekValid, 9999, 3, 4},
      {"..v.", kSeekValid, 2, 1, 2},
      // A chain whose last hint is invalid answers it.
      {"...i", kSeekValid, 9999, 3, 4},
      {".", kSeekValid, 9999, 0, 1},
  };
  for (const Case& c : cases) {
    // Each case gets a new chain, because a seek starts from the current hint and would otherwise
    // depend on the case before.
    Build(c.chain);
    // A value no case expects, so a call that failed to set the count is noticed.
    uint16_t count = 0xABCD;
    CObjectHandle* reached = nullptr;
    switch (c.op) {
      case kSeek: reached = iterator_->Seek(c.target, count, false); break;
      case kSeekStopping: reached = iterator_->Seek(c.target, count, true); break;
      case kStep: reached = iterator_->Step(c.target, count, false); break;
      case kSeekValid: reached = iterator_->SeekValid(c.target, count); break;
    }
    const std::string what = std::string(c.chain) + " op " + std::to_string(c.op) + " to " + std::to_string(c.target);
    EXPECT_EQ(reached, c.reached < 0 ? nullptr : hints_[static_cast<size_t>(c.reached)]) << what;
    EXPECT_EQ(count, c.count) << what;
  }
}

TEST_F(ListIteratorTest, SeekStartsFromTheCurrentHintUnlessItIsStaleOrBeyond) {
  // The last hint is stale, and the seeks do not ask to stop there, so index 4 can be reached and
  // stood on.
  Build("....s");
  uint16_t count = 0;
  ASSERT_EQ(iterator_->Seek(2, count, false), hints_[2]);
  // From the current hint: its index is the start.
  EXPECT_EQ(iterator_->Seek(3, count, false), hints_[3]);
  // The count is the hint's index even when the walk began at index 2 and took one step.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(iterator_->Seek(3, count, false), hints_[3]);
  // Below the current one: from the first again.
  EXPECT_EQ(iterator_->Seek(1, count, false), hints_[1]);
  // Going back to the first hint must also start the count again. Counting on from the old index 3
  // would give 4 and not 1.
  EXPECT_EQ(count, 1);
  // Standing on a stale hint: from the first again.
  ASSERT_EQ(iterator_->Seek(4, count, false), hints_[4]);
  EXPECT_EQ(iterator_->Seek(4, count, false), hints_[4]);
  EXPECT_EQ(count, 4);
}

TEST_F(ListIteratorTest, CountsAndLastIndices) {
  struct Case {
    const char* chain;
    uint16_t entries;
    uint16_t last;
  };
  // Both calls answer the last index and not the number of hints: four hints give 3 and a single
  // one gives 0. An answer of 0 therefore does not tell one hint from an empty chain.
  for (const Case& c : {Case{"....", 3, 3}, Case{"...i", 3, 3}, Case{".", 0, 0}, Case{".v.i.", 4, 4}}) {
    Build(c.chain);
    EXPECT_EQ(iterator_->CountEntries(), c.entries) << c.chain;
    EXPECT_EQ(iterator_->GetLastIndex(false), c.last) << c.chain;
    EXPECT_EQ(iterator_->GetLastIndex(true), c.last) << c.chain;
    EXPECT_EQ(iterator_->SeekEnd(), hints_.back()) << c.chain;
  }
  // Reset and seek to the end: only the first hint is made again.
  Build("....");
  // With true, one new hint is made and is first, last and current at once. With false, the chain
  // stays empty. The handles in hints_ belong to the old chain from here on, so the iterator is
  // asked instead.
  iterator_->ResetAndSeekEnd(true);
  ASSERT_NE(iterator_->FirstHint(), nullptr);
  EXPECT_EQ(iterator_->FirstHint(), iterator_->LastHint());
  EXPECT_EQ(iterator_->Current(), iterator_->FirstHint());
  iterator_->ResetAndSeekEnd(false);
  EXPECT_EQ(iterator_->FirstHint(), nullptr);
  EXPECT_EQ(iterator_->Current(), nullptr);
  // An empty chain in a division that allows no hints counts nothing.
  info_->SetFlags(CDivisionInfo::kFlagFlow, false);
  EXPECT_EQ(iterator_->CountEntries(), 0);
  EXPECT_EQ(iterator_->GetLastIndex(true), 0);
}

TEST_F(ListIteratorTest, CheckLastHintFindsAndRepairsAWrongStoredLast) {
  Build("....");
  CListHolder* holder = dynamic_cast<CListHolder*>(iterator_->ChainHolder()->GetObject());
  ASSERT_NE(holder, nullptr);
  EXPECT_FALSE(iterator_->CheckLastHint(false));
  EXPECT_EQ(iterator_->LastHint(), hints_[3]);
  // Only the stored last is changed while the links between the hints stay whole. A walk still
  // ends on index 3, and the list claims index 1.
  holder->List().RestoreLast(hints_[1]);
  // True means the stored last was wrong. With false as argument it is just reported, so the next
  // line still finds index 1.
  EXPECT_TRUE(iterator_->CheckLastHint(false));
  EXPECT_EQ(iterator_->LastHint(), hints_[1]);
  // The repairing call also answers true, since it tells what it found. Only the call after it
  // answers false.
  EXPECT_TRUE(iterator_->CheckLastHint(true));
  EXPECT_EQ(iterator_->LastHint(), hints_[3]);
  EXPECT_FALSE(iterator_->CheckLastHint(true));
}

// The hints to drop stand on both sides of the one to keep, so taking them out must relink the
// first, middle and last places correctly.
TEST_F(ListIteratorTest, DroppingALayoutTakesOutExactlyTheChildHintsNamingIt) {
  CObjRef kept = Foundry().NewLayout();
  CObjRef going = Foundry().NewLayout();
  ASSERT_FALSE(going.IsEmpty());
  Build("...");
  for (CObjectHandle* at : hints_) {
    AddChild(*Hint(at), CLayoutHintBase::kFinished, going.Handle());
    AddChild(*Hint(at), CLayoutHintBase::kFinished, kept.Handle());
    AddChild(*Hint(at), CLayoutHintBase::kFinished, going.Handle());
  }
  const auto layoutsOf = [&](CObjectHandle* at) {
    std::vector<CObjectHandle*> layouts;
    // The bound of 8 ends the walk even if the children were wrongly linked into a ring. Three are
    // expected at most.
    for (CObjectHandle* child = Hint(at)->FirstChildHint(); child && layouts.size() < 8;
         child = CLayoutHintBase::Of(child)->NextHandle())
      layouts.push_back(CLayoutHintBase::Of(child)->Layout());
    return layouts;
  };
  iterator_->DropHintsForLayout(going.Handle());
  for (CObjectHandle* at : hints_) EXPECT_EQ(layoutsOf(at), std::vector<CObjectHandle*>{kept.Handle()});

  // A layout with option bit 0 that leaves its parent with notice reaches
  // the iterators of its document.
  CBaseLayout* root = CBaseLayout::Of(info_->RootLayout().Get());
  ASSERT_NE(root, nullptr);
  CBaseLayout* leaving = CBaseLayout::Of(kept.Handle());
  info_->AddLayoutUnderRoot(kept);
  ASSERT_EQ(leaving->ParentHandle(), root->Handle());
  // The option bit and the notice argument are both set before the layout leaves its root. The
  // children naming it must then be gone without a direct call to DropHintsForLayout.
  leaving->SetOptionBit0(1);
  // The same layout is given as first and last, so the range removed is that one child.
  root->RemoveChildren(leaving, leaving, true);
  for (CObjectHandle* at : hints_) EXPECT_TRUE(layoutsOf(at).empty());
}

TEST_F(ListIteratorTest, AChainThatLoopsEndsEveryWalk) {
  CObjRef layout = Foundry().NewLayout();
  Build("vvv");
  for (CObjectHandle* at : hints_) AddChild(*Hint(at), CLayoutHintBase::kFinished, layout.Handle());
  // The last hint leads back to the second, as a damaged file may.
  Hint(hints_[2])->SetNext(hints_[1]);
  uint16_t count = 0;
  // The walk goes over indices 0, 1, 2, 1, 2, 1, so five steps from the first hint end on the
  // second, with a count of 5.
  EXPECT_EQ(iterator_->Seek(5, count, false), hints_[1]);
  EXPECT_EQ(count, 5);
  // The target of 9999 is far beyond the three hints. What matters is that the call comes back,
  // and with a hint.
  EXPECT_NE(iterator_->SeekValid(9999, count), nullptr);
  EXPECT_FALSE(iterator_->CheckLastHint(false));
  bool found = true;
  CTextPosition anywhere;
  EXPECT_EQ(iterator_->FindDivisionHint(anywhere, info_->PageLayout().Get(), found), nullptr);
  iterator_->DropHintsForLayout(layout.Handle());
  // The child from 'v' names no layout, so every hint keeps at least that one after the drop.
  for (CObjectHandle* at : hints_) EXPECT_NE(Hint(at)->FirstChildHint(), nullptr);
  // The loop is undone before the fixture releases the document, so that teardown meets a chain
  // with an end.
  Hint(hints_[2])->SetNext(nullptr);
}

TEST_F(ListIteratorTest, FindDivisionHintSearchesTheChainForTheContentsHint) {
  bool found = true;
  // A default position, passed just because the call needs one. The search is decided by the
  // content handle.
  CTextPosition anywhere;
  EXPECT_EQ(iterator_->FindDivisionHint(anywhere, nullptr, found), nullptr);
  // The flag went in as true, so the call itself must clear it when it has nothing to search.
  EXPECT_FALSE(found);
  Build("...");
  CObjRef content = Foundry().NewLayout();
  EXPECT_EQ(iterator_->FindDivisionHint(anywhere, content.Handle(), found), nullptr);
  CObjRef child = CLayoutHint::Create(&Foundry());
  // The search matches the subject of a child hint. It passes the first paragraph hint, which has
  // no children, and answers the child found under the second one, not its parent.
  CLayoutHintBase::Of(child.Handle())->SetSubject(content.Handle());
  Hint(hints_[1])->AddChildHint(*CLayoutHintBase::Of(child.Handle()));
  EXPECT_EQ(iterator_->FindDivisionHint(anywhere, content.Handle(), found), child.Handle());
}

TEST_F(ListIteratorTest, PageLimitComesFromTheRootsPageEqualLayoutsAndMakesEarlierHintsInvalid) {
  EXPECT_EQ(iterator_->GetFixedPageLimit(), 0);
  // The largest page is neither first nor last in the order added, so the limit of 6 must come
  // from comparing all three.
  for (uint16_t page : {3, 6, 2}) {
    CObjRef layout = PageEqualLayout::Create(page);
    layout.Handle()->SetOwner(&Foundry());
    info_->AddLayout(layout);
  }
  EXPECT_EQ(iterator_->GetFixedPageLimit(), 6);
  // This kind answers 0 although the division's root now has three layouts with page conditions,
  // and it answers the same without a division.
  CObjRef unlimited = CListCursor::Create(CListCursor::kKindMain | CListCursor::kKindNoPageLimit, 1, nullptr);
  EXPECT_EQ(CListCursor::Of(unlimited)->GetFixedPageLimit(info_), 0);
  EXPECT_EQ(CListCursor::Of(unlimited)->GetFixedPageLimit(nullptr), 0);

  // Every hint's children are finished; those below index 6 are invalid.
  Build("vvvvvvvv");
  // All children are finished, so the page limit alone decides: indices 0 to 5 are invalid, 6 and
  // 7 are valid.
  for (size_t i = 0; i < hints_.size(); ++i) EXPECT_EQ(Hint(hints_[i])->IsValid(), i >= 6) << i;
  uint16_t count = 0;
  EXPECT_EQ(iterator_->SeekValid(9999, count), hints_[7]);
}

TEST_F(ListIteratorTest, ACursorWithoutTheMainBitMakesTransientHintsInAnUnsavedChain) {
  CListCursor* other = doc_->GetListCursor(2, 10);
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->IsMain());
  CListIterator* iterator = info_->FindCursorEntry(other);
  ASSERT_NE(iterator, nullptr);
  uint16_t count = 0;
  CObjectHandle* first = iterator->Seek(0, count, false);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(CTransientParaHint::Of(first), nullptr);
  // The flag sits on the hint and on the holder of its chain, so neither reaches a file. The
  // division's own holder must stay without it, because that one is saved.
  EXPECT_TRUE(first->HasFlag(CObjectHandle::kNeverWritten));
  EXPECT_TRUE(iterator->ChainHolder()->HasFlag(CObjectHandle::kNeverWritten));
  EXPECT_NE(iterator->ChainHolder(), division_->ListHolder().Get());
  EXPECT_FALSE(division_->ListHolder().Get()->HasFlag(CObjectHandle::kNeverWritten));
}

TEST_F(ListIteratorTest, KeysAreHandlesThatOutliveNoCursorOrIterator) {
  CListCursor* main = doc_->GetMainListCursor();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(CListCursor::FromKey(main->Key()), main);
  EXPECT_EQ(CListIterator::FromKey(iterator_->Key()), iterator_);
  // A key answers only for its own kind: the cursor's key finds no iterator.
  EXPECT_EQ(CListIterator::FromKey(main->Key()), nullptr);
  // The keys are copied out as plain numbers, so they can be looked up after the block has ended
  // and the objects are gone.
  uint32_t cursorKey = 0;
  uint32_t iteratorKey = 0;
  {
    CObjRef cursor = CListCursor::Create(2, 1, nullptr);
    // Declared after the cursor and so destroyed before it. The iterator goes while its cursor
    // still exists.
    CObjRef info = CDivisionInfo::Create();
    CListIterator* made = dynamic_cast<CDivisionInfo*>(info.Handle()->GetObject())->AddCursorEntry(
        CListCursor::Of(cursor));
    ASSERT_NE(made, nullptr);
    cursorKey = CListCursor::Of(cursor)->Key();
    iteratorKey = made->Key();
    EXPECT_NE(cursorKey, iteratorKey);
  }
  // A key that outlived its object answers null, so whoever keeps one must check the result on
  // each lookup.
  EXPECT_EQ(CListCursor::FromKey(cursorKey), nullptr);
  EXPECT_EQ(CListIterator::FromKey(iteratorKey), nullptr);
}

TEST_F(ListIteratorTest, ACursorThatGoesTellsTheContentsOfItsOwnRootDocumentWhenItsKindAsks) {
  CObjRef otherRef = CDocument::Create();
  CDocument* other = CDocument::FromRef(otherRef);
  ASSERT_TRUE(other->Init());
  // One listening content in each document's registry.
  std::vector<ListeningContent*> contents;
  // These references keep the contents alive for the checks, while the list above holds plain
  // pointers that are good only that long.
  std::vector<CObjRef> held;
  for (CDocument* document : {doc_, other}) {
    CObjRef made;
    made.AttachPointer((new ListeningContent)->Handle());
    made.Handle()->SetOwner(document->GetFoundry());
    CContentRegistry& registry = document->GetFoundry()->ContentRegistry();
    auto* content = dynamic_cast<ListeningContent*>(CContent::Of(made.Handle()));
    // A content is found through its registry's chain, so it is linked in by the chain's first and
    // last references. Without this it would not be told.
    content->LinkIntoContentChain(registry.Reference(CContentRegistry::kFirstContent),
                                  registry.Reference(CContentRegistry::kLastContent));
    contents.push_back(content);
    held.push_back(made);
  }
  const CWatcher* told = nullptr;
  {
    // The cursor ends with this block, and that end is what sends the notice. Its root is the
    // first document, so only the first content hears of it.
    CObjRef cursor = CListCursor::Create(CListCursor::kKindContentsTold, 1, nullptr, doc_->Handle());
    told = CListCursor::Of(cursor);
  }
  { CObjRef quiet = CListCursor::Create(0, 1, nullptr, doc_->Handle()); }
  EXPECT_EQ(contents[0]->told, std::vector<const CWatcher*>{told});
  EXPECT_TRUE(contents[1]->told.empty());
  // Let go before the documents delete their handles.
  held.clear();
  other->ReleaseOwnData();
}

TEST_F(ListIteratorTest, ClearingTheActiveStateReadsTheCursorsOwnRootDocument) {
  CObjRef otherRef = CDocument::Create();
  CDocument* other = CDocument::FromRef(otherRef);
  ASSERT_TRUE(other->Init());
  CListCursor* mine = doc_->GetMainListCursor();
  CListCursor* theirs = other->GetMainListCursor();
  CListCursor loose;
  // Only this document has its cursors active.
  doc_->SetFlags(doc_->GetFlags() | CDocument::kFlagRevisionMarking);
  other->SetFlags(other->GetFlags() & ~CDocument::kFlagRevisionMarking);
  // All three cursors are made active first, so clearing is a real change for each. Afterwards
  // each follows the marking flag of its own root document, and the loose one, which has none,
  // answers false.
  for (CListCursor* cursor : {mine, theirs, &loose}) cursor->SetActive(true);
  for (CListCursor* cursor : {mine, theirs, &loose}) cursor->SetActive(false);
  EXPECT_TRUE(mine->RecordsRevisions());
  EXPECT_FALSE(theirs->RecordsRevisions());
  EXPECT_FALSE(loose.RecordsRevisions());
  EXPECT_EQ(mine->RootDocument(), doc_->Handle());
  EXPECT_EQ(loose.levelLimit, CListCursor::kNoLevelLimit);
  // Turning the state on and off leaves the cursor's step as it was.
  EXPECT_EQ(mine->Step(), CListCursor::kMainStep);
  other->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
