// The settings layouts share most, each held as a piece of the document's
// piece pool: geometry, scale, margins, columns, border, gutter,
// background, join, shadow, numeric format and anchor relation. A piece's
// value never changes once made; a layout changes a setting by taking
// another piece. Files of format 10 and older store no pieces: the values
// travel inline, behind a tag, in the layouts' override lists.
#ifndef SCX_LAYOUT_LAYOUTPIECES_H
#define SCX_LAYOUT_LAYOUTPIECES_H

#include <cstdint>
#include <new>
#include <vector>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/values/BorderSides.h"
#include "core/values/Fill.h"
#include "core/values/JoinStuff.h"
#include "core/values/Rotation.h"
#include "core/values/ShadowValue.h"
#include "format/Piece.h"
#include "layout/FourSides.h"
#include "layout/LayoutPoint.h"
#include "layout/NumericFormat.h"

namespace scx {

// Where a value is written: in its piece's record, or inline in an old
// override list (where scale and relation have no flags word).
enum class PieceForm : uint8_t { kRecord, kInline };

// Size and rotation of a layout. Only the angle's 16-bit word is stored and
// compared; its factors are rebuilt from it.
class CLayoutGeometry {
 public:
  int32_t width = 0;
  int32_t height = 0;
  CLayoutPoint origin;
  CLayoutPoint position;
  CRotation angle{0};
  // 0 to 7; an odd code turns the layout sideways.
  uint8_t rotationCode = 0;

  bool Equals(const CLayoutGeometry& other) const;
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
};

// How content is scaled into a layout.
class CLayoutScale {
 public:
  static constexpr uint16_t kDefaultMode = 0x12;
  static constexpr int32_t kDefaultPercent = 1000;

  int32_t width = 0;
  int32_t height = 0;
  // Tenths of a percent.
  int32_t percent = kDefaultPercent;
  uint16_t word = 0;
  uint16_t mode = kDefaultMode;
  CLayoutPoint offset;
  // Bits 0 and 1; not in the inline form.
  uint16_t flags = 0;

  bool Equals(const CLayoutScale& other) const;
  void Write(CObjectStream& stream, PieceForm form = PieceForm::kRecord) const;
  bool Read(CObjectStream& stream, PieceForm form = PieceForm::kRecord);
};

class CLayoutMargins {
 public:
  CFourSides margins;
  CFourSides outer;
  CFourSides inner;

  bool Equals(const CLayoutMargins& other) const;
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
};

// The columns of a layout: never fewer than one {width, gap after}.
class CPairArray {
 public:
  static constexpr int32_t kDefaultGap = 0xC3D70;  // 0.17 inch
  struct Entry {
    int32_t width = 0;
    int32_t gap = kDefaultGap;
    bool operator==(const Entry&) const = default;
  };

  CPairArray() : entries_(1) {}

  uint16_t GetCount() const { return static_cast<uint16_t>(entries_.size()); }
  // That many new entries in place of all; 0 gives one.
  void SetCount(uint16_t count);
  // Past the count a new entry, the array unchanged: a pooled value is
  // shared and must stay as it is.
  Entry GetEntry(uint16_t index) const;
  // Grows the array to hold the index first (a value being built).
  void SetEntry(uint16_t index, const Entry& entry);
  void SetWidth(uint16_t index, int32_t width);
  void SetGap(uint16_t index, int32_t gap);

  bool Equals(const CPairArray& other) const { return entries_ == other.entries_; }
  // u16 count, then count times {i32 width, i32 gap}.
  void Write(CObjectStream& stream) const;
  // Count 0 reads as one new entry; entries that run past the body fail
  // the read and leave the value as it was.
  bool Read(CObjectStream& stream);

 private:
  // An index with bit 15 set addresses entry 0.
  static uint16_t Slot(uint16_t index) { return (index & 0x8000) ? 0 : index; }
  Entry& Grown(uint16_t index);

  std::vector<Entry> entries_;
};

// How a placeable layout is anchored.
class CLayoutRelation {
 public:
  uint8_t anchorKind = 1;
  uint8_t anchorAlign = 1;
  CLayoutPoint offset;
  uint8_t firstAlign = 1;
  uint8_t secondAlign = 3;
  // Bit 0; not in the inline form.
  uint16_t flags = 0;

  bool Equals(const CLayoutRelation& other) const;
  void Write(CObjectStream& stream, PieceForm form = PieceForm::kRecord) const;
  bool Read(CObjectStream& stream, PieceForm form = PieceForm::kRecord);
};

// The join value of a new layout, which the join piece reads into and the
// root answers: side flags 15, kind 1, colour kind 100.
CJoinStuff DefaultLayoutJoin();
// The border and gutter values a piece read from a file starts from.
CBorderSides DefaultLayoutBorder();
CBorderSides DefaultLayoutGutter();

// A layout piece of kind Derived holding a V. Derived gives kClassId, kTag
// and kList, and replaces DefaultValue, ValuesEqual, WriteValue and
// ReadValue where its value needs it.
template <class Derived, class V>
class TLayoutPiece : public CPiece {
 public:
  using Value = V;

  explicit TLayoutPiece(const Value& value) : value_(value) {}
  TLayoutPiece(CObjectStream& stream, CObjectHandle& handle) : CPiece(stream, handle), value_(Derived::DefaultValue()) {
    if (stream.FormatVersion() < kFirstPieceFormat) return;
    if (!Derived::ReadValue(stream, value_, PieceForm::kRecord)) value_ = Derived::DefaultValue();
    stream.SkipExtensionBlocks();
  }
  TLayoutPiece(VersionCopyTag tag, TLayoutPiece& original) : CPiece(tag, original), value_(original.value_) {}

  static Value DefaultValue() { return Value(); }
  static bool ValuesEqual(const Value& a, const Value& b) { return a.Equals(b); }
  static void WriteValue(CObjectStream& stream, const Value& value, PieceForm) { value.Write(stream); }
  static bool ReadValue(CObjectStream& stream, Value& value, PieceForm) { return value.Read(stream); }

  // A new piece of the value; the creation count is the answer's. Only the
  // pool's find-or-create calls it.
  static CObjRef Create(const Value& value) {
    auto* piece = new (std::nothrow) Derived(value);
    CObjRef made;
    if (piece) made.AttachPointer(piece->Handle());
    return made;
  }
  // A record whose fields run past its body makes no piece: it is tried
  // on a copy of the read cursor before anything is made.
  static CPersistentObject* CreateFromStream(CReadContext& context) {
    if (!RecordReadsWhole(context.stream)) return nullptr;
    return CreateFromStreamOf<Derived>(context);
  }
  // The piece of a handle, loaded; none for another class.
  static Derived* Of(CObjectHandle* handle) {
    CPersistentObject* object = handle ? handle->GetObject() : nullptr;
    return object && object->GetClassId() == Derived::kClassId ? static_cast<Derived*>(object) : nullptr;
  }

  uint16_t GetClassId() const override { return Derived::kClassId; }
  // Nothing at all in files without pieces.
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    if (stream.FormatVersion() < kFirstPieceFormat) return kStreamOk;
    uint32_t hint = 0;
    if constexpr (requires(const Value& v, CObjectStream& s) { v.StoredSize(s); }) {
      hint = static_cast<uint32_t>(value_.StoredSize(stream) +
                                   StreamSize(stream.FormatVersion(), stream.WriteStampTable()) + 2);
    }
    return WriteRecordPart(
        stream, form, Derived::kTag, *this,
        [&] {
          CLinkedObject::Write(stream, WriteForm::kFields);
          Derived::WriteValue(stream, value_, PieceForm::kRecord);
          stream.WriteEndOfBlocks();
        },
        hint);
  }
  int SaveVersionCopy() override {
    new Derived(VersionCopyTag{}, static_cast<Derived&>(*this));
    return 1;
  }

  bool EqualsValue(const Value& value) const { return Derived::ValuesEqual(value_, value); }
  const Value& GetValue() const { return value_; }

  // The tag, the value's inline form and u16 0, as an old override list
  // holds it.
  static void WriteInline(CObjectStream& stream, const Value& value) {
    stream.WriteU32(Derived::kTag);
    Derived::WriteValue(stream, value, PieceForm::kInline);
    stream.WriteEndOfBlocks();
  }
  void WriteInline(CObjectStream& stream) const { WriteInline(stream, value_); }
  // The inline value behind an entry's tag, from the default, then the
  // extension blocks; false leaves the value as it was.
  static bool ReadInline(CObjectStream& stream, Value& value) {
    Value read = Derived::DefaultValue();
    if (!Derived::ReadValue(stream, read, PieceForm::kInline) || !stream.SkipExtensionBlocks() || stream.ReadFailed())
      return false;
    value = read;
    return true;
  }

 private:
  static bool RecordReadsWhole(CObjectStream& stream) {
    if (stream.FormatVersion() < kFirstPieceFormat) return true;
    ByteReader& cursor = stream.ReadBody();
    const ByteReader saved = cursor;
    bool named = false;
    Value probe = Derived::DefaultValue();
    bool whole = stream.SkipRef(named) && stream.SkipRef(named) &&
                 Derived::ReadValue(stream, probe, PieceForm::kRecord) && stream.SkipExtensionBlocks() &&
                 !stream.ReadFailed();
    cursor = saved;
    return whole;
  }

  Value value_;
};

class CLayoutGeometryPiece final : public TLayoutPiece<CLayoutGeometryPiece, CLayoutGeometry> {
 public:
  static constexpr uint16_t kClassId = 185;
  static constexpr uint32_t kTag = RecordTag("LGeo");
  static constexpr int kList = 0;
  using TLayoutPiece::TLayoutPiece;
};

class CLayoutScalePiece final : public TLayoutPiece<CLayoutScalePiece, CLayoutScale> {
 public:
  static constexpr uint16_t kClassId = 186;
  static constexpr uint32_t kTag = RecordTag("LScl");
  static constexpr int kList = 1;
  using TLayoutPiece::TLayoutPiece;
  static void WriteValue(CObjectStream& stream, const Value& value, PieceForm form) { value.Write(stream, form); }
  static bool ReadValue(CObjectStream& stream, Value& value, PieceForm form) { return value.Read(stream, form); }
};

class CLayoutMarginsPiece final : public TLayoutPiece<CLayoutMarginsPiece, CLayoutMargins> {
 public:
  static constexpr uint16_t kClassId = 187;
  static constexpr uint32_t kTag = RecordTag("LMar");
  static constexpr int kList = 2;
  using TLayoutPiece::TLayoutPiece;
};

class CLayoutColumnsPiece final : public TLayoutPiece<CLayoutColumnsPiece, CPairArray> {
 public:
  static constexpr uint16_t kClassId = 188;
  static constexpr uint32_t kTag = RecordTag("LCol");
  static constexpr int kList = 3;
  using TLayoutPiece::TLayoutPiece;
};

class CLayoutBorderPiece final : public TLayoutPiece<CLayoutBorderPiece, CBorderSides> {
 public:
  static constexpr uint16_t kClassId = 189;
  static constexpr uint32_t kTag = RecordTag("LBor");
  static constexpr int kList = 4;
  using TLayoutPiece::TLayoutPiece;
  static Value DefaultValue() { return DefaultLayoutBorder(); }
};

class CLayoutGutterPiece final : public TLayoutPiece<CLayoutGutterPiece, CBorderSides> {
 public:
  static constexpr uint16_t kClassId = 190;
  static constexpr uint32_t kTag = RecordTag("LGut");
  static constexpr int kList = 5;
  using TLayoutPiece::TLayoutPiece;
  static Value DefaultValue() { return DefaultLayoutGutter(); }
};

class CLayoutBackgroundPiece final : public TLayoutPiece<CLayoutBackgroundPiece, CFill> {
 public:
  static constexpr uint16_t kClassId = 191;
  static constexpr uint32_t kTag = RecordTag("LBck");
  static constexpr int kList = 6;
  using TLayoutPiece::TLayoutPiece;
  // Pattern 1, white over black.
  static Value DefaultValue();
};

class CLayoutJoinPiece final : public TLayoutPiece<CLayoutJoinPiece, CJoinStuff> {
 public:
  static constexpr uint16_t kClassId = 192;
  static constexpr uint32_t kTag = RecordTag("LJoi");
  static constexpr int kList = 7;
  using TLayoutPiece::TLayoutPiece;
  static Value DefaultValue() { return DefaultLayoutJoin(); }
  // Width and height are left out: values that differ only there share a
  // piece.
  static bool ValuesEqual(const Value& a, const Value& b);
};

class CLayoutShadowPiece final : public TLayoutPiece<CLayoutShadowPiece, CShadowValue> {
 public:
  static constexpr uint16_t kClassId = 193;
  static constexpr uint32_t kTag = RecordTag("LSdw");
  static constexpr int kList = 8;
  using TLayoutPiece::TLayoutPiece;
  static bool ValuesEqual(const Value& a, const Value& b);
};

class CLayoutNumericsPiece final : public TLayoutPiece<CLayoutNumericsPiece, CNumericFormat> {
 public:
  static constexpr uint16_t kClassId = 194;
  static constexpr uint32_t kTag = RecordTag("LNum");
  static constexpr int kList = 9;
  using TLayoutPiece::TLayoutPiece;
};

class CLayoutRelationPiece final : public TLayoutPiece<CLayoutRelationPiece, CLayoutRelation> {
 public:
  static constexpr uint16_t kClassId = 195;
  static constexpr uint32_t kTag = RecordTag("LRel");
  static constexpr int kList = 10;
  using TLayoutPiece::TLayoutPiece;
  static void WriteValue(CObjectStream& stream, const Value& value, PieceForm form) { value.Write(stream, form); }
  static bool ReadValue(CObjectStream& stream, Value& value, PieceForm form) { return value.Read(stream, form); }
};

// A cell's leader value has no piece: inline it is a u16 and u16 0, and
// the entry's own closing u16 0 follows.
void WriteLeaderInline(CObjectStream& stream, uint16_t leader);
// The u16 widened to 32 bits; the extension blocks behind it are skipped,
// the entry's closing ones are the caller's.
bool ReadLeaderInline(CObjectStream& stream, int32_t& leader);

// Binds the reading creators of the eleven piece classes.
void BindLayoutPieceCreators();

}  // namespace scx

#endif
