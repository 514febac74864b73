/*
 * Holds the cells of a table, with their values, dependency links and formula byte code, and moves
 * them to and from the object stream. A cell enters the handle table when built and leaves it when
 * destroyed; LoadDependencyLinks turns the stored chain of links into a list of such handles.
 * GetNumber optionally runs CheckReferences, then lets GetValueKind decide from the flags what the
 * cell holds. The formula record extends the plain cell with byte code, a state byte and
 * notifiers. Stream constructors must read fields in the order the Write methods put them, and the
 * setters call BeforeModify before changing a field.
 */
#include "table/CellData.h"

#include <unordered_set>

#include "core/object/ObjectHandle.h"
#include "core/object/ReferenceRecount.h"
#include "table/FormulaEvaluator.h"
#include "table/FormulaReferences.h"
#include "table/FormulaRegistry.h"
#include "table/FormulaStoredForm.h"
#include "table/FormulaTable.h"

namespace scx {

using platform::HandleKind;
using platform::HandleTable;

namespace {

// Chains read from a damaged file may loop or run long: every walk ends.
constexpr size_t kMaxChain = 0x10000;

// While the document goes, the objects a reference names may be gone
// already: the reference is only forgotten.
void LetGo(const CPersistentObject& holder, CPinnedObjRef& ref) {
  if (holder.HistoryState().Busy() || ObjectGoesWithHandle(&holder))
    ref.Forget();
  else
    ref.Release();
}

}  // namespace

// --- Stored dependency links ---

CFormulaDependent::CFormulaDependent(CObjectHandle* dependent, uint16_t value, uint8_t byteValue)
    : dependent_(dependent), value_(value), byteValue_(byteValue) {}

CFormulaDependent::CFormulaDependent(CObjectStream& stream, CObjectHandle& handle) : CLinkedObject(stream, handle) {
  CObjectHandle* dependent = nullptr;
  stream.ReadRef(dependent);
  dependent_.AttachPointer(dependent);
  stream.ReadU16(value_);
  // Stored as 16 bits, of which only the low byte is kept. Reading just one byte would shift
  // everything that follows.
  uint16_t byteValue = 0;
  stream.ReadU16(byteValue);
  byteValue_ = static_cast<uint8_t>(byteValue);
  stream.SkipExtensionBlocks();
}

CFormulaDependent::~CFormulaDependent() {
  // Links come only from files, whose counts are not trusted, and mostly go
  // with their document, whose cells may be gone already: the cell a link
  // names is forgotten, never counted down; its document frees it.
  dependent_.Clear();
}

CPersistentObject* CFormulaDependent::Read(CReadContext& context) { return ReadHeapObject<CFormulaDependent>(context); }

CObjRef CFormulaDependent::Create(CObjectHandle* dependent, uint16_t value, uint8_t byteValue) {
  return CreateHeapObject<CFormulaDependent>(dependent, value, byteValue);
}

// Null for a null handle and for a handle whose object is of another type, so callers can test the
// result alone.
CFormulaDependent* CFormulaDependent::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CFormulaDependent*>(handle->GetObject()) : nullptr;
}

uint16_t CFormulaDependent::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CLinkedObject::Write(stream, WriteForm::kFields);
    stream.WriteRef(dependent_);
    stream.WriteU16(value_);
    stream.WriteU16(byteValue_);
    stream.WriteEndOfBlocks();
  });
}

void CFormulaDependent::CountReferences(CRecountWorkList& work) {
  CLinkedObject::CountReferences(work);
  CountReference(dependent_, work);
}

// --- Cell data ---

CCellData::CCellData(uint8_t column) : column_(column) {
  handle_ = HandleTable::Instance().Add(this, HandleKind::kObject);
}

CCellData::CCellData(CObjectStream& stream, CObjectHandle& handle) : CTreeObject(stream, handle) {
  // The handle is made anew on each load and is not read from the stream. The stored links name
  // cells by object reference instead.
  handle_ = HandleTable::Instance().Add(this, HandleKind::kObject);
  stream.ReadRef(value_);
  stream.ReadRef(firstLink_);
  uint16_t column = 0;
  uint16_t flags = 0;
  stream.ReadU16(column);
  stream.ReadU16(flags);
  column_ = static_cast<uint8_t>(column);
  cellFlags_ = static_cast<uint8_t>(flags);
  stream.SkipExtensionBlocks();
}

CCellData::~CCellData() {
  // The handle goes first, so that FromHandle can no longer find a cell whose references are being
  // let go.
  HandleTable::Instance().Remove(handle_, HandleKind::kObject);
  LetGo(*this, value_);
  LetGo(*this, firstLink_);
}

CPersistentObject* CCellData::Read(CReadContext& context) { return ReadHeapObject<CCellData>(context); }

CCellData* CCellData::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCellData*>(handle->GetObject()) : nullptr;
}

// Shared by the plain cell and the formula record. It closes with its own end of blocks, because
// the cell's stream constructor skips to that point before the formula record reads its own
// fields.
void CCellData::WriteCellFields(CObjectStream& stream) {
  CTreeObject::Write(stream, WriteForm::kFields);
  stream.WriteRef(value_);
  stream.WriteRef(firstLink_);
  stream.WriteU16(column_);
  stream.WriteU16(cellFlags_);
  stream.WriteEndOfBlocks();
}

uint16_t CCellData::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] { WriteCellFields(stream); });
}

void CCellData::CountReferences(CRecountWorkList& work) {
  CTreeObject::CountReferences(work);
  CountPinnedReference(value_, work);
  CountPinnedReference(firstLink_, work);
}

// Gives a newly attached value object the cell's owner. An object that already has an owner keeps
// it.
void CCellData::BindToOwner(CObjectHandle* handle) const {
  CObjectHandle* self = Handle();
  if (handle && self && self->Owner() && !handle->Owner()) handle->SetOwner(self->Owner());
}

void CCellData::LoadDependencyLinks() {
  links_.clear();
  std::unordered_set<CObjectHandle*> seen;
  CObjectHandle* at = firstLink_.Get();
  // Ends at the first repeated link, at an object that is not a link, or after kMaxChain steps. A
  // chain A, B, A thus gives two entries and not an endless walk.
  for (size_t steps = 0; at && steps < kMaxChain && seen.insert(at).second; ++steps) {
    CFormulaDependent* link = CFormulaDependent::Of(at);
    if (!link) break;
    CCellData* dependent = Of(link->Dependent());
    // A link whose dependent is not a cell is kept with kNoHandle, so its two numbers are not
    // lost.
    links_.push_back({dependent ? dependent->CellHandle() : platform::kNoHandle, link->Value(), link->ByteValue()});
    at = link->NextHandle();
  }
}

CCellData* CCellData::FromHandle(platform::Handle32 handle) {
  return HandleTable::Instance().ResolveAs<CCellData>(handle, HandleKind::kObject);
}

// A cell that belongs to no row list has no row, and likewise no registry.
uint16_t CCellData::Row() const { return rowList_ ? rowList_->Row() : kNoTableRow; }

CFormulaRegistry* CCellData::Registry() const { return rowList_ ? rowList_->Registry() : nullptr; }

// A plain cell refers to no other cells, so there is nothing to check; the formula record does the
// real check.
int32_t CCellData::CheckReferences(CFormulaVisitSet*) { return formula_status::kDone; }

// The order sets the precedence: an invalid cell reports that even if it is also circular, and
// failures hide a stored value. The value pointer is filled only for references and numbers and is
// null otherwise.
uint16_t CCellData::GetValueKind(const CCellValue** value) const {
  *value = nullptr;
  if (IsInvalid()) return kKindInvalid;
  if (IsDivisionByZero()) return kKindDivisionByZero;
  if (IsCircular()) return kKindCircular;
  if (IsInError()) return kKindError;
  if (cellFlags_ & kReferenceValue) {
    *value = Value();
    return kKindReference;
  }
  if (cellFlags_ & kHoldsText) return kKindText;
  *value = Value();
  return kKindNumber;
}

double CCellData::GetNumber(int32_t& status, CFormulaVisitSet* visits) {
  // Without a visit set the references are not checked and the cell is judged by its flags alone.
  // With one, a failed check passes its own status on, such as kCircular.
  if (visits) {
    int32_t check = CheckReferences(visits);
    if (check != formula_status::kDone) {
      status = check;
      return 0.0;
    }
  }
  const CCellValue* value = nullptr;
  switch (GetValueKind(&value)) {
    case kKindNumber: {
      double number = 0.0;
      // A number cell without a value object counts as 0.0 with status kDone.
      if (value) value->GetNumber(number);
      status = formula_status::kDone;
      return number;
    }
    case kKindReference:
      status = formula_status::kReference;
      return 0.0;
    case kKindText:
      status = formula_status::kCellText;
      return 0.0;
    // Invalid, circular, division by zero and error all become kFailed here; GetValueKind tells
    // them apart.
    default:
      status = formula_status::kFailed;
      return 0.0;
  }
}

void CCellData::SetNumber(double number) {
  BeforeModify();
  cellFlags_ &= static_cast<uint8_t>(~(kReferenceValue | kHoldsText));
  CCellValue* value = CCellValue::Of(value_.Get());
  // An existing number object is reused. One of another kind is replaced, since it could not take
  // the number as its own kind.
  if (!value || value->GetKind() != CCellValue::kNumberKind) {
    CObjRef made = CNumberValue::Create();
    BindToOwner(made.Handle());
    value_.Assign(made.Handle());
    value = CCellValue::Of(value_.Get());
  }
  if (value) value->SetNumber(number);
}

void CCellData::SetValue(const CObjRef& value) {
  BeforeModify();
  BindToOwner(value.Handle());
  value_.Assign(value.Handle());
  cellFlags_ &= static_cast<uint8_t>(~(kReferenceValue | kHoldsText));
  // The reference flag is derived from the object now held, so that GetValueKind agrees with it.
  const CCellValue* held = Value();
  if (held && held->GetKind() == CCellValue::kReferenceKind) cellFlags_ |= kReferenceValue;
}

// Moves the loaded list and the stored chain together, so that they keep describing the same
// links. Value, column and flags stay with each cell.
void CCellData::TakeOver(CCellData& other) {
  links_ = std::move(other.links_);
  other.links_.clear();
  firstLink_.TakeOver(other.firstLink_);
}

bool CFormulaRecord::IsInvalid() const {
  if (state_ & kInvalidMark) return true;
  // Without the mark, the byte code is scanned on each call, over the same range that
  // CheckReferences walks.
  return HasByteCode() && HasInvalidReference(code_, 2, FormulaCodeEnd(code_));
}

int32_t CFormulaRecord::CheckReferences(CFormulaVisitSet* visits) {
  if (IsInvalid()) return formula_status::kInvalidOperand;
  if (!HasByteCode()) return formula_status::kFailed;
  CFormulaRegistry* registry = Registry();
  if (!registry) return formula_status::kFailed;
  // Used when the caller passes no visit set, so the check then starts with no cells visited.
  CFormulaVisitSet fresh;
  switch (CheckFormulaReferences(visits ? *visits : fresh, *registry, *this, 2, FormulaCodeEnd(code_))) {
    case 0:
      return formula_status::kDone;
    case 1:
      return formula_status::kCircular;
    default:
      return formula_status::kFailed;
  }
}

CFormulaRecord::CFormulaRecord(CObjectStream& stream, CObjectHandle& handle)
    : CCellData(stream, handle), notifiers_(this) {
  // Held in a local because ReadByteCode resets state_ to zero and may set kError; the two are
  // joined only afterwards.
  uint16_t state = 0;
  stream.ReadU16(state);
  notifiers_.Read(stream);
  ReadByteCode(stream);
  // What the reader could not take stays marked, over the stored flags.
  state_ = static_cast<uint8_t>(state | state_);
  // An error flag stored in the file also drops the code, even if the code itself was read without
  // trouble.
  if (state_ & kError) code_.clear();
  stream.SkipExtensionBlocks();
}

CPersistentObject* CFormulaRecord::Read(CReadContext& context) { return ReadHeapObject<CFormulaRecord>(context); }

uint16_t CFormulaRecord::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    WriteCellFields(stream);
    stream.WriteU16(state_);
    notifiers_.Write(stream);
    WriteByteCode(stream);
    stream.WriteEndOfBlocks();
  });
}

void CFormulaRecord::CountReferences(CRecountWorkList& work) {
  CCellData::CountReferences(work);
  notifiers_.CollectRefs(work);
}

void CFormulaRecord::SetByteCode(CFormulaCode code) {
  BeforeModify();
  code_ = std::move(code);
  // The flag belonged to the former code and must not outlive it; ReadByteCode resets it as well.
  knownClean_ = false;
}

void CFormulaRecord::WriteByteCode(CObjectStream& stream) const { WriteStoredByteCode(stream, code_); }

void CFormulaRecord::ReadByteCode(CObjectStream& stream) {
  code_.clear();
  state_ = 0;
  knownClean_ = false;
  if (!ReadStoredByteCode(stream, code_)) state_ |= kError;
}

// Failures add up: kFailed followed by kCircular leaves both bits set until a result clears them.
// The invalid mark is not among the cleared bits, and an unknown status changes nothing.
void CFormulaRecord::SetStatusFlags(int32_t status) {
  BeforeModify();
  constexpr uint8_t kOutcome = kCircular | kDivisionByZero | kError;
  switch (status) {
    case formula_status::kDone:
    case formula_status::kReference:
    case formula_status::kTextResult:
      // A result, even a reference or a text, ends an earlier failure.
      state_ &= static_cast<uint8_t>(~kOutcome);
      break;
    case formula_status::kFailed:
      state_ |= kError;
      break;
    case formula_status::kCircular:
      state_ |= kCircular;
      break;
    case formula_status::kDivisionByZero:
      state_ |= kDivisionByZero;
      break;
    default:
      break;
  }
}

// This is the only setter here that changes the mark, so it stays through later evaluations until
// it is switched off.
void CFormulaRecord::SetInvalidMark(bool on) {
  BeforeModify();
  state_ = on ? (state_ | kInvalidMark) : (state_ & static_cast<uint8_t>(~kInvalidMark));
}

}  // namespace scx
