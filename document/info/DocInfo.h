// A document's information: description, author, times, editing minutes,
// cached counts, the author list and the user-defined field list.
#ifndef SCX_DOCUMENT_DOCINFO_H
#define SCX_DOCUMENT_DOCINFO_H

#include <cstdint>

#include "core/containers/IntrusiveList.h"
#include "core/object/ObjRef.h"
#include "core/strings/AtomString.h"
#include "document/info/AuthorEntry.h"

namespace scx {

class CAppDefaults;
class CDynString;
class CDocInfoFieldList;
class CFoundry;
class CDocument;
class CObjectStream;
class CRecountWorkList;

class CDocInfo {
 public:
  static constexpr uint8_t kStaleListEntries = 0x1;
  static constexpr uint8_t kStaleWords = 0x2;
  static constexpr uint8_t kStaleCharacters = 0x4;
  static constexpr uint8_t kStaleFileSize = 0x8;
  static constexpr uint8_t kAllStale = 0xFF;

  CDocInfo() = default;
  CDocInfo(const CDocInfo&) = delete;
  CDocInfo& operator=(const CDocInfo&) = delete;
  ~CDocInfo();

  // Author from preference 104, one author entry with initials 105, times
  // now and a new field list in the foundry (only a list a foundry holds is
  // written with the document).
  void InitNew(CAppDefaults& defaults, CFoundry* foundry);
  // Texts, times, minutes, counts, stale flags and authors; the field list
  // is copied into a new list in the foundry.
  void CopyFrom(const CDocInfo& other, CFoundry* into);
  void ResetForNewDocument(CAppDefaults& defaults);

  // The stored minutes include the current editing period.
  void Write(CObjectStream& stream) const;
  // Read standalone, the field-list reference is read past. A damaged
  // section (a field list that is the owner itself too) fails the read and
  // leaves the record as it was.
  bool Read(CObjectStream& stream, bool standalone, const CObjectHandle* owner = nullptr);

  // The entry of both name and initials, else a new entry at the end.
  CAuthorEntry* AddAuthor(const char* name, const char* initials);
  // The author becomes the name, and the only author entry.
  void SetAuthor(const char* name, const char* initials);
  CAuthorEntry* FirstAuthor() const { return static_cast<CAuthorEntry*>(authors_.First()); }
  uint16_t AuthorCount() const { return authors_.Count(); }
  const char* GetAuthor() const { return author_.GetText(); }

  const char* GetDescription() const { return description_.GetText(); }
  void SetDescription(const char* text) { description_.SetText(text); }
  const char* GetSecondText() const { return secondText_.GetText(); }
  void SetSecondText(const char* text) { secondText_.SetText(text); }
  const char* GetName() const { return name_.GetText(); }
  void SetName(const char* text) { name_.SetText(text); }

  // Append the time as a short date or a time of day.
  void FormatCreationDate(CDynString& out) const;
  void FormatCreationTime(CDynString& out) const;
  void FormatRevisionDate(CDynString& out) const;
  void FormatRevisionTime(CDynString& out) const;
  uint32_t GetCreationTime() const { return creationTime_; }
  void SetCreationTime(uint32_t seconds) { creationTime_ = seconds; }
  uint32_t GetRevisionTime() const { return revisionTime_; }
  void SetRevisionTime(uint32_t seconds) { revisionTime_ = seconds; }
  // Stored minutes plus whole minutes since the editing period began; a
  // clock set back adds nothing.
  uint32_t GetTotalEditMinutes() const;
  // The total becomes the minutes given; the editing period starts again.
  void SetTotalEditMinutes(uint32_t minutes);

  // Cached counts: a setter keeps the value and clears its stale flag.
  uint8_t StaleFlags() const { return stale_; }
  void SetMainListCount(uint32_t value) { Store(0, kStaleListEntries, value); }
  void SetWordCount(uint32_t value) { Store(1, kStaleWords, value); }
  void SetCharacterCount(uint32_t value) { Store(2, kStaleCharacters, value); }
  void SetFileSize(uint32_t value) { Store(3, kStaleFileSize, value); }
  uint32_t CachedCount(int index) const { return counts_[index]; }
  // The cached counts of the document, each recounted first when stale.
  uint32_t GetMainListCount(CDocument& document);
  uint32_t GetWordCount(CDocument& document);
  uint32_t GetCharacterCount(CDocument& document);
  uint32_t GetFileSize(CDocument& document);
  // The main list cursor's entries over the whole document.
  void RecountMainList(CDocument& document);
  void RecountWordsAndCharacters(CDocument& document);
  void RecountCharacters(CDocument& document) { RecountWordsAndCharacters(document); }
  // The size of the file the document's user-interface record names; the
  // count is fresh afterwards even without a record.
  void RecountFileSize(CDocument& document);
  uint32_t CountMainListUncached(CDocument& document);
  void RefreshCounts(CDocument& document);

  const CPinnedObjRef& FieldListRef() const { return fieldList_; }
  CDocInfoFieldList* GetFieldList() const;
  // Lets go of the field list without counting it down (its counts are
  // kept elsewhere).
  void ForgetFieldList() { fieldList_.Forget(); }
  void CountReferences(CRecountWorkList& work);

 private:
  void StartPeriod();
  void Store(int index, uint8_t flag, uint32_t value) {
    counts_[index] = value;
    stale_ = static_cast<uint8_t>(stale_ & ~flag);
  }
  void AdoptAuthors(CIntrusiveList& from);

  CPinnedObjRef fieldList_;
  CAtomString description_;
  CAtomString secondText_;
  uint32_t creationTime_ = 0;
  uint32_t revisionTime_ = 0;
  uint32_t periodStart_ = 0;
  uint32_t storedMinutes_ = 0;
  uint32_t counts_[4] = {};
  CAtomString name_;
  CAtomString author_;
  CIntrusiveList authors_;
  uint8_t stale_ = kAllStale;
};

}  // namespace scx

#endif
