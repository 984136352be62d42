// Three headless autoplay games and the room service as separate processes play one room to
// its end; then the same with the master's process killed mid-match, and with the game that
// started the service for all killed.
#include <gtest/gtest.h>

#include "support/own_temp_dir.h"
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/game_processes.h"

namespace {

namespace fs = std::filesystem;
using namespace aranea::test;

class Processes : public ::testing::Test {
protected:
    void make_dir() {
        dir_ = own_temp_dir("aranea-juego-proc");
    }
    void SetUp() override {
        make_dir();
        // The shard's own silence limit, not a short time-out, takes a killed game out of its room.
        rooms_ = std::make_unique<Program>(ARANEA_ROOMS_EXE, std::vector<std::string>{
                                               "--listen", "127.0.0.1:0", "--stats-interval", "0"});
        std::string line = rooms_->wait_line("listening on");
        ASSERT_FALSE(line.empty()) << "the room service did not start";
        auto at = line.find("listening on ");
        address_ = line.substr(at + 13);
        address_ = address_.substr(0, address_.find_first_of(" \n"));
        where_ = "rooms_url=" + address_;
    }
    void TearDown() override {
        set_.reset();
        rooms_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    GameSet& games() {
        if (!set_) set_ = std::make_unique<GameSet>(dir_, ARANEA_EXE, where_);
        return *set_;
    }
    fs::path log(int k) { return games().log(k); }
    std::string net_trail(int k) { return games().net_trail(k); }
    // Starts game k and waits until it is in a room.
    bool start_game(int k, int seed, const std::vector<std::string>& settings = {}) {
        return games().start_in_room(k, seed, 100, settings);
    }
    fs::path dir_;
    std::string address_;
    std::string where_;  // the setting that leads a game to its room service
    std::unique_ptr<Program> rooms_;
    std::unique_ptr<GameSet> set_;
};

TEST_F(Processes, ThreeGamesPlayOneRoomToItsEnd) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(start_game(k, 31 + k)) << "game " << k << " found no room";
    std::string room;
    for (int k = 0; k < 3; ++k) {
        auto r = of(events(log(k)), "room");
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0]["players"], k + 1) << "each joins the room the first made";
        EXPECT_EQ(r[0]["master"], k == 0);
        if (k == 0) room = r[0]["name"];
        EXPECT_EQ(r[0]["name"], room);
    }
    std::string winner;
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(games().game(k).wait_line("match ", 110).empty()) << "game " << k << " did not end";
        EXPECT_EQ(games().game(k).wait_exit(10), 0);
        auto end = of(events(log(k)), "end");
        ASSERT_FALSE(end.empty()) << "game " << k;
        const std::string w = end.back()["winner"];
        if (!w.empty() && winner.empty()) winner = w;
        if (!w.empty()) { EXPECT_EQ(w, winner) << "one winner for everybody"; }
        EXPECT_FALSE(of(events(log(k)), "kill").empty()) << "spiders die on every device";
    }
}

TEST_F(Processes, ANewMasterTakesTheSpidersOnWhenTheMasterIsKilled) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(start_game(k, 41 + k)) << "game " << k << " found no room";
    std::this_thread::sleep_for(std::chrono::seconds(4));
    games().game(0).signal(SIGKILL);
    const auto killed = std::chrono::steady_clock::now();
    (void)games().game(0).wait_exit(5);
    // One of the two is made master and has the spiders moving again: within the shard's
    // silence limit (3 s) and a tick, from where they stood, with no spider jumping.
    std::vector<nlohmann::json> takeover;
    int taker = -1;
    while (takeover.empty() && std::chrono::steady_clock::now() - killed < std::chrono::seconds(8)) {
        for (int k = 1; k < 3 && takeover.empty(); ++k)
            if (auto t = of(events(log(k)), "takeover"); !t.empty()) {
                takeover = t;
                taker = k;
            }
        if (takeover.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double seen_after = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
    ASSERT_FALSE(takeover.empty()) << "no survivor took the spiders on within 8 s of the kill";
    EXPECT_LE(seen_after, 4.0) << "the spiders stood still for " << seen_after << " s after the master died";
    EXPECT_LT(takeover[0]["longest_step"].get<double>(), 1.0) << "a spider jumped when taken over";
    std::printf("hand-over: spiders moving %.2f s after the kill (%.2f s after the switch) on game %d\n", seen_after,
                takeover[0]["after"].get<double>(), taker);
    for (int k = 1; k < 3; ++k) {
        EXPECT_FALSE(games().game(k).wait_line("match ", 110).empty()) << "game " << k << " did not go on to the end";
        auto ev = events(log(k));
        auto left = of(ev, "player");
        bool saw_leave = false;
        for (auto& p : left) saw_leave |= p["action"] == "left";
        EXPECT_TRUE(saw_leave) << "game " << k << " heard the master leave";
        EXPECT_FALSE(of(ev, "master").empty()) << "game " << k << " heard of a new master";
        EXPECT_FALSE(of(ev, "end").empty());
    }
    // The new master is one of the two left, and both name the same one.
    auto m1 = of(events(log(1)), "master");
    auto m2 = of(events(log(2)), "master");
    ASSERT_FALSE(m1.empty());
    ASSERT_FALSE(m2.empty());
    EXPECT_EQ(m1.front()["name"], m2.front()["name"]);
}

// A game that goes silent (stopped, as a frozen or cut-off device is) for longer than the room's
// silence limit and its own link time-out leaves the others' screens, then comes back to its
// seat with its score; killed and started again, it comes back once more; and it plays the
// match out with the others.
TEST_F(Processes, AGameSilentForSecondsReturnsToItsSeatWithItsScore) {
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(start_game(k, 61 + k, k == 1 ? std::vector<std::string>{"net_peer_timeout_ms=4000"}
                                                 : std::vector<std::string>{}))
            << "game " << k << " found no room";
    const std::string name = of(events(log(1)), "room")[0].value("name", "");
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const int score_before = best_score(events(log(1)));
    games().game(1).signal(SIGSTOP);
    const auto stopped = std::chrono::steady_clock::now();
    auto left_seen = [&](int k) { return saw_left(events(log(k))); };
    while (!(left_seen(0) && left_seen(2)) && std::chrono::steady_clock::now() - stopped < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(left_seen(0) && left_seen(2)) << "the silent game stayed on the others' screens";
    std::this_thread::sleep_until(stopped + std::chrono::seconds(8));
    games().game(1).signal(SIGCONT);

    // Its own link either timed out (a reliable message was in flight when it froze), and it
    // returned with its token, or it never noticed, and the room seated it again at its next word.
    auto back = [&] { return resumed(events(log(1))); };
    auto seen_back = [&](int k) { return saw_return(events(log(k))); };
    auto seated = [&] { return back() || (seen_back(0) && seen_back(2)); };
    const auto resumed_at = std::chrono::steady_clock::now();
    while (!seated() && std::chrono::steady_clock::now() - resumed_at < std::chrono::seconds(40))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(seated()) << "game 1 never returned to its seat:\n" << net_trail(1);
    std::printf("rejoin: back in the seat %.2f s after the link came back\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - resumed_at).count());
    auto rooms = of(events(log(1)), "room");
    EXPECT_EQ(rooms.back().value("name", ""), name) << "the same room";

    // Then the game dies and is started again on its data directory: back to the same seat.
    std::this_thread::sleep_for(std::chrono::seconds(5));
    games().game(1).signal(SIGKILL);
    (void)games().game(1).wait_exit(5);
    fs::remove(log(1));
    games().start(1, 71, 90);
    const auto restarted = std::chrono::steady_clock::now();
    while (!back() && std::chrono::steady_clock::now() - restarted < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(back()) << "the restarted game did not return to its seat:\n" << net_trail(1);
    std::printf("rejoin: the restarted game back in its seat %.2f s after its start\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - restarted).count());
    EXPECT_EQ(of(events(log(1)), "room").back().value("name", ""), name) << "the same room";

    std::string winners[3];
    for (int k = 0; k < 3; ++k) {
        EXPECT_FALSE(games().game(k).wait_line("match ", 110).empty()) << "game " << k << " did not end";
        EXPECT_EQ(games().game(k).wait_exit(10), 0);
        auto ev = events(log(k));
        auto end = of(ev, "end");
        ASSERT_EQ(end.size(), 1u) << "game " << k;
        winners[k] = end[0].value("winner", "");
        if (k != 1) {
            EXPECT_TRUE(seen_back(k)) << "game " << k << " saw game 1 come back";
        }
    }
    EXPECT_GE(of(events(log(1)), "end")[0].value("score", 0), score_before) << "the returning player kept his score";
    EXPECT_FALSE(winners[0].empty());
    EXPECT_EQ(winners[1], winners[0]);
    EXPECT_EQ(winners[2], winners[0]);
}

// No service configured: the first game starts one on the loopback address as a process of
// its own; killing that game is then just one player leaving.
class OwnHost : public Processes {
protected:
    void SetUp() override {
        make_dir();
        where_ = "rooms_local_address=" + free_address();
    }
    void TearDown() override {
        if (alive(host_pid_)) {
            ::kill(host_pid_, SIGTERM);
            if (!gone_within(host_pid_, 5)) ::kill(host_pid_, SIGKILL);
        }
        Processes::TearDown();
    }
    int host_pid_ = 0;
};

TEST_F(OwnHost, TheTwoLeftFinishOneMatchWhenTheGameThatStartedTheServiceIsKilled) {
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(start_game(k, 51 + k)) << "game " << k << " found no room";
    auto hosts = of(events(log(0)), "rooms_host");
    ASSERT_EQ(hosts.size(), 1u) << "the first game started the service";
    host_pid_ = hosts[0]["pid"];
    for (int k = 1; k < 3; ++k) EXPECT_TRUE(of(events(log(k)), "rooms_host").empty()) << "game " << k << " used it";

    std::this_thread::sleep_for(std::chrono::seconds(4));
    games().game(0).signal(SIGKILL);
    (void)games().game(0).wait_exit(5);
    EXPECT_TRUE(alive(host_pid_)) << "the service went down with the game that started it";

    std::string winners[2];
    for (int k = 1; k < 3; ++k) {
        EXPECT_FALSE(games().game(k).wait_line("match ", 110).empty()) << "game " << k << " did not go on to the end";
        EXPECT_EQ(games().game(k).wait_exit(10), 0);
        auto ev = events(log(k));
        bool saw_leave = false;
        for (auto& p : of(ev, "player")) saw_leave |= p["action"] == "left";
        EXPECT_TRUE(saw_leave) << "game " << k << " heard the killed game leave";
        auto end = of(ev, "end");
        ASSERT_EQ(end.size(), 1u) << "game " << k << " ends one match";
        winners[k - 1] = end.back().value("winner", "");
    }
    EXPECT_FALSE(winners[0].empty()) << "somebody won";
    EXPECT_EQ(winners[0], winners[1]) << "one winner for both";
}

}  // namespace
