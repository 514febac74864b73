// A document's settings: a device block, seven values, a flag word, a range
// text, four texts and a list of names, stored with the document record.
// Their meaning lies with their users; the document keeps, stores and
// copies them.
#ifndef SCX_DOCUMENT_DOCUMENTSETTINGS_H
#define SCX_DOCUMENT_DOCUMENTSETTINGS_H

#include <array>
#include <cstdint>

#include "core/containers/Blob.h"
#include "core/containers/IntrusiveList.h"
#include "core/strings/AtomString.h"
#include "core/values/NamedListNode.h"

namespace scx {

class CObjectStream;

class CDocumentSettings {
 public:
  static constexpr uint32_t kNewFlags = 0x80188;
  // Bits outside it are never stored.
  static constexpr uint32_t kStoredFlags = 0xF4FFFFFF;
  static constexpr uint16_t kStoredKind = 2;

  // New settings: values 1, 9999, 100, 1, 0, 1 and 1, the range "1-9999".
  CDocumentSettings();
  CDocumentSettings(const CDocumentSettings&) = delete;
  CDocumentSettings& operator=(const CDocumentSettings&) = delete;

  // Everything, the spare text too; false when the device block cannot be
  // copied.
  bool CopyFrom(const CDocumentSettings& other);
  void Write(CObjectStream& stream) const;
  // A device block or list larger than the record fails the read; a failed
  // read leaves the settings as they were.
  bool Read(CObjectStream& stream);

  CBlob& DeviceBlock() { return device_; }
  // The first six values (the fourth kept in 32 bits, stored in 16).
  uint32_t GetValue(size_t index) const { return values_.at(index); }
  void SetValue(size_t index, uint32_t value) { values_.at(index) = value; }
  uint16_t seventhValue = 1;
  uint32_t flags = kNewFlags;
  CAtomString& RangeText() { return range_; }
  CAtomString& SpareText() { return spare_; }
  CAtomString& Text(size_t index) { return texts_.at(index); }
  CNamedListNode* AddName(const char* text);
  CNamedListNode* FirstName() const { return static_cast<CNamedListNode*>(names_.First()); }
  uint16_t NameCount() const { return names_.Count(); }
  // The owning document's handle (not stored).
  uint32_t ownerHandle = 0;

 private:
  CBlob device_;
  std::array<uint32_t, 6> values_{1, 9999, 100, 1, 0, 1};
  CAtomString range_;
  CAtomString spare_;
  CIntrusiveList names_;
  std::array<CAtomString, 4> texts_;
};

}  // namespace scx

#endif
