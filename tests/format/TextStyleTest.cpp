// Character and paragraph styles: what a based-on chain resolves to, the
// pieces a style holds, the counts a based-on link holds, chains that
// loop, copying between foundries and the records read back.
#include <gtest/gtest.h>

#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/history/DocStamp.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/styles/CharacterStyle.h"
#include "format/fonts/FontTable.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/Story.h"
#include "text/TextPosition.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

enum class Kind { kCharacter, kParagraph };

CTextStyle* Style(const CObjRef& ref) { return CTextStyle::Of(ref.Handle()); }
// The cast is unchecked, so pass a reference that is known to hold a paragraph style.
CParagraphStyle* Para(const CObjRef& ref) { return static_cast<CParagraphStyle*>(Style(ref)); }

// Runs the call on a thread of a 1 MB stack.
void OnSmallStack(const std::function<void()>& call) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // A megabyte shared by the 100000 styles of the long chain is about 10 bytes a style, far less
  // than a call frame. A walk that recursed once per style would overflow here, while a loop does
  // not notice.
  pthread_attr_setstacksize(&attr, 1 << 20);
  pthread_t thread;
  auto body = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  // The callable is passed by address and not copied. That holds because the join below keeps this
  // function, and so its argument, alive until the thread is done.
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&call)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

class TextStyleTest : public ::testing::Test {
 protected:
  TextStyleTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  }

  CObjRef Make(Kind kind, CFoundry& in, const char* name = nullptr) {
    CObjRef made = kind == Kind::kParagraph ? in.NewParagraphStyle(false) : in.NewCharacterStyle();
    // Without a name the style is never registered, so the caller's reference is what keeps it
    // alive and the foundry does not list it. Several tests depend on that, either to end a style
    // by releasing it or to have a parent that is not listed.
    if (!name) return made;
    Style(made)->SetName(name);
    CObjRef listed;
    in.RegisterTextStyle(listed, made, false);
    // The reference that registration hands back is the one to use, not the one that was made.
    return listed;
  }
  CObjRef Make(Kind kind, const char* name = nullptr) { return Make(kind, foundry, name); }
  // Root first: each style based on the one before it.
  std::vector<CObjRef> Chain(Kind kind, int length, CFoundry& in) {
    std::vector<CObjRef> chain;
    for (int i = 0; i < length; ++i) {
      // The names run S0, S1 and so on, with S0 the root; the highest index is the leaf.
      chain.push_back(Make(kind, in, ("S" + std::to_string(i)).c_str()));
      if (i > 0) Style(chain[i])->SetBasedOn(chain[i - 1].Handle());
    }
    return chain;
  }
  static std::unique_ptr<CFoundry> NewFoundry() {
    // Tests that loop over both kinds take a new foundry for each round, so that names and pieces
    // of one round cannot meet those of the next.
    auto made = std::make_unique<CFoundry>();
    EXPECT_EQ(made->Init(nullptr), FoundryInitStatus::kOk);
    return made;
  }
  uint32_t FontWithFace(const char* face) {
    CFontOverride font;
    font.SetFaceName(face);
    // The id belongs to the font table of the fixture's foundry. A style in another foundry needs
    // its face added to that foundry's own table, as the long-chain test does.
    return foundry.FontTable()->AddFont(font);
  }
  static CTextLanguageOverride Language(uint16_t id) {
    CTextLanguageOverride value;
    value.SetLanguage(id);
    return value;
  }

  // Reads the record of the id back into a new foundry over the stream.
  CObjRef ReadBack(ByteStream& stream, CFoundry& into, const CObjectId& id) {
    // The stream has to be attached on both sides before the handle is asked for, since the lookup
    // by id is what leads to the record. It stays attached afterwards, so callers can fetch
    // further ids from the same manager, and they detach it at their end.
    stream.SetStreamOwner(&into);
    into.SetObjectStream(&stream);
    return CObjRef(into.GetObjectManager()->FindOrCreateHandle(id, &into));
  }
  static ByteStream::Record* RecordOf(ByteStream& stream, const CObjRef& ref) {
    for (ByteStream::Record& record : stream.records)
      if (record.header.id == ref.Handle()->Id()) return &record;
    // Callers use the answer unchecked, so the record must have been written before.
    return nullptr;
  }

  // Declared ahead of the foundry, so the defaults exist before it is built and are destroyed
  // after it.
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(TextStyleTest, PlainGettersLookOneLevelUpAndMergesTheWholeChain) {
  struct Case {
    int setter;  // 0 grandparent, 1 parent, 2 the style itself
    uint16_t inherited;
    uint16_t own;
  };
  // With the language set on the grandparent, the plain getter still answers 0 for the leaf, even
  // when asked to inherit; set on the parent it answers 0x409, but 0 without inheriting. The merge
  // finds 0x409 in all three cases, as it climbs the whole chain.
  for (Case c : {Case{0, 0, 0}, Case{1, 0x409, 0}, Case{2, 0x409, 0x409}}) {
    CFoundry local;
    ASSERT_EQ(local.Init(nullptr), FoundryInitStatus::kOk);
    std::vector<CObjRef> chain;
    for (int i = 0; i < 3; ++i) {
      chain.push_back(Make(Kind::kCharacter, local));
      if (i > 0) Style(chain[i])->SetBasedOn(chain[i - 1].Handle());
    }
    Style(chain[c.setter])->SetLanguage(Language(0x409));
    CTextStyle* leaf = Style(chain[2]);
    // Starting from a value no case expects shows that the getter writes its answer even when
    // nothing is set, instead of leaving the variable alone.
    uint16_t language = 0xFFFF;
    leaf->GetLanguage(language, true);
    EXPECT_EQ(language, c.inherited) << c.setter;
    leaf->GetLanguage(language, false);
    EXPECT_EQ(language, c.own) << c.setter;
    CTextLanguageOverride merged;
    leaf->MergeLanguageInto(merged, true);
    EXPECT_EQ(merged.language, 0x409) << c.setter;
    EXPECT_EQ(merged.mask.setHere, CTextLanguageOverride::kLanguage) << c.setter;
  }
}

TEST_F(TextStyleTest, TheGrandparentsFaceAndAttributesReachTheLeaf) {
  std::vector<CObjRef> chain = Chain(Kind::kCharacter, 3, foundry);
  Style(chain[0])->SetFontId(FontWithFace("Root Face"));
  CTextAttributeOverride bold;
  bold.SetFlags(0x2, true);
  Style(chain[0])->SetTextAttributes(bold);
  CTextStyle* leaf = Style(chain[2]);
  CFontOverride font;
  leaf->GetFontOverride(font, true);
  EXPECT_STREQ(font.FaceName().GetText(), "Root Face");
  CTextAttributeOverride attributes;
  leaf->MergeTextAttributesInto(attributes, true);
  EXPECT_TRUE(attributes.AreFlagsOn(0x2));
  // The flag sits on the root, two levels above the leaf, so the plain getter misses it there and
  // finds it from the middle style. The font override and the merge above do reach the root.
  CTextAttributes plain;
  leaf->GetTextAttributes(plain, true);
  EXPECT_EQ(plain.flags & 0x2, 0);
  Style(chain[1])->GetTextAttributes(plain, true);
  EXPECT_EQ(plain.flags & 0x2, 0x2);
}

TEST_F(TextStyleTest, BorderAndShadingArePoolPiecesSharedClearedAndInherited) {
  CObjRef parent = Make(Kind::kCharacter, "Parent");
  CObjRef other = Make(Kind::kParagraph, "Other");
  CObjRef child = Make(Kind::kCharacter, "Child");
  Style(child)->SetBasedOn(parent.Handle());
  CCharacterBorderOverride border;
  border.SetFirstExtra(0x10000);
  CAmikakeOverride shading;
  shading.SetKind(3);
  for (const CObjRef& ref : {parent, other}) {
    Style(ref)->SetCharacterBorder(border);
    Style(ref)->SetAmikake(shading);
  }
  CObjectHandle* piece = Style(parent)->CharacterBorderPiece();
  ASSERT_NE(piece, nullptr);
  // The pool keeps one piece for equal values, so a character style and a paragraph style that set
  // the same border share a handle. Comparing handles is therefore enough to tell whether two
  // styles hold the same value.
  EXPECT_EQ(Style(other)->CharacterBorderPiece(), piece);
  EXPECT_EQ(Style(other)->AmikakePiece(), Style(parent)->AmikakePiece());
  Style(parent)->SetCharacterBorder(border);
  EXPECT_EQ(Style(parent)->CharacterBorderPiece(), piece);

  CCharacterBorder plain;
  Style(child)->GetCharacterBorder(plain, true);
  EXPECT_EQ(plain.firstExtra, 0x10000);
  CAmikake amikake;
  Style(child)->GetAmikake(amikake, true);
  EXPECT_EQ(amikake.kind, 3);
  // The variable still holds the inherited 3, so a 0 here proves that the getter resets it when
  // the style has nothing of its own.
  Style(child)->GetAmikake(amikake, false);
  EXPECT_EQ(amikake.kind, 0);
  CCharacterBorderOverride merged;
  Style(child)->MergeCharacterBorderInto(merged, true);
  EXPECT_EQ(merged.firstExtra, 0x10000);

  // Setting an override that sets nothing is how a style gives up its piece. The piece itself
  // lives on for the other style, as the last check shows.
  Style(parent)->SetCharacterBorder(CCharacterBorderOverride());
  Style(parent)->SetAmikake(CAmikakeOverride());
  EXPECT_EQ(Style(parent)->CharacterBorderPiece(), nullptr);
  EXPECT_EQ(Style(parent)->AmikakePiece(), nullptr);
  EXPECT_EQ(Style(other)->CharacterBorderPiece(), piece);
}

TEST_F(TextStyleTest, ABasedOnLinkHoldsItsExtraCountsOnTheParent) {
  struct Case {
    Kind kind;
    uint32_t counts;
  };
  // These are whole counts per link: the ordinary one plus the extra ones, so 1 + 5 for a
  // character style and 1 + 14 for a paragraph style. The loop test below computes the same sum
  // from ExtraParentCounts.
  for (Case c : {Case{Kind::kCharacter, 6}, Case{Kind::kParagraph, 15}}) {
    CObjRef parent = Make(c.kind);
    CObjRef child = Make(c.kind);
    CObjectHandle* handle = parent.Handle();
    // Both counters are read before linking, so the checks compare differences and do not depend
    // on how many references a new style starts with. The count on the handle and the stored count
    // on the object have to move together.
    const uint32_t uses = handle->RefCount();
    const int32_t stored = handle->GetObject()->StoredCount();
    Style(child)->SetBasedOn(handle);
    EXPECT_EQ(handle->RefCount(), uses + c.counts) << c.counts;
    EXPECT_EQ(handle->GetObject()->StoredCount(), stored + static_cast<int32_t>(c.counts)) << c.counts;
    Style(child)->SetBasedOn(nullptr);
    EXPECT_EQ(handle->RefCount(), uses) << c.counts;
    EXPECT_EQ(handle->GetObject()->StoredCount(), stored) << c.counts;
    // The child going takes its counts with it.
    Style(child)->SetBasedOn(handle);
    // The child is unlisted, so this was its last reference and it ends here; its link must give
    // back all its counts, just as an explicit unlinking does.
    child.Release();
    EXPECT_EQ(handle->RefCount(), uses) << c.counts;
    EXPECT_EQ(handle->GetObject()->StoredCount(), stored) << c.counts;
  }
}

TEST_F(TextStyleTest, SetBasedOnRefusesALoopAndTheOtherKind) {
  for (Kind kind : {Kind::kCharacter, Kind::kParagraph}) {
    std::unique_ptr<CFoundry> local = NewFoundry();
    std::vector<CObjRef> chain = Chain(kind, 3, *local);
    CObjRef other = Make(kind == Kind::kCharacter ? Kind::kParagraph : Kind::kCharacter, *local);
    const uint32_t uses = chain[2].Handle()->RefCount();
    // The chain already runs from 2 over 1 to 0, so this link would close a loop. The next two
    // calls try a style based on itself and a parent of the other kind.
    Style(chain[0])->SetBasedOn(chain[2].Handle());
    Style(chain[0])->SetBasedOn(chain[0].Handle());
    Style(chain[1])->SetBasedOn(other.Handle());
    EXPECT_EQ(Style(chain[0])->BasedOn(), nullptr);
    // A refused call leaves the earlier parent in place instead of clearing it, and the unchanged
    // count below shows that no part of the link was taken before the refusal.
    EXPECT_EQ(Style(chain[1])->BasedOn(), chain[0].Handle());
    EXPECT_EQ(chain[2].Handle()->RefCount(), uses);
    EXPECT_TRUE(Style(chain[2])->IsBasedOn(*Style(chain[0])));
    EXPECT_FALSE(Style(chain[0])->IsBasedOn(*Style(chain[2])));
  }
}

TEST_F(TextStyleTest, ALoopReadFromAFileAnswersEveryGetterAndIsCut) {
  for (Kind kind : {Kind::kCharacter, Kind::kParagraph}) {
    std::unique_ptr<CFoundry> local = NewFoundry();
    CObjRef a = Make(kind, *local, "A");
    CObjRef b = Make(kind, *local, "B");
    Style(b)->SetLanguage(Language(0x409));
    if (kind == Kind::kParagraph) {
      CAlignmentOverride centred;
      centred.SetKind(2);
      Para(b)->SetAlignment(centred);
    }
    // A on B, then B on A: the stream holds both links.
    ByteStream stream(15, local.get());
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    // SetBasedOn refuses a loop, so the two links never exist at the same time in memory. Each
    // record is written while its own link stands, and the first link is undone before the second
    // is made.
    Style(a)->SetBasedOn(b.Handle());
    ASSERT_EQ(Style(a)->Write(stream, WriteForm::kRecord), kStreamOk);
    Style(a)->SetBasedOn(nullptr);
    Style(b)->SetBasedOn(a.Handle());
    ASSERT_EQ(Style(b)->Write(stream, WriteForm::kRecord), kStreamOk);
    // The alignment is held in a piece with a record of its own, which B's record refers to.
    // Without it in the stream the alignment could not be read back.
    if (CObjectHandle* piece = kind == Kind::kParagraph ? Para(b)->AlignmentPiece() : nullptr) {
      ASSERT_EQ(piece->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    }

    // Each record counts the other's link, as a file that made the loop
    // whole would.
    const uint32_t link = 1 + Style(a)->ExtraParentCounts();
    for (const CObjRef& ref : {a, b}) RecordOf(stream, ref)->header.storedCount += link;
    CFoundry read;
    ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    CObjRef backA = ReadBack(stream, read, a.Handle()->Id());
    CObjRef backB(read.GetObjectManager()->FindOrCreateHandle(b.Handle()->Id(), &read));
    ASSERT_NE(Style(backA), nullptr);
    ASSERT_NE(Style(backB), nullptr);
    for (const CObjRef& ref : {backA, backB}) {
      CObjRef listed;
      // A parent that the foundry does not list is an integrity finding of its own. Listing both
      // styles leaves the loop as the one finding that the checks below count.
      read.RegisterTextStyle(listed, ref, false);
    }
    CTextStyle* loopA = Style(backA);
    EXPECT_TRUE(loopA->IsBasedOn(*Style(backB)));
    // Being based on itself is the mark of a loop, and the walk has to end with that answer
    // instead of circling.
    EXPECT_TRUE(loopA->IsBasedOn(*loopA));
    uint16_t language = 0;
    loopA->GetLanguage(language, true);
    EXPECT_EQ(language, 0x409);
    CTextLanguageOverride merged;
    loopA->MergeLanguageInto(merged, true);
    EXPECT_EQ(merged.language, 0x409);
    CFontOverride font;
    loopA->GetFontOverride(font, true);
    // No result is checked here: the point is that flattening along a loop comes to an end.
    loopA->FlattenInherited();
    if (kind == Kind::kParagraph) {
      CAlignment alignment;
      Para(backA)->GetAlignment(alignment, true);
      EXPECT_EQ(alignment.kind, 2);
      Para(backA)->FlattenDependents();
    }

    std::string report;
    // The answer is the number of findings. Reporting alone must leave the link as it is, so the
    // same finding is still there for the repair that follows.
    EXPECT_EQ(loopA->CheckIntegrity(&report, IntegrityRepair::kReportOnly), 1);
    EXPECT_EQ(loopA->BasedOn(), backB.Handle());
    EXPECT_EQ(loopA->CheckIntegrity(&report, IntegrityRepair::kRepair), 1);
    // One cut is enough: A loses its parent while B stays on A, which leaves an ordinary chain of
    // two.
    EXPECT_EQ(loopA->BasedOn(), nullptr);
    EXPECT_EQ(Style(backB)->BasedOn(), backA.Handle());
    report.clear();
    EXPECT_EQ(loopA->CheckIntegrity(&report, IntegrityRepair::kReportOnly), 0) << report;
    EXPECT_FALSE(Style(backB)->IsBasedOn(*Style(backB)));
    read.SetObjectStream(nullptr);
  }
}

TEST_F(TextStyleTest, AParentTheFoundryDoesNotListIsBypassed) {
  CObjRef root = Make(Kind::kCharacter, "Root");
  // Made without a name and so not listed, though both its parent and its child are.
  CObjRef unlisted = Make(Kind::kCharacter);
  CObjRef leaf = Make(Kind::kCharacter, "Leaf");
  Style(unlisted)->SetBasedOn(root.Handle());
  Style(leaf)->SetBasedOn(unlisted.Handle());
  std::string report;
  EXPECT_EQ(Style(leaf)->CheckIntegrity(&report, IntegrityRepair::kReportOnly), 1);
  EXPECT_EQ(Style(leaf)->BasedOn(), unlisted.Handle());
  EXPECT_EQ(Style(leaf)->CheckIntegrity(&report, IntegrityRepair::kRepair), 1);
  // The repair does not just drop the link: it moves the leaf up to the next ancestor that is
  // listed, so the root's values still reach it.
  EXPECT_EQ(Style(leaf)->BasedOn(), root.Handle());
  EXPECT_EQ(Style(leaf)->CheckIntegrity(&report, IntegrityRepair::kReportOnly), 0);
}

TEST_F(TextStyleTest, ALongChainResolvesOnASmallStack) {
  constexpr int kLength = 100000;
  for (Kind kind : {Kind::kCharacter, Kind::kParagraph}) {
    std::unique_ptr<CFoundry> local = NewFoundry();
    // Built from the leaf up, each new root the parent of the last one.
    std::vector<CObjRef> chain{Make(kind, *local)};
    for (int i = 1; i < kLength; ++i) {
      chain.push_back(Make(kind, *local));
      // The new parent has nothing above it yet, so a walk up from it ends at once. Built from the
      // root down, such walks would grow with the chain and add up to about 100000 * 99999 / 2, or
      // five billion steps.
      Style(chain[i - 1])->SetBasedOn(chain[i].Handle());
    }
    CTextStyle* root = Style(chain.back());
    root->SetLanguage(Language(0x409));
    CFontOverride face;
    face.SetFaceName("Root Face");
    // The face goes into the font table of this round's foundry, where the root will look its id
    // up.
    root->SetFontId(local->FontTable()->AddFont(face));
    if (kind == Kind::kParagraph) {
      CAlignmentOverride centred;
      centred.SetKind(2);
      Para(chain.back())->SetAlignment(centred);
    }
    CTextStyle* leaf = Style(chain.front());
    OnSmallStack([&] {
      CTextLanguageOverride merged;
      leaf->MergeLanguageInto(merged, true);
      EXPECT_EQ(merged.language, 0x409);
      CFontOverride font;
      leaf->GetFontOverride(font, true);
      EXPECT_STREQ(font.FaceName().GetText(), "Root Face");
      EXPECT_TRUE(leaf->IsBasedOn(*root));
      if (kind == Kind::kParagraph) {
        CAlignment alignment;
        static_cast<CParagraphStyle*>(leaf)->GetAlignment(alignment, true);
        EXPECT_EQ(alignment.kind, 2);
      }
    });
    // From the leaf: no style goes while a child still holds it.
    for (CObjRef& ref : chain) ref.Release();
  }
}

TEST_F(TextStyleTest, FlattenedStylesKeepWhatTheirChainSet) {
  CObjRef root = Make(Kind::kParagraph, "Root");
  CObjRef middle = Make(Kind::kParagraph, "Middle");
  CObjRef leaf = Make(Kind::kParagraph, "Leaf");
  CObjRef aside = Make(Kind::kParagraph, "Aside");
  Style(middle)->SetBasedOn(root.Handle());
  Style(leaf)->SetBasedOn(middle.Handle());
  Style(root)->SetLanguage(Language(0x409));
  // Flattening copies the root's values into the styles below it, through the middle style to the
  // leaf. Once the links are cut, what a style answers without inheriting must therefore be its
  // own copy; the style aside was never linked and stays at 0.
  Para(root)->FlattenDependents();
  for (const CObjRef& ref : {middle, leaf}) Style(ref)->SetBasedOn(nullptr);
  for (auto [ref, expected] : {std::pair{middle, 0x409}, std::pair{leaf, 0x409}, std::pair{aside, 0}}) {
    uint16_t language = 0;
    Style(ref)->GetLanguage(language, false);
    EXPECT_EQ(language, expected) << Style(ref)->GetName();
  }
}

TEST_F(TextStyleTest, CounterpartsAreOfTheSameKind) {
  CFoundry target;
  ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
  // The same name but the other kind, to show that a match by name alone is not enough.
  CObjRef namesake = Make(Kind::kCharacter, target, "Body");
  CObjRef same = Make(Kind::kParagraph, target, "Same");
  CObjRef body = Make(Kind::kParagraph, "Body");
  CAlignmentOverride centred;
  centred.SetKind(2);
  Para(body)->SetAlignment(centred);
  CObjRef counterpart = Style(body)->GetCounterpartIn(target, true);
  ASSERT_NE(Style(counterpart), nullptr);
  // The style in the target is passed over because of its kind, so a new one is made there. It
  // stays without a name, and looking the name up still finds the character style.
  EXPECT_NE(counterpart, namesake);
  EXPECT_FALSE(Style(counterpart)->IsCharacterStyle());
  // The name is taken by the character style.
  EXPECT_FALSE(Style(counterpart)->HasName());
  CAlignment alignment;
  Para(counterpart)->GetAlignment(alignment, false);
  EXPECT_EQ(alignment.kind, 2);
  ASSERT_NE(Para(counterpart)->AlignmentPiece(), nullptr);
  // The copy must hold a piece from the target's own pool; sharing the source's piece would tie
  // the two foundries together.
  EXPECT_EQ(Para(counterpart)->AlignmentPiece()->Owner(), &target);
  EXPECT_EQ(target.FindTextStyle("Body"), namesake);

  CObjRef sameHere = Make(Kind::kParagraph, "Same");
  Para(sameHere)->SetAlignment(centred);
  // Here name and kind both match, so the existing style is the answer and no second one is made,
  // and it takes over the source's alignment. The getter overwrites its variable, so the 2 from
  // the earlier check cannot stand in for this one.
  EXPECT_EQ(Style(sameHere)->GetCounterpartIn(target, true), same);
  Para(same)->GetAlignment(alignment, false);
  EXPECT_EQ(alignment.kind, 2);

  // A character style gives a paragraph style no paragraph part.
  CObjRef plain = Make(Kind::kCharacter, "Plain");
  Para(same)->CopyFrom(*Style(plain));
  Para(same)->GetAlignment(alignment, false);
  EXPECT_EQ(alignment.kind, 2);
}

TEST_F(TextStyleTest, ACopiedBulletNamesTheMatchingSchemeOfItsOwnFoundry) {
  CFoundry target;
  ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
  auto scheme = [](CFoundry& where, const char* text) {
    CObjRef story = where.NewStory();
    CTextPosition at;
    at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
    at.InsertText(CCharAttributeSet(), text, 1);
    // Both schemes get the same name but a different text, so a match between the foundries can
    // rest on the name and not on the content.
    CObjRef made = where.BulletSchemes().AddSilverBullet(where, story);
    CSilverBullet::Of(made.Handle())->SetName("Dash", CNamedTreeObject::Register::kYes);
    return made;
  };
  CObjRef here = scheme(foundry, "-");
  CObjRef there = scheme(target, "=");
  CObjRef style = Make(Kind::kParagraph, "Listed");
  CBulletOverride bullet;
  // The mask bit says that a scheme is set and is raised by hand here; the call below fills in the
  // scheme itself.
  bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
  bullet.SetBulletCounted(here.Handle(), false);
  Para(style)->SetBullet(bullet);
  // SetBulletCounted took a count for this local value, which has to be given back explicitly. The
  // style keeps its scheme all the same, as the next check shows.
  bullet.ReleaseCounted();
  EXPECT_EQ(Para(style)->GetBulletOverride().Scheme(), here.Handle());
  CObjRef copy = Style(style)->GetCounterpartIn(target, false);
  ASSERT_NE(Style(copy), nullptr);
  // Keeping the source's handle would leave the copy pointing into another foundry, so the scheme
  // has to be looked up again in the target. The mask below must come through with nothing added.
  EXPECT_EQ(Para(copy)->GetBulletOverride().Scheme(), there.Handle());
  EXPECT_EQ(Para(copy)->GetBulletOverride().mask.setHere, CBulletOverride::kScheme);
}

TEST_F(TextStyleTest, CopyingAChainMakesOrFindsItsParentsInTheTarget) {
  for (bool parentThere : {false, true}) {
    CFoundry source;
    CFoundry target;
    ASSERT_EQ(source.Init(nullptr), FoundryInitStatus::kOk);
    ASSERT_EQ(target.Init(nullptr), FoundryInitStatus::kOk);
    std::vector<CObjRef> chain;
    for (const char* name : {"Root", "Middle", "Leaf"}) {
      chain.push_back(Make(Kind::kParagraph, source, name));
      if (chain.size() > 1) Style(chain.back())->SetBasedOn(chain[chain.size() - 2].Handle());
    }
    Style(chain[0])->SetLanguage(Language(0x409));
    CObjRef existing = parentThere ? Make(Kind::kParagraph, target, "Middle") : CObjRef();
    // Only the leaf is asked for, yet its parents have to come along: those missing in the target
    // are made there, and one that matches is used as it stands.
    CObjRef copy = Style(chain[2])->GetCounterpartIn(target, false);
    ASSERT_NE(Style(copy), nullptr);
    CTextStyle* middle = Style(copy)->BasedOnStyle();
    ASSERT_NE(middle, nullptr) << parentThere;
    EXPECT_EQ(middle->GetName(), "Middle");
    EXPECT_EQ(middle->Foundry(), &target);
    EXPECT_EQ(target.FindParagraphStyle("Middle"), CObjRef(middle->Handle()));
    // A middle style found there keeps its own parent (none).
    EXPECT_EQ(middle->BasedOnStyle() == nullptr, parentThere);
    uint16_t language = 0;
    if (!parentThere) {
      EXPECT_EQ(middle->BasedOnStyle()->GetName(), "Root");
      middle->GetLanguage(language, true);
      // The language sits on the root, one level above the middle style, which is just within the
      // reach of the plain getter.
      EXPECT_EQ(language, 0x409);
    }
  }
}

TEST_F(TextStyleTest, ReferencesOfTheWrongKindReadAsNone) {
  // The child's parent and the style's alignment piece name objects that
  // the file then holds as another kind.
  CObjRef parent = Make(Kind::kCharacter, "Parent");
  CObjRef child = Make(Kind::kCharacter, "Child");
  CObjRef stranger = Make(Kind::kParagraph, "Stranger");
  CObjRef aligned = Make(Kind::kParagraph, "Aligned");
  Style(child)->SetBasedOn(parent.Handle());
  CAlignmentOverride centred;
  centred.SetKind(2);
  Para(aligned)->SetAlignment(centred);
  CIndentOverride indent;
  indent.SetLeft(0x10000);
  Para(stranger)->SetIndent(indent);
  ByteStream stream(15, &foundry);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  // The parent itself is deliberately not written, as its id is about to be given to the
  // stranger's record.
  for (const CObjRef& ref : {child, stranger, aligned}) ASSERT_EQ(Style(ref)->Write(stream, WriteForm::kRecord), kStreamOk);
  CObjectHandle* indentPiece = nullptr;
  CIndentOverride own = Para(stranger)->GetIndentOverride();
  ASSERT_TRUE(own.IsSet());
  // The style offers its indent as a value here, so the piece is fetched from the pool's list of
  // indents, where the loop keeps the last one.
  for (CPiece* piece : foundry.GetPiecePool()->ListPieces(CIndentPiece::kList)) indentPiece = piece->Handle();
  ASSERT_NE(indentPiece, nullptr);
  ASSERT_EQ(indentPiece->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
  // From here on the parent's id leads to a paragraph style and the alignment piece's id to an
  // indent piece. The second change relies on the indent piece having been written last.
  RecordOf(stream, stranger)->header.id = parent.Handle()->Id();
  stream.records.back().header.id = Para(aligned)->AlignmentPiece()->Id();

  CFoundry read;
  ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef backChild = ReadBack(stream, read, child.Handle()->Id());
  CObjRef backAligned(read.GetObjectManager()->FindOrCreateHandle(aligned.Handle()->Id(), &read));
  ASSERT_NE(Style(backChild), nullptr);
  ASSERT_NE(Style(backAligned), nullptr);
  EXPECT_EQ(Style(backChild)->BasedOnStyle(), nullptr);
  // Both forms have to be empty: a raw handle that stayed behind would still name the stranger,
  // and writing the style again would carry it on.
  EXPECT_EQ(Style(backChild)->BasedOn(), nullptr);
  CAlignment alignment;
  Para(backAligned)->GetAlignment(alignment, true);
  EXPECT_EQ(alignment.kind, 0);
  std::string report;
  EXPECT_EQ(Style(backChild)->CheckIntegrity(&report, IntegrityRepair::kReportOnly), 1);
  // Written again, both references are none.
  ByteStream again(15, &read);
  ASSERT_EQ(Style(backAligned)->Write(again, WriteForm::kRecord), kStreamOk);
  ByteStream probe(15);
  probe.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  const Bytes none = probe.WriteBody();
  const Bytes& body = again.LastBody();
  // A paragraph record of format 15 ends with seven references and ten more bytes. An empty
  // reference takes 7 bytes there, so the tail is 7 * 7 + 10 = 59 bytes, and its references must
  // all be empty.
  const size_t tail = 7 * none.size() + 10;
  ASSERT_GT(body.size(), tail);
  EXPECT_EQ(Bytes(body.end() - static_cast<std::ptrdiff_t>(tail), body.end() - 10), Cat({none, none, none, none, none, none, none}));
  read.SetObjectStream(nullptr);
}

TEST_F(TextStyleTest, RecordsEndWithTheirStoredFields) {
  ByteStream probe(15);
  probe.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  const Bytes n7 = probe.WriteBody();
  ASSERT_EQ(n7.size(), 7u);
  const Bytes partEnd{0x01, 0x00};
  CObjRef character = Make(Kind::kCharacter);
  CObjRef bordered = Make(Kind::kCharacter);
  CCharacterBorderOverride border;
  border.SetFirstExtra(1);
  Style(bordered)->SetCharacterBorder(border);
  CObjRef paragraph = Make(Kind::kParagraph);
  // The flags are taken from a live style, so the expected bytes follow whatever a new character
  // style starts with.
  const Bytes flags{static_cast<uint8_t>(Style(character)->Flags()), 0x00};
  // What follows the piece references at the end of a character record, the same with and without
  // a border; it is built once so that the two cases differ just in what comes before it.
  const Bytes afterPieces = Cat({partEnd, n7, {0x04, 0x00, 0x00, 0x00, 0x00, 0x00}, {0x00, 0x00}});
  struct Case {
    const char* what;
    uint16_t format;
    CObjRef style;
    Bytes tail;
  };
  ByteStream pieceRef(15, &foundry);
  // Written through a stream over the same foundry, so that the reference comes out as it does in
  // the style's record. In the bordered case it stands where the plain case has the first of two
  // empty references.
  pieceRef.WriteRef(Style(bordered)->CharacterBorderPiece());
  // Each case gives the end of a record and not the whole of it. The two paragraph cases show the
  // change of layout: format 15 has seven references of 7 bytes where format 10 has 36 bytes of
  // values, a marker and a short empty reference of 2 bytes.
  for (const Case& c : {
           Case{"character style", 15, character,
                Cat({Bytes(8, 0), flags, {0x00, 0x00, 0x00, 0x40}, {0x02, 0x00, 0x00, 0x00}, Bytes(8, 0), n7, n7,
                     afterPieces})},
           Case{"with a border piece", 15, bordered, Cat({pieceRef.WriteBody(), n7, afterPieces})},
           Case{"paragraph style", 15, paragraph,
                Cat({{0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, n7, n7, n7, n7, n7, n7, n7, Bytes(10, 0)})},
           Case{"old paragraph style", 10, paragraph,
                Cat({{0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, Bytes(36, 0), {0x01, 0x00, 0xFF, 0xFF},
                     {0x00, 0x00}})},
       }) {
    ByteStream stream(c.format, &foundry);
    ASSERT_EQ(Style(c.style)->Write(stream, WriteForm::kRecord), kStreamOk) << c.what;
    const Bytes& body = stream.LastBody();
    ASSERT_GE(body.size(), c.tail.size()) << c.what;
    // Compared from the end backwards, so that fields ahead of the tail can differ without a
    // failure here.
    EXPECT_EQ(Bytes(body.end() - static_cast<std::ptrdiff_t>(c.tail.size()), body.end()), c.tail) << c.what;
  }
}

TEST_F(TextStyleTest, AnOldParagraphStyleSkipsNineReferencesAfterAnotherMarker) {
  CObjRef paragraph = Make(Kind::kParagraph);
  CAlignmentOverride centred;
  centred.SetKind(2);
  Para(paragraph)->SetAlignment(centred);
  for (uint16_t marker : {1, 2}) {
    ByteStream stream(10, &foundry);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    // The style is written normally and its end is then replaced, because the writer does not
    // produce marker 2 itself.
    ASSERT_EQ(Style(paragraph)->Write(stream, WriteForm::kRecord), kStreamOk);
    Bytes& body = stream.records.back().body;
    // The marker, the second based-on, the end: eight more references
    // before the second based-on.
    body.resize(body.size() - 6);
    body.insert(body.end(), {static_cast<uint8_t>(marker), 0x00});
    for (int i = 0; i < (marker == 1 ? 1 : 9); ++i) body.insert(body.end(), {0xFF, 0xFF});
    body.insert(body.end(), {0x00, 0x00});
    CFoundry read;
    ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    CObjRef back = ReadBack(stream, read, paragraph.Handle()->Id());
    ASSERT_NE(Style(back), nullptr) << marker;
    EXPECT_FALSE(stream.ReadFailed()) << marker;
    // An exact end shows that the right number of references was skipped. One too few or too many
    // would leave bytes over or make the read fail.
    EXPECT_EQ(stream.ReadBody().Remaining(), 0u) << marker;
    CAlignment alignment;
    Para(back)->GetAlignment(alignment, false);
    EXPECT_EQ(alignment.kind, 2) << marker;
    read.SetObjectStream(nullptr);
  }
}

TEST_F(TextStyleTest, AParagraphChainResolvesTheRootsValuesUnderTheLeafs) {
  std::vector<CObjRef> chain = Chain(Kind::kParagraph, 3, foundry);
  CAlignmentOverride centred;
  centred.SetKind(2);
  CIndentOverride four;
  four.SetLeft(0x10000);
  four.SetFirstOffset(0x20000);
  four.SetSecondOffset(0x30000);
  four.SetRight(0x40000);
  CIndentOverride one;
  // The leaf sets one of the four values, so the result has to be put together value by value and
  // not taken from a single style.
  one.SetRight(0x90000);
  Para(chain[0])->SetAlignment(centred);
  Para(chain[0])->SetIndent(four);
  Para(chain[2])->SetIndent(one);
  CParagraphStyle* leaf = Para(chain[2]);
  CAlignment alignment;
  // Asked to inherit, the paragraph getters climb the whole chain: the root's 2 reaches the leaf
  // over a middle style that sets nothing. The language getter, by contrast, stops at the parent.
  leaf->GetAlignment(alignment, true);
  EXPECT_EQ(alignment.kind, 2);
  leaf->GetAlignment(alignment, false);
  EXPECT_EQ(alignment.kind, 0);
  CIndent indent;
  leaf->GetIndent(indent, true);
  // Three values come from the root, while the leaf's own 0x90000 wins over the root's 0x40000.
  EXPECT_EQ(std::vector<int32_t>({indent.left, indent.firstOffset, indent.secondOffset, indent.right}),
            std::vector<int32_t>({0x10000, 0x20000, 0x30000, 0x90000}));
  leaf->GetIndent(indent, false);
  EXPECT_EQ(std::vector<int32_t>({indent.left, indent.firstOffset, indent.right}),
            std::vector<int32_t>({0, 0, 0x90000}));
  CIndentOverride merged;
  leaf->GetIndentOverride(merged, true);
  // All four bits are raised in the merged value, including the three that the leaf does not set
  // itself.
  EXPECT_EQ(merged.mask.setHere, CIndentOverride::kLeft | CIndentOverride::kFirstOffset |
                                     CIndentOverride::kSecondOffset | CIndentOverride::kRight);
  EXPECT_EQ(merged.right, 0x90000);
  CAlignmentOverride none;
  Para(chain[1])->GetAlignmentOverride(none, false);
  EXPECT_EQ(none.mask.setHere, 0);
}

TEST_F(TextStyleTest, ABulletResolvesAlongTheChainOrFromTheStylesOwnFlags) {
  std::vector<CObjRef> chain = Chain(Kind::kParagraph, 3, foundry);
  CBulletOverride both;
  both.mask.SetBits(CBulletOverride::kFlag1 | CBulletOverride::kFlag2, COverrideMask::kOn);
  Para(chain[0])->SetBullet(both);
  CBulletOverride second;
  // Off counts as set, so this has to beat the root's on. Leaving the bit out of the mask would
  // let the root's value through.
  second.mask.SetBits(CBulletOverride::kFlag2, COverrideMask::kOff);
  Para(chain[2])->SetBullet(second);
  struct Case {
    int style;
    bool inherit;
    uint16_t flags;
  } cases[] = {
      {2, true, CBullet::kFlag1}, {2, false, 0},   {1, true, CBullet::kFlag1 | CBullet::kFlag2},
      {1, false, 0},              {0, false, CBullet::kFlag1 | CBullet::kFlag2},
  };
  for (const Case& c : cases) {
    CBullet bullet;
    // All bits are raised beforehand, so the getter has to clear those that do not apply and not
    // merely add its own.
    bullet.flags = 0xFFFF;
    Para(chain[c.style])->GetBullet(bullet, c.inherit);
    EXPECT_EQ(bullet.flags, c.flags) << c.style << " " << c.inherit;
    EXPECT_EQ(bullet.scheme, nullptr) << c.style << " " << c.inherit;
  }
}

TEST_F(TextStyleTest, AnEqualValueKeepsItsPieceAndOneThatSetsNothingClearsIt) {
  CObjRef style = Make(Kind::kParagraph, "Style");
  CObjRef other = Make(Kind::kParagraph, "Other");
  CParagraphStyle* para = Para(style);
  CAlignmentOverride centred;
  centred.SetKind(2);
  CBreaksOverride breaks;
  breaks.SetFlags(0x1, true);
  struct Case {
    const char* what;
    std::function<void(CParagraphStyle&)> set;
    std::function<void(CParagraphStyle&)> clear;
    std::function<CObjectHandle*(CParagraphStyle&)> piece;
  };
  for (const Case& c : {
           Case{"alignment", [&](CParagraphStyle& s) { s.SetAlignment(centred); },
                [](CParagraphStyle& s) { s.SetAlignment(CAlignmentOverride()); },
                [](CParagraphStyle& s) { return s.AlignmentPiece(); }},
           Case{"breaks", [&](CParagraphStyle& s) { s.SetBreaks(breaks); },
                [](CParagraphStyle& s) { s.SetBreaks(CBreaksOverride()); },
                [](CParagraphStyle& s) { return s.BreaksPiece(); }},
       }) {
    c.set(*para);
    CObjectHandle* piece = c.piece(*para);
    ASSERT_NE(piece, nullptr) << c.what;
    // Taken with one style holding the piece. Setting the equal value again must not add a count;
    // the second style then adds one and the first gives one back, so the number at the end is the
    // same again.
    const uint32_t uses = piece->RefCount();
    c.set(*para);
    EXPECT_EQ(c.piece(*para), piece) << c.what;
    EXPECT_EQ(piece->RefCount(), uses) << c.what;
    c.set(*Para(other));
    EXPECT_EQ(c.piece(*Para(other)), piece) << c.what;
    c.clear(*para);
    EXPECT_EQ(c.piece(*para), nullptr) << c.what;
    EXPECT_EQ(piece->RefCount(), uses) << c.what;
  }
}

TEST_F(TextStyleTest, StylesShareATabRackPieceAndGiveItsUsesBack) {
  CObjRef rack = foundry.NewTabStop();
  CTabStop stop;
  stop.position = 0x240000;
  CTabRack::Of(rack.Handle())->AddTab(stop);
  CTabRackOverride value;
  value.SetRef(rack.Handle());
  // Unlisted, so that releasing them ends them.
  CObjRef first = Make(Kind::kParagraph);
  CObjRef second = Make(Kind::kParagraph);
  CObjRef child = Make(Kind::kParagraph);
  Style(child)->SetBasedOn(first.Handle());
  Para(first)->SetTabRack(value);
  CObjectHandle* piece = Para(first)->TabRackPiece();
  ASSERT_NE(piece, nullptr);
  // The rack is read from the piece, since that is the object whose counts move below and it need
  // not be the rack that was passed in.
  CObjectHandle* own = CTabRackPiece::Of(piece)->GetValue().RackHandle();
  const int32_t uses = own->GetObject()->StoredCount();
  Para(second)->SetTabRack(value);
  EXPECT_EQ(Para(second)->TabRackPiece(), piece);
  // Each style that holds the shared piece adds one stored count to the rack, so a second holder
  // adds exactly one. Setting the same value again must not add another, or the rack would keep a
  // use that is never given back.
  EXPECT_EQ(own->GetObject()->StoredCount(), uses + 1);
  Para(second)->SetTabRack(value);
  EXPECT_EQ(own->GetObject()->StoredCount(), uses + 1);
  CObjRef resolved;
  Para(child)->GetTabRack(resolved, true);
  EXPECT_EQ(resolved.Handle(), own);
  Para(child)->GetTabRack(resolved, false);
  // The reference still named the rack from the call above, so the getter has to empty it when the
  // style has none of its own.
  EXPECT_TRUE(resolved.IsEmpty());
  Para(second)->SetTabRack(CTabRackOverride());
  EXPECT_EQ(Para(second)->TabRackPiece(), nullptr);
  EXPECT_EQ(own->GetObject()->StoredCount(), uses);
  // The last holder going takes the piece out of the pool's list.
  child.Release();
  second.Release();
  first.Release();
  EXPECT_TRUE(foundry.GetPiecePool()->ListPieces(CTabRackPiece::kList).empty());
}

TEST_F(TextStyleTest, OlderCharacterRecordsReadTheirMarkerReferencesAndExtension) {
  CObjRef style = Make(Kind::kCharacter, "Old");
  Style(style)->SetLanguage(Language(0x409));
  // The usual end of such a record: marker 1, an empty reference of 2 bytes, the extension length
  // 4, four bytes of extension and the 2-byte end.
  const Bytes written{0x01, 0x00, 0xFF, 0xFF, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  const Bytes fiveNone(10, 0xFF);
  struct Case {
    const char* what;
    uint16_t format;
    Bytes tail;
    uint32_t extension;
  };
  // The first tail has no marker at all; the second has marker 2, which brings five more
  // references before the extension, stored low byte first, so 78 56 34 12 reads as 0x12345678. In
  // the third the extension has no bytes and has to read as 0.
  for (const Case& c : {
           Case{"format 5, no marker", 5, Cat({{0xFF, 0xFF}, fiveNone, {0x00, 0x00}}), 0},
           Case{"marker 2", 10, Cat({{0x02, 0x00, 0xFF, 0xFF}, fiveNone, {0x04, 0x00, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00}}),
                0x12345678},
           Case{"extension length 0", 10, {0x01, 0x00, 0xFF, 0xFF, 0x00, 0x00}, 0},
       }) {
    ByteStream stream(c.format, &foundry);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    ASSERT_EQ(Style(style)->Write(stream, WriteForm::kRecord), kStreamOk);
    Bytes& body = stream.records.back().body;
    // Confirms what is about to be cut off. If the writer's ending changed, the replacement would
    // land in the middle of other fields and the test would fail for a misleading reason.
    ASSERT_EQ(Bytes(body.end() - static_cast<std::ptrdiff_t>(written.size()), body.end()), written) << c.what;
    body.resize(body.size() - written.size());
    body.insert(body.end(), c.tail.begin(), c.tail.end());
    CFoundry read;
    ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    CObjRef back = ReadBack(stream, read, style.Handle()->Id());
    ASSERT_NE(Style(back), nullptr) << c.what;
    // Being at the exact end shows that the marker told the reader the right number of references
    // to pass over.
    EXPECT_EQ(stream.ReadBody().Remaining(), 0u) << c.what;
    EXPECT_EQ(Style(back)->ExtensionValue(), c.extension) << c.what;
    if (c.format >= 10) {
      uint16_t language = 0;
      Style(back)->GetLanguage(language, false);
      EXPECT_EQ(language, 0x409) << c.what;
    }
    read.SetObjectStream(nullptr);
  }
}

TEST_F(TextStyleTest, TheNameOfADeletedStyleIsFreeOnceTheFoundryPurges) {
  CObjRef gone = Make(Kind::kCharacter, "Gone");
  CObjRef kept = Make(Kind::kCharacter, "Kept");
  CObjRef renamed = Make(Kind::kCharacter, "Renamed");
  // The answer 0 means refused, as a living style has the name; the style keeps its old name.
  EXPECT_EQ(Style(renamed)->SetNameIfFree("Kept"), 0);
  foundry.MarkTextStyle(gone);
  ASSERT_TRUE(Style(gone)->HasFlag(CTextStyle::kDeleted));
  // The test gives up its own reference before it asks for the name, so that nothing here keeps
  // the deleted style alive.
  gone.Release();
  EXPECT_EQ(Style(renamed)->SetNameIfFree("Gone"), 1);
  EXPECT_EQ(Style(renamed)->GetName(), "Gone");
  EXPECT_EQ(foundry.FindTextStyle("Gone"), renamed);
}

TEST_F(TextStyleTest, SettersBeforeTheDocumentIsInitialisedMarkNothing) {
  CObjRef style = Make(Kind::kParagraph, "Quiet");
  // Making and naming the style may have raised these flags already; clearing them first means
  // that one found later came from the setters.
  Style(style)->ClearFlags(CTextStyle::kMarked | CTextStyle::kChanged);
  Style(style)->SetLanguage(Language(0x409));
  CAlignmentOverride centred;
  centred.SetKind(2);
  Para(style)->SetAlignment(centred);
  EXPECT_EQ(Style(style)->Flags() & (CTextStyle::kMarked | CTextStyle::kChanged), 0);
  CAlignment alignment;
  // The other half of the rule: the setter skips the marking but still stores its value.
  Para(style)->GetAlignment(alignment, false);
  EXPECT_EQ(alignment.kind, 2);
}

TEST(StyleRecountTest, TheRecountExpectsWhatABasedOnLinkHolds) {
  InitAtomTable();
  BindObjectLayerCreators();
  InstallTombstoneFactory();
  CAppDefaults defaults;
  CObjRef ref = CDocument::Create();
  CDocument* doc = CDocument::FromRef(ref);
  doc->Init();
  // The document's own records count its reference, as they do once read.
  // A document made while an application exists also has its data record.
  for (const CObjRef* record :
       {&doc->DivOptsRef(), &doc->DivisionInfoRef(), &doc->FootnoteOptionsRef(), &doc->DocumentDataRef()}) {
    if (record->IsEmpty()) continue;
    CPersistentObject* object = record->Handle()->GetObject();
    // A lone count is raised to 2, while a record that already has more is left as it is.
    if (object->RefCount() == 1) object->SetRefCount(2);
  }
  CPersistentObject* stamp = doc->GetStamp()->Handle()->GetObject();
  if (stamp->RefCount() == 1) stamp->SetRefCount(2);
  std::string report;
  // The document has to check out before a style is added, so that a finding further down can come
  // from the new links and from nothing else.
  ASSERT_EQ(doc->CheckReferences(&report, IntegrityRepair::kReportOnly), 0) << report;
  CFoundry& foundry = *doc->GetFoundry();
  for (bool paragraph : {false, true}) {
    std::vector<CObjRef> pair;
    for (const char* name : {"Parent", "Child"}) {
      CObjRef made = paragraph ? foundry.NewParagraphStyle(false) : foundry.NewCharacterStyle();
      // The suffix keeps the names of the two rounds apart, since the styles of both kinds are
      // listed in one foundry and a name taken by one kind is not free for the other.
      CTextStyle::Of(made.Handle())->SetName((std::string(name) + (paragraph ? " P" : " C")).c_str());
      CObjRef listed;
      foundry.RegisterTextStyle(listed, made, false);
      pair.push_back(listed);
    }
    CTextStyle::Of(pair[1].Handle())->SetBasedOn(pair[0].Handle());
  }
  report.clear();
  // The recount must expect the extra counts of both links, 6 and 15. Counting a link as a single
  // reference would report both parents.
  EXPECT_EQ(doc->CheckReferences(&report, IntegrityRepair::kReportOnly), 0) << report;
  doc->ReleaseOwnData();
}

// Counts the before-modify hooks: it keeps no copy, so the style stays in
// an older history entry and every hook asks for one again.
template <class Style>
class HookCountingStyle : public Style {
 public:
  int SaveVersionCopy() override {
    ++hooks;
    return 1;
  }
  int hooks = 0;
};

TEST(StyleHookTest, AnEqualValueKeepsItsPieceAfterOneBeforeModify) {
  InitAtomTable();
  BindObjectLayerCreators();
  InstallTombstoneFactory();
  CAppDefaults defaults;
  testing::RecordingHistory history;
  CObjRef ref = CDocument::Create();
  CDocument* doc = CDocument::FromRef(ref);
  ASSERT_TRUE(doc->Init());
  CFoundry& foundry = *doc->GetFoundry();
  auto* para = new HookCountingStyle<CParagraphStyle>;
  CObjRef paraRef;
  paraRef.AttachPointer(para->Handle());
  // The paragraph style gets its foundry by registering and the character style by having its
  // owner set, so the setters of both find the pool they take pieces from.
  para->Register(&foundry);
  auto* character = new HookCountingStyle<CCharacterStyle>;
  CObjRef characterRef;
  characterRef.AttachPointer(character->Handle());
  characterRef.Handle()->SetOwner(&foundry);

  CAlignmentOverride centred;
  centred.SetKind(2);
  CAlignmentOverride right;
  right.SetKind(1);
  CCharacterBorderOverride wide;
  wide.SetFirstExtra(0x20000);
  CCharacterBorderOverride narrow;
  narrow.SetFirstExtra(0x10000);
  // Reported once, so that later changes do not report again.
  para->SetAlignment(centred);
  character->SetCharacterBorder(wide);
  history.AddEntry();
  para->JoinEntry(history.Entry(1), CHistoryEntry::List::kNone);
  character->JoinEntry(history.Entry(1), CHistoryEntry::List::kNone);

  // The hook counter is held as a pointer, so one table serves both styles and the loop can reset
  // and read it. An equal value costs one hook and a real change, clearing included, costs two.
  struct Case {
    const char* what;
    std::function<void()> set;
    std::function<CObjectHandle*()> piece;
    int* hooks;
    bool samePiece;
    int want;
  };
  auto alignment = [&] { return para->AlignmentPiece(); };
  auto border = [&] { return character->CharacterBorderPiece(); };
  // The order matters: each case starts from the piece the one before it left. Clearing the
  // alignment is a change the first time, and the same call right after it counts as an equal
  // value.
  for (const Case& c : {
           Case{"equal alignment", [&] { para->SetAlignment(centred); }, alignment, &para->hooks, true, 1},
           Case{"other alignment", [&] { para->SetAlignment(right); }, alignment, &para->hooks, false, 2},
           Case{"no alignment", [&] { para->SetAlignment(CAlignmentOverride()); }, alignment, &para->hooks, false, 2},
           Case{"no alignment again", [&] { para->SetAlignment(CAlignmentOverride()); }, alignment, &para->hooks,
                true, 1},
           Case{"equal border", [&] { character->SetCharacterBorder(wide); }, border, &character->hooks, true, 1},
           Case{"other border", [&] { character->SetCharacterBorder(narrow); }, border, &character->hooks, false, 2},
       }) {
    CObjectHandle* before = c.piece();
    *c.hooks = 0;
    c.set();
    EXPECT_EQ(c.piece() == before, c.samePiece) << c.what;
    EXPECT_EQ(*c.hooks, c.want) << c.what;
  }
  // The styles joined the entry by hand and have to leave it before their references go; the
  // document gives up its data after that.
  para->LeaveEntry();
  character->LeaveEntry();
  paraRef = CObjRef();
  characterRef = CObjRef();
  doc->ReleaseOwnData();
}

// Adds the stream format as a parameter to the style fixture, so the same round trip runs once per
// format.
class StyleRecordTest : public TextStyleTest, public ::testing::WithParamInterface<uint16_t> {};

TEST_P(StyleRecordTest, EveryPieceAndInlineValueSurvivesTheRoundTrip) {
  CObjRef character = Make(Kind::kCharacter, "Character");
  CObjRef paragraph = Make(Kind::kParagraph, "Paragraph");
  CCharacterBorderOverride border;
  border.SetFirstExtra(0x20000);
  CAmikakeOverride shading;
  shading.SetKind(2);
  CAlignmentOverride alignment;
  alignment.SetKind(3);
  CSpacingOverride spacing;
  spacing.SetFlag(true);
  CIndentOverride indent;
  indent.SetRight(0x30000);
  CBreaksOverride breaks;
  breaks.SetFlags(0x1, true);
  CNumberingOverride numbering;
  numbering.SetLevel(4);
  // Both styles get equal values, so they share their pieces, and the test can ask further down
  // whether they still do after reading.
  for (const CObjRef& ref : {character, paragraph}) {
    Style(ref)->SetCharacterBorder(border);
    Style(ref)->SetAmikake(shading);
  }
  CParagraphStyle* style = Para(paragraph);
  style->SetAlignment(alignment);
  style->SetSpacing(spacing);
  style->SetIndent(indent);
  style->SetBreaks(breaks);
  style->SetNumbering(numbering);
  CObjRef rack = foundry.NewTabStop();
  CTabStop stop;
  stop.position = 0x240000;
  CTabRack::Of(rack.Handle())->AddTab(stop);
  CTabRackOverride tabs;
  tabs.SetRef(rack.Handle());
  style->SetTabRack(tabs);
  ASSERT_NE(style->TabRackPiece(), nullptr);

  ByteStream stream(GetParam(), &foundry);
  stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  for (const CObjRef& ref : {character, paragraph}) ASSERT_EQ(Style(ref)->Write(stream, WriteForm::kRecord), kStreamOk);
  // The rack to write is the one inside the piece, because that is the one the stored value names.
  CObjectHandle* ownRack = CTabRackPiece::Of(style->TabRackPiece())->GetValue().RackHandle();
  ASSERT_EQ(ownRack->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
  // The pieces get records of their own, as a style's record can name a piece without containing
  // it. Going through all the text lists saves naming each piece and picks up those both styles
  // share.
  for (int list = CPiecePool::kFirstTextList; list < CPiecePool::kListCount; ++list) {
    for (CPiece* piece : foundry.GetPiecePool()->ListPieces(list))
      ASSERT_EQ(piece->Write(stream, WriteForm::kRecord), kStreamOk);
  }

  CFoundry read;
  ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
  CObjRef backCharacter = ReadBack(stream, read, character.Handle()->Id());
  // Uses the stream that ReadBack has just attached to this foundry.
  CObjRef backParagraph(read.GetObjectManager()->FindOrCreateHandle(paragraph.Handle()->Id(), &read));
  for (const CObjRef& ref : {backCharacter, backParagraph}) {
    ASSERT_NE(Style(ref), nullptr);
    CCharacterBorder plainBorder;
    Style(ref)->GetCharacterBorder(plainBorder, false);
    EXPECT_EQ(plainBorder.firstExtra, 0x20000);
    CAmikake plainShading;
    Style(ref)->GetAmikake(plainShading, false);
    EXPECT_EQ(plainShading.kind, 2);
    ASSERT_NE(Style(ref)->CharacterBorderPiece(), nullptr);
    EXPECT_EQ(Style(ref)->CharacterBorderPiece()->Owner(), &read);
  }
  // Sharing has to survive in both formats, so equal values must meet in the new foundry's pool
  // again, whether they were stored as references or in place.
  EXPECT_EQ(Style(backCharacter)->CharacterBorderPiece(), Style(backParagraph)->CharacterBorderPiece());
  CParagraphStyle* back = Para(backParagraph);
  CAlignmentOverride a;
  back->GetAlignmentOverride(a, true);
  EXPECT_TRUE(a.Equals(alignment));
  CSpacingOverride s;
  back->GetSpacingOverride(s, true);
  EXPECT_TRUE(s.Equals(spacing));
  CIndentOverride i;
  back->GetIndentOverride(i, true);
  EXPECT_TRUE(i.Equals(indent));
  CBreaksOverride b;
  back->GetBreaksOverride(b, true);
  EXPECT_TRUE(b.Equals(breaks));
  CNumbering n;
  back->GetNumbering(n, true);
  EXPECT_EQ(n.level, 4);
  CObjRef backRack;
  back->GetTabRack(backRack, true);
  ASSERT_NE(CTabRack::Of(backRack.Handle()), nullptr);
  CTabStop backStop;
  ASSERT_TRUE(CTabRack::Of(backRack.Handle())->GetTab(0, backStop));
  EXPECT_EQ(backStop.position, 0x240000);
  // The rack has to be an object of the reading foundry and not the one written, which is still
  // alive next to it.
  EXPECT_EQ(backRack.Handle()->Owner(), &read);
  // The paragraph border was never set, so it must come back setting nothing; this would catch a
  // value that slipped into the wrong place while reading.
  CParaBorderOverride none;
  back->GetParaBorderOverride(none, true);
  EXPECT_EQ(none.mask.setHere, 0);
  read.SetObjectStream(nullptr);
}

// Format 10 keeps a paragraph style's values in its record and format 15 refers to pieces, so the
// two runs cover both layouts.
INSTANTIATE_TEST_SUITE_P(Formats, StyleRecordTest, ::testing::Values(10, 15));

}  // namespace
}  // namespace scx
