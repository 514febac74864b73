// The entries of a paragraph's local property list: each holds one value of
// a kind ('ALIN', 'INDN', ...), and the list is written at the end of the
// paragraph's record as tagged entries up to 'SEnd'. The pooled kinds hold
// a piece of the document's pool (none for a value that sets nothing), the
// bullet and kinsoku entries their value inline, the named-property entry
// a chain of 'Prop' objects, and two kinds record a view's show and hide
// choice in memory only.
#ifndef SCX_FORMAT_PARAPROPERTY_H
#define SCX_FORMAT_PARAPROPERTY_H

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/object/NamedProperty.h"
#include "core/object/ObjRef.h"
#include "format/overrides/BulletOverride.h"
#include "format/overrides/KinsokuOverride.h"
#include "format/Piece.h"

namespace scx {

class CObjectOwner;
class CObjectStream;
class CPersistentObject;
class CRecountWorkList;

// A kind code spelled from its most significant byte down.
constexpr uint32_t PropertyKind(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

class CParaProperty {
 public:
  virtual ~CParaProperty();
  virtual uint32_t KindCode() const = 0;
  // A new entry of the same kind and value for another paragraph of the
  // same document, holding counts of its own.
  virtual std::unique_ptr<CParaProperty> Clone(CPersistentObject& owner) const = 0;
  // The same for a version copy: the references are held without a count
  // and forgotten before the copy goes.
  virtual std::unique_ptr<CParaProperty> Borrow(CPersistentObject& owner) const { return Clone(owner); }
  // An entry for the target paragraph's document; none when the entry does
  // not travel there.
  virtual std::unique_ptr<CParaProperty> CloneInto(CPersistentObject& target) const = 0;
  // Drops the hold on the value without counting it down.
  virtual void Forget() {}
  virtual void CollectRefs(CRecountWorkList&) const {}
  // The tag written to the file (0: the entry is not written).
  virtual uint32_t FileTag() const { return 0; }
  virtual uint16_t StoredSize(CObjectStream&) const { return 0; }
  virtual void WriteValue(CObjectStream&) const {}
  // The tag, the u16 size, the value.
  void Write(CObjectStream& stream) const;

  CParaProperty* Next() const { return next_.get(); }
  std::unique_ptr<CParaProperty>& NextSlot() { return next_; }

 private:
  std::unique_ptr<CParaProperty> next_;
};

// An entry of a pooled kind: a pinned reference to a piece of class P from
// the pool of the entry's document, or none. Tab-rack entries also take a
// use of the piece's rack for every holder beyond the first and give it
// back when they go.
template <class P, uint32_t Kind, uint32_t Tag>
class TParaPieceProperty final : public CParaProperty {
 public:
  using Piece = P;
  using Value = typename P::Value;
  static constexpr uint32_t kKind = Kind;
  static constexpr uint32_t kFileTag = Tag;

  // The value (an empty one for none) interned with the document's pool.
  TParaPieceProperty(CObjectOwner* document, const Value* value);
  // Reads the stored value of the stream's format.
  TParaPieceProperty(CObjectOwner* document, CObjectStream& stream, bool& ok);
  ~TParaPieceProperty() override;

  uint32_t KindCode() const override { return Kind; }
  std::unique_ptr<CParaProperty> Clone(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> Borrow(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> CloneInto(CPersistentObject& target) const override;
  void Forget() override { piece_.Forget(); }
  void CollectRefs(CRecountWorkList& work) const override;
  uint32_t FileTag() const override { return Tag; }
  uint16_t StoredSize(CObjectStream& stream) const override;
  void WriteValue(CObjectStream& stream) const override;

  // The held piece; none when there is none or the reference read names
  // an object of another class.
  P* HeldPiece() const { return P::Of(piece_.Get()); }
  // The piece's value, or an empty one.
  void GetValue(Value& out) const;

 private:
  static constexpr bool kTabs = std::is_same_v<P, CTabRackPiece>;
  explicit TParaPieceProperty(CObjectOwner* document) : document_(document) {}
  void Intern(const Value& value);

  CObjectOwner* document_;
  CPinnedObjRef piece_;
};

using CParaAlignmentProperty = TParaPieceProperty<CAlignmentPiece, PropertyKind("ALIN"), RecordTag("PAln")>;
using CParaIndentProperty = TParaPieceProperty<CIndentPiece, PropertyKind("INDN"), RecordTag("PIdt")>;
using CParaSpacingProperty = TParaPieceProperty<CSpacingPiece, PropertyKind("SPCN"), RecordTag("PSpc")>;
using CParaBorderProperty = TParaPieceProperty<CParaBorderPiece, PropertyKind("BORD"), RecordTag("PBrd")>;
using CParaBreaksProperty = TParaPieceProperty<CBreaksPiece, PropertyKind("BRKS"), RecordTag("PBrk")>;
using CParaNumberingProperty = TParaPieceProperty<CNumberingPiece, PropertyKind("NMBR"), RecordTag("PNum")>;
using CParaTabsProperty = TParaPieceProperty<CTabRackPiece, PropertyKind("TABS"), RecordTag("PTab")>;

// The bullet entry: the value inline, in its counted form.
class CParaBulletProperty final : public CParaProperty {
 public:
  using Value = CBulletOverride;
  static constexpr uint32_t kKind = PropertyKind("BULL");
  static constexpr uint32_t kFileTag = RecordTag("PBlt");

  CParaBulletProperty(CObjectOwner* document, const Value* value);
  CParaBulletProperty(CObjectOwner* document, CObjectStream& stream, bool& ok);
  ~CParaBulletProperty() override;

  uint32_t KindCode() const override { return kKind; }
  std::unique_ptr<CParaProperty> Clone(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> Borrow(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> CloneInto(CPersistentObject& target) const override;
  void Forget() override { value_.Forget(); }
  void CollectRefs(CRecountWorkList& work) const override;
  uint32_t FileTag() const override { return kFileTag; }
  uint16_t StoredSize(CObjectStream& stream) const override;
  void WriteValue(CObjectStream& stream) const override;

  // The scheme held; none when the reference read names no bullet scheme.
  CObjectHandle* Scheme() const;
  // The value, in its transient form, into out.
  void GetValue(Value& out) const;

 private:
  explicit CParaBulletProperty(CObjectOwner* document) : document_(document) {}

  CObjectOwner* document_;
  CBulletOverride value_;
};

class CParaKinsokuProperty final : public CParaProperty {
 public:
  using Value = CKinsokuOverride;
  static constexpr uint32_t kKind = PropertyKind("KINS");
  static constexpr uint32_t kFileTag = RecordTag("PKin");

  CParaKinsokuProperty(CObjectOwner* document, const Value* value)
      : document_(document), value_(value ? *value : Value()) {}
  CParaKinsokuProperty(CObjectOwner* document, CObjectStream& stream, bool& ok);

  uint32_t KindCode() const override { return kKind; }
  std::unique_ptr<CParaProperty> Clone(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> CloneInto(CPersistentObject& target) const override;
  uint32_t FileTag() const override { return kFileTag; }
  uint16_t StoredSize(CObjectStream& stream) const override;
  void WriteValue(CObjectStream& stream) const override;

  void GetValue(Value& out) const { out = value_; }

 private:
  CObjectOwner* document_;
  Value value_;
};

// The paragraph's named properties: a list of 'Prop' entries the
// paragraph owns.
class CParaNamedProperties final : public CParaProperty {
 public:
  static constexpr uint32_t kKind = PropertyKind("PROP");
  static constexpr uint32_t kFileTag = RecordTag("PPrp");

  explicit CParaNamedProperties(CPersistentObject* paragraph) : list_(paragraph) {}
  CParaNamedProperties(CPersistentObject* paragraph, CObjectStream& stream, bool& ok);
  // The other's chain borrowed (a version copy's).
  CParaNamedProperties(CPersistentObject* paragraph, const CParaNamedProperties& other)
      : list_(paragraph, other.list_) {}

  uint32_t KindCode() const override { return kKind; }
  std::unique_ptr<CParaProperty> Clone(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> Borrow(CPersistentObject& owner) const override;
  std::unique_ptr<CParaProperty> CloneInto(CPersistentObject& target) const override;
  void Forget() override { list_.SetStoredFirst(nullptr); }
  void CollectRefs(CRecountWorkList& work) const override { list_.CountReferences(work); }
  uint32_t FileTag() const override { return kFileTag; }
  uint16_t StoredSize(CObjectStream& stream) const override;
  void WriteValue(CObjectStream& stream) const override;

  CNamedPropertyList& List() { return list_; }
  const CNamedPropertyList& List() const { return list_; }
  // The first entry; none when the reference read names no named property.
  CObjectHandle* FirstEntry() const;

 private:
  CNamedPropertyList list_;
};

// Shown or hidden in a view: names the view's settings object, uncounted,
// and lives in memory only (written as an empty entry, never read back).
class CParaViewProperty final : public CParaProperty {
 public:
  CParaViewProperty(CObjectOwner* document, uint32_t kind, const void* view)
      : document_(document), kind_(kind), view_(view) {}
  uint32_t KindCode() const override { return kind_; }
  std::unique_ptr<CParaProperty> Clone(CPersistentObject&) const override {
    return std::make_unique<CParaViewProperty>(document_, kind_, view_);
  }
  std::unique_ptr<CParaProperty> CloneInto(CPersistentObject& target) const override;
  uint32_t FileTag() const override;
  const void* View() const { return view_; }

  static constexpr uint32_t kShown = PropertyKind("SHOL");
  static constexpr uint32_t kHidden = PropertyKind("HIDE");

 private:
  CObjectOwner* document_;
  uint32_t kind_;
  const void* view_;
};

// Reads the entries up to 'SEnd', or to the record's end when the mark is
// missing, and links each in front of those read before, so the list comes
// back in the reverse order of the file; a later entry of a kind replaces
// an earlier one. Each value is read from its entry's own bytes: one that
// needs more is dropped, and what it leaves unread is skipped. Tags without
// an entry class here are skipped. False when the list is cut inside an
// entry (what was read stays in out).
bool ReadParaPropertyList(CObjectStream& stream, CPersistentObject& paragraph, std::unique_ptr<CParaProperty>& out);

}  // namespace scx

#endif
