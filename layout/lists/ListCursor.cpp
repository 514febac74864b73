#include "layout/lists/ListCursor.h"

#include <new>

namespace scx {

std::unique_ptr<CListCursor> CListCursor::Create(uint16_t kind, uint16_t step, const CDocumentSettings* settings) {
  std::unique_ptr<CListCursor> cursor(new (std::nothrow) CListCursor());
  if (!cursor) return nullptr;
  cursor->kind_ = kind;
  cursor->step_ = step;
  cursor->documentSettings_ = settings;
  return cursor;
}

}  // namespace scx
