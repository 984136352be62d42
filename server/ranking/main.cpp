// aranea-ranking: the standalone ranking web service.
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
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
                 "                      [--tls-cert FILE --tls-key FILE] [limits...]\n"
                 "  --listen   address to serve on (default %s:%d; port 0 picks a free port)\n"
                 "  --db       SQLite file (default %s) or a PostgreSQL connection string\n"
                 "             (postgres://..., postgresql://..., or \"host=... dbname=...\")\n"
                 "  --threads  event-loop threads (default 8)\n"
                 "  --assets   the packaged art the web pages show (default: this build's assets/art)\n"
                 "  --quiet    no access log\n"
                 "  --tls-cert, --tls-key  PEM files: serve HTTPS instead of HTTP\n"
                 "  per client address (0 per period: no limit):\n"
                 "  --register-per-hour N (default 5)   --register-burst N (default 5)\n"
                 "  --rename-per-hour N (default 10)    --rename-burst N (default 5)\n"
                 "  --upload-per-second N (default 1)   --upload-burst N (default 20)\n"
                 "  --search-per-second N (default 2)   --search-burst N (default 30)  (web page name searches)\n"
                 "  the served document:\n"
                 "  --max-rows N (default %zu rows)   --max-bytes N (default %zu bytes)\n"
                 "  --rebuild-ms N  at most one rebuild per N milliseconds (default %d)\n",
                 aranea::ranking_server::kDefaultHost, aranea::ranking_server::kDefaultPort, kDefaultDb,
                 aranea::ranking_server::DocumentCap{}.max_rows, aranea::ranking_server::DocumentCap{}.max_bytes,
                 aranea::ranking_server::RebuildOptions{}.min_interval_ms);
}

// "HOST:PORT", "[v6]:PORT" or ":PORT" (default host).
bool parse_listen(const std::string& s, std::string& host, int& port) {
    // The last colon splits off the port, since an IPv6 host has colons of its own: "[::1]:8080"
    // gives "[::1]" and "8080", and the brackets are then removed.
    size_t colon = s.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = s.substr(0, colon);
    std::string p = s.substr(colon + 1);
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    // Digits only and at most five of them, so atoi cannot overflow; 99999 gets through here and
    // is refused by the range check below.
    if (p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos) return false;
    int v = std::atoi(p.c_str());
    if (v > 65535) return false;
    // host and port are written only once everything has been checked, so a refused value leaves
    // both as they were. For ":9000" the host keeps the default it came in with.
    if (!h.empty()) host = h;
    port = v;
    return true;
}

// A non-negative decimal number (a fraction allowed), or nullopt.
std::optional<double> parse_amount(const char* s) {
    char* end = nullptr;
    double v = std::strtod(s, &end);
    if (!end || *end != '\0' || end == s || !(v >= 0) || v > 1e12) return std::nullopt;
    return v;
}

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace aranea::ranking_server;
    std::string host = kDefaultHost;
    int port = kDefaultPort;
    std::string db = kDefaultDb;
    ServiceOptions options;
    std::string tls_cert, tls_key;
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
        } else if (a == "--tls-cert" || a == "--tls-key") {
            (a == "--tls-cert" ? tls_cert : tls_key) = value(a.c_str());
        } else if (a == "--register-per-hour" || a == "--rename-per-hour" || a == "--upload-per-second" ||
                   a == "--register-burst" || a == "--rename-burst" || a == "--upload-burst" ||
                   a == "--search-per-second" || a == "--search-burst" ||
                   a == "--max-rows" || a == "--max-bytes" || a == "--rebuild-ms") {
            auto v = parse_amount(value(a.c_str()));
            if (!v) {
                std::fprintf(stderr, "aranea-ranking: %s wants a number >= 0\n", a.c_str());
                return 2;
            }
            auto& l = options.limits;
            if (a == "--register-per-hour") l.registration.per_second = *v / 3600.0;
            else if (a == "--rename-per-hour") l.rename.per_second = *v / 3600.0;
            else if (a == "--upload-per-second") l.upload.per_second = *v;
            else if (a == "--register-burst") l.registration.burst = std::max(1.0, *v);
            else if (a == "--rename-burst") l.rename.burst = std::max(1.0, *v);
            else if (a == "--upload-burst") l.upload.burst = std::max(1.0, *v);
            else if (a == "--search-per-second") l.search.per_second = *v;
            else if (a == "--search-burst") l.search.burst = std::max(1.0, *v);
            else if (a == "--max-rows") options.document.cap.max_rows = std::max<size_t>(1, static_cast<size_t>(*v));
            else if (a == "--max-bytes") options.document.cap.max_bytes = static_cast<size_t>(*v);
            else options.document.min_interval_ms = static_cast<int>(std::min(*v, 3600000.0));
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

    if (tls_cert.empty() != tls_key.empty()) {
        std::fprintf(stderr, "aranea-ranking: --tls-cert and --tls-key go together\n");
        return 2;
    }
    if (!tls_cert.empty()) {
        auto cert = read_file(tls_cert);
        auto key = read_file(tls_key);
        if (!cert || !key) {
            std::fprintf(stderr, "aranea-ranking: cannot read %s\n", (!cert ? tls_cert : tls_key).c_str());
            return 1;
        }
        options.tls_cert_pem = std::move(*cert);
        options.tls_key_pem = std::move(*key);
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
    std::printf("aranea-ranking listening on %s%s%s:%d (%s%s)\n", v6 ? "[" : "", host.c_str(), v6 ? "]" : "",
                bound.value(), where.c_str(), options.tls_cert_pem.empty() ? "" : ", https");
    std::fflush(stdout);

    int sig = 0;
    sigwait(&stop_signals, &sig);
    std::fprintf(stderr, "aranea-ranking: %s, stopping\n", sig == SIGINT ? "SIGINT" : "SIGTERM");
    service.stop();
    return 0;
}
