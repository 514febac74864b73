// The paragraph-level appliers: each puts one value into whole paragraphs
// through the paragraph setters, or reads it back.
#ifndef SCX_FORMAT_PARAATTRIBUTEAPPLIERS_H
#define SCX_FORMAT_PARAATTRIBUTEAPPLIERS_H

#include "core/object/ObjRef.h"
#include "format/AttributeApplier.h"
#include "text/TextPosition.h"

namespace scx {

// Gives each paragraph a paragraph style; holds a count on the style.
class CParaStyleApplier : public CParaAttributeApplier {
 public:
  CParaStyleApplier() = default;
  explicit CParaStyleApplier(CObjectHandle* style) : style_(style) {}

  void ApplyAt(CTextPosition& position) override { position.SetParagraphStyle(style_.Handle()); }
  void ReadAt(const CTextPosition& position) override { style_ = CObjRef(position.ParagraphStyleRef()); }
  CObjectHandle* Style() const { return style_.Handle(); }

 private:
  CObjRef style_;
};

}  // namespace scx

#endif
