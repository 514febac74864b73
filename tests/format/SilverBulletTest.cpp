// Bullet schemes: the two default schemes of a new document byte for byte,
// the 'SBul' record and its damaged forms, use counts kept across copies,
// the linked style, and scheme lists read from a file that close on
// themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/history/VersionManager.h"
#include "format/overrides/BulletOverride.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "platform/FaultInjection.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "support/StoryRecords.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;
using testing::Cat;

// Shorthand for the scheme behind a reference. It takes no hold of its own, so the reference must
// outlive the use of the pointer.
CSilverBullet* Scheme(const CObjRef& ref) { return CSilverBullet::Of(ref.Handle()); }

class SilverBulletTest : public ::testing::Test {
 protected:
  // The atom table and the creators are set up before the document is made. The foundry is fetched
  // after Init and belongs to the document, so the pointer is good only while the document keeps
  // its data.
  SilverBulletTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    document = CDocument::Create();
    CDocument::FromRef(document)->Init();
    foundry = CDocument::FromRef(document)->GetFoundry();
  }
  // The document gives up its data while the fixture still holds a reference to it. A derived
  // fixture's destructor has already run by then.
  ~SilverBulletTest() override { CDocument::FromRef(document)->ReleaseOwnData(); }

  CBulletSchemeList& List() { return foundry->BulletSchemes(); }
  // Builds a one-paragraph scheme: a new story, the text inserted at its start, then the entry in
  // the list. New schemes go to the front, and adding one does not make the defaults. Without a
  // name the scheme stays unnamed and matches by content.
  CObjRef Made(const char* text, const char* name = nullptr) {
    CObjRef story = foundry->NewStory();
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
    at.InsertText(CCharAttributeSet(), text, static_cast<uint16_t>(std::string(text).size()));
    CObjRef scheme = List().AddSilverBullet(*foundry, story);
    if (name) Scheme(scheme)->SetName(name, CNamedTreeObject::Register::kYes);
    return scheme;
  }
  std::vector<CObjRef> Listed() {
    std::vector<CObjRef> all;
    // An empty reference asks for the first scheme, which also makes missing defaults. The limit
    // of 100 ends the walk if the list should ever run in a circle.
    for (CObjRef at = List().NextSilverBullet(*foundry, CObjRef()); !at.IsEmpty() && all.size() < 100;
         at = List().NextSilverBullet(*foundry, at))
      all.push_back(at);
    return all;
  }

  CAppDefaults defaults;
  CObjRef document;
  CFoundry* foundry = nullptr;
};

// A record of the text: kind byte (attributes follow), editor byte, length
// word, the payload, one text-attribute entry with the level mask in its
// number field, the attribute-area size and the length again.
Bytes LevelRecord(uint8_t kind, uint8_t editor, const Bytes& payload, uint16_t mask) {
  const auto length = static_cast<uint8_t>(payload.size() + 17);
  return Cat({{static_cast<uint8_t>(0x80 | kind), editor, length, 0},
              payload,
              {0x04, 0x10, 0, 0x10, 0, 0x10, 0, static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8), 0, 0, 0,
               0, 0x0F, 0, length, 0}});
}
// The eight-byte payload of a number record: the kind in the first byte and the level in the
// fifth. It makes a record of 29 bytes.
Bytes Number(uint8_t kind, uint8_t level) { return {kind, 0, 0, 0, level, 0, 0, 0}; }

TEST_F(SilverBulletTest, DefaultSchemesOfANewDocument) {
  std::vector<CObjRef> schemes = Listed();
  ASSERT_EQ(schemes.size(), 2u);
  struct Case {
    const char* name;
    size_t records;
    size_t bytes;
    Bytes start;  // the first records, the editor byte being 0
  };
  // In the outline the mask of a number record has all bits but the one numbered like its level:
  // 0xFFFD lacks bit 1 for level 1, 0xFFFB lacks bit 2 for level 2. Legal numbering has 0x0001 for
  // level 1 and 0x0003 for level 2.
  const Case cases[] = {
      {"Legal Numbering", 17, 441,
       Cat({LevelRecord(12, 0, Number(1, 1), 0x0001), LevelRecord(2, 0, {'.'}, 0x0003),
            LevelRecord(12, 0, Number(1, 2), 0x0003)})},
      {"Default Outline", 19, 485,
       Cat({LevelRecord(12, 0, Number(4, 1), 0xFFFD), LevelRecord(2, 0, {'.'}, 0xFFFD),
            LevelRecord(12, 0, Number(2, 2), 0xFFFB)})},
  };
  // Checks the helper against bytes written out in full, so that a mistake in LevelRecord cannot
  // hide behind the comparisons below.
  ASSERT_EQ(LevelRecord(12, 0, Number(4, 1), 0xFFFD),
            (Bytes{0x8C, 0, 0x19, 0, 4, 0, 0, 0, 1, 0, 0, 0, 4, 0x10, 0, 0x10, 0, 0x10, 0, 0xFD, 0xFF,
                   0, 0, 0, 0, 0x0F, 0, 0x19, 0}));
  for (size_t i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    CSilverBullet* scheme = Scheme(schemes[i]);
    EXPECT_EQ(scheme->GetName(), c.name);
    // Entry 0 stands apart: it is 0 in both default schemes, while entries 1 to 9 are 1.
    for (size_t level = 0; level < CSilverBullet::kLevelCount; ++level)
      EXPECT_EQ(scheme->Level(level), level ? 1 : 0) << level;
    EXPECT_EQ(scheme->GetHighestLevel(), 9);
    EXPECT_EQ(scheme->GetLowestLevel(), 1);
    CStory* story = CStory::FromHandle(scheme->Story());
    ASSERT_NE(story, nullptr);
    EXPECT_TRUE(story->ContentFlags() & CSilverBullet::kBulletTextFlag);
    CParagraph* paragraph = story->FirstParagraph();
    EXPECT_EQ(paragraph->Next(), nullptr);
    EXPECT_TRUE(paragraph->Flags() & CParagraph::kBulletTextParagraph);
    EXPECT_EQ(testing::StoryRecords(scheme->Story()).size(), c.records);
    Bytes text = paragraph->CopyText();
    ASSERT_EQ(text.size(), c.bytes);
    // Every record carries the same editor byte.
    Bytes start(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(c.start.size()));
    // Steps from record to record by the length plus the four bytes of the head: 0x19 + 4 = 29 for
    // a number, 0x12 + 4 = 22 for the point. Reading just the low length byte is enough, as these
    // records are short.
    for (size_t at = 0; at < start.size(); at += start[at + 2] + 4u) start[at + 1] = 0;
    EXPECT_EQ(start, c.start);
  }
  // The last level of the outline: "(", the number, ")".
  EXPECT_EQ(testing::StoryRecords(Scheme(schemes[1])->Story()).back(), ")");
  // Schemes without paragraph numbers have no levels.
  CObjRef plain = Made("*");
  // The empty range is told by its ends: the lowest level, 10, lies above the highest, 0, so a
  // loop from one to the other does nothing.
  EXPECT_EQ(Scheme(plain)->GetHighestLevel(), 0);
  EXPECT_EQ(Scheme(plain)->GetLowestLevel(), 10);
}

TEST_F(SilverBulletTest, ADefaultIsMadeOnlyWhenMissing) {
  // Made before the first listing, so the scheme already exists when the defaults are looked for.
  // Only the outline is added, in front, and this scheme keeps its own text of one record.
  CObjRef legal = Made("x", "Legal Numbering");
  std::vector<CObjRef> schemes = Listed();
  ASSERT_EQ(schemes.size(), 2u);
  EXPECT_EQ(Scheme(schemes[0])->GetName(), "Default Outline");
  EXPECT_EQ(schemes[1], legal);
  EXPECT_EQ(testing::StoryRecords(Scheme(legal)->Story()), (std::vector<std::string>{"x"}));
}

TEST_F(SilverBulletTest, FailedAllocationsLeaveNoHalfSchemeAndResumeTheHistory) {
  // The names are loaded before: only the making of the schemes fails.
  ASSERT_STREQ(defaults.GetDefaultOutlineName(), "Default Outline");
  ASSERT_STREQ(defaults.GetLegalNumberingName(), "Legal Numbering");
  // Each round takes a fresh document and sets the fault one allocation later. The loop ends with
  // the first round in which the fault is never hit, so by then each allocation made on the way
  // has had its turn at failing.
  for (uint64_t nth = 1;; ++nth) {
    SCOPED_TRACE(nth);
    CObjRef fresh = CDocument::Create();
    CDocument* made = CDocument::FromRef(fresh);
    made->Init();
    CFoundry& where = *made->GetFoundry();
    CVersionManager* history = made->GetVersionManager();
    ASSERT_NE(history, nullptr);
    // Making the defaults may change these two settings of the history for a while. They are noted
    // here so that the checks below can show them restored after a failure too.
    const uint16_t stamping = history->State().stampingFlags;
    const bool typing = history->TypingStepsAllowed();
    CObjRef first;
    uint64_t hits = 0;
    {
      // The fault holds just for this block. The hit count is read before the block ends, and the
      // second call further down has to run without the fault.
      platform::ScopedFault fault(platform::Fault::kAllocation, nth);
      first = where.BulletSchemes().NextSilverBullet(where, CObjRef());
      hits = platform::FaultHitCount(platform::Fault::kAllocation);
    }
    EXPECT_EQ(history->State().stampingFlags, stamping);
    EXPECT_EQ(history->TypingStepsAllowed(), typing);
    // What was made is whole: named, with its text; a failed one is
    // missing and made on the next use.
    for (const char* name : {"Default Outline", "Legal Numbering"}) {
      CObjRef scheme = where.BulletSchemes().FindSilverBulletByName(name);
      if (scheme.IsEmpty()) continue;
      // A scheme that can be found by name must have its full text: 19 records for the outline, 17
      // for legal numbering. One that is not found is allowed here.
      EXPECT_EQ(testing::StoryRecords(Scheme(scheme)->Story()).size(), name[0] == 'D' ? 19u : 17u);
    }
    // Without a hit both schemes were made, and legal numbering comes first in the list.
    EXPECT_TRUE(hits || Scheme(first)->GetName() == "Legal Numbering");
    CObjRef again = where.BulletSchemes().NextSilverBullet(where, CObjRef());
    EXPECT_FALSE(where.BulletSchemes().FindSilverBulletByName("Default Outline").IsEmpty());
    EXPECT_FALSE(where.BulletSchemes().FindSilverBulletByName("Legal Numbering").IsEmpty());
    // Both references are let go before the document gives up its data.
    first.Release();
    again.Release();
    made->ReleaseOwnData();
    if (hits == 0) break;
    ASSERT_LT(nth, 1000u);
  }
}

TEST_F(SilverBulletTest, CopiesAndCounterpartsKeepTheTargetsUseCount) {
  CObjRef source = Made("-", "Dash");
  Scheme(source)->SetLevelBits(2, CSilverBullet::kCountByOutlineLevel);
  CFoundry other;
  ASSERT_EQ(other.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef there = other.BulletSchemes().AddSilverBullet(other, CObjRef());
  Scheme(there)->SetName("Dash", CNamedTreeObject::Register::kYes);
  CBulletOverride a, b;
  // SetBulletCounted adds one use to the scheme and ReleaseCounted takes it back, so the two have
  // to be paired. The plain references held by the test are not uses.
  a.SetBulletCounted(there.Handle(), false);
  b.SetBulletCounted(there.Handle(), false);
  // The foundry already has a scheme of this name, so that one is returned instead of a new copy.
  // It takes over the level bits of the source but keeps its own two uses.
  EXPECT_EQ(Scheme(source)->GetCounterpartIn(other, true), there);
  EXPECT_EQ(Scheme(there)->Level(2), CSilverBullet::kCountByOutlineLevel);
  EXPECT_EQ(Scheme(there)->UseCount(), 2u);
  a.ReleaseCounted();
  b.ReleaseCounted();
  EXPECT_EQ(Scheme(there)->UseCount(), 0u);
  // A new copy starts unused, whatever the source's count.
  CBulletOverride c;
  c.SetBulletCounted(source.Handle(), false);
  CObjRef copy = Scheme(source)->CopyToDocument(other, true);
  EXPECT_EQ(Scheme(copy)->UseCount(), 0u);
  c.ReleaseCounted();
  // A count never falls below 0.
  Scheme(copy)->DropUse();
  EXPECT_EQ(Scheme(copy)->UseCount(), 0u);
  // The second foundry's list is emptied while the foundry and the references to its schemes still
  // exist.
  other.BulletSchemes().ClearSilverBulletList();
}

TEST_F(SilverBulletTest, DiscardKeepsASchemeInUseUntilItsUsersLetGo) {
  CObjRef scheme = Made("-");
  CBulletOverride a, b;
  a.SetBulletCounted(scheme.Handle(), false);
  b.SetBulletCounted(scheme.Handle(), false);
  // With two uses left, Discard merely marks the scheme. It leaves the list when the last use is
  // released, although the test still holds a reference to it.
  Scheme(scheme)->Discard();
  EXPECT_TRUE(Scheme(scheme)->Flags() & CSilverBullet::kDiscarded);
  a.ReleaseCounted();
  // Looking for a match of the scheme itself serves as the test of whether it is still listed.
  EXPECT_TRUE(List().FindMatchingSilverBullet(*Scheme(scheme)) == scheme);
  b.ReleaseCounted();
  EXPECT_TRUE(List().FindMatchingSilverBullet(*Scheme(scheme)).IsEmpty());
}

TEST_F(SilverBulletTest, TheLinkedStyleIsFoundByItsWholeName) {
  const std::string longName(70, 'L');
  CObjRef shortStyle, longStyle;
  // The names agree in their first 63 characters and differ only in length. A lookup that compared
  // no more than those 63 could return the shorter style.
  for (auto [name, out] : {std::pair{longName.substr(0, 63), &shortStyle}, std::pair{longName, &longStyle}}) {
    CObjRef style = foundry->NewParagraphStyle(false);
    CTextStyle::Of(style.Handle())->SetName(name.c_str());
    foundry->RegisterTextStyle(*out, style, true);
  }
  // If registering had merged the two styles, the lookup below would prove nothing.
  ASSERT_NE(shortStyle, longStyle);
  CObjRef scheme = Made("*");
  Scheme(scheme)->SetLinkedStyleName(longName.c_str());
  EXPECT_EQ(Scheme(scheme)->GetLinkedStyle(), longStyle);
  Scheme(scheme)->SetLinkedStyleName("Missing");
  EXPECT_TRUE(Scheme(scheme)->GetLinkedStyle().IsEmpty());
}

TEST_F(SilverBulletTest, UnnamedSchemesMatchOnTheirRecordsWhoeverTypedThem) {
  struct Case {
    const char* other;
    uint8_t editor;  // stamped on the other's first record
    size_t level;    // a level bit set on the other (0: none)
    bool matches;
  };
  const Case cases[] = {
      {"*", 0, 0, true}, {"*", 7, 0, true}, {"+", 0, 0, false}, {"**", 0, 0, false}, {"*", 0, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.other << " " << int(c.editor) << " " << c.level);
    CObjRef mine = Made("*");
    CObjRef other = Made(c.other);
    if (c.editor) {
      CParagraph* paragraph = CStory::FromHandle(Scheme(other)->Story())->FirstParagraph();
      // Offset 1 is the editor byte of the first record, behind the kind byte. Stamping it changes
      // who typed the text but not the text.
      paragraph->WriteBytes(1, 1, &c.editor);
    }
    if (c.level) Scheme(other)->SetLevelBits(c.level, CSilverBullet::kCountByOutlineLevel);
    EXPECT_EQ(Scheme(mine)->Matches(*Scheme(other)), c.matches);
    // Equal contents take the same bytes.
    EXPECT_EQ(Scheme(mine)->Equals(*Scheme(other)), c.matches && !c.editor);
  }
  // Named schemes match on the name alone.
  EXPECT_TRUE(Scheme(Made("*", "Same"))->Matches(*Scheme(Made("+", "Same"))));
  EXPECT_FALSE(Scheme(Made("*", "One"))->Matches(*Scheme(Made("*", "Two"))));
}

TEST_F(SilverBulletTest, AListClosingOnItselfIsCutThere) {
  CObjRef a = Made("a");
  CObjRef b = Made("b");
  CObjRef c = Made("c");  // the list: c, b, a
  // The last links back to the first, as a damaged file may have it.
  CLinkedObject::Of(a.Handle())->SetNext(c.Handle());
  std::vector<CObjRef> schemes;
  // Ten is twice the number expected: enough to show a repeated scheme, yet still an end if the
  // circle is not cut.
  for (CObjRef at = List().NextSilverBullet(*foundry, CObjRef()); !at.IsEmpty() && schemes.size() < 10;
       at = List().NextSilverBullet(*foundry, at))
    schemes.push_back(at);
  // The two defaults, then c, b, a once each.
  ASSERT_EQ(schemes.size(), 5u);
  EXPECT_EQ(schemes[2], c);
  EXPECT_EQ(schemes[4], a);
  // The cut is made in the list itself, not just in this walk: a no longer has a next scheme. The
  // search for a missing name therefore comes to an end as well.
  EXPECT_EQ(CLinkedObject::Of(a.Handle())->NextHandle(), nullptr);
  EXPECT_TRUE(List().FindSilverBulletByName("Missing").IsEmpty());
}

// The 'SBul' record: written, read back and rewritten; damaged level
// counts and references of the wrong kind.
class SilverBulletRecordTest : public SilverBulletTest {
 protected:
  static constexpr uint32_t kStamp = 0x5F5E1000;
  // The stream knows a single stamp, and handles whose references are written get ids under it.
  // Objects are read into a manager of their own, apart from those of the document.
  SilverBulletRecordTest() {
    stream.stamps.FindOrAdd(kStamp);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  // The document's index keeps its handles by their first ids: they get
  // them back before the document lets them go.
  ~SilverBulletRecordTest() override {
    for (auto& [handle, id] : renumbered) handle->SetId(id);
  }
  // Gives a handle of the document an id of the stream's stamp.
  void Renumber(CObjectHandle* handle, uint16_t n) {
    // The old id is noted before it is replaced, since the destructor needs it to put the handle
    // back.
    renumbered.emplace_back(handle, handle->Id());
    handle->SetId(CObjectId{kStamp, n});
  }
  // Reads the body as the record of the scheme's id.
  CSilverBullet* ReadBack(const Bytes& body) {
    stream.records.back().body = body;
    read.emplace_back(readManager.FindOrCreateHandle(CObjectId{kStamp, ++nextId}, &readOwner));
    stream.records.back().header.id = read.back().Handle()->Id();
    return CSilverBullet::Of(read.back().Handle());
  }
  // The bytes of one reference, written with a copy of the stream's stamps so that they equal the
  // bytes inside its records.
  Bytes Ref(const CObjectHandle* handle) {
    ByteStream refs(15);
    refs.stamps = stream.stamps;
    refs.WriteRef(handle);
    return refs.WriteBody();
  }

  ByteStream stream{15};
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
  std::vector<CObjRef> read;
  uint16_t nextId = 100;
  std::vector<std::pair<CObjectHandle*, CObjectId>> renumbered;
};

TEST_F(SilverBulletRecordTest, DefaultSchemeRecordAndStoredLevelCounts) {
  CObjRef scheme = Listed().back();
  Renumber(scheme.Handle(), 1);
  Renumber(Scheme(scheme)->Story(), 2);
  // The story is written first, which leaves the scheme's record as the last one. ReadBack and the
  // checks below rely on that.
  ASSERT_EQ(Scheme(scheme)->Story()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Scheme(scheme)->Write(stream, WriteForm::kRecord), kStreamOk);
  const Bytes body = stream.records.back().body;
  const Bytes story = Ref(Scheme(scheme)->Story());
  const Bytes emptyName = {2, 0, 0, 0};
  // The end of the record: two zero bytes, the story, the level count 10 with its ten bytes, the
  // use count in four bytes, an empty name and two more zero bytes.
  const Bytes tail = Cat({{0, 0}, story, {0x0A, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}, emptyName, {0, 0}});
  ASSERT_GT(body.size(), tail.size());
  // The front part is cut from the record itself and reused for the damaged forms, so the
  // comparison below checks the tail alone.
  const Bytes named(body.begin(), body.end() - static_cast<std::ptrdiff_t>(tail.size()));
  EXPECT_EQ(body, Cat({named, tail}));

  // Read back equal; rewritten, the same bytes.
  CSilverBullet* back = ReadBack(body);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(back->ReadOk());
  EXPECT_EQ(back->GetName(), "Default Outline");
  ByteStream again(15);
  again.stamps = stream.stamps;
  ASSERT_EQ(back->Write(again, WriteForm::kRecord), kStreamOk);
  EXPECT_EQ(again.records.back().body, body);

  struct Case {
    uint16_t count;
    size_t stored;  // level bytes present
    bool ok;
    Bytes levels;
  };
  // Of twelve stored levels the first ten are kept and the other two read over. Of three, the
  // missing entries become 0. A count of 0xFFFF runs past the end, and the scheme then reports a
  // failed read but still exists.
  const Case cases[] = {
      {12, 12, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
      {3, 3, true, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0}},
      {0xFFFF, 12, false, {}},  // past the record's end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    Bytes levels;
    for (size_t i = 0; i < c.stored; ++i) levels.push_back(static_cast<uint8_t>(i + 1));
    Bytes damaged = Cat({named, {0, 0}, story, {static_cast<uint8_t>(c.count), static_cast<uint8_t>(c.count >> 8)},
                         levels, {7, 0, 0, 0}, emptyName, {0, 0}});
    CSilverBullet* scheme2 = ReadBack(damaged);
    ASSERT_NE(scheme2, nullptr);
    EXPECT_EQ(scheme2->ReadOk(), c.ok);
    if (!c.ok) continue;
    // Nothing left over and a use count of 7 show that reading went on at the right place after a
    // level count other than ten.
    EXPECT_EQ(stream.ReadBody().Remaining(), 0u);
    for (size_t i = 0; i < CSilverBullet::kLevelCount; ++i) EXPECT_EQ(scheme2->Level(i), c.levels[i]) << i;
    EXPECT_EQ(scheme2->UseCount(), 7u);
  }
}

TEST_F(SilverBulletRecordTest, ReferencesOfTheWrongKindReadAsNone) {
  CObjRef scheme = Listed().back();
  CObjectHandle* story = Scheme(scheme)->Story();
  Renumber(scheme.Handle(), 1);
  Renumber(story, 2);
  ASSERT_EQ(story->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(Scheme(scheme)->Write(stream, WriteForm::kRecord), kStreamOk);
  Bytes body = stream.records.back().body;
  // The text names the scheme itself.
  const Bytes storyRef = Ref(story);
  const Bytes selfRef = Ref(scheme.Handle());
  // The references must be of equal size, or the swap would shift the fields behind them.
  ASSERT_EQ(storyRef.size(), selfRef.size());
  // The story reference stands in the tail of the record, so only the last 40 bytes are searched.
  auto at = std::search(body.end() - 40, body.end(), storyRef.begin(), storyRef.end());
  ASSERT_NE(at, body.end());
  std::copy(selfRef.begin(), selfRef.end(), at);
  stream.records.back().header.id = scheme.Handle()->Id();
  stream.records.back().body = body;
  // Read under the scheme's own id, so the swapped reference leads back to the very object being
  // read, which is a scheme and not a story.
  CObjRef readScheme(readManager.FindOrCreateHandle(scheme.Handle()->Id(), &readOwner));
  CSilverBullet* back = CSilverBullet::Of(readScheme.Handle());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Story(), nullptr);
  EXPECT_EQ(back->GetHighestLevel(), 0);
  // Written back as no text.
  ByteStream again(15);
  again.stamps = stream.stamps;
  back->Write(again, WriteForm::kRecord);
  // The pattern is the start of the tail with an empty reference in place of the story. The level
  // count and the first level bytes behind it are unchanged.
  const Bytes noText = Cat({{0, 0}, Ref(nullptr), {0x0A, 0, 0, 1}});
  EXPECT_NE(std::search(again.records.back().body.begin(), again.records.back().body.end(), noText.begin(),
                        noText.end()),
            again.records.back().body.end());

  // A bullet value naming the story: no scheme.
  CBulletOverride named;
  named.SetBulletCounted(scheme.Handle(), false);
  named.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
  ByteStream written(15);
  written.stamps = stream.stamps;
  named.WriteCounted(written);
  Bytes value = written.WriteBody();
  named.ReleaseCounted();
  // The reference stands before the closing zero.
  auto ref = value.end() - 2 - static_cast<std::ptrdiff_t>(selfRef.size());
  ASSERT_EQ(Bytes(ref, ref + static_cast<std::ptrdiff_t>(selfRef.size())), selfRef);
  std::copy(storyRef.begin(), storyRef.end(), ref);
  ByteStream values(15);
  values.stamps = stream.stamps;
  // The reader may have to load the story named by the value, so this stream needs the records as
  // well as the reader, and the owner is pointed at it.
  values.records = stream.records;
  values.SetStreamOwner(&readOwner);
  values.reader = stream.reader;
  readOwner.stream = &values;
  values.OpenBody(value);
  CBulletOverride readValue;
  // A reference of the wrong kind does not make the read fail: the value is read as a whole and
  // just has no scheme.
  ASSERT_TRUE(readValue.ReadCounted(values));
  EXPECT_EQ(readValue.Scheme(), nullptr);
  readValue.ReleaseCounted();
}

}  // namespace
}  // namespace scx
