// A document's editor list. It always holds the catch-all editor ("All
// Others", initials "OTR", id 1) from the start. The document's current
// editor is a copy kept beside the list; its id counts as taken.
#ifndef SCX_DOCUMENT_EDITORMANAGER_H
#define SCX_DOCUMENT_EDITORMANAGER_H

#include <cstdint>
#include <memory>

#include "core/containers/IntrusiveList.h"
#include "document/info/Editor.h"

namespace scx {

class CAppDefaults;
class CObjectStream;

class CEditorManager {
 public:
  static constexpr uint16_t kLargestId = 255;

  CEditorManager() = default;
  CEditorManager(const CEditorManager&) = delete;
  CEditorManager& operator=(const CEditorManager&) = delete;

  // The catch-all editor alone.
  void InitNew(CAppDefaults& defaults);
  // A copy of every editor, in order.
  void CopyFrom(const CEditorManager& other);

  // u16 count, each editor, u16 0. A damaged list fails the read and leaves
  // this list as it was.
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  CEditor* First() const { return static_cast<CEditor*>(editors_.First()); }
  uint16_t Count() const { return editors_.Count(); }
  CEditor* FindById(uint16_t id) const;
  // Ignoring case; "Ann" also finds "Ann\Sales".
  CEditor* FindByName(const char* text) const;
  // The catch-all editor, or none.
  CEditor* FindCatchAll() const;
  // The smallest id from 1 to 255 that no editor and not the current editor
  // has; 0 when all are taken.
  uint16_t NextFreeId() const;
  // A new unlisted editor with the next free id, the catch-all editor's
  // show value and the two values after it.
  std::unique_ptr<CEditor> MakeEditor(CAppDefaults& defaults, const char* name, const char* initials) const;
  // Found by name, or made and put at the front.
  CEditor* FindOrAdd(CAppDefaults& defaults, const char* name, const char* initials);
  // Found by the editor's name, or a copy with the next free id put at the
  // front.
  CEditor* AddCopy(const CEditor& editor);
  // Takes the editor (made by MakeEditor or a copy) to the front.
  CEditor* Prepend(std::unique_ptr<CEditor> editor);
  // Unlinks and deletes the editor.
  void Delete(CEditor* editor);

  // The document's current editor, whose id NextFreeId counts as taken.
  void SetCurrentEditor(const CEditor* editor) { current_ = editor; }

  static bool IsCatchAllName(const char* name);

 private:
  CIntrusiveList editors_;
  const CEditor* current_ = nullptr;
};

}  // namespace scx

#endif
