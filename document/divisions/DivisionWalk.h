// The one walk over a division tree. A tree read from a damaged file may
// loop through its depth or list a division twice, and a sound one may be
// deeper than the stack: every walk over the tree goes through this one,
// which meets each document once, keeps its own stack, and marks the
// documents it is inside with its kind, so that a walk of the same kind
// started from inside one (a reader's hook, a host's request) goes no further
// at a document the first is still in.
#ifndef SCX_DOCUMENT_DIVISIONWALK_H
#define SCX_DOCUMENT_DIVISIONWALK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "document/divisions/Document.h"

namespace scx {

// Kinds of walk that keep out a walk of their own kind while inside a
// document; kWalkPlain marks nothing.
enum DivisionWalkKind : uint16_t {
  kWalkPlain = 0,
  kWalkLoadAll = 0x1,
  kWalkFinish = 0x2,
  kWalkBeforeEdit = 0x4,
  kWalkPurge = 0x8,
  kWalkSweep = 0x10,
  kWalkSelection = 0x20,
  kWalkClone = 0x40,
};

// What a walk does after entering a document: stop the whole walk, pass
// the document by (no children, no leave), or go down to its children.
enum class WalkOn : uint8_t { kStop, kPass, kDescend };

struct DivisionWalk {
  uint16_t kind = kWalkPlain;
  // Only the divisions already in memory, loading nothing (a division read
  // later sets its own reader as it is read), or every child of the tree.
  bool loadedOnly = false;
  // Children last to first.
  bool backwards = false;
};

// The child divisions, first to last; a list read from a file ends at its
// first repeat.
std::vector<CDocument*> ChildDocumentsOf(const CDocument& document);
// The child divisions already in memory; the list ends at the first child
// not loaded yet.
std::vector<CDocument*> LoadedChildDocumentsOf(const CDocument& document);

// Marks a document for a recursive walk of one kind while it is inside it;
// Entered is false when that kind is inside it already.
class CDivisionWalkMark {
 public:
  CDivisionWalkMark(CDocument& document, uint16_t kind) : document_(document), kind_(kind) {
    entered_ = document_.EnterWalk(kind_);
  }
  ~CDivisionWalkMark() {
    if (entered_) document_.LeaveWalk(kind_);
  }
  CDivisionWalkMark(const CDivisionWalkMark&) = delete;
  CDivisionWalkMark& operator=(const CDivisionWalkMark&) = delete;
  bool Entered() const { return entered_; }

 private:
  CDocument& document_;
  uint16_t kind_;
  bool entered_ = false;
};

// Walks from `top` depth first. `enter(document, own)` runs before the
// document's children and may set `own` (work the document did itself);
// after its children, `leave(document, own, below)` runs, `below` telling
// whether a child's leave answered true, and its answer goes to its parent.
// The answer is the top's leave (false when the walk stopped or passed it).
template <typename Enter, typename Leave>
bool WalkDivisionTree(CDocument& top, const DivisionWalk& walk, Enter&& enter, Leave&& leave) {
  struct Frame {
    CDocument* document;
    std::vector<CDocument*> children;
    size_t next;
    bool own;
    bool below;
  };
  std::vector<Frame> frames;
  std::unordered_set<const CDocument*> met;
  bool stopped = false;
  bool answer = false;
  auto open = [&](CDocument* document) {
    if (!document || !met.insert(document).second || !document->EnterWalk(walk.kind)) return;
    bool own = false;
    const WalkOn on = enter(*document, own);
    if (on != WalkOn::kDescend) {
      document->LeaveWalk(walk.kind);
      stopped = on == WalkOn::kStop;
      return;
    }
    std::vector<CDocument*> children =
        walk.loadedOnly ? LoadedChildDocumentsOf(*document) : ChildDocumentsOf(*document);
    if (walk.backwards) std::reverse(children.begin(), children.end());
    frames.push_back(Frame{document, std::move(children), 0, own, false});
  };
  open(&top);
  while (!frames.empty() && !stopped) {
    Frame& at = frames.back();
    if (at.next < at.children.size()) {
      open(at.children[at.next++]);
      continue;
    }
    CDocument* document = at.document;
    const bool result = leave(*document, at.own, at.below);
    frames.pop_back();
    document->LeaveWalk(walk.kind);
    if (frames.empty())
      answer = result;
    else
      frames.back().below |= result;
  }
  if (stopped) {
    for (const Frame& frame : frames) frame.document->LeaveWalk(walk.kind);
  }
  return answer;
}

// A walk with nothing to do after the children. The answer is false when
// `enter` stopped it.
template <typename Enter>
bool WalkDivisionTree(CDocument& top, const DivisionWalk& walk, Enter&& enter) {
  bool stopped = false;
  WalkDivisionTree(
      top, walk,
      [&](CDocument& document, bool&) {
        const WalkOn on = enter(document);
        stopped = stopped || on == WalkOn::kStop;
        return on;
      },
      [](CDocument&, bool, bool) { return false; });
  return !stopped;
}

// Visits `from` and what lies below it until `visit` answers false; the
// children of a document for which `descend` answers false are skipped.
// False when the walk was stopped.
template <typename Visit, typename Descend>
bool WalkDivisions(CDocument* from, Visit&& visit, Descend&& descend) {
  if (!from) return true;
  return WalkDivisionTree(*from, DivisionWalk{}, [&](CDocument& at) {
    if (!visit(at)) return WalkOn::kStop;
    return descend(at) ? WalkOn::kDescend : WalkOn::kPass;
  });
}

template <typename Visit>
bool WalkDivisions(CDocument* from, Visit&& visit) {
  return WalkDivisions(from, visit, [](CDocument&) { return true; });
}

}  // namespace scx

#endif
