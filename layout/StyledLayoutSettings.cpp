// The settings of a styled layout: each group is the layout's own (its
// override bit, and for most a piece of the pool) or read from its style,
// down to the root's default. A setter takes the whole group over from the
// style first, so that what it does not change keeps its inherited value.
#include <algorithm>
#include <array>
#include <vector>

#include "core/object/ChainedObject.h"
#include "core/strings/DynString.h"
#include "document/divisions/Document.h"
#include "format/PiecePool.h"
#include "layout/Content.h"
#include "layout/LayoutPieces.h"
#include "layout/StyledLayout.h"

namespace scx {

// Single steps along the parent and sibling links. Both are handed to DistinctRunLength, so the
// number of steps is known before a walk starts and a ring of links cannot keep it going.
CObjectHandle* LayoutParentStep(CObjectHandle* handle);
CObjectHandle* LayoutNextSibling(CObjectHandle* handle);

namespace {

// At 65536 units to the point, the scale by which 235929 is 3.6 points, this cap is 31104 points.
// It stays below the 32-bit limit, so a clamped length always fits an int32_t.
constexpr int32_t kMaxExtent = 0x79800000;
constexpr uint32_t kDocumentProtectionFlag = 0x4;
constexpr uint16_t kMetricsAndSize = CBaseLayout::kReasonMetrics | CBaseLayout::kReasonSize;

// Caps the upper end only: a negative margin such as -5 passes through unchanged. ClampLength also
// lifts negatives to 0 and takes 64 bits, so sums must be built in int64_t before they reach it.
int32_t ClampExtent(int32_t value) { return std::min(value, kMaxExtent); }
int32_t ClampLength(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, kMaxExtent)); }

CStyledLayout* StyledOf(CObjectHandle* handle) { return dynamic_cast<CStyledLayout*>(CBaseLayout::Of(handle)); }

// A null answer, for a handle that is not a styled layout or has no style, ends the run that
// DistinctRunLength counts.
CObjectHandle* StyleStep(CObjectHandle* handle) {
  CStyledLayout* layout = StyledOf(handle);
  return layout ? layout->GetStyle() : nullptr;
}

// Allocated once and never deleted, so the references that ScaleValue gives out stay valid until
// the process ends, even while other statics are being destroyed. DefaultMargins keeps to the same
// rule.
const CLayoutScale& DefaultScale() {
  static const CLayoutScale* value = new CLayoutScale;
  return *value;
}

const CLayoutMargins& DefaultMargins() {
  static const CLayoutMargins* value = new CLayoutMargins;
  return *value;
}

// The children of a layout, each once, no counts taken.
std::vector<CBaseLayout*> ChildLayouts(const CBaseLayout& parent) {
  std::vector<CBaseLayout*> children;
  CObjectHandle* first = parent.Children().FirstHandle();
  // The distinct siblings are counted before the loop. A sibling list that comes back on itself
  // would otherwise add the same children without end.
  const size_t n = DistinctRunLength(first, LayoutNextSibling);
  CObjectHandle* at = first;
  for (size_t i = 0; i < n && at; ++i, at = LayoutNextSibling(at)) {
    // Handles that are no layouts are dropped, and so is the parent itself. RescaleColumns calls
    // itself on these children, and a layout listed as its own child would bring it straight back.
    if (CBaseLayout* child = CBaseLayout::Of(at); child && child != &parent) children.push_back(child);
  }
  return children;
}

// A length times the ratio, truncated toward zero and kept in range.
int32_t Scaled(int32_t length, float ratio) {
  // A double holds each 32-bit length exactly, which a float would not. The clamp comes before the
  // cast because converting a double outside the int32_t range is undefined. A length of 3 at
  // ratio 0.5 gives 1, and a negative product gives 0.
  const double product = static_cast<double>(length) * static_cast<double>(ratio);
  return static_cast<int32_t>(std::clamp(product, 0.0, static_cast<double>(kMaxExtent)));
}

}  // namespace

// --- Walks over the chain of styles ---

template <typename Visit>
void CStyledLayout::WalkStyles(Visit&& visit) const {
  // Chains are short: the first styles are remembered on the stack, and a
  // longer chain is bounded by its run of distinct layouts.
  std::array<CObjectHandle*, 16> seen{};
  // Only styles are remembered here, not the starting layout, which is why the loop test compares
  // the next style with Handle() as well.
  size_t count = 0;
  const CStyledLayout* at = this;
  while (at) {
    // The visitor sees this layout first and then its styles outward. It answers true to end the
    // walk, so lookups stop at the nearest layout that satisfies them.
    if (visit(*at)) return;
    CObjectHandle* next = at->style_.Get();
    if (!next || next == Handle() || std::find(seen.begin(), seen.begin() + count, next) != seen.begin() + count)
      return;
    // Reached when sixteen styles are remembered and another follows. The rest of the chain is
    // then bounded by a count taken from that style on, so the walk still ends when the links form
    // a ring.
    if (count == seen.size()) {
      const size_t n = DistinctRunLength(next, StyleStep);
      at = StyledOf(next);
      for (size_t i = 0; i < n && at; ++i) {
        if (visit(*at)) return;
        at = StyledOf(at->style_.Get());
      }
      return;
    }
    seen[count++] = next;
    at = StyledOf(next);
  }
}

// The result points into a piece held by some layout of the chain, so a setter has to copy the
// value before it replaces that piece. A layout whose bit is set but which holds no piece does not
// end the search; its style is asked next.
template <class P>
const typename P::Value* CStyledLayout::InheritedPiece(int bit, CPinnedObjRef CStyledLayout::*field) const {
  const typename P::Value* found = nullptr;
  WalkStyles([&](const CStyledLayout& at) {
    if (!at.HasOverride(bit)) return false;
    P* piece = P::Of((at.*field).Get());
    if (piece) found = &piece->GetValue();
    return piece != nullptr;
  });
  return found;
}

// Ignores the override bits because one piece carries the values of several groups: margins and
// inner margins share one, and so do size, origin, position and rotation. Setters start from this
// whole value, so that storing one group does not reset the others to defaults.
template <class P>
CObjRef CStyledLayout::NearestPiece(CPinnedObjRef CStyledLayout::*field, typename P::Value& value) const {
  CObjRef found;
  // Reset first, so that whatever the caller left in the value does not survive when the chain
  // holds no piece.
  value = typename P::Value();
  WalkStyles([&](const CStyledLayout& at) {
    P* piece = P::Of((at.*field).Get());
    if (piece) {
      value = piece->GetValue();
      found = CObjRef(piece->Handle());
    }
    return piece != nullptr;
  });
  return found;
}

// Both the override bit and the record must be present; a layout with only one of them is passed
// over. The fallback parameter doubles as the result and comes back unchanged when no layout
// qualifies.
template <class T, class Read>
T CStyledLayout::InheritedSetting(T fallback, Read&& read) const {
  WalkStyles([&](const CStyledLayout& at) {
    if (!at.HasOverride(kOverrideSettings) || !at.settings_) return false;
    fallback = read(*at.settings_);
    return true;
  });
  return fallback;
}

// Looks at the bit alone, not at pieces or records. With `last` the result is never null, because
// the walk visits at least this layout; GetSideMarginsFromParent and GetOptionBit0 rely on that
// and use the pointer without a test.
const CStyledLayout* CStyledLayout::GroupOwner(int bit, bool last) const {
  const CStyledLayout* found = nullptr;
  const CStyledLayout* end = this;
  WalkStyles([&](const CStyledLayout& at) {
    end = &at;
    if (at.HasOverride(bit)) found = &at;
    return found != nullptr;
  });
  return found ? found : (last ? end : nullptr);
}

// The side bits come whole from one layout and are never mixed between a layout and its style.
// They are read as four groups of four bits, and the mask 0x2222 in HasAnySideFlag tests the
// second bit of each.
uint16_t CStyledLayout::SizeBits() const {
  const CStyledLayout* owner = GroupOwner(kOverrideSize);
  return owner ? owner->SideBits() : 0;
}

// Where no layout of the chain owns the group the answer is 0, even if this layout's own word has
// the option set.
uint16_t CStyledLayout::GroupOption(int bit, int word, uint32_t option) const {
  const CStyledLayout* owner = GroupOwner(bit);
  return owner && (owner->Flags(word) & option) ? 1 : 0;
}

// Answers true only when another piece was put in place. Setters store unconditionally and rely on
// this: an equal value causes neither a before-modify call nor a new piece.
template <class P>
bool CStyledLayout::HoldPiece(CPinnedObjRef& held, const typename P::Value& value) {
  if (P* current = P::Of(held.Get()); current && current->EqualsValue(value)) return false;
  // A layout outside a document keeps a piece of its own.
  CPiecePool* pool = GetPiecePool();
  CObjRef piece = pool ? pool->FindOrCreatePiece<P>(value) : P::Create(value);
  if (!piece || piece.Handle() == held.Get()) return false;
  // The hook has to run while the old piece is still held; after the assignment the state before
  // the change is gone.
  BeforeModify();
  held.Assign(piece.Handle());
  return true;
}

// Does nothing when the group is already the layout's own or there is no style. In the second case
// no bit can come from here, so every setter still calls SetOverrideBit itself once it has stored
// its value.
void CStyledLayout::TakeOverGroup(int bit) {
  if (HasOverride(bit)) return;
  const CBaseLayout* style = StyleLayout();
  if (!style) return;
  switch (bit) {
    case kOverrideAnchor: TakeOverAnchor(style); break;
    case kOverrideSize: TakeOverSize(style); break;
    case kOverrideMargins: TakeOverMargins(style); break;
    case kOverrideBorder: TakeOverBorder(style); break;
    case kOverrideBackground: TakeOverBackground(style); break;
    case kOverrideShadow: TakeOverShadow(style); break;
    case kOverrideJoin: TakeOverJoin(style); break;
    case kOverrideColumns: TakeOverColumns(style); break;
    case kOverrideGeometry: TakeOverGeometry(style); break;
    case kOverrideScale: TakeOverScale(style); break;
    case kOverrideNumericFormat: TakeOverNumericFormat(style); break;
    case kOverrideTabRack: TakeOverTabRack(style); break;
    case kOverrideName: TakeOverName(style); break;
    case kOverrideCellValueKind: TakeOverCellValueKind(style); break;
    case kOverrideSettings: TakeOverSettingsRecord(style); break;
    case kOverrideInnerMargins: TakeOverInnerMargins(style); break;
    default: break;
  }
}

void CStyledLayout::TakeOverAnchorSettings() { TakeOverGroup(kOverrideAnchor); }

// Groups that are already the layout's own are skipped inside TakeOverGroup, so refreshing fills
// in only what was inherited and leaves local settings alone.
void CStyledLayout::RefreshFromStyle() {
  for (int bit : {kOverrideAnchor, kOverrideSize, kOverrideMargins, kOverrideBorder, kOverrideBackground,
                  kOverrideShadow, kOverrideJoin, kOverrideColumns, kOverrideGeometry, kOverrideScale,
                  kOverrideNumericFormat, kOverrideTabRack, kOverrideName, kOverrideCellValueKind, kOverrideSettings,
                  kOverrideInnerMargins})
    TakeOverGroup(bit);
}

// --- Value groups ---

CObjRef CStyledLayout::GetGeometry(CLayoutGeometry& value) const {
  // Works whatever the bits say, so the value may include parts that are not in force for this
  // layout. Setters use it as the base of a new piece, while plain getters go through the bit of
  // their own group.
  return NearestPiece<CLayoutGeometryPiece>(&CStyledLayout::geometry_, value);
}

CObjRef CStyledLayout::GetMargins(CLayoutMargins& value) const {
  return NearestPiece<CLayoutMarginsPiece>(&CStyledLayout::margins_, value);
}

CObjRef CStyledLayout::GetScale(CLayoutScale& value) const {
  return NearestPiece<CLayoutScalePiece>(&CStyledLayout::scale_, value);
}

// Scale setters copy this reference into a local value first. The piece behind it can come from
// the pool or belong to a style, and changing it in place would reach the other layouts that use
// it.
const CLayoutScale& CStyledLayout::ScaleValue() const {
  const CLayoutScale* value = InheritedPiece<CLayoutScalePiece>(kOverrideScale, &CStyledLayout::scale_);
  return value ? *value : DefaultScale();
}

const CLayoutMargins& CStyledLayout::MarginsValue() const {
  const CLayoutMargins* value = InheritedPiece<CLayoutMarginsPiece>(kOverrideMargins, &CStyledLayout::margins_);
  return value ? *value : DefaultMargins();
}

// Inner margins lie in the same piece as the margins but follow a bit of their own. A layout that
// owns only its margins holds a piece with inner values in it, and still answers with the inner
// margins of its style.
const CFourSides& CStyledLayout::InnerMarginsValue() const {
  const CLayoutMargins* value = InheritedPiece<CLayoutMarginsPiece>(kOverrideInnerMargins, &CStyledLayout::margins_);
  return value ? value->inner : DefaultMargins().inner;
}

// Sets no override bit, unlike StoreMargins and StoreScale, because the geometry piece serves the
// size, anchor and rotation groups. The caller must set the bit of the group it changed.
void CStyledLayout::StoreGeometry(const CLayoutGeometry& value) {
  HoldPiece<CLayoutGeometryPiece>(geometry_, value);
}

void CStyledLayout::StoreMargins(const CLayoutMargins& value) {
  SetOverrideBit(kOverrideMargins);
  HoldPiece<CLayoutMarginsPiece>(margins_, value);
}

// --- Plain getters of the groups ---

void CStyledLayout::GetScaleOffset(CLayoutPoint& at) const { at = ScaleValue().offset; }
uint16_t CStyledLayout::GetScaleMode() const { return ScaleValue().mode; }
uint16_t CStyledLayout::GetScaleFlag0() const { return ScaleValue().flags & 1u; }
int32_t CStyledLayout::GetScalePercent() const { return ScaleValue().percent; }
int32_t CStyledLayout::GetScaleWidth() const { return ScaleValue().width; }
int32_t CStyledLayout::GetScaleHeight() const { return ScaleValue().height; }
uint16_t CStyledLayout::GetScaleWord() const { return ScaleValue().word; }
int32_t CStyledLayout::GetTopMargin() const { return MarginsValue().margins.top; }
int32_t CStyledLayout::GetBottomMargin() const { return MarginsValue().margins.bottom; }
int32_t CStyledLayout::GetLeftMargin2() const { return MarginsValue().outer.left; }
int32_t CStyledLayout::GetTopMargin2() const { return MarginsValue().outer.top; }
int32_t CStyledLayout::GetRightMargin2() const { return MarginsValue().outer.right; }
int32_t CStyledLayout::GetBottomMargin2() const { return MarginsValue().outer.bottom; }
int32_t CStyledLayout::GetLeftInnerMargin() const { return InnerMarginsValue().left; }
int32_t CStyledLayout::GetRightInnerMargin() const { return InnerMarginsValue().right; }
// The margins fill the outer argument only as a placeholder. Cutting the mask to 0x0F keeps them
// from ever being stored as outer margins: a mask of 0xFF acts as 0x0F.
void CStyledLayout::SetSidesByMask(const CFourSides& margins, uint16_t mask) { SetSidesByMask(margins, margins, mask & 0x0F); }

uint16_t CStyledLayout::GetScaleFlag1() const { return (ScaleValue().flags >> 1) & 1u; }

// --- Sizes ---

int32_t CStyledLayout::InnerWidth() const { return GetWidth() - GetHorizontalInsets(nullptr); }
int32_t CStyledLayout::InnerHeight() const { return GetHeight() - GetVerticalInsets(nullptr); }

bool CStyledLayout::ShowsPicture() const {
  CContent* content = CContent::Of(content_.Get());
  return content && content->IsPicture();
}

void CStyledLayout::GetSize(int32_t* width, int32_t* height) const {
  if (width) *width = GetWidth();
  if (height) *height = GetHeight();
}

// The first layout with a valid height in its piece, or with the size group as its own, settles
// the answer. An own size group without a piece means 0 and does not fall through to the style.
int32_t CStyledLayout::GetDeclaredHeight() const {
  int32_t height = 0;
  WalkStyles([&](const CStyledLayout& at) {
    CLayoutGeometryPiece* piece = CLayoutGeometryPiece::Of(at.geometry_.Get());
    if (!(at.HasState(kHeightValid) && piece) && !at.HasOverride(kOverrideSize)) return false;
    height = piece ? piece->GetValue().height : 0;
    return true;
  });
  return height;
}

// Same rule as the declared height, with the origin mark and the anchor group. If the anchor is a
// layout's own but it holds no piece, the origin stays at zero instead of coming from the style.
void CStyledLayout::GetOrigin(CLayoutPoint& at) const {
  at = {};
  WalkStyles([&](const CStyledLayout& layout) {
    CLayoutGeometryPiece* piece = CLayoutGeometryPiece::Of(layout.geometry_.Get());
    if (!(layout.HasState(kOriginValid) && piece) && !layout.HasOverride(kOverrideAnchor)) return false;
    if (piece) at = piece->GetValue().origin;
    return true;
  });
}

// Without a size group of its own the layout answers with its style's GetWidth, not the style's
// declared width, so rules about following content apply on the style's side.
int32_t CStyledLayout::GetDeclaredWidth() const {
  if (HasOverride(kOverrideSize)) {
    CLayoutGeometryPiece* piece = CLayoutGeometryPiece::Of(geometry_.Get());
    return piece ? piece->GetValue().width : 0;
  }
  const CBaseLayout* style = StyleLayout();
  return style ? style->GetWidth() : 0;
}

int32_t CStyledLayout::GetWidth() const {
  // One walk: a layout whose width follows no content it shows reads its
  // declared width, which goes on along its style.
  int32_t width = 0;
  WalkStyles([&](const CStyledLayout& at) {
    CLayoutGeometryPiece* piece = CLayoutGeometryPiece::Of(at.geometry_.Get());
    if (at.WidthFollowsContent()) {
      if (at.content_.Get()) {
        // Contents are not measured here: the content adds no width.
        width = ClampLength(int64_t{at.GetHorizontalInsets(const_cast<CStyledLayout*>(&at))});
        return true;
      }
      // A layout that follows its content but shows none has nothing to follow. It answers with a
      // declared width only if the size group is its own, and otherwise the walk goes on to its
      // style; the valid-width mark is not consulted in this branch.
      if (!at.HasOverride(kOverrideSize)) return false;
      width = piece ? piece->GetValue().width : 0;
      return true;
    }
    // A valid width counts even when the size group is not the layout's own, so this test has to
    // come before the one for the override bit.
    if (at.HasState(kWidthValid) && piece) {
      width = piece->GetValue().width;
      return true;
    }
    if (!at.HasOverride(kOverrideSize)) return false;
    width = piece ? piece->GetValue().width : 0;
    return true;
  });
  return width;
}

// A height that follows the content comes from the insets alone, and is 0 when nothing is shown.
// Every other layout answers with its declared height.
int32_t CStyledLayout::GetHeight() const {
  if (HeightFollowsContent()) {
    if (!content_.Get()) return 0;
    return ClampLength(int64_t{GetVerticalInsets(const_cast<CStyledLayout*>(this))});
  }
  return GetDeclaredHeight();
}

// Only the layout's own piece supplies a position; a style's position is not inherited, and the
// origin stands in when there is no piece.
void CStyledLayout::GetGeometryPosition(CLayoutPoint& at) const {
  if (CLayoutGeometryPiece* piece = CLayoutGeometryPiece::Of(geometry_.Get())) {
    at = piece->GetValue().position;
    return;
  }
  GetOrigin(at);
}

void CStyledLayout::SetGeometryPosition(int32_t x, int32_t y) {
  if (IsProtected() || !IsEditable()) return;
  CLayoutGeometry value;
  GetGeometry(value);
  // The comparison is with the nearest piece along the chain. No override bit is set afterwards,
  // since GetGeometryPosition reads the layout's own piece without looking at the bits.
  if (value.position.x == x && value.position.y == y) return;
  value.position = {x, y};
  StoreGeometry(value);
}

// With an odd rotation code the columns lie along the height, so the width has no least extent and
// MinimumContentHeight carries it. Exactly one of the two is nonzero for a given rotation.
int32_t CStyledLayout::MinimumContentWidth() const {
  if (GetRotation() & 1) return 0;
  // A layout that reports no columns is measured as having one, which needs 0x10000, or one point.
  const uint16_t count = std::max<uint16_t>(GetColumnCount(), 1);
  bool even = true;
  int64_t gaps = 0;
  const int32_t firstWidth = GetColumnWidth(0);
  const int32_t firstGap = GetColumnGapAt(0);
  for (uint16_t i = 0; i < count; ++i) {
    if (GetColumnWidth(i) != firstWidth) even = false;
    if (i + 1 < count) {
      if (GetColumnGapAt(i) != firstGap) even = false;
      gaps += GetColumnGapAt(i);
    }
  }
  // Counts a file may hold overflow 32 bits here.
  const int64_t least = even ? int64_t{count} * 0x10000 + gaps : int64_t{count} * 0x20000 - 0x10000;
  return ClampLength(least);
}

int32_t CStyledLayout::MinimumContentHeight() const {
  if (!(GetRotation() & 1)) return 0;
  const uint16_t count = std::max<uint16_t>(GetColumnCount(), 1);
  int64_t gaps = 0;
  for (uint16_t i = 0; i + 1 < count; ++i) gaps += GetColumnGapAt(i);
  // The real gaps always count here, whether the columns are even or not: two columns with a gap
  // of 12 points need 14 points.
  return ClampLength(int64_t{count} * 0x10000 + gaps);
}

// The shortfall of a proposed width, which need not be stored yet. With insets of 90 and a least
// content of 27, a width of 100 gives 117 - 100 = 17. Bulk mode answers 0, which turns the minimum
// off while several values are being changed.
int32_t CStyledLayout::ExtraWidthNeeded(int32_t width) const {
  if (HasOption(kBulkMode)) return 0;
  const int64_t least = int64_t{GetHorizontalInsets(nullptr)} + MinimumContentWidth();
  return width < least ? ClampLength(least - width) : 0;
}

// A shortfall in width is reported first, and the height is looked at only when the width fits.
// Layouts with any side flag set are not held to a least height.
int32_t CStyledLayout::ExtraSpaceNeeded() const {
  if (int32_t extra = ExtraWidthNeeded(GetWidth())) return extra;
  if (HasOption(kBulkMode) || HasAnySideFlag()) return 0;
  const int64_t least = int64_t{GetVerticalInsets(nullptr)} + MinimumContentHeight();
  const int32_t height = GetHeight();
  return height < least ? ClampLength(least - height) : 0;
}

// The new width becomes the layout's own even when it equals the old one. It is then raised to
// what the contents need, offered to the layout and its descendants, and taken back if one of them
// refuses.
void CStyledLayout::SetWidth(int32_t width) {
  if (IsProtected() || !IsEditable()) return;
  TakeOverGroup(kOverrideSize);
  // The anchor is taken over together with the size because the geometry piece stored below
  // carries the origin as well as the extents.
  TakeOverGroup(kOverrideAnchor);
  int64_t wanted = ClampExtent(width);
  // Each part adds its shortfall to the running width, so the footer is measured against a width
  // already enlarged for the header.
  for (const CObjRef& part : {GetHeader(), GetFooter()}) {
    if (auto* styled = StyledOf(part.Handle())) wanted += styled->ExtraWidthNeeded(ClampLength(wanted));
  }
  width = ClampLength(wanted);
  // Must be read before any store, since it is the old length from which the columns are rescaled
  // at the end.
  const int32_t innerBefore = InnerWidth();
  const int32_t current = GetWidth();
  CLayoutGeometry value;
  GetGeometry(value);
  // The present width goes into the layout's own piece first, together with the size bit and the
  // valid mark. From here on GetWidth reads that piece, and an early return leaves the inherited
  // width in force as an own value.
  value.width = current;
  SetOverrideBit(kOverrideSize);
  StoreGeometry(value);
  SetFlagBits(kThirdFlags, kWidthValid, true);
  if (width == current) return;
  // Raises the width by its own shortfall: 100 with 17 missing becomes 117. Since the target can
  // come out equal to the current width, it is compared again before anything is stored.
  const int32_t target = ClampLength(int64_t{width} + ExtraWidthNeeded(width));
  if (target != current) {
    value.width = target;
    StoreGeometry(value);
    Invalidate(kMetricsAndSize);
    // The layout and its descendants are asked with the new width already in place. A refusal puts
    // the old width back, and the inner width read below then matches the one from before.
    if (!HasOption(kBulkMode) && (!AcceptsResize() || !AllDescendantsAcceptResize())) {
      value.width = current;
      StoreGeometry(value);
    }
  }
  if (!(GetRotation() & 1)) RescaleColumns(InnerWidth(), innerBefore, true);
}

void CStyledLayout::SetDeclaredHeight(int32_t height) {
  if (IsProtected() || !IsEditable()) return;
  TakeOverGroup(kOverrideSize);
  TakeOverGroup(kOverrideAnchor);
  height = ClampExtent(height);
  // The old height and insets are read before the store. They give the old inner length for
  // rotated columns and the value to go back to on a refusal.
  const int32_t old = GetDeclaredHeight();
  const int32_t insets = GetVerticalInsets(nullptr);
  CLayoutGeometry value;
  GetGeometry(value);
  value.height = height;
  SetOverrideBit(kOverrideSize);
  SetFlagBits(kThirdFlags, kHeightValid, true);
  StoreGeometry(value);
  // Bulk mode stores the height as asked, without the least-height test or the resize questions.
  if (HasOption(kBulkMode)) {
    Invalidate(kMetricsAndSize);
  } else if (height != old) {
    const int64_t least = int64_t{GetVerticalInsets(nullptr)} + MinimumContentHeight();
    // A height too small for the insets and the least content is raised, not refused. The later
    // test compares the raised value, so asking for less than the minimum while already at the
    // minimum changes nothing.
    if (height < least) {
      value.height = ClampLength(least);
      StoreGeometry(value);
    }
    if (value.height != old) {
      Invalidate(kMetricsAndSize);
      if (!AcceptsResize() || !AllDescendantsAcceptResize()) {
        value.height = old;
        StoreGeometry(value);
      }
    }
  }
  // Only an odd rotation puts the columns along the height. After a refusal value.height is the
  // old one again, so the lengths passed describe the height that was kept.
  if (GetRotation() & 1) RescaleColumns(value.height - GetVerticalInsets(nullptr), old - insets, true);
}

// Does nothing while the height follows the content. SetDeclaredHeight has no such test, and
// SetSidesByMask uses that one to give headers and footers their height.
void CStyledLayout::SetHeight(int32_t height) {
  if (IsProtected() || !IsEditable() || HeightFollowsContent()) return;
  SetDeclaredHeight(height);
}

uint16_t CStyledLayout::IsAutoSized() const {
  const CStyledLayout* owner = GroupOwner(kOverrideSize);
  return owner && owner->HasState(kAutoSized) ? 1 : 0;
}

void CStyledLayout::SetAutoSized(uint16_t on) {
  if (IsProtected() || (on != 0) == (IsAutoSized() != 0)) return;
  BeforeModify();
  // Extents and option bit 13 are read while the old mode is still in force; once the flags
  // change, the getters may answer differently.
  int32_t width = 0, height = 0;
  GetSize(&width, &height);
  const uint16_t bit13 = GetOptionBit13();
  TakeOverGroup(kOverrideSize);
  SetOverrideBit(kOverrideSize);
  if (on) {
    SetFlagBits(kThirdFlags, kAutoSized, true);
    RefitColumns();
  } else {
    SetWidth(width);
    SetHeight(height);
    // Option bit 13 is read from the owner of the size group, and that is now this layout. The
    // value seen before the switch is therefore written into its own word.
    SetFlagBits(kFirstFlags, kOptionBit13, bit13 != 0);
    SetFlagBits(kThirdFlags, kAutoSized, false);
  }
  for (CBaseLayout* child : ChildLayouts(*this)) child->ClearValidityAll();
}

// --- Scale ---

void CStyledLayout::StoreScale(const CLayoutScale& value, uint16_t reasons) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideScale);
  // Compared before the new piece is held; afterwards the value in force would always equal the
  // new one and no change would ever be reported. An equal value still makes the group the
  // layout's own, without an invalidation.
  const bool changed = !ScaleValue().Equals(value);
  SetOverrideBit(kOverrideScale);
  HoldPiece<CLayoutScalePiece>(scale_, value);
  if (changed) Invalidate(reasons);
}

void CStyledLayout::SetScaleOffset(int32_t x, int32_t y) {
  CLayoutScale value = ScaleValue();
  value.offset = {x, y};
  StoreScale(value, kReasonAppearance);
}

void CStyledLayout::SetScaleMode(uint16_t mode) {
  CLayoutScale value = ScaleValue();
  value.mode = mode;
  StoreScale(value, kReasonSize);
}

void CStyledLayout::SetScaleFlag1(uint16_t on) {
  CLayoutScale value = ScaleValue();
  // Changes bit 1 alone: flags of 1 become 3 when switched on and return to 1 when switched off.
  // The cast narrows the result, which integer promotion has widened.
  value.flags = static_cast<uint16_t>(on ? value.flags | 2u : value.flags & ~2u);
  StoreScale(value, kReasonSize);
}

void CStyledLayout::SetScaleFlag0(uint16_t on) {
  CLayoutScale value = ScaleValue();
  value.flags = static_cast<uint16_t>(on ? value.flags | 1u : value.flags & ~1u);
  StoreScale(value, kReasonSize);
}

void CStyledLayout::SetScalePercent(int32_t percent) {
  CLayoutScale value = ScaleValue();
  value.percent = percent;
  StoreScale(value, kMetricsAndSize);
}

void CStyledLayout::SetScaleWidth(int32_t width) {
  CLayoutScale value = ScaleValue();
  value.width = width;
  StoreScale(value, kReasonSize);
}

void CStyledLayout::SetScaleHeight(int32_t height) {
  CLayoutScale value = ScaleValue();
  value.height = height;
  StoreScale(value, kReasonSize);
}

void CStyledLayout::SetScaleWord(uint16_t word) {
  CLayoutScale value = ScaleValue();
  value.word = word;
  StoreScale(value, kReasonSize);
}

// --- Margins ---

int32_t CStyledLayout::GetLeftMargin() const {
  // If this layout asks its parent, and so does that parent, but the grandparent does not, the
  // grandparent's margin is the answer. The climb stops below a parent that ends parent walks, and
  // the last layout reached then answers with its own value.
  if (!GetSideMarginsFromParent()) return MarginsValue().margins.left;
  // Side margins from the parent go up while each layout asks for them.
  const CBaseLayout* at = this;
  const size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  // The run counts this layout as its first member, so n members allow n - 1 steps up and the
  // index starts at 1.
  for (size_t i = 1; i < n && at->GetSideMarginsFromParent(); ++i) {
    CBaseLayout* parent = Of(at->ParentHandle());
    if (!parent || parent->StopsParentWalk()) break;
    at = parent;
  }
  if (at == this) return MarginsValue().margins.left;
  // Reads the margins group directly. GetLeftMargin on that layout could start the same climb
  // again if it still asks a parent that ends the walk.
  auto* styled = dynamic_cast<const CStyledLayout*>(at);
  return styled ? styled->MarginsValue().margins.left : at->GetLeftMargin();
}

int32_t CStyledLayout::GetRightMargin() const {
  // Takes the same climb as the left margin, so both side margins always come from the same
  // layout; a change to one walk has to be made in the other.
  if (!GetSideMarginsFromParent()) return MarginsValue().margins.right;
  // Side margins from the parent go up while each layout asks for them.
  const CBaseLayout* at = this;
  const size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 1; i < n && at->GetSideMarginsFromParent(); ++i) {
    CBaseLayout* parent = Of(at->ParentHandle());
    if (!parent || parent->StopsParentWalk()) break;
    at = parent;
  }
  if (at == this) return MarginsValue().margins.right;
  auto* styled = dynamic_cast<const CStyledLayout*>(at);
  return styled ? styled->MarginsValue().margins.right : at->GetRightMargin();
}

void CStyledLayout::SetSidesByMask(const CFourSides& margins, const CFourSides& outer, uint16_t mask) {
  if (IsProtected() || (mask & 0xFF) == 0) return;
  TakeOverGroup(kOverrideMargins);
  const bool bulk = HasOption(kBulkMode);
  // Inner extents and margins are taken after the take-over and before the first store. The
  // columns are rescaled from these lengths, and the sides are compared with these margins.
  const int32_t widthBefore = InnerWidth();
  const int32_t heightBefore = InnerHeight();
  const CLayoutMargins old = MarginsValue();
  CLayoutMargins value;
  // The nearest piece supplies the inner margins to carry along. Its margins and outer margins are
  // then replaced by the values in force, because that piece may belong to a layout whose margins
  // bit is clear.
  GetMargins(value);
  value.margins = old.margins;
  value.outer = old.outer;
  if (mask & 0x01) value.margins.left = ClampExtent(margins.left);
  if (mask & 0x02) value.margins.right = ClampExtent(margins.right);
  if (mask & 0x04) value.margins.top = ClampExtent(margins.top);
  if (mask & 0x08) value.margins.bottom = ClampExtent(margins.bottom);
  if (mask & 0x10) value.outer.left = outer.left;
  if (mask & 0x20) value.outer.right = outer.right;
  if (mask & 0x40) value.outer.top = outer.top;
  if (mask & 0x80) value.outer.bottom = outer.bottom;
  // Outside bulk mode the top and bottom margins leave room for the header
  // and footer.
  CBaseLayout* header = Of(GetHeader().Handle());
  CBaseLayout* footer = Of(GetFooter().Handle());
  // With a request of 10 and a header whose insets take 14, the top margin becomes 14. The footer
  // limits the bottom margin in the same way.
  if (!bulk && (mask & 0x04) && header) value.margins.top = std::max(value.margins.top, header->GetVerticalInsets(nullptr));
  if (!bulk && (mask & 0x08) && footer)
    value.margins.bottom = std::max(value.margins.bottom, footer->GetVerticalInsets(nullptr));
  // Copied after the header and footer minimum but before the sides are cut to fit. It is the
  // height later given to the header or footer, even if the margin itself had to shrink.
  const CLayoutMargins requested = value;
  // The requested margins must be stored before the fitting starts, because the extents it tests
  // are computed from the margins in force.
  StoreMargins(value);
  bool widthChanged = false;
  bool heightChanged = false;
  // The side is a reference into value, so storing value again also stores the cut side. A margin
  // raised from 10 to 40 with 17 missing ends at 23.
  auto fitWidth = [&](int32_t& side, int32_t before) {
    if (side == before) return;
    if (!bulk) {
      if (int32_t extra = ExtraWidthNeeded(GetWidth()); extra > 0) {
        side -= extra;
        StoreMargins(value);
      }
    }
    // The cut can bring a side back to its old value; in that case there is nothing to report and
    // no column to rescale.
    if (side == before) return;
    Invalidate(kMetricsAndSize);
    widthChanged = true;
  };
  auto fitHeight = [&](int32_t& side, int32_t before, int32_t asked, CBaseLayout* part) {
    if (side == before) return;
    if (!bulk) {
      const int64_t least = int64_t{GetVerticalInsets(nullptr)} + MinimumContentHeight();
      const int32_t height = GetHeight();
      if (height < least && !HasAnySideFlag()) {
        // With a least height of 120 and a height of 100, a margin of 40 is cut to 20. The result
        // is kept at 0 or above, and no cut is made when a side flag is set.
        side = ClampLength(side - (least - height));
        StoreMargins(value);
      }
    }
    if (side == before) return;
    Invalidate(kMetricsAndSize);
    heightChanged = true;
    if (!bulk && part) part->SetDeclaredHeight(asked);
  };
  // The sides are fitted one after another, each seeing the earlier cuts. If left and right
  // together ask for too much, the left one gives way first and the right one only for what is
  // still missing.
  if (mask & 0x01) fitWidth(value.margins.left, old.margins.left);
  if (mask & 0x02) fitWidth(value.margins.right, old.margins.right);
  if (mask & 0x04) fitHeight(value.margins.top, old.margins.top, requested.margins.top, header);
  if (mask & 0x08) fitHeight(value.margins.bottom, old.margins.bottom, requested.margins.bottom, footer);
  // Runs once after both sides are settled, from the width before either changed, so that two
  // changed sides do not scale the columns twice.
  if (!bulk && widthChanged && !(GetRotation() & 1)) RescaleColumns(InnerWidth(), widthBefore, true);
  if (!bulk && heightChanged && (GetRotation() & 1)) RescaleColumns(InnerHeight(), heightBefore, true);
  // Outer margins are neither capped nor fitted against the content; a change to them is reported
  // for the metrics only.
  if (!value.outer.Equals(old.outer)) Invalidate(kReasonMetrics);
}

namespace {

CFourSides Sides(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  CFourSides sides;
  sides.left = left;
  sides.top = top;
  sides.right = right;
  sides.bottom = bottom;
  return sides;
}

}  // namespace

// In these one-side setters the zeros and the empty set of sides are never stored, because the
// mask names just the one side that counts. The position in Sides must agree with the mask bit:
// right is the third argument but bit 0x02.
void CStyledLayout::SetLeftMargin(int32_t margin) { SetSidesByMask(Sides(margin, 0, 0, 0), {}, 0x01); }
void CStyledLayout::SetRightMargin(int32_t margin) { SetSidesByMask(Sides(0, 0, margin, 0), {}, 0x02); }
void CStyledLayout::SetTopMargin(int32_t margin) { SetSidesByMask(Sides(0, margin, 0, 0), {}, 0x04); }
void CStyledLayout::SetBottomMargin(int32_t margin) { SetSidesByMask(Sides(0, 0, 0, margin), {}, 0x08); }
void CStyledLayout::SetLeftMargin2(int32_t margin) { SetSidesByMask({}, Sides(margin, 0, 0, 0), 0x10); }
void CStyledLayout::SetRightMargin2(int32_t margin) { SetSidesByMask({}, Sides(0, 0, margin, 0), 0x20); }
void CStyledLayout::SetTopMargin2(int32_t margin) { SetSidesByMask({}, Sides(0, margin, 0, 0), 0x40); }
void CStyledLayout::SetBottomMargin2(int32_t margin) { SetSidesByMask({}, Sides(0, 0, 0, margin), 0x80); }

// Uses this layout's piece only when the inner margins are its own. Otherwise the direct style is
// asked through its own method, and without a style the answer is 0.
int32_t CStyledLayout::GetTopInnerMargin() const {
  if (CLayoutMarginsPiece* piece = CLayoutMarginsPiece::Of(margins_.Get()); piece && HasOverride(kOverrideInnerMargins))
    return piece->GetValue().inner.top;
  const CBaseLayout* style = StyleLayout();
  return style ? style->GetTopInnerMarginFor(nullptr) : 0;
}

int32_t CStyledLayout::GetBottomInnerMargin() const {
  if (CLayoutMarginsPiece* piece = CLayoutMarginsPiece::Of(margins_.Get()); piece && HasOverride(kOverrideInnerMargins))
    return piece->GetValue().inner.bottom;
  const CBaseLayout* style = StyleLayout();
  return style ? style->GetBottomInnerMarginFor(nullptr) : 0;
}

// Inner margins are reported as changed even when they are not.
void CStyledLayout::SetInnerMargin(int32_t CFourSides::*side, int32_t margin) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideInnerMargins);
  CLayoutMargins value;
  GetMargins(value);
  // All four sides are filled with the values in force before one is replaced. The set becomes the
  // layout's own as a whole, and a side left out would be frozen at whatever the nearest piece
  // happened to hold.
  value.inner = Sides(GetLeftInnerMargin(), GetTopInnerMargin(), GetRightInnerMargin(), GetBottomInnerMargin());
  value.inner.*side = margin;
  SetOverrideBit(kOverrideInnerMargins);
  HoldPiece<CLayoutMarginsPiece>(margins_, value);
  Invalidate(kReasonSize);
}

void CStyledLayout::SetLeftInnerMargin(int32_t margin) { SetInnerMargin(&CFourSides::left, margin); }
void CStyledLayout::SetTopInnerMargin(int32_t margin) { SetInnerMargin(&CFourSides::top, margin); }
void CStyledLayout::SetRightInnerMargin(int32_t margin) { SetInnerMargin(&CFourSides::right, margin); }
void CStyledLayout::SetBottomInnerMargin(int32_t margin) { SetInnerMargin(&CFourSides::bottom, margin); }

uint16_t CStyledLayout::GetSideMarginsFromParent() const {
  // When no layout of the chain owns the margins, the last style's flag answers instead of a plain
  // 0.
  const CStyledLayout* owner = GroupOwner(kOverrideMargins, true);
  return owner->HasSecond(kSideMarginsFromParent);
}

void CStyledLayout::SetSideMarginsFromParent(uint16_t on) {
  TakeOverGroup(kOverrideMargins);
  // Reported only when it changes, as every setter: a take-over of the
  // margins that keeps them changes nothing.
  const bool changed = (on != 0) != (GetSideMarginsFromParent() != 0);
  SetFlagBits(kSecondFlags, kSideMarginsFromParent, on != 0);
  SetOverrideBit(kOverrideMargins);
  // The group's bit stands with a piece of its values.
  CLayoutMargins value;
  // Without a piece InheritedPiece would pass this layout by despite its bit, and the margins
  // would come from one place while the flag came from another.
  GetMargins(value);
  HoldPiece<CLayoutMarginsPiece>(margins_, value);
  if (!changed) return;
  RefitColumns();
  Invalidate(kMetricsAndSize);
}

// --- Rotation ---

const CRotation& CStyledLayout::GetGeometryWord() const {
  const CLayoutGeometry* value = InheritedPiece<CLayoutGeometryPiece>(kOverrideGeometry, &CStyledLayout::geometry_);
  return value ? value->angle : CBaseLayout::GetGeometryWord();
}

uint16_t CStyledLayout::GetRotation() const {
  // A picture turns against whatever encloses it: an enclosing rotation of 1 gives 3, 2 gives 2,
  // and 0 gives 0 through the outer modulo. SetRotation therefore ignores layouts that show a
  // picture.
  if (ShowsPicture()) return static_cast<uint16_t>((4 - GetEnclosingRotation() % 4) % 4);
  const CLayoutGeometry* value = InheritedPiece<CLayoutGeometryPiece>(kOverrideGeometry, &CStyledLayout::geometry_);
  return value ? value->rotationCode : 0;
}

void CStyledLayout::SetGeometryWord(const CRotation& angle) {
  if (IsProtected() || !IsEditable()) return;
  TakeOverGroup(kOverrideGeometry);
  const int32_t old = GetGeometryWord().GetAngle();
  CLayoutGeometry value;
  GetGeometry(value);
  value.angle = CRotation::FromStoredAngle(angle.StoredAngle());
  SetOverrideBit(kOverrideGeometry);
  StoreGeometry(value);
  if (value.angle.GetAngle() == old) return;
  // The question is asked with the new angle already stored. On a refusal the old angle goes back
  // into the piece, but the group remains the layout's own.
  if (AcceptsResize()) {
    Invalidate(kReasonMetrics);
  } else {
    value.angle = CRotation(old);
    StoreGeometry(value);
  }
}

void CStyledLayout::SetRotation(uint16_t code) {
  if (IsProtected() || ShowsPicture()) return;
  TakeOverGroup(kOverrideGeometry);
  // The code in force and the whole extents are kept from before the change; the branch below
  // needs the old extent along the text direction.
  const uint16_t old = GetRotation();
  int32_t width = 0, height = 0;
  GetSize(&width, &height);
  CLayoutGeometry value;
  GetGeometry(value);
  // Only the low three bits are kept, so a code of 9 is stored as 1. The comparison with the old
  // code uses this reduced value.
  value.rotationCode = static_cast<uint8_t>(code & 7);
  SetOverrideBit(kOverrideGeometry);
  StoreGeometry(value);
  if (value.rotationCode == old) return;
  Invalidate(HasAnySideFlag() ? kMetricsAndSize : kReasonSize);
  // Only a change between even and odd swaps the axis along which the columns lie: going from 0 to
  // 1 rescales them, going from 1 to 3 does not. On the swap the old length is the extent across
  // the new direction.
  if ((value.rotationCode & 1) != (old & 1)) {
    int32_t newWidth = 0, newHeight = 0;
    GetSize(&newWidth, &newHeight);
    if (value.rotationCode & 1) {
      RescaleColumns(newHeight, width, true);
    } else {
      RescaleColumns(newWidth, height, true);
    }
  }
}

// --- Border and background ---

const CBorderSides& CStyledLayout::GetBorder() const {
  const CBorderSides* value = InheritedPiece<CLayoutBorderPiece>(kOverrideBorder, &CStyledLayout::border_);
  return value ? *value : CBaseLayout::GetBorder();
}

void CStyledLayout::GetEffectiveBorder(CBorderSides& border, uint16_t mask) const {
  // The nearest layout whose border sets every side is the base; the sides
  // the nearer ones set go over it.
  std::vector<const CBorderSides*> over;
  const CBorderSides* base = nullptr;
  WalkStyles([&](const CStyledLayout& at) {
    if (!at.HasOverride(kOverrideBorder)) return false;
    CLayoutBorderPiece* piece = CLayoutBorderPiece::Of(at.border_.Get());
    if (!piece) return false;
    // A border that sets all sides hides everything further along the chain, so the walk can end
    // there. Partial borders are collected and the search goes on.
    if (piece->GetValue().GetSetMask() == kAllSides) {
      base = &piece->GetValue();
      return true;
    }
    over.push_back(&piece->GetValue());
    return false;
  });
  if (base) {
    border = *base;
  } else {
    CBaseLayout::GetEffectiveBorder(border, mask);
  }
  // The list runs from nearest to farthest and is applied backwards, so the nearest layout writes
  // last and wins. If a layout sets left and its style sets left and top, left comes from the
  // layout, top from the style and the rest from the base.
  for (auto it = over.rbegin(); it != over.rend(); ++it) (*it)->CopySetSidesTo(border);
}

// Takes a border whole, its own or the one its style reports, and merges no sides as
// GetEffectiveBorder does.
void CStyledLayout::GetOwnInsetBorder(CBorderSides& border) const {
  if (CLayoutBorderPiece* piece = CLayoutBorderPiece::Of(border_.Get()); piece && HasOverride(kOverrideBorder)) {
    border = piece->GetValue();
    return;
  }
  const CBaseLayout* style = StyleLayout();
  if (style) {
    style->GetInsetBorder(border);
  } else {
    CBaseLayout::GetInsetBorder(border);
  }
}

void CStyledLayout::SetBorder(const CBorderSides& border) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideBorder);
  const int32_t widthBefore = InnerWidth();
  const int32_t heightBefore = InnerHeight();
  // A copy and not a reference, because the piece that GetBorder points into is about to be
  // replaced and the old lines may have to come back.
  const CBorderSides old = GetBorder();
  SetOverrideBit(kOverrideBorder);
  HoldPiece<CLayoutBorderPiece>(border_, border);
  // The border is stored first and measured afterwards, since the space it needs shows only in the
  // insets computed from the border in force.
  if (ExtraSpaceNeeded() > 0) {
    // The new lines do not fit: the old ones come back in the new colours.
    CBorderSides kept = old;
    for (uint16_t side : {kSideLeft, kSideRight, kSideTop, kSideBottom}) kept.SetColor(border.GetColor(side), side);
    HoldPiece<CLayoutBorderPiece>(border_, kept);
    Invalidate(kReasonAppearance);
    return;
  }
  Invalidate(kReasonAppearance);
  // Columns follow only the extent along the text direction, but a change of either inner extent
  // is reported as a change of size.
  if (const int32_t width = InnerWidth(); width != widthBefore) {
    if (!(GetRotation() & 1)) RescaleColumns(width, widthBefore, true);
    Invalidate(kReasonSize);
  }
  if (const int32_t height = InnerHeight(); height != heightBefore) {
    if (GetRotation() & 1) RescaleColumns(height, heightBefore, true);
    Invalidate(kReasonSize);
  }
}

const CFill& CStyledLayout::GetBackground() const {
  const CFill* value = InheritedPiece<CLayoutBackgroundPiece>(kOverrideBackground, &CStyledLayout::background_);
  return value ? *value : CBaseLayout::GetBackground();
}

void CStyledLayout::SetBackground(const CFill& fill) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideBackground);
  SetOverrideBit(kOverrideBackground);
  HoldPiece<CLayoutBackgroundPiece>(background_, fill);
  Invalidate(kReasonAppearance);
}

uint16_t CStyledLayout::GetBorderOption() const {
  const CStyledLayout* owner = GroupOwner(kOverrideBorder);
  // Bits 4 and 5 of the third word read as a number from 0 to 3, so both bits set, 0x30, give 3.
  return owner ? static_cast<uint16_t>((owner->Flags(kThirdFlags) >> 4) & 3u) : 0;
}

void CStyledLayout::SetBorderOption(uint16_t option) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideBorder);
  const uint16_t before = GetBorderOption();
  // Option 1 sets bit 4, option 2 sets bit 5 and option 3 sets both. Any other number clears both
  // and reads back as 0.
  SetFlagBits(kThirdFlags, kBorderOptionBit4, option == 1 || option == 3);
  SetFlagBits(kThirdFlags, kBorderOptionBit5, option == 2 || option == 3);
  SetOverrideBit(kOverrideBorder);
  if (option != before) Invalidate(kReasonAppearance | kReasonMetrics);
}

// --- Name and records ---

uint16_t CStyledLayout::GetNameOption() const { return GroupOption(kOverrideName, kFirstFlags, kNameOption); }

// Setters take the settings group over first, so a new record with defaults is made only where
// that left none. The hook runs before the record exists.
CStyledLayout::SettingsRecord& CStyledLayout::EnsureSettings() {
  if (!settings_) {
    BeforeModify();
    settings_ = std::make_unique<SettingsRecord>();
  }
  return *settings_;
}

// The auxiliary record belongs to no override group: its getters read this layout alone and never
// ask the style, so its setters take nothing over and set no bit.
CStyledLayout::AuxiliaryRecord& CStyledLayout::EnsureAuxiliary() {
  if (!auxiliary_) {
    BeforeModify();
    auxiliary_ = std::make_unique<AuxiliaryRecord>();
  }
  return *auxiliary_;
}

int32_t CStyledLayout::GetRecordDistance() const {
  return InheritedSetting<int32_t>(kDefaultRecordDistance, [](const auto& settings) { return settings.distance; });
}

uint16_t CStyledLayout::GetRecordKind() const {
  return InheritedSetting<uint16_t>(0, [](const auto& settings) { return settings.kind; });
}

int32_t CStyledLayout::GetRecordTextAtom() const {
  return InheritedSetting<int32_t>(kNoAtom, [](const auto& settings) { return settings.text.GetAtom(); });
}

// The text comes out empty both when no atom is set and when the atom has no text, so the caller's
// old text never stays behind.
void CStyledLayout::GetRecordText(CDynString& text) const {
  const int32_t atom = GetRecordTextAtom();
  const char* found = atom == kNoAtom ? nullptr : GetAtomText(atom);
  text.AssignText(found ? found : "");
}

void CStyledLayout::SetRecordDistance(int32_t distance) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideSettings);
  // A distance of 100000 is stored as 235929, and the comparison that decides about invalidating
  // uses the raised value.
  distance = std::max(distance, kLeastRecordDistance);
  const int32_t before = GetRecordDistance();
  SettingsRecord& record = EnsureSettings();
  if (record.distance != distance) {
    BeforeModify();
    record.distance = distance;
  }
  SetOverrideBit(kOverrideSettings);
  if (distance != before) Invalidate(kReasonAppearance);
}

void CStyledLayout::SetRecordKind(uint16_t kind) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideSettings);
  const uint16_t before = GetRecordKind();
  SettingsRecord& record = EnsureSettings();
  if (record.kind != kind) {
    BeforeModify();
    record.kind = kind;
  }
  SetOverrideBit(kOverrideSettings);
  if (kind != before) Invalidate(kReasonAppearance);
}

void CStyledLayout::SetRecordTextAtom(int32_t atom) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideSettings);
  // The old style has to be fetched before the record changes, because it is found through the
  // text in force. ApplyRecordTextStyle then gets the layout with its new text together with this
  // old style.
  CObjRef oldStyle = GetRecordTextStyleRef();
  SettingsRecord& record = EnsureSettings();
  if (record.text.GetAtom() != atom) {
    BeforeModify();
    record.text.SetAtom(atom);
  }
  SetOverrideBit(kOverrideSettings);
  ApplyRecordTextStyle(*this, oldStyle.Handle());
}

void CStyledLayout::SetRecordText(const char* text) {
  if (IsProtected()) return;
  TakeOverGroup(kOverrideSettings);
  CObjRef oldStyle = GetRecordTextStyleRef();
  SettingsRecord& record = EnsureSettings();
  BeforeModify();
  // Null and empty text both store no atom, so GetRecordTextAtom answers kNoAtom for either.
  record.text.SetTextOrNone(text && *text ? text : nullptr);
  SetOverrideBit(kOverrideSettings);
  ApplyRecordTextStyle(*this, oldStyle.Handle());
}

void CStyledLayout::SetRecordValue(int32_t value) {
  AuxiliaryRecord& record = EnsureAuxiliary();
  if (record.value == value) return;
  BeforeModify();
  record.value = value;
}

void CStyledLayout::SetAuxiliaryName(const char* text) {
  AuxiliaryRecord& record = EnsureAuxiliary();
  BeforeModify();
  record.name.SetTextOrNone(text);
}

// Answers null when there is no name, unlike GetRecordText, which gives an empty text; callers
// have to test for it.
const char* CStyledLayout::GetAuxiliaryName() const {
  if (!auxiliary_ || auxiliary_->name.GetAtom() == kNoAtom) return nullptr;
  return auxiliary_->name.GetText();
}

// --- Option bits ---

uint16_t CStyledLayout::GetOptionBit13() const { return GroupOption(kOverrideSize, kFirstFlags, kOptionBit13); }
// The group decides where a bit is read. This one belongs to the columns, its neighbours to the
// size or the settings, and each setter must take over and set the same group that its getter
// asks.
uint16_t CStyledLayout::GetOptionBit12() const { return GroupOption(kOverrideColumns, kFirstFlags, kOptionBit12); }
uint16_t CStyledLayout::GetOptionBit28() const { return GroupOption(kOverrideSettings, kFirstFlags, kOptionBit28); }
uint16_t CStyledLayout::GetOptionBit29() const { return GroupOption(kOverrideSettings, kFirstFlags, kOptionBit29); }
uint16_t CStyledLayout::GetOptionBit21() const { return GroupOption(kOverrideSettings, kFirstFlags, kOptionBit21); }
uint16_t CStyledLayout::GetOptionB2() const { return GroupOption(kOverrideSettings, kSecondFlags, kOptionB2); }

uint16_t CStyledLayout::GetOptionBit0() const {
  // With no owner in the chain the last style answers, where the other option bits answer 0.
  return GroupOwner(kOverrideSettings, true)->HasOption(kOptionBit0);
}

// The mask 0xD leaves out the bit that HasAnySideFlag tests. The low and third bits must be set
// and the top bit clear: groups of 0x5 and 0x7 pass, 0xD does not. GetSideBits8 wants all three
// bits, so 0xD and 0xF pass there.
uint16_t CStyledLayout::GetSideBits4() const { return ((SizeBits() >> 4) & 0xD) == 0x5; }
uint16_t CStyledLayout::GetSideBits5() const { return (SizeBits() & 0xD) == 0x5; }
uint16_t CStyledLayout::GetSideBits8() const { return ((SizeBits() >> 4) & 0xD) == 0xD; }

uint16_t CStyledLayout::GetSideBits6() const {
  const uint16_t kind = AnchorKind();
  // For these anchor kinds the last group of side bits is not considered, and GetSideBits7 leaves
  // out the same three.
  if (kind == 2 || kind == 3 || kind == 6) return 0;
  return ((SizeBits() >> 12) & 0xD) == 0x5;
}

uint16_t CStyledLayout::GetSideBits7() const {
  const uint16_t kind = AnchorKind();
  if (kind == 2 || kind == 3 || kind == 6) return 0;
  return ((SizeBits() >> 12) & 0xD) == 0xD;
}

// Side-bit setters take the size group over and make it the layout's own.
#define SCX_SIDE_SETTER(Name)           \
  void CStyledLayout::Name() {          \
    TakeOverGroup(kOverrideSize);       \
    CBaseLayout::Name();                \
    SetOverrideBit(kOverrideSize);      \
  }
// The root's setters change only this layout's word. Taking the group over first keeps the other
// inherited side bits, and the bit set at the end makes SizeBits read this word from then on.
SCX_SIDE_SETTER(SetSideBits0)
SCX_SIDE_SETTER(SetSideBits1)
SCX_SIDE_SETTER(SetSideBits2)
SCX_SIDE_SETTER(SetSideBits3)
SCX_SIDE_SETTER(SetSideBits4)
SCX_SIDE_SETTER(SetSideBits6)
SCX_SIDE_SETTER(SetSideBits7)
SCX_SIDE_SETTER(SetSideBits8)
SCX_SIDE_SETTER(SetSideBits9)
SCX_SIDE_SETTER(SetSideBits10)
SCX_SIDE_SETTER(SetSideBits11)
SCX_SIDE_SETTER(SetSideBits12)
#undef SCX_SIDE_SETTER

void CStyledLayout::SetSideBits5(int32_t hookArg) {
  // Written out because this setter passes an argument on; the three steps are those of the other
  // side setters.
  TakeOverGroup(kOverrideSize);
  CBaseLayout::SetSideBits5(hookArg);
  SetOverrideBit(kOverrideSize);
}

void CStyledLayout::SetOptionBit13(uint16_t on) {
  TakeOverGroup(kOverrideSize);
  CBaseLayout::SetOptionBit13(on);
  SetOverrideBit(kOverrideSize);
}

// Settings-record bits: the group taken over, the root's setter, bit 15.
#define SCX_SETTINGS_SETTER(Name)             \
  void CStyledLayout::Name(uint16_t on) {     \
    TakeOverGroup(kOverrideSettings);         \
    CBaseLayout::Name(on);                    \
    SetOverrideBit(kOverrideSettings);        \
  }
// The whole settings group becomes the layout's own when one option changes, so the other options
// and the settings record must be taken over first or they would stop following the style's
// values.
SCX_SETTINGS_SETTER(SetProtected)
SCX_SETTINGS_SETTER(SetOptionBit21)
SCX_SETTINGS_SETTER(SetOptionBit28)
SCX_SETTINGS_SETTER(SetOptionBit29)
SCX_SETTINGS_SETTER(SetOptionBit0)
SCX_SETTINGS_SETTER(SetOptionB2)
SCX_SETTINGS_SETTER(SetOption372)
#undef SCX_SETTINGS_SETTER

void CStyledLayout::SetValueChanged(uint16_t on) { SetFlagBits(kThirdFlags, kValueChanged, on != 0); }

void CStyledLayout::ClearValidity(uint32_t mask) {
  // The style's bits first, each style of the chain once.
  std::vector<CStyledLayout*> chain;
  WalkStyles([&](const CStyledLayout& at) {
    chain.push_back(const_cast<CStyledLayout*>(&at));
    return false;
  });
  // Goes from the farthest style back to this layout. The call names the root's version, because
  // the virtual one would walk the chain again from each layout.
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) (*it)->CBaseLayout::ClearValidity(mask);
}

uint16_t CStyledLayout::GetContentOption() const {
  // Contents answer nothing of their own yet: the root's answer stands.
  return CBaseLayout::GetContentOption();
}

int32_t CStyledLayout::GetTopLevelValue(uint16_t word, int32_t value) const {
  CObjectHandle* top = Handle();
  const size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 1; i < n; ++i) {
    CObjectHandle* up = LayoutParentStep(top);
    // Climbs to the topmost layout without the stop that the margin walks make. The top then
    // answers for itself, and the value passed in is returned only if this layout is already the
    // top.
    if (!Of(up)) break;
    top = up;
  }
  if (top != Handle()) return Of(top)->GetTopLevelValue(word, value);
  return value;
}

// --- Protection ---

namespace {

// Gives two answers, because a layout outside a document must be told apart from one in a document
// that does not protect. IsProtected lets the layout's own bit count in the first case and not in
// the second.
bool DocumentProtects(const CBaseLayout& layout, bool& hasDocument) {
  CDocument* root = CDocument::FromRef(layout.GetRootDocument());
  hasDocument = root != nullptr;
  return root && root->HasFlag(kDocumentProtectionFlag);
}

}  // namespace

namespace {

// The layouts from this one up its parents that are not roots, each once:
// parent links read from a file may come back on themselves.
std::vector<const CBaseLayout*> ParentRun(const CBaseLayout& layout) {
  // The layout itself is always the first entry, so the run is never empty and its last entry is
  // the topmost layout that takes part.
  std::vector<const CBaseLayout*> run{&layout};
  const size_t n = DistinctRunLength(layout.Handle(), LayoutParentStep);
  for (size_t i = 1; i < n; ++i) {
    CBaseLayout* parent = CBaseLayout::Of(run.back()->ParentHandle());
    if (!parent || parent->StopsParentWalk()) break;
    run.push_back(parent);
  }
  return run;
}

}  // namespace

uint16_t CStyledLayout::OwnProtection() const {
  const CStyledLayout* owner = GroupOwner(kOverrideSettings);
  // Without an owner in the chain the layout's own bit counts, where GroupOption would answer 0.
  return (owner ? owner->HasOption(kProtected) : HasOption(kProtected)) ? 1 : 0;
}

uint16_t CStyledLayout::IsProtected() const {
  // From the top down: a layout is protected where its parent is, or by
  // its own bit where the parent honours protection; at the top, by its
  // own bit where the document protects (or there is no document).
  const std::vector<const CBaseLayout*> run = ParentRun(*this);
  auto own = [](const CBaseLayout& at) {
    auto* styled = dynamic_cast<const CStyledLayout*>(&at);
    return styled ? styled->OwnProtection() != 0 : at.HasFlags(kFirstFlags, kProtected);
  };
  const CBaseLayout& top = *run.back();
  bool hasDocument = false;
  const bool protects = DocumentProtects(top, hasDocument);
  bool answer = own(top) && (protects || !hasDocument);
  // Goes down from just below the top to this layout at index 0; a run of three visits 1 and then
  // 0, a run of one visits nothing. Once true the answer stays true, so protection reaches every
  // layout below, while an own bit counts only if the parent's option 372 is on.
  for (size_t i = run.size() - 1; i-- > 0;) answer = answer || (own(*run[i]) && run[i + 1]->GetOption372());
  return answer ? 1 : 0;
}

uint16_t CStyledLayout::GetOption372() const {
  std::vector<const CBaseLayout*> seen;
  const CBaseLayout* at = this;
  while (at) {
    auto* styled = dynamic_cast<const CStyledLayout*>(at);
    if (!styled) return at->GetOption372();
    seen.push_back(at);
    // Without the settings group of its own, the style's answer.
    const CStyledLayout* owner = styled->GroupOwner(kOverrideSettings);
    if (!owner) return styled->CBaseLayout::GetOption372();
    // One layout with the option off settles the answer as 0. Only when all the layouts asked have
    // it on does the document's protection flag decide.
    if (!owner->HasSecond(kOption372)) return 0;
    CBaseLayout* parent = Of(owner->ParentHandle());
    // Parent links that lead back to a layout already asked end the climb, and the document's flag
    // then answers as it does at the top.
    if (!parent || parent->StopsParentWalk() || std::find(seen.begin(), seen.end(), parent) != seen.end()) break;
    at = parent;
  }
  bool hasDocument = false;
  return DocumentProtects(*this, hasDocument) ? 1 : 0;
}

// --- Columns ---

void CStyledLayout::RescaleColumns(int32_t newLength, int32_t oldLength, bool gaps) {
  // Bulk mode is on while the columns are rewritten, so half-finished widths are not held to a
  // minimum. The earlier state is saved and put back, because this can be called with bulk mode
  // already on.
  const bool bulkBefore = HasOption(kBulkMode);
  SetFlagBits(kFirstFlags, kBulkMode, true);
  const uint16_t count = GetColumnCount();
  if (count <= 1) {
    // A single column takes the whole inner width, so neither length passed in matters here.
    SetColumnWidth(0, GetInnerWidth(), ColumnKeep::kTakeOver);
  } else {
    bool even = true;
    int64_t between = 0;
    for (uint16_t i = 0; i < count; ++i) {
      if (GetColumnWidth(i) != GetColumnWidth(0)) even = false;
      if (i + 1 < count) {
        if (GetColumnGapAt(i) != GetColumnGapAt(0)) even = false;
        between += GetColumnGapAt(i);
      }
    }
    // Without an old length there is no ratio: the columns are refitted
    // evenly, their gaps kept.
    if (even || oldLength <= 0) {
      // The gaps come off first and the rest is shared: an inner width of 300 with three columns
      // and gaps of 12 gives (300 - 24) / 3 = 92. The division drops any remainder, and gaps wider
      // than the inner width give 0.
      const int32_t width = ClampLength((int64_t{GetInnerWidth()} - between) / count);
      const int32_t firstGap = GetColumnGapAt(0);
      for (uint16_t i = 0; i < count; ++i) {
        SetColumnWidth(i, width, ColumnKeep::kTakeOver);
        if (even) SetColumnGapAt(i, firstGap, ColumnKeep::kTakeOver);
      }
    } else {
      // Uneven columns keep their proportions: going from 130 to 260, widths of 50 and 70 with a
      // gap of 10 become 100 and 140 with a gap of 20.
      const float ratio = static_cast<float>(static_cast<double>(newLength) / oldLength);
      for (uint16_t i = 0; i < count; ++i) {
        const int32_t width = Scaled(GetColumnWidth(i), ratio);
        if (width != GetColumnWidth(i)) {
          // Lowered before each width that really changes and raised again once the loop is over,
          // also when no width changed.
          SetFlagBits(kSecondFlags, kColumnsOverrideToo, false);
          SetColumnWidth(i, width, ColumnKeep::kTakeOver);
        }
        if (gaps && i + 1 < count) SetColumnGapAt(i, Scaled(GetColumnGapAt(i), ratio), ColumnKeep::kTakeOver);
      }
      SetFlagBits(kSecondFlags, kColumnsOverrideToo, true);
    }
  }
  SetFlagBits(kFirstFlags, kBulkMode, bulkBefore);
  // Children that take their side margins from this layout are rescaled with the same two lengths,
  // and their own children in turn. Other children keep their columns.
  for (CBaseLayout* child : ChildLayouts(*this)) {
    auto* styled = dynamic_cast<CStyledLayout*>(child);
    if (styled && styled->GetSideMarginsFromParent()) styled->RescaleColumns(newLength, oldLength, gaps);
  }
}

void CStyledLayout::RefitColumns() {
  // Equal lengths make the ratio 1, so uneven columns keep their widths while even ones are shared
  // out again over the present inner width.
  if (ShowsStoryOrNothing()) RescaleColumns(1, 1, true);
}

void CStyledLayout::ClearColumnsOverride() {
  // The root clears first, so that the refit works on the columns in force after the clearing.
  CBaseLayout::ClearColumnsOverride();
  RefitColumns();
}

}  // namespace scx
