// aranea-rooms: one room shard. Stops cleanly on SIGINT/SIGTERM; SIGUSR1 prints the figures.
#include <csignal>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <atomic>
#include <chrono>

#include "server/rooms/room_service.h"

namespace {
aranea::rooms::RoomService* g_service = nullptr;
void on_signal(int sig) {
    if (!g_service) return;
    if (sig == SIGUSR1) g_service->request_stats_line();
    else g_service->stop();
}

void usage() {
    std::fprintf(stderr,
                 "usage: aranea-rooms [--listen HOST:PORT] [--lobby redis://HOST:PORT] [--public-address HOST:PORT]\n"
                 "  [--max-connections N] [--max-rooms N] [--peer-timeout-ms N] [--max-message-bytes N]\n"
                 "  [--messages-per-second N] [--bytes-per-second N] [--max-buffered-calls N]\n"
                 "  [--max-objects-per-player N] [--max-listed-rooms N] [--max-lobby-report N]\n"
                 "  [--stats-interval S] [--registry-ttl S] [--pass-interval-us N] [--idle-exit-s S]\n");
}

bool number(const char* s, double* out) {
    char* end = nullptr;
    *out = std::strtod(s, &end);
    return end && *end == '\0' && end != s && *out >= 0;
}
}  // namespace

int main(int argc, char** argv) {
    aranea::rooms::ServiceOptions o;
    double idle_exit_s = 0;  // 0: runs until stopped
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") { usage(); return 0; }
        if (i + 1 >= argc) { std::fprintf(stderr, "aranea-rooms: %s needs a value\n", a.c_str()); usage(); return 2; }
        const char* v = argv[++i];
        double n = 0;
        bool num = number(v, &n);
        auto need = [&]() {
            if (!num) { std::fprintf(stderr, "aranea-rooms: %s needs a number, got %s\n", a.c_str(), v); std::exit(2); }
            return n;
        };
        if (a == "--listen") o.listen = v;
        else if (a == "--lobby") o.lobby_url = v;
        else if (a == "--public-address") o.public_address = v;
        else if (a == "--max-connections") o.max_connections = int(need());
        else if (a == "--max-rooms") o.max_rooms = int(need());
        else if (a == "--peer-timeout-ms") o.peer_timeout_ms = int(need());
        else if (a == "--max-message-bytes") o.max_message_bytes = std::size_t(need());
        else if (a == "--messages-per-second") { o.messages_per_second = need(); o.message_burst = 2 * n; }
        else if (a == "--bytes-per-second") { o.bytes_per_second = need(); o.byte_burst = 2 * n; }
        else if (a == "--max-buffered-calls") o.max_buffered_calls = int(need());
        else if (a == "--max-objects-per-player") o.max_objects_per_player = int(need());
        else if (a == "--max-listed-rooms") o.max_listed_rooms = std::max(1, int(need()));
        else if (a == "--max-lobby-report") o.max_lobby_report = std::max(1, int(need()));
        else if (a == "--stats-interval") o.stats_interval_s = need();
        else if (a == "--registry-ttl") o.registry_ttl_s = int(need());
        else if (a == "--pass-interval-us") o.pass_interval_us = int(need());
        else if (a == "--idle-exit-s") idle_exit_s = need();
        else { std::fprintf(stderr, "aranea-rooms: unknown option %s\n", a.c_str()); usage(); return 2; }
    }
    if (o.max_connections < 1 || o.peer_timeout_ms < 1000) {
        std::fprintf(stderr, "aranea-rooms: --max-connections must be at least 1 and --peer-timeout-ms at least 1000\n");
        return 2;
    }
    aranea::rooms::RoomService service(o);
    if (auto s = service.open(); !s) {
        std::fprintf(stderr, "aranea-rooms: %s\n", s.why().c_str());
        return 1;
    }
    g_service = &service;
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    std::signal(SIGUSR1, on_signal);
    std::printf("aranea-rooms listening on %s%s%s\n", service.address().c_str(),
                o.lobby_url.empty() ? "" : " lobby ", o.lobby_url.c_str());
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
    std::printf("aranea-rooms stopped\n");
    return 0;
}
