/*
 * Turns directory kind numbers into path text, and splits, joins and edits paths. GetDirectoryPath
 * sends a kind to a fixed directory or to a preference read through the installed property reader,
 * with a fallback kind when that is empty, and BuildPath joins a file name to the result.
 * AssignPath holds results to kMaxPathLength; lookups show failure as empty text or false. The
 * reader is process-wide and has to be set before preferences give anything but their fallbacks.
 */
#include "core/runtime/Directories.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "core/strings/StringFunctions.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/Module.h"
#include "platform/Settings.h"

namespace scx {
namespace {

constexpr size_t kResourceNameSize = 256;
constexpr uint16_t kPreferencesPath = 35;
constexpr uint16_t kUserInterfacePath = 105;
constexpr uint16_t kNoFallback = 0;

StringPropertyReader g_property_reader = nullptr;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The last separator of the text, or null; trail bytes never count.
const char* LastSeparator(const char* text) {
  const char* slash = FindLastCharInText(text, '/');
  const char* backslash = FindLastCharInText(text, '\\');
  if (!slash) return backslash;
  if (!backslash) return slash;
  return slash > backslash ? slash : backslash;
}

bool EndsWithSeparator(const char* text, size_t length) { return length > 0 && IsSeparator(text[length - 1]); }

bool Fits(size_t length) { return length <= kMaxPathLength; }

bool AssignPath(CDynString& out, const std::string& path) {
  if (!Fits(path.size())) return false;
  CDynString result(path.c_str());
  // A shorter length means the text held a null byte or was not copied in full; `out` is changed
  // only after this check, so it survives a failure.
  if (result.GetLength() != path.size()) return false;
  out.Assign(result);
  return true;
}

void AssignOrEmpty(CDynString& out, const std::string& path) {
  if (!AssignPath(out, path)) out.Empty();
}

bool IsAbsolute(const std::string& path) {
  return path.find(':') != std::string::npos || path.find("\\\\") != std::string::npos ||
         (!path.empty() && path[0] == '/');
}

// Stops at one character, so the root "/" stays whole, while "/tmp//" becomes "/tmp".
std::string WithoutTrailingSeparator(std::string path) {
  while (path.size() > 1 && IsSeparator(path.back())) path.pop_back();
  return path;
}

const std::string& ProgramDirectoryText() {
  static const std::string directory = platform::ProgramDirectory();
  return directory;
}

// One row: the property to read on a property path, and the directory kind to try when it is
// empty. Kind 41 reads property 599 on path 35 and falls back to 38, the program directory; kind
// 34 has no fallback and can stay empty.
struct PreferenceDirectory {
  uint16_t kind;
  uint16_t path;
  uint16_t property;
  uint16_t fallback;
};

constexpr PreferenceDirectory kPreferenceDirectories[] = {
    {4, kPreferencesPath, 190, 27},
    {5, kPreferencesPath, 32782, 25},
    {6, kPreferencesPath, 2, 24},
    {7, kPreferencesPath, 57, 26},
    {kBackupDirectory, kPreferencesPath, 56, kWindowsDirectory},
    {34, kUserInterfacePath, 283, kNoFallback},
    {41, kPreferencesPath, 599, 38},
};

const PreferenceDirectory* FindPreferenceDirectory(uint16_t kind) {
  for (const PreferenceDirectory& entry : kPreferenceDirectories)
    if (entry.kind == kind) return &entry;
  return nullptr;
}

bool IsProgramDirectoryKind(uint16_t kind) {
  return kind == kProgramDirectory || kind == 8 || kind == 23 || kind == 28 || kind == 29;
}

bool IsDisplayDirectoryKind(uint16_t kind) {
  return (kind >= kProgramDisplayDirectory && kind <= 27) || kind == 33 || kind == 38;
}

// The next candidate of a process-wide sequence, so that names made one after
// another differ before the file system is asked.
uint16_t NextTempNumber() {
  // The multiplication wraps at 32 bits and spreads the start: one second later, the low 16 bits
  // begin 31153 further on, modulo 65536.
  static uint32_t sequence = static_cast<uint32_t>(platform::CurrentTimeSeconds()) * 2654435761u;
  sequence += 1;
  uint16_t number = static_cast<uint16_t>(sequence);
  // Zero is not handed out, so after 65535 the sequence gives 1 twice.
  return number == 0 ? 1 : number;
}

}  // namespace

void SetStringPropertyReader(StringPropertyReader reader) { g_property_reader = reader; }

void ReadStringPropertyOnPath(CDynString& out, uint16_t path, uint16_t property) {
  out.Empty();
  if (g_property_reader) g_property_reader(out, path, property);
}

void GetDirectoryPath(CDynString& out, uint16_t kind) {
  // Needed before GetCurrentDirectoryPath, which appends; it also leaves unknown kinds with an
  // empty result.
  out.Empty();
  if (kind == kCurrentDirectory) {
    GetCurrentDirectoryPath(out);
  } else if (IsProgramDirectoryKind(kind)) {
    GetProgramDirectory(out);
  } else if (IsDisplayDirectoryKind(kind)) {
    GetProgramDisplayDirectory(out);
  } else if (kind == kWindowsDirectory) {
    GetWindowsDirectoryPath(out);
  } else if (kind == kTempDirectory) {
    GetTempDirectory(out);
  } else if (kind == kComponentsDirectory) {
    GetComponentsDirectory(out);
  } else if (const PreferenceDirectory* entry = FindPreferenceDirectory(kind)) {
    GetPreferenceDirectory(out, kind);
    // A row's fallback must not lead back to its own kind, or this call would recurse without end.
    if (out.GetLength() == 0 && entry->fallback != kNoFallback) GetDirectoryPath(out, entry->fallback);
  }
}

void GetPreferenceDirectory(CDynString& out, uint16_t kind) {
  out.Empty();
  if (const PreferenceDirectory* entry = FindPreferenceDirectory(kind))
    ReadStringPropertyOnPath(out, entry->path, entry->property);
  // An overlong property is treated as unset, which lets GetDirectoryPath go on to the fallback.
  if (!Fits(out.GetLength())) out.Empty();
}

bool BuildPath(CDynString& out, uint16_t kind, const char* fileName) {
  GetDirectoryPath(out, kind);
  if (out.GetLength() == 0) return false;
  // JoinPath copies the directory text before it writes, so passing the text of `out` itself
  // works. On failure it leaves the bare directory there, hence the Empty below.
  if (JoinPath(out, out.GetText(), fileName)) return true;
  out.Empty();
  return false;
}

bool BuildResourcePath(CDynString& out, uint16_t kind, uint32_t stringId) {
  char name[kResourceNameSize];
  LoadResourceText(stringId, name, sizeof name);
  return BuildPath(out, kind, name);
}

bool MakeTempFileName(CDynString& out, uint16_t kind) {
  out.Empty();
  if (kind != kTempFileInTempDirectory) return false;
  return MakeTempFilePath(out);
}

bool JoinPath(CDynString& out, const char* directory, const char* fileName) {
  std::string path(directory);
  // An empty directory adds no separator, so the name stays relative; "docs" and "docs/" both give
  // "docs/a.txt" for "a.txt".
  if (!path.empty() && !EndsWithSeparator(path.data(), path.size())) path += '/';
  path += fileName;
  return AssignPath(out, path);
}

// Cuts at the last separator and drops it: "docs/a.txt" gives "docs" and "a.txt". The length
// checks and the directory come before the name is copied, so a failure leaves both outputs as
// they were. When both outputs are wanted, `path` must not be the text of `directory`, since the
// name is read after that string is overwritten.
bool SplitPath(const char* path, CDynString* directory, char* fileName, size_t fileNameSize) {
  size_t length = std::strlen(path);
  if (!Fits(length)) return false;
  const char* separator = LastSeparator(path);
  const char* name = separator ? separator + 1 : path;
  size_t nameLength = std::strlen(name);
  if (fileName && nameLength >= fileNameSize) return false;
  if (directory && !AssignPath(*directory, std::string(path, separator ? separator - path : 0))) return false;
  if (fileName) std::memcpy(fileName, name, nameLength + 1);
  return true;
}

bool GetFileNamePart(const char* path, char* buffer, size_t size) { return SplitPath(path, nullptr, buffer, size); }

bool GetDirectoryPart(const char* path, CDynString& out) { return SplitPath(path, &out, nullptr, 0); }

bool ReplaceFileName(CDynString& path, const char* fileName) {
  const char* text = path.GetText();
  const char* separator = LastSeparator(text);
  // Keeps the separator, unlike SplitPath, and copies the text before `path` is reassigned.
  std::string result(text, separator ? separator + 1 - text : 0);
  result += fileName;
  return AssignPath(path, result);
}

bool SetExtension(char* fileName, size_t size, const char* extension) {
  size_t length = std::strlen(fileName);
  const char* dot = FindLastCharInText(fileName, '.');
  // A dot with a separator after it belongs to a directory, as in "v1.2/readme", so the extension
  // is appended instead.
  if (dot && LastSeparator(dot)) dot = nullptr;
  size_t keep = dot ? static_cast<size_t>(dot - fileName) : length;
  size_t added = std::strlen(extension);
  if (dot) {
    // Only a replacement is cut, to three characters after the dot: ".html" turns "report.doc"
    // into "report.htm" but "report" into "report.html". The extension has to bring its own dot,
    // because none is added.
    size_t most = extension[0] == '.' ? 4 : 3;
    if (added > most) added = most;
  }
  size_t total = keep + added;
  if (total >= size || !Fits(total)) return false;
  std::memmove(fileName + keep, extension, added);
  fileName[total] = '\0';
  return true;
}

bool ReplaceExtension(CDynString& path, const char* extension) {
  char name[kPathBufferSize];
  if (!GetFileNamePart(path.GetText(), name, sizeof name)) return false;
  if (!SetExtension(name, sizeof name, extension)) return false;
  return ReplaceFileName(path, name);
}

void AppendBackslash(CDynString& text) {
  if (!EndsWithSeparator(text.GetText(), text.GetLength())) text.AppendChar('/');
}

bool IsSameDrive(const char* a, const char* b) {
  // The empty checks come first so that reading the second character stays inside the text.
  // Letters are compared as they are, so "C:" and "c:" differ.
  return a[0] != '\0' && b[0] != '\0' && a[1] == ':' && b[1] == ':' && a[0] == b[0];
}

// Both kinds are the file-name part: names keep their case and extension
// here, and an empty path gives the empty name.
bool GetFileTitleOrName(const char* path, char* out, size_t size, FileTitleKind) {
  return GetFileNamePart(path, out, size);
}

bool GetFileTitleText(const char* path, char* out, size_t size) { return GetFileNamePart(path, out, size); }

bool GetDirectoryPartLower(const char* path, CDynString& out) { return GetDirectoryPart(path, out); }

void GetCurrentDirectoryPath(CDynString& out) {
  std::string current = platform::CurrentDirectory();
  if (Fits(current.size())) out.Append(current.c_str());
}

void GetCurrentDrive(CDynString&) {}

void GetProgramDirectory(CDynString& out) { AssignOrEmpty(out, ProgramDirectoryText()); }

void GetProgramDisplayDirectory(CDynString& out) { GetProgramDirectory(out); }

void GetWindowsDirectoryPath(CDynString& out) {
  std::optional<std::string> value = platform::GetSetting("WINDOWS_DIRECTORY");
  if (value && !value->empty() && Fits(value->size())) {
    AssignOrEmpty(out, WithoutTrailingSeparator(*value));
    return;
  }
  // Without a usable setting the temporary directory stands in, so this kind can still resolve.
  GetTempDirectory(out);
}

void GetTempDirectory(CDynString& out) { AssignOrEmpty(out, WithoutTrailingSeparator(platform::TempDirectory())); }

bool MakeTempFilePath(CDynString& out) {
  out.Empty();
  CDynString directory;
  GetTempDirectory(directory);
  if (directory.GetLength() == 0) return false;
  platform::FileSystem& fs = platform::CurrentFileSystem();
  constexpr uint32_t kFlags =
      platform::kOpenReadWrite | platform::kOpenCreate | platform::kOpenExclusive | platform::kOpenPrivate;
  // Every 16-bit number once at most, as the system's own namer tries.
  for (uint32_t attempt = 0; attempt < 0xFFFF; ++attempt) {
    char name[16];
    // Number 42 gives "sx7002A.tmp", 11 characters that fit the buffer with their terminator.
    std::snprintf(name, sizeof name, "sx7%04X.tmp", NextTempNumber());
    CDynString path;
    if (!JoinPath(path, directory.GetText(), name)) return false;
    std::unique_ptr<platform::File> file;
    // Opening with create and exclusive claims the name in one step, so a file already there is
    // not taken over. Only a taken name leads to another try; other errors end the search. On
    // success the file stays on disk for the caller to delete.
    int err = fs.Open(path.GetText(), kFlags, &file);
    if (err == EEXIST) continue;
    if (err != 0) return false;
    file->Close();
    // A file whose name cannot be handed back would be left for no one to delete.
    if (out.Assign(path) != path.GetLength()) {
      fs.Remove(path.GetText());
      return false;
    }
    return true;
  }
  return false;
}

bool GetProgramModulePath(char* buffer, size_t size) {
  std::string path = platform::ModuleFilePath(nullptr);
  if (path.empty() || !Fits(path.size()) || path.size() >= size) return false;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return true;
}

void GetModuleDirectory(CDynString& out, void* module) {
  out.Empty();
  std::string path = platform::ModuleFilePath(module);
  if (!Fits(path.size())) return;
  if (!GetDirectoryPart(path.c_str(), out)) out.Empty();
}

void SplitModulePath(void* module, CDynString* drive, CDynString* directory, CDynString* name, CDynString* extension) {
  std::string path = platform::ModuleFilePath(module);
  // An overlong path is split as if it were empty, so the parts come back empty.
  if (!Fits(path.size())) path.clear();
  const char* separator = LastSeparator(path.c_str());
  size_t nameStart = separator ? static_cast<size_t>(separator - path.c_str()) + 1 : 0;
  size_t dot = path.find_last_of('.');
  // "/opt/app/tool.so" has its name at 9 and its dot at 13, giving "/opt/app/", "tool" and ".so".
  // A dot before the name belongs to a directory and is ignored, so the extension is then empty.
  size_t nameEnd = dot != std::string::npos && dot >= nameStart ? dot : path.size();
  if (drive) drive->Empty();
  if (directory) AssignOrEmpty(*directory, path.substr(0, nameStart));
  if (name) AssignOrEmpty(*name, path.substr(nameStart, nameEnd - nameStart));
  if (extension) AssignOrEmpty(*extension, path.substr(nameEnd));
}

bool IsDirectoryPath(const char* path) {
  platform::FileInfo info;
  return path[0] != '\0' && platform::CurrentFileSystem().Stat(path, &info) == 0 && info.directory;
}

bool IsWritableDirectory(const char* path) {
  platform::FileInfo info;
  return path[0] != '\0' && platform::CurrentFileSystem().Stat(path, &info) == 0 && info.directory && !info.readOnly;
}

int ReadComponentsPathSetting(char* buffer, size_t size) {
  std::optional<std::string> value = platform::GetSetting("AltComponents");
  // LocalPath is read only when AltComponents is missing or too long; an empty AltComponents is
  // kept, succeeds, and makes GetComponentsDirectory use the program directory.
  if (!value || value->size() > kMaxPathLength) value = platform::GetSetting("LocalPath");
  if (!value || value->size() > kMaxPathLength) return kComponentsSettingMissing;
  // A relative value such as "parts" is taken as lying under the program directory.
  std::string path = IsAbsolute(*value) || value->empty() ? *value : ProgramDirectoryText() + "/" + *value;
  if (path.size() >= size) return kComponentsSettingMissing;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return 0;
}

void GetComponentsDirectory(CDynString& out) {
  out.Empty();
  char buffer[kPathBufferSize + 4];
  if (ReadComponentsPathSetting(buffer, sizeof buffer) == 0 && buffer[0] != '\0') {
    AssignOrEmpty(out, buffer);
    return;
  }
  GetProgramDirectory(out);
}

}  // namespace scx
