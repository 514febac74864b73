/*
 * Keeps the process-wide hooks through which the document file reaches the document model and the
 * application. The hooks are plain pointers without locking, and the application object is not
 * owned here. Protection settings go to whichever holder is current at the call, so settings
 * stored before an application is installed stay in the process's own copy and are not handed
 * over.
 */
#include "storage/StoredDocument.h"

#include "core/object/ObjRef.h"
#include "core/object/ObjectHandle.h"
#include "core/object/PersistentObject.h"

namespace scx {

namespace {

ProtectionDataReader g_protectionReader = nullptr;
DocumentResolver g_resolver = nullptr;
CDocumentFileApplication* g_application = nullptr;

}  // namespace

CEmbeddedStorage::~CEmbeddedStorage() = default;
CProtectionData::~CProtectionData() = default;
CDocumentFileApplication::~CDocumentFileApplication() = default;

void SetProtectionDataReader(ProtectionDataReader reader) { g_protectionReader = reader; }
ProtectionDataReader GetProtectionDataReader() { return g_protectionReader; }

CStoredDocument* StoredDocumentOf(const CObjRef& document) {
  CObjectHandle* handle = document.Handle();
  // The cast gives null for an object that is no stored document, the same answer as for an empty
  // reference.
  return handle ? dynamic_cast<CStoredDocument*>(handle->GetObject()) : nullptr;
}

void SetDocumentResolver(DocumentResolver resolver) { g_resolver = resolver; }

bool ResolveDocument(uint32_t reference, CObjRef& out) {
  // Reference 0 names no document; then, or without a resolver, out is left untouched.
  return reference != 0 && g_resolver && g_resolver(reference, out);
}

void SetDocumentFileApplication(CDocumentFileApplication* application) { g_application = application; }
CDocumentFileApplication* GetDocumentFileApplication() { return g_application; }

namespace {
ProtectionSettings& OwnSettings() {
  // Created on first use and never deleted, so it stays usable while static objects are destroyed
  // at exit.
  static ProtectionSettings* own = new ProtectionSettings;
  return *own;
}
}  // namespace

ProtectionSettings CurrentProtectionSettings() {
  return g_application ? g_application->GetProtectionSettings() : OwnSettings();
}

void StoreProtectionSettings(const ProtectionSettings& settings) {
  if (g_application) {
    g_application->SetProtectionSettings(settings);
  } else {
    OwnSettings() = settings;
  }
}

}  // namespace scx
