// The floor of a relay on this machine: plain UDP, no library, no checks. Players in rooms of
// three send one record a tick; the relay sends each member one datagram a tick holding the
// others' latest records. What this costs a core is what no shard with the same datagrams can
// beat, so the shard's figures are read beside it.
//
//   bench_lean_relay relay PORT                     (prints its port, runs until killed)
//   bench_lean_relay load PORT PLAYERS SECONDS THREADS [RELAY_PID]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kRoom = 3;
constexpr int kRecordBytes = 64;  // about a soldier's record with its header
constexpr double kTick = 0.1;
constexpr int kBatch = 64;
constexpr int kSlots = 50;  // rooms tick on a 2 ms grid, so sends never come in one burst

double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Record {
    std::uint32_t player;
    std::uint32_t seq;
    double sent;
    char pad[kRecordBytes - 16];
};

int udp_socket(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (fd < 0) return -1;
    int buf = 8 << 20;
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &buf, sizeof buf) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buf, sizeof buf);
    if (::setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &buf, sizeof buf) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buf, sizeof buf);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void raise_file_limit() {
    // A socket a player, as each game has its own; root may lift the hard cap too.
    rlimit r{};
    ::getrlimit(RLIMIT_NOFILE, &r);
    rlimit want{std::max<rlim_t>(r.rlim_max, 65536), std::max<rlim_t>(r.rlim_max, 65536)};
    if (::setrlimit(RLIMIT_NOFILE, &want) != 0) {
        r.rlim_cur = r.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &r);
    }
}

// ---- relay ----------------------------------------------------------------------------------

int relay(std::uint16_t port) {
    int fd = udp_socket(port);
    if (fd < 0) {
        std::perror("bind");
        return 1;
    }
    sockaddr_in bound{};
    socklen_t bl = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &bl);
    std::printf("lean relay on port %u\n", ntohs(bound.sin_port));
    std::fflush(stdout);

    struct Player {
        sockaddr_in from{};
        bool known = false, fresh = false;
        Record last{};
    };
    std::vector<Player> players;
    std::vector<mmsghdr> in(kBatch);
    std::vector<iovec> in_iov(kBatch);
    std::vector<sockaddr_in> in_from(kBatch);
    std::vector<Record> in_buf(kBatch);
    std::vector<mmsghdr> out(kBatch);
    std::vector<iovec> out_iov(kBatch);
    std::vector<std::array<Record, kRoom - 1>> out_buf(kBatch);
    int out_n = 0;
    auto flush = [&] {
        int off = 0;
        while (off < out_n) {
            int r = ::sendmmsg(fd, out.data() + off, unsigned(out_n - off), 0);
            if (r <= 0) break;
            off += r;
        }
        out_n = 0;
    };
    double next_tick = now_s() + kTick / kSlots;
    int slot = 0;
    for (;;) {
        for (int k = 0; k < kBatch; ++k) {
            in_iov[std::size_t(k)] = {&in_buf[std::size_t(k)], sizeof(Record)};
            in[std::size_t(k)].msg_hdr = {};
            in[std::size_t(k)].msg_hdr.msg_iov = &in_iov[std::size_t(k)];
            in[std::size_t(k)].msg_hdr.msg_iovlen = 1;
            in[std::size_t(k)].msg_hdr.msg_name = &in_from[std::size_t(k)];
            in[std::size_t(k)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
        }
        int n = ::recvmmsg(fd, in.data(), kBatch, MSG_DONTWAIT, nullptr);
        for (int k = 0; k < n; ++k) {
            const Record& r = in_buf[std::size_t(k)];
            if (in[std::size_t(k)].msg_len != sizeof(Record) || r.player > 1'000'000) continue;
            if (r.player >= players.size()) players.resize(r.player + 1);
            Player& p = players[r.player];
            p.from = in_from[std::size_t(k)];
            p.known = p.fresh = true;
            p.last = r;
        }
        double t = now_s();
        if (t >= next_tick) {
            next_tick += kTick / kSlots;
            if (next_tick < t) next_tick = t + kTick / kSlots;
            slot = (slot + 1) % kSlots;
            for (std::size_t room = std::size_t(slot) * kRoom; room < players.size(); room += kSlots * kRoom)
                for (std::size_t i = room; i < room + kRoom && i < players.size(); ++i) {
                    if (!players[i].known) continue;
                    int m = 0;
                    auto& buf = out_buf[std::size_t(out_n)];
                    for (std::size_t j = room; j < room + kRoom && j < players.size(); ++j)
                        if (j != i && players[j].fresh) buf[std::size_t(m++)] = players[j].last;
                    if (m == 0) continue;
                    out_iov[std::size_t(out_n)] = {buf.data(), sizeof(Record) * std::size_t(m)};
                    out[std::size_t(out_n)].msg_hdr = {};
                    out[std::size_t(out_n)].msg_hdr.msg_iov = &out_iov[std::size_t(out_n)];
                    out[std::size_t(out_n)].msg_hdr.msg_iovlen = 1;
                    out[std::size_t(out_n)].msg_hdr.msg_name = &players[i].from;
                    out[std::size_t(out_n)].msg_hdr.msg_namelen = sizeof(sockaddr_in);
                    if (++out_n == kBatch) flush();
                }
            flush();
            for (std::size_t room = std::size_t(slot) * kRoom; room < players.size(); room += kSlots * kRoom)
                for (std::size_t i = room; i < room + kRoom && i < players.size(); ++i) players[i].fresh = false;
        }
        if (n <= 0) {
            // Idle: sleep a little, as a shard's pass grid does.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
}

// ---- load -----------------------------------------------------------------------------------

double cpu_seconds(int pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto close = s.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    long ut = 0, st = 0;
    for (int i = 3; i <= 15; ++i) {
        in >> field;
        if (i == 14) ut = std::atol(field.c_str());
        if (i == 15) st = std::atol(field.c_str());
    }
    return double(ut + st) / double(::sysconf(_SC_CLK_TCK));
}

int load(std::uint16_t port, int players, double seconds, int threads, int relay_pid) {
    raise_file_limit();
    std::atomic<long> sent{0}, got{0}, records{0};
    std::atomic<bool> stop{false};
    std::atomic<int> failed{0};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Counting starts after every player has sent once (the relay learns the addresses).
    std::atomic<bool> counting{false};
    auto worker = [&](int first, int count) {
        std::vector<int> fds;
        int ep = ::epoll_create1(0);
        // Two players a socket keep the file count under the machine's cap; the relay still
        // sends each player his own datagram.
        for (int k = 0; k < (count + 1) / 2; ++k) {
            int fd = udp_socket(0);
            if (fd < 0) {
                failed++;
                break;
            }
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u32 = std::uint32_t(k);
            ::epoll_ctl(ep, EPOLL_CTL_ADD, fd, &e);
            fds.push_back(fd);
        }
        const std::size_t mine = std::min(std::size_t(count), fds.size() * 2);
        std::vector<double> due(mine);
        double start = now_s();
        for (std::size_t k = 0; k < mine; ++k) due[k] = start + kTick * double(k) / double(mine);
        std::vector<std::uint32_t> seq(mine, 0);
        std::vector<epoll_event> ev(256);
        Record buf[kRoom];
        Record r{};
        while (!stop) {
            double t = now_s();
            for (std::size_t k = 0; k < mine; ++k)
                if (t >= due[k]) {
                    due[k] += kTick;
                    if (due[k] < t) due[k] = t + kTick;
                    r.player = std::uint32_t(first) + std::uint32_t(k);
                    r.seq = ++seq[k];
                    r.sent = t;
                    if (::sendto(fds[k / 2], &r, sizeof r, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == sizeof r &&
                        counting)
                        sent++;
                }
            // No thread waits on the sockets: what arrived is picked up after a short sleep.
            int n = ::epoll_wait(ep, ev.data(), int(ev.size()), 0);
            for (int i = 0; i < n; ++i) {
                int fd = fds[ev[std::size_t(i)].data.u32];
                for (;;) {
                    ssize_t len = ::recv(fd, buf, sizeof buf, 0);
                    if (len <= 0) break;
                    if (counting) {
                        got++;
                        records += len / long(sizeof(Record));
                    }
                }
            }
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        for (int fd : fds) ::close(fd);
        ::close(ep);
    };
    std::vector<std::thread> pool;
    int per = (players + threads - 1) / threads;
    per = (per + kRoom - 1) / kRoom * kRoom;  // a room never spans two threads
    for (int first = 0; first < players; first += per)
        pool.emplace_back(worker, first, std::min(per, players - first));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    counting = true;
    double c0 = relay_pid ? cpu_seconds(relay_pid) : 0, t0 = now_s();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    counting = false;
    double c1 = relay_pid ? cpu_seconds(relay_pid) : 0, t1 = now_s();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop = true;
    for (auto& th : pool) th.join();
    const double wall = t1 - t0;
    // Each record sent is owed to the room's two other members.
    const long owed = sent * (kRoom - 1);
    std::printf("lean players=%d failed_sockets=%d records_owed=%ld arrived=%ld (%.2f%%) dgrams_per_player_s=%.1f "
                "relay_cpu_pct=%.1f\n",
                players, failed.load(), owed, records.load(), owed ? 100.0 * double(records) / double(owed) : 0.0,
                double(sent + got) / double(players) / wall, relay_pid ? 100.0 * (c1 - c0) / wall : 0.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "relay") == 0) return relay(std::uint16_t(std::atoi(argv[2])));
    if (argc >= 6 && std::strcmp(argv[1], "load") == 0)
        return load(std::uint16_t(std::atoi(argv[2])), std::atoi(argv[3]), std::atof(argv[4]), std::atoi(argv[5]),
                    argc >= 7 ? std::atoi(argv[6]) : 0);
    std::fprintf(stderr,
                 "usage: bench_lean_relay relay PORT | load PORT PLAYERS SECONDS THREADS [RELAY_PID]\n");
    return 2;
}
