// A document's edit and version history. Until edit steps and stored
// versions are kept, the history records nothing: recording stays
// suspended, stamping is off and no entry is ever added.
#ifndef SCX_DOCUMENT_VERSIONMANAGER_H
#define SCX_DOCUMENT_VERSIONMANAGER_H

#include <cstdint>

#include "core/object/VersionHistory.h"

namespace scx {

class CVersionEntry : public CHistoryEntry {
 public:
  ~CVersionEntry() override;
};

class CVersionManager : public CVersionHistory {
 public:
  CVersionManager();
  ~CVersionManager() override;

  CHistoryState& State() override { return state_; }
  CHistoryEntry* CurrentEntry() override { return current_; }
  CHistoryEntry* FindEntry(uint32_t number) override;
  CHistoryEntry* ExchangeCurrentEntry(CHistoryEntry* entry) override;
  bool IsRecording() override { return false; }
  void BeginTypingStep() override;
  void FinalReleaseWithoutRecording(CPersistentObject& object) override;
  // The first suspension clears stamping bit 0 until the last resumption
  // gives back what it was.
  void SuspendStamping() override;
  void ResumeStamping() override;
  CHistoryEntry* FindVersionEntry(uint32_t versionNumber) override;

  // Flags word bit 0x200: new entries are dropped at once (the owner goes).
  static constexpr uint32_t kDiscarding = 0x200;
  // The foundries that keep this history as their own count their uses.
  void AddUse() { ++uses_; }
  // The uses left.
  uint32_t ReleaseUse() { return uses_ ? --uses_ : 0; }
  uint32_t Uses() const { return uses_; }
  void SetDiscarding() { flags_ |= kDiscarding; }
  uint32_t Flags() const { return flags_; }
  // Lets go of every entry before the manager is freed.
  void Release();

 private:
  CHistoryState state_;
  CHistoryEntry* newest_ = nullptr;
  CHistoryEntry* current_ = nullptr;
  uint32_t stampingSuspensions_ = 0;
  bool stampingWasOn_ = false;
  uint32_t uses_ = 0;
  uint32_t flags_ = 0;
};

// Counts internal moves and releases in progress, process-wide; object
// hooks called meanwhile record nothing.
uint32_t HistoryBusyCount();

}  // namespace scx

#endif
