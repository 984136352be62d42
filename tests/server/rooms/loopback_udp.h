// Plain UDP sockets on loopback for the datagram tests and benchmarks.
#pragma once
#include <enet/enet.h>

namespace aranea::test {

// A non-blocking UDP socket on a free loopback port with deep queues; `at` gets its address.
// -1 when the machine gives none.
int open_loopback_udp(ENetAddress* at);

}  // namespace aranea::test
