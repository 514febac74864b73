/*
 * Exercises the list and chain types that objects hang in: a list that may own its nodes, a list
 * whose elements can leave by themselves, and watcher chains held together by reference counts.
 * The watcher tests build chains from objects whose count is first set to zero, so that the
 * chain's references alone keep them alive. Several tests then release only the head and rely on
 * the rest following, in two cases with a million links, where a recursive release would exhaust
 * the stack.
 */
#include "core/object/Watcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/containers/IntrusiveList.h"

namespace scx {
namespace {

// Counts destructions in an int owned by the test, which shows whether a list deleted its nodes. A
// null pointer turns the counting off.
class Node : public CListNode {
 public:
  explicit Node(int* destroyed) : destroyed_(destroyed) {}
  ~Node() override {
    if (destroyed_) ++*destroyed_;
  }

 private:
  int* destroyed_;
};

TEST(IntrusiveListTest, AppendPrependRemoveAndIndex) {
  int destroyed = 0;
  CIntrusiveList list;
  Node* a = static_cast<Node*>(list.Append(new Node(&destroyed)));
  Node* b = static_cast<Node*>(list.Append(new Node(&destroyed)));
  // The order is now c, a, b, which the index checks below rely on.
  Node* c = static_cast<Node*>(list.Prepend(new Node(&destroyed)));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetAt(0), c);
  EXPECT_EQ(list.GetAt(2), b);
  EXPECT_EQ(list.GetAt(3), nullptr);
  EXPECT_EQ(list.GetAt(60000), nullptr);
  // Remove unlinks without deleting, so the test deletes a itself. b and c are removed too but
  // appended again, and DeleteAll brings the count from 1 to 3.
  list.Remove(a);
  EXPECT_EQ(a->GetNext(), nullptr);
  EXPECT_EQ(a->GetPrevious(), nullptr);
  EXPECT_EQ(c->GetNext(), b);
  delete a;
  list.Remove(c);
  list.Remove(b);
  EXPECT_EQ(list.First(), nullptr);
  EXPECT_EQ(list.Last(), nullptr);
  list.Append(b);
  list.Append(c);
  list.DeleteAll();
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(list.Count(), 0);
}

TEST(IntrusiveListTest, ListThatDoesNotOwnKeepsItsElements) {
  int destroyed = 0;
  Node a(&destroyed);
  Node b(&destroyed);
  {
    // The nodes live on the stack, so a list that deleted them would be fatal. In this mode
    // DeleteAll leaves even the links alone, and they remain after the list has gone.
    CIntrusiveList list(CIntrusiveList::kDoesNotOwn);
    list.Append(&a);
    list.Append(&b);
    list.DeleteAll();
    EXPECT_EQ(list.Count(), 2);
  }
  EXPECT_EQ(destroyed, 0);
  EXPECT_EQ(a.GetNext(), &b);
}

struct Linked : CListLink {};

TEST(LinkedListTest, ElementsLeaveWithoutTheirListAndMoveBetweenLists) {
  CLinkedList<Linked> one;
  CLinkedList<Linked> two;
  Linked a, b, c;
  one.Append(&a);
  one.Append(&b);
  one.Append(&c);
  EXPECT_EQ(one.First(), &a);
  EXPECT_EQ(one.Next(&a), &b);
  EXPECT_EQ(one.Next(&c), nullptr);
  // An element leaves whatever list holds it; appending moves it.
  b.LeaveList();
  EXPECT_FALSE(b.IsInList());
  EXPECT_EQ(one.Next(&a), &c);
  EXPECT_EQ(one.Next(&b), nullptr);
  // No removal from the first list is needed beforehand: c leaves it as part of the append, so a
  // becomes its last element.
  two.Append(&c);
  EXPECT_EQ(one.Next(&a), nullptr);
  EXPECT_EQ(two.First(), &c);
  {
    // Destroyed at the end of this block while still in the list; its destructor must unlink it,
    // or c would point at a dead element.
    Linked d;
    two.Append(&d);
  }
  EXPECT_EQ(two.Next(&c), nullptr);
  two.Clear();
  EXPECT_TRUE(two.IsEmpty());
  EXPECT_FALSE(c.IsInList());
  EXPECT_TRUE(a.IsInList());
}

// Shared by the tests through the Cursor hooks, so a test that compares it has to clear it first.
std::vector<std::string> events;

class Cursor : public CWatcher {
 public:
  explicit Cursor(std::string name) : name_(std::move(name)) {}
  uint16_t GetClassId() const override { return 4; }
  void OnWatched() override { events.push_back("watch " + name_); }
  void OnUnwatched() override { events.push_back("unwatch " + name_); }

 private:
  std::string name_;
};

class LinkedCursor : public CLinkedWatcher {
 public:
  uint16_t GetClassId() const override { return 51; }
};

Cursor* Make(const char* name) {
  auto* c = new Cursor(name);
  c->SetRefCount(0);  // the chain takes the first count
  return c;
}

TEST(WatcherTest, LinkAndUnlinkKeepTheHeadAndCallTheHooks) {
  events.clear();
  CObjRef head;
  Cursor* a = Make("a");
  Cursor* b = Make("b");
  Cursor* c = Make("c");
  // With an empty chain and no predecessor, a becomes the head.
  a->LinkAfter(&head, nullptr);
  b->Append(head);
  c->LinkAfter(&head, a);  // a, c, b
  EXPECT_EQ(head.Get(), a);
  EXPECT_EQ(a->Next(), c);
  EXPECT_EQ(c->Next(), b);
  EXPECT_EQ(CWatcher::GetLast(head), b);
  EXPECT_EQ(b->FindPrevious(head), c);

  // The chain held the only reference, so a is destroyed here and must not be touched again.
  a->Unlink(&head);  // unlinking the first moves the head to the second
  EXPECT_EQ(head.Get(), c);
  b->Unlink(&head);
  EXPECT_EQ(c->Next(), nullptr);
  EXPECT_EQ(events, (std::vector<std::string>{"watch a", "watch b", "watch c", "unwatch a", "unwatch b"}));
  head.Release();  // c goes; a and b went when unlinked
}

TEST(WatcherTest, DestroyingTheHeadOfAMillionWatchersDoesNotRecurse) {
  CObjRef head;
  for (int i = 0; i < 1000000; ++i) {
    auto* w = new LinkedCursor;
    w->SetRefCount(0);
    w->LinkFirst(&head);
  }
  head.Release();  // would overflow the stack if each release released the next
  SUCCEED();
}

TEST(WatcherTest, PlainChainOfAMillionAndWatchLinksAlsoCutIteratively) {
  CObjRef head;
  for (int i = 0; i < 1000000; ++i) {
    auto* w = new Cursor("");
    w->SetRefCount(0);
    // Holds a reference of its own while the watcher is being linked.
    CObjRef keep(w);
    w->LinkAfter(&head, nullptr);
  }
  // Drops the million entries the linking recorded before the release starts.
  events.clear();
  head.Release();

  CObjRef links;
  for (int i = 0; i < 1000000; ++i) {
    CObjRef link(CWatchLink::Create().Get());
    CWatchLink* l = link.As<CWatchLink>();
    // Each pass puts the new link in front: the former head becomes its next and points back to
    // it, and links then names the new one.
    l->next.Attach(links);
    if (l->next) l->next.As<CWatchLink>()->previous = l;
    links.Attach(link);
  }
  EXPECT_EQ(links.As<CWatchLink>()->GetClassId(), CWatchLink::kClassId);
  links.Release();
}

TEST(LinkedWatcherTest, ChainHeadKeepsFirstAndLast) {
  CWatchChainHead chain;
  auto* a = new LinkedCursor;
  auto* b = new LinkedCursor;
  auto* c = new LinkedCursor;
  for (auto* w : {a, b, c}) w->SetRefCount(0);
  a->AppendTo(chain);  // empty chain: prepends
  b->AppendTo(chain);
  c->PrependTo(chain);  // c, a, b
  EXPECT_EQ(chain.first.Get(), c);
  EXPECT_EQ(chain.last, b);
  EXPECT_EQ(a->Previous(), c);
  EXPECT_EQ(b->Previous(), a);
  // Without this reference RemoveFrom would drop the last one, and the check of b's previous
  // pointer would read a destroyed object. keepC does the same for c.
  CObjRef keepB(b);
  b->RemoveFrom(chain);
  EXPECT_EQ(chain.last, a);
  EXPECT_EQ(a->Next(), nullptr);
  EXPECT_EQ(b->Previous(), nullptr);
  CObjRef keepC(c);
  c->RemoveFrom(chain);
  EXPECT_EQ(chain.first.Get(), a);
  EXPECT_EQ(a->Previous(), nullptr);
  chain.first.Release();
}

}  // namespace
}  // namespace scx
