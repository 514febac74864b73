/*
 * Shows one editor of a document to API requests as a few properties, and hands out font,
 * text-attribute and colour objects built from its markup. Handle sends property requests to
 * GetProperty or SetProperty; CreateChild makes the markup objects and AbsorbChild writes their
 * edits back. These paths first call Editor(), which checks that the stored pointer still belongs
 * to the document. Setting changes and absorbed edits are then repeated on the copy that
 * OtherCopyOf finds, so that the current editor and its list entry stay alike.
 */
#include "apiobjects/document/info/EditorContext.h"

#include <new>

#include "apiobjects/format/ColorContext.h"
#include "apiobjects/format/FontContext.h"
#include "apiobjects/format/TextAttributeContext.h"
#include "application/PropertyAnswer.h"
#include "document/divisions/Document.h"
#include "document/info/Editor.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kPropName = 29;
constexpr uint16_t kPropInitials = 51;
constexpr uint16_t kPropShowValue = 130;
constexpr uint16_t kPropSecondValue = 520;
constexpr uint16_t kPropThirdValue = 521;

constexpr uint16_t kTypeShowValue = 0x8331;
constexpr uint16_t kTypeSecondValue = 0xA341;
constexpr uint16_t kTypeThirdValue = 0xA351;

// The font, text-attribute and colour objects over the markup.
constexpr uint16_t kChildInsertionMarkup = CFontContext::kApiType;
constexpr uint16_t kChildDeletionMarkup = CFontContext2::kApiType;
constexpr uint16_t kChildTextAttributes = CTextAttributeContext::kApiType;
constexpr uint16_t kChildColor = CColorContext::kApiType;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CEditorContext::kApiType,
    CEditorContext::kApiType, 0, 21008,
    kChildInsertionMarkup, 0, 21433,
    kChildDeletionMarkup, 0, 21434,
    kChildTextAttributes, 0, 21273,
    kChildColor, 0, 21435,
    0};

// Just the object's type and the closing 0: it has no primitives of its own, and Handle answers
// only the two property operations.
constexpr uint16_t kPrimitiveTable[] = {CEditorContext::kApiType, 0};

// A row holds the property, its value type, the access, the lock flag and a number. Name and
// initials are read-only, which agrees with SetProperty, where SettingOf finds nothing for them.
constexpr uint16_t kPropertyTable[] = {
    CEditorContext::kApiType,
    kPropName, kValueText, kAccessRead, kLocked, 21240,
    kPropInitials, kValueText, kAccessRead, kLocked, 21436,
    kPropShowValue, kTypeShowValue, kAccessReadWrite, kLocked, 21437,
    kPropSecondValue, kTypeSecondValue, kAccessReadWrite, kLocked, 21438,
    kPropThirdValue, kTypeThirdValue, kAccessReadWrite, kLocked, 21439,
    0};
// clang-format on

uint16_t* SettingOf(CEditor& editor, uint16_t property) {
  // One lookup serves reading and writing. Null means that the property is not one of the three
  // settings, and both callers then answer kNotMine.
  switch (property) {
    case kPropShowValue:
      return &editor.showValue;
    case kPropSecondValue:
      return &editor.value520;
    case kPropThirdValue:
      return &editor.value521;
    default:
      return nullptr;
  }
}

// The font description a markup font object starts from: both colours
// at their defaults, then what the markup sets.
CFontInfo MarkupFontInfo(const CFontOverride& markup) {
  CFontInfo info;
  info.color = CColor(0, 0, 0, CColor::kBlack);
  info.secondColor = CColor(0, 0, 0, CColor::kShadowDefault);
  markup.GetFontInfo(info);
  return info;
}

// What a child edited goes into one editor: the markup font, colour or
// text attributes it was made over.
void TakeBack(CEditor& editor, CCommandStackElement* child, uint16_t childType) {
  switch (childType) {
    case kChildInsertionMarkup:
    case kChildDeletionMarkup:
      // The child comes in as a plain stack element, so its class is tested here; an element of
      // another class leaves the editor unchanged.
      if (auto* font = dynamic_cast<CFontBaseContext*>(child)) {
        (childType == kChildInsertionMarkup ? editor.InsertionMarkup() : editor.DeletionMarkup()) =
            font->FoundOverride();
      }
      break;
    case kChildColor:
      if (auto* color = dynamic_cast<CBaseColorContext*>(child)) editor.Color() = color->GetColor();
      break;
    case kChildTextAttributes:
      if (auto* attributes = dynamic_cast<CTextAttributeBaseContext*>(child))
        editor.TextAttributes() = attributes->GetValue();
      break;
    default:
      break;
  }
}

}  // namespace

// An empty name is treated like a missing one. If the reference yields no document, editor_ keeps
// its null default and Editor() returns null from then on.
CEditorContext::CEditorContext(const CObjRef& document, const char* name) : document_(document) {
  if (CDocument* owner = CDocument::FromRef(document_)) {
    if (name && *name) editor_ = owner->FindEditorByName(name);
    if (!editor_) editor_ = owner->GetCurrentEditor();
  }
}

// Takes the pointer as it is, null included, because Editor() tests it again on each use.
CEditorContext::CEditorContext(const CObjRef& document, CEditor* editor) : document_(document), editor_(editor) {}

void CEditorContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CEditorContext", buffer, size); }

const uint16_t* CEditorContext::ClassTable() { return kClassTable; }
const uint16_t* CEditorContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CEditorContext::PropertyTable() { return kPropertyTable; }

// The stored pointer is only compared, not followed, so an editor that was deleted is noticed
// without reading its memory. The current editor is tried first because it can be an object of its
// own, apart from the list entries.
CEditor* CEditorContext::Editor() const {
  CDocument* document = editor_ ? CDocument::FromRef(document_) : nullptr;
  if (!document) return nullptr;
  if (editor_ == document->GetCurrentEditor()) return editor_;
  for (CEditor* listed = document->GetEditorList(); listed; listed = listed->NextEditor()) {
    if (listed == editor_) return editor_;
  }
  return nullptr;
}

// Asking for the editor's own type gives this object back, even when the editor is gone. A child
// type needs a case here and one in TakeBack; without the second its edits would be dropped on
// return. A failed allocation gives null, the same as an unknown type.
CContext* CEditorContext::CreateChild(CCommandStack&, CRequest&, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  CEditor* editor = Editor();
  if (!editor) return nullptr;
  switch (childType) {
    case kChildInsertionMarkup:
      return new (std::nothrow) CFontContext(MarkupFontInfo(editor->InsertionMarkup()), &editor->InsertionMarkup());
    case kChildDeletionMarkup:
      return new (std::nothrow) CFontContext2(MarkupFontInfo(editor->DeletionMarkup()), &editor->DeletionMarkup());
    case kChildColor:
      return new (std::nothrow) CColorContext(editor->Color(), 0);
    case kChildTextAttributes:
      return new (std::nothrow) CTextAttributeContext(editor->TextAttributes());
    default:
      return nullptr;
  }
}

// An editor can exist twice, as the document's current copy and as a list entry with the same id.
// A change made to one has to be written to the other as well, and this finds that other one from
// either side.
CEditor* CEditorContext::OtherCopyOf(CEditor& editor) const {
  CDocument* document = CDocument::FromRef(document_);
  CEditor* current = document ? document->GetCurrentEditor() : nullptr;
  if (!current) return nullptr;
  if (&editor == current) {
    // Only the list is stored with the document: the current editor's
    // entry is made for it when missing.
    const uint16_t currentId = document->RegisterCurrentEditor();
    CEditor* listed = currentId ? document->GetEditorById(currentId) : nullptr;
    // An id of 0 counts as no registration and skips the lookup. The entry must also be a
    // different object that has the id, or there is no second copy to write.
    return listed && listed != current && listed->HasId(currentId) ? listed : nullptr;
  }
  return current->HasId(editor.GetId()) ? current : nullptr;
}

bool CEditorContext::AbsorbChild(CCommandStack&, CCommandStackElement* child, uint16_t childType) {
  // CreateChild returns this object for its own type, so it can come back as its own child, with
  // nothing to copy.
  if (child == this) return true;
  // The editor may have gone while the child was selected.
  CEditor* editor = Editor();
  if (!editor) return true;
  TakeBack(*editor, child, childType);
  // The child is read a second time instead of copying one editor onto the other, so only the part
  // that the child stands for changes in the second copy.
  if (CEditor* other = OtherCopyOf(*editor)) TakeBack(*other, child, childType);
  return true;
}

RequestStatus CEditorContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  switch (operation) {
    case kOpGetProperty:
      return GetProperty(request);
    case kOpSetProperty:
      return SetProperty(request);
    default:
      return RequestStatus::kNotMine;
  }
}

RequestStatus CEditorContext::GetProperty(CRequest& request) {
  int16_t id = 0;
  CEditor* editor = Editor();
  if (!request.GetArgShort(1, &id) || !editor) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  switch (property) {
    case kPropName:
      return AnswerText(request, editor->GetName());
    case kPropInitials:
      return AnswerText(request, editor->GetInitials());
    default:
      // Settings are unsigned and answers signed, so a stored 65535 is passed on as -1.
      if (uint16_t* setting = SettingOf(*editor, property)) return AnswerShort(request, static_cast<int16_t>(*setting));
      return RequestStatus::kNotMine;
  }
}

RequestStatus CEditorContext::SetProperty(CRequest& request) {
  int16_t id = 0;
  CEditor* editor = Editor();
  if (!request.GetArgShort(1, &id) || !editor) return RequestStatus::kFailed;
  auto property = static_cast<uint16_t>(id);
  uint16_t* setting = SettingOf(*editor, property);
  // The property is settled before the value is read: an unsupported one answers kNotMine whatever
  // its value argument, and nothing has been changed yet if the value cannot be read.
  if (!setting) return RequestStatus::kNotMine;
  int16_t value = 0;
  if (!request.GetArgShort(2, &value)) return RequestStatus::kFailed;
  *setting = static_cast<uint16_t>(value);
  // The inner SettingOf needs no null test, since the same property already gave a setting above.
  if (CEditor* other = OtherCopyOf(*editor)) *SettingOf(*other, property) = static_cast<uint16_t>(value);
  // Hiding the current editor's marks locks the document.
  CDocument* document = CDocument::FromRef(document_);
  CEditor* current = document ? document->GetCurrentEditor() : nullptr;
  // Ids are compared, not pointers, so hiding through the list entry raises the lock just as
  // hiding through the current copy does. A non-zero value leaves the lock as it is.
  if (current && current->HasId(editor->GetId()) && property == kPropShowValue && value == 0) document->RaiseLock();
  return RequestStatus::kDone;
}

}  // namespace scx
