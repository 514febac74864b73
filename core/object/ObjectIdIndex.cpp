/*
 * Keeps object handles in a red-black tree ordered by id, hung from the right link of head_, with
 * nil_ standing for an absent child. Insertion repairs the tree on its way down through the cursor
 * members; removal gathers the ancestors in a local path, since nodes have no parent link, and
 * repairs upwards along it. Find consults the recently used handles and the hash bits before it
 * descends. Insert and Unlink both set changed_, which makes WalkUntilSettled start again, so
 * passes whose callbacks may load or repair objects use that walk and the plain ones use ForEach.
 */
#include "core/object/ObjectIdIndex.h"

#include <algorithm>
#include <bit>
#include <set>

#include "core/object/ReferenceRecount.h"

namespace scx {

namespace {

bool Less(const CObjectId& a, const CObjectId& b) { return a < b; }

// The argument is the parent's own link, so the last assignment hooks the raised child in place.
// The left child must be a real node.
void RotateWithLeftChild(CObjectHandle*& k2) {
  CObjectHandle* k1 = k2->left;
  k2->left = k1->right;
  k1->right = k2;
  k2 = k1;
}

void RotateWithRightChild(CObjectHandle*& k1) {
  CObjectHandle* k2 = k1->right;
  k1->right = k2->left;
  k2->left = k1;
  k1 = k2;
}

// Replaces the child link of parent that points at `from`.
void ReplaceChild(CObjectHandle* parent, CObjectHandle* from, CObjectHandle* to) {
  // A node that is not the left child is taken to be the right one, so from must really be a child
  // of parent.
  if (parent->left == from)
    parent->left = to;
  else
    parent->right = to;
}

// Needs a real right child. The caller supplies the parent from its path and must correct that
// path afterwards if it goes on using it.
void RotateLeftAt(CObjectHandle* node, CObjectHandle* parent) {
  CObjectHandle* r = node->right;
  node->right = r->left;
  r->left = node;
  ReplaceChild(parent, node, r);
}

void RotateRightAt(CObjectHandle* node, CObjectHandle* parent) {
  CObjectHandle* l = node->left;
  node->left = l->right;
  l->right = node;
  ReplaceChild(parent, node, l);
}

bool IsBlack(const CObjectHandle* node, const CObjectHandle* nil) { return node == nil || !node->IsRed(); }

}  // namespace

CObjectIdIndex::CObjectIdIndex() {
  head_.left = nil_;
  head_.right = nil_;
}

size_t CObjectIdIndex::IdBit(const CObjectId& id, size_t bitCount) {
  // Multiplicative hashing: the top bits of the product, as many as the
  // (power of two) count of bits needs.
  const uint64_t key = ((uint64_t{id.high} << 32) | id.low) * 0x9E3779B97F4A7C15ull;
  // The count is at least 64, which keeps the shift below 64. With 32768 bits the shift is 49 and
  // leaves a 15-bit number.
  return static_cast<size_t>(key >> (64 - std::countr_zero(bitCount)));
}

bool CObjectIdIndex::MayHold(const CObjectId& id) const {
  if (idBits_.empty()) return true;
  size_t bit = IdBit(id, idBits_.size() * 64);
  // A set bit proves nothing: another id may share it, and removals leave bits standing.
  return (idBits_[bit / 64] >> (bit % 64)) & 1u;
}

void CObjectIdIndex::NoteInsertedId(const CObjectId& id) {
  ++nodes_;
  if (nodes_ < kIdBitsFromNodes) return;
  // At 1024 nodes 16384 bits are needed and 32768 are made; the next rebuild comes at node 2049,
  // when 32784 exceeds that.
  if (nodes_ * kIdBitsPerNode > idBits_.size() * 64) {
    // A power of two of at least twice the bits the nodes need.
    size_t words = 1;
    while (words * 64 < 2 * nodes_ * kIdBitsPerNode) words *= 2;
    idBits_.assign(words, 0);
    ForEach([&](CObjectHandle* n) {
      size_t bit = IdBit(n->Id(), words * 64);
      idBits_[bit / 64] |= uint64_t{1} << (bit % 64);
      return false;
    });
  }
  size_t bit = IdBit(id, idBits_.size() * 64);
  idBits_[bit / 64] |= uint64_t{1} << (bit % 64);
}

void CObjectIdIndex::Remember(CObjectHandle* node) const {
  if (!idsRepeat_) recent_[RecentSlot(node->Id())] = node;
}

CObjectHandle* CObjectIdIndex::Find(const CObjectId& id) const {
  // Different ids share a slot, as low 1 and low 17 do with high 0 (both slot 15), so the id
  // itself must match.
  if (CObjectHandle* recent = recent_[RecentSlot(id)]; recent && recent->Id() == id) return recent;
  if (!MayHold(id)) return nullptr;
  CObjectHandle* node = head_.right;
  while (node != nil_) {
    if (id == node->Id()) {
      Remember(node);
      return node;
    }
    node = Less(id, node->Id()) ? node->left : node->right;
  }
  return nullptr;
}

// Unlike Find, this goes straight to the tree and answers nil_, not a null pointer, when the id is
// absent.
CObjectHandle* CObjectIdIndex::Search(const CObjectId& id) {
  great_ = grand_ = parent_ = &head_;
  current_ = head_.right;
  while (current_ != nil_ && !(id == current_->Id())) {
    great_ = grand_;
    grand_ = parent_;
    parent_ = current_;
    current_ = Less(id, current_->Id()) ? current_->left : current_->right;
  }
  return current_;
}

// Rotates the child of parent that lies towards id with its own child on that side, and answers
// the node now on top. The head counts as below every id, so its path leads right.
CObjectHandle* CObjectIdIndex::Rotate(const CObjectId& id, CObjectHandle* parent) {
  if (parent != &head_ && Less(id, parent->Id())) {
    Less(id, parent->left->Id()) ? RotateWithLeftChild(parent->left) : RotateWithRightChild(parent->left);
    return parent->left;
  }
  Less(id, parent->right->Id()) ? RotateWithLeftChild(parent->right) : RotateWithRightChild(parent->right);
  return parent->right;
}

// Splits a node whose children are both red, rotating when its parent is red too.
void CObjectIdIndex::Reorient(const CObjectId& id) {
  current_->SetRed(true);
  // The leaf is shared by the whole tree, so its colour must not be written. For a freshly linked
  // node both children are nil_ and only the red colouring above takes effect.
  if (current_->left != nil_) current_->left->SetRed(false);
  if (current_->right != nil_) current_->right->SetRed(false);
  if (parent_ != &head_ && parent_->IsRed()) {
    grand_->SetRed(true);
    bool grandLess = grand_ != &head_ && Less(id, grand_->Id());
    // A bent path is straightened first. With grand 10, parent 5 and id 7, the first rotation puts
    // 7 above 5, the second puts 7 above 10; 7 ends black with 5 and 10 red below it.
    if (grandLess != Less(id, parent_->Id())) parent_ = Rotate(id, grand_);
    current_ = Rotate(id, great_);
    current_->SetRed(false);
  }
  // A black root means that a red parent always has a real grandparent to rotate.
  head_.right->SetRed(false);
}

// The id must be set before this call, as it decides the place and is not followed if it changes
// later.
void CObjectIdIndex::Insert(CObjectHandle* node) {
  changed_ = 1;
  const CObjectId id = node->Id();
  node->left = node->right = nil_;
  current_ = parent_ = grand_ = great_ = &head_;
  CObjectHandle* next = head_.right;
  while (next != nil_) {
    great_ = grand_;
    grand_ = parent_;
    parent_ = current_;
    current_ = next;
    // Splitting such nodes on the way down leaves no red sibling beside a red parent at the
    // bottom, so no second pass upwards is needed.
    if (current_->left->IsRed() && current_->right->IsRed() && current_->left != nil_ && current_->right != nil_)
      Reorient(id);
    // Every node of an equal id lies on this path.
    if (!idsRepeat_ && id == current_->Id()) {
      idsRepeat_ = true;
      // Find reads the slots without asking idsRepeat_, so they must be emptied here; Remember
      // then keeps them empty.
      std::fill(std::begin(recent_), std::end(recent_), nullptr);
    }
    next = Less(id, current_->Id()) ? current_->left : current_->right;
  }
  great_ = grand_;
  grand_ = parent_;
  parent_ = current_;
  current_ = node;
  if (parent_ == &head_ || !Less(id, parent_->Id()))
    parent_->right = node;
  else
    parent_->left = node;
  Reorient(id);
  // Comes after the linking, because a rebuild of the bits walks the tree and must meet the new
  // node too.
  NoteInsertedId(id);
  Remember(node);
}

// Where ids repeat, this takes the first equal node met from the root. The node is only unlinked;
// deleting it stays with the caller.
CObjectHandle* CObjectIdIndex::Remove(const CObjectId& id) {
  CObjectHandle* path[kMaxDepth];
  int depth = 0;
  path[depth++] = &head_;
  CObjectHandle* node = head_.right;
  while (node != nil_ && !(id == node->Id())) {
    path[depth++] = node;
    node = Less(id, node->Id()) ? node->left : node->right;
  }
  if (node == nil_) return nullptr;
  Unlink(node, path, depth);
  return node;
}

bool CObjectIdIndex::RemoveNode(CObjectHandle* target) {
  CObjectHandle* path[kMaxDepth];
  int depth = 0;
  path[depth++] = &head_;
  if (!PathTo(head_.right, target, path, depth)) return false;
  Unlink(target, path, depth);
  return true;
}

// Appends the ancestors of target below node to the path. An equal key goes
// to the right when inserted, but rotations may then move a node of the same
// id to the left of another: both sides of such a node are searched.
bool CObjectIdIndex::PathTo(CObjectHandle* node, const CObjectHandle* target, CObjectHandle** path, int& depth) const {
  const CObjectId& id = target->Id();
  while (node != nil_ && node != target) {
    if (depth >= kMaxDepth - 1) return false;
    path[depth++] = node;
    if (id == node->Id()) {
      const int here = depth;
      if (PathTo(node->left, target, path, depth)) return true;
      // Drops the ancestors that the failed search on the left had added.
      depth = here;
      node = node->right;
    } else {
      node = Less(id, node->Id()) ? node->left : node->right;
    }
  }
  return node == target;
}

// path[0..depth-1] are the ancestors of z, head first.
void CObjectIdIndex::Unlink(CObjectHandle* z, CObjectHandle** path, int depth) {
  changed_ = 1;
  --nodes_;
  // Otherwise Find could answer a handle that its caller has since deleted. The slot may belong to
  // another id, hence the comparison.
  if (CObjectHandle*& recent = recent_[RecentSlot(z->Id())]; recent == z) recent = nullptr;
  CObjectHandle* nil = nil_;
  int zIndex = depth;
  path[depth++] = z;
  CObjectHandle* y = z;
  // A node with two children is replaced by its successor y, the leftmost node on its right, which
  // has no left child. So y has at most one child, x, to fill its gap.
  if (z->left != nil_ && z->right != nil_) {
    y = z->right;
    while (y->left != nil_) {
      path[depth++] = y;
      y = y->left;
    }
  }
  CObjectHandle* x = y->left != nil_ ? y->left : y->right;
  // Removing 5 with right child 8 and 6 left of 8 makes y 6 and its parent 8. Were 8 itself the
  // successor, the last path entry would be 5, the removed node.
  int parentIndex = y == z ? zIndex - 1 : depth - 1;
  ReplaceChild(path[parentIndex], y, x);
  // Must be read before y takes over the colour of z. Taking out a red node changes no black
  // height.
  bool removedBlack = !y->IsRed();
  if (y != z) {
    // The successor takes the removed node's place, links and colour.
    y->left = z->left;
    y->right = z->right;
    y->SetRed(z->IsRed());
    ReplaceChild(path[zIndex - 1], z, y);
    // If z was the parent of y, parentIndex names this entry, and the repair must now find y
    // there.
    path[zIndex] = y;
  }
  if (removedBlack) {
    int pi = parentIndex;
    // Paths through x are one black node short. The loop either settles this by rotation or passes
    // the shortage up until x is red or the root.
    while (x != head_.right && IsBlack(x, nil)) {
      CObjectHandle* p = path[pi];
      if (x == p->left) {
        CObjectHandle* w = p->right;
        // A red sibling is rotated above p, giving x a black sibling. The path gains w above p, so
        // that the entry before p is its parent again.
        if (w->IsRed()) {
          w->SetRed(false);
          p->SetRed(true);
          RotateLeftAt(p, path[pi - 1]);
          path[pi] = w;
          path[++pi] = p;
          w = p->right;
        }
        // Reddening the sibling makes both sides equally short, so the shortage moves up to p.
        if (IsBlack(w->left, nil) && IsBlack(w->right, nil)) {
          w->SetRed(true);
          x = p;
          --pi;
        } else {
          // Only the near child of w is red here; this turn moves the red to the far side, which
          // the final rotation needs.
          if (IsBlack(w->right, nil)) {
            w->left->SetRed(false);
            w->SetRed(true);
            RotateRightAt(w, p);
            w = p->right;
          }
          w->SetRed(p->IsRed());
          p->SetRed(false);
          w->right->SetRed(false);
          RotateLeftAt(p, path[pi - 1]);
          // The final rotation has added the missing black node, so the repair is over; x becomes
          // the root only for the colouring after the loop.
          x = head_.right;
          break;
        }
      } else {
        // The mirror image of the branch above, with left and right exchanged.
        CObjectHandle* w = p->left;
        if (w->IsRed()) {
          w->SetRed(false);
          p->SetRed(true);
          RotateRightAt(p, path[pi - 1]);
          path[pi] = w;
          path[++pi] = p;
          w = p->left;
        }
        if (IsBlack(w->left, nil) && IsBlack(w->right, nil)) {
          w->SetRed(true);
          x = p;
          --pi;
        } else {
          if (IsBlack(w->left, nil)) {
            w->right->SetRed(false);
            w->SetRed(true);
            RotateLeftAt(w, p);
            w = p->left;
          }
          w->SetRed(p->IsRed());
          p->SetRed(false);
          w->left->SetRed(false);
          RotateRightAt(p, path[pi - 1]);
          x = head_.right;
          break;
        }
      }
    }
    // A red x makes up the shortage by turning black, as when a black node leaves one red child.
    // The shared leaf is left alone.
    if (x != nil_) x->SetRed(false);
  }
  if (head_.right != nil_) head_.right->SetRed(false);
  z->left = z->right = nil;
  z->SetRed(false);
}

void CObjectIdIndex::SetOwnerAll(CVersionHistory* history) {
  ForEach([&](CObjectHandle* node) {
    node->MoveVersionsTo(history);
    return false;
  });
}

void CObjectIdIndex::ClearPassFlags() {
  ForEach([](CObjectHandle* node) {
    node->ClearPassFlags();
    return false;
  });
}

void CObjectIdIndex::ClearSideStreamMarks() {
  ForEach([](CObjectHandle* node) {
    node->ClearFlag(CObjectHandle::kSideStreamMark);
    return false;
  });
}

void CObjectIdIndex::BeginRecount() {
  // Loading can register new handles; load everything first, then save the
  // counts in one walk over the settled tree.
  WalkUntilSettled(Order::kInOrder, [](CObjectHandle* node) {
    // The walk starts over whenever a load adds a handle, so this is asked again of handles
    // already visited.
    node->GetObject();
    return uint16_t{0};
  });
  ForEach([](CObjectHandle* node) {
    CPersistentObject* object = node->Current();
    if (object && object->HistoryState().Admits(object->EntryNumber())) {
      object->SetSavedCount(object->RefCount());
      // The former count is put aside and counting starts again from 1, not 0. ReconcileAll
      // applies the same Admits test, so it passes over the objects skipped here.
      object->SetRefCount(1);
    }
    return false;
  });
}

uint16_t CObjectIdIndex::ReconcileAll(CRecountPass& pass) {
  // A walk restarts when a repair changes the tree; objects already
  // reconciled in this pass are not reconciled twice.
  std::set<CObjectId> done;
  return WalkUntilSettled(Order::kPreOrder, [&](CObjectHandle* node) -> uint16_t {
    // The set goes by id, so of several nodes with one id only the first met is reconciled. A
    // missing object is likewise reported once.
    if (!done.insert(node->Id()).second) return 0;
    CPersistentObject* object = node->GetObject();
    if (!object) {
      if ((pass.passFlags & kRecountPassReportMissing) && pass.report) {
        *pass.report += "OBJECT NOT FOUND\r\n";
        *pass.report += ObjectIdText(node->Id());
        *pass.report += "\r\n\r\n";
      }
      return kRecountProblem;
    }
    if (!object->HistoryState().Admits(object->EntryNumber())) return 0;
    return object->ReconcileRefCount(pass);
  });
}

// Keeps no record of visited objects, so a restart checks them again. The answers are ORed: a 1
// from an earlier walk stays even if a later walk finds nothing.
uint16_t CObjectIdIndex::CheckAll(std::string* report, IntegrityRepair repair) {
  return WalkUntilSettled(Order::kInOrder, [&](CObjectHandle* node) -> uint16_t {
    CPersistentObject* object = node->GetVisibleTarget();
    return object && object->CheckIntegrity(report, repair) != 0 ? 1 : 0;
  });
}

// Walks the whole tree, so the cost grows with its size.
size_t CObjectIdIndex::Count() const {
  size_t n = 0;
  ForEach([&](CObjectHandle*) {
    ++n;
    return false;
  });
  return n;
}

namespace {

int HeightOf(const CObjectHandle* node, const CObjectHandle* nil) {
  if (node == nil) return 0;
  return 1 + std::max(HeightOf(node->left, nil), HeightOf(node->right, nil));
}

// Black height of the subtree, or -1 when the rules are broken in it.
int BlackHeight(const CObjectHandle* node, const CObjectHandle* nil) {
  // The leaf counts as one black level: a black root with two red children gets 1 from each side
  // and answers 2.
  if (node == nil) return 1;
  if (node->IsRed() && (node->left->IsRed() && node->left != nil)) return -1;
  if (node->IsRed() && (node->right->IsRed() && node->right != nil)) return -1;
  // Equal ids pass on either side, since rotations can move them to the left.
  if (node->left != nil && node->Id() < node->left->Id()) return -1;
  if (node->right != nil && node->right->Id() < node->Id()) return -1;
  int l = BlackHeight(node->left, nil);
  int r = BlackHeight(node->right, nil);
  if (l < 0 || r < 0 || l != r) return -1;
  return l + (node->IsRed() ? 0 : 1);
}

}  // namespace

int CObjectIdIndex::Height() const { return HeightOf(head_.right, nil_); }

bool CObjectIdIndex::IsValidRedBlack() const {
  const CObjectHandle* root = head_.right;
  if (root != nil_ && root->IsRed()) return false;
  // An empty tree answers 1 and so is valid; a broken rule anywhere comes up as -1.
  return BlackHeight(root, nil_) > 0;
}

}  // namespace scx
