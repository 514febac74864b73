// One editor of a stored version, as the version's editor list keeps it:
// name, initials and a 32-bit value.
#ifndef SCX_DOCUMENT_VERSIONEDITORENTRY_H
#define SCX_DOCUMENT_VERSIONEDITORENTRY_H

#include <cstddef>
#include <cstdint>

#include "core/containers/ListNode.h"
#include "core/strings/AtomString.h"

namespace scx {

class CObjectStream;

class CVersionEditorEntry : public CListNode {
 public:
  CVersionEditorEntry() = default;
  // Name, initials, value, then the entry's extension blocks; false when
  // the stream ends early.
  bool ReadInit(CObjectStream& stream);
  void Write(CObjectStream& stream) const;
  size_t StoredSize(CObjectStream& stream) const;

  CAtomString name;
  CAtomString initials;
  uint32_t value = 0;
};

}  // namespace scx

#endif
