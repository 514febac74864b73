/*
 * Stores and restores an author as a named node followed by the initials, and searches a chain of
 * authors by comparing atoms instead of characters.
 */
#include "document/info/AuthorEntry.h"

#include "core/object/ObjectStream.h"
#include "core/strings/AtomTable.h"

namespace scx {

void CAuthorEntry::Write(CObjectStream& stream) const {
  CNamedListNode::Write(stream);
  initials_.Write(stream);
  stream.WriteEndOfBlocks();
}

bool CAuthorEntry::Read(CObjectStream& stream) {
  return ReadInit(stream) && initials_.Read(stream) && stream.SkipExtensionBlocks();
}

CAuthorEntry* CAuthorEntry::FindByNameAndInitials(const char* name, const char* initials) {
  // Null counts as a text without an atom, so the search ends before the chain is walked.
  int32_t nameAtom = name ? FindAtom(name) : kNoAtom;
  int32_t initialsAtom = initials ? FindAtom(initials) : kNoAtom;
  if (nameAtom == kNoAtom || initialsAtom == kNoAtom) return nullptr;
  for (CAuthorEntry* entry = this; entry; entry = entry->NextAuthor())
    if (entry->GetAtom() == nameAtom && entry->GetInitialsAtom() == initialsAtom) return entry;
  return nullptr;
}

}  // namespace scx
