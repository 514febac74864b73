// One author of a document: a name and initials.
#ifndef SCX_DOCUMENT_AUTHORENTRY_H
#define SCX_DOCUMENT_AUTHORENTRY_H

#include "core/strings/AtomString.h"
#include "core/values/NamedListNode.h"

namespace scx {

class CObjectStream;

class CAuthorEntry : public CNamedListNode {
 public:
  CAuthorEntry() = default;

  // Name, u16 0, initials, u16 0.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  const char* GetInitials() const { return initials_.GetText(); }
  void SetInitials(const char* text) { initials_.SetText(text); }
  int32_t GetInitialsAtom() const { return initials_.GetAtom(); }

  // From this entry on: the first whose name and initials are both the
  // texts' atoms. A text that was never interned matches nothing.
  CAuthorEntry* FindByNameAndInitials(const char* name, const char* initials);
  CAuthorEntry* NextAuthor() const { return static_cast<CAuthorEntry*>(GetNext()); }

 private:
  CAtomString initials_;
};

}  // namespace scx

#endif
