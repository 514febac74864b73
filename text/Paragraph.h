// A paragraph of a story: its text records in a region of paragraph text
// memory, its flags, the watchers and notifiers that follow its text, and
// the byte operations the text store edits it with. Chains, styles,
// properties and the stored record come with the story.
#ifndef SCX_TEXT_PARAGRAPH_H
#define SCX_TEXT_PARAGRAPH_H

#include <cstdint>
#include <memory>
#include <vector>

#include "core/object/CallbackList.h"
#include "core/object/LinkedObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "core/runtime/GlobalMemory.h"

namespace scx {

class CParagraph : public CLinkedObject {
 public:
  static constexpr uint16_t kClassId = 0;
  static constexpr uint32_t kTag = RecordTag("Para");
  // Records of a paragraph stay below this many bytes.
  static constexpr uint32_t kTextLimit = 61440;

  enum Flag : uint16_t {
    kContentPending = 0x0001,
    kModifiedInOperation = 0x0002,
    kChanged = 0x0004,
    kLoading = 0x0020,
    kLayoutMayDiffer = 0x0040,
    kMarked = 0x0080,
    kExplicitLevel = 0x0100,
    kBulletTextParagraph = 0x0200,
  };

  CParagraph();
  // Destroying a paragraph detaches every position that tracks it.
  ~CParagraph() override;
  // A new empty paragraph; the answer holds the creation count.
  static CObjRef Create();
  uint16_t GetClassId() const override { return kClassId; }

  // The paragraph behind a handle; none for no handle or another class.
  static CParagraph* FromHandle(CObjectHandle* handle);

  GlobalHandle TextBlock() const { return block_; }
  uint16_t StartUnit() const { return startUnit_; }
  uint16_t UsedBytes() const { return usedBytes_; }

  // Makes the region fit the new length; 0 with nothing changed on failure.
  uint16_t SetTextLength(uint32_t usedBytes);
  void ReleaseText();
  // Opens a gap at the offset and fills it from the source, or with zeros.
  uint16_t InsertBytes(uint32_t offset, uint32_t count, bool resolve, const uint8_t* source);
  uint16_t RemoveBytes(uint32_t offset, uint32_t count);
  uint16_t WriteBytes(uint32_t offset, uint32_t count, const uint8_t* source);
  uint16_t MoveBytesTo(CParagraph& target, uint32_t targetOffset, uint32_t offset, uint32_t count);
  bool TextEquals(const CParagraph& other) const;
  // The region's first byte, the block locked; null without a region.
  uint8_t* LockText() const;
  void UnlockText() const;
  std::vector<uint8_t> CopyText() const;

  uint16_t Flags() const { return flags_; }
  void SetFlags(uint16_t bits) { flags_ = static_cast<uint16_t>(flags_ | bits); }
  void ClearFlags(uint16_t bits) { flags_ = static_cast<uint16_t>(flags_ & ~bits); }
  bool IsLoading() const { return (flags_ & kLoading) != 0; }

  // Before a change of the text: the edit history keeps the old state and
  // the automatic typing step begins.
  void PrepareChange();
  // After a change: changed flag, layout words cleared, story told.
  void MarkChanged();
  // Has the file reader deliver the content it still owes.
  void DeliverPendingContent();
  using ContentDelivery = void (*)(CParagraph& paragraph);
  static void SetContentDelivery(ContentDelivery delivery);

  uint32_t LayoutWord(int i) const { return layoutWords_[i]; }
  void SetLayoutWord(int i, uint32_t value) { layoutWords_[i] = value; }

  // Tracked text positions register here.
  CCallbackList& Watchers() const { return *watchers_.As<CCallbackList>(); }
  // Made on first use and dropped when its lists are empty again.
  CNotifyListSet* NotifierLists() const { return notifiers_.get(); }
  CNotifyListSet& EnsureNotifierLists();
  void DropEmptyNotifierLists();

 private:
  GlobalHandle block_ = 0;
  uint16_t startUnit_ = 0;
  uint16_t usedBytes_ = 0;
  uint16_t flags_ = kChanged;
  uint32_t layoutWords_[2] = {0, 0};
  CObjRef watchers_;
  std::unique_ptr<CNotifyListSet> notifiers_;
};

}  // namespace scx

#endif
