// A document's record of user-interface settings: the file it was opened
// from and is saved to, its file type, named texts, auto-run macro settings
// and a few flags and numbers. Only the named texts, the macro settings, the
// source record, the stored path and one flag are stored with the document.
#ifndef SCX_DOCUMENT_UIDOCDATA_H
#define SCX_DOCUMENT_UIDOCDATA_H

#include <cstdint>

#include "core/strings/AtomString.h"
#include "core/strings/DynString.h"
#include "core/values/NamedTextList.h"
#include "core/values/SourceRecord.h"
#include "document/app/AutoRunMacroSettings.h"

namespace scx {

class CObjectStream;

class CUIDocData {
 public:
  static constexpr uint8_t kFlagMarked = 0x1;  // property 53
  static constexpr uint8_t kFlagFrozen = 0x2;  // property 26: settings are not changed
  static constexpr uint8_t kFlagStored = 0x8;  // the one flag kept in the file

  CUIDocData() = default;
  CUIDocData(const CUIDocData&) = delete;
  CUIDocData& operator=(const CUIDocData&) = delete;

  // Copies everything a document copy keeps, the cached title too.
  void CopyFrom(const CUIDocData& other);
  // A damaged record fails the read and leaves this record as it was.
  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;

  CNamedTextList& NamedTexts() { return namedTexts_; }
  CAutoRunMacroSettings& AutoRunMacros() { return autoRun_; }
  CSourceRecord& Source() { return source_; }

  uint8_t Flags() const { return flags_; }
  bool HasFlag(uint8_t flag) const { return (flags_ & flag) != 0; }
  void SetFlag(uint8_t flag, bool on) { flags_ = static_cast<uint8_t>(on ? flags_ | flag : flags_ & ~flag); }

  CAtomString& FileType() { return fileType_; }
  CAtomString& SecondFileType() { return secondFileType_; }
  CAtomString& StoredPath() { return storedPath_; }
  CAtomString& HostText() { return hostText_; }
  uint16_t& Value151() { return value151_; }
  uint16_t& Value37() { return value37_; }
  uint16_t& Value9() { return value9_; }
  uint16_t& Value232() { return value232_; }
  int32_t Value739() const { return value739_; }

  const char* FileName() const { return fileName_.GetText(); }
  // A name that differs (as text) from the current one empties the cached
  // title; false when the name cannot be kept.
  bool SetFileName(const char* name);
  // The file title of the file name, cached until the name changes.
  const char* FileTitle();
  // The size of the named file as it is on disk; 0 without a name or file.
  uint32_t FileSize() const;

 private:
  CNamedTextList namedTexts_;
  CAutoRunMacroSettings autoRun_;
  CSourceRecord source_;
  uint8_t flags_ = 0;
  CAtomString fileType_;
  CAtomString secondFileType_;
  CAtomString storedPath_;
  uint16_t value151_ = 0;
  CAtomString copiedText_;  // copied with the record, not shown
  uint16_t value37_ = 0;
  uint16_t value9_ = 0;
  uint16_t value232_ = 0;
  CDynString fileName_;
  int32_t value739_ = 0;
  CAtomString hostText_;  // property 681
  CDynString cachedTitle_;
};

}  // namespace scx

#endif
