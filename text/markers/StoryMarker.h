// Story markers: a marked range of a story between a start and an end
// element, the base of the bookmark, DDE, field, click-here and ruby
// markers; and ruby markers, whose range carries ruby text.
#ifndef SCX_TEXT_STORYMARKER_H
#define SCX_TEXT_STORYMARKER_H

#include <string>

#include "core/object/ObjRef.h"
#include "text/markers/Marker.h"
#include "text/TextPosition.h"

namespace scx {

class CCharAttributeSet;
class CMarkerList;
class CTextRange;
struct CTextChange;

class CStoryMarker : public CMarker {
 public:
  static constexpr uint16_t kClassId = 45;
  static constexpr uint32_t kTag = RecordTag("SMrk");
  static constexpr uint16_t kApiType = 623;
  static constexpr uint16_t kElementAnswer = 4;
  // Range flags.
  static constexpr uint16_t kStartTracked = 0x1;
  static constexpr uint16_t kEndTracked = 0x2;
  static constexpr uint16_t kStartSticky = 0x4;
  static constexpr uint16_t kEndSticky = 0x8;
  static constexpr uint8_t kStartSide = 0;
  static constexpr uint8_t kEndSide = 1;

  CStoryMarker() = default;
  // The 'Mark' fields, the range flags and the range, and the end of the
  // blocks unless a derived record goes on.
  CStoryMarker(CObjectStream& stream, CObjectHandle& handle);
  CStoryMarker(VersionCopyTag tag, CStoryMarker& original);
  ~CStoryMarker() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  // With repair, a side whose element is not in its paragraph is emptied.
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t ApiType() const override { return kApiType; }

  // Both ends tracked, and the marker editable.
  bool IsEditable() const override;
  const CTextPosition* StartPosition() const override { return &start_; }
  const CTextPosition& EndPosition() const { return end_; }
  // Deletes the text between the elements; answers 4.
  uint16_t ClearText(CObjectHandle* view) override;
  // A text selection of the range (after the start element when the list
  // has elements).
  CObjRef CreateSelection() const override;
  void RegisterForChanges() override;
  void UnregisterForChanges() override;
  // The ends are registered anew for the new list; coming from a list
  // without elements into one with them, the elements go into the text.
  void SetMarkerList(CObjectHandle* list) override;

  // The anchor: the story of the start; a position on one of the marker's
  // elements becomes that side.
  const CObjRef& GetAnchorStory() override;
  int SetAnchor(CAnchorPosition* position) override;
  void BeforeAnchorChange() override;
  void AfterAnchorChange() override;

  // Stores the range and, in a list with elements, inserts the end element
  // and then the start element (at one place the start comes first); both
  // sides are tracked. With re-sort the list puts the marker in text order.
  void SetRange(const CCharAttributeSet& attributes, const CTextRange& range, bool resort);
  // Moves one side to the position (a new element in a list with elements,
  // the old one deleted when asked). A start past the end, or an end before
  // the start, collapses the range there, start element first.
  void SetStart(const CTextPosition& position, bool deleteOld);
  virtual void SetEnd(const CTextPosition& position, bool deleteOld);
  // A change of the story's text that overlaps the range; fields act on it.
  virtual void OnTextChanged() {}

  void TrackSide(uint8_t side);
  void UntrackSide(uint8_t side);
  void TrackBoth() {
    TrackSide(kStartSide);
    TrackSide(kEndSide);
  }
  void UntrackBoth() {
    UntrackSide(kStartSide);
    UntrackSide(kEndSide);
  }
  void SetStartSticky(bool on);
  void SetEndSticky(bool on);
  bool HasBothElements() const {
    return (rangeFlags_ & (kStartTracked | kEndTracked)) == (kStartTracked | kEndTracked);
  }
  uint16_t RangeFlags() const { return rangeFlags_; }
  // A copy of a range holding both elements makes the clone at the start
  // element; it waits here until the end element is copied.
  void HoldCopyClone(const CObjRef& clone) { copyClone_ = clone; }
  CObjRef TakeCopyClone() {
    CObjRef clone = copyClone_;
    copyClone_ = CObjRef();
    return clone;
  }
  // The element at the position, of this marker's side, leaves the text:
  // that side stops being tracked, and a marker left with neither side
  // leaves its list.
  void OnElementRemoved(const CTextPosition& at, uint8_t side);

  // The text between the elements as plain bytes.
  std::string RangePlainText() const;
  // The text between the elements, formatting and all, as a new story of
  // the marker's foundry; marker elements go with it only when asked.
  // None for an empty range or a marker placed nowhere.
  CObjRef CopyText(bool withMarkerElements) const;
  // Moves the story's paragraphs in after the start element; the text
  // already in the range stays, and the story leaves its parent. Answers 4.
  uint16_t SetTextFromStory(CObjectHandle* view, CObjectHandle* story) override;
  // A copy of the story, given the attributes, goes in after the start
  // element; false when nothing went in.
  bool PutStoryCopy(CObjectHandle* story, const CCharAttributeSet& attributes);
  // The elements leave the text, end first, and the marker its list.
  void RemoveElements();

  static CStoryMarker* Of(CObjectHandle* handle);

  // A change at the end element, at the start element, at the plain end
  // and start positions, and a change of the story's text.
  static int OnEndTextChanged(const CObjRef& target, const CTextChange& change);
  static int OnStartTextChanged(const CObjRef& target, const CTextChange& change);
  static int OnPlainEndTextChanged(const CObjRef& target, const CTextChange& change);
  static int OnPlainStartTextChanged(const CObjRef& target, const CTextChange& change);
  static int OnRangeTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();

 protected:
  // The 'SMrk' fields without their end.
  void WriteRangeFields(CObjectStream& stream);
  void CopyInto(CMarker& clone) const override;

 private:
  void ReadRange(CObjectStream& stream);
  CTextPosition& SidePosition(uint8_t side) { return side == kStartSide ? start_ : end_; }
  uint16_t TrackedBit(uint8_t side) const { return side == kStartSide ? kStartTracked : kEndTracked; }
  uint16_t StickyBit(uint8_t side) const { return side == kStartSide ? kStartSticky : kEndSticky; }
  // The callback a side registers with, by whether the list has elements.
  static NotifyCallback SideCallback(uint8_t side, bool elements);
  static int ForwardSideChange(const CObjRef& target, const CTextChange& change, uint8_t side, bool elements);
  // Moves one side; the other side's place decides whether the range
  // collapses.
  void MoveSide(uint8_t side, const CTextPosition& position, bool deleteOld);
  void Resort();
  // Inserts the end element, then the start element, both tracked; at one
  // place the start comes first.
  void PlaceElements(CMarkerList& list, const CCharAttributeSet& startAttributes,
                     const CCharAttributeSet& endAttributes);
  // Whether the list has elements, read without loading the marker's
  // references while its own record is being read.
  bool ListHasElementsWhileReading(CObjectStream& stream);

  CTextPosition start_;
  CTextPosition end_;
  uint16_t rangeFlags_ = 0;
  // Not stored.
  CObjRef copyClone_;
};

// The story's whole text as plain bytes; empty for anything but a story.
std::string StoryPlainText(CObjectHandle* story);

// A story marker whose range shows ruby text in a ruby frame.
class CRubyMarker : public CStoryMarker {
 public:
  static constexpr uint16_t kClassId = 179;
  static constexpr uint32_t kTag = RecordTag("RMrk");
  static constexpr uint16_t kApiType = 661;

  CRubyMarker() = default;
  CRubyMarker(CObjectStream& stream, CObjectHandle& handle);
  CRubyMarker(VersionCopyTag tag, CRubyMarker& original);
  ~CRubyMarker() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  CObjRef NewOfSameClass() const override { return Create(); }
  uint16_t ApiType() const override { return kApiType; }

  // The ruby frame; a reference read from a file that names no ruby
  // layout is none.
  CObjectHandle* Frame() const;
  void SetFrame(CObjectHandle* frame);
  // Drops the link both ways, before the marker's element goes.
  void ClearFrameLink();

  static CRubyMarker* Of(CObjectHandle* handle);

 private:
  CPinnedObjRef frame_;
  bool frameChecked_ = true;
};

}  // namespace scx

#endif
