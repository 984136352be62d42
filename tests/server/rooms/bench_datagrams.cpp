// What one datagram costs the shard's core on this machine's loopback, through the shard's own
// batched send path: the floor under any figure of players a core can hold.
#include <benchmark/benchmark.h>
#include <enet/enet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "server/rooms/datagram_batch.h"
#include "server/rooms/loopback_udp.h"

namespace {

namespace batch = aranea::rooms::datagram_batch;

struct Receivers {
    std::vector<int> fds;
    std::vector<ENetAddress> at;
    explicit Receivers(int n) {
        for (int i = 0; i < n; ++i) {
            ENetAddress a{};
            fds.push_back(aranea::test::open_loopback_udp(&a));
            at.push_back(a);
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
    ENetAddress self{};
    int tx = aranea::test::open_loopback_udp(&self);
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
