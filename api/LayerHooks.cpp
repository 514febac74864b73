/*
 * Registers creators, readers and callbacks from higher layers with the lower layers that call
 * them later, so a lower layer can make or ask an object without including its type.
 * CApiInstance::Initialize runs this after publishing the dispatcher and before the atom table is
 * made, so what runs here directly cannot count on atoms. The lambdas and handed-over functions do
 * their work only when a lower layer calls them. After a Terminate, the next Initialize registers
 * everything again.
 */
#include "api/LayerHooks.h"

#include <new>

#include "apiobjects/application/AppPrefContext.h"
#include "apiobjects/application/FileProtectContext.h"
#include "apiobjects/application/FoundryContext.h"
#include "apiobjects/document/divisions/DivisionContext.h"
#include "apiobjects/document/DocumentContext.h"
#include "apiobjects/format/TextStyleContext.h"
#include "application/ApplicationContext.h"
#include "application/SourceName.h"
#include "core/object/ClassRegistry.h"
#include "core/runtime/Directories.h"
#include "core/values/SourceRecord.h"
#include "document/app/Application.h"
#include "document/divisions/DivOpts.h"
#include "document/divisions/DivisionInfo.h"
#include "document/divisions/DivisionTreeNode.h"
#include "document/divisions/Document.h"
#include "document/foundry/DdeLink.h"
#include "document/foundry/DirtBag.h"
#include "document/history/DocStamp.h"
#include "document/history/VersionManager.h"
#include "document/info/DocInfoFieldList.h"
#include "document/info/DocumentData.h"
#include "format/styles/TextStyle.h"
#include "layout/LayoutHintBase.h"
#include "routing/CommandEngine.h"
#include "routing/CommandStack.h"
#include "routing/CommandStackSet.h"
#include "routing/RequestCall.h"
#include "storage/StoredDocument.h"
#include "table/TableHint.h"
#include "text/markers/Marker.h"
#include "text/Story.h"
#include "text/markers/StoryMarker.h"
#include "text/TombstoneObject.h"

namespace scx {

namespace {

// A file source names its document by the 32-bit key value of the engine
// command stack whose document it is.
bool ResolveStackDocument(uint32_t value, CObjRef& out) {
  // A missing engine, an unknown key value and a stack with an empty key all answer false. `out`
  // is assigned only after these checks, so on false it still holds what the caller put there.
  CCommandEngine* engine = CCommandEngine::Instance();
  CEngineCommandStack* stack = engine ? engine->StackSet().FindStackByKeyValue(value) : nullptr;
  if (!stack || stack->Key().IsEmpty()) return false;
  out.AssignFrom(stack->Key());
  return true;
}

}  // namespace

void InstallLayerHooks() {
  BindObjectLayerCreators();
  InstallTombstoneFactory();
  BindStoryCreators();
  SetStringPropertyReader(&GetStringPropertyOnPath);
  SetSourceNameMaker(&MakeSourceNamePart);
  CLayoutHintBase::InstallNotifyCallbacks();
  CStoryMarker::InstallNotifyCallbacks();
  CMarker::InstallNotifyCallbacks();
  CTableHint::InstallNotifyCallbacks();
  StackSetParts parts;
  // The lambdas in this function capture nothing, so they depend on no local and stay usable after
  // it returns. A failed allocation gives null.
  parts.newApplication = []() -> CApplication* { return new (std::nothrow) CApplication(); };
  parts.deleteApplication = [](CApplication* application) {
    // The histories of the application's two foundries outlive it by one
    // count each; asking for the foundries makes them when never used.
    CVersionManager* histories[2] = {nullptr, nullptr};
    // The histories are fetched while the application still exists, since its foundries cannot be
    // asked once it is deleted. A foundry that cannot be had leaves its slot null.
    if (CFoundry* scratch = application->GetScratchFoundry()) histories[0] = scratch->GetVersionManager();
    if (CFoundry* own = application->GetDefaultFoundry()) histories[1] = own->GetVersionManager();
    for (CVersionManager* history : histories) {
      // Counted before the delete, so that the application's teardown cannot drop the last use;
      // the loop after the delete gives the same count back.
      if (history) history->AddUse();
    }
    delete application;
    for (CVersionManager* history : histories) CFoundry::DropVersionManagerUse(history);
  };
  parts.newApplicationContext = [](CApplication* application) -> CContext* {
    return new (std::nothrow) CApplicationContext(application);
  };
  parts.newDocumentContext = []() -> CContext* { return new (std::nothrow) CDocumentContext(); };
  // `parts` is a local, so a new member has to be set above this call to reach the stack set.
  SetStackSetParts(parts);
  ApplicationChildParts children;
  children.newFoundryContext = [](CFoundry* foundry) -> CContext* {
    return new (std::nothrow) CFoundryContext(foundry);
  };
  children.newAppPrefContext = [](CAppDefaults* defaults) -> CContext* {
    return new (std::nothrow) CAppPrefContext(defaults);
  };
  children.newFileProtectContext = [](CApplication* application) -> CContext* {
    return new (std::nothrow) CFileProtectContext(application);
  };
  SetApplicationChildParts(children);
  CCommandEngine::SetDocumentLockTest(&CDocumentContext::IsKeyDocumentLocked);
  CDocument::SetApiContextMaker(&CDivisionContext::MakeFor);
  CTextStyle::SetContextMaker(&CTextStyleContext::MakeFor);
  SetDocumentResolver(&ResolveStackDocument);
  // Each of these calls pairs a class id with that class's Read. A class that is to be read back
  // through its id needs its pair here or in CFoundry::BindReadingCreators.
  BindReadingCreator(CDocStamp::kClassId, &CDocStamp::Read);
  BindReadingCreator(CDivOpts::kClassId, &CDivOpts::Read);
  BindReadingCreator(CDivisionInfo::kClassId, &CDivisionInfo::Read);
  BindReadingCreator(CDocument::kClassId, &CDocument::Read);
  SetProtectionDataReader(&CDocument::ReadProtectionData);
  BindReadingCreator(CDivisionTreeNode::kClassId, &CDivisionTreeNode::Read);
  BindReadingCreator(CDocumentData::kClassId, &CDocumentData::Read);
  BindReadingCreator(CDocInfoFieldList::kClassId, &CDocInfoFieldList::Read);
  BindReadingCreator(CDirtBag::kClassId, &CDirtBag::Read);
  BindReadingCreator(CDdeLink::kClassId, &CDdeLink::Read);
  CFoundry::BindReadingCreators();
}

}  // namespace scx
