/*
 * Checks the containers that keep references between objects. A reference set stores a single
 * member inline and changes to a list of holds from the second on; the holder helpers add and
 * remove items in the same way for two kinds of holder. The container manager keeps one list of
 * elements per story, sorted by anchor position, with the lists themselves in a chain. An element
 * leaves its list before its anchor changes and is sorted in again afterwards. Small doubles stand
 * for the position, the story and the note.
 */
#include "core/object/RefSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/object/ContainerList.h"
#include "core/object/ElementBase.h"
#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::Sample;
using testing::TakeCreation;

class Owner : public CPersistentObject {
 public:
  uint16_t GetClassId() const override { return 221; }
  // The set is given the object it belongs to, so it is reached through a live Owner and not built
  // alone.
  CRefSet set{this};
};

std::vector<CObjectHandle*> Members(const CRefSet& set) {
  std::vector<CObjectHandle*> out;
  // Next(nullptr) gives the first member and the last member leads to null, so an empty set ends
  // the loop at once.
  for (CObjectHandle* at = set.Next(nullptr); at; at = set.Next(at)) out.push_back(at);
  return out;
}

TEST(RefSetTest, OneReferenceInlineAndFromTheSecondOnAListOfHolds) {
  CObjRef owner = TakeCreation(new Owner);
  CRefSet& set = static_cast<Owner*>(owner.Handle()->GetObject())->set;
  CObjRef a = TakeCreation(new Sample), b = TakeCreation(new Sample), c = TakeCreation(new Sample);
  EXPECT_TRUE(set.IsEmpty());
  EXPECT_EQ(set.Next(nullptr), nullptr);
  set.Add(a.Handle());
  // Single and List exclude each other: with one member List is null, with two or more Single is
  // null.
  EXPECT_EQ(set.Single(), a.Handle());
  EXPECT_EQ(set.List(), nullptr);
  EXPECT_EQ(Members(set), (std::vector<CObjectHandle*>{a.Handle()}));

  set.Add(b.Handle());
  EXPECT_EQ(set.Single(), nullptr);
  ASSERT_NE(set.List(), nullptr);
  ASSERT_EQ(set.List()->Count(), 2u);
  // The list does not contain the members themselves but a hold for each, which names the member
  // through Held.
  auto* firstHold = dynamic_cast<CHold*>(set.List()->First());
  ASSERT_NE(firstHold, nullptr);
  EXPECT_EQ(firstHold->Held(), a.Handle());
  EXPECT_EQ(Members(set), (std::vector<CObjectHandle*>{a.Handle(), b.Handle()}));
  EXPECT_EQ(set.Next(b.Handle()), nullptr);
  EXPECT_TRUE(set.Contains(b.Handle()));
  EXPECT_FALSE(set.Contains(c.Handle()));

  // Going from two members to one drops the list and brings the remaining member back inline.
  set.Remove(a.Handle());
  EXPECT_EQ(set.Single(), b.Handle());
  EXPECT_EQ(set.List(), nullptr);
  EXPECT_EQ(set.Count(), 1u);

  set.Add(c.Handle());
  set.Add(a.Handle());
  EXPECT_EQ(set.Count(), 3u);
  // A 'Hold' that something else references stays in the set.
  CLinkedObject* holdOfC = set.List()->GetAt(1);
  CObjRef elsewhere(holdOfC->Handle());
  // Has no effect while the hold itself is referenced from elsewhere, so the count stays at 3. The
  // same call works once that reference is released, and the order of the others is kept.
  set.Remove(c.Handle());
  EXPECT_EQ(set.Count(), 3u);
  elsewhere.Release();
  set.Remove(c.Handle());
  EXPECT_EQ(Members(set), (std::vector<CObjectHandle*>{b.Handle(), a.Handle()}));
  set.Remove(b.Handle());
  set.Remove(a.Handle());
  EXPECT_TRUE(set.IsEmpty());
}

// The holder helpers work on a list holder and on a reference holder alike.
TEST(HolderHelpersTest, ItemsOfListAndReferenceHolders) {
  CObjRef listHolder;
  CListHolder::CreateInto(listHolder);
  CObjRef refHolder = TakeCreation(new CRefHolder);
  for (const CObjRef& holder : {listHolder, refHolder}) {
    CObjRef a = CHold::Create(nullptr), b = CHold::Create(nullptr);
    auto* first = static_cast<CHold*>(a.Handle()->GetObject());
    auto* second = static_cast<CHold*>(b.Handle()->GetObject());
    CListHolder::AddItem(holder, first);
    CListHolder::AddItem(holder, second);
    // AddItem puts the new item in front: second was added last, so its next is first.
    EXPECT_EQ(second->NextHandle(), first->Handle());
    EXPECT_EQ(first->PreviousHandle(), second->Handle());
    CListHolder::RemoveItem(holder, second);
    // Removal clears the links on both sides, so neither item still points at the other.
    EXPECT_EQ(first->PreviousHandle(), nullptr);
    EXPECT_EQ(second->NextHandle(), nullptr);
    a.Release();
    b.Release();
    // First is still in the holder at this point; the checks after the loop show that both kinds
    // of holder end up empty.
    CListHolder::ClearItems(holder);
  }
  auto* list = static_cast<CListHolder*>(listHolder.Handle()->GetObject());
  EXPECT_TRUE(list->List().IsEmpty());
  EXPECT_EQ(static_cast<CRefHolder*>(refHolder.Handle()->GetObject())->Held(), nullptr);
}

// A text position as an offset in a story.
class Position : public CAnchorPosition {
 public:
  Position(const CObjRef& s, int at) : story(s), offset(at) {}
  bool IsEmpty() const override { return story.IsEmpty(); }
  void Clear() override { story.Release(); }
  std::unique_ptr<CAnchorPosition> InitCopy() const override { return std::make_unique<Position>(story, offset); }
  const CObjRef& GetStory() const override { return story; }
  // The tracking functions do nothing because these tests announce anchor changes themselves,
  // through the calls before and after SetAnchor.
  void TrackWithCallback(const CObjRef&, AnchorChangeCallback, uint16_t) override {}
  int UntrackCallback(const CObjRef&, AnchorChangeCallback) override { return 0; }
  int ForwardChange(const CTextChange&, const CObjRef&, AnchorChangeCallback) override { return 0; }
  int DeleteElementAt(const CObjRef&, uint16_t) override { return 0; }
  void ToFirstRecord() override {}
  int NextRecordInParagraph() override { return 0; }
  const CObjRef& ObjectRef() const override { return NullObjRef(); }
  bool IsAfter(const CAnchorPosition& other) const override {
    // Only offsets are compared, so the order means something just for positions in the same
    // story. The cast relies on every position in these tests being of this class.
    return offset > static_cast<const Position&>(other).offset;
  }

  CObjRef story;
  int offset;
};

// A story's top object, a content with an active layout.
class Story : public CTreeObject, public CContainerContent {
 public:
  uint16_t GetClassId() const override { return 13; }
  bool HasActiveLayout() override { return active; }
  bool IsShownInStyle() override { return false; }
  // A test clears this to make the walk over the lists pass by this story.
  bool active = true;
};

class Note : public CElementBase {
 public:
  explicit Note(CContainerManager* m) : manager(m) {}
  uint16_t GetClassId() const override { return 53; }
  CContainerManager* GetContainerManager() override { return manager; }
  CContainerManager* manager;
};

class ContainerListTest : public ::testing::Test {
 protected:
  Note* AddNote(const CObjRef& in, int offset) {
    auto* note = new Note(&manager);
    // Keeps the note alive for the whole test, since callers get only a raw pointer.
    notes.push_back(TakeCreation(note));
    Position at(in, offset);
    // The three calls belong together in this order. The second notification is what sorts the
    // note into the list of its new story, so it has to come after the anchor is set.
    note->CallBeforeAnchorChange();
    note->SetAnchor(&at);
    note->CallAfterAnchorChange();
    return note;
  }
  std::vector<CLinkedObject*> Order(const CObjRef& of) {
    std::vector<CLinkedObject*> out;
    CContainerList* list = manager.FindListOfContainer(of.Handle());
    // No list exists for a story without elements, so the result is empty and not an error.
    if (!list) return out;
    for (CLinkedObject* at = list->Elements().First(); at; at = at->NextLinked()) out.push_back(at);
    return out;
  }

  // Declared before the notes, which point to it, so that it is destroyed after them.
  CContainerManager manager;
  CObjRef story = TakeCreation(new Story);
  CObjRef other = TakeCreation(new Story);
  std::vector<CObjRef> notes;
};

TEST_F(ContainerListTest, NotesSitInTextOrderAndReSortWhenTheirAnchorMoves) {
  Note* n30 = AddNote(story, 30);
  Note* n10 = AddNote(story, 10);
  Note* n20 = AddNote(story, 20);
  Note* elsewhere = AddNote(other, 5);
  // Added at 30, 10 and 20, the notes come out by offset. The note in the other story gets a list
  // of its own, which makes two lists.
  EXPECT_EQ(Order(story), (std::vector<CLinkedObject*>{n10, n20, n30}));
  EXPECT_EQ(manager.ListCount(), 2u);
  EXPECT_EQ(n20->ContainerList(), manager.FindListOfContainer(story.Handle()));
  EXPECT_EQ(manager.FirstElementOf(story.Handle()), n10->Handle());

  Position at15(story, 15), at40(story, 40), at5(story, 5);
  // The answer is the last element in front of the position: for 15 that is the note at 10, for 40
  // the one at 30, and for 5 there is none.
  EXPECT_EQ(manager.FindElementBefore(at15), n10->Handle());
  EXPECT_EQ(manager.FindElementBefore(at40), n30->Handle());
  EXPECT_EQ(manager.FindElementBefore(at5), nullptr);

  // Moving an anchor: out of the list before the change, in after it.
  n30->CallBeforeAnchorChange();
  n30->SetAnchor(&at15);
  n30->CallAfterAnchorChange();
  // The note that stood at 30 now has offset 15 and therefore sits between 10 and 20.
  EXPECT_EQ(Order(story), (std::vector<CLinkedObject*>{n10, n30, n20}));

  // The walk over lists passes over a container without an active layout.
  EXPECT_EQ(manager.FirstElementFrom(n10), n30->Handle());
  // New lists go to the front of the chain: the other story's list first.
  CContainerList* storyList = manager.FindListOfContainer(story.Handle());
  CContainerList* otherList = manager.FindListOfContainer(other.Handle());
  EXPECT_EQ(manager.FirstList(), otherList);
  // The note at 20 ends its list, and that list ends the chain. The note in the other story also
  // ends its list, but the story's list follows, so the walk goes on to its first note.
  EXPECT_EQ(manager.FirstElementFrom(n20), nullptr);
  EXPECT_EQ(manager.FirstElementFrom(elsewhere), n10->Handle());
  EXPECT_EQ(manager.NextListFrom(nullptr), otherList);
  static_cast<Story*>(other.Handle()->GetObject())->active = false;
  // The other story's list is still first in the chain but is passed over now that its layout is
  // inactive.
  EXPECT_EQ(manager.NextListFrom(nullptr), storyList);

  // An element's stored part: the named tree part, its list, its anchor (a
  // position that stores none writes the null reference), u16 0.
  testing::ByteStream stream;
  ASSERT_EQ(stream.BeginRecord(RecordTag("FNot"), *n10), kStreamOk);
  n10->Write(stream, WriteForm::kFields);
  ASSERT_EQ(stream.EndRecord(), kStreamOk);
  const std::vector<uint8_t>& body = stream.LastBody();
  // (The handles have no ids: every reference is the 7-byte null id.)
  ASSERT_EQ(body.size(), 4 * 7 + 4 + 7 + 7 + 2u);
  // The name follows the four references at offset 28. Its bytes are the stored form of no atom:
  // size 2, then a character count of 0.
  EXPECT_EQ(std::vector<uint8_t>(body.begin() + 28, body.begin() + 32), (std::vector<uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(body.end() - 2, body.end()), (std::vector<uint8_t>{0, 0}));

  // Removing the last element takes the list out of the chain.
  manager.Remove(elsewhere);
  EXPECT_EQ(manager.ListCount(), 1u);
  EXPECT_EQ(manager.FindListOfContainer(other.Handle()), nullptr);
  // The notes themselves live on in the fixture's vector; only their membership ends, and each
  // one's pointer to its list is cleared with it.
  for (Note* n : {n10, n20, n30}) manager.Remove(n);
  EXPECT_EQ(manager.ListCount(), 0u);
  EXPECT_EQ(n10->ContainerList(), nullptr);
}

}  // namespace
}  // namespace scx
