#include "document/VersionManager.h"

#include "core/object/PersistentObject.h"

namespace scx {

namespace {
uint32_t busyCount = 0;
}

uint32_t HistoryBusyCount() { return busyCount; }

CVersionEntry::~CVersionEntry() = default;

CVersionManager::CVersionManager() = default;
CVersionManager::~CVersionManager() = default;

CHistoryEntry* CVersionManager::FindEntry(uint32_t number) {
  for (CHistoryEntry* e = newest_; e; e = e->older) {
    if (e->number == number) return e;
  }
  return nullptr;
}

CHistoryEntry* CVersionManager::ExchangeCurrentEntry(CHistoryEntry* entry) {
  CHistoryEntry* old = current_;
  current_ = entry;
  state_.currentEntryNumber = entry ? entry->number : 0;
  return old;
}

// The undo-level limit is 0 and nothing raises it, so no typing step opens.
void CVersionManager::BeginTypingStep() {}

void CVersionManager::FinalReleaseWithoutRecording(CPersistentObject& object) {
  ++busyCount;
  uint32_t saved = state_.stampingFlags;
  state_.stampingFlags |= CHistoryState::kBusy;
  object.CallFinalRelease();
  state_.stampingFlags = saved;
  --busyCount;
}

}  // namespace scx
