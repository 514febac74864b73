// The paragraph property list: its stored bytes, reading entry by entry
// within each entry's length, references of another class read as none,
// and what clones of an entry count.
#include "format/styles/ParaProperty.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "format/BulletSchemeList.h"
#include "format/appliers/CharAttributeSet.h"
#include "format/SilverBullet.h"
#include "format/TabRack.h"
#include "layout/lists/ListCursor.h"
#include "support/ByteStream.h"
#include "support/StoredForm.h"
#include "text/Paragraph.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::Bytes;

// The parameter is a reference to five chars, so only a literal of exactly four characters fits;
// its terminating zero is left out.
Bytes Tag(const char (&text)[5]) { return {uint8_t(text[0]), uint8_t(text[1]), uint8_t(text[2]), uint8_t(text[3])}; }

// The left operand is taken by value, so appending does not change shared constants such as kEnd.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// An entry is its tag, a 16-bit length with the low byte first, and the value. The length covers
// the value alone: "PAln" with the 7-byte null reference gives 4 + 2 + 7 = 13 bytes.
Bytes Entry(const char (&tag)[5], const Bytes& value) {
  return Tag(tag) + Bytes{uint8_t(value.size()), uint8_t(value.size() >> 8)} + value;
}

// The end mark is a bare tag with no length after it.
const Bytes kEnd = Tag("SEnd");
// The null reference of format 15.
const Bytes kNull15(7, 0);

Bytes Kinsoku(uint16_t value) {
  CKinsokuOverride k;
  k.SetValue(value);
  return testing::Stored(k);
}

// Collects the kinds in list order, so comparing the result checks both which entries exist and
// how they are linked.
std::vector<uint32_t> Kinds(const CParaProperty* first) {
  std::vector<uint32_t> kinds;
  for (const CParaProperty* e = first; e; e = e->Next()) kinds.push_back(e->KindCode());
  return kinds;
}

// Gives each test a document with one story and works on its first paragraph. ListBytes looks at
// what the paragraph writes, Read parses hand-made lists, and StoredRef makes references that Read
// can resolve because both go through the same stamp table.
class ParaPropertyTest : public ::testing::Test {
 protected:
  ParaPropertyTest() {
    InitAtomTable();
    BindObjectLayerCreators();
    BindStoryCreators();
    foundry = NewDocument(document);
    story = foundry->NewStory(nullptr);
    // The paragraph pointer is borrowed from the story, so it is good only while the story
    // reference is held.
    paragraph = CStory::FromHandle(story.Handle())->FirstParagraph();
  }
  // The stories go before the documents whose foundries made them. The raw foundry and paragraph
  // pointers must not be used after this.
  ~ParaPropertyTest() override {
    story = CObjRef();
    otherStory = CObjRef();
    document = CObjRef();
    other = CObjRef();
  }
  // The caller's reference owns the document and the returned foundry is a plain pointer from it,
  // so the reference has to be kept for as long as the foundry is used.
  static CFoundry* NewDocument(CObjRef& ref) {
    ref = CDocument::Create();
    EXPECT_TRUE(CDocument::FromRef(ref)->Init());
    return CDocument::FromRef(ref)->GetFoundry();
  }
  // The bytes the paragraph's record gives its property list.
  Bytes ListBytes(uint16_t format, const std::function<void(CParagraph&)>& add) {
    // The record is written once before and once after the change. The first one ends in an empty
    // list, which is just the 4-byte end mark, so the list in the second record starts at the
    // first record's size minus 4. This holds only if the paragraph has no properties at the start
    // and the change touches nothing else in the record.
    ByteStream before(format);
    EXPECT_EQ(paragraph->Write(before, WriteForm::kRecord), kStreamOk);
    add(*paragraph);
    ByteStream after(format);
    EXPECT_EQ(paragraph->Write(after, WriteForm::kRecord), kStreamOk);
    const Bytes& body = after.LastBody();
    size_t start = before.LastBody().size() - kEnd.size();
    return Bytes(body.begin() + static_cast<std::ptrdiff_t>(start), body.end());
  }
  bool Read(const Bytes& list, std::unique_ptr<CParaProperty>& out, uint16_t format = 15) {
    reader = std::make_unique<ByteStream>(format, foundry);
    reader->manager = foundry->GetObjectManager();
    // Hands over the stamps that StoredRef gathered, so that references in the list lead back to
    // their objects.
    reader->stamps = stamps;
    reader->OpenBody(list);
    return ReadParaPropertyList(*reader, *paragraph, out);
  }
  // A stored reference to the object, counted as a file counts it.
  Bytes StoredRef(CObjectHandle* handle) {
    // These two counts stand for the stored reference; reading it takes them over, and the entry
    // gives them back when it goes. Each call therefore pays for one read.
    handle->AddRef();
    handle->AddObjectRef();
    ByteStream out(15);
    out.stamps = stamps;
    out.WriteRef(handle);
    // The table is carried on from call to call, so a later reference is written with knowledge of
    // the earlier ones.
    stamps = out.stamps;
    return out.WriteBody();
  }
  CObjRef NewRack(CFoundry& where) {
    CObjRef rack = where.NewTabStop();
    CTabStop stop;
    // The position serves as a mark: finding 0x90000 in a rack of another document shows that its
    // content was copied.
    stop.position = 0x90000;
    CTabRack::Of(rack.Handle())->AddTab(stop);
    return rack;
  }

  CObjRef document;
  CObjRef other;
  CFoundry* foundry = nullptr;
  CObjRef story;
  CObjRef otherStory;
  CParagraph* paragraph = nullptr;
  CStampTable stamps;
  std::unique_ptr<ByteStream> reader;
};

TEST_F(ParaPropertyTest, ListsAreTaggedEntriesUpToTheEndMark) {
  CListCursor view;
  struct Case {
    const char* name;
    uint16_t format;
    std::function<void(CParagraph&)> add;
    Bytes expected;
  };
  const Case cases[] = {
      {"empty", 15, [](CParagraph&) {}, kEnd},
      {"alignment without a piece", 15,
       [&](CParagraph& p) { p.AddProperty(std::make_unique<CParaAlignmentProperty>(foundry, nullptr), true); },
       Entry("PAln", kNull15) + kEnd},
      {"alignment without a piece, format 10", 10,
       [&](CParagraph& p) { p.AddProperty(std::make_unique<CParaAlignmentProperty>(foundry, nullptr), true); },
       Entry("PAln", {0, 0, 0, 0}) + kEnd},
      {"shown in a view", 15, [&](CParagraph& p) { p.ShowInView(&view, true); }, Entry("PHde", {}) + kEnd},
      {"kinsoku", 15,
       [&](CParagraph& p) {
         CKinsokuOverride k;
         k.SetValue(5);
         p.SetKinsoku(k);
       },
       Entry("PKin", Kinsoku(5)) + kEnd},
      {"newest first", 15,
       [&](CParagraph& p) {
         CKinsokuOverride k;
         k.SetValue(5);
         p.SetKinsoku(k);
         p.AddProperty(std::make_unique<CParaAlignmentProperty>(foundry, nullptr), true);
       },
       Entry("PAln", kNull15) + Entry("PKin", Kinsoku(5)) + kEnd},
  };
  // Each case starts from an empty list, as ListBytes needs. The last case adds kinsoku first and
  // alignment second, yet alignment is written first, because new entries go to the front.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    paragraph->RemoveAllProperties();
    EXPECT_EQ(ListBytes(c.format, c.add), c.expected);
  }
}

// Reading also puts each entry at the front, so the kinds come out in the reverse of their stored
// order. The length of an entry bounds its value, which lets the reader find the next entry
// whatever it makes of this one.
TEST_F(ParaPropertyTest, EachEntryIsReadWithinItsLength) {
  const Bytes kinsoku = Kinsoku(5);
  const uint32_t kAlin = PropertyKind("ALIN");
  const uint32_t kKins = PropertyKind("KINS");
  // The field whole is the expected result of the read. The kinsoku value is compared only where
  // such an entry is in the list, so the 0 in the other cases is not looked at.
  struct Case {
    const char* name;
    Bytes list;
    bool whole;
    std::vector<uint32_t> kinds;
    uint16_t kinsokuValue;
  };
  // Three bytes cannot hold the 14-byte kinsoku value, so that entry is dropped and the next still
  // read. Of two kinsoku entries, 5 then 9, one is left with 9. In the last case the alignment
  // claims 7 bytes but has 2: the read fails, yet the kinsoku entry before it stays in the list.
  const Case cases[] = {
      {"in reverse order", Entry("PAln", kNull15) + Entry("PKin", kinsoku) + kEnd, true, {kKins, kAlin}, 5},
      {"an unknown tag skipped", Entry("PXyz", {1, 2, 3, 4, 5, 6}) + Entry("PKin", kinsoku) + kEnd, true, {kKins}, 5},
      {"a value needing more dropped", Entry("PKin", Bytes(kinsoku.begin(), kinsoku.begin() + 3)) +
                                           Entry("PAln", kNull15) + kEnd,
       true, {kAlin}, 0},
      {"bytes after a value skipped", Entry("PKin", kinsoku + Bytes{9, 9, 9, 9, 9, 9}) + Entry("PAln", kNull15) + kEnd,
       true, {kAlin, kKins}, 5},
      {"the file's last of a kind", Entry("PKin", kinsoku) + Entry("PKin", Kinsoku(9)) + kEnd, true, {kKins}, 9},
      {"no end mark", Entry("PKin", kinsoku), true, {kKins}, 5},
      {"view choices not read back", Entry("PHde", {}) + Entry("PShw", {}) + kEnd, true, {}, 0},
      {"cut inside an entry", Entry("PKin", kinsoku) + Tag("PAln") + Bytes{7, 0, 0, 0}, false, {kKins}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CParaProperty> list;
    EXPECT_EQ(Read(c.list, list), c.whole);
    EXPECT_EQ(Kinds(list.get()), c.kinds);
    for (CParaProperty* e = list.get(); e; e = e->Next()) {
      // The cast below relies on this check of the kind code.
      if (e->KindCode() != kKins) continue;
      CKinsokuOverride value;
      static_cast<CParaKinsokuProperty*>(e)->GetValue(value);
      EXPECT_EQ(value.value, c.kinsokuValue);
    }
  }
}

// The reference itself is good, but it leads to a tab rack, which is neither a piece, a property
// list nor a bullet scheme. Even the tabs entry refuses it, since that one expects a piece holding
// a rack.
TEST_F(ParaPropertyTest, AReferenceToAnotherClassReadsAsNone) {
  CObjRef rack = NewRack(*foundry);
  // The tag is an array and not a pointer because Entry takes a reference to five chars. The
  // function value wraps the reference in the bytes its kind of entry needs, and none asks the
  // read entry whether it holds nothing.
  struct Case {
    char tag[5];
    Bytes (*value)(const Bytes& ref);
    bool (*none)(CParaProperty& entry);
  };
  auto present = [](const Bytes& ref) {
    CBulletOverride head;
    head.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
    ByteStream out(15);
    head.WriteCounted(out);
    // The override has its scheme bit on but no scheme. Its first 10 bytes are the presence word,
    // the mask words and a zero word; they are kept, and the given reference and the end word are
    // put after them.
    Bytes written = out.WriteBody();
    // The scheme reference stands between the mask block and the end word.
    Bytes form(written.begin(), written.begin() + 10);
    return form + ref + Bytes{0, 0};
  };
  const Case cases[] = {
      {"PAln", [](const Bytes& ref) { return ref; },
       [](CParaProperty& e) { return !static_cast<CParaAlignmentProperty&>(e).HeldPiece(); }},
      {"PTab", [](const Bytes& ref) { return ref; },
       [](CParaProperty& e) { return !static_cast<CParaTabsProperty&>(e).HeldPiece(); }},
      {"PPrp", [](const Bytes& ref) { return ref; },
       [](CParaProperty& e) { return !static_cast<CParaNamedProperties&>(e).FirstEntry(); }},
      {"PBlt", +present, [](CParaProperty& e) { return !static_cast<CParaBulletProperty&>(e).Scheme(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Made anew for each case, because every read uses up the counts of one stored reference.
    Bytes ref = StoredRef(rack.Handle());
    const auto& tag = c.tag;
    std::unique_ptr<CParaProperty> list;
    ASSERT_TRUE(Read(Entry(tag, c.value(ref)) + kEnd, list));
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(c.none(*list));
    // And it is written as none.
    ByteStream out(15);
    out.stamps = stamps;
    list->Write(out);
    EXPECT_EQ(out.WriteBody(), Entry(tag, c.value(kNull15)));
  }
  // Every reference read gave its count back with its entry.
  EXPECT_EQ(rack.Handle()->RefCount(), 1u);
}

// A clone takes its own count on each thing the entry holds and returns it when destroyed. A
// borrowed copy takes none, so it has to forget what it points to before it is destroyed.
TEST_F(ParaPropertyTest, ClonesCountWhatTheyHoldAndVersionCopiesBorrowIt) {
  CObjRef rack = NewRack(*foundry);
  CObjRef scheme = foundry->BulletSchemes().AddSilverBullet(*foundry, CObjRef());
  ASSERT_NE(CSilverBullet::Of(scheme.Handle()), nullptr);
  CAlignmentOverride alignment;
  alignment.SetKind(1);
  paragraph->SetAlignment(alignment);
  CTabRackOverride tabs;
  tabs.SetRef(rack.Handle());
  paragraph->SetTabRack(tabs);
  CBulletOverride bullet;
  bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
  bullet.SetBulletCounted(scheme.Handle(), false);
  paragraph->SetBullet(bullet);
  // The local override returns the count it took; the paragraph's entry keeps its own.
  bullet.ReleaseCounted();

  auto* aligned = static_cast<CParaAlignmentProperty*>(paragraph->FindProperty(nullptr, PropertyKind("ALIN")));
  auto* tabbed = static_cast<CParaTabsProperty*>(paragraph->FindProperty(nullptr, PropertyKind("TABS")));
  ASSERT_NE(aligned, nullptr);
  ASSERT_NE(tabbed, nullptr);
  // These are plain pointers, so holding them does not disturb the counts being measured. The rack
  // is fetched through the piece because a piece may hold its own copy of the rack it was made
  // from.
  CObjectHandle* piece = aligned->HeldPiece()->Handle();
  CObjectHandle* tabPiece = tabbed->HeldPiece()->Handle();
  CObjectHandle* heldRack = tabbed->HeldPiece()->GetValue().RackHandle();
  CSilverBullet* silver = CSilverBullet::Of(scheme.Handle());
  struct Counts {
    uint32_t piece, tabPiece, rack, uses;
    bool operator==(const Counts&) const = default;
  };
  auto now = [&] { return Counts{piece->RefCount(), tabPiece->RefCount(), heldRack->RefCount(), silver->UseCount()}; };
  const Counts start = now();
  {
    std::vector<std::unique_ptr<CParaProperty>> clones;
    for (CParaProperty* e = paragraph->FirstProperty(); e; e = e->Next()) clones.push_back(e->Clone(*paragraph));
    // One clone of each of the three entries raises every count by exactly one, the rack's too,
    // although the clone shares the piece that holds it.
    EXPECT_EQ(now(), (Counts{start.piece + 1, start.tabPiece + 1, start.rack + 1, start.uses + 1}));
  }
  EXPECT_EQ(now(), start);
  {
    std::vector<std::unique_ptr<CParaProperty>> borrowed;
    for (CParaProperty* e = paragraph->FirstProperty(); e; e = e->Next()) borrowed.push_back(e->Borrow(*paragraph));
    EXPECT_EQ(now(), start);
    // Without this the destructors would give back counts that were never taken, and the check
    // below would fail.
    for (auto& e : borrowed) e->Forget();
  }
  EXPECT_EQ(now(), start);
}

TEST_F(ParaPropertyTest, CopiesIntoAnotherDocumentRehomeRacksAndBulletsAndDropViewChoices) {
  CFoundry* target = NewDocument(other);
  otherStory = target->NewStory(nullptr);
  CParagraph* copy = CStory::FromHandle(otherStory.Handle())->FirstParagraph();
  CObjRef rack = NewRack(*foundry);
  CTabRackOverride tabs;
  tabs.SetRef(rack.Handle());
  paragraph->SetTabRack(tabs);
  // A scheme whose text is empty has no counterpart.
  CObjRef bulletText = foundry->NewStory(nullptr);
  CTextPosition typing;
  typing.SetToStoryStart(*CStory::FromHandle(bulletText.Handle()), nullptr);
  // One character is enough to make the bullet text non-empty, so that the scheme can be matched
  // in the other document.
  typing.InsertText(CCharAttributeSet(), "*", 1);
  typing = CTextPosition();
  CObjRef scheme = foundry->BulletSchemes().AddSilverBullet(*foundry, bulletText);
  CBulletOverride bullet;
  bullet.mask.SetBits(CBulletOverride::kScheme, COverrideMask::kOn);
  bullet.SetBulletCounted(scheme.Handle(), false);
  paragraph->SetBullet(bullet);
  bullet.ReleaseCounted();
  CListCursor view;
  paragraph->ShowInView(&view, true);
  copy->CopyPropertiesFrom(*paragraph);
  // The source list is view choice, bullet, tabs, newest first. The view choice is left out and
  // the other two keep their order.
  EXPECT_EQ(Kinds(copy->FirstProperty()), (std::vector<uint32_t>{PropertyKind("BULL"), PropertyKind("TABS")}));
  CBulletOverride copiedBullet;
  ASSERT_TRUE(copy->GetLocalBullet(copiedBullet));
  ASSERT_NE(CSilverBullet::Of(copiedBullet.Scheme()), nullptr);
  // Ownership shows that the scheme was made again in the target document and is not shared with
  // the source.
  EXPECT_EQ(copiedBullet.Scheme()->Owner(), target);
  // The copy's entry is the one use; a value read is not counted.
  EXPECT_EQ(CSilverBullet::Of(copiedBullet.Scheme())->UseCount(), 1u);
  CObjRef copied;
  CTabRackOverride local;
  copy->GetTabRack(copied, local);
  ASSERT_NE(CTabRack::Of(copied.Handle()), nullptr);
  EXPECT_EQ(copied.Handle()->Owner(), target);
  CTabStop stop;
  ASSERT_TRUE(CTabRack::Of(copied.Handle())->GetTab(0, stop));
  EXPECT_EQ(stop.position, 0x90000);
}

}  // namespace
}  // namespace scx
