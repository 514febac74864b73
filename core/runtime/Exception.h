// The engine's exceptions: raising one makes a copy of it the current
// exception. When a try frame's protected region is running, control goes
// back to that frame (see CleanupFrame.h); otherwise the raise returns and the
// caller reports failure its own way.
#ifndef SCX_CORE_RUNTIME_EXCEPTION_H
#define SCX_CORE_RUNTIME_EXCEPTION_H

#include <cstddef>
#include <cstdint>

namespace scx {

// Kinds asked of IsKindOf and CTryFrame::Catches.
constexpr uint16_t kAnyExceptionKind = 0;
constexpr uint16_t kMemoryExceptionKind = 2;

class CException {
 public:
  CException() = default;
  virtual ~CException() = default;

  // Copies the exception into the exception storage and answers the copy.
  virtual CException* Clone() const;
  virtual bool IsKindOf(uint16_t kind) const;
  virtual void Release() {}

  bool IsCurrent() const { return currentFlag_ != 0; }

 protected:
  CException(const CException&) = default;
  CException& operator=(const CException&) = default;

 private:
  friend void ThrowException(CException& exception);
  uint16_t currentFlag_ = 0;
};

// Codes of memory exceptions.
constexpr uint32_t kMemoryCodeAllocation = 2;  // raised by the plain global-memory wrappers
constexpr uint32_t kMemoryCodeThrowing = 3;    // raised by the throwing forms

class CMemoryException : public CException {
 public:
  explicit CMemoryException(uint32_t code) : code_(code) {}
  CMemoryException(const CMemoryException&) = default;

  CException* Clone() const override;
  bool IsKindOf(uint16_t kind) const override;

  uint32_t GetCode() const { return code_; }

 private:
  uint32_t code_;
};

// The current exception (null before the first raise).
CException* GetCurrentException();
// The one static storage of the current exception, whatever the size asked.
void* GetExceptionStorage(size_t size);
// Raises the exception (see the file comment).
void ThrowException(CException& exception);

}  // namespace scx

#endif
