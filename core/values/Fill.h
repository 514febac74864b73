// The two-colour fill of shading and backgrounds: a pattern and its first
// and second colour.
#ifndef SCX_CORE_VALUES_FILL_H
#define SCX_CORE_VALUES_FILL_H

#include <cstdint>

#include "core/values/Color.h"

namespace scx {

class CObjectStream;

class CFill {
 public:
  // A new fill is Init's state with zero components.
  CFill() { Init(); }

  // Pattern 0, white over black; the components are kept.
  void Init();
  void SetPattern(uint16_t pattern) { pattern_ = pattern; }
  uint16_t GetPattern() const { return pattern_; }
  CColor& First() { return first_; }
  CColor& Second() { return second_; }
  const CColor& First() const { return first_; }
  const CColor& Second() const { return second_; }

  bool Equals(const CFill& other) const;
  bool Differs(const CFill& other) const { return !Equals(other); }

  void Write(CObjectStream& stream) const;
  bool Read(CObjectStream& stream);

 private:
  uint16_t pattern_ = 0;
  CColor first_;
  CColor second_;
};

}  // namespace scx

#endif
