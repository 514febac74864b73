// The API objects of a four-sided border value (API types 76, 464, 677 and
// the gutter's 125, family 553): a copy of the value and a word passed on
// to the line objects, which edit the copy in place. The parent takes the
// copy back when the host lets the object go.
#ifndef SCX_APIOBJECTS_FORMAT_BORDERCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_BORDERCONTEXT_H

#include <cstdint>

#include "core/values/BorderSides.h"
#include "routing/Context.h"

namespace scx {

class CBorderBaseContext : public CTransientContext {
 public:
  static constexpr uint16_t kFamilyApiType = 553;

  CBorderBaseContext(const CBorderSides& border, uint16_t word) : border_(border), word_(word) {}

  // The line objects have edited the value already.
  bool AbsorbChild(CCommandStack&, CCommandStackElement*, uint16_t) override { return true; }
  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;
  // Every member answers the family's type.
  uint16_t GetApiType() override { return kFamilyApiType; }

  // The edited value, which the parent takes back.
  const CBorderSides& GetBorder() const { return border_; }

 private:
  CBorderSides border_;
  uint16_t word_;
};

class CBorderContext : public CBorderBaseContext {
 public:
  static constexpr uint16_t kApiType = 76;
  using CBorderBaseContext::CBorderBaseContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

class CBorder2Context : public CBorderBaseContext {
 public:
  static constexpr uint16_t kApiType = 464;
  using CBorderBaseContext::CBorderBaseContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

class CBorder3Context : public CBorderBaseContext {
 public:
  static constexpr uint16_t kApiType = 677;
  using CBorderBaseContext::CBorderBaseContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

// A layout's gutter is a border value too.
class CGutterContext : public CBorderBaseContext {
 public:
  static constexpr uint16_t kApiType = 125;
  using CBorderBaseContext::CBorderBaseContext;
  void GetDebugName(char* buffer, size_t size) override;
  const uint16_t* ClassTable() override;
};

}  // namespace scx

#endif
