// The file commands of the command layer. Until opening and saving documents
// through the layer is built, each answers 0.
#include "api/application/CommandLayer.h"

namespace scx {

RequestStatus CCommandLayer::RunOpen(CRequest&) { return RequestStatus::kFailed; }
RequestStatus CCommandLayer::RunInsert(CRequest&) { return RequestStatus::kFailed; }
RequestStatus CCommandLayer::RunClose(CRequest&) { return RequestStatus::kFailed; }
RequestStatus CCommandLayer::RunSaveAs(CRequest&) { return RequestStatus::kFailed; }
RequestStatus CCommandLayer::RunOpenInto(CRequest&, uint16_t) { return RequestStatus::kFailed; }
RequestStatus CCommandLayer::RunSave(CRequest&) { return RequestStatus::kFailed; }
RequestStatus CCommandLayer::RunCallbackOpen(CRequest&) { return RequestStatus::kFailed; }

}  // namespace scx
