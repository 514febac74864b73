// A document's sort settings: up to three keys and a few options, kept for
// the host that sorts. The engine stores, copies and shows them; it does
// not sort.
#ifndef SCX_DOCUMENT_SORTOPTIONS_H
#define SCX_DOCUMENT_SORTOPTIONS_H

#include <array>
#include <cstdint>

namespace scx {

class CObjectStream;

struct SortKey {
  uint16_t value = 1;
  // Bit 0 and bit 1 inverted switches, bits 2-4 one choice, bit 5 a switch.
  uint16_t flags = 7;
  uint16_t secondValue = 1;
};

struct SortOptions {
  std::array<SortKey, 3> keys{};
  uint16_t optionValue = 1;
  uint16_t optionFlags = 3;
  uint8_t firstCharacter = 0;
  // Not stored: 0 after reading.
  uint8_t secondCharacter = 0;

  // Option value, flags, first character, the three keys (each three values
  // and u16 0), u16 0.
  void Write(CObjectStream& stream) const;
  // Each key and the whole skip extension blocks. False on a short record;
  // the options are then as before.
  bool Read(CObjectStream& stream);
};

}  // namespace scx

#endif
