// Converters of the character-set conversion library, one per code page, for
// the code pages the system does not convert itself.
#ifndef SCX_CORE_CHARSETCONVERTER_H
#define SCX_CORE_CHARSETCONVERTER_H

#include <cstdint>

namespace scx {

class CDynString;

// Status of a conversion: 0 success, 2 success with characters that had no
// equivalent, anything else failure.
inline constexpr int32_t kConvertOk = 0;
inline constexpr int32_t kConvertLossy = 2;
inline constexpr int32_t kConvertFailed = -1;

class CCharsetConverter {
 public:
  virtual ~CCharsetConverter() = default;

  uint16_t GetCodePage() const { return code_page_; }

  // count bytes (a zero-terminated text when count is 0) into 16-bit text.
  virtual int32_t ToUnicode(uint16_t* destination, const char* source, uint16_t count, uint32_t flags) = 0;
  // count 16-bit units (a zero-terminated text when count is 0) into destination,
  // which holds the terminated result.
  virtual int32_t FromUnicode(CDynString& destination, const uint16_t* source, uint16_t count,
                              uint32_t flags) = 0;

 protected:
  explicit CCharsetConverter(uint16_t codePage) : code_page_(codePage) {}

 private:
  uint16_t code_page_;
};

// The converter for a code page, made on first use; null when the conversion
// library cannot give one. The library binding is not built yet, so there is
// none.
CCharsetConverter* GetCharsetConverter(uint16_t codePage, uint16_t variant);

}  // namespace scx

#endif
