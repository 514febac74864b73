/*
 * Supplies the application command table through a context whose class table holds just its own
 * type and the end mark, so no children are listed.
 */
#include "application/LeadingDotContext.h"

#include "application/ApplicationCommandTable.h"

namespace scx {

namespace {
constexpr uint16_t kClassTable[] = {CLeadingDotContext::kApiType, 0};
}  // namespace

void CLeadingDotContext::GetDebugName(char* buffer, size_t size) { CopyDebugName("CLeadingDotContext", buffer, size); }

const uint16_t* CLeadingDotContext::ClassTable() { return kClassTable; }

const uint16_t* CLeadingDotContext::CommandTable() { return ApplicationCommandTable; }

}  // namespace scx
