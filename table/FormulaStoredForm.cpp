/*
 * Translates a formula's byte code to the form kept in a stream and back. A stored block is the
 * length of the byte code it stands for, a run of elements and an end code; an element is a 16-bit
 * code, a 16-bit payload size and the payload. Calls hold their arguments as elements, and an
 * expression argument holds a block again, so both directions recurse down to the same nesting
 * limit. The reader rebuilds the byte code, compares its length with the stored one and hands it
 * out only if everything was understood.
 */
#include "table/FormulaStoredForm.h"

#include "core/containers/ByteCoding.h"
#include "core/object/ObjectStream.h"
#include "table/FormulaReferences.h"

namespace scx {
namespace {

// Four bytes, with the flags widened to 16 bits. Two parts make the 8 payload bytes of a reference
// and four make the 16 of a range, which are the fixed sizes written before them.
void WriteRefPart(CObjectStream& stream, const CFormulaRefPart& part) {
  stream.WriteU16(part.value);
  stream.WriteU16(part.flags);
}

void WriteReference(CObjectStream& stream, const CFormulaReference& ref) {
  WriteRefPart(stream, ref.row);
  WriteRefPart(stream, ref.column);
}

void WriteDouble(CObjectStream& stream, double value) {
  std::vector<uint8_t> bytes;
  PutFormulaDouble(bytes, value);
  stream.WriteBytes(bytes.data(), bytes.size());
}

// Begins an element whose size is patched once its payload is written.
size_t BeginElement(CObjectStream& stream, uint16_t code) {
  // The place of the size is handed back as an offset and not as a pointer, because the body may
  // move in memory as the payload grows.
  stream.WriteU16(code);
  size_t at = stream.WriteBody().size();
  stream.WriteU16(0);
  return at;
}

void EndElement(CObjectStream& stream, size_t sizeAt) {
  std::vector<uint8_t>& body = stream.WriteBody();
  // The size leaves out its own two bytes: with the size at 10 and the body now 20 long, the
  // payload is 8.
  EncodeU16(body.data() + sizeAt, static_cast<uint16_t>(body.size() - sizeAt - 2));
}

// False at an unknown opcode, where the form ends without its end element.
bool WriteInstructions(CObjectStream& stream, const CFormulaCode& code, size_t start, size_t end, unsigned depth);

// The leading number counts bytes of byte code and not of the stored form. A lone number takes 9
// bytes there, an opcode and 8 bytes, while its stored element takes 12. ReadBlock compares what
// it rebuilt with this number.
bool WriteBlock(CObjectStream& stream, const CFormulaCode& code, size_t start, size_t end, unsigned depth) {
  stream.WriteU16(static_cast<uint16_t>(end - start));
  if (!WriteInstructions(stream, code, start, end, depth)) return false;
  stream.WriteU16(formula_element::kEnd);
  return true;
}

bool WriteInstructions(CObjectStream& stream, const CFormulaCode& code, size_t start, size_t end, unsigned depth) {
  CByteCodeCursor cursor(code.data(), start, end);
  while (!cursor.AtEnd()) {
    CFormulaInstruction in;
    if (!ReadFormulaInstruction(cursor, in)) return false;
    if (IsFormulaOperator(in.op)) {
      // An operator's opcode serves as its element code unchanged, with an empty payload.
      // ReadElement relies on this when it puts the code back as a single byte.
      stream.WriteU16(in.op);
      stream.WriteU16(0);
    } else if (in.op == formula_op::kCellRef) {
      stream.WriteU16(formula_element::kCellRef);
      stream.WriteU16(8);
      WriteReference(stream, in.ref);
    } else if (in.op == formula_op::kNumber) {
      stream.WriteU16(formula_element::kNumber);
      stream.WriteU16(8);
      WriteDouble(stream, in.number);
    } else {
      // What is left is a call. Its code is the function id added to the first call code, and its
      // size has to be patched afterwards because the arguments vary in length.
      size_t call = BeginElement(stream, static_cast<uint16_t>(formula_element::kFirstCall + in.functionId));
      stream.WriteU16(in.argumentCount);
      for (uint16_t i = 0; i < in.argumentCount; ++i) {
        CFormulaNode node;
        // The arguments are read with the same cursor as the instructions, so after the last one
        // it stands at the next instruction.
        if (!ReadFormulaNode(cursor, node)) return false;
        switch (node.kind) {
          case FormulaArgKind::kCellRef:
            stream.WriteU16(formula_element::kCellRef);
            stream.WriteU16(8);
            WriteReference(stream, node.first);
            break;
          case FormulaArgKind::kRange:
            stream.WriteU16(formula_element::kRange);
            stream.WriteU16(16);
            WriteReference(stream, node.first);
            WriteReference(stream, node.second);
            break;
          case FormulaArgKind::kNumber:
            stream.WriteU16(formula_element::kNumber);
            stream.WriteU16(8);
            WriteDouble(stream, node.number);
            break;
          case FormulaArgKind::kText: {
            // The text is taken straight from the byte code at its offset. How long its field
            // becomes is up to the field writer, so the size is patched here too.
            size_t at = BeginElement(stream, formula_element::kText);
            stream.WriteTextField(reinterpret_cast<const char*>(code.data()) + node.textOffset, node.textLength);
            EndElement(stream, at);
            break;
          }
          case FormulaArgKind::kExpression: {
            // The outermost block has depth 0, so with a limit of 128 an expression inside depth
            // 127 is still written and one inside depth 128 ends the form.
            if (depth + 1 > kMaxFormulaNesting) return false;
            size_t at = BeginElement(stream, formula_element::kExpression);
            if (!WriteBlock(stream, code, node.nestedStart, node.nestedEnd, depth + 1)) return false;
            EndElement(stream, at);
            break;
          }
        }
      }
      EndElement(stream, call);
    }
  }
  return true;
}

// Both numbers are read before the part is touched, so a part cut short leaves it as it was. Only
// the low byte of the flags is kept.
bool ReadRefPart(ByteReader& in, CFormulaRefPart& part) {
  uint16_t value = 0, flags = 0;
  if (!in.ReadU16(value) || !in.ReadU16(flags)) return false;
  part.value = value;
  part.flags = static_cast<uint8_t>(flags);
  return true;
}

bool ReadReference(ByteReader& in, CFormulaReference& ref) {
  if (!ReadRefPart(in, ref.row) || !ReadRefPart(in, ref.column)) return false;
  // Columns are one byte in an address, so just the low byte counts: a stored 0x0102 becomes
  // column 2.
  ref.column.value = static_cast<uint8_t>(ref.column.value);
  return true;
}

// The value passes through as 64 plain bits and not as a double, so every bit pattern, that of a
// NaN too, arrives unchanged.
bool ReadDouble(ByteReader& in, std::vector<uint8_t>& out) {
  uint64_t bits = 0;
  if (!in.ReadU64(bits)) return false;
  PutU64(out, bits);
  return true;
}

// Reads on past elements it does not understand, so that the stream ends up behind the whole form
// even when the formula is refused. Both members work on one position: in_ is the stream's own
// reader, so text read through stream_ moves it as well.
class CStoredFormReader {
 public:
  explicit CStoredFormReader(CObjectStream& stream) : stream_(stream), in_(stream.ReadBody()) {}
  bool bad = false;

  // False when the form is cut short; bad tells of what was read but not
  // understood.
  bool ReadBlock(CFormulaCode& out, unsigned depth) {
    uint16_t stored = 0;
    if (!in_.ReadU16(stored)) return false;
    // Two bytes are held open for the block's length, which is known only after the end code and
    // is filled in last. For a nested block they become the length in front of the expression.
    size_t slot = out.size();
    PutU16(out, 0);
    size_t start = out.size();
    for (;;) {
      uint16_t code = 0;
      if (!in_.ReadU16(code)) return false;
      if (code == formula_element::kEnd) break;
      uint16_t size = 0;
      if (!in_.ReadU16(size)) return false;
      if (size > in_.Remaining()) return false;
      size_t payloadEnd = in_.Position() + size;
      if (!ReadElement(code, size, out, depth)) return false;
      // A payload with bytes left over is skipped to its end and marks the form bad, as when a
      // call of size 40 has arguments that take 36. Reading past the payload's end cannot be
      // mended and fails.
      if (in_.Position() != payloadEnd) {
        bad = true;
        if (in_.Position() > payloadEnd || !in_.Skip(payloadEnd - in_.Position())) return false;
      }
    }
    size_t rebuilt = out.size() - start;
    if (rebuilt > kMaxFormulaCodeLength || rebuilt != stored) bad = true;
    EncodeU16(out.data() + slot, static_cast<uint16_t>(rebuilt));
    return true;
  }

 private:
  // True means that reading can go on, not that the element was understood. A known code with the
  // wrong size is skipped like an unknown one.
  bool ReadElement(uint16_t code, uint16_t size, CFormulaCode& out, unsigned depth) {
    if (code >= formula_op::kNegate && code <= formula_op::kOr) {
      if (size != 0) return Unknown(size);
      out.push_back(static_cast<uint8_t>(code));
      return true;
    }
    if (code == formula_element::kCellRef) {
      CFormulaReference ref;
      if (size != 8) return Unknown(size);
      if (!ReadReference(in_, ref)) return false;
      out.push_back(formula_op::kCellRef);
      PutFormulaReference(out, ref);
      return true;
    }
    if (code == formula_element::kNumber) {
      if (size != 8) return Unknown(size);
      out.push_back(formula_op::kNumber);
      return ReadDouble(in_, out);
    }
    if (code >= formula_element::kFirstCall && code < formula_element::kFirstCall + kFormulaFunctionCount) {
      uint16_t count = 0;
      if (!in_.ReadU16(count)) return false;
      out.push_back(formula_op::kCall);
      out.push_back(static_cast<uint8_t>(code - formula_element::kFirstCall));
      PutU16(out, count);
      // A count that is too high does not run on without end, as each argument reads at least the
      // four bytes of its code and size and fails once the data is used up.
      for (uint16_t i = 0; i < count; ++i) {
        if (!ReadArgument(out, depth)) return false;
      }
      return true;
    }
    return Unknown(size);
  }

  bool ReadArgument(CFormulaCode& out, unsigned depth) {
    uint16_t code = 0, size = 0;
    if (!in_.ReadU16(code) || !in_.ReadU16(size)) return false;
    if (size > in_.Remaining()) return false;
    size_t payloadEnd = in_.Position() + size;
    switch (code) {
      case formula_element::kCellRef: {
        CFormulaReference ref;
        if (size != 8) return Unknown(size);
        if (!ReadReference(in_, ref)) return false;
        out.push_back(static_cast<uint8_t>(FormulaArgKind::kCellRef));
        PutFormulaReference(out, ref);
        return true;
      }
      case formula_element::kRange: {
        CFormulaReference first, second;
        if (size != 16) return Unknown(size);
        if (!ReadReference(in_, first) || !ReadReference(in_, second)) return false;
        out.push_back(static_cast<uint8_t>(FormulaArgKind::kRange));
        PutFormulaReference(out, first);
        PutFormulaReference(out, second);
        return true;
      }
      case formula_element::kNumber:
        if (size != 8) return Unknown(size);
        out.push_back(static_cast<uint8_t>(FormulaArgKind::kNumber));
        return ReadDouble(in_, out);
      case formula_element::kText: {
        uint16_t length = 0, count = 0;
        if (size < 4 || !in_.ReadU16(length) || !in_.ReadU16(count)) return false;
        // The length covers the count field and the text but not itself, so it is 2 less than the
        // payload. A payload of 9 has a length of 7 and leaves 5 bytes of text. On a mismatch just
        // the rest is skipped, as four bytes are already read.
        if (length < 2 || static_cast<size_t>(length) + 2 != size) return Unknown(size - 4);
        size_t bytes = 0;
        bool lost = false;
        bool wide = false;
        const char* text = stream_.ReadTextToWorkBuffer(length - 2u, &bytes, &lost, nullptr, wide);
        if (!text) return false;
        if (bytes > kMaxFormulaCodeLength) {
          bad = true;
          bytes = 0;
        }
        out.push_back(static_cast<uint8_t>(FormulaArgKind::kText));
        PutU16(out, static_cast<uint16_t>(bytes));
        out.insert(out.end(), text, text + bytes);
        return true;
      }
      case formula_element::kExpression: {
        // An expression nested too deep is passed over whole and adds nothing to the byte code,
        // and the bad mark then refuses the formula.
        if (depth + 1 > kMaxFormulaNesting) {
          bad = true;
          return in_.Skip(size);
        }
        out.push_back(static_cast<uint8_t>(FormulaArgKind::kExpression));
        if (!ReadBlock(out, depth + 1)) return false;
        // The nested block stops at its own end code and not at the element's size, so the two are
        // compared here.
        if (in_.Position() != payloadEnd) {
          bad = true;
          if (in_.Position() > payloadEnd || !in_.Skip(payloadEnd - in_.Position())) return false;
        }
        return true;
      }
      default:
        return Unknown(size);
    }
  }

  // Skips the payload and lets the walk go on behind it. False comes back just when the skip
  // itself fails.
  bool Unknown(size_t size) {
    bad = true;
    return in_.Skip(size);
  }

  CObjectStream& stream_;
  ByteReader& in_;
};

}  // namespace

void WriteStoredByteCode(CObjectStream& stream, const CFormulaCode& code) {
  size_t end = FormulaCodeEnd(code);
  // Byte code too short to hold its own length is stored as an empty block: length 0 and the end
  // code.
  if (code.size() < 2) {
    stream.WriteU16(0);
    stream.WriteU16(formula_element::kEnd);
    return;
  }
  WriteBlock(stream, code, 2, end, 0);
}

bool ReadStoredByteCode(CObjectStream& stream, CFormulaCode& out) {
  CStoredFormReader reader(stream);
  // The form is built in a local, so out receives either the complete byte code or nothing.
  CFormulaCode code;
  if (!reader.ReadBlock(code, 0) || reader.bad) {
    out.clear();
    return false;
  }
  out = std::move(code);
  return true;
}

}  // namespace scx
