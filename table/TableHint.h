// Table hints: what a table keeps of the text it lays out.
#ifndef SCX_TABLE_TABLEHINT_H
#define SCX_TABLE_TABLEHINT_H

#include "core/object/ObjRef.h"

namespace scx {

struct CTextChange;

// Least stand-in: only the notifier callbacks exist so far; they answer 0.
class CTableHint {
 public:
  // A change in text the hint follows.
  static int OnTextChanged(const CObjRef& target, const CTextChange& change);
  // Puts the callbacks into the notifier table; run at start-up.
  static void InstallNotifyCallbacks();
};

}  // namespace scx

#endif
