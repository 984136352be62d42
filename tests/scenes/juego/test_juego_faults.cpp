// Three headless autoplay games, each in a network namespace of its own, and the room service in
// another: a player whose link is cut for a while returns to his seat with his score, a master cut
// off hands the spiders over in seconds and comes back as a player, and a player behind a slow,
// lossy link plays the match out; every device names the same winner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/faulty_net.h"
#include "support/game_processes.h"

namespace {

namespace fs = std::filesystem;
using namespace aranea::test;
using clk = std::chrono::steady_clock;

double since(clk::time_point t) { return std::chrono::duration<double>(clk::now() - t).count(); }

// Named as the other multi-process match tests are, which the sanitized run leaves out: three
// sanitized games at once outlast their time-outs.
class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = FaultyNet::cannot_run(); !why.empty()) GTEST_SKIP() << why;
        dir_ = fs::temp_directory_path() / ("aranea-juego-faults-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override {
        games_.reset();
        shard_.reset();
        net_.reset();
        std::error_code ec;
        if (!dir_.empty()) fs::remove_all(dir_, ec);
    }
    // The namespaces, the shard in namespace 0 and game k in namespace k + 1, each in the room.
    void begin(const FaultyNet::Options& o, int seed, double quit_after) {
        net_ = std::make_unique<FaultyNet>(o);
        if (!net_->ready()) GTEST_SKIP() << net_->why();
        const std::string address = FaultyNet::ip(0) + ":5055";
        shard_ = std::make_unique<Program>("/usr/sbin/ip", std::vector<std::string>{
            "netns", "exec", net_->ns(0), ARANEA_ROOMS_EXE, "--listen", address, "--stats-interval", "0"});
        ASSERT_FALSE(shard_->wait_line("listening on", 20).empty()) << "the room service did not start";
        games_ = std::make_unique<GameSet>(dir_, ARANEA_EXE, "rooms_url=" + address);
        // One after the other, so the first makes the room and the others join it.
        for (int k = 0; k < 3; ++k)
            ASSERT_TRUE(games_->start_in_room(k, seed + k, quit_after, {}, net_->ns(k + 1), 40))
                << "game " << k << " found no room:\n" << games_->net_trail(k);
    }
    // Waits for every game's outcome; all three end one match and name one winner.
    void expect_one_winner(int returning = -1, int score_before = 0) {
        std::string winners[3];
        for (int k = 0; k < 3; ++k) {
            auto out = games_->finish(k, 150);
            EXPECT_TRUE(out.printed) << "game " << k << " did not end:\n" << games_->net_trail(k);
            EXPECT_EQ(out.exit, 0) << "game " << k;
            EXPECT_EQ(out.ends, 1) << "game " << k << " ends one match";
            winners[k] = out.winner;
            if (k == returning) {
                EXPECT_GE(out.score, score_before) << "the returning player kept his score";
            }
        }
        EXPECT_FALSE(winners[0].empty()) << "somebody won";
        EXPECT_EQ(winners[1], winners[0]) << "one winner for everybody:\n" << games_->net_trail(0) << "--\n" << games_->net_trail(1);
        EXPECT_EQ(winners[2], winners[0]) << "one winner for everybody";
    }
    struct Cut {
        double played_s;  // of the match before the cut
        double seconds;   // how long the link is dead; both are within the room's seat hold
        int seed;
    };
    // Cut off longer than the room's silence limit, the player leaves the others' screens; once the
    // link is back he sits in his seat again, either through his own link's return with its token or
    // seated again by the room at his next word, and plays the match out with his points. A short
    // zone may have been won by another meanwhile: then he is shown that room's end.
    void cut_and_return(const Cut& cut) {
        FaultyNet::Options o;
        o.behind_wire = {};
        o.nft_loss_percent = 0;
        begin(o, cut.seed, 100);
        if (IsSkipped() || HasFatalFailure()) return;
        constexpr int kCut = 1;  // a player who joined, not the master
        auto ended = [&](int k) { return !of(games_->events_of(k), "end").empty(); };
        const std::string room = of(games_->events_of(kCut), "room")[0].value("name", "");
        wait_for([&] { games_->drain(); return false; }, cut.played_s);
        const int score_before = best_score(games_->events_of(kCut));

        ASSERT_TRUE(net_->partition(kCut + 1));
        const auto cut_at = clk::now();
        auto others_saw_leave = [&] {
            games_->drain();
            return saw_left(games_->events_of(0)) && saw_left(games_->events_of(2));
        };
        EXPECT_TRUE(wait_for(others_saw_leave, cut.seconds)) << "the cut-off player stayed on the others' screens";
        wait_for([&] { games_->drain(); return false; }, cut.seconds - since(cut_at));
        // Cut off, the game cannot know how the room's match went: it may not end one by itself.
        const auto alone = of(games_->events_of(kCut), "end");
        EXPECT_TRUE(alone.empty()) << "the cut-off game ended its match by itself: " << alone.front().dump();
        const bool room_over = ended(0) && ended(2);
        ASSERT_TRUE(net_->heal(kCut + 1));
        const auto healed = clk::now();

        if (room_over) {
            std::printf("after a %.0f s cut the room had ended; the player is shown its end\n", cut.seconds);
        } else {
            auto seated = [&] {
                games_->drain();
                return resumed(games_->events_of(kCut)) ||
                       (saw_return(games_->events_of(0)) && saw_return(games_->events_of(2)));
            };
            ASSERT_TRUE(wait_for(seated, 60)) << "game " << kCut << " never returned to its seat:\n"
                                              << games_->net_trail(kCut);
            std::printf("rejoin after a %.0f s cut: back in the seat %.2f s after the link came back\n", cut.seconds,
                        since(healed));
            EXPECT_EQ(of(games_->events_of(kCut), "room").back().value("name", ""), room) << "the same room";
        }
        expect_one_winner(kCut, score_before);
    }
    fs::path dir_;
    std::unique_ptr<FaultyNet> net_;
    std::unique_ptr<Program> shard_;
    std::unique_ptr<GameSet> games_;
};

TEST_F(Processes, APlayerCutOffForTenSecondsReturnsToHisSeatWithHisScoreAndAllNameOneWinner) {
    cut_and_return({5, 10, 81});
}

// Cut off this long, the game plays on by itself and its bot may reach the trophy (zone 1 is
// won in about 42 s): that goal waits for the room, so all still name one winner.
TEST_F(Processes, APlayerCutOffForFortySecondsReturnsToHisSeatWithHisScoreAndAllNameOneWinner) {
    cut_and_return({1, 40, 91});
}

// Whom game `ev` takes for the room's master by its last word on it: its own name when it was
// seated as master, else the last one it heard named; empty when it never said.
std::string master_seen(const std::vector<nlohmann::json>& ev, const std::string& own) {
    std::string who;
    for (auto& e : ev) {
        const std::string name = e.value("event", "");
        if (name == "room") who = e.value("master", false) ? own : std::string("(another)");
        else if (name == "master") who = e.value("name", "");
    }
    return who;
}

// The name of the first player whose leaving this log noticed.
std::string name_left(const std::vector<nlohmann::json>& ev) {
    for (auto& p : of(ev, "player"))
        if (p.value("action", "") == "left") return p.value("name", "");
    return {};
}

// The master's link dies: the room hears nothing from him past its silence limit, names one of
// the two others, whose device has the spiders moving again at once; the cut master, his link
// back, sits in his seat again as a player under the new master, and all three end one match.
TEST_F(Processes, AMasterCutOffForTenSecondsHandsTheSpidersOverAndReturnsToHisSeatAsAPlayer) {
    FaultyNet::Options o;
    o.behind_wire = {};
    o.nft_loss_percent = 0;
    begin(o, 111, 100);
    if (IsSkipped() || HasFatalFailure()) return;
    constexpr int kMaster = 0;            // the game that made the room
    constexpr double kSilence = 3.0;      // the shard's default silence limit, s
    constexpr double kTick = 1.0;         // and the game's side period at most, s
    constexpr double kCut = 10.0;
    ASSERT_TRUE(of(games_->events_of(kMaster), "room")[0].value("master", false)) << "the room's maker is its master";
    wait_for([&] { games_->drain(); return false; }, 5);
    ASSERT_TRUE(of(games_->events_of(1), "end").empty() && of(games_->events_of(2), "end").empty())
        << "the match ended before the cut";

    ASSERT_TRUE(net_->partition(kMaster + 1));
    const auto cut_at = clk::now();
    int taker = -1;
    const bool took = wait_for([&] {
        games_->drain();
        for (int k = 1; k < 3; ++k)
            if (!of(games_->events_of(k), "takeover").empty()) taker = k;
        return taker >= 0;
    }, 30, 20);
    const double handed_after = since(cut_at);
    ASSERT_TRUE(took) << "no survivor took the spiders on within 30 s of the cut:\n"
                      << games_->net_trail(1) << "--\n" << games_->net_trail(2);
    std::printf("hand-over after the master's cut: spiders moving %.2f s after the cut on game %d\n", handed_after,
                taker);
    EXPECT_LE(handed_after, kSilence + kTick) << "the spiders stood still that long after the master's link died";
    const auto takeover = of(games_->events_of(taker), "takeover")[0];
    EXPECT_LT(takeover.value("longest_step", 99.0), 1.0) << "a spider jumped when taken over";

    const std::string cut_name = name_left(games_->events_of(taker));
    const int other = taker == 1 ? 2 : 1;
    ASSERT_TRUE(wait_for([&] { games_->drain(); return !of(games_->events_of(other), "master").empty(); }, 10))
        << "game " << other << " never heard of a new master:\n" << games_->net_trail(other);
    const std::string new_master = of(games_->events_of(other), "master").back().value("name", "");
    EXPECT_FALSE(cut_name.empty()) << "the survivors saw the cut master leave";
    EXPECT_NE(new_master, cut_name) << "the room kept a master it cannot hear";
    EXPECT_EQ(master_seen(games_->events_of(taker), "(self)"), new_master) << "both survivors name one master";
    EXPECT_EQ(name_left(games_->events_of(other)), cut_name);

    wait_for([&] { games_->drain(); return false; }, kCut - since(cut_at));
    const auto alone = of(games_->events_of(kMaster), "end");
    EXPECT_TRUE(alone.empty()) << "the cut-off master ended its match by itself: " << alone.front().dump();
    const bool room_over = !of(games_->events_of(1), "end").empty() && !of(games_->events_of(2), "end").empty();
    ASSERT_TRUE(net_->heal(kMaster + 1));
    const auto healed = clk::now();
    if (room_over) {
        std::printf("after the master's %.0f s cut the room had ended; he is shown its end\n", kCut);
    } else {
        auto seated = [&] {
            games_->drain();
            return resumed(games_->events_of(kMaster)) ||
                   (saw_return(games_->events_of(1)) && saw_return(games_->events_of(2)));
        };
        ASSERT_TRUE(wait_for(seated, 60)) << "the cut master never returned to his seat:\n"
                                          << games_->net_trail(kMaster);
        std::printf("the cut master back in his seat %.2f s after the link came back\n", since(healed));
        // The room tells him who leads now: one master for all three.
        const auto seen_now = [&] { return master_seen(games_->events_of(kMaster), cut_name); };
        EXPECT_TRUE(wait_for([&] { games_->drain(); return seen_now() != cut_name; }, 20))
            << "the returning master still leads his own game 20 s after his return:\n" << games_->net_trail(kMaster);
        const std::string seen = seen_now();
        if (seen != "(another)") {
            EXPECT_EQ(seen, new_master) << "the returning master follows another:\n" << games_->net_trail(kMaster);
        }
        for (int k = 1; k < 3; ++k)
            EXPECT_EQ(master_seen(games_->events_of(k), "(self)"), new_master)
                << "game " << k << " has another master after the return:\n" << games_->net_trail(k);
    }
    expect_one_winner();
    // One hand-over: no second device took the spiders on, before or after the return.
    EXPECT_TRUE(of(games_->events_of(other), "takeover").empty()) << "both survivors took the spiders on";
    EXPECT_TRUE(of(games_->events_of(kMaster), "takeover").empty()) << "the returned master took the spiders back";
}

// 150 ms +- 50 ms each way and 5 % of packets lost both ways, for one player only.
TEST_F(Processes, APlayerBehindASlowLossyLinkPlaysTheMatchOutWithTheSameWinner) {
    FaultyNet::Options o;
    o.behind_wire = {3};
    o.delay = "150+50";
    o.wire_loss_percent = 5;
    o.nft_loss_percent = 0;
    begin(o, 101, 100);
    if (IsSkipped() || HasFatalFailure()) return;
    const double slow = net_->round_trip_ms(3), fast = net_->round_trip_ms(1);
    std::printf("round trip to the shard: %.0f ms behind the wire, %.1f ms direct\n", slow, fast);
    EXPECT_GE(slow, 150.0) << "the slow link is not slow";
    EXPECT_GE(fast, 0.0) << "the direct link is down";
    EXPECT_LT(fast, 100.0) << "the direct link is slow too";

    expect_one_winner();
    for (int k : {0, 1})
        EXPECT_FALSE(saw_left(before_end(games_->events_of(k))))
            << "a slow player is still a player:\n" << games_->net_trail(k);
    EXPECT_FALSE(of(games_->events_of(2), "kill").empty()) << "spiders die on the slow device too";
}

}  // namespace
