// A layout with settings of its own that can show a content (a story, a
// table, a super table): it holds the content and is listed in the
// content's set of layouts while it shows it. It also holds the stored
// sections its kinds build their records from: the styled part, the part
// of the layouts used on pages (use-when condition) and of the placeable
// ones, in the current form and in the old form of format 10 and earlier.
#ifndef SCX_LAYOUT_STYLEDLAYOUT_H
#define SCX_LAYOUT_STYLEDLAYOUT_H

#include <cstdint>
#include <memory>
#include <vector>

#include "core/strings/AtomString.h"
#include "layout/BaseLayout.h"
#include "layout/UseWhen.h"

namespace scx {

class CStyledLayout : public CLayoutRecordBase {
 public:
  static constexpr int32_t kDefaultRecordValue = 0x20000;
  static constexpr int32_t kDefaultRecordDistance = 0x240000;

  // The paragraph style a layout gives its story, with two values.
  struct SettingsRecord {
    int32_t distance = kDefaultRecordDistance;
    uint16_t kind = 0;
    CAtomString text;
  };

  // The record value and the auxiliary name.
  struct AuxiliaryRecord {
    int32_t value = kDefaultRecordValue;
    CAtomString name;
  };

  // Record distances up to this are stored as it (3.6 points).
  static constexpr int32_t kLeastRecordDistance = 235929;
  // The style stays loaded while a layout based on it lives.
  static constexpr uint32_t kStyleObjectRefs = 11;

  CStyledLayout() = default;
  // The typed base part; from format 11 on, then the styled fields.
  CStyledLayout(CObjectStream& stream, CObjectHandle& handle);
  ~CStyledLayout() override;

  // Leaves the old content's layout set, then holds the new one (none to
  // show nothing) and joins its set.
  void SetContent(CObjectHandle* content, bool flag) override;
  CObjectHandle* GetContent() const override { return content_.Get(); }
  void CountReferences(CRecountWorkList& work) override;

  // The layout's own use-when condition (no kind on a new layout).
  const CUseWhen& GetUseWhenCondition() const { return useWhen_; }
  const SettingsRecord* GetSettingsRecord() const { return settings_.get(); }
  const AuxiliaryRecord* GetAuxiliaryRecord() const { return auxiliary_.get(); }

  // --- Style ---
  CObjectHandle* GetStyle() const override { return style_.Get(); }
  void SetStyle(CObjectHandle* style, bool a, bool b, bool c, bool d) override;
  // Lets the old style go with its extra object references, takes the
  // new one with them.
  void SetStyleReference(CObjectHandle* style) override;
  CObjRef GetHeader() const override;
  CObjRef GetFooter() const override;

  // --- Sizes ---
  void GetSize(int32_t* width, int32_t* height) const override;
  int32_t GetHeight() const override;
  void SetHeight(int32_t height) override;
  int32_t GetDeclaredHeight() const override;
  void SetDeclaredHeight(int32_t height) override;
  int32_t GetDeclaredWidth() const override;
  int32_t GetWidth() const override;
  void SetWidth(int32_t width) override;
  void GetOrigin(CLayoutPoint& at) const override;
  void GetGeometryPosition(CLayoutPoint& at) const override;
  void SetGeometryPosition(int32_t x, int32_t y) override;
  uint16_t IsAutoSized() const override;
  void SetAutoSized(uint16_t on) override;

  // --- Scale ---
  void GetScaleOffset(CLayoutPoint& at) const override;
  void SetScaleOffset(int32_t x, int32_t y) override;
  uint16_t GetScaleMode() const override;
  void SetScaleMode(uint16_t mode) override;
  uint16_t GetScaleFlag1() const override;
  void SetScaleFlag1(uint16_t on) override;
  uint16_t GetScaleFlag0() const override;
  void SetScaleFlag0(uint16_t on) override;
  int32_t GetScalePercent() const override;
  void SetScalePercent(int32_t percent) override;
  int32_t GetScaleWidth() const override;
  void SetScaleWidth(int32_t width) override;
  int32_t GetScaleHeight() const override;
  void SetScaleHeight(int32_t height) override;
  uint16_t GetScaleWord() const override;
  void SetScaleWord(uint16_t word) override;

  // --- Value groups ---
  CObjRef GetGeometry(CLayoutGeometry& value) const override;
  CObjRef GetMargins(CLayoutMargins& value) const override;
  CObjRef GetScale(CLayoutScale& value) const override;

  // --- Margins ---
  // Mask bits 0x01 left, 0x02 right, 0x04 top, 0x08 bottom margin, 0x10 to
  // 0x80 the outer margins in the same order; the sides' values are
  // margins left, top, right, bottom and outer left, top, right, bottom.
  void SetSidesByMask(const CFourSides& margins, const CFourSides& outer, uint16_t mask);
  void SetSidesByMask(const CFourSides& margins, uint16_t mask) override;
  int32_t GetLeftMargin() const override;
  void SetLeftMargin(int32_t margin) override;
  int32_t GetTopMargin() const override;
  void SetTopMargin(int32_t margin) override;
  int32_t GetRightMargin() const override;
  void SetRightMargin(int32_t margin) override;
  int32_t GetBottomMargin() const override;
  void SetBottomMargin(int32_t margin) override;
  int32_t GetLeftMargin2() const override;
  void SetLeftMargin2(int32_t margin) override;
  int32_t GetTopMargin2() const override;
  void SetTopMargin2(int32_t margin) override;
  int32_t GetRightMargin2() const override;
  void SetRightMargin2(int32_t margin) override;
  int32_t GetBottomMargin2() const override;
  void SetBottomMargin2(int32_t margin) override;
  int32_t GetLeftInnerMargin() const override;
  void SetLeftInnerMargin(int32_t margin) override;
  void SetTopInnerMargin(int32_t margin) override;
  int32_t GetRightInnerMargin() const override;
  void SetRightInnerMargin(int32_t margin) override;
  void SetBottomInnerMargin(int32_t margin) override;
  void SetInnerMargin(int32_t CFourSides::*side, int32_t margin);
  // The own top and bottom inner margins; a style answers its root's 0.
  virtual int32_t GetTopInnerMargin() const;
  virtual int32_t GetBottomInnerMargin() const;
  uint16_t GetSideMarginsFromParent() const override;
  void SetSideMarginsFromParent(uint16_t on) override;

  // --- Rotation ---
  const CRotation& GetGeometryWord() const override;
  void SetGeometryWord(const CRotation& angle) override;
  uint16_t GetRotation() const override;
  void SetRotation(uint16_t code) override;

  // --- Border and background ---
  void GetEffectiveBorder(CBorderSides& border, uint16_t mask) const override;
  const CBorderSides& GetBorder() const override;
  void SetBorder(const CBorderSides& border) override;
  virtual void GetOwnInsetBorder(CBorderSides& border) const;
  const CFill& GetBackground() const override;
  void SetBackground(const CFill& fill) override;
  uint16_t GetBorderOption() const override;
  void SetBorderOption(uint16_t option) override;

  // --- Name, records ---
  uint16_t GetNameOption() const override;
  void GetRecordText(CDynString& text) const override;
  int32_t GetRecordTextAtom() const override;
  void SetRecordText(const char* text) override;
  void SetRecordTextAtom(int32_t atom) override;
  void SetRecordValue(int32_t value) override;
  int32_t GetRecordValue() const override { return auxiliary_ ? auxiliary_->value : kDefaultRecordValue; }
  int32_t GetRecordDistance() const override;
  void SetRecordDistance(int32_t distance) override;
  uint16_t GetRecordKind() const override;
  void SetRecordKind(uint16_t kind) override;
  void SetAuxiliaryName(const char* text) override;
  const char* GetAuxiliaryName() const override;

  // --- Option bits and side bits ---
  uint16_t GetOptionBit13() const override;
  uint16_t GetOptionBit12() const override;
  uint16_t GetOptionBit28() const override;
  uint16_t GetOptionBit29() const override;
  uint16_t GetOptionBit21() const override;
  uint16_t GetOptionBit0() const override;
  uint16_t GetOptionB2() const override;
  uint16_t IsProtected() const override;
  uint16_t GetOption372() const override;
  uint16_t HasAnySideFlag() const override { return (SizeBits() & 0x2222) != 0; }
  uint16_t GetSideBits0() const override { return (SizeBits() >> 1) & 1u; }
  uint16_t GetSideBits1() const override { return (SizeBits() >> 5) & 1u; }
  uint16_t GetSideBits2() const override { return (SizeBits() >> 9) & 1u; }
  uint16_t GetSideBits3() const override { return (SizeBits() >> 13) & 1u; }
  uint16_t GetSideBits4() const override;
  uint16_t GetSideBits5() const override;
  uint16_t GetSideBits6() const override;
  uint16_t GetSideBits7() const override;
  uint16_t GetSideBits8() const override;
  void SetSideBits0() override;
  void SetSideBits1() override;
  void SetSideBits2() override;
  void SetSideBits3() override;
  void SetSideBits4() override;
  void SetSideBits5(int32_t hookArg = 0) override;
  void SetSideBits6() override;
  void SetSideBits7() override;
  void SetSideBits8() override;
  void SetSideBits9() override;
  void SetSideBits10() override;
  void SetSideBits11() override;
  void SetSideBits12() override;
  void SetProtected(uint16_t on) override;
  void SetOptionBit21(uint16_t on) override;
  void SetOptionBit28(uint16_t on) override;
  void SetOptionBit29(uint16_t on) override;
  void SetOptionBit0(uint16_t on) override;
  void SetOptionB2(uint16_t on) override;
  void SetOption372(uint16_t on) override;
  void SetOptionBit13(uint16_t on) override;
  void SetValueChanged(uint16_t on) override;
  uint16_t IsValueChanged() const override { return HasState(kValueChanged); }
  void ClearValidity(uint32_t mask) override;
  uint16_t GetContentOption() const override;
  int32_t GetTopLevelValue(uint16_t word, int32_t value) const override;

  // --- Columns ---
  // The columns from an old inner length along the text direction to a
  // new one; an old length of 0 or less refits them evenly.
  virtual void RescaleColumns(int32_t newLength, int32_t oldLength, bool gaps);
  void RefitColumns() override;
  void ClearColumnsOverride() override;
  uint16_t CanCreateStory() const { return 1; }
  void TakeOverAnchorSettings();
  void RefreshFromStyle() override;

  // Least content extents along the width and the height (64-bit sums,
  // clamped).
  int32_t MinimumContentWidth() const;
  int32_t MinimumContentHeight() const;

 protected:
  // What the old form's block carries of a kind's own values: the
  // placeable layouts give theirs, the rest these, and pages their gap as
  // the class value.
  struct OldBlockValues {
    uint8_t anchorMode = 1;
    uint8_t layer = 2;
    int32_t placement = 0;
    int32_t nameAtom = kNoAtom;
    int32_t classValue = 0;
  };

  // The typed base part; format 11 and later: content, style, tab rack,
  // the auxiliary and settings records when present, five piece
  // references, u16 0. Pieces are not kept yet: their references are null.
  void WriteStyledSection(CObjectStream& stream);
  // The section of the layouts used on pages: the styled section; format
  // 11 and later: a default flag, the use-when condition and anchor unless
  // default, four piece references, u16 0.
  void WritePagedSection(CObjectStream& stream);
  void ReadPagedSection(CObjectStream& stream);
  // The placeable section: the paged section; format 11 and later: a
  // default flag, anchor mode, layer, placement and name unless default,
  // the relation piece, u16 0; format 10 and earlier: the old block.
  void WritePlaceableSection(CObjectStream& stream);
  void ReadPlaceableSection(CObjectStream& stream);
  void CopySettingsTo(CBaseLayout& target) const override;
  // The old form's block of fixed fields, override entries and 'SEnd'.
  void WriteOldBlock(CObjectStream& stream, const OldBlockValues& values);
  void ReadOldBlock(CObjectStream& stream, OldBlockValues& values);
  CUseWhen& UseWhenField() { return useWhen_; }
  // A kind's own tagged entries of the old form, after the styled ones and
  // before 'SEnd'. The reader answers false for a tag it does not know.
  virtual void WriteOwnOldEntries(CObjectStream&) {}
  virtual bool ReadOwnOldEntry(CObjectStream&, uint32_t) { return false; }

 private:
  // The layouts from this one along its styles, each once: a chain read
  // from a file may come back on itself, and ends there.
  template <typename Visit>
  void WalkStyles(Visit&& visit) const;
  // The first layout of the chain that holds the group (its bit set and,
  // for piece-held groups, the piece); none for the root's default.
  template <class P>
  const typename P::Value* InheritedPiece(int bit, CPinnedObjRef CStyledLayout::*field) const;
  // The nearest piece along the chain whatever the group's bit, its value
  // in value (the default when none).
  template <class P>
  CObjRef NearestPiece(CPinnedObjRef CStyledLayout::*field, typename P::Value& value) const;
  // A value of the nearest settings record that the chain holds as its own.
  template <class T, class Read>
  T InheritedSetting(T fallback, Read&& read) const;
  // The layout of the chain whose own bits of the group answer; none for
  // the root's defaults, or with `last` the chain's last layout.
  const CStyledLayout* GroupOwner(int bit, bool last = false) const;
  uint16_t SizeBits() const;
  // The protected bit by the settings group's rule, parents aside.
  uint16_t OwnProtection() const;
  // The option bit of the first word (or the second) by the group's rule.
  uint16_t GroupOption(int bit, int word, uint32_t option) const;
  const CLayoutScale& ScaleValue() const;
  const CLayoutMargins& MarginsValue() const;
  const CFourSides& InnerMarginsValue() const;
  // Holds the pool's piece of the value (a piece of its own without a
  // pool), after the before-modify hook when it is another.
  template <class P>
  bool HoldPiece(CPinnedObjRef& held, const typename P::Value& value);
  // The group taken over from the style when its bit is clear.
  void TakeOverGroup(int bit);
  // Takes the margins group over, sets bit 2 and holds the value.
  void StoreMargins(const CLayoutMargins& value);
  void StoreGeometry(const CLayoutGeometry& value);
  void StoreScale(const CLayoutScale& value, uint16_t reasons);
  int32_t ExtraWidthNeeded(int32_t width) const;
  int32_t ExtraSpaceNeeded() const;
  int32_t InnerWidth() const;
  int32_t InnerHeight() const;
  bool ShowsPicture() const;
  void SetSettingsBit(uint32_t bit, uint16_t on, int word);
  SettingsRecord& EnsureSettings();
  AuxiliaryRecord& EnsureAuxiliary();
  void ApplyMarginSide(int side, int32_t old, int32_t storedBefore, int32_t innerWidthBefore, int32_t innerHeightBefore,
                       bool rescale);
  void LeaveContent();
  void ReleaseStyleCounts();
  // Reader side: records made without the before-modify hook.
  AuxiliaryRecord& EnsureAuxiliaryField();
  void ReadAuxiliaryName(CObjectStream& stream);
  bool IsOldFormatDefault(const OldBlockValues& values) const;
  bool HasAuxiliaryRecord() const;
  void ReadStyledFields(CObjectStream& stream);
  void ReadStyleEntry(CObjectStream& stream);

  CPinnedObjRef content_;
  CPinnedObjRef style_;
  std::unique_ptr<AuxiliaryRecord> auxiliary_;
  std::unique_ptr<SettingsRecord> settings_;
  CPinnedObjRef tabRack_;
  CPinnedObjRef geometry_;
  CPinnedObjRef scale_;
  CPinnedObjRef margins_;
  CPinnedObjRef border_;
  CPinnedObjRef background_;
  CUseWhen useWhen_;
};

}  // namespace scx

#endif
