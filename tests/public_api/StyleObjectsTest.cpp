// A host edits a document's paragraph and character styles through their
// own objects: names, the based-on chain, flags and values change the live
// style at once, and the style's formatting is edited through value objects
// whose edits the style takes back when the host releases them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "ScxApi.h"
#include "support/HostDocumentTest.h"

namespace {

// Exercises styles through the references a host selects by name: a test makes styles through the
// foundry, sets properties by numeric id and reads them back from the style, from a story that
// uses it or from a related scheme or sequence. Formatting sits in child objects, and an edit to
// one reaches its parent when the child is released, so release comes before the check. References
// are released by hand in the test bodies, and a refused change is followed by a read showing that
// the old value stayed.
constexpr intptr_t kApiParagraphStyle = 9;
constexpr intptr_t kApiCharacterStyle = 547;
constexpr intptr_t kApiStory = 18;
constexpr intptr_t kApiSequence = 616;
constexpr intptr_t kList = 32;
// The third argument of the foundry's create: which kind of text style.
constexpr intptr_t kParagraphKind = 35;
constexpr intptr_t kCharacterKind = 39;

class StyleObjectsTest : public scx::testing::HostDocumentTest {
 protected:
  void SetUp() override { StartEngine(); }

  // Both kinds are created under the paragraph style type; the kind argument alone makes a
  // character style. The returned name is freed unread, because tests select the style by the name
  // they passed in.
  void MakeStyle(const char* name, intptr_t kind) {
    char* made = nullptr;
    ASSERT_EQ(SCXPrimitiveWithComplexReturn3(foundry_, kCreate, &made, kApiParagraphStyle, SCX_TYPE_SHORT, Text(name),
                                             SCX_TYPE_TEXT, kind, SCX_TYPE_SHORT),
              1);
    SCXFreeString(made);
  }
  // The caller owns the returned reference and must release it. The type argument also lets this
  // select numbering schemes and sequences by name.
  SCXREF Style(const char* name, intptr_t type = kApiParagraphStyle) {
    return SCXSelect1(foundry_, type, Text(name), SCX_TYPE_TEXT);
  }
  static int32_t Get(SCXREF ref, intptr_t id) {
    // The 16-bit read is tried first and the 32-bit one is used when it is refused. A value such
    // as 0x12345678 does not fit in 16 bits, so tests with wide values rely on that refusal.
    int16_t narrow = 0;
    if (SCXGetProperty(ref, id, &narrow, SCX_TYPE_SHORT) == 1) return narrow;
    int32_t value = -12345;
    EXPECT_EQ(SCXGetProperty(ref, id, &value, SCX_TYPE_LONG), 1) << "property " << id;
    return value;
  }
  static int32_t Set(SCXREF ref, intptr_t id, int32_t value) { return SCXSetProperty(ref, id, value, SCX_TYPE_LONG); }
  static int32_t SetText(SCXREF ref, intptr_t id, const char* text) {
    return SCXSetProperty(ref, id, Text(text), SCX_TYPE_TEXT);
  }
  // The value a child takes, set and released so that its parent takes it.
  static void SetInChild(SCXREF parent, intptr_t child, intptr_t id, int32_t value) {
    SCXREF object = SCXSelect(parent, child);
    ASSERT_NE(object, nullptr) << child;
    EXPECT_EQ(Set(object, id, value), 1) << child << " " << id;
    SCXRelease(object);
  }
  std::vector<std::string> ListedParagraphStyles() {
    char** texts = nullptr;
    int16_t count = 64;
    std::vector<std::string> names;
    EXPECT_EQ(SCXPrimitiveWithComplexReturnList1(foundry_, kList, &texts, &count, kApiParagraphStyle, SCX_TYPE_SHORT),
              1);
    for (int16_t i = 0; i < count; ++i) names.emplace_back(texts[i]);
    SCXFreeStringList(texts, count);
    return names;
  }
  static int LevelFlag(SCXREF scheme, intptr_t flag, intptr_t level) {
    int16_t answer = -1;
    // A refused call gives -1, which cannot be mistaken for a flag that reads 0 or 1.
    if (SCXPrimitiveWithReturn2(scheme, 70, &answer, SCX_TYPE_SHORT, flag, SCX_TYPE_SHORT, level, SCX_TYPE_SHORT) != 1)
      return -1;
    return answer;
  }
};

TEST_F(StyleObjectsTest, StylesAnswerTheirKindNameAndBasedOnChain) {
  SCXREF base = Style("Default Text");
  ASSERT_NE(base, nullptr);
  // Id 141 tells the kinds apart: 2 for a paragraph style here, 1 for the character style below.
  EXPECT_EQ(Get(base, 141), 2);
  // This style is the root of the chain, so both based-on ids, 9 and 28, answer with an empty
  // name.
  EXPECT_EQ(TextOf(base, 9), "");
  EXPECT_EQ(TextOf(base, 28), "");
  EXPECT_EQ(TextOf(base, 29), "Default Text");
  SCXRelease(base);

  MakeStyle("H1", kParagraphKind);
  MakeStyle("H2", kParagraphKind);
  MakeStyle("Emph", kCharacterKind);
  SCXREF h1 = Style("H1");
  ASSERT_NE(h1, nullptr);
  // A new paragraph style starts out based on "Default Text", and each of these ids reports that
  // same name.
  for (intptr_t id : {9, 28, 30, 218, 434, 76, 355}) EXPECT_EQ(TextOf(h1, id), "Default Text") << id;
  // A name another style has is refused and the old one kept.
  EXPECT_EQ(SetText(h1, 29, "Default Text"), 0);
  EXPECT_EQ(TextOf(h1, 29), "H1");

  // Although created under the paragraph type, a character style is selected under its own type.
  SCXREF emph = Style("Emph", kApiCharacterStyle);
  ASSERT_NE(emph, nullptr);
  EXPECT_EQ(Get(emph, 141), 1);
  // A character style has no paragraph ids.
  EXPECT_EQ(SetText(emph, 76, "Default Text"), 0);
  SCXRelease(emph);

  SCXREF h2 = Style("H2");
  ASSERT_NE(h2, nullptr);
  // The chain is now H2, H1, "Default Text". The parent is set through id 28 and then read back
  // through 9 and 434, so the ids must agree.
  ASSERT_EQ(SetText(h2, 28, "H1"), 1);
  EXPECT_EQ(TextOf(h2, 9), "H1");
  EXPECT_EQ(TextOf(h2, 434), "H1");
  // A loop, a name no style has and a style of the other kind change
  // nothing.
  EXPECT_EQ(SetText(h1, 28, "H2"), 0);
  EXPECT_EQ(SetText(h2, 28, "Nope"), 0);
  EXPECT_EQ(SetText(h2, 28, "Emph"), 0);
  EXPECT_EQ(TextOf(h1, 9), "Default Text");
  EXPECT_EQ(TextOf(h2, 9), "H1");
  SCXRelease(h2);
  SCXRelease(h1);
}

TEST_F(StyleObjectsTest, ValueIsSavedAndADeletedStyleIsNoLongerListed) {
  MakeStyle("H1", kParagraphKind);
  MakeStyle("H3", kParagraphKind);
  SCXREF h1 = Style("H1");
  ASSERT_NE(h1, nullptr);
  // Chosen wider than 16 bits, so the value has to survive whole both at once and after the save
  // and reopen.
  ASSERT_EQ(Set(h1, 458, 0x12345678), 1);
  EXPECT_EQ(Get(h1, 458), 0x12345678);
  ASSERT_EQ(SetText(h1, 162, "Headings"), 1);
  SCXRelease(h1);

  SCXREF h3 = Style("H3");
  ASSERT_NE(h3, nullptr);
  const std::vector<std::string> before = ListedParagraphStyles();
  EXPECT_NE(std::find(before.begin(), before.end(), "H3"), before.end());
  ASSERT_EQ(Set(h3, 332, 1), 1);
  EXPECT_EQ(Get(h3, 332), 1);
  int16_t deleted = -1;
  // Two results are checked: the call's own status and the answer it writes, which says whether
  // the style was deleted.
  ASSERT_EQ(SCXPrimitiveWithReturn(h3, 30, &deleted, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(deleted, 1);
  SCXRelease(h3);
  const std::vector<std::string> after = ListedParagraphStyles();
  EXPECT_EQ(std::find(after.begin(), after.end(), "H3"), after.end());
  // H1 must still be there, which shows that one style went and not the whole list.
  EXPECT_NE(std::find(after.begin(), after.end(), "H1"), after.end());

  SaveCloseAndOpen("style-value");
  // The earlier reference was released before the save, so the style is looked up again in the
  // reopened document.
  h1 = Style("H1");
  ASSERT_NE(h1, nullptr);
  EXPECT_EQ(Get(h1, 458), 0x12345678);
  EXPECT_EQ(TextOf(h1, 162), "Headings");
  SCXRelease(h1);
}

TEST_F(StyleObjectsTest, NamedPropertiesLiveOnTheStyle) {
  SCXREF base = Style("Default Text");
  ASSERT_NE(base, nullptr);
  char** names = nullptr;
  // Goes in as 8 and must come back as 0, since the style has no named properties yet.
  int16_t count = 8;
  ASSERT_EQ(SCXPrimitiveWithComplexReturnList(base, 98, &names, &count), 1);
  EXPECT_EQ(count, 0);
  SCXFreeStringList(names, count);
  ASSERT_EQ(SCXPrimitive2(base, 96, Text("Owner"), SCX_TYPE_TEXT, Text("Ann"), SCX_TYPE_TEXT), 1);
  char* value = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(base, 95, &value, Text("Owner"), SCX_TYPE_TEXT), 1);
  EXPECT_STREQ(value, "Ann");
  SCXFreeString(value);
  int16_t has = -1;
  ASSERT_EQ(SCXPrimitiveWithReturn1(base, 278, &has, SCX_TYPE_SHORT, Text("Owner"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 1);
  ASSERT_EQ(SCXPrimitive1(base, 146, Text("Owner"), SCX_TYPE_TEXT), 1);
  ASSERT_EQ(SCXPrimitiveWithReturn1(base, 278, &has, SCX_TYPE_SHORT, Text("Owner"), SCX_TYPE_TEXT), 1);
  EXPECT_EQ(has, 0);
  SCXRelease(base);
}

TEST_F(StyleObjectsTest, ValueObjectsOfAStyleReachTheParagraphsThatUseIt) {
  MakeStyle("H1", kParagraphKind);
  SCXREF h1 = Style("H1");
  ASSERT_NE(h1, nullptr);
  // Selects the child 146, sets its property of the same number to 3 and releases it. The story's
  // paragraph is expected to show this 3 further down.
  SetInChild(h1, 146, 146, 3);
  SetInChild(h1, 58, 141, 1);
  // The child is selected a second time, so the 1 read here comes from what the style took back
  // and not from the object that was edited.
  SCXREF shading = SCXSelect(h1, 58);
  ASSERT_NE(shading, nullptr);
  EXPECT_EQ(Get(shading, 141), 1);
  SCXRelease(shading);
  SCXRelease(h1);

  char* name = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, kCreate, &name, kApiStory, SCX_TYPE_SHORT), 1);
  story_ = SCXSelect1(foundry_, kApiStory, Text(name), SCX_TYPE_TEXT);
  SCXFreeString(name);
  ASSERT_NE(story_, nullptr);
  Type("Title");
  ASSERT_EQ(SetText(story_, 9, "H1"), 1);
  // Nothing was set on the story except its style name, so the 3 can only have come through H1.
  SCXREF alignment = SCXSelect(story_, 146);
  ASSERT_NE(alignment, nullptr);
  EXPECT_EQ(Get(alignment, 146), 3);
  SCXRelease(alignment);

  // The style at the cursor is the style's own object.
  SCXREF atCursor = SCXSelect(story_, kApiParagraphStyle);
  ASSERT_NE(atCursor, nullptr);
  EXPECT_EQ(TextOf(atCursor, 29), "H1");
  SCXRelease(atCursor);
  // No character style was applied to the text, so there is no object to select and nothing to
  // release.
  EXPECT_EQ(SCXSelect(story_, kApiCharacterStyle), nullptr);

  SCXREF base = Style("Default Text");
  ASSERT_NE(base, nullptr);
  SCXREF font = SCXSelect(base, 28);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(TextOf(font, 29), "Times New Roman");
  // 0xC0000 is 12 times 65536, too wide for 16 bits, so Get has to answer through its 32-bit read.
  EXPECT_EQ(Get(font, 30), 0xC0000);
  SCXRelease(font);
  SCXRelease(base);
}

TEST_F(StyleObjectsTest, LevelFlagsReadTheSchemeByTheStylesNumberingLevel) {
  SCXREF scheme = Style("Default Outline", 491);
  ASSERT_NE(scheme, nullptr);
  EXPECT_EQ(LevelFlag(scheme, 250, 0), 0);
  EXPECT_EQ(LevelFlag(scheme, 250, 1), 1);
  // Operation 69 takes the flag, the level and the new value, in that order; operation 70 behind
  // LevelFlag reads it back.
  ASSERT_EQ(SCXPrimitive3(scheme, 69, 252, SCX_TYPE_SHORT, 3, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 1);
  EXPECT_EQ(LevelFlag(scheme, 252, 3), 1);
  EXPECT_EQ(SCXPrimitive3(scheme, 69, 999, SCX_TYPE_SHORT, 0, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 0);
  // Levels run from 0 to 9, so 10 is the first one refused. The call before it is refused for its
  // flag number instead.
  EXPECT_EQ(SCXPrimitive3(scheme, 69, 250, SCX_TYPE_SHORT, 10, SCX_TYPE_SHORT, 1, SCX_TYPE_SHORT), 0);

  MakeStyle("H1", kParagraphKind);
  SCXREF h1 = Style("H1");
  ASSERT_NE(h1, nullptr);
  // Without a scheme the flags read 0 and a set changes nothing.
  EXPECT_EQ(Get(h1, 250), 0);
  // The call reports success even though there is no scheme to write to.
  EXPECT_EQ(Set(h1, 250, 1), 1);
  // A new style stands at level 1, which decides the flag read once a scheme is attached.
  EXPECT_EQ(Get(h1, 103), 1);
  SCXREF bullet = SCXSelect(h1, 355);
  ASSERT_NE(bullet, nullptr);
  // Naming the scheme on the bullet child attaches it to the style, which takes the change at the
  // release that follows.
  ASSERT_EQ(SetText(bullet, 29, "Default Outline"), 1);
  SCXRelease(bullet);
  // The same flag read 0 a moment ago; now it shows the scheme's value for level 1, which was 1
  // above.
  EXPECT_EQ(Get(h1, 250), 1);
  // Moving the style to level 3 makes flag 252 read the 1 that was written to the scheme directly.
  ASSERT_EQ(Set(h1, 103, 3), 1);
  EXPECT_EQ(Get(h1, 252), 1);
  // Setting a flag on the style writes into the shared scheme at the style's level, as the read
  // through the scheme confirms.
  ASSERT_EQ(Set(h1, 250, 1), 1);
  EXPECT_EQ(LevelFlag(scheme, 250, 3), 1);
  // A level past the scheme's ten bytes reads 0 and takes no change.
  ASSERT_EQ(Set(h1, 103, 12), 1);
  EXPECT_EQ(Get(h1, 103), 12);
  EXPECT_EQ(Get(h1, 252), 0);
  // Refused with 0, unlike the set without a scheme, which answered 1.
  EXPECT_EQ(Set(h1, 252, 1), 0);
  ASSERT_EQ(Set(h1, 103, -1), 1);
  EXPECT_EQ(Get(h1, 250), 0);
  EXPECT_EQ(Set(h1, 250, 0), 0);
  // The refused set of 0 at level -1 must not have touched the 1 stored for level 3.
  EXPECT_EQ(LevelFlag(scheme, 250, 3), 1);

  // Dropping the bullet leaves the style without a scheme.
  ASSERT_EQ(Set(h1, 103, 3), 1);
  ASSERT_EQ(SCXPrimitive(h1, 62), 1);
  EXPECT_EQ(Get(h1, 252), 0);
  SCXRelease(h1);
  SCXRelease(scheme);
}

TEST_F(StyleObjectsTest, OutlineSequenceOfNamesTheSequenceWhoseItemsUseTheStyle) {
  MakeStyle("H1", kParagraphKind);
  SCXREF h1 = Style("H1");
  ASSERT_NE(h1, nullptr);
  // Three outcomes are kept apart: "failed" when the call is refused, an empty string when no
  // sequence uses the style, and otherwise the sequence's name.
  const auto sequenceOf = [&h1](intptr_t type) {
    char* name = nullptr;
    if (SCXPrimitiveWithComplexReturn1(h1, 61, &name, type, SCX_TYPE_SHORT) != 1) return std::string("failed");
    std::string read = name ? name : "";
    SCXFreeString(name);
    return read;
  };
  EXPECT_EQ(sequenceOf(kApiSequence), "");
  // A type number other than the sequence's makes the call fail instead of giving an empty answer.
  EXPECT_EQ(sequenceOf(617), "failed");
  char* made = nullptr;
  ASSERT_EQ(SCXPrimitiveWithComplexReturn1(foundry_, kCreate, &made, kApiSequence, SCX_TYPE_SHORT), 1);
  const std::string sequenceName = made ? made : "";
  SCXFreeString(made);
  SCXREF sequence = Style(sequenceName.c_str(), kApiSequence);
  ASSERT_NE(sequence, nullptr);
  // Ties the sequence to the style by name. The style is not told directly, so its next answer has
  // to be found from the sequence.
  ASSERT_EQ(SCXPrimitive1(sequence, 7, Text("H1"), SCX_TYPE_TEXT), 1);
  SCXRelease(sequence);
  // The reference h1 was selected before the sequence existed, so the answer is worked out when
  // asked and not fixed at selection.
  EXPECT_EQ(sequenceOf(kApiSequence), sequenceName);
  SCXRelease(h1);
}

}  // namespace
