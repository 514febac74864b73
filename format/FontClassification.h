// The classification of a face by its name. Faces are not classified yet:
// every face answers "no classification".
#ifndef SCX_FORMAT_FONTCLASSIFICATION_H
#define SCX_FORMAT_FONTCLASSIFICATION_H

#include "format/FontOverride.h"

namespace scx {

// Always fills the answer and answers true.
bool GetPanoseForFace(const char* faceName, CPanose& out);

}  // namespace scx

#endif
