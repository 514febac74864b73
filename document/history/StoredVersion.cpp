/*
 * Carries a named version through its life in the history: filled from the user's name and
 * initials, written and read as one length-bounded record, then hidden, shown again or given up
 * when it is deleted. Hiding and showing work on a run of entries and keep a count on each, so the
 * two calls must come in pairs. RecordSize and WriteRecord must agree byte for byte, because the
 * stored length is taken from the first.
 */
#include "document/history/StoredVersion.h"

#include "core/object/ObjectStream.h"
#include "core/values/DatePicture.h"
#include "core/values/NamedListNode.h"
#include "document/history/VersionEditorEntry.h"
#include "document/history/VersionManager.h"
#include "platform/Clock.h"

namespace scx {

namespace {

// The least stored sizes, which bound the counts a record may claim.
constexpr size_t kLeastEditorSize = 14;
constexpr size_t kLeastInitialsSize = 6;

size_t BodyPosition(CObjectStream& stream) { return stream.ReadBody().Position(); }

}  // namespace

CStoredVersion::CStoredVersion() : CVersionEntry(kStoredVersionCode) { flags |= kStoredVersion; }

CStoredVersion::~CStoredVersion() {
  editors_.DeleteAll();
  ClearInitials();
}

void CStoredVersion::Describe(std::string& out) const {
  out += FillDescription(kStoredVersionCode, GetName() ? GetName() : "");
}

void CStoredVersion::ClearInitials() { initials_.DeleteAll(); }

const char* CStoredVersion::InitialsAt(uint16_t index) const {
  auto* node = static_cast<CNamedListNode*>(initials_.GetAt(index));
  return node ? node->GetName() : nullptr;
}

void CStoredVersion::FormatCreationDate(CDynString& out) const { FormatShortDate(out, creationTime); }
void CStoredVersion::FormatCreationTime(CDynString& out) const { FormatTime(out, creationTime); }
void CStoredVersion::FormatRevisionDate(CDynString& out) const { FormatShortDate(out, revisionTime); }
void CStoredVersion::FormatRevisionTime(CDynString& out) const { FormatTime(out, revisionTime); }

void CStoredVersion::AddAuthorInitials(const char* text) {
  if (!text || !*text) return;
  if (auto* first = static_cast<CNamedListNode*>(initials_.First()); first && first->FindByName(text)) return;
  auto* node = new CNamedListNode;
  node->SetName(text);
  initials_.Append(node);
}

// The list is emptied before it is filled, so the author's initials come first and those of the
// editors follow in list order, with repeats left out by AddAuthorInitials.
void CStoredVersion::SetAuthor(const char* authorName, const char* authorInitials) {
  author_.SetTextOrNone(authorName);
  ClearInitials();
  AddAuthorInitials(authorInitials);
  for (CListNode* n = editors_.First(); n; n = n->GetNext()) {
    AddAuthorInitials(static_cast<CVersionEditorEntry*>(n)->initials.GetText());
  }
}

void CStoredVersion::ResetFromPreferences(const char* userName, const char* userInitials) {
  SetAuthor(userName, userInitials);
  creationTime = static_cast<uint32_t>(platform::CurrentTimeSeconds());
  revisionTime = creationTime;
  revisionCount = 0;
}

size_t CStoredVersion::RecordSize(CObjectStream& stream) const {
  size_t size = kFixedSize + name_.StoredSize(stream) + author_.StoredSize(stream);
  for (CListNode* n = editors_.First(); n; n = n->GetNext())
    size += static_cast<CVersionEditorEntry*>(n)->StoredSize(stream);
  for (CListNode* n = initials_.First(); n; n = n->GetNext())
    size += static_cast<CNamedListNode*>(n)->StoredSize(stream);
  return size;
}

void CStoredVersion::WriteRecord(CObjectStream& stream) const {
  stream.WriteU32(kTag);
  // The length counts what follows the tag (4 bytes) and the length itself (2). Its 16 bits hold
  // at most 65535, a bound WriteHistoryBlock checks before it calls WriteRecord.
  stream.WriteU16(static_cast<uint16_t>(RecordSize(stream) - 6));
  stream.WriteU32(versionNumber);
  name_.Write(stream);
  author_.Write(stream);
  stream.WriteU32(creationTime);
  stream.WriteU32(revisionTime);
  stream.WriteU32(revisionCount);
  stream.WriteU16(editors_.Count());
  for (CListNode* n = editors_.First(); n; n = n->GetNext()) static_cast<CVersionEditorEntry*>(n)->Write(stream);
  stream.WriteU16(initials_.Count());
  for (CListNode* n = initials_.First(); n; n = n->GetNext()) static_cast<CNamedListNode*>(n)->Write(stream);
  stream.WriteEndOfBlocks();
}

bool CStoredVersion::ReadFields(CObjectStream& stream, size_t length) {
  const size_t end = BodyPosition(stream) + length;
  // Answers 0 once the position is past the end; a plain subtraction would wrap to a huge size.
  auto left = [&] {
    size_t at = BodyPosition(stream);
    return at <= end ? end - at : 0;
  };
  uint16_t count = 0;
  if (!stream.ReadU32(versionNumber) || !name_.Read(stream) || !author_.Read(stream) || !stream.ReadU32(creationTime) ||
      !stream.ReadU32(revisionTime) || !stream.ReadU32(revisionCount) || !stream.ReadU16(count)) {
    return false;
  }
  // The claimed count is checked before any editor is allocated: 100 editors need at least 1400
  // bytes left in the record.
  if (BodyPosition(stream) > end || count * kLeastEditorSize > left()) return false;
  for (uint16_t i = 0; i < count; ++i) {
    auto* editor = new CVersionEditorEntry;
    // Appended before it is read, so after a failed read the destructor still deletes the node.
    editors_.Append(editor);
    if (!editor->ReadInit(stream) || BodyPosition(stream) > end) return false;
  }
  if (!stream.ReadU16(count) || BodyPosition(stream) > end || count * kLeastInitialsSize > left()) return false;
  for (uint16_t i = 0; i < count; ++i) {
    auto* node = new CNamedListNode;
    initials_.Append(node);
    if (!node->ReadInit(stream) || BodyPosition(stream) > end) return false;
  }
  if (!stream.SkipExtensionBlocks() || BodyPosition(stream) > end) return false;
  // What a newer writer put after the end word is skipped.
  return stream.ReadBody().Skip(left());
}

// For V1, step, step, V2 a call on V1 counts up V1 and both steps and stops at V2. Copies are told
// only when a count goes from 0 to 1, so an entry hidden twice tells them once.
void CStoredVersion::HideRange() {
  flags |= kDeleted;
  for (CVersionEntry* e = this; e; e = e->Newer()) {
    if (e != this && e->IsStoredVersion()) break;
    if (e->hideCount++ == 0) {
      e->flags |= kHiddenByRange;
      if (manager) manager->TellCopies(*e, 8, 10);
    }
  }
}

void CStoredVersion::ShowRange() {
  flags &= static_cast<uint16_t>(~kDeleted);
  for (CVersionEntry* e = this; e; e = e->Newer()) {
    if (e != this && e->IsStoredVersion()) break;
    // An entry whose count is 0 is left alone, so one added after the hiding cannot wrap below
    // zero.
    if (e->hideCount && --e->hideCount == 0) e->flags &= static_cast<uint16_t>(~kHiddenByRange);
  }
}

// kDead lets ReleaseEntryUse free the version even when it is the oldest entry. The object may be
// deleted when this returns.
void CStoredVersion::DiscardDeleted() {
  flags |= kDead | kDeleted;
  if (manager) manager->ReleaseEntryUse(*this, 0);
}

}  // namespace scx
