// With no configured address the game finds a room service on the local default address or
// starts one there, so several windows on one machine meet with no set-up.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/embedded_rooms.h"
#include "platform/net/room_fixture.h"

namespace aranea::test {
namespace {

// A loopback UDP port nothing holds right now.
std::string free_address() {
    int s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return "127.0.0.1:" + std::to_string(ntohs(a.sin_port));
}

TEST(EmbeddedRooms, TheFirstGameStartsTheServiceAndTheSecondUsesIt) {
    std::string address = free_address();
    auto first = net::EmbeddedRooms::resolve("", 200, address);
    ASSERT_TRUE(first.is_ok()) << first.why();
    EXPECT_TRUE(first.value()->started_here());
    EXPECT_EQ(first.value()->address(), address);
    auto second = net::EmbeddedRooms::resolve("", 1000, address);
    ASSERT_TRUE(second.is_ok()) << second.why();
    EXPECT_FALSE(second.value()->started_here()) << "one service per machine, found by the probe";

    Peer a("Ana007"), b("Bob002");
    connect(a, first.value()->address());
    connect(b, second.value()->address());
    enter(a, "Zone1_1000");
    enter(b, "Zone1_1000");
    EXPECT_EQ(b.client.players().size(), 2u);
}

TEST(EmbeddedRooms, AConfiguredAddressIsUsedAsGiven) {
    auto r = net::EmbeddedRooms::resolve("10.1.2.3:5055", 50, free_address());
    ASSERT_TRUE(r.is_ok());
    EXPECT_EQ(r.value()->address(), "10.1.2.3:5055");
    EXPECT_FALSE(r.value()->started_here());
}

}  // namespace
}  // namespace aranea::test
