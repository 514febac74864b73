/*
 * Keeps a document's information and moves it to and from a stream. Editing time is split into
 * stored minutes and a running period: Write stores their sum, and Read and InitNew start a new
 * period. The four counts are a cache with one stale bit each, filled on demand by the getters or
 * directly by the setters. The author entries belong to this object, while the field list is a
 * separate object held through a pinned reference.
 */
#include "document/info/DocInfo.h"

#include <memory>

#include "core/object/ChainedObject.h"
#include "core/object/ObjectHandle.h"
#include "core/object/ObjectStream.h"
#include "core/values/DatePicture.h"
#include "document/app/AppDefaults.h"
#include "document/app/UIDocData.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/DocInfoFieldList.h"
#include "platform/Clock.h"

namespace scx {
namespace {

// Name, u16 0, initials, u16 0, each text at least its two words.
constexpr size_t kLeastAuthorSize = 12;

uint32_t Now() { return static_cast<uint32_t>(platform::CurrentTimeSeconds()); }

}  // namespace

CDocInfo::~CDocInfo() { authors_.DeleteAll(); }

void CDocInfo::StartPeriod() {
  // Sets the unused upper bits too. Once all four counts have been stored, the flags read 0xF0, so
  // test a single bit and not the whole byte for zero.
  stale_ = kAllStale;
  periodStart_ = Now();
  for (uint32_t& count : counts_) count = 0;
}

void CDocInfo::InitNew(CAppDefaults& defaults, CFoundry* foundry) {
  author_.SetText(defaults.UserName().Get());
  creationTime_ = revisionTime_ = Now();
  // Emptied first, so that AddAuthor cannot find an old entry and the new one stands alone.
  authors_.DeleteAll();
  AddAuthor(author_.GetText(), defaults.UserInitials().Get());
  storedMinutes_ = 0;
  CObjRef list = foundry ? foundry->NewDocInfoFieldList() : CDocInfoFieldList::Create();
  fieldList_.Assign(list.Handle());
  StartPeriod();
}

void CDocInfo::CopyFrom(const CDocInfo& other, CFoundry* into) {
  description_ = other.description_;
  secondText_ = other.secondText_;
  creationTime_ = other.creationTime_;
  revisionTime_ = other.revisionTime_;
  // The running period is copied along with the stored minutes, so both records give the same
  // total at the same moment.
  periodStart_ = other.periodStart_;
  storedMinutes_ = other.storedMinutes_;
  for (int i = 0; i < 4; ++i) counts_[i] = other.counts_[i];
  name_ = other.name_;
  author_ = other.author_;
  stale_ = other.stale_;
  fieldList_.Release();
  if (CDocInfoFieldList* list = other.GetFieldList()) {
    CObjRef copy = list->Copy(into);
    fieldList_.Assign(copy.Handle());
  }
  authors_.DeleteAll();
  for (CAuthorEntry* entry = other.FirstAuthor(); entry; entry = entry->NextAuthor()) {
    // A node carries its own list links and cannot be in two lists, so each author is built anew
    // from its texts.
    auto copy = std::make_unique<CAuthorEntry>();
    copy->SetName(entry->GetName());
    copy->SetInitials(entry->GetInitials());
    authors_.Append(copy.release());
  }
}

void CDocInfo::ResetForNewDocument(CAppDefaults& defaults) {
  author_.SetText(defaults.UserName().Get());
  creationTime_ = revisionTime_ = Now();
  // The author list is not emptied here, unlike in InitNew: the user is added behind the earlier
  // authors, or an equal entry is reused.
  AddAuthor(author_.GetText(), defaults.UserInitials().Get());
  storedMinutes_ = 0;
  description_.SetText("");
}

// A null name or null initials match no entry, so such a call appends a new one each time.
CAuthorEntry* CDocInfo::AddAuthor(const char* name, const char* initials) {
  if (CAuthorEntry* first = FirstAuthor())
    if (CAuthorEntry* found = first->FindByNameAndInitials(name, initials)) return found;
  auto entry = std::make_unique<CAuthorEntry>();
  entry->SetName(name);
  entry->SetInitials(initials);
  return static_cast<CAuthorEntry*>(authors_.Append(entry.release()));
}

void CDocInfo::SetAuthor(const char* name, const char* initials) {
  author_.SetText(name);
  // The name and initials are read again after this, so the caller's texts must outlive the old
  // entries.
  authors_.DeleteAll();
  AddAuthor(name, initials);
}

uint32_t CDocInfo::GetTotalEditMinutes() const {
  uint32_t now = Now();
  // With 10 stored minutes and a period begun 150 seconds ago, 150 / 60 gives 2 and the total is
  // 12. The comparison keeps the unsigned subtraction from wrapping.
  uint32_t period = now > periodStart_ ? (now - periodStart_) / 60 : 0;
  return storedMinutes_ + period;
}

void CDocInfo::SetTotalEditMinutes(uint32_t minutes) {
  storedMinutes_ = minutes;
  periodStart_ = Now();
}

CDocInfoFieldList* CDocInfo::GetFieldList() const {
  CObjectHandle* handle = fieldList_.Get();
  // Gives null for an empty reference and also for an object of another class.
  return handle ? dynamic_cast<CDocInfoFieldList*>(handle->GetObject()) : nullptr;
}

void CDocInfo::CountReferences(CRecountWorkList& work) { CountPinnedReference(fieldList_, work); }

void CDocInfo::Write(CObjectStream& stream) const {
  description_.Write(stream);
  secondText_.Write(stream);
  author_.Write(stream);
  stream.WriteU32(creationTime_);
  stream.WriteU32(revisionTime_);
  // The sum goes out, but storedMinutes_ stays as it is, so writing again does not count the
  // running period twice. Neither the name nor the cached counts are written.
  stream.WriteU32(GetTotalEditMinutes());
  stream.WriteRef(fieldList_);
  stream.WriteU16(AuthorCount());
  for (CAuthorEntry* entry = FirstAuthor(); entry; entry = entry->NextAuthor()) entry->Write(stream);
  stream.WriteEndOfBlocks();
}

void CDocInfo::AdoptAuthors(CIntrusiveList& from) {
  authors_.DeleteAll();
  // Each node is unlinked before it is appended, because both lists use the same links. Taking the
  // first node each time keeps the order and leaves the source empty.
  while (CListNode* node = from.First()) {
    from.Remove(node);
    authors_.Append(node);
  }
}

bool CDocInfo::Read(CObjectStream& stream, bool standalone, const CObjectHandle* owner) {
  CAtomString description, secondText, author;
  uint32_t creation = 0, revision = 0, minutes = 0;
  if (!description.Read(stream) || !secondText.Read(stream) || !author.Read(stream) || !stream.ReadU32(creation) ||
      !stream.ReadU32(revision) || !stream.ReadU32(minutes))
    return false;
  CObjectHandle* list = nullptr;
  bool named = false;
  // When standalone, list stays null and the record ends up without a field list.
  if (standalone ? !stream.SkipRef(named) : !stream.ReadRef(list)) return false;
  // A damaged record can name its owner as its field list.
  if (list && list == owner) return false;
  uint16_t count = 0;
  // Rejects a count the remaining bytes cannot hold: with 100 bytes left, 100 / 12 allows at most
  // 8 authors.
  if (!stream.ReadU16(count) || count > stream.ReadBody().Remaining() / kLeastAuthorSize) return false;
  CIntrusiveList read;
  for (uint16_t i = 0; i < count; ++i) {
    auto entry = std::make_unique<CAuthorEntry>();
    if (!entry->Read(stream)) return false;
    read.Append(entry.release());
  }
  if (!stream.SkipExtensionBlocks()) return false;
  // Members change only from here on, after the last step that can fail.
  description_ = description;
  secondText_ = secondText;
  author_ = author;
  creationTime_ = creation;
  revisionTime_ = revision;
  storedMinutes_ = minutes;
  fieldList_.Release();
  fieldList_.SetStored(list);
  AdoptAuthors(read);
  // Marks the counts stale, as they are not in the stream, and starts the period now, since the
  // minutes read already include earlier editing.
  StartPeriod();
  return true;
}

void CDocInfo::FormatCreationDate(CDynString& out) const { FormatShortDate(out, creationTime_); }
void CDocInfo::FormatCreationTime(CDynString& out) const { FormatTime(out, creationTime_); }
void CDocInfo::FormatRevisionDate(CDynString& out) const { FormatShortDate(out, revisionTime_); }
void CDocInfo::FormatRevisionTime(CDynString& out) const { FormatTime(out, revisionTime_); }

uint32_t CDocInfo::GetMainListCount(CDocument& document) {
  if (stale_ & kStaleListEntries) RecountMainList(document);
  return counts_[0];
}

uint32_t CDocInfo::GetWordCount(CDocument& document) {
  // One recount clears both the word and the character flag, so asking for the characters next
  // needs no second pass.
  if (stale_ & kStaleWords) RecountWordsAndCharacters(document);
  return counts_[1];
}

uint32_t CDocInfo::GetCharacterCount(CDocument& document) {
  if (stale_ & kStaleCharacters) RecountWordsAndCharacters(document);
  return counts_[2];
}

uint32_t CDocInfo::GetFileSize(CDocument& document) {
  if (stale_ & kStaleFileSize) RecountFileSize(document);
  return counts_[3];
}

void CDocInfo::RecountMainList(CDocument& document) {
  Store(0, kStaleListEntries, document.CountListEntries(document.GetMainListCursor(), 1));
}

void CDocInfo::RecountWordsAndCharacters(CDocument& document) {
  uint32_t words = 0;
  uint32_t characters = 0;
  document.CountWordsAndCharacters(words, characters);
  Store(1, kStaleWords, words);
  Store(2, kStaleCharacters, characters);
}

void CDocInfo::RecountFileSize(CDocument& document) {
  CUIDocData* record = document.GetUIDocData();
  // Without a record the old value is stored again, which still clears the flag.
  Store(3, kStaleFileSize, record ? record->FileSize() : counts_[3]);
}

uint32_t CDocInfo::CountMainListUncached(CDocument& document) {
  // Leaves the cached count and its stale flag untouched.
  return document.CountListEntries(document.GetMainListCursor(), 0);
}

// Recounts regardless of the stale flags, unlike the getters.
void CDocInfo::RefreshCounts(CDocument& document) {
  RecountWordsAndCharacters(document);
  RecountMainList(document);
  RecountFileSize(document);
}

}  // namespace scx
