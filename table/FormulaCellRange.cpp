/*
 * Sets numbers and formulas in table cells, has dependent results recalculated, and finds the
 * range object that serves a table. A foundry's list holds links, each naming a table and its
 * range; the range refers to a registry, through which cells and formulas are reached. Calls that
 * change cells or recalculate first get the registry from Attached and give up when it cannot be
 * attached. The stream constructors and the Write methods must keep the same field order.
 */
#include "table/FormulaCellRange.h"

#include <unordered_set>

#include "core/object/Holders.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ReferenceRecount.h"
#include "document/foundry/Foundry.h"

#include "table/FormulaCompiler.h"
#include "table/FormulaEvaluator.h"
#include "table/FormulaRecalculation.h"
#include "table/FormulaTable.h"
#include "table/FormulaText.h"

namespace scx {

namespace {

// Lists read from a damaged file may loop or run long: every walk ends.
constexpr size_t kMaxLinks = 0x10000;

// For destructors: the reference is released only when the holder's history is not busy and the
// holder does not go together with its handle; otherwise it is just forgotten.
void LetGo(const CPersistentObject& holder, CPinnedObjRef& ref) {
  if (holder.HistoryState().Busy() || ObjectGoesWithHandle(&holder))
    ref.Forget();
  else
    ref.Release();
}

}  // namespace

// --- The formula range ---

CObjRef CFormulaCellRange::Create(const CFormulaTable& table) {
  if (table.SupportsFormulas() != 1) return CObjRef();
  CObjRef made = CreateHeapObject<CFormulaCellRange>(table);
  CFormulaCellRange* range = Of(made.Handle());
  // The constructor cannot report a failed registry, so an empty reference is looked for here.
  if (!range || !range->registry_.Get()) return CObjRef();
  return made;
}

CFormulaCellRange::CFormulaCellRange(const CFormulaTable& table) {
  CObjRef registry = CFormulaRegistry::Create(table);
  registry_.Assign(registry.Handle());
}

CFormulaCellRange::CFormulaCellRange(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  stream.ReadRef(registry_);
  stream.SkipExtensionBlocks();
}

CFormulaCellRange::~CFormulaCellRange() {
  // Emptied before registry_ is forgotten. In the other case the hold lasts until the members are
  // destroyed, after the body has released registry_.
  if (HistoryState().Busy() || ObjectGoesWithHandle(this)) registryHold_.Clear();
  LetGo(*this, registry_);
}

CPersistentObject* CFormulaCellRange::Read(CReadContext& context) { return ReadHeapObject<CFormulaCellRange>(context); }

uint16_t CFormulaCellRange::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(registry_);
    stream.WriteEndOfBlocks();
  });
}

void CFormulaCellRange::CountReferences(CRecountWorkList& work) {
  CPersistentObject::CountReferences(work);
  CountPinnedReference(registry_, work);
}

CFormulaCellRange* CFormulaCellRange::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFormulaCellRange*>(handle->GetObject()) : nullptr;
}

bool CFormulaCellRange::Attach() { return Attached() != nullptr; }

// Takes a hold on the registry at the first call that finds one; later calls keep it.
// AttachAfterRead is asked each time, and null is returned when it refuses.
CFormulaRegistry* CFormulaCellRange::Attached() {
  CFormulaRegistry* registry = CFormulaRegistry::Of(registry_.Get());
  if (registry && registryHold_.IsEmpty()) registryHold_ = CObjRef(registry_.Get());
  return registry && registry->AttachAfterRead() ? registry : nullptr;
}

int32_t CFormulaCellRange::SetCellFormula(CFormulaAddress address, std::string_view text) {
  CFormulaRegistry* registry = Attached();
  if (!registry) return formula_status::kFailed;
  const CFormulaTable& table = registry->Table();
  if (address.row >= table.GetRowCount() || address.column >= table.GetColumnCount()) return formula_status::kFailed;
  CFormulaCode code;
  // Compiling comes before anything is stored, so text that fails to compile leaves the cell's
  // earlier formula as it was.
  int32_t status = CompileFormulaText(table, text, address, code);
  if (status != formula_status::kDone) return status;
  CFormulaRecord* record = registry->FindOrCreateFormula(address);
  if (!record) return formula_status::kFailed;
  record->SetByteCode(std::move(code));
  record->SetInvalidMark(false);
  // Indexing and evaluation follow the new byte code, so that both work on the formula just
  // stored.
  registry->IndexFormula(*record);
  return EvaluateAndRecalculate(*registry, *record);
}

void CFormulaCellRange::SetCellNumber(CFormulaAddress address, double number) {
  CFormulaRegistry* registry = Attached();
  if (!registry) return;
  const CFormulaTable& table = registry->Table();
  if (address.row >= table.GetRowCount() || address.column >= table.GetColumnCount()) return;
  CCellData* before = registry->FindCell(address);
  int32_t oldStatus = formula_status::kDone;
  // Read before the cell is set, since the same cell data may be changed in place below.
  double oldValue = before ? before->GetNumber(oldStatus, nullptr) : 0.0;
  CCellData* cell = registry->SetCellNumber(address, number);
  // No dependents are recalculated when the cell could not be set or is a formula cell.
  if (!cell || cell->IsFormula()) return;
  // The status is compared too, so a cell that goes from unreadable to 0 counts as changed even if
  // both values are 0.
  int32_t newStatus = formula_status::kDone;
  double newValue = cell->GetNumber(newStatus, nullptr);
  // A cell without data before offered nothing to the formulas naming it,
  // so they are recalculated as for any change.
  if (before && oldValue == newValue && oldStatus == newStatus) return;
  RecalculateDependents(*registry, *cell);
}

uint16_t CFormulaCellRange::GetCellFormulaText(CFormulaAddress address, std::string& out) const {
  out.clear();
  const CFormulaRegistry* registry = CFormulaRegistry::Of(registry_.Get());
  // Unlike the changing calls this one does not attach the registry, so it returns 0 with empty
  // text until another call has attached it.
  if (!registry || !registry->Attached()) return 0;
  CFormulaRecord* record = registry->FindFormula(address);
  if (!record || !record->HasByteCode()) return 0;
  CFormulaVisitSet visits;
  // Only kFailed withholds the text; another status, such as kCircular, still lets the formula be
  // written out.
  if (record->CheckReferences(&visits) == formula_status::kFailed) return 0;
  out = WriteFormulaText(record->ByteCode(), address, registry->Table());
  return 1;
}

int32_t CFormulaCellRange::RecalculateTable() {
  CFormulaRegistry* registry = Attached();
  // The scx:: is needed: without it the name would find this method rather than the free function.
  return registry ? scx::RecalculateTable(*registry) : formula_status::kFailed;
}

}  // namespace scx

namespace scx {

// --- Links of tables to their ranges ---

CTableRangeLink::CTableRangeLink(CObjectHandle* table, CObjectHandle* range) : table_(table), range_(range) {}

CTableRangeLink::CTableRangeLink(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  stream.ReadRef(table_);
  stream.ReadRef(range_);
  stream.SkipExtensionBlocks();
}

// Only range_ is let go, matching CountReferences, which leaves table_ uncounted.
CTableRangeLink::~CTableRangeLink() { LetGo(*this, range_); }

CObjRef CTableRangeLink::Create(CObjectHandle* table, CObjectHandle* range) {
  return CreateHeapObject<CTableRangeLink>(table, range);
}

CPersistentObject* CTableRangeLink::Read(CReadContext& context) { return ReadHeapObject<CTableRangeLink>(context); }

uint16_t CTableRangeLink::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CLinkedObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(table_);
    stream.WriteRef(range_);
    stream.WriteEndOfBlocks();
  });
}

void CTableRangeLink::CountReferences(CRecountWorkList& work) {
  CLinkedObject::CountReferences(work);
  CountPinnedReference(range_, work);
}

CTableRangeLink* CTableRangeLink::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CTableRangeLink*>(handle->GetObject()) : nullptr;
}

// --- The foundry's list ---

namespace {

// The links may hang on either of two holder types; another kind of object, or none, means there
// are no links.
CObjectHandle* FirstLink(CFoundry& foundry) {
  CObjectHandle* holder = foundry.DependencyRecordList().Get();
  CPersistentObject* object = holder ? holder->GetObject() : nullptr;
  if (auto* ref = dynamic_cast<CRefHolder*>(object)) return ref->Held();
  if (auto* list = dynamic_cast<CListHolder*>(object)) return list->List().FirstHandle();
  return nullptr;
}

CTableRangeLink* FindLink(CFoundry& foundry, CObjectHandle* table) {
  // Without this a link whose table reference is empty would match a null table.
  if (!table) return nullptr;
  std::unordered_set<CObjectHandle*> seen;
  CObjectHandle* at = FirstLink(foundry);
  // The insertion reports false for a handle met before, so links A, B, A end at the second A.
  for (size_t steps = 0; at && steps < kMaxLinks && seen.insert(at).second; ++steps) {
    CTableRangeLink* link = CTableRangeLink::Of(at);
    if (!link) return nullptr;
    if (link->Table() == table) return link;
    at = link->NextHandle();
  }
  return nullptr;
}

const CFormulaTable* FormulaTableOf(CObjectHandle* table) {
  return table ? dynamic_cast<const CFormulaTable*>(table->GetObject()) : nullptr;
}

}  // namespace

CFormulaCellRange* CDependencyRecordList::Find(CFoundry& foundry, CObjectHandle* table) {
  CTableRangeLink* link = FindLink(foundry, table);
  CFormulaCellRange* range = link ? CFormulaCellRange::Of(link->Range()) : nullptr;
  return range && range->Attach() ? range : nullptr;
}

CFormulaCellRange* CDependencyRecordList::FindOrCreate(CFoundry& foundry, CObjectHandle* table) {
  const CFormulaTable* formulas = FormulaTableOf(table);
  if (!formulas || formulas->SupportsFormulas() != 1) return nullptr;
  if (CTableRangeLink* link = FindLink(foundry, table)) {
    CFormulaCellRange* range = CFormulaCellRange::Of(link->Range());
    // A link whose range cannot be attached gives null instead of a second link for the same
    // table.
    return range && range->Attach() ? range : nullptr;
  }
  CObjectHandle* holder = foundry.DependencyRecordList().Get();
  if (!holder) return nullptr;
  CObjRef range = CFormulaCellRange::Create(*formulas);
  CFormulaCellRange* made = CFormulaCellRange::Of(range.Handle());
  if (!made) return nullptr;
  CObjRef link = CTableRangeLink::Create(table, range.Handle());
  CTableRangeLink* linked = CTableRangeLink::Of(link.Handle());
  if (!linked) return nullptr;
  // Range, registry and link get their owner before the link joins the list. Joining comes last,
  // so the earlier exits leave the list unchanged.
  for (CObjectHandle* handle : {range.Handle(), made->Registry().Handle(), link.Handle()}) handle->SetOwner(&foundry);
  CListHolder::AddItem(CObjRef(holder), linked);
  return made;
}

void CDependencyRecordList::Remove(CFoundry& foundry, CObjectHandle* table) {
  CTableRangeLink* link = FindLink(foundry, table);
  CObjectHandle* holder = foundry.DependencyRecordList().Get();
  if (!link || !holder) return;
  // Keeps the link alive while RemoveItem takes it out, as the list may hold the last other
  // reference.
  CObjRef hold(link->Handle());
  CListHolder::RemoveItem(CObjRef(holder), link);
}

// Maps class ids to the functions that build the objects from a stream; a new record class needs
// its own line here to be readable.
void BindFormulaReadingCreators() {
  BindReadingCreator(CTableRangeLink::kClassId, &CTableRangeLink::Read);
  BindReadingCreator(CFormulaCellRange::kClassId, &CFormulaCellRange::Read);
  BindReadingCreator(CFormulaRegistry::kClassId, &CFormulaRegistry::Read);
  BindReadingCreator(CFormulaRefList::kClassId, &CFormulaRefList::Read);
  BindReadingCreator(CCellData::kClassId, &CCellData::Read);
  BindReadingCreator(CFormulaRecord::kClassId, &CFormulaRecord::Read);
  BindReadingCreator(CFormulaDependent::kClassId, &CFormulaDependent::Read);
  BindReadingCreator(CNumberValue::kClassId, &CNumberValue::Read);
  BindReadingCreator(CTextValue::kClassId, &CTextValue::Read);
  BindReadingCreator(CCellRefValue::kClassId, &CCellRefValue::Read);
}

}  // namespace scx
