// The plain-text trace for people who debug host programs. It belongs to the
// API instance; switching it on and writing its lines come with its API
// object, so for now it only keeps its settings.
#ifndef SCX_API_ROUTING_DEBUGLOG_H
#define SCX_API_ROUTING_DEBUGLOG_H

#include <cstdint>
#include <string>

namespace scx {

class CDebugLog {
 public:
  static constexpr uint16_t kFlagLogging = 1;
  static constexpr uint16_t kFlagTimeStamps = 2;

  const std::string& FileName() const { return fileName_; }
  void FreeFileName() { fileName_.clear(); }
  uint16_t Flags() const { return flags_; }
  bool IsLogging() const { return (flags_ & kFlagLogging) != 0; }
  // The line written after every deselect while logging is on.
  void WriteDeselect();

 private:
  std::string fileName_ = "sx96apiw.log";
  uint16_t flags_ = 0;
};

}  // namespace scx

#endif
