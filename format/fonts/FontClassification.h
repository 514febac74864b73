// The classification of a face by its name. A process-wide cache keeps the
// 300 names most recently asked; a miss goes to the classification service,
// which looks the name up in its database, then in an optional database file,
// then asks the installed font, and answers "no classification" (ten 1s)
// when all three fail. The cache and the service live for the rest of the
// process once made.
#ifndef SCX_FORMAT_FONTCLASSIFICATION_H
#define SCX_FORMAT_FONTCLASSIFICATION_H

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "format/overrides/FontOverride.h"

namespace scx {
namespace platform {
class File;
}

// An empty name has no classification; otherwise the cache answers. Ten 0s
// (not classified yet) while the service cannot be had, so that a later ask
// tries again. False only when no cache entry could be had.
bool GetPanoseForFace(const char* faceName, CPanose& out);

// Spaces and hyphens removed, ASCII letters upper-cased; names compare byte by
// byte in this form.
std::string NormalisePanoseName(std::string_view name);
// The database file's bucket hash of a normalised name.
uint16_t HashPanoseName(std::string_view normalised);

// The service's database in its resource form: a header, 16-byte entries
// sorted by normalised name and a string area. Every offset is checked
// against the bytes it came in.
class CPanoseDatabase {
 public:
  // False when the header, the entries or the string area lie outside the
  // bytes; the bytes must outlive the database.
  bool Load(std::span<const uint8_t> bytes);
  // A search by halving for the normalised name. A name that starts outside
  // the string area or runs past its end ends the search without a match.
  bool Find(std::string_view normalised, CPanose& out) const;

 private:
  std::span<const uint8_t> entries_;
  std::span<const uint8_t> names_;
};

// The optional database file: a header, a table of buckets chosen by the
// name's hash, and the buckets. Opened once and kept open, with the bucket
// table in memory; each lookup reads one bucket.
class CPanoseDatabaseFile {
 public:
  CPanoseDatabaseFile();
  ~CPanoseDatabaseFile();
  CPanoseDatabaseFile(const CPanoseDatabaseFile&) = delete;
  CPanoseDatabaseFile& operator=(const CPanoseDatabaseFile&) = delete;

  // False, leaving no file, when the file cannot be read or its header or
  // bucket table does not hold.
  bool Open(const std::string& path);
  bool IsOpen() const { return file_ != nullptr; }
  // The first entry of the name's bucket whose normalised name equals it. A
  // bucket outside the file, an entry count past the bucket, or a name that
  // starts or ends outside it makes the bucket find nothing.
  bool Find(std::string_view normalised, CPanose& out);

 private:
  std::unique_ptr<platform::File> file_;
  uint64_t fileSize_ = 0;
  std::vector<uint16_t> buckets_;
  std::vector<uint8_t> bucket_;
};

// The classification service: one instance a process, entered in a registry
// under the process's id.
class CPanoseMapper {
 public:
  static constexpr uint16_t kNoMemory = 25000;
  static constexpr uint16_t kFailure = 25018;
  static constexpr uint16_t kMode = 2;

  // 0 with the instance in out; kNoMemory or kFailure otherwise. The face
  // (null for the stock variable-pitch face) is the default face.
  static uint16_t Create(CPanoseMapper** out, const char* face, void* window, void* deviceContext);
  // 10 when the ten bytes were written; 0 for another process's instance or
  // another mode.
  static uint16_t GetPanose(CPanoseMapper* instance, uint16_t mode, const char* name, uint8_t* out);
  // Leaves the registry.
  ~CPanoseMapper();

  CPanoseMapper(const CPanoseMapper&) = delete;
  CPanoseMapper& operator=(const CPanoseMapper&) = delete;

 private:
  using NamePairs = std::vector<std::pair<std::string, std::string>>;

  CPanoseMapper() = default;
  uint16_t Load(const char* face);
  // The database, the file, the installed font, or ten 1s.
  CPanose Lookup(std::string_view name);
  static bool LoadNamePairs(std::span<const uint8_t> bytes, NamePairs& out);

  uint32_t process_ = 0;
  void* window_ = nullptr;
  void* deviceContext_ = nullptr;
  CPanoseDatabase database_;
  CPanoseDatabaseFile file_;
  bool fileTried_ = false;
  std::string defaultFace_;
  CPanose defaultPanose_{};
  uint16_t values_[3] = {};
  std::string face_;
  CPanose facePanose_{};
  NamePairs namePairs_;
  NamePairs substitutePairs_;
  uint8_t result_[11] = {};
};

// The process-wide cache: most recently asked first, at most 300 entries.
class CPanoseCache {
 public:
  static constexpr uint16_t kCapacity = 300;

  static CPanoseCache& Instance();
  ~CPanoseCache();

  // The entry's classification; a miss asks the service. False only when no
  // entry could be had.
  bool FindOrAdd(const char* name, CPanose& out);
  // Whether an entry names it, without moving the entry.
  bool Holds(const char* name) const;
  uint16_t Count() const { return count_; }
  // Drops every entry.
  void Clear();

 private:
  struct Entry {
    Entry* prev = nullptr;
    Entry* next = nullptr;
    std::string requested;
    std::string used;
    CPanose panose{};
  };

  CPanoseCache() = default;
  Entry* Find(const char* name);
  // Null when no entry could be had (hadEntry false) or when the service
  // gave nothing (the entry is let go).
  Entry* Add(const char* name, bool& hadEntry);
  Entry* TakeEntry();
  void Unlink(Entry* entry);
  void PushFront(Entry* entry);

  Entry* head_ = nullptr;
  Entry* tail_ = nullptr;
  uint16_t count_ = 0;
};

// Where the service finds its resources; a test can stand in its own (null
// puts the library's own back).
using PanoseResourceLookup = std::span<const uint8_t> (*)(uint16_t type, uint16_t id);
void SetPanoseResourceLookup(PanoseResourceLookup lookup);

// Drops the cache and the service, so that the next ask starts over (tests
// change the service's data between cases this way).
void ResetFontClassification();

}  // namespace scx

#endif
