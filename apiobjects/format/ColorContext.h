// The API objects of a colour (API types 53 and 99, family 552): a copy of
// a colour a parent holds, edited here and taken back by the parent when
// the host deselects it.
#ifndef SCX_APIOBJECTS_FORMAT_COLORCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_COLORCONTEXT_H

#include "apiobjects/format/CachedBlocks.h"
#include "core/values/Color.h"
#include "routing/Context.h"

namespace scx {

class CBaseColorContext : public CTransientContext {
 public:
  static constexpr uint16_t kFamilyApiType = 552;
  // What IsOverridden answers: set on the object itself, or inherited.
  static constexpr uint16_t kSetHere = 1;
  static constexpr uint16_t kInherited = 2;

  // A copy of the colour and the override state the creator gives.
  CBaseColorContext(const CColor& color, uint16_t overrideState) : color_(color), overrideState_(overrideState) {}

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  // Every member answers the family's type.
  uint16_t GetApiType() override { return kFamilyApiType; }

  // The edited colour, which the parent takes back.
  const CColor& GetColor() const { return color_; }

 private:
  RequestStatus Property(uint16_t operation, CRequest& request);

  CColor color_;
  uint16_t overrideState_;
};

// Made by a parent asked for API type 53.
class CColorContext : public CBaseColorContext, public CCachedBlocks<CColorContext> {
 public:
  using CCachedBlocks<CColorContext>::operator new;
  using CCachedBlocks<CColorContext>::operator delete;

  static constexpr uint16_t kApiType = 53;

  using CBaseColorContext::CBaseColorContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

// The same for a second colour (API type 99).
class CColorContext2 : public CBaseColorContext, public CCachedBlocks<CColorContext2> {
 public:
  using CCachedBlocks<CColorContext2>::operator new;
  using CCachedBlocks<CColorContext2>::operator delete;

  static constexpr uint16_t kApiType = 99;

  using CBaseColorContext::CBaseColorContext;

  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

}  // namespace scx

#endif
