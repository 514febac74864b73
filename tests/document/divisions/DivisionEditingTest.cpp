// Division editing over small trees, the list positions counted across
// divisions and the change marks spread up the tree.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "core/strings/CodePageRegistry.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "document/info/DocInfo.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/BaseLayout.h"
#include "layout/lists/ListCursor.h"
#include "layout/lists/ListIterator.h"
#include "layout/LayoutHintBase.h"
#include "layout/PageLayout.h"
#include "layout/RootLayout.h"
#include "table/GeneratedTable.h"
#include "text/ParaHint.h"
#include "text/Story.h"
#include "text/StoryCursor.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

// The division's main iterator gets hints of index 0 to n (n entries); each
// holds a finished child hint naming the layout.
std::vector<CObjectHandle*> GiveEntries(CDocument* division, CListCursor* main, uint16_t n,
                                        CObjectHandle* layout = nullptr) {
  std::vector<CObjectHandle*> hints;
  CListIterator* iterator = division->GetDivisionInfo()->FindCursorEntry(main);
  iterator->Reset();
  for (uint16_t i = 0; i <= n; ++i) {
    CObjRef made = main->CreateHint(nullptr, iterator->Key(), i, CListIterator::kHintWord);
    made.Handle()->SetOwner(division->GetFoundry());
    auto* hint = dynamic_cast<CHintBase*>(made.Handle()->GetObject());
    CObjRef child = CLayoutHint::Create(division->GetFoundry());
    CLayoutHintBase::Of(child.Handle())->SetHintFlags(CLayoutHintBase::kFinished);
    CLayoutHintBase::Of(child.Handle())->SetLayout(layout);
    hint->AddChildHint(*CLayoutHintBase::Of(child.Handle()));
    iterator->Append(*hint);
    hints.push_back(made.Handle());
  }
  return hints;
}

constexpr uint16_t kFlow = CDivisionInfo::kFlagFlow;
constexpr uint16_t kGroup = CDivisionInfo::kFlagGroup;
constexpr uint16_t kHasDivisions = CDivisionInfo::kFlagHasDivisions;
constexpr uint16_t kGoesLast = 0x10;
constexpr uint16_t kFixed = 0x800;

class DivisionTreeTest : public ::testing::Test {
 protected:
  DivisionTreeTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    ref_ = CDocument::Create();
    top_ = CDocument::FromRef(ref_);
  }
  void SetUp() override {
    ASSERT_NE(top_, nullptr);
    ASSERT_TRUE(top_->Init());
    Clear();
  }
  void TearDown() override { top_->ReleaseOwnData(); }

  // The new document's first division goes; each test builds its own tree.
  void Clear() {
    // Bounded: a division that cannot be removed must not hang the test.
    for (int n = 0; n < 1000; ++n) {
      CDocument* child = top_->FirstChild();
      if (!child) break;
      top_->RemoveDivision(false, child, false);
    }
  }
  // A division of that name under the parent.
  CDocument* Add(CDocument* parent, const char* name, const char* neighbour = nullptr, bool before = false) {
    CObjRef made = parent->CreateDivision(name, "Body", neighbour, before, true);
    CDocument* division = CDocument::FromRef(made);
    if (division) division->CNamedTreeObject::SetName(name);
    return division;
  }
  // Children under the top document from a shape like "A(B C) D".
  void Build(const char* shape) {
    std::vector<CDocument*> parents{top_};
    std::string name;
    auto flush = [&] {
      if (!name.empty()) Add(parents.back(), name.c_str());
      name.clear();
    };
    for (const char* at = shape; *at; ++at) {
      if (*at == '(') {
        flush();
        parents.push_back(parents.back()->LastChild());
      } else if (*at == ')') {
        flush();
        parents.pop_back();
      } else if (*at == ' ') {
        flush();
      } else {
        name += *at;
      }
    }
    flush();
  }
  static std::string Shape(CDocument* document) {
    std::string out;
    for (CDocument* child = document->FirstChild(); child; child = child->NextSibling()) {
      if (!out.empty()) out += ' ';
      out += child->CNamedTreeObject::GetName();
      if (child->FirstChild()) out += "(" + Shape(child) + ")";
    }
    return out;
  }
  static uint16_t Flags(CDocument* document) { return document->GetDivisionInfo()->GetFlags(); }
  CDocument* Find(const char* name) { return top_->FindDivisionByName(name, true); }

  CObjRef ref_;
  CDocument* top_ = nullptr;
};

class DivisionEditingTest : public DivisionTreeTest {
 protected:
  // With undo recording and a stored version of "A(B) C D": one step
  // renames the top document and moves B into C, the next removes D.
  void EditAfterAStoredVersion() {
    InstallTombstoneFactory();
    SetUndoLevelLimit(3);
    top_->ResumeEditRecording();
    Build("A(B) C D");
    ASSERT_NE(top_->GetVersionManager(), nullptr);
    ASSERT_NE(top_->GetVersionManager()->NewStoredVersion("Draft"), nullptr);
    top_->BeginEditStep(10100);
    top_->GetDivisionInfo()->SetName("Renamed");
    Find("B")->MoveDivision(Find("C"), nullptr, false);
    top_->EndEditStep();
    top_->BeginEditStep(10100);
    top_->RemoveDivision(true, Find("D"), true);
    top_->EndEditStep();
  }
};

TEST_F(DivisionEditingTest, FirstChildTakesTheGroupFlagAndLastChildGivesItBack) {
  CDocument* a = Add(top_, "A");
  ASSERT_NE(a, nullptr);
  a->GetDivisionInfo()->SetPageLayout(top_->GetDivisionInfo()->RootLayout().Get());
  a->GetDivisionInfo()->SetFlags(kHasDivisions, false);
  CDocument* b = Add(a, "B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(Flags(a) & (kGroup | kHasDivisions), kHasDivisions);
  EXPECT_EQ(a->GetDivisionInfo()->PageLayout().Get(), nullptr);
  a->GetDivisionInfo()->SetFlowFlag(false);
  top_->RemoveDivision(true, b, false);
  EXPECT_EQ(Shape(top_), "A");
  EXPECT_EQ(Flags(a) & (kGroup | kFlow), kGroup | kFlow);
}

TEST_F(DivisionEditingTest, CollapseStopsAtAnAncestorWithOtherChildren) {
  Build("A(B(C(D)) Keep) Z");
  ASSERT_EQ(Shape(top_), "A(B(C(D)) Keep) Z");
  {
    // B's handle lives in A's foundry: it is let go before A goes.
    CDocument* b = Find("B");
    CObjRef holdB(b->Handle());
    top_->RemoveDivision(true, Find("D"), true);
    EXPECT_EQ(Shape(top_), "A(Keep) Z");
    EXPECT_TRUE(b->HasFlag(CDocument::kFlagRemoved));
    EXPECT_FALSE(Find("A")->HasFlag(CDocument::kFlagRemoved));
  }
  // Up to the top document, which becomes a flow division again.
  Clear();
  Build("A(B)");
  top_->RemoveDivision(true, Find("B"), true);
  EXPECT_EQ(Shape(top_), "");
  EXPECT_EQ(Flags(top_) & (kGroup | kFlow), kGroup | kFlow);
}

TEST_F(DivisionEditingTest, MovesThatCannotBeDoneChangeNothing) {
  Build("A(B(C)) D");
  CDocument* a = Find("A");
  EXPECT_FALSE(a->MoveDivision(a, nullptr, false));
  EXPECT_FALSE(a->MoveDivision(Find("C"), nullptr, false));
  EXPECT_FALSE(a->MoveDivision(Find("B"), nullptr, true));
  CDocument* d = Find("D");
  d->GetDivisionInfo()->SetFlags(kFixed, true);
  EXPECT_FALSE(d->MoveDivision(top_, "A", true));
  EXPECT_EQ(Shape(top_), "A(B(C)) D");
}

TEST_F(DivisionEditingTest, MovesWithinTheParent) {
  struct Case {
    const char* neighbour;
    bool before;
    uint16_t movedFlags;
    const char* shape;
  };
  const Case cases[] = {
      {"A", true, 0, "C A B"},         {"A", false, 0, "A C B"},         {nullptr, true, 0, "C A B"},
      {nullptr, false, 0, "A B C"},    {"Missing", true, 0, "C A B"},    {"Missing", false, 0, "A B C"},
      {"A", true, kGoesLast, "A B C"}, {"A", false, kGoesLast, "A B C"},
  };
  for (const Case& c : cases) {
    Clear();
    Build("A B C");
    CDocument* moved = Find("C");
    moved->GetDivisionInfo()->SetFlags(c.movedFlags, true);
    EXPECT_TRUE(moved->MoveDivision(top_, c.neighbour, c.before));
    EXPECT_EQ(Shape(top_), c.shape) << (c.neighbour ? c.neighbour : "none") << " before " << c.before;
  }
}

TEST_F(DivisionEditingTest, MoveSkipsNeighboursThatRefusePlacement) {
  Build("A B C D");
  // B takes nothing after it, so C goes after A.
  Find("B")->GetDivisionInfo()->SetFlags(0x40, true);
  EXPECT_TRUE(Find("D")->MoveDivision(top_, "B", false));
  EXPECT_EQ(Shape(top_), "A D B C");
  // Before: nobody accepts, so it goes first.
  Clear();
  Build("A B C");
  Find("A")->GetDivisionInfo()->SetFlags(0x80, true);
  Find("B")->GetDivisionInfo()->SetFlags(0x80, true);
  EXPECT_TRUE(Find("C")->MoveDivision(top_, "B", true));
  EXPECT_EQ(Shape(top_), "C A B");
}

TEST_F(DivisionEditingTest, MovesIntoAnotherParent) {
  struct Case {
    const char* start;
    const char* moved;
    const char* target;  // none: the top document
    const char* neighbour;
    bool before;
    uint16_t movedFlags;
    const char* shape;
  };
  const Case cases[] = {
      // An old parent left empty goes, collapsing.
      {"A(B) C", "B", "C", nullptr, false, 0, "C(B)"},
      {"A(B X) C", "B", "C", nullptr, false, 0, "A(X) C(B)"},
      {"A(B X) C(D E)", "B", "C", "E", true, 0, "A(X) C(D B E)"},
      {"A(B X) C(D E)", "B", "C", "D", false, 0, "A(X) C(D B E)"},
      {"A(B X) C(D E)", "B", "C", nullptr, true, 0, "A(X) C(B D E)"},
      {"A(B X) C(D E)", "B", "C", "D", true, kGoesLast, "A(X) C(D E B)"},
      // Up to the top document, beside the old parent.
      {"A(B X)", "B", nullptr, "A", true, 0, "B A(X)"},
      {"A(B)", "B", nullptr, "A", false, 0, "B"},
      // Down into a sibling's subtree, with the moved division's own.
      {"A B(C)", "A", "C", nullptr, false, 0, "B(C(A))"},
      {"A(P(Q R)) Z", "P", "Z", nullptr, false, 0, "Z(P(Q R))"},
  };
  for (const Case& c : cases) {
    Clear();
    Build(c.start);
    CDocument* moved = Find(c.moved);
    CDocument* target = c.target ? Find(c.target) : top_;
    ASSERT_NE(moved, nullptr);
    moved->GetDivisionInfo()->SetFlags(c.movedFlags, true);
    const uint32_t changes = top_->ChangeCounter();
    // The original goes with the move (or with its old parent).
    EXPECT_TRUE(moved->MoveDivision(target, c.neighbour, c.before)) << c.start << " " << c.moved;
    EXPECT_EQ(Shape(top_), c.shape) << c.start << " " << c.moved;
    EXPECT_GT(top_->ChangeCounter(), changes);
    // The copy lives in the target's foundry, takes its data from the top
    // document and has its list entry.
    CDocument* copy = Find(c.moved);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetParentDocument(), target);
    EXPECT_EQ(copy->Handle()->Owner(), target->GetFoundry());
    EXPECT_EQ(copy->GetDataOwner(), top_);
    EXPECT_FALSE(copy->HasFlag(CDocument::kFlagRemoved));
    EXPECT_EQ(copy->GetDivisionInfo()->GetFlags() & c.movedFlags, c.movedFlags);
    std::vector<CDocument*> leaves{copy};
    if (copy->FirstChild()) leaves = {copy->FirstChild(), copy->LastChild()};
    for (CDocument* leaf : leaves) EXPECT_NE(leaf->GetDivisionCursorEntry(), nullptr) << c.start << " " << c.moved;
  }
}

TEST_F(DivisionEditingTest, MovedDivisionKeepsItsNameKindAndListPlace) {
  Build("A(B X) C(D)");
  CDocument* b = Find("B");
  b->GetDivisionInfo()->SetName("Chapter 2");
  b->GetDivisionInfo()->SetKindName("Appendix");
  ASSERT_TRUE(b->MoveDivision(Find("C"), "D", false));
  CDocument* copy = Find("B");
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->GetDivisionInfo()->GetName().GetText(), "Chapter 2");
  EXPECT_STREQ(copy->GetDivisionInfo()->GetKind().GetText(), "Appendix");
  // In tree order X, D, B: the copy's entry counts after those before it.
  CListCursor* main = top_->GetMainListCursor();
  GiveEntries(Find("X"), main, 1);
  GiveEntries(Find("D"), main, 2);
  GiveEntries(copy, main, 1);
  EXPECT_EQ(top_->GetListStartOfDivision(copy, main), 4u);
  EXPECT_EQ(top_->FindDivisionByListPosition(main, 4, 0), copy);
  EXPECT_EQ(top_->CountListEntries(main, 0), 4u);
}

// Run under the leak checker: what the edits after a stored version copy
// or leave behind goes with the document.
TEST_F(DivisionEditingTest, EditsAfterAStoredVersionLeaveNothingBehind) {
  ASSERT_NO_FATAL_FAILURE(EditAfterAStoredVersion());
  EXPECT_EQ(Shape(top_), "C(B)");
  top_->SuspendEditRecording();
  SetUndoLevelLimit(0);
}

TEST_F(DivisionEditingTest, AnUndoneRemovalGoesWithTheDocument) {
  // An older version of the tree still names the division whose removal
  // was undone: it goes with the document, after that version.
  ASSERT_NO_FATAL_FAILURE(EditAfterAStoredVersion());
  // The undone removal leaves the division in an older version of the
  // tree: it goes with the handles, after the history was released.
  top_->UndoRedo(1);
  EXPECT_EQ(Shape(top_), "C(B) D");
  top_->SuspendEditRecording();
  SetUndoLevelLimit(0);
}

TEST_F(DivisionEditingTest, AnUndoneRemovalOfAMovesTargetGoesWithTheDocument) {
  // The moved copy's information pins the root layout of its parent's
  // foundry; after the undo both go only with the handles of that foundry.
  InstallTombstoneFactory();
  SetUndoLevelLimit(3);
  top_->ResumeEditRecording();
  Build("A(B) C");
  top_->BeginEditStep(10100);
  ASSERT_TRUE(Find("B")->MoveDivision(Find("C"), nullptr, false));
  top_->EndEditStep();
  EXPECT_EQ(Shape(top_), "C(B)");
  top_->BeginEditStep(10100);
  top_->RemoveDivision(true, Find("C"), true);
  top_->EndEditStep();
  EXPECT_EQ(Shape(top_), "");
  // The undo brings back C with the division moved into it.
  top_->UndoRedo(1);
  EXPECT_EQ(Shape(top_), "C(B)");
  top_->UndoRedo(-1);
  EXPECT_EQ(Shape(top_), "");
  top_->UndoRedo(1);
  EXPECT_EQ(Shape(top_), "C(B)");
  top_->SuspendEditRecording();
  SetUndoLevelLimit(0);
}

TEST_F(DivisionEditingTest, UndoingARemovalBringsBackTheDivisionWithItsChildren) {
  // A removed division that nothing else holds lives on in the history as
  // it was; undo shows it again whole, redo removes it again.
  struct Case {
    const char* shape;
    const char* moved;  // moved into `into` by a step of its own first
    const char* into;
    const char* removed;
    bool collapse;
    const char* before;
    const char* after;
  };
  const Case cases[] = {
      {"A(B) C", nullptr, nullptr, "A", false, "A(B) C", "C"},
      {"A(B) C", nullptr, nullptr, "A", true, "A(B) C", "C"},
      {"A(B(X Y) C) D", nullptr, nullptr, "A", true, "A(B(X Y) C) D", "D"},
      // The collapse removes the emptied parent as well.
      {"A(B)", nullptr, nullptr, "B", true, "A(B)", ""},
      {"A(B) C", nullptr, nullptr, "B", false, "A(B) C", "A C"},
      {"A(B) C", "B", "C", "C", false, "C(B)", ""},
      // The removed division kept by a step takes its records with it when
      // the history goes, while the history frees that step's other copies.
      {"A(B) C", "B", "C", "C", true, "C(B)", ""},
      {"A(B) C D", "B", "C", "C", true, "C(B) D", "D"},
  };
  InstallTombstoneFactory();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " removing " + c.removed + (c.collapse ? " with collapse" : ""));
    Clear();
    SetUndoLevelLimit(3);
    top_->ResumeEditRecording();
    Build(c.shape);
    if (c.moved) {
      top_->BeginEditStep(10100);
      ASSERT_TRUE(Find(c.moved)->MoveDivision(Find(c.into), nullptr, false));
      top_->EndEditStep();
    }
    ASSERT_EQ(Shape(top_), c.before);
    top_->BeginEditStep(10100);
    top_->RemoveDivision(true, Find(c.removed), c.collapse);
    top_->EndEditStep();
    EXPECT_EQ(Shape(top_), c.after);
    top_->UndoRedo(1);
    EXPECT_EQ(Shape(top_), c.before);
    top_->UndoRedo(-1);
    EXPECT_EQ(Shape(top_), c.after);
    top_->UndoRedo(1);
    EXPECT_EQ(Shape(top_), c.before);
    top_->SuspendEditRecording();
    SetUndoLevelLimit(0);
  }
}

TEST_F(DivisionEditingTest, DroppedStepsFreeTheRemovedDivisionsTheyKept) {
  // Steps past the undo limit go: the removed division they kept goes with
  // its tree and its tombstone, while the newer steps still undo.
  InstallTombstoneFactory();
  SetUndoLevelLimit(2);
  top_->ResumeEditRecording();
  Build("A(B(X) C) D E F G");
  for (const char* name : {"A", "D", "E", "F"}) {
    top_->BeginEditStep(10100);
    top_->RemoveDivision(true, Find(name), true);
    top_->EndEditStep();
  }
  EXPECT_EQ(Shape(top_), "G");
  top_->UndoRedo(5);
  EXPECT_EQ(Shape(top_), "E F G");
  top_->UndoRedo(-5);
  EXPECT_EQ(Shape(top_), "G");
  top_->BeginEditStep(10100);
  Build("H(I)");
  top_->EndEditStep();
  EXPECT_EQ(Shape(top_), "G H(I)");
  top_->SuspendEditRecording();
  SetUndoLevelLimit(0);
}

TEST_F(DivisionEditingTest, MoveWithoutTargetRemoves) {
  Build("A B");
  EXPECT_TRUE(Find("B")->MoveDivision(nullptr, nullptr, false));
  EXPECT_EQ(Shape(top_), "A");
}

TEST_F(DivisionEditingTest, CollapseToFirstChildKeepsTheFirst) {
  Build("A(X) B C");
  top_->CollapseToFirstChild();
  EXPECT_EQ(Shape(top_), "A(X)");
}

TEST_F(DivisionEditingTest, MergingFoldsTheRunIntoTheFirst) {
  struct Case {
    const char* first;
    const char* last;
    bool merged;
    const char* shape;
    size_t folded;
  };
  const Case cases[] = {
      {"B", "D", true, "A B E", 2},
      {"A", "B", true, "A C D E", 1},
      // The last at or before the first: nothing.
      {"D", "B", false, "A B C D E", 0},
      {"C", "C", false, "A B C D E", 0},
      {"B", "Missing", false, "A B C D E", 0},
  };
  // The page layouts under the root layout of a division's foundry.
  auto pagesOf = [](CDocument* division) {
    std::vector<CObjectHandle*> pages;
    CObjectHandle* rootHandle = division->GetFoundry()->RootLayout().Get();
    auto* root = rootHandle ? dynamic_cast<CRootLayout*>(rootHandle->GetObject()) : nullptr;
    for (CObjectHandle* at = root ? root->Children().FirstHandle() : nullptr; at;
         at = CBaseLayout::Of(at)->NextHandle()) {
      if (CBaseLayout::Of(at)->GetClassId() == CPageLayout::kClassId) pages.push_back(at);
    }
    return pages;
  };
  for (const Case& c : cases) {
    Clear();
    Build("A B C D E");
    CDocument* first = Find(c.first);
    const size_t pagesBefore = first ? pagesOf(first).size() : 0;
    EXPECT_EQ(top_->MergeDivisions(top_->GetMainListCursor(), c.first, c.last), c.merged) << c.first << c.last;
    EXPECT_EQ(Shape(top_), c.shape) << c.first << c.last;
    // Each folded division's page layout goes on as a copy in the first's foundry.
    if (!first) continue;
    const std::vector<CObjectHandle*> pages = pagesOf(first);
    EXPECT_EQ(pages.size(), pagesBefore + c.folded) << c.first << c.last;
    for (CObjectHandle* page : pages) EXPECT_EQ(page->Owner(), first->GetFoundry());
  }
}

TEST_F(DivisionEditingTest, CreatedDivisionTakesItsNeighboursKind) {
  Build("A B");
  Find("A")->GetDivisionInfo()->SetKindName("Appendix");
  CDocument* made = CDocument::FromRef(top_->CreateDivision("N", nullptr, "A", false, true));
  ASSERT_NE(made, nullptr);
  made->CNamedTreeObject::SetName("N");
  EXPECT_EQ(Shape(top_), "A N B");
  EXPECT_STREQ(made->GetDivisionInfo()->GetKind().GetText(), "Appendix");
  EXPECT_STREQ(made->GetDivisionInfo()->GetName().GetText(), "N");
}

// A table of contents: rows, cells and the scope it was built over.
class FakeTable : public CGeneratedTable {
 public:
  uint16_t RowCount() const override { return rows; }
  bool HasCell(uint16_t row, uint16_t column) const override { return row < rows && column < columns; }
  void DeleteOrMarkRows(CDocument&, uint16_t first, uint16_t count, const CListCursor*) override {
    deleted.push_back({first, count});
    rows = static_cast<uint16_t>(rows - count);
  }
  void DeleteCellText(uint16_t row, uint16_t column) override { cleared.push_back({row, column}); }
  uint16_t GetScopeKind() const override { return scope; }
  const char* GetScopeName(ScopeName which) const override { return names[which].c_str(); }

  uint16_t rows = 1;
  uint16_t columns = 1;
  uint16_t scope = 0;
  std::string names[4];
  std::vector<std::pair<uint16_t, uint16_t>> deleted;
  std::vector<std::pair<uint16_t, uint16_t>> cleared;
};

class FakeTableObject : public CNamedTreeObject, public CTableGenerator {
 public:
  uint16_t GetClassId() const override { return 4000; }
  CGeneratedTable* GetGeneratedTable() override { return &table; }
  FakeTable table;
};

TEST_F(DivisionEditingTest, GeneratedTableIsEmptiedOnlyWhenItsScopeIsThere) {
  Build("A B");
  CFoundry* foundry = Find("A")->GetFoundry();
  ASSERT_NE(foundry, nullptr);
  CObjRef object;
  auto* made = new FakeTableObject();
  object.AttachPointer(made->Handle());
  made->SetName("Contents");
  foundry->AddNamedObject(object);
  FakeTable& table = made->table;

  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "Missing", "Contents", false), 0);
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Nothing", false), 0);

  // A scope division that is gone keeps the table whole.
  table.rows = 3;
  table.scope = CGeneratedTable::kScopeDivision;
  table.names[CGeneratedTable::kScopeDivisionName] = "Gone";
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Contents", false), 0);
  EXPECT_TRUE(table.deleted.empty());
  table.scope = CGeneratedTable::kScopeOptionalDivision;
  table.names[CGeneratedTable::kScopeOtherDivisionName] = "Gone";
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Contents", false), 0);
  table.names[CGeneratedTable::kScopeOtherDivisionName] = "";
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Contents", true), 1);
  EXPECT_TRUE(table.deleted.empty());

  // Every row after the first goes.
  table.scope = CGeneratedTable::kScopeDivision;
  table.names[CGeneratedTable::kScopeDivisionName] = "B";
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Contents", false), 1);
  ASSERT_EQ(table.deleted.size(), 1u);
  EXPECT_EQ(table.deleted[0], (std::pair<uint16_t, uint16_t>{1, 2}));
  // One row of one column: only its one cell is cleared.
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Contents", false), 1);
  EXPECT_EQ(table.cleared, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}}));
  table.columns = 2;
  table.cleared.clear();
  table.scope = 7;
  EXPECT_EQ(top_->ClearGeneratedTable(nullptr, "A", "Contents", false), 1);
  EXPECT_EQ(table.cleared, (std::vector<std::pair<uint16_t, uint16_t>>{{0, 0}, {0, 1}}));
  foundry->RemoveNamedObject(object);
}

using ListCursorTest = DivisionTreeTest;

TEST_F(ListCursorTest, TopDocumentHasOneMainCursorThatStays) {
  CListCursor* main = top_->GetMainListCursor();
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->Kind(), 1);
  EXPECT_EQ(main->Step(), 100);
  EXPECT_EQ(top_->GetListCursor(1, 7), main);
  Build("A(B)");
  EXPECT_EQ(Find("B")->GetListCursor(1, 100), main);
  top_->RemoveListCursor(main);
  EXPECT_EQ(top_->GetMainListCursor(), main);
  EXPECT_NE(Find("B")->GetDivisionCursorEntry(), nullptr);
}

TEST_F(ListCursorTest, OtherCursorsGetEntriesAndGoWithThem) {
  Build("A(B) C");
  CDocument* b = Find("B");
  CListCursor* second = b->GetListCursor(2, 10);
  ASSERT_NE(second, nullptr);
  CListCursor* third = top_->GetListCursor(3, 10);
  third->settings = second;
  // Only flow divisions keep entries.
  EXPECT_NE(b->GetDivisionInfo()->FindCursorEntry(second), nullptr);
  EXPECT_EQ(Find("A")->GetDivisionInfo()->FindCursorEntry(second), nullptr);
  top_->RemoveListCursor(second);
  EXPECT_EQ(b->GetDivisionInfo()->FindCursorEntry(second), nullptr);
  EXPECT_EQ(third->settings, third);
  // Revision marking tells new cursors and resets old ones.
  top_->SetFlags(top_->GetFlags() | CDocument::kFlagRevisionMarking);
  EXPECT_TRUE(top_->GetListCursor(4, 1)->RecordsRevisions());
  EXPECT_NE(top_->ResetListCursors(false), nullptr);
  EXPECT_FALSE(top_->GetMainListCursor()->RecordsRevisions());
}

TEST_F(ListCursorTest, ListPositionsCountEveryFlowDivisionBefore) {
  Build("A(B C) D");
  CListCursor* main = top_->GetMainListCursor();
  // Each flow division counts at least 1.
  EXPECT_EQ(top_->CountListEntries(main, 0), 3u);
  EXPECT_EQ(top_->GetListStartOfDivision(Find("C"), main), 1u);
  EXPECT_EQ(top_->FindDivisionByListPosition(main, 1, 0), Find("B"));
  EXPECT_EQ(top_->FindDivisionByListPosition(main, 2, 0), Find("C"));
  EXPECT_EQ(top_->FindDivisionByListPosition(main, 3, 0), Find("D"));
  EXPECT_EQ(top_->FindDivisionByListPosition(main, 9, 0), Find("D"));
  // Entries the iterators hold move the starts on.
  CObjRef layout = Find("B")->GetFoundry()->NewLayout();
  std::vector<CObjectHandle*> hints = GiveEntries(Find("B"), main, 2, layout.Handle());
  GiveEntries(Find("C"), main, 1);
  EXPECT_EQ(top_->GetListStartOfDivision(Find("C"), main), 3u);
  EXPECT_EQ(top_->GetListStartOfDivision(Find("D"), main), 4u);
  EXPECT_EQ(Find("A")->GetListStartOfDivision(Find("D"), main), 1u);
  EXPECT_EQ(top_->CountListEntries(main, 0), 4u);
  // A layout that leaves the document leaves no child hint naming it.
  top_->RemoveLayoutFromCursors(layout.Handle());
  for (CObjectHandle* hint : hints)
    EXPECT_EQ(dynamic_cast<CHintBase*>(hint->GetObject())->FirstChildHint(), nullptr);
  // A group division's iterators are emptied when it loses the group flag.
  Find("C")->GetDivisionInfo()->SetGroupFlag(false);
  EXPECT_EQ(Find("C")->GetDivisionInfo()->FindCursorEntry(main)->FirstHint(), nullptr);
}

TEST_F(ListCursorTest, InformationCountsAreCachedUntilRecounted) {
  Build("A B(C)");
  CDocInfo info;
  EXPECT_EQ(info.GetMainListCount(*top_), 2u);
  EXPECT_EQ(info.CountMainListUncached(*top_), 2u);
  info.SetMainListCount(120);
  Add(top_, "D");
  EXPECT_EQ(info.GetMainListCount(*top_), 120u);
  info.RefreshCounts(*top_);
  EXPECT_EQ(info.GetMainListCount(*top_), 3u);
  EXPECT_EQ(info.GetWordCount(*top_), 0u);
  EXPECT_EQ(info.StaleFlags() & 0xF, 0);

  // The file size is that of the file the user-interface record names.
  const std::string path = ::testing::TempDir() + "division_editing_size.bin";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite("twelve bytes", 1, 12, file);
  std::fclose(file);
  ASSERT_NE(top_->GetUIDocData(), nullptr);
  ASSERT_TRUE(top_->GetUIDocData()->SetFileName(path.c_str()));
  info.SetFileSize(5);
  EXPECT_EQ(info.GetFileSize(*top_), 5u);
  info.RecountFileSize(*top_);
  EXPECT_EQ(info.GetFileSize(*top_), 12u);
  std::remove(path.c_str());
}

// A story in the division's foundry holding the text.
CObjRef StoryWithText(CDocument* division, const char* text) {
  CObjRef story = division->GetFoundry()->NewStory();
  CStoryCursor* cursor = CStory::FromHandle(story.Handle())->GetCursor(nullptr, true);
  CCharAttributeSet attributes;
  cursor->InsertConvertedText(attributes, *GetSystemCodePageObject(), text, static_cast<uint16_t>(std::strlen(text)));
  return story;
}

TEST_F(ListCursorTest, WordsAndCharactersOfEveryFlowDivision) {
  Build("A B(C)");
  std::vector<CObjRef> stories{StoryWithText(Find("A"), "one two"), StoryWithText(Find("C"), "three"),
                               StoryWithText(top_, "four")};
  struct Case {
    const char* unflowed;  // the division that loses its flow flag
    uint16_t leftOut;      // content flags of A's story
    uint32_t words;
    uint32_t characters;
  };
  const Case cases[] = {
      {nullptr, 0, 4, 16},
      {nullptr, 0x40, 2, 9},
      {"B", 0, 3, 11},
      {"top", 0, 0, 0},
  };
  for (const Case& c : cases) {
    CDocument* unflowed = !c.unflowed ? nullptr : std::string(c.unflowed) == "top" ? top_ : Find(c.unflowed);
    CContent* a = CContent::Of(stories[0].Handle());
    a->SetContentFlags(c.leftOut);
    if (unflowed) unflowed->GetDivisionInfo()->SetFlowFlag(false);
    uint32_t words = 0;
    uint32_t characters = 0;
    top_->CountWordsAndCharacters(words, characters);
    EXPECT_EQ(words, c.words) << (c.unflowed ? c.unflowed : "all") << " " << c.leftOut;
    EXPECT_EQ(characters, c.characters) << (c.unflowed ? c.unflowed : "all") << " " << c.leftOut;
    // The information's cached counts come from the same walk.
    CDocInfo info;
    EXPECT_EQ(info.GetWordCount(*top_), c.words);
    EXPECT_EQ(info.GetCharacterCount(*top_), c.characters);
    a->ClearContentFlags(c.leftOut);
    if (unflowed) unflowed->GetDivisionInfo()->SetFlowFlag(true);
  }
}

using ChangeMarkTest = DivisionTreeTest;

TEST_F(ChangeMarkTest, RecordChangeMarksEveryAncestor) {
  Build("A(B)");
  CDocument* a = Find("A");
  CDocument* b = Find("B");
  auto clean = [&] {
    for (CDocument* d : {top_, a, b}) d->SetFlags(d->GetFlags() & ~(CDocument::kFlagChanged | CDocument::kFlagEdited));
  };
  clean();
  const uint32_t before = top_->ChangeCounter();
  for (uint16_t kind : {8, 16, 24}) {
    b->RecordChange(kind);
    EXPECT_FALSE(top_->HasFlag(CDocument::kFlagChanged)) << kind;
    EXPECT_EQ(top_->ChangeCounter(), before) << kind;
  }
  b->RecordChange(1);
  for (CDocument* d : {top_, a, b}) {
    EXPECT_TRUE(d->HasFlag(CDocument::kFlagChanged));
    EXPECT_TRUE(d->HasFlag(CDocument::kFlagEdited));
  }
  EXPECT_EQ(top_->ChangeCounter(), before + 1);
  // A frozen document is left as it is, its ancestors are not.
  clean();
  a->SetFlags(a->GetFlags() | CDocument::kFlagFrozen);
  b->RecordChange(0x20);
  EXPECT_FALSE(a->HasFlag(CDocument::kFlagChanged));
  EXPECT_TRUE(top_->HasFlag(CDocument::kFlagChanged));
  EXPECT_TRUE(b->NoteChange(1, false));
}

TEST_F(ChangeMarkTest, MarkFlagsAndChangedFlagsAlongTheTree) {
  Build("A(B)");
  CDocument* b = Find("B");
  b->SetMarkFlagUpward(true);
  EXPECT_TRUE(top_->HasFlag(CDocument::kFlagMarked));
  b->SetMarkFlagUpward(false);
  EXPECT_FALSE(Find("A")->HasFlag(CDocument::kFlagMarked));
  b->RecordChange(1);
  top_->ClearChangedFlags(false);
  EXPECT_FALSE(top_->IsChanged());
  EXPECT_TRUE(b->IsChanged());
  top_->ClearChangedFlags(true);
  EXPECT_FALSE(b->IsChanged());
}

}  // namespace
}  // namespace scx
