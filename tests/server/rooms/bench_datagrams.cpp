// What one datagram costs the shard's core on this machine's loopback, through the shard's own
// batched send path: the floor under any figure of players a core can hold.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "server/rooms/datagram_batch.h"

namespace {

namespace batch = aranea::rooms::datagram_batch;

struct Receivers {
    std::vector<int> fds;
    std::vector<ENetAddress> at;
    explicit Receivers(int n) {
        for (int i = 0; i < n; ++i) {
            int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
            int big = 1 << 22;
            ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &big, sizeof big);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
            socklen_t len = sizeof a;
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
            fds.push_back(fd);
            at.push_back(ENetAddress{a.sin_addr.s_addr, ntohs(a.sin_port)});
        }
    }
    ~Receivers() { for (int fd : fds) ::close(fd); }
    void drain() {
        char buf[2048];
        for (int fd : fds) while (::recv(fd, buf, sizeof buf, 0) > 0) {}
    }
};

// A relayed stream record to one of many players, 64 a pass (arg 1: one call per datagram).
void BM_LoopbackDatagram(benchmark::State& state) {
    bool batched = state.range(0) == 0;
    Receivers rx(256);
    int tx = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    int big = 1 << 22;
    ::setsockopt(tx, SOL_SOCKET, SO_SNDBUF, &big, sizeof big);
    if (batched) batch::adopt(tx);
    std::vector<char> record(96, 'r');
    ENetBuffer b{record.data(), record.size()};
    std::size_t next = 0;
    long sent = 0;
    for (auto _ : state) {
        for (int i = 0; i < 64; ++i) {
            enet_socket_send(tx, &rx.at[next], &b, 1);
            next = (next + 1) % rx.at.size();
        }
        batch::flush(tx);
        sent += 64;
        if (sent % (64 * 256) == 0) {
            state.PauseTiming();
            rx.drain();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(sent);
    state.SetLabel(batched ? "batched" : "one call each");
    batch::release(tx);
    ::close(tx);
}
BENCHMARK(BM_LoopbackDatagram)->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
