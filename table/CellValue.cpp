/*
 * Holds the values a formula cell can have, and how each is stored, read back and offered as a
 * number. A number carries its own double, while a text is only a place in a formula record's byte
 * code and a reference only a table, row and column. The reading constructors take the fields in
 * the order Write puts them. A reference read back knows just a stored handle until SetTable gives
 * it a live table.
 */
#include "table/CellValue.h"

#include <cstring>

#include "core/object/ObjectHandle.h"
#include "table/CellData.h"
#include "table/FormulaTable.h"

namespace scx {

CCellValue::CCellValue(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {}

CCellValue::~CCellValue() = default;

CCellValue* CCellValue::Of(CObjectHandle* handle) {
  return handle ? dynamic_cast<CCellValue*>(handle->GetObject()) : nullptr;
}

// The cast crosses from the table's type to its persistent side, so a null table and one without
// that side both answer none.
CObjectHandle* FormulaTableHandle(const CFormulaTable* table) {
  auto* object = dynamic_cast<const CPersistentObject*>(table);
  return object ? object->Handle() : nullptr;
}

// --- Numbers ---

CNumberValue::CNumberValue(CObjectStream& stream, CObjectHandle& handle) : CCellValue(stream, handle), number_(0.0) {
  uint8_t bytes[8] = {};
  // A failed read keeps the 0.0 set above.
  if (stream.ReadBytes(bytes, sizeof bytes)) std::memcpy(&number_, bytes, sizeof number_);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CNumberValue::Read(CReadContext& context) { return ReadHeapObject<CNumberValue>(context); }

uint16_t CNumberValue::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        stream.WriteBytes(&number_, sizeof number_);
        stream.WriteEndOfBlocks();
      },
      10);
}

uint16_t CNumberValue::GetNumber(double& out) const {
  out = number_;
  return 1;
}

void CNumberValue::SetNumber(double number) {
  BeforeModify();
  number_ = number;
}

CObjRef CNumberValue::CopyForCell(CFormulaRecord*) const { return Create(number_); }

// --- Texts ---

CTextValue::CTextValue(const CFormulaRecord* record, uint16_t offset, uint16_t length)
    : record_(record ? record->Handle() : nullptr), offset_(offset), length_(length) {}

CTextValue::CTextValue(CObjectStream& stream, CObjectHandle& handle) : CCellValue(stream, handle) {
  stream.ReadRef(record_);
  stream.ReadU16(offset_);
  stream.ReadU16(length_);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CTextValue::Read(CReadContext& context) { return ReadHeapObject<CTextValue>(context); }

uint16_t CTextValue::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    stream.WriteRef(record_);
    stream.WriteU16(offset_);
    stream.WriteU16(length_);
    stream.WriteEndOfBlocks();
  });
}

// A text counts as 0 and reports success here, while GetStoredNumber gives the same 0 but reports
// that there is no number.
uint16_t CTextValue::GetNumber(double& out) const {
  out = 0.0;
  return 1;
}

uint16_t CTextValue::GetStoredNumber(double& out) const {
  out = 0.0;
  return 0;
}

// The place is copied, not the characters, so the copy reads the same text only if the target's
// byte code has it at the same offset.
CObjRef CTextValue::CopyForCell(CFormulaRecord* target) const { return Create(target, offset_, length_); }

const CFormulaRecord* CTextValue::Record() const {
  return record_ ? dynamic_cast<const CFormulaRecord*>(record_->GetObject()) : nullptr;
}

std::string CTextValue::Text() const {
  const CFormulaRecord* record = Record();
  if (!record) return {};
  const CFormulaCode& code = record->ByteCode();
  // The limit is the end FormulaCodeEnd reports, not the vector's size: with an end of 14, offset
  // 10 and length 4 pass, but length 5 gives an empty text.
  size_t end = FormulaCodeEnd(code);
  if (static_cast<size_t>(offset_) + length_ > end) return {};
  return std::string(reinterpret_cast<const char*>(code.data()) + offset_, length_);
}

// --- References ---

CCellRefValue::CCellRefValue(CObjectStream& stream, CObjectHandle& handle) : CCellValue(stream, handle) {
  stream.ReadRef(storedTable_);
  stream.ReadU16(row_);
  uint16_t column = 0;
  stream.ReadU16(column);
  column_ = static_cast<uint8_t>(column);
  stream.SkipExtensionBlocks();
}

CPersistentObject* CCellRefValue::Read(CReadContext& context) { return ReadHeapObject<CCellRefValue>(context); }

uint16_t CCellRefValue::Write(CObjectStream& stream, WriteForm form) {
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    // The live table goes first. A value read but not yet given one writes its stored handle back,
    // so saving it again keeps the reference.
    CObjectHandle* table = table_ ? FormulaTableHandle(table_) : storedTable_;
    stream.WriteRef(table);
    stream.WriteU16(row_);
    stream.WriteU16(column_);
    stream.WriteEndOfBlocks();
  });
}

// The result 0 tells the caller that the number has to come from the cell named, not from this
// value.
uint16_t CCellRefValue::GetNumber(double& out) const {
  out = 0.0;
  return 0;
}

}  // namespace scx
