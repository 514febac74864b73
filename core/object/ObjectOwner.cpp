/*
 * Gives the three interfaces of the object layer their out-of-line virtual destructors.
 */
#include "core/object/ObjectOwner.h"

namespace scx {

CObjectOwner::~CObjectOwner() = default;
CFontTableMarks::~CFontTableMarks() = default;
CDocumentLink::~CDocumentLink() = default;

}  // namespace scx
