// A paragraph of a story ('Para'): its text records in a region of
// paragraph text memory, its place in the story's chain with an order key,
// its paragraph style and local properties, the watchers and notifiers that
// follow its text, and the byte operations the text store edits it with.
#ifndef SCX_TEXT_PARAGRAPH_H
#define SCX_TEXT_PARAGRAPH_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/CallbackList.h"
#include "core/object/LinkedObject.h"
#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/runtime/GlobalMemory.h"
#include "format/styles/ParaProperty.h"

namespace scx {

class CListCursor;
class CNamedPropertyList;
class CParagraphStyle;
struct CReadContext;

class CParagraph final : public CLinkedObject {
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

  // The end of a 'Para' record.
  static constexpr uint32_t kEndTag = RecordTag("SEnd");
  static constexpr uint32_t kNoKeyRoom = 0xFFFFFFFFu;

  // An empty paragraph: key 0, no region, flags 0x0004, outline level 1.
  explicit CParagraph(CObjectHandle* style = nullptr);
  // The 'Para' record; reads the text with the loading flag set.
  CParagraph(CObjectStream& stream, CObjectHandle& handle);
  // A full copy: its own region with the same bytes, the same watcher
  // list, the notifiers borrowed and every property cloned.
  CParagraph(VersionCopyTag tag, CParagraph& original);
  // Destroying a paragraph detaches every position that tracks it.
  ~CParagraph() override;
  // A new empty paragraph; the answer holds the creation count.
  static CObjRef Create(CObjectHandle* style = nullptr);
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  int CheckIntegrity(std::string* report, IntegrityRepair repair) override;
  void CountReferences(CRecountWorkList& work) override;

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
  void ClearLayoutWords() { layoutWords_[0] = layoutWords_[1] = 0; }

  // Chain place, style and story.
  uint32_t OrderKey() const { return orderKey_; }
  void SetOrderKey(uint32_t key) { orderKey_ = key; }
  CParagraph* Next() const { return Neighbour(NextHandle(), true); }
  CParagraph* PreviousParagraph() const { return Neighbour(PreviousHandle(), false); }
  // References read from a file are checked on first use: one of another
  // class reads as none and flags the paragraph.
  CObjectHandle* GetStyle() {
    CheckReferences();
    return style_;
  }
  void SetStyle(CObjectHandle* style);
  CObjectHandle* GetStory() {
    CheckReferences();
    return story_;
  }
  const CObjRef& StoryRef() {
    CheckReferences();
    return storyRef_;
  }
  void SetStory(CObjectHandle* story);
  uint16_t OutlineLevel() const { return outlineLevel_; }
  void SetOutlineLevel(uint16_t level);

  // Text order of two paragraphs of one story; a long run of equal keys
  // has the story respace them.
  bool IsBefore(const CParagraph& other);
  bool IsBeforeOrSame(const CParagraph& other) { return this == &other || IsBefore(other); }

  // The view filter: a null view admits every paragraph.
  bool Admits(const CListCursor* view) const;
  CParagraph* NextAdmitted(const CListCursor* view, bool resolve) const;
  CParagraph* PreviousAdmitted(const CListCursor* view) const;
  void ShowInView(const CListCursor* view, bool on) { SetViewChoice(CParaViewProperty::kShown, view, on); }
  void HideInView(const CListCursor* view, bool on) { SetViewChoice(CParaViewProperty::kHidden, view, on); }

  // Local properties, newest first, at most one of a kind.
  CParaProperty* FirstProperty() const { return properties_.get(); }
  CParaProperty* FindProperty(CParaProperty* start, uint32_t kind) const;
  void AddProperty(std::unique_ptr<CParaProperty> entry, bool replace);
  void RemoveProperty(CParaProperty* entry);
  void RemoveAllProperties();
  void CopyPropertiesFrom(const CParagraph& other);
  bool HasProperties() const { return properties_ != nullptr; }

  // The paragraph's own values, a kind each. GetLocal answers whether the
  // paragraph has an entry of the kind and puts its value (else an empty
  // one) into out. Get puts the value in effect (the style's, with the own
  // set fields laid over) into plain and the own value into local. Set
  // merges the value's touched fields into the own value and keeps the
  // result in a new entry, or removes the entry when the result sets
  // nothing.
  bool GetLocalAlignment(CAlignmentOverride& out);
  void GetAlignment(CAlignment& plain, CAlignmentOverride& local);
  void SetAlignment(const CAlignmentOverride& value);
  void RemoveAlignment() { RemoveKind(CParaAlignmentProperty::kKind); }
  bool GetLocalIndent(CIndentOverride& out);
  void GetIndent(CIndent& plain, CIndentOverride& local);
  void SetIndent(const CIndentOverride& value);
  void RemoveIndent() { RemoveKind(CParaIndentProperty::kKind); }
  bool GetLocalSpacing(CSpacingOverride& out);
  void GetSpacing(CSpacing& plain, CSpacingOverride& local);
  void SetSpacing(const CSpacingOverride& value);
  void RemoveSpacing() { RemoveKind(CParaSpacingProperty::kKind); }
  bool GetLocalBorder(CParaBorderOverride& out);
  void GetBorder(CParaBorder& plain, CParaBorderOverride& local);
  void SetBorder(const CParaBorderOverride& value);
  void RemoveBorder() { RemoveKind(CParaBorderProperty::kKind); }
  bool GetLocalBreaks(CBreaksOverride& out);
  void GetBreaks(CBreaks& plain, CBreaksOverride& local);
  void SetBreaks(const CBreaksOverride& value);
  void RemoveBreaks() { RemoveKind(CParaBreaksProperty::kKind); }
  bool GetLocalNumbering(CNumberingOverride& out);
  void GetNumbering(CNumbering& plain, CNumberingOverride& local);

  // Numbering and outline levels (ParagraphNumbering.cpp). The local
  // numbering keeps its level in the explicit level field (flag 0x0100),
  // never in the 'NMBR' entry.
  void GetEffectiveNumbering(CNumbering& out);
  // The explicit level when there is one, else the numbering's.
  uint16_t GetOutlineLevel();
  bool IsAutoLevel();
  bool HasFirstFlag();
  // The scheme of the bullet in effect, or none.
  CObjectHandle* EffectiveScheme();
  bool HasBullet() { return EffectiveScheme() != nullptr; }
  // Merges the value into the local numbering; an automatic level that
  // comes with it is computed from the neighbours.
  void SetNumbering(const CNumberingOverride& value);
  void RemoveNumbering(bool relevel);
  CParagraph* PreviousAtSameLevel();
  CParagraph* OutlineParent();
  bool SameNumberingAs(CParagraph& other);
  bool SameStyleAs(CParagraph& other);
  // The sequence that the style names and the level of its item for the
  // style; whether the style names one.
  bool GetOutlineSequenceLevel(std::string& name, uint16_t& level);
  // Whether the level should change, and to what.
  bool ComputeAutomaticLevel(uint16_t& level);
  void Relevel(bool force);
  void ShiftFollowing(uint16_t oldLevel);
  void RelevelFrom(bool firstFlag, uint16_t bound);
  void ShiftLevels(bool firstFlag, uint16_t oldLevel, uint16_t newLevel, uint16_t bound);
  // The numbering hint the layouts keep for the paragraph; none yet.
  CObjectHandle* FindNumberingHint();
  // The paragraph's number at the scheme level of the scheme (none: the
  // bullet's), starting from the hint (none: FindNumberingHint's).
  uint16_t ComputeParagraphNumber(uint16_t schemeLevel, CObjectHandle* scheme, CObjectHandle* hint);
  // The rack in effect into plain (the null reference for none).
  bool GetLocalTabRack(CTabRackOverride& out);
  void GetTabRack(CObjRef& plain, CTabRackOverride& local);
  void SetTabRack(const CTabRackOverride& value);
  void RemoveTabRack() { RemoveKind(CParaTabsProperty::kKind); }
  bool GetLocalKinsoku(CKinsokuOverride& out);
  void GetKinsoku(CKinsoku& plain, CKinsokuOverride& local);
  void SetKinsoku(const CKinsokuOverride& value);
  void RemoveKinsoku() { RemoveKind(CParaKinsokuProperty::kKind); }
  // The bullet in its transient form.
  bool GetLocalBullet(CBulletOverride& out);
  void GetBullet(CBullet& plain, CBulletOverride& local);
  void SetBullet(const CBulletOverride& value);
  void RemoveBullet() { RemoveKind(CParaBulletProperty::kKind); }

  // Named properties, kept in a 'PROP' entry made on first use; a name the
  // paragraph lacks reads its style's. Removing the last one drops the
  // entry.
  bool SetNamedProperty(const char* name, const char* value);
  const char* GetNamedProperty(const char* name);
  bool RemoveNamedProperty(const char* name);
  const char* NextNamedProperty(const char* name) const;
  bool HasNamedProperty(const char* name) const;

  // Tracked text positions register here.
  CCallbackList& Watchers() const { return *watchers_.As<CCallbackList>(); }
  // Made on first use and dropped when its lists are empty again.
  CNotifyListSet* NotifierLists() const { return notifiers_.get(); }
  CNotifyListSet& EnsureNotifierLists();
  void DropEmptyNotifierLists();

 private:
  // The paragraph a link names. A document read on demand meets a link to
  // a record that could not be read, to another kind of object or back into
  // its own chain only when a walk gets there: the story mends its chain
  // then, as a full read does at its end.
  CParagraph* Neighbour(CObjectHandle* handle, bool next) const;
  GlobalHandle block_ = 0;
  uint16_t startUnit_ = 0;
  uint16_t usedBytes_ = 0;
  uint16_t flags_ = kChanged;
  uint32_t layoutWords_[2] = {0, 0};
  CObjRef watchers_;
  std::unique_ptr<CNotifyListSet> notifiers_;
  uint32_t orderKey_ = 0;
  CObjectHandle* style_ = nullptr;
  CObjectHandle* story_ = nullptr;
  // The same, uncounted, for those who ask for a reference.
  CObjRef storyRef_;
  uint16_t outlineLevel_ = 1;
  std::unique_ptr<CParaProperty> properties_;

  void SetViewChoice(uint32_t kind, const CListCursor* view, bool on);
  void CheckReferences();
  CObjectOwner* Owner() const;
  CParagraphStyle* StyleObject();
  CNamedPropertyList* NamedProperties() const;
  void RemoveKind(uint32_t kind);
  // Unlinks and deletes the entry, nothing else.
  void UnlinkProperty(CParaProperty* entry);
  template <class Entry>
  bool GetLocalValue(typename Entry::Value& out);
  template <class Entry>
  void SetLocalValue(const typename Entry::Value& value);
  bool referencesChecked_ = true;
  // A version copy: its entries hold their references uncounted.
  bool borrowed_ = false;
};

}  // namespace scx

#endif
