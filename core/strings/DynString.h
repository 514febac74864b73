// The engine's growable 8-bit string: capacity in steps of 16 bytes, never
// above 65,216, and one spare 16-byte buffer kept process-wide because most
// strings are short-lived locals holding short texts.
#ifndef SCX_CORE_STRINGS_DYNSTRING_H
#define SCX_CORE_STRINGS_DYNSTRING_H

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace scx {

class CCharAttributeSet;
class CTextRunTarget;

inline constexpr uint16_t kDynStringMaxCapacity = 0xFEC0;

class CDynString {
 public:
  CDynString() = default;
  explicit CDynString(const char* text);
  // A buffer of capacity rounded up to 16. Above the limit the string is made
  // without a buffer, as the default one.
  explicit CDynString(size_t capacity);
  CDynString(const CDynString& other);
  CDynString& operator=(const CDynString& other);
  ~CDynString();

  uint16_t GetCapacity() const { return capacity_; }
  uint16_t GetLength() const { return length_; }
  // Never null: a string without a buffer reads as the shared empty text.
  const char* GetText() const;
  // The buffer, or null when there is none.
  char* GetBuffer() { return text_; }

  // Makes room for needed bytes, terminator included. Answers the end of the
  // text, or null (the string unchanged) past the limit or without memory.
  char* Grow(size_t needed);
  // Drops the buffer and takes a 16-byte one, empty. False without memory.
  bool AllocFirstBuffer();
  // Drops the text and the buffer and takes one of capacity + extra bytes.
  // False past the limit or without memory; the string then has no buffer.
  bool Reallocate(size_t extra);
  // Sets the length after a writer filled the buffer itself (at most capacity - 1).
  void SetLength(uint16_t length);

  // Writers answer the new length, 0 when growing failed.
  uint16_t AppendChar(char byte);
  uint16_t Append(const char* text);
  uint16_t AppendBytes(const void* bytes, size_t count);
  uint16_t AppendNumber(int32_t value);
  uint16_t AppendRadix(int16_t value, int radix);
  uint16_t AppendLongRadix(int32_t value, int radix);
  uint16_t AppendAtom(int32_t atom);
  uint16_t InsertBytes(size_t position, const void* bytes, size_t count);
  uint16_t PrependBytes(const void* bytes, size_t count) { return InsertBytes(0, bytes, count); }
  uint16_t PrependText(const char* text);
  uint16_t PrependChar(char byte) { return InsertBytes(0, &byte, 1); }
  void Delete(size_t position, size_t count);
  void RemoveChar(char byte);
  void Empty();
  // Copies the other's bytes, zero bytes inside included.
  uint16_t Assign(const CDynString& other);
  const char* AssignText(const char* text);

  // 0 when equal to text, 1 otherwise.
  int Compare(const char* text) const;
  bool EqualsText(const char* text) const { return Compare(text) == 0; }
  bool Equals(const CDynString& other) const;
  bool Differs(const CDynString& other) const { return !Equals(other); }
  // Characters as the system code page counts them.
  uint16_t CharCount() const;

  // The stream forms go through the object file: WriteString, StringFieldSize,
  // and for reading StringFieldCharCount (the N of the field at the cursor),
  // ReadStringInto(buffer, room) and SkipStringField.
  template <typename ObjectFile>
  auto Write(ObjectFile& file) const {
    return file.WriteString(GetText());
  }
  template <typename ObjectFile>
  auto StreamSize(ObjectFile& file) const {
    return file.StringFieldSize(GetText());
  }
  // False when the field could not be read; the string is then empty and the
  // field skipped.
  template <typename ObjectFile>
  bool Read(ObjectFile& file);

  void InsertIntoText(const CCharAttributeSet& attributes, CTextRunTarget& position) const;

 private:
  // A string with a capacity but no buffer lost its first allocation: writers fail.
  bool Broken() const { return capacity_ != 0 && text_ == nullptr; }
  bool EnsureRoom(size_t needed);
  void ReleaseBuffer();

  uint16_t capacity_ = 0;
  uint16_t length_ = 0;
  char* text_ = nullptr;
};

template <typename ObjectFile>
bool CDynString::Read(ObjectFile& file) {
  // N counts characters: in a double-byte code page a text takes up to two
  // bytes for each. A longer text than the largest string can hold still
  // reads when its characters fit one byte each.
  size_t count = file.StringFieldCharCount();
  size_t room = count + 2 > kDynStringMaxCapacity ? count + 2 : std::min<size_t>(2 * count + 2, kDynStringMaxCapacity);
  Empty();
  if (!EnsureRoom(room) || !text_) {
    file.SkipStringField();
    return false;
  }
  for (size_t i = 0; i < room; ++i) text_[i] = 0;
  if (!file.ReadStringInto(text_, room)) {
    Empty();
    return false;
  }
  size_t length = 0;
  while (length + 1 < room && text_[length] != 0) ++length;
  text_[length] = 0;
  length_ = static_cast<uint16_t>(length);
  return true;
}

}  // namespace scx

#endif
