// The division info ('DivI'): one division's layout tree root, page layout,
// name and kind, colour, blank-page story and the flag word the division
// tree operations test, and the entries of the document's list cursors.
#ifndef SCX_DOCUMENT_DIVISIONINFO_H
#define SCX_DOCUMENT_DIVISIONINFO_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "core/strings/AtomString.h"
#include "core/values/Color.h"
#include "layout/lists/ListIterator.h"

namespace scx {

class CDocument;
class CFoundry;
class CListCursor;
class CVersionEntry;
struct CReadContext;

class CDivisionInfo : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 7;
  static constexpr uint32_t kTag = RecordTag("DivI");

  static constexpr uint16_t kFlagFlow = 0x1;
  static constexpr uint16_t kFlagGroup = 0x2;
  static constexpr uint16_t kFlagHasDivisions = 0x4;
  static constexpr uint16_t kFlag8 = 0x8;
  static constexpr uint16_t kFlag200 = 0x200;
  static constexpr uint16_t kFlagLinksKnown = 0x1000;
  static constexpr uint16_t kFlagHasLinks = 0x2000;
  static constexpr uint16_t kNewFlags = 0x120F;
  // Writers of format 10 and older know nothing of links.
  static constexpr uint16_t kLinkFlags = kFlagLinksKnown | kFlagHasLinks;
  static constexpr uint16_t kColorKindLightGrey = 4;

  // A new info with a root layout of its own.
  CDivisionInfo();
  CDivisionInfo(CObjectStream& stream, CObjectHandle& handle);
  CDivisionInfo(VersionCopyTag tag, CDivisionInfo& original);
  ~CDivisionInfo() override;
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;
  void CountReferences(CRecountWorkList& work) override;
  // A new info bound to the foundry with this one's flags, texts, kind,
  // value, colour, owner and name; its root layout is a new one, holding
  // copies of the layouts under this root that go along with a copy.
  CObjRef CopyTo(CObjectOwner* foundry) const;

  uint16_t GetFlags() const { return flags_; }
  bool HasFlag(uint16_t flag) const { return (flags_ & flag) != 0; }
  void SetFlowFlag(bool on) { SetFlagBits(kFlagFlow, on); }
  // Nothing when unchanged; clearing empties the list-cursor entries and
  // drops the page layout first, setting restores neither.
  void SetGroupFlag(bool on);
  void SetPageLayout(CObjectHandle* layout);
  // Gives the division a page layout (made in its foundry and put under
  // the foundry's root layout) when it has none, then bases it on the style.
  void SetPageStyle(CObjectHandle* style);
  // The page layout's style; none without a page layout.
  CObjectHandle* GetPageStyle() const;
  // That style's name; empty without one.
  std::string GetPageStyleName() const;
  // A copy of the other's page layout made in this division's foundry
  // becomes this division's page layout; none when the other has none.
  void CopyPageLayoutFrom(const CDivisionInfo& other);
  // With a page layout: bases it on this foundry's page style named like
  // the other's page style (the empty name when the other has none).
  void TakePageStyleNamedLike(const CDivisionInfo& other);
  void SetFlag200(bool on) { SetFlagBits(kFlag200, on); }
  // Newly set, the parent's info and every ancestor's get 0x4.
  void SetFlag8(bool on);
  // 0x4 here and in every ancestor's info.
  void MarkHasDivisionsUpward();
  void SetHasDivisionsFlag(bool on) { SetFlagBits(kFlagHasDivisions, on); }
  uint16_t GetValue() const { return value_; }
  const CColor& GetColor() const { return color_; }
  void SetColor(const CColor& color);
  const CAtomString& GetName() const { return name_; }
  void SetName(const char* name);
  const CAtomString& GetKind() const { return kind_; }
  void SetKindName(const char* kind);
  // The kind's text, or the library's text for a division without kind.
  std::string GetKindName() const;
  const CAtomString& GetFirstText() const { return firstText_; }
  void SetFirstText(const char* text);
  const CAtomString& GetSecondText() const { return secondText_; }
  void SetSecondText(const char* text);
  const CPinnedObjRef& RootLayout() const { return rootLayout_; }
  // Moves the layout from its parent, if any, under the root layout; false
  // when it is no layout or there is no root.
  bool AddLayoutUnderRoot(const CObjRef& layout);
  // Adds the layout as the root layout's last child.
  void AddLayout(const CObjRef& layout);
  // The root layout's first and last child; none without a root.
  CObjRef GetRootLayoutChildren() const;
  CObjRef GetRootLayoutLastChild() const;
  // 0 with more than one layout under the root; else 1 without a page
  // layout, or whether the page layout and every layout below it are plain.
  bool IsSimple() const;
  const CPinnedObjRef& PageLayout() const { return pageLayout_; }
  // The content the page layout shows (the division's story); none without
  // a page layout that shows one.
  CObjectHandle* GetPageContent() const;
  // The page layout shows a new story of the foundry with the default
  // paragraph style; nothing without a page layout that shows contents.
  void GiveNewStoryToPageLayout();
  const CPinnedObjRef& BlankPageStory() const { return blankStory_; }
  // The story shown on pages left blank, made on first use in the
  // division's foundry (the library's notice as its text; no word counts);
  // none when no story can be made. The top document's typing step is
  // suspended while it is made.
  CObjRef GetBlankPageStory();
  CObjectHandle* OwnerDocument() const { return owner_; }
  void SetOwnerDocument(CObjectHandle* document) { owner_ = document; }

  // --- List-cursor entries: one iterator per cursor (in memory only) ---
  // Both flow and group flags: the division keeps cursor entries.
  bool IsFlowDivision() const { return (flags_ & (kFlagFlow | kFlagGroup)) == (kFlagFlow | kFlagGroup); }
  CListIterator* FindCursorEntry(const CListCursor* cursor) const;
  // Only for a group division without an entry for the cursor yet.
  CListIterator* AddCursorEntry(const CListCursor* cursor);
  void RemoveCursorEntry(const CListCursor* cursor);
  // Drops the entry for the cursor (every entry without one), then, for a
  // flow division, makes it again (one for every cursor of the top
  // document).
  void RebuildCursorEntries(const CListCursor* cursor);
  // Every iterator is reset.
  void ClearCursorEntries();
  // Every iterator drops the child hints naming the layout.
  void RemoveLayoutFromCursorEntries(const CObjectHandle* layout);
  // Group divisions only.
  void SetCursorEntryMode(const CListCursor* cursor, uint16_t mode);
  // Flow divisions only: adds the iterator's entry count.
  void AddCursorEntryCount(const CListCursor* cursor, uint32_t& total) const;
  // At least 1 for a flow division, 0 for any other.
  uint32_t CountCursorEntries(const CListCursor* cursor, uint16_t mode) const;
  // Whether an entry's cursor records revisions.
  bool HasLiveCursorEntry() const;
  size_t CursorEntryCount() const { return cursorEntries_.size(); }
  // The words and characters of the contents of the owner document's
  // foundry as the cursor shows them (contents flagged 0x40 left out).
  void CountWordsAndCharacters(const CListCursor* cursor, uint32_t& words, uint32_t& characters) const;
  // Sets or clears flag bits (before-modify hook first).
  void SetFlags(uint16_t bits, bool on) { SetFlagBits(bits, on); }

  // --- Links ---
  // Links known and present here and, upward, in every ancestor's info.
  void MarkHasLinks(bool upward);
  // Whether the division or one below it holds links: worked out once (a
  // group division by its foundry's link holder, any division by its
  // children's infos), then kept.
  bool HasLinks();

 private:
  // While it lives the top document shows the oldest version of the
  // division with version stamping suspended: what is made then exists
  // from that version on. Both are restored when it goes, on every path.
  class OldestVersionScope {
   public:
    explicit OldestVersionScope(const CDivisionInfo& info);
    ~OldestVersionScope();
    OldestVersionScope(const OldestVersionScope&) = delete;
    OldestVersionScope& operator=(const OldestVersionScope&) = delete;

   private:
    CDocument* top_;
    CVersionEntry* shown_ = nullptr;
  };
  // The top document of the owning document; none without an owner.
  CDocument* TopDocument() const;
  bool HasLinksBounded(int depth);
  // Sets the bits in the info of every ancestor of the owning document.
  void SetOnAncestors(uint16_t bits);
  void SetFlagBits(uint16_t bits, bool on);
  // The foundry the info is bound to; none for an unbound one.
  CFoundry* GetFoundry() const;
  // Iterators go without the info: they forget it first.
  void DropCursorEntries();
  // After reading: entries for the top document's list cursors.
  void RegisterReadCursors(CObjectStream& stream);
  // Copies of the other's root-layout children that go with a division,
  // made in this info's foundry and put under this root, in their order.
  void CopyRootLayoutChildrenFrom(const CDivisionInfo& other);

  CPinnedObjRef rootLayout_;
  uint16_t flags_ = kNewFlags;
  CAtomString firstText_;
  CAtomString secondText_;
  CAtomString kind_;
  CPinnedObjRef pageLayout_;
  uint16_t value_ = 1;
  CColor color_{0, 0, 0, kColorKindLightGrey};
  CPinnedObjRef blankStory_;
  CObjectHandle* owner_ = nullptr;
  CAtomString name_;
  // A version copy shares the references of its original without counts.
  bool borrowed_ = false;
  // Counted references to the CListIterators.
  std::vector<CObjRef> cursorEntries_;
};

}  // namespace scx

#endif
