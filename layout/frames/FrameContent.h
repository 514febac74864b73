// The base of the contents placed in a frame as a picture (graphics, and
// later OLE objects): a content that also sits in a second document-wide
// chain, that of its kind's pictures, whose ends the content registry keeps.
#ifndef SCX_LAYOUT_FRAMECONTENT_H
#define SCX_LAYOUT_FRAMECONTENT_H

#include <cstdint>

#include "layout/Content.h"

namespace scx {

class CFrameContent : public CContent {
 public:
  CFrameContent() = default;
  // The frame-content section: the 'Cont' section, the picture chain links
  // (format 11 and later), extension blocks.
  CFrameContent(CObjectStream& stream, CObjectHandle& handle);
  CFrameContent(VersionCopyTag tag, CFrameContent& original);
  ~CFrameContent() override;

  // The section's fields (no record of its own).
  void WriteSection(CObjectStream& stream);

  CObjectHandle* NextPicture() const { return nextPicture_; }
  CObjectHandle* PreviousPicture() const { return previousPicture_; }
  // Appended at the end of the picture chain whose ends the two holders
  // keep; a dying frame content leaves it.
  void LinkIntoPictureChain(const CPinnedObjRef& first, const CPinnedObjRef& last);
  void UnlinkFromPictureChain();
  // The holders of the chain's ends this content updates when it leaves
  // (none: the registry let the chain go).
  void SetPictureChainEnds(CObjectHandle* first, CObjectHandle* last) {
    pictureFirst_ = first;
    pictureLast_ = last;
  }

  static CFrameContent* Of(CObjectHandle* handle);
  // Sets both links as they stand (a damaged chain read is mended so).
  void SetPictureLinks(CObjectHandle* previous, CObjectHandle* next);

 private:

  CObjectHandle* nextPicture_ = nullptr;
  CObjectHandle* previousPicture_ = nullptr;
  CObjectHandle* pictureFirst_ = nullptr;
  CObjectHandle* pictureLast_ = nullptr;
};

}  // namespace scx

#endif
