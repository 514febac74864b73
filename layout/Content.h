// The base of everything a layout shows (stories, tables, graphics): a named
// tree object with the layouts that show it, notifiers that follow it, a
// flag word and its place in the document-wide chain of contents. Only the
// part that stories need stands so far; no layout shows a content yet.
#ifndef SCX_LAYOUT_CONTENT_H
#define SCX_LAYOUT_CONTENT_H

#include <cstdint>
#include <memory>

#include "core/object/NamedTreeObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectStream.h"
#include "core/object/RefSet.h"

namespace scx {

class CAttributeApplier;
class CFoundry;
class CListCursor;
class CWatcher;

class CContent : public CNamedTreeObject {
 public:
  static constexpr uint32_t kTag = RecordTag("Cont");

  enum Flag : uint16_t {
    // Never stored: cleared when written, read and copied.
    kQueuedForReflow = 0x0001,
    kChanged = 0x0004,
    kDocumentMarked = 0x0008,
    kCopiedWithChanged = 0x0040,
    kAnchorChange = 0x0080,
    kReflowHeld = 0x0400,
  };

  CContent();
  // The 'Cont' section; the style name atom goes to styleName when given
  // (the caller then owns its use), else it is released.
  CContent(CObjectStream& stream, CObjectHandle& handle, int32_t* styleName = nullptr);
  CContent(VersionCopyTag tag, CContent& original);
  ~CContent() override;

  // The 'Cont' section, with the record header when asked.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  bool IsContent() const override { return true; }
  void BeforeAnchorChange() override;
  void AfterAnchorChange() override;

  // The content operations the text store calls.
  virtual void BeginChange();
  // Runs only for an initialised document whose root has a live-change
  // word; nothing sets that word yet.
  virtual void EndChange();
  virtual void OnContentChanged(CObjectHandle* child);
  virtual int IsEmpty();
  virtual int IsStory() const { return 0; }
  virtual int HoldsText() const { return 0; }
  virtual int IsGraphic() const { return 0; }
  virtual int IsOleObject() const { return 0; }
  bool IsPicture() const { return IsGraphic() || IsOleObject(); }
  virtual int32_t GetStyleName() const { return kNoAtom; }
  // What the content keeps only while it is edited; the base keeps nothing.
  virtual void ResetContentState() {}
  // Whether some part of the content carries the editor id (its marks);
  // the base carries none.
  virtual bool UsesEditorId(uint8_t) { return false; }
  // The characters and words the content shows in the view; the base holds
  // no text.
  virtual void CountWords(const CListCursor*, uint32_t& chars, uint32_t& words) {
    chars = 0;
    words = 0;
  }
  // A list cursor that goes: the content forgets what it kept for it; the
  // base keeps nothing.
  virtual void ForgetWatcher(const CWatcher&) {}
  // Applies the applier to the whole text of the content; the base holds
  // no text.
  virtual void ApplyToAll(CAttributeApplier&) {}
  // A copy of the content bound to the target foundry; none for a content
  // that cannot be copied (the base).
  virtual CObjRef CopyToFoundry(CFoundry&) { return CObjRef(); }

  uint16_t ContentFlags() const { return flags_; }
  void SetContentFlags(uint16_t bits);
  void ClearContentFlags(uint16_t bits);
  // Parents first, then this content: changed, and the document marked.
  void MarkChanged();
  void MarkDocument();
  // ORs this content's changed and copied flags into the target's.
  void CopyFlagsTo(CContent& target) const;

  CRefSet& Layouts() { return layouts_; }
  CNotifyList* Dependents() const { return dependents_.get(); }
  CNotifyList& EnsureDependents();
  CObjectHandle* NextContent() const { return nextContent_; }
  CObjectHandle* PreviousContent() const { return previousContent_; }
  void SetContentLinks(CObjectHandle* previous, CObjectHandle* next);
  // The chain of all contents of a foundry, whose ends the content
  // registry's two holders keep: appended at the end; a dying content
  // leaves it.
  void LinkIntoContentChain(const CPinnedObjRef& first, const CPinnedObjRef& last);
  void UnlinkFromContentChain();
  // The holders of the chain's ends this content updates when it leaves
  // (none: the registry let the chain go).
  void SetContentChainEnds(CObjectHandle* first, CObjectHandle* last) {
    chainFirst_ = first;
    chainLast_ = last;
  }
  // False once the registry has let the chain go (its foundry is clearing).
  bool KnowsContentChain() const { return chainFirst_ != nullptr; }

  // The content behind a handle; none for another class.
  static CContent* Of(CObjectHandle* handle);

 private:
  std::unique_ptr<CNotifyList> dependents_;
  CRefSet layouts_;
  uint16_t transient_ = 0;
  uint16_t flags_ = 0;
  CObjectHandle* nextContent_ = nullptr;
  CObjectHandle* previousContent_ = nullptr;
  CObjectHandle* chainFirst_ = nullptr;
  CObjectHandle* chainLast_ = nullptr;
};

}  // namespace scx

#endif
