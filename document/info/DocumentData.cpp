/*
 * Makes, reads, writes and copies the document record and keeps its current editor. The record
 * owns the current editor as an object apart from the list, and editors_ holds a plain pointer to
 * it, so it is replaced through SetCurrentEditor. ReadFields serves both the handle constructor
 * and ReadStandalone and takes the parts in the order Write puts them. One option bit is shared
 * with the owning document's division options: reading sets it there and writing fetches it back.
 */
#include "document/info/DocumentData.h"

#include <new>

#include "core/object/ClassRegistry.h"
#include "core/object/ObjectHandle.h"
#include "core/strings/StringFunctions.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"

namespace scx {
namespace {

// The read constructor gets only a stream and a handle, so the application reaches it through this
// variable. It is not owned and must outlive the reads that use it.
CApplication* readingApplication = nullptr;

}  // namespace

void CDocumentData::SetReadingApplication(CApplication* application) { readingApplication = application; }

CDocumentData::CDocumentData() = default;

CObjRef CDocumentData::Create(CApplication& application, CFoundry* foundry) {
  auto* data = new CDocumentData;
  if (foundry) data->Handle()->SetOwner(foundry);
  CAppDefaults& defaults = application.Defaults();
  data->options_.InitNew(defaults);
  data->info_.InitNew(defaults, foundry);
  data->editors_.InitNew(defaults);
  // The list holds just the catch-all editor with id 1 by now, so an editor made here gets id 2.
  data->ChooseCurrentEditor(application, false);
  CObjRef made;
  made.AttachPointer(data->Handle());
  return made;
}

CDocumentData::CDocumentData(CObjectStream& stream, CObjectHandle& handle)
    : CPersistentObject(&handle, stream.CurrentRecord().storedCount, RecordEntryOf(handle)) {
  readOk_ = ReadFields(stream);
  if (readingApplication) ChooseCurrentEditor(*readingApplication, true);
}

CObjRef CDocumentData::ReadStandalone(CObjectStream& stream, CApplication* application) {
  auto* data = new CDocumentData;
  CObjRef made;
  made.AttachPointer(data->Handle());
  // Must be set before ReadFields, which passes it on to the information part.
  data->standalone_ = 1;
  if (!data->ReadFields(stream)) return CObjRef();
  if (application) data->ChooseCurrentEditor(*application, true);
  return made;
}

CDocumentData::~CDocumentData() {
  // current_ is declared after editors_ and so is destroyed before it; the pointer that editors_
  // holds must go first.
  editors_.SetCurrentEditor(nullptr);
  // While the history moves objects the field list's counts are its own.
  if (!standalone_ && HistoryState().Busy()) info_.ForgetFieldList();
}

CPersistentObject* CDocumentData::Read(CReadContext& context) { return CreateFromStreamOf<CDocumentData>(context); }

bool CDocumentData::ReadFields(CObjectStream& stream) {
  CDocOptions options;
  CDocControl control;
  CEditorManager editors;
  if (!options.Read(stream) || !info_.Read(stream, standalone_ != 0, Handle()) || !control.Read(stream) ||
      !editors.Read(stream) || !stream.SkipExtensionBlocks())
    return false;
  options_ = options;
  // A bit that is off in the file does not clear the division option; the bit is only ever added
  // here.
  if (CDivOpts* divOpts = OwnerDivOpts(); divOpts && options.HasFlag(CDocOptions::kFieldOption))
    divOpts->SetValue(static_cast<uint16_t>(divOpts->GetValue() | CDocOptions::kFieldOption));
  control_ = control;
  editors_.CopyFrom(editors);
  return true;
}

// Follows the handle's owner to the foundry, then to its document. When a link is missing the
// answer is null, and both callers then leave the option bit alone.
CDivOpts* CDocumentData::OwnerDivOpts() const {
  CObjectHandle* handle = Handle();
  auto* foundry = handle ? dynamic_cast<CFoundry*>(handle->Owner()) : nullptr;
  CDocument* owner = foundry ? foundry->GetOwnerDocument() : nullptr;
  return owner ? owner->GetDivOpts() : nullptr;
}

uint16_t CDocumentData::Write(CObjectStream& stream, WriteForm form) {
  // The field option lives in the data owner's division options.
  if (CDivOpts* divOpts = OwnerDivOpts())
    options_.SetFlag(CDocOptions::kFieldOption, (divOpts->GetValue() & CDocOptions::kFieldOption) != 0);
  return WriteRecordPart(stream, form, kTag, *this, [&] {
    CPersistentObject::Write(stream, WriteForm::kFields);
    options_.Write(stream);
    info_.Write(stream);
    control_.Write(stream);
    editors_.Write(stream);
    stream.WriteEndOfBlocks();
  });
}

void CDocumentData::CountReferences(CRecountWorkList& work) {
  CPersistentObject::CountReferences(work);
  info_.CountReferences(work);
}

CObjRef CDocumentData::Copy(CFoundry* into) const {
  auto* data = new CDocumentData;
  if (into) data->Handle()->SetOwner(into);
  CObjRef made;
  made.AttachPointer(data->Handle());
  data->options_ = options_;
  data->info_.CopyFrom(info_, into);
  data->control_ = control_;
  data->editors_.CopyFrom(editors_);
  // The current editor need not be in the list, so it is copied on its own and made known to the
  // new record's manager.
  if (current_) data->SetCurrentEditor(std::make_unique<CEditor>(*current_));
  return made;
}

void CDocumentData::SetCurrentEditor(std::unique_ptr<CEditor> editor) {
  current_ = std::move(editor);
  editors_.SetCurrentEditor(current_.get());
}

void CDocumentData::ChooseCurrentEditor(CApplication& application, bool add) {
  CAppDefaults& defaults = application.Defaults();
  const CEditor* chosen = nullptr;
  if (CFileProtectSettings* settings = application.TopFileProtectSettings())
    if (const char* name = settings->GetThirdText()) chosen = editors_.FindByName(name);
  std::unique_ptr<CEditor> current;
  // The old current editor's id no longer counts once it goes.
  editors_.SetCurrentEditor(nullptr);
  if (!chosen && add) chosen = editors_.FindOrAdd(defaults, defaults.UserName().Get(), defaults.UserInitials().Get());
  if (chosen) {
    // A copy, so that deleting or changing the listed editor does not reach the current one. If
    // the allocation fails there is no current editor.
    current.reset(new (std::nothrow) CEditor(*chosen));
  } else {
    current = editors_.MakeEditor(defaults, defaults.UserName().Get(), defaults.UserInitials().Get());
  }
  SetCurrentEditor(std::move(current));
}

// For example, with editor A current under id 2 and a list holding ids 1 and 2, the latter under
// name B, A moves to id 3 and a copy of it goes to the front. A second call finds that copy by id
// and name and adds nothing.
uint16_t CDocumentData::RegisterCurrentEditor() {
  if (!current_) return 0;
  CEditor* listed = editors_.FindById(current_->GetId());
  if (listed && CompareTextNoCase(listed->GetName(), current_->GetName()) != 0) {
    // Another editor holds the id: marks must not show as that editor's.
    editors_.SetCurrentEditor(nullptr);
    current_->SetId(editors_.NextFreeId());
    editors_.SetCurrentEditor(current_.get());
    listed = current_->GetId() ? editors_.FindById(current_->GetId()) : nullptr;
  }
  if (!listed) editors_.Prepend(std::make_unique<CEditor>(*current_));
  return current_->GetId();
}

CEditor* CDocumentData::GetEditorById(uint16_t id) const {
  if (CEditor* editor = editors_.FindById(id)) return editor;
  return editors_.FindCatchAll();
}

int CDocumentData::RemoveEditor(const char* name, bool inUse) {
  CEditor* editor = editors_.FindByName(name);
  if (!editor || CEditorManager::IsCatchAllName(name) || inUse) return 0;
  editors_.Delete(editor);
  return 1;
}

}  // namespace scx
