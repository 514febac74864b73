/*
 * Keeps a table's cells and formulas as row lists in a map by row, each with slots by column,
 * beside the child lists that are stored. A registry read from a file has no table until
 * AttachAfterRead builds the map and slots from the children and takes holds on them. Lookups go
 * through the map to a slot, and new cells are linked next to the neighbour that the map or the
 * slots give. The index from named cells to formulas holds plain pointers and absolute addresses,
 * so a formula leaves it before its record goes. A table edit therefore moves the cells first,
 * then rewrites the references, rebuilds the index and recalculates.
 */
#include "table/FormulaRegistry.h"

#include <algorithm>
#include <unordered_set>

#include "core/object/ObjectHandle.h"

#include "table/FormulaRecalculation.h"
#include "table/FormulaTable.h"

namespace scx {

namespace {

// Trees read from a damaged file may loop or run long: every walk ends.
constexpr size_t kMaxChildren = 0x10000;

// Follows the links from the first child and stops at a handle met before, at one that is no
// chained object, or after 65536 steps. The next link is read after f has run, so f may change the
// list behind the current child.
template <typename F>
void ForEachChild(CTreeObject& parent, F&& f) {
  std::unordered_set<CObjectHandle*> seen;
  CObjectHandle* at = parent.Children().FirstHandle();
  for (size_t steps = 0; at && steps < kMaxChildren && seen.insert(at).second; ++steps) {
    if (!CChainedObject::Of(at)) break;
    f(at);
    // What f did may have let objects go: the element is asked again.
    CChainedObject* element = CChainedObject::Of(at);
    if (!element) break;
    at = element->NextHandle();
  }
}

// The one guard over a list of children read from a file: unread and
// foreign elements are linked around, a loop is cut, and the list ends
// before the first element that names another parent, so that every walk
// ends and every edit finds its neighbours where it expects them.
void SanitizeChildren(CTreeObject& parent, bool (*belongs)(CObjectHandle*)) {
  CObjectList& list = parent.Children();
  list.LinkAroundUnreadElements(belongs);
  list.CutLoopAndLinkBack(belongs);
  CObjectHandle* at = list.FirstHandle();
  for (size_t steps = 0; at && steps < kMaxChildren; ++steps) {
    CTreeObject* child = CTreeObject::Of(at);
    if (!child || child->ParentHandle() != parent.Handle()) {
      if (child) list.TruncateBefore(child);
      return;
    }
    at = child->NextHandle();
  }
}

bool IsRowList(CObjectHandle* handle) { return CFormulaRefList::Of(handle) != nullptr; }
bool IsCell(CObjectHandle* handle) { return CCellData::Of(handle) != nullptr; }

}  // namespace

// --- Row lists ---

CFormulaRefList::CFormulaRefList(CObjectStream& stream, CObjectHandle& handle) : CTreeObject(stream, handle) {
  // The member has no initial value in the class, so a read that stores nothing leaves row 0 and
  // not an undefined number.
  row_ = 0;
  stream.ReadU16(row_);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CFormulaRefList::Read(CReadContext& context) { return ReadHeapObject<CFormulaRefList>(context); }

// The fields go out in the order in which the constructor reads them: the base part, the row, then
// the end of the extension blocks. A change to one side needs the same change to the other.
uint16_t CFormulaRefList::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CTreeObject::Write(stream, WriteForm::kFields);
    stream.WriteU16(row_);
    stream.WriteEndOfBlocks();
  });
}

// Gives null for a null handle, for a handle without an object and for an object of another class,
// so callers need just one test.
CFormulaRefList* CFormulaRefList::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFormulaRefList*>(handle->GetObject()) : nullptr;
}

// Changes the list's own number but not its key in the registry's map. AdjustForTableEdit puts the
// list under the new key itself.
void CFormulaRefList::SetRow(uint16_t row) {
  if (row == row_) return;
  BeforeModify();
  row_ = row;
}

// Looks to the right for the next filled slot to find the child to link before. With cells in
// columns 1 and 4, a cell for column 2 finds column 4 and goes before it; a cell for column 6
// grows the slots to 7, finds nothing and is appended.
void CFormulaRefList::InsertCell(CCellData& cell) {
  uint8_t column = cell.Column();
  if (column >= cells_.size()) cells_.resize(static_cast<size_t>(column) + 1, nullptr);
  CCellData* next = nullptr;
  for (size_t c = static_cast<size_t>(column) + 1; c < cells_.size() && !next; ++c) next = cells_[c];
  cell.SetRowList(this);
  if (next)
    InsertChildBefore(&cell, next);
  else
    AppendChild(&cell);
  cells_[column] = &cell;
}

void CFormulaRefList::ReplaceCell(CCellData& old, CCellData& cell) {
  // The registry's hold and the parent's link both end below while old is still used, so this
  // reference keeps it alive until the method returns.
  CObjRef hold(old.Handle());
  if (registry_) registry_->DropHold(old.Handle());
  cell.SetRowList(this);
  // The new cell is linked in while the old one is still a child, because the old one marks the
  // place in the column order.
  InsertChildBefore(&cell, &old);
  RemoveFromParent(&old, LinkNotice::kNotify);
  old.SetRowList(nullptr);
  if (old.Column() < cells_.size() && cells_[old.Column()] == &old) cells_[old.Column()] = nullptr;
  if (cell.Column() >= cells_.size()) cells_.resize(static_cast<size_t>(cell.Column()) + 1, nullptr);
  cells_[cell.Column()] = &cell;
}

void CFormulaRefList::RemoveCell(CCellData& cell) {
  // As in ReplaceCell, the cell must outlive the loss of its hold and of its parent, since its row
  // list is cleared afterwards.
  CObjRef hold(cell.Handle());
  if (registry_) registry_->DropHold(cell.Handle());
  if (cell.Column() < cells_.size() && cells_[cell.Column()] == &cell) cells_[cell.Column()] = nullptr;
  RemoveFromParent(&cell, LinkNotice::kNotify);
  cell.SetRowList(nullptr);
  // Empty() looks at the number of slots and not at their contents, so empty slots at the end have
  // to go before a row without cells counts as empty.
  Trim();
}

void CFormulaRefList::RebuildSlots(uint8_t columnLimit) {
  cells_.clear();
  ForEachChild(*this, [&](CObjectHandle* handle) {
    CCellData* cell = CCellData::Of(handle);
    // A damaged file may list a cell under another row list too: it stays
    // with the one it names as its parent.
    if (!cell || cell->ParentHandle() != Handle() || (cell->RowList() && cell->RowList() != this)) return;
    // The slots end at the last cell taken, so their number is also the lowest column still
    // allowed. After column 3 there are 4 slots, and a further child in column 3 or 2 is passed
    // over.
    uint8_t column = cell->Column();
    // Columns ascend: a child out of order is not the engine's.
    if (column < cells_.size() || column >= columnLimit) return;
    cells_.resize(static_cast<size_t>(column) + 1, nullptr);
    cells_[column] = cell;
    // This claims the cell: another row list that reaches it later sees a different owner and
    // passes it over.
    cell->SetRowList(this);
  });
}

// Cuts empty slots off the end. Those between two cells stay as null, since a slot's position is
// its column.
void CFormulaRefList::Trim() {
  while (!cells_.empty() && !cells_.back()) cells_.pop_back();
}

// --- The registry ---

CFormulaRegistry::CFormulaRegistry(CObjectStream& stream, CObjectHandle& handle) : CTreeObject(stream, handle) {
  // Just the handle is kept here. AttachAfterRead turns it into table_, and until that succeeds
  // Table() must not be called, as it dereferences table_.
  stream.ReadRef(storedTable_);
  stream.SkipExtensionBlocks();
}

CFormulaRegistry::~CFormulaRegistry() {
  // While the document goes, the held objects go with it.
  if (HistoryBusy() || GoesWithHandle()) {
    for (auto& [handle, hold] : holds_) hold.Clear();
  }
  holds_.clear();
}

// A handle without a hold is no error. Holds are added in AttachAfterRead alone, so row lists and
// cells made later have none.
void CFormulaRegistry::DropHold(CObjectHandle* handle) {
  auto it = holds_.find(handle);
  if (it == holds_.end()) return;
  // The hold goes last, after the engine has let the object go.
  CObjRef hold = std::move(it->second);
  // The entry leaves the map before the local reference ends on return, so whatever runs when the
  // object goes finds the map already without it.
  holds_.erase(it);
}

CPersistentObject* CFormulaRegistry::Read(CReadContext& context) { return ReadHeapObject<CFormulaRegistry>(context); }

uint16_t CFormulaRegistry::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CTreeObject::Write(stream, WriteForm::kFields);
    // A registry that was not attached has no table_, so the handle read from the file is written
    // back and the link to the table is kept.
    stream.WriteRef(table_ ? FormulaTableHandle(table_) : storedTable_);
    stream.WriteEndOfBlocks();
  });
}

CFormulaRegistry* CFormulaRegistry::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFormulaRegistry*>(handle->GetObject()) : nullptr;
}

// Resolves the table, then takes the row lists and their cells in one pass over the children, and
// works on the gathered cells after that pass, when the map and the slots are complete. Children
// left out stay in the list but get no map entry, hold or slot.
bool CFormulaRegistry::AttachAfterRead() {
  if (table_) return true;
  CPersistentObject* object = storedTable_ ? storedTable_->GetObject() : nullptr;
  table_ = dynamic_cast<const CFormulaTable*>(object);
  // Nothing has been changed at this point, so a later call can try again once the table's object
  // is there.
  if (!table_) return false;
  flags_ = 1;
  cachedRow_ = nullptr;
  rows_.clear();
  std::vector<CCellData*> cells;
  SanitizeChildren(*this, IsRowList);
  ForEachChild(*this, [&](CObjectHandle* handle) {
    CFormulaRefList* list = CFormulaRefList::Of(handle);
    // Rows ascend: a child out of order, past the table or repeated is
    // not the engine's.
    if (!list || list->Row() >= table_->GetRowCount()) return;
    if (list->ParentHandle() != Handle() || (list->Registry() && list->Registry() != this)) return;
    // The last key in the map is the highest row taken so far. After rows 2 and 5, a list for row
    // 5 or row 3 is left out.
    if (!rows_.empty() && rows_.rbegin()->first >= list->Row()) return;
    holds_.emplace(handle, CObjRef(handle));
    list->SetRegistry(this);
    SanitizeChildren(*list, IsCell);
    list->RebuildSlots(table_->GetColumnCount());
    rows_[list->Row()] = list;
    list->ForEachCell([&](CCellData& cell) {
      cells.push_back(&cell);
      holds_.emplace(cell.Handle(), CObjRef(cell.Handle()));
    });
  });
  for (CCellData* cell : cells) {
    cell->LoadDependencyLinks();
    if (auto* value = const_cast<CCellValue*>(cell->Value())) {
      if (auto* ref = dynamic_cast<CCellRefValue*>(value)) ref->SetTable(table_);
    }
  }
  RebuildIndex();
  return true;
}

// The cache is checked against the list's current row number. An edit that renumbers or drops
// lists must clear it first, or it could answer with a list that is gone. A miss leaves the cache
// as it was.
CFormulaRefList* CFormulaRegistry::FindRowList(uint16_t row) const {
  if (cachedRow_ && cachedRow_->Row() == row) return cachedRow_;
  auto it = rows_.find(row);
  if (it == rows_.end()) return nullptr;
  cachedRow_ = it->second;
  return cachedRow_;
}

CCellData* CFormulaRegistry::FindCell(CFormulaAddress address) const {
  CFormulaRefList* list = FindRowList(address.row);
  return list ? list->Find(address.column) : nullptr;
}

// The cast relies on IsFormula() alone, so a plain cell at the address gives null just as an empty
// address does.
CFormulaRecord* CFormulaRegistry::FindFormula(CFormulaAddress address) const {
  CCellData* cell = FindCell(address);
  return cell && cell->IsFormula() ? static_cast<CFormulaRecord*>(cell) : nullptr;
}

// ForEachCellIn has no way to stop early, so the cells after the first are still visited and just
// ignored.
CCellData* CFormulaRegistry::FindFirstCellIn(CFormulaAddress first, CFormulaAddress last) const {
  CCellData* found = nullptr;
  ForEachCellIn(first, last, [&](CCellData& cell) {
    if (!found) found = &cell;
  });
  return found;
}

CFormulaRefList* CFormulaRegistry::FindOrCreateRowList(uint16_t row) {
  // One search gives the match, the neighbour and the place in the map. With rows 2 and 7, a
  // request for row 5 lands on 7, so the new list is linked before 7 and entered before it. Past
  // the last row it is appended.
  auto it = rows_.lower_bound(row);
  if (it != rows_.end() && it->first == row) return it->second;
  CObjRef made = CFormulaRefList::Create(row);
  CFormulaRefList* list = CFormulaRefList::Of(made.Handle());
  if (!list) return nullptr;
  // A list made here takes its owner from the registry, as it did not come in through a read that
  // could have set one.
  if (CObjectHandle* self = Handle(); self && self->Owner()) made.Handle()->SetOwner(self->Owner());
  list->SetRegistry(this);
  if (it != rows_.end())
    InsertChildBefore(list, it->second);
  else
    AppendChild(list);
  rows_.emplace_hint(it, row, list);
  return list;
}

namespace {

// The caller passes in the reference that holds the new cell, because the cell must stay alive
// after this returns and until a row list has linked it. Null means that it could not be made.
template <typename T>
T* MakeCell(CFormulaRegistry& registry, uint8_t column, CObjRef& made) {
  made = T::Create(column);
  T* cell = made.Handle() ? dynamic_cast<T*>(made.Handle()->GetObject()) : nullptr;
  if (cell) {
    if (CObjectHandle* self = registry.Handle(); self && self->Owner()) made.Handle()->SetOwner(self->Owner());
  }
  return cell;
}

}  // namespace

// Whatever stands at the address is returned, a formula record included. A new plain cell is made
// for an empty slot alone.
CCellData* CFormulaRegistry::FindOrCreateCell(CFormulaAddress address) {
  CFormulaRefList* list = FindOrCreateRowList(address.row);
  if (!list) return nullptr;
  if (CCellData* cell = list->Find(address.column)) return cell;
  CObjRef made;
  CCellData* cell = MakeCell<CCellData>(*this, address.column, made);
  if (!cell) return nullptr;
  list->InsertCell(*cell);
  return cell;
}

// A new record has no byte code and is not in the index. The caller sets the byte code and then
// calls IndexFormula, as CopyCell does. When a plain cell was replaced, pointers to it from before
// the call must no longer be used.
CFormulaRecord* CFormulaRegistry::FindOrCreateFormula(CFormulaAddress address) {
  CFormulaRefList* list = FindOrCreateRowList(address.row);
  if (!list) return nullptr;
  CCellData* old = list->Find(address.column);
  if (old && old->IsFormula()) return static_cast<CFormulaRecord*>(old);
  CObjRef made;
  CFormulaRecord* record = MakeCell<CFormulaRecord>(*this, address.column, made);
  if (!record) return nullptr;
  if (old) {
    // The formula takes the plain cell's place and its dependency links.
    record->TakeOver(*old);
    ForgetCell(*old);
    list->ReplaceCell(*old, *record);
  } else {
    list->InsertCell(*record);
  }
  return record;
}

CCellData* CFormulaRegistry::SetCellNumber(CFormulaAddress address, double number) {
  CCellData* cell = FindOrCreateCell(address);
  if (cell) cell->SetNumber(number);
  return cell;
}

uint16_t CFormulaRegistry::CopyCell(CFormulaAddress address, CFormulaRegistry& target, CFormulaAddress to) {
  CCellData* source = FindCell(address);
  if (!source) return 0;
  if (!source->IsFormula()) {
    CCellData* copy = target.FindOrCreateCell(to);
    // Copying a cell onto itself ends here with nothing changed.
    if (!copy || copy == source) return 1;
    copy->SetCellFlags(source->CellFlags());
    if (source->Value())
      copy->SetValue(source->Value()->CopyForCell(nullptr));
    else
      copy->SetValue(CObjRef());
    return 1;
  }
  auto* formula = static_cast<CFormulaRecord*>(source);
  // The references are rechecked in this copy, so the source formula keeps its own invalid bits.
  CFormulaCode code = formula->ByteCode();
  uint8_t cellFlags = formula->CellFlags();
  uint8_t state = formula->StateFlags();
  CFormulaRecord* copy = target.FindOrCreateFormula(to);
  if (!copy) return 0;
  if (copy == formula) return 1;
  copy->SetCellFlags(cellFlags);
  copy->SetStateFlags(state);
  // This comes after the state flags are set, so the copy starts unmarked whatever the source's
  // state brought along.
  copy->SetInvalidMark(false);
  if (!code.empty()) {
    // The walk starts at 2, behind the 16-bit length that opens the byte code. The bits must be
    // set anew for the new place: a relative reference two rows up is valid in row 5 but names no
    // row from row 1.
    RecheckFormulaReferences(code, 2, FormulaCodeEnd(code), to, target.Table().GetRowCount(),
                             target.Table().GetColumnCount());
  }
  copy->SetByteCode(std::move(code));
  // The index reads the references from the record itself, so the byte code has to be set before
  // this.
  target.IndexFormula(*copy);
  if (copy->HasByteCode()) EvaluateAndRecalculate(target, *copy);
  return 1;
}

// An address without a formula is passed over in silence, and GetFormulaFlag answers false for it.
void CFormulaRegistry::SetFormulaFlag(CFormulaAddress address, bool on) {
  if (CFormulaRecord* record = FindFormula(address)) record->SetInvalidMark(on);
}

bool CFormulaRegistry::GetFormulaFlag(CFormulaAddress address) const {
  CFormulaRecord* record = FindFormula(address);
  return record && record->IsInvalid();
}

// The list is a snapshot, so callers may change the index or the byte code while they go through
// it. Its pointers hold good just as long as no formula is removed.
std::vector<CFormulaRecord*> CFormulaRegistry::Formulas() const {
  std::vector<CFormulaRecord*> out;
  for (auto& [row, list] : rows_) {
    list->ForEachCell([&](CCellData& cell) {
      if (cell.IsFormula()) out.push_back(static_cast<CFormulaRecord*>(&cell));
    });
  }
  return out;
}

void CFormulaRegistry::IndexFormula(CFormulaRecord& record) {
  // Entries from an earlier call go first. Without this a second call would leave old references
  // behind and enter the ranges twice.
  UnindexFormula(record);
  if (!record.HasByteCode()) return;
  CReferencedCells named;
  CollectReferencedCells(record.ByteCode(), 2, FormulaCodeEnd(record.ByteCode()), record.Address(), named);
  std::vector<uint32_t>& keys = names_[&record];
  for (CFormulaAddress cell : named.cells) {
    uint32_t key = Key(cell);
    // A formula that names the same cell twice is entered under it once, so each key stands for
    // one entry in the cell's list.
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) continue;
    keys.push_back(key);
    NamedBy(key).push_back(&record);
  }
  // A range costs one entry whatever its size, where 100 rows by 10 columns would otherwise take
  // 1000. In return CollectDependents tests every range at each lookup.
  for (auto& [first, last] : named.ranges) ranges_.push_back({&record, first, last});
}

// Takes the key apart and grows the index as needed: row 3, column 5 is key 773, and 773 >> 8
// gives 3 while the low byte gives 5. The returned reference is good until the next call, which
// may move the lists.
std::vector<CFormulaRecord*>& CFormulaRegistry::NamedBy(uint32_t key) {
  size_t row = key >> 8;
  size_t column = key & 0xFF;
  if (row >= namedBy_.size()) namedBy_.resize(row + 1);
  auto& columns = namedBy_[row];
  if (column >= columns.size()) columns.resize(column + 1);
  return columns[column];
}

// Unlike NamedBy this does not grow the index. An address past its end gives null, and one inside
// it may give an empty list.
const std::vector<CFormulaRecord*>* CFormulaRegistry::FindNamedBy(CFormulaAddress address) const {
  if (address.row >= namedBy_.size()) return nullptr;
  const auto& columns = namedBy_[address.row];
  return address.column < columns.size() ? &columns[address.column] : nullptr;
}

// Works from the keys noted when the formula was indexed and not from its byte code, which may
// have changed since then. A record that is not in the index is left alone.
void CFormulaRegistry::UnindexFormula(CFormulaRecord& record) {
  auto it = names_.find(&record);
  if (it != names_.end()) {
    for (uint32_t key : it->second) {
      auto& list = NamedBy(key);
      list.erase(std::remove(list.begin(), list.end(), &record), list.end());
    }
    names_.erase(it);
  }
  std::erase_if(ranges_, [&](const RangeEntry& e) { return e.record == &record; });
}

void CFormulaRegistry::RebuildIndex() {
  namedBy_.clear();
  names_.clear();
  ranges_.clear();
  for (CFormulaRecord* record : Formulas()) IndexFormula(*record);
}

// Works for an address without a cell too, since a formula may name an empty cell and the index
// still finds it.
void CFormulaRegistry::DirectDependents(CFormulaAddress address, std::vector<CFormulaRecord*>& out) const {
  CollectDependents(FindCell(address), address, out);
}

void CFormulaRegistry::DirectDependents(const CCellData& cell, std::vector<CFormulaRecord*>& out) const {
  CollectDependents(&cell, cell.Address(), out);
}

// Joins three sources: the cell's stored links, the formulas that name the address alone, and the
// ranges around it. Each may give the same formula, so add looks for repeats, but just among what
// this call appended. Entries the caller already had in out stay and are not compared.
void CFormulaRegistry::CollectDependents(const CCellData* cell, CFormulaAddress address,
                                         std::vector<CFormulaRecord*>& out) const {
  size_t from = out.size();
  auto add = [&](CFormulaRecord* record) {
    if (std::find(out.begin() + static_cast<std::ptrdiff_t>(from), out.end(), record) == out.end())
      out.push_back(record);
  };
  if (cell) {
    for (const CDependencyLink& link : cell->DependencyLinks()) {
      CCellData* dependent = CCellData::FromHandle(link.dependent);
      // A stored link counts if it leads to a formula of this same registry; others are passed
      // over.
      if (!dependent || dependent->Registry() != this || !dependent->IsFormula()) continue;
      add(static_cast<CFormulaRecord*>(dependent));
    }
  }
  if (const std::vector<CFormulaRecord*>* named = FindNamedBy(address)) {
    for (CFormulaRecord* record : *named) add(record);
  }
  for (const RangeEntry& e : ranges_) {
    // Both corners belong to the range, and the test relies on them being ordered, first before
    // last.
    if (address.row >= e.first.row && address.row <= e.last.row && address.column >= e.first.column &&
        address.column <= e.last.column)
      add(e.record);
  }
}

// The index keeps plain pointers to records, so this has to run before a cell is let go. A plain
// cell has no entries of its own to drop.
void CFormulaRegistry::ForgetCell(CCellData& cell) {
  if (cell.IsFormula()) UnindexFormula(static_cast<CFormulaRecord&>(cell));
}

void CFormulaRegistry::AdjustForTableEdit(TableEditKind kind, uint16_t first, uint16_t count) {
  if (count == 0) return;
  cachedRow_ = nullptr;
  bool rows = kind == TableEditKind::kInsertRows || kind == TableEditKind::kDeleteRows;
  bool isDelete = kind == TableEditKind::kDeleteRows || kind == TableEditKind::kDeleteColumns;
  // Kept in 32 bits, as the sum can pass the 16-bit range: 65535 and a count of 1 give 65536.
  uint32_t end = static_cast<uint32_t>(first) + count;
  if (rows) {
    // The new map is built apart, since a new key may still belong to a list not yet moved.
    // Deleting 2 rows from row 3 gives an end of 5: rows 3 and 4 go, and row 7 becomes row 5.
    RowLists moved;
    std::vector<CFormulaRefList*> gone;
    for (auto& [row, list] : rows_) {
      uint32_t target = row;
      if (isDelete) {
        if (row >= first && row < end) {
          gone.push_back(list);
          continue;
        }
        if (row >= end) target = row - count;
      } else if (row >= first) {
        target = row + count;
      }
      if (target >= kNoTableRow) {
        gone.push_back(list);
        continue;
      }
      list->SetRow(static_cast<uint16_t>(target));
      moved[static_cast<uint16_t>(target)] = list;
    }
    rows_ = std::move(moved);
    for (CFormulaRefList* list : gone) {
      // Keeps the list alive while its cells are walked and after its hold and its parent's link
      // are gone.
      CObjRef hold(list->Handle());
      list->ForEachCell([&](CCellData& cell) {
        ForgetCell(cell);
        DropHold(cell.Handle());
      });
      DropHold(list->Handle());
      RemoveFromParent(list, LinkNotice::kNotify);
    }
  } else {
    std::vector<CFormulaRefList*> empty;
    for (auto& [row, list] : rows_) {
      // Removing a cell changes the slots, so the cells to go are gathered first and taken out
      // after the walk.
      std::vector<CCellData*> gone;
      list->ForEachCell([&](CCellData& cell) {
        uint32_t column = cell.Column();
        uint32_t target = column;
        if (isDelete) {
          if (column >= first && column < end) {
            gone.push_back(&cell);
            return;
          }
          if (column >= end) target = column - count;
        } else if (column >= first) {
          target = column + count;
        }
        if (target >= kNoTableColumn) {
          gone.push_back(&cell);
          return;
        }
        cell.SetColumn(static_cast<uint8_t>(target));
      });
      for (CCellData* cell : gone) {
        ForgetCell(*cell);
        // A cell to be removed kept its old column and the slots have not moved yet, so RemoveCell
        // still finds it in its own slot.
        list->RemoveCell(*cell);
      }
      // Columns kept their order: the slots follow the children.
      list->RebuildSlots();
      // Empty lists are noted here and dropped later, because erasing one now would break the walk
      // over the map.
      if (list->Empty()) empty.push_back(list);
    }
    for (CFormulaRefList* list : empty) {
      CObjRef hold(list->Handle());
      rows_.erase(list->Row());
      DropHold(list->Handle());
      RemoveFromParent(list, LinkNotice::kNotify);
    }
  }
  // Links to cells that went are dropped with them.
  for (auto& [row, list] : rows_) {
    list->ForEachCell([](CCellData& cell) {
      std::erase_if(cell.DependencyLinks(),
                    [](const CDependencyLink& link) { return CCellData::FromHandle(link.dependent) == nullptr; });
    });
  }
  CRowColumnEdit edit;
  edit.table = table_;
  edit.isDelete = isDelete;
  if (rows) {
    edit.firstRow = first;
    edit.rowCount = count;
  } else {
    edit.firstColumn = static_cast<uint8_t>(first);
    edit.columnCount = static_cast<uint8_t>(count);
  }
  // This must follow the moves, since Address() has to give the formula's place after the edit.
  // Byte code is written back only when a reference changed.
  for (CFormulaRecord* record : Formulas()) {
    if (!record->HasByteCode()) continue;
    CFormulaCode code = record->ByteCode();
    if (AdjustFormulaReferences(code, 2, FormulaCodeEnd(code), record->Address(), edit)) {
      record->SetByteCode(std::move(code));
      edit.changed.push_back(record->CellHandle());
    }
  }
  // The entries still stand under the addresses from before the edit, so the index is built anew
  // before the recalculation looks for dependents.
  RebuildIndex();
  RecalculateTable(*this);
}

}  // namespace scx
