// One user-defined document-information field: a name, a value and a kind
// (0 or 1).
#ifndef SCX_DOCUMENT_DOCINFOFIELD_H
#define SCX_DOCUMENT_DOCINFOFIELD_H

#include <cstddef>
#include <cstdint>

#include "core/strings/AtomString.h"
#include "core/values/NamedListNode.h"

namespace scx {

class CObjectStream;

class CDocInfoField : public CNamedListNode {
 public:
  CDocInfoField() = default;

  // Name, u16 0, value, u16 kind, u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);
  size_t StoredSize(CObjectStream& stream) const;
  // The fewest bytes a stored field takes.
  static constexpr size_t kLeastStoredSize = 14;

  const char* GetValue() const { return value_.GetText(); }
  void SetValue(const char* text) { value_.SetText(text); }
  uint16_t GetKind() const { return kind_; }
  // Any kind but 0 is kept as 1.
  void SetKind(uint16_t kind) { kind_ = kind ? 1 : 0; }

  CDocInfoField* NextField() const { return static_cast<CDocInfoField*>(GetNext()); }

 private:
  CAtomString value_;
  uint16_t kind_ = 0;
};

}  // namespace scx

#endif
