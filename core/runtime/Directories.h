// Well-known directories, chosen by a directory kind, and the helpers that
// build, split and change paths. Paths are 8-bit texts of at most 255 bytes;
// both "/" and "\" separate their parts, and a joined path gets "/". A helper
// whose result would not fit its buffer or the path limit changes nothing and
// answers false.
#ifndef SCX_CORE_RUNTIME_DIRECTORIES_H
#define SCX_CORE_RUNTIME_DIRECTORIES_H

#include <cstddef>
#include <cstdint>

namespace scx {

class CDynString;

inline constexpr size_t kMaxPathLength = 255;
// The size of the callers' path buffers, terminator included.
inline constexpr size_t kPathBufferSize = 260;

inline constexpr uint16_t kCurrentDirectory = 1;
inline constexpr uint16_t kProgramDirectory = 2;
inline constexpr uint16_t kCurrentDrive = 3;
inline constexpr uint16_t kWindowsDirectory = 13;
inline constexpr uint16_t kTempDirectory = 19;
inline constexpr uint16_t kBackupDirectory = 22;
inline constexpr uint16_t kProgramDisplayDirectory = 24;
inline constexpr uint16_t kComponentsDirectory = 37;

// The kind of MakeTempFileName that makes a file.
inline constexpr uint16_t kTempFileInTempDirectory = 1;

// Reads a string property of the object at an object path into out (empty
// when there is none). The request layer installs it at start-up; until then
// the directories set in the preferences are all unset.
using StringPropertyReader = void (*)(CDynString& out, uint16_t path, uint16_t property);
void SetStringPropertyReader(StringPropertyReader reader);
// Through the installed reader; out is empty when none is installed.
void ReadStringPropertyOnPath(CDynString& out, uint16_t path, uint16_t property);

// Empties out, then fills it with the directory of that kind; kinds without a
// directory, and directories longer than the path limit, give the empty text.
void GetDirectoryPath(CDynString& out, uint16_t kind);
// The directory the preferences name for a preference kind (4 to 7, 22, 34,
// 41), without the kind's fallback: empty while the preference is unset.
void GetPreferenceDirectory(CDynString& out, uint16_t kind);
// The directory joined with the file name; false (out empty) when the
// directory is empty or the path too long.
bool BuildPath(CDynString& out, uint16_t kind, const char* fileName);
// The same with the file name of string resource id.
bool BuildResourcePath(CDynString& out, uint16_t kind, uint32_t stringId);
// Empties out; kind 1 creates a new file "sx7XXXX.tmp" of its own in the
// temporary directory (never one that exists) and names it in out. False
// for other kinds and when no file could be made.
bool MakeTempFileName(CDynString& out, uint16_t kind);

// out = directory, "/" unless it ends with a separator, file name. out may
// hold the directory itself. An empty directory gives the file name alone.
bool JoinPath(CDynString& out, const char* directory, const char* fileName);
// Splits at the last separator: the directory before it (none when the path
// has none), the file name after it into a buffer of fileNameSize bytes.
// directory may be null.
bool SplitPath(const char* path, CDynString* directory, char* fileName, size_t fileNameSize);
bool GetFileNamePart(const char* path, char* buffer, size_t size);
bool GetDirectoryPart(const char* path, CDynString& out);
// Keeps the path up to its last separator and puts the file name after it;
// a path without a separator becomes the file name.
bool ReplaceFileName(CDynString& path, const char* fileName);
// At the name's last dot (when no separator follows it) the extension takes
// the place of the old one: at most four bytes when it starts with ".", else
// three. Without such a dot the extension is appended whole.
bool SetExtension(char* fileName, size_t size, const char* extension);
bool ReplaceExtension(CDynString& path, const char* extension);
// Adds "/" unless the text ends with a separator.
void AppendBackslash(CDynString& text);
// Both paths begin with the same drive letter and ":".
bool IsSameDrive(const char* a, const char* b);

// The name a file is shown under: its file-name part. Names keep their case.
enum class FileTitleKind : uint8_t { kFileName, kShownTitle };
bool GetFileTitleOrName(const char* path, char* out, size_t size, FileTitleKind kind);
// The shown title of a non-empty path, else the empty text.
bool GetFileTitleText(const char* path, char* out, size_t size);
bool GetDirectoryPartLower(const char* path, CDynString& out);

// Appends the current directory to out.
void GetCurrentDirectoryPath(CDynString& out);
// Appends the current drive: nothing, paths here have no drive.
void GetCurrentDrive(CDynString& out);
// The directory of the engine's own module file, without a trailing
// separator; computed once. The display directory is the same path.
void GetProgramDirectory(CDynString& out);
void GetProgramDisplayDirectory(CDynString& out);
// The "WINDOWS_DIRECTORY" setting, else the temporary directory.
void GetWindowsDirectoryPath(CDynString& out);
// TMPDIR, else the system's temporary directory, without a trailing separator.
void GetTempDirectory(CDynString& out);
// A new file of its own in the temporary directory, as MakeTempFileName.
bool MakeTempFilePath(CDynString& out);
// The engine's own module file; false when it does not fit.
bool GetProgramModulePath(char* buffer, size_t size);
// The directory of a loaded module's file (null: the engine's own), without
// a trailing separator; empty when the module has no file.
void GetModuleDirectory(CDynString& out, void* module);
// A module's file name in parts, each optional: the drive (none here), the
// directory with its trailing separator, the name, the extension from its dot.
void SplitModulePath(void* module, CDynString* drive, CDynString* directory, CDynString* name, CDynString* extension);
bool IsDirectoryPath(const char* path);
bool IsWritableDirectory(const char* path);

// The "AltComponents" setting, else "LocalPath" (a value longer than 255
// bytes counts as unset); one that is not absolute lies in the program
// directory. 0 with the path in the buffer, 3 when neither is set or the
// result does not fit.
inline constexpr int kComponentsSettingMissing = 3;
int ReadComponentsPathSetting(char* buffer, size_t size);
// The setting's directory when there is one, else the program directory.
void GetComponentsDirectory(CDynString& out);

}  // namespace scx

#endif
