// The font table: interning values into ids, the stored table of the
// records a save's ids name, renumbered by first use, reading it back, the
// face lookups and their classification, and damaged stored tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/strings/AtomTable.h"
#include "format/fonts/FontTable.h"
#include "support/ByteStream.h"
#include "support/StoredForm.h"

namespace scx {
namespace {

using testing::Bytes;
using testing::ByteStream;

// A size of 0 leaves the size field unset rather than setting it to zero, so Face("Arial") and
// Face("Arial", 0xC0000) become different font records.
CFontOverride Face(const char* name, int32_t size = 0) {
  CFontOverride value;
  value.SetFaceName(name);
  if (size) value.SetSize(size);
  return value;
}

// The result depends on which ids went through WriteFontId since the last ResetWriteMarks, so a
// test has to write its ids before it calls this.
Bytes StoredTable(CFontTable& table) {
  ByteStream stream(15);
  table.Write(stream);
  return stream.WriteBody();
}

// Reads a stored table into the given table; false when reading failed or
// left bytes over.
bool ReadTable(const Bytes& bytes, CFontTable& table) {
  ByteStream reader(15);
  reader.OpenBody(bytes);
  return table.Read(reader) && reader.ReadBody().Remaining() == 0;
}

class FontTableTest : public ::testing::Test {
 protected:
  // The two table members are built before this body runs, so constructing a CFontTable must not
  // need the atoms. Adding faces does.
  FontTableTest() { InitAtomTable(); }
  // Releases the tables here because a failed ASSERT returns from the test body early, while the
  // fixture's destructor still runs. Tables that a test declares itself need their own Destroy
  // call.
  ~FontTableTest() override {
    table.Destroy();
    read.Destroy();
  }
  CFontTable table;
  CFontTable read;
};

TEST_F(FontTableTest, AnEmptyTableStoresFourteenZeroBytesAndReadsBackEmpty) {
  EXPECT_EQ(StoredTable(table), Bytes(14, 0));
  // Adding a font interns it without marking it for saving. A record joins the stored table once
  // WriteFontId names it.
  table.AddFont(Face("Arial"));
  // Nothing written since the reset: nothing stored.
  EXPECT_EQ(StoredTable(table), Bytes(14, 0));
  ASSERT_TRUE(ReadTable(Bytes(14, 0), read));
  for (int pool : {CFontTable::kFontPool, CFontTable::kFacePool, CFontTable::kAttributePool})
    EXPECT_EQ(read.CountRecords(pool), 0) << pool;
}

TEST_F(FontTableTest, IdsPairAFontRecordWithAnAttributeRecord) {
  CFontOverride bold;
  bold.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  CFontOverride both = Face("Arial");
  both.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  // The upper 16 bits of an id number the font record and the lower 16 the attribute record, both
  // counted from 1. A half of 0 means that part is empty, so a value with nothing set gets id 0
  // and no record.
  EXPECT_EQ(table.AddFont(CFontOverride()), 0u);
  EXPECT_EQ(table.AddFont(Face("Arial")), 0x00010000u);
  EXPECT_EQ(table.AddFont(bold), 0x00000001u);
  // Both halves already exist: font record 1 from plain Arial and attribute record 1 from bold.
  // The new id is (1 << 16) | 1 and neither pool grows.
  EXPECT_EQ(table.AddFont(both), 0x00010001u);
  EXPECT_EQ(table.AddFont(Face("Arial")), 0x00010000u);

  // A touched bit alone makes another record; equal values share one.
  CFontOverride touchedOnly;
  touchedOnly.ClearSizeField();
  EXPECT_EQ(table.AddFont(touchedOnly), 0x00020000u);
  CFontOverride sized = Face("Arial", 0xC0000);
  EXPECT_EQ(table.AddFont(sized), 0x00030000u);
  EXPECT_EQ(table.AddFont(sized), 0x00030000u);
  // Font records 1 and 3 both name Arial, and they share a single face record.
  EXPECT_EQ(table.CountRecords(CFontTable::kFacePool), 1);

  CFontOverride back;
  // This pair was never added as one value. GetFont builds it from font record 3, which holds
  // Arial with its size, and attribute record 1, which holds bold.
  table.GetFont(0x00030001, back);
  EXPECT_STREQ(back.FaceName().GetText(), "Arial");
  EXPECT_EQ(back.Size(), 0xC0000);
  EXPECT_TRUE(back.IsAttributeOn(CFontOverride::kAttributeBold));
  CFontOverride expected = sized;
  expected.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  EXPECT_TRUE(back.Equals(expected));
  // The output still holds the earlier font, so this also checks that id 0 resets it instead of
  // leaving it unchanged.
  table.GetFont(0, back);
  EXPECT_TRUE(back.Equals(CFontOverride()));

  // Later ids win field by field.
  CFontInfo info;
  // The first id supplies face and size, the second adds bold, and the 0 contributes nothing.
  table.ResolveFontInfo({0x00030000, 0x00000001, 0}, info);
  EXPECT_STREQ(info.faceName, "Arial");
  EXPECT_EQ(info.size, 0xC0000);
  EXPECT_EQ(info.attributes, CFontOverride::kAttributeBold);

  CFontTable other;
  // Record numbers belong to one table. The copy adds the value to the empty table, where font
  // record 3 becomes 1, so a caller must use the returned id there and not the old one.
  EXPECT_EQ(CFontTable::CopyFontId(0x00030001, table, other), 0x00010001u);
  other.GetFont(0x00010001, back);
  EXPECT_TRUE(back.Equals(expected));
  other.Destroy();
}

TEST_F(FontTableTest, ASaveStoresTheRecordsItsIdsNameInTheOrderOfFirstUse) {
  CFontOverride a = Face("Face A", 0x90000);
  CFontOverride b = Face("Face B");
  CFontOverride c = Face("Face C", 0xC0000);
  c.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  const uint32_t idA = table.AddFont(a), idB = table.AddFont(b), idC = table.AddFont(c);
  ASSERT_EQ(idC, 0x00030001u);
  // Starts a new save: numbers given out by WriteFontId count from 1 again.
  table.ResetWriteMarks();

  ByteStream ids(15);
  table.WriteFontId(idC, ids);
  table.WriteFontId(idA, ids);
  table.WriteFontId(idC, ids);
  // C is written first, so its font record 3 becomes 1 and its id 0x00010001. A follows as font
  // record 2 without attributes, 0x00020000. The second C reuses its number. Ids are stored low
  // byte first, so the attribute half comes before the font half.
  EXPECT_EQ(ids.WriteBody(), (Bytes{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00}));
  (void)idB;

  const Bytes stored = StoredTable(table);
  ASSERT_TRUE(ReadTable(stored, read));
  EXPECT_EQ(read.CountRecords(CFontTable::kFontPool), 2);
  EXPECT_EQ(read.CountRecords(CFontTable::kFacePool), 2);
  EXPECT_EQ(read.CountRecords(CFontTable::kAttributePool), 1);
  // B was interned but its id was not written, so neither its font record nor its face reaches the
  // stored table.
  EXPECT_EQ(read.FindFaceName("Face B"), 0);
  EXPECT_EQ(read.FindFaceName("Face C"), 1);
  EXPECT_EQ(read.FindFaceName("Face A"), 2);

  CFontOverride back;
  read.GetFont(0x00010001, back);
  EXPECT_TRUE(back.Equals(c));
  read.GetFont(0x00020000, back);
  EXPECT_TRUE(back.Equals(a));
  // What was read writes the same table again.
  read.WriteFontId(0x00010001, ids);
  // Keeps the order of the first save, C before A. The other way round the records would be
  // numbered differently and the bytes would not match.
  read.WriteFontId(0x00020000, ids);
  EXPECT_EQ(StoredTable(read), stored);

  // After a reset only what is written again is stored.
  table.ResetWriteMarks();
  EXPECT_EQ(table.WriteMark(CFontTable::kFontPool), 0);
  // B was font record 2 in memory and becomes the first stored record, as nothing else has been
  // written since the reset.
  table.WriteFontId(idB, ids);
  CFontTable onlyB;
  ASSERT_TRUE(ReadTable(StoredTable(table), onlyB));
  EXPECT_EQ(onlyB.CountRecords(CFontTable::kFontPool), 1);
  EXPECT_EQ(onlyB.FindFaceName("Face B"), 1);
  onlyB.Destroy();
}

TEST_F(FontTableTest, FacesWithoutAClassificationAreClassifiedAgainAfterReading) {
  const uint32_t id = table.AddFont(Face("Plain Face"));
  ByteStream ids(15);
  table.WriteFontId(id, ids);
  const Bytes stored = StoredTable(table);
  // The classification is fetched before it is stored: ten 1s.
  const Bytes ones(10, 1);
  EXPECT_NE(std::search(stored.begin(), stored.end(), ones.begin(), ones.end()), stored.end());
  ASSERT_TRUE(ReadTable(stored, read));
  // Ten 1s in the stored table are not taken as an answer: the entry reads back as zeros, meaning
  // not looked up. StoredPanose shows that raw state, while GetFacePanose on the next line does
  // the lookup and gets the 1s again.
  EXPECT_EQ(read.StoredPanose(1), CPanose{});
  EXPECT_EQ(read.GetFacePanose(1), CPanose({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(FontTableTest, GenericClassificationsFollowThePitchAndFamily) {
  struct Case {
    uint8_t pitchAndFamily;
    CPanose expected;
    uint8_t derived;
  };
  CPanose serif, sans, mono, none;
  SetSerifPanose(serif);
  SetSansSerifPanose(sans);
  SetMonospacePanose(mono);
  none.fill(1);
  // The first three rows get a generic classification that gives back the same pitch and family.
  // The last, 0x42, matches none of them, so the face is marked with ten 1s, from which 0x00 is
  // derived.
  const Case cases[] = {{0x31, mono, 0x31}, {0x12, serif, 0x12}, {0x22, sans, 0x22}, {0x42, none, 0x00}};
  int n = 0;
  for (const Case& c : cases) {
    // A new name per row keeps the faces added by earlier rows from being found by the checks that
    // expect a missing face.
    const std::string name = "Face " + std::to_string(n++);
    // A name the table lacks gets 0x12 as its default, which is not the 0x00 of a known face
    // without classification.
    EXPECT_EQ(table.GetPitchAndFamily(name.c_str()), 0x12);  // not in the table
    CPanose out{};
    EXPECT_FALSE(table.GetPanoseOfFace(name.c_str(), out));
    table.FillGenericPanose(name.c_str(), c.pitchAndFamily);
    EXPECT_EQ(table.FindFaceName(name.c_str()), 0);  // nothing added

    ASSERT_NE(table.FindOrAddFaceName(name.c_str(), nullptr, true), 0);
    // The same call as before now takes effect, because the face has been added in between.
    table.FillGenericPanose(name.c_str(), c.pitchAndFamily);
    ASSERT_TRUE(table.GetPanoseOfFace(name.c_str(), out));
    EXPECT_EQ(out, c.expected) << int(c.pitchAndFamily);
    EXPECT_EQ(table.GetPitchAndFamily(name.c_str()), c.derived) << int(c.pitchAndFamily);
  }
  // A face with a classification of its own keeps it.
  ASSERT_NE(table.AddFaceName("Classified", nullptr, &sans), 0);
  // 0x31 would give the monospace classification to an unclassified face. Here the sans serif one
  // passed to AddFaceName stays.
  table.FillGenericPanose("Classified", 0x31);
  EXPECT_EQ(table.GetFacePanose(table.FindFaceName("Classified")), sans);
}

TEST_F(FontTableTest, FaceLookupsByStoredNameAndNameInUse) {
  const uint16_t mapped = table.AddFaceName("Requested", "Used Instead", nullptr);
  ASSERT_NE(mapped, 0);
  EXPECT_EQ(table.FindFaceName("Used Instead"), 0);
  // FindFaceName compares the stored name alone, whereas this lookup also accepts the name in use
  // and returns the same face number.
  EXPECT_EQ(table.FindFaceNameAny("Used Instead"), mapped);
  EXPECT_EQ(table.FindOrAddFaceName("Used Instead", nullptr, false), mapped);
  char out[CFontInfo::kFaceNameSize];
  // ResolveFaceName goes from the name in use back to the stored one; GetFaceInUse below goes the
  // other way.
  ASSERT_TRUE(table.ResolveFaceName("Used Instead", out));
  EXPECT_STREQ(out, "Requested");
  ASSERT_TRUE(table.GetFaceInUse("Requested", out));
  EXPECT_STREQ(out, "Used Instead");

  // A face the table lacks is added under its mapped name.
  ASSERT_TRUE(table.ResolveFaceName("New Face", out));
  EXPECT_STREQ(out, "New Face");
  const uint16_t added = table.FindFaceName("New Face");
  ASSERT_NE(added, 0);
  // Adding a face through ResolveFaceName also looks up its classification at once, so the raw
  // entry holds ten 1s and not zeros.
  EXPECT_EQ(table.StoredPanose(added), CPanose({1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));

  const uint16_t bare = table.AddFaceName("Bare", nullptr, nullptr);
  // AddFaceName got no second name, so there is none to return. Faces added through AddFont do
  // have one, which the test of damaged tables relies on.
  EXPECT_FALSE(table.GetFaceInUseText(bare, out));
  char small[4];
  // Four bytes hold three characters and the terminator. A cut name still counts as success.
  EXPECT_TRUE(table.GetFaceNameText(bare, small, sizeof small));
  EXPECT_STREQ(small, "Bar");
  // On failure the buffer is emptied, so the Bar from the previous call cannot be mistaken for a
  // result.
  EXPECT_FALSE(table.GetFaceNameText(999, small, sizeof small));
  EXPECT_STREQ(small, "");
  EXPECT_EQ(table.FindOrAddFaceName(nullptr, nullptr, true), 0);
}

TEST_F(FontTableTest, DamagedTablesAndIdsReadNothingOutsideThePools) {
  const std::string longName(300, 'x');
  CFontOverride value = Face(longName.c_str(), 0xA0000);
  value.SetAttribute(CFontOverride::kAttributeBold, AttributeState::kOn);
  const uint32_t id = table.AddFont(value);
  ByteStream ids(15);
  // Halves naming no record are written as none.
  table.WriteFontId(0x00070009, ids);
  EXPECT_EQ(ids.WriteBody(), Bytes(4, 0));
  table.WriteFontId(id, ids);
  Bytes stored = StoredTable(table);

  // Long faces are cut to 127 characters and a terminator.
  char out[CFontInfo::kFaceNameSize];
  ASSERT_TRUE(table.GetFaceInUseText(1, out));
  EXPECT_EQ(std::strlen(out), 127u);
  ASSERT_TRUE(table.ResolveFaceName(longName.c_str(), out));
  EXPECT_EQ(std::strlen(out), 127u);
  // With 301 characters this is a different face from the one stored, yet both share their first
  // 127 characters, so the cut text is the same.
  ASSERT_TRUE(table.ResolveFaceName((longName + "y").c_str(), out));
  EXPECT_EQ(std::string(out), longName.substr(0, 127));
  CFontInfo info;
  table.ResolveFontInfo({id, 0, 0}, info);
  EXPECT_EQ(std::strlen(info.faceName), 127u);

  ASSERT_TRUE(ReadTable(stored, read));
  ASSERT_TRUE(read.GetFaceInUseText(1, out));
  EXPECT_EQ(std::strlen(out), 127u);
  CFontOverride back;
  read.GetFont(0x00010001, back);
  // The table keeps and stores the whole 300 characters; the cut happens when a name is copied
  // into a fixed buffer.
  EXPECT_EQ(back.FaceName().GetText(), longName);

  // Ids past the pools read as none.
  read.GetFont(0x00050007, back);
  EXPECT_TRUE(back.Equals(CFontOverride()));
  // The halves are checked separately: font record 1 exists and still supplies the size, while
  // attribute record 7 does not and leaves the attributes empty.
  read.GetFont(0x00010007, back);
  EXPECT_EQ(back.Size(), 0xA0000);
  EXPECT_EQ(back.AttributePart(), CFontAttributePart{});
  EXPECT_EQ(read.RawTextMarker(40000), 0);

  // Face numbers past the faces read name none.
  constexpr size_t kFaceNumber = 2 + 28;
  // The number is written into both bytes of the 16-bit field, giving 0x0202 and 0xFFFF. Both lie
  // past the single stored face.
  for (uint8_t number : {2, 0xFF}) {
    Bytes damaged = stored;
    damaged[kFaceNumber] = number;
    damaged[kFaceNumber + 1] = number;
    CFontTable faceless;
    // A bad face number does not make the read fail. It shows up as a missing face, with the rest
    // of the record intact.
    ASSERT_TRUE(ReadTable(damaged, faceless)) << int(number);
    faceless.GetFont(0x00010000, back);
    EXPECT_EQ(back.FaceName().GetAtom(), kNoAtom);
    EXPECT_EQ(back.Size(), 0xA0000);
    faceless.Destroy();
  }

  // Every cut of the table fails to read and leaves no record behind
  // the bytes.
  for (size_t length = 0; length < stored.size(); ++length) {
    // A fresh table per length keeps records from one failed read out of the next. Destroy must
    // cope with whatever a broken-off read left.
    CFontTable cut;
    EXPECT_FALSE(ReadTable(Bytes(stored.begin(), stored.begin() + static_cast<long>(length)), cut)) << length;
    cut.Destroy();
  }
}

}  // namespace
}  // namespace scx
