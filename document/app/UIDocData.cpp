/*
 * Copies, reads and writes a document's user-interface settings and answers for the file the
 * document is tied to. Reading fills local parts first and commits them together, and writing puts
 * the same parts out in the same order. The file name and its title belong together: a different
 * name empties the title, and the next request works it out again.
 */
#include "document/app/UIDocData.h"

#include <cstring>

#include "core/object/ObjectStream.h"
#include "core/runtime/Directories.h"
#include "platform/FileSystem.h"

namespace scx {

namespace {
// Room for a file title; longer names are cut by the title helper.
constexpr size_t kTitleBytes = 260;
}  // namespace

void CUIDocData::CopyFrom(const CUIDocData& other) {
  namedTexts_.CopyFrom(other.namedTexts_);
  autoRun_.CopyFrom(other.autoRun_);
  source_.CopyFrom(other.source_);
  flags_ = other.flags_;
  fileType_.Assign(other.fileType_);
  secondFileType_.Assign(other.secondFileType_);
  storedPath_.Assign(other.storedPath_);
  value151_ = other.value151_;
  copiedText_.Assign(other.copiedText_);
  value37_ = other.value37_;
  value9_ = other.value9_;
  value232_ = other.value232_;
  fileName_.Assign(other.fileName_);
  value739_ = other.value739_;
  hostText_.Assign(other.hostText_);
  cachedTitle_.Assign(other.cachedTitle_);
}

bool CUIDocData::Read(CObjectStream& stream) {
  // Read whole into parts of their own first, so a cut or damaged record
  // changes nothing here.
  CNamedTextList texts;
  CAutoRunMacroSettings macros;
  CSourceRecord source;
  CAtomString path;
  uint16_t flags = 0;
  if (!texts.Read(stream) || !macros.Read(stream) || !source.Read(stream) || !path.ReadNarrow(stream) ||
      !stream.ReadU16(flags) || !stream.SkipExtensionBlocks()) {
    return false;
  }
  namedTexts_.CopyFrom(texts);
  autoRun_.CopyFrom(macros);
  source_.CopyFrom(source);
  storedPath_.Assign(path);
  // Bits are added, not replaced: 0x1 here and 0x8 from the stream give 0x9. Only the low byte of
  // the stored number counts.
  flags_ = static_cast<uint8_t>(flags_ | (flags & 0xFF));
  return true;
}

void CUIDocData::Write(CObjectStream& stream) const {
  namedTexts_.Write(stream);
  autoRun_.Write(stream);
  source_.Write(stream);
  storedPath_.WriteNarrow(stream);
  // Flags 0x0B go out as 0x08, so the marked and frozen bits are not kept.
  stream.WriteU16(flags_ & kFlagStored);
  stream.WriteEndOfBlocks();
}

bool CUIDocData::SetFileName(const char* name) {
  if (!name) name = "";
  if (fileName_.EqualsText(name)) return true;
  cachedTitle_.Empty();
  if (*name == '\0') {
    fileName_.Empty();
    return true;
  }
  CDynString replaced(name);
  // A length that differs from the text's means the string did not take it whole; the old name
  // then stays.
  if (replaced.GetLength() != std::strlen(name)) return false;
  fileName_.Assign(replaced);
  return true;
}

const char* CUIDocData::FileTitle() {
  // An empty title counts as not cached, so one that could not be made is tried again on the next
  // call.
  if (cachedTitle_.GetLength() == 0 && fileName_.GetLength() != 0) {
    char title[kTitleBytes] = "";
    if (GetFileTitleOrName(fileName_.GetText(), title, sizeof title, FileTitleKind::kShownTitle)) {
      cachedTitle_.AssignText(title);
    }
  }
  return cachedTitle_.GetText();
}

uint32_t CUIDocData::FileSize() const {
  platform::FileInfo info;
  if (!*FileName() || platform::CurrentFileSystem().Stat(FileName(), &info) != 0) return 0;
  return static_cast<uint32_t>(info.size);
}

}  // namespace scx
