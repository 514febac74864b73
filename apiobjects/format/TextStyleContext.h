// What the API objects of a character style (API type 547) and of a
// paragraph style (API type 9) share. Unlike the value objects they act on
// the live style: a property or primitive changes it at once. The style's
// formatting is edited through value objects made over values resolved
// from the style, whose edits are merged back into the style's own
// overrides when the host lets them go.
#ifndef SCX_APIOBJECTS_FORMAT_TEXTSTYLECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_TEXTSTYLECONTEXT_H

#include <cstddef>
#include <cstdint>

#include "core/object/ObjRef.h"
#include "routing/Context.h"

namespace scx {

class CTextStyle;

class CTextStyleContext : public CTransientContext {
 public:
  // The object of the style's kind; none when the handle names no text
  // style. Installed as the styles' context maker.
  static CContext* MakeFor(CObjectHandle* style);

  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;

  // None when the style's handle lost its object.
  CTextStyle* Style() const;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;

 protected:
  explicit CTextStyleContext(const CObjRef& style) : style_(style) {}

  virtual uint16_t OwnApiType() const = 0;
  // The kind's own properties, primitives and children; kNotMine (or null)
  // hands them to the shared ones.
  virtual RequestStatus GetKindProperty(CTextStyle& style, uint16_t id, CRequest& request) = 0;
  virtual RequestStatus SetKindProperty(CTextStyle& style, uint16_t id, CRequest& request) = 0;
  virtual RequestStatus KindPrimitive(CTextStyle& style, uint16_t operation, CRequest& request) = 0;
  virtual CContext* CreateKindChild(CTextStyle& style, uint16_t childType) = 0;
  // Merges a value child's edits into the style; false for a child that
  // is not one of the kind's.
  virtual bool AbsorbKindChild(CTextStyle& style, CCommandStackElement* child, uint16_t childType) = 0;
  // Whether the style flattens its dependents after taking back a child
  // of this type.
  virtual bool FlattensAfter(uint16_t childType) const = 0;
  // Whether the id is one of the kind's based-on properties.
  virtual bool IsBasedOnId(uint16_t id) const;

 private:
  RequestStatus GetProperty(CTextStyle& style, uint16_t id, CRequest& request);
  RequestStatus SetProperty(CTextStyle& style, uint16_t id, CRequest& request);
  RequestStatus SetBasedOn(CTextStyle& style, CRequest& request);
  RequestStatus NamedProperty(CTextStyle& style, uint16_t operation, CRequest& request);
  CContext* CreateCharacterChild(CTextStyle& style, uint16_t childType);
  bool AbsorbCharacterChild(CTextStyle& style, CCommandStackElement* child, uint16_t childType);

  CObjRef style_;
};

}  // namespace scx

#endif
