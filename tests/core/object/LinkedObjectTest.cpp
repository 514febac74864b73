#include "core/object/LinkedObject.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjectManager.h"
#include "core/object/TreeObject.h"
#include "core/object/Watcher.h"
#include "core/strings/AtomTable.h"
#include "support/ByteStream.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::ByteStream;
using testing::RecordingHistory;
using testing::TakeCreation;
using testing::TestOwner;

using Bytes = std::vector<uint8_t>;

// A named tree object of a test class, counting its live instances.
class Node : public CNamedTreeObject {
 public:
  static inline int live = 0;
  Node() { ++live; }
  Node(CObjectStream& stream, CObjectHandle& handle) : CNamedTreeObject(stream, handle) { ++live; }
  ~Node() override { --live; }
  uint16_t GetClassId() const override { return 220; }
  void OnLinked() override { ++linked; }
  void OnUnlinked() override { ++unlinked; }
  int linked = 0;
  int unlinked = 0;
};

// The owner of a list head.
class Owner : public CPersistentObject {
 public:
  uint16_t GetClassId() const override { return 221; }
  CObjectList list{this};
  CObjectChain chain{this};
};

Node* NewNode(std::vector<CObjRef>& keep) {
  auto* node = new Node;
  keep.push_back(TakeCreation(node));
  return node;
}

// The list's links, checked against its invariants: first and last empty
// together, the first's previous and the last's next empty, each
// element's previous its predecessor.
void ExpectWellFormed(const CObjectList& list, const std::vector<Node*>& expected) {
  ASSERT_EQ(list.Count(), expected.size());
  EXPECT_EQ(list.FirstHandle() == nullptr, list.LastHandle() == nullptr);
  CObjectHandle* previous = nullptr;
  CLinkedObject* at = list.First();
  for (Node* node : expected) {
    ASSERT_EQ(at, node);
    EXPECT_EQ(at->PreviousHandle(), previous);
    previous = at->Handle();
    at = at->NextLinked();
  }
  EXPECT_EQ(list.LastHandle(), previous);
}

class LinkedObjectTest : public ::testing::Test {
 protected:
  void TearDown() override {
    keep.clear();
    owner = CObjRef();
    EXPECT_EQ(Node::live, 0);
  }
  Owner& Head() { return *static_cast<Owner*>(owner.Handle()->GetObject()); }

  CObjRef owner = TakeCreation(new Owner);
  std::vector<CObjRef> keep;
};

TEST_F(LinkedObjectTest, ListKeepsItsInvariantsAfterEveryStep) {
  CObjectList& list = Head().list;
  Node* a = NewNode(keep);
  Node* b = NewNode(keep);
  Node* c = NewNode(keep);
  Node* d = NewNode(keep);
  list.Append(a);
  ExpectWellFormed(list, {a});
  list.Append(c);
  list.InsertBefore(b, c);
  list.InsertAfter(d, c);
  ExpectWellFormed(list, {a, b, c, d});
  EXPECT_EQ(list.GetAt(2), c);
  EXPECT_EQ(list.GetAt(4), nullptr);
  list.Remove(d);
  ExpectWellFormed(list, {a, b, c});
  EXPECT_EQ(c->NextHandle(), nullptr);
  EXPECT_EQ(d->PreviousHandle(), nullptr);
  EXPECT_EQ(d->unlinked, 1);
  list.Remove(a);
  ExpectWellFormed(list, {b, c});
  list.InsertFirst(a);
  list.InsertAfter(d, nullptr);
  ExpectWellFormed(list, {a, b, c, d});
  CObjRef run = list.DetachRun(b, c);
  ExpectWellFormed(list, {a, d});
  EXPECT_EQ(b->PreviousHandle(), nullptr);
  EXPECT_EQ(c->NextHandle(), nullptr);
  EXPECT_EQ(b->NextHandle(), c->Handle());
  list.TruncateBefore(d);
  ExpectWellFormed(list, {a});
  list.Append(d);
  CObjRef all = list.DetachRun(a, d);
  ExpectWellFormed(list, {});
  list.Append(b);
  list.Append(c);
  list.TruncateBefore(b);
  ExpectWellFormed(list, {});
}

TEST_F(LinkedObjectTest, ElementsLiveThroughTheListAndGoWithIt) {
  CObjectList& list = Head().list;
  for (int i = 0; i < 5; ++i) list.Append(NewNode(keep));
  keep.clear();
  EXPECT_EQ(Node::live, 5);
  CLinkedObject* second = list.GetAt(1);
  list.Remove(second);  // its last count was the first's next link
  EXPECT_EQ(Node::live, 4);
  list.TruncateBefore(list.GetAt(2));
  EXPECT_EQ(Node::live, 2);
  list.Clear();
  EXPECT_EQ(Node::live, 0);
}

TEST_F(LinkedObjectTest, ChainOperations) {
  CObjectChain& chain = Head().chain;
  Node* a = NewNode(keep);
  Node* b = NewNode(keep);
  Node* c = NewNode(keep);
  chain.PushFront(c);
  chain.PushFront(a);
  chain.InsertAfter(b, a);
  EXPECT_EQ(chain.Count(), 3u);
  EXPECT_EQ(chain.GetLast(), c->Handle());
  chain.Remove(b);
  EXPECT_EQ(chain.Count(), 2u);
  EXPECT_EQ(a->NextHandle(), c->Handle());
  EXPECT_EQ(b->NextHandle(), nullptr);
  chain.Remove(a);
  EXPECT_EQ(chain.First(), c->Handle());
  EXPECT_EQ(c->linked, 1);
  EXPECT_EQ(a->unlinked, 1);
}

// Dropping a long chain or child list releases it element by element; a
// recursive release would run out of stack.
TEST_F(LinkedObjectTest, MillionElementsAreReleasedWithoutRecursion) {
  constexpr int kCount = 1000000;
  {
    CObjRef parent = TakeCreation(new Node);
    auto* tree = static_cast<Node*>(parent.Handle()->GetObject());
    CObjectChain& chain = Head().chain;
    for (int i = 0; i < kCount; ++i) {
      CObjRef child = TakeCreation(new Node);
      tree->AppendChild(static_cast<Node*>(child.Handle()->GetObject()));
      CObjRef link = TakeCreation(new Node);
      chain.PushFront(static_cast<Node*>(link.Handle()->GetObject()));
    }
    EXPECT_EQ(Node::live, 2 * kCount + 1);
    chain.Release();
    EXPECT_EQ(Node::live, kCount + 1);
  }
  EXPECT_EQ(Node::live, 0);
}

TEST_F(LinkedObjectTest, TreeWalks) {
  Node* root = NewNode(keep);
  Node* a = NewNode(keep);
  Node* b = NewNode(keep);
  Node* a1 = NewNode(keep);
  root->AppendChild(a);
  root->AppendChild(b);
  a->AppendChild(a1);
  EXPECT_EQ(a1->Depth(), 2u);
  EXPECT_EQ(a1->GetTopOfWalk(), root);
  EXPECT_TRUE(a1->IsSelfOrDescendantOf(root->SelfRef()));
  EXPECT_FALSE(a1->IsSelfOrDescendantOf(b->SelfRef()));
  EXPECT_EQ(root->FindChildContaining(a1->SelfRef(), false, true), a->Handle());
  EXPECT_EQ(root->FindChildContaining(a1->SelfRef(), false, false), nullptr);
  EXPECT_EQ(root->FindChildContaining(b->SelfRef(), false, false), b->Handle());
  CTreeObject::MoveTo(
      a1, [&] { return b; }, nullptr, nullptr);
  EXPECT_EQ(a1->Parent(), b);
  EXPECT_TRUE(a->Children().IsEmpty());
  root->AdoptChild(a1);
  EXPECT_EQ(a1->Parent(), root);
  EXPECT_EQ(root->Children().Count(), 3u);
  keep.clear();  // the root's release takes the children with it
}

TEST_F(LinkedObjectTest, NamesAndIdNames) {
  CObjectManager manager;
  Node* parent = NewNode(keep);
  Node* child = NewNode(keep);
  Node* other = NewNode(keep);
  child->Handle()->SetId(CObjectId{0x5F5E1000, 1});
  other->Handle()->SetId(CObjectId{0x5F5E1000, 2});
  parent->AppendChild(other);
  parent->AppendChild(child);
  std::string idName = std::string("\x01") + "00015f5e1000";
  EXPECT_EQ(child->GetName(), idName);
  EXPECT_EQ(parent->FindChildByName(idName.c_str()), child->Handle());
  // Upper-case digits read the same; short, damaged or division texts find nothing.
  EXPECT_EQ(parent->FindChildByName("\x01"
                                    "00015F5E1000"),
            child->Handle());
  for (const char* text : {"\x01",
                           "\x01"
                           "0001",
                           "\x01"
                           "00015f5e10zz",
                           "\x01"
                           "0001\x01"
                           "00015f5e1000"})
    EXPECT_EQ(parent->FindChildByName(text), nullptr) << text;

  // An unnamed child is not found by a text that is no atom.
  EXPECT_EQ(parent->FindChildByName("No such name here"), nullptr);
  EXPECT_EQ(FindAtom("No such name here"), kNoAtom);
  child->SetName("X");
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(parent->FindChildByName("X"), child->Handle());
  EXPECT_EQ(child->GetName(), "X");
  child->SetName("");
  EXPECT_EQ(FindAtom("X"), kNoAtom);  // the lookups took no use of the name
  EXPECT_EQ(child->GetName(), idName);
}

// A tree object with the mark its watchers keep.
class MarkedNode : public Node, public CWatchMarkHolder {
 public:
  uint16_t* WatchMark() override { return &mark; }
  uint16_t mark = 7;
};

class TreeWatcher : public CLinkedWatcher {
 public:
  explicit TreeWatcher(const CObjRef& w) : watched(w) {}
  uint16_t GetClassId() const override { return 4; }
  const CObjRef& WatchedRef() const override { return watched; }
  CObjRef watched;
};

TEST_F(LinkedObjectTest, WatchersOfATreeAreRemovedByObjectAndBySubtree) {
  Node* root = NewNode(keep);
  auto* child = new MarkedNode;
  keep.push_back(TakeCreation(child));
  Node* grandchild = NewNode(keep);
  Node* other = NewNode(keep);
  root->AppendChild(child);
  child->AppendChild(grandchild);
  CWatchChainHead chain;
  std::vector<TreeWatcher*> watchers;
  for (Node* watched : {root, static_cast<Node*>(child), grandchild, other, grandchild}) {
    auto* watcher = new TreeWatcher(watched->SelfRef());
    watcher->SetRefCount(0);
    watcher->AppendTo(chain);
    watchers.push_back(watcher);
  }
  auto count = [&] {
    size_t n = 0;
    for (CLinkedWatcher* at = chain.first.As<CLinkedWatcher>(); at; at = at->Next()) ++n;
    return n;
  };
  CLinkedWatcher::RemoveWatcherOf(chain, grandchild->SelfRef());
  EXPECT_EQ(count(), 4u);
  CLinkedWatcher::RemoveWatchersUnder(chain, child->SelfRef());
  EXPECT_EQ(count(), 2u);
  EXPECT_EQ(child->mark, 0);
  EXPECT_EQ(chain.first.Get(), watchers[0]);
  EXPECT_EQ(chain.last, watchers[3]);
  chain.first.Release();
}

// Cycles read from a file: a sibling chain that comes back on itself and
// a parent chain that loops. Every walk ends.
class CycleTest : public ::testing::Test {
 protected:
  CycleTest() {
    owner.manager = &manager;
    owner.stream = &stream;
    stream.SetStreamOwner(&owner);
    stream.reader = [](ByteStream& s, CObjectHandle& handle) {
      CReadContext context{s, handle};
      CreateFromStreamOf<Node>(context);
    };
  }
  // A node record: next, previous, first child, last child, parent, no name.
  void AddNode(uint16_t high, uint16_t next, uint16_t previous, uint16_t first, uint16_t last, uint16_t parent,
               uint32_t storedCount) {
    ByteStream::Record record;
    record.header.type = 220;
    record.header.id = CObjectId{0x100, high};
    record.header.storedCount = storedCount;
    auto ref = [&](uint16_t h) {
      PutU8(record.body, 0);
      PutU32(record.body, h ? 0x100 : 0);
      PutU16(record.body, h);
    };
    ref(next);
    ref(previous);
    ref(first);
    if (first) ref(last);
    ref(parent);
    PutU32(record.body, 0x00000002);  // no name
    stream.records.push_back(record);
  }
  CObjectHandle* Handle(uint16_t high) { return manager.FindOrCreateHandle(CObjectId{0x100, high}, &owner); }

  RecordingHistory history{false};
  TestOwner owner{&history};
  ByteStream stream;
  CObjectManager manager;
};

TEST_F(CycleTest, WalksEndOnLoopsReadFromAFile) {
  // 1 has children 2 -> 3 -> 4 -> 2; 5's parent is 6 and 6's parent is 5.
  // A stored count is one more than the counted references to the object.
  AddNode(1, 0, 0, 2, 4, 0, 1);
  AddNode(2, 3, 4, 0, 0, 1, 3);
  AddNode(3, 4, 2, 0, 0, 1, 2);
  AddNode(4, 2, 3, 0, 0, 1, 2);
  AddNode(5, 0, 0, 0, 0, 6, 1);
  AddNode(6, 0, 0, 0, 0, 5, 1);
  CObjRef root(Handle(1));
  auto* tree = dynamic_cast<Node*>(root.Handle()->GetObject());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->Children().Count(), 3u);
  EXPECT_EQ(tree->Children().GetAt(3), nullptr);
  CObjRef outside = TakeCreation(new Node);
  EXPECT_EQ(tree->FindChildContaining(outside, false, true), nullptr);
  EXPECT_EQ(tree->FindChildByName("\x01"
                                  "000900000100"),
            nullptr);
  CObjectChain chain(nullptr);
  chain.FirstRef().Assign(Handle(2));
  EXPECT_EQ(chain.Count(), 3u);
  EXPECT_EQ(chain.GetLast(), Handle(4));
  chain.FirstRef().Release();

  CObjRef five(Handle(5));
  auto* looped = dynamic_cast<Node*>(five.Handle()->GetObject());
  ASSERT_NE(looped, nullptr);
  EXPECT_EQ(looped->Depth(), 2u);
  EXPECT_NE(looped->GetTopOfWalk(), nullptr);
  EXPECT_FALSE(looped->IsSelfOrDescendantOf(root));
  CutChain(CObjRef(Handle(2)));
}

// An object dropped with its handle one by one (a half-read object, or one
// deleted with other handles of its owner) may name handles already gone:
// its next link and child list are only forgotten. Deleted by its manager
// (every handle stands meanwhile) they are released as usual.
TEST_F(CycleTest, ObjectDroppedWithItsHandleOnlyForgetsItsLinks) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "one by one");
    stream.records.clear();
    const uint16_t base = held ? 10 : 20;
    // base: next base+1, first child base+2; both counted once by it.
    AddNode(base, base + 1, 0, base + 2, base + 2, 0, 1);
    AddNode(base + 1, 0, base, 0, 0, 0, 2);
    AddNode(base + 2, 0, 0, 0, 0, base, 2);
    CObjRef next(Handle(base + 1));
    CObjRef child(Handle(base + 2));
    CObjectHandle* dropped = Handle(base);
    auto* node = dynamic_cast<Node*>(dropped->GetObject());
    ASSERT_NE(node, nullptr);
    CPersistentObject* nextObject = next.Handle()->GetObject();
    CPersistentObject* childObject = child.Handle()->GetObject();
    ASSERT_NE(nextObject, nullptr);
    ASSERT_NE(childObject, nullptr);
    const uint32_t nextCount = nextObject->RefCount();
    const uint32_t childCount = childObject->RefCount();
    const uint16_t flags = CObjectHandle::kDestroying | (held ? CObjectHandle::kReleasedByManager : 0);
    dropped->SetFlag(flags);
    delete node;
    dropped->ClearFlag(flags);
    EXPECT_EQ(nextObject->RefCount(), held ? nextCount - 1 : nextCount);
    EXPECT_EQ(childObject->RefCount(), held ? childCount - 1 : childCount);
  }
}

}  // namespace
}  // namespace scx
