/*
 * Keeps a document's list of editors, finds them by name or id and hands out ids to new ones. The
 * list owns its editors; the current editor belongs to the document record and is known here by
 * pointer only, so that NextFreeId can avoid its id. A new list starts with the catch-all editor,
 * whose show values MakeEditor passes on to later ones. FindOrAdd and AddCopy look for the name
 * first, so a name already listed is not added twice.
 */
#include "document/info/EditorManager.h"

#include <cstring>

#include "core/object/ObjectStream.h"
#include "core/strings/StringFunctions.h"

namespace scx {
namespace {

constexpr uint32_t kCatchAllName = 6040;
constexpr uint32_t kCatchAllInitials = 10863;

// Name ignoring case, or the part of the name before its first backslash.
bool NameMatches(const char* name, const char* text) {
  if (CompareTextNoCase(name, text) == 0) return true;
  const char* slash = std::strchr(name, '\\');
  if (!slash) return false;
  // A listed "ANN\desk" is found by "ann". The search text is not cut, so "ann\desk" does not find
  // a listed "ANN".
  std::string head(name, static_cast<size_t>(slash - name));
  return CompareTextNoCase(head.c_str(), text) == 0;
}

}  // namespace

bool CEditorManager::IsCatchAllName(const char* name) {
  return CompareTextNoCase(name ? name : "", CEditor::ResourceText(kCatchAllName)) == 0;
}

void CEditorManager::InitNew(CAppDefaults& defaults) {
  editors_.DeleteAll();
  auto editor = std::make_unique<CEditor>();
  editor->InitNew(defaults, CEditor::ResourceText(kCatchAllName), CEditor::ResourceText(kCatchAllInitials), 1);
  editors_.Append(editor.release());
}

void CEditorManager::CopyFrom(const CEditorManager& other) {
  // The other manager must not be this one, as the list is emptied before copying. The current
  // editor's pointer is not taken over.
  editors_.DeleteAll();
  for (CEditor* editor = other.First(); editor; editor = editor->NextEditor()) editors_.Append(new CEditor(*editor));
}

void CEditorManager::Write(CObjectStream& stream) const {
  stream.WriteU16(Count());
  for (CEditor* editor = First(); editor; editor = editor->NextEditor()) editor->Write(stream);
  stream.WriteEndOfBlocks();
}

bool CEditorManager::Read(CObjectStream& stream) {
  uint16_t count = 0;
  if (!stream.ReadU16(count)) return false;
  CIntrusiveList read;
  // Each editor takes bytes of the record: a count past its end fails as
  // soon as the bytes run out.
  for (uint16_t i = 0; i < count; ++i) {
    auto editor = std::make_unique<CEditor>();
    if (!editor->Read(stream)) return false;
    read.Append(editor.release());
  }
  if (!stream.SkipExtensionBlocks()) return false;
  editors_.DeleteAll();
  while (CListNode* node = read.First()) {
    // An editor carries its own list links, so it must leave one list before it joins the other.
    read.Remove(node);
    editors_.Append(node);
  }
  return true;
}

// Only the low byte counts, so 0x0102 finds the editor with id 2. The first match in list order
// wins.
CEditor* CEditorManager::FindById(uint16_t id) const {
  for (CEditor* editor = First(); editor; editor = editor->NextEditor())
    if (editor->HasId(id)) return editor;
  return nullptr;
}

CEditor* CEditorManager::FindByName(const char* text) const {
  if (!text) return nullptr;
  for (CEditor* editor = First(); editor; editor = editor->NextEditor())
    if (NameMatches(editor->GetName(), text)) return editor;
  return nullptr;
}

CEditor* CEditorManager::FindCatchAll() const {
  for (CEditor* editor = First(); editor; editor = editor->NextEditor())
    if (IsCatchAllName(editor->GetName())) return editor;
  return nullptr;
}

// With ids 1 and 3 listed and an unlisted current editor of id 2 the answer is 4. 0 means that no
// id is free.
uint16_t CEditorManager::NextFreeId() const {
  for (uint16_t id = 1; id <= kLargestId; ++id) {
    if (current_ && current_->HasId(id)) continue;
    if (!FindById(id)) return id;
  }
  return 0;
}

std::unique_ptr<CEditor> CEditorManager::MakeEditor(CAppDefaults& defaults, const char* name,
                                                    const char* initials) const {
  auto editor = std::make_unique<CEditor>();
  editor->InitNew(defaults, name, initials, NextFreeId());
  if (const CEditor* catchAll = FindCatchAll()) {
    editor->showValue = catchAll->showValue;
    editor->value520 = catchAll->value520;
    editor->value521 = catchAll->value521;
  }
  return editor;
}

CEditor* CEditorManager::FindOrAdd(CAppDefaults& defaults, const char* name, const char* initials) {
  if (CEditor* found = FindByName(name)) return found;
  return Prepend(MakeEditor(defaults, name, initials));
}

CEditor* CEditorManager::AddCopy(const CEditor& editor) {
  if (CEditor* found = FindByName(editor.GetName())) return found;
  auto copy = std::make_unique<CEditor>(editor);
  // The id it came with may be taken here, so callers must use the one in the returned editor.
  copy->SetId(NextFreeId());
  return Prepend(std::move(copy));
}

CEditor* CEditorManager::Prepend(std::unique_ptr<CEditor> editor) {
  return static_cast<CEditor*>(editors_.Prepend(editor.release()));
}

void CEditorManager::Delete(CEditor* editor) {
  // The editor must be in this list; it is unlinked first so that its neighbours do not point at
  // freed memory.
  editors_.Remove(editor);
  delete editor;
}

}  // namespace scx
