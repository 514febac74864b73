// The holder of a document's bullet schemes, a list the foundry binds. For
// now it holds the list; the schemes come with the numbering styles.
#ifndef SCX_FORMAT_BULLETSCHEMELIST_H
#define SCX_FORMAT_BULLETSCHEMELIST_H

#include "core/object/ObjRef.h"

namespace scx {

class CBulletSchemeList {
 public:
  CBulletSchemeList();
  CBulletSchemeList(const CBulletSchemeList&) = delete;
  CBulletSchemeList& operator=(const CBulletSchemeList&) = delete;
  CPinnedObjRef& Holder() { return holder_; }
  // Releases every scheme of the list.
  void ClearSilverBulletList();

 private:
  CPinnedObjRef holder_;
};

}  // namespace scx

#endif
