/*
 * Keeps a styled layout's references to its style, content and value pieces, and stores its
 * settings in two record forms. From kFirstCompactFormat on, the styled, paged and placeable parts
 * are written one inside the other, each with its own end mark; in earlier formats these parts add
 * nothing after the typed section and one old block carries their values together.
 * SetStyleReference and SetContent keep the style's extra counts and the content's list of layouts
 * in step with the references, and the destructor undoes both unless the whole store is going.
 */
#include "layout/StyledLayout.h"

#include "core/object/AnchorableObject.h"
#include "core/object/ChainedObject.h"
#include "core/object/ReferenceRecount.h"
#include "core/object/ObjectStream.h"
#include "core/object/OverrideMask.h"
#include "document/app/AppDefaults.h"
#include "format/PiecePool.h"
#include "layout/Content.h"
#include "layout/LayoutPieces.h"
#include "layout/StoreTeardown.h"
#include "table/Table.h"

namespace scx {

CObjectHandle* LayoutNextSibling(CObjectHandle* handle);

namespace {

constexpr uint8_t kAuxiliaryPresent = 0x1;
constexpr uint8_t kSettingsPresent = 0x2;
constexpr int kStyledPieces = 5;
constexpr int kPagedPieces = 4;
// The state bits the old form carries in its own word.
constexpr uint32_t kStateAutoSized = 1u << 10;
constexpr uint32_t kStateValueChanged = 1u << 9;
// An old 'LHie' entry without its count word carries eleven more references.
constexpr int kOldHierarchyExtraRefs = 11;
constexpr uint32_t kHierarchyTag = RecordTag("LHie");
constexpr uint32_t kEndTag = RecordTag("SEnd");

void WriteNullRefs(CObjectStream& stream, int count) {
  for (int i = 0; i < count; ++i) stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
}

bool SkipRefs(CObjectStream& stream, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    bool named = false;
    // The call stands left of the && so that it is made even after a failure; the other way round,
    // the first failure would end the skipping.
    ok = stream.SkipRef(named) && ok;
  }
  return ok;
}

// A record the reader cannot follow fails as a whole.
void FailRead(CObjectStream& stream) { stream.ReadBody().Skip(stream.ReadBody().Remaining() + 1); }

// The empty tab-rack value of the old form: not present, u16 0.
void WriteEmptyTabRack(CObjectStream& stream) {
  stream.WriteU16(0);
  stream.WriteEndOfBlocks();
}

// Tab racks are not kept yet: a stored one is read past.
bool SkipTabRack(CObjectStream& stream) {
  uint16_t present = 0;
  if (!stream.ReadU16(present)) return false;
  // A rack that is present consists of an override mask and one reference; with 0 neither is there
  // and the blocks follow at once.
  if (present) {
    COverrideMask masks;
    bool named = false;
    if (!masks.Read(stream) || !stream.SkipRef(named)) return false;
  }
  return stream.SkipExtensionBlocks();
}

// No text and the application's default text name count as the same. Without an application
// defaults object, just the missing text does.
bool IsDefaultText(int32_t atom) {
  if (atom == kNoAtom) return true;
  CAppDefaults* defaults = CAppDefaults::Current();
  return defaults && defaults->GetDefaultTextNameAtom() == atom;
}

}  // namespace

CStyledLayout::CStyledLayout(CObjectStream& stream, CObjectHandle& handle) : CLayoutRecordBase(stream, handle) {
  // In earlier formats these fields come later in the record, inside the old block.
  if (stream.FormatVersion() >= kFirstCompactFormat) ReadStyledFields(stream);
}

CStyledLayout::~CStyledLayout() {
  // Both calls reach into other objects, the style's handle and the content's list, which may be
  // gone already during a store teardown. They must run before the loop below, since they find
  // those objects through style_ and content_.
  if (!StoreIsGoing(*this)) {
    // The layout is going: its style's extra counts go without the
    // before-modify hook.
    ReleaseStyleCounts();
    LeaveContent();
  }
  for (CPinnedObjRef* ref : {&style_, &content_, &tabRack_, &geometry_, &scale_, &margins_, &border_, &background_})
    ReleaseOrForget(*this, *ref);
}

void CStyledLayout::SetStyle(CObjectHandle* style, bool, bool, bool, bool) {
  // Naming the layout itself is ignored, so it cannot become its own style here.
  if (style == style_.Get() || style == Handle()) return;
  SetStyleReference(style);
}

void CStyledLayout::ReleaseStyleCounts() {
  // The pin keeps the old style through the release of its extra counts;
  // a count the stored count no longer covers (a damaged file) counts the
  // handle down no further.
  if (CObjectHandle* old = style_.Get()) {
    for (uint32_t i = 0; i < kStyleObjectRefs; ++i) {
      if (old->ReleaseObjectRef()) old->ReleaseRef();
    }
  }
}

// The old style's extra counts go while style_ still names it; after Release, ReleaseStyleCounts
// would find nothing and those counts would stay on the old style. A new style then gets
// kStyleObjectRefs object references and as many handle references on top of the pin. Null just
// clears the style.
void CStyledLayout::SetStyleReference(CObjectHandle* style) {
  if (style == style_.Get()) return;
  BeforeModify();
  ReleaseStyleCounts();
  style_.Release();
  style_.Assign(style);
  if (style) {
    style->AddObjectRefs(kStyleObjectRefs);
    for (uint32_t i = 0; i < kStyleObjectRefs; ++i) style->AddRef();
  }
}

namespace {

// The piece of the source's value in the target's pool; a copy outside a
// document gets a piece of its own, never another document's.
template <class P>
void CopyPiece(CPinnedObjRef& to, const CPinnedObjRef& from, CPiecePool* pool) {
  // An empty source, or one of another piece class, clears the target, so the copy keeps no value
  // that the source lacks.
  P* source = P::Of(from.Get());
  if (!source) {
    to.Release();
    return;
  }
  CObjRef piece = pool ? pool->RehomePiece<P>(CObjRef(from.Get())) : P::Create(source->GetValue());
  to.Assign(piece.Handle());
}

template <typename Matches>
CObjRef FirstChild(const CBaseLayout& parent, Matches matches) {
  // Handles that are no layout, and the parent itself should the list lead back to it, are passed
  // over.
  CObjectHandle* found = FindInRun(parent.Children().FirstHandle(), LayoutNextSibling, [&](CObjectHandle* at) {
    CBaseLayout* child = CBaseLayout::Of(at);
    return child && child != &parent && matches(*child);
  });
  return found ? CObjRef(found) : CObjRef();
}

}  // namespace

CObjRef CStyledLayout::GetHeader() const {
  return FirstChild(*this, [](const CBaseLayout& child) { return child.IsHeader() != 0; });
}

CObjRef CStyledLayout::GetFooter() const {
  return FirstChild(*this, [](const CBaseLayout& child) { return child.IsFooter() != 0; });
}

void CStyledLayout::CopySettingsTo(CBaseLayout& target) const {
  auto* copy = dynamic_cast<CStyledLayout*>(&target);
  // A target of another class, or this layout itself, is left alone before BeforeModify runs.
  // Style, content, tab rack and use-when condition are not part of the copy.
  if (!copy || copy == this) return;
  copy->BeforeModify();
  // The two records are duplicated, not shared, so a later edit of one layout does not show in the
  // other. A record missing here is removed from the target.
  copy->auxiliary_ = auxiliary_ ? std::make_unique<AuxiliaryRecord>(*auxiliary_) : nullptr;
  copy->settings_ = settings_ ? std::make_unique<SettingsRecord>(*settings_) : nullptr;
  // Pieces go over as the target pool's pieces of the same values.
  CPiecePool* pool = copy->GetPiecePool();
  CopyPiece<CLayoutGeometryPiece>(copy->geometry_, geometry_, pool);
  CopyPiece<CLayoutScalePiece>(copy->scale_, scale_, pool);
  CopyPiece<CLayoutMarginsPiece>(copy->margins_, margins_, pool);
  CopyPiece<CLayoutBorderPiece>(copy->border_, border_, pool);
  CopyPiece<CLayoutBackgroundPiece>(copy->background_, background_, pool);
}

// Takes this layout off the content's list and, for a table, out of what the table remembers of
// it. content_ stays set, so the caller must replace or release it.
void CStyledLayout::LeaveContent() {
  CContent* old = CContent::Of(content_.Get());
  if (!old) return;
  old->Layouts().Remove(Handle());
  if (auto* table = dynamic_cast<CTable*>(old)) table->ForgetLayout(Handle());
}

void CStyledLayout::SetContent(CObjectHandle* content, bool flag) {
  Record("SetContent", {flag});
  if (content == content_.Get()) return;
  BeforeModify();
  // Runs before Assign because it finds the old content through content_; afterwards the old
  // content would go on listing this layout.
  LeaveContent();
  content_.Assign(content);
  // A handle that names no content is still stored, but no list takes the layout.
  if (CContent* shown = CContent::Of(content)) shown->Layouts().Add(Handle());
}

void CStyledLayout::CountReferences(CRecountWorkList& work) {
  CLayoutRecordBase::CountReferences(work);
  CountPinnedReference(content_, work);
  if (style_) {
    CObjRef view;
    view.SetBorrowed(style_.Get());
    // One count is the pin's own and the others are the extras that SetStyleReference adds; the
    // two places must agree on kStyleObjectRefs. The view merely borrows the handle, so it is
    // cleared before its destructor runs.
    CountReference(view, work, 1 + kStyleObjectRefs);
    view.Clear();
  }
  for (const CPinnedObjRef* ref : {&tabRack_, &geometry_, &scale_, &margins_, &border_, &background_})
    CountPinnedReference(*ref, work);
}

bool CStyledLayout::HasAuxiliaryRecord() const {
  // A record that holds nothing but defaults counts as absent and is not written.
  return auxiliary_ && (auxiliary_->name.GetAtom() != kNoAtom || auxiliary_->value != kDefaultRecordValue);
}

void CStyledLayout::ReadAuxiliaryName(CObjectStream& stream) {
  CAtomString name;
  name.Read(stream);
  // An empty name creates no record, but it does overwrite the name in one that exists.
  if (name.GetAtom() == kNoAtom && !auxiliary_) return;
  EnsureAuxiliaryField().name.Assign(name);
}

CStyledLayout::AuxiliaryRecord& CStyledLayout::EnsureAuxiliaryField() {
  if (!auxiliary_) auxiliary_ = std::make_unique<AuxiliaryRecord>();
  return *auxiliary_;
}

// --- Current form ---

void CStyledLayout::WriteStyledSection(CObjectStream& stream) {
  WriteTypedSection(stream);
  if (stream.FormatVersion() < kFirstCompactFormat) return;
  stream.WriteRef(content_);
  stream.WriteRef(style_);
  stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  const bool auxiliary = HasAuxiliaryRecord();
  // The reader takes the two records by these bits, auxiliary first: both present gives 0x3,
  // settings alone 0x2.
  stream.WriteU8(static_cast<uint8_t>((auxiliary ? kAuxiliaryPresent : 0) | (settings_ ? kSettingsPresent : 0)));
  if (auxiliary) {
    // Here the value precedes the name; the old form stores the name inside its block and the
    // value after 'SEnd'.
    stream.WriteU32(static_cast<uint32_t>(auxiliary_->value));
    auxiliary_->name.Write(stream);
    stream.WriteEndOfBlocks();
  }
  if (settings_) {
    stream.WriteU16(settings_->kind);
    stream.WriteU32(static_cast<uint32_t>(settings_->distance));
    settings_->text.Write(stream);
    stream.WriteEndOfBlocks();
  }
  // The reader skips the same number of references, so the count belongs to the format.
  WriteNullRefs(stream, kStyledPieces);
  stream.WriteEndOfBlocks();
}

void CStyledLayout::ReadStyledFields(CObjectStream& stream) {
  // The references are read straight into the members: no content list is joined and no extra
  // style counts are taken at this point.
  stream.ReadRef(content_);
  stream.ReadRef(style_);
  SkipRefs(stream, 1);
  // Stays 0 if the byte cannot be read, so neither record is made from a body that has ended.
  uint8_t present = 0;
  stream.ReadU8(present);
  if (present & kAuxiliaryPresent) {
    stream.ReadI32(EnsureAuxiliaryField().value);
    ReadAuxiliaryName(stream);
    stream.SkipExtensionBlocks();
  }
  if (present & kSettingsPresent) {
    settings_ = std::make_unique<SettingsRecord>();
    stream.ReadU16(settings_->kind);
    stream.ReadI32(settings_->distance);
    settings_->text.Read(stream);
    stream.SkipExtensionBlocks();
  }
  SkipRefs(stream, kStyledPieces);
  stream.SkipExtensionBlocks();
}

void CStyledLayout::WritePagedSection(CObjectStream& stream) {
  WriteStyledSection(stream);
  if (stream.FormatVersion() < kFirstCompactFormat) return;
  // No anchor in text is kept yet: the condition alone decides.
  const bool isDefault = useWhen_.flags == 0;
  // A condition without flags is stored as the word 1 alone; otherwise 0, the condition and a zero
  // byte for no anchor follow.
  stream.WriteU16(isDefault ? 1 : 0);
  if (!isDefault) {
    useWhen_.Write(stream);
    stream.WriteU8(0);
  }
  WriteNullRefs(stream, kPagedPieces);
  stream.WriteEndOfBlocks();
}

void CStyledLayout::ReadPagedSection(CObjectStream& stream) {
  if (stream.FormatVersion() < kFirstCompactFormat) return;
  uint16_t isDefault = 0;
  stream.ReadU16(isDefault);
  if (!isDefault) {
    useWhen_.Read(stream);
    uint8_t anchored = 0;
    stream.ReadU8(anchored);
    // An anchor found in the record is read past, so that the references after it are met at their
    // place.
    if (anchored) CAnchorPosition::SkipAnchor(stream);
  }
  SkipRefs(stream, kPagedPieces);
  stream.SkipExtensionBlocks();
}

void CStyledLayout::WritePlaceableSection(CObjectStream& stream) {
  WritePagedSection(stream);
  OldBlockValues values;
  // Of these values the layer alone is taken from the layout; the others keep what OldBlockValues
  // starts with.
  values.layer = GetLayer();
  if (stream.FormatVersion() < kFirstCompactFormat) {
    WriteOldBlock(stream, values);
    return;
  }
  // The short form needs all four values at their defaults. Layer 3 is enough to write out every
  // field, while layer 2 with the others at default stores the word 1.
  const bool isDefault =
      values.anchorMode == 1 && values.layer == 2 && values.placement == 0 && values.nameAtom == kNoAtom;
  stream.WriteU16(isDefault ? 1 : 0);
  if (!isDefault) {
    stream.WriteU8(values.anchorMode);
    stream.WriteU8(values.layer);
    stream.WriteU32(static_cast<uint32_t>(values.placement));
    stream.WriteAtomString(values.nameAtom);
  }
  WriteNullRefs(stream, 1);
  stream.WriteEndOfBlocks();
}

void CStyledLayout::ReadPlaceableSection(CObjectStream& stream) {
  ReadPagedSection(stream);
  OldBlockValues values;
  if (stream.FormatVersion() < kFirstCompactFormat) {
    ReadOldBlock(stream, values);
  } else {
    uint16_t isDefault = 0;
    stream.ReadU16(isDefault);
    if (!isDefault) {
      stream.ReadU8(values.anchorMode);
      stream.ReadU8(values.layer);
      stream.ReadI32(values.placement);
      // The placeable name is not kept yet.
      if (stream.ReadAtomString(values.nameAtom) && values.nameAtom != kNoAtom) ReleaseAtom(values.nameAtom);
    }
    SkipRefs(stream, 1);
    stream.SkipExtensionBlocks();
  }
  // Both forms end here; where the record gave no layer, the initial one of OldBlockValues is set.
  SetLayer(values.layer);
}

// --- Old form ---

bool CStyledLayout::IsOldFormatDefault(const OldBlockValues& values) const {
  // A settings record with nothing but default values counts the same as none.
  const bool settingsDefault = !settings_ || (settings_->distance == kDefaultRecordDistance && settings_->kind == 0 &&
                                              settings_->text.GetAtom() == kNoAtom);
  // Style and content are not tested, because the old block writes them in its short form as well.
  return useWhen_.flags == 0 && values.anchorMode == 1 && values.layer == 2 && values.placement == 0 &&
         values.nameAtom == kNoAtom && settingsDefault && !tabRack_ && !HasAuxiliaryRecord();
}

void CStyledLayout::WriteOldBlock(CObjectStream& stream, const OldBlockValues& values) {
  // The class value is stored in the long form alone, so it must be 0 for the short one: a page
  // with a gap of 1 point, 0x10000, gets the long form.
  const bool isDefault = IsOldFormatDefault(values) && values.classValue == 0;
  const uint32_t state = Flags(kThirdFlags);
  stream.WriteU16(isDefault ? 1 : 0);
  // The child list head is always stored empty.
  stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
  if (!isDefault) {
    useWhen_.Write(stream);
    stream.WriteU32(static_cast<uint32_t>(values.classValue));
    stream.WriteU16(settings_ ? settings_->kind : 0);
  }
  // Bit 10 of the flag word becomes bit 0 and bit 9 becomes bit 1: 0x600 is stored as 3, 0x200 as
  // 2.
  stream.WriteU16(static_cast<uint16_t>(((state & kStateAutoSized) ? 1 : 0) | ((state & kStateValueChanged) ? 2 : 0)));
  if (!isDefault) {
    stream.WriteU32(static_cast<uint32_t>(settings_ ? settings_->distance : kDefaultRecordDistance));
    stream.WriteU8(values.anchorMode);
    stream.WriteU8(values.layer);
  }
  stream.WriteRef(content_);
  if (!isDefault) {
    WriteEmptyTabRack(stream);
    stream.WriteU32(static_cast<uint32_t>(values.placement));
    stream.WriteAtomString(values.nameAtom);
    if (settings_) {
      settings_->text.Write(stream);
    } else {
      stream.WriteAtomString(kNoAtom);
    }
    // No anchor in text: an empty position.
    stream.WriteRef(static_cast<const CObjectHandle*>(nullptr));
    if (HasAuxiliaryRecord()) {
      auxiliary_->name.Write(stream);
    } else {
      stream.WriteAtomString(kNoAtom);
    }
  }
  if (style_) {
    stream.WriteU32(kHierarchyTag);
    // A count of 1 tells ReadStyleEntry that one reference follows; 0 would make it skip eleven
    // more.
    stream.WriteU16(1);
    stream.WriteRef(style_);
    stream.WriteEndOfBlocks();
  }
  // These must come before 'SEnd', where the reader stops looking for entries.
  WriteOwnOldEntries(stream);
  stream.WriteU32(kEndTag);
  if (!isDefault) {
    // The length in bytes of the value that follows.
    stream.WriteU16(4);
    stream.WriteU32(static_cast<uint32_t>(GetRecordValue()));
  }
  stream.WriteEndOfBlocks();
}

void CStyledLayout::ReadOldBlock(CObjectStream& stream, OldBlockValues& values) {
  const uint16_t format = stream.FormatVersion();
  uint16_t isDefault = 0;
  // Earlier formats have no such word, so the flag stays 0 and the long form is read.
  if (format >= kFirstUnblockedFormat) stream.ReadU16(isDefault);
  SkipRefs(stream, 1);
  // Gathered aside because kind, distance and text lie apart in the block, and whether a record is
  // needed is known after the last of them.
  SettingsRecord settings;
  if (!isDefault) {
    useWhen_.Read(stream);
    stream.ReadI32(values.classValue);
    stream.ReadU16(settings.kind);
  }
  uint16_t state = 0;
  stream.ReadU16(state);
  uint32_t& word = FlagWord(kThirdFlags);
  // Both bits are cleared first, so a stored 0 turns them off; 3 sets 0x600. The other bits of the
  // word are kept.
  word = (word & ~(kStateAutoSized | kStateValueChanged)) | ((state & 1) ? kStateAutoSized : 0) |
         ((state & 2) ? kStateValueChanged : 0);
  if (!isDefault) {
    stream.ReadI32(settings.distance);
    stream.ReadU8(values.anchorMode);
    stream.ReadU8(values.layer);
  }
  content_.Release();
  stream.ReadRef(content_);
  if (!isDefault) {
    SkipTabRack(stream);
    stream.ReadI32(values.placement);
    if (stream.ReadAtomString(values.nameAtom) && values.nameAtom != kNoAtom) ReleaseAtom(values.nameAtom);
    // The atom was just given back, so the values must not go on naming it.
    values.nameAtom = kNoAtom;
    settings.text.Read(stream);
    CAnchorPosition::SkipAnchor(stream);
    // The auxiliary name is kept: a layout read from an old file keeps its
    // description.
    ReadAuxiliaryName(stream);
  }
  // The application's default text name counts as no text, so a block that holds just that name
  // makes no record.
  if (!isDefault &&
      (settings.distance != kDefaultRecordDistance || settings.kind != 0 || !IsDefaultText(settings.text.GetAtom()))) {
    settings_ = std::make_unique<SettingsRecord>(settings);
  }
  // Override entries up to 'SEnd'; a body that ends first fails the read.
  for (;;) {
    uint32_t tag = 0;
    if (!stream.ReadU32(tag) || tag == kEndTag) break;
    if (tag != kHierarchyTag && ReadOwnOldEntry(stream, tag)) continue;
    if (tag != kHierarchyTag) {
      // Layout pieces are not kept yet, and their entries cannot be read past.
      FailRead(stream);
      return;
    }
    ReadStyleEntry(stream);
  }
  if (!isDefault) {
    uint16_t length = 0;
    if (stream.ReadU16(length) && length != 0) {
      int32_t value = kDefaultRecordValue;
      stream.ReadI32(value);
      // A default value creates no record, but it replaces the value in one that the auxiliary
      // name has already made.
      if (value != kDefaultRecordValue || auxiliary_) EnsureAuxiliaryField().value = value;
      // The length includes the four bytes of the value: with 10, six more are skipped.
      if (length > 4) stream.ReadBody().Skip(length - 4u);
    }
  }
  stream.SkipExtensionBlocks();
}

void CStyledLayout::ReadStyleEntry(CObjectStream& stream) {
  uint16_t count = 0;
  if (stream.FormatVersion() >= kFirstUnblockedFormat) stream.ReadU16(count);
  style_.Release();
  stream.ReadRef(style_);
  // An entry from a format without the count word leaves count at 0 and holds twelve references:
  // the style and eleven to skip. A stored 0 is treated the same way.
  if (count == 0) SkipRefs(stream, kOldHierarchyExtraRefs);
  stream.SkipExtensionBlocks();
}

}  // namespace scx
