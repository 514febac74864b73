// The small name record embedded in the source objects of the user-interface
// document record. While it holds a host value, destroying it asks the engine
// to release that value.
#ifndef SCX_API_APPLICATION_SOURCENAME_H
#define SCX_API_APPLICATION_SOURCENAME_H

#include <cstdint>
#include <memory>

#include "core/strings/DynString.h"
#include "core/values/SourceRecord.h"

namespace scx {

class CSourceName {
 public:
  // Both texts may be null.
  CSourceName(const char* name, const char* second);
  ~CSourceName();
  CSourceName(const CSourceName&) = delete;
  CSourceName& operator=(const CSourceName&) = delete;

  // Switches to the host value's command stack, sends the release command,
  // switches back and forgets the host value.
  void ReleaseHostValue();

  const CDynString& GetName() const { return name_; }
  const CDynString& GetSecondText() const { return second_; }
  uint32_t GetSavedValue() const { return savedValue_; }
  uint32_t GetHostValue() const { return hostValue_; }
  void SetHostValue(uint32_t value) { hostValue_ = value; }
  uint16_t GetUseCount() const { return useCount_; }

 private:
  CDynString name_;
  CDynString second_;
  uint32_t savedValue_ = 0;
  uint32_t hostValue_ = 0;
  uint16_t useCount_ = 0;
};

// The name part of the source objects in source records: a CSourceName, so
// that a host value it holds is released when the object goes. Installed as
// the core's source-name maker at start-up.
std::unique_ptr<CSourceNamePart> MakeSourceNamePart(const char* name, const char* second);

}  // namespace scx

#endif
