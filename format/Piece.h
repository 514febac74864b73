// Pieces: immutable persistent objects holding one formatting value, so
// that every holder of an equal value in a document shares one piece. The
// document's piece pool makes them and keeps each in the list of its kind;
// the next and previous links are that list's.
#ifndef SCX_FORMAT_PIECE_H
#define SCX_FORMAT_PIECE_H

#include <cstdint>
#include <new>
#include <type_traits>

#include "core/object/ClassRegistry.h"
#include "core/object/LinkedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "format/overrides/AlignmentOverride.h"
#include "format/overrides/AmikakeOverride.h"
#include "format/overrides/BreaksOverride.h"
#include "format/overrides/CharacterBorderOverride.h"
#include "format/overrides/IndentOverride.h"
#include "format/overrides/NumberingOverride.h"
#include "format/overrides/ParaBorderOverride.h"
#include "format/overrides/SpacingOverride.h"
#include "format/overrides/TabRackOverride.h"

namespace scx {

// Older files keep the values inline in their holders and no pieces.
constexpr uint16_t kFirstPieceFormat = 11;

class CPiece : public CLinkedObject {
 public:
  CPiece() = default;
  CPiece(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {}
  CPiece(VersionCopyTag tag, CPiece& original) : CLinkedObject(tag, original) {}
};

// A piece of kind Derived holding a V. Derived gives kClassId, kTag and
// kList (its list in the pool), and kSizedRecord when its record writer
// is told the record's size. Equality is typed: the pool compares a value
// only with pieces of the value's own class.
template <class Derived, class V>
class TValuePiece : public CPiece {
 public:
  using Value = V;

  explicit TValuePiece(const Value& value) : value_(value) {}
  // The links, then (in files that have pieces) the value; a value that
  // does not read whole is left empty.
  TValuePiece(CObjectStream& stream, CObjectHandle& handle) : CPiece(stream, handle) {
    if (stream.FormatVersion() < kFirstPieceFormat) return;
    if (value_.Read(stream)) {
      stream.SkipExtensionBlocks();
    } else {
      value_ = Value();
    }
  }
  TValuePiece(VersionCopyTag tag, TValuePiece& original) : CPiece(tag, original), value_(original.value_) {}

  // A new piece of the value; the creation count is the answer's.
  static CObjRef Create(const Value& value) {
    auto* piece = new (std::nothrow) Derived(value);
    CObjRef made;
    if (piece) made.AttachPointer(piece->Handle());
    return made;
  }
  static CPersistentObject* CreateFromStream(CReadContext& context) { return CreateFromStreamOf<Derived>(context); }
  // The piece of a handle, loaded; none for another class.
  static Derived* Of(CObjectHandle* handle) {
    CPersistentObject* object = handle ? handle->GetObject() : nullptr;
    return object && object->GetClassId() == Derived::kClassId ? static_cast<Derived*>(object) : nullptr;
  }
  // Whether the value sets anything a holder needs a piece for; spacing
  // also when one of its items does.
  static bool SetsField(const Value& value) {
    if constexpr (std::is_same_v<Value, CSpacingOverride>) {
      return value.HasOverrides();
    } else {
      return value.mask.setHere != 0;
    }
  }

  uint16_t GetClassId() const override { return Derived::kClassId; }
  // Nothing at all in files without pieces.
  uint16_t Write(CObjectStream& stream, WriteForm form) override {
    if (stream.FormatVersion() < kFirstPieceFormat) return kStreamOk;
    uint32_t hint = 0;
    if constexpr (Derived::kSizedRecord) {
      hint = static_cast<uint32_t>(value_.GetStoredSize(stream.FormatVersion()) +
                                   StreamSize(stream.FormatVersion(), stream.WriteStampTable()) + 2);
    }
    return WriteRecordPart(
        stream, form, Derived::kTag, *this,
        [&] {
          CLinkedObject::Write(stream, WriteForm::kFields);
          value_.Write(stream);
          stream.WriteEndOfBlocks();
        },
        hint);
  }
  int SaveVersionCopy() override {
    new Derived(VersionCopyTag{}, static_cast<Derived&>(*this));
    return 1;
  }

  bool EqualsValue(const Value& value) const { return value_.Equals(value); }
  const Value& GetValue() const { return value_; }

 protected:
  Value value_;
};

// A text piece: only its class id, tag, list and value differ.
template <uint16_t Id, uint32_t Tag, int List, class V, bool Sized = false>
class TTextPiece final : public TValuePiece<TTextPiece<Id, Tag, List, V, Sized>, V> {
 public:
  static constexpr uint16_t kClassId = Id;
  static constexpr uint32_t kTag = Tag;
  static constexpr int kList = List;
  static constexpr bool kSizedRecord = Sized;
  using TValuePiece<TTextPiece, V>::TValuePiece;
};

using CAlignmentPiece = TTextPiece<196, RecordTag("AlPc"), 11, CAlignmentOverride>;
using CIndentPiece = TTextPiece<197, RecordTag("InPc"), 12, CIndentOverride>;
using CParaBorderPiece = TTextPiece<198, RecordTag("PBPc"), 13, CParaBorderOverride>;
using CSpacingPiece = TTextPiece<199, RecordTag("SpPc"), 14, CSpacingOverride>;
using CBreaksPiece = TTextPiece<200, RecordTag("BrPc"), 15, CBreaksOverride>;
using CNumberingPiece = TTextPiece<201, RecordTag("NrPc"), 16, CNumberingOverride>;
using CCharacterBorderPiece = TTextPiece<202, RecordTag("CBPc"), 18, CCharacterBorderOverride, true>;
using CAmikakePiece = TTextPiece<203, RecordTag("AKPc"), 19, CAmikakeOverride, true>;

// The rack inside the value is an object of a document: two values of
// different documents never share a piece, and the rack is counted with
// the piece.
class CTabRackPiece final : public TValuePiece<CTabRackPiece, CTabRackOverride> {
 public:
  static constexpr uint16_t kClassId = 204;
  static constexpr uint32_t kTag = RecordTag("TbPc");
  static constexpr int kList = 17;
  static constexpr bool kSizedRecord = false;
  using TValuePiece::TValuePiece;
  // The rack reference is only forgotten when the document's objects go
  // together.
  ~CTabRackPiece() override;

  void CountReferences(CRecountWorkList& work) override;
  // Racks of two documents differ whatever their stops.
  bool EqualsValue(const CTabRackOverride& value) const;
};

}  // namespace scx

#endif
