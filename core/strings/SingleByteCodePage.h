// The single-byte Windows code pages: 1252 and the pages that differ from it
// only in their tables and a few answers.
#ifndef SCX_CORE_STRINGS_SINGLEBYTECODEPAGE_H
#define SCX_CORE_STRINGS_SINGLEBYTECODEPAGE_H

#include "core/strings/CodePage.h"

namespace scx {

// Common base of the single-byte pages below. It overrides case expansion, digit values, run
// insertion and the conversions to and from 16-bit text, so a derived page declares only what
// differs.
class CSingleByteCodePage : public CResourceTableCodePage {
 public:
  CSingleByteCodePage();

  bool HasTwoCharUpper(uint16_t c) const override;
  uint16_t ToUpperInto(uint16_t c, char* out) const override;
  uint16_t DigitValue(uint16_t c) const override;
  bool ToUnicode(uint16_t* destination, size_t room, const char* source, uint16_t count, uint32_t flags) const override;
  bool FromUnicode(char* destination, size_t room, const uint16_t* source, uint16_t count, uint32_t flags,
                   bool* lossy) const override;
  bool InsertTextRuns(const CCharAttributeSet& attributes, const char* text, const uint16_t* wide, uint16_t count,
                      DefaultCharCheck check, CTextRunTarget& position) const override;
  uint16_t CharToUnicode(uint16_t c) const override;
  uint16_t CharFromUnicode(uint16_t c) const override;

 protected:
  // For derived pages, which hand over their own table resource and code page number; protected,
  // so outside code cannot pair a table with a number.
  CSingleByteCodePage(uint16_t rcdataId, uint16_t codePage);
};

class CCodePage1252 : public CSingleByteCodePage {
 public:
  CCodePage1252();
  // Bytes 160 to 255 are the same characters in 16-bit text; only 127 to
  // 159 need converting.
  bool HasHighBytes(const char* run, uint16_t length) const override;
  // Both directions must agree with HasHighBytes: in Windows-1252 byte 0x80 is U+20AC and needs
  // converting, while 0xE9 is U+00E9 either way.
  uint16_t CharToUnicode(uint16_t c) const override;
  uint16_t CharFromUnicode(uint16_t c) const override;
};

class CCodePage1250 : public CSingleByteCodePage {
 public:
  CCodePage1250();
  uint16_t GetCurrencyChars(uint16_t* out) const override;
  // Windows-1250 has no fraction characters, so these three give 0 as the character.
  bool GetOneHalfChar(uint16_t& out) const override { return Answer(out, 0, true); }
  bool GetOneQuarterChar(uint16_t& out) const override { return Answer(out, 0, true); }
  bool GetThreeQuartersChar(uint16_t& out) const override { return Answer(out, 0, true); }
};

class CCodePage1251 : public CSingleByteCodePage {
 public:
  CCodePage1251();
  // Byte 0xDF is sharp s, with the two-letter upper case SS, in Windows-1252, but the capital
  // letter Ya in Windows-1251. This test and ToUpperInto are overridden as a pair and have to
  // change together.
  bool HasTwoCharUpper(uint16_t c) const override;
  uint16_t ToUpperInto(uint16_t c, char* out) const override;
  uint16_t GetCurrencyChars(uint16_t* out) const override;
  bool GetOneHalfChar(uint16_t& out) const override { return Answer(out, 0, true); }
  bool GetOneQuarterChar(uint16_t& out) const override { return Answer(out, 0, true); }
  bool GetThreeQuartersChar(uint16_t& out) const override { return Answer(out, 0, true); }
};

class CCodePage1253 : public CSingleByteCodePage {
 public:
  CCodePage1253();
  bool HasTwoCharUpper(uint16_t c) const override;
  uint16_t ToUpperInto(uint16_t c, char* out) const override;
  // Windows-1253 has one half at 0xBD but neither quarter, so just these two give 0 and
  // GetOneHalfChar stays inherited.
  bool GetOneQuarterChar(uint16_t& out) const override { return Answer(out, 0, true); }
  bool GetThreeQuartersChar(uint16_t& out) const override { return Answer(out, 0, true); }
};

class CCodePage1254 : public CSingleByteCodePage {
 public:
  CCodePage1254();
};

class CCodePage874 : public CSingleByteCodePage {
 public:
  CCodePage874();
};

}  // namespace scx

#endif
