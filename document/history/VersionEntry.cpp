/*
 * Turns history entries into the texts shown for them and passes undo, redo and final removal on
 * to the stored versions a deletion step holds. Texts come from string resources by the entry's
 * code, with a name or typed characters put in at a placeholder.
 */
#include "document/history/VersionEntry.h"

#include "core/runtime/Resources.h"
#include "core/strings/DynString.h"
#include "document/history/StoredVersion.h"

namespace scx {

namespace {

// The placeholder the description texts carry where the entry fills in.
constexpr char kPlaceholder[] = "^0";

std::string ResourceText(uint16_t id) {
  CDynString text;
  LoadResourceString(id, text);
  return text.GetText() ? std::string(text.GetText()) : std::string();
}

}  // namespace

std::string FillDescription(uint16_t stringId, const std::string& filling) {
  std::string text = ResourceText(stringId);
  size_t at = text.find(kPlaceholder);
  // A text without the placeholder comes back unchanged. The size of the array counts its closing
  // zero, hence the minus one.
  if (at != std::string::npos) text.replace(at, sizeof kPlaceholder - 1, filling);
  return text;
}

CVersionEntry::CVersionEntry(uint16_t descriptionCode, CRefCounted* stepSelection)
    : code(descriptionCode), selection(stepSelection) {}

CVersionEntry::~CVersionEntry() {
  if (selection) selection->ReleaseRef();
}

void CVersionEntry::Describe(std::string& out) const {
  if (code == kDeleteVersionCode) {
    std::string name;
    if (!deletedVersions.empty() && deletedVersions.front()->GetName()) name = deletedVersions.front()->GetName();
    out += FillDescription(code, name);
    return;
  }
  out += ResourceText(code);
}

void CVersionEntry::AppendTyped(const uint8_t*, const uint8_t*, size_t) {}
void CVersionEntry::RemoveLastTyped() {}
void CVersionEntry::SetName(const char*) {}

void CVersionEntry::UndoPass() {
  for (CStoredVersion* version : deletedVersions) version->ShowRange();
}

void CVersionEntry::RedoPass() {
  for (CStoredVersion* version : deletedVersions) version->HideRange();
}

void CVersionEntry::DiscardPass() {
  // The list is moved out first: discarding can free a version, and UnlinkEntry then erases it
  // from the lists of the linked entries, which would upset a loop over this one.
  std::vector<CStoredVersion*> versions;
  versions.swap(deletedVersions);
  for (CStoredVersion* version : versions) version->DiscardDeleted();
}

// Hidden stored versions are passed over, so the answer can be an older version than the nearest
// one.
CStoredVersion* CVersionEntry::OwningVersion() const {
  for (const CVersionEntry* e = this; e; e = e->Older()) {
    if (!e->IsHidden() && e->IsStoredVersion())
      return const_cast<CStoredVersion*>(static_cast<const CStoredVersion*>(e));
  }
  return nullptr;
}

void CVersionNumberEntry::Describe(std::string& out) const {
  if (name_.GetAtom() != kNoAtom)
    out += name_.GetText();
  else
    out += ResourceText(kUnnamedStepCode);
}

void CVersionTextEntry::AppendTyped(const uint8_t* bytes, const uint8_t* kinds, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    if (count_ < kKeptBytes) {
      text_[count_] = bytes[i];
      kinds_[count_] = kinds[i];
    }
    // Counts on past the kept bytes, which is how Describe knows that text was cut.
    ++count_;
  }
}

void CVersionTextEntry::RemoveLastTyped() {
  if (count_ == 0) return;
  // Past the kept bytes the kind of the last character is not known.
  if (count_ > kKeptBytes) {
    --count_;
    return;
  }
  // With kinds 1, 2, 2 the count goes from 3 to 1, so no half character stays.
  count_ -= (kinds_[count_ - 1] == 2 && count_ >= 2) ? 2 : 1;
}

void CVersionTextEntry::Describe(std::string& out) const {
  size_t shown = count_ < kKeptBytes ? count_ : kKeptBytes;
  // A double-byte character cut by the end of the kept bytes is left out.
  size_t whole = 0;
  // With one single-byte character and then double-byte ones, ten kept bytes give 1 + 4 * 2 = 9
  // whole.
  while (whole < shown) {
    size_t width = kinds_[whole] == 2 ? 2 : 1;
    if (whole + width > shown) break;
    whole += width;
  }
  std::string text(reinterpret_cast<const char*>(text_), whole);
  out += FillDescription(count_ > kKeptBytes ? kLongTypingStepCode : kTypingStepCode, text);
}

}  // namespace scx
