#include "table/CellData.h"

#include "table/FormulaEvaluator.h"
#include "table/FormulaReferences.h"
#include "table/FormulaRegistry.h"
#include "table/FormulaStoredForm.h"
#include "table/FormulaTable.h"

namespace scx {

using platform::HandleKind;
using platform::HandleTable;

CCellData::CCellData(uint8_t column) : column_(column) {
  handle_ = HandleTable::Instance().Add(this, HandleKind::kObject);
}

CCellData::~CCellData() { HandleTable::Instance().Remove(handle_, HandleKind::kObject); }

CCellData* CCellData::FromHandle(platform::Handle32 handle) {
  return HandleTable::Instance().ResolveAs<CCellData>(handle, HandleKind::kObject);
}

uint16_t CCellData::Row() const { return rowList_ ? rowList_->Row() : kNoTableRow; }

CFormulaRegistry* CCellData::Registry() const { return rowList_ ? rowList_->Registry() : nullptr; }

int32_t CCellData::CheckReferences(CFormulaVisitSet*) { return formula_status::kDone; }

uint16_t CCellData::GetValueKind(const CCellValue** value) const {
  *value = nullptr;
  if (IsInvalid()) return kKindInvalid;
  if (IsDivisionByZero()) return kKindDivisionByZero;
  if (IsCircular()) return kKindCircular;
  if (IsInError()) return kKindError;
  if (cellFlags_ & kReferenceValue) {
    *value = value_.get();
    return kKindReference;
  }
  if (cellFlags_ & kHoldsText) return kKindText;
  *value = value_.get();
  return kKindNumber;
}

double CCellData::GetNumber(int32_t& status, CFormulaVisitSet* visits) {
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
    default:
      status = formula_status::kFailed;
      return 0.0;
  }
}

void CCellData::SetNumber(double number) {
  cellFlags_ &= static_cast<uint8_t>(~(kReferenceValue | kHoldsText));
  if (!value_ || value_->GetKind() != CCellValue::kNumberKind) value_ = std::make_unique<CNumberValue>();
  value_->SetNumber(number);
}

void CCellData::SetValue(std::unique_ptr<CCellValue> value) {
  value_ = std::move(value);
  cellFlags_ &= static_cast<uint8_t>(~(kReferenceValue | kHoldsText));
  if (value_ && value_->GetKind() == CCellValue::kReferenceKind) cellFlags_ |= kReferenceValue;
}

void CCellData::TakeOver(CCellData& other) {
  links_ = std::move(other.links_);
  other.links_.clear();
}

bool CFormulaRecord::IsInvalid() const {
  if (state_ & kInvalidMark) return true;
  return HasByteCode() && HasInvalidReference(code_, 2, FormulaCodeEnd(code_));
}

int32_t CFormulaRecord::CheckReferences(CFormulaVisitSet* visits) {
  if (IsInvalid()) return formula_status::kInvalidOperand;
  if (!HasByteCode()) return formula_status::kFailed;
  CFormulaRegistry* registry = Registry();
  if (!registry) return formula_status::kFailed;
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

void CFormulaRecord::SetByteCode(CFormulaCode code) {
  code_ = std::move(code);
  knownClean_ = false;
}

void CFormulaRecord::WriteByteCode(CObjectStream& stream) const { WriteStoredByteCode(stream, code_); }

void CFormulaRecord::ReadByteCode(CObjectStream& stream) {
  code_.clear();
  state_ = 0;
  knownClean_ = false;
  if (!ReadStoredByteCode(stream, code_)) state_ |= kError;
}

void CFormulaRecord::SetStatusFlags(int32_t status) {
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

void CFormulaRecord::SetInvalidMark(bool on) {
  state_ = on ? (state_ | kInvalidMark) : (state_ & static_cast<uint8_t>(~kInvalidMark));
}

}  // namespace scx
