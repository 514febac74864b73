/*
 * Gives layouts their common behaviour: reading and writing the stored record, flag words, default
 * values, walks through the layout tree, and membership in the document chain. Parent and child
 * links form the tree, while nextInChain_ and previousInChain_ string layouts together between two
 * weak references that name the chain's head and tail. Tree and chain walks are bounded by
 * DistinctRunLength or a list of layouts already seen, because links read from a file may loop.
 * Changes to stored state mostly call BeforeModify first, then write, then Invalidate where size
 * or metrics depend on the value. Links read from a record stay provisional until JoinReadChain or
 * LinkInto gives the layout its place in the chain.
 */
#include "layout/BaseLayout.h"

#include <algorithm>
#include <cstring>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectRefHolders.h"
#include "core/object/ObjectStream.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "core/values/BorderSides.h"
#include "core/values/Fill.h"
#include "core/values/JoinStuff.h"
#include "core/values/Rotation.h"
#include "core/values/ShadowValue.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "layout/Content.h"
#include "layout/FourSides.h"
#include "layout/LayoutPieces.h"
#include "layout/NumericFormat.h"
#include "layout/StoreTeardown.h"
#include "layout/UseWhen.h"

namespace scx {
namespace {

// The union of the side bits used with borders below: 1 left, 2 right, 4 top and 8 bottom, so 1 +
// 2 + 4 + 8 = 15.
constexpr uint16_t kEverySide = 15;
// The class id of stories, the content kind that holds text.
constexpr uint16_t kStoryClassId = 13;

// Document flag 0x4: protection in force.
constexpr uint32_t kDocumentProtectionFlag = 0x4;

// A chain end is a weak reference object behind a handle. The result is null for a null handle or
// for an object of another class, and callers take that as "no chain".
CWeakObjectRef* ChainEnd(CObjectHandle* holder) {
  return holder ? dynamic_cast<CWeakObjectRef*>(holder->Current()) : nullptr;
}

// The default values the root answers: made on first use, never freed.
struct SharedDefaults {
  CBorderSides border;
  CBorderSides gutter;
  CFill background;
  CShadowValue shadow;
  CJoinStuff join = DefaultLayoutJoin();
  CNumericFormat numericFormat;
  CRotation angle{0};
  uint16_t cellValueKind = 0;
  SharedDefaults() {
    FillDefaultBorder(border);
    FillDefaultBorder(gutter);
    background.SetPattern(1);
    shadow.Color().Init(CColor::kBlack);
  }
  // Static, so that GetEffectiveBorder can fill a caller's own object with the same values and
  // leave the shared ones alone.
  static void FillDefaultBorder(CBorderSides& value) {
    value = CBorderSides();
    value.SetPresenceMask(0);
    value.SetStyle(0, kEverySide);
    value.SetWidth(0, kEverySide);
    value.SetColor(CColor(0, 0, 0, CColor::kBlack), kEverySide);
    value.SetCommonWidth(0);
  }
};

const SharedDefaults& Defaults() {
  // The local static is built once, on the first call. Since the object is never deleted,
  // references handed out by the getters stay valid even while other statics are destroyed at
  // exit.
  static const SharedDefaults* shared = new SharedDefaults;
  return *shared;
}

}  // namespace

// Has the shape DistinctRunLength expects of a step function: one handle in, the next one out,
// null at the end. An object that is not part of a tree ends the walk.
CObjectHandle* LayoutParentStep(CObjectHandle* handle) {
  CTreeObject* tree = CTreeObject::Of(handle);
  return tree ? tree->ParentHandle() : nullptr;
}

CObjectHandle* LayoutNextSibling(CObjectHandle* handle) {
  CChainedObject* element = CChainedObject::Of(handle);
  return element ? element->NextHandle() : nullptr;
}

// Going back needs a CLinkedObject, while going forward needs only a CChainedObject, so an element
// may have a next sibling to offer and no previous one.
CObjectHandle* LayoutPreviousSibling(CObjectHandle* handle) {
  CLinkedObject* element = CLinkedObject::Of(handle);
  return element ? element->PreviousHandle() : nullptr;
}

int32_t KindNameAtom(const char* name) {
  if (!name) return kNoAtom;
  // Interned once and kept for the process: every later call finds it.
  int32_t atom = FindAtom(name);
  return atom != kNoAtom ? atom : InternAtom(name);
}

// A linear search in the order the pairs were added. If an original was entered twice the first
// pair wins, and null means it has no copy in the map.
CObjectHandle* CLayoutCopyMap::Find(CObjectHandle* original) const {
  for (const auto& [from, to] : pairs_) {
    if (from == original) return to.Handle();
  }
  return nullptr;
}

// --- Construction and record ---

CBaseLayout::CBaseLayout(CObjectStream& stream, CObjectHandle& handle) : CPropertyCarrier(stream, handle) {
  // The reads must keep the order and widths of WriteLayoutSection: three flag words, override
  // word, side bits, editor, next, previous, then the extension blocks.
  for (uint32_t& word : flags_) stream.ReadU32(word);
  // The writer masks the same bits out. Clearing them here as well keeps a file that has them set
  // from switching on state meant to live only in memory.
  flags_[kFirstFlags] &= ~kUnstoredOptionBits;
  stream.ReadU32(overrideWord_);
  stream.ReadU16(sideBits_);
  uint16_t editor = 0;
  stream.ReadU16(editor);
  // The record gives the editor 16 bits but only the low 8 are kept, so a stored 0x0102 reads as
  // 2.
  editorId_ = static_cast<uint8_t>(editor);
  stream.ReadRef(readNext_);
  stream.ReadRef(readPrevious_);
  stream.SkipExtensionBlocks();
  // A layout cannot be its own parent; a damaged file that says so reads
  // as a layout without one.
  if (ParentHandle() == &handle) RestoreParentLink(nullptr);
  // The links go to readNext_ and readPrevious_, not to the live chain fields. One that names the
  // layout itself would be a loop of one, so it is dropped.
  if (readNext_ == &handle) readNext_ = nullptr;
  if (readPrevious_ == &handle) readPrevious_ = nullptr;
}

// The neighbours are copied, but chainFirst_ and chainLast_ are not. LeaveDocumentChain goes by
// chainFirst_, so these copied links alone do not make the copy unhook the original's neighbours.
CBaseLayout::CBaseLayout(VersionCopyTag tag, CBaseLayout& original)
    : CPropertyCarrier(tag, original),
      overrideWord_(original.overrideWord_),
      sideBits_(original.sideBits_),
      layer_(original.layer_),
      editorId_(original.editorId_),
      nextInChain_(original.nextInChain_),
      previousInChain_(original.previousInChain_) {
  for (size_t i = 0; i < 3; ++i) flags_[i] = original.flags_[i];
}

uint16_t CBaseLayout::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, RecordTag("VLay"), *this, [&] { WriteLayoutSection(stream); });
}

// Any change to the fields or their order here must be matched in the reading constructor, which
// has no names or lengths to go by.
void CBaseLayout::WriteLayoutSection(CObjectStream& stream) {
  CPropertyCarrier::Write(stream, WriteForm::kFields);
  stream.WriteU32(flags_[kFirstFlags] & ~kUnstoredOptionBits);
  stream.WriteU32(flags_[kSecondFlags]);
  stream.WriteU32(flags_[kThirdFlags]);
  stream.WriteU32(overrideWord_);
  stream.WriteU16(sideBits_);
  // Widened to 16 bits on purpose, to match the 16-bit read in the constructor.
  stream.WriteU16(editorId_);
  // Links read but not taken up into a chain are not trusted: a layout out
  // of the chain stores none.
  stream.WriteRef(nextInChain_);
  stream.WriteRef(previousInChain_);
  stream.WriteEndOfBlocks();
}

CLayoutRecordBase::CLayoutRecordBase(CObjectStream& stream, CObjectHandle& handle) : CBaseLayout(stream, handle) {
  // The stored type name has to be read to get past it, but it is not kept, because GetTypeName
  // answers from the class's own TypeName(). The atom handed over by the read is released again.
  int32_t dropped = kNoAtom;
  if (stream.ReadAtomString(dropped) && dropped != kNoAtom) ReleaseAtom(dropped);
  stream.SkipExtensionBlocks();
}

uint16_t CLayoutRecordBase::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteTypedSection(stream); });
}

int32_t CLayoutRecordBase::GetTypeName() const { return KindNameAtom(TypeName()); }

// The base section ends with its own end-of-blocks mark, and the type name follows with a second
// one. The two SkipExtensionBlocks calls, in the base constructor and in this class's constructor,
// match them.
void CLayoutRecordBase::WriteTypedSection(CObjectStream& stream) {
  WriteLayoutSection(stream);
  stream.WriteAtomString(GetTypeName());
  stream.WriteEndOfBlocks();
}

// Only the references of the property carrier are counted. Chain neighbours and chain ends are
// plain handle pointers that keep nothing alive, so they must not add to the count.
void CBaseLayout::CountReferences(CRecountWorkList& work) {
  CPropertyCarrier::CountReferences(work);
}

CBaseLayout::~CBaseLayout() {
  // Leaving the chain rewrites the neighbours and perhaps the chain ends, so it is left out while
  // the history is busy. change_ is dropped in both cases.
  if (!HistoryState().Busy()) {
    LeaveDocumentChain();
    ReleaseChangeRecord();
  }
  change_.reset();
}

// Gives null for a null handle and for an object that is not a layout, so callers can test one
// result for both.
CBaseLayout* CBaseLayout::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CBaseLayout*>(handle->GetObject()) : nullptr;
}

// The root has no class of its own to make, so the reference is empty. Callers have to test for
// that.
CObjRef CBaseLayout::NewOfSameClass() const { return CObjRef(); }

void CBaseLayout::SetFlagBits(int word, uint32_t bits, bool on) {
  uint32_t& flags = flags_[static_cast<size_t>(word)];
  uint32_t next = on ? flags | bits : flags & ~bits;
  // A call that changes nothing returns before BeforeModify, so it leaves no trace of a
  // modification. With flags 0101 and bits 0011, on gives 0111 and off gives 0100.
  if (next == flags) return;
  BeforeModify();
  flags = next;
}

void CBaseLayout::SetOptionAndInvalidate(uint32_t bit, bool on, uint16_t reasons) {
  SetFlagBits(kFirstFlags, bit, on);
  // Runs even when the bit already had the wanted value, since SetFlagBits does not report whether
  // anything changed.
  Invalidate(reasons);
}

// bit is a position, not a mask: 7 clears 0x80. It must lie between 0 and 31 for the shift to be
// defined.
void CBaseLayout::ClearOverrideBit(int bit) {
  BeforeModify();
  overrideWord_ &= ~(1u << bit);
}

// --- Persistent family ---

void CBaseLayout::OnLinked() { CallAfterAnchorChange(); }

void CBaseLayout::OnUnlinked() {
  // The foundry's cached layout goes with the foundry's list walk; the
  // anchor change still runs.
  CallBeforeAnchorChange();
}

void CBaseLayout::BeforeAnchorChange() {
  // The mark is set before the children are called, so a child list that leads back here finds it
  // set and the recursion ends. It also keeps a second call from invalidating again.
  if (!HasSecond(kAnchorChanging)) {
    BeforeModify();
    flags_[kSecondFlags] |= kAnchorChanging;
    if (GetOptionBit14()) Invalidate(kReasonRemoved);
    ForEachChild([](CBaseLayout& child) { child.CallBeforeAnchorChange(); });
  }
  CContent* content = CContent::Of(GetContent());
  if (!content) return;
  // The content's own anchor is affected only when this is the one layout showing it. Both tests
  // are needed, as a count of 1 could stand for some other layout.
  if (content->Layouts().Count() == 1 && content->Layouts().Contains(Handle())) content->CallBeforeAnchorChange();
}

void CBaseLayout::AfterAnchorChange() {
  CContent* content = CContent::Of(GetContent());
  // Without the mark there was no matching before-call, as when OnLinked calls in directly. The
  // children are then skipped and only the content is told.
  if (HasSecond(kAnchorChanging)) {
    BeforeModify();
    // Cleared before the children are called, for the same reason it was set first in
    // BeforeAnchorChange: a looping child list stops here.
    flags_[kSecondFlags] &= ~kAnchorChanging;
    ForEachChild([](CBaseLayout& child) { child.CallAfterAnchorChange(); });
  }
  if (content) content->CallAfterAnchorChange();
}

void CBaseLayout::ForEachChild(const std::function<void(CBaseLayout&)>& visit) const {
  // No counts are taken: a count read from a file may be too low, and a
  // passing reference let go here would free a child its list still names.
  std::vector<CObjectHandle*> children;
  // The handles are gathered before the first visit, so a visitor that relinks siblings does not
  // alter which ones are visited. Nothing holds them meanwhile, so a visitor must not free a child
  // still to come.
  CObjectHandle* first = Children().FirstHandle();
  size_t n = DistinctRunLength(first, LayoutNextSibling);
  CObjectHandle* at = first;
  for (size_t i = 0; i < n && at; ++i, at = LayoutNextSibling(at)) children.push_back(at);
  for (CObjectHandle* child : children) {
    // Children that are not layouts are passed over, and so is a damaged entry that names this
    // layout as its own child.
    if (CBaseLayout* layout = Of(child); layout && layout != this) visit(*layout);
  }
}

// --- Sizes ---

void CBaseLayout::GetSize(int32_t* width, int32_t* height) const {
  // The root has no extent. Either pointer may be null when only one measure is wanted.
  if (width) *width = 0;
  if (height) *height = 0;
}

int32_t CBaseLayout::GetInnerWidth() const {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  GetInsets(&left, &top, &right, &bottom, nullptr);
  // An odd rotation is a quarter turn either way, so the inner width runs along the layout's
  // height. With height 200, top inset 10 and bottom inset 20 the result is 170.
  if (GetRotation() & 1) return GetHeight() - top - bottom;
  return GetWidth() - left - right;
}

// Each side is the margin, plus the inner margin, plus the border width: 5 + 3 + 2 gives an inset
// of 10. Only the outer margin depends on the requester. Pointers for sides not wanted may be
// null.
void CBaseLayout::GetInsets(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom,
                            CBaseLayout* requester) const {
  CBorderSides border;
  // Pages, headers and footers count no border in their insets. The border is then not even
  // fetched, and width() answers 0 for every side.
  const bool borders = !(IsPage() || IsHeader() || IsFooter());
  if (borders) GetInsetBorder(border);
  auto width = [&](uint16_t side) { return borders ? border.GetEffectiveWidth(side) : 0; };
  if (top) *top = GetTopMarginFor(requester) + GetTopInnerMarginFor(nullptr) + width(4);
  if (bottom) *bottom = GetBottomMarginFor(requester) + GetBottomInnerMarginFor(nullptr) + width(8);
  if (right) *right = GetRightMarginFor(requester) + GetRightInnerMargin() + width(2);
  if (left) *left = GetLeftMarginFor(requester) + GetLeftInnerMargin() + width(1);
}

int32_t CBaseLayout::GetHorizontalInsets(CBaseLayout* requester) const {
  int32_t left = 0, right = 0;
  GetInsets(&left, nullptr, &right, nullptr, requester);
  return left + right;
}

int32_t CBaseLayout::GetVerticalInsets(CBaseLayout* requester) const {
  int32_t top = 0, bottom = 0;
  GetInsets(nullptr, &top, nullptr, &bottom, requester);
  return top + bottom;
}

// --- Shared defaults ---

const CRotation& CBaseLayout::GetGeometryWord() const { return Defaults().angle; }

// Fills the caller's object with the defaults. The sides asked for make no difference here, as all
// of them are set alike.
void CBaseLayout::GetEffectiveBorder(CBorderSides& border, uint16_t) const {
  SharedDefaults::FillDefaultBorder(border);
}

// These getters answer references into the one shared object. Every layout that keeps the defaults
// sees the same instance, so the values must not be changed through a cast.
const CBorderSides& CBaseLayout::GetBorder() const { return Defaults().border; }
const CBorderSides& CBaseLayout::GetGutter() const { return Defaults().gutter; }
const CFill& CBaseLayout::GetBackground() const { return Defaults().background; }
const uint16_t& CBaseLayout::GetCellValueKind() const { return Defaults().cellValueKind; }
const CShadowValue& CBaseLayout::GetShadow() const { return Defaults().shadow; }
const CJoinStuff& CBaseLayout::GetJoin() const { return Defaults().join; }
const CNumericFormat* CBaseLayout::GetNumericFormat() const { return &Defaults().numericFormat; }

void CBaseLayout::GetBorderWidths(CFourSides& widths) const {
  CBorderSides border;
  GetEffectiveBorder(border, kEverySide);
  // The side bits do not follow the order of the fields: 1 is left, 4 is top, 2 is right and 8 is
  // bottom.
  widths.left = border.GetEffectiveWidth(1);
  widths.top = border.GetEffectiveWidth(4);
  widths.right = border.GetEffectiveWidth(2);
  widths.bottom = border.GetEffectiveWidth(8);
}

// --- Names, texts and options ---

void CBaseLayout::SetNameOption(uint16_t on) {
  BeforeModify();
  if (on) {
    flags_[kFirstFlags] |= kNameOption;
  } else {
    flags_[kFirstFlags] &= ~kNameOption;
  }
}

void CBaseLayout::GetNameText(char* buffer, size_t size) const {
  // size counts the terminator, so a size of 0 leaves no room even for the empty text and the
  // buffer stays untouched.
  if (buffer && size) buffer[0] = 0;
}

void CBaseLayout::GetRecordText(CDynString& text) const { text.AssignText(""); }

uint16_t CBaseLayout::GetBorderOption() const {
  // The option sits in bits 4 and 5 of the third word and ranges from 0 to 3. A word of 0x20 gives
  // 2.
  return static_cast<uint16_t>((flags_[kThirdFlags] >> 4) & 3u);
}

void CBaseLayout::SetBorderOption(uint16_t option) {
  // Both bits are cleared first, so 0 and values above 3 end up as option 0. Option 3 sets 0x30,
  // while option 4 leaves 0.
  flags_[kThirdFlags] &= ~(kBorderOptionBit4 | kBorderOptionBit5);
  if (option >= 1 && option <= 3) flags_[kThirdFlags] |= uint32_t{option} << 4;
}

void CBaseLayout::SetOptionB45(uint16_t bits) {
  BeforeModify();
  // The bits are expected already in place within the word, and those outside the field are
  // dropped. SetField45 is the one that takes an unshifted value.
  flags_[kSecondFlags] = (flags_[kSecondFlags] & ~kField45Mask) | (bits & kField45Mask);
}

uint16_t CBaseLayout::GetOptionBit15() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = at->ParentLayout()) {
    // The nearest layout at or above this one with bit 14 set decides, and its bit 15 is the
    // answer even when that is 0. If no layout has bit 14 the result is 0.
    if (at->HasOption(kOptionBit14)) return at->HasOption(kOptionBit15);
  }
  return 0;
}

uint16_t CBaseLayout::IsProtected() const {
  if (HasOption(kProtected)) return 1;
  CBaseLayout* parent = ParentLayout();
  // The layout's own flag counts at once, but protection from above counts only while the parent's
  // GetOption372 holds. A parent that stops the walk passes nothing down.
  if (parent && parent != this && !parent->StopsParentWalk() && parent->GetOption372()) {
    return parent->IsProtectedUpward();
  }
  return 0;
}

bool CBaseLayout::IsProtectedUpward() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i) {
    if (at->HasOption(kProtected)) return true;
    CBaseLayout* parent = at->ParentLayout();
    // The stopping parent is not examined itself, so its own protected flag has no effect on the
    // layouts below it.
    if (!parent || parent->StopsParentWalk()) break;
    at = parent;
  }
  return false;
}

uint16_t CBaseLayout::GetOption372() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i) {
    // One layout without the bit on the way up is enough for 0. Only when every layout passed has
    // it does the root document's protection flag decide, and without a root document the answer
    // is 1.
    if (!at->HasSecond(kOption372)) return 0;
    CBaseLayout* parent = at->ParentLayout();
    if (!parent || parent->StopsParentWalk()) break;
    at = parent;
  }
  CDocument* root = CDocument::FromRef(GetRootDocument());
  if (!root) return 1;
  return root->HasFlag(kDocumentProtectionFlag);
}

void CBaseLayout::SetOptionBit7(uint16_t on) {
  BeforeModify();
  CBaseLayout* parent = ParentLayout();
  if (on) {
    flags_[kFirstFlags] |= kOptionBit7;
    // Bit 0 cannot stay set by the time bit 7 has been switched on. Switching bit 7 off takes bit
    // 0 from the parent's B7 option instead, and with no parent bit 0 stays as it was.
    SetOptionBit0(0);
  } else {
    flags_[kFirstFlags] &= ~kOptionBit7;
    if (parent) SetOptionBit0(parent->GetOptionB7());
  }
  // SetOptionBit0 has invalidated only this layout, and the parent's size may depend on it too.
  if (parent) parent->Invalidate(kReasonSize);
}

void CBaseLayout::SetOptionB7(uint16_t on) {
  // Iterative over the subtree: a child list read from a file may loop.
  std::vector<CBaseLayout*> pending{this};
  std::vector<CBaseLayout*> seen;
  while (!pending.empty()) {
    CBaseLayout* layout = pending.back();
    pending.pop_back();
    // A layout can be pushed more than once before it is handled, so the check is made when it is
    // taken off the stack.
    if (std::find(seen.begin(), seen.end(), layout) != seen.end()) continue;
    seen.push_back(layout);
    layout->SetFlagBits(kSecondFlags, kOptionB7, on != 0);
    layout->ForEachChild([&](CBaseLayout& child) { pending.push_back(&child); });
  }
  // One call for the whole subtree, made on its top layout after the bits are in place.
  Invalidate(kReasonSize);
}

void CBaseLayout::SetOptionBit21(uint16_t on) {
  BeforeModify();
  SetOptionAndInvalidate(kOptionBit21, on != 0, kReasonSize);
}

void CBaseLayout::SetOptionBit12(uint16_t on) { SetOptionAndInvalidate(kOptionBit12, on != 0, kReasonSize); }
void CBaseLayout::SetOptionBit28(uint16_t on) { SetOptionAndInvalidate(kOptionBit28, on != 0, kReasonSize); }
void CBaseLayout::SetOptionBit29(uint16_t on) { SetOptionAndInvalidate(kOptionBit29, on != 0, kReasonSize); }

void CBaseLayout::SetOptionBit0(uint16_t on) {
  BeforeModify();
  SetOptionAndInvalidate(kOptionBit0, on != 0, kReasonSize);
}

void CBaseLayout::SetOptionBit24(uint16_t on) {
  BeforeModify();
  SetOptionAndInvalidate(kOptionBit24, on != 0, kReasonSize);
}

void CBaseLayout::SetOptionB24(uint16_t on) {
  BeforeModify();
  SetFlagBits(kSecondFlags, kOptionB24, on != 0);
}

void CBaseLayout::SetEditable(uint16_t on) {
  // Any nonzero value counts as on. Both sides are reduced to a truth value, so 1 and 5 are the
  // same request and neither counts as a change.
  if ((on != 0) == (IsEditable() != 0)) return;
  BeforeModify();
  // The flag is stored the other way round: the bit is set when editing is off, so a layout with
  // cleared flags is editable.
  SetFlagBits(kSecondFlags, kNotEditable, on == 0);
}

void CBaseLayout::ClearValidity(uint32_t mask) {
  BeforeModify();
  flags_[kThirdFlags] &= ~mask;
}

void CBaseLayout::ChangeSideBits(uint16_t clear, uint16_t set, uint32_t markOn, uint32_t markOff, int32_t hookArg) {
  BeforeModify();
  // Clearing comes before setting, so a bit named in both ends up set. Side bits 0x0013 with clear
  // 0x0003 and set 0x0002 become 0x0012.
  sideBits_ = static_cast<uint16_t>((sideBits_ & ~clear) | set);
  if (markOn) flags_[kSecondFlags] |= markOn;
  // Applied after markOn, so a mark named in both ends up off.
  if (markOff) flags_[kSecondFlags] &= ~markOff;
  Invalidate(kReasonMetrics | kReasonSize, 1, hookArg);
}

// Changes the four bits of group n and empties group other. Both are counted from 0 to 3, and
// clear and set must fit in 4 bits, or set would spill into the next group.
void CBaseLayout::ChangeNibble(int n, uint16_t clear, uint16_t set, int other) {
  const int shift = 4 * n;
  uint16_t nibble = static_cast<uint16_t>((sideBits_ >> shift) & 0xF);
  nibble = static_cast<uint16_t>((nibble & ~clear) | set);
  // With side bits 0x4321, n 1, clear 2, set 1 and other 2, the nibble goes from 2 to 1, keep is
  // 0x4001 and the result is 0x4011. If other equals n, the new nibble still survives, as it was
  // taken out beforehand.
  const uint16_t keep = static_cast<uint16_t>(sideBits_ & ~(0xF << shift) & ~(0xF << (4 * other)));
  BeforeModify();
  sideBits_ = static_cast<uint16_t>(keep | (nibble << shift));
  Invalidate(kReasonMetrics | kReasonSize);
}

// The override bit and the validity bit go together, so a value worked out under the old override
// is not taken as current.
void CBaseLayout::ClearAnchorOverride() {
  ClearOverrideBit(0);
  ClearValidity(1);
}

void CBaseLayout::ClearSizeOverride() {
  ClearOverrideBit(1);
  // The mask 6 covers bits 1 and 2 of the third word, so two validity bits go with the one
  // override bit.
  ClearValidity(6);
}

void CBaseLayout::ClearColumnsOverride() {
  ClearOverrideBit(7);
  // The columns override is also marked in the second flag word. ClearOverrideBit has already
  // called BeforeModify, which covers this write too.
  flags_[kSecondFlags] &= ~kColumnsOverrideToo;
}

void CBaseLayout::TakeContentFromStyle() {
  // A layout without a style keeps the content it has.
  if (CBaseLayout* style = StyleLayout()) SetContent(style->GetContent(), true);
}

CObjRef CBaseLayout::GetCellValue(uint16_t* status) const {
  if (status) *status = 3;
  return CObjRef();
}

void CBaseLayout::CopyFormulaTo(void* context, CBaseLayout* target) {
  if (!target || target == this) return;
  // The root holds no values; its children and the target's pair up in
  // order. A child list read from a file may loop: each pair once.
  std::vector<std::pair<CObjectHandle*, CObjectHandle*>> pairs;
  CObjectHandle* mine = Children().FirstHandle();
  CObjectHandle* theirs = target->Children().FirstHandle();
  // The shorter list sets the number of pairs: with 3 children here and 5 in the target, the
  // target's last 2 are left as they are.
  size_t n = std::min(DistinctRunLength(mine, LayoutNextSibling), DistinctRunLength(theirs, LayoutNextSibling));
  for (size_t i = 0; i < n && mine && theirs; ++i) {
    pairs.emplace_back(mine, theirs);
    mine = LayoutNextSibling(mine);
    theirs = LayoutNextSibling(theirs);
  }
  // All pairs are fixed before the first copy, so changes made on the way down cannot shift who is
  // matched with whom.
  for (auto& [from, to] : pairs) {
    CBaseLayout* source = Of(from);
    CBaseLayout* copy = Of(to);
    if (source && copy && source != this) source->CopyFormulaTo(context, copy);
  }
}

uint16_t CBaseLayout::IsBefore(CBaseLayout* other) {
  CAnchorPosition* mine = GetAnchor();
  CAnchorPosition* theirs = other ? other->GetAnchor() : nullptr;
  // With an anchor missing on either side there is no order to compare and the answer is 1, so a 1
  // alone does not prove that this layout comes first.
  if (!mine || !theirs) return 1;
  return theirs->IsAfter(*mine) ? 1 : 0;
}

uint16_t CBaseLayout::GetParentOption151() const {
  CBaseLayout* parent = ParentLayout();
  if (!parent || parent == this) return 0;
  // Asked of the parent; a damaged tree stops at a layout seen before.
  return LiesAtOrBelow(*parent, *this) ? 0 : parent->GetParentOption151();
}

const char* CBaseLayout::GetInheritedText() const {
  CBaseLayout* parent = ParentLayout();
  if (!parent || parent == this) return nullptr;
  return LiesAtOrBelow(*parent, *this) ? nullptr : parent->GetInheritedText();
}

uint16_t CBaseLayout::ShowsStoryOrNothing() const {
  CContent* content = CContent::Of(GetContent());
  // A layout without content passes as well, so callers must still check for content before they
  // use a story.
  return !content || content->GetClassId() == kStoryClassId;
}

uint16_t CBaseLayout::DiffersFromDecoration(const CBaseLayout* other) const {
  // Bit 0x80 of the layer marks a decoration. A layout without it always differs; a decoration
  // differs only from a given layout on another layer, so null gives 0.
  if (!(GetLayer() & 0x80)) return 1;
  return other && other->GetLayer() != GetLayer();
}

uint16_t CBaseLayout::IsPageBound() const {
  // Asked first, so that a table-of-contents layout is not page bound even if it lies in the text
  // flow.
  if (IsTOCLayout()) return 0;
  if (IsPage() || IsInTextFlow()) return 1;
  const CUseWhen* condition = GetInheritedUseWhen();
  return condition && (condition->flags & CUseWhen::kEqual) ? 1 : 0;
}

// --- Anchors ---

bool CBaseLayout::HasTextRelativeAnchor() const {
  uint16_t kind = GetAnchorKind();
  return kind == 2 || kind == 3 || kind == 4 || kind == 6;
}

bool CBaseLayout::IsAnchoredInText() { return !GetAnchorStory().IsEmpty() && HasTextRelativeAnchor(); }

// The nearest layout at or above with an anchor story decides. If its anchor is not relative to
// text the result is empty, and the search does not go on to layouts further up.
CObjRef CBaseLayout::GetFlowStoryRef() const {
  CBaseLayout* found = nullptr;
  CBaseLayout* at = const_cast<CBaseLayout*>(this);
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = at->ParentLayout()) {
    if (!at->GetAnchorStory().IsEmpty()) {
      found = at;
      break;
    }
  }
  if (!found || !found->HasTextRelativeAnchor()) return CObjRef();
  return found->GetAnchorStory();
}

// The same walk as GetFlowStoryRef, but it answers the layout that has the anchor instead of the
// story.
CObjRef CBaseLayout::GetAnchoredAncestorRef() const {
  CBaseLayout* at = const_cast<CBaseLayout*>(this);
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  for (size_t i = 0; i < n && at; ++i, at = at->ParentLayout()) {
    if (!at->GetAnchorStory().IsEmpty()) return at->HasTextRelativeAnchor() ? CObjRef(at->Handle()) : CObjRef();
  }
  return CObjRef();
}

CObjRef CBaseLayout::GetAnchoringLayoutRef() const {
  auto* self = const_cast<CBaseLayout*>(this);
  CContent* story = CContent::Of(self->GetAnchorStory().Handle());
  if (!story) return CObjRef();
  CRefSet& shown = story->Layouts();
  // A layout is never its own anchoring layout (a layout anchored in the
  // story it shows).
  std::vector<CObjectHandle*> others;
  for (CObjectHandle* at = shown.Next(nullptr); at; at = shown.Next(at)) {
    // Meeting a handle again means the set's order loops, and the entries after that would only
    // repeat.
    if (std::find(others.begin(), others.end(), at) != others.end()) break;
    if (at != Handle()) others.push_back(at);
  }
  // A sole showing layout is the answer without comparing positions, so this case works even when
  // there is no anchor. Count() is checked too, so that one layout beside this one does not pass
  // as the sole one.
  if (others.size() == 1 && shown.Count() == 1) return CObjRef(others.front());
  CAnchorPosition* anchor = self->GetAnchor();
  if (!anchor) return CObjRef();
  CObjectHandle* taken = nullptr;
  const CAnchorPosition* takenAt = nullptr;
  for (CObjectHandle* at : others) {
    CBaseLayout* layout = Of(at);
    if (!layout) continue;
    if (layout->IsPage()) {
      const CAnchorPosition* pageAnchor = layout->GetPageAnchor();
      // A page that does not start before the anchor cannot contain it, so it is out.
      if (pageAnchor && !anchor->IsAfter(*pageAnchor)) continue;
      // Of the pages left, the one starting last wins. With pages starting at 10, 40 and 90 and
      // the anchor at 50, 10 is taken, 40 replaces it and 90 is skipped.
      if (!takenAt || (pageAnchor && pageAnchor->IsAfter(*takenAt))) {
        taken = at;
        takenAt = pageAnchor;
      }
    } else if (!taken) {
      taken = at;
    }
  }
  return taken ? CObjRef(taken) : CObjRef();
}

uint16_t CBaseLayout::GetEffectiveRotation() const {
  // Rotations are quarter turns and wrap at 4: an own rotation of 3 inside an enclosing 2 makes 5,
  // which is 1.
  return static_cast<uint16_t>((GetRotation() + GetEnclosingRotation()) & 3);
}

uint16_t CBaseLayout::GetEnclosingRotation() const {
  // Up through anchoring layouts and parents, each layout once: a layout
  // anchored in the story a layout above it shows comes back on itself.
  uint32_t turns = 0;
  std::vector<const CBaseLayout*> seen;
  // The references found are held until the walk ends.
  std::vector<CObjRef> found;
  const CBaseLayout* at = this;
  while (at && !at->IsPage()) {
    seen.push_back(at);
    found.push_back(at->GetAnchoringLayoutRef());
    CBaseLayout* outer = Of(found.back().Handle());
    // The anchoring layout goes before the tree parent, because that is where an anchored layout
    // is shown.
    if (!outer) outer = at->ParentLayout();
    // Tested before the turn is added, so a layout that closes a loop is not counted a second
    // time.
    if (!outer || std::find(seen.begin(), seen.end(), outer) != seen.end()) break;
    // The bit belongs to the inner layout and says whether it turns with the outer one. A page can
    // still add its own turn here, since the loop ends only on the next test.
    if (at->GetStateBit7()) {
      // The outer layout's effective rotation: its own turn plus what
      // encloses it, which the loop goes on to add.
      turns += outer->GetRotation();
    }
    at = outer;
  }
  return static_cast<uint16_t>(turns & 3);
}

// --- Use-when ---

const CUseWhen* CBaseLayout::GetInheritedUseWhen() const {
  const CBaseLayout* at = this;
  size_t n = DistinctRunLength(Handle(), LayoutParentStep);
  // Counting from 1 allows n - 1 steps up for n distinct layouts. The walk ends at the topmost
  // layout below the page, whose condition applies to everything under it and may be null.
  for (size_t i = 1; i < n && !at->IsPage(); ++i) {
    CBaseLayout* parent = at->ParentLayout();
    if (!parent || parent->IsPage() || parent->StopsParentWalk()) break;
    at = parent;
  }
  return at->GetUseWhen();
}

void CBaseLayout::CopyUseWhenFrom(const CBaseLayout& other) {
  SetUseWhenValue(other.GetUseWhenValue());
  if (other.IsUseWhenAlways()) SetUseWhenAlways();
  if (other.IsUseWhenEven()) SetUseWhenEven();
  if (other.IsUseWhenOdd()) SetUseWhenOdd();
  // The page number is copied only for the equal kind, after that kind has been set.
  if (other.IsUseWhenEqual()) {
    SetUseWhenEqual();
    SetUseWhenEqualValue(other.GetUseWhenEqualValue());
  }
}

void CBaseLayout::SetUseWhenKind(uint16_t kind) {
  switch (kind) {
    case 0: SetUseWhenAlways(); break;
    case 1: SetUseWhenEqual(); break;
    case 2: SetUseWhenNotEqual(); break;
    case 3: SetUseWhenEven(); break;
    case 4: SetUseWhenOdd(); break;
    case 5: SetUseWhenAtLeast(); break;
    // An unknown kind leaves the present condition as it is.
    default: break;
  }
}

uint16_t CBaseLayout::HasUseWhenPageAfter(uint16_t page) const {
  // With facing pages the odd and even children hold the conditions, so each is asked in turn. The
  // self check keeps a damaged link from recursing forever.
  if (HasFacingPages()) {
    for (const CObjRef& child : {GetOddPageChild(), GetEvenPageChild()}) {
      CBaseLayout* layout = Of(child.Handle());
      if (layout && layout != this && layout->HasUseWhenPageAfter(page)) return 1;
    }
    return 0;
  }
  const bool even = IsUseWhenEven(), odd = IsUseWhenOdd();
  uint16_t found = 0;
  // ForEachChild cannot be stopped early, so once found is set the remaining visits return at
  // once.
  ForEachChild([&](CBaseLayout& child) {
    if (found || !child.IsUseWhenEqual()) return;
    uint16_t d = child.GetUseWhenEqualValue();
    if (page >= d) return;
    // A page number of the wrong parity can never come up under an even or odd layout. For an even
    // layout and page 4, a child for page 5 is skipped and one for page 6 counts.
    if ((even && d % 2 != 0) || (odd && d % 2 == 0)) return;
    found = 1;
  });
  return found;
}

// --- Revision marks and editor ---

uint16_t CBaseLayout::GetRevisionState() const {
  // If both marks are set, the inserted one is reported.
  if (HasOption(kRevisionInserted)) return 1;
  if (HasOption(kRevisionDeleted)) return 2;
  return 0;
}

void CBaseLayout::SetOptionBit22(uint16_t on) {
  if (!IsFrame() && !IsRow()) return;
  BeforeModify();
  // With bit 14 set, switching on leaves the inserted mark alone, but the editor is still stamped
  // below.
  if (on && !GetOptionBit14()) flags_[kFirstFlags] |= kRevisionInserted;
  if (!on) flags_[kFirstFlags] &= ~kRevisionInserted;
  StampEditor();
}

void CBaseLayout::SetOptionBit23(uint16_t on) {
  if (!IsFrame() && !IsRow()) return;
  BeforeModify();
  if (on) {
    flags_[kFirstFlags] |= kRevisionDeleted;
  } else {
    flags_[kFirstFlags] &= ~kRevisionDeleted;
  }
  StampEditor();
}

void CBaseLayout::StampEditor() {
  BeforeModify();
  CDocument* document = CDocument::FromRef(GetDocument());
  // The id is cut to 8 bits, the width of the field. Without a document there is nowhere to
  // register the editor, and the id becomes 0.
  editorId_ = document ? static_cast<uint8_t>(document->RegisterCurrentEditor()) : 0;
}

void CBaseLayout::SetEditorId(uint8_t id) {
  BeforeModify();
  editorId_ = id;
}

void CBaseLayout::GetTypeNameText(char* buffer, size_t size) const {
  if (!buffer || !size) return;
  // Ended first, so the caller gets an empty text even if the atom has none to copy.
  buffer[0] = 0;
  CopyAtomText(GetTypeName(), buffer, size);
}

std::string CBaseLayout::GetContentName() const {
  auto* content = dynamic_cast<CNamedTreeObject*>(GetContent() ? GetContent()->GetObject() : nullptr);
  return content ? content->GetName() : std::string();
}

bool CBaseLayout::SetStyleByName(const char* name) {
  auto* foundry = dynamic_cast<CFoundry*>(Handle() ? Handle()->Owner() : nullptr);
  // The name is looked up in the foundry that owns this layout's handle. No owner, no name or no
  // match leaves an empty reference, which the next test turns into false.
  CObjRef style = foundry && name ? foundry->FindObject(name) : CObjRef();
  CBaseLayout* layout = Of(style.Handle());
  // An object of that name is not enough: it must be a layout registered as a style. On false the
  // present style is untouched.
  if (!layout || !layout->HasState(kRegisteredStyle)) return false;
  SetStyle(style.Handle(), true, true, true, false);
  return true;
}

CObjRef CBaseLayout::GetTopDecorationChild() const {
  // Only the last child is looked at, so a decoration further down the list is not found.
  CBaseLayout* last = Of(Children().LastHandle());
  return last && (last->GetLayer() & 0x80) ? CObjRef(last->Handle()) : CObjRef();
}

// Asks the descendants only; the layout it is called on is not asked itself, and one without
// children answers true.
bool CBaseLayout::AllDescendantsAcceptResize() const {
  std::vector<const CBaseLayout*> pending{this};
  std::vector<const CBaseLayout*> seen;
  while (!pending.empty()) {
    const CBaseLayout* at = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    bool accepts = true;
    at->ForEachChild([&](CBaseLayout& child) {
      if (!child.AcceptsResize()) accepts = false;
      pending.push_back(&child);
    });
    if (!accepts) return false;
  }
  return true;
}

// --- Style stand-in ---

// The root holds no style.
void CBaseLayout::SetStyle(CObjectHandle*, bool a, bool b, bool c, bool d) { Record("SetStyle", {a, b, c, d}); }

std::vector<CObjRef> CBaseLayout::GetLayoutsUsingStyle() const {
  std::vector<CObjRef> users;
  // The walk covers the document chain, not the tree, so a style that has not joined a chain
  // reports no users.
  if (!IsInStyle()) return users;
  CWeakObjectRef* first = ChainEnd(chainFirst_);
  CObjectHandle* start = first ? first->Held() : nullptr;
  auto step = [](CObjectHandle* at) {
    CBaseLayout* layout = Of(at);
    return layout ? layout->nextInChain_ : nullptr;
  };
  const size_t n = DistinctRunLength(start, step);
  CObjectHandle* at = start;
  for (size_t i = 0; i < n && at; ++i, at = step(at)) {
    CBaseLayout* layout = Of(at);
    if (!layout) break;
    // The style itself lies in the same chain and is left out. The references returned keep the
    // users alive for the caller.
    if (at != Handle() && layout->GetStyle() == Handle()) users.emplace_back(at);
  }
  return users;
}

bool CBaseLayout::IsStyleInUse() const {
  CObjectHandle* self = Handle();
  CWeakObjectRef* first = ChainEnd(chainFirst_);
  CObjectHandle* start = first ? first->Held() : nullptr;
  auto step = [](CObjectHandle* at) {
    CBaseLayout* layout = Of(at);
    return layout ? layout->nextInChain_ : nullptr;
  };
  size_t n = DistinctRunLength(start, step);
  CObjectHandle* at = start;
  for (size_t i = 0; i < n && at; ++i, at = step(at)) {
    CBaseLayout* layout = Of(at);
    if (!layout) break;
    // Layouts made from the style do not count as use, which sets this apart from
    // GetLayoutsUsingStyle. The walk stops at the first real user.
    if (layout->GetStyle() == self && !layout->HasFlags(kSecondFlags, kMadeFromStyle)) return true;
  }
  return false;
}

void CBaseLayout::CompleteCopy(CBaseLayout& copy) const {
  copy.Record("CompleteCopy");
  // Children pair up in order, as the copy made them.
  std::vector<CBaseLayout*> from;
  std::vector<CBaseLayout*> to;
  ForEachChild([&](CBaseLayout& child) { from.push_back(&child); });
  copy.ForEachChild([&](CBaseLayout& child) { to.push_back(&child); });
  // Stops at the shorter list, so children that have no counterpart are not completed.
  for (size_t i = 0; i < from.size() && i < to.size(); ++i) {
    if (from[i] == this) break;
    from[i]->CompleteCopy(*to[i]);
  }
}

void CBaseLayout::ResolveStyleNames() { Record("ResolveStyleNames"); }
void CBaseLayout::ForgetStyleNames() { Record("ForgetStyleNames"); }

void CBaseLayout::ClearNeedsLayoutTree() {
  std::vector<CBaseLayout*> pending{this};
  std::vector<CBaseLayout*> seen;
  while (!pending.empty()) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    // SetFlagBits passes over layouts whose bit is already clear, so only those that change are
    // marked as modified. Nothing is invalidated here.
    at->SetFlagBits(kFirstFlags, kNeedsLayout, false);
    at->ForEachChild([&](CBaseLayout& child) { pending.push_back(&child); });
  }
}

void CBaseLayout::CopyStyleSettingsFrom(const CBaseLayout& source) {
  if (&source == this) return;
  BeforeModify();
  for (int word = kFirstFlags; word <= kThirdFlags; ++word) flags_[word] = source.flags_[word];
  overrideWord_ = source.overrideWord_;
  sideBits_ = source.sideBits_;
  layer_ = source.layer_;
  editorId_ = source.editorId_;
  // Runs after the common fields, so that the source can hand over its further settings on top of
  // them.
  source.CopySettingsTo(*this);
  // Must come after the flag words are copied, which would overwrite it. The receiver ends up
  // registered as a style whether or not the source was.
  flags_[kThirdFlags] |= kRegisteredStyle;
}

// --- Document chain ---

void CBaseLayout::LinkTreeIntoDocumentChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
  LinkTreeInto(first.Get(), last.Get());
}

void CBaseLayout::LinkTreeInto(CObjectHandle* first, CObjectHandle* last) {
  std::vector<CBaseLayout*> pending{this};
  std::vector<CBaseLayout*> seen;
  while (!pending.empty()) {
    CBaseLayout* at = pending.back();
    pending.pop_back();
    if (std::find(seen.begin(), seen.end(), at) != seen.end()) continue;
    seen.push_back(at);
    // Does nothing for a layout already in a chain, but its children are still visited, so a
    // partly linked tree gets completed.
    at->LinkInto(first, last);
    // Children pushed last to first: the first is linked first.
    std::vector<CBaseLayout*> children;
    at->ForEachChild([&](CBaseLayout& child) { children.push_back(&child); });
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
}

// Rebuilds the chain while reading. The caller names the previous layout, and each layout joined
// becomes the tail, so calls must come in chain order. False means an end was missing or the
// layout is already in a chain.
bool CBaseLayout::JoinReadChain(CBaseLayout* previous, const CPinnedObjRef& first, const CPinnedObjRef& last) {
  CWeakObjectRef* head = ChainEnd(first.Get());
  CWeakObjectRef* tail = ChainEnd(last.Get());
  if (!head || !tail || chainFirst_) return false;
  // The links from the file are no longer needed, because the chain is rebuilt from the order of
  // the calls.
  readNext_ = readPrevious_ = nullptr;
  CObjectHandle* self = Handle();
  if (previous) {
    previous->nextInChain_ = self;
    previousInChain_ = previous->Handle();
  } else {
    head->SetHeld(self);
    previousInChain_ = nullptr;
  }
  nextInChain_ = nullptr;
  tail->SetHeld(self);
  chainFirst_ = first.Get();
  chainLast_ = last.Get();
  return true;
}

// Appends at the tail. With A and B linked, adding C sets B's next to C, C's previous to B and the
// tail to C. In an empty chain the head and the tail both become C.
void CBaseLayout::LinkInto(CObjectHandle* first, CObjectHandle* last) {
  CWeakObjectRef* head = ChainEnd(first);
  CWeakObjectRef* tail = ChainEnd(last);
  if (!head || !tail || chainFirst_) return;
  CObjectHandle* self = Handle();
  CBaseLayout* previous = Of(tail->Held());
  BeforeModify();
  if (previous) {
    previous->BeforeModify();
    previous->nextInChain_ = self;
  } else {
    head->SetHeld(self);
  }
  // The tail has to be read before SetHeld replaces it below, or the layout would become its own
  // predecessor.
  previousInChain_ = previous ? tail->Held() : nullptr;
  nextInChain_ = nullptr;
  tail->SetHeld(self);
  chainFirst_ = first;
  chainLast_ = last;
}

void CBaseLayout::LeaveDocumentChain() {
  // chainFirst_ tells whether the layout is in a chain. It is cleared at the end, so a second call
  // does nothing.
  if (!chainFirst_) return;
  CBaseLayout* previous = previousInChain_ ? dynamic_cast<CBaseLayout*>(previousInChain_->Current()) : nullptr;
  CBaseLayout* next = nextInChain_ ? dynamic_cast<CBaseLayout*>(nextInChain_->Current()) : nullptr;
  CObjectHandle* self = Handle();
  if (previous) {
    previous->nextInChain_ = nextInChain_;
  } else if (CWeakObjectRef* head = ChainEnd(chainFirst_); head && head->Held() == self) {
    head->SetHeld(nextInChain_);
  }
  if (next) {
    next->previousInChain_ = previousInChain_;
  } else if (CWeakObjectRef* tail = ChainEnd(chainLast_); tail && tail->Held() == self) {
    tail->SetHeld(previousInChain_);
  }
  nextInChain_ = previousInChain_ = chainFirst_ = chainLast_ = nullptr;
}

// Neighbours and chain ends are not told and may still name this layout, so this fits dropping a
// whole chain. To take out a single layout, use LeaveDocumentChain.
void CBaseLayout::ForgetDocumentChain() {
  nextInChain_ = previousInChain_ = chainFirst_ = chainLast_ = nullptr;
  readNext_ = readPrevious_ = nullptr;
}

// --- Recorded stand-ins ---

void CBaseLayout::InitDefaults(const char* kind, int64_t option) {
  // Every suspend needs its resume, so nothing between the two may return early.
  SuspendInvalidation();
  Record(kind, {option});
  ResumeInvalidation();
}

void CBaseLayout::InitDefaults(const char* kind, std::vector<int64_t> values) {
  SuspendInvalidation();
  Record(kind, std::move(values));
  ResumeInvalidation();
}

void CBaseLayout::Record(const char* name, std::vector<int64_t> values) {
  // The calls are kept in the order they were made, and a repeated call adds a further entry.
  calls_.push_back(Call{name, std::move(values)});
}

// This setter and those down to SetFlowFlagsB only add an entry with their arguments to calls_; no
// field of the layout changes.
void CBaseLayout::SetPlacement(uint8_t placement) { Record("SetPlacement", {placement}); }

void CBaseLayout::SetPosition(int32_t x, int32_t y) { Record("SetPosition", {x, y}); }

void CBaseLayout::SetWrapKind(uint16_t kind) { Record("SetWrapKind", {kind}); }

void CBaseLayout::SetWrapSide(uint16_t side) { Record("SetWrapSide", {side}); }

void CBaseLayout::SetFlowFlagsA() { Record("SetFlowFlagsA"); }

void CBaseLayout::SetFlowFlagsB() { Record("SetFlowFlagsB"); }

void CBaseLayout::SetSecondOptionLowBits(uint32_t mask) {
  Record("SetOptionBits72Low", {mask});
  // The mask holds orders in pairs: 1 sets and 2 clears the first bit, 4 sets and 8 clears the
  // second. A mask of 9 sets the first and clears the second. If both of a pair are given,
  // clearing wins because it runs later.
  if (mask & 1) SetFlagBits(kSecondFlags, kOptionLowBit0, true);
  if (mask & 2) SetFlagBits(kSecondFlags, kOptionLowBit0, false);
  if (mask & 4) SetFlagBits(kSecondFlags, kOptionLowBit1, true);
  if (mask & 8) SetFlagBits(kSecondFlags, kOptionLowBit1, false);
}

void CBaseLayout::SetOptionBit1(bool on) {
  // Recorded even when the bit already has the value, while SetFlagBits then does nothing.
  Record("SetOptionBit1", {on});
  SetFlagBits(kFirstFlags, kOptionBit1, on);
}

void CBaseLayout::SetOptionBit17(bool on) {
  Record("SetOptionBit17", {on});
  SetFlagBits(kFirstFlags, kOptionBit17, on);
}

void CBaseLayout::SetBackgroundFill(uint16_t red, uint16_t green, uint16_t blue) {
  Record("SetBackgroundFill", {red, green, blue});
}

void CBaseLayout::SetBorder(uint16_t style, int32_t width, uint8_t sides) {
  Record("SetBorder", {style, width, sides});
}

void CBaseLayout::SetField45(uint8_t value) {
  Record("SetField45", {value});
  uint32_t& flags = flags_[kSecondFlags];
  // The value is shifted into place, and what does not fit the field is cut off by the mask, so
  // neighbouring flags are not touched.
  uint32_t next = (flags & ~kField45Mask) | ((uint32_t{value} << kField45Shift) & kField45Mask);
  // The call is already recorded at this point; an equal value only skips BeforeModify and the
  // write.
  if (next == flags) return;
  BeforeModify();
  flags = next;
}

}  // namespace scx
