// The API objects of the line of one or all sides of a border (API types
// 383 to 387, family 382). Each edits the border value of the border object
// it was selected from in place: the command stack deselects a child before
// its parent, so the value outlives the object, and the parent has nothing
// to take back.
#ifndef SCX_APIOBJECTS_FORMAT_LINESTYLECONTEXT_H
#define SCX_APIOBJECTS_FORMAT_LINESTYLECONTEXT_H

#include <cstdint>

#include "core/values/BorderSides.h"
#include "routing/Context.h"

namespace scx {

class LineStyleContext : public CTransientContext {
 public:
  static constexpr uint16_t kFamilyApiType = 382;
  static constexpr uint16_t kAllApiType = 383;
  static constexpr uint16_t kLeftApiType = 384;
  static constexpr uint16_t kTopApiType = 385;
  static constexpr uint16_t kRightApiType = 386;
  static constexpr uint16_t kBottomApiType = 387;
  static constexpr uint16_t kChildColor = 53;

  // The border value belongs to the parent; the word goes on to colour
  // objects.
  LineStyleContext(CBorderSides* border, uint16_t word) : border_(border), word_(word) {}
  // The member of that API type (383 to 387) over the parent's value; none
  // for another type or when it cannot be allocated.
  static LineStyleContext* Make(uint16_t apiType, CBorderSides* border, uint16_t word);

  // A colour object's colour goes on the sides this object edits.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  uint16_t GetApiType() override { return kFamilyApiType; }
  // The sides edited, as border side bits.
  virtual uint16_t GetSideMask() const { return kAllSides; }

 private:
  CBorderSides* border_;
  uint16_t word_;
};

class CLineStyleAllContext : public LineStyleContext {
 public:
  using LineStyleContext::LineStyleContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

class CLineStyleLeftContext : public LineStyleContext {
 public:
  using LineStyleContext::LineStyleContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  uint16_t GetSideMask() const override { return kSideLeft; }
};

class CLineStyleTopContext : public LineStyleContext {
 public:
  using LineStyleContext::LineStyleContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  uint16_t GetSideMask() const override { return kSideTop; }
};

class CLineStyleRightContext : public LineStyleContext {
 public:
  using LineStyleContext::LineStyleContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  uint16_t GetSideMask() const override { return kSideRight; }
};

// Hosts know the bottom line's object by the top one's name.
class CLineStyleBottomContext : public LineStyleContext {
 public:
  using LineStyleContext::LineStyleContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
  uint16_t GetSideMask() const override { return kSideBottom; }
};

}  // namespace scx

#endif
