// The record that carries every API call, nested request and notification:
// a kind, typed arguments (argument 0 is the operation id), typed results
// and the error code that a failing handler leaves.
#ifndef SCX_API_REQUESTS_REQUEST_H
#define SCX_API_REQUESTS_REQUEST_H

#include <cstddef>
#include <cstdint>

#include "ScxApi.h"
#include "routing/RequestValueList.h"

namespace scx {

class CDynString;
class CObjRef;

// Request kinds.
constexpr uint16_t kRequestNotification = 0;
constexpr uint16_t kRequestSelect = 1;
constexpr uint16_t kRequestPrimitive = 2;
constexpr uint16_t kRequestCommand = 3;
constexpr uint16_t kRequestSpecial = 4;

// What a handler answers. kNotMine passes the request on to the next
// handler; kStop ends a stack's dispatch. The numbers are the protocol's:
// where a status reaches a host as a value it keeps its number.
enum class RequestStatus : uint16_t { kFailed = 0, kDone = 1, kNotMine = 2, kStop = 3 };

// Error codes the request layer itself leaves in a reference; hosts see them.
constexpr uint16_t kErrorArgumentRefused = SCX_ERROR_ARGUMENT_REFUSED;
constexpr uint16_t kErrorReselectFailed = SCX_ERROR_RESELECT_FAILED;

class CRequest {
 public:
  explicit CRequest(uint16_t kind = kRequestNotification) : kind_(kind) {}
  CRequest(const CRequest&) = delete;
  CRequest& operator=(const CRequest&) = delete;

  uint16_t GetKind() const { return kind_; }
  void SetKind(uint16_t kind) { kind_ = kind; }
  uint16_t GetError() const { return error_; }
  void SetError(uint16_t error) { error_ = error; }

  CRequestValueList& Args() { return args_; }
  CRequestValueList& Results() { return results_; }
  const CRequestValueList& Args() const { return args_; }
  const CRequestValueList& Results() const { return results_; }

  // Each reader answers false, leaving its output alone, when the value is
  // missing or of another type.
  bool GetArgShort(size_t index, int16_t* out) const { return ReadShort(args_, index, out); }
  bool GetArgLong(size_t index, int32_t* out) const { return ReadLong(args_, index, out); }
  bool GetArgString(size_t index, const char** out) const { return ReadString(args_, index, out); }
  // Copies the text with its terminator; false when it does not fit the buffer.
  bool GetArgStringCopy(size_t index, char* buffer, size_t size) const {
    return ReadStringCopy(args_, index, buffer, size);
  }
  bool GetArgStringObject(size_t index, CDynString& out) const { return ReadStringObject(args_, index, out); }
  bool GetArgRef(size_t index, CObjRef& out) const { return ReadRef(args_, index, out); }

  bool GetResultShort(size_t index, int16_t* out) const { return ReadShort(results_, index, out); }
  bool GetResultLong(size_t index, int32_t* out) const { return ReadLong(results_, index, out); }
  bool GetResultString(size_t index, const char** out) const { return ReadString(results_, index, out); }
  bool GetResultStringCopy(size_t index, char* buffer, size_t size) const {
    return ReadStringCopy(results_, index, buffer, size);
  }
  bool GetResultStringObject(size_t index, CDynString& out) const { return ReadStringObject(results_, index, out); }
  bool GetResultRef(size_t index, CObjRef& out) const { return ReadRef(results_, index, out); }

  // A text length of 0 means the text is zero-terminated and is measured.
  bool AddArgShort(int16_t value) { return args_.AppendInteger(kValueShort, static_cast<uint16_t>(value)); }
  bool AddArgLong(int32_t value) { return args_.AppendInteger(kValueLong, static_cast<uint32_t>(value)); }
  bool AddArgString(const char* text, size_t length = 0) { return args_.Append(kValueText, text, length); }
  // value is the integer for types 1 and 2, the text for type 3 and the
  // object (a CRefCounted*) for type 6. Other types are refused.
  bool AddArg(uint16_t type, intptr_t value, size_t length = 0) { return AddTo(args_, type, value, length); }

  bool AddResultShort(int16_t value) { return results_.AppendInteger(kValueShort, static_cast<uint16_t>(value)); }
  bool AddResultLong(int32_t value) { return results_.AppendInteger(kValueLong, static_cast<uint32_t>(value)); }
  bool AddResultString(const char* text, size_t length = 0) { return results_.Append(kValueText, text, length); }
  bool AddResult(uint16_t type, intptr_t value, size_t length = 0) { return AddTo(results_, type, value, length); }

  size_t GetArgCount() const { return args_.Count(); }
  size_t GetResultCount() const { return results_.Count(); }
  // The type of argument i, 0 when there is none.
  uint16_t GetArgType(size_t index) const;

  // Back to an empty request of no kind, ready for the pool.
  void Reset() {
    args_.ClearAndTrim();
    results_.ClearAndTrim();
    error_ = 0;
  }

 private:
  static bool ReadShort(const CRequestValueList& list, size_t index, int16_t* out) {
    CRequestValue value(nullptr);
    if (!list.GetValue(index, kValueShort, &value)) return false;
    *out = static_cast<int16_t>(value.ShortValue());
    return true;
  }
  static bool ReadLong(const CRequestValueList& list, size_t index, int32_t* out) {
    CRequestValue value(nullptr);
    if (!list.GetValue(index, kValueLong, &value)) return false;
    *out = static_cast<int32_t>(value.LongValue());
    return true;
  }
  static bool ReadString(const CRequestValueList& list, size_t index, const char** out);
  static bool ReadStringCopy(const CRequestValueList& list, size_t index, char* buffer, size_t size);
  static bool ReadStringObject(const CRequestValueList& list, size_t index, CDynString& out);
  static bool ReadRef(const CRequestValueList& list, size_t index, CObjRef& out);
  static bool AddTo(CRequestValueList& list, uint16_t type, intptr_t value, size_t length);

  uint16_t kind_;
  CRequestValueList args_;
  CRequestValueList results_;
  uint16_t error_ = 0;
};

}  // namespace scx

#endif
