#include "table/CellValue.h"

#include "table/CellData.h"

namespace scx {

CCellValue::~CCellValue() = default;

uint16_t CNumberValue::GetNumber(double& out) const {
  out = number_;
  return 1;
}

std::unique_ptr<CCellValue> CNumberValue::CopyForCell(CFormulaRecord*) const {
  return std::make_unique<CNumberValue>(number_);
}

uint16_t CTextValue::GetNumber(double& out) const {
  out = 0.0;
  return 1;
}

uint16_t CTextValue::GetStoredNumber(double& out) const {
  out = 0.0;
  return 0;
}

std::unique_ptr<CCellValue> CTextValue::CopyForCell(CFormulaRecord* target) const {
  return std::make_unique<CTextValue>(target, offset_, length_);
}

std::string CTextValue::Text() const {
  if (!record_) return {};
  const CFormulaCode& code = record_->ByteCode();
  size_t end = FormulaCodeEnd(code);
  if (static_cast<size_t>(offset_) + length_ > end) return {};
  return std::string(reinterpret_cast<const char*>(code.data()) + offset_, length_);
}

uint16_t CCellRefValue::GetNumber(double& out) const {
  out = 0.0;
  return 0;
}

}  // namespace scx
