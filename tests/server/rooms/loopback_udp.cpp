/*
 * Opens a loopback socket on a port the kernel picks and reports where it is bound.
 */
#include "server/rooms/loopback_udp.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace aranea::test {

int open_loopback_udp(ENetAddress* at) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int big = 1 << 22;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port is still zero at bind, which asks for a free one; getsockname then writes the
    // chosen port into the same struct.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    at->host = a.sin_addr.s_addr;
    at->port = ntohs(a.sin_port);
    return fd;
}

}  // namespace aranea::test
