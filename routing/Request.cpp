/*
 * Converts list entries to plain C++ values and back for the request accessors. A reader asks the
 * list for an entry of one exact type, then hands out its data; AddTo goes the other way and picks
 * the append from the type word. Argument and result lists share this code.
 */
#include "routing/Request.h"

#include <cstring>

#include "core/object/ObjRef.h"
#include "core/strings/DynString.h"

namespace scx {

// The pointer leads into the list's own buffer, so clearing the list, or appending a value that
// makes the buffer grow, ends its use.
bool CRequest::ReadString(const CRequestValueList& list, size_t index, const char** out) {
  CRequestValue value(nullptr);
  if (!list.GetValue(index, kValueText, &value)) return false;
  *out = value.Text();
  return true;
}

bool CRequest::ReadStringCopy(const CRequestValueList& list, size_t index, char* buffer, size_t size) {
  CRequestValue value(nullptr);
  if (!list.GetValue(index, kValueText, &value)) return false;
  // A text longer than the caller's buffer is refused, not cut or overrun.
  if (value.DataSize() > size) return false;
  // The count includes the terminator: a 5-character text needs 6 bytes.
  std::memcpy(buffer, value.Text(), value.DataSize());
  return true;
}

bool CRequest::ReadStringObject(const CRequestValueList& list, size_t index, CDynString& out) {
  CRequestValue value(nullptr);
  if (!list.GetValue(index, kValueText, &value)) return false;
  return out.AssignText(value.Text()) != nullptr;
}

bool CRequest::ReadRef(const CRequestValueList& list, size_t index, CObjRef& out) {
  CRequestValue value(nullptr);
  if (!list.GetValue(index, kValueRef, &value)) return false;
  out.Assign(value.RefTarget());
  return true;
}

bool CRequest::AddTo(CRequestValueList& list, uint16_t type, intptr_t value, size_t length) {
  switch (type) {
    case kValueShort:
    case kValueLong:
      return list.AppendInteger(type, static_cast<uint32_t>(value));
    case kValueText:
      return list.Append(kValueText, reinterpret_cast<const char*>(value), length);
    case kValueRef:
      // AppendHere casts the address back to CRefCounted*, so value must have been made from
      // exactly that pointer type.
      return list.Append(kValueRef, reinterpret_cast<CRefCounted*>(value), 0);
    default:
      return false;
  }
}

uint16_t CRequest::GetArgType(size_t index) const {
  const uint8_t* bytes = nullptr;
  return args_.GetEntry(index, &bytes) ? CRequestValue(bytes).Type() : kValueNone;
}

}  // namespace scx
