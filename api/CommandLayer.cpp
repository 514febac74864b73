/*
 * Turns each request away with the not-handled status, without reading it.
 */
#include "api/CommandLayer.h"

namespace scx {

uint16_t CCommandLayer::HandleRequest(CRequest&) { return kStatusNotHandled; }

}  // namespace scx
