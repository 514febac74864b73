/*
 * Maps object IDs to objects through a tree of fixed depth, with one digit of the ID choosing the
 * slot at each level. Insert creates missing tables on its way down, while Find and Clear follow
 * the same path and stop at a gap.
 */
#include "storage/container/TocIndex.h"

#include <cstring>

namespace scx::container {

TocIndex::TocIndex(Session* session, Container* owner) : session_(session), owner_(owner) {}

TocIndex::~TocIndex() { FreeTable(root_, 0); }

void TocIndex::FreeTable(Table* table, int level) {
  if (!table) return;
  // Slots of the last level hold objects, not tables, so the recursion stops above them and the
  // objects are not freed here.
  if (level < kLevels - 1) {
    for (void* slot : table->slots) FreeTable(static_cast<Table*>(slot), level + 1);
  }
  SessionFree(session_, table);
}

Object* TocIndex::Find(uint32_t id) const {
  Table* table = root_;
  for (int level = 0; table && level < kLevels - 1; ++level)
    table = static_cast<Table*>(table->slots[Digit(id, level)]);
  return table ? static_cast<Object*>(table->slots[Digit(id, kLevels - 1)]) : nullptr;
}

void TocIndex::Insert(uint32_t id, Object* object) {
  Table** slot = &root_;
  for (int level = 0;; ++level) {
    if (!*slot) {
      void* p = SessionAllocate(session_, sizeof(Table));
      if (!p) FailAllocation(session_, owner_, kErrNoTocIndexMemory);
      // A null slot means absent, so a new table must start zeroed.
      std::memset(p, 0, sizeof(Table));
      *slot = static_cast<Table*>(p);
    }
    void** leaf = &(*slot)->slots[Digit(id, level)];
    if (level == kLevels - 1) {
      *leaf = object;
      return;
    }
    slot = reinterpret_cast<Table**>(leaf);
  }
}

void TocIndex::Clear(uint32_t id) {
  Table* table = root_;
  for (int level = 0; table && level < kLevels - 1; ++level)
    table = static_cast<Table*>(table->slots[Digit(id, level)]);
  // The tables stay allocated for later inserts.
  if (table) table->slots[Digit(id, kLevels - 1)] = nullptr;
}

}  // namespace scx::container
