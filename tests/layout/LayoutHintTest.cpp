// Layout hints: the stored form across releases and formats, comparison,
// clones, the searches over hint trees (also damaged ones) and the text
// changes a hint follows.
#include <gtest/gtest.h>

#include <vector>

#include "ScxApi.h"
#include "core/object/ClassRegistry.h"
#include "core/object/ObjectManager.h"
#include "core/strings/AtomTable.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/appliers/CharAttributeSet.h"
#include "layout/LayoutHintBase.h"
#include "support/ByteStream.h"
#include "text/ParaHint.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextChange.h"
#include "text/numbering/NumberingHint.h"

namespace scx {
namespace {

using testing::ByteStream;
using Bytes = std::vector<uint8_t>;

// A hint with a child chain of its own, as table hints have.
class TreeHint final : public CLayoutHintBase {
 public:
  // The ref takes the new hint over at once, and the owner is set before anybody else sees it.
  static CObjRef Create(CObjectOwner* owner) {
    CObjRef made;
    made.AttachPointer((new TreeHint)->Handle());
    made.Handle()->SetOwner(owner);
    return made;
  }
  uint16_t GetClassId() const override { return kTableHintClassId; }
  // This answer is what makes FindTableHint stop at a TreeHint.
  bool IsTableHint() const override { return true; }
  CObjectHandle* GetChildHints() const override { return children.First(); }
  // An empty ref means that a TreeHint can't be cloned. The tests clone plain hints only and use
  // this class as a holder of children.
  CObjRef Clone() override { return CObjRef(); }
  CObjectChain children{this};
};

// Dereferences without a check, so the ref must hold a layout hint. Where that is in doubt the
// tests call Of themselves and look for null first.
CLayoutHintBase& HintOf(const CObjRef& ref) { return *CLayoutHintBase::Of(ref.Handle()); }

class LayoutHintTest : public ::testing::Test {
 protected:
  // The creators are bound before Init, and the reading test later relies on them to build objects
  // from their records.
  LayoutHintTest() {
    BindObjectLayerCreators();
    CFoundry::BindReadingCreators();
    EXPECT_EQ(foundry.Init(nullptr), FoundryInitStatus::kOk);
  }

  // SetHintFlags replaces the whole set of flags, so the hint ends up with exactly the flags
  // passed in.
  CObjRef Hint(CObjectHandle* subject = nullptr, uint8_t flags = 0) {
    CObjRef made = CLayoutHint::Create(&foundry);
    CLayoutHintBase& hint = HintOf(made);
    hint.SetSubject(subject);
    hint.SetHintFlags(flags);
    return made;
  }
  // A paragraph hint whose child chain holds the hints.
  CObjRef ParaHintWith(std::initializer_list<CObjRef> children) {
    CObjRef made = CParaHint::Create(nullptr, 0, 0, 0, &foundry);
    for (const CObjRef& child : children) CParaHint::Of(made.Handle())->AddChildHint(HintOf(child));
    return made;
  }
  CObjRef NumberingHint() { return CNumberingHint::Create(&foundry); }

  // Members are built in the order they are declared, so this initialiser fills the atom table
  // before the defaults and the foundry are constructed. Moving it below them would break that
  // order.
  bool atoms = (InitAtomTable(), true);
  CAppDefaults defaults;
  CFoundry foundry;
};

TEST_F(LayoutHintTest, AHintReadFromAnotherReleaseOrFormatIsStaleAndNeverEqual) {
  CObjRef layout = foundry.NewFrameLayout(0);
  struct Case {
    uint16_t writer;
    uint16_t format;
    uint8_t flagsRead;
    HintComparison withClone;
  };
  // Writer and format must both match for a hint to come back unchanged. Row two has the writer of
  // the last row but format 11, row three has format 15 but the other writer, and both gain the
  // bits 0x11 on top of the 0x02 that was written.
  const Case cases[] = {
      {0x0700, 10, 0x02 | 0x11, HintComparison::kDifferent},
      {0x0701, 11, 0x02 | 0x11, HintComparison::kDifferent},
      {0x0700, 15, 0x02 | 0x11, HintComparison::kDifferent},
      {0x0701, 15, 0x02, HintComparison::kEqual},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.writer << " " << c.format);
    CObjRef hint = Hint(layout.Handle(), CLayoutHintBase::kFinished);
    HintOf(hint).SetLayout(layout.Handle());
    HintOf(hint).SetStoredValue(0x1234);
    ByteStream stream(c.format, &foundry);
    stream.writerVersion = c.writer;
    // The layout is written along with the hint because the hint names it twice, as layout and as
    // subject, and the reading side has to find it in the same stream.
    for (const CObjRef& object : {layout, hint})
      ASSERT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);

    // A second foundry stands for the reading side. It has handles of its own, so the checks below
    // compare ids and not handle pointers.
    CFoundry read;
    ASSERT_EQ(read.Init(nullptr), FoundryInitStatus::kOk);
    stream.SetStreamOwner(&read);
    // Fills a handle from its record when the stream is asked for that object. It has to be in
    // place before the handle is looked up and used below.
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    read.SetObjectStream(&stream);
    CObjRef back(read.GetObjectManager()->FindOrCreateHandle(hint.Handle()->Id(), &read));
    CLayoutHintBase* h = CLayoutHintBase::Of(back.Handle());
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->HintFlags(), c.flagsRead);
    // Format 10 comes back as -1, while formats 11 and 15 keep 0x1234.
    EXPECT_EQ(h->StoredValue(), c.format < 11 ? -1 : 0x1234);
    EXPECT_EQ(h->Layout()->Id(), layout.Handle()->Id());
    EXPECT_EQ(h->Subject()->Id(), layout.Handle()->Id());
    // Comparing the hint with itself rules out any difference in the fields, so kDifferent can
    // only come from the flags gained while reading.
    EXPECT_EQ(h->Compare(*h), c.withClone);
    CObjRef clone = h->Clone();
    ASSERT_NE(CLayoutHintBase::Of(clone.Handle()), nullptr);
    EXPECT_EQ(h->Compare(HintOf(clone)), c.withClone);
  }
}

TEST_F(LayoutHintTest, AnOldFormatStoresMinusOneForTheValue) {
  CObjRef hint = Hint();
  HintOf(hint).SetStoredValue(7);
  ByteStream stream(10, &foundry);
  ASSERT_EQ(HintOf(hint).Write(stream, WriteForm::kRecord), kStreamOk);
  // A scratch stream of the same format encodes a null reference, so the expected tail needs no
  // knowledge of how many bytes that takes.
  ByteStream refs(10);
  refs.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  // Four 0xFF bytes are -1 as a 32-bit value, although 7 was set above.
  Bytes tail = {0xFF, 0xFF, 0xFF, 0xFF};
  tail.insert(tail.end(), refs.WriteBody().begin(), refs.WriteBody().end());
  tail.insert(tail.end(), {0, 0, 0, 0});
  const Bytes& body = stream.records.back().body;
  // Guards the subtraction below, since a body shorter than the tail would put the iterator before
  // its beginning.
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(Bytes(body.end() - static_cast<std::ptrdiff_t>(tail.size()), body.end()), tail);
  EXPECT_EQ(stream.records.back().header.type, RecordTag("LHnt"));
}

TEST_F(LayoutHintTest, CompareLooksAtTheNumberingFirstThenTheFields) {
  CObjRef layout = foundry.NewFrameLayout(0);
  CObjRef other = foundry.NewFrameLayout(0);
  // Each value names what is done to the second hint of a pair that starts out alike.
  enum class Change { kNone, kNumbering, kNumberingAndStale, kLayout, kValue, kKeepDirect, kStale, kForeign };
  struct Case {
    Change change;
    HintComparison expected;
  };
  const Case cases[] = {
      {Change::kNone, HintComparison::kEqual},
      {Change::kNumbering, HintComparison::kNumberingDiffers},
      {Change::kNumberingAndStale, HintComparison::kNumberingDiffers},
      {Change::kLayout, HintComparison::kDifferent},
      {Change::kValue, HintComparison::kDifferent},
      {Change::kKeepDirect, HintComparison::kDifferent},
      {Change::kStale, HintComparison::kEqual},
      {Change::kForeign, HintComparison::kDifferent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.change));
    CObjRef a = Hint(layout.Handle());
    CObjRef b = Hint(layout.Handle());
    CLayoutHintBase& h = HintOf(b);
    switch (c.change) {
      case Change::kNone:
        break;
      // Sets the flag and then falls through to add the numbering hint, so this case differs in
      // both. The answer is still kNumberingDiffers.
      case Change::kNumberingAndStale:
        h.SetHintFlags(CLayoutHintBase::kStale);
        [[fallthrough]];
      case Change::kNumbering:
        // The ref from NumberingHint() ends with this statement, so from here on the chain has to
        // keep the hint.
        h.NumberingHints().PushFront(CNumberingHint::Of(NumberingHint().Handle()));
        break;
      case Change::kLayout:
        h.SetLayout(other.Handle());
        break;
      case Change::kValue:
        h.SetStoredValue(1);
        break;
      case Change::kKeepDirect:
        h.SetHintFlags(CLayoutHintBase::kKeepDirect);
        break;
      // Staleness alone does not make two hints differ. The next case adds kForeign to the same
      // flag and gets kDifferent, so kForeign is what decides.
      case Change::kStale:
        h.SetHintFlags(CLayoutHintBase::kStale);
        break;
      case Change::kForeign:
        h.SetHintFlags(CLayoutHintBase::kStale | CLayoutHintBase::kForeign);
        break;
    }
    EXPECT_EQ(HintOf(a).Compare(h), c.expected);
    // Only one hint of the pair was changed, so the comparison is made both ways to show that the
    // answer does not depend on the side.
    EXPECT_EQ(h.Compare(HintOf(a)), c.expected);
  }
}

TEST_F(LayoutHintTest, AClonesStartsDetachedAndDropsTheNumberingOfAStaleTree) {
  CObjRef paragraph = CParagraph::Create();
  paragraph.Handle()->SetOwner(&foundry);
  CTextPosition at;
  // Attach needs a position inside a paragraph, and an empty paragraph is enough for it.
  ASSERT_EQ(at.InitEmptyParagraph(paragraph.Handle()), 1);
  CObjRef parent = Hint();
  for (bool stale : {false, true}) {
    SCOPED_TRACE(stale);
    CObjRef hint = Hint();
    CLayoutHintBase& h = HintOf(hint);
    h.SetPosition(at);
    h.Attach();
    ASSERT_TRUE(h.HintFlags() & CLayoutHintBase::kAttached);
    h.SetParentHint(parent.Handle());
    h.SetStoredValue(5);
    CObjRef numbering = NumberingHint();
    CNumberingHint::Of(numbering.Handle())->SetParagraph(paragraph.Handle());
    h.NumberingHints().PushFront(CNumberingHint::Of(numbering.Handle()));
    // The old flags are kept in the new value, because replacing them would drop kAttached while
    // the hint is still attached.
    if (stale) h.SetHintFlags(h.HintFlags() | CLayoutHintBase::kStale);

    CObjRef clone = h.Clone();
    CLayoutHintBase& copy = HintOf(clone);
    EXPECT_FALSE(copy.HintFlags() & CLayoutHintBase::kAttached);
    EXPECT_EQ(copy.ParentHint(), nullptr);
    EXPECT_EQ(copy.StoredValue(), 5);
    EXPECT_TRUE(copy.Position().Equals(at));
    if (stale) {
      EXPECT_EQ(copy.FirstNumberingHint(), nullptr);
    } else {
      ASSERT_NE(copy.FirstNumberingHint(), nullptr);
      // The clone gets a numbering hint of its own that names the same paragraph, and does not
      // share the original's.
      EXPECT_NE(copy.FirstNumberingHint(), numbering.Handle());
      EXPECT_EQ(CNumberingHint::Of(copy.FirstNumberingHint())->Paragraph(), paragraph.Handle());
      // The original is attached and has a parent while the copy has neither, so Compare takes no
      // account of those two.
      EXPECT_EQ(h.Compare(copy), HintComparison::kEqual);
    }
    // Undoes the Attach above before the hint goes at the end of the pass.
    h.Detach();
  }
}

TEST_F(LayoutHintTest, AppendClonesKeepsTheOrderAndAttachesEachClone) {
  CObjRef subjects[] = {foundry.NewFrameLayout(0), foundry.NewFrameLayout(0), foundry.NewFrameLayout(0)};
  CObjRef first = Hint(subjects[0].Handle());
  CObjRef second = Hint(subjects[1].Handle());
  CObjRef third = Hint(subjects[2].Handle());
  // The three hints are linked by hand, without an owning chain. AppendClones gets the first one
  // and follows the next links from there.
  HintOf(first).SetNext(second.Handle());
  HintOf(second).SetNext(third.Handle());
  CObjRef owner = TreeHint::Create(&foundry);
  auto* tree = static_cast<TreeHint*>(CLayoutHintBase::Of(owner.Handle()));
  CLayoutHintBase::AppendClones(tree->children, first.Handle());
  // Each original has a different subject and a clone keeps it, so the list of subjects shows the
  // order of the clones.
  std::vector<CObjectHandle*> subjectsSeen;
  for (CLayoutHintBase* at = CLayoutHintBase::Of(tree->children.First()); at;
       at = CLayoutHintBase::Of(at->NextHandle())) {
    EXPECT_NE(at->Handle(), first.Handle());
    subjectsSeen.push_back(at->Subject());
  }
  EXPECT_EQ(subjectsSeen,
            (std::vector<CObjectHandle*>{subjects[0].Handle(), subjects[1].Handle(), subjects[2].Handle()}));
  // The links made by hand are taken out before the refs let the hints go.
  HintOf(first).SetNext(nullptr);
  HintOf(second).SetNext(nullptr);
}

TEST_F(LayoutHintTest, SearchesFindAParentBeforeItsChildrenAndNeverTheStartChainsFirst) {
  CObjRef subject = foundry.NewFrameLayout(0);
  CObjRef parent = TreeHint::Create(&foundry);
  auto* tree = static_cast<TreeHint*>(CLayoutHintBase::Of(parent.Handle()));
  tree->SetSubject(subject.Handle());
  CObjRef child = Hint(subject.Handle());
  // Parent and child have the same subject, so a search for it that answers the parent must have
  // looked there first.
  tree->children.PushFront(&HintOf(child));
  EXPECT_EQ(CLayoutHintBase::FindHintForObject(parent.Handle(), subject.Handle()), parent.Handle());
  EXPECT_EQ(CLayoutHintBase::FindTableHint(parent.Handle(), nullptr), parent.Handle());
  // The child is a plain hint with no children, and the search does not climb from it to the table
  // hint that holds it.
  EXPECT_EQ(CLayoutHintBase::FindTableHint(child.Handle(), nullptr), nullptr);
  EXPECT_FALSE(tree->HasStaleHint());
  HintOf(child).SetHintFlags(CLayoutHintBase::kStale);
  // The tree's own flags were not touched, so the answer comes from its child.
  EXPECT_TRUE(tree->HasStaleHint());
  EXPECT_EQ(tree->GetNumberingHints(), nullptr);
  tree->children.Remove(&HintOf(child));

  // Three paragraph hints, each with a hint for the subject.
  CObjRef inFirst = Hint(subject.Handle());
  CObjRef inSecond = Hint(subject.Handle());
  CObjRef inThird = Hint(subject.Handle());
  CObjRef p1 = ParaHintWith({inFirst});
  CObjRef p2 = ParaHintWith({inSecond});
  CObjRef p3 = ParaHintWith({inThird});
  CObjectList chain(nullptr);
  // The chain gives the paragraph hints their next links, p1 to p2 to p3, which FindContinuation
  // walks.
  for (const CObjRef& p : {p1, p2, p3}) chain.Append(CLinkedObject::Of(p.Handle()));
  CObjRef alone = Hint(subject.Handle());
  // This hint names p1 as its paragraph hint but is not in p1's child chain.
  HintOf(alone).SetParagraphHint(p1.Handle());
  EXPECT_EQ(HintOf(alone).GetTopParagraphHint(), p1.Handle());
  // With null the walk begins behind the hint's own top paragraph hint. That is p1, so p2 is
  // searched first and inSecond is found, while inFirst below p1 is passed over.
  EXPECT_EQ(HintOf(alone).FindContinuation(nullptr), inSecond.Handle());
  // A given paragraph hint takes the place of the top one. Behind p2 comes p3, which holds
  // inThird, and behind p3 there is nothing left.
  EXPECT_EQ(HintOf(inFirst).FindContinuation(p2.Handle()), inThird.Handle());
  EXPECT_EQ(HintOf(alone).FindContinuation(p3.Handle()), nullptr);
  // A child's top is its parent's paragraph hint.
  HintOf(inFirst).SetParentHint(alone.Handle());
  EXPECT_EQ(HintOf(inFirst).GetTopParagraphHint(), p1.Handle());
  HintOf(inFirst).SetParentHint(nullptr);
  // Empties the chain while the refs still hold the paragraph hints.
  chain.Clear();
}

TEST_F(LayoutHintTest, DamagedTreesThatLoopStillEndEverySearch) {
  CObjRef subject = foundry.NewFrameLayout(0);
  CObjRef a = TreeHint::Create(&foundry);
  CObjRef b = TreeHint::Create(&foundry);
  CObjRef c = Hint(nullptr, CLayoutHintBase::kStale);
  auto* ta = static_cast<TreeHint*>(CLayoutHintBase::Of(a.Handle()));
  auto* tb = static_cast<TreeHint*>(CLayoutHintBase::Of(b.Handle()));
  // a's children: b; b's children: a (a tree that holds itself), and a
  // next link that comes back; parents that name each other.
  ta->children.FirstRef().SetStored(b.Handle());
  // SetStored plants the link directly, because building the loop through the chain's own
  // insertion is not what is tested here.
  tb->children.FirstRef().SetStored(a.Handle());
  HintOf(c).SetNext(c.Handle());
  ta->SetNext(c.Handle());
  ta->SetParentHint(b.Handle());
  tb->SetParentHint(a.Handle());
  CObjRef paragraph = ParaHintWith({});
  tb->SetParagraphHint(paragraph.Handle());
  // Both hints name the same paragraph hint, so the expected top does not depend on which of the
  // two the looping parent walk stops at.
  ta->SetParagraphHint(paragraph.Handle());

  EXPECT_EQ(CLayoutHintBase::FindHintForObject(a.Handle(), subject.Handle()), nullptr);
  EXPECT_EQ(CLayoutHintBase::FindTableHint(a.Handle(), subject.Handle()), nullptr);
  // Neither a nor b is stale. The way to c leads from a to its child b, to b's child a, and on
  // along a's next link, so the search has to enter the loop to find it and still has to end.
  EXPECT_TRUE(ta->HasStaleHint());
  EXPECT_EQ(ta->GetTopParagraphHint(), paragraph.Handle());
  // The paragraph hint has no successor, so there is nowhere to continue.
  EXPECT_EQ(ta->FindContinuation(nullptr), nullptr);

  // A continuation that leads back to the hint: the walk answers the last
  // hint met, not found.
  CObjRef first = Hint(subject.Handle());
  CObjRef second = Hint(subject.Handle());
  CObjRef p1 = ParaHintWith({first});
  CObjRef p2 = ParaHintWith({second});
  CObjectList chain(nullptr);
  for (const CObjRef& p : {p1, p2}) chain.Append(CLinkedObject::Of(p.Handle()));
  HintOf(first).SetParagraphHint(p1.Handle());
  // The second hint hangs below p2 but names p1, which closes the circle: from first the walk goes
  // past p1 to p2 and meets second, and from second it starts behind p1 again and meets second
  // once more.
  HintOf(second).SetParagraphHint(p1.Handle());
  // Starts as true so that the false below must have been written by the call.
  bool found = true;
  CTextPosition nowhere;
  CObjectHandle* after = CLayoutHintBase::FindHintAfter(nowhere, first.Handle(), found);
  EXPECT_FALSE(found);
  EXPECT_EQ(after, second.Handle());
  EXPECT_EQ(CLayoutHintBase::FindHintAfter(nowhere, nullptr, found), nullptr);

  chain.Clear();
  // The planted links are dropped by hand before the refs release the hints, so that letting them
  // go does not run into the loops.
  ta->children.FirstRef().Forget();
  tb->children.FirstRef().Forget();
  HintOf(c).ForgetNext();
}

// Text edits reach an attached hint through its paragraph's notifiers.
class LayoutHintEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The library is initialised before the document is created, and TearDown ends it last, after
    // the document is gone.
    ASSERT_EQ(SCXInitialize(), 1);
    document_ = CDocument::Create();
    ASSERT_TRUE(Document().Init());
    story_ = Document().GetFoundry()->NewStory();
    CStory* story = CStory::FromHandle(story_.Handle());
    ASSERT_NE(story, nullptr);
    CParagraph* paragraph = story->FirstParagraph();
    ASSERT_NE(paragraph, nullptr);
    paragraph_ = paragraph->Handle();
    CTextPosition at;
    at.SetParagraph(paragraph_);
    at.SetRecordAtStart(0);
    // Gives the paragraph six bytes, so the offsets 0 to 5 used by the test all have text behind
    // them.
    ASSERT_EQ(at.InsertText(CCharAttributeSet{}, "abcdef", 6), 1);
  }
  void TearDown() override {
    // The story goes before the document that made it. paragraph_ is a bare pointer into the story
    // and must not be used after this.
    story_.Release();
    Document().ReleaseOwnData();
    document_.Release();
    SCXTerminate();
  }
  CDocument& Document() { return *CDocument::FromRef(document_); }
  // Counts from the start of the paragraph's text as it is at the time of the call. After an
  // insertion further forward the same number therefore stands at a different letter. The sum is
  // cast back because adding two uint16_t values gives an int.
  CTextPosition At(uint16_t byte) const {
    CTextPosition at;
    at.SetParagraph(paragraph_);
    at.SetRecordAtStart(0);
    at.SetByteOffset(static_cast<uint16_t>(at.ByteOffset() + byte));
    return at;
  }

  CObjRef document_;
  CObjRef story_;
  CObjectHandle* paragraph_ = nullptr;
};

TEST_F(LayoutHintEditTest, EditsAfterLeaveTheHintEditsBeforeMarkItAndALostParagraphDetachesIt) {
  CObjRef made = CLayoutHint::Create(Document().GetFoundry());
  CLayoutHintBase& hint = HintOf(made);
  hint.SetPosition(At(3));
  hint.Attach();
  ASSERT_TRUE(hint.HintFlags() & CLayoutHintBase::kAttached);
  // Taken before the first edit, as the base for the offsets expected below.
  const uint16_t byte = hint.Position().ByteOffset();

  // Offset 5 lies behind the hint at 3, so the insertion may neither move the hint nor mark it.
  CTextPosition after = At(5);
  ASSERT_EQ(after.InsertText(CCharAttributeSet{}, "x", 1), 1);
  EXPECT_EQ(hint.HintFlags(), CLayoutHintBase::kAttached);
  EXPECT_EQ(hint.Position().ByteOffset(), byte);

  // Two bytes go in at 1, in front of the hint, so it moves from 3 to 5 to stay at the same letter
  // and becomes stale.
  CTextPosition before = At(1);
  ASSERT_EQ(before.InsertText(CCharAttributeSet{}, "yy", 2), 1);
  EXPECT_EQ(hint.HintFlags(), CLayoutHintBase::kAttached | CLayoutHintBase::kStale);
  EXPECT_EQ(hint.Position().ByteOffset(), byte + 2);

  // A hint that goes while attached leaves nothing behind to call.
  {
    CObjRef gone = CLayoutHint::Create(Document().GetFoundry());
    HintOf(gone).SetPosition(At(2));
    HintOf(gone).Attach();
  }
  // Inserting at the very start would reach the destroyed hint if it were still registered with
  // the paragraph. The surviving hint moves by one more byte, which makes three in all.
  CTextPosition again = At(0);
  ASSERT_EQ(again.InsertText(CCharAttributeSet{}, "z", 1), 1);
  EXPECT_EQ(hint.Position().ByteOffset(), byte + 3);

  // The change is broadcast by hand and the paragraph itself stays, so only the hint's answer to
  // the notice is tested.
  CParagraphDestroyedChange(At(0), nullptr).Broadcast();
  EXPECT_FALSE(hint.HintFlags() & CLayoutHintBase::kAttached);
  EXPECT_EQ(hint.Position().ParagraphHandle(), nullptr);
  // Losing its paragraph detaches the hint and clears its position, but the hint object lives on
  // for as long as its ref holds it.
  EXPECT_NE(CLayoutHintBase::Of(made.Handle()), nullptr);
}

}  // namespace
}  // namespace scx
