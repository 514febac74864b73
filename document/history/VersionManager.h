// A foundry's edit and version history: a chain of entries, newest first,
// with a current position. Edit steps are what undo and redo move over;
// stored versions are named states the document can be shown at. Objects
// keep their old states as version copies attached to the entries; moving
// the position tells those copies that they step out of or into effect.
// The managers of one document and its divisions are chained; the first
// holds the step nesting and the counters that govern them all.
#ifndef SCX_DOCUMENT_VERSIONMANAGER_H
#define SCX_DOCUMENT_VERSIONMANAGER_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/object/VersionHistory.h"
#include "document/history/StoredVersion.h"
#include "document/history/VersionEntry.h"

namespace scx {

class CObjectStream;
class CVersionManager;

// The process-wide undo-level limit: 0 keeps no edit steps. It is 0 at
// start and nothing a host can call changes it; the setter is internal.
uint16_t UndoLevelLimit();
void SetUndoLevelLimit(uint16_t limit);

// Codes sent to the version copies of an entry (OnStorageEvent).
enum HistoryEventCode : int {
  kHistoryEventReleased = 3,
  kHistoryEventLeaves = 4,
  kHistoryEventReturns = 5,
  kHistoryEventNextShown = 6,
  kHistoryEventNextHidden = 7,
};

// What the history asks of its document: the document fills this in; each
// call does nothing by default.
class CVersionSite {
 public:
  virtual ~CVersionSite();
  virtual void LoadAllBeforeEdit();
  // Engine notification 29, then the pending selection the step keeps (one
  // count for the step; none when there is none).
  virtual void NotifyStepOpened();
  virtual CRefCounted* TakePendingSelection();
  virtual bool IsSameSelection(CRefCounted* a, CRefCounted* b);
  // The requests offered to the command stack set before the position
  // moves: deselect all (kind 1, 47), then notification 13.
  virtual void OfferDeselectAll();
  virtual void OfferPositionNotice();
  // Clears the command stack's cached references and values.
  virtual void ClearStackCache();
  // A kind-0 request to the command engine with one 32-bit argument.
  virtual void SendToEngine(uint16_t operation, uint32_t value);
  // Which managers take part in version selection; by default all of the
  // chain (a document whose divisions keep their own data).
  virtual void MarkVersionSelection(CVersionManager& first);
  virtual void NoteChange(uint32_t change);
  virtual void RaiseLock();
  virtual void LowerLock();
  virtual void PurgeUnused();
  // The user's name and initials preferences (104, 105); none when unset.
  virtual const char* UserName();
  virtual const char* UserInitials();
};

class CVersionManager : public CVersionHistory {
 public:
  // Manager flags.
  static constexpr uint32_t kRecording = 0x1;
  static constexpr uint32_t kTypingStepOpen = 0x2;
  static constexpr uint32_t kLockRaised = 0x8;
  static constexpr uint32_t kUnloaded = 0x20;
  static constexpr uint32_t kReleased = 0x40;
  static constexpr uint32_t kVersionSelection = 0x80;
  static constexpr uint32_t kMovingInternally = 0x100;
  static constexpr uint32_t kDiscarding = 0x200;
  static constexpr uint32_t kChainReleased = 0x400;
  static constexpr uint32_t kMoved = 0x800;
  // The document change recorded when a manager that takes part in version
  // selection moved.
  static constexpr uint32_t kVersionChange = 0x4000;

  // A new history: its first stored version, named "Original Version",
  // authored from the site's preferences. Recording starts suspended once.
  explicit CVersionManager(CVersionSite* site = nullptr);
  ~CVersionManager() override;
  // False when the first version could not be made whole (its name could
  // not be kept).
  bool IsComplete() const { return complete_; }

  // The object layer's view.
  CHistoryState& State() override { return state_; }
  CHistoryEntry* CurrentEntry() override { return current_; }
  CHistoryEntry* FindEntry(uint32_t number) override;
  CHistoryEntry* ExchangeCurrentEntry(CHistoryEntry* entry) override;
  bool IsRecording() override;
  void BeginTypingStep() override;
  void FinalReleaseWithoutRecording(CPersistentObject& object) override;
  void SuspendStamping() override;
  void ResumeStamping() override;
  CHistoryEntry* FindVersionEntry(uint32_t versionNumber) override;

  void SetSite(CVersionSite* site) { site_ = site; }
  // The foundries that keep this history count their uses.
  void AddUse() { ++uses_; }
  uint32_t ReleaseUse() { return uses_ ? --uses_ : 0; }
  uint32_t Uses() const { return uses_; }
  void SetDiscarding() { flags_ |= kDiscarding; }
  uint32_t Flags() const { return flags_; }
  void SetVersionSelection(bool on) { on ? flags_ |= kVersionSelection : flags_ &= ~kVersionSelection; }
  // Discards every entry (the copies attached are told code 3 first when
  // asked), unlinks the manager from its chain; stamping stops.
  void Release(bool tellCopies = false);
  // Releases the whole chain from its first manager: each manager's
  // entries, last manager first.
  void ReleaseChain();

  // The chain of a document's managers.
  void LinkAfter(CVersionManager* other);
  CVersionManager* First();
  CVersionManager* Next() const { return next_; }

  // Step control; each goes to the first manager of the chain.
  void BeginStep(uint16_t code, bool merge = false);
  void BeginNamedStep(const char* text);
  void EndStep();
  void CloseAutomaticStep();
  void SuspendRecording();
  void ResumeRecording();
  void BlockTypingSteps();
  void UnblockTypingSteps();
  bool TypingStepsAllowed();
  // Typed bytes (kind 1, or 2 for each byte of a double-byte character) go
  // to the open typing step.
  void AddTypedText(const uint8_t* bytes, const uint8_t* kinds, size_t n);
  void RemoveTypedCharacter();
  // n above 0 undoes n steps, below 0 redoes -n; answers 1 when it acted.
  int UndoRedo(int n);
  uint32_t GetUndoCount();
  uint32_t GetRedoCount();
  std::string GetUndoDescription();
  std::string GetRedoDescription();
  // A step left current when its document's last reference goes.
  void ExcludeCurrentStep();

  // Stored versions.
  CStoredVersion* NewStoredVersion(const char* name);
  uint32_t CountStoredVersions();
  CStoredVersion* GetLatestVersion();
  CStoredVersion* GetCurrentVersion();
  // The newest present version whose number is not above this one.
  CStoredVersion* FindVersionAt(uint32_t versionNumber);
  CStoredVersion* FindVersion(uint32_t versionNumber);
  CVersionEntry* FindEntryByNumber(uint32_t entryNumber, bool skipDeleted);
  // Makes the entry of that number current for a while; answers the entry
  // to restore.
  CVersionEntry* SelectVersion(uint32_t entryNumber);
  void RestoreVersion(CVersionEntry* entry);
  void GoToVersion(uint32_t versionNumber);
  // False when the number names no present version or the version is the
  // only one present.
  bool DeleteVersion(uint32_t versionNumber);
  uint32_t VersionCounter() const { return versionCounter_; }
  // Reading and writing the history block. A limit of -1 writes all.
  uint16_t WriteHistoryBlock(CObjectStream& stream, uint32_t versionLimit = kNewestVersion);
  // Replaces the entries with those of the block; false on a damaged block
  // (the history then keeps only what it had).
  bool ReadHistoryBlock(CObjectStream& stream);
  // The document let its file reader go: entries read give back their use.
  void ReleaseReadUses();

  // At the end of each stored version from the oldest up to the limit;
  // the callback answers false to stop. The current entry comes back.
  using VersionCallback = std::function<bool(CStoredVersion&)>;
  bool ApplyAtEveryVersion(const VersionCallback& apply, uint32_t versionLimit, bool markWritten);
  bool ApplyAtEveryEntry(const std::function<bool(CVersionEntry&)>& apply);

  // Used by the entries.
  void TellCopies(CVersionEntry& entry, int savedCode, int inEffectCode);
  void ReleaseEntryUse(CVersionEntry& entry, int code);
  // A use held from outside the history (an API object showing a version),
  // given back with ReleaseEntryUse.
  void AddEntryUse(CVersionEntry& entry) { Take(&entry); }
  // Whether the entry is still one of this history's.
  bool HoldsEntry(const CVersionEntry* entry) const;
  CVersionEntry* Newest() const { return newest_; }
  CVersionEntry* Current() const { return current_; }
  bool LockRaised() { return (First()->flags_ & kLockRaised) != 0; }

 private:
  CVersionEntry* MakeEntry(uint16_t code, CRefCounted* selection);
  int AddEntry(uint16_t code, CRefCounted* selection, bool merge, const char* name);
  void AppendEntry(CVersionEntry* entry);
  void OpenStep(uint16_t code, bool merge, bool isFirst);
  void DropUndoneSteps();
  void DropOldestStep();
  void UndoSteps(uint32_t n);
  void RedoSteps(uint32_t n);
  void SetCurrent(CVersionEntry* entry);
  void Take(CVersionEntry* entry) { ++entry->useCount; }
  void MoveTo(CVersionEntry* target);
  void StepOlder();
  void StepNewer();
  void TellNextVisible(CVersionEntry& entry, int code);
  void HandOver(CVersionEntry& entry);
  void FreeEntry(CVersionEntry& entry, int code);
  void UnlinkEntry(CVersionEntry& entry);
  void FreeAllEntries(bool tellCopies);
  void FinishVersionMove();
  void UpdateLock();
  CStoredVersion* NextPresentVersion(CVersionEntry* from, bool newer);
  CVersionEntry* EndOfVersion(CStoredVersion& version);
  void FillAuthor(CStoredVersion& version);
  void Busy(bool on);

  CHistoryState state_;
  CVersionSite* site_;
  CVersionEntry* newest_ = nullptr;
  CVersionEntry* current_ = nullptr;
  CVersionManager* next_ = nullptr;
  CVersionManager* prev_ = nullptr;
  uint32_t uses_ = 0;
  uint32_t flags_ = 0;
  uint16_t rememberedLimit_ = 0;
  uint16_t nesting_ = 0;
  uint16_t recordingSuspensions_ = 1;
  uint16_t typingBlocks_ = 0;
  uint16_t stampingSuspensions_ = 0;
  uint32_t held_ = 0;
  uint32_t undoable_ = 0;
  uint32_t surplus_ = 0;
  CVersionEntry* oldestStep_ = nullptr;
  uint32_t nextEntryNumber_ = 1;
  uint32_t versionCounter_ = 1;
  uint32_t busyDepth_ = 0;
  bool complete_ = false;
};

// Counts internal moves and releases in progress, process-wide; object
// hooks called meanwhile record nothing.
uint32_t HistoryBusyCount();

}  // namespace scx

#endif
