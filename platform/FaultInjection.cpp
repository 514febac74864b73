/*
 * Keeps one record per fault kind and decides, operation by operation, whether the platform layer
 * must fail. ArmFault and DisarmFault replace a kind's whole record, which restarts its counts;
 * ShouldFail advances them, armed or not.
 */
#include "platform/FaultInjection.h"

#include <array>
#include <cstddef>

namespace scx::platform {
namespace {

struct FaultState {
  uint64_t nth = 0;  // 0: not armed
  FaultPersistence persistence = FaultPersistence::kOnce;
  uint64_t seen = 0;
  uint64_t hits = 0;
};

// Sized from the last enumerator: a kind added after kSyncDirectory must be named here, or StateOf
// indexes past the array.
constexpr size_t kFaultKinds = static_cast<size_t>(Fault::kSyncDirectory) + 1;

std::array<FaultState, kFaultKinds>& States() {
  static std::array<FaultState, kFaultKinds> states;
  return states;
}

FaultState& StateOf(Fault fault) { return States()[static_cast<size_t>(fault)]; }

}  // namespace

void ArmFault(Fault fault, uint64_t nth, FaultPersistence persistence) {
  StateOf(fault) = FaultState{nth, persistence, 0, 0};
}

void DisarmFault(Fault fault) { StateOf(fault) = FaultState{}; }

void DisarmAllFaults() {
  for (FaultState& state : States()) state = FaultState{};
}

uint64_t FaultOperationCount(Fault fault) { return StateOf(fault).seen; }

uint64_t FaultHitCount(Fault fault) { return StateOf(fault).hits; }

bool ShouldFail(Fault fault) {
  FaultState& state = StateOf(fault);
  ++state.seen;
  if (state.nth == 0) return false;
  // With nth 3, kOnce fails the third call alone; kSticky fails the third, the fourth and so on.
  bool fails = state.persistence == FaultPersistence::kSticky ? state.seen >= state.nth : state.seen == state.nth;
  if (fails) ++state.hits;
  return fails;
}

}  // namespace scx::platform
