// What an API object has selected inside a document: a whole object, a text
// position with a range, a cell range or a frame's content. A selection
// counts on its target (the target's selection count) until it is detached,
// for example while its edit step lies in the history, and again once it is
// reattached.
#ifndef SCX_DOCUMENT_SELECTION_H
#define SCX_DOCUMENT_SELECTION_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/Watcher.h"
#include "table/CellRange.h"
#include "text/TextPosition.h"

namespace scx {

class CSelectionCount;

class CSelection : public CLinkedWatcher {
 public:
  static constexpr uint16_t kClassId = 88;

  // A new selection; the answer holds the creation count.
  static CObjRef Create();
  ~CSelection() override;
  uint16_t GetClassId() const override { return kClassId; }
  const CObjRef& WatchedRef() const override { return target_; }

  // On a selection without a target: stores the reference and adds one to
  // the target's selection count.
  void SetTarget(const CObjRef& target);
  const CObjRef& Target() const { return target_; }
  // Set by layout API objects to the object that holds the selection.
  CObjectHandle* SecondObject() const { return second_; }
  void SetSecondObject(CObjectHandle* second) { second_ = second; }
  bool IsDetached() const { return detached_ != 0; }
  uint16_t ApplyWord() const { return apply_; }
  void SetApplyWord(uint16_t word) { apply_ = word; }

  // Once only: lets go of the target's selection count and of the count on
  // the target; the reference stays.
  virtual void Detach();
  // When detached: counts on the target again.
  virtual void Reattach();
  // Same class, same target, same second object, and the class agrees.
  bool IsSameAs(const CSelection& other) const;

 protected:
  CSelection() = default;
  virtual bool AgreesWith(const CSelection& other) const;

 private:
  CSelectionCount* TargetCount() const;
  CObjRef target_;
  CObjectHandle* second_ = nullptr;
  uint16_t detached_ = 0;
  uint16_t apply_ = 1;
};

class CTextSelection : public CSelection {
 public:
  static constexpr uint16_t kClassId = 89;
  static CObjRef Create();
  ~CTextSelection() override;
  uint16_t GetClassId() const override { return kClassId; }

  // Copies the position and tracks it sticky; answers 1.
  int SetPosition(const CTextPosition& position);
  // Copies the range; the start is tracked sticky, the end sticky only when
  // it equals the start. Answers 1.
  int SetRange(const CTextPosition& start, const CTextPosition& end);
  const CTextPosition& GetPosition() const { return position_; }
  const CTextPosition& GetRangeStart() const { return rangeStart_; }
  const CTextPosition& GetRangeEnd() const { return rangeEnd_; }

  void Detach() override;
  void Reattach() override;

 protected:
  bool AgreesWith(const CSelection& other) const override;

 private:
  CTextSelection() = default;
  void TrackAll();
  void UntrackAll();
  CTextPosition position_;
  CTextPosition rangeStart_;
  CTextPosition rangeEnd_;
};

class CCellSelection : public CSelection {
 public:
  static constexpr uint16_t kClassId = 92;
  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  CCellRange& Range() { return range_; }
  const CCellRange& Range() const { return range_; }
  uint16_t Word() const { return word_; }

  void Detach() override;
  void Reattach() override;

 protected:
  bool AgreesWith(const CSelection& other) const override;

 private:
  CCellSelection() = default;
  CCellRange range_;
  uint16_t word_ = 0;
};

class CFrameContentSelection : public CSelection {
 public:
  static constexpr uint16_t kClassId = 99;
  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Word() const { return word_; }

 private:
  CFrameContentSelection() = default;
  uint16_t word_ = 0;
};

}  // namespace scx

#endif
