// The registry and factory of one document's (or the application's) named
// styles, layouts, markers, content objects and small records. It owns the
// document's font table, object manager, edit history and piece pool, and
// every persistent object it makes or holds has its handle bound to it.
#ifndef SCX_DOCUMENT_FOUNDRY_H
#define SCX_DOCUMENT_FOUNDRY_H

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/object/LinkedObject.h"
#include "core/object/NamedTreeObject.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectOwner.h"
#include "core/object/PersistentObject.h"
#include "core/strings/DynString.h"
#include "document/foundry/ContentRegistry.h"
#include "document/foundry/FoundryList.h"
#include "format/BulletSchemeList.h"
#include "layout/lists/HeldListManager.h"

namespace scx {

class CApplication;
class CDocument;
class CFontTable;
class CObjectManager;
class CParallelColumn;
class CPiecePool;
class CRecountWorkList;
class CTextStyle;
class CCellRange;
class CVersionManager;

enum class FoundryInitStatus : uint8_t {
  kOk,
  kOutOfMemory,
  // The foundry's part of the record could not be read (cut or damaged).
  kReadFailed,
};

class CFoundry : public CObjectOwner, public CNamedObjectList {
 public:
  // The thirteen foundry lists, numbered from 1.
  enum ListKind : int {
    kDivisionList = 1,
    kContentList,
    kLayoutList,
    kTextStyleList,
    kPageStyleList,
    kHeaderStyleList,
    kFooterStyleList,
    kFrameStyleList,
    kDropCapStyleList,
    kTableStyleList,
    kCellStyleList,
    // Read by the transfers; nothing fills it.
    kTransferList,
    kBulletSchemeList,
  };
  static constexpr int kListCount = 13;

  enum DefaultHolder : int {
    kDefaultParagraphStyle,
    kDefaultClickHereStyle,
    kDefaultPageStyle,
    kDefaultFrameStyle,
    kDefaultHeaderStyle,
    kDefaultFooterStyle,
    kDefaultDropCapStyle,
    kDefaultTableStyle,
    kDefaultCellStyle,
    kDefaultColumnStyle,
    kDefaultLeftColumnStyle,
    kDefaultRightColumnStyle,
  };
  static constexpr int kDefaultHolderCount = 12;

  enum StyleList : int { kFrameKindStyles, kPageStyles, kTableStyles, kCellStyles };
  static constexpr int kStyleListCount = 4;

  // Listing filter bits: list marked objects, list unmarked ones.
  static constexpr uint16_t kListMarked = 0x1;
  static constexpr uint16_t kListUnmarked = 0x2;

  enum class Finality : uint8_t { kKeepStructure, kFinal };
  enum class Unloading : uint8_t { kNo, kYes };

  CFoundry();
  // Releases the foundry when Release has not run.
  ~CFoundry() override;
  CFoundry(const CFoundry&) = delete;
  CFoundry& operator=(const CFoundry&) = delete;

  // Sets the foundry up for a new document (no stream), or reads its part of
  // the owner's record from the stream (the reader sets the object manager
  // first). Reports a failed allocation of the font table, piece pool,
  // version manager or object manager, and a part that cannot be read;
  // Release then frees what was made.
  FoundryInitStatus Init(CDocument* owner, CObjectStream* stream = nullptr);
  // Writes the foundry's part of the owner's record: its history (unless
  // the owner takes its data from its data owner), the object manager's
  // state, the holders, the content registry, the font table and the piece
  // pool. Answers 0 or a file status (a history that does not fit).
  uint16_t Write(CObjectStream& stream);
  // Once every object of a read document is loaded: each holder that did
  // not resolve to an object of its class gets a new empty one, and each
  // story links around the paragraphs that could not be read. A document
  // that goes on loading on demand leaves that to the walks that meet them.
  void FinishReading(bool onDemand = false);
  // The stream the objects bound to this foundry load from (the document's
  // reader); none once the reader is let go.
  void SetObjectStream(CObjectStream* stream) { objectStream_ = stream; }
  // Binds the reading creators of the foundry's holders and structure.
  static void BindReadingCreators();
  // Called on the template foundry: sets the target up for a new document
  // made from the template, takes the template's listing filter and
  // click-here counter, and copies its bullet schemes, styles, dirt bags
  // and outline sequences.
  FoundryInitStatus InitFromTemplate(CFoundry& target, CDocument* owner);
  // Destroys the current object manager and takes the given one (made by
  // NewObjectManager); the document reader calls it before Init.
  void SetObjectManager(CObjectManager* manager);
  static CObjectManager* NewObjectManager();
  // Destroys the object manager (the owner document does so with itself).
  void DestroyObjectManager();
  // Lets go of a manager made by the document's reader, which frees it.
  void ForgetObjectManager() { objectManager_ = nullptr; }
  // Gives back a use taken on a foundry's history (AddUse) by one that lets
  // it outlive its foundry; the last use frees it.
  static void DropVersionManagerUse(CVersionManager* manager);
  void AttachOwnedObjects();
  void CreateStructure();

  void Clear(CDocument* other, Finality final, Unloading unloading);
  void Unload(CDocument* document);
  void ForgetAll();
  void Release(CDocument* other);
  uint16_t CountReferences(CRecountWorkList& work) const;
  // Foundry lists (kind 1 to 13; others answer none and change nothing).
  CFoundryListEntry* AddToList(int list, const CObjRef& ref);
  CFoundryListEntry* AppendToList(int list, const CObjRef& ref);
  void RemoveFromList(int list, const CObjRef& ref);
  CObjRef NextInList(int list, const CObjRef& ref) const;
  void ClearLists();
  const CFoundryList* GetList(int list) const;

  void AddNamedObject(const CObjRef& ref);
  void RemoveNamedObject(const CObjRef& ref);
  CObjRef FindHeldObjectByName(const char* name) const;
  // A key starting with byte 1 is the text form of an object id; any other
  // key is a name of a held object.
  CObjRef FindObject(const char* key) const;

  CObjRef GetRootLayoutChildren(const CObjRef& current) const;
  CObjRef NextContentObject(const CObjRef& current) const { return contentRegistry_.NextContent(current); }
  CObjRef NextNote(const CObjRef& current) const { return endnoteManager_.Next(current); }
  CObjRef NextSection(const CObjRef& current) const { return sectionManager_.Next(current); }

  void AddDocument(const CObjRef& document);
  // A paragraph with the style, its handle bound to this foundry; the null
  // reference when none can be made.
  CObjRef NewParagraph(CObjectHandle* paragraphStyle);
  // A story owned by this foundry whose new paragraphs take the style; the
  // null reference when none can be made.
  CObjRef NewStory(CObjectHandle* paragraphStyle = nullptr, bool registered = true);
  // A graphic owned by this foundry, registered; only a linked one enters
  // the chains. None when none can be made.
  CObjRef NewGraphic(bool linked);
  // A registered OLE object owned by this foundry; the OLE count goes up.
  CObjRef NewOleObject();
  CPiecePool* GetPiecePool() override;
  CFoundry* FindPiecePoolOwner();
  // Takes out what nothing refers to: unreferenced top-level layouts, then
  // registered contents, then the piece pool's lists. Without all, one step
  // per call, answering 0 while there may be more; 1 when done.
  uint16_t PurgeUnused(bool all);
  // Takes unmarked styles that nothing uses out of their lists.
  void SweepStyles();
  // Whether a content object or a layout of this foundry carries the
  // editor id (id 0 stands for no editor and is never in use).
  bool IsEditorIdUsed(uint8_t id) const;

  // Text styles. A new style is bound to this foundry but not listed until
  // it is registered.
  CObjRef NewParagraphStyle(bool withFont);
  CObjRef NewCharacterStyle();
  // Marks the style; with the flag gives it the default font (the
  // application's face, 12 points, black).
  void ApplyDefaultFont(CTextStyle& style, bool withFont);
  // Lists the style at the front of the text-style list. With searchFirst
  // 0 a listed style of the same name takes the new definition (unless it
  // is marked and the new one is not) and the caller gets it instead; with
  // 1 the style is listed without a search. result is the style listed.
  void RegisterTextStyle(CObjRef& result, const CObjRef& style, bool searchFirst);
  void RemoveTextStyle(const CObjRef& style);
  // The default paragraph style when it has the name (made first when
  // missing), else the listed style of that name; none otherwise.
  CObjRef FindTextStyle(const char* name);
  CObjRef FindCharacterStyle(const char* name);
  CObjRef FindParagraphStyle(const char* name);
  // The style of the name and kind, made (created = true) when there is
  // none; a live style of the other kind leaves the new one unnamed.
  CObjRef GetOrCreateTextStyle(const char* name, bool paragraph, bool& created);
  // Sets the deleted flag.
  void MarkTextStyle(const CObjRef& style);
  // Takes out the deleted styles that only the list holds.
  void PurgeDeletedTextStyles();
  CObjRef NextTextStyle(const CObjRef& current);
  CObjRef PreviousTextStyle(const CObjRef& current);
  CObjRef GetLastTextStyle();
  CObjRef NextParagraphStyle(const CObjRef& current);
  CObjRef PreviousParagraphStyle(const CObjRef& current);
  CObjRef NextCharacterStyle(const CObjRef& current);
  CObjRef PreviousCharacterStyle(const CObjRef& current);
  // The default styles, made on the first request and kept in their
  // holders; none when the foundry has no holder.
  CObjRef GetDefaultParagraphStyle();
  // Also clears the style's deleted flag.
  CObjRef GetDefaultClickHereStyle();
  // Layouts made for this foundry: bound, given their kind's defaults and
  // appended to the chain of every layout. None when the class makes none.
  CObjRef NewPageLayout(uint16_t option);
  CObjRef NewFrameLayout(uint16_t option);
  CObjRef NewHeaderLayout(uint16_t option);
  CObjRef NewFooterLayout(uint16_t option);
  CObjRef NewDropCapLayout(uint16_t option);
  // The chain of every layout, in creation order; the first for none.
  CObjRef NextLayout(const CObjRef& current) const;
  // Under the root layout.
  void AddRootLayoutChild(const CObjRef& layout);
  // Moves the layout under the root layout; false when either is missing.
  bool AddToRootLayoutIfPresent(const CObjRef& layout);

  // The other layout kinds, made the same way.
  CObjRef NewLayout();
  CObjRef NewSuperTableLayout();
  CObjRef NewParallelColumnsSuperTableLayout();
  CObjRef NewGlossarySuperTableLayout();
  CObjRef NewTOCSuperTableLayout();
  CObjRef NewTableLayout(uint16_t option);
  CObjRef NewEndnoteLayout(uint16_t option);
  CObjRef NewFootnoteLayout(uint16_t option);
  CObjRef NewFootnoteSuperTableLayout(uint16_t option);
  CObjRef NewEndnoteSuperTableLayout(uint16_t option);
  CObjRef NewParallelColumnsLayout(uint16_t option);
  CObjRef NewTableHeadingLayout(uint16_t option);
  CObjRef NewCellLayout(uint16_t row, uint16_t column);
  CObjRef NewParallelColumnsBlockLayout(uint16_t row, uint16_t column);
  CObjRef NewFootnoteCellLayout(uint16_t row, uint16_t column);
  CObjRef NewColumnLayout();
  CObjRef NewConnectedLayout(uint16_t row, uint16_t column, uint16_t rowSpan, uint8_t columnSpan);
  CObjRef NewCoveredCellLayout(uint16_t row, uint16_t column, const CObjRef& spanningCell);
  CObjRef NewRowLayout(uint16_t index, int32_t height, bool followsContent, bool second);
  CObjRef NewRowHeadingLayout();
  CObjRef NewFootnoteRowLayout(uint16_t index, int32_t height);
  CObjRef NewContinuedOnLayout(uint16_t option);
  CObjRef NewContinuedFromLayout(uint16_t option);
  CObjRef NewRubyLayout();
  CObjRef NewViewportLayout(uint16_t option);
  CObjRef NewNoteTextLayout();
  CObjRef NewNoteHeaderLayout();
  // With the frame flag the note gets its header and its viewport with the
  // note's text.
  CObjRef NewNoteLayout(bool withFrame, int64_t value, int32_t stamp, const char* author, const char* initials);
  // A group layout showing a new group frame, made from the source layout.
  CObjRef NewGroupLayout(const CObjRef& source);

  // Content objects: made through the content registry as children of the
  // root content, bound to this foundry, given their kind's styles and
  // marked. None when the class makes none.
  CObjRef NewTableContent();
  CObjRef NewSuperTable();
  CObjRef NewGroupFrame();
  CObjRef NewTableHeading();
  CObjRef NewGlossary();
  CObjRef NewParallelColumns();
  CObjRef NewFootnoteTable();

  // Contents with their layouts. Each stops at the first step that makes
  // nothing and answers none; what was made stays for the purge.
  // A table shown by a new table layout under the parent (the root layout
  // for none).
  CObjRef NewTableWithLayout(const CObjRef& parent);
  // A parallel-columns layout for an existing parallel-columns or glossary
  // content, under the parent; answers the content.
  CObjRef AttachParallelColumnsLayout(const CObjRef& parent, const CObjRef& content);
  CObjRef NewParallelColumnsWithLayout(const CObjRef& parent);
  CObjRef NewGlossaryWithLayout(const CObjRef& parent);
  // The super table layout shows a new super table and takes the default
  // table style (with columns the "Default Columns" style).
  bool AttachSuperTable(const CObjRef& superTableLayout, bool columns);
  // Answer the super table layout.
  CObjRef NewTableWithLayouts();
  CObjRef NewParallelColumnsWithLayouts();
  CObjRef NewTOCWithLayouts();
  // Answer the content.
  CObjRef NewTableHeadingWithLayout();
  CObjRef NewFootnoteTableWithLayout();
  CObjRef NewEndnoteTableWithLayout();

  // Notes: a note of the given story, or of a new story of the endnote
  // style (flags 0x80) or the footnote style; kept by the endnote manager.
  CObjRef NewNote(const CObjRef& story, uint16_t flags);
  CObjRef NewFootnoteStory();
  // The note layout's header: a new story of the "Note Initials" style
  // holding the author line, shown by a header layout under the note.
  CObjRef NewNoteHeader(const CObjRef& noteLayout);
  // The viewport under the note layout, with the note's text layout inside.
  CObjRef SetUpNoteViewport(const CObjRef& noteLayout);
  CObjRef NewNoteText(const CObjRef& viewport);

  // Layout styles by kind: the kind's list (page, frame-kind, table, cell)
  // holds them as children; frame-kind styles are told apart by type.
  enum class LayoutStyleKind : uint8_t { kPage, kFrame, kHeader, kFooter, kDropCap, kTable, kCell };
  // A new style of the kind (option as the kind's creator takes it),
  // marked as a style and registered; none when it cannot be made. Cell
  // styles come as cell, column or footnote-cell styles.
  CObjRef NewLayoutStyle(LayoutStyleKind kind, uint16_t option);
  CObjRef NewColumnStyle(uint16_t option);
  CObjRef NewFootnoteCellStyle(uint16_t option);
  void RegisterLayoutStyle(LayoutStyleKind kind, const CObjRef& style);
  void RemoveLayoutStyle(LayoutStyleKind kind, const CObjRef& style);
  // Removes the style unless a layout is based on it; then it is marked
  // swept-but-used instead.
  void DiscardLayoutStyleIfUnused(LayoutStyleKind kind, const CObjRef& style);
  CObjRef FindLayoutStyle(LayoutStyleKind kind, const char* name) const;
  CObjRef FirstLayoutStyle(LayoutStyleKind kind) const;
  CObjRef LastLayoutStyle(LayoutStyleKind kind) const;
  // With an owner document the kind's default is made first.
  CObjRef NextLayoutStyle(LayoutStyleKind kind, const CObjRef& current);
  CObjRef PreviousLayoutStyle(LayoutStyleKind kind, const CObjRef& current);
  CObjRef NewPageStyle(uint16_t option) { return NewLayoutStyle(LayoutStyleKind::kPage, option); }
  CObjRef FindPageStyle(const char* name) const { return FindLayoutStyle(LayoutStyleKind::kPage, name); }
  CObjRef GetFirstHeaderStyle() const { return FirstLayoutStyle(LayoutStyleKind::kHeader); }
  CObjRef NextFrameStyle(const CObjRef& current) { return NextLayoutStyle(LayoutStyleKind::kFrame, current); }

  // The default layout styles (made, named and kept on the first request).
  CObjRef GetDefaultPageStyle() { return GetDefaultLayoutStyle(kDefaultPageStyle); }
  CObjRef GetDefaultFrameStyle() { return GetDefaultLayoutStyle(kDefaultFrameStyle); }
  CObjRef GetDefaultFrameStyleEntry() { return GetDefaultFrameStyle(); }
  CObjRef GetDefaultHeaderStyle() { return GetDefaultLayoutStyle(kDefaultHeaderStyle); }
  CObjRef GetDefaultFooterStyle() { return GetDefaultLayoutStyle(kDefaultFooterStyle); }
  CObjRef GetDefaultDropCapStyle() { return GetDefaultLayoutStyle(kDefaultDropCapStyle); }
  CObjRef GetDefaultTableStyle() { return GetDefaultLayoutStyle(kDefaultTableStyle); }
  CObjRef GetDefaultCellStyle() { return GetDefaultLayoutStyle(kDefaultCellStyle); }
  CObjRef GetDefaultColumnStyle() { return GetDefaultLayoutStyle(kDefaultColumnStyle); }
  CObjRef GetDefaultLeftColumnStyle() { return GetDefaultLayoutStyle(kDefaultLeftColumnStyle); }
  CObjRef GetDefaultRightColumnStyle() { return GetDefaultLayoutStyle(kDefaultRightColumnStyle); }
  // The holder's style (one of the ten layout default holders).
  CObjRef GetDefaultLayoutStyle(int holder);
  // Built-in styles found by name and made when missing.
  CObjRef GetDefaultColumnsTableStyle();
  CObjRef GetFootnoteCellStyle();
  CObjRef GetOddPageStyle() { return GetInternalPageStyle(true); }
  CObjRef GetEvenPageStyle() { return GetInternalPageStyle(false); }

  // Marker lists: one per kind, made on first use. Kinds 1 to 5 chain in the
  // marker-list holder; the one plain list of any other kind is held apart
  // and walked first.
  CObjRef FirstMarkerList() const;
  CObjRef NextMarkerList(const CObjRef& current) const;
  CObjRef FindMarkerList(uint16_t kind) const;
  CObjRef GetMarkerList(uint16_t kind);
  // Binds the marker, gives it its owner and files it in the kind's list.
  void AddToMarkerList(const CObjRef& marker, const CObjRef& story, uint16_t kind);
  // After a read: the chain of lists is cut before an element that is no
  // marker list or that it met before, and each list is repaired.
  void RepairMarkerListsAfterRead();
  CObjRef GetFirstMarker(uint16_t kind) const;
  CObjRef FindMarkerInList(uint16_t kind, const char* name) const;
  CObjRef FindMarkerByName(const char* name) const;
  // Every marker owned by (or naming as its second object) the object
  // loses that reference; the cell form only for ranges inside the range.
  void DetachMarkersFrom(CObjectHandle* object);
  void DetachMarkersByTarget(CObjectHandle* object);
  void DetachCellMarkersFrom(CObjectHandle* object, const CCellRange& range);
  // Takes the markers of the object whose range lies inside the range out
  // of their lists.
  void RemoveTableMarkersInRange(CObjectHandle* object, const CCellRange& range);
  CObjRef FindCellMarker(CObjectHandle* object, const CCellRange& range) const;
  void CopyMarkersByTargetTo(CObjectHandle* object, CFoundry& target, CObjectHandle* newTarget);
  // Clones the object's markers (those inside the range when one is given)
  // into the target for the new owner; with a range their corners move by
  // (row, column) less the range's first corner.
  void CopyCellMarkersTo(CObjectHandle* object, CFoundry& target, CObjectHandle* newOwner, const CCellRange* range,
                         uint16_t row, uint8_t column);
  // Marker creators: bound and filed in the kind's list.
  CObjRef NewMarker(const CObjRef& owner, uint16_t kind);
  // A marker of a block of table cells.
  CObjRef NewTableMarker(const CObjRef& owner, uint16_t kind);
  // Numbered by the click-here counter and named "ClickHere" and the number.
  CObjRef NewClickHereMarker(const CObjRef& owner, uint16_t kind);
  // A story marker for the story, filed in the kind's list, without a range.
  CObjRef NewStoryMarker(const CObjRef& owner, uint16_t kind);
  // A field without code, range or kind, filed in the kind's list.
  CObjRef NewFieldMarker(const CObjRef& owner, uint16_t kind);
  // An empty bookmark owned here, in no table yet.
  CObjRef NewBookMark();
  uint32_t NextClickHereNumber() { return ++clickHereCounter_; }

  // The built-in note styles: always a new style (in the note font, sizes
  // and centred alignment, internal), registered with the name search so
  // that a listed one of the name takes the definition.
  CObjRef NewNoteInitialsStyle();
  CObjRef NewNoteDateStyle();
  // The note styles by name, made when missing: based on the default
  // paragraph style, with a story for the note number as the style's
  // numbering template (the endnote's reads "[", the number, "]").
  CObjRef GetNoteStyle(int32_t nameAtom, bool endnote);
  CObjRef GetFootnoteStyle();
  CObjRef GetEndnoteStyle();
  // Half the default paragraph style's size (4 points below 8), centred.
  CObjRef GetDefaultRubyTextStyle();

  // New records with their defaults, bound to this foundry; none when the
  // class made nothing.
  CObjRef NewFootnoteOptions();
  CObjRef NewDdeLink();
  // With the application's defaults.
  CObjRef NewDocumentData(CApplication& application);
  CObjRef NewDocInfoFieldList();
  CObjRef NewDivisionInfo();
  CObjRef NewDivOpts();
  // An empty tab rack block.
  CObjRef NewTabStop();
  // A new document, not yet initialised, whose handle and tree node are
  // bound here; a division that takes its data from its owner with
  // takesData.
  CObjRef NewDocument(bool takesData);
  // Sections, bound and filed in the section manager.
  CObjRef NewSection();
  CObjRef NewIndexSection();

  // Dirt bags (the dirt-bag list, newest first).
  CObjRef NewDirtBag();
  void AddDirtBag(const CObjRef& bag);
  void RemoveDirtBag(const CObjRef& bag);
  CObjRef FindDirtBag(const char* name) const;
  CObjRef NextDirtBag(const CObjRef& current) const;

  // Outline sequences (newest first). With create, an empty list first
  // gets the default sequence ("Default Headings").
  CObjRef NewOutlineSeq();
  CObjRef NewDefaultOutlineSeq();
  void AddOutlineSeq(const CObjRef& sequence);
  void RemoveOutlineSeq(const CObjRef& sequence);
  CObjRef FindOutlineSeq(const char* name);
  CObjRef NextOutlineSeq(const CObjRef& current, bool create);
  // The name of the first sequence with an item whose style has the name.
  bool FindOutlineSeqOfItem(const char* name, std::string& result);
  // Every sequence loses its items naming the object.
  void RemoveOutlineItemsFor(CObjectHandle* target);

  // Called on the target: every style of the source gets its counterpart
  // here (refreshed from the source with update), in the source's order.
  void CopyAllStylesFrom(CFoundry& source, bool update);
  // The same for the source's bullet schemes, dirt bags and outline
  // sequences, each list keeping the source's order.
  void CopyBulletSchemesFrom(CFoundry& source, bool update);
  void CopyDirtBagsFrom(CFoundry& source);
  void CopyOutlineSeqsFrom(CFoundry& source, bool update);
  void DetachApiContexts();
  uint16_t CheckObjects(std::string* report, IntegrityRepair repair);

  // CObjectOwner
  CObjectManager* GetObjectManager() override { return objectManager_; }
  CVersionHistory* GetVersionHistory() override;
  const CObjRef& GetDocumentRef() override;
  CFontTableMarks* GetFontTable() override;
  CObjectStream* GetObjectStream() override { return objectStream_; }

  // CNamedObjectList
  void AddNamedObject(CNamedTreeObject& object) override;
  void RemoveNamedObject(CNamedTreeObject& object) override;
  void NamedObjectRenamed(CNamedTreeObject& object) override;

  CDocument* GetOwnerDocument() const { return owner_; }
  CVersionManager* GetVersionManager() const { return versionManager_; }
  bool OwnsVersionManager() const { return ownsVersionManager_; }
  // Read into the manager of another document (only from a damaged file):
  // that document deletes the manager's handles, this one only its own.
  bool SharesObjectManager() const { return sharesManager_; }
  CPiecePool* OwnPiecePool() const { return piecePool_; }
  CFontTable* FontTable() const { return fontTable_; }
  uint16_t GetListingFilter() const { return listingFilter_; }
  void SetListingFilter(uint16_t filter) { listingFilter_ = filter; }
  uint32_t GetClickHereCounter() const { return clickHereCounter_; }
  const CPinnedObjRef& HoldList() const { return holdList_; }
  const CPinnedObjRef& RootLayout() const { return rootLayout_; }
  const CPinnedObjRef& TextStyleList() const { return textStyleList_; }
  const CPinnedObjRef& StyleListRef(int which) const { return styleLists_[static_cast<size_t>(which)]; }
  const CPinnedObjRef& DefaultHolder(int which) const { return defaultHolders_[static_cast<size_t>(which)]; }
  const CPinnedObjRef& MarkerListHolder() const { return markerListHolder_; }
  const CPinnedObjRef& BookmarkTable() const { return bookmarks_; }
  // The bookmark manager's two texts, set and read by hosts, not stored.
  CDynString& BookmarkManagerText(size_t index) { return bookmarkWork_[index & 1]; }
  const CPinnedObjRef& UniqueNameTable() const { return uniqueNames_; }
  const CPinnedObjRef& DirtBagList() const { return dirtBags_; }
  const CPinnedObjRef& OutlineSequenceList() const { return outlineSequences_; }
  const CPinnedObjRef& DependencyRecordList() const { return dependencyRecords_; }
  const CPinnedObjRef& LayoutChainEnd(int which) const { return layoutChain_[static_cast<size_t>(which)]; }
  // After reading (and before a save of what is being read): the layouts
  // the chain-end holders and the layouts' read links name become the chain
  // again. Nothing once it is taken up.
  void TakeUpReadLayoutChain();
  CEndnoteManager& EndnoteManager() { return endnoteManager_; }
  CHeldListManager& SectionManager() { return sectionManager_; }
  CBulletSchemeList& BulletSchemes() { return bulletSchemes_; }
  CContentRegistry& ContentRegistry() { return contentRegistry_; }
  CObjectList& DocumentList() { return documentList_; }

 private:
  bool OwnerTakesData() const;
  bool ReadPart(CObjectStream& stream);
  // The foundry of the other document whose manager this one was given.
  CFoundry* HostOfSharedManager() const;
  void ForgetRepeatedHolders();
  // Binds a new object to this foundry (none stays none).
  CObjRef BindNew(CObjRef made);
  CObjRef AddNewSection(CObjRef made);
  // Every marker of the DDE-link list lets go of its link.
  void ReleaseDdeMarkerLinks();
  CObjRef BindNewLayout(CObjRef made, const char* initialiser, int64_t option);
  // The same with the initialiser's values.
  CObjRef BindNewLayoutWith(CObjRef made, const char* initialiser, std::vector<int64_t> values);
  CObjRef NewTableLikeWithLayout(const CObjRef& parent, CObjRef content, CObjRef layout);
  CObjRef NewNoteTableWithLayout(bool endnotes);
  void GiveColumnStyles(CParallelColumn& columns);
  CObjRef GetInternalPageStyle(bool odd);
  // Every layout style of the source, kind by kind, into this foundry's
  // lists: a namesake of the kind is kept (refreshed with update), else a
  // copy is made; each list keeps the source's order.
  void CopyLayoutStylesFrom(CFoundry& source, bool update);
  // The kind's default styles (for cells the cell and three column ones).
  void MakeDefaultsOfKind(LayoutStyleKind kind);
  CObjRef CopyLayoutStyle(LayoutStyleKind kind, const CObjRef& source, bool update);
  CObjRef NewNoteStyle(const char* name, int32_t size);
  // Forgets the chain of every layout before its holders go.
  void ForgetLayoutChain();
  // The list of the number (1 to 13), or none for a bad number or no object.
  CFoundryList* ListFor(int list, const CObjRef& ref);
  void Bind(const CPinnedObjRef& ref);
  template <typename Visit>
  void ForEachHeldReference(Visit&& visit);

  // Held objects by name atom, so a name test costs no walk of the hold
  // list. Each run lists hold handles in list order, the first last. Kept
  // as objects join or leave the list, and trusted only while the holder,
  // its version and the history position are the ones it was kept at: an
  // undo, a read or a rename behind the list's back builds it again.
  struct CNameIndex {
    bool valid = false;
    const void* history = nullptr;
    uint32_t selectedVersion = 0;
    uint32_t entryNumber = 0;
    const CObjectHandle* holder = nullptr;
    const CPersistentObject* holderObject = nullptr;
    std::unordered_map<int32_t, std::vector<CObjectHandle*>> holds;
  };
  bool NameIndexCurrent() const;
  void KeepNameIndexStamp() const;
  void BuildNameIndex() const;

  CDocument* owner_ = nullptr;
  CPinnedObjRef holdList_;
  mutable CNameIndex nameIndex_;
  CFontTable* fontTable_ = nullptr;
  CPinnedObjRef markerListHolder_;
  CPinnedObjRef plainMarkerList_;
  CContentRegistry contentRegistry_;
  CEndnoteManager endnoteManager_;
  CPinnedObjRef dependencyRecords_;
  CBulletSchemeList bulletSchemes_;
  CHeldListManager sectionManager_;
  std::array<CFoundryList, kListCount> lists_;
  CObjectList documentList_{nullptr};
  CPinnedObjRef rootLayout_;
  CPinnedObjRef textStyleList_;
  std::array<CPinnedObjRef, kStyleListCount> styleLists_;
  std::array<CPinnedObjRef, kDefaultHolderCount> defaultHolders_;
  uint16_t listingFilter_ = 0;
  uint32_t clickHereCounter_ = 0;
  CObjectManager* objectManager_ = nullptr;
  CVersionManager* versionManager_ = nullptr;
  bool ownsVersionManager_ = false;
  bool sharesManager_ = false;
  CPinnedObjRef bookmarks_;
  CDynString bookmarkWork_[2];
  CPinnedObjRef uniqueNames_;
  CPinnedObjRef dirtBags_;
  CPinnedObjRef outlineSequences_;
  std::array<CPinnedObjRef, 2> layoutChain_;
  CPinnedObjRef reserved_;
  CPiecePool* piecePool_ = nullptr;
  CObjectStream* objectStream_ = nullptr;
  bool released_ = false;
};

}  // namespace scx

#endif
