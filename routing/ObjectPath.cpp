/*
 * Turns a path number into a chain of live selections and takes the chain down again. The table
 * gives a row of API types ended by 0; the walker creates one selector on the heap for each type
 * and pushes it on its own stack. A selector sends its select while it is constructed and the
 * matching deselect when it is destroyed, both by the route fixed at construction. Its status is
 * the only record that a deselect is still owed.
 */
#include "routing/ObjectPath.h"

#include <new>

#include "core/containers/BlockCache.h"
#include "routing/ProtocolIds.h"

namespace scx {

namespace {

CFreeBlockCache& SelectorBlocks() {
  static CFreeBlockCache cache;
  return cache;
}

CFreeBlockCache& EngineSelectorBlocks() {
  static CFreeBlockCache cache;
  return cache;
}

void* TakeBlock(CFreeBlockCache& cache, size_t size) {
  void* block = cache.Take(size);
  // A throwing operator new must not return null; Walk catches this and ends the path early.
  if (!block) throw std::bad_alloc();
  return block;
}

// Rows that no part of the engine walks are left empty. Steps named by
// number are API types that no object of this library creates.
// clang-format off
constexpr uint16_t kRow1[] = {kApiTypeApplication, kApiTypeAppPreferences, 0};
constexpr uint16_t kRow2[] = {kApiTypeActiveFoundry, kApiTypeFoundry, 0};
constexpr uint16_t kRow5[] = {kApiTypeStory, 0};
constexpr uint16_t kRow6[] = {7, kApiTypeLayout, 0};
constexpr uint16_t kRow12[] = {3, 0};
constexpr uint16_t kRow17[] = {7, 0};
constexpr uint16_t kRow35[] = {kApiTypeUserInterface, 425, 0};
constexpr uint16_t kRow37[] = {kApiTypeLayout, 0};
constexpr uint16_t kRow42[] = {kApiTypeDocument, kApiTypeEditorManager, 506, 0};
constexpr uint16_t kRow45[] = {kApiTypeDocument, kApiTypeVersionManager, kApiTypeVersion, 0};
constexpr uint16_t kRow48[] = {kApiTypeApplication, kApiTypeFileProtection, 0};
constexpr uint16_t kRow49[] = {kApiTypeDocument, kApiTypeEditorManager, kApiTypeEditor, 0};
constexpr uint16_t kRow50[] = {kApiTypeDocument, kApiTypeDocControl, 0};
constexpr uint16_t kRow51[] = {kApiTypeDocument, 0};
constexpr uint16_t kRow52[] = {kApiTypeDocument, kApiTypeDocInfo, 0};
constexpr uint16_t kRow58[] = {kApiTypeDocument, kApiTypeVersionManager, 493, 0};
constexpr uint16_t kRow105[] = {kApiTypeUserInterface, kApiTypeUIDocument, 0};
constexpr uint16_t kRow107[] = {kApiTypeActiveFoundry, kApiTypeFoundry, kApiTypeLayout, 0};
constexpr uint16_t kRow110[] = {kApiTypeUserInterface, 32796, 0};
constexpr uint16_t kRow117[] = {kApiTypeActiveFoundry, kApiTypeDivisionInfo, 0};
constexpr uint16_t kRow123[] = {kApiTypeApplication, 0};
constexpr uint16_t kRow200[] = {kApiTypeDocument, kApiTypeVersionManager, 0};
// clang-format on

struct PathRow {
  uint16_t index;
  const uint16_t* steps;
};

constexpr PathRow kRows[] = {
    {1, kRow1},     {2, kRow2},     {5, kRow5},     {6, kRow6},     {12, kRow12},   {17, kRow17},
    {35, kRow35},   {37, kRow37},   {42, kRow42},   {45, kRow45},   {48, kRow48},   {49, kRow49},
    {50, kRow50},   {51, kRow51},   {52, kRow52},   {58, kRow58},   {105, kRow105}, {107, kRow107},
    {110, kRow110}, {117, kRow117}, {123, kRow123}, {200, kRow200},
};

// Every walk looks its row up, so the rows are laid out by index once.
struct PathSlots {
  // One slot more than there are rows, so a row number indexes directly and slot 0 stays unused.
  // Rows not listed above remain null.
  const uint16_t* steps[kObjectPathCount + 1] = {};
};

// Runs at compile time, so a row index above kObjectPathCount stops the build instead of writing
// past the array.
constexpr PathSlots MakePathSlots() {
  PathSlots slots;
  for (const PathRow& row : kRows) slots.steps[row.index] = row.steps;
  return slots;
}

constexpr PathSlots kPathSlots = MakePathSlots();

}  // namespace

const uint16_t* GetObjectPath(uint16_t index) {
  if (index == 0 || index > kObjectPathCount) return nullptr;
  return kPathSlots.steps[index];
}

void* CObjectSelector::operator new(size_t size) { return TakeBlock(SelectorBlocks(), size); }
void CObjectSelector::operator delete(void* block) {
  if (block) SelectorBlocks().Give(block);
}
// Each class has its own cache, and a block must go back to the one it came from. The virtual
// destructor ensures this even when the walker deletes through a CStackElement pointer.
void* CEngineObjectSelector::operator new(size_t size) { return TakeBlock(EngineSelectorBlocks(), size); }
void CEngineObjectSelector::operator delete(void* block) {
  if (block) EngineSelectorBlocks().Give(block);
}

CObjectSelector::CObjectSelector(uint16_t apiType, SelectKey key)
    : CObjectSelector(CallRoute::kRoutingEntry, apiType, key) {}

CObjectSelector::CObjectSelector(CallRoute route, uint16_t apiType, SelectKey key) : route_(route), call_(kOpSelect) {
  if (apiType != 0) Select(apiType, key);
}

CObjectSelector::~CObjectSelector() {
  // The node's own destructor unlinks it.
  if (IsSelected()) Deselect();
}

bool CObjectSelector::Select(uint16_t apiType, SelectKey key) {
  // Set first so that each early return leaves the selector unselected and its destructor sends
  // nothing.
  status_ = RequestStatus::kFailed;
  CRequest* request = call_.GetRequest();
  if (!request || !request->AddArgShort(static_cast<int16_t>(apiType))) return false;
  bool added = true;
  switch (key.kind) {
    case SelectKeyKind::kNone:
      break;
    case SelectKeyKind::kShort:
      added = request->AddArgShort(static_cast<int16_t>(key.number));
      break;
    case SelectKeyKind::kLong:
      added = request->AddArgLong(key.number);
      break;
    case SelectKeyKind::kText:
      added = request->AddArgString(key.text);
      break;
  }
  if (!added) return false;
  call_.SendBy(route_);
  status_ = call_.GetStatus();
  return IsSelected();
}

void CObjectSelector::Deselect() {
  // The select's own request, emptied, carries the deselect.
  call_.Restart(kOpDeselect);
  call_.SendBy(route_);
  // Cleared whatever the engine answered, so that the destructor does not send a second deselect.
  status_ = RequestStatus::kFailed;
}

CObjectPathWalker::CObjectPathWalker(uint16_t path, SelectKey key)
    : CObjectPathWalker(CallRoute::kRoutingEntry, path, key) {}

CObjectPathWalker::CObjectPathWalker(CallRoute route, uint16_t path, SelectKey key) : route_(route) {
  if (path != 0) Walk(path, key);
}

CObjectPathWalker::~CObjectPathWalker() { DeselectAll(); }

void CObjectPathWalker::Walk(uint16_t path, SelectKey key) {
  const uint16_t* step = GetObjectPath(path);
  if (!step) return;
  while (*step != 0) {
    uint16_t apiType = *step++;
    SelectKey stepKey;
    // A fixed key wins over the caller's, even on the last step. Without one, only the last step
    // gets the caller's key: on row 105, type 101 is selected with no key and type 32795 with the
    // key passed in.
    if (*step == kFixedKeyMarker) {
      stepKey = SelectKey::Short(static_cast<int16_t>(step[1]));
      step += 2;
    } else if (*step == 0) {
      stepKey = key;
    }
    CObjectSelector* selector = nullptr;
    try {
      selector = route_ == CallRoute::kEngine ? new CEngineObjectSelector(apiType, stepKey)
                                              : new CObjectSelector(apiType, stepKey);
    } catch (const std::bad_alloc&) { return; }
    // Pushed before the check so that the stack also owns a selector whose select failed;
    // DeselectAll later frees it without sending a deselect.
    Push(*selector, StackHooks::kSkip);
    if (!selector->IsSelected()) return;
  }
}

bool CObjectPathWalker::IsSelected() const {
  // Looking at the top is enough after a walk, since a step is tried only when the one before it
  // was selected.
  const auto* top = static_cast<const CObjectSelector*>(GetTop());
  return top && top->IsSelected();
}

// Each delete sends its deselect before the next element is popped, so the newest selection is
// always undone first.
void CObjectPathWalker::DeselectAll() {
  while (CStackElement* element = Pop(StackHooks::kSkip)) delete element;
}

}  // namespace scx
