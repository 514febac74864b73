// A layout with settings of its own that can show a content (a story, a
// table, a super table): it holds the content and is listed in the
// content's set of layouts while it shows it.
#ifndef SCX_LAYOUT_STYLEDLAYOUT_H
#define SCX_LAYOUT_STYLEDLAYOUT_H

#include "layout/BaseLayout.h"

namespace scx {

class CStyledLayout : public CBaseLayout {
 public:
  CStyledLayout() = default;
  ~CStyledLayout() override;

  // Leaves the old content's layout set, then holds the new one (none to
  // show nothing) and joins its set.
  void SetContent(CObjectHandle* content, bool flag);
  CObjectHandle* GetContent() const { return content_.Get(); }
  void CountReferences(CRecountWorkList& work) override;

 private:
  void LeaveContent();

  CPinnedObjRef content_;
};

}  // namespace scx

#endif
