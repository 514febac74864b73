// The division tree: linking with its fallbacks, the group and flow walks,
// finding by name, unique names and copies of a document.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/DocStamp.h"
#include "document/info/SortOptions.h"
#include "platform/Clock.h"

namespace scx {
namespace {

class DocumentTreeTest : public ::testing::Test {
 protected:
  DocumentTreeTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
    // The first division is named A; B and C follow it.
    a_ = doc_->FirstChild();
    a_->SetName("A");
    b_ = Add(doc_, "B");
    c_ = Add(doc_, "C");
  }
  ~DocumentTreeTest() override { doc_->ReleaseOwnData(); }

  static CDocument* Add(CDocument* parent, const char* name) {
    CDocument* division = parent->CreateDivision(name, nullptr);
    division->SetName(name);
    return division;
  }
  static std::string Order(CDocument* parent) {
    std::string out;
    for (CDocument* child = parent->FirstChild(); child; child = child->NextSibling()) {
      out += child->CNamedTreeObject::GetName();
      // Each link back agrees with the one forward.
      EXPECT_EQ(child->GetParentDocument(), parent);
      if (CDocument* next = child->NextSibling()) { EXPECT_EQ(next->PreviousSibling(), child); }
    }
    CDocument* last = parent->LastChild();
    EXPECT_EQ(last ? last->NextSibling() : nullptr, nullptr);
    EXPECT_EQ(parent->FirstChild() ? parent->FirstChild()->PreviousSibling() : nullptr, nullptr);
    return out;
  }

  CObjRef top_;
  CDocument* doc_ = nullptr;
  CDocument* a_ = nullptr;
  CDocument* b_ = nullptr;
  CDocument* c_ = nullptr;
};

TEST_F(DocumentTreeTest, InsertionFallsBackToFirstAndLast) {
  enum class Op { kBefore, kAfter, kFirst, kLast };
  struct Case {
    const char* what;
    Op op;
    char ref;  // 0: no reference
    const char* order;
  };
  const Case cases[] = {
      {"before the first", Op::kBefore, 'A', "XABC"},
      {"before none", Op::kBefore, 0, "XABC"},
      {"before the second", Op::kBefore, 'B', "AXBC"},
      {"after the last", Op::kAfter, 'C', "ABCX"},
      {"after none", Op::kAfter, 0, "ABCX"},
      {"after the first", Op::kAfter, 'A', "AXBC"},
      {"first", Op::kFirst, 0, "XABC"},
      {"last", Op::kLast, 0, "ABCX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDocument* x = Add(doc_, "X");
    CObjRef hold(x->Handle());
    doc_->RemoveChild(x);
    ASSERT_EQ(Order(doc_), "ABC");
    CDocument* ref = c.ref == 'A' ? a_ : c.ref == 'B' ? b_ : c.ref == 'C' ? c_ : nullptr;
    switch (c.op) {
      case Op::kBefore:
        doc_->InsertChildBefore(x, ref);
        break;
      case Op::kAfter:
        doc_->InsertChildAfter(x, ref);
        break;
      case Op::kFirst:
        doc_->InsertFirstChild(x);
        break;
      case Op::kLast:
        doc_->InsertLastChild(x);
        break;
    }
    EXPECT_EQ(Order(doc_), c.order);
    EXPECT_EQ(doc_->CountChildren(), 4);
    doc_->RemoveChild(x);
  }
  // Into an empty list: both first and last.
  CDocument* x = Add(a_, "X");
  EXPECT_EQ(a_->FirstChild(), x);
  EXPECT_EQ(a_->LastChild(), x);
  EXPECT_TRUE(doc_->IsAncestorOf(x));
  EXPECT_FALSE(b_->IsAncestorOf(x));
  EXPECT_EQ(x->GetRootDocument(), doc_);
  EXPECT_EQ(x->GetDataOwner(), doc_);
}

TEST_F(DocumentTreeTest, GroupAndFlowWalks) {
  // A holds A1 and A2 (A loses its group flag); C is no group division.
  CDocument* a1 = Add(a_, "A1");
  CDocument* a2 = Add(a_, "A2");
  c_->GetDivisionInfo()->SetGroupFlag(false);
  EXPECT_FALSE(a_->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagGroup));
  EXPECT_TRUE(a_->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagHasDivisions));
  struct Case {
    const char* what;
    CDocument* found;
    CDocument* expected;
  };
  const Case cases[] = {
      {"first group of the top", doc_->FindFirstGroupDivision(), a1},
      {"last group of the top", doc_->FindLastGroupDivision(), b_},
      {"next after A1", a1->FindNextGroupDivision(), a2},
      {"next after A2 goes up to B", a2->FindNextGroupDivision(), b_},
      {"next after B passes C", b_->FindNextGroupDivision(), nullptr},
      {"previous of B is the last of A", b_->FindPreviousGroupDivision(), a2},
      {"previous of A1 goes up: none", a1->FindPreviousGroupDivision(), nullptr},
      {"next group sibling of A", a_->GetNextGroupSibling(), b_},
      {"previous group sibling of C", c_->FindPreviousGroupSibling(), b_},
      {"last group sibling from A", a_->GetLastGroupSibling(), b_},
      {"first flow of the top", doc_->FindFirstFlowDivision(), a1},
      {"next flow after A2: the nearest next sibling of A", a2->FindNextFlowDivision(), b_},
      {"previous flow of C", c_->FindPreviousFlowDivision(), b_},
  };
  for (const Case& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;

  // The previous walk tests only the nearest previous sibling's subtree:
  // with B no group, C finds nothing in B and goes up, past A.
  b_->GetDivisionInfo()->SetGroupFlag(false);
  EXPECT_EQ(c_->FindPreviousGroupDivision(), nullptr);
  // The next walk tests every following sibling.
  EXPECT_EQ(a1->FindNextGroupDivision(), a2);
  a_->GetDivisionInfo()->SetGroupFlag(true);
  EXPECT_EQ(doc_->FindFirstGroupDivision(), a_);
  // Divisions marked 0x20 are passed by.
  a2->GetDivisionInfo()->SetFlags(0x20, true);
  EXPECT_EQ(a1->FindNextUnmarkedGroupDivision(), nullptr);
}

TEST_F(DocumentTreeTest, FindingByNameComparesTheWholeName) {
  std::string base(100, 'n');
  std::string other = base;
  other[79] = 'm';
  CDocument* first = Add(b_, "first");
  CDocument* second = Add(b_, "second");
  first->SetName(base.c_str());
  second->SetName(other.c_str());
  EXPECT_EQ(doc_->FindDivisionByName(base.c_str(), true), first);
  EXPECT_EQ(doc_->FindDivisionByName(other.c_str(), true), second);
  EXPECT_EQ(doc_->FindDivisionByName(base.substr(0, 64).c_str(), true), nullptr);
  EXPECT_EQ(doc_->FindDivisionByName("C", true), c_);
  EXPECT_EQ(doc_->FindDivisionByName("C", false), nullptr);
  // An unnamed division answers to the text form of its id.
  CDocument* unnamed = Add(c_, "u");
  unnamed->SetName(nullptr);
  const std::string idText = unnamed->CNamedTreeObject::GetName();
  ASSERT_EQ(idText.size(), 13u);
  EXPECT_EQ(idText[0], '\x01');
  EXPECT_EQ(doc_->FindDivisionByName(idText.c_str(), true), unnamed);
  EXPECT_EQ(doc_->FindDivisionByName(nullptr, true), nullptr);
}

TEST_F(DocumentTreeTest, NamesMadeInOneSecondDiffer) {
  platform::ScopedClock clock([] { return int64_t{1700000000}; });
  CObjRef ref = CDocument::Create();
  CDocument* document = CDocument::FromRef(ref);
  ASSERT_TRUE(document->Init());
  // The top document and its first division are named in the same second:
  // the division first, keeping the plain form.
  const std::string division = document->FirstChild()->GetDocumentName();
  EXPECT_EQ(division.substr(division.size() - 10), "1700000000");
  EXPECT_EQ(document->GetDocumentName(), division + "-2");
  document->AssignUniqueName();
  EXPECT_EQ(document->GetDocumentName(), division + "-3");
  document->ReleaseOwnData();
}

TEST_F(DocumentTreeTest, CloneCopiesTheSortOptionsStampAndDivisions) {
  doc_->GetSortOptions()->optionValue = 7;
  doc_->GetSortOptions()->keys[2].secondValue = 9;
  doc_->GetStamp()->SetValue(0x515);
  doc_->GetDivisionInfo()->SetName("Top");
  CObjRef copyRef = doc_->Clone(nullptr, CObjRef(), false);
  CDocument* copy = CDocument::FromRef(copyRef);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->GetFoundry(), doc_->GetFoundry());
  EXPECT_EQ(copy->GetSortOptions()->optionValue, 7);
  EXPECT_EQ(copy->GetSortOptions()->keys[2].secondValue, 9);
  EXPECT_EQ(copy->GetStamp()->GetValue(), 0x515);
  EXPECT_STREQ(copy->GetDivisionInfo()->GetName().GetText(), "Top");
  EXPECT_EQ(copy->GetDivisionInfo()->OwnerDocument(), copy->Handle());
  EXPECT_NE(copy->GetDocumentName(), doc_->GetDocumentName());
  ASSERT_EQ(copy->CountChildren(), 3);
  CDocument* first = copy->FirstChild();
  EXPECT_TRUE(first->TakesDataFromOwner());
  EXPECT_EQ(first->Handle()->Owner(), copy->GetFoundry());
  EXPECT_EQ(first->GetDataOwner(), copy);
  EXPECT_EQ(first->CNamedTreeObject::GetName(), "A");
  copy->ReleaseOwnData();
}

}  // namespace
}  // namespace scx
