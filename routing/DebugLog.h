// The plain-text trace for people who debug host programs: the messages a
// host sends and, while logging is on, a line for every deselect. It belongs
// to the API instance. The file is opened for appending and closed again for
// every line, so it can be read or deleted while the library runs.
#ifndef SCX_API_ROUTING_DEBUGLOG_H
#define SCX_API_ROUTING_DEBUGLOG_H

#include <cstdint>
#include <memory>
#include <string>

namespace scx {

namespace platform {
class File;
}  // namespace platform

class CDebugLog {
 public:
  static constexpr uint16_t kFlagLogging = 1;
  static constexpr uint16_t kFlagTimeStamps = 2;
  // Relative, so the file lands in the process's current directory.
  static constexpr const char* kDefaultFileName = "sx96apiw.log";

  CDebugLog();
  ~CDebugLog();
  CDebugLog(const CDebugLog&) = delete;
  CDebugLog& operator=(const CDebugLog&) = delete;

  const std::string& FileName() const { return fileName_; }
  void SetFileName(const char* name) { fileName_ = name ? name : ""; }
  void FreeFileName() { fileName_.clear(); }
  uint16_t Flags() const { return flags_; }
  bool IsLogging() const { return (flags_ & kFlagLogging) != 0; }
  bool HasTimeStamps() const { return (flags_ & kFlagTimeStamps) != 0; }
  void SetLogging(bool on) { SetFlag(kFlagLogging, on); }
  void SetTimeStamps(bool on) { SetFlag(kFlagTimeStamps, on); }

  // Opens the file for appending and, with time stamps on, starts the line
  // with the date and the time. False when the file cannot be opened.
  bool Open();
  void Close();
  // Written whether or not logging is on; false when the file did not open.
  bool WriteUserMessage(const char* text);
  // The line written after every deselect while logging is on.
  void WriteDeselect();

 private:
  void SetFlag(uint16_t flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }
  void Write(const std::string& text);

  std::string fileName_ = kDefaultFileName;
  uint16_t flags_ = 0;
  std::unique_ptr<platform::File> file_;
  uint64_t end_ = 0;
};

}  // namespace scx

#endif
