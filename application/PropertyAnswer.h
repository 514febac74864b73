// The answer of a property get the context handled: the success flag 1,
// then the value.
#ifndef SCX_API_APPLICATION_PROPERTYANSWER_H
#define SCX_API_APPLICATION_PROPERTYANSWER_H

#include <cstddef>
#include <cstdint>

#include "routing/Request.h"

namespace scx {

inline RequestStatus AnswerShort(CRequest& request, int16_t value) {
  request.AddResultShort(1);
  request.AddResultShort(value);
  return RequestStatus::kDone;
}

inline RequestStatus AnswerLong(CRequest& request, int32_t value) {
  request.AddResultShort(1);
  request.AddResultLong(value);
  return RequestStatus::kDone;
}

// A null text answers the empty text.
inline RequestStatus AnswerText(CRequest& request, const char* text) {
  request.AddResultShort(1);
  request.AddResultString(text ? text : "");
  return RequestStatus::kDone;
}

// A 16-bit or 32-bit value argument at that index.
inline bool ReadValueArg(const CRequest& request, size_t index, int32_t* value) {
  int16_t shortValue = 0;
  if (request.GetArgLong(index, value)) return true;
  if (!request.GetArgShort(index, &shortValue)) return false;
  *value = shortValue;
  return true;
}

}  // namespace scx

#endif
