// A named stored version: a history entry that marks the state of the
// document when it was made, with its author, editors and times. Stored in
// the history block as a 'UVer' record.
#ifndef SCX_DOCUMENT_STOREDVERSION_H
#define SCX_DOCUMENT_STOREDVERSION_H

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/containers/IntrusiveList.h"
#include "core/strings/AtomString.h"
#include "document/history/VersionEntry.h"

namespace scx {

class CDynString;
class CObjectStream;

class CStoredVersion : public CVersionEntry {
 public:
  static constexpr uint32_t kTag = 0x72655655;  // 'UVer'
  // Tag, length, number, three times, two counts and the end word.
  static constexpr size_t kFixedSize = 28;

  CStoredVersion();
  ~CStoredVersion() override;

  void Describe(std::string& out) const override;
  void SetName(const char* text) override { name_.SetTextOrNone(text); }
  bool IsStoredVersion() const override { return true; }

  const char* GetName() const { return name_.GetAtom() == kNoAtom ? nullptr : name_.GetText(); }
  const char* GetAuthor() const { return author_.GetAtom() == kNoAtom ? nullptr : author_.GetText(); }
  // The author, and the initials list reset to these initials and those of
  // every editor entry.
  void SetAuthor(const char* name, const char* initials);
  // Adds initials unless the list has them.
  void AddAuthorInitials(const char* initials);
  // Author and initials as given, both times now, revision count 0.
  void ResetFromPreferences(const char* userName, const char* userInitials);
  // The creation and revision times as a short date or a time of day,
  // appended to out.
  void FormatCreationDate(CDynString& out) const;
  void FormatCreationTime(CDynString& out) const;
  void FormatRevisionDate(CDynString& out) const;
  void FormatRevisionTime(CDynString& out) const;
  uint16_t CountInitials() const { return initials_.Count(); }
  const char* InitialsAt(uint16_t index) const;
  CIntrusiveList& Editors() { return editors_; }

  uint32_t creationTime = 0;
  uint32_t revisionTime = 0;
  uint32_t revisionCount = 0;

  // Bytes of the 'UVer' record in that stream.
  size_t RecordSize(CObjectStream& stream) const;
  // The whole record, tag first; the caller has checked that it fits.
  void WriteRecord(CObjectStream& stream) const;
  // The fields after the tag and length, bounded by the record's length;
  // false when the record is cut or its lists overrun it.
  bool ReadFields(CObjectStream& stream, size_t length);

  // Deleting a version hides its entries up to the next stored version;
  // undoing the deletion shows them again.
  void HideRange();
  void ShowRange();
  // A deletion that can no longer be undone: the version is dead and lets
  // go of the use that kept it.
  void DiscardDeleted();

 private:
  void ClearInitials();

  CAtomString name_;
  CIntrusiveList editors_;
  CAtomString author_;
  CIntrusiveList initials_;
};

}  // namespace scx

#endif
