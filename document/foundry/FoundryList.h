// The foundry's lists of objects picked for transfers: intrusive doubly
// linked entries, each naming one object without counting it. An object
// that dies takes itself out, so the lists never keep anything alive.
#ifndef SCX_DOCUMENT_FOUNDRYLIST_H
#define SCX_DOCUMENT_FOUNDRYLIST_H

#include <cstddef>

namespace scx {

class CObjectHandle;
class CFoundryList;

class CFoundryListEntry {
 public:
  explicit CFoundryListEntry(CObjectHandle* object) : object_(object) {}
  CFoundryListEntry(const CFoundryListEntry&) = delete;
  CFoundryListEntry& operator=(const CFoundryListEntry&) = delete;
  // Unlinks the entry from its list.
  ~CFoundryListEntry();
  CObjectHandle* Object() const { return object_; }
  CFoundryListEntry* Next() const { return next_; }

 private:
  friend class CFoundryList;
  CObjectHandle* object_;
  CFoundryList* list_ = nullptr;
  CFoundryListEntry* previous_ = nullptr;
  CFoundryListEntry* next_ = nullptr;
};

class CFoundryList {
 public:
  CFoundryList() = default;
  CFoundryList(const CFoundryList&) = delete;
  CFoundryList& operator=(const CFoundryList&) = delete;
  // Deletes the remaining entries.
  ~CFoundryList() { Clear(); }

  // The entry of the object, or none: a walk from the head.
  CFoundryListEntry* Find(const CObjectHandle* object) const;
  // A new entry at the end, duplicates allowed; none when out of memory.
  CFoundryListEntry* Append(CObjectHandle* object);
  // A new entry at the front; none when out of memory.
  CFoundryListEntry* Prepend(CObjectHandle* object);
  void Unlink(CFoundryListEntry* entry);
  void Clear();
  CFoundryListEntry* First() const { return first_; }
  size_t Count() const;
  bool IsEmpty() const { return first_ == nullptr; }

 private:
  CFoundryListEntry* first_ = nullptr;
  CFoundryListEntry* last_ = nullptr;
};

}  // namespace scx

#endif
