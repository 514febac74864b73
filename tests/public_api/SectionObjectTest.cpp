// Sections and index sections as a host makes them: created by the
// document's foundry, anchored in a story, selected by name and edited;
// only a layout that can show their story is taken, and the section flag
// marks the document's division information. With SCX_SECTION_SEEDS set to
// a directory the saved document is written there as a fuzzing seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiLayout = 6;
constexpr intptr_t kApiSection = 126;
constexpr intptr_t kApiIndexSection = 13;
constexpr intptr_t kApiDivisionInfo = 533;
constexpr intptr_t kApiNote = 228;
constexpr intptr_t kNoteTypeFootnote = 2;

constexpr intptr_t kLayoutKindPage = 7;

constexpr intptr_t kPropName = 29;
constexpr intptr_t kPropText = 535;
constexpr intptr_t kPropLayout = 6;
constexpr intptr_t kPropFlag = 93;
constexpr intptr_t kPropIsIndex = 545;
constexpr intptr_t kPropSetting = 230;
constexpr intptr_t kPropIndexBit0 = 3;
constexpr intptr_t kPropIndexBit1Off = 118;
constexpr intptr_t kPropFirstText = 317;
constexpr intptr_t kPropHasDivisions = 439;

class SectionObjectTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override {
    StartEngine();
    storyName_ = Make(kApiStory);
    story_ = SCXSelect1(foundry_, kApiStory, Text(storyName_.c_str()), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
  }
  void SaveAndReopen() { SaveCloseAndOpen("scx-sections"); }
  void AfterSave() override {
    if (const char* seeds = std::getenv("SCX_SECTION_SEEDS")) {
      std::ifstream in(savedPath_, std::ios::binary);
      std::ofstream out(std::string(seeds) + "/sections_15", std::ios::binary);
      out << in.rdbuf();
    }
  }
  // The name of a new object of that type; "" when none was made.
  std::string Make(intptr_t type) {
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, 21, &name, type, SCX_TYPE_SHORT), 1);
    std::string made = name ? name : "";
    SCXFreeString(name);
    return made;
  }
  std::string MakePageLayout() {
    char* name = nullptr;
    EXPECT_EQ(SCXPrimitiveWithComplexReturn2(foundry_, 21, &name, kApiLayout, SCX_TYPE_SHORT, kLayoutKindPage,
                                             SCX_TYPE_SHORT),
              1);
    std::string made = name ? name : "";
    SCXFreeString(name);
    return made;
  }
  // A new section of that type, anchored at the story's cursor, selected.
  SCXREF NewAnchored(intptr_t type) {
    const std::string name = Make(type);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(SCXPrimitive2(story_, 55, Text(name.c_str()), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT), 1);
    return SCXSelect1(foundry_, kApiSection, Text(name.c_str()), SCX_TYPE_TEXT);
  }
  static std::string String(SCXREF of, intptr_t id) {
    char* text = nullptr;
    if (SCXGetComplexProperty(of, id, &text) != 1) return "<failed>";
    std::string value = text ? text : "<none>";
    SCXFreeString(text);
    return value;
  }
  static int16_t Short(SCXREF of, intptr_t id) {
    int16_t value = -1;
    if (SCXGetProperty(of, id, &value, SCX_TYPE_SHORT) != 1) return -2;
    return value;
  }
  std::vector<std::string> Listed(intptr_t type) {
    char** texts = nullptr;
    int16_t count = 16;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(foundry_, 32, &texts, &count, type, SCX_TYPE_SHORT), 1);
    std::vector<std::string> listed(texts, texts + count);
    SCXFreeStringList(texts, count);
    return listed;
  }
  // The section flag of the document's division information.
  int16_t HasDivisions() {
    SCXREF info = SCXSelect(doc_, kApiDivisionInfo);
    EXPECT_NE(info, nullptr);
    const int16_t value = info ? Short(info, kPropHasDivisions) : -3;
    if (info) SCXRelease(info);
    return value;
  }
  void ClearHasDivisions() {
    SCXREF info = SCXSelect(doc_, kApiDivisionInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(SCXSetProperty(info, kPropHasDivisions, 0, SCX_TYPE_SHORT), 1);
    SCXRelease(info);
  }

  // The story's first paragraph, read from its start.
  std::string StoryText() {
    constexpr intptr_t kBackward = 39;
    constexpr intptr_t kUnitStory = 34;
    constexpr intptr_t kUnitParagraph = 35;
    constexpr intptr_t kReadUnit = 24;
    Move(kBackward, kUnitStory);
    char* text = nullptr;
    EXPECT_EQ(
        SCXPrimitiveWithComplexReturn2(story_, kReadUnit, &text, kUnitParagraph, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT), 1);
    std::string out = text ? text : "<none>";
    SCXFreeString(text);
    return out;
  }

  std::string storyName_;
};

TEST_F(SectionObjectTest, ASectionIsNamedListedAndTakesOnlyALayoutThatShowsAContent) {
  SCXREF section = NewAnchored(kApiSection);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(Short(section, kPropIsIndex), 0);
  ASSERT_EQ(SCXSetProperty(section, kPropName, Text("Intro"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(section, kPropText, Text("t"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(Listed(kApiSection), (std::vector<std::string>{"Intro", "t"}));
  // Reached again by its new name.
  SCXREF again = SCXSelect1(foundry_, kApiSection, Text("Intro"), SCX_TYPE_TEXT);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(String(again, kPropText), "t");
  SCXRelease(again);

  const std::string page = MakePageLayout();
  ASSERT_FALSE(page.empty());
  // A name that finds nothing, and an object that shows nothing (a story),
  // are refused and leave the layout as it was.
  EXPECT_EQ(SCXSetProperty(section, kPropLayout, Text("nope"), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(String(section, kPropLayout), "");
  ASSERT_EQ(SCXSetProperty(section, kPropLayout, Text(page.c_str()), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(SCXSetProperty(section, kPropLayout, Text(storyName_.c_str()), SCX_TYPE_TEXT), 0);
  EXPECT_EQ(String(section, kPropLayout), page);
  SCXRelease(section);
}

// Primitive 71 queues a selection of the section's text, which the story
// object takes (165): past the anchor, or with 0 on to where the section
// ends, the next section's anchor in the same story.
TEST_F(SectionObjectTest, SelectingASectionsTextPutsTheStorysCursorAfterItsAnchorOrAtItsEnd) {
  constexpr intptr_t kSelectText = 71;
  constexpr intptr_t kTakeSelection = 165;
  struct Case {
    intptr_t where;
    const char* text;
  };
  for (const Case& c : {Case{1, "abXcdef"}, Case{0, "abcdXef"}}) {
    SCOPED_TRACE(c.where);
    SCXRelease(story_);
    story_ = SCXSelect1(foundry_, kApiStory, Text(Make(kApiStory)), SCX_TYPE_TEXT);
    ASSERT_NE(story_, nullptr);
    Type("ab");
    SCXREF first = NewAnchored(kApiSection);
    ASSERT_NE(first, nullptr);
    Type("cd");
    SCXREF second = NewAnchored(kApiSection);
    ASSERT_NE(second, nullptr);
    Type("ef");
    EXPECT_EQ(SCXPrimitive1(first, kSelectText, c.where, SCX_TYPE_SHORT), 1);
    int16_t taken = 0;
    ASSERT_EQ(SCXPrimitiveWithReturn(story_, kTakeSelection, &taken, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(taken, 1);
    Type("X");
    EXPECT_EQ(StoryText(), c.text);
    SCXRelease(second);
    SCXRelease(first);
  }
}

TEST_F(SectionObjectTest, TheSectionFlagMarksTheDivisionInformationOnlyWhenNewlySet) {
  SCXREF section = NewAnchored(kApiSection);
  ASSERT_NE(section, nullptr);
  ClearHasDivisions();
  ASSERT_EQ(HasDivisions(), 0);
  ASSERT_EQ(SCXSetProperty(section, kPropFlag, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(section, kPropFlag), 1);
  EXPECT_EQ(HasDivisions(), 1);
  // Set a second time, nothing more happens; cleared, the mark stays.
  ClearHasDivisions();
  ASSERT_EQ(SCXSetProperty(section, kPropFlag, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(HasDivisions(), 0);
  ASSERT_EQ(SCXSetProperty(section, kPropFlag, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(section, kPropFlag), 0);
  ASSERT_EQ(SCXSetProperty(section, kPropFlag, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(HasDivisions(), 1);
  ASSERT_EQ(SCXSetProperty(section, kPropFlag, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(HasDivisions(), 1);
  SCXRelease(section);
}

TEST_F(SectionObjectTest, AnIndexSectionKeepsItsSettingsAndTexts) {
  SCXREF index = NewAnchored(kApiIndexSection);
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(Short(index, kPropIsIndex), 1);
  // New: setting 1, bit 0 set, bit 1 clear (118 reads 1).
  EXPECT_EQ(Short(index, kPropSetting), 1);
  EXPECT_EQ(Short(index, kPropIndexBit0), 1);
  EXPECT_EQ(Short(index, kPropIndexBit1Off), 1);
  for (int16_t value : {5, 2, 3, 4, 1}) {
    ASSERT_EQ(SCXSetProperty(index, kPropSetting, value, SCX_TYPE_SHORT), 1);
    EXPECT_EQ(Short(index, kPropSetting), value);
  }
  ASSERT_EQ(SCXSetProperty(index, kPropIndexBit1Off, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(index, kPropIndexBit1Off), 0);
  ASSERT_EQ(SCXSetProperty(index, kPropIndexBit1Off, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(index, kPropIndexBit1Off), 1);
  ASSERT_EQ(SCXSetProperty(index, kPropIndexBit0, 0, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Short(index, kPropIndexBit0), 0);
  ASSERT_EQ(SCXSetProperty(index, kPropFirstText, Text("see"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(index, kPropFirstText), "see");
  // The section's own properties pass on to the section's handling.
  ASSERT_EQ(SCXSetProperty(index, kPropName, Text("Index"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(String(index, kPropName), "Index");
  SCXRelease(index);
}

TEST_F(SectionObjectTest, AnchoredSectionsAndNotesOutliveASave) {
  SCXREF section = NewAnchored(kApiIndexSection);
  ASSERT_NE(section, nullptr);
  ASSERT_EQ(SCXSetProperty(section, kPropName, Text("Intro"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(section, kPropText, Text("t"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXSetProperty(section, kPropSetting, 4, SCX_TYPE_SHORT), 1);
  SCXRelease(section);
  char* name = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn2(foundry_, 21, &name, kApiNote, SCX_TYPE_SHORT, kNoteTypeFootnote,
                                           SCX_TYPE_SHORT),
            1);
  ASSERT_NE(name, nullptr);
  const std::string note = name;
  SCXFreeString(name);
  // A note is listed once it stands in text.
  EXPECT_EQ(Listed(kApiNote), std::vector<std::string>{});
  ASSERT_EQ(SCXPrimitive2(story_, 55, Text(note.c_str()), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(Listed(kApiNote), std::vector<std::string>{note});
  // A name that finds nothing changes nothing.
  EXPECT_EQ(SCXPrimitive2(story_, 55, Text("nothing"), SCX_TYPE_TEXT, 1, SCX_TYPE_SHORT), 1);

  SaveAndReopen();
  EXPECT_EQ(Listed(kApiSection), (std::vector<std::string>{"Intro", "t"}));
  EXPECT_EQ(Listed(kApiNote), std::vector<std::string>{note});
  section = SCXSelect1(foundry_, kApiSection, Text("Intro"), SCX_TYPE_TEXT);
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(Short(section, kPropIsIndex), 1);
  EXPECT_EQ(Short(section, kPropSetting), 4);
  SCXRelease(section);
}

}  // namespace
