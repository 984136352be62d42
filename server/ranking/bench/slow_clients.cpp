// A load generator for loopback only: many connections that trickle request headers (or send
// garbage) while one normal client keeps asking, timing each of its answers.
//   aranea-slow-clients --port P [--slow N] [--garbage G] [--seconds S] [--path /health]
// Prints the normal client's answers, failures and latency percentiles, and how often the server
// cut a slow connection (each cut one is opened again, so N stay at the server).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxConnections = 5000;
constexpr int kMaxSeconds = 120;

// Returns a descriptor the caller must close, or -1. With nonblocking set the handshake may still
// be under way on return, which is why EINPROGRESS counts as success.
int connect_loopback(int port, bool nonblocking) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonblocking ? SOCK_NONBLOCK : 0), 0);
    if (fd < 0) return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);   // never anywhere else
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        close(fd);
        return -1;
    }
    return fd;
}

// One hostile-style connection slot. An fd of -1 marks it as closed, to be opened by a later pass
// of the main loop; next is the earliest time for its next byte.
struct Slow {
    int fd = -1;
    bool garbage = false;
    Clock::time_point next;
};

// One GET on a new connection, read to the end; milliseconds, or -1 on failure.
double probe(int port, const std::string& path) {
    // The clock starts before the connect, so the result covers connection setup, the request and
    // the read up to the server's close.
    auto t0 = Clock::now();
    int fd = connect_loopback(port, false);
    if (fd < 0) return -1;
    // This limit holds for each recv, not for the whole answer. It keeps a stalled server from
    // blocking the measuring thread, and with it the join at the end, without bound.
    timeval tv{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    // "Connection: close" makes the server's close mark the end of the answer, so the read loop
    // needs no length parsing.
    std::string req = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(req.size())) {
        close(fd);
        return -1;
    }
    std::string got;
    char buf[65536];
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    // rfind with position 0 tests only the start of the answer, so any status other than 200, or
    // an empty answer, is a failure.
    if (got.rfind("HTTP/1.1 200", 0) != 0) return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

}  // namespace

int main(int argc, char** argv) {
    int port = 0, slow = 1000, garbage = 0, seconds = 20, every_ms = 10;
    std::string path = "/health";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i];
        const char* v = argv[i + 1];
        if (a == "--port") port = std::atoi(v);
        else if (a == "--slow") slow = std::atoi(v);
        else if (a == "--garbage") garbage = std::atoi(v);
        else if (a == "--seconds") seconds = std::atoi(v);
        else if (a == "--path") path = v;
        else if (a == "--every-ms") every_ms = std::atoi(v);
    }
    // Port has no usable default, so leaving it out ends here too. The bound is on the sum: 3000
    // slow plus 2500 garbage is refused although each is below 5000.
    if (port <= 0 || slow < 0 || garbage < 0 || slow + garbage > kMaxConnections || seconds < 1 ||
        seconds > kMaxSeconds) {
        std::fprintf(stderr, "usage: aranea-slow-clients --port P [--slow N] [--garbage G] [--seconds S<=%d] "
                             "[--path P]   (N+G <= %d)\n", kMaxSeconds, kMaxConnections);
        return 2;
    }
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // The fixed seed gives the same sequence of numbers on every run. Only the main thread draws
    // from it, so it needs no lock.
    std::mt19937 rng(7);
    std::vector<Slow> conns(static_cast<size_t>(slow + garbage));
    long reopened = 0, open_failures = 0;
    // Fills a slot whose garbage flag is already set. On failure fd stays -1 and the main loop
    // tries again, so open_failures counts attempts, not slots.
    auto open_one = [&](Slow& s) {
        s.fd = connect_loopback(port, true);
        if (s.fd < 0) { ++open_failures; return; }
        // A random first delay below one second spreads the connections out, so they do not all
        // send in the same pass.
        s.next = Clock::now() + std::chrono::milliseconds(rng() % 1000);
        if (!s.garbage) {
            // The header block is left open: no blank line follows, and each later 'a' only
            // lengthens the X-Trickle value. The - 1 keeps the terminating NUL off the wire.
            static const char start[] = "GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Trickle: ";
            (void)send(s.fd, start, sizeof start - 1, MSG_NOSIGNAL);
        }
    };
    for (size_t i = 0; i < conns.size(); ++i) {
        // With 1000 slow and 200 garbage, slots 0 to 999 trickle and 1000 to 1199 send garbage.
        conns[i].garbage = static_cast<int>(i) >= slow;
        open_one(conns[i]);
    }

    std::atomic<bool> done{false};
    // These two are plain variables written by the measuring thread; the main thread may read them
    // only after the join.
    std::vector<double> times;
    long failures = 0;
    std::thread normal([&] {
        while (!done) {
            double ms = probe(port, path);
            if (ms < 0) ++failures;
            else times.push_back(ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(every_ms));
        }
    });

    const auto end = Clock::now() + std::chrono::seconds(seconds);
    char sink[4096];
    while (Clock::now() < end) {
        auto now = Clock::now();
        for (Slow& s : conns) {
            if (s.fd < 0) { open_one(s); continue; }
            // A server that closed us: read the end and open a fresh one.
            ssize_t n = recv(s.fd, sink, sizeof sink, MSG_DONTWAIT);
            // Zero is an orderly close, and errors such as a reset also count as a cut. The
            // excluded codes mean a silent open connection or an unfinished handshake. This runs
            // before the time check, so a cut is noticed on the next pass and not only when a byte
            // is due.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINPROGRESS &&
                           errno != ENOTCONN)) {
                close(s.fd);
                s.fd = -1;
                ++reopened;
                continue;
            }
            if (now < s.next) continue;
            char b = s.garbage ? static_cast<char>(rng() % 256) : 'a';
            (void)send(s.fd, &b, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            // Counted from now and not from the old due time, so a late pass causes no burst to
            // catch up. Garbage goes out at up to 20 bytes a second, a trickle at one.
            s.next = now + std::chrono::milliseconds(s.garbage ? 50 : 1000);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done = true;
    normal.join();
    for (Slow& s : conns)
        if (s.fd >= 0) close(s.fd);

    std::sort(times.begin(), times.end());
    // Picks the element at p times the count, rounded down: of 150 sorted answers p50 is index 75
    // and p99 index 148. The min keeps the index inside the vector, and -1 stands for no answers.
    auto pct = [&](double p) { return times.empty() ? -1.0 : times[std::min(times.size() - 1, size_t(p * times.size()))]; };
    std::printf("slow=%d garbage=%d seconds=%d answers=%zu failures=%ld p50_ms=%.2f p99_ms=%.2f max_ms=%.2f "
                "cut_and_reopened=%ld open_failures=%ld\n",
                slow, garbage, seconds, times.size(), failures, pct(0.50), pct(0.99),
                times.empty() ? -1.0 : times.back(), reopened, open_failures);
    // A run without a single answer fails as well, so a script cannot take silence for success.
    return failures == 0 && !times.empty() ? 0 : 1;
}
