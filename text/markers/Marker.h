// Markers: named objects that mark a piece of a document's text for the
// outside world. A marker names its story, a layout that shows the story,
// and the marker list it is filed in ('Mark'); a marker of a block of table
// cells adds the cell range ('TMrk'). Markers that span a range between two
// text elements derive from the story marker.
#ifndef SCX_TEXT_MARKER_H
#define SCX_TEXT_MARKER_H

#include <cstdint>

#include "core/object/ObjRef.h"
#include "core/object/PropertyCarrier.h"
#include "layout/HeapAllocated.h"
#include "table/CellRange.h"

namespace scx {

struct CReadContext;
struct CTextChange;
class CTextPosition;

class CMarker : public CPropertyCarrier {
 public:
  static constexpr uint16_t kClassId = 79;
  static constexpr uint32_t kTag = RecordTag("Mark");
  static constexpr uint16_t kApiType = 317;
  static constexpr uint16_t kTextAnswer = 2;
  // Flags.
  static constexpr uint16_t kChangedFlag = 0x1;
  static constexpr uint16_t kRegisteredFlag = 0x2;
  static constexpr uint16_t kPromptsHiddenFlag = 0x10;
  // The story's content flag that keeps its markers from editing.
  static constexpr uint16_t kStoryNotEditable = 0x40;

  CMarker() = default;
  // The 'Mark' fields and the end of their blocks.
  CMarker(CObjectStream& stream, CObjectHandle& handle);
  CMarker(VersionCopyTag tag, CMarker& original);
  ~CMarker() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  // A new marker of the same class, bare.
  virtual CObjRef NewOfSameClass() const { return Create(); }
  // A new marker of this class with a copy of the properties (and of what
  // the class keeps beyond them), not yet filed: the foundry that files it
  // binds it.
  CObjRef CloneInto() const;

  virtual bool IsEditable() const;
  // Moves the marker from its list into the new one (none: out of every
  // list), linking it there once.
  virtual void SetMarkerList(CObjectHandle* list);
  // The start of the marked text; none for a marker of a whole story or of
  // cells.
  virtual const CTextPosition* StartPosition() const { return nullptr; }
  // The marker's text through its layout: an empty story made in the
  // marker's foundry, or the given story, becomes the layout's content and
  // the marker's story. The view is the editing view of the change (none
  // in most calls); these markers do not use it. Each answers 2, or the
  // class's own answer.
  virtual uint16_t ClearText(CObjectHandle* view);
  virtual uint16_t SetTextFromStory(CObjectHandle* view, CObjectHandle* story);
  virtual uint16_t ReplaceText(CObjectHandle* view, CObjectHandle* story);
  // A whole-object selection of the layout's content, else of the story.
  virtual CObjRef CreateSelection() const;
  // Tells the list that the marker goes, then unlinks it.
  void RemoveFromList();
  virtual void RegisterForChanges();
  virtual void UnregisterForChanges();
  virtual uint8_t FirstColumn() const { return 0; }
  virtual uint16_t FirstRow() const { return 0; }
  virtual uint8_t ColumnCount() const { return 0; }
  virtual uint16_t RowCount() const { return 0; }
  // The story without a layout, else none.
  virtual CObjectHandle* StoryRef(CObjectHandle* layout) const { return layout ? nullptr : Story(); }
  virtual uint16_t PromptState() const { return 0; }
  virtual uint16_t ApiType() const { return kApiType; }

  CObjectHandle* Story() const {
    CheckReferences();
    return story_.Get();
  }
  // Under the before-modify hook, only when it changes.
  void SetStory(CObjectHandle* story);
  CObjectHandle* Layout() const {
    CheckReferences();
    return layout_.Get();
  }
  void SetLayout(CObjectHandle* layout);
  // Lets go of the layout without the hook (the foundry is being emptied:
  // nothing to record).
  void ReleaseLayout() { layout_.Release(); }
  // The marker list the marker is filed in (an uncounted back link, stored).
  CObjectHandle* List() const {
    CheckReferences();
    return list_;
  }
  uint16_t Flags() const { return flags_; }
  uint16_t ValueA() const { return valueA_; }
  uint16_t ValueB() const { return valueB_; }
  uint32_t ChangeCount() const { return changeCount_; }
  void SetChanged(bool changed);
  // Only a change: clearing an unchanged marker does nothing.
  void MarkChanged(bool changed);
  void SetRegistered(bool on);
  bool HasTextElements() const;
  // The layout lies in a style, or every layout that shows the story does.
  bool IsInStyle() const;

  // After a read, once: references that name the wrong kind of object
  // become none.
  void DropWrongReferences();
  // Cuts the chain after this marker, forgetting the link: its count came
  // from the file.
  void ForgetNext() { next_.Forget(); }

  static CMarker* Of(CObjectHandle* handle);

  // Marks the marker changed.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();

 protected:
  friend class CMarkerList;
  // Reads the 'Mark' fields and leaves their end to the derived record.
  struct FieldsOnly {};
  CMarker(CObjectStream& stream, CObjectHandle& handle, FieldsOnly) : CPropertyCarrier(stream, handle) {
    ReadFields(stream);
  }
  void ReadFields(CObjectStream& stream);
  void WriteFields(CObjectStream& stream);
  // The list as read, its references not checked (a record being read
  // loads nothing).
  CObjectHandle* ListAsRead() const { return list_; }
  // Copies what the marker keeps beyond its properties into a clone.
  virtual void CopyInto(CMarker& clone) const;
  // Whether the story reference names the right kind of object.
  virtual bool TakesStory(CObjectHandle* story) const;

 private:
  void CheckReferences() const {
    if (!referencesChecked_) const_cast<CMarker*>(this)->DropWrongReferences();
  }

  CPinnedObjRef story_;
  CPinnedObjRef layout_;
  CObjectHandle* list_ = nullptr;
  bool referencesChecked_ = true;
  uint16_t valueA_ = 1;
  uint16_t flags_ = 0;
  uint16_t valueB_ = 0;
  uint32_t changeCount_ = 0;
};

// A marker of a block of table cells ('TMrk'): its story is the table and
// its cell range the block's first and last cells.
class CTextMarker : public CMarker, public CHeapAllocated {
 public:
  static constexpr uint16_t kClassId = 91;
  static constexpr uint32_t kTag = RecordTag("TMrk");
  static constexpr uint16_t kApiType = 624;
  static constexpr uint16_t kTableAnswer = 6;
  // Files before this format keep no cell range.
  static constexpr uint16_t kFirstFormatWithCells = 9;

  using CHeapAllocated::operator new;
  using CHeapAllocated::operator delete;
  CTextMarker() = default;
  CTextMarker(CObjectStream& stream, CObjectHandle& handle);
  CTextMarker(VersionCopyTag tag, CTextMarker& original);
  // None when it cannot be allocated.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  CObjRef NewOfSameClass() const override { return Create(); }
  // The block's cells are the table's to clear: these answer 6 and leave
  // the text to the table.
  uint16_t ClearText(CObjectHandle*) override { return kTableAnswer; }
  uint16_t ReplaceText(CObjectHandle*, CObjectHandle*) override { return kTableAnswer; }
  uint8_t FirstColumn() const override { return range_.First().column; }
  uint16_t FirstRow() const override { return range_.First().row; }
  uint8_t ColumnCount() const override;
  uint16_t RowCount() const override;
  uint16_t ApiType() const override { return kApiType; }

  CCellRange& CellRange() { return range_; }
  const CCellRange& CellRange() const { return range_; }

  static CTextMarker* Of(CObjectHandle* handle);

 protected:
  void CopyInto(CMarker& clone) const override;
  bool TakesStory(CObjectHandle* story) const override;

 private:
  CCellRange range_;
};

}  // namespace scx

#endif
