// The base of every layout of a document: its three flag words, override
// word, side bits, editor byte, its place in its foundry's chain of all
// layouts and its change record; the one fixed set of operations every
// layout answers, each with a neutral default, so that no caller tests a
// layout's class; invalidation; the layer-ordered tree, its walks, copies
// and facing pages. The stored part every layout starts its record with is
// written and read here ('VLay', and 'LLay' with the type name).
#ifndef SCX_LAYOUT_BASELAYOUT_H
#define SCX_LAYOUT_BASELAYOUT_H

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/PropertyCarrier.h"
#include "core/strings/AtomString.h"
#include "layout/LayoutPoint.h"

namespace scx {

class CAnchorPosition;
class CObjectOwner;
class CBorderSides;
class CDynString;
class CFill;
class CFourSides;
class CJoinStuff;
class CRotation;
class CShadowValue;
class CUseWhen;
// The value records of the layout pieces and the numeric format; their
// classes come with the pieces.
class CLayoutGeometry;
class CLayoutMargins;
class CLayoutScale;
class CPairArray;
class CLayoutRelation;
class CNumericFormat;

// What invalidation keeps of a layout between reports: made on first need,
// freed once every word is 0 again.
struct CLayoutChangeRecord {
  uint16_t pending = 0;
  uint16_t changedChildren = 0;
  uint16_t parentReason = 0;
  uint16_t suspended = 0;
  bool IsClear() const { return !pending && !changedChildren && !parentReason && !suspended; }
};

// Originals and their copies while a tree of layouts is copied.
class CLayoutCopyMap {
 public:
  void Add(CObjectHandle* original, const CObjRef& copy) { pairs_.emplace_back(original, copy); }
  CObjectHandle* Find(CObjectHandle* original) const;

 private:
  std::vector<std::pair<CObjectHandle*, CObjRef>> pairs_;
};

// A column setter's keep flag: a bulk take-over keeps the style's columns
// group as it is; a single change takes the group over first.
enum class ColumnKeep : uint8_t { kTakeOver, kKeep };

class CBaseLayout : public CPropertyCarrier {
 public:
  // Invalidation reasons.
  static constexpr uint16_t kReasonAppearance = 0x01;
  static constexpr uint16_t kReasonRemoved = 0x02;
  static constexpr uint16_t kReasonInserted = 0x04;
  static constexpr uint16_t kReasonMetrics = 0x08;
  static constexpr uint16_t kReasonAnchor = 0x10;
  static constexpr uint16_t kReasonSize = 0x20;
  static constexpr uint16_t kReasonContent = 0x40;
  static constexpr uint16_t kReasonArrangement = 0x100;

  // Option word.
  static constexpr uint32_t kOptionBit0 = 1u << 0;
  static constexpr uint32_t kOptionBit1 = 1u << 1;
  static constexpr uint32_t kOptionBit2 = 1u << 2;
  static constexpr uint32_t kOptionBit3 = 1u << 3;
  static constexpr uint32_t kProtected = 1u << 4;
  static constexpr uint32_t kChangedMark = 1u << 5;
  static constexpr uint32_t kViewportBusy = 1u << 6;
  // Bulk mode: setters skip their fit adjustments (the same bit).
  static constexpr uint32_t kBulkMode = kViewportBusy;
  static constexpr uint32_t kOptionBit7 = 1u << 7;
  static constexpr uint32_t kOptionBit8 = 1u << 8;
  static constexpr uint32_t kNameOption = 1u << 9;
  static constexpr uint32_t kOptionBit10 = 1u << 10;
  static constexpr uint32_t kOptionBit11 = 1u << 11;
  static constexpr uint32_t kOptionBit12 = 1u << 12;
  static constexpr uint32_t kOptionBit13 = 1u << 13;
  static constexpr uint32_t kOptionBit14 = 1u << 14;
  static constexpr uint32_t kOptionBit15 = 1u << 15;
  static constexpr uint32_t kOptionBit16 = 1u << 16;
  static constexpr uint32_t kOptionBit17 = 1u << 17;
  static constexpr uint32_t kSpanPart = 1u << 18;
  static constexpr uint32_t kOptionBit19 = 1u << 19;
  static constexpr uint32_t kOptionBit21 = 1u << 21;
  static constexpr uint32_t kRevisionInserted = 1u << 22;
  static constexpr uint32_t kRevisionDeleted = 1u << 23;
  static constexpr uint32_t kOptionBit24 = 1u << 24;
  static constexpr uint32_t kNeedsLayout = 1u << 25;
  static constexpr uint32_t kContentOptionOff = 1u << 26;
  static constexpr uint32_t kFacingPages = 1u << 27;
  static constexpr uint32_t kOptionBit28 = 1u << 28;
  static constexpr uint32_t kOptionBit29 = 1u << 29;
  static constexpr uint32_t kOptionBit30 = 1u << 30;
  static constexpr uint32_t kOptionBit31 = 1u << 31;
  // Option bits never stored.
  static constexpr uint32_t kUnstoredOptionBits = kOptionBit15 | (1u << 20);
  // Second option word.
  static constexpr uint32_t kOptionLowBit0 = 1u << 0;
  static constexpr uint32_t kOptionLowBit1 = 1u << 1;
  static constexpr uint32_t kOptionB2 = 1u << 2;
  static constexpr uint32_t kSecondOptionBit3 = 1u << 3;
  static constexpr int kField45Shift = 4;
  static constexpr uint32_t kField45Mask = 3u << kField45Shift;
  static constexpr uint32_t kOption372 = 1u << 6;
  static constexpr uint32_t kOptionB7 = 1u << 7;
  static constexpr uint32_t kAnchorChanging = 1u << 9;
  // The layout holds no object reference on the content it shows.
  static constexpr uint32_t kContentHeld = 1u << 10;
  // The element that anchors the layout may not be deleted.
  static constexpr uint32_t kKeepAnchor = 1u << 12;
  static constexpr uint32_t kSidePair3 = 1u << 13;
  static constexpr uint32_t kSidePair2 = 1u << 14;
  static constexpr uint32_t kSidePair0 = 1u << 15;
  static constexpr uint32_t kSidePair1 = 1u << 16;
  static constexpr uint32_t kNoChangedMark = 1u << 17;
  static constexpr uint32_t kNotEditable = 1u << 19;
  static constexpr uint32_t kSideMarginsFromParent = 1u << 20;
  static constexpr uint32_t kOptionB24 = 1u << 24;
  static constexpr uint32_t kColumnsOverrideToo = 1u << 25;
  // A group take-over is under way.
  static constexpr uint32_t kTakeOverBusy = 1u << 26;
  static constexpr uint32_t kMadeFromStyle = 1u << 27;
  static constexpr uint32_t kStyleOwned = 1u << 28;
  static constexpr uint32_t kSweptButUsed = 1u << 29;
  static constexpr uint32_t kOption546 = 1u << 30;
  // State word.
  static constexpr uint32_t kValidityBits = 0x7;
  static constexpr uint32_t kRegisteredStyle = 1u << 3;
  static constexpr uint32_t kBorderOptionBit4 = 1u << 4;
  static constexpr uint32_t kBorderOptionBit5 = 1u << 5;
  static constexpr uint32_t kStateBit7 = 1u << 7;
  static constexpr uint32_t kValueChanged = 1u << 9;
  static constexpr uint32_t kAutoSized = 1u << 10;
  static constexpr uint32_t kOriginValid = 1u << 0;
  static constexpr uint32_t kWidthValid = 1u << 1;
  static constexpr uint32_t kHeightValid = 1u << 2;
  enum FlagWord : int { kFirstFlags, kSecondFlags, kThirdFlags };
  // Override bits: which groups of settings are the layout's own.
  enum OverrideBit : int {
    kOverrideAnchor = 0,
    kOverrideSize = 1,
    kOverrideMargins = 2,
    kOverrideBorder = 3,
    kOverrideBackground = 4,
    kOverrideShadow = 5,
    kOverrideJoin = 6,
    kOverrideColumns = 7,
    kOverrideGeometry = 8,
    kOverrideScale = 9,
    kOverrideNumericFormat = 10,
    kOverrideTabRack = 11,
    kOverrideName = 12,
    kOverrideCellValueKind = 13,
    kOverrideSettings = 15,
    kOverrideInnerMargins = 16,
  };

  // The layer a layout answers unless one is set.
  static constexpr uint8_t kDefaultLayer = 2;

  // One setter or initialiser call the foundry made, for the order checks.
  struct Call {
    std::string name;
    std::vector<int64_t> values;
  };

  explicit CBaseLayout(uint32_t entryNumber = kNoEntryNumber) : CPropertyCarrier(entryNumber) {}
  // The property-carrier part, then the layout's own fields ('VLay'). The
  // chain links are kept aside until the foundry takes the chain up.
  CBaseLayout(CObjectStream& stream, CObjectHandle& handle);
  // A version copy of the stored words; it stands in no chain and holds no
  // style (only the roots, which have none, keep versions).
  CBaseLayout(VersionCopyTag tag, CBaseLayout& original);
  ~CBaseLayout() override;

  // --- Persistent family ---
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;
  bool IsLayout() const override { return true; }
  void BeforeAnchorChange() override;
  void AfterAnchorChange() override;
  void OnLinked() override;
  void OnUnlinked() override;

  // --- Sizes ---
  virtual void GetSize(int32_t* width, int32_t* height) const;
  virtual int32_t GetHeight() const { return 0; }
  virtual void SetHeight(int32_t) {}
  virtual int32_t GetDeclaredHeight() const { return 0; }
  virtual void SetDeclaredHeight(int32_t) {}
  virtual int32_t GetDeclaredHeightAlias() const { return GetDeclaredHeight(); }
  virtual int32_t GetDeclaredWidth() const { return 0; }
  virtual int32_t GetWidth() const { return 0; }
  virtual int32_t GetInnerWidth() const;
  virtual void SetWidth(int32_t) {}
  virtual void SetSizeExtra(int32_t) {}
  virtual const void* GetSizeExtra() const { return nullptr; }

  // --- Origin and scale ---
  virtual void GetOrigin(CLayoutPoint& at) const { at = {}; }
  virtual void GetGeometryPosition(CLayoutPoint& at) const { at = {}; }
  virtual void SetGeometryPosition(int32_t, int32_t) {}
  virtual void GetScaleOffset(CLayoutPoint& at) const { at = {}; }
  virtual void SetScaleOffset(int32_t, int32_t) {}
  virtual uint16_t GetScaleMode() const { return 18; }
  virtual void SetScaleMode(uint16_t) {}
  virtual uint16_t GetScaleFlag1() const { return 0; }
  virtual void SetScaleFlag1(uint16_t) {}
  virtual uint16_t GetScaleFlag0() const { return 0; }
  virtual void SetScaleFlag0(uint16_t) {}
  virtual int32_t GetScalePercent() const { return 1000; }
  virtual void SetScalePercent(int32_t) {}
  virtual int32_t GetScaleWidth() const { return 0; }
  virtual void SetScaleWidth(int32_t) {}
  virtual int32_t GetScaleHeight() const { return 0; }
  virtual void SetScaleHeight(int32_t) {}
  virtual uint16_t GetScaleWord() const { return 0; }
  virtual void SetScaleWord(uint16_t) {}

  // --- Value groups: fill the caller's record, answer the supplying piece ---
  virtual CObjRef GetGeometry(CLayoutGeometry&) const { return CObjRef(); }
  virtual CObjRef GetMargins(CLayoutMargins&) const { return CObjRef(); }
  virtual CObjRef GetScale(CLayoutScale&) const { return CObjRef(); }
  virtual CObjRef GetColumns(CPairArray&) const { return CObjRef(); }
  virtual CObjRef GetRelation(CLayoutRelation&) const { return CObjRef(); }

  // --- Margins, outer margins (2) and inner margins ---
  virtual void SetSidesByMask(const CFourSides&, uint16_t) {}
  virtual int32_t GetLeftMarginFor(CBaseLayout*) const { return GetLeftMargin(); }
  virtual int32_t GetLeftMargin() const { return 0; }
  virtual void SetLeftMargin(int32_t) {}
  virtual int32_t GetTopMarginFor(CBaseLayout*) const { return GetTopMargin(); }
  virtual int32_t GetTopMargin() const { return 0; }
  virtual void SetTopMargin(int32_t) {}
  virtual int32_t GetRightMarginFor(CBaseLayout*) const { return GetRightMargin(); }
  virtual int32_t GetRightMargin() const { return 0; }
  virtual void SetRightMargin(int32_t) {}
  virtual int32_t GetBottomMarginFor(CBaseLayout*) const { return GetBottomMargin(); }
  virtual int32_t GetBottomMargin() const { return 0; }
  virtual void SetBottomMargin(int32_t) {}
  virtual int32_t GetLeftMargin2() const { return 0; }
  virtual void SetLeftMargin2(int32_t) {}
  virtual int32_t GetTopMargin2() const { return 0; }
  virtual void SetTopMargin2(int32_t) {}
  virtual int32_t GetRightMargin2() const { return 0; }
  virtual void SetRightMargin2(int32_t) {}
  virtual int32_t GetBottomMargin2() const { return 0; }
  virtual void SetBottomMargin2(int32_t) {}
  virtual int32_t GetLeftInnerMargin() const { return 0; }
  virtual void SetLeftInnerMargin(int32_t) {}
  virtual int32_t GetTopInnerMarginFor(CBaseLayout*) const { return 0; }
  virtual void SetTopInnerMargin(int32_t) {}
  virtual int32_t GetRightInnerMargin() const { return 0; }
  virtual void SetRightInnerMargin(int32_t) {}
  virtual int32_t GetBottomInnerMarginFor(CBaseLayout*) const { return 0; }
  virtual void SetBottomInnerMargin(int32_t) {}

  // --- Columns ---
  virtual uint16_t GetColumnCountFor(CBaseLayout*) const { return GetColumnCount(); }
  virtual uint16_t GetColumnCount() const { return 1; }
  virtual void SetColumnCount(uint16_t) {}
  virtual int32_t GetColumnWidthFor(CBaseLayout*, uint16_t index) const { return GetColumnWidth(index); }
  virtual int32_t GetColumnWidth(uint16_t) const { return GetInnerWidth(); }
  virtual void SetColumnWidth(uint16_t, int32_t, ColumnKeep) {}
  virtual int32_t GetColumnGap() const { return kDefaultColumnGap; }
  virtual int32_t GetColumnGapAt(uint16_t) const { return kDefaultColumnGap; }
  virtual int32_t GetColumnGapAtFor(CBaseLayout*, uint16_t index) const { return GetColumnGapAt(index); }
  virtual void SetColumnGap(int32_t) {}
  virtual void SetColumnGapAt(uint16_t, int32_t, ColumnKeep) {}

  // --- Angle and rotation ---
  virtual const CRotation& GetGeometryWord() const;
  virtual void SetGeometryWord(const CRotation&) {}
  virtual uint16_t GetRotation() const { return 0; }
  virtual void SetRotation(uint16_t) {}

  // --- Borders, gutter, background, cell value kind, numeric format, shadow, join ---
  virtual const CBorderSides& GetCellLines() const { return GetBorder(); }
  virtual void SetCellLines(const CBorderSides&) {}
  virtual void GetEffectiveBorder(CBorderSides& border, uint16_t mask) const;
  virtual const CBorderSides& GetBorder() const;
  virtual void GetInsetBorder(CBorderSides& border) const { GetEffectiveBorder(border, 15); }
  virtual void SetBorder(const CBorderSides&) {}
  virtual void ChangeBorder(const CBorderSides& border, uint16_t) { SetBorder(border); }
  virtual const CBorderSides& GetGutter() const;
  virtual void SetGutter(const CBorderSides&) {}
  virtual const CFill& GetBackground() const;
  virtual void SetBackground(const CFill&) {}
  virtual const uint16_t& GetCellValueKind() const;
  virtual void SetCellValueKind(uint16_t) {}
  virtual const CNumericFormat* GetNumericFormat() const;
  virtual void SetNumericFormat(const CNumericFormat&) {}
  virtual const CShadowValue& GetShadow() const;
  virtual void SetShadow(const CShadowValue&) {}
  virtual const CJoinStuff& GetJoin() const;
  virtual void SetJoin(const CJoinStuff&) {}

  // --- Content, name option and text, settings record, anchor ---
  virtual void SetContent(CObjectHandle*, bool) {}
  virtual uint16_t GetNameOption() const { return HasOption(kNameOption); }
  virtual void SetNameOption(uint16_t on);
  virtual void GetNameText(char* buffer, size_t size) const;
  virtual void SetNameText(const char*) {}
  // The name text as an atom (none for the root), so that a name of any
  // length is taken over whole.
  virtual int32_t GetNameTextAtom() const { return kNoAtom; }
  virtual void SetNameTextAtom(int32_t) {}
  virtual void GetRecordText(CDynString& text) const;
  virtual int32_t GetRecordTextAtom() const { return kNoAtom; }
  virtual void SetRecordText(const char*) {}
  virtual void SetRecordTextAtom(int32_t) {}
  virtual uint16_t GetAnchorMode() const { return 1; }
  virtual void SetAnchorMode(uint16_t) {}
  virtual uint16_t GetAnchorKind() const { return 1; }
  virtual void SetAnchorKind(uint16_t) {}
  virtual uint16_t GetAnchorAlign() const { return 1; }
  virtual void SetAnchorAlign(uint16_t) {}
  virtual void GetOffset(CLayoutPoint& at) const { at = {}; }
  virtual void SetOffset(int32_t, int32_t) {}
  virtual void GetAlignPair(uint16_t& first, uint16_t& second) const {
    first = 1;
    second = 3;
  }
  virtual void SetAlignPair(uint16_t, uint16_t) {}
  virtual uint16_t GetRelationFlag() const { return 0; }
  virtual void SetRelationFlag(uint16_t) {}
  virtual void SetRecordValue(int32_t) {}
  virtual int32_t GetRecordValue() const { return 0; }

  // --- Copies and header ---
  // A copy of this layout and its children bound to the foundry, entered
  // into the copy map.
  virtual CObjRef CopyIntoFoundry(CObjectOwner& foundry, CLayoutCopyMap& map, uint16_t a, uint16_t b, uint16_t c);
  virtual CObjRef CopyAsStyleIntoFoundry(CObjectOwner& foundry, CLayoutCopyMap& map, uint16_t a);
  virtual void OnStyleApplied() {}
  virtual CObjRef CreateHeader(uint16_t) { return CObjRef(); }
  virtual void RemoveHeader() {}
  virtual CObjRef GetHeader() const { return CObjRef(); }

  // --- Kind tests and footer ---
  virtual uint16_t IsFrame() const { return 0; }
  virtual uint16_t IsDropCap() const { return 0; }
  virtual uint16_t IsRow() const { return 0; }
  virtual uint16_t IsCell() const { return 0; }
  virtual uint16_t IsParallelColumnsBlock() const { return 0; }
  virtual uint16_t IsFootnoteCell() const { return 0; }
  virtual uint16_t IsPage() const { return 0; }
  virtual uint16_t IsHeader() const { return 0; }
  virtual uint16_t IsViewport() const { return 0; }
  virtual uint16_t IsNoteText() const { return 0; }
  virtual uint16_t IsContinuedOn() const { return 0; }
  virtual uint16_t IsNoteLayout() const { return 0; }
  virtual CObjRef CreateFooter(uint16_t) { return CObjRef(); }
  virtual void RemoveFooter() {}
  virtual CObjRef GetFooter() const { return CObjRef(); }
  virtual uint16_t IsFooter() const { return 0; }
  virtual uint16_t IsEmptyLayout() const { return 1; }

  // --- Style ---
  virtual void ApplyStyle(CObjectHandle*, uint16_t) {}
  // The style this layout is based on (none for a style without a base).
  virtual void SetStyle(CObjectHandle* style, bool a, bool b, bool c, bool d);
  virtual CObjectHandle* GetStyle() const { return nullptr; }
  // Every layout of the foundry's chain based on this layout, when it is
  // a registered style; none otherwise.
  virtual std::vector<CObjRef> GetLayoutsUsingStyle() const;

  // --- Use-when condition ---
  virtual uint16_t TestUseWhen(uint16_t) const { return 1; }
  virtual const CUseWhen* GetUseWhen() const { return nullptr; }
  virtual void SetUseWhen(const CUseWhen&) {}
  virtual uint16_t IsUseWhenAlways() const { return 1; }
  virtual void SetUseWhenAlways() {}
  virtual uint16_t IsUseWhenEqual() const { return 0; }
  virtual uint16_t GetUseWhenEqualValue() const { return 0; }
  virtual void SetUseWhenEqual() {}
  virtual void SetUseWhenEqualValue(uint16_t) {}
  virtual uint16_t IsUseWhenNotEqual() const { return 0; }
  virtual void SetUseWhenNotEqual() {}
  virtual void SetUseWhenNotEqualValue(uint16_t) {}
  virtual uint16_t IsUseWhenAtLeast() const { return 0; }
  virtual void SetUseWhenAtLeast() {}
  virtual void SetUseWhenAtLeastValue(uint16_t) {}
  virtual uint16_t IsUseWhenEven() const { return 0; }
  virtual void SetUseWhenEven() {}
  virtual uint16_t IsUseWhenOdd() const { return 0; }
  virtual void SetUseWhenOdd() {}
  virtual void SetUseWhenValue(uint16_t) {}
  virtual uint16_t GetUseWhenValue() const { return 0; }

  // --- Border option, gap, settings record, layer ---
  virtual uint16_t GetBorderOption() const;
  virtual void SetBorderOption(uint16_t option);
  virtual int32_t GetGap() const { return kDefaultGap; }
  virtual void SetGap(int32_t) {}
  virtual int32_t GetRecordDistance() const { return kDefaultGap; }
  virtual void SetRecordDistance(int32_t) {}
  virtual uint16_t GetRecordKind() const { return 0; }
  virtual void SetRecordKind(uint16_t) {}
  virtual void SetLayer(uint8_t layer) { layer_ = layer; }
  virtual uint8_t GetLayer() const { return layer_; }
  virtual int32_t GetTopLevelValue(uint16_t, int32_t value) const { return value; }

  // --- Option bits and side bits ---
  virtual uint16_t IsSpanPart() const { return HasOption(kSpanPart); }
  virtual uint16_t GetOptionBit13() const { return 0; }
  virtual uint16_t GetOptionBit12() const { return 0; }
  virtual uint16_t GetOptionBit28() const { return 0; }
  virtual uint16_t GetOptionBit29() const { return 0; }
  virtual uint16_t IsProtected() const;
  virtual uint16_t GetOptionBit21() const { return 0; }
  virtual uint16_t GetOptionBit0() const { return HasOption(kOptionBit0); }
  virtual uint16_t GetOptionB7() const { return HasSecond(kOptionB7); }
  virtual uint16_t GetOptionB01() const { return static_cast<uint16_t>(flags_[kSecondFlags] & 3u); }
  virtual uint16_t GetOptionB45() const { return static_cast<uint16_t>(flags_[kSecondFlags] & kField45Mask); }
  virtual void SetOptionB45(uint16_t bits);
  // The kind-name atom of the class; none for the root.
  virtual int32_t GetTypeName() const { return kNoAtom; }
  virtual int32_t GetTypeNameFor(CBaseLayout*) const { return GetTypeName(); }
  virtual uint16_t GetOptionBit14() const { return HasOption(kOptionBit14); }
  virtual uint16_t GetOptionBit15() const;
  virtual uint16_t GetOptionBit8() const { return HasOption(kOptionBit8); }
  virtual uint16_t GetOptionBit1() const { return HasOption(kOptionBit1); }
  virtual uint16_t GetOptionBit17() const { return HasOption(kOptionBit17); }
  virtual uint16_t HasAnySideFlag() const { return 0; }
  virtual uint16_t GetSideBits0() const { return 0; }
  virtual uint16_t GetSideBits1() const { return 0; }
  virtual uint16_t GetSideBits2() const { return 0; }
  virtual uint16_t GetSideBits3() const { return 0; }
  virtual uint16_t GetSideBits4() const { return 0; }
  virtual uint16_t GetSideBits5() const { return 0; }
  virtual uint16_t GetSideBits6() const { return 0; }
  virtual uint16_t GetSideBits7() const { return 0; }
  virtual uint16_t GetSideBits8() const { return 0; }
  virtual uint16_t GetOptionBit16() const { return HasOption(kOptionBit16); }
  virtual uint16_t GetOptionBit30() const { return HasOption(kOptionBit30); }
  virtual uint16_t GetOptionBit31() const { return HasOption(kOptionBit31); }
  virtual uint16_t IsGroup() const { return 0; }

  // --- Resize, tab rack, facing pages, API object, validity ---
  virtual uint16_t AcceptsResize() const { return 1; }
  virtual uint16_t AllowsOperation(uint16_t) const { return 1; }
  virtual uint16_t IsRootLayout() const { return 0; }
  virtual CObjRef GetTabRack() const { return CObjRef(); }
  virtual void SetTabRack(CObjectHandle*) {}
  virtual uint16_t GetContentOption() const { return 1; }
  virtual uint16_t GetOptionB2() const { return 0; }
  virtual CObjRef MakeFacingCounterpart() { return CObjRef(); }
  virtual uint16_t GetOptionBit3() const { return HasOption(kOptionBit3); }
  // The layout's API object; none until layout API objects are made here.
  virtual void* CreateContext() { return nullptr; }
  virtual uint16_t HasFacingPages() const { return HasOption(kFacingPages); }
  virtual uint16_t GetOptionB3() const { return HasSecond(kSecondOptionBit3); }
  virtual void TakeContentFromStyle();
  virtual int32_t GetPlacementValue() const { return 0; }
  virtual void SetPlacementValue(int32_t) {}
  virtual CObjRef GetTopLevelLayout() const { return GetTopLevelLayoutRef(); }
  virtual uint16_t GetOptionBit10() const { return HasOption(kOptionBit10); }
  virtual void SetAuxiliaryName(const char*) {}
  virtual const char* GetAuxiliaryName() const { return nullptr; }
  virtual uint16_t IsAnchorKindNot3() const { return GetAnchorKind() != 3; }
  // Whether a copy of the division takes this layout along when it hangs
  // under the division's root layout.
  virtual uint16_t CanCopyWithDivision() const { return 1; }
  virtual void ClearValidity(uint32_t mask);
  virtual void ClearValidityAll() { flags_[kThirdFlags] &= ~kValidityBits; }

  // --- Side-bits setters and preset height ---
  virtual void SetSideBits0() { ChangeSideBits(0x000F, 0, 0, 0); }
  virtual void SetSideBits1() { ChangeSideBits(0x0F00, 0, 0, 0); }
  virtual void SetSideBits2() { ChangeSideBits(0x00F0, 0, 0, 0); }
  virtual void SetSideBits3() { ChangeSideBits(0xF000, 0, 0, 0); }
  virtual CObjectHandle* GetContentRef() const { return GetContent(); }
  virtual void Detach() { DetachIfAttached(this, true); }
  virtual void SetEditable(uint16_t on);
  virtual uint16_t IsEditable() const { return !HasSecond(kNotEditable); }
  virtual void SetSideBits4() { ChangeSideBits(0x00F0, 0x0003, kSidePair0, kSidePair1); }
  virtual void SetSideBits5(int32_t hookArg = 0) {
    ChangeSideBits(0x000F, 0x0030, kSidePair1, kSidePair0, hookArg);
  }
  virtual void SetSideBits6() { ChangeSideBits(0x0F00, 0x3000, kSidePair3, kSidePair2); }
  virtual void SetSideBits7() { ChangeSideBits(0xF000, 0x0300, kSidePair2, kSidePair3); }
  virtual void SetSideBits8() { ChangeNibble(1, 0x8, 0x5, 0); }
  virtual void SetSideBits9() { ChangeNibble(0, 0x8, 0x5, 1); }
  virtual void SetSideBits10() { ChangeNibble(3, 0x8, 0x5, 2); }
  virtual void SetSideBits11() { ChangeNibble(3, 0x0, 0xD, 2); }
  virtual void SetSideBits12() { ChangeNibble(1, 0x0, 0xD, 0); }
  virtual void SetPresetHeight(int32_t) {}
  virtual int32_t GetPresetHeight() const { return 0; }

  // --- Option setters ---
  virtual void SetOptionB7(uint16_t on);
  virtual void SetProtected(uint16_t on) { SetFlagBits(kFirstFlags, kProtected, on != 0); }
  virtual void SetOptionBit21(uint16_t on);
  virtual void SetOptionBit12(uint16_t on);
  virtual void SetOptionBit28(uint16_t on);
  virtual void SetOptionBit29(uint16_t on);
  virtual void SetOptionBit13(uint16_t on) { SetFlagBits(kFirstFlags, kOptionBit13, on != 0); }
  virtual void SetOptionBit0(uint16_t on);
  virtual void SetOptionB2(uint16_t on) { SetFlagBits(kSecondFlags, kOptionB2, on != 0); }

  // --- Table positions, cell values, flow, style refresh ---
  virtual uint16_t GetRowNumber() const { return 0; }
  virtual uint16_t GetColumnNumber() const { return 0; }
  virtual uint16_t GetRowSpan() const { return 0; }
  virtual uint16_t GetColumnSpan() const { return 0; }
  virtual uint16_t IsOptionB24Clear() const { return !HasSecond(kOptionB24); }
  virtual uint16_t GetOption546() const { return 0; }
  virtual void SetOption546(uint16_t on) { SetFlagBits(kSecondFlags, kOption546, on != 0); }
  // The cell's value; none with status 3 for a layout that holds none.
  virtual CObjRef GetCellValue(uint16_t* status) const;
  virtual void SetCellNumber(double) {}
  virtual void SetValueChanged(uint16_t) {}
  virtual uint16_t IsValueChanged() const { return 1; }
  virtual void GetFormulaText(CDynString&) const {}
  virtual void CopyFormulaTo(void* context, CBaseLayout* target);
  virtual void NotifyValueChanged() {}
  virtual uint16_t IsBefore(CBaseLayout* other);
  virtual uint16_t CheckTextAnchor() { return 0; }
  virtual CObjectHandle* FindChildByName(const char* name) { return CNamedTreeObject::FindChildByName(name); }
  virtual void GetBorderWidths(CFourSides& widths) const;
  virtual uint16_t GetSideMarginsFromParent() const { return HasSecond(kSideMarginsFromParent); }
  virtual void SetSideMarginsFromParent(uint16_t on) { SetFlagBits(kSecondFlags, kSideMarginsFromParent, on != 0); }
  virtual uint16_t GetOption372() const;
  virtual void SetOption372(uint16_t on) { SetFlagBits(kSecondFlags, kOption372, on != 0); }
  virtual void SetOptionBit7(uint16_t on);
  virtual uint16_t GetOptionBit11() const { return HasOption(kOptionBit11); }
  virtual uint16_t IsDefault() const { return overrideWord_ == 0 && !HasName(); }
  virtual uint16_t IsAutoSized() const { return 0; }
  virtual void SetAutoSized(uint16_t) {}
  virtual uint16_t GetParentOption151() const;
  virtual const char* GetInheritedText() const;
  virtual void SetInheritedText(const char*) {}
  virtual uint16_t IsTableLike() const { return 0; }
  virtual CObjRef GetPreviousFlowParagraph() const { return CObjRef(); }
  virtual CObjRef GetNextFlowParagraph() const { return CObjRef(); }
  virtual CObjRef GetLayoutHint() const { return CObjRef(); }
  virtual void CreateDefaultChildren() {}
  virtual void CreateDefaultContent() {}
  virtual uint16_t ShowsStoryOrNothing() const;
  virtual uint16_t DiffersFromDecoration(const CBaseLayout* other) const;
  virtual uint16_t AcceptsStyleChildren() const { return 1; }
  virtual void RefreshFromStyle() {}

  // --- Override tests and clears ---
  virtual uint16_t IsAnchorOverridden() const { return HasOverride(0); }
  virtual void ClearAnchorOverride();
  virtual uint16_t IsSizeOverridden() const { return HasOverride(1); }
  virtual void ClearSizeOverride();
  virtual uint16_t IsMarginsOverridden() const { return HasOverride(2); }
  virtual void ClearMarginsOverride() { ClearOverrideBit(2); }
  virtual uint16_t IsBorderOverridden() const { return HasOverride(3); }
  virtual void ClearBorderOverride() { ClearOverrideBit(3); }
  virtual uint16_t IsBackgroundOverridden() const { return HasOverride(4); }
  virtual void ClearBackgroundOverride() { ClearOverrideBit(4); }
  virtual uint16_t IsJoinOverridden() const { return HasOverride(6); }
  virtual void ClearJoinOverride() { ClearOverrideBit(6); }
  virtual uint16_t IsShadowOverridden() const { return HasOverride(5); }
  virtual void ClearShadowOverride() { ClearOverrideBit(5); }
  virtual uint16_t IsTabRackOverridden() const { return HasOverride(11); }
  virtual void ClearTabRackOverride() { ClearOverrideBit(11); }
  virtual uint16_t IsNameOverridden() const { return HasOverride(12); }
  virtual void ClearNameOverride() { ClearOverrideBit(12); }
  virtual uint16_t IsNumericFormatOverridden() const { return HasOverride(10); }
  virtual void ClearNumericFormatOverride() { ClearOverrideBit(10); }
  virtual uint16_t IsSettingsRecordOverridden() const { return HasOverride(15); }
  virtual void ClearSettingsRecordOverride() { ClearOverrideBit(15); }
  virtual uint16_t IsGeometryOverridden() const { return HasOverride(8); }
  virtual void ClearGeometryOverride() { ClearOverrideBit(8); }
  virtual uint16_t IsScaleOverridden() const { return HasOverride(9); }
  virtual void ClearScaleOverride() { ClearOverrideBit(9); }
  virtual uint16_t IsColumnsOverridden() const { return HasOverride(7); }
  virtual void ClearColumnsOverride();
  virtual uint16_t IsCellValueKindOverridden() const { return HasOverride(13); }
  virtual void ClearCellValueKindOverride() { ClearOverrideBit(13); }

  // --- Tables of contents, notes, drop caps, frame chains, content, insertion ---
  virtual uint16_t IsTOCLayout() const { return 0; }
  virtual uint16_t IsPageBound() const;
  virtual uint16_t IsPageBoundForNotes() const { return IsPageBound(); }
  virtual void OnStyleBordersChanged() {}
  virtual void OnCellStylesChanged() {}
  virtual uint16_t IsTextAttached() const { return 0; }
  virtual uint16_t GetOption649() const { return 1; }
  virtual void ClearCaches() {}
  virtual uint16_t GetStateBit7() const { return HasState(kStateBit7); }
  virtual uint16_t AllowsContentChange() const { return 1; }
  // Flags onto the target, then copies of the children (last to first,
  // each added first in its layer, so they keep their order), then the
  // named properties.
  virtual void CopyContentsTo(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target, uint16_t a,
                              uint16_t b, uint16_t c);
  virtual uint16_t GetDropCapLines() const { return 3; }
  virtual void SetDropCapLines(uint16_t) {}
  virtual uint16_t GetDropCapKind() const { return 1; }
  virtual void SetDropCapKind(uint16_t) {}
  virtual uint16_t LinkToNamed(const char*) { return 0; }
  virtual const char* GetNextFrameName() const { return ""; }
  virtual CObjRef GetPreviousFrame() const { return CObjRef(); }
  virtual CObjRef GetNextFrame() const { return CObjRef(); }
  virtual void UnlinkFromChain() {}
  virtual CObjectHandle* GetContent() const { return nullptr; }
  // After a document is copied, every layout of the copy re-links what it
  // named by name (frame chains), then forgets those names.
  virtual void RelinkByNames() {}
  virtual void RememberLinkNames() {}
  virtual void ForgetLinkNames() {}
  // The source finishes its copy, here and in every child pair; the plain
  // layouts only record it.
  virtual void CompleteCopy(CBaseLayout& copy) const;
  // The hooks a paste runs on a copy: the style names it kept become
  // styles of its new foundry, then are forgotten. Recorded.
  virtual void ResolveStyleNames();
  virtual void ForgetStyleNames();
  virtual void SetStyleReference(CObjectHandle*) {}
  virtual void RefitColumns() {}
  virtual uint16_t IsBoundingLayout() const { return 0; }
  // Children in layer order; the neighbour counts only in the child's layer.
  virtual void InsertChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg);

  // --- Helpers of the root ---
  void GetInsets(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom, CBaseLayout* requester) const;
  int32_t GetHorizontalInsets(CBaseLayout* requester) const;
  int32_t GetVerticalInsets(CBaseLayout* requester) const;
  bool HasTextRelativeAnchor() const;
  bool IsAnchoredInText();
  CObjRef GetFlowStoryRef() const;
  bool IsInTextFlow() const { return !GetFlowStoryRef().IsEmpty(); }
  CObjRef GetAnchoredAncestorRef() const;
  uint16_t WidthFollowsContent() const { return GetSideBits2() || GetSideBits3(); }
  uint16_t HeightFollowsContent() const { return GetSideBits0() || GetSideBits1(); }
  uint16_t GetEffectiveRotation() const;
  uint16_t GetEnclosingRotation() const;
  CObjRef GetAnchoringLayoutRef() const;
  const CUseWhen* GetInheritedUseWhen() const;
  void CopyUseWhenFrom(const CBaseLayout& other);
  void SetUseWhenKind(uint16_t kind);
  uint16_t HasUseWhenPageAfter(uint16_t page) const;
  uint16_t GetRevisionState() const;
  void SetOptionBit22(uint16_t on);
  void SetOptionBit23(uint16_t on);
  void StampEditor();
  void SetEditorId(uint8_t id);
  bool HasEditorId(uint8_t id) const { return editorId_ == id; }
  void SetOptionBit24(uint16_t on);
  void SetOptionB24(uint16_t on);
  void GetTypeNameText(char* buffer, size_t size) const;
  std::string GetContentName() const;
  bool SetStyleByName(const char* name);
  CObjRef GetTopDecorationChild() const;
  bool AllDescendantsAcceptResize() const;
  // The page anchor of a page layout; none until pages keep one.
  virtual const CAnchorPosition* GetPageAnchor() const { return nullptr; }

  // --- Invalidation ---
  // The fourth and fifth arguments are kept for the order of the callers.
  void Invalidate(uint16_t reasons, uint16_t record = 1, int32_t hookArg = 0, int32_t = 0, int32_t = 0,
                  uint16_t mark = 1);
  bool IsInvalidationAllowed() const;
  void SuspendInvalidation();
  void ResumeInvalidation();
  // The suspension count of this layout alone.
  uint16_t InvalidationSuspended() const { return change_ ? change_->suspended : 0; }
  const CLayoutChangeRecord* ChangeRecord() const { return change_.get(); }
  void MarkChanged();
  void SetChangedRecursive(bool on);
  void AddPendingReasons(uint16_t reasons);
  void SetChildChangeCount(uint16_t n);
  void CountChildChange();
  bool HasPendingUpward(uint16_t reasons) const;
  void TouchAnchorText();
  void ReleaseChangeRecord();
  void ClearChangeRecord();

  // --- Tree ---
  // InsertChild, then the child's subtree takes this layout's option bit
  // 19 and this layout needs layout. Refuses this layout or an ancestor.
  void AddChild(CBaseLayout* child, CBaseLayout* neighbour, bool before, uint16_t invalidateArg);
  void MoveTo(CBaseLayout* newParent, CBaseLayout* neighbour, bool before, bool notify, uint16_t invalidateArg);
  void MoveForward();
  void MoveBackward();
  bool IsFirstInLayer() const;
  bool IsLastInLayer() const;
  static void RemoveFromParent(CBaseLayout* child, bool notify);
  static void DetachIfAttached(CBaseLayout* layout, bool notify = true);
  // Children from first to last (to the end when last is none).
  void RemoveChildren(CBaseLayout* first, CBaseLayout* last, bool notify);
  CObjRef FindChildByTypeName(int32_t atom) const;
  CObjRef FindNextSiblingOfSameType() const;
  CObjRef FindPreviousSiblingOfSameType() const;
  CObjRef GetTopLevelLayoutRef() const;
  CObjRef FindGroupAncestor() const;
  // This layout or an ancestor is a registered style.
  bool IsInStyle() const;
  bool IsProtectedUpward() const;
  void CopyLayoutFlags(const CBaseLayout& source);
  void SetOptionBit19Recursive(bool on);

  // --- Copies ---
  CObjRef CopyToDocument(CObjectOwner& foundry, uint16_t a = 1, uint16_t b = 0, uint16_t c = 0);
  CObjRef CopyStyleToDocument(CObjectOwner& foundry, uint16_t a = 1);
  void CopyContentsToDefault(CObjectOwner& foundry, CLayoutCopyMap& map, CBaseLayout& target) {
    CopyContentsTo(foundry, map, target, 1, 1, 0);
  }
  // Takes the source style's settings (flags, layer, editor, description,
  // size and margins); marked as a style. The name stays.
  void CopyStyleSettingsFrom(const CBaseLayout& source);

  // --- Restyling (layout/BaseLayoutRestyle.cpp) ---
  // Sets aside the style-made children, copies the style's children in
  // (none with a copy map), adds back what the user changed.
  void RebuildChildrenFromStyle(CBaseLayout* style, CLayoutCopyMap* map, uint16_t keepText, uint16_t checkChildren);
  // 0 when a child stands where the candidate would; a loose match takes
  // the candidate's style.
  uint16_t NoChildConflicts(const CBaseLayout& candidate, bool strict);
  // Whether the copy of a style child takes its content from a child set
  // aside, and takes it.
  static bool TakesContentFrom(CBaseLayout& copy, CBaseLayout& setAside, const CBaseLayout& styleChild,
                               uint16_t checkChildren);
  void RefreshStyleDecorations();
  void MarkStyleCopies(bool withText);
  void ClearNeedsLayoutRecursive() { ClearNeedsLayoutTree(); }
  // Every settings override but size and anchor goes; the style's
  // decorations are taken again.
  void RevertToStyle();
  void RevertAllToStyle();
  uint16_t HasSettingsOverrides() const;
  void ReapplyStyle();
  // Every layout based on this style, and those based on them in turn,
  // takes its style again; this one too unless skipSelf. Each style once.
  void ReapplyStyleToDependents(bool skipSelf = true);
  void PropagateStyleToGroupDivisions();
  CObjRef GetRecordTextStyleRef() const;
  static void ApplyRecordTextStyle(CBaseLayout& layout, CObjectHandle* oldStyle);
  void SetContentOfPages(CBaseLayout* first, CObjectHandle* content);
  // The extents of every content shown here and below, added.
  void AddContentExtents(CBaseLayout* requester, int32_t& x, int32_t& y) const;
  void ClearInnerMarginsOverride();

  // Group take-overs: the source's values of one group through this
  // layout's own setters; nothing without a source or during another.
  void TakeOverMargins(const CBaseLayout* source);
  void TakeOverBorder(const CBaseLayout* source);
  void TakeOverBackground(const CBaseLayout* source);
  void TakeOverShadow(const CBaseLayout* source);
  void TakeOverJoin(const CBaseLayout* source);
  void TakeOverTabRack(const CBaseLayout* source);
  void TakeOverName(const CBaseLayout* source);
  void TakeOverNumericFormat(const CBaseLayout* source);
  void TakeOverCellValueKind(const CBaseLayout* source);
  void TakeOverSettingsRecord(const CBaseLayout* source);
  void TakeOverGeometry(const CBaseLayout* source);
  void TakeOverScale(const CBaseLayout* source);
  void TakeOverColumns(const CBaseLayout* source);
  void TakeOverInnerMargins(const CBaseLayout* source);
  void TakeOverAnchor(const CBaseLayout* source);
  void TakeOverSize(const CBaseLayout* source);

  // --- Facing pages ---
  CObjRef GetEvenPageChild() const;
  CObjRef GetOddPageChild() const;
  CObjRef GetFacingPagesOwnerRef() const;
  uint16_t NeedsLayout() const;
  void SetFacingPages(bool on);
  void SetContentReleased(bool on);

  // --- Document chain ---
  // Appended at the end; the two holders keep the chain's ends.
  void LinkIntoDocumentChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
    LinkInto(first.Get(), last.Get());
  }
  void UnlinkFromDocumentChain() { LeaveDocumentChain(); }
  // This layout and every layout below it that is in no chain yet join the
  // chain at its end, parents before their children.
  void LinkTreeIntoDocumentChain(const CPinnedObjRef& first, const CPinnedObjRef& last);
  // Joins the chain the other layout is in (none when it is in none).
  void LinkIntoChainOf(const CBaseLayout& other) { LinkInto(other.chainFirst_, other.chainLast_); }
  CObjectHandle* NextInChain() const { return nextInChain_; }
  CObjectHandle* PreviousInChain() const { return previousInChain_; }
  // The foundry lets its chain go: the links are forgotten, not followed.
  void ForgetDocumentChain();
  // The links read with the layout, to be checked by the foundry; the null
  // handle once it has taken them up (or for a layout not read).
  CObjectHandle* ReadNextInChain() const { return readNext_; }
  CObjectHandle* ReadPreviousInChain() const { return readPrevious_; }
  // The foundry puts a layout it read into its chain, after the given one
  // (none: first), at the end; false for a layout in a chain already.
  bool JoinReadChain(CBaseLayout* previous, const CPinnedObjRef& first, const CPinnedObjRef& last);
  bool InDocumentChain() const { return chainFirst_ != nullptr; }

  // --- Fields ---
  uint32_t OverrideWord() const { return overrideWord_; }
  uint16_t SideBits() const { return sideBits_; }
  uint32_t Flags(int word) const { return flags_[static_cast<size_t>(word)]; }
  bool HasFlags(int word, uint32_t bits) const { return (Flags(word) & bits) == bits; }
  // Under the before-modify hook, only when the word changes.
  void SetFlagBits(int word, uint32_t bits, bool on);
  uint8_t EditorId() const { return editorId_; }
  // The style's layout, when the style is one.
  CBaseLayout* StyleLayout() const { return Of(GetStyle()); }
  // A layout of the foundry's chain other than one made from a style is
  // based on this style.
  bool IsStyleInUse() const;
  // The needs-layout flag off here and on every descendant.
  void ClearNeedsLayoutTree();
  // A new layout of this class, not yet set up (the copies' start).
  virtual CObjRef NewOfSameClass() const;

  // Stand-ins the settings of styled layouts replace.
  // For a layout anchored in text: its anchor kind (2, 3, 4 and 6 matter).
  virtual uint16_t AnchorKind() const { return 0; }
  virtual bool IsRubyLayout() const { return false; }
  // Whether the layout refuses to have its anchor element deleted now;
  // the plain layouts never do.
  virtual bool RefusesDeletion() const { return false; }
  // The kind's type name ("Page", "Frame", "Header", "Footer", "DropCap", ...).
  virtual const char* TypeName() const { return "Layout"; }
  // The auxiliary name of a styled layout.
  const char* GetDescription() const { return GetAuxiliaryName(); }
  void SetDescription(const char* text) { SetAuxiliaryName(text); }
  // The kind's defaults; for now only the call is recorded.
  void InitDefaults(const char* kind, int64_t option = 0);
  void InitDefaults(const char* kind, std::vector<int64_t> values);
  // Property setters of the layout model, recorded in call order.
  void Record(const char* name, std::vector<int64_t> values = {});
  const std::vector<Call>& Calls() const { return calls_; }
  void SetPlacement(uint8_t placement);
  void SetPosition(int32_t x, int32_t y);
  void SetWrapKind(uint16_t kind);
  void SetWrapSide(uint16_t side);
  // Each sets one text-flow flag field to its fixed pattern.
  void SetFlowFlagsA();
  void SetFlowFlagsB();
  // The low bits of the second flags word by mask: 1 sets bit 0, 2 clears
  // it, 4 sets bit 1, 8 clears it.
  void SetSecondOptionLowBits(uint32_t mask);
  void SetOptionBits72Low(uint32_t mask) { SetSecondOptionLowBits(mask); }
  void SetOptionBit1(bool on);
  void SetOptionBit17(bool on);
  // An explicit background fill colour (16-bit channels).
  void SetBackgroundFill(uint16_t red, uint16_t green, uint16_t blue);
  // The border's line style and width on the sides of the mask (1 left,
  // 2 top, 4 right, 8 bottom).
  void SetBorder(uint16_t style, int32_t width, uint8_t sides);
  // The two-bit field at bits 4 and 5 of the second flags word.
  void SetField45(uint8_t value);
  void SetSecondOptionBit3(bool on) { SetFlagBits(kSecondFlags, kSecondOptionBit3, on); }

  static CBaseLayout* Of(CObjectHandle* handle);
  CObjectHandle* Style() const { return GetStyle(); }

  static constexpr int32_t kDefaultColumnGap = 0xC3D70;
  static constexpr int32_t kDefaultGap = 0x240000;

 protected:
  // What a kind keeps beyond the base's fields, into a copy of its class.
  virtual void CopyKindFieldsTo(CBaseLayout&) const {}
  // The settings a style copy takes beyond the root's words (pieces and
  // records of a styled layout).
  virtual void CopySettingsTo(CBaseLayout&) const {}
  // The base's stored part: the property-carrier part, the flag words, the
  // override word, side bits, editor byte (in 16 bits), the two chain links
  // and u16 0.
  void WriteLayoutSection(CObjectStream& stream);
  // Fields a kind's reader fills in without the before-modify hook.
  uint32_t& FlagWord(int word) { return flags_[static_cast<size_t>(word)]; }
  uint16_t HasOption(uint32_t bit) const { return (flags_[kFirstFlags] & bit) != 0; }
  uint16_t HasSecond(uint32_t bit) const { return (flags_[kSecondFlags] & bit) != 0; }
  uint16_t HasState(uint32_t bit) const { return (flags_[kThirdFlags] & bit) != 0; }
  uint16_t HasOverride(int bit) const { return (overrideWord_ >> bit) & 1u; }
  void ClearOverrideBit(int bit);
  // Under the before-modify hook, only when the bit was clear.
  void SetOverrideBit(int bit) {
    if (HasOverride(bit)) return;
    BeforeModify();
    overrideWord_ |= 1u << bit;
  }
  // Sets or clears an option bit (hook when it changes), then reports
  // the reasons.
  void SetOptionAndInvalidate(uint32_t bit, bool on, uint16_t reasons);
  // Clears the nibbles of `clear`, ors `set` in, sets and clears the given
  // side-pair marks, then invalidates with 0x28.
  void ChangeSideBits(uint16_t clear, uint16_t set, uint32_t markOn, uint32_t markOff, int32_t hookArg = 0);
  // Nibble n: bits of `clear` off, bits of `set` on; nibble `other` cleared.
  void ChangeNibble(int n, uint16_t clear, uint16_t set, int other);

  // The parent when it is a layout.
  CBaseLayout* ParentLayout() const { return Of(ParentHandle()); }

 private:
  void LinkInto(CObjectHandle* first, CObjectHandle* last);
  void LinkTreeInto(CObjectHandle* first, CObjectHandle* last);
  void LeaveDocumentChain();
  // Whether the walk up from `below` reaches `above` (or it is `above`).
  static bool LiesAtOrBelow(const CBaseLayout& below, const CBaseLayout& above);
  // A child that is this layout or one of its ancestors would close a loop.
  bool RefusesChild(const CBaseLayout* child) const;
  CLayoutChangeRecord* EnsureChangeRecord();
  void FreeChangeRecordIfClear();
  void ForEachChild(const std::function<void(CBaseLayout&)>& visit) const;

  // A new layout: bit 11 of the option word, bit 6 of the second, bit 7 of
  // the state word.
  uint32_t flags_[3] = {kOptionBit11, kOption372, kStateBit7};
  uint32_t overrideWord_ = 0;
  uint16_t sideBits_ = 0;
  uint8_t layer_ = kDefaultLayer;
  uint8_t editorId_ = 0;
  std::unique_ptr<CLayoutChangeRecord> change_;
  // The chain of all layouts: uncounted links and the holders of its ends.
  CObjectHandle* nextInChain_ = nullptr;
  CObjectHandle* previousInChain_ = nullptr;
  CObjectHandle* chainFirst_ = nullptr;
  CObjectHandle* chainLast_ = nullptr;
  CObjectHandle* readNext_ = nullptr;
  CObjectHandle* readPrevious_ = nullptr;
  std::vector<Call> calls_;
};

// A layout stored with a copy of its class's type name ('LLay').
class CLayoutRecordBase : public CBaseLayout {
 public:
  static constexpr uint32_t kTag = RecordTag("LLay");
  explicit CLayoutRecordBase(uint32_t entryNumber = kNoEntryNumber) : CBaseLayout(entryNumber) {}
  // The 'VLay' part, the type name (dropped: the class knows its own) and
  // extension blocks.
  CLayoutRecordBase(CObjectStream& stream, CObjectHandle& handle);
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  // The kind's name, from its type-name text.
  int32_t GetTypeName() const override;

 protected:
  void WriteTypedSection(CObjectStream& stream);
};

// The kind-name atom of a layout or content class, interned once.
int32_t KindNameAtom(const char* name);

// A counted reference to a new layout of the class.
template <typename T>
CObjRef CreateLayout() {
  CObjRef made;
  made.AttachPointer((new T)->Handle());
  return made;
}

}  // namespace scx

#endif
