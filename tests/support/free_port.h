// Free loopback ports for test servers, as the kernel picks them.
#pragma once

namespace aranea::test {

enum class PortKind { Udp, Tcp };

// A loopback port of that kind nobody had bound a moment ago; 0 when none could be had.
int free_port(PortKind kind);

}  // namespace aranea::test
