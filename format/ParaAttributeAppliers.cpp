#include "format/ParaAttributeAppliers.h"

namespace scx {

void CBulletApplier::ApplyChangesAt(CTextPosition& position) {
  ReadAt(position);
  working_.DropEqual(value_);
  ApplyAt(position);
}

void CBulletApplier::ReadAt(const CTextPosition& position) {
  // The paragraph hands out its bullet counted; the applier keeps a plain copy.
  CBulletOverride own;
  position.GetBullet(own);
  working_ = own;
  own.ReleaseCounted();
  resolved_ = CBullet();
  working_.GetValues(resolved_);
}

}  // namespace scx
