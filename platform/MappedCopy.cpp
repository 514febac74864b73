#include "platform/MappedCopy.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstring>
#include <mutex>

namespace scx::platform {
namespace {

thread_local sigjmp_buf* t_guard = nullptr;
struct sigaction g_previous;

void OnBusError(int signal, siginfo_t* info, void* context) {
  if (t_guard) siglongjmp(*t_guard, 1);
  // Not ours: hand it to whoever had it before, or die as SIGBUS would.
  if (g_previous.sa_flags & SA_SIGINFO) {
    if (g_previous.sa_sigaction) return g_previous.sa_sigaction(signal, info, context);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    return g_previous.sa_handler(signal);
  }
  std::signal(SIGBUS, SIG_DFL);
  std::raise(SIGBUS);
}

void InstallHandler() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = &OnBusError;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &g_previous);
  });
}

bool GuardedCopy(void* destination, const void* source, size_t n) {
  InstallHandler();
  sigjmp_buf guard;
  sigjmp_buf* outer = t_guard;
  // SA_NODEFER leaves SIGBUS unblocked in the handler, so the jump back need
  // not restore the signal mask (which would cost a system call per copy).
  if (sigsetjmp(guard, 0) != 0) {
    t_guard = outer;
    return false;
  }
  t_guard = &guard;
  // The fences keep the guard's stores around the copy, where the handler sees them.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  std::memcpy(destination, source, n);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  t_guard = outer;
  return true;
}

}  // namespace

bool CopyFromMapping(void* destination, const void* mapped, size_t n) { return GuardedCopy(destination, mapped, n); }

bool CopyToMapping(void* mapped, const void* source, size_t n) { return GuardedCopy(mapped, source, n); }

}  // namespace scx::platform
