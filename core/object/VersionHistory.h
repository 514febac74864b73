// What persistent objects and their handles read of a document's edit
// history. The history itself lives with the document model, which fills in
// these bases; the object layer never includes it.
#ifndef SCX_CORE_OBJECT_VERSIONHISTORY_H
#define SCX_CORE_OBJECT_VERSIONHISTORY_H

#include <cstdint>

namespace scx {

class CPersistentObject;

// Entry numbers are compared unsigned; a selected version of -1 admits all.
constexpr uint32_t kNoEntryNumber = 0xFFFFFFFFu;
constexpr uint32_t kNewestVersion = 0xFFFFFFFFu;

// The manager's current position and stamping flags, in this order.
struct CHistoryState {
  static constexpr uint32_t kStampingOn = 0x1;
  static constexpr uint32_t kBusy = 0x4;  // moving or releasing objects internally
  static constexpr uint32_t kReleased = 0x8;

  uint32_t selectedVersion = 0;  // current entry's number, or -1 when it is the newest
  uint32_t currentEntryNumber = 0;
  uint32_t stampingFlags = 0;

  bool Stamping() const { return (stampingFlags & kStampingOn) && !(stampingFlags & kBusy); }
  bool Busy() const { return (stampingFlags & kBusy) != 0; }
  // True when an object of this entry number is in effect at the selected version.
  bool Admits(uint32_t entryNumber) const { return entryNumber <= selectedVersion; }
};

// One history entry as the object layer sees it: its number, the flags and
// hide count that version selection reads, and the two lists of version
// objects attached to it.
class CHistoryEntry {
 public:
  static constexpr uint16_t kStepEntry = 0x2;
  static constexpr uint16_t kStoredVersion = 0x8;
  static constexpr uint16_t kWrittenByVersion = 0x800;
  static constexpr uint16_t kExcluded = 0x1000;

  // The two ways of joining an entry.
  enum class List : uint8_t { kNone, kSaved, kInEffect };

  CHistoryEntry() = default;
  CHistoryEntry(const CHistoryEntry&) = delete;
  CHistoryEntry& operator=(const CHistoryEntry&) = delete;
  virtual ~CHistoryEntry();

  bool IsHidden() const { return hideCount != 0; }
  bool IsExcluded() const { return (flags & kExcluded) != 0; }
  // Version number of the stored version this entry belongs to: walking
  // older past hidden entries to the first stored version that is not
  // hidden; the entry's own version number when there is none.
  uint32_t StoredVersionNumber() const;

  CHistoryEntry* older = nullptr;
  CHistoryEntry* newer = nullptr;
  uint32_t number = 0;
  uint16_t flags = 0;
  uint16_t hideCount = 0;
  uint32_t versionNumber = 0;
  CHistoryState* state = nullptr;
  CPersistentObject* savedObjects = nullptr;
  CPersistentObject* inEffectObjects = nullptr;
};

// The process-wide entry that new objects start with; its state is all zero.
CHistoryEntry& BaseHistoryEntry();

// A document's history as the object layer calls it.
class CVersionHistory {
 public:
  virtual ~CVersionHistory();
  virtual CHistoryState& State() = 0;
  virtual CHistoryEntry* CurrentEntry() = 0;
  // The entry of that number, searched from the newest; none when absent.
  virtual CHistoryEntry* FindEntry(uint32_t number) = 0;
  // Makes the entry current for the moment and answers the one it replaced.
  virtual CHistoryEntry* ExchangeCurrentEntry(CHistoryEntry* entry) = 0;
  virtual bool IsRecording() = 0;
  virtual void BeginTypingStep() = 0;
  // Runs the object's final release inside the busy bracket, so that its
  // destruction records nothing.
  virtual void FinalReleaseWithoutRecording(CPersistentObject& object) = 0;
  // Stamping stays off while objects are read from a stream (counted).
  virtual void SuspendStamping();
  virtual void ResumeStamping();
  // The oldest entry of the version with that version number; none when the
  // history has no such version.
  virtual CHistoryEntry* FindVersionEntry(uint32_t versionNumber);
};

}  // namespace scx

#endif
