/*
 * Checks how a stack links its elements, which hooks it runs on push and pop, and who deletes an
 * element. Elements are intrusive list nodes: next points down the stack and previous points up.
 * Pop hands the element back to the caller, while PopAll and the stack's destructor delete what
 * they pop. A log shared by the elements records the hooks and deletions, so the tests can compare
 * their order.
 */
#include "core/containers/Stack.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace scx {
namespace {

// Records every hook into a shared log and refuses what it is told to.
class LoggingElement : public CStackElement {
 public:
  // The log is held by pointer and written even by the destructor, so it must outlive the element.
  LoggingElement(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  ~LoggingElement() override { log_->push_back("delete " + name_); }

  bool MayCover(CStack&, CStackElement&) override { return !refuseCover; }
  bool MayPop(CStack&) override { return !refusePop; }
  void OnPushed(CStack&) override { log_->push_back("pushed " + name_); }
  void OnPopped(CStack&) override { log_->push_back("popped " + name_); }
  void OnUncovered(CStack&) override { log_->push_back("uncovered " + name_); }

  bool refuseCover = false;
  bool refusePop = false;

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

using Log = std::vector<std::string>;

TEST(StackTest, PushLinksElementsAndRunsHooksOnlyWhenAsked) {
  Log log;
  CStack stack;
  LoggingElement a("a", &log), b("b", &log);
  EXPECT_TRUE(stack.Push(a, StackHooks::kRun));
  EXPECT_TRUE(stack.Push(b, StackHooks::kSkip));
  EXPECT_EQ(log, (Log{"pushed a"}));
  EXPECT_EQ(stack.GetTop(), &b);
  EXPECT_EQ(b.GetBelow(), &a);
  EXPECT_EQ(a.GetPrevious(), &b);
  EXPECT_EQ(b.GetPrevious(), nullptr);
  // Both elements are local variables, so they have to leave the stack before its destructor would
  // delete them.
  EXPECT_EQ(stack.Pop(StackHooks::kSkip), &b);
  EXPECT_EQ(stack.Pop(StackHooks::kSkip), &a);
  EXPECT_TRUE(stack.IsEmpty());
}

TEST(StackTest, TopThatRefusesToBeCoveredLeavesStackUnchanged) {
  Log log;
  CStack stack;
  LoggingElement a("a", &log), b("b", &log);
  a.refuseCover = true;
  ASSERT_TRUE(stack.Push(a, StackHooks::kRun));
  // The current top is asked before anything is linked, so after a refusal b has no neighbours and
  // its pushed hook has not run.
  EXPECT_FALSE(stack.Push(b, StackHooks::kRun));
  EXPECT_EQ(stack.GetTop(), &a);
  EXPECT_EQ(a.GetPrevious(), nullptr);
  EXPECT_EQ(b.GetNext(), nullptr);
  EXPECT_EQ(log, (Log{"pushed a"}));
  stack.Pop(StackHooks::kSkip);
}

TEST(StackTest, PopWithoutHooksStillUncoversButDoesNotAskOrTellThePopped) {
  Log log;
  CStack stack;
  LoggingElement a("a", &log), b("b", &log);
  stack.Push(a, StackHooks::kSkip);
  stack.Push(b, StackHooks::kSkip);
  b.refusePop = true;
  EXPECT_EQ(stack.Pop(StackHooks::kRun), nullptr);  // refused
  EXPECT_EQ(stack.GetTop(), &b);
  // Skipping hooks silences only the popped element: b is neither asked nor told, yet a still
  // learns that it is uncovered.
  EXPECT_EQ(stack.Pop(StackHooks::kSkip), &b);  // MayPop is not asked
  EXPECT_EQ(log, (Log{"uncovered a"}));
  EXPECT_EQ(b.GetNext(), nullptr);
  EXPECT_EQ(a.GetPrevious(), nullptr);
  EXPECT_EQ(stack.Pop(StackHooks::kRun), &a);
  EXPECT_EQ(log, (Log{"uncovered a", "popped a"}));
  EXPECT_EQ(stack.Pop(StackHooks::kRun), nullptr);
}

TEST(StackTest, PopAllDeletesDownToAnElementThatRefuses) {
  Log log;
  {
    CStack stack;
    auto* bottom = new LoggingElement("bottom", &log);
    auto* middle = new LoggingElement("middle", &log);
    auto* top = new LoggingElement("top", &log);
    stack.Push(*bottom, StackHooks::kSkip);
    stack.Push(*middle, StackHooks::kSkip);
    stack.Push(*top, StackHooks::kSkip);
    middle->refusePop = true;
    // PopAll stops at the first refusal, so bottom is never reached. For top the order is
    // uncovering the element below, telling the popped one, then deleting it.
    stack.PopAll();
    EXPECT_EQ(stack.GetTop(), middle);
    EXPECT_EQ(log, (Log{"uncovered middle", "popped top", "delete top"}));
    // The refusal is lifted so that the destructor can empty the stack.
    middle->refusePop = false;
    log.clear();
  }  // the stack's destructor pops and deletes the rest
  EXPECT_EQ(log, (Log{"uncovered bottom", "popped middle", "delete middle", "popped bottom", "delete bottom"}));
}

TEST(ListNodeTest, DestroyedNodeJoinsItsNeighbours) {
  CListNode first;
  // The arguments are next and then previous, and the constructor links the neighbours as well.
  CListNode last(nullptr, &first);
  {
    CListNode middle(&last, &first);
    EXPECT_EQ(first.GetNext(), &middle);
    EXPECT_EQ(last.GetPrevious(), &middle);
  }
  EXPECT_EQ(first.GetNext(), &last);
  EXPECT_EQ(last.GetPrevious(), &first);
}

}  // namespace
}  // namespace scx
