// The three masks that start every tri-state property record: one bit per
// property for its on/off value, whether this record sets it, and whether
// it was changed here.
#ifndef SCX_CORE_OBJECT_OVERRIDEMASK_H
#define SCX_CORE_OBJECT_OVERRIDEMASK_H

#include <cstdint>

namespace scx {

class CObjectStream;

class COverrideMask {
 public:
  // How SetBits changes the masks; any other value switches the bits off.
  enum Mode : uint16_t { kOff = 0, kOn = 1, kInherit = 2 };

  COverrideMask& Init() {
    Clear();
    return *this;
  }
  void Clear() { values = setHere = touched = 0; }
  bool Equals(const COverrideMask& other) const {
    return values == other.values && setHere == other.setHere && touched == other.touched;
  }
  void SetBits(uint16_t bits, uint16_t mode);

  // Stored form: values, set here, touched, u16 0; a reader skips the
  // extension blocks after the three words.
  bool Read(CObjectStream& stream);
  void Write(CObjectStream& stream) const;

  uint16_t values = 0;
  uint16_t setHere = 0;
  uint16_t touched = 0;
};

// A layout kind code: 1 to 7 stand, anything else is 0.
uint8_t ClampKindCode(uint8_t code);

}  // namespace scx

#endif
