// The base of every layout of a document: its three flag words, type name,
// layer, editor byte, description, the style it is based on and its place
// in its foundry's chain of all layouts; what the text store asks of the
// layouts its elements anchor. The layout model's geometry comes later: for
// now the setters the foundry calls are recorded in order. The stored part
// every layout starts its record with is written and read here.
#ifndef SCX_LAYOUT_BASELAYOUT_H
#define SCX_LAYOUT_BASELAYOUT_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/object/ObjectHandle.h"
#include "core/object/PropertyCarrier.h"
#include "core/strings/AtomString.h"

namespace scx {

class CObjectOwner;

class CBaseLayout : public CPropertyCarrier {
 public:
  // First flags word.
  static constexpr uint32_t kChangedMark = 1u << 5;
  static constexpr uint32_t kViewportBusy = 1u << 6;
  static constexpr uint32_t kNeedsLayout = 1u << 25;
  static constexpr uint32_t kOptionBit1 = 1u << 1;
  static constexpr uint32_t kOptionBit17 = 1u << 17;
  // Second flags word.
  static constexpr uint32_t kOptionLowBit0 = 1u << 0;
  static constexpr uint32_t kOptionLowBit1 = 1u << 1;
  static constexpr uint32_t kOptionBit3 = 1u << 3;
  // The layout holds the content it shows for a section, uncounted.
  static constexpr uint32_t kContentHeld = 1u << 10;
  // The element that anchors the layout may not be deleted.
  static constexpr uint32_t kKeepAnchor = 1u << 12;
  // The two-bit field at bits 4 and 5.
  static constexpr int kField45Shift = 4;
  static constexpr uint32_t kField45Mask = 3u << kField45Shift;
  static constexpr uint32_t kMadeFromStyle = 1u << 27;
  static constexpr uint32_t kStyleOwned = 1u << 28;
  static constexpr uint32_t kSweptButUsed = 1u << 29;
  // Third flags word.
  static constexpr uint32_t kRegisteredStyle = 1u << 3;
  enum FlagWord : int { kFirstFlags, kSecondFlags, kThirdFlags };

  // One setter or initialiser call the foundry made, for the order checks.
  struct Call {
    std::string name;
    std::vector<int64_t> values;
  };

  // Option bits never stored.
  static constexpr uint32_t kUnstoredOptionBits = (1u << 15) | (1u << 20);

  explicit CBaseLayout(uint32_t entryNumber = kNoEntryNumber) : CPropertyCarrier(entryNumber) {}
  // The property-carrier part, then the layout's own fields ('VLay'). The
  // chain links are kept aside until the foundry takes the chain up.
  CBaseLayout(CObjectStream& stream, CObjectHandle& handle);
  ~CBaseLayout() override;
  void CountReferences(CRecountWorkList& work) override;

  bool IsLayout() const override { return true; }
  // For a layout anchored in text: its anchor kind (2, 3, 4 and 6 matter).
  virtual uint16_t AnchorKind() const { return 0; }
  virtual bool IsRubyLayout() const { return false; }
  // Only a drop-cap layout answers true.
  virtual bool IsDropCap() const { return false; }
  // Whether the layout refuses to have its anchor element deleted now;
  // the plain layouts never do.
  virtual bool RefusesDeletion() const { return false; }
  // The kind's type name ("Page", "Frame", "Header", "Footer", "DropCap", ...).
  virtual const char* TypeName() const { return "Layout"; }
  // A new layout of this class, not yet set up (the copies' start).
  virtual CObjRef NewOfSameClass() const;
  // Whether a copy of the division takes this layout along when it hangs
  // under the division's root layout.
  virtual bool CanCopyWithDivision() const { return true; }
  // After a document is copied, every layout of the copy re-links what it
  // named by name (frame chains), then forgets those names. The plain
  // layouts keep no such names.
  virtual void RelinkByNames() {}
  virtual void ForgetLinkNames() {}
  // Whether the layout is anchored to text (a paste anchors its copy at
  // the cursor); the plain layouts are not.
  virtual bool HasTextRelativeAnchor() const { return false; }
  // The source finishes its copy, here and in every child pair; the plain
  // layouts only record it.
  virtual void CompleteCopy(CBaseLayout& copy) const;
  // The hooks a paste runs on a copy: the style names it kept become
  // styles of its new foundry, then are forgotten. Recorded.
  virtual void ResolveStyleNames();
  virtual void ForgetStyleNames();

  uint32_t OverrideWord() const { return overrideWord_; }
  uint16_t SideBits() const { return sideBits_; }
  uint32_t Flags(int word) const { return flags_[static_cast<size_t>(word)]; }
  bool HasFlags(int word, uint32_t bits) const { return (Flags(word) & bits) == bits; }
  // Under the before-modify hook, only when the word changes.
  void SetFlagBits(int word, uint32_t bits, bool on);
  uint16_t Layer() const { return layer_; }
  void SetLayer(uint16_t layer) { layer_ = layer; }
  uint8_t EditorId() const { return editorId_; }
  void SetEditorId(uint8_t id);
  const char* GetDescription() const;
  void SetDescription(const char* text);

  // The style this layout is based on (none for a style without a base).
  CObjectHandle* Style() const { return style_.Get(); }
  CBaseLayout* StyleLayout() const { return Of(style_.Get()); }
  void SetStyle(CObjectHandle* style, bool a, bool b, bool c, bool d);
  // This layout or an ancestor is a registered style.
  bool IsInStyle() const;
  // A layout of the foundry's chain other than one made from a style is
  // based on this style.
  bool IsStyleInUse() const;
  void MarkChanged();
  // The changed bit set (as MarkChanged does) or cleared here and on every
  // descendant.
  void SetChangedRecursive(bool changed);
  // Every layout of the foundry's chain based on this style, and those
  // based on them in turn, takes its style again and is invalidated; this
  // style is left alone.
  void ReapplyStyleToDependents();
  // The needs-layout flag off here and on every descendant.
  void ClearNeedsLayoutTree();

  // Children in layer order: before the first child of a higher layer, or
  // (beforeSameLayer) before the first of the same layer.
  void AddChild(CBaseLayout* child, CBaseLayout* neighbour, bool beforeSameLayer, bool invalidate);
  static void DetachIfAttached(CBaseLayout* layout);
  void MoveUnder(CBaseLayout* parent, CBaseLayout* neighbour);
  CObjRef FindNextSiblingOfSameType() const;
  CObjRef FindPreviousSiblingOfSameType() const;
  // A copy of this style made in the other foundry, with its name; marked
  // as a style. (The foundry finds a namesake to refresh first.)
  CObjRef CopyStyleToDocument(CObjectOwner& foundry) const;
  // Takes the source style's settings (flags, layer, editor, description,
  // size and margins); marked as a style. The name stays.
  void CopyStyleSettingsFrom(const CBaseLayout& source);
  // A copy of this layout and its child layouts bound to the other
  // foundry; the based-on style is the caller's to choose there.
  CObjRef CopyToDocument(CObjectOwner& foundry) const;

  // The foundry's chain of every layout it made: appended at the end, held
  // by the two chain-end holders; a dying layout leaves it.
  void LinkIntoDocumentChain(const CPinnedObjRef& first, const CPinnedObjRef& last) {
    LinkInto(first.Get(), last.Get());
  }
  // This layout and every layout below it that is in no chain yet join the
  // chain at its end, parents before their children.
  void LinkTreeIntoDocumentChain(const CPinnedObjRef& first, const CPinnedObjRef& last);
  // Joins the chain the other layout is in (none when it is in none).
  void LinkIntoChainOf(const CBaseLayout& other) { LinkInto(other.chainFirst_, other.chainLast_); }
  CObjectHandle* NextInChain() const { return nextInChain_; }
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

  // The kind's defaults; for now only the call is recorded.
  void InitDefaults(const char* kind, int64_t option = 0);
  void InitDefaults(const char* kind, std::vector<int64_t> values);
  // Invalidation suspension count.
  void SuspendInvalidation() { ++suspended_; }
  void ResumeInvalidation() {
    if (suspended_) --suspended_;
  }
  uint16_t InvalidationSuspended() const { return suspended_; }

  // Property setters of the layout model, recorded in call order.
  void Record(const char* name, std::vector<int64_t> values = {});
  const std::vector<Call>& Calls() const { return calls_; }
  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  void SetWidth(int32_t width);
  void SetHeight(int32_t height);
  void SetMargin(int side, int32_t value);
  int32_t Margin(int side) const { return side >= 0 && side < 4 ? margins_[side] : 0; }
  // The four sides of the margins piece's second inset record.
  void SetSecondInset(int side, int32_t value);
  int32_t SecondInset(int side) const { return side >= 0 && side < 4 ? secondInsets_[side] : 0; }
  void SetPlacement(uint8_t placement);
  void SetPosition(int32_t x, int32_t y);
  void SetWrapKind(uint16_t kind);
  void SetWrapSide(uint16_t side);
  // Each sets one text-flow flag field to its fixed pattern.
  void SetFlowFlagsA();
  void SetFlowFlagsB();
  // The low bits of the second flags word by mask: 1 sets bit 0, 2 clears
  // it, 4 sets bit 1, 8 clears it.
  void SetOptionBits72Low(uint32_t mask);
  void SetOptionBit1(bool on);
  void SetOptionBit17(bool on);
  // An explicit background fill colour (16-bit channels).
  void SetBackgroundFill(uint16_t red, uint16_t green, uint16_t blue);
  // The border's line style and width on the sides of the mask (1 left,
  // 2 top, 4 right, 8 bottom).
  void SetBorder(uint16_t style, int32_t width, uint8_t sides);
  // The two-bit field at bits 4 and 5 of the second flags word.
  void SetField45(uint8_t value);

  static CBaseLayout* Of(CObjectHandle* handle);

 protected:
  // What a kind keeps beyond the base's fields, into a copy of its class.
  virtual void CopyKindFieldsTo(CBaseLayout&) const {}
  // The base's stored part: the property-carrier part, the flag words, the
  // override word, side bits, editor byte (in 16 bits), the two chain links
  // and u16 0.
  void WriteLayoutSection(CObjectStream& stream);
  // That part followed by the class's type name and u16 0; the reader drops
  // the name (the class knows its own).
  void WriteTypedSection(CObjectStream& stream);
  void ReadTypeName(CObjectStream& stream);
  // Fields a kind's reader fills in without the before-modify hook.
  CAtomString& DescriptionField() { return description_; }
  CPinnedObjRef& StyleField() { return style_; }
  uint32_t& FlagWord(int word) { return flags_[static_cast<size_t>(word)]; }

 private:
  void LinkInto(CObjectHandle* first, CObjectHandle* last);
  void LeaveDocumentChain();

  // A new layout: bit 11 of the option word, bit 6 of the second, bit 7 of
  // the state word.
  uint32_t flags_[3] = {0x800, 0x40, 0x80};
  uint32_t overrideWord_ = 0;
  uint16_t sideBits_ = 0;
  uint16_t layer_ = 0;
  uint8_t editorId_ = 0;
  uint16_t suspended_ = 0;
  CAtomString description_;
  CPinnedObjRef style_;
  // The chain of all layouts: uncounted links and the holders of its ends.
  CObjectHandle* nextInChain_ = nullptr;
  CObjectHandle* previousInChain_ = nullptr;
  CObjectHandle* chainFirst_ = nullptr;
  CObjectHandle* chainLast_ = nullptr;
  CObjectHandle* readNext_ = nullptr;
  CObjectHandle* readPrevious_ = nullptr;
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t margins_[4] = {};
  int32_t secondInsets_[4] = {};
  std::vector<Call> calls_;
};

// A counted reference to a new layout of the class.
template <typename T>
CObjRef CreateLayout() {
  CObjRef made;
  made.AttachPointer((new T)->Handle());
  return made;
}

}  // namespace scx

#endif
