// The foundry's layouts: the creators of the layout kinds its styles and
// divisions need, the chain of every layout, the four layout-style lists
// and the default and built-in layout styles.
#include <cstring>
#include <string>
#include <unordered_set>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "core/runtime/Resources.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "document/app/AppDefaults.h"
#include "document/foundry/Foundry.h"
#include "layout/frames/FrameLayout.h"
#include "layout/PageLayout.h"
#include "layout/RootLayout.h"
#include "layout/tables/TableStyleLayouts.h"

namespace scx {
namespace {

using Kind = CFoundry::LayoutStyleKind;

// Lists read from a file may loop: walks stop after this many.
constexpr size_t kMaxSteps = size_t{1} << 24;
constexpr uint32_t kDefaultColumnsString = 14390;
// The left and right sides of a margins record.

struct KindInfo {
  // Index into styleLists_. Frame, header, footer and drop cap styles share one list, so for them
  // the type name below is needed as well.
  int list;
  // The type name that tells frame-kind styles apart; none for a list of
  // one kind.
  const char* type;
  // Index into defaultHolders_ for the kind's default style. Cell styles have three more holders,
  // for the column styles, which this record does not show.
  int holder;
};

// The cell kind leaves the switch and takes the return at the end, so every path returns a record,
// and a value outside the enumeration is treated as a cell too.
KindInfo InfoOf(Kind kind) {
  switch (kind) {
    case Kind::kPage:
      return {CFoundry::kPageStyles, nullptr, CFoundry::kDefaultPageStyle};
    case Kind::kFrame:
      return {CFoundry::kFrameKindStyles, "Frame", CFoundry::kDefaultFrameStyle};
    case Kind::kHeader:
      return {CFoundry::kFrameKindStyles, "Header", CFoundry::kDefaultHeaderStyle};
    case Kind::kFooter:
      return {CFoundry::kFrameKindStyles, "Footer", CFoundry::kDefaultFooterStyle};
    case Kind::kDropCap:
      return {CFoundry::kFrameKindStyles, "DropCap", CFoundry::kDefaultDropCapStyle};
    case Kind::kTable:
      return {CFoundry::kTableStyles, nullptr, CFoundry::kDefaultTableStyle};
    case Kind::kCell:
      break;
  }
  return {CFoundry::kCellStyles, nullptr, CFoundry::kDefaultCellStyle};
}

CRootLayout* RootOf(const CPinnedObjRef& ref) {
  return ref.Get() ? dynamic_cast<CRootLayout*>(ref.Get()->GetObject()) : nullptr;
}

CRefHolder* HolderOf(const CPinnedObjRef& ref) {
  return ref.Get() ? dynamic_cast<CRefHolder*>(ref.Get()->GetObject()) : nullptr;
}

// A null type accepts any layout, which suits lists of one kind. A null layout is refused, so
// walks can pass in whatever the cast gave them.
bool OfType(const CBaseLayout* layout, const char* type) {
  return layout && (!type || std::strcmp(layout->TypeName(), type) == 0);
}

CObjectHandle* NextSibling(CObjectHandle* at) {
  CChainedObject* element = CChainedObject::Of(at);
  return element ? element->NextHandle() : nullptr;
}

CObjectHandle* PreviousSibling(CObjectHandle* at) {
  CLinkedObject* element = CLinkedObject::Of(at);
  return element ? element->PreviousHandle() : nullptr;
}

// The first (or last) child of the root whose type is the kind's.
CObjectHandle* EndChild(CRootLayout* root, const char* type, bool first) {
  // With children Frame, Header, Header, Footer and the type "Header", the walk from the front
  // gives the second child and the one from the back the third. With a null type the first layout
  // met is the answer. No match, or too many steps, gives null.
  if (!root) return nullptr;
  CObjectHandle* at = first ? root->Children().FirstHandle() : root->Children().LastHandle();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    if (OfType(CBaseLayout::Of(at), type)) return at;
    at = first ? NextSibling(at) : PreviousSibling(at);
  }
  return nullptr;
}

// Holds pointers to member functions instead of their results, so a record can be filled in even
// when there are no application defaults to ask. The description is null for the column styles.
struct DefaultInfo {
  Kind kind;
  int32_t (CAppDefaults::*atom)();
  const char* (CAppDefaults::*description)();
};

// False means that the number stands for no default style, and out is then left unset, so callers
// have to test the result before reading it. The three column styles count as kCell because they
// live in the cell list, though NewColumnStyle makes them.
bool DefaultInfoOf(int holder, DefaultInfo& out) {
  switch (holder) {
    case CFoundry::kDefaultPageStyle:
      out = {Kind::kPage, &CAppDefaults::GetDefaultPageNameAtom, &CAppDefaults::GetDefaultPageAuxName};
      return true;
    case CFoundry::kDefaultFrameStyle:
      out = {Kind::kFrame, &CAppDefaults::GetDefaultFrameNameAtom, &CAppDefaults::GetDefaultFrameAuxName};
      return true;
    case CFoundry::kDefaultHeaderStyle:
      out = {Kind::kHeader, &CAppDefaults::GetDefaultHeaderNameAtom, &CAppDefaults::GetDefaultHeaderAuxName};
      return true;
    case CFoundry::kDefaultFooterStyle:
      out = {Kind::kFooter, &CAppDefaults::GetDefaultFooterNameAtom, &CAppDefaults::GetDefaultFooterAuxName};
      return true;
    case CFoundry::kDefaultDropCapStyle:
      out = {Kind::kDropCap, &CAppDefaults::GetDefaultDropCapNameAtom, &CAppDefaults::GetDefaultDropCapAuxName};
      return true;
    case CFoundry::kDefaultTableStyle:
      out = {Kind::kTable, &CAppDefaults::GetDefaultTableNameAtom, &CAppDefaults::GetDefaultTableAuxName};
      return true;
    case CFoundry::kDefaultCellStyle:
      out = {Kind::kCell, &CAppDefaults::GetDefaultCellNameAtom, &CAppDefaults::GetDefaultCellAuxName};
      return true;
    case CFoundry::kDefaultColumnStyle:
      out = {Kind::kCell, &CAppDefaults::GetDefaultColumnNameAtom, nullptr};
      return true;
    case CFoundry::kDefaultLeftColumnStyle:
      out = {Kind::kCell, &CAppDefaults::GetDefaultLeftColumnNameAtom, nullptr};
      return true;
    case CFoundry::kDefaultRightColumnStyle:
      out = {Kind::kCell, &CAppDefaults::GetDefaultRightColumnNameAtom, nullptr};
      return true;
    default:
      return false;
  }
}

}  // namespace

// Owner, defaults, chain, in this order: a layout that can be reached through the chain then has
// its owner and its settings. The initialiser's name selects the kind's defaults, and the option
// is handed to it as it is.
CObjRef CFoundry::BindNewLayout(CObjRef made, const char* initialiser, int64_t option) {
  CBaseLayout* layout = CBaseLayout::Of(made.Handle());
  if (!layout) return CObjRef();
  made.Handle()->SetOwner(this);
  layout->InitDefaults(initialiser, option);
  layout->LinkIntoDocumentChain(layoutChain_[0], layoutChain_[1]);
  return made;
}

CObjRef CFoundry::NewPageLayout(uint16_t option) {
  return BindNewLayout(CPageLayout::Create(), "InitPageDefaults", option);
}

CObjRef CFoundry::NewFrameLayout(uint16_t option) {
  return BindNewLayout(CFrameLayout::Create(), "InitFrameDefaults", option);
}

CObjRef CFoundry::NewHeaderLayout(uint16_t option) {
  return BindNewLayout(CHeaderLayout::Create(), "InitHeaderDefaults", option);
}

CObjRef CFoundry::NewFooterLayout(uint16_t option) {
  return BindNewLayout(CFooterLayout::Create(), "InitFooterDefaults", option);
}

CObjRef CFoundry::NewDropCapLayout(uint16_t option) {
  return BindNewLayout(CDropCapLayout::Create(), "InitDropCapDefaults", option);
}

// An empty reference asks for the first layout, and an empty result marks the end, so a loop
// starts with an empty reference and feeds each result back in. Something that is no layout also
// ends the walk.
CObjRef CFoundry::NextLayout(const CObjRef& current) const {
  if (current.IsEmpty()) {
    auto* first = layoutChain_[0].Get() ? dynamic_cast<CWeakObjectRef*>(layoutChain_[0].Get()->GetObject()) : nullptr;
    return CObjRef(first ? first->Held() : nullptr);
  }
  CBaseLayout* layout = CBaseLayout::Of(current.Handle());
  return CObjRef(layout ? layout->NextInChain() : nullptr);
}

void CFoundry::AddRootLayoutChild(const CObjRef& layout) {
  auto* root = RootOf(rootLayout_);
  CBaseLayout* child = CBaseLayout::Of(layout.Handle());
  // Without a root layout the call has no effect and says nothing. It does not look at a former
  // parent either; AddToRootLayoutIfPresent is the one that detaches first and reports the
  // outcome.
  if (!root || !child) return;
  // Last among the children of its layer.
  root->InsertChild(child, nullptr, false, 0);
}

void CFoundry::ForgetLayoutChain() {
  CObjectHandle* at = nullptr;
  if (auto* first = layoutChain_[0].Get() ? dynamic_cast<CWeakObjectRef*>(layoutChain_[0].Get()->Current()) : nullptr)
    at = first->Held();
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    auto* layout = dynamic_cast<CBaseLayout*>(at->Current());
    if (!layout) break;
    // The next link is read before the layout forgets its own links, or the walk would lose its
    // way after the first one.
    at = layout->NextInChain();
    layout->ForgetDocumentChain();
  }
}

void CFoundry::TakeUpReadLayoutChain() {
  auto* head = layoutChain_[0].Get() ? dynamic_cast<CWeakObjectRef*>(layoutChain_[0].Get()->GetObject()) : nullptr;
  auto* tail = layoutChain_[1].Get() ? dynamic_cast<CWeakObjectRef*>(layoutChain_[1].Get()->GetObject()) : nullptr;
  if (!head || !tail) return;
  CObjectHandle* at = head->Held();
  CBaseLayout* first = CBaseLayout::Of(at);
  // A first layout that is in the chain already means that the links have been taken up; going on
  // would empty the two ends of a live chain.
  if (!first || first->InDocumentChain()) return;
  // The links are uncounted and come from a file: each layout is taken up
  // only while its neighbours name each other, once, and are this
  // foundry's; the chain ends before the first that does not.
  head->SetHeld(nullptr);
  tail->SetHeld(nullptr);
  // Guards against a chain that loops back. Say A names B and B names C, but C gives A as its
  // previous: A and B are joined, C fails the comparison with B, and the chain ends at B.
  std::unordered_set<CObjectHandle*> seen;
  CBaseLayout* previous = nullptr;
  for (size_t steps = 0; at && steps < kMaxSteps && seen.insert(at).second; ++steps) {
    CBaseLayout* layout = at->Owner() == this ? CBaseLayout::Of(at) : nullptr;
    // For the first layout previous is null, so it is accepted only when it names no layout before
    // it. If it fails, both ends stay empty.
    if (!layout || layout->ReadPreviousInChain() != (previous ? previous->Handle() : nullptr)) break;
    // Taken before JoinReadChain, which relinks the layout and may overwrite what was read.
    CObjectHandle* next = layout->ReadNextInChain();
    if (!layout->JoinReadChain(previous, layoutChain_[0], layoutChain_[1])) break;
    previous = layout;
    at = next;
  }
}

// Makes a style of the kind, marks it as registered and puts it in the kind's list; the new style
// is in the layout chain as well. Name and settings beyond the defaults are left to the caller.
CObjRef CFoundry::NewLayoutStyle(LayoutStyleKind kind, uint16_t option) {
  CObjRef made;
  switch (kind) {
    case Kind::kPage:
      made = NewPageLayout(option);
      break;
    case Kind::kFrame:
      made = NewFrameLayout(option);
      break;
    case Kind::kHeader:
      made = NewHeaderLayout(option);
      break;
    case Kind::kFooter:
      made = NewFooterLayout(option);
      break;
    case Kind::kDropCap:
      made = NewDropCapLayout(option);
      break;
    case Kind::kTable:
      // A table style is a super table layout, not a table layout, in line with AttachSuperTable,
      // which sets the table style on the super table's layout.
      made = BindNewLayout(CSuperTableLayout::Create(), "InitSuperTableDefaults", option);
      break;
    case Kind::kCell:
      // A style stands at no place in a table, so row and column are both 0; the initialiser
      // differs from that of a real cell.
      made = BindNewLayout(CCellLayout::Create(0, 0), "InitCellStyleDefaults", option);
      break;
  }
  CBaseLayout* style = CBaseLayout::Of(made.Handle());
  if (!style) return CObjRef();
  if (!style->IsInStyle()) style->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kRegisteredStyle, true);
  RegisterLayoutStyle(kind, made);
  return made;
}

// Listed among the cell styles, so searches and walks over kCell meet column styles too. What sets
// it apart from NewLayoutStyle with kCell is the initialiser.
CObjRef CFoundry::NewColumnStyle(uint16_t option) {
  CObjRef made = BindNewLayout(CCellLayout::Create(0, 0), "InitColumnStyleDefaults", option);
  CBaseLayout* style = CBaseLayout::Of(made.Handle());
  if (!style) return CObjRef();
  style->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kRegisteredStyle, true);
  RegisterLayoutStyle(Kind::kCell, made);
  return made;
}

// Like NewColumnStyle this ends up in the cell list, but the object is a CFootnoteCellLayout. A
// walk over cell styles therefore meets more than one class.
CObjRef CFoundry::NewFootnoteCellStyle(uint16_t option) {
  CObjRef made = BindNewLayout(CFootnoteCellLayout::Create(0, 0), "InitFootnoteCellStyleDefaults", option);
  CBaseLayout* style = CBaseLayout::Of(made.Handle());
  if (!style) return CObjRef();
  style->SetFlagBits(CBaseLayout::kThirdFlags, CBaseLayout::kRegisteredStyle, true);
  RegisterLayoutStyle(Kind::kCell, made);
  return made;
}

void CFoundry::RegisterLayoutStyle(LayoutStyleKind kind, const CObjRef& styleRef) {
  KindInfo info = InfoOf(kind);
  CBaseLayout* style = CBaseLayout::Of(styleRef.Handle());
  auto* root = RootOf(styleLists_[static_cast<size_t>(info.list)]);
  // A style already in the list keeps its place. CopyLayoutStylesFrom relies on this when
  // CopyLayoutStyle hands back a style that was here before.
  if (!style || !root || style->Parent() == root) return;
  // A style whose name another style of the kind has is listed all the
  // same, first among the styles of its layer.
  root->InsertChild(style, nullptr, true, 0);
}

void CFoundry::RemoveLayoutStyle(LayoutStyleKind kind, const CObjRef& styleRef) {
  KindInfo info = InfoOf(kind);
  if (styleRef.IsEmpty()) return;
  // The holder and the list may own the last references to the style; this one keeps it alive
  // until the last step is done.
  CObjRef keep = styleRef;
  // Any of four holders can hold a cell style, so all four are checked for kCell; the other kinds
  // have one. A holder emptied here makes GetDefaultLayoutStyle create a new default the next time
  // it is asked.
  std::initializer_list<int> cellHolders = {kDefaultCellStyle, kDefaultColumnStyle, kDefaultLeftColumnStyle,
                                            kDefaultRightColumnStyle};
  std::initializer_list<int> oneHolder = {info.holder};
  for (int which : kind == Kind::kCell ? cellHolders : oneHolder) {
    if (CRefHolder* holder = HolderOf(defaultHolders_[static_cast<size_t>(which)]);
        holder && holder->Held() == styleRef.Handle())
      holder->SetHeld(nullptr);
  }
  auto* root = RootOf(styleLists_[static_cast<size_t>(info.list)]);
  CLinkedObject* element = CLinkedObject::Of(styleRef.Handle());
  // Removed from the list only when this root is the style's parent, so a style that sits
  // elsewhere or under nothing leaves the list's links alone. The removal from the layout list
  // below happens either way.
  if (root && element && CTreeObject::Of(styleRef.Handle())->Parent() == root) root->Children().Remove(element);
  RemoveFromList(kLayoutList, styleRef);
}

void CFoundry::DiscardLayoutStyleIfUnused(LayoutStyleKind kind, const CObjRef& styleRef) {
  CBaseLayout* style = CBaseLayout::Of(styleRef.Handle());
  if (!style) return;
  // A style still in use stays in its list and its holder, and is only flagged as swept but used.
  if (!style->IsStyleInUse()) {
    RemoveLayoutStyle(kind, styleRef);
    return;
  }
  style->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kSweptButUsed, true);
}

CObjRef CFoundry::FindLayoutStyle(LayoutStyleKind kind, const char* name) const {
  KindInfo info = InfoOf(kind);
  // A null name matches nothing, not even a nameless style. GetDefaultColumnsTableStyle leans on
  // this when its string cannot be loaded.
  if (!name) return CObjRef();
  int32_t atom = kNoAtom;
  CObjectHandle* at = EndChild(RootOf(styleLists_[static_cast<size_t>(info.list)]), info.type, true);
  // From the first of the kind on, over every following sibling.
  for (size_t steps = 0; at && steps < kMaxSteps; ++steps) {
    CBaseLayout* style = CBaseLayout::Of(at);
    if (style && NameAtomIs(style->NameAtom(), name, atom)) return CObjRef(at);
    at = NextSibling(at);
  }
  return CObjRef();
}

CObjRef CFoundry::FirstLayoutStyle(LayoutStyleKind kind) const {
  KindInfo info = InfoOf(kind);
  return CObjRef(EndChild(RootOf(styleLists_[static_cast<size_t>(info.list)]), info.type, true));
}

CObjRef CFoundry::LastLayoutStyle(LayoutStyleKind kind) const {
  KindInfo info = InfoOf(kind);
  return CObjRef(EndChild(RootOf(styleLists_[static_cast<size_t>(info.list)]), info.type, false));
}

// Called for its effect: missing defaults are created and listed, existing ones stay as they are.
// Cell styles need four calls because the cell and the three column defaults share a list.
void CFoundry::MakeDefaultsOfKind(LayoutStyleKind kind) {
  if (kind != Kind::kCell) {
    GetDefaultLayoutStyle(InfoOf(kind).holder);
    return;
  }
  for (int which : {kDefaultCellStyle, kDefaultColumnStyle, kDefaultLeftColumnStyle, kDefaultRightColumnStyle})
    GetDefaultLayoutStyle(which);
}

CObjRef CFoundry::NextLayoutStyle(LayoutStyleKind kind, const CObjRef& current) {
  KindInfo info = InfoOf(kind);
  // Done before the list is looked at, so that the very first step of a walk already finds the
  // defaults. Without an owner the list is walked as it stands.
  if (owner_) MakeDefaultsOfKind(kind);
  if (current.IsEmpty()) return FirstLayoutStyle(kind);
  CBaseLayout* style = CBaseLayout::Of(current.Handle());
  if (!style) return CObjRef();
  // In the shared frame list the step has to skip styles of other types. Lists with a null type
  // hold one kind, so the next sibling will do.
  return info.type ? style->FindNextSiblingOfSameType() : CObjRef(style->NextHandle());
}

CObjRef CFoundry::PreviousLayoutStyle(LayoutStyleKind kind, const CObjRef& current) {
  KindInfo info = InfoOf(kind);
  if (owner_) MakeDefaultsOfKind(kind);
  // Starts from the back when given an empty reference, mirroring NextLayoutStyle, so the same
  // loop shape works in both directions.
  if (current.IsEmpty()) return LastLayoutStyle(kind);
  CBaseLayout* style = CBaseLayout::Of(current.Handle());
  if (!style) return CObjRef();
  return info.type ? style->FindPreviousSiblingOfSameType() : CObjRef(style->PreviousHandle());
}

// Returns the held default or makes, names and stores it on first use. An unknown number, a
// missing holder or a failed creation gives an empty reference. Reading a default can thus change
// the foundry by adding a style.
CObjRef CFoundry::GetDefaultLayoutStyle(int which) {
  DefaultInfo info;
  if (!DefaultInfoOf(which, info)) return CObjRef();
  CRefHolder* holder = HolderOf(defaultHolders_[static_cast<size_t>(which)]);
  if (!holder) return CObjRef();
  if (holder->Held()) return CObjRef(holder->Held());
  CObjRef made = which == kDefaultColumnStyle || which == kDefaultLeftColumnStyle || which == kDefaultRightColumnStyle
                     ? NewColumnStyle(1)
                     : NewLayoutStyle(info.kind, 1);
  CBaseLayout* style = CBaseLayout::Of(made.Handle());
  if (!style) return CObjRef();
  // Stored before the rest of the set-up, so a request for the same default coming from one of the
  // steps below finds this style and does not make a second.
  holder->SetHeld(made.Handle());
  if (auto* page = dynamic_cast<CPageLayout*>(style)) page->AddHeaderAndFooter(false);
  // Without application defaults the style stays nameless but is still the default, since it is
  // found through its holder and not by name.
  if (CAppDefaults* defaults = CAppDefaults::Current()) {
    style->SetNameAtom((defaults->*info.atom)(), CNamedTreeObject::Register::kYes);
    if (info.description) style->SetDescription((defaults->*info.description)());
  }
  if (which == kDefaultDropCapStyle) {
    // Drop caps build on the default frame style, which this call creates if there is none yet.
    // The request goes one way, as the frame branch does not ask for the drop cap.
    CObjRef frame = GetDefaultFrameStyle();
    style->SetStyle(frame.Handle(), true, true, true, false);
  } else if (which == kDefaultLeftColumnStyle || which == kDefaultRightColumnStyle) {
    style->SuspendInvalidation();
    // The left column loses its left margin and the right column its right one; the opposite
    // margin keeps what the initialiser gave it.
    if (which == kDefaultLeftColumnStyle) {
      style->SetLeftMargin(0);
    } else {
      style->SetRightMargin(0);
    }
    style->ResumeInvalidation();
  }
  return made;
}

// This style has no holder: its name, loaded from the resources, is the one way back to it.
// Renaming it, or loading another string, makes the next call create a new style. If no string can
// be loaded, the new style stays nameless.
CObjRef CFoundry::GetDefaultColumnsTableStyle() {
  CDynString text;
  const char* name = LoadResourceString(kDefaultColumnsString, text);
  if (CObjRef found = FindLayoutStyle(Kind::kTable, name); !found.IsEmpty()) return found;
  CObjRef made = NewLayoutStyle(Kind::kTable, 1);
  if (CBaseLayout* style = CBaseLayout::Of(made.Handle()); style && name)
    style->SetName(name, CNamedTreeObject::Register::kYes);
  return made;
}

// Found again by its fixed name, in the list that ordinary cell styles share. A cell style that
// carries this name for another reason is returned as it is, whatever its class.
CObjRef CFoundry::GetFootnoteCellStyle() {
  static constexpr const char* kName = "FnCellStyle";
  if (CObjRef found = FindLayoutStyle(Kind::kCell, kName); !found.IsEmpty()) return found;
  CObjRef made = NewFootnoteCellStyle(1);
  if (CBaseLayout* style = CBaseLayout::Of(made.Handle())) style->SetName(kName, CNamedTreeObject::Register::kYes);
  return made;
}

// The hex escape in the names ends before the S because S is no hex digit. A name going on with a
// digit or a letter from A to F would be swallowed into the escape and change the first byte.
CObjRef CFoundry::GetInternalPageStyle(bool odd) {
  // Internal page styles: a name starting with byte 2.
  const char* name = odd ? "\x02SFB_O" : "\x02SFB_E";
  if (CObjRef found = FindLayoutStyle(Kind::kPage, name); !found.IsEmpty()) return found;
  CObjRef made = NewLayoutStyle(Kind::kPage, 1);
  auto* page = dynamic_cast<CPageLayout*>(CBaseLayout::Of(made.Handle()));
  if (!page) return CObjRef();
  page->AddHeaderAndFooter(false);
  page->SetName(name, CNamedTreeObject::Register::kYes);
  page->SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kOptionBit3, true);
  // The two names and the two settings belong together: the style ending in O is used on odd pages
  // and the one ending in E on even pages. A style found by name returns earlier and is not set
  // again.
  if (odd) {
    page->SetUseWhenOdd();
  } else {
    page->SetUseWhenEven();
  }
  return made;
}

void CFoundry::CopyLayoutStylesFrom(CFoundry& source, bool update) {
  // Makes this foundry's own defaults first, so that source styles of the same name are matched
  // with them and not added beside them. The loop needs the holder numbers from page to right
  // column to be consecutive.
  for (int which = kDefaultPageStyle; which <= kDefaultRightColumnStyle; ++which) GetDefaultLayoutStyle(which);
  for (Kind kind :
       {Kind::kPage, Kind::kFrame, Kind::kHeader, Kind::kFooter, Kind::kDropCap, Kind::kTable, Kind::kCell}) {
    // From the last to the first: insertion before the first of the same
    // layer keeps the source's order.
    CObjRef at = source.LastLayoutStyle(kind);
    // For a source list A, B, C the copies go in as C, then B before it, then A, giving A, B, C.
    // The walk steps over siblings directly, since PreviousLayoutStyle could make defaults in the
    // source.
    for (size_t steps = 0; !at.IsEmpty() && steps < kMaxSteps; ++steps) {
      CBaseLayout* style = CBaseLayout::Of(at.Handle());
      // The step back is settled before the copy is made, so nothing that copying does can alter
      // the course of the walk.
      CObjRef previous = InfoOf(kind).type ? style->FindPreviousSiblingOfSameType() : CObjRef(style->PreviousHandle());
      CObjRef copy = CopyLayoutStyle(kind, at, update);
      if (CBaseLayout* made = CBaseLayout::Of(copy.Handle())) {
        made->ClearNeedsLayoutTree();
        // Puts a fresh copy at the front of its list; for a style that was already there this has
        // no effect.
        RegisterLayoutStyle(kind, copy);
      }
      at = previous;
    }
  }
}

// A named style that exists here with the same type is returned and takes the source's settings
// only if update is set. Otherwise a copy is made. Nameless styles cannot be matched, so copying
// twice gives two of them.
CObjRef CFoundry::CopyLayoutStyle(LayoutStyleKind kind, const CObjRef& sourceRef, bool update) {
  CBaseLayout* source = CBaseLayout::Of(sourceRef.Handle());
  if (!source) return CObjRef();
  if (source->HasName()) {
    std::string name = source->GetName();
    CObjRef found = FindLayoutStyle(kind, name.c_str());
    // The name walk runs on over the other frame kinds: only one of this
    // kind's type counts.
    CBaseLayout* existing = CBaseLayout::Of(found.Handle());
    // Suppose the source has a frame style and this foundry a header style, both called X: the
    // search may return the header, the types differ, and the frame style is copied.
    if (existing && std::strcmp(existing->TypeName(), source->TypeName()) == 0) {
      if (update) existing->CopyStyleSettingsFrom(*source);
      return found;
    }
  }
  CObjRef copy = source->CopyStyleToDocument(*this);
  if (CBaseLayout* made = CBaseLayout::Of(copy.Handle())) {
    if (source->HasName()) made->SetNameAtom(source->NameAtom(), CNamedTreeObject::Register::kYes);
    // The copy joins this foundry's layout chain here but is in no style list yet; the caller has
    // to register it, as CopyLayoutStylesFrom does.
    made->LinkIntoDocumentChain(layoutChain_[0], layoutChain_[1]);
  }
  return copy;
}

}  // namespace scx
