// Selecting an API object from inside the engine as a host would: a
// selector sends one select (by API type and an optional key) and deselects
// when it goes; a path walker follows a stored object path, one selector a
// step, and deselects in reverse order. Stored paths are named by their row
// in the object path table.
#ifndef SCX_API_ROUTING_OBJECTPATH_H
#define SCX_API_ROUTING_OBJECTPATH_H

#include <cstddef>
#include <cstdint>

#include "core/containers/Stack.h"
#include "routing/RequestCall.h"

namespace scx {

// The key of a select; the numbers are the request value types.
enum class SelectKeyKind : uint16_t { kNone = 0, kShort = 1, kLong = 2, kText = 3 };

struct SelectKey {
  SelectKeyKind kind = SelectKeyKind::kNone;
  int32_t number = 0;
  const char* text = nullptr;

  static SelectKey None() { return {}; }
  static SelectKey Short(int16_t value) { return {SelectKeyKind::kShort, value, nullptr}; }
  static SelectKey Long(int32_t value) { return {SelectKeyKind::kLong, value, nullptr}; }
  // A null text is no key.
  static SelectKey Text(const char* value) { return value ? SelectKey{SelectKeyKind::kText, 0, value} : SelectKey{}; }
};

class CObjectSelector : public CStackElement {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* block);

  // A type of 0 builds an unselected selector; any other selects at once.
  explicit CObjectSelector(uint16_t apiType, SelectKey key = SelectKey::None());
  // Deselects when selected.
  ~CObjectSelector() override;
  CObjectSelector(const CObjectSelector&) = delete;
  CObjectSelector& operator=(const CObjectSelector&) = delete;

  bool Select(uint16_t apiType, SelectKey key);
  void Deselect();
  RequestStatus GetStatus() const { return status_; }
  bool IsSelected() const { return status_ == RequestStatus::kDone; }
  // For a caller that knows the selected object is already gone: no
  // deselect is sent.
  void ForgetSelection() { status_ = RequestStatus::kFailed; }

 protected:
  CObjectSelector(CallRoute route, uint16_t apiType, SelectKey key);

 private:
  CallRoute route_;
  RequestStatus status_ = RequestStatus::kFailed;
  CSelectCall call_;
};

// Its selects and deselects go straight to the command engine.
class CEngineObjectSelector : public CObjectSelector {
 public:
  static void* operator new(size_t size);
  static void operator delete(void* block);

  explicit CEngineObjectSelector(uint16_t apiType, SelectKey key = SelectKey::None())
      : CObjectSelector(CallRoute::kEngine, apiType, key) {}
};

class CObjectPathWalker : public CStack {
 public:
  // Walks at once unless the path index is 0.
  explicit CObjectPathWalker(uint16_t path, SelectKey key = SelectKey::None());
  ~CObjectPathWalker() override;
  CObjectPathWalker(const CObjectPathWalker&) = delete;
  CObjectPathWalker& operator=(const CObjectPathWalker&) = delete;

  // Stops at the first step that fails; the steps before stay selected.
  void Walk(uint16_t path, SelectKey key);
  // The newest step is selected; false when nothing was pushed.
  bool IsSelected() const;
  void DeselectAll();

 protected:
  CObjectPathWalker(CallRoute route, uint16_t path, SelectKey key);

 private:
  CallRoute route_;
};

class CEngineObjectPathWalker : public CObjectPathWalker {
 public:
  explicit CEngineObjectPathWalker(uint16_t path, SelectKey key = SelectKey::None())
      : CObjectPathWalker(CallRoute::kEngine, path, key) {}
};

// Rows of the path table, 1 to kObjectPathCount; a path is API types ended
// by 0, a step followed by kFixedKeyMarker carrying its 16-bit key next.
constexpr uint16_t kObjectPathCount = 264;
constexpr uint16_t kFixedKeyMarker = 0xFFFF;

// The path of a row; null for 0, a row above the table or an empty row.
const uint16_t* GetObjectPath(uint16_t index);

// The rows the engine names.
constexpr uint16_t kPathAppPreferences = 1;
constexpr uint16_t kPathCurrentStackKey = 12;
constexpr uint16_t kPathPreferences = 35;
constexpr uint16_t kPathDocument = 51;
constexpr uint16_t kPathUserInterfaceDocument = 105;
constexpr uint16_t kPathApplication = 123;

}  // namespace scx

#endif
