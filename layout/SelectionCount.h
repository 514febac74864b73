// The count a selected object keeps of the selections that point at it, so
// the document knows how many API objects have it selected. Contents and
// layouts carry it; for now any object may, by deriving from this.
#ifndef SCX_LAYOUT_SELECTIONCOUNT_H
#define SCX_LAYOUT_SELECTIONCOUNT_H

#include <cstdint>

namespace scx {

class CSelectionCount {
 public:
  virtual ~CSelectionCount();
  uint16_t SelectionCount() const { return selectionCount_; }
  void AddSelection() { ++selectionCount_; }
  // Never below zero.
  void RemoveSelection() {
    if (selectionCount_) --selectionCount_;
  }

 private:
  uint16_t selectionCount_ = 0;
};

}  // namespace scx

#endif
