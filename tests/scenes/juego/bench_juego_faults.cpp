// Measures, over real game processes, how long a room goes without a master after the master's
// process is killed (kill -> a survivor's "takeover") or his link is cut (cut -> takeover, and
// link back -> his seat back), and how long a player whose link was cut takes to sit in his seat
// again once the link is back, and whether all then name one winner. Not a test: run by
// scripts/bench_juego_faults, which prints min/median/max of each and the failed runs. Arguments:
// kills, cuts, cut seconds, the cut game's link time-out in ms (0: the game's default), master
// cuts, master cut seconds.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

void idle(GameSet& g, double seconds) {
    wait_for([&] { g.drain(); return false; }, seconds);
}

// A folder of its own for one run, removed when the run ends.
struct Scratch {
    fs::path dir;
    explicit Scratch(const std::string& what) {
        dir = fs::temp_directory_path() / ("aranea-fault-bench-" + std::to_string(getpid()) + "-" + what);
        fs::create_directories(dir);
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

bool start_three(GameSet& g, int seed, double quit_after) {
    for (int k = 0; k < 3; ++k)
        if (!g.start_in_room(k, seed + k, quit_after, {}, {}, 30)) return false;
    return true;
}

// Seconds from the master's kill -9 to a survivor's takeover; negative when none came in 20 s.
double one_kill(int run) {
    Scratch s("kill" + std::to_string(run));
    Program rooms(ARANEA_ROOMS_EXE, {"--listen", "127.0.0.1:0", "--stats-interval", "0"});
    std::string line = rooms.wait_line("listening on", 20);
    if (line.empty()) return -1;
    std::string address = line.substr(line.find("listening on ") + 13);
    address = address.substr(0, address.find_first_of(" \n"));
    GameSet g(s.dir, ARANEA_EXE, "rooms_url=" + address);
    if (!start_three(g, 300 + 10 * run, 60)) return -1;
    idle(g, 4);
    g.game(0).signal(SIGKILL);
    const auto killed = clk::now();
    (void)g.game(0).wait_exit(5);
    const bool took = wait_for([&] {
        g.drain();
        return !of(g.events_of(1), "takeover").empty() || !of(g.events_of(2), "takeover").empty();
    }, 20, 10);
    return took ? since(killed) : -1;
}

// A cut-off player's run: seconds from the link's return to his seat (negative when not back in
// 60 s), and whether the three then ended one match naming one winner.
struct CutRun {
    double rejoin = -1;
    bool room_over = false;  // the room's match had ended before the link came back
    bool one_winner = false;
};

// The namespaces, the shard in namespace 0 and game k in namespace k + 1, each in the room.
struct CutRoom {
    Scratch s;
    FaultyNet net;
    std::unique_ptr<Program> rooms;
    std::unique_ptr<GameSet> g;
    bool ready = false;
    CutRoom(const std::string& what, int seed, int cut, const std::vector<std::string>& own) : s(what), net(options()) {
        if (!net.ready()) {
            std::fprintf(stderr, "no namespaces: %s\n", net.why().c_str());
            return;
        }
        const std::string address = FaultyNet::ip(0) + ":5055";
        rooms = std::make_unique<Program>("/usr/sbin/ip", std::vector<std::string>{
            "netns", "exec", net.ns(0), ARANEA_ROOMS_EXE, "--listen", address, "--stats-interval", "0"});
        if (rooms->wait_line("listening on", 20).empty()) return;
        g = std::make_unique<GameSet>(s.dir, ARANEA_EXE, "rooms_url=" + address);
        for (int k = 0; k < 3; ++k)
            if (!g->start_in_room(k, seed + k, 90, k == cut ? own : std::vector<std::string>{}, net.ns(k + 1), 40))
                return;
        ready = true;
    }
    static FaultyNet::Options options() {
        FaultyNet::Options o;
        o.behind_wire = {};
        o.nft_loss_percent = 0;
        return o;
    }
    // All three print one end naming one, non-empty winner; else what each said goes to stderr.
    bool one_winner(const std::string& run) {
        bool one = true;
        std::string first, said;
        for (int k = 0; k < 3; ++k) {
            auto out = g->finish(k, 120);
            said += "game " + std::to_string(k) + ": " + (out.printed ? "ended" : "did not end") + ", " +
                    std::to_string(out.ends) + " end(s), winner '" + out.winner + "', exit " + std::to_string(out.exit) + "\n";
            if (!out.printed || out.ends != 1 || out.winner.empty()) one = false;
            if (k == 0) first = out.winner;
            else if (out.winner != first) one = false;
        }
        if (!one) trail(run + ": not one winner\n" + said);
        return one;
    }
    // What the three said about their links and the room, after `why`.
    void trail(const std::string& why) const {
        std::fprintf(stderr, "%s", why.c_str());
        for (int k = 0; k < 3; ++k) std::fprintf(stderr, "-- game %d\n%s", k, g->net_trail(k).c_str());
    }
};

CutRun one_cut(int run, double cut_s, int link_timeout_ms) {
    const int cut = 1 + run % 2;  // the players who joined, in turn
    std::vector<std::string> own;
    if (link_timeout_ms > 0) own.push_back("net_peer_timeout_ms=" + std::to_string(link_timeout_ms));
    CutRoom r("cut" + std::to_string(run), 500 + 10 * run, cut, own);
    CutRun out;
    if (!r.ready) return out;
    GameSet& g = *r.g;
    idle(g, 4);
    if (!r.net.partition(cut + 1)) return out;
    idle(g, cut_s);
    if (!r.net.heal(cut + 1)) return out;
    const auto healed = clk::now();
    const int a = 0, b = cut == 1 ? 2 : 1;  // the two still on the link
    const bool room_over = !of(g.events_of(a), "end").empty() && !of(g.events_of(b), "end").empty();
    const bool back = room_over || wait_for([&] {
        g.drain();
        return resumed(g.events_of(cut)) || (saw_return(g.events_of(a)) && saw_return(g.events_of(b)));
    }, 60, 10);
    // A room won while he was away has no seat to return to: no time for that run.
    if (back && !room_over) out.rejoin = since(healed);
    out.room_over = room_over;
    const std::string name = "cut " + std::to_string(run + 1) + " of game " + std::to_string(cut);
    if (!back) r.trail(name + ": not back in 60 s\n");
    out.one_winner = r.one_winner(name);
    return out;
}

// A master's cut: seconds from the cut to a survivor's takeover and from the link's return to
// his seat (each negative when it did not come), and whether afterwards the room had one master
// and named one winner.
struct MasterCutRun {
    double hand_over = -1;
    double seat_back = -1;
    double follows = -1;  // link back -> the cut master's log names another master
    bool one_master = false;
    bool one_winner = false;
};

MasterCutRun one_master_cut(int run, double cut_s) {
    CutRoom r("mcut" + std::to_string(run), 700 + 10 * run, -1, {});
    MasterCutRun out;
    if (!r.ready) return out;
    GameSet& g = *r.g;
    idle(g, 4);
    if (!r.net.partition(1)) return out;
    const auto cut_at = clk::now();
    const bool took = wait_for([&] {
        g.drain();
        return !of(g.events_of(1), "takeover").empty() || !of(g.events_of(2), "takeover").empty();
    }, cut_s, 10);
    if (took) out.hand_over = since(cut_at);
    idle(g, cut_s - since(cut_at));
    if (!r.net.heal(1)) return out;
    const auto healed = clk::now();
    const bool back = wait_for([&] {
        g.drain();
        return resumed(g.events_of(0)) || (saw_return(g.events_of(1)) && saw_return(g.events_of(2)));
    }, 60, 10);
    if (back) out.seat_back = since(healed);
    if (!took || !back) r.trail("master cut " + std::to_string(run + 1) + (took ? ": not back in 60 s\n" : ": no takeover\n"));
    // One master: the survivors name the same one, and the returned master, told of him, no
    // longer names himself.
    std::string cut_name, named[2];
    for (int k = 1; k < 3; ++k)
        for (auto& p : of(g.events_of(k), "player"))
            if (p.value("action", "") == "left" && cut_name.empty()) cut_name = p.value("name", "");
    auto leads = [&] {
        bool self = false;
        for (auto& e : g.events_of(0)) {
            const std::string what = e.value("event", "");
            if (what == "room") self = e.value("master", false);
            else if (what == "master") self = e.value("name", "") == cut_name;
        }
        return self;
    };
    const bool self_again = !wait_for([&] { g.drain(); return !leads(); }, 15, 10);
    if (!self_again) out.follows = since(healed);
    for (int k = 1; k < 3; ++k) {
        auto m = of(g.events_of(k), "master");
        if (!m.empty()) named[k - 1] = m.back().value("name", "");
    }
    out.one_master = !named[0].empty() && named[0] == named[1] && named[0] != cut_name && !self_again;
    if (!out.one_master)
        std::fprintf(stderr, "master cut %d: the survivors name %s and %s, the cut master %s, and he %s\n", run + 1,
                     named[0].c_str(), named[1].c_str(), cut_name.c_str(),
                     self_again ? "still leads by his own log" : "follows another");
    out.one_winner = r.one_winner("master cut " + std::to_string(run + 1));
    return out;
}

void report(const char* what, std::vector<double> v, int asked) {
    std::vector<double> ok;
    for (double x : v)
        if (x >= 0) ok.push_back(x);
    std::sort(ok.begin(), ok.end());
    if (ok.empty()) {
        std::printf("%s: no run succeeded of %d\n", what, asked);
        return;
    }
    std::printf("%s: min %.2f s, median %.2f s, max %.2f s over %zu of %d runs\n", what, ok.front(),
                ok[ok.size() / 2], ok.back(), ok.size(), asked);
}

std::string load_average() {
    std::string l, five, fifteen;
    std::ifstream f("/proc/loadavg");
    f >> l >> five >> fifteen;
    return l + " " + five + " " + fifteen;
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 10;
    const int cuts = argc > 2 ? std::atoi(argv[2]) : 10;
    const double cut_s = argc > 3 ? std::atof(argv[3]) : 40;
    // The cut game's own link time-out; shorter than the cut, it returns with its token.
    const int link_timeout_ms = argc > 4 ? std::atoi(argv[4]) : 0;
    const int master_cuts = argc > 5 ? std::atoi(argv[5]) : 10;
    const double master_cut_s = argc > 6 ? std::atof(argv[6]) : 10;
    std::printf("load average at the start: %s (%u cores)\n", load_average().c_str(), std::thread::hardware_concurrency());
    std::vector<double> hand_over, rejoin, cut_hand_over, seat_back, follows;
    int cut_split = 0, master_split = 0, master_twice = 0, over = 0;
    for (int r = 0; r < kills; ++r) {
        hand_over.push_back(one_kill(r));
        std::printf("kill %d: takeover after %.2f s\n", r + 1, hand_over.back());
        std::fflush(stdout);
    }
    const std::string why = cuts + master_cuts > 0 ? FaultyNet::cannot_run() : std::string();
    if (!why.empty()) std::printf("partitions not measured: %s\n", why.c_str());
    for (int r = 0; r < master_cuts && why.empty(); ++r) {
        const MasterCutRun m = one_master_cut(r, master_cut_s);
        cut_hand_over.push_back(m.hand_over);
        seat_back.push_back(m.seat_back);
        follows.push_back(m.follows);
        master_twice += !m.one_master;
        master_split += !m.one_winner;
        std::printf("master cut %d (%.0f s): takeover after %.2f s, seated again %.2f s and following the new master "
                    "%.2f s after the link came back, %s, %s\n", r + 1, master_cut_s, m.hand_over, m.seat_back, m.follows,
                    m.one_master ? "one master" : "NOT one master",
                    m.one_winner ? "one winner" : "NOT one winner");
        std::fflush(stdout);
    }
    for (int r = 0; r < cuts && why.empty(); ++r) {
        const CutRun c = one_cut(r, cut_s, link_timeout_ms);
        rejoin.push_back(c.rejoin);
        cut_split += !c.one_winner;
        if (c.room_over)
            std::printf("cut %d (%.0f s): the room had ended before the link came back, %s\n", r + 1, cut_s,
                        c.one_winner ? "one winner" : "NOT one winner");
        else
            std::printf("cut %d (%.0f s): seated again %.2f s after the link came back, %s\n", r + 1, cut_s, c.rejoin,
                        c.one_winner ? "one winner" : "NOT one winner");
        over += c.room_over;
        std::fflush(stdout);
    }
    if (kills > 0) report("hand-over (kill -9 of the master -> takeover)", hand_over, kills);
    if (master_cuts > 0 && why.empty()) {
        report("hand-over (master's link cut -> takeover)", cut_hand_over, master_cuts);
        report("return (master's link back -> seat back)", seat_back, master_cuts);
        report("two masters (master's link back -> he names the new one)", follows, master_cuts);
        std::printf("master cuts without one master after the return: %d of %d; without one winner: %d of %d\n",
                    master_twice, master_cuts, master_split, master_cuts);
    }
    if (cuts > 0 && why.empty()) {
        report("rejoin (link back -> seat back)", rejoin, cuts);
        std::printf("player cuts whose room ended before the link came back: %d of %d; without one winner: %d of %d\n",
                    over, cuts, cut_split, cuts);
    }
    std::printf("load average at the end: %s\n", load_average().c_str());
    return 0;
}
