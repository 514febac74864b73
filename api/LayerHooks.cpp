#include "api/LayerHooks.h"

#include <new>

#include "api/application/ApplicationContext.h"
#include "api/application/SourceName.h"
#include "api/routing/CommandStackSet.h"
#include "api/routing/RequestCall.h"
#include "apiobjects/document/DocumentContext.h"
#include "core/runtime/Directories.h"
#include "core/values/SourceRecord.h"
#include "document/Application.h"
#include "text/TombstoneObject.h"

namespace scx {

void InstallLayerHooks() {
  InstallTombstoneFactory();
  SetStringPropertyReader(&GetStringPropertyOnPath);
  SetSourceNameMaker(&MakeSourceNamePart);
  StackSetParts parts;
  parts.newApplication = []() -> CApplication* { return new (std::nothrow) CApplication(); };
  parts.deleteApplication = [](CApplication* application) { delete application; };
  parts.newApplicationContext = [](CApplication* application) -> CContext* {
    return new (std::nothrow) CApplicationContext(application);
  };
  parts.newDocumentContext = []() -> CContext* { return new (std::nothrow) CDocumentContext(); };
  SetStackSetParts(parts);
}

}  // namespace scx
