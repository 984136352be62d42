// Measures, over real game processes, how long a room goes without a master after the master's
// process is killed (kill -> a survivor's "takeover"), and how long a player whose link was cut
// takes to sit in his seat again once the link is back. Not a test: run by
// scripts/bench_juego_faults, which prints min/median/max of both. Arguments: kills, cuts, cut
// seconds, and the cut game's link time-out in ms (0: the game's default).
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Seconds from the link's return to the cut player's seat; negative when not back in 60 s.
double one_cut(int run, double cut_s, int link_timeout_ms) {
    Scratch s("cut" + std::to_string(run));
    FaultyNet::Options o;
    o.behind_wire = {};
    o.nft_loss_percent = 0;
    FaultyNet net(o);
    if (!net.ready()) {
        std::fprintf(stderr, "no namespaces: %s\n", net.why().c_str());
        return -1;
    }
    const std::string address = FaultyNet::ip(0) + ":5055";
    Program rooms("/usr/sbin/ip", {"netns", "exec", net.ns(0), ARANEA_ROOMS_EXE, "--listen", address,
                                   "--stats-interval", "0"});
    if (rooms.wait_line("listening on", 20).empty()) return -1;
    GameSet g(s.dir, ARANEA_EXE, "rooms_url=" + address);
    const int cut = 1 + run % 2;  // the players who joined, in turn
    std::vector<std::string> own;
    if (link_timeout_ms > 0) {
        own.emplace_back("net_peer_timeout_ms=");
        own.back() += std::to_string(link_timeout_ms);
    }
    for (int k = 0; k < 3; ++k)
        if (!g.start_in_room(k, 500 + 10 * run + k, 90, k == cut ? own : std::vector<std::string>{}, net.ns(k + 1), 40))
            return -1;
    idle(g, 4);
    if (!net.partition(cut + 1)) return -1;
    idle(g, cut_s);
    if (!net.heal(cut + 1)) return -1;
    const auto healed = clk::now();
    const int a = 0, b = cut == 1 ? 2 : 1;  // the two still on the link
    const bool back = wait_for([&] {
        g.drain();
        return resumed(g.events_of(cut)) || (saw_return(g.events_of(a)) && saw_return(g.events_of(b)));
    }, 60, 10);
    return back ? since(healed) : -1;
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

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 10;
    const int cuts = argc > 2 ? std::atoi(argv[2]) : 10;
    const double cut_s = argc > 3 ? std::atof(argv[3]) : 8;
    // The cut game's own link time-out; shorter than the cut, it returns with its token.
    const int link_timeout_ms = argc > 4 ? std::atoi(argv[4]) : 0;
    std::vector<double> hand_over, rejoin;
    for (int r = 0; r < kills; ++r) {
        hand_over.push_back(one_kill(r));
        std::printf("kill %d: takeover after %.2f s\n", r + 1, hand_over.back());
        std::fflush(stdout);
    }
    const std::string why = cuts > 0 ? FaultyNet::cannot_run() : std::string();
    if (!why.empty()) std::printf("partitions not measured: %s\n", why.c_str());
    for (int r = 0; r < cuts && why.empty(); ++r) {
        rejoin.push_back(one_cut(r, cut_s, link_timeout_ms));
        std::printf("cut %d (%.0f s): seated again %.2f s after the link came back\n", r + 1, cut_s, rejoin.back());
        std::fflush(stdout);
    }
    if (kills > 0) report("hand-over (kill -9 of the master -> takeover)", hand_over, kills);
    if (cuts > 0 && why.empty()) report("rejoin (link back -> seat back)", rejoin, cuts);
    return 0;
}
