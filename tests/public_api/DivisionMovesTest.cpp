// Moving divisions of a new document from one parent to another, as a host
// does it through the document object: made with primitive 7, moved with
// 85, the tree read back through the division objects' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScxApi.h"

namespace {

constexpr intptr_t kApiDivision = 522;
constexpr intptr_t kApiDivisionInfo = 533;
constexpr intptr_t kPropInfoName = 29;
constexpr intptr_t kPropParentName = 88;
constexpr intptr_t kPropFirstChild = 307;
constexpr intptr_t kPropNextSibling = 99;

intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

class DivisionMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
    ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  }
  void TearDown() override {
    SCXRelease(root_);
    SCXTerminate();
  }

  // A division under the parent (a letter made before, or the document).
  // Its information takes the letter as its name.
  void Make(const std::string& letter, const std::string& parent = "") {
    char* text = nullptr;
    const std::string parentName = parent.empty() ? "" : TreeName(parent);
    ASSERT_EQ(
        SCXPrimitiveWithComplexReturn4(root_, 7, &text, Text(letter.c_str()), SCX_TYPE_TEXT, Text(parentName.c_str()),
                                       SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT, Text(""), SCX_TYPE_TEXT),
        1);
    ASSERT_NE(text, nullptr);
    SCXFreeString(text);
  }
  int32_t Move(const std::string& letter, const std::string& target, bool before, const std::string& sibling) {
    const std::string moved = TreeName(letter);
    const std::string targetName = target.empty() ? "" : TreeName(target);
    const std::string siblingName = sibling.empty() ? "" : TreeName(sibling);
    return SCXPrimitive4(root_, 85, Text(moved.c_str()), SCX_TYPE_TEXT, Text(targetName.c_str()), SCX_TYPE_TEXT,
                         before ? 1 : 0, SCX_TYPE_SHORT, Text(siblingName.c_str()), SCX_TYPE_TEXT);
  }
  static std::string Property(SCXREF ref, intptr_t property) {
    char* text = nullptr;
    if (!ref || SCXGetComplexProperty(ref, property, &text) != 1) return "<failed>";
    std::string value = text ? text : "";
    SCXFreeString(text);
    return value;
  }
  // The letter of the division with the tree name: its information's name.
  std::string LetterOf(const std::string& treeName) {
    SCXREF division = SCXSelect1(root_, kApiDivision, Text(treeName.c_str()), SCX_TYPE_TEXT);
    SCXREF info = division ? SCXSelect(division, kApiDivisionInfo) : nullptr;
    std::string letter = Property(info, kPropInfoName);
    if (info) SCXRelease(info);
    if (division) SCXRelease(division);
    return letter;
  }
  // The tree names of the children of the object, first to last.
  std::vector<std::string> Children(SCXREF of) {
    std::vector<std::string> out;
    std::string child = Property(of, kPropFirstChild);
    for (int n = 0; !child.empty() && child != "<failed>" && n < 32; ++n) {
      out.push_back(child);
      SCXREF at = SCXSelect1(root_, kApiDivision, Text(child.c_str()), SCX_TYPE_TEXT);
      child = Property(at, kPropNextSibling);
      if (at) SCXRelease(at);
    }
    return out;
  }
  // The tree name of the lettered division, found from the document down
  // (a moved division is a copy, known by a name of its own).
  std::string TreeName(const std::string& letter, SCXREF from = nullptr) {
    for (const std::string& child : Children(from ? from : root_)) {
      if (LetterOf(child) == letter) return child;
      SCXREF at = SCXSelect1(root_, kApiDivision, Text(child.c_str()), SCX_TYPE_TEXT);
      std::string below = TreeName(letter, at);
      if (at) SCXRelease(at);
      if (!below.empty()) return below;
    }
    return "";
  }
  // The children of a letter ("" for the document) as "X Y(Z)".
  std::string Shape(const std::string& letter) {
    SCXREF of = root_;
    if (!letter.empty()) {
      const std::string name = TreeName(letter);
      if (name.empty()) return "<gone>";
      of = SCXSelect1(root_, kApiDivision, Text(name.c_str()), SCX_TYPE_TEXT);
    }
    std::string out;
    for (const std::string& child : Children(of)) {
      if (!out.empty()) out += ' ';
      const std::string childLetter = LetterOf(child);
      out += childLetter;
      const std::string below = Shape(childLetter);
      if (!below.empty()) out += "(" + below + ")";
    }
    if (of != root_) SCXRelease(of);
    return out;
  }
  std::string ParentOf(const std::string& letter) {
    SCXREF division = SCXSelect1(root_, kApiDivision, Text(TreeName(letter).c_str()), SCX_TYPE_TEXT);
    std::string parent = Property(division, kPropParentName);
    if (division) SCXRelease(division);
    return parent.empty() || parent == "<failed>" ? parent : LetterOf(parent);
  }

  SCXREF root_ = nullptr;
};

TEST_F(DivisionMovesTest, DivisionsMoveIntoOtherParentsWithWhatLiesBelowThem) {
  // A(X) B(Y Z) C(P(Q))
  Make("A");
  Make("B");
  Make("C");
  Make("X", "A");
  Make("Y", "B");
  Make("Z", "B");
  Make("P", "C");
  Make("Q", "P");
  ASSERT_EQ(Shape("B"), "Y Z");
  struct Case {
    const char* moved;
    const char* target;  // "" for the document
    bool before;
    const char* sibling;
    const char* shapeOf;
    const char* shape;
    const char* parent;
    const char* gone;  // an old parent left empty goes
  };
  const Case cases[] = {
      {"X", "B", true, "Z", "B", "Y X Z", "B", "A"},
      {"Y", "C", false, "", "C", "P(Q) Y", "C", ""},
      {"P", "B", true, "", "B", "P(Q) X Z", "B", ""},
      // Into a division of its own subtree: nothing moves.
      {"P", "Q", false, "", "B", "P(Q) X Z", "B", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Move(c.moved, c.target, c.before, c.sibling), 1) << c.moved;
    EXPECT_EQ(Shape(c.shapeOf), c.shape) << c.moved << " into " << c.target;
    EXPECT_EQ(ParentOf(c.moved), c.parent) << c.moved;
    if (*c.gone) { EXPECT_EQ(Shape(c.gone), "<gone>") << c.moved; }
  }
  // Up to the document, before B.
  EXPECT_EQ(Move("Z", "", true, "B"), 1);
  EXPECT_EQ(ParentOf("Z"), "");
  EXPECT_EQ(Shape("B"), "P(Q) X");
  EXPECT_EQ(Shape("C"), "Y");
}

}  // namespace
