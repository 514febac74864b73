// The string member that persistent records embed: a pair of atoms, the
// first for the text in the 8-bit code page, the second for its exact 16-bit
// form (with a 16-bit terminator, interned as bytes) when the 8-bit form lost
// characters. The second is set only together with the first.
#ifndef SCX_CORE_STRINGS_ATOMSTRING_H
#define SCX_CORE_STRINGS_ATOMSTRING_H

#include <cstdint>

#include "core/strings/AtomTable.h"

namespace scx {

class CAtomString {
 public:
  CAtomString() = default;
  CAtomString(const CAtomString& other) { InitCopy(other); }
  CAtomString& operator=(const CAtomString& other);
  ~CAtomString() { Release(); }

  int32_t GetAtom() const { return first_; }
  int32_t GetWideAtom() const { return second_; }
  const char* GetText() const { return GetAtomText(first_); }

  void InitCopy(const CAtomString& other);
  void Release();
  void SetAtom(int32_t atom);
  // A null text gives none, the empty text handle 0.
  void SetText(const char* text);
  // A null or empty text leaves the pair none.
  void SetTextOrNone(const char* text);
  void Assign(const CAtomString& other);
  void AssignCopy(const CAtomString& other) { Assign(other); }
  // Writes this pair into other with one more use each, without releasing
  // what other held.
  void CopyTo(CAtomString& other) const;
  // The stream forms go through the object file's atom-string fields
  // (ReadAtomStringPair, ReadAtomString, WriteAtomStringPair,
  // WriteAtomString, AtomStringPairFieldSize).
  template <typename ObjectFile>
  auto Read(ObjectFile& file) {
    Release();
    return file.ReadAtomStringPair(first_, second_);
  }
  template <typename ObjectFile>
  auto ReadNarrow(ObjectFile& file) {
    Release();
    return file.ReadAtomString(first_);
  }
  template <typename ObjectFile>
  auto Write(ObjectFile& file) const {
    return file.WriteAtomStringPair(first_, second_);
  }
  template <typename ObjectFile>
  auto WriteNarrow(ObjectFile& file) const {
    return file.WriteAtomString(first_);
  }
  template <typename ObjectFile>
  auto StoredSize(ObjectFile& file) const {
    return file.AtomStringPairFieldSize(first_, second_);
  }

 private:
  int32_t first_ = kNoAtom;
  int32_t second_ = kNoAtom;
};

}  // namespace scx

#endif
