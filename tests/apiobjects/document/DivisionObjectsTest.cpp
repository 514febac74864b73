// The API objects of divisions, their information and options and of the
// sort options, driven as a host drives them, with a look at the records
// behind them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "apiobjects/document/divisions/DivisionContext.h"
#include "apiobjects/document/info/SortKeyContext.h"
#include "apiobjects/format/ColorContext.h"
#include "core/object/ObjectId.h"
#include "core/strings/DynString.h"
#include "document/app/Application.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/SortOptions.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/lists/ListIterator.h"
#include "layout/Section.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/CommandStackSet.h"
#include "routing/EngineRequests.h"
#include "table/GeneratedTable.h"
#include "text/ParaHint.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

constexpr intptr_t kDivision = 522;
constexpr intptr_t kInfo = 533;
constexpr intptr_t kDivOpts = 131;
constexpr intptr_t kLanguage = 462;
constexpr intptr_t kSortOptions = 497;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class DivisionObjectsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
    document_ = CDocument::FromRef(CCommandEngine::Instance()->StackSet().CurrentStack()->Key());
    ASSERT_NE(document_, nullptr);
    first_ = document_->FirstChild();
    ASSERT_NE(first_, nullptr);
    firstName_ = first_->CNamedTreeObject::GetName();
  }
  void TearDown() override {
    SCXRelease(root_);
    SCXTerminate();
  }

  static int16_t Short(SCXREF ref, intptr_t property) {
    int16_t value = -1;
    if (SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT) != 1) return -1;
    return value;
  }
  static std::string String(SCXREF ref, intptr_t property) {
    char* text = nullptr;
    if (SCXGetComplexProperty(ref, property, &text) != 1 || !text) return "<none>";
    std::string value = text;
    SCXFreeString(text);
    return value;
  }
  SCXREF SelectDivision(SCXREF from, const std::string& name) {
    return SCXSelect1(from, kDivision, Text(name.c_str()), SCX_TYPE_TEXT);
  }

  SCXREF root_ = nullptr;
  CDocument* document_ = nullptr;
  CDocument* first_ = nullptr;
  std::string firstName_;
};

TEST_F(DivisionObjectsTest, DivisionsAreSelectedByNameAndAnswerForThemselves) {
  EXPECT_EQ(SCXSelect(root_, kDivision), nullptr);
  EXPECT_EQ(SelectDivision(root_, "no such division"), nullptr);
  SCXREF division = SelectDivision(root_, firstName_);
  ASSERT_NE(division, nullptr);
  // On a division, 522 is itself: without a name or with its own name only.
  struct ChildCase {
    const char* name;
    bool found;
  };
  for (ChildCase c : {ChildCase{firstName_.c_str(), true}, {"another", false}, {"", false}}) {
    SCXREF child = SelectDivision(division, c.name);
    EXPECT_EQ(child != nullptr, c.found) << c.name;
    if (child) {
      EXPECT_EQ(String(child, 29), firstName_);
      SCXRelease(child);
    }
  }
  SCXREF itself = SCXSelect(division, kDivision);
  EXPECT_NE(itself, nullptr);
  SCXRelease(itself);
  // The division options are the division object's, not the document's.
  EXPECT_EQ(SCXSelect(root_, kDivOpts), nullptr);

  // The document handler runs on the division: its free properties are its own.
  EXPECT_EQ(SCXPrimitive2(division, 96, Text("k"), SCX_TYPE_TEXT, Text("v"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(first_->GetProperty("k"), "v");
  EXPECT_EQ(document_->GetProperty("k"), nullptr);
  EXPECT_EQ(String(division, 29), firstName_);
  EXPECT_EQ(String(division, 88), "");
  EXPECT_EQ(Short(division, 411), 1);
  SCXRelease(division);
}

TEST_F(DivisionObjectsTest, ADivisionNamesTheNextDivisionOfTheGroup) {
  CDocument* second = document_->CreateDivision("Second", nullptr);
  ASSERT_NE(second, nullptr);
  // Divisions are found by their tree names.
  second->CNamedTreeObject::SetName("Second");
  SCXREF division = SelectDivision(root_, firstName_);
  ASSERT_NE(division, nullptr);
  EXPECT_EQ(String(division, 249), "Second");
  EXPECT_EQ(String(division, 99), "Second");
  SCXREF next = SelectDivision(root_, "Second");
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(String(next, 249), "");
  EXPECT_EQ(String(next, 534), firstName_);
  // Undo and edit steps belong to the document at the bottom of the stack:
  // the division passes them on and the request still succeeds.
  EXPECT_EQ(SCXPrimitive1(next, 31, 1, SCX_TYPE_SHORT), 1);
  SCXRelease(next);
  SCXRelease(division);
}

TEST_F(DivisionObjectsTest, InformationFlagsNamesAndTheDocumentFlag) {
  SCXREF division = SelectDivision(root_, firstName_);
  SCXREF info = SCXSelect(division, kInfo);
  ASSERT_NE(info, nullptr);
  CDivisionInfo& stored = *first_->GetDivisionInfo();
  EXPECT_EQ(Short(info, 151), static_cast<int16_t>(stored.GetFlags()));
  struct FlagCase {
    intptr_t property;
    uint16_t flag;
  };
  for (FlagCase c : {FlagCase{93, 0x8}, {439, 0x4}, {575, 0x200}, {155, 0x1}}) {
    ASSERT_EQ(SCXSetProperty(info, c.property, 0, SCX_TYPE_SHORT), 1) << c.property;
    EXPECT_FALSE(stored.HasFlag(c.flag)) << c.property;
    EXPECT_EQ(Short(info, c.property), 0) << c.property;
    ASSERT_EQ(SCXSetProperty(info, c.property, 1, SCX_TYPE_SHORT), 1) << c.property;
    EXPECT_TRUE(stored.HasFlag(c.flag)) << c.property;
    EXPECT_EQ(Short(info, c.property), 1) << c.property;
  }
  // Set on a division, flag 0x8 marks its parent's information as having
  // divisions.
  document_->GetDivisionInfo()->SetFlags(CDivisionInfo::kFlagHasDivisions, false);
  ASSERT_EQ(SCXSetProperty(info, 93, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(info, 93, 1, SCX_TYPE_SHORT), 1);
  EXPECT_TRUE(document_->GetDivisionInfo()->HasFlag(CDivisionInfo::kFlagHasDivisions));
  // A new division has no links.
  EXPECT_EQ(Short(info, 707), 0);
  // 444 is the division's document flag 0x2000, not an information flag.
  const uint16_t before = stored.GetFlags();
  EXPECT_EQ(Short(info, 444), 0);
  ASSERT_EQ(SCXSetProperty(info, 444, 1, SCX_TYPE_SHORT), 1);
  EXPECT_TRUE(first_->HasFlag(0x2000));
  EXPECT_FALSE(document_->HasFlag(0x2000));
  EXPECT_EQ(Short(info, 444), 1);
  EXPECT_EQ(stored.GetFlags(), before);
  ASSERT_EQ(SCXSetProperty(info, 444, 0, SCX_TYPE_SHORT), 1);
  EXPECT_FALSE(first_->HasFlag(0x2000));

  // The whole flag word.
  ASSERT_EQ(SCXSetProperty(info, 151, 0x1203, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetFlags(), 0x1203);

  // Texts; the name must not be empty.
  struct TextCase {
    intptr_t property;
    const char* value;
  };
  for (TextCase c : {TextCase{29, "Chapter 1"}, {109, "Body"}, {119, "file.txt"}, {141, "Second name"}}) {
    ASSERT_EQ(SCXSetProperty(info, c.property, Text(c.value), SCX_TYPE_TEXT), 1) << c.property;
    EXPECT_EQ(String(info, c.property), c.value) << c.property;
  }
  EXPECT_EQ(SCXSetProperty(info, 29, Text(""), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(String(info, 29), "Chapter 1");
  EXPECT_STREQ(stored.GetKind().GetText(), "Body");
  EXPECT_STREQ(stored.GetFirstText().GetText(), "file.txt");
  EXPECT_STREQ(stored.GetSecondText().GetText(), "Second name");
  EXPECT_EQ(SCXSetProperty(info, 141, 5, SCX_TYPE_SHORT), 0);
  EXPECT_STREQ(stored.GetSecondText().GetText(), "Second name");
  // Listed but not answered.
  EXPECT_EQ(Short(info, 357), -1);
  SCXRelease(info);
  SCXRelease(division);
}

TEST_F(DivisionObjectsTest, PageLayoutNameIsSetOnlyToALayoutOfTheFoundry) {
  SCXREF info = SCXSelect(root_, kInfo);
  ASSERT_NE(info, nullptr);
  CDivisionInfo& stored = *document_->GetDivisionInfo();
  const std::string name = String(info, 6);
  EXPECT_NE(name, "<none>");
  CObjectHandle* layout = stored.PageLayout().Get();
  // A name that finds no layout changes nothing.
  EXPECT_EQ(SCXSetProperty(info, 6, Text("no such layout"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(stored.PageLayout().Get(), layout);
  EXPECT_EQ(String(info, 6), name);
  // The empty name takes the page layout away.
  ASSERT_EQ(SCXSetProperty(info, 6, Text(""), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(stored.PageLayout().Get(), nullptr);
  EXPECT_EQ(String(info, 6), "");
  SCXRelease(info);
}

TEST_F(DivisionObjectsTest, DivisionOptionsAndTheirLanguage) {
  SCXREF division = SelectDivision(root_, firstName_);
  SCXREF options = SCXSelect(division, kDivOpts);
  ASSERT_NE(options, nullptr);
  CDivOpts& stored = *first_->GetDivOpts();
  // 444 shows flag 0x1 inverted, 372 flag 0x2.
  EXPECT_EQ(Short(options, 444), 1);
  EXPECT_EQ(Short(options, 372), 0);
  ASSERT_EQ(SCXSetProperty(options, 444, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(options, 372, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(), 0x3);
  EXPECT_EQ(Short(options, 444), 0);
  EXPECT_EQ(Short(options, 372), 1);
  ASSERT_EQ(SCXSetProperty(options, 444, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(), 0x2);
  EXPECT_EQ(Short(options, 529), -1);

  SCXREF language = SCXSelect(options, kLanguage);
  ASSERT_NE(language, nullptr);
  EXPECT_EQ(Short(language, 237), 0);
  // Written back when the language object is deselected: here, when the
  // options become current again.
  ASSERT_EQ(SCXSetProperty(language, 237, 1033, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(language, 237), 1033);
  EXPECT_EQ(stored.GetLanguage().language, 0);
  EXPECT_EQ(Short(options, 444), 1);
  EXPECT_EQ(stored.GetLanguage().language, 1033);
  EXPECT_EQ(Short(language, 237), 1033);
  SCXRelease(language);

  // A user-interface record marked read-only keeps the options.
  first_->GetUIDocData()->SetFlag(CUIDocData::kFlagFrozen, true);
  EXPECT_EQ(SCXSetProperty(options, 372, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.GetValue(), 0x2);
  SCXRelease(options);
  SCXRelease(division);
}

TEST_F(DivisionObjectsTest, SortOptionsOfANewDocument) {
  SCXREF sort = SCXSelect(root_, kSortOptions);
  ASSERT_NE(sort, nullptr);
  EXPECT_EQ(Short(sort, 35), 1);
  EXPECT_EQ(Short(sort, 93), 1);
  EXPECT_EQ(Short(sort, 115), 1);
  EXPECT_EQ(String(sort, 18), "");
  EXPECT_EQ(String(sort, 223), "");
  for (intptr_t type : {498, 499, 500}) {
    SCXREF key = SCXSelect(sort, type);
    ASSERT_NE(key, nullptr) << type;
    EXPECT_EQ(Short(key, 329), 1) << type;
    EXPECT_EQ(Short(key, 142), 1) << type;
    EXPECT_EQ(Short(key, 151), 0) << type;
    EXPECT_EQ(Short(key, 159), 0) << type;
    EXPECT_EQ(Short(key, 38), 1) << type;
    EXPECT_EQ(Short(key, 195), 0) << type;
    SCXRelease(key);
  }
  SCXRelease(sort);
}

TEST_F(DivisionObjectsTest, SortOptionsAndKeysAreSetInTheRecord) {
  SortOptions& stored = *document_->GetSortOptions();
  SCXREF sort = SCXSelect(root_, kSortOptions);
  ASSERT_EQ(SCXSetProperty(sort, 35, 7, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(sort, 93, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.optionValue, 7);
  EXPECT_EQ(stored.optionFlags, 0x2);
  ASSERT_EQ(SCXSetProperty(sort, 115, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(sort, 93, 5, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.optionFlags, 0x1);
  // Only the first character of a text is kept; the empty text stores 0.
  ASSERT_EQ(SCXSetProperty(sort, 18, Text("xyz"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(sort, 18), "x");
  ASSERT_EQ(SCXSetProperty(sort, 223, Text(";"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(stored.secondCharacter, ';');
  ASSERT_EQ(SCXSetProperty(sort, 18, Text(""), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(stored.firstCharacter, 0);
  EXPECT_EQ(SCXSetProperty(sort, 18, 3, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(Short(sort, 329), -1);

  SCXREF key = SCXSelect(sort, 499);
  ASSERT_NE(key, nullptr);
  SortKey& second = stored.keys[1];
  // The choice of bits 2 to 4: 1 to 3 set one bit, anything else none.
  struct ChoiceCase {
    intptr_t set;
    uint16_t bits;
    int16_t reads;
  };
  for (ChoiceCase c : {ChoiceCase{2, 0x8, 2}, {3, 0x10, 3}, {4, 0, 4}, {0, 0, 4}, {1, 0x4, 1}, {9, 0, 4}}) {
    ASSERT_EQ(SCXSetProperty(key, 38, c.set, SCX_TYPE_SHORT), 1) << c.set;
    EXPECT_EQ(second.flags & 0x1C, c.bits) << c.set;
    EXPECT_EQ(Short(key, 38), c.reads) << c.set;
  }
  // 151 and 159 show bits 0 and 1 inverted; 195 shows bit 5.
  ASSERT_EQ(SCXSetProperty(key, 151, 1, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(key, 159, 0, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(key, 195, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(second.flags, 0x20 | 0x2);
  EXPECT_EQ(Short(key, 151), 1);
  EXPECT_EQ(Short(key, 159), 0);
  EXPECT_EQ(Short(key, 195), 1);
  ASSERT_EQ(SCXSetProperty(key, 329, 12, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(key, 142, 13, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(second.value, 12);
  EXPECT_EQ(second.secondValue, 13);
  // The other keys keep their defaults.
  EXPECT_EQ(stored.keys[0].flags, 7);
  EXPECT_EQ(stored.keys[2].value, 1);
  EXPECT_EQ(SCXSetProperty(key, 329, Text("x"), SCX_TYPE_TEXT), 0);
  SCXRelease(key);
  SCXRelease(sort);
}

// The division-tree primitives of the document object.
class DivisionTreeTest : public DivisionObjectsTest {
 protected:
  // Primitive 7: answers the new division's name, "<failed>" on status 0.
  std::string Create(SCXREF ref, const char* name, const char* parent, bool before, const char* sibling) {
    char* text = nullptr;
    if (SCXPrimitiveWithComplexReturn4(ref, 7, &text, Text(name), SCX_TYPE_TEXT, Text(parent), SCX_TYPE_TEXT,
                                       before ? 1 : 0, SCX_TYPE_SHORT, Text(sibling), SCX_TYPE_TEXT) != 1) {
      return "<failed>";
    }
    std::string made = text ? text : "";
    SCXFreeString(text);
    return made;
  }
  int32_t Tree(intptr_t operation, const std::string& name, const std::string& target = "", bool before = false,
               const std::string& sibling = "") {
    return SCXPrimitive4(root_, operation, Text(name.c_str()), SCX_TYPE_TEXT, Text(target.c_str()), SCX_TYPE_TEXT,
                         before ? 1 : 0, SCX_TYPE_SHORT, Text(sibling.c_str()), SCX_TYPE_TEXT);
  }
  // The names kept in the children's information, in order.
  static std::vector<std::string> Order(CDocument* parent) {
    std::vector<std::string> names;
    for (CDocument* child = parent->FirstChild(); child; child = child->NextSibling()) {
      const char* name = child->GetDivisionInfo()->GetName().GetText();
      names.emplace_back(name ? name : "");
    }
    return names;
  }
  std::string FirstInfoName() const {
    const char* name = first_->GetDivisionInfo()->GetName().GetText();
    return name ? name : "";
  }
  // A describe listing as the document object answers it.
  void Describe(CDocument* document, int16_t kind, CRequest& request) {
    CDocumentContext context(document->SelfRef());
    request.AddArgShort(32);
    request.AddArgShort(kind);
    ASSERT_EQ(context.Handle(32, *CCommandEngine::Instance()->StackSet().CurrentStack(), request),
              RequestStatus::kDone);
  }
};

TEST_F(DivisionTreeTest, CreatesDivisionsBesideNeighboursAndUnderParents) {
  const std::string f = FirstInfoName();
  struct CreateCase {
    const char* name;
    const char* parent;
    bool before;
    const char* siblingInfoName;
    std::vector<std::string> top;
  };
  std::vector<std::pair<std::string, std::string>> made;  // info name, tree name
  auto treeName = [&](const char* infoName) {
    for (const auto& [info, tree] : made) {
      if (info == infoName) return tree;
    }
    return std::string(infoName);
  };
  for (const CreateCase& c : std::vector<CreateCase>{
           {"A", "", false, "", {f, "A"}},
           {"B", "", true, "", {"B", f, "A"}},
           {"C", "", true, "A", {"B", f, "C", "A"}},
           {"D", "A", false, "", {"B", f, "C", "A"}},
           // A parent that is not there: under this document.
           {"E", "no such parent", false, "", {"B", f, "C", "A", "E"}},
       }) {
    const std::string parent = *c.parent ? treeName(c.parent) : "";
    std::string name =
        Create(root_, c.name, *c.parent ? parent.c_str() : c.parent, c.before, treeName(c.siblingInfoName).c_str());
    ASSERT_NE(name, "<failed>") << c.name;
    ASSERT_FALSE(name.empty()) << c.name;
    made.emplace_back(c.name, name);
    EXPECT_EQ(Order(document_), c.top) << c.name;
    // The answer names the division for the division object.
    SCXREF division = SelectDivision(root_, name);
    EXPECT_NE(division, nullptr) << c.name;
    SCXRelease(division);
  }
  EXPECT_EQ(Order(document_->FindDivisionByName(treeName("A").c_str(), true)), (std::vector<std::string>{"D"}));
  // The division path: the information names up to the root.
  for (const char* name : {"D", "A"}) {
    SCXREF division = SelectDivision(root_, treeName(name));
    EXPECT_EQ(String(division, 183), std::string(name) == "D" ? "D\\A" : "A");
    SCXRelease(division);
  }
  // The name is required.
  EXPECT_EQ(SCXPrimitive(root_, 7), 0);

  // Describe 29: every division's information name, depth first.
  char** texts = nullptr;
  int16_t count = 100;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList1(root_, 32, &texts, &count, 29, SCX_TYPE_SHORT), 1);
  std::vector<std::string> listed(texts, texts + count);
  SCXFreeStringList(texts, count);
  EXPECT_EQ(listed, (std::vector<std::string>{"B", f, "C", "A", "D", "E"}));
  EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(root_, 32, &texts, &count, 7, SCX_TYPE_SHORT), 0);
}

TEST_F(DivisionTreeTest, DeletesMovesAndDuplicatesNamedDivisions) {
  const std::string f = FirstInfoName();
  // The only group division stays.
  EXPECT_EQ(Tree(8, firstName_), 1);
  EXPECT_EQ(Order(document_), (std::vector<std::string>{f}));
  const std::string a = Create(root_, "A", "", false, "");
  const std::string b = Create(root_, "B", "", false, "");
  struct TreeCase {
    intptr_t operation;
    std::string name;
    std::string target;
    bool before;
    std::string sibling;
    std::vector<std::string> top;
  };
  for (const TreeCase& c : std::vector<TreeCase>{
           {8, "no such division", "", false, "", {f, "A", "B"}},
           {85, b, "", true, a, {f, "B", "A"}},
           {85, b, "", false, "", {f, "A", "B"}},
           // Into itself: nothing moves.
           {85, a, a, false, "", {f, "A", "B"}},
           {167, a, "", true, firstName_, {"A", f, "A", "B"}},
           {8, b, "", false, "", {"A", f, "A"}},
       }) {
    EXPECT_EQ(Tree(c.operation, c.name, c.target, c.before, c.sibling), 1) << c.operation << " " << c.name;
    EXPECT_EQ(Order(document_), c.top) << c.operation << " " << c.name;
  }
  // Information flag 0x20 keeps a division.
  document_->LastChild()->GetDivisionInfo()->SetFlags(0x20, true);
  EXPECT_EQ(Tree(8, a), 1);
  EXPECT_EQ(Order(document_).size(), 3u);
  // The name is required.
  EXPECT_EQ(SCXPrimitive(root_, 8), 0);
  EXPECT_EQ(SCXPrimitive(root_, 85), 0);
  EXPECT_EQ(SCXPrimitive(root_, 167), 0);
  EXPECT_EQ(SCXPrimitive1(root_, 138, Text(a.c_str()), SCX_TYPE_TEXT), 0);
}

TEST_F(DivisionTreeTest, DeletionIsEnabledWhileAnotherFlowGroupDivisionIsLeft) {
  CRequest request(kRequestPrimitive);
  auto enabled = [&](CDocument* division) {
    CDocumentContext context(division->SelfRef());
    return context.IsPrimitiveEnabled(8, request) == Decision::kYes;
  };
  EXPECT_FALSE(enabled(first_));
  EXPECT_FALSE(enabled(document_));
  CDocument* second = document_->CreateDivision("Second", nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(enabled(first_));
  EXPECT_TRUE(enabled(second));
  // Not when the other division is kept out (document flag 0x2000) or its
  // information forbids deleting.
  second->SetFlags(second->GetFlags() | 0x2000);
  EXPECT_FALSE(enabled(first_));
  second->SetFlags(second->GetFlags() & ~0x2000u);
  first_->GetDivisionInfo()->SetFlags(0x20, true);
  EXPECT_FALSE(enabled(first_));
  EXPECT_FALSE(enabled(second));
}

TEST_F(DivisionTreeTest, DescribesTheTreeWithCountsNamesAndDetails) {
  const std::string a = Create(root_, "A", "", false, "");
  CDocument* divisionA = document_->FindDivisionByName(a.c_str(), true);
  ASSERT_NE(divisionA, nullptr);
  const std::string d = Create(root_, "D", a.c_str(), false, "");
  {
    CRequest request(kRequestPrimitive);
    Describe(document_, 522, request);
    // count 2; first, its info name, its count 0; A, "A", count 1; D, "D", count 0.
    int32_t value = -1;
    const char* text = nullptr;
    ASSERT_EQ(request.GetResultCount(), 10u);
    ASSERT_TRUE(request.GetResultLong(0, &value));
    EXPECT_EQ(value, 2);
    ASSERT_TRUE(request.GetResultString(1, &text));
    EXPECT_EQ(text, firstName_);
    ASSERT_TRUE(request.GetResultLong(3, &value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(request.GetResultString(4, &text));
    EXPECT_EQ(text, a);
    ASSERT_TRUE(request.GetResultString(5, &text));
    EXPECT_STREQ(text, "A");
    ASSERT_TRUE(request.GetResultLong(6, &value));
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(request.GetResultString(7, &text));
    EXPECT_EQ(text, d);
  }
  {
    CRequest request(kRequestPrimitive);
    Describe(divisionA, 131, request);
    // count 1; D: name, info name, flag set, four colour values, kind, sections 0; D's own count 0.
    ASSERT_EQ(request.GetResultCount(), 11u);
    int32_t count = -1;
    int16_t value = -1;
    ASSERT_TRUE(request.GetResultLong(0, &count));
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(request.GetResultShort(3, &value));
    EXPECT_EQ(value, 0x08 | 0x04);
    ASSERT_TRUE(request.GetResultShort(7, &value));
    EXPECT_EQ(value, CDivisionInfo::kColorKindLightGrey);
    ASSERT_TRUE(request.GetResultShort(9, &value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(request.GetResultLong(10, &count));
    EXPECT_EQ(count, 0);
  }
}

TEST_F(DivisionTreeTest, KeepsTheFirstChildSweepsUnmarkedAndNamesByListPosition) {
  char* text = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn2(root_, 139, &text, 1, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(std::string(text ? text : ""), firstName_);
  SCXFreeString(text);
  ASSERT_EQ(SCXPrimitiveWithComplexReturn2(root_, 139, &text, 1, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(std::string(text ? text : ""), FirstInfoName());
  SCXFreeString(text);

  Create(root_, "A", "", false, "");
  Create(root_, "B", "", false, "");
  // Only marked divisions stay through a sweep.
  document_->LastChild()->SetFlags(document_->LastChild()->GetFlags() | CDocument::kFlagMarked);
  first_->SetFlags(first_->GetFlags() | CDocument::kFlagMarked);
  EXPECT_EQ(SCXPrimitive(root_, 47), 1);
  EXPECT_EQ(Order(document_), (std::vector<std::string>{FirstInfoName(), "B"}));
  // Keeping the first child answers 1: the child's page layout shows a new
  // empty story.
  SCXREF division = SelectDivision(root_, firstName_);
  SCXREF info = SCXSelect(division, kInfo);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(String(info, 106), "");
  EXPECT_EQ(SCXPrimitive(root_, 62), 1);
  EXPECT_EQ(Order(document_), (std::vector<std::string>{FirstInfoName()}));
  const std::string story = String(info, 106);
  EXPECT_NE(story, "");
  EXPECT_NE(story, "<none>");
  SCXREF shown = SCXSelect(info, 18);
  EXPECT_NE(shown, nullptr);
  SCXRelease(shown);
  SCXRelease(info);
  SCXRelease(division);
}

TEST_F(DivisionTreeTest, InformationShowsWhatItsPageLayoutShows) {
  // The top document's: its foundry's objects are found by their id texts.
  SCXREF info = SCXSelect(root_, kInfo);
  ASSERT_NE(info, nullptr);
  // A new page layout shows nothing: no content name, no story, and every
  // division's information is simple.
  EXPECT_EQ(String(info, 106), "");
  EXPECT_EQ(SCXSelect(info, 18), nullptr);
  EXPECT_EQ(Short(root_, 411), 1);

  // A page layout showing a story becomes the page layout; then a frame
  // showing another story.
  SCXREF foundry = SCXSelect(root_, 84);
  ASSERT_NE(foundry, nullptr);
  auto made = [foundry](intptr_t type, const char* kind) {
    char* name = nullptr;
    const int32_t status =
        kind ? SCXPrimitiveWithComplexReturn2(foundry, 21, &name, type, SCX_TYPE_SHORT, Text(kind), SCX_TYPE_TEXT)
             : SCXPrimitiveWithComplexReturn1(foundry, 21, &name, type, SCX_TYPE_SHORT);
    std::string result = status == 1 && name ? name : "<none>";
    SCXFreeString(name);
    return result;
  };
  for (const char* kind : {"7", "8"}) {
    const std::string storyName = made(18, nullptr);
    const std::string layoutName = made(6, kind);
    SCXREF layout = SCXSelect1(foundry, 6, Text(layoutName.c_str()), SCX_TYPE_TEXT);
    ASSERT_NE(layout, nullptr) << kind;
    if (*kind == '7') { EXPECT_EQ(String(layout, 109), "Page"); }
    ASSERT_EQ(SCXSetProperty(layout, 106, Text(storyName.c_str()), SCX_TYPE_TEXT), 1);
    SCXRelease(layout);
    ASSERT_EQ(SCXSetProperty(info, 6, Text(layoutName.c_str()), SCX_TYPE_TEXT), 1);
    EXPECT_EQ(String(info, 106), storyName) << kind;
    SCXREF shown = SCXSelect(info, 18);
    ASSERT_NE(shown, nullptr) << kind;
    // A story object: it holds text.
    EXPECT_EQ(Short(shown, 253), 1);
    SCXRelease(shown);
    // The information is still current after the story object went.
    EXPECT_EQ(String(info, 106), storyName);
  }
  SCXRelease(foundry);
  // Only the document and those above it are no longer simple.
  EXPECT_EQ(Short(root_, 411), 0);
  SCXREF first = SelectDivision(root_, firstName_);
  EXPECT_EQ(Short(first, 411), 1);
  SCXRelease(first);
  SCXRelease(info);
}

TEST_F(DivisionTreeTest, TheInformationsColourIsEditedAsACopyAndTakenBack) {
  SCXREF division = SelectDivision(root_, firstName_);
  SCXREF info = SCXSelect(division, kInfo);
  ASSERT_NE(info, nullptr);
  CDivisionInfo& stored = *first_->GetDivisionInfo();
  SCXREF color = SCXSelect(info, 53);
  ASSERT_NE(color, nullptr);
  EXPECT_EQ(Short(color, 80), CColor::kLightGrey);
  int16_t state = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn(color, 58, &state, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(state, 0);
  // Each edit, then the four fields as the object reads them.
  struct EditCase {
    intptr_t property;  // 0: primitive 32918 with the three values
    int16_t value;
    int16_t fields[4];
  };
  const EditCase cases[] = {
      {77, 0x1200, {0x1200, 0, 0, CColor::kExplicit}},
      {79, 0x3400, {0x1200, 0, 0x3400, CColor::kExplicit}},
      // A named kind implies its components; kind 0 keeps them.
      {80, CColor::kRed, {0, 0, 0, CColor::kRed}},
      {0, 0x0100, {0x0100, 0x0200, 0x0300, CColor::kExplicit}},
      {80, CColor::kExplicit, {0x0100, 0x0200, 0x0300, CColor::kExplicit}},
  };
  for (const EditCase& c : cases) {
    if (c.property) {
      ASSERT_EQ(SCXSetProperty(color, c.property, c.value, SCX_TYPE_SHORT), 1) << c.property;
    } else {
      ASSERT_EQ(SCXPrimitive3(color, 32918, 0x0100, SCX_TYPE_SHORT, 0x0200, SCX_TYPE_SHORT, 0x0300, SCX_TYPE_SHORT), 1);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Short(color, 77 + i), c.fields[i]) << c.property << " " << i;
  }
  // A missing component or a text changes nothing.
  EXPECT_EQ(SCXPrimitive2(color, 32918, 9, SCX_TYPE_SHORT, 9, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXSetProperty(color, 77, Text("red"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(Short(color, 77), 0x0100);
  int32_t ref = 0;
  ASSERT_EQ(SCXPrimitiveWithReturn(color, 32935, &ref, SCX_TYPE_LONG), 1);
  EXPECT_EQ(ref, 0x030201);
  // The information keeps its colour until the object is deselected.
  EXPECT_EQ(stored.GetColor().GetKind(), CColor::kLightGrey);
  SCXRelease(color);
  EXPECT_EQ(Short(info, 151), static_cast<int16_t>(stored.GetFlags()));
  EXPECT_EQ(stored.GetColor().GetRed(), 0x0100);
  EXPECT_EQ(stored.GetColor().GetBlue(), 0x0300);
  EXPECT_EQ(stored.GetColor().GetKind(), CColor::kExplicit);
  // Automatic, taken back the same way.
  color = SCXSelect(info, 53);
  ASSERT_EQ(SCXPrimitive(color, 65), 1);
  SCXRelease(color);
  EXPECT_EQ(Short(info, 151), static_cast<int16_t>(stored.GetFlags()));
  EXPECT_EQ(stored.GetColor().GetKind(), 99);
  SCXRelease(info);
  SCXRelease(division);
}

TEST(ColorContextTest, EveryColourObjectAnswersTheFamilyTypeAndItsOwnChild) {
  CColorContext first(CColor(1, 2, 3), CBaseColorContext::kInherited);
  CColorContext2 second(CColor(), 0);
  EXPECT_EQ(first.GetApiType(), 552);
  EXPECT_EQ(second.GetApiType(), 552);
  EXPECT_EQ(first.ClassTable()[0], 53);
  EXPECT_EQ(second.ClassTable()[0], 99);
  char name[32] = {};
  second.GetDebugName(name, sizeof name);
  EXPECT_STREQ(name, "CColorContext2");
  EXPECT_EQ(first.GetColor().GetBlue(), 3);
}

TEST_F(DivisionTreeTest, FlowFlagAndFileTextKeepTheDivisionsStateInStep) {
  SCXREF division = SelectDivision(root_, firstName_);
  SCXREF info = SCXSelect(division, kInfo);
  ASSERT_NE(info, nullptr);
  CDivisionInfo& stored = *first_->GetDivisionInfo();
  // Only a flow division keeps list-cursor entries.
  ASSERT_EQ(stored.CursorEntryCount(), 1u);
  ASSERT_EQ(SCXSetProperty(info, 155, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.CursorEntryCount(), 0u);
  ASSERT_EQ(SCXSetProperty(info, 155, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(stored.CursorEntryCount(), 1u);
  EXPECT_NE(stored.FindCursorEntry(document_->GetMainListCursor()), nullptr);

  // A new file text lets a deferred division kept apart leave the deferred
  // state; an unchanged text, or a division not kept apart, stays deferred.
  struct TextCase {
    bool apart;
    const char* text;
    bool deferredAfter;
  };
  for (TextCase c : {TextCase{true, "a.txt", false}, {true, "", true}, {false, "b.txt", true}}) {
    ASSERT_EQ(SCXSetProperty(info, 119, Text(""), SCX_TYPE_TEXT), 1);
    first_->SetChildrenApart(c.apart);
    first_->SetDeferFlag(true);
    ASSERT_EQ(SCXSetProperty(info, 119, Text(c.text), SCX_TYPE_TEXT), 1) << c.text;
    EXPECT_EQ(first_->HasBaseFlag(CDocument::kBaseDeferred), c.deferredAfter) << c.text;
    EXPECT_EQ(String(info, 119), c.text);
  }
  first_->SetChildrenApart(false);
  first_->SetDeferFlag(false);
  SCXRelease(info);
  SCXRelease(division);
}

TEST_F(DivisionTreeTest, ChildrenKeptApartShowInTheStateBitThePathAndTheListing) {
  const std::string a = Create(root_, "A", "", false, "");
  const std::string d = Create(root_, "D", a.c_str(), false, "");
  CDocument* divisionA = document_->FindDivisionByName(a.c_str(), true);
  ASSERT_NE(divisionA, nullptr);
  SCXREF upper = SelectDivision(root_, a);
  SCXREF lower = SelectDivision(root_, d);
  ASSERT_NE(upper, nullptr);
  ASSERT_NE(lower, nullptr);
  EXPECT_EQ(String(lower, 183), "D\\A");
  EXPECT_EQ(Short(upper, 71), 0);
  // Kept apart as a file may say; a host's set changes nothing.
  EXPECT_EQ(SCXSetProperty(upper, 71, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(upper, 71), 0);
  divisionA->SetChildrenApart(true);
  EXPECT_EQ(Short(upper, 71), 1);
  EXPECT_EQ(Short(lower, 71), 0);
  EXPECT_EQ(String(lower, 183), "D");
  {
    CRequest request(kRequestPrimitive);
    Describe(document_, 131, request);
    // count 2; the first division (11 results with its own count); then A:
    // name, info name, flag set.
    int16_t flags = -1;
    const char* text = nullptr;
    ASSERT_TRUE(request.GetResultString(11, &text));
    EXPECT_EQ(text, a);
    ASSERT_TRUE(request.GetResultShort(13, &flags));
    EXPECT_EQ(flags, 0x01 | 0x10 | 0x08 | 0x04);
    ASSERT_TRUE(request.GetResultShort(3, &flags));
    EXPECT_EQ(flags & 0x01, 0);
  }
  divisionA->SetChildrenApart(false);
  SCXRelease(lower);
  SCXRelease(upper);
}

TEST_F(DivisionTreeTest, DetailsListEverySectionOfTheDivisionsFoundry) {
  const std::string a = Create(root_, "A", "", false, "");
  CDocument* divisionA = document_->FindDivisionByName(a.c_str(), true);
  ASSERT_NE(divisionA, nullptr);
  CFoundry* foundry = divisionA->GetFoundry();
  ASSERT_FALSE(foundry->NewSection().IsEmpty());
  CObjRef index = foundry->NewIndexSection();
  ASSERT_NE(CSection::Of(index.Handle()), nullptr);
  CSection::Of(index.Handle())->SetName("Index 1");
  // Only a section with its section flag set shows its details.
  CSection::Of(index.Handle())->SetGroupStart(true);
  CRequest request(kRequestPrimitive);
  Describe(document_, 131, request);
  // After the first division (results 1 to 10): A's name, info name, flags,
  // colour, kind, then its section count and sections, then its own count.
  ASSERT_EQ(request.GetResultCount(), 29u);
  struct ShortCase {
    size_t at;
    int16_t value;
  };
  for (ShortCase c :
       {ShortCase{9, 0}, {19, 2}, {20, 0}, {21, 1}, {24, 0}, {25, 0}, {26, 0}, {27, CColor::kLightGrey}}) {
    int16_t value = -1;
    ASSERT_TRUE(request.GetResultShort(c.at, &value)) << c.at;
    EXPECT_EQ(value, c.value) << c.at;
  }
  const char* text = nullptr;
  ASSERT_TRUE(request.GetResultString(22, &text));
  EXPECT_STREQ(text, "Index 1");
  ASSERT_TRUE(request.GetResultString(23, &text));
  EXPECT_STREQ(text, "");
  int32_t count = -1;
  ASSERT_TRUE(request.GetResultLong(28, &count));
  EXPECT_EQ(count, 0);
}

// A table of contents an object of the document generates.
class TableOfContents : public CGeneratedTable {
 public:
  uint16_t RowCount() const override { return rows; }
  bool HasCell(uint16_t row, uint16_t column) const override { return row < rows && column == 0; }
  void DeleteOrMarkRows(CDocument&, uint16_t, uint16_t count, const CListCursor* cursor) override {
    rows = static_cast<uint16_t>(rows - count);
    viewSeen = cursor;
  }
  void DeleteCellText(uint16_t, uint16_t) override { ++cellsCleared; }
  uint16_t GetScopeKind() const override { return 0; }
  const char* GetScopeName(ScopeName) const override { return ""; }

  uint16_t rows = 3;
  int cellsCleared = 0;
  const CListCursor* viewSeen = nullptr;
};

class TableOfContentsObject : public CNamedTreeObject, public CTableGenerator {
 public:
  uint16_t GetClassId() const override { return 4001; }
  CGeneratedTable* GetGeneratedTable() override { return &table; }
  TableOfContents table;
};

TEST_F(DivisionTreeTest, EmptiesATableFoundByNameOrIdInTheDivisionThatHoldsIt) {
  const std::string a = Create(root_, "A", "", false, "");
  CDocument* divisionA = document_->FindDivisionByName(a.c_str(), true);
  ASSERT_NE(divisionA, nullptr);
  std::vector<CObjRef> held;
  auto add = [&held](CFoundry* foundry, const char* name) {
    auto* made = new TableOfContentsObject();
    held.emplace_back();
    held.back().AttachPointer(made->Handle());
    held.back().Handle()->SetOwner(foundry);
    made->SetName(name);
    foundry->AddNamedObject(held.back());
    return made;
  };
  TableOfContentsObject* top = add(document_->GetFoundry(), "Contents");
  TableOfContentsObject* inA = add(divisionA->GetFoundry(), "Index");
  const std::string idText = ObjectIdText(top->Handle()->Id());
  SCXREF division = SelectDivision(root_, a);
  ASSERT_NE(division, nullptr);
  struct TableCase {
    SCXREF from;
    std::string key;
    intptr_t keep;
    int32_t status;
    TableOfContentsObject* table;
    uint16_t rowsAfter;
  };
  const TableCase cases[] = {
      // The object is looked for in the top document's foundry, by name or
      // id, also from a division; a division's own objects are not found.
      {root_, "Contents", 1, 1, top, 3},
      {division, "Contents", 0, 1, top, 1},
      {division, "Index", 0, 0, inA, 3},
      // Unknown, empty or missing keys fail and change nothing.
      {root_, "No such table", 0, 0, nullptr, 0},
      {root_, "", 0, 0, nullptr, 0},
  };
  for (const TableCase& c : cases) {
    EXPECT_EQ(SCXPrimitive2(c.from, 150, Text(c.key.c_str()), SCX_TYPE_TEXT, c.keep, SCX_TYPE_SHORT), c.status)
        << c.key;
    if (c.table) { EXPECT_EQ(c.table->table.rows, c.rowsAfter) << c.key; }
  }
  EXPECT_EQ(top->table.viewSeen, document_->GetMainListCursor());
  // One row left: its cell text goes.
  EXPECT_EQ(SCXPrimitive2(root_, 150, Text(idText.c_str()), SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(top->table.cellsCleared, 1);
  EXPECT_EQ(SCXPrimitive1(root_, 150, 7, SCX_TYPE_SHORT), 0);
  EXPECT_EQ(SCXPrimitive(root_, 150), 0);
  SCXRelease(division);
}

TEST_F(DivisionTreeTest, TheDocumentJustReadIsInsertedBesideTheDivisionOrInItsPlace) {
  // A document as the application keeps it after a read: its first
  // division with a style of its own, and two more divisions.
  auto read = [](const char* style) {
    CObjRef made = CDocument::Create();
    CDocument* other = CDocument::FromRef(made);
    EXPECT_TRUE(other && other->Init());
    bool created = false;
    other->FirstChild()->GetFoundry()->GetOrCreateTextStyle(style, true, created);
    for (const char* name : {"R1", "R2"}) other->CreateDivision(name, nullptr);
    GetApplication()->SetDocumentJustRead(made);
    return made;
  };
  CApplication* application = GetApplication();
  ASSERT_NE(application, nullptr);
  // Nothing read: nothing happens; a paste fails.
  EXPECT_EQ(SCXPrimitive(root_, 5), 1);
  EXPECT_EQ(SCXPrimitive(root_, 16), 0);
  EXPECT_EQ(Order(document_).size(), 1u);

  // The first division is empty: the read divisions take its place.
  CObjRef first = read("Quote");
  CDocument* original = CDocument::FromRef(first);
  SCXREF division = SelectDivision(root_, firstName_);
  ASSERT_NE(division, nullptr);
  EXPECT_EQ(SCXPrimitive(division, 5), 1);
  SCXRelease(division);
  EXPECT_FALSE(application->HasDocumentJustRead());
  EXPECT_TRUE(original->HasFlag(0x400000));
  EXPECT_EQ(Order(document_), (std::vector<std::string>{"", "R1", "R2"}));
  EXPECT_EQ(document_->FindDivisionByName(firstName_.c_str(), true), nullptr);
  // Copies in this document's foundries; the read document keeps its own.
  CDocument* inserted = document_->FirstChild();
  EXPECT_NE(inserted->GetFoundry(), original->FirstChild()->GetFoundry());
  EXPECT_EQ(original->CountChildren(), 3u);
  first.Release();

  // Into a document with contents the first read division brings only its
  // styles; the others follow this document's last division.
  // (Two layouts under its root.)
  SCXREF foundry = SCXSelect(root_, 84);
  for (int i = 0; i < 2; ++i) {
    char* frame = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry, 21, &frame, 6, SCX_TYPE_SHORT), 1);
    document_->GetDivisionInfo()->AddLayout(document_->GetFoundry()->FindObject(frame));
    SCXFreeString(frame);
  }
  SCXRelease(foundry);
  ASSERT_EQ(Short(root_, 411), 0);
  CObjRef second = read("Motto");
  EXPECT_EQ(SCXPrimitive(root_, 5), 1);
  EXPECT_EQ(Order(document_), (std::vector<std::string>{"", "R1", "R2", "R1", "R2"}));
  EXPECT_FALSE(document_->GetFoundry()->FindTextStyle("Motto").IsEmpty());

  // A paste takes the document read; with no content copied it answers 0.
  CObjRef third = read("Other");
  EXPECT_EQ(SCXPrimitive(root_, 16), 0);
  EXPECT_FALSE(application->HasDocumentJustRead());
  EXPECT_EQ(Order(document_).size(), 5u);

  // A document inserted into itself: its divisions once more, after the
  // first, and no more.
  application->SetDocumentJustRead(document_->SelfRef());
  EXPECT_EQ(SCXPrimitive(root_, 5), 1);
  EXPECT_EQ(Order(document_), (std::vector<std::string>{"", "R1", "R2", "R1", "R2", "R1", "R2", "R1", "R2"}));
}

TEST_F(DivisionTreeTest, PastingTheDocumentJustReadCopiesItsFirstDivisionsStoryIntoThisFoundry) {
  // A read document whose first division shows a story of two paragraphs;
  // with the group flag cleared there is nothing to paste.
  for (bool group : {true, false}) {
    CObjRef made = CDocument::Create();
    CDocument* read = CDocument::FromRef(made);
    ASSERT_TRUE(read && read->Init());
    CDivisionInfo* info = read->FirstChild()->GetDivisionInfo();
    if (!info->GetPageContent()) info->GiveNewStoryToPageLayout();
    CStory* story = CStory::FromHandle(info->GetPageContent());
    ASSERT_NE(story, nullptr);
    CTextPosition at;
    at.SetToStoryStart(*story, nullptr);
    // The inserting position stays in front of what it inserts.
    ASSERT_EQ(at.InsertText(CCharAttributeSet(), "ab", 2), 1);
    at.MoveByChars(2);
    ASSERT_EQ(at.SplitParagraph(CCharAttributeSet(), false), 1);
    ASSERT_EQ(at.InsertText(CCharAttributeSet(), "c", 1), 1);
    info->SetGroupFlag(group);
    GetApplication()->SetDocumentJustRead(made);

    char* name = nullptr;
    const int32_t status = SCXPrimitiveWithComplexReturn(root_, 16, &name);
    EXPECT_FALSE(GetApplication()->HasDocumentJustRead());
    if (!group) {
      EXPECT_EQ(status, 0);
      continue;
    }
    ASSERT_EQ(status, 1);
    const std::string copy = name ? name : "";
    SCXFreeString(name);
    // A story's name is its id's text form.
    EXPECT_EQ(copy.size(), 13u);
    CStory* pasted = CStory::FromHandle(document_->GetFoundry()->FindObject(copy.c_str()).Handle());
    ASSERT_NE(pasted, nullptr);
    EXPECT_NE(pasted, story);
    CTextPosition start;
    start.SetToStoryStart(*pasted, nullptr);
    CDynString text;
    start.AppendPlainText(text, nullptr, false);
    EXPECT_EQ(std::string(text.GetText() ? text.GetText() : ""), "ab");
    ASSERT_TRUE(start.NextParagraph(nullptr));
    text.Empty();
    start.AppendPlainText(text, nullptr, false);
    EXPECT_EQ(std::string(text.GetText() ? text.GetText() : ""), "c");
    // The host reaches it through the foundry.
    SCXREF foundry = SCXSelect(root_, 84);
    SCXREF selected = SCXSelect1(foundry, 18, Text(copy.c_str()), SCX_TYPE_TEXT);
    EXPECT_NE(selected, nullptr);
    SCXRelease(selected);
    SCXRelease(foundry);
  }
}

TEST_F(DivisionTreeTest, ListEntryTextsAnswerTheEndMarkAndRefuseTextArguments) {
  Create(root_, "A", "", false, "");
  struct EntryCase {
    int arguments;
    intptr_t first;
    intptr_t firstType;
    int32_t status;
  };
  for (EntryCase c : {EntryCase{0, 0, 0, 1},
                      {2, 3, SCX_TYPE_SHORT, 1},
                      {2, -5, SCX_TYPE_SHORT, 1},
                      {1, Text("x"), SCX_TYPE_TEXT, 0},
                      {2, Text("x"), SCX_TYPE_TEXT, 0}}) {
    int16_t answer = -1;
    int32_t status =
        c.arguments == 0 ? SCXPrimitiveWithReturn(root_, 157, &answer, SCX_TYPE_SHORT)
        : c.arguments == 1
            ? SCXPrimitiveWithReturn1(root_, 157, &answer, SCX_TYPE_SHORT, c.first, c.firstType)
            : SCXPrimitiveWithReturn2(root_, 157, &answer, SCX_TYPE_SHORT, c.first, c.firstType, 2, SCX_TYPE_SHORT);
    EXPECT_EQ(status, c.status) << c.arguments << " " << c.first;
    // No list item has a place in the text yet: the end mark alone.
    if (status == 1) { EXPECT_EQ(answer, 1); }
  }
}

TEST_F(DivisionTreeTest, AFailedCloneStopsTheInsertionAndOnlyAnInsertedOneTakesTheEmptyDivisionsPlace) {
  // The read document's divisions, first to last, and the one whose clone
  // fails first (a clone of a division being cloned already is refused).
  struct FailCase {
    size_t failing;
    int32_t status;
    std::vector<std::string> order;
  };
  for (const FailCase& c : {FailCase{0, 0, {FirstInfoName()}}, FailCase{1, 0, {""}}}) {
    CObjRef made = CDocument::Create();
    CDocument* read = CDocument::FromRef(made);
    ASSERT_TRUE(read && read->Init());
    for (const char* name : {"R1", "R2"}) read->CreateDivision(name, nullptr);
    std::vector<CDocument*> divisions;
    for (CDocument* at = read->FirstChild(); at; at = at->NextSibling()) divisions.push_back(at);
    ASSERT_EQ(divisions.size(), 3u);
    std::vector<std::unique_ptr<CDivisionWalkMark>> busy;
    for (size_t i = c.failing; i < divisions.size(); ++i) {
      busy.push_back(std::make_unique<CDivisionWalkMark>(*divisions[i], kWalkClone));
    }
    GetApplication()->SetDocumentJustRead(made);
    SCXREF division = SelectDivision(root_, firstName_);
    ASSERT_NE(division, nullptr);
    EXPECT_EQ(SCXPrimitive(division, 5), c.status) << c.failing;
    SCXRelease(division);
    EXPECT_EQ(Order(document_), c.order) << c.failing;
    // The empty division stays unless something took its place.
    EXPECT_EQ(document_->FindDivisionByName(firstName_.c_str(), true) != nullptr, c.failing == 0) << c.failing;
  }
}

// Places of list items that layout hints would give: for each division, the
// character offset of each item in its story (-1: the hint went).
class FakeItemPlaces : public CListItemPlaces {
 public:
  bool PlaceOf(const CListIterator& entry, uint16_t item, CTextPosition& place) const override {
    auto found = offsets.find(entry.Document());
    if (found == offsets.end() || item >= found->second.size() || found->second[item] < 0) return false;
    CDocument* division = CDocument::FromHandle(entry.Document());
    CStory* story = CStory::FromHandle(division->GetDivisionInfo()->GetPageContent());
    place.SetToStoryStart(*story, nullptr);
    place.MoveByChars(found->second[item]);
    return true;
  }

  std::map<CObjectHandle*, std::vector<int>> offsets;
};

TEST_F(DivisionTreeTest, ListEntryTextsRunFromEachEntrysPlaceToTheNextAcrossDivisions) {
  const CListCursor* view = document_->GetMainListCursor();
  ASSERT_NE(view, nullptr);
  // Two flow divisions of two entries each, their stories "abcdef" and
  // "ghijkl".
  std::vector<CDocument*> divisions;
  for (const char* text : {"abcdef", "ghijkl"}) {
    CDocument* division = CDocument::FromRef(document_->CreateDivision(nullptr, nullptr, nullptr, false, true));
    ASSERT_NE(division, nullptr);
    CDivisionInfo* info = division->GetDivisionInfo();
    info->SetFlowFlag(true);
    info->SetGroupFlag(true);
    if (!info->GetPageContent()) info->GiveNewStoryToPageLayout();
    CStory* story = CStory::FromHandle(info->GetPageContent());
    ASSERT_NE(story, nullptr);
    CTextPosition at;
    at.SetToStoryStart(*story, nullptr);
    ASSERT_EQ(at.InsertText(CCharAttributeSet(), text, 6), 1);
    CListIterator* entry = info->FindCursorEntry(view);
    if (!entry) entry = info->AddCursorEntry(view);
    ASSERT_NE(entry, nullptr);
    // Hints of index 0 to 2: two entries after the first hint.
    entry->Reset();
    for (uint16_t index = 0; index < 3; ++index) {
      CObjRef hint = view->CreateHint(info->PageLayout().Get(), entry->Key(), index, CListIterator::kHintWord);
      hint.Handle()->SetOwner(division->GetFoundry());
      entry->Append(*dynamic_cast<CHintBase*>(hint.Handle()->GetObject()));
    }
    ASSERT_EQ(entry->CountEntries(), 2);
    divisions.push_back(division);
  }
  // Without places no entry gives a text.
  auto texts = [&](intptr_t first, intptr_t count) {
    char** list = nullptr;
    int16_t n = 16;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList2(root_, 157, &list, &n, first, SCX_TYPE_SHORT, count, SCX_TYPE_SHORT),
              1);
    std::vector<std::string> answered;
    // The last result is the 16-bit end mark, handed out as null.
    for (int16_t i = 0; i + 1 < n; ++i) answered.emplace_back(list[i] ? list[i] : "<null>");
    EXPECT_GT(n, 0);
    if (n > 0) { EXPECT_EQ(list[n - 1], nullptr); }
    SCXFreeStringList(list, n);
    return answered;
  };
  EXPECT_EQ(texts(1, 10), std::vector<std::string>{});

  FakeItemPlaces places;
  SetListItemPlaces(&places);
  struct PlaceCase {
    std::vector<int> first;
    std::vector<int> second;
    intptr_t from;
    intptr_t count;
    std::vector<std::string> texts;
  };
  const PlaceCase cases[] = {
      // The entries carry over: 3 is the second division's first.
      {{2, 4}, {2, 4}, 3, 2, {"gh", "ij"}},
      {{2, 4}, {2, 4}, 1, 3, {"ab", "cd", "gh"}},
      // An entry not after the one before it has no text, and the walk
      // stops at the last entry instead of the story's end.
      {{2, 4}, {4, 2}, 3, 3, {"ghij", ""}},
      // A hint gone ends its division.
      {{-1, 4}, {2, 4}, 1, 2, {"gh", "ij"}},
      {{2, -1}, {3, 4}, 2, 1, {"ghi"}},
  };
  for (const PlaceCase& c : cases) {
    places.offsets = {{divisions[0]->Handle(), c.first}, {divisions[1]->Handle(), c.second}};
    EXPECT_EQ(texts(c.from, c.count), c.texts) << c.from << " " << c.count;
  }
  SetListItemPlaces(nullptr);
}

TEST_F(DivisionTreeTest, CopiesStylesFromThePreviousGroupDivision) {
  CDocument* second = document_->CreateDivision("Second", nullptr);
  ASSERT_NE(second, nullptr);
  second->CNamedTreeObject::SetName("Second");
  bool created = false;
  ASSERT_FALSE(first_->GetFoundry()->GetOrCreateTextStyle("Quote", true, created).IsEmpty());
  ASSERT_TRUE(created);
  EXPECT_TRUE(second->GetFoundry()->FindTextStyle("Quote").IsEmpty());
  SCXREF division = SelectDivision(root_, "Second");
  ASSERT_NE(division, nullptr);
  EXPECT_EQ(SCXPrimitive(division, 137), 1);
  EXPECT_FALSE(second->GetFoundry()->FindTextStyle("Quote").IsEmpty());
  SCXRelease(division);
  // The top document has no neighbouring group division: nothing to copy.
  EXPECT_EQ(SCXPrimitive(root_, 137), 1);
  EXPECT_EQ(document_->CopyStylesFrom(nullptr), 0);
}

TEST(DivisionContextTest, TablesAreTheDocumentObjectsWithoutItsStackBottomEntries) {
  CDivisionContext division{CObjRef()};
  struct TableCase {
    uint16_t kind;
    const uint16_t* table;
    size_t entries;
    uint16_t first;
  };
  for (TableCase c : {TableCase{kTableClass, division.ClassTable(), 15, 522},
                      {kTablePrimitive, division.PrimitiveTable(), 47, 7},
                      {kTableProperty, division.PropertyTable(), 54, 19}}) {
    CTableWalker walker(c.table, c.kind);
    EXPECT_EQ(walker.ApiType(), 522) << c.kind;
    const uint16_t* entry = walker.Next();
    ASSERT_NE(entry, nullptr) << c.kind;
    EXPECT_EQ(entry[0], c.first) << c.kind;
    size_t count = 1;
    while (walker.Next()) ++count;
    EXPECT_EQ(count, c.entries) << c.kind;
  }
  // The class table ends with the editors, as the document object's does.
  CTableWalker classes(division.ClassTable(), kTableClass);
  const uint16_t* last = nullptr;
  while (const uint16_t* entry = classes.Next()) last = entry;
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last[0], 505);
  EXPECT_EQ(last[2], 21374);
}

TEST(SortKeyContextTest, EveryKeyAnswersOneApiTypeAndNamesItsOwnInItsTable) {
  CObjRef none;
  CSortKey1Context first(none);
  CSortKey2Context second(none);
  CSortKey3Context third(none);
  EXPECT_EQ(first.GetApiType(), 554);
  EXPECT_EQ(second.GetApiType(), 554);
  EXPECT_EQ(third.GetApiType(), 554);
  EXPECT_EQ(first.ClassTable()[0], 498);
  EXPECT_EQ(second.ClassTable()[0], 499);
  EXPECT_EQ(third.ClassTable()[0], 500);
}

}  // namespace
}  // namespace scx
