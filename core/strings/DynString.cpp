/*
 * Keeps byte text in a counted, zero-terminated buffer that grows on demand. Append, prepend and
 * assign calls, AppendChar apart, funnel into InsertBytes, which gets space through EnsureRoom and
 * Grow, shifts the tail and rewrites the terminator. While a buffer exists, length_ stays below
 * capacity_, so the terminator has a place. Buffers come from TakeBuffer and go back through
 * GiveBuffer, which share one spare slot among all strings.
 */
#include "core/strings/DynString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/strings/AtomTable.h"
#include "core/strings/CodePage.h"
#include "core/strings/CodePageRegistry.h"
#include "core/strings/StringFunctions.h"
#include "platform/Heap.h"

namespace scx {
namespace {

constexpr size_t kFirstCapacity = 16;
constexpr char kEmptyText[1] = {0};

// At most one free 16-byte buffer, kept for the next string that needs one.
char* g_spare_buffer = nullptr;

// A reused buffer still holds its former text, so each caller writes a terminator or copies over
// it at once.
char* TakeBuffer(size_t capacity) {
  if (capacity == kFirstCapacity && g_spare_buffer) {
    char* buffer = g_spare_buffer;
    g_spare_buffer = nullptr;
    return buffer;
  }
  return static_cast<char*>(platform::HeapAllocate(capacity));
}

// The capacity must be the one the buffer was taken with, since it alone decides whether the block
// may wait in the 16-byte slot.
void GiveBuffer(char* buffer, size_t capacity) {
  if (!buffer) return;
  if (capacity == kFirstCapacity && !g_spare_buffer) {
    g_spare_buffer = buffer;
  } else {
    platform::HeapFree(buffer);
  }
}

// 1 and 16 give 16, 17 gives 32. A size within 15 of the top of size_t wraps to 0, which the
// capacity constructor treats as no buffer.
size_t RoundCapacity(size_t bytes) { return (bytes + 15) & ~size_t{15}; }

}  // namespace

CDynString::CDynString(const char* text) { Append(text); }

CDynString::CDynString(size_t capacity) {
  size_t rounded = RoundCapacity(capacity);
  if (rounded == 0 || rounded > kDynStringMaxCapacity) return;
  // Set before the allocation, so that a failure leaves a capacity without a buffer, the state
  // Broken() reports.
  capacity_ = static_cast<uint16_t>(rounded);
  text_ = TakeBuffer(rounded);
  if (text_) text_[0] = 0;
}

CDynString::CDynString(const CDynString& other) {
  AllocFirstBuffer();
  Assign(other);
}

CDynString& CDynString::operator=(const CDynString& other) {
  Assign(other);
  return *this;
}

CDynString::~CDynString() { ReleaseBuffer(); }

const char* CDynString::GetText() const { return text_ ? text_ : kEmptyText; }

void CDynString::ReleaseBuffer() {
  GiveBuffer(text_, capacity_);
  text_ = nullptr;
  capacity_ = 0;
  length_ = 0;
}

// The new buffer is filled before the old one is given back, so a failed allocation leaves the
// text as it was.
char* CDynString::Grow(size_t needed) {
  if (Broken()) return nullptr;
  if (text_ && needed <= capacity_) return text_ + length_;
  // Checked before rounding, which would wrap for a needed size near the top.
  if (needed > kDynStringMaxCapacity) return nullptr;
  size_t capacity = RoundCapacity(needed);
  char* buffer = TakeBuffer(capacity);
  if (!buffer) return nullptr;
  if (capacity_ != 0) {
    // Copies the whole old capacity, not just length_ bytes, so bytes a caller wrote past the
    // recorded length survive too.
    std::memcpy(buffer, text_, capacity_);
  } else {
    buffer[0] = 0;
  }
  GiveBuffer(text_, capacity_);
  text_ = buffer;
  capacity_ = static_cast<uint16_t>(capacity);
  return text_ + length_;
}

bool CDynString::EnsureRoom(size_t needed) {
  if (Broken()) return false;
  if (text_ && capacity_ >= needed) return true;
  return Grow(needed) != nullptr;
}

bool CDynString::AllocFirstBuffer() {
  ReleaseBuffer();
  text_ = TakeBuffer(kFirstCapacity);
  if (!text_) return false;
  capacity_ = kFirstCapacity;
  text_[0] = 0;
  return true;
}

bool CDynString::Reallocate(size_t extra) {
  // Worked out before ReleaseBuffer clears capacity_. An oversized extra stands alone so the sum
  // cannot wrap. The size is not rounded: 16 and an extra of 10 give 26.
  size_t capacity = extra > kDynStringMaxCapacity ? extra : capacity_ + extra;
  ReleaseBuffer();
  if (capacity == 0 || capacity > kDynStringMaxCapacity) return false;
  text_ = TakeBuffer(capacity);
  if (!text_) return false;
  capacity_ = static_cast<uint16_t>(capacity);
  text_[0] = 0;
  return true;
}

void CDynString::SetLength(uint16_t length) {
  if (!text_) return;
  // One byte stays reserved for the terminator: with capacity 16, a length of 20 becomes 15.
  length_ = std::min<uint16_t>(length, capacity_ - 1);
  text_[length_] = 0;
}

uint16_t CDynString::AppendChar(char byte) {
  // Two more bytes: the new one and the terminator.
  if (!EnsureRoom(size_t{length_} + 2)) return 0;
  text_[length_++] = byte;
  text_[length_] = 0;
  return length_;
}

uint16_t CDynString::Append(const char* text) {
  if (!text) return length_;
  return AppendBytes(text, std::strlen(text));
}

uint16_t CDynString::AppendBytes(const void* bytes, size_t count) { return InsertBytes(length_, bytes, count); }

// Inserting "XY" at 1 in "abcd" moves "bcd" to offset 3 and writes at 1, giving "aXYbcd". A
// position past the end appends. The result 0 also comes from inserting nothing into an empty
// string.
uint16_t CDynString::InsertBytes(size_t position, const void* bytes, size_t count) {
  // Bounding count first keeps the room sum below from wrapping.
  if (count > kDynStringMaxCapacity || (!bytes && count)) return 0;
  position = std::min<size_t>(position, length_);
  // Bytes from this string's own buffer would not survive its growth.
  std::vector<char> copy;
  const char* source = static_cast<const char*>(bytes);
  if (text_ && count && source >= text_ && source < text_ + capacity_) {
    copy.assign(source, source + count);
    source = copy.data();
  }
  if (!EnsureRoom(size_t{length_} + count + 1)) return 0;
  std::memmove(text_ + position + count, text_ + position, length_ - position);
  if (count) std::memcpy(text_ + position, source, count);
  length_ = static_cast<uint16_t>(length_ + count);
  text_[length_] = 0;
  return length_;
}

uint16_t CDynString::PrependText(const char* text) {
  if (!text) return length_;
  return InsertBytes(0, text, std::strlen(text));
}

uint16_t CDynString::AppendNumber(int32_t value) {
  char digits[kNumberTextSize];
  // The longest result, -2147483648, takes 11 characters and a terminator.
  int n = std::snprintf(digits, sizeof digits, "%ld", static_cast<long>(value));
  return AppendBytes(digits, static_cast<size_t>(n));
}

// The digits are formatted first and appended as written, so the room made
// always matches what the formatter wrote (a negative value in radix 16 has
// eight digits).
uint16_t CDynString::AppendRadix(int16_t value, int radix) {
  char digits[kNumberTextSize];
  return Append(FormatNumberRadix(value, digits, radix));
}

uint16_t CDynString::AppendLongRadix(int32_t value, int radix) {
  char digits[kNumberTextSize];
  return Append(FormatLongRadix(value, digits, radix));
}

uint16_t CDynString::AppendAtom(int32_t atom) { return Append(GetAtomText(atom)); }

void CDynString::Delete(size_t position, size_t count) {
  if (!text_ || position >= length_) return;
  // Clamped before it is added to position, so a huge count means "to the end" and cannot wrap.
  // Deleting 2 at 1 from "abcdef" moves three bytes down and leaves "adef".
  count = std::min<size_t>(count, length_ - position);
  std::memmove(text_ + position, text_ + position + count, length_ - position - count);
  length_ = static_cast<uint16_t>(length_ - count);
  text_[length_] = 0;
}

void CDynString::RemoveChar(char byte) {
  if (!text_) return;
  // One pass moves the kept bytes down in order. It runs by length_, so zero bytes inside the text
  // do not stop it.
  char* end = std::remove(text_, text_ + length_, byte);
  length_ = static_cast<uint16_t>(end - text_);
  text_[length_] = 0;
}

// The buffer and its capacity stay for reuse, so refilling with text that fits needs no
// allocation.
void CDynString::Empty() {
  length_ = 0;
  if (text_) text_[0] = 0;
}

uint16_t CDynString::Assign(const CDynString& other) {
  // Emptying first would wipe the source when both are the same string.
  if (&other == this) return length_;
  Empty();
  return AppendBytes(other.GetText(), other.length_);
}

const char* CDynString::AssignText(const char* text) {
  Empty();
  Append(text);
  return GetText();
}

// Tests equality only and gives no order. A string with a zero byte inside never matches, because
// text ends at its first zero.
int CDynString::Compare(const char* text) const {
  if (!text) text = kEmptyText;
  size_t n = std::strlen(text);
  return (n == length_ && std::memcmp(GetText(), text, n) == 0) ? 0 : 1;
}

bool CDynString::Equals(const CDynString& other) const {
  return length_ == other.length_ && std::memcmp(GetText(), other.GetText(), length_) == 0;
}

uint16_t CDynString::CharCount() const {
  const CCodePage* page = GetSystemCodePageObject();
  // Without a system code page each byte counts as one character.
  return page ? page->CharCount(GetText(), length_) : length_;
}

// The page gets a count of characters, not bytes. Without a system code page nothing is inserted.
void CDynString::InsertIntoText(const CCharAttributeSet& attributes, CTextRunTarget& position) const {
  if (const CCodePage* page = GetSystemCodePageObject()) {
    page->InsertTextRuns(attributes, GetText(), nullptr, CharCount(), DefaultCharCheck::kOff, position);
  }
}

}  // namespace scx
