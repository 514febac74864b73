// A document's list of names, stored with the document record.
#ifndef SCX_DOCUMENT_NAMELIST_H
#define SCX_DOCUMENT_NAMELIST_H

#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/values/NamedListNode.h"

namespace scx {

class CObjectStream;

// Reads count named entries (each at least a name and its closing zero) into
// the list; false, with the list emptied, when the record holds fewer.
bool ReadNamedEntries(CObjectStream& stream, uint16_t count, CIntrusiveList& list);
// Empties the target, then moves every node of the source over, in order.
void MoveAllNodes(CIntrusiveList& from, CIntrusiveList& to);
void WriteNamedEntries(CObjectStream& stream, const CIntrusiveList& list);
void CopyNamedEntries(const CIntrusiveList& from, CIntrusiveList& to);

class CNameList {
 public:
  CNameList() = default;
  CNameList(const CNameList&) = delete;
  CNameList& operator=(const CNameList&) = delete;

  // The count and every entry's name.
  void CopyFrom(const CNameList& other);
  // u16 count, each entry (name, u16 0), u16 0.
  void Write(CObjectStream& stream) const;
  // A damaged list fails the read and leaves the list as it was.
  bool Read(CObjectStream& stream);

  CNamedListNode* AddName(const char* text);
  CNamedListNode* First() const { return static_cast<CNamedListNode*>(names_.First()); }
  uint16_t Count() const { return names_.Count(); }
  uint16_t CountAsRead() const { return countRead_; }

 private:
  CIntrusiveList names_;
  uint16_t countRead_ = 0;
};

}  // namespace scx

#endif
