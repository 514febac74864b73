// CDocument's document-data and editor operations. Each works on the data
// of the nearest document that keeps its own.

#include "core/object/ObjectHandle.h"
#include "document/app/AppDefaults.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionWalk.h"
#include "document/divisions/Document.h"
#include "document/foundry/Foundry.h"
#include "document/info/DocumentData.h"
#include "document/info/Editor.h"
#include "layout/Section.h"
#include "routing/EngineRequests.h"
#include "text/markers/CHBlkMarker.h"
#include "text/markers/Marker.h"
#include "text/markers/MarkerList.h"

namespace scx {

namespace {
// The marker lists of the fields and of the click-here blocks.
constexpr uint16_t kFieldMarkers = 3;
constexpr uint16_t kClickHereMarkers = 4;
// Marker lists read from a file may loop: walks stop after this many.
constexpr size_t kMostMarkers = size_t{1} << 22;
}  // namespace

// The pointer leads into the document data record, which a division may share with its owner, so a
// change made through it shows in every document that uses that record. It is null when no record
// is found.
CDocOptions* CDocument::GetDocOptions() {
  CDocumentData* data = GetDocumentData();
  return data ? &data->Options() : nullptr;
}

CDocInfo* CDocument::GetDocInfo() {
  CDocumentData* data = GetDocumentData();
  return data ? &data->Info() : nullptr;
}

CDocControl* CDocument::GetDocControl() {
  CDocumentData* data = GetDocumentData();
  return data ? &data->Control() : nullptr;
}

// Unlike the getters above, this reads the document's own handle and does not go through the
// document data. An empty handle, or one whose object is of another type, gives null.
CDivOpts* CDocument::GetDivOpts() const {
  CObjectHandle* handle = divOpts_.Handle();
  return handle ? dynamic_cast<CDivOpts*>(handle->GetObject()) : nullptr;
}

CEditor* CDocument::GetCurrentEditor() {
  CDocumentData* data = GetDocumentData();
  return data ? data->GetCurrentEditor() : nullptr;
}

CEditor* CDocument::GetEditorList() {
  CDocumentData* data = GetDocumentData();
  return data ? data->Editors().First() : nullptr;
}

CEditor* CDocument::GetEditorById(uint16_t id) {
  CDocumentData* data = GetDocumentData();
  return data ? data->GetEditorById(id) : nullptr;
}

CEditor* CDocument::FindEditorByName(const char* text) {
  CDocumentData* data = GetDocumentData();
  return data && text ? data->Editors().FindByName(text) : nullptr;
}

// A null name is refused, while null initials are passed on as an empty string. The application is
// needed too, because its defaults go to the list along with the name.
CEditor* CDocument::AddEditor(const char* name, const char* initials) {
  CDocumentData* data = GetDocumentData();
  CApplication* application = GetApplication();
  if (!data || !application || !name) return nullptr;
  return data->Editors().FindOrAdd(application->Defaults(), name, initials ? initials : "");
}

CEditor* CDocument::AddEditorCopy(const CEditor& editor) {
  CDocumentData* data = GetDocumentData();
  return data ? data->Editors().AddCopy(editor) : nullptr;
}

// The flag sits on the data owner, not on the division called, so divisions sharing one owner
// register the editor once between them. Later calls only report the current editor's id, or 0
// when there is none.
uint16_t CDocument::RegisterCurrentEditor() {
  CDocument* owner = GetDataOwner();
  CDocumentData* data = GetDocumentData();
  if (!owner || !data) return 0;
  if (!owner->HasFlag(kFlagEditorRegistered)) {
    owner->flags_ |= kFlagEditorRegistered;
    return data->RegisterCurrentEditor();
  }
  CEditor* current = data->GetCurrentEditor();
  return current ? current->GetId() : 0;
}

int CDocument::RemoveEditor(const char* name) {
  CDocumentData* data = GetDocumentData();
  if (!data || !name) return 0;
  // Use is worked out before the removal starts, since IsEditorInUse has to find the editor by
  // name in the list to learn its id.
  return data->RemoveEditor(name, IsEditorInUse(name));
}

bool CDocument::IsEditorInUse(const char* name) {
  CEditor* editor = FindEditorByName(name);
  CDocument* owner = GetDataOwner();
  if (!editor || !owner) return false;
  const auto id = static_cast<uint8_t>(editor->GetId());
  // Every division that shares the owner's editor list may carry the id,
  // however deep: an id left in a division below would pass to the next
  // editor given it. Divisions kept apart keep lists of their own.
  bool used = false;
  // The first callback returns false to end the walk at the first hit. That matters because used
  // is assigned afresh at each division, so going on would overwrite a true result. The owner
  // comparison leaves out divisions that keep data of their own, where the same id may mean
  // another editor.
  WalkDivisions(
      owner,
      [&](CDocument& at) {
        CFoundry* foundry = at.GetFoundry();
        used = foundry && at.GetDataOwner() == owner && foundry->IsEditorIdUsed(id);
        return !used;
      },
      [](CDocument& at) { return !at.HasBaseFlag(kBaseChildrenApart); });
  return used;
}

// Narrower than IsEditorInUse: it looks at this document and its direct children, not at the
// owner's whole tree. An unknown name becomes id 0, which is answered with false before any
// foundry is asked.
bool CDocument::HasEditorText(const char* name) {
  CEditor* editor = FindEditorByName(name);
  const auto id = static_cast<uint8_t>(editor ? editor->GetId() : 0);
  if (id == 0) return false;
  if (CFoundry* foundry = GetFoundry(); foundry && foundry->IsEditorIdUsed(id)) return true;
  for (CDocument* child = FirstChild(); child; child = child->NextSibling()) {
    if (child->HasBaseFlag(kBaseChildrenApart)) continue;
    if (CFoundry* foundry = child->GetFoundry(); foundry && foundry->IsEditorIdUsed(id)) return true;
  }
  return false;
}

void CDocument::SetFieldOption(bool on) {
  WalkDivisions(this, [on](CDocument& at) {
    // Divisions that take their data from an owner keep their option value untouched, but
    // returning true lets the walk go on past them.
    if (at.TakesDataFromOwner()) return true;
    if (CDivOpts* options = at.GetDivOpts()) {
      uint16_t value = options->GetValue();
      options->SetValue(
          static_cast<uint16_t>(on ? value | CDocOptions::kFieldOption : value & ~CDocOptions::kFieldOption));
    }
    return true;
  });
  // The fields follow the option, each showing its code or its result.
  WalkDivisions(this, [](CDocument& at) {
    CFoundry* foundry = at.GetFoundry();
    CObjRef list = foundry ? foundry->FindMarkerList(kFieldMarkers) : CObjRef();
    if (CFieldMarkerList* fields = CFieldMarkerList::Of(list.Handle())) fields->ApplyCodeOption();
    return true;
  });
}

// The result tells whether a click-here block was met, not whether its state changed.
bool CDocument::SetPromptsHidden(bool hide) {
  bool found = false;
  WalkDivisions(this, [&](CDocument& at) {
    CFoundry* foundry = at.GetFoundry();
    CMarkerList* list = foundry ? CMarkerList::Of(foundry->FindMarkerList(kClickHereMarkers).Handle()) : nullptr;
    CObjRef first = list ? list->FirstMarker() : CObjRef();
    CObjectHandle* marker = first.Handle();
    for (size_t steps = 0; marker && steps < kMostMarkers; ++steps) {
      // This reference holds the marker through the step, until the next handle has been read from
      // it.
      CObjRef keep(marker);
      CMarker* block = CMarker::Of(marker);
      if (!block) break;
      // Markers of other kinds in the list are passed over, whereas an object that is no marker
      // ends the walk above, having no next handle to follow.
      if (CCHBlkMarker* clickHere = CCHBlkMarker::Of(marker)) {
        clickHere->SetPromptsHidden(hide);
        found = true;
      }
      marker = block->NextHandle();
    }
    return true;
  });
  return found;
}

// The search starts at the root, so the answer covers the whole document whichever division is
// asked.
bool CDocument::HasIndexSection() {
  CDocument* root = GetRootDocument();
  if (!root) return false;
  for (CDocument* division = root->FindFirstGroupDivision(); division; division = division->FindNextGroupDivision()) {
    CFoundry* foundry = division->GetFoundry();
    if (!foundry) continue;
    // An empty reference asks for the first section, and an empty result marks the end.
    for (CObjRef section = foundry->NextSection(NullObjRef()); !section.IsEmpty();
         section = foundry->NextSection(section)) {
      if (CSection* at = CSection::Of(section.Handle()); at && at->IsIndexSection()) return true;
    }
  }
  return false;
}

}  // namespace scx
