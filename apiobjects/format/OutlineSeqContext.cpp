/*
 * Gives hosts access to an outline sequence and to its items, which are picked by the name of
 * their paragraph style. Nothing is copied: each object holds a counted reference, turns it into
 * the live sequence or item when a request arrives, and changes that at once, so there is no
 * absorbing step afterwards. The sequence's object handles the name, the setting and adding,
 * listing and removing items; an item's object handles its level.
 */
#include "apiobjects/format/OutlineSeqContext.h"

#include <cstring>
#include <new>

#include "application/PropertyAnswer.h"
#include "core/object/ObjectHandle.h"
#include "document/foundry/Foundry.h"
#include "format/styles/TextStyle.h"
#include "routing/ProtocolIds.h"
#include "text/numbering/OutlineSeq.h"

namespace scx {

namespace {

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropSetting = 97;
constexpr uint16_t kPropItemValue = 113;
constexpr uint16_t kOpAddItem = 7;
constexpr uint16_t kOpListItems = 32;
constexpr uint16_t kOpRemoveItems = 62;

// clang-format off
constexpr uint16_t kSeqClassTable[] = {
    COutlineSeqContext::kApiType,
    COutlineSeqContext::kApiType, 0, 0,
    COutlineSeqItemContext::kApiType, 1, kValueText, 0,
    0};

// After the number come the argument count and one type for each argument, then the flags. Adding
// and removing items are blocked when locked; listing only reads and carries no flag.
constexpr uint16_t kSeqPrimitiveTable[] = {
    COutlineSeqContext::kApiType,
    kOpAddItem, 1, kValueText, kBlockedWhenLocked, 0,
    kOpListItems, 1, kValueShort, 0, 0,
    kOpRemoveItems, 0, kBlockedWhenLocked, 0,
    0};

constexpr uint16_t kSeqPropertyTable[] = {
    COutlineSeqContext::kApiType,
    kPropName, kValueText, kAccessReadWrite, kBlockedWhenLocked, 0,
    kPropSetting, kValueShort, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};

constexpr uint16_t kItemClassTable[] = {
    COutlineSeqItemContext::kApiType,
    COutlineSeqItemContext::kApiType, 0, 0,
    0};

constexpr uint16_t kItemPropertyTable[] = {
    COutlineSeqItemContext::kApiType,
    kPropItemValue, kValueShort, kAccessReadWrite, kBlockedWhenLocked, 0,
    0};
// clang-format on

std::string StyleName(CObjectHandle* style) {
  // A handle that is not a text style gives an empty name instead of an error, and callers compare
  // or list that as it is.
  CTextStyle* text = CTextStyle::Of(style);
  return text ? text->GetName() : std::string();
}

}  // namespace

Decision COutlineContextBase::IsPrimitiveEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }
Decision COutlineContextBase::IsPropertyEnabled(uint16_t, CRequest&) { return Decision::kUndecided; }

// Checks the reference before allocating, so an object made here starts with a real sequence. Null
// can mean a wrong reference or a failed allocation; a caller cannot tell which.
COutlineSeqContext* COutlineSeqContext::Create(const CObjRef& sequence) {
  if (!COutlineSeq::Of(sequence.Handle())) return nullptr;
  return new (std::nothrow) COutlineSeqContext(sequence);
}

// Looks the sequence up from the counted reference on each call instead of keeping a raw pointer.
// The result can be null and has to be tested.
COutlineSeq* COutlineSeqContext::Sequence() const { return COutlineSeq::Of(sequence_.Handle()); }

void COutlineSeqContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("COutlineSeqContext", buffer, size); }
const uint16_t* COutlineSeqContext::ClassTable() { return kSeqClassTable; }
const uint16_t* COutlineSeqContext::PrimitiveTable() { return kSeqPrimitiveTable; }
const uint16_t* COutlineSeqContext::PropertyTable() { return kSeqPropertyTable; }

CObjRef COutlineSeqContext::FindItemByStyleName(const char* name) const {
  COutlineSeq* sequence = Sequence();
  if (!sequence || !name) return CObjRef();
  // An empty reference asks for the first item and an empty answer ends the walk. If two items
  // have styles of the same name, the first in this order is the one found.
  for (CObjRef item = sequence->NextItem(CObjRef()); !item.IsEmpty(); item = sequence->NextItem(item)) {
    COutlineSeqItem* at = COutlineSeqItem::Of(item.Handle());
    // The test of Style() keeps items without a style out of the comparison, so an empty name
    // cannot match them.
    if (at && at->Style() && StyleName(at->Style()) == name) return item;
  }
  return CObjRef();
}

CContext* COutlineSeqContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  if (childType != COutlineSeqItemContext::kApiType) return nullptr;
  const char* name = nullptr;
  // The item's name is argument 2 here, whereas AddItem reads its name from argument 1. A null
  // name is let through because the search answers it with an empty reference, which becomes a
  // null child.
  if (!request.GetArgString(2, &name)) return nullptr;
  CObjRef item = FindItemByStyleName(name);
  return item.IsEmpty() ? nullptr : new (std::nothrow) COutlineSeqItemContext(item);
}

RequestStatus COutlineSeqContext::AddItem(COutlineSeq& sequence, CRequest& request) {
  const char* name = nullptr;
  if (!request.GetArgString(1, &name) || !name) return RequestStatus::kFailed;
  // The styles of the sequence's own document.
  auto* foundry = sequence.Handle() ? dynamic_cast<CFoundry*>(sequence.Handle()->Owner()) : nullptr;
  // The styles are looked up through the sequence's owner, so a sequence without a handle, or one
  // whose owner is not a foundry, cannot take items by name and the request fails.
  if (!foundry) return RequestStatus::kFailed;
  CObjRef style = foundry->FindParagraphStyle(name);
  // An unknown style name is not a failure, unlike a missing one: nothing is added and the answer
  // is still done, so a host has to list the items to see whether one came in.
  if (!style.IsEmpty()) sequence.AddItemForStyle(style.Handle());
  return RequestStatus::kDone;
}

RequestStatus COutlineSeqContext::ListItems(const COutlineSeq& sequence, CRequest& request) const {
  int16_t type = 0;
  if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
  // Argument 1 names the class to list, and items (617) are the only one this object has.
  if (type != COutlineSeqItemContext::kApiType) return RequestStatus::kNotMine;
  // Adds one string for each item, even when the style gives an empty name, so the position of a
  // string in the answer matches the position of its item in the order.
  for (COutlineSeqItem* item : sequence.ItemsInOrder()) request.AddResultString(StyleName(item->Style()).c_str());
  return RequestStatus::kDone;
}

RequestStatus COutlineSeqContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  // Looked up before the operation is examined, so once the reference no longer leads to a
  // sequence, even an unknown operation answers kFailed and not kNotMine.
  COutlineSeq* sequence = Sequence();
  if (!sequence) return RequestStatus::kFailed;
  switch (operation) {
    case kOpGetProperty:
    case kOpSetProperty: {
      int16_t id = 0;
      if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
      if (id != kPropName && id != kPropSetting) return RequestStatus::kNotMine;
      if (operation == kOpGetProperty) {
        return id == kPropName ? AnswerText(request, sequence->GetName().c_str())
                               : AnswerShort(request, static_cast<int16_t>(sequence->Setting()));
      }
      if (id == kPropName) {
        const char* text = nullptr;
        // A null text is refused here, before SetName, and leaves the old name in place.
        if (!request.GetArgString(2, &text) || !text) return RequestStatus::kFailed;
        sequence->SetName(text);
        return RequestStatus::kDone;
      }
      int32_t value = 0;
      if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
      sequence->SetSetting(static_cast<uint16_t>(value));
      return RequestStatus::kDone;
    }
    case kOpAddItem:
      return AddItem(*sequence, request);
    case kOpListItems:
      return ListItems(*sequence, request);
    case kOpRemoveItems:
      sequence->ReleaseItems();
      return RequestStatus::kDone;
    default:
      return RequestStatus::kNotMine;
  }
}

void COutlineSeqItemContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("COutlineSeqItemContext", buffer, size);
}
const uint16_t* COutlineSeqItemContext::ClassTable() { return kItemClassTable; }
const uint16_t* COutlineSeqItemContext::PropertyTable() { return kItemPropertyTable; }

CContext* COutlineSeqItemContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  return childType == kApiType ? this : nullptr;
}

// The operation is tested first, then the live item, then the property's number, so a foreign
// operation answers kNotMine even when the item cannot be resolved. The level is set from the low
// 16 bits of argument 2 and acts on the live item at once.
RequestStatus COutlineSeqItemContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  if (operation != kOpGetProperty && operation != kOpSetProperty) return RequestStatus::kNotMine;
  COutlineSeqItem* item = COutlineSeqItem::Of(item_.Handle());
  if (!item) return RequestStatus::kFailed;
  int16_t id = 0;
  if (!request.GetArgShort(1, &id)) return RequestStatus::kFailed;
  if (id != kPropItemValue) return RequestStatus::kNotMine;
  if (operation == kOpGetProperty) return AnswerShort(request, static_cast<int16_t>(item->Level()));
  int32_t value = 0;
  if (!ReadValueArg(request, 2, &value)) return RequestStatus::kFailed;
  item->SetLevel(static_cast<uint16_t>(value));
  return RequestStatus::kDone;
}

}  // namespace scx
