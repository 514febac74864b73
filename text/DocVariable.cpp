/*
 * Turns a document-variable element into the text it shows. The variable code and name are read
 * from the element's record, the code is checked against the document-control record, and the
 * value is then appended to one output string that was emptied at the start. File, division and
 * section values are answered directly, stored-version values come from the root document's
 * version manager, and all other codes go to the document information. A value that does not exist
 * mostly leaves the output empty; a hidden value, a missing title and missing authors have texts
 * of their own.
 */
#include "text/DocVariable.h"

#include <cctype>
#include <string>

#include "core/runtime/Directories.h"
#include "core/runtime/Resources.h"
#include "core/strings/AtomTable.h"
#include "core/strings/DynString.h"
#include "core/strings/StringFunctions.h"
#include "core/values/DatePicture.h"
#include "document/app/UIDocData.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/Document.h"
#include "document/history/StoredVersion.h"
#include "document/history/VersionEditorEntry.h"
#include "document/history/VersionManager.h"
#include "document/info/DocControl.h"
#include "document/info/DocInfo.h"
#include "document/info/DocInfoFieldList.h"
#include "layout/Section.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

constexpr size_t kTitleBytes = 260;
// With the two parentheses put around it, the untitled text comes to at most 255 bytes.
constexpr uint16_t kUntitledLimit = 253;

// Who may see the version's details, by the document-control record.
enum class Visibility { kAlways, kTestA, kTestB, kTestC };

// Codes not listed here are shown to everyone, so a new variable that must be hidden has to be
// added to one of the groups.
Visibility VisibilityOf(uint16_t code) {
  switch (code) {
    case kDocVarVersionAuthor:
    case kDocVarVersionInitials:
    case kDocVarVersionEditor:
      return Visibility::kTestA;
    case kDocVarVersionCreated:
    case kDocVarVersionName:
    case kDocVarVersionCount:
    case kDocVarVersionNames:
    case kDocVarVersionEditors:
    case kDocVarVersionRevised:
    case kDocVarVersionNumber:
      return Visibility::kTestB;
    case kDocVarInfoName:
      return Visibility::kTestC;
    default:
      return Visibility::kAlways;
  }
}

// Without a control record nothing is hidden.
bool Passes(Visibility visibility, const CDocControl* control) {
  if (!control) return true;
  bool flag4 = (control->flags & 0x4) != 0;
  bool flag8 = (control->flags & 0x8) != 0;
  // With flags 0x8 and valueA 0 every test passes. With flags 0 and valueA 0 only kTestA fails.
  // Setting 0x4 fails both kTestA and kTestB, whatever the other flag says, but has no effect on
  // kTestC.
  switch (visibility) {
    case Visibility::kTestA:
      return !flag4 && flag8 && control->valueA == 0;
    case Visibility::kTestB:
      return !flag4;
    case Visibility::kTestC:
      return control->valueA == 0;
    default:
      return true;
  }
}

// A limit of 0 means no limit. The limit counts bytes, not characters, and an empty resource adds
// nothing.
void AppendResource(uint32_t id, CDynString& out, size_t limit = 0) {
  CDynString text;
  LoadResourceString(id, text);
  size_t length = text.GetLength();
  if (limit && length > limit) length = limit;
  if (length) out.AppendBytes(text.GetText(), length);
}

void AppendNumber(uint32_t value, CDynString& out) { out.Append(std::to_string(value).c_str()); }

// Takes null as well as empty text, so callers can pass on a getter's result without a test of
// their own.
void AppendText(const char* text, CDynString& out) {
  if (text && *text) out.Append(text);
}

// The version's editor entries: the name, the time as a date and a time of
// day, and the initials with white space made blanks.
void AppendEditors(CStoredVersion& version, CDynString& out) {
  // The comma goes before every entry but the first, which gives the pattern "name: date - time
  // initials,name: date - time initials" with none at the end.
  bool first = true;
  for (CListNode* n = version.Editors().First(); n; n = n->GetNext()) {
    auto* entry = static_cast<CVersionEditorEntry*>(n);
    if (!first) out.AppendChar(',');
    first = false;
    AppendText(entry->name.GetText(), out);
    out.Append(": ");
    FormatShortDate(out, entry->value);
    out.Append(" - ");
    FormatTime(out, entry->value);
    out.AppendChar(' ');
    // The cast to unsigned char matters: isspace is undefined for negative values, which a plain
    // char above 0x7F may have.
    for (const char* c = entry->initials.GetText(); c && *c; ++c)
      out.AppendChar(std::isspace(static_cast<unsigned char>(*c)) ? ' ' : *c);
  }
}

// The editor entry named like the version's author.
const char* AuthorsEditorName(CStoredVersion& version) {
  // Case is ignored in the comparison, and the first match wins. The result is the entry's own
  // spelling, not the author's, and points into that entry, so it must be used while the entry
  // lives. Without a match it is null, which AppendText takes as nothing.
  const char* author = version.GetAuthor();
  if (!author) return nullptr;
  for (CListNode* n = version.Editors().First(); n; n = n->GetNext()) {
    const char* name = static_cast<CVersionEditorEntry*>(n)->name.GetText();
    if (name && *name && CompareTextNoCase(name, author) == 0) return name;
  }
  return nullptr;
}

void AppendVersionValue(uint16_t code, CVersionManager* history, CDynString& out) {
  if (!history) return;
  // The count and the names concern the whole history, so they are answered before the current
  // version is looked up and work without one.
  if (code == kDocVarVersionCount) {
    AppendNumber(history->CountStoredVersions(), out);
    return;
  }
  if (code == kDocVarVersionNames) {
    bool first = true;
    for (CVersionEntry* e = history->GetLatestVersion(); e; e = e->Older()) {
      // The stored-version test also makes the cast below valid, since the chain holds other kinds
      // of entries. Names run from the latest version back to older ones, and an unnamed version
      // still takes its place: "B", no name and "A" give "B,,A".
      if (!e->IsStoredVersion() || !e->IsPresentVersion()) continue;
      if (!first) out.AppendChar(',');
      first = false;
      AppendText(static_cast<CStoredVersion*>(e)->GetName(), out);
    }
    return;
  }
  CStoredVersion* version = history->GetCurrentVersion();
  if (!version) return;
  switch (code) {
    case kDocVarVersionAuthor:
      AppendText(version->GetAuthor(), out);
      break;
    case kDocVarVersionCreated:
      version->FormatCreationDate(out);
      out.Append(", ");
      version->FormatCreationTime(out);
      break;
    case kDocVarVersionInitials:
      for (uint16_t i = 0; i < version->CountInitials(); ++i) {
        if (i) out.AppendChar(',');
        AppendText(version->InitialsAt(i), out);
      }
      break;
    case kDocVarVersionName:
      AppendText(version->GetName(), out);
      break;
    case kDocVarVersionEditors:
      AppendEditors(*version, out);
      break;
    case kDocVarVersionRevised:
      version->FormatRevisionDate(out);
      out.Append(", ");
      version->FormatRevisionTime(out);
      break;
    case kDocVarVersionEditor:
      AppendText(AuthorsEditorName(*version), out);
      break;
    case kDocVarVersionNumber:
      AppendNumber(version->versionNumber, out);
      break;
    default:
      break;
  }
}

void AppendAuthors(uint16_t code, const CDocInfo& info, CDynString& out) {
  uint16_t count = info.AuthorCount();
  // The last author needs one entry, the other authors at least two. With a single author, the
  // last-author variable shows the initials and the other one shows the no-author text.
  if (code == kDocVarLastAuthor ? count == 0 : count < 2) {
    AppendResource(kNoAuthorInitialsText, out);
    return;
  }
  CAuthorEntry* author = info.FirstAuthor();
  // Walks to the end of the list. This relies on the first entry existing whenever the count is
  // not zero.
  if (code == kDocVarLastAuthor) {
    while (author->NextAuthor()) author = author->NextAuthor();
    AppendText(author->GetInitials(), out);
    return;
  }
  // Stops one short of the count, because the last author has a variable of its own: with three
  // authors, entries 0 and 1 are shown. A list that ends early stops the loop too.
  for (uint16_t i = 0; author && i + 1 < count; ++i, author = author->NextAuthor()) {
    if (i) out.AppendChar(',');
    AppendText(author->GetInitials(), out);
  }
}

void AppendInfoValue(uint16_t code, const std::string& name, CDocument& root, CDocInfo& info, CDynString& out) {
  switch (code) {
    // The one variable that uses the element's name. An empty name is not looked up and shows
    // nothing.
    case kDocVarInfoField: {
      CDocInfoFieldList* fields = name.empty() ? nullptr : info.GetFieldList();
      if (CDocInfoField* field = fields ? fields->FindByName(name.c_str()) : nullptr) AppendText(field->GetValue(), out);
      break;
    }
    case kDocVarDescription:
      AppendText(info.GetDescription(), out);
      break;
    case kDocVarCreated:
      info.FormatCreationDate(out);
      out.Append(", ");
      info.FormatCreationTime(out);
      break;
    case kDocVarRevised:
      info.FormatRevisionDate(out);
      out.Append(", ");
      info.FormatRevisionTime(out);
      break;
    case kDocVarEditMinutes:
      AppendNumber(info.GetTotalEditMinutes(), out);
      break;
    case kDocVarListEntries:
      AppendNumber(info.GetMainListCount(root), out);
      break;
    case kDocVarWords:
      AppendNumber(info.GetWordCount(root), out);
      break;
    case kDocVarCharacters:
      AppendNumber(info.GetCharacterCount(root), out);
      break;
    case kDocVarFileSize:
      AppendNumber(info.GetFileSize(root), out);
      break;
    case kDocVarSecondText:
      AppendText(info.GetSecondText(), out);
      break;
    case kDocVarInfoName:
      AppendText(info.GetName(), out);
      break;
    case kDocVarLastAuthor:
    case kDocVarOtherAuthors:
      AppendAuthors(code, info, out);
      break;
    // Unknown codes end here and leave the output empty.
    default:
      break;
  }
}

}  // namespace

// The code is a little-endian word at offset 4, so bytes 0x0D 0x00 give 13, the division name. A
// missing record gives 0, which no variable uses and which therefore shows nothing.
uint16_t DocVariableCode(const uint8_t* record) {
  return record ? static_cast<uint16_t>(record[4] | (record[5] << 8)) : 0;
}

// The result is never null, even without a record or an atom text; FormatDocVariable builds a
// std::string straight from it.
const char* DocVariableName(const uint8_t* record) {
  if (!record) return "";
  // The atom is a little-endian value at offsets 6 to 9. The bytes are widened to unsigned before
  // shifting, so a high top byte does not overflow a signed int.
  auto atom = static_cast<int32_t>(static_cast<uint32_t>(record[6]) | static_cast<uint32_t>(record[7]) << 8 |
                                   static_cast<uint32_t>(record[8]) << 16 | static_cast<uint32_t>(record[9]) << 24);
  const char* text = atom == kNoAtom ? nullptr : GetAtomText(atom);
  return text ? text : "";
}

void FormatDocVariable(const CTextPosition& position, CDynString& out) {
  // Emptied before anything can fail, so every early return leaves an empty value instead of the
  // caller's old text.
  out.Empty();
  CDocument* division = position.GetDocumentOfFoundry();
  CDocument* root = division ? division->GetRootDocument() : nullptr;
  CUIDocData* ui = root ? root->GetUIDocData() : nullptr;
  if (!ui) return;
  // The record is read only between lock and unlock. Code and name are kept in locals, because the
  // rest of the function works without the record.
  const uint8_t* record = position.LockRecord();
  uint16_t code = DocVariableCode(record);
  std::string name = DocVariableName(record);
  position.UnlockRecord();

  // The check comes before any value is fetched, and a refused value shows a fixed text, so the
  // reader can tell it from an empty one.
  if (!Passes(VisibilityOf(code), root->GetDocControl())) {
    AppendResource(kNotShownText, out);
    return;
  }
  switch (code) {
    case kDocVarFileTitle:
      if (const char* title = ui->FileTitle(); title && *title) {
        out.Append(title);
      } else {
        out.AppendChar('(');
        AppendResource(kUntitledText, out, kUntitledLimit);
        out.AppendChar(')');
      }
      return;
    case kDocVarFileDirectory:
      // The file name is dereferenced without a test, so it must not be null; an empty one shows
      // nothing.
      if (*ui->FileName()) GetDirectoryPartLower(ui->FileName(), out);
      return;
    case kDocVarStoredTitle: {
      char title[kTitleBytes] = "";
      const char* path = ui->StoredPath().GetText();
      // The buffer is used only when the call reports success, and its size goes along so that the
      // title stays within it.
      if (path && *path && GetFileTitleOrName(path, title, sizeof title, FileTitleKind::kShownTitle))
        out.Append(title);
      return;
    }
    case kDocVarDivision:
      if (CDivisionInfo* info = division->GetDivisionInfo()) AppendText(info->GetName().GetText(), out);
      return;
    case kDocVarSection:
      if (CSection* section = CSection::FindHolding(position)) AppendText(section->GetName().c_str(), out);
      return;
    case kDocVarDivisionKind:
      // The kind is asked of the root document, while the division name above comes from the
      // division that holds the element.
      if (CDivisionInfo* info = root->GetDivisionInfo()) AppendText(info->GetKindName().c_str(), out);
      return;
    case kDocVarVersionAuthor:
    case kDocVarVersionCreated:
    case kDocVarVersionInitials:
    case kDocVarVersionName:
    case kDocVarVersionCount:
    case kDocVarVersionNames:
    case kDocVarVersionEditors:
    case kDocVarVersionRevised:
    case kDocVarVersionEditor:
    case kDocVarVersionNumber:
      // A new version code has to be listed here as well as in AppendVersionValue; otherwise it
      // would go to the document information and show nothing. A missing version manager is
      // handled in the callee.
      AppendVersionValue(code, root->GetVersionManager(), out);
      return;
    default:
      if (CDocInfo* info = root->GetDocInfo()) AppendInfoValue(code, name, *root, *info, out);
      return;
  }
}

}  // namespace scx
