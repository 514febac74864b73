#include "platform/Process.h"

#include <pthread.h>
#include <unistd.h>

namespace scx::platform {
namespace {

// Asking the system costs a call into the kernel each time; the id is kept
// and forgotten in a child made by fork, which has an id of its own.
uint32_t g_process_id = 0;

void ForgetProcessId() { g_process_id = 0; }

}  // namespace

uint32_t CurrentProcessId() {
  static const bool watching_forks = pthread_atfork(nullptr, nullptr, &ForgetProcessId) == 0;
  if (!g_process_id || !watching_forks) g_process_id = static_cast<uint32_t>(getpid());
  return g_process_id;
}

}  // namespace scx::platform
