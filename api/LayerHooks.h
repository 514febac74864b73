// What the composition root puts into the layers below at start-up: the
// pieces a lower layer needs of a higher one (tombstones for the object
// layer; the application, its API object and the document API object for
// the command stack set).
#ifndef SCX_API_LAYERHOOKS_H
#define SCX_API_LAYERHOOKS_H

namespace scx {

void InstallLayerHooks();

}  // namespace scx

#endif
