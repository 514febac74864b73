// Lists of named text values, as the user-interface document record keeps
// its host-defined values.
#ifndef SCX_CORE_VALUES_NAMEDTEXTLIST_H
#define SCX_CORE_VALUES_NAMEDTEXTLIST_H

#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/strings/AtomString.h"
#include "core/values/NamedListNode.h"

namespace scx {

class CObjectStream;

class CNamedTextItem : public CNamedListNode {
 public:
  CNamedTextItem() = default;
  CNamedTextItem(const char* name, const char* value);

  // False when the stored item is cut or damaged.
  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;

  const char* GetValue() const { return value_.GetText(); }
  void SetValue(const char* text) { value_.SetText(text); }

 private:
  CAtomString value_;
};

class CNamedTextList : public CIntrusiveList {
 public:
  CNamedTextList() = default;

  CNamedTextItem* FindItem(const char* name) const;
  // Sets the item's value, appending an item when there is none of that name.
  bool SetItem(const char* name, const char* text);
  // The value, or null when no item has the name.
  const char* GetItem(const char* name) const;
  void CopyFrom(const CNamedTextList& other);
  // A failed read leaves the list as it was.
  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;

  CNamedTextItem* FirstItem() const { return static_cast<CNamedTextItem*>(First()); }
};

}  // namespace scx

#endif
