// The side streams a save writes beside the object stream, "Preview" (carried
// over unchanged from the file the document was read from) and
// "FileProtection" (readable without opening the document), and the storage
// events that tell every embedded object of the document that its storage
// follows the document into the new file.
#ifndef SCX_STORAGE_STORAGEEVENTS_H
#define SCX_STORAGE_STORAGEEVENTS_H

#include <cstdint>
#include <string>

#include "storage/FileStatus.h"

namespace scx {

class CObjectFile;
class CStorage;
class CStoredDocument;

inline constexpr char kPreviewStream[] = "Preview";
inline constexpr char kFileProtectionStream[] = "FileProtection";

// The before-save event over every version, then "Preview" (unprotected
// documents only) and "FileProtection", under their "Tmp" names unless fresh.
FileStatus WriteSideStreams(CStoredDocument& document, CObjectFile& file, CStorage& root, bool fresh, uint16_t kind);
// The after-write event, then both side streams take their final names.
FileStatus ReplaceSideStreams(CStoredDocument& document, CObjectFile& file, CStorage& root);
// "FileProtection" under the name given.
FileStatus WriteFileProtectionStream(CStoredDocument& document, CStorage& root, const std::string& name);
// Copies the attached reader's "Preview"; a failed copy leaves none. 0 always.
FileStatus WritePreviewStream(CStoredDocument& document, CStorage& root, const std::string& name);
bool HasPreviewStream(CStoredDocument& document);

// Clears the marks of the storage events before a save.
void ClearStorageMarks(CStoredDocument& document);
void SendEndWriteEvent(CStoredDocument& document);
void SendCommitEvent(CStoredDocument& document, FileStatus status, uint16_t kind);
void SendSaveTimeEvent(CStoredDocument& document);
void SendDestructionEvent(CStoredDocument& document);

}  // namespace scx

#endif
