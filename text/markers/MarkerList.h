// A document's list of the markers of one kind, kept in text order:
// bookmarks' markers (1, 'BMLt'), DDE links (2, 'DMLt'), fields (3,
// 'FlLt'), click-here blocks (4, 'CLMB'), ruby text (5, 'RbLt'), and the
// plain list of any other kind ('MLst', kind 0), whose markers have no text
// elements. The lists of kinds 1 to 5 chain one after another in the
// foundry's marker-list holder.
#ifndef SCX_TEXT_MARKERLIST_H
#define SCX_TEXT_MARKERLIST_H

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/object/LinkedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"

namespace scx {

struct CReadContext;
class CCharAttributeSet;
class CMarker;
class CFoundry;
class CTextPosition;

class CMarkerList : public CLinkedObject {
 public:
  static constexpr uint16_t kClassId = 144;
  static constexpr uint32_t kTag = RecordTag("MLst");
  // Flags.
  static constexpr uint16_t kReleasingMarkers = 0x2;
  // The kind whose list links new markers at the front.
  static constexpr uint16_t kFieldKind = 3;

  CMarkerList();
  // The 'MLst' fields and the end of their blocks.
  CMarkerList(CObjectStream& stream, CObjectHandle& handle);
  CMarkerList(VersionCopyTag tag, CMarkerList& original);
  ~CMarkerList() override;
  // A new list of the kind's class (the plain list for any other kind).
  static CObjRef Create(uint16_t kind);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;

  virtual bool HasTextElements() const { return false; }
  // Inserts the list's element kind at the position, naming the marker,
  // side 0 the start and 1 the end; 0 when the list has no elements.
  virtual uint16_t InsertElement(CTextPosition& position, const CCharAttributeSet& attributes, CObjectHandle* marker,
                                 uint8_t side);
  virtual uint16_t KindCode() const { return 0; }
  // Hooks around a story marker's change of anchor, and for a marker that
  // joined through CreateMarker or leaves; nothing in these lists yet.
  using CLinkedObject::AfterAnchorChange;
  using CLinkedObject::BeforeAnchorChange;
  virtual void AfterAnchorChange(CMarker&) {}
  virtual void BeforeAnchorChange(CMarker&) {}
  virtual void OnAdded(CMarker&, const CMarker&) {}
  virtual void OnRemoved(CMarker&) {}

  // Links the marker into this list (a field list at the front, every
  // other at the end) and makes this its list; a marker linked here
  // already stays where it is.
  void AddMarker(CMarker& marker);
  // Runs OnRemoved, then unlinks.
  void RemoveMarker(CMarker& marker);
  // Takes the marker out of the chain (the hint too, when it names it).
  void Unlink(CMarker& marker);
  // Moves the marker to its place in text order.
  void InsertSorted(CMarker& marker);
  CObjRef FirstMarker() const;
  // The first marker of that name (a name starting with byte 1 is an id's
  // text form).
  CObjRef FindByName(const char* name) const;
  // A clone of the source marker filed in the target foundry's list of
  // this list's kind, without a story yet.
  CObjRef CreateMarker(CFoundry& target, const CMarker& source);
  CObjectHandle* Holder() const { return holder_.Get(); }
  // Cuts the chain of lists after this one, forgetting the link: its count
  // came from the file.
  void ForgetNext() { next_.Forget(); }
  uint16_t Flags() const { return flags_; }
  // Under the before-modify hook, only when it changes.
  void SetFlags(uint16_t flags);

  // After a read: a holder of the wrong class is replaced by an empty one,
  // the chain is cut before an element that is no marker or that it met
  // before, and the markers' references are checked.
  void RepairAfterRead(CObjectOwner* owner);

  static CMarkerList* Of(CObjectHandle* handle);

  // Counts changes of the chain and of what orders it, for lookups that
  // keep an index beside the chain; not stored.
  uint32_t ChainChanges() const { return chainChanges_; }
  void NoteChainChange() { ++chainChanges_; }

 protected:
  // The 'MLst' fields without their end.
  void WriteFields(CObjectStream& stream);

 private:
  friend class CMarker;
  // Links the marker (not linked here yet) at its kind's end of the chain.
  void LinkMarker(CMarker& marker);
  bool IsLinked(const CMarker& marker) const;
  CPinnedObjRef* Head() const;

  CPinnedObjRef holder_;
  uint16_t flags_ = 0;
  // The marker InsertSorted placed last, counted so that its handle stays
  // while it is named here; not stored.
  CObjRef hint_;
  uint32_t chainChanges_ = 0;
  bool borrowed_ = false;
};

// The lists of kinds 1 to 5: each its own class and tag, one more u16 0
// after the plain list's fields, and its element kind.
template <uint16_t ClassId, uint32_t Tag, uint16_t Kind, uint8_t ElementKind>
class CKindMarkerList : public CMarkerList {
 public:
  static constexpr uint16_t kClassId = ClassId;

  CKindMarkerList() = default;
  CKindMarkerList(CObjectStream& stream, CObjectHandle& handle) : CMarkerList(stream, handle) {
    stream.SkipExtensionBlocks();
  }
  CKindMarkerList(VersionCopyTag tag, CKindMarkerList& original) : CMarkerList(tag, original) {}
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return ClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    return WriteRecordPart(stream, form, Tag, *this, [&] {
      WriteFields(stream);
      stream.WriteEndOfBlocks();
      stream.WriteEndOfBlocks();
    });
  }
  int SaveVersionCopy() override {
    new CKindMarkerList(VersionCopyTag{}, *this);
    return 1;
  }
  bool HasTextElements() const override { return true; }
  uint16_t InsertElement(CTextPosition& position, const CCharAttributeSet& attributes, CObjectHandle* marker,
                         uint8_t side) override;
  uint16_t KindCode() const override { return Kind; }
};

// Keeps the bookmark table with the markers: a marker that joins gets its
// bookmark under a name free in its document, one that leaves takes its
// bookmark along.
class CBookMarkMarkerList : public CKindMarkerList<210, RecordTag("BMLt"), 1, 23> {
 public:
  using CKindMarkerList::CKindMarkerList;
  static CPersistentObject* Read(CReadContext& context);
  int SaveVersionCopy() override {
    new CBookMarkMarkerList(VersionCopyTag{}, *this);
    return 1;
  }
  void OnAdded(CMarker& marker, const CMarker& source) override;
  void OnRemoved(CMarker& marker) override;
};
class CDDEMarkerList : public CKindMarkerList<213, RecordTag("DMLt"), 2, 24> {
 public:
  using CKindMarkerList::CKindMarkerList;
  static CPersistentObject* Read(CReadContext& context);
  int SaveVersionCopy() override {
    new CDDEMarkerList(VersionCopyTag{}, *this);
    return 1;
  }
  // A copied marker takes its source's link along: a linked OLE object is
  // relinked, a DDE link copied into the target's table under a name free
  // there.
  void OnAdded(CMarker& marker, const CMarker& source) override;
  // A marker that goes releases its loaded OLE object or takes its DDE
  // link out of the table; nothing while its document is torn down.
  void OnRemoved(CMarker& marker) override;
  // The foundry is emptied: a loaded OLE object linked to the marker is
  // released once.
  void ReleaseMarkerLink(CMarker& marker);
  // The first OLE object of the marker's foundry linked to the marker.
  static CObjRef FindLinkedOleObject(const CMarker& marker);
  // The link of the marker's foundry table that names the marker.
  static CObjRef FindDdeLink(const CMarker& marker, std::string* linkName = nullptr);
};
// Fields: the list's flags say whether fields dissolve the fields inside
// them and whether a shown result notes a change.
class CFieldMarkerList : public CKindMarkerList<211, RecordTag("FlLt"), 3, 25> {
 public:
  // List flags.
  static constexpr uint16_t kNoNestedUpdate = 0x1;
  static constexpr uint16_t kNestedUpdateRunning = 0x4;
  static constexpr uint16_t kResultNotesChange = 0x10;

  using CKindMarkerList::CKindMarkerList;
  static CPersistentObject* Read(CReadContext& context);
  int SaveVersionCopy() override {
    new CFieldMarkerList(VersionCopyTag{}, *this);
    return 1;
  }
  // Editable fields stop and start following their text; a suspended
  // field keeps its flag 0x200.
  void SuspendRegistrations();
  void ResumeRegistrations();
  void ApplyCodeOption();
  // Each field takes the value (CFieldMarker::SetShowCode), one edit
  // bracket a story around its fields.
  void SetShowCodeAll(int value);
  // The fields of the list, taken before any is handled: handling one may
  // delete text that holds another.
  std::vector<CObjRef> TakeFields() const;

  static CFieldMarkerList* Of(CObjectHandle* handle);
};
// Click-here blocks: a block copied into a document takes that document's
// next number and the name that goes with it.
class CClickHereMarkerList : public CKindMarkerList<212, RecordTag("CLMB"), 4, 26> {
 public:
  using CKindMarkerList::CKindMarkerList;
  static CPersistentObject* Read(CReadContext& context);
  int SaveVersionCopy() override {
    new CClickHereMarkerList(VersionCopyTag{}, *this);
    return 1;
  }
  void OnAdded(CMarker& marker, const CMarker& source) override;
  ~CClickHereMarkerList() override;

  // Among the list's editable blocks in no style: the one with the smallest
  // number above the given one, or the largest below it, the first in list
  // order of equal numbers; none when there is none. An index by number,
  // made again once the chain, a number or the history position changed,
  // keeps each question from walking every block.
  CObjRef FindNext(uint32_t number) const;
  CObjRef FindPrevious(uint32_t number) const;

 private:
  struct CNumbered {
    uint32_t number;
    CObjRef block;
  };
  void ReleaseIndex() const;
  const std::vector<CNumbered>& Index() const;
  bool Takes(const CNumbered& entry) const;

  mutable std::vector<CNumbered> index_;
  mutable uint32_t indexedChanges_ = 0;
  mutable uint32_t indexedVersion_ = 0;
  mutable uint32_t indexedEntry_ = 0;
  mutable bool indexed_ = false;
};
using CRubyMarkerList = CKindMarkerList<214, RecordTag("RbLt"), 5, 28>;

// After a read: walks a chain of T from the head, visiting each element,
// and cuts it before an element that is no T or that it met before. The
// link cut is forgotten: its count came from the file.
template <typename T, typename Visit>
void CutReadChainWhereItCloses(CPinnedObjRef& head, Visit&& visit) {
  std::unordered_set<CObjectHandle*> seen;
  T* previous = nullptr;
  for (CObjectHandle* at = head.Get(); at;) {
    T* element = seen.insert(at).second ? T::Of(at) : nullptr;
    if (!element) {
      if (previous) {
        previous->ForgetNext();
      } else {
        head.Forget();
      }
      return;
    }
    visit(*element);
    previous = element;
    at = element->NextHandle();
  }
}

// Binds the reading creators of the marker and marker-list records.
void BindMarkerReadingCreators();

}  // namespace scx

#endif
