// What the file commands of the command layer share with their callers and
// tests: the request error codes they write, the file-type names they
// compare, the open flags they hand to file sources and the pieces of their
// work that need no document (name resolution, the choice of save mode).
#ifndef SCX_API_APPLICATION_FILECOMMANDS_H
#define SCX_API_APPLICATION_FILECOMMANDS_H

#include <cstdint>
#include <string>

namespace scx {

// Request error codes of the file commands.
enum FileCommandError : uint16_t {
  kErrorNoSuchDirectory = 52,  // also an empty name
  kErrorFileNotFound = 53,
  kErrorTooManyOpenFiles = 67,
  kErrorCannotWrite = 70,
  kErrorAccessDenied = 75,
  kErrorCannotResolve = 76,
  kErrorCannotOpen = 101,
  kErrorProtectionCheck = 7004,
  kErrorContainerRefused = 7009,
};

// Open flags handed to a file source's open.
enum FileOpenFlag : uint16_t {
  kOpenRun = 0x0001,
  kOpenFromCallbacks = 0x0004,
  kOpenNested = 0x0100,
  kOpenRetry = 0x0200,
};

// String resources of the file-type names.
constexpr uint32_t kStringCurrentFileType = 6023;
constexpr uint32_t kStringPreviousFileType = 6024;
constexpr uint32_t kStringTemplateFileType = 10079;
constexpr uint32_t kStringTemplateStamp = 6043;

// File-type names are held in buffers of this many bytes, terminator
// included; a longer one is refused.
constexpr size_t kFileTypeBytes = 64;
// File names are paths: at most this many bytes.
constexpr size_t kFileNameBytes = 255;

// The error code for a file status of the open path (0 for 0).
uint16_t OpenStatusError(uint16_t status);
// The error code for a file status of a save (0 for 0): a save that did not
// happen always leaves one, so that the host learns of it from the reference.
uint16_t SaveStatusError(uint16_t status);
// Whether an open adds a stored version by the document control's setting:
// 1 always; 2 when today is a later day than the last version's; 3 when the
// last version's day lies before this week's Monday (local time).
bool VersionDueOnOpen(int16_t control, int64_t lastVersion, int64_t now);
// Whether the type is the template file type (compared byte for byte).
bool IsTemplateFileType(const std::string& type);
// The save mode: 3 for a non-zero flag; otherwise 2 when the target name or
// the type differs from the recorded ones, 1 when both are equal.
uint16_t ChooseSaveMode(uint16_t modeFlag, const std::string& name, const std::string& type,
                        const std::string& recordedName, const std::string& recordedType);
// Whether the file exists (the test-exists open).
bool FileOpens(const std::string& name);
// The directory part of a name; empty when it has none.
std::string DirectoryPartOf(const std::string& name);

}  // namespace scx

#endif
