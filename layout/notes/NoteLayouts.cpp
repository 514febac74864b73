/*
 * Records who wrote a note and when, and writes that into the story of the note's header.
 * SetAuthor stores the texts, the getters turn an absent one into null, and BuildHeaderText relies
 * on that null to leave the part out.
 */
#include "layout/notes/NoteLayouts.h"

#include <string>

#include "core/object/ObjectHandle.h"
#include "core/object/ObjectOwner.h"
#include "core/strings/DynString.h"
#include "core/values/DatePicture.h"
#include "document/divisions/Document.h"
#include "document/info/Editor.h"
#include "format/appliers/CharAttributeSet.h"
#include "platform/Clock.h"
#include "text/Story.h"
#include "text/TextPosition.h"

namespace scx {
namespace {

// The editor is looked up in the root document, reached through the layout's owner; a gap on the
// way gives null.
CEditor* EditorOf(const CNoteLayout& note) {
  CObjectOwner* owner = note.Handle() ? note.Handle()->Owner() : nullptr;
  CDocument* document = owner ? CDocument::FromRef(owner->GetDocumentRef()) : nullptr;
  CDocument* root = document ? document->GetRootDocument() : nullptr;
  return root ? root->GetEditorById(note.EditorId()) : nullptr;
}

}  // namespace

CNoteLayout::CNoteLayout() : time_(static_cast<int32_t>(platform::CurrentTimeSeconds())) {}

void CNoteLayout::SetAuthor(const char* author, const char* initials, int32_t stamp) {
  BeforeModify();
  // The lookup is skipped when both texts are given. Without an editor a missing text stays null
  // and is stored as none.
  CEditor* editor = author && initials ? nullptr : EditorOf(*this);
  if (!author && editor) author = editor->GetName();
  if (!initials && editor) initials = editor->GetInitials();
  author_.SetTextOrNone(author);
  initials_.SetTextOrNone(initials);
  if (stamp != 0) time_ = stamp;
}

const char* CNoteLayout::GetAuthor() const { return author_.GetAtom() == kNoAtom ? nullptr : author_.GetText(); }

const char* CNoteLayout::GetInitials() const { return initials_.GetAtom() == kNoAtom ? nullptr : initials_.GetText(); }

void CNoteLayout::FormatDateTime(CDynString& out) const {
  FormatShortDate(out, time_);
  out.Append("    ");
  FormatTime(out, time_);
}

// An author "Editor" with initials "ED" gives "Editor (ED)". Without either, no line is inserted,
// but the paragraph is still split, so in an empty story the date stands in the second paragraph.
void CNoteHeaderLayout::BuildHeaderText(CObjectHandle* storyHandle, const CNoteLayout& note) {
  CStory* story = CStory::FromHandle(storyHandle);
  if (!story) return;
  std::string line = note.GetAuthor() ? note.GetAuthor() : "";
  if (note.GetInitials()) line += std::string(" (") + note.GetInitials() + ")";
  CCharAttributeSet plain;
  CTextPosition at;
  at.SetToStoryStart(*story, nullptr);
  if (!line.empty()) at.InsertText(plain, line.data(), static_cast<uint16_t>(line.size()));
  at.SetToStoryEnd(nullptr);
  at.SplitParagraph(plain, true);
  at.SetToStoryEnd(nullptr);
  CDynString when;
  note.FormatDateTime(when);
  if (when.GetLength() > 0) at.InsertText(plain, when.GetText(), static_cast<uint16_t>(when.GetLength()));
}

}  // namespace scx
