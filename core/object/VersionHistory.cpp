/*
 * Gives the history interface its do-nothing defaults, the walk to a stored version, and the base
 * entry new objects start with.
 */
#include "core/object/VersionHistory.h"

namespace scx {

CHistoryEntry::~CHistoryEntry() = default;
CVersionHistory::~CVersionHistory() = default;
void CVersionHistory::SuspendStamping() {}
void CVersionHistory::ResumeStamping() {}
CHistoryEntry* CVersionHistory::FindVersionEntry(uint32_t) { return nullptr; }

uint32_t CHistoryEntry::StoredVersionNumber() const {
  for (const CHistoryEntry* e = this; e; e = e->older) {
    if (!e->IsHidden() && (e->flags & kStoredVersion)) return e->versionNumber;
  }
  return versionNumber;
}

CHistoryEntry& BaseHistoryEntry() {
  // Statics are built on first use, so objects created during start-up can already call this.
  static CHistoryState state;
  static CHistoryEntry entry;
  entry.state = &state;
  return entry;
}

}  // namespace scx
