#include "core/strings/AtomString.h"

namespace scx {

CAtomString& CAtomString::operator=(const CAtomString& other) {
  Assign(other);
  return *this;
}

void CAtomString::InitCopy(const CAtomString& other) {
  first_ = AddRefAtom(other.first_);
  second_ = AddRefAtom(other.second_);
}

void CAtomString::Release() {
  ReleaseAtom(first_);
  ReleaseAtom(second_);
  first_ = kNoAtom;
  second_ = kNoAtom;
}

void CAtomString::SetAtom(int32_t atom) {
  // The new use first, so that setting the pair's own last use keeps it.
  int32_t first = AddRefAtom(atom);
  Release();
  first_ = first;
}

void CAtomString::SetText(const char* text) {
  Release();
  first_ = InternAtom(text);
}

void CAtomString::SetTextOrNone(const char* text) {
  Release();
  if (text && *text) first_ = InternAtom(text);
}

void CAtomString::Assign(const CAtomString& other) {
  if (&other == this) return;
  // Take the new uses before dropping the old ones, so a shared atom survives.
  int32_t first = AddRefAtom(other.first_);
  int32_t second = AddRefAtom(other.second_);
  Release();
  first_ = first;
  second_ = second;
}

void CAtomString::CopyTo(CAtomString& other) const {
  other.first_ = AddRefAtom(first_);
  other.second_ = AddRefAtom(second_);
}

}  // namespace scx
