// The reference recount: every object's stored count is checked against the
// references that stored objects actually hold, and optionally repaired.
#ifndef SCX_CORE_OBJECT_REFERENCERECOUNT_H
#define SCX_CORE_OBJECT_REFERENCERECOUNT_H

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace scx {

class CObjRef;
class CObjectHandle;

// Handles whose references are still to be counted.
class CRecountWorkList {
 public:
  void Push(CObjectHandle* handle) { items_.push_back(handle); }
  CObjectHandle* Pop() {
    CObjectHandle* handle = items_.back();
    items_.pop_back();
    return handle;
  }
  bool IsEmpty() const { return items_.empty(); }

 private:
  std::vector<CObjectHandle*> items_;
};

// Pass flags.
constexpr uint16_t kRecountPassNoRepair = 0x10;
constexpr uint16_t kRecountPassReportMissing = 0x20;

// What one reconcile pass works with, and how many repairs it made.
struct CRecountPass {
  std::string* report = nullptr;
  bool repair = false;
  const CObjRef* root = nullptr;
  bool rootHasParent = false;
  uint16_t passFlags = 0;
  uint32_t storedVersion = 0;
  uint32_t repairs = 0;

  bool Repairing() const { return repair && !(passFlags & kRecountPassNoRepair); }
};

// A recount never needs more passes than this to settle; an object that
// cannot be repaired answers the same on every pass.
constexpr int kMaxRecountPasses = 8;

// Runs whole recount passes. Repeats while repairing, a pass answered bits
// other than 1 and that pass repaired something, up to kMaxRecountPasses.
// Answers the bits of all passes combined.
uint16_t RunRecountPasses(const CRecountPass& settings, const std::function<uint16_t(CRecountPass&)>& pass);

class CObjectIdIndex;

// The whole recount over the indexes of a document tree: begin, count from
// the root (settings.root), reconcile; repeated as RunRecountPasses says.
uint16_t RecountReferences(std::span<CObjectIdIndex* const> indexes, const CRecountPass& settings);

}  // namespace scx

#endif
