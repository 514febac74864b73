#include "format/appliers/ParaAttributeAppliers.h"

namespace scx {

void CBulletApplier::ApplyChangesAt(CTextPosition& position) {
  ReadAt(position);
  working_.DropEqual(value_);
  ApplyAt(position);
}

void CBulletApplier::ReadAt(const CTextPosition& position) {
  // The paragraph hands out its bullet counted; the applier keeps a plain copy.
  CBulletOverride own;
  position.GetBullet(resolved_, own);
  working_ = own;
  own.ReleaseCounted();
}

}  // namespace scx
