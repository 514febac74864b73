/*
 * Holds a list of fields together with a mask of on/off items, and reads, writes and copies both.
 * Item numbers are mapped to indexes and indexes to mask bits, and the two mappings are separate
 * steps. SetItem, SetAllItems, AddField and RemoveField call BeforeModify before they change
 * anything. The list owns its fields and deletes them with itself.
 */
#include "document/info/DocInfoFieldList.h"

#include <array>
#include <memory>
#include <new>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/AtomTable.h"
#include "document/foundry/Foundry.h"

namespace scx {
namespace {

// Item numbers 1 to 29 and their indexes.
constexpr std::array<uint8_t, 30> kItemIndex = {0,  1,  2,  3,  4,  5,  6,  8,  10, 11, 12, 13, 14, 15, 16,
                                                17, 18, 20, 21, 22, 23, 24, 25, 26, 28, 29, 30, 31, 32, 33};

}  // namespace

// The indexes have gaps, so item 7 maps to index 8. Item 0 and numbers from 30 up give 0, which
// has no mask bit.
uint16_t MapDocInfoItem(uint16_t itemNumber) { return itemNumber < kItemIndex.size() ? kItemIndex[itemNumber] : 0; }

int DocInfoItemBit(uint16_t index) {
  if (index >= 1 && index <= 6) return index - 1;
  if (index == 8) return 7;
  if (index >= 10 && index <= 14) return index - 1;
  if (index == 17 || index == 18) return index - 1;
  if (index >= 20 && index <= 26) return index - 1;
  if (index == 28 || index == 29) return index - 1;
  // Most indexes use the bit one below them. Indexes 15 and 16 have no bit, so 30 and 31 take the
  // free bits 14 and 15, and 32 and 33 take 29 and 30. No two indexes share a bit.
  if (index == 30 || index == 31) return index - 16;
  if (index == 32 || index == 33) return index - 3;
  return -1;
}

CDocInfoFieldList::CDocInfoFieldList(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  uint32_t mask = 0;
  uint16_t count = 0;
  // A constructor cannot return failure, so readOk_ carries the result. The count is limited by
  // the smallest field: 30 bytes left allow at most 2 fields.
  readOk_ = stream.ReadU32(mask) && stream.ReadU16(count) &&
            count <= stream.ReadBody().Remaining() / CDocInfoField::kLeastStoredSize;
  if (readOk_) {
    CIntrusiveList read;
    for (uint16_t i = 0; readOk_ && i < count; ++i) {
      auto field = std::make_unique<CDocInfoField>();
      readOk_ = field->Read(stream);
      if (readOk_) read.Append(field.release());
    }
    readOk_ = readOk_ && stream.SkipExtensionBlocks();
    // Mask and fields are taken over only after the whole section was read; a failed read does not
    // put a partial list into the object.
    if (readOk_) {
      mask_ = mask;
      while (CListNode* node = read.First()) {
        read.Remove(node);
        fields_.Append(node);
      }
    }
  }
}

CDocInfoFieldList::CDocInfoFieldList(VersionCopyTag tag, CDocInfoFieldList& original)
    : CPersistentObject(tag, original), mask_(original.mask_) {
  // The version copy gets fields of its own, so later edits of the original's fields do not reach
  // it.
  CopyFieldsFrom(original);
}

CDocInfoFieldList::~CDocInfoFieldList() { fields_.DeleteAll(); }

CObjRef CDocInfoFieldList::Create() {
  CObjRef made;
  made.AttachPointer((new CDocInfoFieldList)->Handle());
  return made;
}

CPersistentObject* CDocInfoFieldList::Read(CReadContext& context) {
  return CreateFromStreamOf<CDocInfoFieldList>(context);
}

uint16_t CDocInfoFieldList::Write(CObjectStream& stream, WriteForm form) {
  // The 8 bytes are the mask (4), the count (2) and the closing word (2). A change to what the
  // lambda writes needs the same change here.
  uint32_t size = 8;
  for (CDocInfoField* field = First(); field; field = field->NextField())
    size += static_cast<uint32_t>(field->StoredSize(stream));
  return WriteRecordPart(
      stream, form, kTag, *this,
      [&] {
        CPersistentObject::Write(stream, WriteForm::kFields);
        stream.WriteU32(mask_);
        stream.WriteU16(Count());
        for (CDocInfoField* field = First(); field; field = field->NextField()) field->Write(stream);
        stream.WriteEndOfBlocks();
      },
      size);
}

int CDocInfoFieldList::SaveVersionCopy() {
  new CDocInfoFieldList(VersionCopyTag{}, *this);
  return 1;
}

// Appends without emptying the list first, so the target should have no fields yet.
void CDocInfoFieldList::CopyFieldsFrom(const CDocInfoFieldList& other) {
  for (CDocInfoField* field = other.First(); field; field = field->NextField()) {
    auto copy = std::make_unique<CDocInfoField>();
    copy->SetName(field->GetName());
    copy->SetValue(field->GetValue());
    copy->SetKind(field->GetKind());
    fields_.Append(copy.release());
  }
}

CObjRef CDocInfoFieldList::Copy(CFoundry* into) const {
  CObjRef made = into ? into->NewDocInfoFieldList() : Create();
  // An empty reference from the foundry is passed on, so callers must be ready for a copy that was
  // not made.
  if (made.IsEmpty()) return made;
  auto* list = static_cast<CDocInfoFieldList*>(made.Handle()->GetObject());
  list->mask_ = mask_;
  list->CopyFieldsFrom(*this);
  return made;
}

uint16_t CDocInfoFieldList::GetItem(uint16_t itemIndex) const {
  int bit = DocInfoItemBit(itemIndex);
  // Index 8 tests bit 7, mask 0x80; an index without a bit reads as off.
  return bit < 0 ? 0 : static_cast<uint16_t>((mask_ >> bit) & 1);
}

void CDocInfoFieldList::SetItem(uint16_t itemIndex, bool on) {
  BeforeModify();
  int bit = DocInfoItemBit(itemIndex);
  if (bit < 0) return;
  mask_ = on ? mask_ | (1u << bit) : mask_ & ~(1u << bit);
}

void CDocInfoFieldList::SetAllItems(bool on) {
  BeforeModify();
  // Only the bits in kNewMask change; others keep their state.
  mask_ = on ? mask_ | kNewMask : mask_ & ~kNewMask;
}

CDocInfoField* CDocInfoFieldList::FindByName(const char* text) const {
  if (!text || !First()) return nullptr;
  // Interned only for the comparison; the atom goes with it.
  CAtomString name;
  name.SetText(text);
  // The search starts at the first node, hence the check for an empty list above.
  return static_cast<CDocInfoField*>(First()->FindByAtom(name.GetAtom()));
}

// Compares addresses and never reads through the given pointer; null gives false.
bool CDocInfoFieldList::Holds(const CDocInfoField* field) const {
  for (CListNode* at = fields_.First(); field && at; at = at->GetNext()) {
    if (at == field) return true;
  }
  return false;
}

CDocInfoField* CDocInfoFieldList::AddField(const char* name, const char* value, uint16_t kind) {
  auto field = std::unique_ptr<CDocInfoField>(new (std::nothrow) CDocInfoField);
  if (!field) return nullptr;
  field->SetName(name);
  field->SetValue(value);
  field->SetKind(kind);
  // Called once the field is complete, so a failed allocation returns without touching the list.
  // Names are not checked for duplicates.
  BeforeModify();
  return static_cast<CDocInfoField*>(fields_.Append(field.release()));
}

int CDocInfoFieldList::RemoveField(const char* name) {
  CDocInfoField* field = FindByName(name);
  if (!field) return 0;
  BeforeModify();
  // The links are inside the field, so it must leave the list before it is deleted.
  fields_.Remove(field);
  delete field;
  return 1;
}

}  // namespace scx
