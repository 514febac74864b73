// The API object of a paragraph style (API type 9): a character style's
// object with the paragraph values, the style's own numbering and the
// level flags of its bullet scheme.
#ifndef SCX_APIOBJECTS_FORMAT_PARAGRAPHSTYLECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_PARAGRAPHSTYLECONTEXT_H

#include "apiobjects/format/TextStyleContext.h"

namespace scx {

class CParagraphStyle;
class CSilverBullet;

class CParagraphStyleContext : public CTextStyleContext {
 public:
  static constexpr uint16_t kApiType = 9;

  static constexpr uint16_t kPropNumberingValue = 113;
  static constexpr uint16_t kPropNumberingLevel = 103;
  static constexpr uint16_t kPropNumberingFlag = 97;
  static constexpr uint16_t kPropLevelFlag1 = 250;
  static constexpr uint16_t kPropLevelFlag16 = 252;
  static constexpr uint16_t kPropHasTabRack = 93;
  static constexpr uint16_t kOpClearBullet = 62;
  static constexpr uint16_t kOpOutlineSequenceOf = 61;

  explicit CParagraphStyleContext(const CObjRef& style) : CTextStyleContext(style) {}

 protected:
  uint16_t OwnApiType() const override { return kApiType; }
  RequestStatus GetKindProperty(CTextStyle& style, uint16_t id, CRequest& request) override;
  RequestStatus SetKindProperty(CTextStyle& style, uint16_t id, CRequest& request) override;
  RequestStatus KindPrimitive(CTextStyle& style, uint16_t operation, CRequest& request) override;
  CContext* CreateKindChild(CTextStyle& style, uint16_t childType) override;
  bool AbsorbKindChild(CTextStyle& style, CCommandStackElement* child, uint16_t childType) override;
  // A font is the one value whose change the dependents do not take.
  bool FlattensAfter(uint16_t childType) const override;

 private:
  // The scheme of the bullet in effect and the index of the level byte the
  // style's numbering names; false when that index is no level byte.
  static bool LevelByteOf(const CParagraphStyle& style, CSilverBullet*& scheme, size_t& level);
};

}  // namespace scx

#endif
