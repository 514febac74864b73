// Frames made as local variables on the process-wide cleanup stack. A try
// frame runs a protected region; an exception raised inside it (ThrowException)
// leaves the region by C++ unwinding, so every destructor on the way runs, and
// the frames passed over take themselves off the cleanup stack as they are
// destroyed.
#ifndef SCX_CORE_RUNTIME_CLEANUPFRAME_H
#define SCX_CORE_RUNTIME_CLEANUPFRAME_H

#include <cstdint>

#include "core/containers/Stack.h"

namespace scx {

class CTryFrame;

class CCleanupFrame : public CStackElement {
 public:
  // Pushes the frame on the cleanup stack (when the top consents).
  CCleanupFrame();
  // Takes the frame off the cleanup stack.
  ~CCleanupFrame() override;
  CCleanupFrame(const CCleanupFrame&) = delete;
  CCleanupFrame& operator=(const CCleanupFrame&) = delete;

  virtual bool IsTryFrame() const { return false; }
  bool IsRegistered() const { return registered_; }

  static CStack& CleanupStack();

 private:
  bool registered_;
};

namespace detail {
// Carries control from ThrowException to the try frame that catches.
struct TryFrameJump {
  const CTryFrame* frame;
};
}  // namespace detail

class CTryFrame : public CCleanupFrame {
 public:
  CTryFrame() = default;

  bool IsTryFrame() const override { return true; }

  // Runs the protected region. False when an exception raised inside it was
  // caught by this frame. Other C++ exceptions pass through unchanged.
  template <typename Region>
  bool Protect(Region&& region) {
    RunningScope running(*this);
    try {
      region();
    } catch (const detail::TryFrameJump& jump) {
      if (jump.frame != this) throw;
      return false;
    }
    return true;
  }

  // Whether the current exception is of that kind (0 any, 2 memory).
  bool Catches(uint16_t kind) const;
  bool WasCaught() const { return caught_ != 0; }
  // True while Protect runs a region and nothing was caught yet: only then
  // does a raise come back here.
  bool IsCatching() const { return running_ && caught_ == 0; }

 private:
  friend void ThrowException(class CException& exception);

  struct RunningScope {
    explicit RunningScope(CTryFrame& f) : frame(f) { frame.running_ = true; }
    ~RunningScope() { frame.running_ = false; }
    CTryFrame& frame;
  };

  uint16_t caught_ = 0;
  bool running_ = false;
};

}  // namespace scx

#endif
