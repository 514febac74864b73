// Stored layout hints: a hint follows a tracked text position and names the
// content object it was made for; hints form chains and trees.
#ifndef SCX_LAYOUT_LAYOUTHINTBASE_H
#define SCX_LAYOUT_LAYOUTHINTBASE_H

#include <cstddef>
#include <cstdint>

#include "core/object/ChainedObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "text/TextPosition.h"

namespace scx {

class CObjectOwner;
struct CReadContext;
struct CTextChange;

// What Compare answers.
enum class HintComparison : int { kEqual = 1, kDifferent = 2, kNumberingDiffers = 3 };

class CLayoutHintBase : public CChainedObject {
 public:
  static constexpr uint16_t kLayoutHintClassId = 16;
  static constexpr uint16_t kTableHintClassId = 19;
  // Hint flags.
  static constexpr uint8_t kStale = 0x01;
  // Finished in the paragraph hint's eyes; obsolete in the hint's own.
  static constexpr uint8_t kFinished = 0x02;
  static constexpr uint8_t kAttached = 0x04;
  // An edit at a record start leaves a direct position as it is.
  static constexpr uint8_t kKeepDirect = 0x08;
  // Read from a file of another release or format, or with a position that
  // could not be placed: never equal to any hint.
  static constexpr uint8_t kForeign = 0x10;
  // The one release and format whose hints are taken as they stand.
  static constexpr uint16_t kTrustedWriterVersion = 0x0701;
  static constexpr uint16_t kTrustedFormat = 15;
  // Files before compact references keep no stored value.
  static constexpr int32_t kOldFormatStoredValue = -1;
  // The notifier table's entry of the change callback.
  static constexpr uint16_t kChangeCallbackIndex = 1;

  CLayoutHintBase() : numbering_(this) {}
  // Reads the hint-base section.
  CLayoutHintBase(CObjectStream& stream, CObjectHandle& handle);
  // A version copy: the numbering chain is borrowed without a count.
  CLayoutHintBase(VersionCopyTag tag, CLayoutHintBase& original);
  ~CLayoutHintBase() override;

  // The hint-base section, for the concrete writers.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  void OnLinked() override { Attach(); }
  void OnUnlinked() override { Detach(); }

  // Whether the position comes strictly before the hint's.
  virtual bool IsPositionBefore(const CTextPosition& position) const;
  // Registers the change callback at the position's paragraph.
  virtual void Attach();
  virtual void Detach();
  virtual HintComparison Compare(const CLayoutHintBase& other) const;
  virtual CObjectHandle* FindInnerHint(const CTextPosition& position, const CObjectHandle* object, bool& found);
  // The first hint of the hint's own child chain; none by default.
  virtual CObjectHandle* GetChildHints() const { return nullptr; }
  virtual bool IsTableHint() const { return false; }
  // The table a table hint was made for; none for other hints.
  virtual CObjectHandle* GetHintTable() const { return nullptr; }
  // A detached copy in the same store; the caller holds the count.
  virtual CObjRef Clone() = 0;
  virtual bool IsObsolete() const { return (flags_ & kFinished) != 0; }

  // Fills a newly made hint from this one: the common step of every Clone.
  void CopyInto(CLayoutHintBase& target) const;
  size_t GetStoredSizeHint() const;
  bool HasStaleHint() const;
  // None while the hint's tree holds a stale hint.
  CObjectHandle* GetNumberingHints() const;
  // The paragraph hint named at the top of the hint's tree.
  CObjectHandle* GetTopParagraphHint() const;
  // The hint for the same subject in a later paragraph hint of the chain
  // (the top paragraph hint's when none is given).
  CObjectHandle* FindContinuation(CObjectHandle* startChain) const;

  // Depth first from the chain's first hint: a hint before its children,
  // its children before its next. Each hint is met once, so a damaged
  // chain or tree that loops ends.
  static CObjectHandle* FindHintForObject(CObjectHandle* chain, const CObjectHandle* object);
  static CObjectHandle* FindTableHint(CObjectHandle* chain, const CObjectHandle* table);
  // Walks continuations from the first hint to the first whose position
  // lies after the given one; found tells whether one did.
  static CObjectHandle* FindHintAfter(const CTextPosition& position, CObjectHandle* first, bool& found);
  // Clones of the hints from the first on, in order, at the chain's front.
  static void AppendClones(CObjectChain& chain, CObjectHandle* first);

  // Handles a text change at the hint's tracked position.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
  // The layout hint of a handle (loaded), or none for any other object.
  static CLayoutHintBase* Of(CObjectHandle* handle);

  const CTextPosition& Position() const { return position_; }
  void SetPosition(const CTextPosition& position);
  CObjectHandle* Layout() const { return layout_; }
  void SetLayout(CObjectHandle* layout);
  // The content object the hint was made for (uncounted).
  CObjectHandle* Subject() const { return subject_; }
  void SetSubject(CObjectHandle* subject);
  uint8_t HintFlags() const { return flags_; }
  void SetHintFlags(uint8_t flags);
  CObjectHandle* ParentHint() const { return parent_; }
  void SetParentHint(CObjectHandle* parent);
  CObjectHandle* FirstNumberingHint() const { return numbering_.First(); }
  CObjectChain& NumberingHints() { return numbering_; }
  int32_t StoredValue() const { return storedValue_; }
  void SetStoredValue(int32_t value);
  CObjectHandle* ParagraphHint() const { return paragraphHint_; }
  void SetParagraphHint(CObjectHandle* hint);
  // Drops the next link uncounted: one read from a file that loops or names
  // no hint.
  void ForgetNext() { next_.Forget(); }

 private:
  bool IsUnsaved() const;
  // Takes the change callback off the position's paragraph.
  void Unregister();

  CTextPosition position_;
  CObjectHandle* layout_ = nullptr;
  CObjectHandle* subject_ = nullptr;
  uint8_t flags_ = 0;
  CObjectHandle* parent_ = nullptr;
  CObjectChain numbering_;
  bool borrowedNumbering_ = false;
  int32_t storedValue_ = 0;
  CObjectHandle* paragraphHint_ = nullptr;
};

// The hint made for a layout: the base section alone.
class CLayoutHint final : public CLayoutHintBase {
 public:
  static constexpr uint16_t kClassId = kLayoutHintClassId;
  static constexpr uint32_t kTag = RecordTag("LHnt");

  CLayoutHint() = default;
  CLayoutHint(CObjectStream& stream, CObjectHandle& handle);
  CLayoutHint(VersionCopyTag tag, CLayoutHint& original) : CLayoutHintBase(tag, original) {}
  // A new empty hint bound to the owner; the creation count is the answer's.
  static CObjRef Create(CObjectOwner* owner);
  static CPersistentObject* Read(CReadContext& context);

  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  CObjRef Clone() override;
};

}  // namespace scx

#endif
