/*
 * Adds, removes and lists the editors of a document for API requests, and selects the object of
 * one editor, by name or as the current one. Handle and CreateChild look the document up from the
 * stored reference on each call, and the changes themselves are left to the document's methods. No
 * editor is remembered here; a new CEditorContext gets the same reference and does its own checks
 * later.
 */
#include "apiobjects/document/info/EditorManagerContext.h"

#include <new>

#include "apiobjects/document/info/EditorContext.h"
#include "document/divisions/Document.h"
#include "document/info/Editor.h"

namespace scx {

namespace {

constexpr uint16_t kLocked = kBlockedWhenLocked;

constexpr uint16_t kOpAddEditor = 7;
constexpr uint16_t kOpRemoveEditor = 8;
constexpr uint16_t kOpListNames = 32;

// clang-format off
constexpr uint16_t kClassTable[] = {
    CEditorManagerContext::kApiType,
    CEditorManagerContext::kApiType, 0, 0,
    CEditorContext::kApiType, 1, kValueText, 0,
    CEditorManagerContext::kChildCurrentEditor, 0, 0,
    0};

// A row holds the operation, its argument count, that many value types, the lock flag and a
// number. Adding and removing carry kLocked; listing names changes nothing and has 0 there.
constexpr uint16_t kPrimitiveTable[] = {
    CEditorManagerContext::kApiType,
    kOpAddEditor, 2, kValueText, kValueText, kLocked, 0,
    kOpRemoveEditor, 1, kValueText, kLocked, 0,
    kOpListNames, 1, kValueShort, 0, 0,
    0};

constexpr uint16_t kPropertyTable[] = {CEditorManagerContext::kApiType, 0};
// clang-format on

}  // namespace

void CEditorManagerContext::GetDebugName(char* buffer, size_t size) {
  CopyDebugName("CEditorManagerContext", buffer, size);
}

const uint16_t* CEditorManagerContext::ClassTable() { return kClassTable; }
const uint16_t* CEditorManagerContext::PrimitiveTable() { return kPrimitiveTable; }
const uint16_t* CEditorManagerContext::PropertyTable() { return kPropertyTable; }

CContext* CEditorManagerContext::CreateChild(CCommandStack&, CRequest& request, uint16_t childType, bool*) {
  if (childType == kApiType) return this;
  CDocument* document = CDocument::FromRef(document_);
  if (!document) return nullptr;
  switch (childType) {
    case CEditorContext::kApiType: {
      const char* name = nullptr;
      if (!request.GetArgString(2, &name)) return nullptr;
      CEditor* editor = document->FindEditorByName(name);
      // A name that finds no editor gives no object. The CEditorContext constructor that takes a
      // name would fall back to the current editor instead, so the lookup is done here.
      return editor ? new (std::nothrow) CEditorContext(document_, editor) : nullptr;
    }
    case kChildCurrentEditor:
      // Without a current editor the object is still made, but its property requests fail because
      // its Editor() returns null.
      return new (std::nothrow) CEditorContext(document_, document->GetCurrentEditor());
    default:
      return nullptr;
  }
}

RequestStatus CEditorManagerContext::Handle(uint16_t operation, CCommandStack&, CRequest& request) {
  CDocument* document = CDocument::FromRef(document_);
  if (!document) return RequestStatus::kFailed;
  switch (operation) {
    case kOpAddEditor: {
      const char* name = nullptr;
      const char* initials = nullptr;
      if (!request.GetArgString(1, &name) || !request.GetArgString(2, &initials)) return RequestStatus::kFailed;
      return document->AddEditor(name, initials) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpRemoveEditor: {
      const char* name = nullptr;
      if (!request.GetArgString(1, &name)) return RequestStatus::kFailed;
      return document->RemoveEditor(name) ? RequestStatus::kDone : RequestStatus::kFailed;
    }
    case kOpListNames: {
      int16_t type = 0;
      if (!request.GetArgShort(1, &type)) return RequestStatus::kFailed;
      // Only the names of editor objects can be listed, so any other type is answered with
      // kNotMine.
      if (type != CEditorContext::kApiType) return RequestStatus::kNotMine;
      for (CEditor* editor = document->GetEditorList(); editor; editor = editor->NextEditor()) {
        // The first name that cannot be added ends the walk with kFailed. An empty list gives
        // kDone with no results.
        if (!request.AddResultString(editor->GetName())) return RequestStatus::kFailed;
      }
      return RequestStatus::kDone;
    }
    default:
      return RequestStatus::kNotMine;
  }
}

}  // namespace scx
