// The built-in styles found or made by name: the footnote and endnote
// styles with their number templates, and the ruby text style sized from
// the default text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "format/fonts/FontTable.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "support/ByteStream.h"
#include "support/StoryRecords.h"
#include "text/Story.h"
#include "text/TextElementKind.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Exercises the foundry's built-in text styles: a getter is called, its result is narrowed to a
// paragraph style, and the name, overrides, number template and font are compared with fixed
// values. A template is reached from the style through its bullet override to a scheme, and from
// there to the scheme's story, read as a list of record strings. The last two tests write objects
// to an in-memory stream, from which a second foundry makes them again on demand. For that the
// reading creators must be bound, and the stream handed to the second foundry, before the first
// object is looked up.
CParagraphStyle* Paragraph(const CObjRef& ref) { return dynamic_cast<CParagraphStyle*>(CTextStyle::Of(ref.Handle())); }

std::vector<std::string> Records(CObjectHandle* story) { return testing::StoryRecords(story); }

// Answers null when the style's bullet override yields no scheme, so a style without a template
// can be told from one with an empty story.
CObjectHandle* TemplateStory(CParagraphStyle& style) {
  CSilverBullet* scheme = CSilverBullet::Of(style.GetBulletOverride().Scheme());
  return scheme ? scheme->Story() : nullptr;
}

class BuiltInStylesTest : public ::testing::Test {
 protected:
  // A fatal assertion returns from the enclosing function, which a constructor does not allow, so
  // a failed Init is only recorded here and the test body still runs.
  BuiltInStylesTest() { EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk); }

  // Members are initialised in the order they are declared, so this call sets up the atom table
  // before the defaults and the foundry are constructed. It has to stay the first member.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(BuiltInStylesTest, EndnoteTemplateReadsTheNumberInBrackets) {
  CObjRef made = foundry.GetEndnoteStyle();
  CParagraphStyle* style = Paragraph(made);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetName(), "Endnote");
  EXPECT_EQ(style->BasedOn(), foundry.GetDefaultParagraphStyle().Handle());
  // Three records: the text "[", a number of kind 1 at level 1, and the text "]".
  EXPECT_EQ(Records(TemplateStory(*style)), (std::vector<std::string>{"[", "#1,0,1,0", "]"}));
  // Compared for equality, not tested as a bit: the scheme must be the one bullet attribute the
  // style sets itself.
  EXPECT_EQ(style->GetBulletOverride().mask.setHere, CBulletOverride::kScheme);
  // The one use counted is the style's own bullet; a reference held elsewhere must not add to it.
  EXPECT_EQ(CSilverBullet::Of(style->GetBulletOverride().Scheme())->UseCount(), 1u);
  // The endnote style keeps its indent unset; asked again, the same style.
  EXPECT_EQ(style->GetIndentOverride().mask.setHere, 0);
  EXPECT_EQ(foundry.GetEndnoteStyle(), made);
  EXPECT_EQ(foundry.FindParagraphStyle("Endnote"), made);
}

TEST_F(BuiltInStylesTest, FootnoteIsIndentedAndItsNumberRaised) {
  CObjRef made = foundry.GetFootnoteStyle();
  CParagraphStyle* style = Paragraph(made);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->GetName(), "Footnote");
  const CIndentOverride& indent = style->GetIndentOverride();
  EXPECT_EQ(indent.firstOffset, 0x73333);
  // The mask has two parts: setHere tells which attributes the style decides, values holds the
  // bits it decides on. kFlagB is in the first but not in the second, so the style sets that flag
  // to off instead of leaving it open.
  EXPECT_EQ(indent.mask.setHere, CIndentOverride::kFirstOffset | CIndentOverride::kFlagB);
  EXPECT_EQ(indent.mask.values, CIndentOverride::kFirstOffset);
  CObjectHandle* story = TemplateStory(*style);
  ASSERT_EQ(Records(story), (std::vector<std::string>{"#1,0,1,0"}));
  CTextPosition at;
  // The number is the story's only record, so the font at the story's start is the font of the
  // number.
  at.SetToStoryStart(*CStory::FromHandle(story), nullptr);
  uint32_t fontId = 0;
  ASSERT_TRUE(at.GetFontId(fontId));
  CFontOverride font;
  // A font id has meaning only within a font table, so it is looked up in the table of the foundry
  // that made the story.
  foundry.FontTable()->GetFont(fontId, font);
  EXPECT_TRUE(font.IsAttributeOn(0x100));
  // Both bits 0x100 and 0x200 are decided by the font itself: the first is on, the second
  // explicitly off.
  EXPECT_EQ(font.AttributeSet() & 0x300u, 0x300u);
  EXPECT_EQ(font.AttributeValue() & 0x200u, 0u);
  // The two note styles have templates of their own.
  EXPECT_NE(Paragraph(foundry.GetEndnoteStyle())->GetBulletOverride().Scheme(), style->GetBulletOverride().Scheme());
}

TEST_F(BuiltInStylesTest, ANoteStyleOfTheNameIsTakenAsItIs) {
  CObjRef user = foundry.NewParagraphStyle(false);
  CTextStyle::Of(user.Handle())->SetName("Footnote");
  CObjRef listed;
  foundry.RegisterTextStyle(listed, user, true);
  // The getter looks for a style of the name before making one, and the style found gets no
  // template added, hence the null scheme below.
  EXPECT_EQ(foundry.GetFootnoteStyle(), user);
  EXPECT_EQ(Paragraph(user)->GetBulletOverride().Scheme(), nullptr);
}

TEST_F(BuiltInStylesTest, RubyTextIsHalfTheDefaultSizeButNotBelowFourPoints) {
  struct Case {
    int32_t base;
    int32_t ruby;
  };
  // Sizes are points in 16.16 fixed point. 0xA0000 is 10 points and gives 5; 6 points would give 3
  // and is raised to 4; 8 points lands exactly on the limit; 12 gives 6.
  for (Case c : {Case{0xA0000, 0x50000}, Case{0x60000, 0x40000}, Case{0x80000, 0x40000}, Case{0xC0000, 0x60000}}) {
    // Each size needs a foundry of its own, because a later request returns the ruby style already
    // made, as the last check of the loop shows.
    CFoundry local;
    ASSERT_EQ(local.Init(nullptr), FoundryInitStatus::kOk);
    CTextStyle* base = CTextStyle::Of(local.GetDefaultParagraphStyle().Handle());
    CFontOverride font;
    // The whole font is read and set back with just the size changed, so its other attributes
    // stay. This must come before the ruby style is first asked for, which takes its size from
    // here.
    local.FontTable()->GetFont(base->GetFontId(), font);
    font.SetSize(c.base);
    base->SetFont(font);
    // The returned reference ends with this statement, so the pointer stays good only because the
    // foundry itself keeps the style.
    CParagraphStyle* ruby = Paragraph(local.GetDefaultRubyTextStyle());
    ASSERT_NE(ruby, nullptr);
    EXPECT_EQ(ruby->GetName(), "Default Ruby Text");
    EXPECT_STREQ(ruby->GetDescription(), "Default Ruby Text Style");
    CFontOverride made;
    local.FontTable()->GetFont(ruby->GetFontId(), made);
    EXPECT_EQ(made.Size(), c.ruby) << std::hex << c.base;
    EXPECT_STREQ(made.FaceName().GetText(), "Times New Roman");
    EXPECT_EQ(ruby->GetAlignmentOverride().kind, 2);
    for (int part = 0; part < 3; ++part) {
      EXPECT_EQ(ruby->GetSpacingOverride().items[part].kind, 3);
      EXPECT_EQ(ruby->GetSpacingOverride().items[part].mask.setHere, 1);
    }
    EXPECT_EQ(ruby->GetSpacingOverride().items[3].mask.setHere, 0);
    EXPECT_EQ(ruby->GetIndentOverride().mask.setHere, CIndentOverride::kFlagB);
    EXPECT_EQ(local.GetDefaultRubyTextStyle().Handle(), ruby->Handle());
  }
}

TEST_F(BuiltInStylesTest, EndnoteStyleReadsBackWithItsScheme) {
  BindObjectLayerCreators();
  CFoundry::BindReadingCreators();
  CParagraphStyle* style = Paragraph(foundry.GetEndnoteStyle());
  CSilverBullet* scheme = CSilverBullet::Of(style->GetBulletOverride().Scheme());
  ASSERT_NE(scheme, nullptr);
  scheme->SetName("Notes");
  // A value other than zero at one level, so that reading back can show it arrived at level 3 and
  // did not spill into level 4.
  scheme->SetLevelBits(3, CSilverBullet::kCountByOutlineLevel);
  // The story is not written here: a reference to an object missing from
  // the file stays pending.
  scheme->ClearStory();
  testing::ByteStream stream(kCurrentFormat, &foundry);
  stream.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  // The scheme and the base style get records too, because the style read back refers to both by
  // id.
  ASSERT_EQ(scheme->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(style->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(style->BasedOnStyle()->Write(stream, WriteForm::kRecord), kStreamOk);

  CFoundry read;
  ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
  stream.SetStreamOwner(&read);
  read.SetObjectStream(&stream);
  // The id links the two foundries: the new handle starts without its object, and asking for the
  // object has the stream's reader fill it from the record with that id.
  CObjRef back(read.GetObjectManager()->FindOrCreateHandle(style->Handle()->Id(), &read));
  auto* readStyle = dynamic_cast<CParagraphStyle*>(back.Handle()->GetObject());
  ASSERT_NE(readStyle, nullptr);
  EXPECT_EQ(readStyle->GetBulletOverride().mask.setHere, CBulletOverride::kScheme);
  CSilverBullet* readScheme = CSilverBullet::Of(readStyle->GetBulletOverride().Scheme());
  ASSERT_NE(readScheme, nullptr);
  EXPECT_TRUE(readScheme->ReadOk());
  EXPECT_EQ(readScheme->GetName(), "Notes");
  // The count is stored in the scheme's record; reading the style that names the scheme must not
  // raise it to 2.
  EXPECT_EQ(readScheme->UseCount(), 1u);
  EXPECT_EQ(readScheme->Level(3), CSilverBullet::kCountByOutlineLevel);
  EXPECT_EQ(readScheme->Level(4), 0);
  ASSERT_NE(readStyle->BasedOnStyle(), nullptr);
  EXPECT_EQ(readStyle->BasedOnStyle()->GetName(), "Default Text");
  read.SetObjectStream(nullptr);
}

TEST_F(BuiltInStylesTest, SchemeLevelCountsOtherThanTenRead) {
  struct Case {
    uint16_t count;
    std::vector<uint8_t> expected;
  };
  BindObjectLayerCreators();
  CFoundry::BindReadingCreators();
  // With 12 levels stored the last two are dropped; with 3 stored the remaining seven read as
  // zero.
  for (const Case& c : {Case{12, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}, Case{3, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}}}) {
    CObjRef made = CSilverBullet::Create(CObjRef());
    made.Handle()->SetOwner(&foundry);
    testing::ByteStream stream(kCurrentFormat, &foundry);
    stream.reader = [](testing::ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    ASSERT_EQ(CSilverBullet::Of(made.Handle())->Write(stream, WriteForm::kRecord), kStreamOk);
    std::vector<uint8_t>& body = stream.records.back().body;
    // The level count stands before the levels, the use count, the empty
    // linked style name and the end word.
    size_t at = body.size() - 10 - 4 - 4 - 2 - 2;
    // Confirms the offset counted back from the end, 22 bytes, before anything is patched; a
    // changed record layout stops the test here.
    ASSERT_EQ(body[at], 10);
    std::vector<uint8_t> levels(c.count);
    for (uint16_t i = 0; i < c.count; ++i) levels[i] = static_cast<uint8_t>(i + 1);
    // The count takes two bytes, low byte first. Both test counts fit the low one, so the high
    // byte stays zero.
    body[at] = static_cast<uint8_t>(c.count);
    // The ten old levels follow the two count bytes. Replacing them lengthens the body by 2 bytes
    // for 12 levels and shortens it by 7 for 3, so the header's length is set anew below.
    body.erase(body.begin() + static_cast<long>(at) + 2, body.begin() + static_cast<long>(at) + 12);
    body.insert(body.begin() + static_cast<long>(at) + 2, levels.begin(), levels.end());
    stream.records.back().header.bodyLength = static_cast<uint32_t>(body.size());
    CFoundry read;
    ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    stream.SetStreamOwner(&read);
    read.SetObjectStream(&stream);
    CObjRef back(read.GetObjectManager()->FindOrCreateHandle(made.Handle()->Id(), &read));
    CSilverBullet* scheme = CSilverBullet::Of(back.Handle());
    ASSERT_NE(scheme, nullptr);
    EXPECT_TRUE(scheme->ReadOk()) << c.count;
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(scheme->Level(i), c.expected[i]) << c.count << " " << i;
    read.SetObjectStream(nullptr);
  }
}

}  // namespace
}  // namespace scx
