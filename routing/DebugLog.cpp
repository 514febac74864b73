/*
 * Appends trace text to a file at a position the object tracks itself. Each message writer calls
 * Open, which takes the file's current size as the write position, then Write, then Close. Text
 * already in the file is therefore kept, and end_ has a meaning only while file_ is set.
 */
#include "routing/DebugLog.h"

#include "core/strings/DynString.h"
#include "core/values/DatePicture.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"

namespace scx {

CDebugLog::CDebugLog() = default;
CDebugLog::~CDebugLog() { Close(); }

bool CDebugLog::Open() {
  Close();
  if (fileName_.empty()) return false;
  std::unique_ptr<platform::File> file;
  platform::FileSystem& fs = platform::CurrentFileSystem();
  if (fs.Open(fileName_, platform::kOpenReadWrite | platform::kOpenCreate, &file) != 0 || !file) return false;
  if (file->GetSize(&end_) != 0) {
    file->Close();
    return false;
  }
  // Has to come before the time prefix, since Write does nothing while file_ is null.
  file_ = std::move(file);
  if (HasTimeStamps()) {
    int64_t now = platform::CurrentTimeSeconds();
    CDynString date;
    CDynString time;
    FormatShortDate(date, now);
    FormatTime(time, now);
    Write(std::string("Time: ") + date.GetText() + " " + time.GetText() + " | ");
  }
  return true;
}

void CDebugLog::Close() {
  if (!file_) return;
  file_->Close();
  file_.reset();
}

void CDebugLog::Write(const std::string& text) {
  if (!file_ || text.empty()) return;
  // The position moves on only after a write that succeeded.
  if (file_->WriteAt(end_, text.data(), text.size()) == 0) end_ += text.size();
}

bool CDebugLog::WriteUserMessage(const char* text) {
  if (!Open()) return false;
  Write(std::string("USER MESSAGE: ") + (text ? text : "") + "\n");
  Close();
  return true;
}

void CDebugLog::WriteDeselect() {
  if (!Open()) return;
  Write("Command Stack Deselect\n");
  Close();
}

}  // namespace scx
