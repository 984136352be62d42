// Where the game finds its own loopback room service: kept while it answers, found or started
// again once it has gone (it ends by itself a minute after its last player).
#include <gtest/gtest.h>

#include <memory>

#include "platform/net/room_fixture.h"
#include "platform/net/rooms_probe.h"

namespace aranea::test {
namespace {

TEST(LocalRooms, AKeptServiceThatWentAwayIsFoundOrStartedAgain) {
    std::unique_ptr<Shard> shard = std::make_unique<Shard>();
    int asked = 0;
    net::set_local_rooms_host([&]() -> core::Result<std::string> {
        ++asked;
        if (!shard) shard = std::make_unique<Shard>();  // as the host starts a new service
        return shard->address();
    });
    auto first = net::local_rooms_address();
    ASSERT_TRUE(first.is_ok());
    EXPECT_TRUE(net::rooms_answer(first.value()));
    EXPECT_EQ(net::local_rooms_address().value(), first.value());
    EXPECT_EQ(asked, 1) << "a service that answers is kept";

    shard.reset();  // it ended with its last player
    auto again = net::local_rooms_address();
    ASSERT_TRUE(again.is_ok());
    EXPECT_EQ(asked, 2) << "the host is asked again";
    EXPECT_TRUE(net::rooms_answer(again.value())) << "the address given answers";
    net::set_local_rooms_host(nullptr);
}

}  // namespace
}  // namespace aranea::test
