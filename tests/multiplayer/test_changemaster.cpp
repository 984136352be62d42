// The master hand-over by ping and by absence: averages, the 50 ms margin, three checks in a
// row, the request, the grant, the timeout and the stale records.
#include <gtest/gtest.h>

#include "multiplayer/changemaster.h"
#include "multiplayer/sala.h"
#include "platform/core/world.h"
#include "sala_fixture.h"

using namespace aranea;
using namespace aranea::multiplayer;
using aranea::multiplayer::testing::SalaDePrueba;

namespace {

TEST(PlayerPing, AverageNeedsSixPingsAndRoundsUp) {
    PlayerPing p(5, 40);
    EXPECT_EQ(p.LastUpdatedTime, -1);  // the first ping is no update
    for (int i = 0; i < 4; ++i) p.AddPing(41, 1.0 + i);
    EXPECT_EQ(p.ReturnAveragePing(), -1);
    p.AddPing(41, 25.0);
    EXPECT_EQ(p.ReturnAveragePing(), 41);  // 245 / 6 = 40.83 -> 41
    EXPECT_EQ(p.LastUpdatedTime, 25.0);
    p.AddPing(47, 30.0);                   // the 40 drops out: 252 / 6 = 42 exactly
    EXPECT_EQ(p._pings.size(), 6u);
    EXPECT_EQ(p.ReturnAveragePing(), 42);
}

// A device (actor 2) against the master (actor 1) in a room of two.
class HandOver : public ::testing::Test {
protected:
    void SetUp() override {
        sala.players = {{1, "Master001"}, {2, "Me002"}};
        sala.me = 2;
        sala.master = 1;
        cm.sala = &sala;
    }
    // Six pings each, the last at real time `at`.
    void pings(int master_ms, int mine_ms, double at) {
        for (int i = 0; i < 6; ++i) {
            cm.RPC_ReceivePing(1, master_ms, at);
            cm.RPC_ReceivePing(2, mine_ms, at);
        }
    }
    // One check at the next interval.
    void check(double real) {
        cm.CheckChangeMaster(game_, real);
        game_ += changemaster::PING_CHECK_INTERVAL;
    }
    SalaDePrueba sala;
    changemaster cm;
    double game_ = 0;
};

TEST_F(HandOver, FiftyMillisecondsIsNotEnoughFiftyOneIs) {
    pings(130, 80, 1);
    for (int i = 0; i < 5; ++i) check(2);
    EXPECT_EQ(cm._consequtiveHighPingCount, 0);
    EXPECT_EQ(sala.count("RPC_RequestMasterClient"), 0);
    pings(130, 79, 3);
    check(4);
    check(4);
    EXPECT_EQ(cm._consequtiveHighPingCount, 2);
    EXPECT_EQ(sala.count("RPC_RequestMasterClient"), 0);
    check(4);
    ASSERT_EQ(sala.count("RPC_RequestMasterClient"), 1);
    EXPECT_EQ(sala.sent.back().target, net::Target::MasterClient);
    EXPECT_EQ(arg_player(sala.sent.back().args, 0), 2);
    EXPECT_EQ(cm._takeoverRequestTime, 4);
    check(5);  // a request is pending: no more checks
    EXPECT_EQ(sala.count("RPC_RequestMasterClient"), 1);
}

TEST_F(HandOver, ANarrowCheckResetsTheCountANotBestCheckKeepsIt) {
    pings(200, 100, 1);
    check(2);
    check(2);
    EXPECT_EQ(cm._consequtiveHighPingCount, 2);
    // A third player is now best: this device is not, the count stays.
    sala.players.push_back({3, "Fast003"});
    for (int i = 0; i < 6; ++i) cm.RPC_ReceivePing(3, 10, 2);
    check(2);
    EXPECT_EQ(cm._consequtiveHighPingCount, 2);
    sala.players.pop_back();
    cm.RemoveNullPlayers();
    EXPECT_EQ(cm.record_of(3), nullptr);
    pings(120, 100, 3);
    check(3);
    EXPECT_EQ(cm._consequtiveHighPingCount, 0);
}

TEST_F(HandOver, ChecksRunOnGameTimeAndNeedSixPings) {
    for (int i = 0; i < 6; ++i) cm.RPC_ReceivePing(1, 400, 1);
    for (int i = 0; i < 5; ++i) cm.RPC_ReceivePing(2, 10, 1);
    check(2);
    check(2);
    check(2);
    EXPECT_EQ(cm._consequtiveHighPingCount, 0);  // master has six, this device five: no average
    cm.RPC_ReceivePing(2, 10, 2);
    // Game time stands still: the check waits for its interval however much real time passes.
    cm.CheckChangeMaster(game_ - 1, 3);
    EXPECT_EQ(cm._consequtiveHighPingCount, 0);
    check(3);
    EXPECT_EQ(cm._consequtiveHighPingCount, 1);
}

TEST_F(HandOver, StaleRecords) {
    pings(100, 10, 1);
    check(11);  // own pings 10 s old: no decision
    EXPECT_EQ(cm._consequtiveHighPingCount, 0);
    // A fresh device against a master whose pings stopped: beaten by any margin.
    for (int i = 0; i < 6; ++i) cm.RPC_ReceivePing(2, 95, 12);
    check(12);
    EXPECT_EQ(cm._consequtiveHighPingCount, 1);
}

TEST_F(HandOver, RoomOfOneNeverChecks) {
    sala.players = {{2, "Me002"}};
    pings(500, 1, 1);
    for (int i = 0; i < 4; ++i) check(2);
    EXPECT_EQ(cm._consequtiveHighPingCount, 0);
    EXPECT_TRUE(sala.sent.empty());
}

TEST_F(HandOver, GrantOnceThenTimeoutPromotes) {
    // Master side: only the first request is granted until the switch.
    sala.me = 1;
    cm.RPC_RequestMasterClient(2);
    cm.RPC_RequestMasterClient(3);
    ASSERT_EQ(sala.count("RPC_MasterClientGranted"), 1);
    EXPECT_EQ(sala.sent.back().target, net::Target::Player);
    EXPECT_EQ(sala.sent.back().actor, 2);
    cm.on_master_switched();
    EXPECT_FALSE(cm._pendingMasterChange);
    // Requester side: no grant within 3 s of real time -> promotes itself.
    sala.me = 2;
    cm._takeoverRequestTime = 10;
    cm.CheckTakeoverTimeout(13);
    EXPECT_TRUE(sala.master_requests.empty());
    cm.CheckTakeoverTimeout(13.01);
    ASSERT_EQ(sala.master_requests, std::vector<int>{2});
    EXPECT_EQ(cm._takeoverRequestTime, -1);
    cm.RPC_MasterClientGranted();
    EXPECT_EQ(sala.master_requests.back(), 2);
}

TEST_F(HandOver, PausedMasterHandsToBestAveragePreferringOneWithout) {
    sala.me = 1;
    sala.players = {{1, "M001"}, {2, "B002"}, {3, "C003"}};
    for (int i = 0; i < 6; ++i) {
        cm.RPC_ReceivePing(1, 5, 1);
        cm.RPC_ReceivePing(2, 60, 1);
    }
    cm.RPC_ReceivePing(3, 200, 1);  // fewer than six: counts as -1
    cm.on_application_focus(true);  // regaining focus does nothing
    EXPECT_TRUE(sala.master_requests.empty());
    cm.on_application_pause(true);
    ASSERT_EQ(sala.master_requests, std::vector<int>{3});
    cm.on_player_left(3);
    sala.players.pop_back();
    cm.on_application_focus(false);
    EXPECT_EQ(sala.master_requests.back(), 2);
    sala.players = {{1, "M001"}};  // alone: nobody to hand to
    cm.on_application_pause(true);
    EXPECT_EQ(sala.master_requests.size(), 2u);
}

TEST(PingReports, EveryFiveRealSecondsRecordedByTheSenderToo) {
    SalaDePrueba sala;  // outlives the world, whose teardown still tells it goodbye
    core::World w;
    sala.players = {{1, "A001"}};
    sala.ping = 33;
    core::Object* o = w.create("changemaster");
    auto* cm = o->add<changemaster>();
    cm->sala = &sala;
    cm->CheckSendPing(0);
    cm->CheckSendPing(4.99);
    cm->CheckSendPing(5);
    ASSERT_EQ(sala.count("RPC_ReceivePing"), 2);
    EXPECT_EQ(sala.sent[0].target, net::Target::All);
    EXPECT_EQ(arg_int(sala.sent[0].args, 1), 33);
    sala.room = false;  // in the lobby nothing goes out, the clock still runs
    cm->CheckSendPing(10);
    EXPECT_EQ(sala.count("RPC_ReceivePing"), 2);
    EXPECT_EQ(cm->_nextSendPingTime, 15);
}

}  // namespace
