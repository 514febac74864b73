// The request record that every API call and every nested request travels as:
// a kind, typed arguments (argument 0 is the operation id), typed results and
// an error word.
//
// Least form: the values sit in plain vectors. The value lists with inline
// slots, data buffer and overflow chain, and the pool of four cached
// requests, come with the request issue; the accessors keep their names.
#ifndef SCX_API_REQUEST_H
#define SCX_API_REQUEST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace scx {

// Request kinds.
constexpr uint16_t kRequestNotification = 0;
constexpr uint16_t kRequestSelect = 1;
constexpr uint16_t kRequestPrimitive = 2;
constexpr uint16_t kRequestCommand = 3;

// Value types of the argument and result lists.
constexpr uint16_t kValueShort = 1;
constexpr uint16_t kValueLong = 2;
constexpr uint16_t kValueText = 3;

class CRequest {
 public:
  explicit CRequest(uint16_t kind) : kind_(kind) {}

  uint16_t GetKind() const { return kind_; }
  uint16_t GetError() const { return error_; }
  void SetError(uint16_t error) { error_ = error; }

  // Appenders answer 1 on success. A text length of 0 measures the text.
  int AddArgShort(int16_t value);
  int AddArgLong(int32_t value);
  int AddArgString(const char* text, size_t length);
  int AddResultShort(int16_t value);
  int AddResultLong(int32_t value);
  int AddResultString(const char* text, size_t length);

  // Readers answer 1, or 0 when the value is missing or of another type.
  int GetArgShort(size_t index, int16_t* value) const;
  int GetArgLong(size_t index, int32_t* value) const;
  int GetArgString(size_t index, const char** text) const;
  int GetResultShort(size_t index, int16_t* value) const;
  int GetResultLong(size_t index, int32_t* value) const;

  size_t GetArgCount() const { return args_.size(); }
  size_t GetResultCount() const { return results_.size(); }
  uint16_t GetArgType(size_t index) const { return index < args_.size() ? args_[index].type : 0; }

 private:
  struct Value {
    uint16_t type;
    int32_t number;
    std::string text;
  };
  static int Add(std::vector<Value>& list, Value value);
  static const Value* Find(const std::vector<Value>& list, size_t index, uint16_t type);

  uint16_t kind_;
  std::vector<Value> args_;
  std::vector<Value> results_;
  uint16_t error_ = 0;
};

// A request of that kind with error 0, or null when none can be had.
CRequest* AcquireRequest(uint16_t kind);
void ReleaseRequest(CRequest* request);

}  // namespace scx

#endif
