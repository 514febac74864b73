// Restyling: the children a style gives its layouts are rebuilt when the
// style is applied, keeping what the user changed; layouts revert to their
// style; style changes reach the layouts based on it; and the group
// take-overs copy one whole group of settings from a style through the
// layout's own setters.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/BaseLayout.h"
#include "format/PiecePool.h"
#include "layout/Content.h"
#include "layout/LayoutPieces.h"
#include "layout/FourSides.h"
#include "layout/StyledLayout.h"
#include "layout/UseWhen.h"
#include "text/Paragraph.h"
#include "text/Story.h"

namespace scx {

// Applies a style to a layout in three ways: swapping its style-made children, clearing its own
// overrides so the style shows through again, or copying one group of settings from a source
// layout. The child work rests on flag bits that travel with each child: whether it was made from
// a style, whether its text came with the copy, and whether its content has changed since. One
// rebuild writes these marks and the next reads them to decide what may be replaced. Style changes
// spread by reapplying the style to the layouts that use it, and to copies in the other divisions
// of a group. The group copies share one busy flag, so they never nest on the same layout.
CObjectHandle* LayoutNextSibling(CObjectHandle* handle);

namespace {

// The decoration layer: its children are a style's decorations.
constexpr uint8_t kDecorationLayer = 0x80;
// Bit in the second flags word saying that the child's text arrived with the style copy.
// TakesContentFrom lets a child without it hand over its content unconditionally, while a child
// with it must show a change first.
constexpr uint32_t kCopiedWithText = 1u << 28;

// Takes a snapshot of the children as counted references, because callers detach and add children
// while they loop. The parent's own handle and handles without a layout are left out, so callers
// use Of(ref.Handle()) without a null test.
std::vector<CObjRef> ChildRefs(const CBaseLayout& parent) {
  std::vector<CObjRef> children;
  CObjectHandle* first = parent.Children().FirstHandle();
  // The number of steps is fixed before the walk, so a sibling chain that comes back on itself
  // still ends.
  const size_t n = DistinctRunLength(first, LayoutNextSibling);
  CObjectHandle* at = first;
  for (size_t i = 0; i < n && at; ++i, at = LayoutNextSibling(at)) {
    if (at != parent.Handle() && CBaseLayout::Of(at)) children.emplace_back(at);
  }
  return children;
}

// Tests one bit, not the whole layer value: layer 0x81 counts as a decoration, layer 0x01 does
// not.
bool IsDecoration(const CBaseLayout& layout) { return (layout.GetLayer() & kDecorationLayer) != 0; }

bool ContentChanged(const CContent& content) { return (content.ContentFlags() & CContent::kChanged) != 0; }

// Runs one take-over: nothing without a source or while another runs; the
// bulk ones also hold the layout in bulk mode.
template <typename Body>
void RunTakeOver(CBaseLayout& layout, const CBaseLayout* source, bool bulk, Body&& body) {
  // The busy bit is shared by all the take-overs, so one started from inside another's setter
  // returns here without copying anything.
  if (!source || source == &layout || layout.HasFlags(CBaseLayout::kSecondFlags, CBaseLayout::kTakeOverBusy)) return;
  layout.SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kTakeOverBusy, true);
  // The earlier state is put back afterwards instead of plain false, so a caller that already
  // holds the layout in bulk mode does not lose it.
  const bool bulkBefore = layout.HasFlags(CBaseLayout::kFirstFlags, CBaseLayout::kBulkMode);
  if (bulk) layout.SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kBulkMode, true);
  body();
  if (bulk) layout.SetFlagBits(CBaseLayout::kFirstFlags, CBaseLayout::kBulkMode, bulkBefore);
  layout.SetFlagBits(CBaseLayout::kSecondFlags, CBaseLayout::kTakeOverBusy, false);
}

// The first test that holds wins, so a layout that answers to several kinds is filed under the
// earliest one here. Whatever matches none is filed as a frame.
CFoundry::LayoutStyleKind StyleKindOf(const CBaseLayout& style) {
  using Kind = CFoundry::LayoutStyleKind;
  if (style.IsPage()) return Kind::kPage;
  if (style.IsHeader()) return Kind::kHeader;
  if (style.IsFooter()) return Kind::kFooter;
  if (style.IsDropCap()) return Kind::kDropCap;
  if (style.IsCell()) return Kind::kCell;
  if (style.IsTableLike()) return Kind::kTable;
  return Kind::kFrame;
}

}  // namespace

// --- Children from the style ---

void CBaseLayout::RebuildChildrenFromStyle(CBaseLayout* style, CLayoutCopyMap* map, uint16_t keepText,
                                           uint16_t checkChildren) {
  // 1. The old style-made children are set aside (held here, so that
  // leaving the tree does not free them).
  std::vector<CObjRef> setAside;
  // With checkChildren zero, every child is set aside. Otherwise only style-made ones are, and the
  // rest stay in place.
  for (const CObjRef& ref : ChildRefs(*this)) {
    CBaseLayout* child = Of(ref.Handle());
    // A style-made child whose needs-layout bit is set stays where it is. That is why this method
    // and MarkStyleCopies clear the bit on each child they mark.
    if (checkChildren && !(child->HasFlags(kSecondFlags, kMadeFromStyle) && !child->NeedsLayout() &&
                           child->AcceptsStyleChildren()))
      continue;
    DetachIfAttached(child, true);
    if (child->ParentHandle()) child->SetParent(nullptr);
    child->SetFlagBits(kFirstFlags, kNeedsLayout, false);
    setAside.push_back(ref);
  }
  // Copies are made into the owner of this layout's own handle. A layout without a handle or owner
  // gets no copies, but its old children have already been set aside by then.
  CObjectOwner* foundry = Handle() ? Handle()->Owner() : nullptr;
  // 2. Copies of the style's children, last to first; none with a map.
  if (style && !map && foundry) {
    std::vector<CObjRef> styleChildren = ChildRefs(*style);
    for (auto it = styleChildren.rbegin(); it != styleChildren.rend(); ++it) {
      CBaseLayout* source = Of(it->Handle());
      // Not a pure test: when a child already present matches the source, the call gives that
      // child the source's style and answers 0, so the child stands in for the copy.
      if (!source || !NoChildConflicts(*source, false)) continue;
      CObjRef copyRef = source->CopyToDocument(*foundry, 1, keepText, 0);
      CBaseLayout* copy = Of(copyRef.Handle());
      if (!copy) continue;
      if (checkChildren) {
        copy->SetFlagBits(kThirdFlags, kRegisteredStyle, false);
        copy->SetFlagBits(kSecondFlags, kMadeFromStyle, true);
        copy->ClearNeedsLayoutRecursive();
        if (keepText) {
          if (CContent* shown = CContent::Of(copy->GetContent())) {
            copy->SetFlagBits(kSecondFlags, kCopiedWithText, true);
            // From here on the copied text counts as the style's own. Without this, the next
            // rebuild would take it for a user's change and bring the old child back in step 3.
            shown->ClearContentFlags(CContent::kChanged);
          }
        }
      }
      if (keepText) {
        for (auto r = setAside.begin(); r != setAside.end(); ++r) {
          if (TakesContentFrom(*copy, *Of(r->Handle()), *source, checkChildren)) {
            // A set-aside child gives its content to one copy at most, and leaving the list keeps
            // it from also returning in step 3. The erase invalidates the iterator, so the loop
            // has to stop here.
            setAside.erase(r);
            break;
          }
        }
      }
      // The copy's style: past the children set aside and the style-made
      // layouts of style-made parents, each style once.
      if (CBaseLayout* base = copy->StyleLayout()) {
        // For example, a copy based on A, where A is style-made inside a style-made parent and is
        // itself based on B: base moves from A to B, and if B passes both tests the copy is based
        // on B. If the chain runs out, the copy gets no style. The limit of 64 steps ends a chain
        // that loops.
        for (size_t guard = 0; base && guard < 64; ++guard) {
          const bool setAsideStyle = std::any_of(setAside.begin(), setAside.end(),
                                                 [&](const CObjRef& r) { return r.Handle() == base->Handle(); });
          CBaseLayout* parent = Of(base->ParentHandle());
          const bool madeInMadeParent = base->HasFlags(kSecondFlags, kMadeFromStyle) && parent &&
                                        parent->HasFlags(kSecondFlags, kMadeFromStyle);
          if (!setAsideStyle && !madeInMadeParent) break;
          base = base->StyleLayout();
        }
        copy->SetStyle(base ? base->Handle() : nullptr, false, false, true, false);
      }
      AddChild(copy, nullptr, true, 1);
      if (checkChildren) {
        // Cleared after AddChild on both the parent and the copy, so that the copy still passes
        // the style-made test at the next rebuild.
        SetFlagBits(kFirstFlags, kNeedsLayout, false);
        copy->SetFlagBits(kFirstFlags, kNeedsLayout, false);
      }
    }
  }
  // 3. What the user changed comes back.
  for (const CObjRef& ref : setAside) {
    CBaseLayout* child = Of(ref.Handle());
    CContent* shown = child ? CContent::Of(child->GetContent()) : nullptr;
    // The strict check refuses a child whose place is already filled, for instance by a copy added
    // in step 2. Decorations never come back, and with checkChildren zero nothing does.
    if (!checkChildren || !shown || IsDecoration(*child) || !NoChildConflicts(*child, true)) continue;
    // Empty or unchanged content is not worth keeping. Such a child stays out of the tree and
    // loses its reference here when setAside goes out of scope.
    if (shown->IsEmpty() || !ContentChanged(*shown)) continue;
    child->ReleaseChangeRecord();
    AddChild(child, nullptr, true, 1);
    SetFlagBits(kFirstFlags, kNeedsLayout, false);
    child->SetFlagBits(kFirstFlags, kNeedsLayout, false);
  }
  if (style && style->HasFacingPages()) {
    SetFlagBits(kFirstFlags, kFacingPages, true);
    SetContentOfPages(Of(Children().FirstHandle()), GetContent());
  }
  // Facing pages are switched off only when no odd page child exists, so a layout that still has
  // one keeps the setting even if the style lacks it.
  if (HasFacingPages() && GetOddPageChild().IsEmpty() && style && !style->HasFacingPages())
    SetFlagBits(kFirstFlags, kFacingPages, false);
  // Covers the case where neither the style nor the kept children left anything behind.
  if (!Children().FirstHandle()) CreateDefaultChildren();
}

// Answers 1 when the candidate may be added and 0 when a present child already fills its place. In
// strict mode, one child that does not differ from the candidate is enough for 0. Otherwise the
// type names must agree too, and so must those of the two styles if both have one; a missing style
// on either side does not prevent a match. The matching child then takes over the candidate's
// style, so the loose mode changes the layout.
uint16_t CBaseLayout::NoChildConflicts(const CBaseLayout& candidate, bool strict) {
  for (const CObjRef& ref : ChildRefs(*this)) {
    CBaseLayout* child = Of(ref.Handle());
    if (child->DiffersFromDecoration(&candidate)) continue;
    if (strict) return 0;
    if (child->GetTypeName() != candidate.GetTypeName()) continue;
    CBaseLayout* ownStyle = child->StyleLayout();
    CBaseLayout* otherStyle = candidate.StyleLayout();
    if (ownStyle && otherStyle && ownStyle->GetTypeName() != otherStyle->GetTypeName()) continue;
    child->SetStyle(candidate.GetStyle(), false, false, true, false);
    return 0;
  }
  return 1;
}

// Moves the content of a set-aside child into the new copy if the two correspond, and tells the
// caller whether it did. Type name and layer must both equal those of the style's child, so that
// content does not land in a child of another sort.
bool CBaseLayout::TakesContentFrom(CBaseLayout& copy, CBaseLayout& setAside, const CBaseLayout& styleChild,
                                   uint16_t checkChildren) {
  if (setAside.GetTypeName() != styleChild.GetTypeName() || setAside.GetLayer() != styleChild.GetLayer()) return false;
  CContent* shown = CContent::Of(setAside.GetContent());
  // Contents answer no flag 0x40 of their own yet: a story copied with
  // changed text marks it.
  const bool flag40 = shown && (shown->ContentFlags() & CContent::kCopiedWithChanged);
  if (checkChildren) {
    // A child without the copied-with-text mark passes its content on as it is, even when that is
    // null. A marked child does so only if its content has flag 0x40, is not empty and was
    // changed; otherwise the copy keeps the text it brought from the style.
    if (!setAside.HasFlags(kSecondFlags, kCopiedWithText) ||
        (flag40 && shown && !shown->IsEmpty() && ContentChanged(*shown))) {
      copy.SetContent(setAside.GetContent(), false);
      return true;
    }
    return false;
  }
  // Without child checking the copy's own content has priority: the old content only fills a gap,
  // and only where the style's child has no style of its own.
  if (!copy.GetContent() && flag40 && !styleChild.GetStyle()) {
    copy.SetContent(setAside.GetContent(), false);
    return true;
  }
  return false;
}

void CBaseLayout::RefreshStyleDecorations() {
  BeforeModify();
  for (const CObjRef& ref : ChildRefs(*this)) {
    CBaseLayout* child = Of(ref.Handle());
    if (IsDecoration(*child) && !child->HasFlags(kSecondFlags, kMadeFromStyle)) DetachIfAttached(child, true);
  }
  CBaseLayout* style = StyleLayout();
  CObjectOwner* foundry = Handle() ? Handle()->Owner() : nullptr;
  if (!style || !foundry) return;
  for (const CObjRef& ref : ChildRefs(*style)) {
    CBaseLayout* source = Of(ref.Handle());
    if (!IsDecoration(*source)) continue;
    CObjRef copyRef = source->CopyToDocument(*foundry, 1, 1, 0);
    CBaseLayout* copy = Of(copyRef.Handle());
    if (!copy) continue;
    AddChild(copy, nullptr, true, 1);
    copy->SetFlagBits(kSecondFlags, kMadeFromStyle, true);
    copy->SetFlagBits(kFirstFlags, kNeedsLayout, false);
  }
}

// Marks all descendants, but not this layout itself, as style-made, so that a later rebuild may
// replace them. With withText, the text they hold at this moment becomes the baseline against
// which later changes are judged.
void CBaseLayout::MarkStyleCopies(bool withText) {
  for (const CObjRef& ref : ChildRefs(*this)) {
    CBaseLayout* child = Of(ref.Handle());
    if (withText) {
      child->SetFlagBits(kSecondFlags, kCopiedWithText, true);
      if (CContent* shown = CContent::Of(child->GetContent())) shown->ClearContentFlags(CContent::kChanged);
    }
    child->MarkStyleCopies(withText);
    child->SetFlagBits(kSecondFlags, kMadeFromStyle, true);
    child->SetFlagBits(kFirstFlags, kNeedsLayout, false);
  }
}

// --- Reverting and re-applying ---

void CBaseLayout::RevertToStyle() {
  // Read before any override is cleared: clearing the settings record can change the record text
  // this style is found by, and ApplyRecordTextStyle needs the old style to compare with.
  CObjRef recordStyle = GetRecordTextStyleRef();
  // Facing pages are brought into line first, so the clearing and the decoration refresh below
  // work on the page children that the style calls for.
  if (CBaseLayout* style = StyleLayout(); style && style->HasFacingPages() != HasFacingPages()) {
    SetFacingPages(style->HasFacingPages() != 0);
    ClearNeedsLayoutRecursive();
  }
  ClearMarginsOverride();
  ClearBorderOverride();
  ClearBackgroundOverride();
  ClearShadowOverride();
  ClearJoinOverride();
  ClearTabRackOverride();
  ClearNameOverride();
  ClearNumericFormatOverride();
  ClearSettingsRecordOverride();
  ClearGeometryOverride();
  ClearScaleOverride();
  ClearColumnsOverride();
  ClearCellValueKindOverride();
  RefreshStyleDecorations();
  ClearInnerMarginsOverride();
  // Runs after the settings record override is gone, so the lookup inside sees the record text
  // that now applies.
  ApplyRecordTextStyle(*this, recordStyle.Handle());
  Invalidate(kReasonArrangement);
  // Comes last, so that a needs-layout mark set on this layout by the steps above does not outlive
  // the revert.
  SetFlagBits(kFirstFlags, kNeedsLayout, false);
}

// Size and anchor are the overrides RevertToStyle leaves standing, so a plain revert keeps a
// layout where the user put it. This one gives up the placement as well.
void CBaseLayout::RevertAllToStyle() {
  RevertToStyle();
  ClearSizeOverride();
  ClearAnchorOverride();
}

void CBaseLayout::ClearInnerMarginsOverride() { ClearOverrideBit(kOverrideInnerMargins); }

// Asks about the same groups RevertToStyle clears by override, except inner margins. Size and
// anchor do not count either, so a layout that was only moved or resized answers 0. A new group
// has to be added both here and in RevertToStyle.
uint16_t CBaseLayout::HasSettingsOverrides() const {
  return IsMarginsOverridden() || IsBorderOverridden() || IsBackgroundOverridden() || IsShadowOverridden() ||
         IsJoinOverridden() || IsTabRackOverridden() || IsNameOverridden() || IsNumericFormatOverridden() ||
         IsSettingsRecordOverridden() || IsGeometryOverridden() || IsScaleOverridden() || IsColumnsOverridden() ||
         IsCellValueKindOverridden();
}

void CBaseLayout::ReapplyStyle() {
  CObjectHandle* style = GetStyle();
  if (!style) return;
  SetStyle(style, true, true, true, false);
  // The metrics stay as they are only if both size and anchor are the layout's own. With just one
  // of them overridden, the other still comes from the style and may have changed.
  if (!(IsSizeOverridden() && IsAnchorOverridden())) Invalidate(kReasonMetrics);
}

void CBaseLayout::ReapplyStyleToDependents(bool skipSelf) {
  // Dependents before the styles they depend on; a style chain read from a
  // file may come back on itself, so each layout is taken once.
  std::vector<CObjRef> order{CObjRef(Handle())};
  std::unordered_set<CObjectHandle*> seen{Handle()};
  // Indexed because the vector grows during the loop. If B and C use A, and D uses C, the order
  // becomes A, B, C, D, and the reverse loop below reapplies D, C, B, A.
  for (size_t next = 0; next < order.size(); ++next) {
    CBaseLayout* at = Of(order[next].Handle());
    if (!at) continue;
    for (CObjRef& user : at->GetLayoutsUsingStyle()) {
      // The set starts with this layout's own handle, so a chain that leads back here does not
      // queue it a second time.
      if (seen.insert(user.Handle()).second) order.push_back(std::move(user));
    }
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    if (skipSelf && it->Handle() == Handle()) continue;
    if (CBaseLayout* layout = Of(it->Handle())) layout->ReapplyStyle();
  }
}

void CBaseLayout::PropagateStyleToGroupDivisions() {
  CDocument* root = CDocument::FromRef(GetRootDocument());
  CDocument* own = CDocument::FromRef(GetDocument());
  if (!root) return;
  std::unordered_set<CDocument*> seen;
  // Inserting into seen doubles as the loop's end test: a division met twice stops the walk, even
  // if the chain runs in a ring.
  for (CDocument* division = root->FindFirstGroupDivision(); division && seen.insert(division).second;
       division = division->FindNextGroupDivision()) {
    if (division == own) continue;
    CFoundry* foundry = division->GetFoundry();
    if (!foundry) continue;
    CObjRef copyRef = CopyStyleToDocument(*foundry, 1);
    CBaseLayout* copy = Of(copyRef.Handle());
    if (!copy) continue;
    // The copy is registered in the division's foundry before its dependents reapply their style.
    // The argument true below leaves out the copy itself, which was only just made.
    foundry->RegisterLayoutStyle(StyleKindOf(*copy), copyRef);
    copy->ReapplyStyleToDependents(true);
  }
}

// --- The record text's paragraph style ---

CObjRef CBaseLayout::GetRecordTextStyleRef() const {
  // An owner that is not a foundry gives an empty reference, which ApplyRecordTextStyle treats as
  // nothing to apply.
  CFoundry* foundry = dynamic_cast<CFoundry*>(Handle() ? Handle()->Owner() : nullptr);
  if (!foundry) return CObjRef();
  CDynString text;
  GetRecordText(text);
  return foundry->FindParagraphStyle(text.GetText() ? text.GetText() : "");
}

// Restyles the paragraphs of a story that has no text yet, after the record text has come to name
// another paragraph style. A story with text is left alone, as is one where the lookup finds no
// style or the same one as before.
void CBaseLayout::ApplyRecordTextStyle(CBaseLayout& layout, CObjectHandle* oldStyle) {
  CStory* story = CStory::FromHandle(layout.GetContent());
  if (!story || !story->IsEmpty()) return;
  CObjRef style = layout.GetRecordTextStyleRef();
  if (!style || style.Handle() == oldStyle) return;
  CParagraph* first = story->FirstParagraph();
  if (!first) return;
  // If the first paragraph no longer has the old style, somebody chose another one, and that
  // choice is kept. Say the old style was S1 and the new one is S2: a first paragraph in S1 leads
  // to S2 throughout, one in S3 changes nothing. Without an old style this test is skipped.
  if (oldStyle && first->GetStyle() != oldStyle) return;
  auto step = [](CObjectHandle* at) -> CObjectHandle* {
    auto* paragraph = at ? dynamic_cast<CParagraph*>(at->GetObject()) : nullptr;
    CParagraph* next = paragraph ? paragraph->Next() : nullptr;
    return next ? next->Handle() : nullptr;
  };
  const size_t n = DistinctRunLength(first->Handle(), step);
  CParagraph* at = first;
  for (size_t i = 0; i < n && at; ++i, at = at->Next()) at->SetStyle(style.Handle());
}

// --- Pages and contents ---

void CBaseLayout::SetContentOfPages(CBaseLayout* first, CObjectHandle* content) {
  if (!first) return;
  const size_t n = DistinctRunLength(first->Handle(), LayoutNextSibling);
  CObjectHandle* at = first->Handle();
  for (size_t i = 0; i < n && at; ++i, at = LayoutNextSibling(at)) {
    CBaseLayout* page = Of(at);
    // Children that are not pages are passed over, and so is this layout itself should it turn up
    // in the chain.
    if (!page || page == this || !page->IsPage()) continue;
    page->SuspendInvalidation();
    page->SetContent(content, false);
    page->ResumeInvalidation();
    // When this layout holds the content, each page that now shows it is marked as released. Null
    // content leaves that mark untouched.
    if (content && HasFlags(kSecondFlags, kContentHeld)) page->SetContentReleased(true);
  }
}

void CBaseLayout::AddContentExtents(CBaseLayout*, int32_t&, int32_t&) const {
  // Contents are not measured by this engine: every extent is 0, so
  // nothing is added.
}

// --- Group take-overs ---

void CBaseLayout::TakeOverMargins(const CBaseLayout* source) {
  RunTakeOver(*this, source, true, [&] {
    // Everything is read from the source before the first setter runs, so nothing a setter sets
    // off can alter the values still to be copied.
    CFourSides margins;
    margins.left = source->GetLeftMargin();
    margins.right = source->GetRightMargin();
    margins.top = source->GetTopMargin();
    margins.bottom = source->GetBottomMargin();
    CFourSides outer;
    outer.left = source->GetLeftMargin2();
    outer.right = source->GetRightMargin2();
    outer.top = source->GetTopMargin2();
    outer.bottom = source->GetBottomMargin2();
    const uint16_t fromParent = source->GetSideMarginsFromParent();
    // Only a styled layout takes the second set of margins, hence the mask of eight bits. Any
    // other layout gets the four plain sides, and the outer values read above are dropped.
    if (auto* styled = dynamic_cast<CStyledLayout*>(this)) {
      styled->SetSidesByMask(margins, outer, 0xFF);
    } else {
      SetSidesByMask(margins, 0x0F);
    }
    SetSideMarginsFromParent(fromParent);
  });
}

void CBaseLayout::TakeOverBorder(const CBaseLayout* source) {
  RunTakeOver(*this, source, true, [&] {
    const CBorderSides border = source->GetBorder();
    const uint16_t option = source->GetBorderOption();
    const int32_t gap = source->GetGap();
    const CBorderSides lines = source->GetCellLines();
    ChangeBorder(border, kAllSides);
    SetBorderOption(option);
    SetGap(gap);
    SetCellLines(lines);
  });
}

void CBaseLayout::TakeOverBackground(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] { SetBackground(CFill(source->GetBackground())); });
}

void CBaseLayout::TakeOverShadow(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] { SetShadow(CShadowValue(source->GetShadow())); });
}

void CBaseLayout::TakeOverJoin(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] { SetJoin(CJoinStuff(source->GetJoin())); });
}

void CBaseLayout::TakeOverTabRack(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    // The local reference holds the rack until the setter has returned.
    CObjRef rack = source->GetTabRack();
    SetTabRack(rack.Handle());
  });
}

void CBaseLayout::TakeOverName(const CBaseLayout* source) {
  // By atom: a host sets names of any length.
  RunTakeOver(*this, source, false, [&] {
    const uint16_t option = source->GetNameOption();
    const int32_t name = source->GetNameTextAtom();
    SetNameOption(option);
    SetNameTextAtom(name);
  });
}

void CBaseLayout::TakeOverNumericFormat(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    // A source without a numeric format changes nothing here: the layout keeps the one it has
    // instead of being reset.
    if (const CNumericFormat* format = source->GetNumericFormat()) SetNumericFormat(CNumericFormat(*format));
  });
}

void CBaseLayout::TakeOverCellValueKind(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] { SetCellValueKind(source->GetCellValueKind()); });
}

void CBaseLayout::TakeOverSettingsRecord(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    const bool protectedUp = source->IsProtectedUpward();
    const uint16_t option372 = source->HasFlags(kSecondFlags, kOption372);
    const uint16_t bit28 = source->GetOptionBit28();
    const uint16_t bit21 = source->GetOptionBit21();
    const uint16_t bit29 = source->GetOptionBit29();
    const uint16_t bit0 = source->GetOptionBit0();
    const uint16_t b2 = source->GetOptionB2();
    const int32_t distance = source->GetRecordDistance();
    const uint16_t kind = source->GetRecordKind();
    const int32_t text = source->GetRecordTextAtom();
    const char* inherited = source->GetInheritedText();
    // A record setter the protected bit refuses leaves no record: the
    // value is then read from the style, as before.
    SetProtected(protectedUp ? 1 : 0);
    SetOption372(option372);
    SetOptionBit28(bit28);
    SetOptionBit21(bit21);
    SetOptionBit29(bit29);
    SetOptionBit0(bit0);
    SetOptionB2(b2);
    SetRecordDistance(distance);
    SetRecordKind(kind);
    SetRecordTextAtom(text);
    SetInheritedText(inherited);
  });
}

void CBaseLayout::TakeOverGeometry(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    const CRotation angle = source->GetGeometryWord();
    const uint16_t rotation = source->GetRotation();
    SetGeometryWord(angle);
    SetRotation(rotation);
  });
}

void CBaseLayout::TakeOverScale(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    CLayoutPoint offset;
    source->GetScaleOffset(offset);
    SetScaleMode(source->GetScaleMode());
    SetScalePercent(source->GetScalePercent());
    SetScaleWidth(source->GetScaleWidth());
    SetScaleHeight(source->GetScaleHeight());
    SetScaleWord(source->GetScaleWord());
    SetScaleFlag0(source->GetScaleFlag0());
    SetScaleFlag1(source->GetScaleFlag1());
    SetScaleOffset(offset.x, offset.y);
  });
}

void CBaseLayout::TakeOverColumns(const CBaseLayout* source) {
  RunTakeOver(*this, source, true, [&] {
    const uint16_t count = source->GetColumnCount();
    // The count goes first because the setters below address columns by index: with a count of 3
    // they run for 0, 1 and 2, and the last column has its gap copied too.
    SetColumnCount(count);
    for (uint16_t i = 0; i < count; ++i) {
      SetColumnWidth(i, source->GetColumnWidth(i), ColumnKeep::kTakeOver);
      SetColumnGapAt(i, source->GetColumnGapAt(i), ColumnKeep::kTakeOver);
    }
    SetOptionBit12(source->GetOptionBit12());
    SetGutter(CBorderSides(source->GetGutter()));
  });
}

void CBaseLayout::TakeOverInnerMargins(const CBaseLayout* source) {
  RunTakeOver(*this, source, true, [&] {
    SetLeftInnerMargin(source->GetLeftInnerMargin());
    SetRightInnerMargin(source->GetRightInnerMargin());
    SetTopInnerMargin(source->GetTopInnerMarginFor(nullptr));
    SetBottomInnerMargin(source->GetBottomInnerMarginFor(nullptr));
  });
}

void CBaseLayout::TakeOverAnchor(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    uint16_t first = 0, second = 0;
    source->GetAlignPair(first, second);
    CLayoutPoint offset;
    source->GetOffset(offset);
    SetAnchorKind(source->GetAnchorKind());
    SetAnchorAlign(source->GetAnchorAlign());
    SetAlignPair(first, second);
    SetPlacementValue(source->GetPlacementValue());
    // As with the numeric format, a source without this value leaves the layout's own in place.
    if (const CUseWhen* useWhen = source->GetInheritedUseWhen()) SetUseWhen(CUseWhen(*useWhen));
    SetAnchorMode(source->GetAnchorMode());
    SetOffset(offset.x, offset.y);
    // The cached origin, width and height were worked out for the old anchor, so they must not be
    // used again after the offset has changed.
    ClearValidity(kOriginValid | kWidthValid | kHeightValid);
    SetDropCapKind(source->GetDropCapKind());
  });
}

void CBaseLayout::TakeOverSize(const CBaseLayout* source) {
  RunTakeOver(*this, source, false, [&] {
    const uint16_t autoSized = source->IsAutoSized();
    const int32_t width = source->GetWidth();
    const int32_t height = source->GetDeclaredHeight();
    const uint16_t bit13 = source->GetOptionBit13();
    const uint16_t lines = source->GetDropCapLines();
    SetAutoSized(autoSized);
    SetWidth(width);
    SetDeclaredHeight(height);
    SetDropCapLines(lines);
    // Getter and setter numbers do not pair up: GetSideBits0 leads to SetSideBits4, GetSideBits2
    // to SetSideBits7. In each of the two groups the first hit wins, so a source that answers both
    // GetSideBits0 and GetSideBits1 only causes SetSideBits4. A group with no hit gets the same
    // two setters as a source with no side flag at all.
    if (source->HasAnySideFlag()) {
      if (source->GetSideBits0()) {
        SetSideBits4();
      } else if (source->GetSideBits1()) {
        SetSideBits5(1);
      } else {
        SetSideBits0();
        SetSideBits2();
      }
      if (source->GetSideBits2()) {
        SetSideBits7();
      } else if (source->GetSideBits3()) {
        SetSideBits6();
      } else {
        SetSideBits1();
        SetSideBits3();
      }
    } else {
      SetSideBits0();
      SetSideBits2();
      SetSideBits1();
      SetSideBits3();
    }
    // Unlike the two groups above, these three do not exclude one another; each is carried over
    // when the source has it and otherwise left alone.
    if (source->GetSideBits5()) SetSideBits9();
    if (source->GetSideBits4()) SetSideBits8();
    if (source->GetSideBits6()) SetSideBits10();
    SetOptionBit13(bit13);
  });
}

}  // namespace scx
