// The entries of a document's edit history: edit steps, named steps, typing
// steps (here) and stored versions (document/history/StoredVersion.h). An entry keeps
// the version copies of the objects that changed while it was current.
#ifndef SCX_DOCUMENT_VERSIONENTRY_H
#define SCX_DOCUMENT_VERSIONENTRY_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/object/RefCounted.h"
#include "core/object/VersionHistory.h"
#include "core/strings/AtomString.h"

namespace scx {

class CStoredVersion;
class CVersionManager;

// Description codes (string ids) that choose the entry class.
constexpr uint16_t kNamedStepCode = 11000;
constexpr uint16_t kRedoFrameCode = 11001;
constexpr uint16_t kUnnamedStepCode = 11002;
constexpr uint16_t kTypingStepCode = 11003;
constexpr uint16_t kLongTypingStepCode = 11004;
constexpr uint16_t kStoredVersionCode = 11011;
constexpr uint16_t kDeleteVersionCode = 11207;

// Replaces the one placeholder of a description text with the filling.
std::string FillDescription(uint16_t stringId, const std::string& filling);

class CVersionEntry : public CHistoryEntry {
 public:
  // Entry flags beside those the object layer names.
  static constexpr uint16_t kDead = 0x4;
  static constexpr uint16_t kDeleted = 0x10;
  static constexpr uint16_t kUndone = 0x20;
  static constexpr uint16_t kReadFromFile = 0x40;
  static constexpr uint16_t kHiddenByRange = 0x200;
  // Any of these keeps a stored version from counting as present.
  static constexpr uint16_t kNotPresent = kDeleted | kUndone | kExcluded;

  explicit CVersionEntry(uint16_t code, CRefCounted* selection = nullptr);
  ~CVersionEntry() override;

  // Appends the entry's description text.
  virtual void Describe(std::string& out) const;
  // Typing entries only: the bytes typed, each with its kind (1 single-byte,
  // 2 one of the two bytes of a double-byte character).
  virtual void AppendTyped(const uint8_t* bytes, const uint8_t* kinds, size_t n);
  virtual void RemoveLastTyped();
  // Named entries only.
  virtual void SetName(const char* name);
  virtual bool IsStoredVersion() const { return false; }

  // Shows again, hides again, or lets go for good the stored versions a
  // deletion step removed.
  void UndoPass();
  void RedoPass();
  void DiscardPass();

  CVersionEntry* Older() const { return static_cast<CVersionEntry*>(older); }
  CVersionEntry* Newer() const { return static_cast<CVersionEntry*>(newer); }
  bool Has(uint16_t flag) const { return (flags & flag) != 0; }
  bool IsStep() const { return Has(kStepEntry); }
  bool IsPresentVersion() const { return Has(kStoredVersion) && !Has(kNotPresent); }
  // Steps between this entry and its neighbours: the stored version this
  // entry belongs to, or none.
  CStoredVersion* OwningVersion() const;

  uint16_t code;
  uint16_t useCount = 0;
  uint16_t rangeDepth = 0;
  // The selection in effect when the step opened (one count held).
  CRefCounted* selection;
  // For deletion steps: the stored versions they removed.
  std::vector<CStoredVersion*> deletedVersions;
  CVersionManager* manager = nullptr;
};

// A step opened with a name (code 11000).
class CVersionNumberEntry : public CVersionEntry {
 public:
  explicit CVersionNumberEntry(CRefCounted* stepSelection) : CVersionEntry(kNamedStepCode, stepSelection) {}
  void Describe(std::string& out) const override;
  void SetName(const char* text) override { name_.SetTextOrNone(text); }

 private:
  CAtomString name_;
};

// An automatic typing step (code 11003): the first bytes typed, for the
// description.
class CVersionTextEntry : public CVersionEntry {
 public:
  static constexpr size_t kKeptBytes = 10;

  explicit CVersionTextEntry(CRefCounted* stepSelection) : CVersionEntry(kTypingStepCode, stepSelection) {}
  void Describe(std::string& out) const override;
  void AppendTyped(const uint8_t* bytes, const uint8_t* kinds, size_t n) override;
  void RemoveLastTyped() override;
  uint32_t TypedCount() const { return count_; }

 private:
  uint32_t count_ = 0;
  uint8_t text_[kKeptBytes] = {};
  uint8_t kinds_[kKeptBytes] = {};
};

}  // namespace scx

#endif
