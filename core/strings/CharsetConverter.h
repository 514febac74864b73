// Converters of the character-set conversion library, one per code page (and
// variant), for the code pages the system does not convert itself and for
// 16-bit text beyond its first 256 characters. The library is loaded from
// the components directory on first need and bound by name.
#ifndef SCX_CORE_STRINGS_CHARSETCONVERTER_H
#define SCX_CORE_STRINGS_CHARSETCONVERTER_H

#include <cstdint>

#include "core/containers/ListNode.h"

namespace scx {

class CDynString;

// Status of a conversion: 0 success, 2 success with characters that had no
// equivalent, anything else failure.
inline constexpr int32_t kConvertOk = 0;
inline constexpr int32_t kConvertLossy = 2;
inline constexpr int32_t kConvertFailed = -1;
// What the tests and mappings answer without a 16-bit converter.
inline constexpr int32_t kConvertNoConverter = 1546;

class CCharsetConverter : public CListNode {
 public:
  // Opens the library's converter for the code page; IsOpen tells whether it could.
  CCharsetConverter(uint16_t variant, uint16_t codePage);
  ~CCharsetConverter() override;

  uint16_t GetCodePage() const { return codePage_; }
  uint16_t GetVariant() const { return variant_; }
  bool IsOpen() const { return handle_ != nullptr; }

  // count bytes (a zero-terminated text when count is 0) into 16-bit text;
  // the destination has room for a unit a byte.
  virtual int32_t ToUnicode(uint16_t* destination, const char* source, uint16_t count, uint32_t flags);
  // count 16-bit units (a zero-terminated text when count is 0) into destination,
  // which holds the terminated result. Fails when the destination cannot grow.
  virtual int32_t FromUnicode(CDynString& destination, const uint16_t* source, uint16_t count, uint32_t flags);

  // Tests of a 16-bit character, on the 16-bit converter only (else false).
  bool IsUpperWide(uint16_t c) const;
  bool IsLowerWide(uint16_t c) const;
  bool IsAlphaWide(uint16_t c) const;
  bool IsDigitWide(uint16_t c) const;
  bool IsBlankWide(uint16_t c) const;
  bool IsBreakWide(uint16_t c) const;
  // The width forms of a 16-bit character, on the 16-bit converter only;
  // out is set when the status is 0.
  int32_t MapFullWidth(uint16_t c, uint16_t& out) const;
  int32_t MapHalfWidth(uint16_t c, uint16_t& out) const;
  // count units of this converter's text, case-mapped through 16-bit text.
  int32_t MapUpper(CDynString& destination, const void* text, uint16_t count);
  int32_t MapLower(CDynString& destination, const void* text, uint16_t count);

 protected:
  // A converter without a library handle, for stand-ins.
  explicit CCharsetConverter(uint16_t codePage) : codePage_(codePage) {}

 private:
  bool Test(int entry, uint16_t c) const;
  int32_t MapWidth(uint16_t c, uint16_t mode, uint16_t& out) const;
  int32_t MapCase(CDynString& destination, const void* text, uint16_t count, uint16_t mode);

  uint16_t variant_ = 0;
  uint16_t codePage_;
  void* handle_ = nullptr;
};

// Loads and binds the library once; true when it is loaded and bound.
bool LoadConversionLibrary();
// Resolves every procedure of the library into the function table.
bool BindConversionLibrary();
// Closes every converter and unloads the library, so that the next need
// loads it again. No converter may be in use: code-page objects keep the
// one they found, so the registry is reset with it.
void UnloadConversionLibrary();

// The converter for a code page (and variant, when not 0), made on first use
// and kept at the front of the list; null when the library cannot give one.
CCharsetConverter* GetCharsetConverter(uint16_t codePage, uint16_t variant);
CCharsetConverter* GetUnicodeConverter(uint16_t variant);

}  // namespace scx

#endif
