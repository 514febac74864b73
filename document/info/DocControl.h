// A document's control record: four texts, a flag word and four values that
// govern how the document may be opened and changed. Two of the texts are
// stored scrambled. The document data owns it; the API object over it lives
// above the document model.
#ifndef SCX_DOCUMENT_DOCCONTROL_H
#define SCX_DOCUMENT_DOCCONTROL_H

#include <cstdint>
#include <vector>

#include "core/strings/AtomString.h"

namespace scx {

class CObjectStream;

class CDocControl {
 public:
  static constexpr uint16_t kNewFlags = 0x0018;
  // Only these flags are stored; 0x4000 and 0x8000 live in memory.
  static constexpr uint16_t kStoredFlags = 0x01FF;
  static constexpr uint16_t kLargestProtection = 2;
  // Short texts are padded to this many bytes before scrambling.
  static constexpr size_t kScramblePadding = 50;

  CDocControl() = default;
  CDocControl(const CDocControl& other) = default;
  CDocControl& operator=(const CDocControl& other) = default;
  ~CDocControl() { Release(); }

  void Write(CObjectStream& stream) const;
  // A damaged section fails the read and leaves the record as it was.
  bool Read(CObjectStream& stream);
  void Release();

  // The scrambled block of a text: the bytes (at least 50), then the seed.
  // An empty text gives no bytes.
  static std::vector<uint8_t> Scramble(const char* text);
  // The text of a stored block; false for a block of one byte.
  static bool Unscramble(std::vector<uint8_t> block, std::vector<char>& text);
  static uint16_t HashText(const char* text);
  // A value that is not negative becomes the generator state; a negative
  // one steps the state and answers the next output.
  static int32_t NextRandom(int32_t value);

  // Beside each field: the property that reaches it and, where the rest of
  // the engine gives the field a use, that use.
  CAtomString text1;  // 514
  uint16_t flags = kNewFlags;
  uint16_t valueA = 0;      // 524, the kind of user name
  CAtomString text2;        // 525, stored scrambled
  uint16_t valueB = 0;      // 526, the protection word
  CAtomString text3;        // 527, the protection text, stored scrambled
  uint16_t valueC = 0;      // 528, the version-on-open mode
  CAtomString text4;        // 483, the name text
  uint16_t protection = 0;  // 429, protection level and the name's source
};

}  // namespace scx

#endif
