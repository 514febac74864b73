// Depth-first walks over a division tree for the document-wide bookkeeping:
// a document, then each child's subtree first to last. A tree read from a
// damaged file may loop, so a walk is bounded.
#ifndef SCX_DOCUMENT_DIVISIONWALK_H
#define SCX_DOCUMENT_DIVISIONWALK_H

#include <algorithm>
#include <cstddef>
#include <vector>

#include "document/divisions/Document.h"

namespace scx {

constexpr size_t kMostDivisionsWalked = size_t{1} << 20;

// Visits `from` and what lies below it until `visit` answers false; the
// children of a document for which `descend` answers false are skipped.
// False when the walk was stopped.
template <typename Visit, typename Descend>
bool WalkDivisions(CDocument* from, Visit&& visit, Descend&& descend) {
  std::vector<CDocument*> stack{from};
  size_t steps = 0;
  while (!stack.empty() && steps++ < kMostDivisionsWalked) {
    CDocument* at = stack.back();
    stack.pop_back();
    if (!at) continue;
    if (!visit(*at)) return false;
    if (!descend(*at)) continue;
    size_t mark = stack.size();
    for (CDocument* child = at->FirstChild(); child && stack.size() - mark < kMostDivisionsWalked;
         child = child->NextSibling()) {
      if (child == at) break;
      stack.push_back(child);
    }
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
  }
  return true;
}

template <typename Visit>
bool WalkDivisions(CDocument* from, Visit&& visit) {
  return WalkDivisions(from, visit, [](CDocument&) { return true; });
}

}  // namespace scx

#endif
