#include "format/BulletSchemeList.h"

#include "core/object/ObjectHandle.h"

#include "core/object/Holders.h"

namespace scx {

CBulletSchemeList::CBulletSchemeList() { CListHolder::CreateInto(holder_); }

void CBulletSchemeList::ClearSilverBulletList() {
  if (holder_.Get()) CListHolder::ReleaseItems(CObjRef(holder_.Get()));
}

}  // namespace scx
