// The API objects of a cell's numeric format (API type 536) and of one of
// its subsets for positive numbers, zero and negative numbers (433, children
// 19, 20 and 21 of the format's object). Each holds a copy; the format's
// object takes the subsets back, and its parent the format.
#ifndef SCX_APIOBJECTS_FORMAT_NUMERICFORMATCONTEXT_H
#define SCX_APIOBJECTS_FORMAT_NUMERICFORMATCONTEXT_H

#include <cstdint>

#include "layout/NumericFormat.h"
#include "routing/Context.h"

namespace scx {

class CNumericFormatContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 536;
  static constexpr uint16_t kChildPositive = 19;
  static constexpr uint16_t kChildZero = 20;
  static constexpr uint16_t kChildNegative = 21;

  explicit CNumericFormatContext(const CNumericFormat& format) : format_(format) {}

  // Hosts number the format types of 46 and above one higher than the
  // engine does; API 46 and unknown codes map to 0 either way.
  static uint16_t TypeToApi(uint16_t type);
  static uint16_t TypeFromApi(uint16_t code);

  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

  const CNumericFormat& GetFormat() const { return format_; }

 private:
  RequestStatus Property(uint16_t operation, CRequest& request);

  CNumericFormat format_;
};

class CNumericFormatSubsetContext : public CTransientContext {
 public:
  static constexpr uint16_t kApiType = 433;
  static constexpr uint16_t kChildColor = 53;

  enum class Sign : uint16_t { kNotNegative = 0, kNegative = 1 };

  // The texts a subset shows depend on the owning format's type and on
  // whether it is the negative subset.
  CNumericFormatSubsetContext(const CNumericFormatSubset& subset, uint16_t type, Sign sign)
      : subset_(subset), type_(type), negative_(static_cast<uint16_t>(sign)) {}

  // A colour object's colour; whether it is in use stays as it is.
  bool AbsorbChild(CCommandStack& stack, CCommandStackElement* child, uint16_t childType) override;
  void GetDebugName(char* buffer, size_t size) override;
  RequestStatus Handle(uint16_t operation, CCommandStack& stack, CRequest& request) override;
  const uint16_t* ClassTable() override;
  const uint16_t* PrimitiveTable() override;
  const uint16_t* PropertyTable() override;
  CContext* CreateChild(CCommandStack& stack, CRequest& request, uint16_t childType, bool* refused) override;

  const CNumericFormatSubset& GetSubset() const { return subset_; }

 private:
  CNumericFormatSubset subset_;
  uint16_t type_;
  uint16_t negative_;
};

}  // namespace scx

#endif
