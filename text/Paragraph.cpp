#include "text/Paragraph.h"

#include <algorithm>
#include <cstring>

#include "core/object/ObjectHandle.h"
#include "text/TextChange.h"
#include "text/TextMemory.h"

namespace scx {
namespace {

CParagraph::ContentDelivery gContentDelivery = nullptr;

}  // namespace

CParagraph::CParagraph() { watchers_ = CCallbackList::Create(); }

CParagraph::~CParagraph() {
  ClearFlags(kContentPending);
  if (usedBytes_) {
    ClearFlags(kModifiedInOperation);
    CTextPosition start;
    start.SetParagraph(Handle());
    start.SetFlags(CTextPosition::kNoDelivery);
    CParagraphDestroyedChange(start, nullptr).Broadcast();
    // Elements give back the objects they hold.
    CTextPosition record;
    record.SetParagraph(Handle());
    record.SetFlags(CTextPosition::kNoDelivery);
    do record.Kind()->OnRemove(record);
    while (record.NextRecord());
  }
  ReleaseText();
  notifiers_.reset();
  watchers_.Release();
}

CObjRef CParagraph::Create() {
  auto* paragraph = new CParagraph();
  CObjRef ref;
  ref.AttachPointer(paragraph->Handle());
  return ref;
}

CParagraph* CParagraph::FromHandle(CObjectHandle* handle) {
  return handle ? dynamic_cast<CParagraph*>(handle->GetObject()) : nullptr;
}

uint16_t CParagraph::SetTextLength(uint32_t usedBytes) {
  if (usedBytes >= kTextLimit) return 0;
  uint32_t newSize = TextRegionSize(usedBytes);
  if (block_ && newSize == TextRegionSize(usedBytes_)) {
    usedBytes_ = static_cast<uint16_t>(usedBytes);
    return 1;
  }
  GlobalHandle block = block_;
  uint16_t start = startUnit_;
  uint16_t ok = block ? ResizeTextRegion(block, start, TextRegionSize(usedBytes_), newSize)
                      : AllocateTextRegion(block, start, newSize, true);
  if (!ok) return 0;
  block_ = block;
  startUnit_ = start;
  usedBytes_ = static_cast<uint16_t>(usedBytes);
  return 1;
}

void CParagraph::ReleaseText() {
  if (!block_) return;
  FreeTextRegion(block_, startUnit_, TextRegionSize(usedBytes_));
  block_ = 0;
  startUnit_ = 0;
  usedBytes_ = 0;
}

uint8_t* CParagraph::LockText() const {
  if (!block_) return nullptr;
  auto* base = static_cast<uint8_t*>(platform::GlobalLock(block_));
  return base ? base + static_cast<size_t>(startUnit_) * kTextUnitBytes : nullptr;
}

void CParagraph::UnlockText() const {
  if (block_) platform::GlobalUnlock(block_);
}

std::vector<uint8_t> CParagraph::CopyText() const {
  std::vector<uint8_t> bytes(usedBytes_);
  if (const uint8_t* text = LockText()) {
    std::memcpy(bytes.data(), text, usedBytes_);
    UnlockText();
  }
  return bytes;
}

void CParagraph::PrepareChange() {
  if (IsLoading()) return;
  BeforeModify();
  BeginTypingStep();
}

void CParagraph::MarkChanged() {
  SetFlags(kChanged);
  if (!IsLoading()) layoutWords_[0] = layoutWords_[1] = 0;
}

void CParagraph::DeliverPendingContent() {
  if (!(flags_ & kContentPending)) return;
  ClearFlags(kContentPending);
  if (gContentDelivery) gContentDelivery(*this);
}

void CParagraph::SetContentDelivery(ContentDelivery delivery) { gContentDelivery = delivery; }

uint16_t CParagraph::InsertBytes(uint32_t offset, uint32_t count, bool resolve, const uint8_t* source) {
  if (count == 0) return 1;
  if (offset > usedBytes_) return 0;
  PrepareChange();
  // Pending content goes in first: it lands at the used bytes, and the gap
  // must open after it.
  if (resolve) DeliverPendingContent();
  uint32_t oldUsed = usedBytes_;
  if (!SetTextLength(oldUsed + count)) return 0;
  uint8_t* text = LockText();
  std::memmove(text + offset + count, text + offset, oldUsed - offset);
  if (source)
    std::memcpy(text + offset, source, count);
  else if (!IsLoading())
    std::memset(text + offset, 0, count);
  UnlockText();
  MarkChanged();
  return 1;
}

uint16_t CParagraph::RemoveBytes(uint32_t offset, uint32_t count) {
  if (count == 0) return 1;
  if (offset + count > usedBytes_) return 0;
  PrepareChange();
  uint8_t* text = LockText();
  std::memmove(text + offset, text + offset + count, usedBytes_ - offset - count);
  UnlockText();
  // Shrinking never needs a new block, so it cannot fail once the bytes moved.
  if (!SetTextLength(usedBytes_ - count)) usedBytes_ = static_cast<uint16_t>(usedBytes_ - count);
  MarkChanged();
  return 1;
}

uint16_t CParagraph::WriteBytes(uint32_t offset, uint32_t count, const uint8_t* source) {
  if (count == 0) return 1;
  if (offset + count > usedBytes_ || !source) return 0;
  uint8_t* text = LockText();
  std::memcpy(text + offset, source, count);
  UnlockText();
  MarkChanged();
  return 1;
}

uint16_t CParagraph::MoveBytesTo(CParagraph& target, uint32_t targetOffset, uint32_t offset, uint32_t count) {
  if (count == 0) return 1;
  if (offset + count > usedBytes_) return 0;
  // The source bytes can move when the target grows in the same block.
  std::vector<uint8_t> bytes(count);
  const uint8_t* text = LockText();
  std::memcpy(bytes.data(), text + offset, count);
  UnlockText();
  if (!target.InsertBytes(targetOffset, count, false, bytes.data())) return 0;
  return RemoveBytes(offset, count);
}

bool CParagraph::TextEquals(const CParagraph& other) const {
  if (usedBytes_ != other.usedBytes_) return false;
  if (usedBytes_ == 0) return true;
  const uint8_t* a = LockText();
  const uint8_t* b = other.LockText();
  bool equal = a && b && std::memcmp(a, b, usedBytes_) == 0;
  UnlockText();
  other.UnlockText();
  return equal;
}

CNotifyListSet& CParagraph::EnsureNotifierLists() {
  if (!notifiers_) notifiers_ = std::make_unique<CNotifyListSet>(this);
  return *notifiers_;
}

void CParagraph::DropEmptyNotifierLists() {
  if (!notifiers_) return;
  for (size_t i = 0; i < 3; ++i)
    if (notifiers_->List(i).FirstHandle()) return;
  notifiers_.reset();
}

}  // namespace scx
