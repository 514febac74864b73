// The object-id index: a red-black tree whose nodes are the handles
// themselves (their left and right links and colour flag), so indexing a
// handle costs no allocation.
#ifndef SCX_CORE_OBJECT_OBJECTIDINDEX_H
#define SCX_CORE_OBJECT_OBJECTIDINDEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"

namespace scx {

class CRecountWorkList;
class CVersionHistory;
struct CRecountPass;

class CObjectIdIndex {
 public:
  // Deep enough for any tree of 2^32 nodes (height at most 2 log2(n+1)).
  static constexpr int kMaxDepth = 72;
  // Walk orders of the passes.
  enum class Order : uint8_t { kInOrder, kPreOrder };

  CObjectIdIndex();
  CObjectIdIndex(const CObjectIdIndex&) = delete;
  CObjectIdIndex& operator=(const CObjectIdIndex&) = delete;

  CObjectHandle* Find(const CObjectId& id) const;
  // The same descent, keeping the path cursors; the nil node when absent.
  CObjectHandle* Search(const CObjectId& id);
  void Insert(CObjectHandle* node);
  // Unlinks the node of that id and answers it; none when absent.
  CObjectHandle* Remove(const CObjectId& id);
  // Unlinks exactly this node (ids may repeat in damaged files).
  bool RemoveNode(CObjectHandle* node);

  // In-order walk; stops as soon as the functor answers true, and then
  // answers true.
  template <typename F>
  bool ForEach(F&& f) const {
    return Walk(Order::kInOrder, [&](CObjectHandle* n) { return f(n); });
  }
  // Walks again from the start whenever the tree changes under a walk, until
  // one walk completes unchanged; ORs the answers of all walks.
  template <typename F>
  uint16_t WalkUntilSettled(Order order, F&& f);

  void SetOwnerAll(CVersionHistory* history);
  void ClearPassFlags();
  void ClearSideStreamMarks();
  void BeginRecount();
  uint16_t ReconcileAll(CRecountPass& pass);
  uint16_t CheckAll(std::string* report, IntegrityRepair repair);

  CObjectHandle* Root() const { return head_.right; }
  bool IsEmpty() const { return head_.right == nil_; }
  bool Changed() const { return changed_ != 0; }
  void ClearChanged() { changed_ = 0; }
  size_t Count() const;
  // Height of the tree; for checks of its balance.
  int Height() const;
  // True when colours and black heights obey the red-black rules.
  bool IsValidRedBlack() const;

 private:
  template <typename F>
  bool Walk(Order order, F&& f) const;
  void Reorient(const CObjectId& id);
  CObjectHandle* Rotate(const CObjectId& id, CObjectHandle* parent);
  void Unlink(CObjectHandle* node, CObjectHandle** path, int depth);
  bool PathTo(CObjectHandle* node, const CObjectHandle* target, CObjectHandle** path, int& depth) const;

  // A large index keeps one bit per hash of each id it took in, so that a
  // search for an id it never held answers without a descent: a division's
  // manager asks its parent's large index for every new id it reads. Bits are
  // only set; they are built again from the tree when it has doubled.
  static constexpr size_t kIdBitsFromNodes = 1024;
  static constexpr size_t kIdBitsPerNode = 16;
  static size_t IdBit(const CObjectId& id, size_t bitCount);
  bool MayHold(const CObjectId& id) const;
  void NoteInsertedId(const CObjectId& id);

  // Handles found or inserted lately, one slot for each hash of an id: a
  // reader looks up the same few styles, stories and neighbours again and
  // again. A removal clears its slot. Where ids repeat, which of the equal
  // nodes a search meets depends on the tree's shape, so the slots go unused.
  static constexpr size_t kRecentSlots = 16;
  static size_t RecentSlot(const CObjectId& id) { return (id.low * 31u + id.high) & (kRecentSlots - 1); }
  void Remember(CObjectHandle* node) const;
  mutable CObjectHandle* recent_[kRecentSlots] = {};
  bool idsRepeat_ = false;

  // The shared leaf, kept here so that every step of a descent is a compare.
  CObjectHandle* const nil_ = NilIndexNode();
  size_t nodes_ = 0;
  std::vector<uint64_t> idBits_;
  mutable CObjectHandle head_;
  uint16_t changed_ = 0;
  CObjectHandle* current_ = nullptr;
  CObjectHandle* parent_ = nullptr;
  CObjectHandle* grand_ = nullptr;
  CObjectHandle* great_ = nullptr;
};

template <typename F>
bool CObjectIdIndex::Walk(Order order, F&& f) const {
  CObjectHandle* stack[kMaxDepth];
  int depth = 0;
  CObjectHandle* node = head_.right;
  if (order == Order::kPreOrder) {
    if (node != nil_) stack[depth++] = node;
    while (depth > 0) {
      node = stack[--depth];
      if (f(node)) return true;
      if (node->right != nil_) stack[depth++] = node->right;
      if (node->left != nil_) stack[depth++] = node->left;
    }
    return false;
  }
  while (depth > 0 || node != nil_) {
    while (node != nil_) {
      stack[depth++] = node;
      node = node->left;
    }
    node = stack[--depth];
    if (f(node)) return true;
    node = node->right;
  }
  return false;
}

template <typename F>
uint16_t CObjectIdIndex::WalkUntilSettled(Order order, F&& f) {
  uint16_t answer = 0;
  for (;;) {
    changed_ = 0;
    bool interrupted = Walk(order, [&](CObjectHandle* node) {
      answer |= f(node);
      return changed_ != 0;
    });
    if (!interrupted) return answer;
  }
}

}  // namespace scx

#endif
