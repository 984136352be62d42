// Asks whether a room service answers at an address, and where the game's own loopback
// service lives when no address is configured.
#pragma once
#include <functional>
#include <string>

#include "platform/core/status.h"

namespace aranea::net {

// Default loopback address of the room service a game uses with no configured one.
inline constexpr const char* kDefaultRoomsAddress = "127.0.0.1:5055";
// How long a probe waits for an answer.
inline constexpr int kDefaultProbeMs = 400;

// True when a room service completes the handshake at `address` (HOST:PORT) within `ms`.
bool rooms_answer(const std::string& address, int ms = kDefaultProbeMs);

// Finds or starts the loopback service and gives its address; installed by the program.
using LocalRoomsHost = std::function<core::Result<std::string>()>;
void set_local_rooms_host(LocalRoomsHost host);
// How long a kept address is given to answer before the host is asked again.
inline constexpr int kRecheckProbeMs = 250;
// The address of the loopback service: asks the installed host and keeps a success while it
// answers (a kept one that no longer answers sends the question to the host again); with no
// host installed, the default address as it is.
core::Result<std::string> local_rooms_address();

}  // namespace aranea::net
