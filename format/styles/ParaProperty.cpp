/*
 * Holds a paragraph's local property values as list entries, copies them between paragraphs and
 * moves them to and from the paragraph's record. Writing frames a value with its tag and length;
 * reading cuts the value out by that length, picks the entry class by tag and lets its stream
 * constructor parse the bytes. Pooled kinds turn a value into a piece of the document's pool,
 * while the others keep theirs in the entry. Clone takes counts of its own, Borrow takes none and
 * needs Forget before the entry is destroyed, and CloneInto translates the value for the target's
 * document.
 */
#include "format/styles/ParaProperty.h"

#include <span>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/OverrideForm.h"
#include "format/PiecePool.h"
#include "format/SilverBullet.h"

namespace scx {

namespace {

constexpr uint32_t kListEnd = RecordTag("SEnd");
// The bullet and kinsoku forms: present word, mask block, end word.
constexpr uint16_t kUnsetValueSize = 4;
// Leaves out the reference, whose size depends on the stream: with a 4-byte reference a set bullet
// takes 12 + 4 = 16 bytes. The kinsoku size below is already the whole value.
constexpr uint16_t kSetBulletFrame = 12;
constexpr uint16_t kSetKinsokuSize = 14;

CPiecePool* PoolOf(CObjectOwner* document) { return document ? document->GetPiecePool() : nullptr; }

CObjectOwner* OwnerOf(const CPersistentObject& object) {
  CObjectHandle* handle = object.Handle();
  return handle ? handle->Owner() : nullptr;
}

// Pieces are read among the objects of the document that keeps the pool:
// a division's paragraph names pieces of its data owner.
template <typename Read>
bool ReadInPoolDocument(CObjectStream& stream, CObjectOwner* document, Read&& read) {
  auto* foundry = dynamic_cast<CFoundry*>(document);
  CFoundry* poolOwner = foundry ? foundry->FindPiecePoolOwner() : nullptr;
  // The owner is put back after a failed read too, because the entries that follow are read with
  // the same stream. When no pool owner is found, the read runs under the current owner.
  CObjectOwner* saved = stream.GetStreamOwner();
  if (poolOwner) stream.SetStreamOwner(poolOwner);
  bool ok = read();
  stream.SetStreamOwner(saved);
  return ok;
}

// Picks at compile time whichever size method the value has, since some sizes depend on the stream
// or its format and others are fixed.
template <class V>
size_t InlineSize(const V& value, CObjectStream& stream) {
  if constexpr (requires { value.GetStoredSize(stream); }) {
    return value.GetStoredSize(stream);
  } else if constexpr (requires { value.GetStoredSize(uint16_t{}); }) {
    return value.GetStoredSize(stream.FormatVersion());
  } else {
    return value.GetStoredSize();
  }
}

uint16_t Size16(size_t size) { return static_cast<uint16_t>(size); }

}  // namespace

CParaProperty::~CParaProperty() {
  // A long list goes entry by entry, not by recursion.
  std::unique_ptr<CParaProperty> next = std::move(next_);
  while (next) next = std::move(next->next_);
}

// The size goes out before the value, so StoredSize must agree exactly with what WriteValue
// writes; the reader finds the next entry by it. An entry with a tag but no value takes 6 bytes:
// the tag and a zero size.
void CParaProperty::Write(CObjectStream& stream) const {
  uint32_t tag = FileTag();
  if (!tag) return;
  stream.WriteU32(tag);
  stream.WriteU16(StoredSize(stream));
  WriteValue(stream);
}

// ---- pooled kinds ----

template <class P, uint32_t K, uint32_t T>
void TParaPieceProperty<P, K, T>::Intern(const Value& value) {
  CPiecePool* pool = PoolOf(document_);
  // Without a document or a pool the entry stays empty; it then reads as an empty value and is
  // written as one.
  if (!pool) return;
  CObjRef piece;
  if constexpr (kTabs)
    piece = pool->FindOrCreateTabRackPiece(value);
  else
    piece = pool->template FindOrCreatePiece<P>(value);
  piece_.Assign(piece.Handle());
}

template <class P, uint32_t K, uint32_t T>
TParaPieceProperty<P, K, T>::TParaPieceProperty(CObjectOwner* document, const Value* value) : document_(document) {
  Intern(value ? *value : Value());
}

template <class P, uint32_t K, uint32_t T>
TParaPieceProperty<P, K, T>::TParaPieceProperty(CObjectOwner* document, CObjectStream& stream, bool& ok)
    : document_(document) {
  // Newer formats store a reference to the piece, older ones the value itself. The old form is
  // interned at once, so the rest of the class deals with pieces only; if its read fails, the
  // entry stays empty.
  if (stream.FormatVersion() >= kFirstPieceFormat) {
    ok = ReadInPoolDocument(stream, document, [&] { return stream.ReadRef(piece_); });
    return;
  }
  Value value;
  ok = value.Read(stream);
  if (ok) Intern(value);
}

template <class P, uint32_t K, uint32_t T>
TParaPieceProperty<P, K, T>::~TParaPieceProperty() {
  if constexpr (kTabs) {
    // The pool gives back this holder's use of the rack first.
    CPiecePool* pool = PoolOf(document_);
    if (piece_ && pool) {
      CObjRef held;
      // A borrowed view, only to hand the piece to the pool; Clear ends the loan before held goes
      // out of scope.
      held.SetBorrowed(piece_.Get());
      pool->ReleaseTabRackPiece(held);
      held.Clear();
    }
  }
  // Comes last, because the pool call above still needs the piece. After Forget the reference is
  // empty and nothing is counted down.
  piece_.Release();
}

template <class P, uint32_t K, uint32_t T>
void TParaPieceProperty<P, K, T>::GetValue(Value& out) const {
  if (P* piece = HeldPiece())
    out = piece->GetValue();
  else
    out = Value();
}

template <class P, uint32_t K, uint32_t T>
std::unique_ptr<CParaProperty> TParaPieceProperty<P, K, T>::Clone(CPersistentObject&) const {
  // The constructor used here is private, so make_unique cannot reach it; it sets the document and
  // skips interning.
  std::unique_ptr<TParaPieceProperty> copy(new TParaPieceProperty(document_));
  P* piece = HeldPiece();
  if (!piece) return copy;
  if constexpr (kTabs) {
    CPiecePool* pool = PoolOf(document_);
    CObjectHandle* rack = piece->GetValue().RackHandle();
    if (pool && rack) {
      // As a find of the pool does: the same piece, one more use of its rack.
      CObjRef same = pool->RehomeTabRackPiece(CObjRef(piece->Handle()), rack->Owner());
      copy->piece_.Assign(same.Handle());
      return copy;
    }
    // With a pool but no rack there is no use to take, and the copy stays empty. Without a pool
    // the piece is simply shared below.
    if (pool) return copy;
  }
  copy->piece_.Assign(piece->Handle());
  return copy;
}

template <class P, uint32_t K, uint32_t T>
std::unique_ptr<CParaProperty> TParaPieceProperty<P, K, T>::Borrow(CPersistentObject&) const {
  std::unique_ptr<TParaPieceProperty> copy(new TParaPieceProperty(document_));
  // Takes the raw handle instead of HeldPiece(), so a reference to an object of another class
  // comes along, where Clone would leave it out.
  copy->piece_.SetStored(piece_.Get());
  return copy;
}

// Goes by value, not by piece, because a piece belongs to the pool of its own document; the
// constructor interns the value again with the target's pool.
template <class P, uint32_t K, uint32_t T>
std::unique_ptr<CParaProperty> TParaPieceProperty<P, K, T>::CloneInto(CPersistentObject& target) const {
  CObjectOwner* document = OwnerOf(target);
  Value value;
  GetValue(value);
  if constexpr (kTabs) {
    // Has to happen before interning, or the target's pool would get a value that still names the
    // other document's rack.
    if (document != document_) value.RehomeTabRack(document);
  }
  return std::make_unique<TParaPieceProperty>(document, &value);
}

template <class P, uint32_t K, uint32_t T>
void TParaPieceProperty<P, K, T>::CollectRefs(CRecountWorkList& work) const {
  CountPinnedReference(piece_, work);
  if constexpr (kTabs) {
    P* piece = HeldPiece();
    // The rack is reported besides the piece, because a tab entry has a use of the rack to give
    // back when it goes.
    if (CObjectHandle* rack = piece ? piece->GetValue().RackHandle() : nullptr) {
      CObjRef view;
      view.SetBorrowed(rack);
      CPersistentObject::CountReference(view, work);
      view.Clear();
    }
  }
}

// Must take the same branches as WriteValue: a reference in newer formats, else the value, with an
// empty one standing in for a missing piece.
template <class P, uint32_t K, uint32_t T>
uint16_t TParaPieceProperty<P, K, T>::StoredSize(CObjectStream& stream) const {
  P* piece = HeldPiece();
  if (stream.FormatVersion() >= kFirstPieceFormat) return Size16(stream.RefSize(piece ? piece->Handle() : nullptr));
  return Size16(InlineSize(piece ? piece->GetValue() : Value(), stream));
}

template <class P, uint32_t K, uint32_t T>
void TParaPieceProperty<P, K, T>::WriteValue(CObjectStream& stream) const {
  P* piece = HeldPiece();
  if (stream.FormatVersion() >= kFirstPieceFormat) {
    stream.WriteRef(piece ? piece->Handle() : nullptr);
  } else if (piece) {
    piece->GetValue().Write(stream);
  } else {
    Value().Write(stream);
  }
}

// The template bodies are visible only here, so a pooled kind needs its line in this list. Kind
// and tag must equal those of the alias in the header; otherwise another type is instantiated and
// the alias fails to link.
template class TParaPieceProperty<CAlignmentPiece, PropertyKind("ALIN"), RecordTag("PAln")>;
template class TParaPieceProperty<CIndentPiece, PropertyKind("INDN"), RecordTag("PIdt")>;
template class TParaPieceProperty<CSpacingPiece, PropertyKind("SPCN"), RecordTag("PSpc")>;
template class TParaPieceProperty<CParaBorderPiece, PropertyKind("BORD"), RecordTag("PBrd")>;
template class TParaPieceProperty<CBreaksPiece, PropertyKind("BRKS"), RecordTag("PBrk")>;
template class TParaPieceProperty<CNumberingPiece, PropertyKind("NMBR"), RecordTag("PNum")>;
template class TParaPieceProperty<CTabRackPiece, PropertyKind("TABS"), RecordTag("PTab")>;

// ---- bullets ----

CParaBulletProperty::CParaBulletProperty(CObjectOwner* document, const Value* value) : document_(document) {
  if (value) {
    value_.mask = value->mask;
    // A handle that names something other than a bullet scheme is taken as none, but the mask is
    // kept, so the value can still be set, with no scheme.
    value_.SetBulletCounted(CSilverBullet::Of(value->Scheme()) ? value->Scheme() : nullptr, false);
  }
}

CParaBulletProperty::CParaBulletProperty(CObjectOwner* document, CObjectStream& stream, bool& ok)
    : document_(document) {
  ok = value_.ReadCounted(stream);
}

// Gives back the count on the scheme; a borrowed value must have been forgotten by now.
CParaBulletProperty::~CParaBulletProperty() { value_.ReleaseCounted(); }

CObjectHandle* CParaBulletProperty::Scheme() const {
  CObjectHandle* scheme = value_.Scheme();
  return CSilverBullet::Of(scheme) ? scheme : nullptr;
}

void CParaBulletProperty::GetValue(Value& out) const {
  out.mask = value_.mask;
  out.SetBullet(Scheme(), false);
}

std::unique_ptr<CParaProperty> CParaBulletProperty::Clone(CPersistentObject&) const {
  return std::unique_ptr<CParaBulletProperty>(new CParaBulletProperty(document_, &value_));
}

std::unique_ptr<CParaProperty> CParaBulletProperty::Borrow(CPersistentObject&) const {
  std::unique_ptr<CParaBulletProperty> copy(new CParaBulletProperty(document_));
  copy->value_.Borrow(value_);
  return copy;
}

std::unique_ptr<CParaProperty> CParaBulletProperty::CloneInto(CPersistentObject& target) const {
  CObjectOwner* document = OwnerOf(target);
  std::unique_ptr<CParaBulletProperty> copy(new CParaBulletProperty(document, &value_));
  auto* foundry = dynamic_cast<CFoundry*>(document);
  CSilverBullet* scheme = CSilverBullet::Of(copy->value_.Scheme());
  // The copy starts out counting the source's scheme. In another document that scheme is replaced
  // by its counterpart there, and the counted setter exchanges the hold.
  if (document != document_ && scheme && foundry) {
    CObjRef counterpart = scheme->GetCounterpartIn(*foundry, false);
    copy->value_.SetBulletCounted(counterpart.Handle(), false);
  }
  return copy;
}

void CParaBulletProperty::CollectRefs(CRecountWorkList& work) const { value_.CountReferences(work); }

uint16_t CParaBulletProperty::StoredSize(CObjectStream& stream) const {
  if (!IsPresent(value_.mask)) return kUnsetValueSize;
  // Measures the filtered Scheme(), as WriteValue writes it, so a reference of the wrong class has
  // the size of none in both.
  return Size16(kSetBulletFrame + stream.RefSize(Scheme()));
}

void CParaBulletProperty::WriteValue(CObjectStream& stream) const {
  // The counted form, with a reference that names no scheme written as none.
  if (WriteOverrideHead(stream, value_.mask)) stream.WriteRef(Scheme());
  stream.WriteEndOfBlocks();
}

// ---- kinsoku ----

CParaKinsokuProperty::CParaKinsokuProperty(CObjectOwner* document, CObjectStream& stream, bool& ok)
    : document_(document) {
  ok = value_.Read(stream);
}

// Borrow falls back on this, since the value reports no references and a full copy leaves nothing
// to forget.
std::unique_ptr<CParaProperty> CParaKinsokuProperty::Clone(CPersistentObject&) const {
  return std::make_unique<CParaKinsokuProperty>(document_, &value_);
}

std::unique_ptr<CParaProperty> CParaKinsokuProperty::CloneInto(CPersistentObject& target) const {
  return std::make_unique<CParaKinsokuProperty>(OwnerOf(target), &value_);
}

uint16_t CParaKinsokuProperty::StoredSize(CObjectStream&) const {
  return IsPresent(value_.mask) ? kSetKinsokuSize : kUnsetValueSize;
}

void CParaKinsokuProperty::WriteValue(CObjectStream& stream) const { value_.Write(stream); }

// ---- named properties ----

CParaNamedProperties::CParaNamedProperties(CPersistentObject* paragraph, CObjectStream& stream, bool& ok)
    : list_(paragraph) {
  CObjectHandle* first = nullptr;
  ok = stream.ReadRef(first);
  // Kept as read, whatever it names; FirstEntry checks the class when the chain is used.
  list_.SetStoredFirst(first);
}

CObjectHandle* CParaNamedProperties::FirstEntry() const {
  CObjectHandle* first = list_.FirstHandle();
  CPersistentObject* object = first ? first->GetObject() : nullptr;
  return object && object->GetClassId() == CNamedProperty::kClassId ? first : nullptr;
}

// The paragraph owns its chain, so even a copy within the same document needs new entries.
std::unique_ptr<CParaProperty> CParaNamedProperties::Clone(CPersistentObject& owner) const { return CloneInto(owner); }

std::unique_ptr<CParaProperty> CParaNamedProperties::Borrow(CPersistentObject& owner) const {
  return std::make_unique<CParaNamedProperties>(&owner, *this);
}

std::unique_ptr<CParaProperty> CParaNamedProperties::CloneInto(CPersistentObject& target) const {
  auto copy = std::make_unique<CParaNamedProperties>(&target);
  // A chain that starts with some other object is not walked; it copies as an empty list.
  if (!FirstEntry()) return copy;
  for (const char* name = list_.NextName(nullptr); name; name = list_.NextName(name))
    copy->list_.Set(name, list_.GetValue(name));
  return copy;
}

uint16_t CParaNamedProperties::StoredSize(CObjectStream& stream) const { return Size16(stream.RefSize(FirstEntry())); }

void CParaNamedProperties::WriteValue(CObjectStream& stream) const { stream.WriteRef(FirstEntry()); }

// ---- view choices ----

std::unique_ptr<CParaProperty> CParaViewProperty::CloneInto(CPersistentObject& target) const {
  // The view belongs to this document, so the choice does not travel; callers have to expect null.
  if (OwnerOf(target) != document_) return nullptr;
  return std::make_unique<CParaViewProperty>(document_, kind_, view_);
}

uint32_t CParaViewProperty::FileTag() const { return kind_ == kShown ? RecordTag("PHde") : RecordTag("PShw"); }

// ---- reading ----

namespace {

template <class Entry>
std::unique_ptr<CParaProperty> ReadValueEntry(CObjectStream& stream, CObjectOwner* document, bool& ok) {
  return std::make_unique<Entry>(document, stream, ok);
}

// The entry of a stored tag, read from the stream; none, with nothing read,
// for a tag that makes no entry.
std::unique_ptr<CParaProperty> ReadEntry(uint32_t tag, CObjectStream& stream, CPersistentObject& paragraph,
                                         bool& ok) {
  // The document comes from the stream's owner, not from the paragraph.
  CObjectOwner* document = stream.GetStreamOwner();
  switch (tag) {
    case CParaAlignmentProperty::kFileTag:
      return ReadValueEntry<CParaAlignmentProperty>(stream, document, ok);
    case CParaIndentProperty::kFileTag:
      return ReadValueEntry<CParaIndentProperty>(stream, document, ok);
    case CParaSpacingProperty::kFileTag:
      return ReadValueEntry<CParaSpacingProperty>(stream, document, ok);
    case CParaBorderProperty::kFileTag:
      return ReadValueEntry<CParaBorderProperty>(stream, document, ok);
    case CParaBreaksProperty::kFileTag:
      return ReadValueEntry<CParaBreaksProperty>(stream, document, ok);
    case CParaNumberingProperty::kFileTag:
      return ReadValueEntry<CParaNumberingProperty>(stream, document, ok);
    case CParaTabsProperty::kFileTag:
      return ReadValueEntry<CParaTabsProperty>(stream, document, ok);
    case CParaBulletProperty::kFileTag:
      return ReadValueEntry<CParaBulletProperty>(stream, document, ok);
    case CParaKinsokuProperty::kFileTag:
      return ReadValueEntry<CParaKinsokuProperty>(stream, document, ok);
    case CParaNamedProperties::kFileTag:
      return std::make_unique<CParaNamedProperties>(&paragraph, stream, ok);
    // The view tags 'PHde' and 'PShw' end up here too; ok stays as the caller set it.
    default:
      return nullptr;
  }
}

// Unlinks the entry of the kind from the list, if there is one.
void DropKind(std::unique_ptr<CParaProperty>& first, uint32_t kind) {
  // slot points at the link that owns the entry, so the first entry and a later one are unlinked
  // in the same way.
  for (std::unique_ptr<CParaProperty>* slot = &first; *slot; slot = &(*slot)->NextSlot()) {
    if ((*slot)->KindCode() != kind) continue;
    // gone keeps the entry alive while its successor moves into the slot. It is then destroyed
    // with an empty link, so the rest of the list stays.
    std::unique_ptr<CParaProperty> gone = std::move(*slot);
    *slot = std::move(gone->NextSlot());
    return;
  }
}

}  // namespace

bool ReadParaPropertyList(CObjectStream& stream, CPersistentObject& paragraph, std::unique_ptr<CParaProperty>& out) {
  // A reference to the stream's own reader: assigning to body below changes what the stream and
  // the entry constructors read from.
  ByteReader& body = stream.ReadBody();
  for (;;) {
    // A list without its end mark ends with the record.
    if (body.Ok() && body.AtEnd()) return true;
    uint32_t tag = 0;
    uint16_t length = 0;
    // A rest of 1 to 3 bytes is too short for a tag, so the list counts as cut.
    if (!stream.ReadU32(tag)) return false;
    // The end mark has no size after it, so this test comes before the size is read.
    if (tag == kListEnd) return true;
    std::span<const uint8_t> value;
    if (!stream.ReadU16(length) || !body.ReadSpan(length, value)) return false;
    // The value reads from its own bytes alone, so that a value read short
    // or long leaves the entries after it where they are.
    ByteReader outer = body;
    // outer was copied after ReadSpan had moved past the value, so it already stands at the next
    // entry. If the size says 8 and the entry reads 4, the other 4 bytes are skipped when outer is
    // put back.
    body = ByteReader(value);
    bool ok = false;
    std::unique_ptr<CParaProperty> entry = ReadEntry(tag, stream, paragraph, ok);
    // Has to be asked before outer is put back, since that also wipes out a failure inside the
    // value.
    ok = ok && body.Ok();
    body = outer;
    // Comes before DropKind, so a later entry that fails to read leaves an earlier one of its kind
    // in place.
    if (!entry || !ok) continue;
    // The old entry goes before the new one is linked, or the search would find the new one first.
    // A file with 'PAln', 'PIdt', 'PAln' gives the second alignment, then the indent.
    DropKind(out, entry->KindCode());
    entry->NextSlot() = std::move(out);
    out = std::move(entry);
  }
}

}  // namespace scx
