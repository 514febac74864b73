// A small set of distinct 16-bit characters.
#ifndef SCX_CORE_CONTAINERS_CHARLIST_H
#define SCX_CORE_CONTAINERS_CHARLIST_H

#include <cstdint>
#include <span>

namespace scx {

class CCharList {
 public:
  CCharList() = default;
  ~CCharList() { Free(); }
  CCharList(const CCharList&) = delete;
  CCharList& operator=(const CCharList&) = delete;

  // Empties the list.
  void Free();
  // Adds a character not yet present. False when the list is full or out of
  // memory; a character already present changes nothing and answers true.
  bool Add(uint16_t character);
  bool Contains(uint16_t character) const;

  // Stored form: u16 count, each character (WriteChar: a character of the
  // application's code page as 16 bits), then u16 0 (no extension blocks).
  // The object file gives WriteU16, WriteChar, ReadU16(out), ReadChar(out)
  // and SkipExtensionBlocks, the readers answering false at a short field;
  // a write that does not fit fails the record when it ends.
  template <typename ObjectFile>
  bool Write(ObjectFile& file) const;
  // Replaces the list with the stored one; false when a field was short.
  template <typename ObjectFile>
  bool Read(ObjectFile& file);

  uint16_t GetCount() const { return count_; }
  std::span<const uint16_t> GetChars() const { return {chars_, count_}; }

 private:
  uint16_t count_ = 0;
  uint16_t* chars_ = nullptr;
};

template <typename ObjectFile>
bool CCharList::Write(ObjectFile& file) const {
  // A field that does not fit fails the record at its end.
  file.WriteU16(count_);
  for (uint16_t i = 0; i < count_; ++i) file.WriteChar(chars_[i]);
  file.WriteU16(0);
  return true;
}

template <typename ObjectFile>
bool CCharList::Read(ObjectFile& file) {
  Free();
  uint16_t count = 0;
  if (!file.ReadU16(count)) return false;
  // The count comes from the file: characters are added one by one as they
  // are read, so a damaged count cannot make a large allocation.
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t character = 0;
    if (!file.ReadChar(character)) return false;
    Add(character);
  }
  return file.SkipExtensionBlocks();
}

}  // namespace scx

#endif
