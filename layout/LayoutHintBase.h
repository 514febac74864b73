// Stored layout hints: a hint follows a tracked text position and names the
// content object it was made for; hints form chains and trees.
#ifndef SCX_LAYOUT_LAYOUTHINTBASE_H
#define SCX_LAYOUT_LAYOUTHINTBASE_H

#include <cstdint>

#include "core/object/ChainedObject.h"
#include "core/object/ObjRef.h"

namespace scx {

struct CTextChange;

// The least of the family so far: the subject, the flags and the tree
// searches that paragraph hints use. The stored records come later.
class CLayoutHintBase : public CChainedObject {
 public:
  static constexpr uint16_t kLayoutHintClassId = 16;
  static constexpr uint16_t kTableHintClassId = 19;
  // Hint flags.
  static constexpr uint8_t kStale = 0x01;
  static constexpr uint8_t kFinished = 0x02;

  CLayoutHintBase() = default;
  // Reads the chained part; the hint's own fields come with its records.
  CLayoutHintBase(CObjectStream& stream, CObjectHandle& handle) : CChainedObject(stream, handle) {}
  CLayoutHintBase(VersionCopyTag tag, CLayoutHintBase& original);

  // The content object the hint was made for (uncounted).
  CObjectHandle* Subject() const { return subject_; }
  void SetSubject(CObjectHandle* subject);
  uint8_t HintFlags() const { return flags_; }
  void SetHintFlags(uint8_t flags);
  // The first hint of the hint's own child chain; none by default.
  virtual CObjectHandle* GetChildHints() const { return nullptr; }
  // Drops the next link uncounted: one read from a file that loops or names
  // no hint.
  void ForgetNext() { next_.Forget(); }

  // The layout hint of a handle (loaded), or none for any other object.
  static CLayoutHintBase* Of(CObjectHandle* handle);
  // Depth first from the chain's first hint: a hint before its children,
  // its children before its next. Each hint is met once, so a damaged
  // chain or tree that loops ends.
  static CObjectHandle* FindHintForObject(CObjectHandle* chain, const CObjectHandle* object);

  // Handles a text change at the hint's tracked position.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();

 private:
  CObjectHandle* subject_ = nullptr;
  uint8_t flags_ = 0;
};

}  // namespace scx

#endif
