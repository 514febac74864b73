// One person whose edits a document marks: name, initials, the id marked
// text carries, a colour and the markup its insertions and deletions show.
#ifndef SCX_DOCUMENT_EDITOR_H
#define SCX_DOCUMENT_EDITOR_H

#include <cstdint>

#include "core/containers/ListNode.h"
#include "core/strings/AtomString.h"
#include "core/values/Color.h"
#include "format/overrides/FontOverride.h"
#include "format/overrides/TextAttributeOverride.h"

namespace scx {

class CAppDefaults;
class CObjectStream;

class CEditor : public CListNode {
 public:
  static constexpr uint16_t kNewShowValue = 3;

  CEditor() = default;
  // A copy of every field, not linked into any list.
  CEditor(const CEditor& other);
  CEditor& operator=(const CEditor&) = delete;
  ~CEditor() override = default;

  // Colour preference 100; the markup of the defaults when preference 199
  // is on, else blue insertions and red deletions.
  void InitNew(CAppDefaults& defaults, const char* name, const char* initials, uint16_t id);

  // The name is written in its language-independent form and read back in
  // its display form. False when the stream ends early (the editor is then
  // left as it was).
  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

  const char* GetName() const { return name_.GetText(); }
  void SetName(const char* text) { name_.SetText(text); }
  const char* GetInitials() const { return initials_.GetText(); }
  void SetInitials(const char* text) { initials_.SetText(text); }
  uint16_t GetId() const { return id_; }
  void SetId(uint16_t id) { id_ = id; }
  // Ids compare by their low byte.
  bool HasId(uint16_t id) const { return (id_ & 0xFF) == (id & 0xFF); }

  CColor& Color() { return color_; }
  CFontOverride& InsertionMarkup() { return insertion_; }
  CFontOverride& DeletionMarkup() { return deletion_; }
  CTextAttributeOverride& TextAttributes() { return textAttributes_; }
  const CFontOverride& InsertionMarkup() const { return insertion_; }
  const CFontOverride& DeletionMarkup() const { return deletion_; }

  // API properties 130, 520 and 521.
  uint16_t showValue = kNewShowValue;
  uint16_t value520 = 0;
  uint16_t value521 = 0;

  CEditor* NextEditor() const { return static_cast<CEditor*>(GetNext()); }

  // The stored form of a name, and the display form of a stored one.
  static const char* StoredName(const char* name);
  static const char* DisplayName(const char* stored);
  // A text of the string table (empty when it has none).
  static const char* ResourceText(uint32_t id);

 private:
  CAtomString name_;
  CAtomString initials_;
  CColor color_;
  uint16_t id_ = 0;
  CFontOverride insertion_;
  CFontOverride deletion_;
  CTextAttributeOverride textAttributes_;
};

}  // namespace scx

#endif
