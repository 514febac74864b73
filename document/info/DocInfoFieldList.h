// A document's user-defined document-information fields ('VDIn') and the
// mask of the standard information items that are chosen.
#ifndef SCX_DOCUMENT_DOCINFOFIELDLIST_H
#define SCX_DOCUMENT_DOCINFOFIELDLIST_H

#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/object/ObjRef.h"
#include "core/object/ObjectStream.h"
#include "core/object/PersistentObject.h"
#include "document/info/DocInfoField.h"

namespace scx {

class CFoundry;

struct CReadContext;

// The item index of a document-information item number (1 to 29); 0 for
// any other number.
uint16_t MapDocInfoItem(uint16_t itemNumber);
// The mask bit of an item index, or -1 when the index has none.
int DocInfoItemBit(uint16_t itemIndex);

class CDocInfoFieldList : public CPersistentObject {
 public:
  static constexpr uint16_t kClassId = 172;
  static constexpr uint32_t kTag = RecordTag("VDIn");
  static constexpr uint32_t kNewMask = 0x7FFFFFFF;

  CDocInfoFieldList() = default;
  // Base section, mask, count, the fields, extension blocks. A count past
  // the record reads no fields.
  CDocInfoFieldList(CObjectStream& stream, CObjectHandle& handle);
  CDocInfoFieldList(VersionCopyTag tag, CDocInfoFieldList& original);
  ~CDocInfoFieldList() override;
  // A counted reference to a new list; the creation count is the caller's.
  static CObjRef Create();
  static CPersistentObject* Read(CReadContext& context);
  uint16_t GetClassId() const override { return kClassId; }
  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  int SaveVersionCopy() override;

  // A new list with this mask and copies of the fields, by counted
  // reference, made in the foundry given (none: a list of no foundry's).
  CObjRef Copy(CFoundry* into) const;
  // False when the read failed (the list stays as made).
  bool ReadOk() const { return readOk_; }

  uint32_t GetMask() const { return mask_; }
  // The mask bit of an item index (0 when it has none).
  uint16_t GetItem(uint16_t itemIndex) const;
  // Before-modify hook, then the bit; an index without a bit changes nothing.
  void SetItem(uint16_t itemIndex, bool on);
  // Before-modify hook, then every item bit on or off; bit 31 stays.
  void SetAllItems(bool on);

  uint16_t Count() const { return fields_.Count(); }
  CDocInfoField* First() const { return static_cast<CDocInfoField*>(fields_.First()); }
  CDocInfoField* FieldAt(uint16_t position) const { return static_cast<CDocInfoField*>(fields_.GetAt(position)); }
  CDocInfoField* FindByName(const char* text) const;
  // Whether the field is one of this list's.
  bool Holds(const CDocInfoField* field) const;
  CDocInfoField* AddField(const char* name, const char* value, uint16_t kind);
  // 1 when a field of that name was removed; nothing is touched otherwise.
  int RemoveField(const char* name);

 private:
  void CopyFieldsFrom(const CDocInfoFieldList& other);

  uint32_t mask_ = kNewMask;
  CIntrusiveList fields_;
  bool readOk_ = true;
};

}  // namespace scx

#endif
