// aranea-ranking: the standalone ranking web service.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "server/ranking/ranking_service.h"
#include "server/ranking/ranking_store.h"

namespace {

constexpr const char* kDefaultDb = "aranea-ranking.sqlite";

void usage() {
    std::fprintf(stderr,
                 "usage: aranea-ranking [--listen HOST:PORT] [--db FILE|POSTGRES] [--threads N] [--assets DIR] [--quiet]\n"
                 "  --listen   address to serve on (default %s:%d; port 0 picks a free port)\n"
                 "  --db       SQLite file (default %s) or a PostgreSQL connection string\n"
                 "             (postgres://..., postgresql://..., or \"host=... dbname=...\")\n"
                 "  --threads  event-loop threads (default 8)\n"
                 "  --assets   the packaged art the web pages show (default: this build's assets/art)\n"
                 "  --quiet    no access log\n",
                 aranea::ranking_server::kDefaultHost, aranea::ranking_server::kDefaultPort, kDefaultDb);
}

// "HOST:PORT", "[v6]:PORT" or ":PORT" (default host).
bool parse_listen(const std::string& s, std::string& host, int& port) {
    size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = s.substr(0, colon);
    std::string p = s.substr(colon + 1);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    int v = std::atoi(p.c_str());
    if (v > 65535) return false;
    if (!h.empty()) host = h;
    port = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace aranea::ranking_server;
    std::string host = kDefaultHost;
    int port = kDefaultPort;
    std::string db = kDefaultDb;
    ServiceOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](const char* opt) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "aranea-ranking: %s needs a value\n", opt);
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--listen") {
            if (!parse_listen(value("--listen"), host, port)) {
                std::fprintf(stderr, "aranea-ranking: --listen wants HOST:PORT\n");
                return 2;
            }
        } else if (a == "--db") {
            db = value("--db");
        } else if (a == "--threads") {
            options.worker_threads = std::atoi(value("--threads"));
            if (options.worker_threads < 1 || options.worker_threads > 256) {
                std::fprintf(stderr, "aranea-ranking: --threads wants 1..256\n");
                return 2;
            }
        } else if (a == "--assets") {
            options.web_art_dir = value("--assets");
        } else if (a == "--quiet") {
            options.access_log = false;
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "aranea-ranking: unknown option %s\n", a.c_str());
            usage();
            return 2;
        }
    }

    // Blocked before any thread starts, so every thread inherits the mask and only sigwait sees them.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    // Each open connection is one descriptor; the soft limit is often far below the hard one.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    auto store = open_store(db);
    if (!store) {
        std::fprintf(stderr, "aranea-ranking: %s\n", store.why().c_str());
        return 1;
    }
    std::string where = store.value()->describe();
    RankingService service(std::move(store.value()), options);
    auto bound = service.start(host, port);
    if (!bound) {
        std::fprintf(stderr, "aranea-ranking: %s\n", bound.why().c_str());
        return 1;
    }
    bool v6 = host.find(':') != std::string::npos;
    std::printf("aranea-ranking listening on %s%s%s:%d (%s)\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                bound.value(), where.c_str());
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::fprintf(stderr, "aranea-ranking: %s, stopping\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    service.stop();
    return 0;
}
