#include "core/runtime/Exception.h"

#include <cassert>
#include <exception>
#include <new>

#include "core/runtime/CleanupFrame.h"

namespace scx {
namespace {

alignas(std::max_align_t) unsigned char g_storage[sizeof(CMemoryException)];
CException* g_current = nullptr;

CTryFrame* FindCatchingFrame() {
  for (CStackElement* e = CCleanupFrame::CleanupStack().GetTop(); e; e = e->GetBelow()) {
    auto* frame = static_cast<CCleanupFrame*>(e);
    if (!frame->IsTryFrame()) continue;
    auto* tryFrame = static_cast<CTryFrame*>(frame);
    if (tryFrame->IsCatching()) return tryFrame;
  }
  return nullptr;
}

}  // namespace

CException* CException::Clone() const { return new (GetExceptionStorage(sizeof(CException))) CException(*this); }

bool CException::IsKindOf(uint16_t kind) const { return kind == kAnyExceptionKind; }

CException* CMemoryException::Clone() const {
  return new (GetExceptionStorage(sizeof(CMemoryException))) CMemoryException(*this);
}

bool CMemoryException::IsKindOf(uint16_t kind) const {
  return kind == kMemoryExceptionKind || kind == kAnyExceptionKind;
}

CException* GetCurrentException() { return g_current; }

void* GetExceptionStorage([[maybe_unused]] size_t size) {
  assert(size <= sizeof g_storage);
  return g_storage;
}

void ThrowException(CException& exception) {
  if (&exception == g_current) {
    exception.currentFlag_ = 1;
  } else if (!exception.currentFlag_) {
    // The previous current exception lives in the storage the copy takes.
    if (g_current) g_current->~CException();
    g_current = nullptr;
    g_current = exception.Clone();
    g_current->currentFlag_ = 1;
  }
  // While a stack is already unwinding (a raise from a destructor), a second
  // C++ exception would end the process; the raise then just returns.
  if (std::uncaught_exceptions() > 0) return;
  CTryFrame* frame = FindCatchingFrame();
  if (!frame) return;
  frame->caught_ = 1;
  g_current->currentFlag_ = 0;
  throw detail::TryFrameJump{frame};
}

}  // namespace scx
