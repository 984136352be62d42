// aranea-rooms: one room shard. SIGTERM drains (a second one stops at once), SIGINT stops,
// SIGUSR1 prints the figures.
#include <csignal>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/rooms/admin_endpoint.h"
#include "server/rooms/packet_pool.h"
#include "server/rooms/room_service.h"

namespace {

using aranea::rooms::ServiceOptions;

aranea::rooms::RoomService* g_service = nullptr;
std::atomic<int> g_terms{0};

void on_signal(int sig) {
    if (!g_service) return;
    if (sig == SIGUSR1) g_service->request_stats_line();
    else if (sig == SIGTERM && g_terms.fetch_add(1) == 0) g_service->drain();
    else g_service->stop();
}

// One command-line flag; the config file takes the same names without the dashes.
struct Flag {
    const char* name;
    const char* unit;  // empty: text
    const char* help;
    std::function<std::string(const ServiceOptions&)> show;
    std::function<bool(ServiceOptions&, const std::string&)> set;  // false: not a fit value
};

bool to_number(const std::string& s, double* out) {
    char* end = nullptr;
    *out = std::strtod(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && *out >= 0;
}

std::string shown(double v) {
    std::ostringstream o;
    o << v;
    return o.str();
}

template <class T>
Flag number(const char* name, const char* unit, const char* help, T ServiceOptions::*field,
            std::function<void(ServiceOptions&, double)> also = {}) {
    return Flag{name, unit, help, [field](const ServiceOptions& o) { return shown(double(o.*field)); },
                [field, also](ServiceOptions& o, const std::string& v) {
                    double n = 0;
                    if (!to_number(v, &n)) return false;
                    o.*field = T(n);
                    if (also) also(o, n);
                    return true;
                }};
}

Flag text(const char* name, const char* help, std::string ServiceOptions::*field) {
    return Flag{name, "", help, [field](const ServiceOptions& o) { return o.*field; },
                [field](ServiceOptions& o, const std::string& v) {
                    o.*field = v;
                    return true;
                }};
}

const std::vector<Flag>& flags() {
    static const std::vector<Flag> all = {
        text("listen", "HOST:PORT to serve players on; port 0 picks a free one", &ServiceOptions::listen),
        text("lobby", "redis://HOST:PORT of the lobby shared with other shards; empty: its own lobby",
             &ServiceOptions::lobby_url),
        text("public-address", "HOST:PORT players are told to reach this shard by; empty: the listen address",
             &ServiceOptions::public_address),
        text("admin", "HOST:PORT of /health and /metrics; empty: none", &ServiceOptions::admin),
        number("max-connections", "connections", "open connections at most", &ServiceOptions::max_connections),
        number("max-rooms", "rooms", "rooms on this shard at most", &ServiceOptions::max_rooms),
        number("peer-timeout-ms", "ms", "silence after which a connection is closed (at least 1000)",
               &ServiceOptions::peer_timeout_ms),
        number("peer-silence-ms", "ms", "silence after which a room member is gone for his room",
               &ServiceOptions::peer_silence_ms),
        number("seat-hold-s", "s", "how long a gone member's seat waits for his resume token; 0: not at all",
               &ServiceOptions::seat_hold_s),
        number("drain-s", "s", "after SIGTERM, longest wait for the rooms to empty", &ServiceOptions::drain_s),
        number("max-message-bytes", "bytes", "longest message taken", &ServiceOptions::max_message_bytes),
        number("messages-per-second", "messages/s", "sustained messages a connection (burst twice that)",
               &ServiceOptions::messages_per_second, [](ServiceOptions& o, double n) { o.message_burst = 2 * n; }),
        number("bytes-per-second", "bytes/s", "sustained bytes a connection (burst twice that)",
               &ServiceOptions::bytes_per_second, [](ServiceOptions& o, double n) { o.byte_burst = 2 * n; }),
        number("max-buffered-calls", "calls", "buffered calls a room keeps at most", &ServiceOptions::max_buffered_calls),
        number("max-buffered-bytes", "bytes", "bytes of buffered calls a room keeps at most",
               &ServiceOptions::max_buffered_bytes),
        number("max-objects-per-player", "objects", "objects one player may hold", &ServiceOptions::max_objects_per_player),
        number("max-listed-rooms", "rooms", "rooms in the list a lobby joiner gets (at least 1)",
               &ServiceOptions::max_listed_rooms, [](ServiceOptions& o, double) { o.max_listed_rooms = std::max(1, o.max_listed_rooms); }),
        number("max-lobby-report", "rooms", "changed rooms in one lobby report (at least 1)",
               &ServiceOptions::max_lobby_report, [](ServiceOptions& o, double) { o.max_lobby_report = std::max(1, o.max_lobby_report); }),
        number("strikes-to-disconnect", "refusals", "refusals in a row that close a connection",
               &ServiceOptions::strikes_to_disconnect),
        number("stats-interval", "s", "between two figures lines; 0: only on SIGUSR1", &ServiceOptions::stats_interval_s),
        number("registry-ttl", "s", "life of a room's entry in the shared lobby", &ServiceOptions::registry_ttl_s),
        number("pass-interval-us", "us", "grid of relay passes, where the rooms tick", &ServiceOptions::pass_interval_us),
        number("tick-hz", "ticks/s", "relay ticks a second: what a room member is owed leaves together (at least 1)",
               &ServiceOptions::tick_hz, [](ServiceOptions& o, double) { o.tick_hz = std::max(1.0, o.tick_hz); }),
        number("half-open-per-address", "handshakes", "handshakes at once from one address (at least 1)",
               &ServiceOptions::half_open_per_address,
               [](ServiceOptions& o, double) { o.half_open_per_address = std::max(1, o.half_open_per_address); }),
        number("half-open-total", "handshakes", "handshakes at once from all addresses (at least 1)",
               &ServiceOptions::half_open_total,
               [](ServiceOptions& o, double) { o.half_open_total = std::max(1, o.half_open_total); }),
        number("handshake-ms", "ms", "a handshake not finished by then is dropped (at least 100)",
               &ServiceOptions::handshake_ms, [](ServiceOptions& o, double) { o.handshake_ms = std::max(100, o.handshake_ms); }),
        number("max-waiting-bytes", "bytes", "a connection's messages incomplete or not yet read",
               &ServiceOptions::max_waiting_bytes),
        number("max-incomplete-bytes", "bytes", "announced size of incomplete messages, all connections",
               &ServiceOptions::max_incomplete_bytes),
        number("max-incomplete-per-link", "messages", "messages in pieces at once from one connection (at least 1)",
               &ServiceOptions::max_incomplete_per_link,
               [](ServiceOptions& o, double) { o.max_incomplete_per_link = std::max(1, o.max_incomplete_per_link); }),
        number("max-lobby-queue", "claims", "room-name claims waiting for Redis at once (at least 1)",
               &ServiceOptions::max_lobby_queue,
               [](ServiceOptions& o, double) { o.max_lobby_queue = std::max(1, o.max_lobby_queue); }),
    };
    return all;
}

const Flag* find_flag(const std::string& name) {
    for (const Flag& f : flags()) if (name == f.name) return &f;
    return nullptr;
}

void usage(FILE* to) {
    ServiceOptions defaults;
    std::fprintf(to, "usage: aranea-rooms [--config FILE] [--FLAG VALUE]...\n"
                     "  --config FILE  JSON object whose keys are the flag names below; flags given after it win\n"
                     "  --idle-exit-s N  end N s after the last connection closed; 0 (default): run until stopped\n");
    for (const Flag& f : flags()) {
        std::string d = f.show(defaults);
        std::fprintf(to, "  --%s %s\n      %s (default %s%s%s)\n", f.name, *f.unit ? "N" : "TEXT", f.help,
                     d.empty() ? "empty" : d.c_str(), *f.unit ? " " : "", f.unit);
    }
}

bool apply(ServiceOptions& o, const std::string& name, const std::string& value, const char* where) {
    const Flag* f = find_flag(name);
    if (!f) {
        std::fprintf(stderr, "aranea-rooms: unknown option %s%s\n", where, name.c_str());
        return false;
    }
    if (!f->set(o, value)) {
        std::fprintf(stderr, "aranea-rooms: %s%s needs a number, got %s\n", where, name.c_str(), value.c_str());
        return false;
    }
    return true;
}

bool load_config(ServiceOptions& o, const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "aranea-rooms: cannot read %s\n", path.c_str());
        return false;
    }
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        std::fprintf(stderr, "aranea-rooms: %s is not a JSON object\n", path.c_str());
        return false;
    }
    std::string where = path + ": ";
    for (auto& [k, v] : j.items()) {
        std::string value;
        if (v.is_string()) value = v.get<std::string>();
        else if (v.is_number()) value = shown(v.get<double>());
        else {
            std::fprintf(stderr, "aranea-rooms: %s%s must be a number or a string\n", where.c_str(), k.c_str());
            return false;
        }
        if (!apply(o, k, value, where.c_str())) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Before the library makes anything: its packets and commands come from recycled blocks.
    aranea::rooms::packet_pool::install();
    ServiceOptions o;
    double idle_exit_s = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") { usage(stdout); return 0; }
        if (a.rfind("--", 0) != 0) { std::fprintf(stderr, "aranea-rooms: unexpected %s\n", a.c_str()); usage(stderr); return 2; }
        if (i + 1 >= argc) { std::fprintf(stderr, "aranea-rooms: %s needs a value\n", a.c_str()); usage(stderr); return 2; }
        std::string v = argv[++i];
        if (a == "--config") {
            if (!load_config(o, v)) return 2;
        } else if (a == "--idle-exit-s") {
            if (!to_number(v, &idle_exit_s)) {
                std::fprintf(stderr, "aranea-rooms: --idle-exit-s needs a number, got %s\n", v.c_str());
                return 2;
            }
        } else if (!apply(o, a.substr(2), v, "--")) {
            usage(stderr);
            return 2;
        }
    }
    if (o.max_connections < 1 || o.peer_timeout_ms < 1000 || o.peer_silence_ms < 100) {
        std::fprintf(stderr, "aranea-rooms: --max-connections must be at least 1, --peer-timeout-ms at least 1000 and "
                             "--peer-silence-ms at least 100\n");
        return 2;
    }
    aranea::rooms::RoomService service(o);
    if (auto s = service.open(); !s) {
        std::fprintf(stderr, "aranea-rooms: %s\n", s.why().c_str());
        return 1;
    }
    std::unique_ptr<aranea::rooms::AdminEndpoint> admin;
    if (!o.admin.empty()) {
        admin = std::make_unique<aranea::rooms::AdminEndpoint>([&service] { return service.stats(); },
                                                               [&service] { return service.draining(); });
        if (auto s = admin->open(o.admin); !s) {
            std::fprintf(stderr, "aranea-rooms: %s\n", s.why().c_str());
            return 1;
        }
    }
    g_service = &service;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGUSR1, on_signal);
    std::printf("aranea-rooms listening on %s%s%s\n", service.address().c_str(),
                o.lobby_url.empty() ? "" : " lobby ", o.lobby_url.c_str());
    if (admin) std::printf("aranea-rooms admin on %s\n", admin->address().c_str());
    std::fflush(stdout);
    // A service a game started for itself ends once nobody has used it for a while.
    std::atomic<bool> running{true};
    std::thread idle_watch;
    if (idle_exit_s > 0)
        idle_watch = std::thread([&] {
            auto idle_since = std::chrono::steady_clock::now();
            while (running) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                const auto now = std::chrono::steady_clock::now();
                if (service.stats().connections > 0) idle_since = now;
                else if (now - idle_since >= std::chrono::duration<double>(idle_exit_s)) {
                    std::printf("aranea-rooms idle for %gs, ending\n", idle_exit_s);
                    std::fflush(stdout);
                    service.stop();
                    return;
                }
            }
        });
    service.run();
    running = false;
    if (idle_watch.joinable()) idle_watch.join();
    g_service = nullptr;
    admin.reset();
    std::printf("aranea-rooms stopped\n");
    return 0;
}
