// A list element named by an atom string: the building block of the small
// named lists (information fields, editors, name lists, stored versions,
// source items). Equal names share their atom, so finding by name compares
// handles.
#ifndef SCX_CORE_VALUES_NAMEDLISTNODE_H
#define SCX_CORE_VALUES_NAMEDLISTNODE_H

#include <cstddef>
#include <cstdint>

#include "core/containers/ListNode.h"
#include "core/strings/AtomString.h"

namespace scx {

class CObjectStream;

class CNamedListNode : public CListNode {
 public:
  CNamedListNode() = default;
  ~CNamedListNode() override = default;

  void InitEmpty() { name_.Release(); }
  void InitWithText(const char* text) { name_.SetText(text); }
  // The name, then the node's extension blocks skipped. False (the node
  // unnamed) when the name cannot be read.
  bool ReadInit(CObjectStream& stream);
  void Write(CObjectStream& stream) const;
  size_t StoredSize(CObjectStream& stream) const;

  void SetName(const char* text) { name_.SetText(text); }
  // The empty text when unnamed.
  const char* GetName() const { return name_.GetText(); }
  int32_t GetAtom() const { return name_.GetAtom(); }

  // From this node along the next links: the first of that name. A text that
  // was never interned matches nothing and stays uninterned.
  CNamedListNode* FindByName(const char* text);
  CNamedListNode* FindByAtom(int32_t atom);
  // Releases the name and unlinks the node from its neighbours.
  void Destroy();

  CNamedListNode* NextNamed() const { return static_cast<CNamedListNode*>(GetNext()); }

 private:
  CAtomString name_;
};

}  // namespace scx

#endif
