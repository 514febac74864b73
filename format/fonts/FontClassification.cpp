/*
 * Gives the PANOSE classification of a font face by its name. GetPanoseForFace asks a cache kept
 * in order of last use; on a miss the cache asks one shared mapper, made when first needed. The
 * mapper searches a sorted resource, then a hashed file, then the installed fonts. Names in the
 * resource and the file are compared in upper case without spaces and hyphens, while the cache
 * compares them exactly.
 */
#include "format/fonts/FontClassification.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "core/runtime/Resources.h"
#include "platform/FileSystem.h"
#include "platform/InstalledFonts.h"
#include "platform/Module.h"
#include "platform/Process.h"
#include "platform/Settings.h"
#include "resources/PanoseResources.h"

namespace scx {
namespace {

constexpr uint16_t kMagic = 0x6512;
constexpr uint16_t kVersion = 4;
// An entry starts with the 16-bit offset of its name and holds the classification from byte 6 on;
// the resource and the file share this shape.
constexpr size_t kEntrySize = 16;
constexpr size_t kDatabaseHeaderSize = 24;
constexpr size_t kFileHeaderSize = 20;
// Of the default-face resource only this much is taken.
constexpr size_t kDefaultFaceLimit = 132;

// Puts the value together from single bytes, low byte first, so the data needs no alignment and
// the host's byte order does not matter: 12 65 in hex reads as 0x6512.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) { return U16(p) | static_cast<uint32_t>(U16(p + 2)) << 16; }

// In PANOSE a 0 means any and a 1 means no fit, so a face that no source knows gets 1 in every
// place.
CPanose NoClassification() {
  CPanose panose;
  panose.fill(1);
  return panose;
}

bool Dropped(char c) { return c == ' ' || c == '-'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares a normalised name with a stored one normalised on the way, so
// that no copy is made; the stored name ends at its terminator or its end.
int CompareNormalised(std::string_view normalised, std::span<const uint8_t> stored) {
  size_t i = 0;
  for (uint8_t raw : stored) {
    const char c = static_cast<char>(raw);
    if (c == '\0') break;
    if (Dropped(c)) continue;
    // The normalised name ran out first and sorts before the stored one: ARIAL against "Arial
    // Black" skips the space and returns -1 at the B.
    if (i == normalised.size()) return -1;
    // Bytes are compared unsigned, so characters above 127 sort after the ASCII ones whatever the
    // sign of char; the binary search relies on this order.
    const auto a = static_cast<uint8_t>(normalised[i++]);
    const auto b = static_cast<uint8_t>(Upper(c));
    if (a != b) return a < b ? -1 : 1;
  }
  return i == normalised.size() ? 0 : 1;
}

// The zero-ended name at the offset, or nothing when it starts or ends
// outside the bytes.
std::optional<std::span<const uint8_t>> NameAt(std::span<const uint8_t> bytes, size_t offset) {
  if (offset > bytes.size()) return std::nullopt;
  std::span<const uint8_t> rest = bytes.subspan(offset);
  const auto end = std::find(rest.begin(), rest.end(), 0);
  if (end == rest.end()) return std::nullopt;
  return rest.first(static_cast<size_t>(end - rest.begin()));
}

std::span<const uint8_t> OwnResource(uint16_t type, uint16_t id) { return PanoseResource(type, id); }

PanoseResourceLookup g_lookup = &OwnResource;

struct RegistryEntry {
  uint32_t process;
  CPanoseMapper* instance;
};
std::vector<RegistryEntry>* g_registry = nullptr;
CPanoseMapper* g_mapper = nullptr;

RegistryEntry* RegistryEntryOf(uint32_t process) {
  if (!g_registry) return nullptr;
  for (RegistryEntry& entry : *g_registry) {
    if (entry.process == process) return &entry;
  }
  return nullptr;
}

// A failed creation leaves the pointer null, so that the next ask tries again.
CPanoseMapper* OpenPanoseMapper() {
  if (!g_mapper) {
    CPanoseMapper* made = nullptr;
    if (CPanoseMapper::Create(&made, nullptr, nullptr, nullptr) == 0) g_mapper = made;
  }
  return g_mapper;
}

// False when the service wrote nothing.
bool MapFaceToPanose(const char* name, CPanose& out) {
  CPanoseMapper* mapper = OpenPanoseMapper();
  return mapper && CPanoseMapper::GetPanose(mapper, CPanoseMapper::kMode, name, out.data()) == out.size();
}

}  // namespace

// The result is never longer than the name, so it is sized once and cut at the end: "Times
// New-Roman" gives TIMESNEWROMAN. Characters outside a to z keep their value.
std::string NormalisePanoseName(std::string_view name) {
  std::string out(name.size(), '\0');
  size_t n = 0;
  for (char c : name) {
    if (!Dropped(c)) out[n++] = Upper(c);
  }
  out.resize(n);
  return out;
}

// The result picks the bucket in the database file, so any change here would send searches to the
// wrong buckets. Each step is cut to 16 bits, and bytes count as signed, so 0xE9 adds -23. For AB
// the value is 65 after the A, then 8 + 2080 + 66 = 2154.
uint16_t HashPanoseName(std::string_view normalised) {
  uint16_t h = 0;
  for (char c : normalised) {
    const auto b = static_cast<int8_t>(c);
    h = static_cast<uint16_t>((h >> 3) + (h << 5) + b);
  }
  return h;
}

// ---- The database resource ----

bool CPanoseDatabase::Load(std::span<const uint8_t> bytes) {
  // Emptied first, so that after a failed load Find has no entries and finds nothing. After a good
  // load both spans point into the caller's bytes, which must outlive their use here.
  entries_ = {};
  names_ = {};
  if (bytes.size() < kDatabaseHeaderSize) return false;
  const size_t count = U16(bytes.data() + 6);
  const size_t areaSize = U16(bytes.data() + 20);
  const size_t areaOffset = U16(bytes.data() + 22);
  const size_t entriesEnd = kDatabaseHeaderSize + count * kEntrySize;
  // The offset is tested before it is subtracted, since the unsigned difference would wrap
  // otherwise. With 100 entries the table ends at 24 + 1600 = 1624.
  if (entriesEnd > bytes.size() || areaOffset > bytes.size() || areaSize > bytes.size() - areaOffset) return false;
  entries_ = bytes.subspan(kDatabaseHeaderSize, count * kEntrySize);
  names_ = bytes.subspan(areaOffset, areaSize);
  return true;
}

// A binary search over the half-open range from low to high; it needs the entries sorted by
// normalised name in the order CompareNormalised uses. A name offset outside the area ends the
// search as not found, and out is written only on a match.
bool CPanoseDatabase::Find(std::string_view normalised, CPanose& out) const {
  size_t low = 0;
  size_t high = entries_.size() / kEntrySize;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const uint8_t* entry = entries_.data() + middle * kEntrySize;
    const size_t offset = U16(entry);
    // A name at the area's very end is empty.
    std::optional<std::span<const uint8_t>> name =
        offset == names_.size() ? std::span<const uint8_t>{} : NameAt(names_, offset);
    if (!name) return false;
    const int order = CompareNormalised(normalised, *name);
    if (order == 0) {
      std::copy_n(entry + 6, out.size(), out.begin());
      return true;
    }
    if (order < 0) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return false;
}

// ---- The database file ----

CPanoseDatabaseFile::CPanoseDatabaseFile() = default;
CPanoseDatabaseFile::~CPanoseDatabaseFile() = default;

bool CPanoseDatabaseFile::Open(const std::string& path) {
  file_.reset();
  buckets_.clear();
  bucket_.clear();
  std::unique_ptr<platform::File> file;
  uint64_t size = 0;
  if (platform::CurrentFileSystem().Open(path, 0, &file) != 0 || file->GetSize(&size) != 0) return false;
  uint8_t header[kFileHeaderSize];
  size_t got = 0;
  if (file->ReadAt(0, header, sizeof header, &got) != 0 || got != sizeof header) return false;
  const uint16_t bucketSize = U16(header + 8);
  const uint32_t tableOffset = U32(header + 12);
  const uint16_t tableSize = U16(header + 16);
  const uint16_t bucketCount = U16(header + 18);
  // A bucket count above 0 keeps the remainder in Find defined, and the table must hold exactly
  // two bytes a bucket, so 100 buckets need 200. The table offset is tested against the size
  // before the subtraction, which could wrap.
  if (U16(header) != kMagic || U16(header + 2) != kVersion || U16(header + 6) == 0 || bucketSize == 0 ||
      tableOffset == 0 || bucketCount == 0 || tableSize != 2u * bucketCount || tableOffset > size ||
      tableSize > size - tableOffset) {
    return false;
  }
  std::vector<uint8_t> table(tableSize);
  if (file->ReadAt(tableOffset, table.data(), table.size(), &got) != 0 || got != table.size()) return false;
  buckets_.resize(bucketCount);
  for (size_t i = 0; i < bucketCount; ++i) buckets_[i] = U16(table.data() + 2 * i);
  // One buffer of the bucket size serves every Find, which overwrites it.
  bucket_.resize(bucketSize);
  fileSize_ = size;
  // Set last, so that a failure at any earlier step leaves no file and Find returns false.
  file_ = std::move(file);
  return true;
}

bool CPanoseDatabaseFile::Find(std::string_view normalised, CPanose& out) {
  if (!file_) return false;
  // The table holds offsets in units of four bytes, so 25 means byte 100 and 16 bits reach up to
  // byte 262140. A 0 marks a bucket that is not there.
  const uint64_t offset = uint64_t{buckets_[HashPanoseName(normalised) % buckets_.size()]} * 4;
  // A bucket is read at its full size, so one that would run past the end of the file is refused.
  if (offset == 0 || offset > fileSize_ || bucket_.size() > fileSize_ - offset) return false;
  size_t got = 0;
  if (file_->ReadAt(offset, bucket_.data(), bucket_.size(), &got) != 0 || got != bucket_.size()) return false;
  const std::span<const uint8_t> bucket(bucket_);
  if (bucket.size() < 2) return false;
  const size_t count = U16(bucket.data());
  // A bucket is a 16-bit count, the entries, and their names, whose offsets run from the bucket's
  // start. Three entries need 2 + 48 = 50 bytes.
  if (count * kEntrySize + 2 > bucket.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = bucket.data() + 2 + i * kEntrySize;
    const size_t nameOffset = U16(entry);
    // Offset 0 would point at the count, so it cannot be a name and the entry is passed over.
    if (nameOffset == 0) continue;
    std::optional<std::span<const uint8_t>> name = NameAt(bucket, nameOffset);
    if (!name) return false;
    if (CompareNormalised(normalised, *name) == 0) {
      std::copy_n(entry + 6, out.size(), out.begin());
      return true;
    }
  }
  return false;
}

// ---- The service ----

uint16_t CPanoseMapper::Create(CPanoseMapper** out, const char* face, void* window, void* deviceContext) {
  if (!out) return kFailure;
  if (!g_registry) {
    g_registry = new (std::nothrow) std::vector<RegistryEntry>();
    if (!g_registry) return kNoMemory;
  }
  auto* instance = new (std::nothrow) CPanoseMapper();
  if (!instance) return kNoMemory;
  instance->process_ = platform::CurrentProcessId();
  // An instance this process entered before is taken over.
  if (RegistryEntry* entry = RegistryEntryOf(instance->process_)) {
    entry->instance = instance;
  } else {
    g_registry->push_back({instance->process_, instance});
  }
  // The instance is registered before it loads; when loading fails, its destructor takes the entry
  // out again and the caller's pointer is not written.
  const uint16_t status = instance->Load(face);
  if (status != 0) {
    delete instance;
    return status;
  }
  instance->window_ = window;
  instance->deviceContext_ = deviceContext;
  *out = instance;
  return 0;
}

CPanoseMapper::~CPanoseMapper() {
  if (!g_registry) return;
  // Matches by instance and not by process, so destroying one whose entry was taken over leaves
  // the newer instance registered.
  std::erase_if(*g_registry, [this](const RegistryEntry& entry) { return entry.instance == this; });
}

uint16_t CPanoseMapper::Load(const char* face) {
  // The database comes first because the lookups of the default face and the resource face below
  // search it.
  if (!database_.Load(g_lookup(kPanoseDatabaseType, kPanoseDatabaseId))) return kFailure;

  defaultFace_ = face && *face ? std::string(face) : platform::StockVariablePitchFamily();
  defaultPanose_ = Lookup(defaultFace_);

  const std::span<const uint8_t> defaults = g_lookup(kRawDataResourceType, kPanoseDefaultFaceId);
  const std::span<const uint8_t> namePairs = g_lookup(kRawDataResourceType, kPanoseNamePairsId);
  if (defaults.empty() || namePairs.empty()) {
    database_ = {};
    return kFailure;
  }
  const std::span<const uint8_t> taken = defaults.first(std::min(defaults.size(), kDefaultFaceLimit));
  size_t at = 0;
  // A value that does not lie wholly inside the data becomes 0. The position moves on all the
  // same, so short data also skips the face name that follows the values.
  for (uint16_t& value : values_) {
    value = at + 2 <= taken.size() ? U16(taken.data() + at) : 0;
    at += 2;
  }
  if (at < taken.size()) {
    const std::span<const uint8_t> rest = taken.subspan(at);
    const auto end = std::find(rest.begin(), rest.end(), 0);
    face_.assign(rest.begin(), end);
  }
  facePanose_ = Lookup(face_);
  // When the named face is not installed, the default face replaces it together with its
  // classification, so that the two keep describing the same family.
  if (!platform::IsFamilyInstalled(face_)) {
    face_ = defaultFace_;
    facePanose_ = defaultPanose_;
  }
  LoadNamePairs(namePairs, namePairs_);
  // The result is not looked at: without substitute pairs the list stays empty and loading still
  // succeeds.
  LoadNamePairs(g_lookup(kRawDataResourceType, kPanoseSubstitutePairsId), substitutePairs_);
  return 0;
}

// The data is a run of zero-ended texts taken two by two, and an empty first text ends the list:
// A, 0, B, 0, 0 gives the single pair A and B. A first text at the very end of the data gets an
// empty partner.
bool CPanoseMapper::LoadNamePairs(std::span<const uint8_t> bytes, NamePairs& out) {
  out.clear();
  size_t at = 0;
  // Each text runs to its terminator or the end of the data.
  auto next = [&](std::string& text) {
    const auto start = bytes.begin() + static_cast<ptrdiff_t>(at);
    const auto end = std::find(start, bytes.end(), 0);
    text.assign(start, end);
    at = static_cast<size_t>(end - bytes.begin()) + (end == bytes.end() ? 0 : 1);
  };
  while (at < bytes.size()) {
    std::pair<std::string, std::string> pair;
    next(pair.first);
    if (pair.first.empty()) break;
    next(pair.second);
    out.push_back(std::move(pair));
  }
  return !out.empty();
}

// The first source that knows the name wins. The database and the file get the normalised name,
// the installed fonts the name as given.
CPanose CPanoseMapper::Lookup(std::string_view name) {
  if (name.empty()) return NoClassification();
  const std::string normalised = NormalisePanoseName(name);
  CPanose panose{};
  if (database_.Find(normalised, panose)) return panose;
  if (!fileTried_) {
    // Set before the attempt, so that each mapper tries to open the file once at most, also when
    // that fails.
    fileTried_ = true;
    std::string path = platform::GetSetting("PANOSE_FILE").value_or(std::string());
    if (path.empty()) {
      char fileName[64];
      LoadResourceText(kPanoseFileNameString, fileName, sizeof fileName);
      const char* base = fileName;
      while (*base == '\\' || *base == '/') ++base;
      // A path from the setting is used as it is; the resource's file name loses its leading
      // separators and goes below the program's directory. If neither gives a name, the file stays
      // closed and its Find returns false.
      if (*base) path = platform::ProgramDirectory() + "/" + base;
    }
    if (!path.empty()) file_.Open(path);
  }
  if (file_.Find(normalised, panose)) return panose;
  platform::FontPanose installed{};
  if (platform::InstalledFacePanose(std::string(name), installed)) {
    std::copy(installed.begin(), installed.end(), panose.begin());
    return panose;
  }
  return NoClassification();
}

// Returns the number of bytes written to out, or 0 when the call is refused. Only the instance now
// registered for the running process is served, so one whose entry was taken over gets 0. The
// instance's fields are read before that check, so it must still be alive.
uint16_t CPanoseMapper::GetPanose(CPanoseMapper* instance, uint16_t mode, const char* name, uint8_t* out) {
  if (!instance || !out || mode != kMode) return 0;
  const uint32_t process = platform::CurrentProcessId();
  const RegistryEntry* entry = RegistryEntryOf(process);
  if (instance->process_ != process || !entry || entry->instance != instance) return 0;
  const CPanose panose = instance->Lookup(name ? std::string_view(name) : std::string_view());
  // The instance also keeps the last answer with a zero after it, so result_ needs one byte more
  // than a classification.
  std::copy(panose.begin(), panose.end(), instance->result_);
  instance->result_[panose.size()] = 0;
  std::copy(panose.begin(), panose.end(), out);
  return static_cast<uint16_t>(panose.size());
}

// ---- The cache ----

CPanoseCache& CPanoseCache::Instance() {
  static CPanoseCache cache;
  return cache;
}

CPanoseCache::~CPanoseCache() { Clear(); }

// Where a neighbour is missing, head_ or tail_ is moved instead, so this also works for the only
// entry. The entry is not freed and count_ does not change.
void CPanoseCache::Unlink(Entry* entry) {
  (entry->prev ? entry->prev->next : head_) = entry->next;
  (entry->next ? entry->next->prev : tail_) = entry->prev;
  entry->prev = entry->next = nullptr;
}

// Expects an entry that is in no list. In an empty list it becomes the tail as well.
void CPanoseCache::PushFront(Entry* entry) {
  entry->prev = nullptr;
  entry->next = head_;
  (head_ ? head_->prev : tail_) = entry;
  head_ = entry;
}

// Matches the name asked for or the name it was mapped to. A hit moves to the front, which keeps
// the entry unused for longest at the tail, where TakeEntry reuses it.
CPanoseCache::Entry* CPanoseCache::Find(const char* name) {
  for (Entry* entry = head_; entry; entry = entry->next) {
    if (entry->requested == name || entry->used == name) {
      if (entry != head_) {
        Unlink(entry);
        PushFront(entry);
      }
      return entry;
    }
  }
  return nullptr;
}

// The same test as in Find, but without changing the order.
bool CPanoseCache::Holds(const char* name) const {
  for (const Entry* entry = head_; entry; entry = entry->next) {
    if (entry->requested == name || entry->used == name) return true;
  }
  return false;
}

// The entry returned is counted but in no list, so the caller must either link it or delete it and
// lower count_. Below capacity a failed allocation returns null and evicts nothing.
CPanoseCache::Entry* CPanoseCache::TakeEntry() {
  if (count_ < kCapacity) {
    auto* entry = new (std::nothrow) Entry();
    if (entry) ++count_;
    return entry;
  }
  Entry* entry = tail_;
  Unlink(entry);
  // The reused entry lets go of what it held.
  entry->requested.clear();
  entry->used.clear();
  entry->panose.fill(0);
  return entry;
}

// hadEntry tells the two failures apart: false when no entry could be had, true when the face
// could not be classified.
CPanoseCache::Entry* CPanoseCache::Add(const char* name, bool& hadEntry) {
  Entry* entry = TakeEntry();
  hadEntry = entry != nullptr;
  if (!entry) return nullptr;
  entry->requested = name;
  entry->used.assign(entry->requested.size() + 1, '\0');
  MapFaceName(name, entry->used.data(), entry->used.size());
  entry->used.resize(std::strlen(entry->used.c_str()));
  if (!MapFaceToPanose(name, entry->panose)) {
    // Not classified yet: nothing is kept, so that the next ask tries again.
    delete entry;
    // This also holds for an entry reused from the tail, which was still counted: a full cache is
    // then left one short of kCapacity.
    --count_;
    return nullptr;
  }
  PushFront(entry);
  return entry;
}

// Returns false only when there was no memory for an entry. A face that could not be classified
// gives true with all zeros, so true alone does not mean that a classification was found.
bool CPanoseCache::FindOrAdd(const char* name, CPanose& out) {
  Entry* entry = Find(name);
  bool hadEntry = true;
  if (!entry) entry = Add(name, hadEntry);
  if (entry) {
    out = entry->panose;
    return true;
  }
  out.fill(0);
  return hadEntry;
}

void CPanoseCache::Clear() {
  while (Entry* entry = head_) {
    head_ = entry->next;
    delete entry;
  }
  tail_ = nullptr;
  count_ = 0;
}

// A null or empty name is answered at once and never enters the cache.
bool GetPanoseForFace(const char* faceName, CPanose& out) {
  if (!faceName || !*faceName) {
    out = NoClassification();
    return true;
  }
  return CPanoseCache::Instance().FindOrAdd(faceName, out);
}

// The lookup is used while a mapper loads, so a new one reaches the shared mapper only after
// ResetFontClassification has dropped it. Null brings back the built-in resources.
void SetPanoseResourceLookup(PanoseResourceLookup lookup) { g_lookup = lookup ? lookup : &OwnResource; }

// The cached answers came from the mapper, so both go together. Its destructor also removes its
// registry entry, and the next ask loads a new one that tries the file again.
void ResetFontClassification() {
  CPanoseCache::Instance().Clear();
  delete g_mapper;
  g_mapper = nullptr;
}

}  // namespace scx
