// The base of stored objects that carry named properties (character
// styles, markers, documents, layouts): a named tree object with a list of
// 'Prop' entries made on first use.
#ifndef SCX_CORE_OBJECT_PROPERTYCARRIER_H
#define SCX_CORE_OBJECT_PROPERTYCARRIER_H

#include <cstdint>
#include <memory>

#include "core/object/NamedProperty.h"
#include "core/object/NamedTreeObject.h"

namespace scx {

class CPropertyCarrier : public CNamedTreeObject {
 public:
  explicit CPropertyCarrier(uint32_t entryNumber = kNoEntryNumber) : CNamedTreeObject(entryNumber) {}
  // The named tree part, then the property part.
  CPropertyCarrier(CObjectStream& stream, CObjectHandle& handle);
  // A version copy: its list borrows the original's first entry.
  CPropertyCarrier(VersionCopyTag tag, CPropertyCarrier& original, uint32_t entryNumber = kNoEntryNumber);
  ~CPropertyCarrier() override;

  // The stored part: the named tree part, then (format 11 and later) a byte
  // 1 and the first entry, or a byte 0 without a list; (format 10 and
  // earlier) the first entry, the null reference without a list; then u16 0.
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  void CountReferences(CRecountWorkList& work) override;

  // A new list that borrows the other's first entry.
  void InitCopy(const CPropertyCarrier& other);
  // Drops the list and its entries.
  void Destroy();

  bool SetProperty(const char* name, const char* value);
  // The value's text; none when the carrier has no such property.
  const char* GetProperty(const char* name) const;
  // Without a name, removes every property.
  bool RemoveProperty(const char* name);
  const char* NextPropertyName(const char* name) const;
  bool HasProperty(const char* name) const;
  // Sets each of this carrier's properties on the other carrier.
  void CopyPropertiesTo(const CObjRef& other) const;
  const CNamedPropertyList* Properties() const { return properties_.get(); }

 private:
  void ReadProperties(CObjectStream& stream);
  std::unique_ptr<CNamedPropertyList> properties_;
};

}  // namespace scx

#endif
