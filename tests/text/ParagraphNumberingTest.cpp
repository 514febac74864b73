// Paragraph numbering: explicit and automatic outline levels, outline
// parents and previous paragraphs at a level, the numbers a bullet scheme
// gives, numbering hints (their record, damaged forms and entries whose
// paragraph is gone), and promoting and demoting in the outline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/BulletOverride.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/overrides/NumberingOverride.h"
#include "format/styles/ParaProperty.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "layout/lists/ListCursor.h"
#include "support/ByteStream.h"
#include "text/numbering/NumberingHint.h"
#include "text/numbering/OutlineSeq.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

// The tests share one document, its foundry and a single story slot. CParagraph pointers are
// borrowed from the story in that slot, so those of an earlier Paragraphs call must not be used
// once a later call has replaced it.
class ParagraphNumberingTest : public ::testing::Test {
 public:
  ParagraphNumberingTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
    CFoundry::BindReadingCreators();
    document = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
    foundry = CDocument::FromRef(document)->GetFoundry();
  }
  ~ParagraphNumberingTest() override {
    // The story is let go while the document whose foundry made it is still held. References kept
    // as locals in a test body have already ended by now.
    story = CObjRef();
    document = CObjRef();
  }

  // A story of n paragraphs.
  std::vector<CParagraph*> Paragraphs(size_t n) {
    story = foundry->NewStory(nullptr);
    CTextPosition at;
    at.SetToStoryStart(*Story(), nullptr);
    CCharAttributeSet plain;
    // A new story already has one paragraph, so the loop starts at 1: n = 3 takes two splits, and
    // n = 0 would fail the size check below.
    for (size_t i = 1; i < n; ++i) EXPECT_EQ(at.SplitParagraph(plain, false), 1);
    std::vector<CParagraph*> out;
    for (CParagraph* p = Story()->FirstParagraph(); p; p = p->Next()) out.push_back(p);
    EXPECT_EQ(out.size(), n);
    return out;
  }
  CStory* Story() { return CStory::FromHandle(story.Handle()); }
  CObjRef Scheme(const char* text) {
    CObjRef bulletText = foundry->NewStory();
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(bulletText.Handle()), nullptr);
    at.InsertText(CCharAttributeSet(), text, static_cast<uint16_t>(std::string(text).size()));
    return foundry->BulletSchemes().AddSilverBullet(*foundry, bulletText);
  }
  // Builds an override with just the parts asked for: a null scheme leaves the scheme bit unset,
  // so a paragraph can have bullet flags without a scheme.
  static void SetBullet(CParagraph& p, CObjectHandle* scheme, uint16_t onFlags = 0) {
    CBulletOverride bullet;
    if (scheme) {
      bullet.SetBullet(scheme, false);
      bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
    }
    if (onFlags) bullet.mask.SetBits(onFlags, COverrideMask::kOn);
    p.SetBullet(bullet);
  }
  static void SetLevel(CParagraph& p, uint16_t level) {
    CNumberingOverride numbering;
    numbering.SetLevel(level);
    p.SetNumbering(numbering);
  }
  static void SetAutomatic(CParagraph& p) {
    CNumberingOverride numbering;
    numbering.SetFlag(CNumberingOverride::kAutomaticLevel, true);
    p.SetNumbering(numbering);
  }
  CObjRef NamedStyle(const char* name) {
    CObjRef made = foundry->NewParagraphStyle(false);
    // The name goes on before registration, and the answer is the reference that registration
    // fills in, so callers work with the style the foundry lists.
    CTextStyle::Of(made.Handle())->SetName(name);
    CObjRef listed;
    foundry->RegisterTextStyle(listed, made, true);
    return listed;
  }
  static std::vector<uint16_t> Numbers(const std::vector<CParagraph*>& ps, CObjectHandle* hint = nullptr) {
    std::vector<uint16_t> out;
    // The 1 is the scheme level asked for. A paragraph without a number yields 0, so the list
    // stays in step with ps.
    for (CParagraph* p : ps) out.push_back(p->ComputeParagraphNumber(1, nullptr, hint));
    return out;
  }

  // Declared before the document, so it exists when the constructor creates one and is destroyed
  // after the references below.
  CAppDefaults defaults;
  CObjRef document;
  CFoundry* foundry = nullptr;
  CObjRef story;
};

TEST_F(ParagraphNumberingTest, LevelsExplicitAndAutomatic) {
  struct Case {
    const char* name;
    // A plain function pointer: the lambdas capture nothing, so the fixture comes in as t for
    // cases that need its styles and schemes.
    void (*act)(std::vector<CParagraph*>& ps, ParagraphNumberingTest& t);
    uint16_t level;         // of the second paragraph
    bool explicitLevel;     // flag 0x0100
    bool entry;             // an 'NMBR' entry
    uint16_t entryFields;   // what the entry's piece sets
  };
  const Case cases[] = {
      {"only level 3", [](auto& ps, auto&) { SetLevel(*ps[1], 3); }, 3, true, false, 0},
      {"scheme level 2",
       [](auto& ps, auto&) {
         CNumberingOverride numbering;
         numbering.SetSchemeLevel(2);
         ps[1]->SetNumbering(numbering);
       },
       1, false, true, CNumberingOverride::kSchemeLevel},
      {"level and scheme level",
       [](auto& ps, auto&) {
         // One override is split in two: level 4 goes to the paragraph with its explicit flag, and
         // the entry's piece keeps just the scheme level, hence no kLevel in the expected fields.
         CNumberingOverride numbering;
         numbering.SetLevel(4);
         numbering.SetSchemeLevel(2);
         ps[1]->SetNumbering(numbering);
       },
       4, true, true, CNumberingOverride::kSchemeLevel},
      {"automatic under a level-1 paragraph",
       [](auto& ps, auto&) {
         // Setting 5 first turns the explicit flag on. The automatic flag then takes the level
         // from the paragraph before, so 5 becomes 1 while the explicit flag remains.
         SetLevel(*ps[1], 5);
         SetAutomatic(*ps[1]);
       },
       1, true, true, CNumberingOverride::kAutomaticLevel},
      {"automatic style, numbering removed",
       [](auto& ps, auto& t) {
         CObjRef style = t.NamedStyle("Auto");
         CNumberingOverride automatic;
         automatic.SetFlag(CNumberingOverride::kAutomaticLevel, true);
         dynamic_cast<CParagraphStyle*>(CTextStyle::Of(style.Handle()))->SetNumbering(automatic);
         // Both of one style and scheme: the second follows the first.
         CObjRef scheme = t.Scheme("-");
         for (CParagraph* p : ps) {
           p->SetStyle(style.Handle());
           SetBullet(*p, scheme.Handle());
         }
         ps[0]->SetOutlineLevel(3);
         ps[1]->SetOutlineLevel(5);
         // With the own numbering removed, the style's automatic flag rules and the second
         // paragraph follows the first, from 5 to 3. It has no entry, yet the explicit flag is
         // still expected.
         ps[1]->RemoveNumbering(true);
       },
       3, true, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CParagraph*> ps = Paragraphs(2);
    c.act(ps, *this);
    EXPECT_EQ(ps[1]->GetOutlineLevel(), c.level);
    EXPECT_EQ((ps[1]->Flags() & CParagraph::kExplicitLevel) != 0, c.explicitLevel);
    // Starts with nothing set, so in the cases without an entry the mask must still be 0 after the
    // call answers false.
    CNumberingOverride local;
    EXPECT_EQ(ps[1]->GetLocalNumbering(local), c.entry);
    EXPECT_EQ(local.mask.setHere, c.entryFields);
    // The reader of the numbering value gives the paragraph's own level,
    // which lives beside the entry, as set in the override.
    CNumbering plain;
    CNumberingOverride read;
    ps[1]->GetNumbering(plain, read);
    EXPECT_EQ(plain.level, c.level);
    // For "only level 3" this bit is set although there is no entry; the next check masks it out
    // before comparing with the entry's fields.
    EXPECT_EQ((read.mask.setHere & CNumberingOverride::kLevel) != 0, c.explicitLevel);
    EXPECT_EQ(read.mask.setHere & ~CNumberingOverride::kLevel, c.entryFields);
  }
}

TEST_F(ParagraphNumberingTest, AnAutomaticFirstParagraphIsAtLevel1) {
  std::vector<CParagraph*> ps = Paragraphs(1);
  SetLevel(*ps[0], 6);
  SetAutomatic(*ps[0]);
  EXPECT_TRUE(ps[0]->IsAutoLevel());
  EXPECT_EQ(ps[0]->GetOutlineLevel(), 1);
}

// A view's level limit holds each paragraph's outline level against it,
// whether the level is the paragraph's own or its style's; a paragraph shown
// in the view passes whatever its level.
TEST_F(ParagraphNumberingTest, AViewAdmitsByTheOutlineLevel) {
  // In order: the default level 1, an own 3, a style's 3, an own 2 over the style's 3, and a
  // style's 3 shown in the view. Against the limit of 2, the second and third fail; the fourth
  // passes because an own level wins over the style's.
  std::vector<CParagraph*> ps = Paragraphs(5);
  CObjRef deep = NamedStyle("Deep");
  CNumberingOverride three;
  three.SetLevel(3);
  dynamic_cast<CParagraphStyle*>(CTextStyle::Of(deep.Handle()))->SetNumbering(three);
  SetLevel(*ps[1], 3);
  ps[2]->SetStyle(deep.Handle());
  ps[3]->SetStyle(deep.Handle());
  SetLevel(*ps[3], 2);
  ps[4]->SetStyle(deep.Handle());
  CListCursor view;
  view.levelLimit = 2;
  ps[4]->ShowInView(&view, true);
  std::vector<bool> admitted;
  for (CParagraph* p : ps) admitted.push_back(p->Admits(&view));
  EXPECT_EQ(admitted, (std::vector<bool>{true, false, false, true, true}));
  view.levelLimit = CListCursor::kNoLevelLimit;
  for (CParagraph* p : ps) EXPECT_TRUE(p->Admits(&view));
}

TEST_F(ParagraphNumberingTest, OutlineParentsAndPreviousAtTheSameLevel) {
  std::vector<CParagraph*> ps = Paragraphs(5);
  // The 0 is the unusual one. Its parent is the paragraph just before it, even at level 3, and it
  // is itself the parent of the level-2 paragraph after it, which therefore does not reach back to
  // ps[0].
  const uint16_t levels[] = {1, 2, 3, 0, 2};
  for (size_t i = 0; i < ps.size(); ++i) SetLevel(*ps[i], levels[i]);
  const CParagraph* parents[] = {nullptr, ps[0], ps[1], ps[2], ps[3]};
  for (size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(ps[i]->OutlineParent(), parents[i]) << i;
  // The search for an equal level goes past the 0 and the 3 in between. ps[2] has no earlier 3, so
  // it gets null.
  EXPECT_EQ(ps[4]->PreviousAtSameLevel(), ps[1]);
  EXPECT_EQ(ps[2]->PreviousAtSameLevel(), nullptr);
}

TEST_F(ParagraphNumberingTest, NumbersOfAScheme) {
  struct Case {
    const char* name;
    uint8_t levelBits;
    bool linkedBetween;
    uint16_t contentFlags;
    std::vector<uint16_t> numbers;  // of the numbered paragraphs
  };
  // With a linked paragraph after the first numbered one, the restart bit gives 1, then a new
  // count of 1, 2. Without the bit that paragraph is passed over and the count runs 1, 2, 3.
  const Case cases[] = {
      {"counted", 0, false, 0, {1, 2, 3}},
      {"restart at the linked style", 0x2, true, 0, {1, 1, 2}},
      {"linked style without the restart bit", 0, true, 0, {1, 2, 3}},
      {"story without numbers", 0, false, 0x0010, {0, 0, 0}},
      {"story without bullets", 0, false, 0x2000, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CParagraph*> ps = Paragraphs(c.linkedBetween ? 4 : 3);
    CObjRef scheme = Scheme(c.name);
    CSilverBullet::Of(scheme.Handle())->SetLevelBits(1, c.levelBits);
    CSilverBullet::Of(scheme.Handle())->SetLinkedStyleName("Linked");
    CObjRef linked = NamedStyle("Linked");
    std::vector<CParagraph*> numbered;
    for (size_t i = 0; i < ps.size(); ++i) {
      if (c.linkedBetween && i == 1) {
        // The linked paragraph gets no bullet and stays out of `numbered`, so three values are
        // expected for four paragraphs.
        ps[i]->SetStyle(linked.Handle());
        continue;
      }
      SetBullet(*ps[i], scheme.Handle());
      numbered.push_back(ps[i]);
    }
    if (c.contentFlags) Story()->SetContentFlags(c.contentFlags);
    EXPECT_EQ(Numbers(numbered), c.numbers);
  }
}

TEST_F(ParagraphNumberingTest, WithoutASchemeTheBulletsFlagDecides) {
  std::vector<CParagraph*> ps = Paragraphs(2);
  // The first paragraph has no scheme, just kFlag2 in its own bullet, and is numbered 1; the
  // second has no bullet of its own and gives 0.
  SetBullet(*ps[0], nullptr, CBulletOverride::kFlag2);
  EXPECT_EQ(Numbers(ps), (std::vector<uint16_t>{1, 0}));
}

TEST_F(ParagraphNumberingTest, AHintGivesTheNumberFromItsParagraphOn) {
  std::vector<CParagraph*> ps = Paragraphs(3);
  CObjRef scheme = Scheme("*");
  for (CParagraph* p : ps) SetBullet(*p, scheme.Handle());
  CObjRef hint = CNumberingHint::Create(foundry);
  CNumberingHint* h = CNumberingHint::Of(hint.Handle());
  h->SetParagraph(ps[0]->Handle());
  h->SetEntry(0, ps[0]->Handle(), 5);
  // The last paragraph counts itself and the second, then takes the
  // hint's 5 at the first.
  EXPECT_EQ(ps[2]->ComputeParagraphNumber(1, nullptr, hint.Handle()), 7);
  // An entry of another scheme level is not taken.
  EXPECT_EQ(ps[2]->ComputeParagraphNumber(2, nullptr, hint.Handle()), 1);
  uint16_t number = 0;
  // The search goes by the scheme and two levels, both 1 for the first paragraph. With one of them
  // changed to 2 nothing is found, even with the right scheme.
  EXPECT_TRUE(h->FindNumber(scheme.Handle(), 1, 1, number));
  EXPECT_EQ(number, 5);
  EXPECT_FALSE(h->FindNumber(scheme.Handle(), 2, 1, number));
}

TEST_F(ParagraphNumberingTest, AnEntryWhoseParagraphIsGoneHasNoValues) {
  std::vector<CParagraph*> ps = Paragraphs(1);
  CObjRef hint = CNumberingHint::Create(foundry);
  CNumberingHint* h = CNumberingHint::Of(hint.Handle());
  {
    // A paragraph outside the story, held by this reference alone. The entry does not keep it
    // alive, so it is gone when the block ends.
    CObjRef gone = CParagraph::Create();
    gone.Handle()->SetOwner(foundry);
    h->SetEntry(0, gone.Handle(), 3);
    h->SetEntry(1, ps[0]->Handle(), 4);
    uint16_t level = 0;
    uint16_t schemeLevel = 0;
    h->Entry(0).GetLevelValues(level, schemeLevel);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(schemeLevel, 1);
  }
  uint16_t level = 0;
  // Starts from 9, and the level from 0, so the expected 0 and 0xFFFF prove that the call writes
  // both values.
  uint16_t schemeLevel = 9;
  h->Entry(0).GetLevelValues(level, schemeLevel);
  EXPECT_EQ(level, 0xFFFF);
  EXPECT_EQ(schemeLevel, 0);
  EXPECT_EQ(h->Entry(0).GetSilverBullet(), nullptr);
  // The gone entry ends the used ones.
  size_t index = 9;
  // Entry 1 names a level-1 paragraph without a scheme and would fit these arguments, but entry 0
  // stops the search first.
  EXPECT_FALSE(h->FindEntry(nullptr, 1, 1, index));
  // A hint naming something other than a paragraph names none.
  h->SetParagraph(story.Handle());
  EXPECT_EQ(h->Paragraph(), nullptr);
}

TEST_F(ParagraphNumberingTest, HintChainsCopyAndCompare) {
  std::vector<CParagraph*> ps = Paragraphs(2);
  CPinnedObjRef source;
  CPinnedObjRef target;
  CNumberingHintList::CopyFrom(source, nullptr);
  EXPECT_TRUE(CNumberingHintList::Equals(source.Get(), target.Get()));
  CObjRef a = CNumberingHint::Create(foundry);
  CObjRef b = CNumberingHint::Create(foundry);
  CNumberingHint::Of(a.Handle())->SetParagraph(ps[0]->Handle());
  CNumberingHint::Of(a.Handle())->SetEntry(0, ps[0]->Handle(), 2);
  CNumberingHint::Of(b.Handle())->SetParagraph(ps[1]->Handle());
  CNumberingHint::Of(a.Handle())->SetNext(b.Handle());
  source.Assign(a.Handle());
  CNumberingHintList::CopyFrom(target, source.Get());
  ASSERT_NE(target.Get(), source.Get());
  EXPECT_TRUE(CNumberingHintList::Equals(source.Get(), target.Get()));
  // Changes the fourth entry of the second hint, so the comparison has to follow the chain and
  // look beyond the leading entries to see a difference.
  CNumberingHint::Of(CNumberingHint::Of(target.Get())->NextHandle())->SetEntry(3, ps[0]->Handle(), 1);
  EXPECT_FALSE(CNumberingHintList::Equals(source.Get(), target.Get()));
  // A chain closing on itself compares and copies each hint once.
  CNumberingHint::Of(b.Handle())->SetNext(a.Handle());
  CPinnedObjRef looped;
  CNumberingHintList::CopyFrom(looped, source.Get());
  EXPECT_TRUE(CNumberingHintList::Equals(source.Get(), looped.Get()));
  // Opens the ring again, so the source is a chain with an end when it is released.
  CNumberingHint::Of(b.Handle())->SetNext(nullptr);
  target.Release();
  looped.Release();
  source.Release();
}

// The 'NHnt' record: written, read back, and its damaged forms.
class NumberingHintRecordTest : public ParagraphNumberingTest {
 protected:
  // Encodes a reference as the main stream would, through a scratch stream with a copy of its
  // stamps. The copy reflects what has been written so far, so call this after the records it
  // depends on.
  Bytes Ref(const CObjectHandle* handle) {
    ByteStream refs(kCurrentFormat);
    refs.stamps = stream.stamps;
    refs.WriteRef(handle);
    return refs.WriteBody();
  }
  static Bytes Entry(uint16_t key, const Bytes& ref) {
    // The key has its low byte first, so 0x0102 begins 02 01; two zero bytes follow the reference.
    return Cat({{static_cast<uint8_t>(key), static_cast<uint8_t>(key >> 8)}, ref, {0, 0}});
  }
  NumberingHintRecordTest() {
    // A second foundry does the reading, so a hint that comes back is built from the record and is
    // not the one written.
    EXPECT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    stream.SetStreamOwner(&read);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    read.SetObjectStream(&stream);
  }
  // Reads the body as the last record under a new id.
  CNumberingHint* ReadBack(const Bytes& body) {
    stream.records.back().body = body;
    // The id is new on each call, since a handle known under an old id would give back the hint
    // read before. The record overwritten here must be the hint's, so write the hint last. The
    // result lives until the next call replaces readHint.
    stream.records.back().header.id = CObjectId{0x12345678, ++nextId};
    readHint = CObjRef(read.GetObjectManager()->FindOrCreateHandle(stream.records.back().header.id, &read));
    return CNumberingHint::Of(readHint.Handle());
  }
  ~NumberingHintRecordTest() override {
    // The hint read back goes before its foundry loses the stream; the base class then releases
    // the story and the document.
    readHint = CObjRef();
    read.SetObjectStream(nullptr);
  }

  ByteStream stream{kCurrentFormat};
  CFoundry read;
  CObjRef readHint;
  uint16_t nextId = 0;
};

TEST_F(NumberingHintRecordTest, SixEntriesWrittenAndReadBack) {
  std::vector<CParagraph*> ps = Paragraphs(2);
  CObjRef hint = CNumberingHint::Create(foundry);
  CNumberingHint* h = CNumberingHint::Of(hint.Handle());
  h->SetParagraph(ps[0]->Handle());
  h->SetEntry(0, ps[0]->Handle(), 4);
  h->SetEntry(1, ps[1]->Handle(), 0x0102);
  ASSERT_EQ(h->Write(stream, WriteForm::kRecord), kStreamOk);
  const Bytes none = Ref(nullptr);
  // Unused entries are written too: two set ones and four with key 0 and a null reference make up
  // the count of 6 in the tail.
  const Bytes entries = Cat({Entry(4, Ref(ps[0]->Handle())), Entry(0x0102, Ref(ps[1]->Handle())), Entry(0, none),
                             Entry(0, none), Entry(0, none), Entry(0, none)});
  const Bytes tail = Cat({Ref(ps[0]->Handle()), {6, 0}, entries, {0, 0}});
  const Bytes body = stream.records.back().body;
  ASSERT_GT(body.size(), tail.size());
  // This part is taken from the record itself, so the comparison below checks the ending alone.
  // The size check above keeps the subtraction inside the body.
  const Bytes chained(body.begin(), body.end() - static_cast<std::ptrdiff_t>(tail.size()));
  EXPECT_EQ(body, Cat({chained, tail}));

  struct Case {
    const char* name;
    Bytes body;
    bool ok;
  };
  const Bytes extra = Cat({Entry(7, none), Entry(8, none)});
  // Three counts for the reader: the 6 that was written, 8 with two further entries present, and
  // 0xFFFF with just six entries behind it.
  const Case cases[] = {
      {"as written", body, true},
      {"eight stored", Cat({chained, Ref(ps[0]->Handle()), {8, 0}, entries, extra, {0, 0}}), true},
      {"count past the end", Cat({chained, Ref(ps[0]->Handle()), {0xFF, 0xFF}, entries, {0, 0}}), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CNumberingHint* back = ReadBack(c.body);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->ReadOk(), c.ok);
    if (!c.ok) continue;
    // With eight stored, the two surplus entries must be read past and dropped: nothing remains of
    // the body, and the keys 7 and 8 turn up in none of the entries checked below.
    EXPECT_EQ(stream.ReadBody().Remaining(), 0u);
    EXPECT_EQ(back->Entry(0).key, 4);
    EXPECT_EQ(back->Entry(1).key, 0x0102);
    for (size_t i = 2; i < CNumberingHint::kEntryCount; ++i) EXPECT_EQ(back->Entry(i).key, 0) << i;
    // Its paragraphs are not in this stream: they read as none, and a
    // rewrite names none.
    EXPECT_EQ(back->Paragraph(), nullptr);
  }
}

TEST_F(NumberingHintRecordTest, ReferencesToOtherObjectsReadAsNoParagraph) {
  std::vector<CParagraph*> ps = Paragraphs(1);
  CObjRef hint = CNumberingHint::Create(foundry);
  CNumberingHint* h = CNumberingHint::Of(hint.Handle());
  // The story stands where paragraphs belong, as a damaged file may have it.
  ASSERT_EQ(Story()->Write(stream, WriteForm::kRecord), kStreamOk);
  ASSERT_EQ(h->Write(stream, WriteForm::kRecord), kStreamOk);
  const Bytes none = Ref(nullptr);
  const Bytes storyRef = Ref(story.Handle());
  Bytes body = stream.records.back().body;
  // One reference, a two-byte count, six entries of four bytes and a reference each, and two
  // closing bytes: 7r + 28 for references of r bytes. This hint names no paragraph, so its
  // references have the size of `none`.
  const size_t tailSize = none.size() + 2 + 6 * (4 + none.size()) + 2;
  const Bytes chained(body.begin(), body.end() - static_cast<std::ptrdiff_t>(tailSize));
  Bytes damaged = Cat({chained, storyRef, {6, 0}, Entry(1, storyRef)});
  for (int i = 0; i < 5; ++i) damaged = Cat({damaged, Entry(0, none)});
  damaged = Cat({damaged, {0, 0}});
  CNumberingHint* back = ReadBack(damaged);
  ASSERT_NE(back, nullptr);
  // A reference to the wrong kind of object is not a read failure: the record is accepted, and the
  // entry answers like one whose paragraph is gone.
  EXPECT_TRUE(back->ReadOk());
  EXPECT_EQ(back->Paragraph(), nullptr);
  EXPECT_EQ(back->Entry(0).Paragraph(), nullptr);
  uint16_t level = 0;
  uint16_t schemeLevel = 0;
  back->Entry(0).GetLevelValues(level, schemeLevel);
  EXPECT_EQ(level, 0xFFFF);
}

// The outline moves: by the outline parent, by a sequence's items and by
// the neighbours' levels.
TEST_F(ParagraphNumberingTest, PromoteAndDemote) {
  // What a case prepares and expects. `held` keeps the styles, schemes and sequence referenced
  // until the case ends, since `style` and `scheme` are plain handles.
  struct Setup {
    std::vector<CParagraph*> ps;
    std::vector<CObjRef> held;
    CObjectHandle* style = nullptr;   // the moved paragraph's style afterwards
    CObjectHandle* scheme = nullptr;  // and its scheme
    CObjectHandle* Style(ParagraphNumberingTest& t, const std::string& name) {
      held.push_back(t.NamedStyle(name.c_str()));
      return held.back().Handle();
    }
    // Items giving the styles levels 1, 2, ...; a null style leaves its
    // level out.
    void Sequence(ParagraphNumberingTest& t, const std::vector<CObjectHandle*>& styles) {
      held.push_back(t.foundry->NewOutlineSeq());
      COutlineSeq* sequence = COutlineSeq::Of(held.back().Handle());
      sequence->SetName("Steps", CNamedTreeObject::Register::kYes);
      for (size_t i = 0; i < styles.size(); ++i) {
        // Skipped positions still count: {one, null, three} gives items at levels 1 and 3.
        if (!styles[i]) continue;
        CObjRef item = sequence->AddItemForStyle(styles[i]);
        COutlineSeqItem::Of(item.Handle())->SetLevel(static_cast<uint16_t>(i + 1));
      }
    }
  };
  struct Case {
    const char* name;
    size_t paragraphs;
    void (*arrange)(ParagraphNumberingTest& t, Setup& s);
    bool demote;
    uint16_t answer;
    uint16_t level;  // of the last paragraph, the one moved
  };
  const Case cases[] = {
      {"a level-1 paragraph after another stays", 2, [](auto&, auto&) {}, false, 0, 1},
      {"level 3 under a level-2 parent takes its style, numbering and bullet", 3,
       [](ParagraphNumberingTest& t, Setup& s) {
         s.style = s.Style(t, "Parent");
         s.held.push_back(t.Scheme("*"));
         s.scheme = s.held.back().Handle();
         s.ps[1]->SetStyle(s.style);
         // The parent's level, style and bullet differ from what the moved paragraph has, so the
         // checks can tell that it took them over.
         SetLevel(*s.ps[1], 2);
         SetBullet(*s.ps[1], s.scheme);
         SetLevel(*s.ps[2], 3);
       },
       false, 1, 2},
      {"level 3 under a level-1 parent steps up one", 2, [](auto&, Setup& s) { SetLevel(*s.ps[1], 3); }, false, 1,
       2},
      {"a sequence promotes to the item one level up", 1,
       [](ParagraphNumberingTest& t, Setup& s) {
         s.style = s.Style(t, "One");
         CObjectHandle* two = s.Style(t, "Two");
         // The move along a sequence swaps the style, Two for One; the paragraph's outline level
         // is 1 before and after.
         s.Sequence(t, {s.style, two});
         s.ps[0]->SetStyle(two);
       },
       false, 1, 1},
      {"a sequence demotes past a missing level", 1,
       [](ParagraphNumberingTest& t, Setup& s) {
         CObjectHandle* one = s.Style(t, "One");
         s.style = s.Style(t, "Three");
         // Level 2 has no item, so the demotion from One goes on to Three. The outline level stays
         // 1, as these styles set no numbering.
         s.Sequence(t, {one, nullptr, s.style});
         s.ps[0]->SetStyle(one);
       },
       true, 1, 1},
      {"a sequence demotes to level 10 at most", 1,
       [](ParagraphNumberingTest& t, Setup& s) {
         std::vector<CObjectHandle*> styles;
         // Eleven items exist, but the paragraph starts at styles[9], which is level 10. The item
         // at level 11 is not taken, so the answer is 0 and the style stays.
         for (int i = 1; i <= 11; ++i) styles.push_back(s.Style(t, "Level " + std::to_string(i)));
         s.Sequence(t, styles);
         s.style = styles[9];
         s.ps[0]->SetStyle(s.style);
       },
       true, 0, 1},
      {"a level-1 paragraph after a deeper one takes the shallowest below it", 4,
       [](ParagraphNumberingTest& t, Setup& s) {
         s.style = s.Style(t, "Middle");
         // The levels are 1, 2, 3, 1. Demoting the last takes the 2 with its style, although the 3
         // is nearer.
         SetLevel(*s.ps[1], 2);
         s.ps[1]->SetStyle(s.style);
         SetLevel(*s.ps[2], 3);
       },
       true, 1, 2},
      {"a level beside an equal one steps down", 2, [](auto&, Setup& s) { SetLevel(*s.ps[1], 1); }, true, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Setup s;
    s.ps = Paragraphs(c.paragraphs);
    c.arrange(*this, s);
    CParagraph* moved = s.ps.back();
    CTextPosition at;
    at.SetParagraph(moved->Handle());
    EXPECT_EQ(c.demote ? at.Demote(true, true) : at.Promote(true, true), c.answer);
    EXPECT_EQ(moved->GetOutlineLevel(), c.level);
    // A null style or scheme means that the case expects nothing in particular about it.
    if (s.style) {
      EXPECT_EQ(moved->GetStyle(), s.style);
    }
    if (s.scheme) {
      CBullet bullet;
      CBulletOverride local;
      moved->GetBullet(bullet, local);
      EXPECT_EQ(bullet.scheme, s.scheme);
    }
  }
}

}  // namespace
}  // namespace scx
