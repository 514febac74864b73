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

void CVersionManager::SuspendStamping() {
  if (stampingSuspensions_++ == 0) {
    stampingWasOn_ = (state_.stampingFlags & CHistoryState::kStampingOn) != 0;
    state_.stampingFlags &= ~CHistoryState::kStampingOn;
  }
}

void CVersionManager::ResumeStamping() {
  if (stampingSuspensions_ == 0) return;
  if (--stampingSuspensions_ == 0 && stampingWasOn_) state_.stampingFlags |= CHistoryState::kStampingOn;
}

CHistoryEntry* CVersionManager::FindVersionEntry(uint32_t versionNumber) {
  // Entries of one version share its number; the oldest of them is wanted.
  CHistoryEntry* found = nullptr;
  for (CHistoryEntry* e = newest_; e; e = e->older) {
    if (e->versionNumber == versionNumber) found = e;
  }
  return found;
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

void CVersionManager::Release() {
  // No entries are kept yet; nothing to let go of.
}

}  // namespace scx
