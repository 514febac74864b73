// The base of objects kept in container lists (notes and sections): a named
// tree object with an anchor in text and the container list that holds it.
#ifndef SCX_CORE_OBJECT_ELEMENTBASE_H
#define SCX_CORE_OBJECT_ELEMENTBASE_H

#include <memory>

#include "core/object/NamedTreeObject.h"

namespace scx {

class CContainerManager;
class CContainerList;

class CElementBase : public CNamedTreeObject {
 public:
  CElementBase() = default;
  // The anchor comes from the record that refers to the element, read by
  // the given empty position.
  CElementBase(CObjectStream& stream, CObjectHandle& handle, std::unique_ptr<CAnchorPosition> anchor);
  CElementBase(VersionCopyTag tag, CElementBase& original);
  ~CElementBase() override;

  uint16_t Write(CObjectStream& stream, WriteForm form) override;
  CAnchorPosition* GetAnchor() override { return anchor_.get(); }
  // The story of the anchor; the null reference without one.
  const CObjRef& GetAnchorStory() override;
  // Hook, then the position is copied; answers 1.
  int SetAnchor(CAnchorPosition* position) override;
  // An anchor change takes the element out of its list and files it again.
  void BeforeAnchorChange() override;
  void AfterAnchorChange() override;

  // The top of the parent walk from the anchor's story; none without an anchor.
  virtual CObjectHandle* GetContainer();
  virtual CContainerManager* GetContainerManager() = 0;

  CObjectHandle* ContainerListHandle() const { return containerList_; }
  CContainerList* ContainerList() const;
  void SetContainerList(CObjectHandle* list);
  // The element that anchors this one leaves the text: out of its list,
  // with no anchor left.
  void OnAnchorElementRemoved();

 private:
  CObjectHandle* containerList_ = nullptr;
  std::unique_ptr<CAnchorPosition> anchor_;
};

}  // namespace scx

#endif
