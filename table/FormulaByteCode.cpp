/*
 * Decodes formula byte code through a bounded cursor and encodes references and doubles for it.
 * ReadFormulaInstruction stops after a call's header; the caller must then take the arguments with
 * ReadFormulaNode or SkipFormulaArguments before the next instruction. A false result should end
 * the walk, since the cursor may already have moved past part of the item. Offsets recorded in
 * nodes and instructions count from the start of the cursor's data.
 */
#include "table/FormulaByteCode.h"

#include <bit>
#include <cstring>

#include "core/containers/ByteCoding.h"

namespace scx {

// From current 5, target 7 becomes value 2 with kForward, target 3 becomes value 2 without flags,
// and target 5 becomes 0; ResolveRow turns these back into the target.
CFormulaRefPart CFormulaRefPart::Encode(uint16_t target, uint16_t current, bool absolute) {
  CFormulaRefPart part;
  if (absolute) {
    part.value = target;
    part.flags = kAbsolute;
  } else if (target > current) {
    part.value = static_cast<uint16_t>(target - current);
    part.flags = kForward;
  } else {
    part.value = static_cast<uint16_t>(current - target);
  }
  return part;
}

bool CByteCodeCursor::ReadU8(uint8_t& v) {
  // Past the end the unsigned difference wraps to a large number, so the second test is the one
  // that refuses such a position.
  if (end_ - pos_ < 1 || pos_ > end_) return false;
  v = data_[pos_++];
  return true;
}

bool CByteCodeCursor::ReadU16(uint16_t& v) {
  if (pos_ > end_ || end_ - pos_ < 2) return false;
  v = DecodeU16(data_ + pos_);
  pos_ += 2;
  return true;
}

bool CByteCodeCursor::ReadDouble(double& v) {
  if (pos_ > end_ || end_ - pos_ < 8) return false;
  v = std::bit_cast<double>(DecodeU64(data_ + pos_));
  pos_ += 8;
  return true;
}

bool CByteCodeCursor::ReadReference(CFormulaReference& ref) {
  if (pos_ > end_ || end_ - pos_ < CFormulaReference::kSize) return false;
  const uint8_t* p = data_ + pos_;
  ref.row.value = DecodeU16(p);
  // The bytes 2, 0, 2, 0, 1, 1 give a row two further down and the absolute column 1; the byte at
  // index 3 is not looked at.
  ref.row.flags = p[2];
  ref.column.value = p[4];
  ref.column.flags = p[5];
  pos_ += CFormulaReference::kSize;
  return true;
}

bool CByteCodeCursor::Skip(size_t n) {
  if (pos_ > end_ || end_ - pos_ < n) return false;
  pos_ += n;
  return true;
}

size_t FormulaCodeEnd(const CFormulaCode& code) {
  // A block shorter than its length field yields an end below 2, so a cursor starting at 2 is at
  // its end at once. Ten bytes with L = 5 end at 7, with L = 20 at 10.
  if (code.size() < 2) return code.size();
  size_t end = 2 + static_cast<size_t>(DecodeU16(code.data()));
  return end < code.size() ? end : code.size();
}

bool FormulaCodeIsWhole(const CFormulaCode& code) {
  return code.size() >= 2 && 2 + static_cast<size_t>(DecodeU16(code.data())) == code.size();
}

bool ReadFormulaNode(CByteCodeCursor& cursor, CFormulaNode& node) {
  node = CFormulaNode{};
  node.offset = cursor.Position();
  uint8_t kind = 0;
  if (!cursor.ReadU8(kind)) return false;
  switch (kind) {
    case static_cast<uint8_t>(FormulaArgKind::kCellRef):
      node.kind = FormulaArgKind::kCellRef;
      node.firstOffset = cursor.Position();
      return cursor.ReadReference(node.first);
    case static_cast<uint8_t>(FormulaArgKind::kRange):
      node.kind = FormulaArgKind::kRange;
      node.firstOffset = cursor.Position();
      if (!cursor.ReadReference(node.first)) return false;
      node.secondOffset = cursor.Position();
      return cursor.ReadReference(node.second);
    case static_cast<uint8_t>(FormulaArgKind::kExpression): {
      node.kind = FormulaArgKind::kExpression;
      uint16_t length = 0;
      if (!cursor.ReadU16(length)) return false;
      node.nestedStart = cursor.Position();
      // Set before Skip checks the length, so the range may be used only when this returns true.
      // The nested instructions are not decoded here.
      node.nestedEnd = node.nestedStart + length;
      return cursor.Skip(length);
    }
    case static_cast<uint8_t>(FormulaArgKind::kNumber):
      node.kind = FormulaArgKind::kNumber;
      return cursor.ReadDouble(node.number);
    case static_cast<uint8_t>(FormulaArgKind::kText):
      node.kind = FormulaArgKind::kText;
      if (!cursor.ReadU16(node.textLength)) return false;
      node.textOffset = cursor.Position();
      return cursor.Skip(node.textLength);
    default:
      return false;
  }
}

bool ReadFormulaInstruction(CByteCodeCursor& cursor, CFormulaInstruction& instruction) {
  instruction = CFormulaInstruction{};
  instruction.offset = cursor.Position();
  if (!cursor.ReadU8(instruction.op)) return false;
  uint8_t op = instruction.op;
  if (IsFormulaOperator(op)) return true;
  if (op == formula_op::kCellRef) {
    instruction.refOffset = cursor.Position();
    return cursor.ReadReference(instruction.ref);
  }
  if (op == formula_op::kNumber) return cursor.ReadDouble(instruction.number);
  if (op == formula_op::kCall) {
    // An id of 6 or more fails before the argument count is read.
    return cursor.ReadU8(instruction.functionId) && instruction.functionId < kFormulaFunctionCount &&
           cursor.ReadU16(instruction.argumentCount);
  }
  return false;
}

bool SkipFormulaArguments(CByteCodeCursor& cursor, uint16_t count) {
  CFormulaNode node;
  for (uint16_t i = 0; i < count; ++i) {
    if (!ReadFormulaNode(cursor, node)) return false;
  }
  return true;
}

void PutFormulaReference(std::vector<uint8_t>& out, const CFormulaReference& ref) {
  size_t at = out.size();
  out.resize(at + CFormulaReference::kSize);
  // The address is taken after the resize, which may have moved the bytes.
  StoreFormulaReference(out.data() + at, ref);
}

void PutFormulaDouble(std::vector<uint8_t>& out, double value) { PutU64(out, std::bit_cast<uint64_t>(value)); }

// Needs six writable bytes at the address given; only the low byte of the column value is stored,
// as ReadReference expects.
void StoreFormulaReference(uint8_t* at, const CFormulaReference& ref) {
  EncodeU16(at, ref.row.value);
  at[2] = ref.row.flags;
  at[3] = 0;
  at[4] = static_cast<uint8_t>(ref.column.value);
  at[5] = ref.column.flags;
}

}  // namespace scx
