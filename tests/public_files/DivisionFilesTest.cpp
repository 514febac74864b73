// Divisions, their information and options and the sort options as a host
// sets them through the exported functions, saved and opened again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/ScratchDirectory.h"

namespace {

// Builds a document with named divisions through the exported functions, changes settings on the
// objects selected from it, saves it to a scratch directory, closes it and opens it again to
// compare what comes back. The fixture holds the engine session and the root reference, from which
// the tests and helpers select the other objects. A selected reference is released once its values
// are set or read. Both tests follow the order new document, change, save, close, open, check, so
// the last checks depend on the file.
constexpr char kType[] = "Orvel Scrivex 97";

// The exported functions take a text argument as an integer followed by a type tag. Only the
// address is passed, so the characters must stay alive for the whole call.
intptr_t Text(const char* text) { return reinterpret_cast<intptr_t>(text); }

std::string String(SCXREF ref, intptr_t property) {
  char* value = nullptr;
  if (!ref || SCXGetComplexProperty(ref, property, &value) != 1 || !value) return "<none>";
  std::string result = value;
  SCXFreeString(value);
  return result;
}

// Answers -1 both for a null reference and for a failed read, so a test can tell failure only
// where it expects some other value.
int16_t Short(SCXREF ref, intptr_t property) {
  int16_t value = -1;
  if (!ref || SCXGetProperty(ref, property, &value, SCX_TYPE_SHORT) != 1) return -1;
  return value;
}

class DivisionFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.Made());
    ASSERT_EQ(SCXInitialize(), 1);
    root_ = SCXGetRefId();
  }
  // The root reference goes before the engine ends, and the directory is removed last, after the
  // engine has finished with the files in it.
  void TearDown() override {
    SCXRelease(root_);
    SCXTerminate();
    ASSERT_TRUE(dir_.Remove());
  }

  // Answers the name the engine returns for the new division, which is what a later call passes as
  // the parent. An empty parent places the division at the top level.
  std::string Create(const char* name, const std::string& parent) {
    char* text = nullptr;
    if (SCXPrimitiveWithComplexReturn4(root_, 7, &text, Text(name), SCX_TYPE_TEXT, Text(parent.c_str()), SCX_TYPE_TEXT,
                                       0, SCX_TYPE_SHORT, Text(""), SCX_TYPE_TEXT) != 1) {
      return "<failed>";
    }
    std::string made = text ? text : "";
    SCXFreeString(text);
    return made;
  }
  // The information names of every division, depth first.
  std::vector<std::string> InfoNames() {
    char** texts = nullptr;
    // Passed in as 100 and read afterwards as the number of names returned, which bounds both the
    // copy and the freeing of the list.
    int16_t count = 100;
    if (SCXPrimitiveWithComplexReturnList1(root_, 32, &texts, &count, 29, SCX_TYPE_SHORT) != 1) return {"<failed>"};
    std::vector<std::string> names(texts, texts + count);
    SCXFreeStringList(texts, count);
    return names;
  }
  // The top-level division whose information carries the name.
  SCXREF FindTopDivision(const std::string& infoName) {
    // Property 307 of the root starts the chain and property 99 of each division leads to the
    // next. An empty name or a failed read ends the walk, and the limit of 16 steps ends it even
    // if the names loop. A division that does not match is released; the one returned belongs to
    // the caller.
    std::string name = String(root_, 307);
    for (int i = 0; i < 16 && name != "<none>" && !name.empty(); ++i) {
      SCXREF division = SCXSelect1(root_, 522, Text(name.c_str()), SCX_TYPE_TEXT);
      if (!division) return nullptr;
      SCXREF info = SCXSelect(division, 533);
      const bool found = String(info, 29) == infoName;
      SCXRelease(info);
      if (found) return division;
      name = String(division, 99);
      SCXRelease(division);
    }
    return nullptr;
  }

  scx::testing::ScratchDirectory dir_{"scx-divisions"};
  SCXREF root_ = nullptr;
};

TEST_F(DivisionFilesTest, DivisionsOptionsAndSortSettingsSurviveASaveAndOpen) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  const std::string a = Create("A", "");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(Create("B", "").empty());
  ASSERT_FALSE(Create("D", a).empty());
  const std::vector<std::string> names = InfoNames();
  // Three divisions are created above, so the fourth name comes with the new document.
  ASSERT_EQ(names.size(), 4u);

  SCXREF division = FindTopDivision("A");
  ASSERT_NE(division, nullptr);
  SCXREF info = SCXSelect(division, 533);
  ASSERT_EQ(SCXSetProperty(info, 109, Text("Appendix"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(info, 93, 1, SCX_TYPE_SHORT), 1);
  SCXRelease(info);
  // A division without divisions below it has a page layout (named by its
  // object id).
  SCXREF leaf = FindTopDivision("B");
  ASSERT_NE(leaf, nullptr);
  info = SCXSelect(leaf, 533);
  // Kept for comparison after the file is opened again. B is used because A has D below it.
  const std::string page = String(info, 6);
  EXPECT_NE(page, "<none>");
  EXPECT_FALSE(page.empty());
  SCXRelease(info);
  SCXRelease(leaf);
  SCXREF options = SCXSelect(division, 131);
  ASSERT_EQ(SCXSetProperty(options, 372, 1, SCX_TYPE_SHORT), 1);
  SCXREF language = SCXSelect(options, 462);
  ASSERT_EQ(SCXSetProperty(language, 237, 1036, SCX_TYPE_SHORT), 1);
  SCXRelease(language);
  // The options become current again: the language goes back into them.
  EXPECT_EQ(Short(options, 372), 1);
  SCXRelease(options);
  SCXRelease(division);

  SCXREF sort = SCXSelect(root_, 497);
  ASSERT_EQ(SCXSetProperty(sort, 35, 9, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(sort, 18, Text("#"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(sort, 223, Text(";"), SCX_TYPE_TEXT), 1);
  SCXREF key = SCXSelect(sort, 499);
  ASSERT_EQ(SCXSetProperty(key, 38, 3, SCX_TYPE_SHORT), 1);
  ASSERT_EQ(SCXSetProperty(key, 329, 4, SCX_TYPE_SHORT), 1);
  SCXRelease(key);
  SCXRelease(sort);

  const std::string target = dir_.Path("divisions.scx");
  int16_t status = -1;
  ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(target.c_str()), SCX_TYPE_TEXT, Text(kType),
                                  SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
            1);
  // Closing first means that the values checked below come from the file and not from the document
  // still in memory.
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1);

  // Comparing the whole list checks the depth-first order as well as the names.
  EXPECT_EQ(InfoNames(), names);
  division = FindTopDivision("A");
  ASSERT_NE(division, nullptr);
  info = SCXSelect(division, 533);
  EXPECT_EQ(String(info, 109), "Appendix");
  EXPECT_EQ(Short(info, 93), 1);
  SCXRelease(info);
  leaf = FindTopDivision("B");
  ASSERT_NE(leaf, nullptr);
  info = SCXSelect(leaf, 533);
  EXPECT_EQ(String(info, 6), page);
  SCXRelease(info);
  SCXRelease(leaf);
  options = SCXSelect(division, 131);
  EXPECT_EQ(Short(options, 372), 1);
  // The test never sets property 444, so this 1 is not a value it wrote itself.
  EXPECT_EQ(Short(options, 444), 1);
  language = SCXSelect(options, 462);
  EXPECT_EQ(Short(language, 237), 1036);
  SCXRelease(language);
  SCXRelease(options);
  SCXRelease(division);

  sort = SCXSelect(root_, 497);
  EXPECT_EQ(Short(sort, 35), 9);
  EXPECT_EQ(String(sort, 18), "#");
  // The second character is not stored.
  EXPECT_EQ(String(sort, 223), "");
  key = SCXSelect(sort, 499);
  EXPECT_EQ(Short(key, 38), 3);
  EXPECT_EQ(Short(key, 329), 4);
  SCXRelease(key);
  // Selector 498 gives a different key from the one changed through 499. It still reads 1, so the
  // 3 set there did not spill over.
  key = SCXSelect(sort, 498);
  EXPECT_EQ(Short(key, 38), 1);
  SCXRelease(key);
  SCXRelease(sort);
}

TEST_F(DivisionFilesTest, InformationColourSecondNameAndListingSurviveASaveAndOpen) {
  ASSERT_EQ(SCXPrimitive(root_, 21), 1);
  ASSERT_FALSE(Create("A", "").empty());
  SCXREF division = FindTopDivision("A");
  ASSERT_NE(division, nullptr);
  SCXREF info = SCXSelect(division, 533);
  ASSERT_EQ(SCXSetProperty(info, 141, Text("Second name"), SCX_TYPE_TEXT), 1);
  SCXREF color = SCXSelect(info, 53);
  ASSERT_NE(color, nullptr);
  // Sets three channels in one call; they are read back singly as properties 77, 78 and 79.
  ASSERT_EQ(SCXPrimitive3(color, 32918, 0x1100, SCX_TYPE_SHORT, 0x2200, SCX_TYPE_SHORT, 0x3300, SCX_TYPE_SHORT), 1);
  SCXRelease(color);
  // Back in the information once the colour object is deselected.
  EXPECT_EQ(String(info, 141), "Second name");
  SCXRelease(info);
  SCXRelease(division);
  // Checked before the save too, so that the same check after opening shows the answer is
  // unchanged.
  EXPECT_EQ(Short(root_, 411), 1);

  const std::string target = dir_.Path("colours.scx");
  int16_t status = -1;
  ASSERT_EQ(SCXCommandWithReturn3(root_, 21, &status, SCX_TYPE_SHORT, Text(target.c_str()), SCX_TYPE_TEXT, Text(kType),
                                  SCX_TYPE_TEXT, 0, SCX_TYPE_SHORT),
            1);
  ASSERT_EQ(SCXCommand(root_, 4), 1);
  ASSERT_EQ(SCXCommand1(root_, 1, Text(target.c_str()), SCX_TYPE_TEXT), 1);

  division = FindTopDivision("A");
  ASSERT_NE(division, nullptr);
  info = SCXSelect(division, 533);
  EXPECT_EQ(String(info, 141), "Second name");
  color = SCXSelect(info, 53);
  ASSERT_NE(color, nullptr);
  struct ChannelCase {
    intptr_t property;
    int16_t value;
  };
  // The fourth entry, property 80, was not passed to the call that set the colour and must read 0.
  // A failed read would give -1 and not pass for it.
  for (ChannelCase c : {ChannelCase{77, 0x1100}, {78, 0x2200}, {79, 0x3300}, {80, 0}}) {
    EXPECT_EQ(Short(color, c.property), c.value) << c.property;
  }
  SCXRelease(color);
  SCXRelease(info);
  SCXRelease(division);
  // A read division without contents is still simple.
  EXPECT_EQ(Short(root_, 411), 1);
}

}  // namespace
