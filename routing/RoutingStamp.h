// A count of the changes that can alter how the engine's current command
// stack answers a request: which stack is current, a stack's key, members,
// select records and front handlers, and a member's flags or document core.
// An answer kept from one request to the next holds while the stamp stands;
// the stamp only grows, so an equal stamp means nothing changed in between.
#ifndef SCX_API_ROUTING_ROUTINGSTAMP_H
#define SCX_API_ROUTING_ROUTINGSTAMP_H

#include <cstdint>

namespace scx {

class CRoutingStamp {
 public:
  static uint64_t Current() { return stamp_; }
  static void Advance() { ++stamp_; }

 private:
  static inline uint64_t stamp_ = 1;
};

}  // namespace scx

#endif
