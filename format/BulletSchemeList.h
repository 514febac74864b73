// The holder of a document's bullet schemes, newest first, and the list's
// operations: adding, finding, merging duplicates and the two default
// schemes made on first use.
#ifndef SCX_FORMAT_BULLETSCHEMELIST_H
#define SCX_FORMAT_BULLETSCHEMELIST_H

#include "core/object/ObjRef.h"

namespace scx {

class CFoundry;
class CSilverBullet;

class CBulletSchemeList {
 public:
  CBulletSchemeList();
  CBulletSchemeList(const CBulletSchemeList&) = delete;
  CBulletSchemeList& operator=(const CBulletSchemeList&) = delete;
  CPinnedObjRef& Holder() { return holder_; }
  // Drops every scheme's bullet text, then releases the schemes.
  void ClearSilverBulletList();

  // A new unnamed scheme with the story as its text, owned by the foundry
  // and listed first; none when it cannot be made.
  CObjRef AddSilverBullet(CFoundry& foundry, const CObjRef& story);
  void RemoveSilverBullet(const CObjRef& scheme);
  CObjRef FindMatchingSilverBullet(CSilverBullet& scheme) const;
  // A scheme with text gives way to an equal listed one (and leaves the
  // list); one without text leaves the list and none is answered. A scheme
  // that values use stays listed either way.
  CObjRef MergeDuplicateSilverBullet(const CObjRef& scheme);
  CObjRef FindSilverBulletByName(const char* name) const;
  // The scheme after the current one; for none the first, after both
  // default schemes are made sure of.
  CObjRef NextSilverBullet(CFoundry& foundry, const CObjRef& current);
  // "Default Outline" and "Legal Numbering", each made when missing.
  void CreateDefaultSilverBullets(CFoundry& foundry);
  bool IsEmpty() const;

 private:
  CObjRef MakeDefaultScheme(CFoundry& foundry, bool legal);

  CPinnedObjRef holder_;
};

}  // namespace scx

#endif
