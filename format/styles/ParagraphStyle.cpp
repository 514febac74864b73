/*
 * Gives a style its paragraph half: reading, writing, copying, resolving and changing formatting
 * on top of what CTextStyle does for characters. Seven values are handles to pieces shared through
 * a pool, while bullet and kinsoku sit in the object itself. A getter starts at the root of the
 * based-on chain and lays nearer settings over farther ones; a setter marks the style changed and
 * swaps what it holds. The tab rack takes its own path, because the pool keeps track of its uses.
 * The stream constructor and Write must agree on the order of fields.
 */
#include "format/styles/ParagraphStyle.h"

#include <type_traits>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/overrides/OverrideForm.h"
#include "format/SilverBullet.h"
#include "layout/StoreTeardown.h"

namespace scx {
namespace {

constexpr uint16_t kNewKinsokuValue = 1;
constexpr uint16_t kOldMarker = 1;
// Old streams with another marker carry eight more references.
constexpr int kOldExtraReferences = 8;

}  // namespace

// The mask is left alone. GetKinsoku still shows this value for a root style, whose kinsoku is
// taken whole.
CParagraphStyle::CParagraphStyle() { kinsoku_.value = kNewKinsokuValue; }

// The text-style part comes first in the record, and a failure there ends the reading, as the
// later fields could no longer be found at the right place. From then on ok links the reads, so
// the first that fails stops the rest.
CParagraphStyle::CParagraphStyle(CObjectStream& stream, CObjectHandle& handle) : CTextStyle(stream, handle) {
  if (!PartReadOk()) return;
  bool ok = true;
  bool named = false;
  const bool old = stream.FormatVersion() < kFirstCompactFormat;
  CTabRackOverride oldRack;
  if (old) {
    ok = ReadInlinePiece<CAlignmentPiece>(stream, alignment_) && ReadInlinePiece<CSpacingPiece>(stream, spacing_) &&
         ReadInlinePiece<CIndentPiece>(stream, indent_) && ReadInlinePiece<CParaBorderPiece>(stream, paraBorder_) &&
         ReadInlinePiece<CBreaksPiece>(stream, breaks_) && ReadInlinePiece<CNumberingPiece>(stream, numbering_);
    ok = ok && oldRack.Read(stream);
  } else {
    // Same order as the WritePiece calls in Write. The references are told apart by position, so a
    // changed order would put a handle into the wrong holder.
    ok = ReadPieceRefs(stream, {&alignment_, &spacing_, &indent_, &paraBorder_, &breaks_, &numbering_, &tabRack_});
  }
  ok = ok && kinsoku_.Read(stream) && bullet_.ReadCounted(stream);
  // A kinsoku that sets nothing is stored absent and reads with value 0;
  // the style's own value is the one it was made with, which a root
  // style's resolved kinsoku shows.
  if (!IsPresent(kinsoku_.mask)) kinsoku_.value = kNewKinsokuValue;
  // With marker 1 a single reference follows; with another marker eight are skipped first, nine in
  // all. Write puts the based-on reference here a second time, and the text-style part has read it
  // already.
  if (ok && old) {
    uint16_t marker = 0;
    ok = stream.ReadU16(marker);
    for (int i = 0; ok && marker != kOldMarker && i < kOldExtraReferences; ++i) ok = stream.SkipRef(named);
    ok = ok && stream.SkipRef(named);
  }
  if (ok) stream.SkipExtensionBlocks();
  // Once the record is read, since the piece copies the rack the value
  // names: the piece holds that copy, and the value lets the rack go.
  CPiecePool* pool = GetPiecePool();
  // The temporary returned by the pool lives to the end of this statement, so the piece stays
  // referenced until Assign has taken it.
  if (old && ok && pool) tabRack_.Assign(pool->FindOrCreateTabRackPiece(oldRack).Handle());
}

// A version copy borrows its handles and owes no release: the base constructor sets borrowed_,
// which sends the destructor down its forgetting path. A new counted member has to be added here,
// in the destructor and in CountReferences alike.
CParagraphStyle::CParagraphStyle(VersionCopyTag tag, CParagraphStyle& original)
    : CTextStyle(tag, original), kinsoku_(original.kinsoku_) {
  for (auto member : {&CParagraphStyle::alignment_, &CParagraphStyle::spacing_, &CParagraphStyle::indent_,
                      &CParagraphStyle::paraBorder_, &CParagraphStyle::breaks_, &CParagraphStyle::numbering_,
                      &CParagraphStyle::tabRack_})
    (this->*member).SetStored((original.*member).Get());
  bullet_.Borrow(original.bullet_);
}

// There are two ways out. A borrowed copy owns no counts, and in a store being torn down the
// counts no longer matter, so both just forget their handles. Otherwise the rack goes back through
// the pool, the parent loses its pin and extra counts, outline items naming the style are removed,
// and the bullet gives up its scheme.
CParagraphStyle::~CParagraphStyle() {
  if (IsBorrowedCopy() || StoreIsGoing(*this)) {
    for (CPinnedObjRef* held : {&alignment_, &spacing_, &indent_, &paraBorder_, &breaks_, &numbering_, &tabRack_})
      held->Forget();
    bullet_.Forget();
    // Forgets the parent here rather than releasing it, since DropParent tests for the same two
    // conditions.
    DropParent();
    return;
  }
  ReleaseTabRack();
  DropParent();
  // No sequence keeps an item naming a style that is gone.
  if (CFoundry* foundry = Foundry()) foundry->RemoveOutlineItemsFor(Handle());
  bullet_.ReleaseCounted();
}

CObjRef CParagraphStyle::Create() {
  CObjRef made;
  made.AttachPointer((new CParagraphStyle)->Handle());
  return made;
}

CPersistentObject* CParagraphStyle::CreateFromStream(CReadContext& context) {
  return CreateFromStreamOf<CParagraphStyle>(context);
}

void CParagraphStyle::Register(CObjectOwner* foundry) {
  if (CObjectHandle* handle = Handle()) handle->SetOwner(foundry);
}

uint16_t CParagraphStyle::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // The base closes its own part with an end of blocks, and the one at the bottom closes this
    // part. The reader steps over each at the matching place.
    CTextStyle::Write(stream, WriteForm::kFields);
    const bool old = stream.FormatVersion() < kFirstCompactFormat;
    if (old) {
      WriteInlinePiece<CAlignmentPiece>(stream, alignment_);
      WriteInlinePiece<CSpacingPiece>(stream, spacing_);
      WriteInlinePiece<CIndentPiece>(stream, indent_);
      WriteInlinePiece<CParaBorderPiece>(stream, paraBorder_);
      WriteInlinePiece<CBreaksPiece>(stream, breaks_);
      WriteInlinePiece<CNumberingPiece>(stream, numbering_);
      WriteInlinePiece<CTabRackPiece>(stream, tabRack_);
    } else {
      WritePiece<CAlignmentPiece>(stream, alignment_);
      WritePiece<CSpacingPiece>(stream, spacing_);
      WritePiece<CIndentPiece>(stream, indent_);
      WritePiece<CParaBorderPiece>(stream, paraBorder_);
      WritePiece<CBreaksPiece>(stream, breaks_);
      WritePiece<CNumberingPiece>(stream, numbering_);
      WritePiece<CTabRackPiece>(stream, tabRack_);
    }
    kinsoku_.Write(stream);
    bullet_.WriteCounted(stream);
    if (old) {
      // The reader takes this marker to mean a single trailing reference, so an old record written
      // here carries none of the extra eight.
      stream.WriteU16(kOldMarker);
      stream.WriteRef(BasedOn());
    }
    stream.WriteEndOfBlocks();
  });
}

int CParagraphStyle::SaveVersionCopy() {
  new CParagraphStyle(VersionCopyTag{}, *this);
  return 1;
}

// Reports the holders that the destructor releases, so that a recount arrives at the counts really
// in use. The bullet stands between breaks and numbering, as the members are declared.
void CParagraphStyle::CountReferences(CRecountWorkList& work) {
  CTextStyle::CountReferences(work);
  for (const CPinnedObjRef* held : {&alignment_, &spacing_, &indent_, &paraBorder_, &breaks_})
    CountPinnedReference(*held, work);
  bullet_.CountReferences(work);
  CountPinnedReference(numbering_, work);
  CountPinnedReference(tabRack_, work);
}

CObjRef CParagraphStyle::NewOfKindIn(CFoundry& foundry) const { return foundry.NewParagraphStyle(false); }

// Finds direct and indirect descendants alike, since IsBasedOn tests the whole ancestry. What gets
// flattened is the text-style part; paragraph values are resolved along the chain on request and
// need no such copy.
void CParagraphStyle::FlattenDependents() {
  CFoundry* foundry = Foundry();
  if (!foundry) return;
  for (CObjRef at = foundry->NextTextStyle(CObjRef()); !at.IsEmpty(); at = foundry->NextTextStyle(at)) {
    if (CTextStyle* style = Of(at.Handle()); style && style->IsBasedOn(*this)) style->FlattenInherited();
  }
}

// The front is this style, the back is the root, and the list is never empty, which lets callers
// use back() unchecked. The cast holds because BasedOnStyle accepts only a parent of the same
// kind.
std::vector<const CParagraphStyle*> CParagraphStyle::Chain(bool inherit) const {
  std::vector<const CParagraphStyle*> chain;
  for (const CTextStyle* at : Ancestry(inherit)) chain.push_back(static_cast<const CParagraphStyle*>(at));
  return chain;
}

// The root's piece, or the defaults when it has none, gives the starting value; nearer styles then
// overwrite the fields they set. For a chain of child, base and root the size is 3: index 2
// supplies the start, and the loop visits 1 and then 0. Without inherit the chain has one entry,
// so the loop body does not run and the own value is taken whole.
template <class P, class Plain, class Defaults, class LayOver>
void CParagraphStyle::Resolve(CPinnedObjRef CParagraphStyle::*held, bool inherit, Plain& out, Defaults defaults,
                              LayOver layOver) const {
  std::vector<const CParagraphStyle*> chain = Chain(inherit);
  if (P* root = PieceOf<P>(chain.back()->*held)) {
    out.SetFromOverride(root->GetValue());
  } else {
    defaults(out);
  }
  // The test comes before the decrement, so the body never sees an unsigned index that has
  // wrapped; its last pass has i at 0.
  for (size_t i = chain.size() - 1; i-- > 0;) {
    if (P* piece = PieceOf<P>(chain[i]->*held); piece && P::SetsField(piece->GetValue())) layOver(piece->GetValue(), out);
  }
}

void CParagraphStyle::GetAlignment(CAlignment& out, bool inherit) const {
  Resolve<CAlignmentPiece>(
      &CParagraphStyle::alignment_, inherit, out, [](CAlignment& v) { v = CAlignment(); },
      [](const CAlignmentOverride& value, CAlignment& v) { value.GetValues(v); });
}

void CParagraphStyle::GetSpacing(CSpacing& out, bool inherit) const {
  Resolve<CSpacingPiece>(
      &CParagraphStyle::spacing_, inherit, out, [](CSpacing& v) { v.Init(); },
      [](const CSpacingOverride& value, CSpacing& v) { value.GetValues(v); });
}

void CParagraphStyle::GetIndent(CIndent& out, bool inherit) const {
  Resolve<CIndentPiece>(
      &CParagraphStyle::indent_, inherit, out, [](CIndent& v) { v.Init(); },
      [](const CIndentOverride& value, CIndent& v) { value.GetValues(v); });
}

void CParagraphStyle::GetParaBorder(CParaBorder& out, bool inherit) const {
  Resolve<CParaBorderPiece>(
      &CParagraphStyle::paraBorder_, inherit, out, [](CParaBorder& v) { v.Init(); },
      [](const CParaBorderOverride& value, CParaBorder& v) { value.ApplyTo(v); });
}

void CParagraphStyle::GetBreaks(CBreaks& out, bool inherit) const {
  Resolve<CBreaksPiece>(
      &CParagraphStyle::breaks_, inherit, out, [](CBreaks& v) { v = CBreaks(); },
      [](const CBreaksOverride& value, CBreaks& v) { value.GetValues(v); });
}

void CParagraphStyle::GetNumbering(CNumbering& out, bool inherit) const {
  Resolve<CNumberingPiece>(
      &CParagraphStyle::numbering_, inherit, out, [](CNumbering& v) { v = CNumbering(); },
      [](const CNumberingOverride& value, CNumbering& v) { value.ApplyTo(v); });
}

// Answers with a reference instead of a plain value, hence its own loop. The reference is emptied
// first: if no style in the chain holds a rack, the caller gets an empty one and not what it
// passed in.
void CParagraphStyle::GetTabRack(CObjRef& out, bool inherit) const {
  std::vector<const CParagraphStyle*> chain = Chain(inherit);
  out.Release();
  if (CTabRackPiece* root = PieceOf<CTabRackPiece>(chain.back()->tabRack_)) root->GetValue().GetRef(out);
  for (size_t i = chain.size() - 1; i-- > 0;) {
    if (CTabRackPiece* piece = PieceOf<CTabRackPiece>(chain[i]->tabRack_)) piece->GetValue().GetValue(out);
  }
}

void CParagraphStyle::GetKinsoku(CKinsoku& out, bool inherit) const {
  std::vector<const CParagraphStyle*> chain = Chain(inherit);
  // The root takes its value whole; each style below lays its set fields over.
  out.SetFromOverride(chain.back()->kinsoku_);
  for (size_t i = chain.size() - 1; i-- > 0;) {
    if (chain[i]->kinsoku_.mask.setHere) chain[i]->kinsoku_.GetValues(out);
  }
}

// The bullet is stored inline, so its mask takes the place of the piece test in Resolve: below the
// root, a style whose mask has nothing set is passed over.
void CParagraphStyle::GetBullet(CBullet& out, bool inherit) const {
  std::vector<const CParagraphStyle*> chain = Chain(inherit);
  out.SetFromOverride(chain.back()->bullet_);
  for (size_t i = chain.size() - 1; i-- > 0;) {
    if (chain[i]->bullet_.mask.setHere) chain[i]->bullet_.GetValues(out);
  }
}

// Answers with an override, not a value filled up with defaults, so fields that no style of the
// chain sets stay unset. The walk goes from the back of the chain to the front; a nearer style is
// merged later and its settings win.
template <class P>
void CParagraphStyle::MergeChain(CPinnedObjRef CParagraphStyle::*held, bool inherit,
                                 typename P::Value& out) const {
  if constexpr (std::is_same_v<typename P::Value, CSpacingOverride>) {
    out.Reset();
  } else {
    out = typename P::Value();
  }
  std::vector<const CParagraphStyle*> chain = Chain(inherit);
  for (auto at = chain.rbegin(); at != chain.rend(); ++at) {
    if (P* piece = PieceOf<P>((*at)->*held)) piece->GetValue().MergeInto(out);
  }
}

void CParagraphStyle::GetAlignmentOverride(CAlignmentOverride& out, bool inherit) const {
  MergeChain<CAlignmentPiece>(&CParagraphStyle::alignment_, inherit, out);
}

void CParagraphStyle::GetSpacingOverride(CSpacingOverride& out, bool inherit) const {
  MergeChain<CSpacingPiece>(&CParagraphStyle::spacing_, inherit, out);
}

void CParagraphStyle::GetIndentOverride(CIndentOverride& out, bool inherit) const {
  MergeChain<CIndentPiece>(&CParagraphStyle::indent_, inherit, out);
}

void CParagraphStyle::GetParaBorderOverride(CParaBorderOverride& out, bool inherit) const {
  MergeChain<CParaBorderPiece>(&CParagraphStyle::paraBorder_, inherit, out);
}

void CParagraphStyle::GetBreaksOverride(CBreaksOverride& out, bool inherit) const {
  MergeChain<CBreaksPiece>(&CParagraphStyle::breaks_, inherit, out);
}

void CParagraphStyle::GetNumberingOverride(CNumberingOverride& out, bool inherit) const {
  MergeChain<CNumberingPiece>(&CParagraphStyle::numbering_, inherit, out);
}

void CParagraphStyle::GetTabRackOverride(CTabRackOverride& out, bool inherit) const {
  MergeChain<CTabRackPiece>(&CParagraphStyle::tabRack_, inherit, out);
}

namespace {

// The reference points into the shared piece, or to one empty value per piece type when nothing is
// held. It is good only while the piece lives, and a setter on the same style may let that piece
// go.
template <class P>
const typename P::Value& OwnValue(const CPinnedObjRef& held) {
  static const typename P::Value kNone;
  P* piece = P::Of(held.Get());
  return piece ? piece->GetValue() : kNone;
}

}  // namespace

const CAlignmentOverride& CParagraphStyle::GetAlignmentOverride() const { return OwnValue<CAlignmentPiece>(alignment_); }

const CIndentOverride& CParagraphStyle::GetIndentOverride() const { return OwnValue<CIndentPiece>(indent_); }

const CSpacingOverride& CParagraphStyle::GetSpacingOverride() const { return OwnValue<CSpacingPiece>(spacing_); }

// The argument may be a reference into the very piece that is about to be dropped, for example the
// result of GetAlignmentOverride passed back in. The local copy keeps it readable until the new
// piece is in place.
template <class P>
void CParagraphStyle::SetValue(CPinnedObjRef& held, const typename P::Value& value) {
  const typename P::Value local(value);
  MarkChanged(true);
  SetPiece<P>(held, local);
}

void CParagraphStyle::SetAlignment(const CAlignmentOverride& value) { SetValue<CAlignmentPiece>(alignment_, value); }
void CParagraphStyle::SetSpacing(const CSpacingOverride& value) { SetValue<CSpacingPiece>(spacing_, value); }
void CParagraphStyle::SetIndent(const CIndentOverride& value) { SetValue<CIndentPiece>(indent_, value); }
void CParagraphStyle::SetParaBorder(const CParaBorderOverride& value) {
  SetValue<CParaBorderPiece>(paraBorder_, value);
}
void CParagraphStyle::SetBreaks(const CBreaksOverride& value) { SetValue<CBreaksPiece>(breaks_, value); }
void CParagraphStyle::SetNumbering(const CNumberingOverride& value) { SetValue<CNumberingPiece>(numbering_, value); }

// Each successful lookup takes one use of the rack. For a different rack that use becomes this
// holder's own and the old rack's is given back; for the same rack the surplus is returned at
// once. With no pool the held rack stays.
void CParagraphStyle::SetTabRack(const CTabRackOverride& value) {
  const CTabRackOverride local(value);
  MarkChanged(true);
  CPiecePool* pool = GetPiecePool();
  if (!pool) return;
  CObjRef found = pool->FindOrCreateTabRackPiece(local);
  if (found.Handle() == tabRack_.Get()) {
    // The lookup took a use of the rack that this holder has already.
    if (found) pool->ReleaseTabRackPiece(found);
    return;
  }
  // The hook has to come before the holder is touched, as a version copy takes over the fields as
  // they stand.
  BeforeModify();
  ReleaseTabRack();
  tabRack_.Assign(found.Handle());
}

void CParagraphStyle::ReleaseTabRack() {
  CPiecePool* pool = GetPiecePool();
  if (pool && tabRack_) {
    // Uncounted: the pool tells the last holder by the piece's count.
    CObjRef view;
    view.SetBorrowed(tabRack_.Get());
    pool->ReleaseTabRackPiece(view);
    // Lets the handle go without a release, to match SetBorrowed, which took no count.
    view.Clear();
  }
  // Comes after the pool has looked at the piece, since dropping the pin earlier would change the
  // count it judges by. It also runs when there is no pool.
  tabRack_.Release();
}

// An equal value skips the hook and the assignment, but the style is marked by then. That early
// return also covers a caller handing back this style's own kinsoku.
void CParagraphStyle::SetKinsoku(const CKinsokuOverride& value) {
  MarkChanged(true);
  if (kinsoku_.Equals(value)) return;
  BeforeModify();
  kinsoku_ = value;
}

// The base takes flags, font, parent and character values first. It cannot reach the paragraph
// members, so they follow here one holder at a time, the rack apart from the rest for the sake of
// its pool uses.
void CParagraphStyle::CopyDefinition(const CTextStyle& source, CObjectHandle* parent) {
  CTextStyle::CopyDefinition(source, parent);
  // A character style has no paragraph part to give.
  if (source.IsCharacterStyle() || &source == this) return;
  const auto& from = static_cast<const CParagraphStyle&>(source);
  RehomePiece<CAlignmentPiece>(alignment_, from.alignment_);
  RehomePiece<CSpacingPiece>(spacing_, from.spacing_);
  RehomePiece<CIndentPiece>(indent_, from.indent_);
  RehomePiece<CParaBorderPiece>(paraBorder_, from.paraBorder_);
  RehomePiece<CBreaksPiece>(breaks_, from.breaks_);
  RehomePiece<CNumberingPiece>(numbering_, from.numbering_);
  if (CPiecePool* pool = GetPiecePool()) {
    CFoundry* foundry = Foundry();
    // A source without a rack gives an empty reference. If this style has none either, both
    // handles are null and nothing happens; if it has one, the else branch releases it and assigns
    // null.
    CObjRef rack = PieceOf<CTabRackPiece>(from.tabRack_)
                       ? pool->RehomeTabRackPiece(CObjRef(from.tabRack_.Get()),
                                                  foundry ? foundry->FindPiecePoolOwner() : nullptr)
                       : CObjRef();
    if (rack.Handle() == tabRack_.Get()) {
      if (rack) pool->ReleaseTabRackPiece(rack);
    } else {
      BeforeModify();
      ReleaseTabRack();
      tabRack_.Assign(rack.Handle());
    }
  }
  BeforeModify();
  CopyBulletFrom(from.bullet_);
  kinsoku_ = from.kinsoku_;
  MarkChanged(true);
}

// A scheme owned by this style's foundry, no scheme at all, or a style still outside a foundry
// goes through the plain counted assignment at the end.
void CParagraphStyle::CopyBulletFrom(const CBulletOverride& source) {
  CSilverBullet* scheme = CSilverBullet::Of(source.Scheme());
  CFoundry* here = Foundry();
  // A scheme of another document stands for its counterpart here.
  if (scheme && here && scheme->Handle()->Owner() != here) {
    CObjRef counterpart = scheme->GetCounterpartIn(*here, false);
    bullet_.mask = source.mask;
    bullet_.SetBulletCounted(counterpart.Handle(), false);
    return;
  }
  bullet_.AssignCounted(source);
}

// Searches by the style's name, not by its handle. Without a foundry the search is not made and
// the name stays untouched.
bool CParagraphStyle::GetOutlineSequenceName(std::string& name) const {
  CFoundry* foundry = Foundry();
  return foundry && foundry->FindOutlineSeqOfItem(GetName().c_str(), name);
}

// The order is hook, field, mark: the hook must see the old bullet.
void CParagraphStyle::SetBullet(const CBulletOverride& value) {
  BeforeModify();
  bullet_.AssignCounted(value);
  MarkChanged(true);
}

void CParagraphStyle::SetBulletCopy(CFoundry& foundry, const CObjRef& story) {
  BeforeModify();
  bullet_.SetBulletCopyCounted(foundry, story);
  MarkChanged(true);
}

void CParagraphStyle::ClearBullet() {
  BeforeModify();
  bullet_.ReleaseCounted();
  // With the mask cleared, GetBullet passes over this style when it is not the root, and an
  // ancestor's bullet shows again.
  bullet_.mask.Clear();
}

}  // namespace scx
