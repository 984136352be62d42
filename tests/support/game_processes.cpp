#include "support/game_processes.h"

#include "support/free_port.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace aranea::test {

namespace fs = std::filesystem;

std::vector<nlohmann::json> events(const fs::path& log) {
    std::vector<nlohmann::json> out;
    std::ifstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (!j.is_discarded()) out.push_back(j);
    }
    return out;
}

std::vector<nlohmann::json> of(const std::vector<nlohmann::json>& ev, const std::string& name) {
    std::vector<nlohmann::json> out;
    for (auto& e : ev)
        if (e.is_object() && e.value("event", "") == name) out.push_back(e);
    return out;
}

std::string free_address() { return "127.0.0.1:" + std::to_string(free_port(PortKind::Udp)); }

bool alive(int pid) {
    if (pid <= 0 || ::kill(pid, 0) != 0) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pid_s, comm, state;
    stat >> pid_s >> comm >> state;
    return state != "Z";
}

bool gone_within(int pid, double seconds) {
    return wait_for([pid] { return !alive(pid); }, seconds, 50);
}

bool wait_for(const std::function<bool()>& done, double seconds, int poll_ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(poll_ms));
    }
    return done();
}

bool saw_left(const std::vector<nlohmann::json>& ev) {
    for (auto& p : of(ev, "player"))
        if (p.value("action", "") == "left") return true;
    return false;
}

bool saw_return(const std::vector<nlohmann::json>& ev) {
    bool gone = false;
    for (auto& p : of(ev, "player")) {
        if (p.value("action", "") == "left") gone = true;
        else if (gone && p.value("action", "") == "joined") return true;
    }
    return false;
}

bool resumed(const std::vector<nlohmann::json>& ev) {
    for (auto& r : of(ev, "room"))
        if (r.value("resumed", false)) return true;
    return false;
}

int best_score(const std::vector<nlohmann::json>& ev) {
    int best = 0;
    for (auto& e : of(ev, "score")) best = std::max(best, e.value("total", 0));
    return best;
}

std::vector<nlohmann::json> before_end(const std::vector<nlohmann::json>& ev) {
    std::vector<nlohmann::json> out;
    for (auto& e : ev) {
        if (e.is_object() && e.value("event", "") == "end") break;
        out.push_back(e);
    }
    return out;
}

GameSet::GameSet(fs::path dir, std::string exe, std::string rooms_setting)
    : dir_(std::move(dir)), exe_(std::move(exe)), rooms_setting_(std::move(rooms_setting)) {}

GameSet::~GameSet() { games_.clear(); }

fs::path GameSet::log(int k) const { return dir_ / ("game" + std::to_string(k)) / "events.jsonl"; }

void GameSet::start(int k, int seed, double quit_after, const std::vector<std::string>& settings,
                    const std::string& netns) {
    const fs::path data = dir_ / ("game" + std::to_string(k));
    fs::create_directories(data);
    char quit[32];
    std::snprintf(quit, sizeof quit, "%g", quit_after);
    std::vector<std::string> args{"--headless", "--scene", "Juego", "--autoplay", "--print-outcome",
                                  "--seed", std::to_string(seed), "--quit-after", quit,
                                  "--data-dir", data.string(), "--event-log", log(k).string(),
                                  "--set", rooms_setting_, "--set", "autoplay_zone=1"};
    for (const auto& kv : settings) {
        args.push_back("--set");
        args.push_back(kv);
    }
    std::string path = exe_;
    if (!netns.empty()) {
        // `ip netns exec` puts itself in the namespace and then becomes the game: signals reach it.
        args.insert(args.begin(), {"netns", "exec", netns, exe_});
        path = "/usr/sbin/ip";
    }
    if (games_.size() <= std::size_t(k)) games_.resize(std::size_t(k) + 1);
    games_[std::size_t(k)].reset();
    games_[std::size_t(k)] = std::make_unique<Program>(path, args);
}

bool GameSet::start_in_room(int k, int seed, double quit_after, const std::vector<std::string>& settings,
                            const std::string& netns, double seconds) {
    start(k, seed, quit_after, settings, netns);
    return wait_for([&] {
        drain();
        return !of(events(log(k)), "room").empty();
    }, seconds);
}

std::string GameSet::net_trail(int k) const {
    std::string out;
    for (auto& e : events(log(k))) {
        const std::string ev = e.value("event", "");
        if (ev == "net" || ev == "room" || ev == "player" || ev == "end" || ev == "master" || ev == "refused" || ev == "pickup")
            out += e.dump() + "\n";
    }
    return out;
}

void GameSet::drain() {
    for (auto& g : games_)
        if (g) (void)g->wait_line("\x01", 0.025);
}

GameSet::Outcome GameSet::finish(int k, double seconds) {
    Outcome o;
    o.printed = !game(k).wait_line("match ", seconds).empty();
    o.exit = game(k).wait_exit(10);
    auto end = of(events(log(k)), "end");
    o.ends = int(end.size());
    if (!end.empty()) {
        o.winner = end.back().value("winner", "");
        o.score = end.back().value("score", 0);
    }
    return o;
}

}  // namespace aranea::test
