/*
 * Keeps a table hint in step with its table and moves it to and from a stream. Attach puts the
 * hint's handle and the callback from slot kTableChangeCallback into one of the table's two
 * notifier lists; a table change then reaches OnTextChanged, which lets the change edit the hint,
 * and Detach takes the entry out again. InstallNotifyCallbacks has to fill that slot before the
 * first Attach. The hint pins its child and content chains, while the table is a plain handle that
 * ForgetTable clears when the table goes first.
 */
#include "table/TableHint.h"

#include <vector>

#include "core/object/Notifier.h"
#include "core/object/ObjectHandle.h"
#include "layout/StoreTeardown.h"
#include "table/ContentHint.h"
#include "table/Table.h"
#include "table/TableChange.h"

namespace scx {
namespace {

constexpr size_t kMaxChain = 0x10000;

// Cuts a chain read from a file where it comes back on itself, so that
// every walk along it ends and dropping it releases each element once.
void CutChainLoop(CObjectHandle* first) {
  std::vector<CObjectHandle*> seen;
  CChainedObject* at = first ? CChainedObject::Of(first) : nullptr;
  for (size_t steps = 0; at && steps < kMaxChain; ++steps) {
    seen.push_back(at->Handle());
    CObjectHandle* next = at->NextHandle();
    if (!next) return;
    // Comparing with every handle met so far finds a link back to any earlier element: in A, B, C,
    // back to B, the walk stops at C and clears C's link, leaving A, B, C. A chain that reaches
    // kMaxChain elements without a repeat is left as it is.
    for (CObjectHandle* met : seen) {
      if (met == next) {
        at->SetNext(nullptr);
        return;
      }
    }
    at = CChainedObject::Of(next);
  }
}

}  // namespace

// The reads follow the field order of Write, with SkipExtensionBlocks wherever Write ends a block
// list, so a field moved in one must move in the other.
CTableHint::CTableHint(CObjectStream& stream, CObjectHandle& handle) : CLayoutHintBase(stream, handle) {
  stream.ReadU16(firstRow_);
  stream.ReadRef(childHints_);
  stream.SkipExtensionBlocks();
  stream.SkipExtensionBlocks();
  stream.ReadU16(firstRowContinued_);
  stream.ReadRef(table_);
  stream.ReadRef(contentHints_);
  stream.SkipExtensionBlocks();
  stream.SkipExtensionBlocks();
  stream.SkipExtensionBlocks();
}

CPersistentObject* CTableHint::Read(CReadContext& context) {
  auto* object = new CTableHint(context.stream, context.handle);
  if (object) GiveBackConstructionCount(context.handle);
  return object;
}

CTableHint::~CTableHint() {
  // The entry has to leave the table's list here, or that list would go on naming a hint that no
  // longer exists.
  if (!StoreIsGoing(*this)) Detach();
  ReleaseOrForget(*this, childHints_);
  ReleaseOrForget(*this, contentHints_);
}

CTableHint* CTableHint::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CTableHint*>(handle->GetObject()) : nullptr;
}

CObjRef CTableHint::Create(CObjectOwner* owner, CObjectHandle* table, uint16_t firstRow) {
  CObjRef made = CreateHeapObject<CTableHint>();
  CTableHint* hint = Of(made.Handle());
  if (!hint) return CObjRef();
  if (owner) made.Handle()->SetOwner(owner);
  // A handle that is no table is stored as null, and Attach then does nothing.
  hint->table_ = CTable::Of(table) ? table : nullptr;
  hint->firstRow_ = firstRow;
  return made;
}

CObjRef CTableHint::Clone() {
  CObjRef made = Create(Handle() ? Handle()->Owner() : nullptr, table_, firstRow_);
  if (CTableHint* clone = Of(made.Handle())) CopyInto(*clone);
  return made;
}

uint16_t CTableHint::Write(CObjectStream& stream, WriteForm form) {
  CutChainLoop(childHints_.Get());
  CutChainLoop(contentHints_.Get());
  auto refSize = [](const CObjectHandle* handle) -> uint32_t { return handle ? 8 : 2; };
  // A set reference counts 8 and an empty one 2: with only the table set this gives 2 + 8 + 2 + 14
  // = 26.
  const uint32_t sizeHint = refSize(childHints_.Get()) + refSize(table_) + refSize(contentHints_.Get()) + 14;
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CLayoutHintBase::Write(stream, WriteForm::kFields);
        stream.WriteU16(firstRow_);
        stream.WriteRef(childHints_);
        stream.WriteEndOfBlocks();
        stream.WriteEndOfBlocks();
        stream.WriteU16(firstRowContinued_);
        stream.WriteRef(table_);
        stream.WriteRef(contentHints_);
        stream.WriteEndOfBlocks();
        stream.WriteEndOfBlocks();
        stream.WriteEndOfBlocks();
      },
      sizeHint);
}

void CTableHint::CountReferences(CRecountWorkList& work) {
  CLayoutHintBase::CountReferences(work);
  CountPinnedReference(childHints_, work);
  CountPinnedReference(contentHints_, work);
}

void CTableHint::SetFirstRow(uint16_t row) {
  if (row == firstRow_) return;
  BeforeModify();
  firstRow_ = row;
}

void CTableHint::SetContentHints(CObjectHandle* first) {
  if (first == contentHints_.Get()) return;
  BeforeModify();
  contentHints_.Assign(first);
}

CObjectHandle* CTableHint::GetContentHintFor(uint8_t column) const {
  CutChainLoop(contentHints_.Get());
  CContentHint* at = CContentHint::Of(contentHints_.Get());
  for (size_t steps = 0; at && steps < kMaxChain; ++steps, at = CContentHint::Of(at->NextHandle())) {
    // The first hint naming the column wins; later ones for the same column are not reached.
    if (at->Column() == column) return at->Handle();
  }
  return nullptr;
}

CObjectHandle* CTableHint::Table() const {
  // A table that is not there, or is no table, is none.
  return table_ && dynamic_cast<CTable*>(table_->GetVisibleTarget()) ? table_ : nullptr;
}

void CTableHint::Attach() {
  CTable* table = CTable::Of(Table());
  if (attached_ || !table) return;
  const bool unsaved = Handle() && Handle()->HasFlag(CObjectHandle::kNeverWritten);
  NotifyCallback callback = GetNotifyCallback(kTableChangeCallback);
  if (unsaved) {
    table->UnsavedHintNotifiers().AddUnsaved(Handle(), callback);
  } else {
    table->HintNotifiers().Add(Handle(), callback);
  }
  attached_ = table_;
  // Remembered because Detach must look in the list used here, even if the handle's flag has
  // changed since.
  attachedUnsaved_ = unsaved;
}

void CTableHint::Detach() {
  if (!attached_) return;
  // The table may have gone first: it then told the hint, which has no
  // table and nothing left to remove.
  if (CTable* table = table_ == attached_ ? CTable::Of(table_) : nullptr) {
    NotifyCallback callback = GetNotifyCallback(kTableChangeCallback);
    (attachedUnsaved_ ? table->UnsavedHintNotifiers() : table->HintNotifiers()).Remove(Handle(), callback);
  }
  attached_ = nullptr;
}

int CTableHint::OnTextChanged(const CObjRef& target, const CTextChange& change) {
  auto* edit = dynamic_cast<const CTableChange*>(&change);
  CTableHint* hint = Of(target.Handle());
  // Other kinds of change, and targets that are no table hint, pass without effect; the answer is
  // 0 either way.
  if (edit && hint) edit->ApplyToHint(*hint);
  return 0;
}

void CTableHint::InstallNotifyCallbacks() { SetNotifyCallback(kTableChangeCallback, &CTableHint::OnTextChanged); }

}  // namespace scx
