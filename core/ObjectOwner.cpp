/*
 * Defines the defaulted destructors of CObjectOwner and CDocumentLink out of line.
 */
#include "core/ObjectOwner.h"

namespace scx {

CObjectOwner::~CObjectOwner() = default;
CDocumentLink::~CDocumentLink() = default;

}  // namespace scx
