/*
 * Keeps a doubly linked chain in which each linked entry points back at its list. That back
 * pointer lets a deleted entry take itself out, and Clear depends on it to move forward. Append
 * and Prepend build an entry and join it to one end.
 */
#include "document/foundry/FoundryList.h"

#include <new>

namespace scx {

CFoundryListEntry::~CFoundryListEntry() {
  if (list_) list_->Unlink(this);
}

CFoundryListEntry* CFoundryList::Find(const CObjectHandle* object) const {
  for (CFoundryListEntry* at = first_; at; at = at->next_) {
    if (at->object_ == object) return at;
  }
  return nullptr;
}

CFoundryListEntry* CFoundryList::Append(CObjectHandle* object) {
  auto* entry = new (std::nothrow) CFoundryListEntry(object);
  if (!entry) return nullptr;
  entry->list_ = this;
  entry->previous_ = last_;
  if (last_)
    last_->next_ = entry;
  else
    first_ = entry;
  last_ = entry;
  return entry;
}

CFoundryListEntry* CFoundryList::Prepend(CObjectHandle* object) {
  auto* entry = new (std::nothrow) CFoundryListEntry(object);
  if (!entry) return nullptr;
  entry->list_ = this;
  entry->next_ = first_;
  if (first_)
    first_->previous_ = entry;
  else
    last_ = entry;
  first_ = entry;
  return entry;
}

void CFoundryList::Unlink(CFoundryListEntry* entry) {
  // An unlinked entry has no list, so a second call or the later destructor changes nothing. The
  // entry stays allocated for the caller to delete.
  if (!entry || entry->list_ != this) return;
  if (entry->previous_)
    entry->previous_->next_ = entry->next_;
  else
    first_ = entry->next_;
  if (entry->next_)
    entry->next_->previous_ = entry->previous_;
  else
    last_ = entry->previous_;
  entry->list_ = nullptr;
  entry->previous_ = entry->next_ = nullptr;
}

// Each delete moves first_ on through the destructor's Unlink, which is what ends the loop.
void CFoundryList::Clear() {
  while (first_) delete first_;
}

size_t CFoundryList::Count() const {
  size_t n = 0;
  for (CFoundryListEntry* at = first_; at; at = at->next_) ++n;
  return n;
}

}  // namespace scx
