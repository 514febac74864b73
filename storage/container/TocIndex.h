// Maps object IDs to objects through fixed radix tables, one table step per
// level, and keeps the chains of all objects, of properties and of types.
#ifndef SCX_STORAGE_CONTAINER_TOCINDEX_H
#define SCX_STORAGE_CONTAINER_TOCINDEX_H

#include <cstdint>

#include "storage/container/Session.h"

namespace scx::container {

struct Object;

class TocIndex {
 public:
  static constexpr uint32_t kRadix = 256;
  static constexpr int kLevels = 4;  // radix digits of 4294967295

  TocIndex(Session* session, Container* owner);
  ~TocIndex();
  TocIndex(const TocIndex&) = delete;
  TocIndex& operator=(const TocIndex&) = delete;

  Object* Find(uint32_t id) const;
  // Stores object under id, making missing tables; the leaf must be empty.
  void Insert(uint32_t id, Object* object);
  void Clear(uint32_t id);

  // Visits objects with IDs from first to last in ascending order until the
  // visitor answers false. Answers false when the visitor stopped the walk.
  template <class F>
  bool Walk(uint32_t first, uint32_t last, F&& visit) const {
    if (first > last) return true;
    return WalkTable(root_, 0, first, last, true, visit);
  }

  Container* Owner() const { return owner_; }

  Object* firstObject = nullptr;
  Object* lastObject = nullptr;
  Object* firstProperty = nullptr;
  Object* lastProperty = nullptr;
  Object* firstType = nullptr;
  Object* lastType = nullptr;

 private:
  struct Table {
    void* slots[kRadix];
  };
  static uint32_t Digit(uint32_t id, int level) { return (id >> (8 * (kLevels - 1 - level))) & (kRadix - 1); }
  void FreeTable(Table* table, int level);

  template <class F>
  bool WalkTable(Table* table, int level, uint32_t first, uint32_t last, bool atStart, F& visit) const {
    if (!table) return true;
    uint32_t from = atStart ? Digit(first, level) : 0;
    for (uint32_t d = from; d < kRadix; ++d) {
      void* slot = table->slots[d];
      if (!slot) {
        atStart = false;
        continue;
      }
      if (level == kLevels - 1) {
        Object* object = static_cast<Object*>(slot);
        if (!VisitLeaf(object, last, visit)) return false;
      } else if (!WalkTable(static_cast<Table*>(slot), level + 1, first, last, atStart && d == from, visit)) {
        return false;
      }
      atStart = false;
    }
    return true;
  }
  template <class F>
  static bool VisitLeaf(Object* object, uint32_t last, F& visit);

  Session* session_;
  Container* owner_;
  Table* root_ = nullptr;
};

}  // namespace scx::container

#endif
