// Field kinds: one shared handler per kind of field, selected by its kind
// code. A field asks its handler for its code and tells it of its own
// events; every kind answers the same for now, so only the codes differ.
#ifndef SCX_LAYOUT_FIELDKIND_H
#define SCX_LAYOUT_FIELDKIND_H

#include <cstdint>

namespace scx {

class CObjectHandle;
class CObjectStream;

class CFieldKind {
 public:
  CFieldKind() = default;
  CFieldKind(const CFieldKind&) = delete;
  CFieldKind& operator=(const CFieldKind&) = delete;
  virtual ~CFieldKind() = default;

  virtual uint16_t GetKindCode() const { return 0; }
  // The field drops the kind, takes it, and brackets its updates.
  virtual void OnDetach(CObjectHandle*) {}
  virtual void OnAttach(CObjectHandle*) {}
  virtual void AfterChange(CObjectHandle*) {}
  virtual void BeforeChange(CObjectHandle*) {}
  virtual void Refresh(CObjectHandle*) {}
  // A clone of the source field took the kind.
  virtual void OnClone(CObjectHandle*, CObjectHandle*) {}
  virtual uint32_t Query() const { return 0; }
  // The kind's block of a stored field: empty, its terminator only.
  virtual void WriteData(CObjectStream& stream) const;
  virtual void ReadData(CObjectStream& stream);
  virtual uint16_t GetDataSize() const { return 2; }

  // The first handler of the shared list with the code, else none. The
  // list is made on first use, in the order 7, 5, 6, 8, 9, 11, 12, 3, and
  // lives as long as the library.
  static CFieldKind* Find(uint16_t code);
  // The shared list in order.
  static CFieldKind* First();
  CFieldKind* Next() const { return next_; }

 private:
  CFieldKind* next_ = nullptr;
};

}  // namespace scx

#endif
