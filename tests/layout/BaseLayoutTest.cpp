// The root of the layout family: its stored sections, the neutral answers
// every layout gives, invalidation, the layer-ordered tree, copies and
// facing pages, and walks over trees a damaged file can hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectManager.h"
#include "core/object/ObjectRefHolders.h"
#include "core/strings/AtomTable.h"
#include "core/values/BorderSides.h"
#include "core/values/Fill.h"
#include "core/values/JoinStuff.h"
#include "document/app/AppDefaults.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "layout/Content.h"
#include "layout/PageLayout.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"
#include "text/TombstoneObject.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Cat;
using Bytes = std::vector<uint8_t>;

// The first half of the ids these tests give their objects. The fixture adds it to the stream's
// stamps before anything is written.
constexpr uint32_t S = 0x5F5E1000;
// Seven zero bytes, the stored form of one empty chain link. A new layout's section ends with two
// of them and a zero pair.
const Bytes N7(7, 0);

// A layout of the root's behaviour alone, with a few answers a test sets.
class TestLayout : public CBaseLayout {
 public:
  // TypedLayout below uses the same id, so a test binds the reading creator of one class or the
  // other, and the fixture's single unbinding covers both.
  static constexpr uint16_t kClassId = 204;
  TestLayout() = default;
  TestLayout(CObjectStream& stream, CObjectHandle& handle) : CBaseLayout(stream, handle) {}
  uint16_t GetClassId() const override { return kClassId; }
  CObjRef NewOfSameClass() const override { return CreateLayout<TestLayout>(); }
  uint16_t GetRotation() const override { return rotation; }
  uint16_t IsTableLike() const override { return tableLike; }
  // Returns the member itself by reference, so a test places a layout in a story just by assigning
  // anchorStory.
  const CObjRef& GetAnchorStory() override { return anchorStory; }
  uint16_t GetAnchorKind() const override { return anchorKind; }
  // The root keeps no size: the double keeps one for the inner width.
  int32_t GetWidth() const override { return width; }
  void SetWidth(int32_t value) override { width = value; }
  int32_t GetHeight() const override { return height; }
  void SetHeight(int32_t value) override { height = value; }

  int32_t width = 0;
  int32_t height = 0;
  uint16_t rotation = 0;
  uint16_t tableLike = 0;
  // Starts at 1, the value the table of root answers expects from GetAnchorKind. The self-anchor
  // test sets it to 2.
  uint16_t anchorKind = 1;
  CObjRef anchorStory;
};

// A layout stored with its type name.
class TypedLayout : public CLayoutRecordBase {
 public:
  static constexpr uint16_t kClassId = 204;
  TypedLayout() = default;
  TypedLayout(CObjectStream& stream, CObjectHandle& handle) : CLayoutRecordBase(stream, handle) {}
  uint16_t GetClassId() const override { return kClassId; }
  int32_t GetTypeName() const override { return KindNameAtom("Page"); }
};

// Gives null when the handle's layout is of another class, so use it only on refs made from
// TestLayout.
TestLayout* AsTest(const CObjRef& ref) { return dynamic_cast<TestLayout*>(CBaseLayout::Of(ref.Handle())); }
CBaseLayout* Layout(const CObjRef& ref) { return CBaseLayout::Of(ref.Handle()); }

// Collects the direct children in sibling order, without going deeper. The stop at 64 ends the
// walk even if the sibling links loop, and a longer list is cut there.
std::vector<CObjectHandle*> ChildrenOf(const CBaseLayout& parent) {
  std::vector<CObjectHandle*> out;
  for (CObjectHandle* at = parent.Children().FirstHandle(); at && out.size() < 64;
       at = CChainedObject::Of(at)->NextHandle()) {
    out.push_back(at);
  }
  return out;
}

// --- Stored sections ---

class LayoutRecordsTest : public ::testing::Test {
 protected:
  // Sets up both directions on one stream: tests write records to it, and readManager's handles
  // load from it through readOwner. The reader callback builds the object from its record when a
  // handle is asked for one.
  LayoutRecordsTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    stream.stamps.FindOrAdd(S);
    readOwner.manager = &readManager;
    readOwner.stream = &stream;
    stream.SetStreamOwner(&readOwner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
  }
  // The creator binding is registry state that outlives the fixture, so it is taken back here. The
  // held references go before DeleteAllHandles, because they still point at handles of that
  // manager.
  ~LayoutRecordsTest() override {
    BindReadingCreator(TestLayout::kClassId, nullptr);
    read.clear();
    readManager.DeleteAllHandles();
  }
  // Gives the object the id {S, high}, writes it and returns the body of the newest record. The
  // result refers into the stream, so a test that edits a body takes a copy and assigns it back to
  // the record. The check is EXPECT because ASSERT cannot be used in a function that returns a
  // value.
  const Bytes& Write(const CObjRef& object, uint16_t high) {
    object.Handle()->SetId(CObjectId{S, high});
    EXPECT_EQ(object.Handle()->GetObject()->Write(stream, WriteForm::kRecord), kStreamOk);
    return stream.records.back().body;
  }
  // Reads the object with the same id through the second manager, so the result is built from the
  // bytes and is not the object that was written. The reference kept in read holds it, and the raw
  // pointer stays good until the fixture ends.
  CPersistentObject* ReadBack(const CObjRef& object) {
    read.emplace_back(readManager.FindOrCreateHandle(object.Handle()->Id(), &readOwner));
    return read.back().Handle()->GetObject();
  }
  // The last n bytes of a body. Sections of base classes come first, so tests count from the end.
  // n must not exceed the body's size.
  static Bytes Tail(const Bytes& body, size_t n) { return Bytes(body.end() - static_cast<long>(n), body.end()); }

  ByteStream stream{kCurrentFormat};
  testing::RecordingHistory history{false};
  testing::TestOwner readOwner{&history};
  CObjectManager readManager;
  // Declared after readManager, so it is destroyed first and no reference outlives the manager it
  // came from.
  std::vector<CObjRef> read;
};

// The 36 bytes are 20 of words, 7 and 7 for the two links, and a closing pair. The words open with
// the first flag word, 0x800 in little-endian order, and end with the two bytes of the editor id.
TEST_F(LayoutRecordsTest, NewLayoutWritesItsWordsAndEmptyChainLinks) {
  CObjRef layout = CreateLayout<TestLayout>();
  const Bytes words = {0x00, 0x08, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x80, 0x00,
                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(Tail(Write(layout, 1), 36), Cat({words, N7, N7, Bytes{0, 0}}));
  EXPECT_EQ(stream.records.back().header.type, TestLayout::kClassId);
}

TEST_F(LayoutRecordsTest, FlagWordsReadBackButBits15And20AndTheEditorHighByte) {
  BindReadingCreator(TestLayout::kClassId, &CreateFromStreamOf<TestLayout>);
  CObjRef layout = CreateLayout<TestLayout>();
  CBaseLayout* made = Layout(layout);
  // Clears the defaults first, so the stored word depends only on the bits set next. 0x00108800 is
  // bits 20, 15 and 11, and the bytes 00 08 00 00 show that only bit 11, 0x800, reaches the file.
  made->SetFlagBits(CBaseLayout::kFirstFlags, 0xFFFFFFFF, false);
  made->SetFlagBits(CBaseLayout::kFirstFlags, 0x00108800, true);
  made->SetEditorId(0x12);
  Bytes body = Write(layout, 1);
  EXPECT_EQ(Bytes(body.end() - 36, body.end() - 32), (Bytes{0x00, 0x08, 0x00, 0x00}));
  // The editor word is the last two bytes before the 16 bytes of links and terminator, hence 18
  // from the end. It is stored as two bytes although only the low one carries the id.
  EXPECT_EQ(Bytes(body.end() - 18, body.end() - 16), (Bytes{0x12, 0x00}));

  // Every other bit of the three words comes back as written.
  CObjRef full = CreateLayout<TestLayout>();
  CBaseLayout* all = Layout(full);
  // Mixing the word's selector into the pattern makes the words differ, so words stored or read in
  // each other's place would not compare equal. Bit 15 is among the bits set, which is why the
  // comparison of the first word masks it.
  for (int word : {CBaseLayout::kFirstFlags, CBaseLayout::kSecondFlags, CBaseLayout::kThirdFlags})
    all->SetFlagBits(word, 0xA5C3F00F ^ static_cast<uint32_t>(word), true);
  Bytes written = Write(full, 2);
  // A stored editor word 0x1234 keeps its low byte.
  written[written.size() - 18] = 0x34;
  written[written.size() - 17] = 0x12;
  // The reader takes its bytes from the stream's record, so the edited copy has to be put back
  // before ReadBack.
  stream.records.back().body = written;
  auto* back = dynamic_cast<CBaseLayout*>(ReadBack(full));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->Flags(CBaseLayout::kFirstFlags), all->Flags(CBaseLayout::kFirstFlags) & ~0x108000u);
  for (int word : {CBaseLayout::kSecondFlags, CBaseLayout::kThirdFlags})
    EXPECT_EQ(back->Flags(word), all->Flags(word));
  EXPECT_EQ(back->EditorId(), 0x34);
}

TEST_F(LayoutRecordsTest, TypedSectionAddsTheTypeNameAndTheReaderDropsIt) {
  BindReadingCreator(TypedLayout::kClassId, &CreateFromStreamOf<TypedLayout>);
  CObjRef layout = CreateLayout<TypedLayout>();
  Bytes body = Write(layout, 1);
  // The tail holds the length 4 in two little-endian bytes directly before the text and a zero
  // pair after it. The P therefore stands 6 bytes from the end, which is the byte the test changes
  // next.
  EXPECT_EQ(Tail(body, 12), (Bytes{0, 0, 0x06, 0x00, 0x04, 0x00, 'P', 'a', 'g', 'e', 0, 0}));
  // A different name in the file changes nothing: the class has its own.
  body[body.size() - 6] = 'X';
  stream.records.back().body = body;
  auto* back = dynamic_cast<CBaseLayout*>(ReadBack(layout));
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(stream.ReadFailed());
  EXPECT_STREQ(GetAtomText(back->GetTypeName()), "Page");
  // FindAtom looks a name up without adding it. Finding none shows that the reader steps over the
  // stored text and never enters it in the atom table.
  EXPECT_EQ(FindAtom("Xage"), kNoAtom);
}

// Counted and weak holders store the same three bytes, so the bytes alone do not say which kind
// wrote them: the record's type does. The second half reads the older form for both kinds.
TEST_F(LayoutRecordsTest, FixedHoldersEndWithTheirReferenceAndOldFilesWithATerminator) {
  CObjRef target = CreateLayout<TestLayout>();
  target.Handle()->SetId(CObjectId{S, 9});
  CObjRef counted = testing::TakeCreation(new CObjectRef);
  static_cast<CObjectRef*>(counted.Handle()->GetObject())->SetHeld(target.Handle());
  CObjRef weak = testing::TakeCreation(new CWeakObjectRef);
  static_cast<CWeakObjectRef*>(weak.Handle()->GetObject())->SetHeld(target.Handle());
  // The last two bytes are the id's second half, 9, with the low byte first.
  const Bytes ref9 = {1, 9, 0};
  EXPECT_EQ(Write(counted, 1), ref9);
  EXPECT_EQ(Write(weak, 2), ref9);

  // A format-5 file stores a class code, the id and u16 0 after it.
  for (const CObjRef* holder : {&counted, &weak}) {
    // Each holder gets a stream of its own at format 5. It lives for one turn of the loop only, so
    // readOwner must point back at the fixture's stream before the turn ends.
    ByteStream old(5, &readOwner);
    holder->Handle()->SetId(CObjectId{S, 3});
    ASSERT_EQ(holder->Handle()->GetObject()->Write(old, WriteForm::kRecord), kStreamOk);
    // The writer writes the current form; a file of that format carried
    // u16 0 after the reference.
    EXPECT_EQ(old.records.back().body.size(), 8u);
    // Brings the body from 8 to 10 bytes. If the reader left the added pair alone, Remaining()
    // below would be 2 and not 0.
    old.records.back().body.insert(old.records.back().body.end(), {0, 0});
    CObjectHandle* readHandle = readManager.FindOrCreateHandle(CObjectId{S, 3}, &readOwner);
    readOwner.stream = &old;
    old.reader = [](ByteStream& s, CObjectHandle& handle) { ReadObjectFromRecord(s, handle); };
    // Holds the object while it is examined. It is emptied before DeleteAllHandles for the same
    // reason as in the fixture's destructor.
    CObjRef back(readHandle);
    CPersistentObject* object = readHandle->GetObject();
    ASSERT_NE(object, nullptr);
    EXPECT_FALSE(old.ReadFailed());
    // Stays null if the object read is neither kind of holder, so the check below also catches a
    // wrong class.
    CObjectHandle* held = nullptr;
    if (auto* c = dynamic_cast<CObjectRef*>(object)) held = c->Held();
    if (auto* w = dynamic_cast<CWeakObjectRef*>(object)) held = w->Held();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->Id(), (CObjectId{S, 9}));
    EXPECT_EQ(old.ReadBody().Remaining(), 0u);
    back = CObjRef();
    // Both turns use the id {S, 3}. Dropping the handles makes the second turn read its own record
    // instead of finding the first turn's object.
    readManager.DeleteAllHandles();
    readOwner.stream = &stream;
  }
}

// A damaged file names as a child's parent a layout that does not list the
// child and that nothing read holds: a walk's passing reference frees that
// parent. The reader's manager keeps the handle, so the child's link then
// finds no object instead of freed memory, and every walk ends there.
TEST_F(LayoutRecordsTest, ParentThatDoesNotListTheChildGoesAndLeavesAHandleWithoutObject) {
  BindReadingCreator(TestLayout::kClassId, &CreateFromStreamOf<TestLayout>);
  readManager.HoldHandlesUntilDeleted();
  CObjRef parent = CreateLayout<TestLayout>();
  CObjRef child = CreateLayout<TestLayout>();
  // Sets the upward link only; the parent's child list stays empty. That half link is the damage
  // the test needs in the file.
  Layout(child)->SetParent(parent.Handle());
  Write(parent, 1);
  stream.records.back().header.storedCount = 1;
  Write(child, 2);
  // The half link is now in the record, so the layouts in memory can drop it. The parent and child
  // made here then part as unrelated objects.
  Layout(child)->SetParent(nullptr);

  auto* back = dynamic_cast<CBaseLayout*>(ReadBack(child));
  ASSERT_NE(back, nullptr);
  CObjectHandle* named = back->ParentHandle();
  ASSERT_NE(named, nullptr);
  EXPECT_EQ(named->Id(), (CObjectId{S, 1}));
  // The top of the walk is the parent; dropping the answer releases it.
  EXPECT_EQ(back->GetTopLevelLayoutRef().Handle(), named);
  EXPECT_EQ(readManager.FindHandle(CObjectId{S, 1}), named);
  // The handle is still known to the manager under its id but has no object. Code that keeps a
  // parent handle must therefore test the object and not only the handle.
  EXPECT_EQ(named->Current(), nullptr);
  EXPECT_EQ(back->Parent(), nullptr);
  EXPECT_EQ(back->GetInheritedUseWhen(), nullptr);
  // The same call that named the parent a moment ago now names the layout itself, since the walk
  // can climb no further.
  EXPECT_EQ(back->GetTopLevelLayoutRef().Handle(), back->Handle());
  EXPECT_FALSE(back->IsInStyle());
}

// --- Root answers ---

TEST(RootLayoutDefaultsTest, EveryRootOperationAnswersItsNeutralValue) {
  InitAtomTable();
  CObjRef ref = CreateLayout<TestLayout>();
  TestLayout& layout = *AsTest(ref);
  struct Case {
    const char* name;
    int64_t got;
    int64_t want;
  };
  // The out values start at 0, so the 3 in status and the 1 and 3 of the pair can only come from
  // the calls. They are fetched before the table is built because its rows copy them.
  uint16_t status = 0;
  const bool noValue = layout.GetCellValue(&status).IsEmpty();
  uint16_t first = 0, second = 0;
  layout.GetAlignPair(first, second);
  const Case cases[] = {
      {"GetScaleMode", layout.GetScaleMode(), 18},
      {"GetScalePercent", layout.GetScalePercent(), 1000},
      {"GetColumnCount", layout.GetColumnCount(), 1},
      {"GetColumnGap", layout.GetColumnGap(), 0xC3D70},
      {"GetColumnGapAt(7)", layout.GetColumnGapAt(7), 0xC3D70},
      {"GetGap", layout.GetGap(), 0x240000},
      {"GetRecordDistance", layout.GetRecordDistance(), 0x240000},
      {"GetLayer", layout.GetLayer(), 2},
      {"GetAnchorMode", layout.GetAnchorMode(), 1},
      {"GetAnchorKind", layout.GetAnchorKind(), 1},
      {"GetAnchorAlign", layout.GetAnchorAlign(), 1},
      {"GetAlignPair first", first, 1},
      {"GetAlignPair second", second, 3},
      {"GetDropCapLines", layout.GetDropCapLines(), 3},
      {"GetDropCapKind", layout.GetDropCapKind(), 1},
      {"GetTypeName", layout.GetTypeName(), kNoAtom},
      {"TestUseWhen(5)", layout.TestUseWhen(5), 1},
      {"IsEmptyLayout", layout.IsEmptyLayout(), 1},
      {"GetCellValue none", noValue, 1},
      {"GetCellValue status", status, 3},
      {"IsUseWhenAlways", layout.IsUseWhenAlways(), 1},
      {"IsLayout", layout.IsLayout(), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;

  // 3 is kept but 7 is not, and falls back to 0. Storing 3 first matters: otherwise the final 0
  // could be an untouched default.
  layout.SetBorderOption(3);
  EXPECT_EQ(layout.GetBorderOption(), 3);
  layout.SetBorderOption(7);
  EXPECT_EQ(layout.GetBorderOption(), 0);

  // Shared defaults are one object, whoever asks.
  CObjRef other = CreateLayout<TestLayout>();
  // Compares addresses, not values: two unrelated layouts must hand out the very same default
  // object.
  EXPECT_EQ(&layout.GetBorder(), &Layout(other)->GetBorder());
  EXPECT_EQ(&layout.GetBackground(), &Layout(other)->GetBackground());
  EXPECT_EQ(&layout.GetJoin(), &Layout(other)->GetJoin());
  EXPECT_EQ(layout.GetBackground().GetPattern(), 1);
  EXPECT_EQ(layout.GetBorder().GetColor(1).GetKind(), CColor::kBlack);
}

// Bit 14 says that a layout holds its own bit 15. Without it the answer comes from above: below
// first gets 0, then 1 once top has both bits, then 0 again when below sets bit 14 while its own
// bit 15 is clear.
TEST(RootLayoutDefaultsTest, InheritedBitAndInnerWidthFollowTheirRules) {
  CObjRef top = CreateLayout<TestLayout>();
  CObjRef below = CreateLayout<TestLayout>();
  Layout(top)->AddChild(Layout(below), nullptr, false, 0);
  EXPECT_EQ(Layout(below)->GetOptionBit15(), 0);
  Layout(top)->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit14 | CBaseLayout::kOptionBit15, true);
  EXPECT_EQ(Layout(below)->GetOptionBit15(), 1);
  // Held by the child itself once its bit 14 is set.
  Layout(below)->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit14, true);
  EXPECT_EQ(Layout(below)->GetOptionBit15(), 0);

  TestLayout& layout = *AsTest(below);
  layout.SetWidth(0x100000);
  layout.SetHeight(0x300000);
  EXPECT_EQ(layout.GetInnerWidth(), 0x100000);
  // A rotation of 1 swaps the sides, so the inner width becomes the height, 0x300000. With a
  // single column the column width equals the inner width and no gap is taken off.
  layout.rotation = 1;
  EXPECT_EQ(layout.GetInnerWidth(), 0x300000);
  EXPECT_EQ(layout.GetColumnWidth(0), 0x300000);
}

// --- Invalidation ---

class LayoutDocumentTest : public ::testing::Test {
 protected:
  LayoutDocumentTest() {
    BindObjectLayerCreators();
    InstallTombstoneFactory();
    top_ = CDocument::Create();
    doc_ = CDocument::FromRef(top_);
    doc_->Init();
  }
  // The layouts are owned by the document's foundry, so they are let go first. Left to member
  // destruction, made_ would be emptied only after ReleaseOwnData had run.
  ~LayoutDocumentTest() override {
    made_.clear();
    doc_->ReleaseOwnData();
  }
  CFoundry& Foundry() { return *doc_->GetFoundry(); }
  // The layout belongs to the document's foundry, which is how its invalidation comes to depend on
  // the document's flags. made_ keeps it alive, so the raw pointer is good for the whole test.
  TestLayout* Make() {
    made_.push_back(CreateLayout<TestLayout>());
    made_.back().Handle()->SetOwner(&Foundry());
    return AsTest(made_.back());
  }
  CPageLayout* MakePage(const char* name) {
    made_.push_back(CPageLayout::Create());
    made_.back().Handle()->SetOwner(&Foundry());
    auto* page = dynamic_cast<CPageLayout*>(Layout(made_.back()));
    page->SetName(name);
    return page;
  }

  // Members are built in the order they are declared. Standing first, this one fills the atom
  // table before defaults_ and before the constructor's body creates the document.
  bool atoms_ = (InitAtomTable(), true);
  CAppDefaults defaults_;
  CObjRef top_;
  CDocument* doc_ = nullptr;
  std::vector<CObjRef> made_;
};

// With live updates off, 0x28 clears the three low bits of the third word and leaves no record.
// 0x20 by itself leaves those bits alone, so the 0x08 part is needed to clear them.
TEST_F(LayoutDocumentTest, UntrackedInvalidationOnlyClearsValidity) {
  TestLayout* layout = Make();
  layout->SetFlagBits(CBaseLayout::kThirdFlags, 0x7, true);
  const uint32_t first = layout->Flags(CBaseLayout::kFirstFlags);
  const uint32_t state = layout->Flags(CBaseLayout::kThirdFlags);
  layout->Invalidate(0x28);
  EXPECT_EQ(layout->Flags(CBaseLayout::kThirdFlags), state & ~0x7u);
  EXPECT_EQ(layout->Flags(CBaseLayout::kFirstFlags), first);
  EXPECT_EQ(layout->ChangeRecord(), nullptr);

  layout->SetFlagBits(CBaseLayout::kThirdFlags, 0x7, true);
  layout->Invalidate(0x20);
  EXPECT_EQ(layout->Flags(CBaseLayout::kThirdFlags) & 0x7u, 0x7u);

  // A document still being read (flag 0x10 clear) sees nothing.
  doc_->SetFlags(doc_->GetFlags() & ~CDocument::kFlagInitialised);
  layout->Invalidate(0x28);
  EXPECT_EQ(layout->Flags(CBaseLayout::kThirdFlags) & 0x7u, 0x7u);
}

// Suspending the parent also silences the child. A report made meanwhile is lost, not queued: even
// the validity bits set beforehand are still there after the resume.
TEST_F(LayoutDocumentTest, SuspensionDropsReportsAndResumeReplaysNone) {
  TestLayout* parent = Make();
  TestLayout* child = Make();
  parent->AddChild(child, nullptr, false, 0);
  child->SetFlagBits(CBaseLayout::kThirdFlags, 0x7, true);
  // Switched on after the tree is built, so a change record found later cannot stem from AddChild.
  doc_->SetLiveUpdateWordForTesting(1);
  parent->SuspendInvalidation();
  EXPECT_FALSE(child->IsInvalidationAllowed());
  child->Invalidate(0x28, 1, 0, 0, 0, 1);
  parent->ResumeInvalidation();
  EXPECT_EQ(child->Flags(CBaseLayout::kThirdFlags) & 0x7u, 0x7u);
  EXPECT_EQ(child->ChangeRecord(), nullptr);
  EXPECT_FALSE(child->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark));
  EXPECT_EQ(parent->ChangeRecord(), nullptr);

  // Resuming without a record does nothing; two resumes after one suspend
  // leave none.
  child->ResumeInvalidation();
  EXPECT_EQ(child->ChangeRecord(), nullptr);
  child->SuspendInvalidation();
  child->ResumeInvalidation();
  child->ResumeInvalidation();
  EXPECT_EQ(child->ChangeRecord(), nullptr);
  EXPECT_TRUE(child->IsInvalidationAllowed());
}

TEST_F(LayoutDocumentTest, TrackedInvalidationRecordsAndMarksOnce) {
  doc_->SetLiveUpdateWordForTesting(1);
  TestLayout* layout = Make();
  layout->SetFlagBits(CBaseLayout::kThirdFlags, 0x7, true);
  layout->Invalidate(0x28, 1, 0, 0, 0, 1);
  EXPECT_TRUE(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark));
  EXPECT_TRUE(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout));
  EXPECT_EQ(layout->Flags(CBaseLayout::kThirdFlags) & 0x7u, 0u);
  ASSERT_NE(layout->ChangeRecord(), nullptr);
  EXPECT_EQ(layout->ChangeRecord()->pending, 0x28);
  EXPECT_TRUE(doc_->HasFlag(CDocument::kFlagMarked));

  // Nothing new the second time: the pending word already holds it all.
  layout->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark | CBaseLayout::kNeedsLayout, false);
  layout->Invalidate(0x28, 1, 0, 0, 0, 1);
  EXPECT_FALSE(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark));
  EXPECT_FALSE(layout->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout));
  EXPECT_EQ(layout->ChangeRecord()->pending, 0x28);

  // Second-word bit 17 keeps the changed mark off.
  TestLayout* quiet = Make();
  quiet->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kNoChangedMark, true);
  quiet->Invalidate(0x28, 1, 0, 0, 0, 1);
  EXPECT_FALSE(quiet->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kChangedMark));
  EXPECT_TRUE(quiet->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout));
}

// --- Tree ---

TEST_F(LayoutDocumentTest, ChildrenStandInLayerOrder) {
  struct Case {
    const char* name;
    std::vector<uint8_t> existing;
    // Unsigned on purpose of the order: 0x80 counts as 128 and goes behind 7, where a signed byte
    // would be -128 and go to the front.
    uint8_t layer;
    int neighbour;  // index among the existing, -1 for none
    bool before;
    size_t place;
  };
  const Case cases[] = {
      {"empty parent ignores the neighbour", {}, 5, -1, false, 0},
      {"after its layer", {5, 5, 7}, 5, -1, false, 2},
      {"first in its layer with before", {5, 5, 7}, 5, -1, true, 0},
      {"neighbour of another layer is ignored", {5, 5, 7}, 5, 2, true, 0},
      {"neighbour of its layer, after", {5, 5, 7}, 5, 0, false, 1},
      {"decoration layer after 7", {5, 5, 7}, 0x80, -1, false, 3},
      {"below every other", {5, 5, 7}, 1, -1, false, 0},
  };
  for (const Case& c : cases) {
    TestLayout* parent = Make();
    std::vector<TestLayout*> existing;
    for (uint8_t layer : c.existing) {
      existing.push_back(Make());
      existing.back()->SetLayer(layer);
      // Added without a neighbour, each goes to the end of its layer. As the lists are ascending,
      // index i in existing is also index i among the children.
      parent->AddChild(existing.back(), nullptr, false, 0);
    }
    TestLayout* child = Make();
    child->SetLayer(c.layer);
    CBaseLayout* neighbour = c.neighbour >= 0 ? existing[static_cast<size_t>(c.neighbour)] : nullptr;
    // An empty parent has no child to name, so a layout from outside it is passed. It must be
    // ignored and must not turn up among the children.
    if (c.existing.empty()) neighbour = Make();
    parent->AddChild(child, neighbour, c.before, 0);
    std::vector<CObjectHandle*> order = ChildrenOf(*parent);
    ASSERT_EQ(order.size(), c.existing.size() + 1) << c.name;
    EXPECT_EQ(order[c.place], child->Handle()) << c.name;
    EXPECT_EQ(child->ParentHandle(), parent->Handle()) << c.name;
    EXPECT_TRUE(parent->HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout)) << c.name;
  }
}

// Each of the four calls would close a loop in top, middle, bottom. They are refused without any
// change, so both the parent links and the child lists must still show the old tree.
TEST_F(LayoutDocumentTest, AnAncestorIsNeverMovedOrAddedBelowItself) {
  TestLayout* top = Make();
  TestLayout* middle = Make();
  TestLayout* bottom = Make();
  top->AddChild(middle, nullptr, false, 0);
  middle->AddChild(bottom, nullptr, false, 0);
  top->MoveTo(bottom, nullptr, false, true, 0);
  middle->MoveTo(middle, nullptr, false, true, 0);
  bottom->AddChild(top, nullptr, false, 0);
  bottom->InsertChild(middle, nullptr, false, 0);
  EXPECT_EQ(top->ParentHandle(), nullptr);
  EXPECT_EQ(middle->ParentHandle(), top->Handle());
  EXPECT_EQ(bottom->ParentHandle(), middle->Handle());
  EXPECT_TRUE(ChildrenOf(*bottom).empty());
  EXPECT_EQ(ChildrenOf(*top), std::vector<CObjectHandle*>{middle->Handle()});

  // A real move: the layout leaves its parent and joins the new one.
  TestLayout* other = Make();
  bottom->MoveTo(other, nullptr, false, true, 0);
  EXPECT_EQ(bottom->ParentHandle(), other->Handle());
  EXPECT_TRUE(ChildrenOf(*middle).empty());
}

// The two ends live in weak holders outside the layouts. Unlinking takes no arguments yet clears
// both ends, so a linked layout finds them by itself. The ends are thus released only after both
// layouts have left the chain.
TEST_F(LayoutDocumentTest, ChainOfAllLayoutsLinksAndUnlinks) {
  CPinnedObjRef first, last;
  CWeakObjectRef::CreateInto(first);
  CWeakObjectRef::CreateInto(last);
  auto* head = dynamic_cast<CWeakObjectRef*>(first.Get()->GetObject());
  auto* tail = dynamic_cast<CWeakObjectRef*>(last.Get()->GetObject());
  TestLayout* only = Make();
  only->LinkIntoDocumentChain(first, last);
  EXPECT_EQ(head->Held(), only->Handle());
  EXPECT_EQ(tail->Held(), only->Handle());
  TestLayout* second = Make();
  second->LinkIntoDocumentChain(first, last);
  EXPECT_EQ(only->NextInChain(), second->Handle());
  EXPECT_EQ(second->PreviousInChain(), only->Handle());
  second->UnlinkFromDocumentChain();
  EXPECT_EQ(only->NextInChain(), nullptr);
  only->UnlinkFromDocumentChain();
  EXPECT_EQ(head->Held(), nullptr);
  EXPECT_EQ(tail->Held(), nullptr);
  first.ReleaseIfSet();
  last.ReleaseIfSet();
}

// The copy is deep: children come along in order, and so do properties. Copying flags is a
// separate operation that leaves out one bit of the first word and two of the second.
TEST_F(LayoutDocumentTest, CopiesKeepChildOrderAndFlagsDropTheirUnsharedBits) {
  TestLayout* parent = Make();
  const char* names[] = {"a", "b", "c"};
  for (const char* name : names) {
    TestLayout* child = Make();
    child->SetName(name);
    parent->AddChild(child, nullptr, false, 0);
  }
  parent->SetProperty("key", "value");
  CObjRef copy = parent->CopyToDocument(Foundry());
  ASSERT_NE(Layout(copy), nullptr);
  std::vector<std::string> order;
  for (CObjectHandle* at : ChildrenOf(*Layout(copy))) order.push_back(CBaseLayout::Of(at)->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_NE(Layout(copy)->GetProperty("key"), nullptr);
  EXPECT_STREQ(Layout(copy)->GetProperty("key"), "value");

  // Each word gets bits that must be dropped together with one that must survive, kOptionBit3 and
  // kOptionB7, so neither clearing nor copying a whole word would pass.
  TestLayout* source = Make();
  source->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kOptionBit2 | CBaseLayout::kOptionBit3, true);
  source->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kAnchorChanging | CBaseLayout::kContentHeld, true);
  source->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kOptionB7, true);
  TestLayout* target = Make();
  target->CopyLayoutFlags(*source);
  EXPECT_EQ(target->Flags(CBaseLayout::kFirstFlags), source->Flags(CBaseLayout::kFirstFlags) & ~CBaseLayout::kOptionBit2);
  EXPECT_EQ(target->Flags(CBaseLayout::kSecondFlags),
            source->Flags(CBaseLayout::kSecondFlags) & ~(CBaseLayout::kAnchorChanging | CBaseLayout::kContentHeld));
}

// --- Facing pages ---

TEST_F(LayoutDocumentTest, FacingPagesSplitAPageAndJoinItAgain) {
  CPageLayout* page = MakePage("Body");
  for (const char* name : {"one", "two"}) {
    TestLayout* child = Make();
    child->SetName(name);
    page->AddChild(child, nullptr, false, 0);
  }
  CObjRef story = Foundry().NewStory();
  page->SetContent(story.Handle(), true);

  page->SetFacingPages(true);
  EXPECT_TRUE(page->HasFacingPages());
  std::vector<CObjectHandle*> halves = ChildrenOf(*page);
  ASSERT_EQ(halves.size(), 2u);
  auto* even = dynamic_cast<CPageLayout*>(CBaseLayout::Of(halves[0]));
  auto* odd = dynamic_cast<CPageLayout*>(CBaseLayout::Of(halves[1]));
  ASSERT_NE(even, nullptr);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(page->GetEvenPageChild().Handle(), even->Handle());
  EXPECT_EQ(page->GetOddPageChild().Handle(), odd->Handle());
  for (CPageLayout* half : {even, odd}) {
    EXPECT_FALSE(half->HasName());
    EXPECT_EQ(half->GetContent(), story.Handle());
    EXPECT_FALSE(half->HasFacingPages());
  }
  EXPECT_TRUE(even->IsUseWhenEven());
  EXPECT_TRUE(odd->IsUseWhenOdd());

  // Either half needing layout stands for the pair.
  even->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout, false);
  odd->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout, false);
  EXPECT_EQ(even->NeedsLayout(), 0);
  odd->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout, true);
  EXPECT_EQ(even->NeedsLayout(), 1);

  // The same value again changes nothing and reports nothing, even while
  // layout is tracked.
  const auto before = ChildrenOf(*page);
  doc_->SetLiveUpdateWordForTesting(1);
  page->SetFacingPages(true);
  EXPECT_EQ(ChildrenOf(*page), before);
  EXPECT_EQ(page->ChangeRecord(), nullptr);
  doc_->SetLiveUpdateWordForTesting(0);

  page->SetFacingPages(false);
  EXPECT_FALSE(page->HasFacingPages());
  EXPECT_TRUE(page->IsUseWhenAlways());
  EXPECT_EQ(page->GetName(), "Body");
  EXPECT_EQ(page->GetContent(), story.Handle());
  std::vector<std::string> names;
  for (CObjectHandle* at : ChildrenOf(*page)) names.push_back(CBaseLayout::Of(at)->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
  // Takes the page off the story while both are still held; the local story reference ends before
  // the fixture lets the page go.
  page->SetContent(nullptr, true);
}

// --- Damaged trees ---

TEST_F(LayoutDocumentTest, WalksEndOnLoopsAndSelfAnchors) {
  TestLayout* a = Make();
  TestLayout* b = Make();
  a->AddChild(b, nullptr, false, 0);
  // A parent cycle as a damaged file holds it: b is a's parent too.
  static_cast<CTreeObject*>(b)->AppendChild(a);
  EXPECT_FALSE(a->IsInStyle());
  EXPECT_FALSE(a->IsProtectedUpward());
  EXPECT_EQ(a->GetOptionBit15(), 0);
  EXPECT_EQ(a->GetOption372(), 1);
  EXPECT_TRUE(a->IsInvalidationAllowed());
  EXPECT_FALSE(a->HasPendingUpward(0x20));
  EXPECT_TRUE(a->GetFlowStoryRef().IsEmpty());
  EXPECT_TRUE(a->GetAnchoredAncestorRef().IsEmpty());
  // A loop has no top, yet the answer is still a layout and not an empty reference.
  EXPECT_FALSE(a->GetTopLevelLayoutRef().IsEmpty());
  EXPECT_EQ(a->GetInheritedUseWhen(), nullptr);
  EXPECT_EQ(a->GetEnclosingRotation(), 0);
  // These three change the tree instead of asking it, so the walk has to end for writers as well.
  a->SetOptionB7(1);
  a->SetChangedRecursive(true);
  a->ClearNeedsLayoutTree();
  doc_->SetLiveUpdateWordForTesting(1);
  a->tableLike = b->tableLike = 1;
  a->Invalidate(0x28, 1, 0, 0, 0, 1);
  CObjRef copy = a->CopyToDocument(Foundry());
  EXPECT_NE(Layout(copy), nullptr);
  // Opens the loop so that the part below tests the story link alone. Without this, a still had b
  // as its parent and its walks could end for the other reason.
  CTreeObject::RemoveFromParent(a, LinkNotice::kSilent);
  a->SetParent(nullptr);

  // A layout anchored in the story it shows is not its own anchoring
  // layout, and its rotation walk ends.
  CObjRef story = Foundry().NewStory();
  auto* content = CContent::Of(story.Handle());
  ASSERT_NE(content, nullptr);
  // The story lists a as a layout that shows it, and a names the same story as the one it is
  // anchored in. Going from a to its story and on to the showing layout leads straight back to a.
  content->Layouts().Add(a->Handle());
  a->anchorStory = story;
  a->anchorKind = 2;
  a->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kStateBit7, true);
  EXPECT_TRUE(a->GetAnchoringLayoutRef().IsEmpty());
  EXPECT_EQ(a->GetEnclosingRotation(), 0);
  // The flow story is still found, where the parent loop above gave an empty reference: only the
  // step back to a itself is refused.
  EXPECT_EQ(a->GetFlowStoryRef(), story);
  // Undoes both directions, so that a and the story no longer refer to each other when their
  // references end.
  content->Layouts().Remove(a->Handle());
  a->anchorStory = CObjRef();
}

}  // namespace
}  // namespace scx
