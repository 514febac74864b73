// A paragraph's own formatting through a text position: each setter keeps
// one kind of value in the paragraph's property list and announces it with
// the kind's tag, a value that sets nothing leaves no entry, and the values
// survive a save and an open of the document.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/styles/ParaProperty.h"
#include "format/styles/ParagraphStyle.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// Records the tag of every paragraph-property change the paragraph hears.
int RecordTag(void* user, void* argument) {
  // The argument arrives as an untyped pointer to a CTextChange; the dynamic_cast picks out
  // property changes and lets other kinds pass unrecorded.
  auto* change = dynamic_cast<const CParagraphPropertyChange*>(static_cast<const CTextChange*>(argument));
  if (change) static_cast<std::vector<uint32_t>*>(user)->push_back(change->tag);
  return 0;
}

// One story with one paragraph, watched from the start. Tests write through `at` and look in
// `tags`, which grows until a test clears it.
class ParagraphPropertyTest : public ::testing::Test {
 protected:
  ParagraphPropertyTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
    document = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(document)->Init());
    foundry = CDocument::FromRef(document)->GetFoundry();
    story = foundry->NewStory(nullptr);
    at.SetToStoryStart(*CStory::FromHandle(story.Handle()), nullptr);
    paragraph = at.Paragraph();
    paragraph->Watchers().Add(RecordTag, &tags);
  }
  ~ParagraphPropertyTest() override {
    // The watcher goes first, so releasing the story and document cannot report into `tags`. The
    // position is reset next, before the story it points into.
    paragraph->Watchers().Remove(RecordTag, &tags);
    at = CTextPosition();
    story = CObjRef();
    document = CObjRef();
  }

  CObjRef NewRack(int32_t position) {
    CObjRef rack = foundry->NewTabStop();
    CTabStop stop;
    stop.position = position;
    CTabRack::Of(rack.Handle())->AddTab(stop);
    return rack;
  }

  CObjRef document;
  CFoundry* foundry = nullptr;
  CObjRef story;
  CTextPosition at;
  CParagraph* paragraph = nullptr;
  std::vector<uint32_t> tags;
};

TEST_F(ParagraphPropertyTest, EachSetterKeepsItsKindAndAnnouncesItsTag) {
  CObjRef rack = NewRack(0x480000);
  struct Case {
    const char* name;
    uint32_t kind;
    // std::function and not a function pointer, because the tab rack case captures `rack`.
    std::function<uint16_t(CTextPosition&)> set;
    // Looks at the value in effect and at the paragraph's own override, as the getters fill both
    // in one call.
    std::function<bool(const CTextPosition&)> readsBack;
  };
  const Case cases[] = {
      {"alignment", PropertyKind("ALIN"),
       [](CTextPosition& p) {
         CAlignmentOverride v;
         v.SetKind(2);
         return p.SetAlignment(v);
       },
       [](const CTextPosition& p) {
         CAlignment plain;
         CAlignmentOverride local;
         p.GetAlignment(plain, local);
         return plain.kind == 2 && (local.mask.setHere & CAlignmentOverride::kKind) && local.kind == 2;
       }},
      {"indent", PropertyKind("INDN"),
       [](CTextPosition& p) {
         CIndentOverride v;
         v.SetLeft(0x240000);
         return p.SetIndent(v);
       },
       [](const CTextPosition& p) {
         CIndent plain;
         CIndentOverride local;
         p.GetIndent(plain, local);
         return plain.left == 0x240000 && local.left == 0x240000;
       }},
      {"spacing", PropertyKind("SPCN"),
       [](CTextPosition& p) {
         CSpacingOverride v;
         v.items[0].SetAmount(0x60000);
         return p.SetSpacing(v);
       },
       [](const CTextPosition& p) {
         CSpacing plain;
         CSpacingOverride local;
         p.GetSpacing(plain, local);
         return plain.items[0].amount == 0x60000 && local.HasOverrides();
       }},
      {"border", PropertyKind("BORD"),
       [](CTextPosition& p) {
         CParaBorderOverride v;
         v.SetValue(3, 77);
         return p.SetBorder(v);
       },
       [](const CTextPosition& p) {
         CParaBorder plain;
         CParaBorderOverride local;
         p.GetBorder(plain, local);
         return plain.values[3] == 77 && local.values[3] == 77;
       }},
      {"breaks", PropertyKind("BRKS"),
       [](CTextPosition& p) {
         CBreaksOverride v;
         v.SetFlags(0x2, true);
         return p.SetBreaks(v);
       },
       [](const CTextPosition& p) {
         CBreaks plain;
         CBreaksOverride local;
         p.GetBreaks(plain, local);
         return (plain.flags & 0x2) && (local.mask.setHere & 0x2);
       }},
      {"numbering", PropertyKind("NMBR"),
       [](CTextPosition& p) {
         CNumberingOverride v;
         // A scheme level and not an outline level: the latter is kept on the paragraph and would
         // leave no 'NMBR' entry for the check in the loop.
         v.SetSchemeLevel(4);
         return p.SetNumbering(v);
       },
       [](const CTextPosition& p) {
         CNumbering plain;
         CNumberingOverride local;
         p.GetNumbering(plain, local);
         return plain.schemeLevel == 4 && local.schemeLevel == 4;
       }},
      {"tab rack", PropertyKind("TABS"),
       [&](CTextPosition& p) {
         CTabRackOverride v;
         v.SetRef(rack.Handle());
         return p.SetTabRack(v);
       },
       [](const CTextPosition& p) {
         // The value in effect is a reference to a rack and not a plain struct, so the check goes
         // on to read the rack's first tab and compare its position.
         CObjRef plain;
         CTabRackOverride local;
         p.GetTabRack(plain, local);
         CTabRack* read = CTabRack::Of(plain.Handle());
         CTabStop stop;
         return p.HasLocalTabs() && read && read->GetTab(0, stop) && stop.position == 0x480000 && local.IsSet();
       }},
      {"kinsoku", PropertyKind("KINS"),
       [](CTextPosition& p) {
         CKinsokuOverride v;
         v.SetValue(5);
         return p.SetKinsoku(v);
       },
       [](const CTextPosition& p) {
         CKinsoku plain;
         CKinsokuOverride local;
         p.GetKinsoku(plain, local);
         return plain.value == 5 && local.value == 5;
       }},
      {"bullet", PropertyKind("BULL"),
       [](CTextPosition& p) {
         CBulletOverride v;
         // Sets the raw bit 0x4, which has to come back as kFlag1 both in the override and, by
         // CBullet's own constant, in the value in effect.
         v.mask.SetBits(0x4, COverrideMask::kOn);
         return p.SetBullet(v);
       },
       [](const CTextPosition& p) {
         CBullet plain;
         CBulletOverride local;
         p.GetBullet(plain, local);
         return (plain.flags & CBullet::kFlag1) && (local.mask.setHere & CBulletOverride::kFlag1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Leaves just this setter's announcement, so the exact comparison catches a missing, repeated
    // or wrongly tagged one.
    tags.clear();
    EXPECT_EQ(c.set(at), 1);
    EXPECT_EQ(tags, std::vector<uint32_t>{c.kind});
    EXPECT_TRUE(c.readsBack(at));
    EXPECT_NE(paragraph->FindProperty(nullptr, c.kind), nullptr);
  }
  // One entry a kind, whatever was set.
  size_t entries = 0;
  // The cases are not undone, so the nine kinds stand side by side on the paragraph by now.
  for (CParaProperty* e = paragraph->FirstProperty(); e; e = e->Next()) ++entries;
  EXPECT_EQ(entries, std::size(cases));
}

TEST_F(ParagraphPropertyTest, AValueMergesIntoTheOwnOneAndNothingSetLeavesNoEntry) {
  CAlignmentOverride kind;
  kind.SetKind(2);
  ASSERT_EQ(at.SetAlignment(kind), 1);
  CAlignmentOverride length;
  // Sets the length alone; the kind of 2 from the first call must still be there afterwards.
  length.SetLength(0x10000);
  ASSERT_EQ(at.SetAlignment(length), 1);
  CAlignment plain;
  CAlignmentOverride local;
  at.GetAlignment(plain, local);
  EXPECT_EQ(plain.kind, 2);
  EXPECT_EQ(plain.length, 0x10000);
  CAlignmentOverride inherit;
  // Sends both fields back to inheriting. With these two cleared no field is set, and the entry
  // itself goes.
  inherit.mask.SetBits(CAlignmentOverride::kKind | CAlignmentOverride::kLength, COverrideMask::kInherit);
  ASSERT_EQ(at.SetAlignment(inherit), 1);
  EXPECT_EQ(paragraph->FindProperty(nullptr, PropertyKind("ALIN")), nullptr);
  // The removal is announced as well: two settings and one clearing make three tags.
  EXPECT_EQ(tags.size(), 3u);
}

TEST_F(ParagraphPropertyTest, TheValueInEffectIsTheStylesWithTheOwnSetFieldsOver) {
  CObjRef style = CParagraphStyle::Create();
  auto* paragraphStyle = static_cast<CParagraphStyle*>(style.Handle()->GetObject());
  paragraphStyle->Register(foundry);
  CAlignmentOverride styled;
  styled.SetKind(3);
  // The style gives both fields and the paragraph just the length, so the result mixes them: kind
  // 3 from the style, and length 0x10000 over the style's 0x20000.
  styled.SetLength(0x20000);
  paragraphStyle->SetAlignment(styled);
  paragraph->SetStyle(style.Handle());
  CAlignmentOverride own;
  own.SetLength(0x10000);
  ASSERT_EQ(at.SetAlignment(own), 1);
  CAlignment plain;
  CAlignmentOverride local;
  at.GetAlignment(plain, local);
  EXPECT_EQ(plain.kind, 3);
  EXPECT_EQ(plain.length, 0x10000);
  // An exact comparison: the kind that comes from the style must not appear as the paragraph's
  // own.
  EXPECT_EQ(local.mask.setHere, CAlignmentOverride::kLength);
  // The style's reference is local to this test while the paragraph lives on until the fixture
  // ends, so the paragraph lets go of the style here.
  paragraph->SetStyle(nullptr);
}

TEST_F(ParagraphPropertyTest, ApplyingChangesOfTheOwnSpacingRemovesIt) {
  CSpacingOverride own;
  own.items[0].SetAmount(0x60000);
  own.items[2].SetFactor(0x18000);
  ASSERT_EQ(at.SetSpacing(own), 1);
  // What an applier of that very value does: read the own value, drop what
  // equals the applier's, put the rest back.
  CSpacing plain;
  CSpacingOverride working;
  at.GetSpacing(plain, working);
  // Both set fields equal the applied ones, so the working value gives them up, and setting it
  // back has to take the entry away.
  working.DropEqual(own);
  ASSERT_EQ(at.SetSpacing(working), 1);
  EXPECT_EQ(paragraph->FindProperty(nullptr, PropertyKind("SPCN")), nullptr);
  at.GetSpacing(plain, working);
  EXPECT_EQ(plain.items[0].amount, 0);
}

TEST_F(ParagraphPropertyTest, PiecesAreSharedAndGoWithTheirLastHolder) {
  CAlignmentOverride v;
  v.SetKind(3);
  ASSERT_EQ(at.SetAlignment(v), 1);
  CTextPosition second = at;
  CCharAttributeSet plain;
  // The paragraph made by the split carries the alignment over, and `second` stands in it
  // afterwards.
  ASSERT_EQ(second.SplitParagraph(plain, true), 1);
  CParagraph* other = second.Paragraph();
  ASSERT_NE(other, paragraph);
  auto* mine = static_cast<CParaAlignmentProperty*>(paragraph->FindProperty(nullptr, PropertyKind("ALIN")));
  auto* theirs = static_cast<CParaAlignmentProperty*>(other->FindProperty(nullptr, PropertyKind("ALIN")));
  ASSERT_NE(mine, nullptr);
  ASSERT_NE(theirs, nullptr);
  // Compares addresses: the two entries hold the very same piece, not two equal ones.
  ASSERT_EQ(mine->HeldPiece(), theirs->HeldPiece());
  // A reference of the test's own, so the piece can still be counted after both entries let go.
  CObjRef piece(mine->HeldPiece()->Handle());
  // The pool's list, the two entries and this test.
  EXPECT_EQ(piece.Handle()->RefCount(), 4u);
  other->RemoveAlignment();
  paragraph->RemoveAlignment();
  // 4 less the two entries leaves the pool's list and this test.
  EXPECT_EQ(piece.Handle()->RefCount(), 2u);
}

// The paragraphs that heard a border change, in order.
int RecordBorder(void* user, void* argument) {
  auto* change = dynamic_cast<const CParagraphPropertyChange*>(static_cast<const CTextChange*>(argument));
  // Several watchers share one list, so the paragraph is taken from the change's position to tell
  // them apart.
  if (change && change->tag == PropertyKind("BORD"))
    static_cast<std::vector<CParagraph*>*>(user)->push_back(change->position.Paragraph());
  return 0;
}

TEST_F(ParagraphPropertyTest, ABorderChangeIsHeardByBorderedNeighbours) {
  CStory& s = *CStory::FromHandle(story.Handle());
  CCharAttributeSet plain;
  // Two splits of a copy of the position make three paragraphs, so the middle one has a neighbour
  // on both sides.
  CTextPosition split = at;
  ASSERT_EQ(split.SplitParagraph(plain, false), 1);
  ASSERT_EQ(split.SplitParagraph(plain, false), 1);
  CParagraph* first = s.FirstParagraph();
  CParagraph* middle = first->Next();
  CParagraph* last = middle->Next();
  ASSERT_NE(last, nullptr);
  CParaBorderOverride shadowed;
  CShadowValue shadow;
  shadow.SetOffsets(0x10000, 0x10000);
  // The shadow is what makes a neighbour count as bordered in this test; `narrow` is the change
  // made to the middle paragraph.
  shadowed.SetShadow(shadow);
  CParaBorderOverride narrow;
  narrow.SetValue(0, 5);
  struct Case {
    const char* name;
    bool bordered;
    // The order matters: the changed paragraph first, then the one before it and the one after.
    std::vector<CParagraph*> heard;
  };
  const Case cases[] = {
      {"unbordered neighbours", false, {middle}},
      {"bordered neighbours", true, {middle, first, last}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The neighbours are prepared before the watchers are added, so their own border changes are
    // not recorded.
    for (CParagraph* p : {first, last}) {
      CTextPosition there;
      there.SetParagraph(p->Handle());
      if (c.bordered) there.SetBorder(shadowed);
      else p->RemoveBorder();
    }
    std::vector<CParagraph*> heard;
    for (CParagraph* p : {first, middle, last}) p->Watchers().Add(RecordBorder, &heard);
    CTextPosition inMiddle;
    inMiddle.SetParagraph(middle->Handle());
    // In the second case the middle paragraph already has this value from the first; setting it
    // again still answers 1 and is announced.
    EXPECT_EQ(inMiddle.SetBorder(narrow), 1);
    // `heard` ends with this round of the loop, so the watchers pointing at it are removed first.
    for (CParagraph* p : {first, middle, last}) p->Watchers().Remove(RecordBorder, &heard);
    EXPECT_EQ(heard, c.heard);
  }
}

}  // namespace
}  // namespace scx
