/*
 * Keeps a request's arguments and results as typed values in two vectors, appended in order and
 * read back by index and exact type. Both lists share the same append and find helpers, so they
 * follow the same rules.
 */
#include "api/Request.h"

#include <cstring>
#include <new>

namespace scx {

int CRequest::Add(std::vector<Value>& list, Value value) {
  list.push_back(std::move(value));
  return 1;
}

const CRequest::Value* CRequest::Find(const std::vector<Value>& list, size_t index,
                                      uint16_t type) {
  // No conversion between types: after AddArgShort(5), GetArgLong(0) answers 0 just as for an
  // index past the end.
  if (index >= list.size() || list[index].type != type) return nullptr;
  return &list[index];
}

int CRequest::AddArgShort(int16_t value) { return Add(args_, {kValueShort, value, {}}); }
int CRequest::AddArgLong(int32_t value) { return Add(args_, {kValueLong, value, {}}); }
int CRequest::AddArgString(const char* text, size_t length) {
  // Nothing is appended for null, so the next value takes the index this one would have had.
  if (!text) return 0;
  return Add(args_, {kValueText, 0, std::string(text, length ? length : std::strlen(text))});
}
int CRequest::AddResultShort(int16_t value) { return Add(results_, {kValueShort, value, {}}); }
int CRequest::AddResultLong(int32_t value) { return Add(results_, {kValueLong, value, {}}); }
int CRequest::AddResultString(const char* text, size_t length) {
  if (!text) return 0;
  return Add(results_, {kValueText, 0, std::string(text, length ? length : std::strlen(text))});
}

namespace {

// A template because CRequest::Value is private and cannot be named here; its type is deduced
// instead.
template <typename Number, typename List>
int ReadNumber(const List* value, Number* out) {
  if (!value) return 0;
  *out = static_cast<Number>(value->number);
  return 1;
}

}  // namespace

int CRequest::GetArgShort(size_t index, int16_t* value) const {
  return ReadNumber(Find(args_, index, kValueShort), value);
}

int CRequest::GetArgLong(size_t index, int32_t* value) const {
  return ReadNumber(Find(args_, index, kValueLong), value);
}

// The text stays owned by the request: the pointer is good until another argument is added or the
// request is deleted.
int CRequest::GetArgString(size_t index, const char** text) const {
  const Value* v = Find(args_, index, kValueText);
  if (!v) return 0;
  *text = v->text.c_str();
  return 1;
}

int CRequest::GetResultShort(size_t index, int16_t* value) const {
  return ReadNumber(Find(results_, index, kValueShort), value);
}

int CRequest::GetResultLong(size_t index, int32_t* value) const {
  return ReadNumber(Find(results_, index, kValueLong), value);
}

CRequest* AcquireRequest(uint16_t kind) { return new (std::nothrow) CRequest(kind); }

void ReleaseRequest(CRequest* request) { delete request; }

}  // namespace scx
