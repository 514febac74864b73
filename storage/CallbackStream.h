// The host's callback stream: the bytes of a document a host keeps in its own
// store, reached through the process's table of stream callbacks.
#ifndef SCX_STORAGE_CALLBACKSTREAM_H
#define SCX_STORAGE_CALLBACKSTREAM_H

#include <cstdint>

#include "ScxApi.h"
#include "platform/HandleTable.h"
#include "storage/Stream.h"

namespace scx {

// Installs the table (copied) and the host's value; null removes it.
void SetCallbackStreamHandlers(const SCXStreamCallbacks* callbacks, intptr_t hostValue);

class CCallbackStream final : public CStream {
 public:
  CCallbackStream();
  ~CCallbackStream() override;

  FileStatus Open(uint16_t flags) override;
  FileStatus Close() override;
  bool IsOpen() const override { return open_; }
  FileStatus Seek(int64_t offset, SeekOrigin origin) override;
  FileStatus GetPosition(uint32_t* position) override;
  FileStatus GetSize(uint32_t* size) override;
  FileStatus SetSize(uint32_t size) override;
  FileStatus Read(void* buffer, uint32_t length, uint32_t* count) override;
  FileStatus Write(const void* buffer, uint32_t length) override;
  StreamKind GetKind() const override { return StreamKind::kFile; }
  std::unique_ptr<CStream> Duplicate() const override { return std::make_unique<CCallbackStream>(); }
  const std::string& GetName() const override;
  std::string GetDisplayName() const override { return GetName(); }
  std::string GetDefaultName() const override { return GetName(); }

  // The 32-bit value the host's functions receive for this stream.
  platform::Handle32 GetHostHandle() const { return handle_; }

 private:
  platform::Handle32 handle_;
  bool open_ = false;
};

}  // namespace scx

#endif
