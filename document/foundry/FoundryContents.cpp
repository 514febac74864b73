// The foundry's creators of layouts for contents, of content objects other
// than stories, the builders that make a content together with its layouts,
// and notes with the frames of a note layout.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/ColumnLayout.h"
#include "layout/tables/ConnectedCells.h"
#include "layout/ContinuedLayouts.h"
#include "layout/notes/Footnote.h"
#include "layout/frames/FrameLayout.h"
#include "layout/Glossary.h"
#include "layout/frames/GroupFrame.h"
#include "layout/frames/GroupLayout.h"
#include "layout/Layout.h"
#include "layout/notes/NoteLayouts.h"
#include "layout/notes/NoteTables.h"
#include "layout/frames/OleObject.h"
#include "layout/tables/ParallelColumns.h"
#include "layout/RootLayout.h"
#include "layout/tables/RowLayouts.h"
#include "layout/tables/SuperTable.h"
#include "layout/tables/TableStyleLayouts.h"
#include "layout/ViewportLayout.h"
#include "table/TOCSuperTableLayout.h"
#include "table/Table.h"
#include "table/TableHeading.h"
#include "table/TableLayout.h"
#include "text/Story.h"

namespace scx {
namespace {

// A note's header takes this much of its height; the viewport the rest.
constexpr int32_t kNoteHeaderHeight = 0x1AA3D7;
constexpr uint8_t kNoteViewportPlacement = 3;
constexpr uint16_t kNoteBorderStyle = 20;
constexpr int32_t kNoteBorderWidth = 0x10000;
constexpr uint8_t kAllSides = 15;
// Second flags word low bits: bit 0 set, bit 1 cleared.
constexpr uint32_t kNoteViewportLowBits = 9;
constexpr uint8_t kNoteViewportField45 = 2;
// Content flag of a note header's story.
constexpr uint16_t kNoteHeaderStory = 0x40;

// Resolves the handle and tests the class in one go: an empty reference and an object of another
// class both give null, so the creators below need one check for either case. The pointer holds no
// reference of its own, so the CObjRef it came from has to outlive its use.
template <typename T>
T* ObjectAs(const CObjRef& ref) {
  return ref.Handle() ? dynamic_cast<T*>(ref.Handle()->GetObject()) : nullptr;
}

// The content moves into the content tree of the layout's content (its
// new last child); nothing happens when either is missing.
void MoveIntoContentTree(CObjectHandle* content, CStyledLayout* layout) {
  // An element that is its own would-be parent is turned away with the missing ones, since
  // adopting it would close the tree into a loop.
  CTreeObject* element = CTreeObject::Of(content);
  CTreeObject* parent = layout ? CTreeObject::Of(layout->GetContent()) : nullptr;
  if (!element || !parent || element == parent) return;
  // Holds a reference across the move, so that leaving a former parent cannot drop the last one
  // before the new parent has taken the content.
  CObjRef keep(content);
  parent->AdoptChild(element);
}

// Binds a new content to the foundry, gives it its kind's settings and
// marks it; none for a content of another class or none.
template <typename T, typename Settings>
CObjRef BindContent(CObjRef made, CFoundry& foundry, Settings&& settings) {
  // The class is tested before anything is changed: a content of the wrong class gets no owner and
  // no mark, and the settings callback, which may look up or make styles, does not run.
  T* content = ObjectAs<T>(made);
  if (!content) return CObjRef();
  made.Handle()->SetOwner(&foundry);
  // Runs with the owner already set and before the content is marked, so the marking comes after
  // the kind's settings are in place.
  settings(*content);
  content->MarkDocument();
  return made;
}

}  // namespace

// The counterpart of BindNewLayout for initialisers that take a list of values instead of one
// number. An empty list means that the initialiser gets nothing beyond its name. A made object
// that is no layout yields an empty reference, which the creators pass straight on to their
// callers.
CObjRef CFoundry::BindNewLayoutWith(CObjRef made, const char* initialiser, std::vector<int64_t> values) {
  CBaseLayout* layout = CBaseLayout::Of(made.Handle());
  if (!layout) return CObjRef();
  made.Handle()->SetOwner(this);
  layout->InitDefaults(initialiser, std::move(values));
  // Joining the chain comes last, so that a walk with NextLayout meets this layout with its owner
  // and defaults set. The two arguments are the objects that hold the chain's first and last
  // layout.
  layout->LinkIntoDocumentChain(layoutChain_[0], layoutChain_[1]);
  return made;
}

// False means that the layout or the root is missing and nothing was changed. True covers both a
// move and a layout that was under the root already; the latter keeps its place among its
// siblings.
bool CFoundry::AddToRootLayoutIfPresent(const CObjRef& layoutRef) {
  CBaseLayout* layout = CBaseLayout::Of(layoutRef.Handle());
  auto* root = rootLayout_.Get() ? dynamic_cast<CRootLayout*>(rootLayout_.Get()->GetObject()) : nullptr;
  if (!layout || !root) return false;
  if (layout->Parent() == root) return true;
  // A reference of its own keeps the layout alive between leaving the old parent and joining the
  // root, whatever becomes of the caller's reference meanwhile.
  CObjRef keep = layoutRef;
  CBaseLayout::DetachIfAttached(layout);
  AddRootLayoutChild(layoutRef);
  return true;
}

CObjRef CFoundry::NewLayout() { return BindNewLayoutWith(CLayout::Create(), "InitDefaults", {}); }

CObjRef CFoundry::NewSuperTableLayout() {
  return BindNewLayout(CSuperTableLayout::Create(), "InitSuperTableDefaults", 0);
}

CObjRef CFoundry::NewParallelColumnsSuperTableLayout() {
  return BindNewLayout(CParallelColumnsSuperTableLayout::Create(), "InitSuperTableDefaults", 0);
}

CObjRef CFoundry::NewGlossarySuperTableLayout() {
  return BindNewLayout(CGlossarySuperTableLayout::Create(), "InitSuperTableDefaults", 0);
}

// Names InitTableDefaults, where the plain, parallel columns and glossary super tables name
// InitSuperTableDefaults; keep that in mind when changing the defaults of super tables as a group.
CObjRef CFoundry::NewTOCSuperTableLayout() {
  return BindNewLayout(CTOCSuperTableLayout::Create(), "InitTableDefaults", 0);
}

CObjRef CFoundry::NewTableLayout(uint16_t option) {
  return BindNewLayout(CTableLayout::Create(), "InitTableDefaults", option);
}

CObjRef CFoundry::NewEndnoteLayout(uint16_t option) {
  return BindNewLayout(CEndnoteLayout::Create(), "InitTableDefaults", option);
}

// Shares its initialiser with NewFootnoteSuperTableLayout. The second value tells the two apart, 0
// here and 1 there, which is why both go through the form that takes a list.
CObjRef CFoundry::NewFootnoteLayout(uint16_t option) {
  return BindNewLayoutWith(CFootnoteLayout::Create(), "InitNoteLayoutDefaults", {option, 0});
}

CObjRef CFoundry::NewFootnoteSuperTableLayout(uint16_t option) {
  return BindNewLayoutWith(CFootnoteSuperTableLayout::Create(), "InitNoteLayoutDefaults", {option, 1});
}

CObjRef CFoundry::NewEndnoteSuperTableLayout(uint16_t option) {
  return BindNewLayout(CEndnoteSuperTableLayout::Create(), "InitEndnoteSuperTableDefaults", option);
}

CObjRef CFoundry::NewParallelColumnsLayout(uint16_t option) {
  return BindNewLayout(CParallelColumnsLayout::Create(), "InitTableDefaults", option);
}

CObjRef CFoundry::NewTableHeadingLayout(uint16_t option) {
  return BindNewLayout(CTableHeadingLayout::Create(), "InitTableDefaults", option);
}

// Row and column are fixed by Create, so the initialiser gets an empty list and runs on a cell
// that has its position already. The other cell and row creators that take an index work the same
// way.
CObjRef CFoundry::NewCellLayout(uint16_t row, uint16_t column) {
  return BindNewLayoutWith(CCellLayout::Create(row, column), "InitCellDefaults", {});
}

CObjRef CFoundry::NewParallelColumnsBlockLayout(uint16_t row, uint16_t column) {
  return BindNewLayoutWith(CParallelColumnsBlock::Create(row, column), "InitCellDefaults", {});
}

CObjRef CFoundry::NewFootnoteCellLayout(uint16_t row, uint16_t column) {
  return BindNewLayoutWith(CFootnoteCellLayout::Create(row, column), "InitFootnoteCellDefaults", {});
}

CObjRef CFoundry::NewColumnLayout() { return BindNewLayoutWith(CColumnLayout::Create(0, 0), "InitDefaults", {}); }

CObjRef CFoundry::NewConnectedLayout(uint16_t row, uint16_t column, uint16_t rowSpan, uint8_t columnSpan) {
  return BindNewLayoutWith(CConnectedLayout::Create(row, column, rowSpan, columnSpan), "InitCellDefaults", {});
}

// The spanning cell is passed on as a bare handle at creation; an empty reference becomes a null
// handle and is not refused here.
CObjRef CFoundry::NewCoveredCellLayout(uint16_t row, uint16_t column, const CObjRef& spanningCell) {
  return BindNewLayoutWith(CCoveredCellLayout::Create(row, column, spanningCell.Handle()), "InitCellDefaults", {});
}

CObjRef CFoundry::NewRowLayout(uint16_t index, int32_t height, bool followsContent, bool second) {
  return BindNewLayoutWith(CRowLayout::Create(index, height, followsContent, second), "InitRowDefaults", {});
}

CObjRef CFoundry::NewRowHeadingLayout() {
  return BindNewLayoutWith(CRowHeadingLayout::Create(), "InitRowDefaults", {});
}

CObjRef CFoundry::NewFootnoteRowLayout(uint16_t index, int32_t height) {
  return BindNewLayoutWith(CFootnoteRowLayout::Create(index, height), "InitDefaults", {});
}

// Borrows the header's initialiser, as NewContinuedFromLayout borrows the footer's, so a change to
// the defaults of headers or footers also reaches these two layouts.
CObjRef CFoundry::NewContinuedOnLayout(uint16_t option) {
  return BindNewLayout(CContinuedOnLayout::Create(), "InitHeaderDefaults", option);
}

CObjRef CFoundry::NewContinuedFromLayout(uint16_t option) {
  return BindNewLayout(CContinuedFromLayout::Create(), "InitFooterDefaults", option);
}

CObjRef CFoundry::NewRubyLayout() { return BindNewLayoutWith(CRubyLayout::Create(), "InitRubyDefaults", {}); }

// Starts from the same initialiser as NewFrameLayout. What makes it a note's viewport is set
// afterwards by SetUpNoteViewport.
CObjRef CFoundry::NewViewportLayout(uint16_t option) {
  CObjRef made = BindNewLayout(CViewportLayout::Create(), "InitFrameDefaults", option);
  if (CBaseLayout* viewport = CBaseLayout::Of(made.Handle())) {
    viewport->SuspendInvalidation();
    viewport->ResumeInvalidation();
  }
  return made;
}

CObjRef CFoundry::NewNoteTextLayout() {
  return BindNewLayoutWith(CNoteTextLayout::Create(), "InitNoteTextDefaults", {});
}

CObjRef CFoundry::NewNoteHeaderLayout() {
  return BindNewLayoutWith(CNoteHeaderLayout::Create(), "InitNoteHeaderDefaults", {});
}

// Goes through the steps of BindNewLayoutWith by itself, because the author, initials and stamp
// are set between the defaults and the joining of the chain. With withFrame false the note comes
// back bare, without header, viewport or text.
CObjRef CFoundry::NewNoteLayout(bool withFrame, int64_t value, int32_t stamp, const char* author,
                                const char* initials) {
  CObjRef made = CNoteLayout::Create();
  auto* note = ObjectAs<CNoteLayout>(made);
  if (!note) return CObjRef();
  made.Handle()->SetOwner(this);
  note->InitDefaults("InitNoteDefaults", value);
  note->SetAuthor(author, initials, stamp);
  note->LinkIntoDocumentChain(layoutChain_[0], layoutChain_[1]);
  CAppDefaults* defaults = CAppDefaults::Current();
  const char* dateName = defaults ? defaults->GetNoteDateName() : nullptr;
  // The style made here is not kept or handed on: what counts is that the foundry has one from now
  // on. Without application defaults the name looked up is null.
  if (FindParagraphStyle(dateName).IsEmpty()) NewNoteDateStyle();
  if (withFrame) {
    // Comes after SetAuthor, since the header's text is built from the note. The results of both
    // calls are dropped, so the note is returned even when its header or viewport could not be
    // made.
    NewNoteHeader(made);
    SetUpNoteViewport(made);
  }
  return made;
}

CObjRef CFoundry::NewGroupLayout(const CObjRef& source) {
  CObjRef made = CGroupLayout::Create();
  auto* group = ObjectAs<CGroupLayout>(made);
  if (!group) return CObjRef();
  made.Handle()->SetOwner(this);
  // The source serves as a yes or no only: the initialiser gets 0 for an empty reference and 1 for
  // any other. The vector type is spelled out because a bare {1} would also fit the form of
  // InitDefaults that takes a single number.
  group->InitDefaults("InitGroupDefaults", std::vector<int64_t>{source.IsEmpty() ? 0 : 1});
  CObjRef frame = NewGroupFrame();
  // The group gets its frame content before it joins the chain, so a walk over the layouts does
  // not meet it half built.
  group->SetContent(frame.Handle(), true);
  group->LinkIntoDocumentChain(layoutChain_[0], layoutChain_[1]);
  return made;
}

CObjRef CFoundry::NewTableContent() {
  return BindContent<CTable>(contentRegistry_.NewTable(true), *this,
                             [&](CTable& table) { table.SetCellStyle(GetDefaultCellStyle().Handle()); });
}

CObjRef CFoundry::NewSuperTable() {
  return BindContent<CContent>(contentRegistry_.NewSuperTable(true), *this, [](CContent&) {});
}

CObjRef CFoundry::NewGroupFrame() {
  return BindContent<CContent>(contentRegistry_.NewGroupFrame(true), *this, [](CContent&) {});
}

CObjRef CFoundry::NewTableHeading() {
  return BindContent<CContent>(contentRegistry_.NewTableHeading(true), *this, [](CContent&) {});
}

// Differs from NewParallelColumns in the registry call alone. Both give a CParallelColumn, which
// is what lets AttachParallelColumnsLayout serve the two.
CObjRef CFoundry::NewGlossary() {
  return BindContent<CParallelColumn>(contentRegistry_.NewGlossary(true), *this,
                                      [&](CParallelColumn& columns) { GiveColumnStyles(columns); });
}

CObjRef CFoundry::NewParallelColumns() {
  return BindContent<CParallelColumn>(contentRegistry_.NewParallelColumns(true), *this,
                                      [&](CParallelColumn& columns) { GiveColumnStyles(columns); });
}

// GetFootnoteCellStyle makes its style on first use, so making a table here can add a cell style
// to the foundry. This happens inside the settings, hence not when the registry gives no table.
CObjRef CFoundry::NewFootnoteTable() {
  return BindContent<CTable>(contentRegistry_.NewFootnoteTable(true), *this,
                             [&](CTable& table) { table.SetCellStyle(GetFootnoteCellStyle().Handle()); });
}

void CFoundry::GiveColumnStyles(CParallelColumn& columns) {
  columns.SetColumnStyles(GetDefaultColumnStyle().Handle(), GetDefaultLeftColumnStyle().Handle(),
                          GetDefaultRightColumnStyle().Handle());
}

CObjRef CFoundry::NewOleObject() {
  return BindContent<CContent>(contentRegistry_.NewOleObject(true), *this, [](CContent&) {});
}

// Ties a table and a layout together in both directions and hangs the layout under the parent, or
// under the root layout when the parent is empty or no layout. Both objects are checked before
// either is touched. The result is the content, not the layout.
CObjRef CFoundry::NewTableLikeWithLayout(const CObjRef& parentRef, CObjRef contentRef, CObjRef layoutRef) {
  CTable* table = CTable::Of(contentRef.Handle());
  auto* layout = ObjectAs<CStyledLayout>(layoutRef);
  if (!table || !layout) return CObjRef();
  table->SetLayout(layoutRef.Handle());
  // Invalidation is held back until content, parent and flags are all set, so the steps in between
  // do not each set off work on a half-built layout.
  layout->SuspendInvalidation();
  layout->SetContent(contentRef.Handle(), true);
  if (CBaseLayout* parent = CBaseLayout::Of(parentRef.Handle())) {
    parent->AddChild(layout, nullptr, true, true);
  } else {
    // Does nothing in a foundry without a root layout; the table is then still returned, tied to a
    // layout that has no parent.
    AddRootLayoutChild(layoutRef);
  }
  layout->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kMadeFromStyle | CBaseLayout::kStyleOwned, true);
  // Cleared after the content and the parent are in place; done earlier, one of those steps could
  // set it again.
  layout->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kNeedsLayout, false);
  layout->ResumeInvalidation();
  return contentRef;
}

CObjRef CFoundry::NewTableWithLayout(const CObjRef& parent) {
  CObjRef table = NewTableContent();
  if (table.IsEmpty()) return CObjRef();
  // The new layout needs no test here: an empty one makes NewTableLikeWithLayout return an empty
  // reference before it changes the table.
  return NewTableLikeWithLayout(parent, table, NewTableLayout(1));
}

CObjRef CFoundry::AttachParallelColumnsLayout(const CObjRef& parent, const CObjRef& content) {
  // Tested before the layout is made, so that content of another class does not cause a layout to
  // be created and linked into the chain for nothing.
  if (!CParallelColumn::Of(content.Handle())) return CObjRef();
  return NewTableLikeWithLayout(parent, content, NewParallelColumnsLayout(1));
}

CObjRef CFoundry::NewParallelColumnsWithLayout(const CObjRef& parent) {
  CObjRef content = NewParallelColumns();
  if (content.IsEmpty()) return CObjRef();
  return AttachParallelColumnsLayout(parent, content);
}

CObjRef CFoundry::NewGlossaryWithLayout(const CObjRef& parent) {
  CObjRef content = NewGlossary();
  if (content.IsEmpty()) return CObjRef();
  return AttachParallelColumnsLayout(parent, content);
}

// Gives an existing super table layout its content and style. The content is made and checked
// first, so a false result leaves the layout as it was. The columns flag picks nothing but the
// style.
bool CFoundry::AttachSuperTable(const CObjRef& superTableLayout, bool columns) {
  auto* layout = ObjectAs<CSuperTableLayout>(superTableLayout);
  if (!layout) return false;
  CObjRef superTable = NewSuperTable();
  if (superTable.IsEmpty()) return false;
  layout->SuspendInvalidation();
  layout->SetContent(superTable.Handle(), true);
  layout->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kStyleOwned, true);
  CObjRef style = columns ? GetDefaultColumnsTableStyle() : GetDefaultTableStyle();
  layout->SetStyle(style.Handle(), true, true, true, false);
  layout->ResumeInvalidation();
  return true;
}

// The steps run left to right and stop at the first that fails. The super table layout has to come
// first, as it is the parent under which the table's layout is placed. The result is the outer
// layout, whereas NewTableWithLayout returns the content.
CObjRef CFoundry::NewTableWithLayouts() {
  CObjRef layout = NewSuperTableLayout();
  if (layout.IsEmpty() || NewTableWithLayout(layout).IsEmpty() || !AttachSuperTable(layout, false)) return CObjRef();
  return layout;
}

CObjRef CFoundry::NewParallelColumnsWithLayouts() {
  CObjRef layout = NewParallelColumnsSuperTableLayout();
  if (layout.IsEmpty() || NewParallelColumnsWithLayout(layout).IsEmpty() || !AttachSuperTable(layout, true))
    return CObjRef();
  return layout;
}

// Inside the TOC layout sits an ordinary table with a table layout, and the default table style
// applies, as for NewTableWithLayouts; the outer layout is the one difference.
CObjRef CFoundry::NewTOCWithLayouts() {
  CObjRef layout = NewTOCSuperTableLayout();
  if (layout.IsEmpty() || NewTableWithLayout(layout).IsEmpty() || !AttachSuperTable(layout, false)) return CObjRef();
  return layout;
}

CObjRef CFoundry::NewTableHeadingWithLayout() {
  CObjRef heading = NewTableHeading();
  // NewTableHeading has only checked for a CContent, so the table class is tested here before
  // SetLayout is called on it.
  CTable* table = CTable::Of(heading.Handle());
  if (!table) return CObjRef();
  CObjRef layoutRef = NewTableHeadingLayout(1);
  auto* layout = ObjectAs<CStyledLayout>(layoutRef);
  if (!layout) return CObjRef();
  table->SetLayout(layoutRef.Handle());
  layout->SetContent(heading.Handle(), true);
  AddRootLayoutChild(layoutRef);
  return heading;
}

CObjRef CFoundry::NewFootnoteTableWithLayout() { return NewNoteTableWithLayout(false); }

CObjRef CFoundry::NewEndnoteTableWithLayout() { return NewNoteTableWithLayout(true); }

// Footnotes and endnotes share the same content, and with it the footnote cell style; the flag
// chooses the layout alone. The layout goes under the root before it gets its content.
CObjRef CFoundry::NewNoteTableWithLayout(bool endnotes) {
  CObjRef tableRef = NewFootnoteTable();
  CTable* table = CTable::Of(tableRef.Handle());
  if (!table) return CObjRef();
  CObjRef layoutRef = endnotes ? NewEndnoteLayout(1) : NewFootnoteLayout(1);
  auto* layout = ObjectAs<CStyledLayout>(layoutRef);
  if (!layout) return CObjRef();
  AddRootLayoutChild(layoutRef);
  table->SetLayout(layoutRef.Handle());
  layout->SetContent(tableRef.Handle(), true);
  return tableRef;
}

CObjRef CFoundry::NewNote(const CObjRef& storyRef, uint16_t flags) {
  CObjRef story = storyRef;
  if (story.IsEmpty()) {
    // The endnote bit matters to the style of a story made here. A story that the caller passes in
    // keeps the style it has.
    CObjRef style = flags & CFootnote::kEndnote ? GetEndnoteStyle() : GetFootnoteStyle();
    story = NewStory(style.Handle(), true);
  }
  CContent* content = CContent::Of(story.Handle());
  if (!content) return CObjRef();
  // Applies to a story handed in as well as to a new one, so a caller's story is marked as the
  // document's by this call.
  content->MarkDocument();
  // The endnote manager makes both kinds of note; the flags reach it unchanged and tell it which
  // one is wanted.
  return endnoteManager_.NewNote(this, flags, story.Handle());
}

CObjRef CFoundry::NewFootnoteStory() { return NewStory(GetFootnoteStyle().Handle(), true); }

CObjRef CFoundry::NewNoteHeader(const CObjRef& noteRef) {
  auto* note = ObjectAs<CNoteLayout>(noteRef);
  if (!note) return CObjRef();
  CObjRef headerRef = NewNoteHeaderLayout();
  auto* header = ObjectAs<CNoteHeaderLayout>(headerRef);
  if (!header) return CObjRef();
  header->SuspendInvalidation();
  CAppDefaults* defaults = CAppDefaults::Current();
  CObjRef style = FindParagraphStyle(defaults ? defaults->GetNoteInitialsName() : nullptr);
  if (style.IsEmpty()) style = NewNoteInitialsStyle();
  CObjRef story = NewStory(style.Handle(), true);
  // Without a story the header is still placed in the note, only with no content. The story goes
  // into the note's content tree before its text is built and before the header takes it.
  if (CContent* content = CContent::Of(story.Handle())) {
    MoveIntoContentTree(story.Handle(), note);
    content->SetContentFlags(kNoteHeaderStory);
    CNoteHeaderLayout::BuildHeaderText(story.Handle(), *note);
    header->SetContent(story.Handle(), false);
  }
  header->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kStyleOwned, false);
  header->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy, false);
  // The header joins the note once its content and flags are final, with invalidation still held
  // back until the next line.
  header->MoveTo(note, nullptr, false, true, 1);
  header->ResumeInvalidation();
  return headerRef;
}

CObjRef CFoundry::SetUpNoteViewport(const CObjRef& noteRef) {
  auto* note = ObjectAs<CNoteLayout>(noteRef);
  if (!note) return CObjRef();
  const int32_t width = note->GetWidth();
  // A note shorter than its header leaves the viewport no height, not a
  // negative one.
  const int64_t rest = int64_t{note->GetHeight()} - kNoteHeaderHeight;
  // The difference is taken in 64 bits because a very low height minus the header's would overflow
  // 32. The header's height is 1745879: a note 3145728 high leaves 1399849 for the viewport, while
  // one 1000000 high gives -745879, which becomes 0. After the clamp the value fits 32 bits again.
  const int32_t height = static_cast<int32_t>(std::max<int64_t>(rest, 0));
  CObjRef viewportRef = NewViewportLayout(1);
  CBaseLayout* viewport = CBaseLayout::Of(viewportRef.Handle());
  if (!viewport) return CObjRef();
  viewport->SuspendInvalidation();
  // The flag stays on while geometry, margins and border are set, and goes off before the viewport
  // moves into the note.
  viewport->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy, true);
  viewport->SetPlacement(kNoteViewportPlacement);
  // Starts where the header ends. The same constant was subtracted from the height above, so the
  // two have to change together or the viewport overlaps the header or runs past the note's end.
  viewport->SetPosition(0, kNoteHeaderHeight);
  viewport->SetWidth(width);
  viewport->SetHeight(height);
  // Both sets of margins go to zero, which fits NewNoteText giving the text the viewport's full
  // width and height.
  viewport->SetLeftMargin(0);
  viewport->SetTopMargin(0);
  viewport->SetRightMargin(0);
  viewport->SetBottomMargin(0);
  viewport->SetLeftMargin2(0);
  viewport->SetTopMargin2(0);
  viewport->SetRightMargin2(0);
  viewport->SetBottomMargin2(0);
  viewport->SetWrapKind(1);
  viewport->SetWrapSide(1);
  viewport->SetFlowFlagsA();
  viewport->SetFlowFlagsB();
  viewport->SetOptionBits72Low(kNoteViewportLowBits);
  viewport->SetBackgroundFill(0xFFFF, 0xFFFF, 0xC000);
  viewport->SetBorder(kNoteBorderStyle, kNoteBorderWidth, kAllSides);
  viewport->SetOptionBit1(false);
  viewport->SetOptionBit17(true);
  viewport->SetField45(kNoteViewportField45);
  viewport->SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kViewportBusy, false);
  viewport->MoveTo(note, nullptr, false, true, 1);
  // Has to follow MoveTo and the sizes: NewNoteText finds the note through the viewport's parent
  // and copies the viewport's width and height. Called before the move, it would leave the text's
  // content outside the note's content tree.
  NewNoteText(viewportRef);
  viewport->ResumeInvalidation();
  return viewportRef;
}

CObjRef CFoundry::NewNoteText(const CObjRef& viewportRef) {
  CBaseLayout* viewport = CBaseLayout::Of(viewportRef.Handle());
  if (!viewport) return CObjRef();
  CObjRef textRef = NewNoteTextLayout();
  auto* text = ObjectAs<CNoteTextLayout>(textRef);
  if (!text) return CObjRef();
  text->SuspendInvalidation();
  // The text fills the viewport.
  text->SetWidth(viewport->GetWidth());
  text->SetHeight(viewport->GetHeight());
  text->MoveTo(viewport, nullptr, false, true, 1);
  // The viewport's parent is the note when called from SetUpNoteViewport. A viewport with no
  // parent, or text without content, simply skips this step and the text layout is still returned.
  MoveIntoContentTree(text->GetContent(), dynamic_cast<CStyledLayout*>(CBaseLayout::Of(viewport->ParentHandle())));
  text->ResumeInvalidation();
  return textRef;
}

}  // namespace scx
