/*
 * Puts two kinds of reference word through attach, assign, release and clear, and reads the counts
 * after each step. One holds a count on a counted object; the other, the pin, holds a handle and
 * also adds to the stored count of the object behind it. Calls that adopt an existing count are
 * kept apart from calls that add one, and a counter raised in a destructor shows both leaks and
 * early or repeated destruction.
 */
#include "core/object/ObjRef.h"

#include <gtest/gtest.h>

#include "core/object/ObjectHandle.h"
#include "support/ObjectDoubles.h"

namespace scx {
namespace {

using testing::Sample;
using testing::TakeCreation;

// A counted node that may hold another one, and counts its destructions.
class Node : public CRefCounted {
 public:
  explicit Node(int* destroyed) : destroyed_(destroyed) {}
  ~Node() override { ++*destroyed_; }
  CObjRef child;

 private:
  // Borrowed, and written by the destructor, so the counter must outlive the node. Tests declare
  // it ahead of their references for that reason.
  int* destroyed_;
};

// Takes and drops a reference to itself while it is being destroyed.
class SelfTouching : public CRefCounted {
 public:
  explicit SelfTouching(int* destroyed) : destroyed_(destroyed) {}
  ~SelfTouching() override {
    ++*destroyed_;
    // The constructor adds a count and Release drops it again, after the real count has already
    // run out. If that second drop started destruction, this destructor would be entered again and
    // the counter would read 2.
    CObjRef self(this);
    self.Release();
  }

 private:
  int* destroyed_;
};

TEST(ObjRefTest, CountStartsAtOneAndBelongsToCreator) {
  int destroyed = 0;
  auto* node = new Node(&destroyed);
  EXPECT_EQ(node->RefCount(), 1u);
  {
    CObjRef ref;
    ref.AttachPointer(node);
    EXPECT_EQ(node->RefCount(), 1u);
    // AttachPointer adopted the creator's count, so only the copy adds one. Leaving the scope
    // takes the count from 2 to 1 to 0.
    CObjRef copy(ref);
    EXPECT_EQ(node->RefCount(), 2u);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjRefTest, AssigningTheHeldPointerChangesNoCount) {
  int destroyed = 0;
  // Unlike AttachPointer, this constructor adds to the creator's count, hence 2. The creator's
  // share is given back by hand further down.
  CObjRef ref(new Node(&destroyed));
  Node* node = ref.As<Node>();
  EXPECT_EQ(node->RefCount(), 2u);
  ref.Assign(node);
  EXPECT_EQ(node->RefCount(), 2u);
  ref.AssignFrom(ref);
  EXPECT_EQ(node->RefCount(), 2u);
  EXPECT_EQ(ref.Get(), node);
  node->ReleaseRef();
  ref.Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjRefTest, AssignKeepsTargetOwnedOnlyByOldTarget) {
  int destroyed = 0;
  CObjRef ref;
  ref.AttachPointer(new Node(&destroyed));
  ref.As<Node>()->child.AttachPointer(new Node(&destroyed));
  Node* child = ref.As<Node>()->child.As<Node>();
  // The parent holds the child's sole count, so the child must be counted before the parent is
  // dropped: 1 to 2, then back to 1 as the dying parent lets go.
  ref.Assign(child);  // the parent goes, the child must not
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(ref.Get(), child);
  EXPECT_EQ(child->RefCount(), 1u);
  ref.Release();
  EXPECT_EQ(destroyed, 2);

  // The same through another reference word.
  CObjRef parent;
  parent.AttachPointer(new Node(&destroyed));
  parent.As<Node>()->child.AttachPointer(new Node(&destroyed));
  CObjRef other(parent);
  parent.Release();
  // The source word lies inside the object this call destroys, so its pointer has to be read
  // before the old target is released.
  other.AssignFrom(other.As<Node>()->child);
  EXPECT_EQ(destroyed, 3);
  other.Release();
  EXPECT_EQ(destroyed, 4);
}

TEST(ObjRefTest, DestructorTouchingItselfDestroysOnce) {
  int destroyed = 0;
  CObjRef ref;
  ref.AttachPointer(new SelfTouching(&destroyed));
  ref.Release();
  EXPECT_EQ(destroyed, 1);
}

TEST(ObjRefTest, NullReferenceIsEmptyAndStaysSo) {
  const CObjRef& null = NullObjRef();
  EXPECT_TRUE(null.IsEmpty());
  EXPECT_EQ(&null, &NullObjRef());
  CObjRef copy(null);
  copy.Release();  // releasing an empty word does nothing
  int destroyed = 0;
  CObjRef ref(new Node(&destroyed));
  ref.As<Node>()->ReleaseRef();
  ref.AssignFrom(null);
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(null.IsEmpty());
}

TEST(ObjRefTest, AttachMovesTheCountAndClearForgetsIt) {
  int destroyed = 0;
  CObjRef a;
  a.AttachPointer(new Node(&destroyed));
  Node* node = a.As<Node>();
  CObjRef b;
  b.Attach(a);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(node->RefCount(), 1u);
  CRefCounted* out = nullptr;
  // GetCounted hands out a pointer with a count of its own, which ReleaseObjRefCopy must return;
  // Peek below adds none.
  b.GetCounted(out);
  EXPECT_EQ(node->RefCount(), 2u);
  ReleaseObjRefCopy(out);
  EXPECT_EQ(node->RefCount(), 1u);
  CRefCounted* peeked = nullptr;
  b.Peek(peeked);
  b.Clear();  // the count moves to whoever holds `peeked`
  EXPECT_EQ(node->RefCount(), 1u);
  ReleaseObjRefCopy(peeked);
  EXPECT_EQ(destroyed, 1);
}

TEST(PinnedObjRefTest, AssignMovesOneStoredReference) {
  CObjRef a = TakeCreation(new Sample(1));
  CObjRef b = TakeCreation(new Sample(2));
  CObjectHandle* ha = a.Handle();
  CObjectHandle* hb = b.Handle();
  CPinnedObjRef pin(ha);
  // The word `a` accounts for one stored reference and one handle count, and the pin adds one of
  // each.
  EXPECT_EQ(ha->Current()->StoredCount(), 2);
  EXPECT_EQ(ha->RefCount(), 2u);
  pin.Assign(hb);
  EXPECT_EQ(ha->Current()->StoredCount(), 1);
  EXPECT_EQ(ha->RefCount(), 1u);
  EXPECT_EQ(hb->Current()->StoredCount(), 2);
  EXPECT_EQ(hb->RefCount(), 2u);
  pin.Assign(hb);
  EXPECT_EQ(hb->Current()->StoredCount(), 2);
  pin.Release();
  EXPECT_EQ(hb->Current()->StoredCount(), 1);
}

TEST(PinnedObjRefTest, PinnedObjectLivesUntilLastHolderGoes) {
  int before = Sample::destroyed;
  CObjRef a = TakeCreation(new Sample(1));
  CPinnedObjRef pin(a.Handle());
  a.Release();
  EXPECT_EQ(Sample::destroyed, before);
  CPinnedObjRef other;
  other.TakeOver(pin);
  EXPECT_TRUE(pin.IsEmpty());
  other.Release();
  EXPECT_EQ(Sample::destroyed, before + 1);
}

TEST(PinnedObjRefTest, ReleaseAndDestroyRunsFinalReleaseOnce) {
  int before = Sample::destroyed;
  CObjRef a = TakeCreation(new Sample(1));
  CPinnedObjRef pin(a.Handle());
  // Clear forgets without releasing, so the counts of `a` remain and a plain Release of the pin
  // would leave the object alive. ReleaseAndDestroy ends it regardless.
  a.Clear();  // the document unload drops this count with the object
  pin.ReleaseAndDestroy();
  EXPECT_EQ(Sample::destroyed, before + 1);
  EXPECT_TRUE(pin.IsEmpty());
}

}  // namespace
}  // namespace scx
