/*
 * Keeps named text values as linked items and finds them through the node search of
 * CNamedListNode. SetItem appends only when that search finds nothing, whereas Read and CopyFrom
 * append without looking for equal names; FindItem then answers the first match.
 */
#include "core/values/NamedTextList.h"

#include <memory>
#include <new>
#include <vector>

#include "core/object/ObjectStream.h"

namespace scx {

CNamedTextItem::CNamedTextItem(const char* name, const char* value) {
  InitWithText(name);
  value_.SetText(value);
}

bool CNamedTextItem::Read(CObjectStream& stream) {
  // Two runs of extension blocks are skipped, one by ReadInit after the name and one here after
  // the value, matching the two end marks of Write.
  return ReadInit(stream) && value_.Read(stream) && stream.SkipExtensionBlocks();
}

void CNamedTextItem::Write(CObjectStream& stream) const {
  CNamedListNode::Write(stream);
  value_.Write(stream);
  stream.WriteEndOfBlocks();
}

CNamedTextItem* CNamedTextList::FindItem(const char* name) const {
  CNamedTextItem* first = FirstItem();
  return first ? static_cast<CNamedTextItem*>(first->FindByName(name)) : nullptr;
}

bool CNamedTextList::SetItem(const char* name, const char* text) {
  if (CNamedTextItem* item = FindItem(name)) {
    item->SetValue(text);
    return true;
  }
  auto* item = new (std::nothrow) CNamedTextItem(name, text);
  if (!item) return false;
  Append(item);
  return true;
}

const char* CNamedTextList::GetItem(const char* name) const {
  CNamedTextItem* item = FindItem(name);
  return item ? item->GetValue() : nullptr;
}

void CNamedTextList::CopyFrom(const CNamedTextList& other) {
  // Copying a list onto itself would delete the items before they could be copied.
  if (&other == this) return;
  DeleteAll();
  for (auto* item = other.FirstItem(); item; item = static_cast<CNamedTextItem*>(item->GetNext())) {
    auto* copy = new (std::nothrow) CNamedTextItem(item->GetName(), item->GetValue());
    if (!copy) return;
    Append(copy);
  }
}

bool CNamedTextList::Read(CObjectStream& stream) {
  uint16_t count = 0;
  if (!stream.ReadU16(count)) return false;
  // The vector owns the new items until the whole list has been read, so an early return frees
  // them and leaves the old items in place.
  std::vector<std::unique_ptr<CNamedTextItem>> items;
  for (uint16_t i = 0; i < count; ++i) {
    auto item = std::make_unique<CNamedTextItem>();
    if (!item->Read(stream)) return false;
    items.push_back(std::move(item));
  }
  if (!stream.SkipExtensionBlocks()) return false;
  DeleteAll();
  for (auto& item : items) Append(item.release());
  return true;
}

void CNamedTextList::Write(CObjectStream& stream) const {
  stream.WriteU16(Count());
  for (auto* item = FirstItem(); item; item = static_cast<CNamedTextItem*>(item->GetNext())) item->Write(stream);
  stream.WriteEndOfBlocks();
}

}  // namespace scx
