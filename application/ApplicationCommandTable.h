// The static descriptor of every command of the interface: what the describe
// requests list for commands, and which commands the document lock blocks.
#ifndef SCX_API_APPLICATION_APPLICATIONCOMMANDTABLE_H
#define SCX_API_APPLICATION_APPLICATIONCOMMANDTABLE_H

#include <cstddef>
#include <cstdint>

#include "routing/ProtocolIds.h"

namespace scx {

constexpr size_t kApplicationCommandCount = 261;

// Headed by the table's API type and ended by a command id of 0.
extern const uint16_t ApplicationCommandTable[];

}  // namespace scx

#endif
