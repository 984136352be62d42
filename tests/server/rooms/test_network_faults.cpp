// Three games in network namespaces of their own, reaching the shard through a link with
// 100 ms +- 20 ms of delay each way and 5 % loss: reliable calls still arrive, in order;
// streams keep moving; a client cut off entirely is reported left after the peer time-out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "platform/net/room_fixture.h"
#include "server/rooms/program.h"

namespace aranea::test {
namespace {

using net::EventKind;
namespace fs = std::filesystem;

bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

bool have(const char* tool) { return run(std::string("command -v ") + tool); }

// Namespaces, switches and the faulty wire between them; all of it goes with the object.
class FaultyNet {
public:
    static constexpr int kClients = 3;
    FaultyNet() {
        tag_ = "arf" + std::to_string(getpid() % 100000);
        char tmpl[] = "/tmp/aranea-netfault.XXXXXX";
        if (!mkdtemp(tmpl)) { why_ = "no temporary folder"; return; }
        dir_ = tmpl;
        if (!run("ip netns add " + ns(0))) { why_ = "cannot create network namespaces here"; return; }
        made_ = 1;
        for (int i = 1; i <= kClients; ++i) {
            if (!run("ip netns add " + ns(i))) { why_ = "cannot create network namespaces here"; return; }
            made_ = i + 1;
        }
        for (const char* s : {"srv", "cli"})
            if (!run("vde_switch -s " + dir_ + "/" + s + " -d -p " + dir_ + "/" + s + ".pid")) {
                why_ = "vde_switch did not start";
                return;
            }
        wait_for_file(dir_ + "/srv/ctl");
        wait_for_file(dir_ + "/cli/ctl");
        // Delay both ways: each direction waits 100 ms, give or take 20. Without a console the
        // filter must run detached.
        if (!run("wirefilter -v " + dir_ + "/srv:" + dir_ + "/cli -d 100+20 --daemon --pidfile " + dir_ + "/wire.pid")) {
            why_ = "wirefilter did not start";
            return;
        }
        for (int i = 0; i <= kClients; ++i) {
            procs_.push_back(std::make_unique<Program>("/usr/sbin/ip",
                std::vector<std::string>{"netns", "exec", ns(i), "vde_plug2tap", "-s",
                                         dir_ + (i == 0 ? "/srv" : "/cli"), "tap" + std::to_string(i)}));
        }
        for (int i = 0; i <= kClients; ++i) {
            std::string tap = "tap" + std::to_string(i);
            bool up = false;
            for (int k = 0; k < 100 && !up; ++k) {
                up = run("ip -n " + ns(i) + " link show " + tap);
                if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (!up || !run("ip -n " + ns(i) + " addr add " + ip(i) + "/24 dev " + tap) ||
                !run("ip -n " + ns(i) + " link set " + tap + " up") || !run("ip -n " + ns(i) + " link set lo up")) {
                why_ = "the namespace links did not come up";
                return;
            }
        }
        // Loss on the clients' side, both ways.
        for (int i = 1; i <= kClients; ++i) {
            std::string n = "ip netns exec " + ns(i) + " nft ";
            if (!run(n + "add table inet fault") ||
                !run(n + "'add chain inet fault in { type filter hook input priority 0; }'") ||
                !run(n + "'add chain inet fault out { type filter hook output priority 0; }'") ||
                !run(n + "add rule inet fault in udp sport 5055 numgen random mod 100 '<' 5 drop") ||
                !run(n + "add rule inet fault out udp dport 5055 numgen random mod 100 '<' 5 drop")) {
                why_ = "nftables rules could not be set";
                return;
            }
        }
        ready_ = true;
    }
    ~FaultyNet() {
        procs_.clear();
        for (const char* s : {"wire", "srv", "cli"}) {
            std::ifstream pid(dir_ + "/" + s + ".pid");
            long p = 0;
            if (pid >> p && p > 0) kill(pid_t(p), SIGTERM);
        }
        for (int i = 0; i < made_; ++i) run("ip netns del " + ns(i));
        if (!dir_.empty()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }
    bool ready() const { return ready_; }
    const std::string& why() const { return why_; }
    std::string ns(int i) const { return tag_ + (i == 0 ? "s" : "c" + std::to_string(i)); }
    static std::string ip(int i) { return "10.77.0." + std::to_string(i == 0 ? 1 : 10 + i); }
    // Cuts a client off: everything in and out of its namespace is dropped.
    bool partition(int i) {
        std::string n = "ip netns exec " + ns(i) + " nft ";
        return run(n + "insert rule inet fault in drop") && run(n + "insert rule inet fault out drop");
    }
    // Runs `f` with the calling thread inside namespace `i`; sockets and threads made there stay.
    template <class F>
    bool inside(int i, F f) {
        int home = open("/proc/self/ns/net", O_RDONLY);
        int there = open(("/run/netns/" + ns(i)).c_str(), O_RDONLY);
        bool ok = home >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0;
        if (ok) f();
        if (home >= 0) { setns(home, CLONE_NEWNET); close(home); }
        if (there >= 0) close(there);
        return ok;
    }
private:
    static void wait_for_file(const std::string& p) {
        for (int k = 0; k < 100 && !fs::exists(p); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::string tag_, dir_, why_;
    int made_ = 0;
    bool ready_ = false;
    std::vector<std::unique_ptr<Program>> procs_;
};

TEST(NetworkFaults, CallsArriveInOrderStreamsMoveAndACutOffClientIsReportedLeft) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make network namespaces";
    for (const char* t : {"ip", "nft", "vde_switch", "vde_plug2tap", "wirefilter"})
        if (!have(t)) GTEST_SKIP() << t << " is not installed";
    if (access("/dev/net/tun", R_OK | W_OK) != 0) GTEST_SKIP() << "no /dev/net/tun";
    FaultyNet net;
    if (!net.ready()) GTEST_SKIP() << net.why();

    constexpr int kTimeoutMs = 3000;
    rooms::ServiceOptions o = Shard::defaults();
    o.listen = FaultyNet::ip(0) + ":5055";
    o.peer_timeout_ms = kTimeoutMs;
    std::unique_ptr<rooms::RoomService> shard;
    ASSERT_TRUE(net.inside(0, [&] {
        shard = std::make_unique<rooms::RoomService>(o);
        auto s = shard->start();
        ASSERT_TRUE(s.is_ok()) << s.why();
    }));

    std::vector<std::unique_ptr<Peer>> peers;
    auto dial = [&](int i) {
        net::ClientSettings s;
        s.address = o.listen;
        s.nickname = peers[std::size_t(i - 1)]->nickname;
        s.peer_timeout_ms = kTimeoutMs;
        s.connect_timeout_ms = 10000;
        peers[std::size_t(i - 1)]->forget();
        return net.inside(i, [&] { ASSERT_TRUE(peers[std::size_t(i - 1)]->client.connect(s).is_ok()); });
    };
    for (int i = 1; i <= FaultyNet::kClients; ++i) {
        peers.push_back(std::make_unique<Peer>("Player" + std::to_string(i) + "00" + std::to_string(i)));
        ASSERT_TRUE(dial(i));
    }
    std::vector<Peer*> all;
    for (auto& p : peers) all.push_back(p.get());
    // A handshake can lose every try on a lossy, starved link; a player would simply try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        settle(all, [&] {
            for (Peer* p : all) if (!p->client.is_connected() && !has(*p, EventKind::Disconnected)) return false;
            return true;
        }, 25);
        for (int i = 1; i <= FaultyNet::kClients; ++i)
            if (!all[std::size_t(i - 1)]->client.is_connected() && has(*all[std::size_t(i - 1)], EventKind::Disconnected)) {
                ASSERT_TRUE(dial(i));
            }
    }
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all) if (!p->client.is_connected()) return false;
        return true;
    }, 20)) << "the clients did not reach the shard through the faulty link";
    for (Peer* p : all) {
        ASSERT_TRUE(p->client.join_or_create("Zone1_1000").is_ok());
        ASSERT_TRUE(settle(all, [&] { return p->client.in_room(); }, 20));
    }
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all) if (p->client.players().size() != 3) return false;
        return true;
    }, 20));

    // Each player streams its soldier and sends a numbered series of buffered calls.
    std::map<Peer*, net::ViewId> soldiers;
    for (Peer* p : all) {
        auto v = p->client.instantiate("Jugador1", {}, glm::quat(1, 0, 0, 0), net::Ownership::Player);
        ASSERT_TRUE(v.is_ok());
        soldiers[p] = *v;
        int n = 0;
        p->client.set_stream_writer(*v, [n](net::StreamWriter& w) mutable { w.write(std::int32_t(++n)); });
    }
    constexpr int kCalls = 25;
    for (int k = 0; k < kCalls; ++k) {
        for (Peer* p : all)
            ASSERT_TRUE(p->client.call(1, "RPC_serie", net::Target::OthersBuffered, {std::int32_t(k)}).is_ok());
        settle(all, [] { return false; }, 0.04);
    }
    auto series_from = [](const Peer& p, int sender) {
        std::vector<int> got;
        for (auto* e : p.of(EventKind::CallReceived))
            if (e->sender == sender && e->method == "RPC_serie") got.push_back(std::get<std::int32_t>(e->args[0]));
        return got;
    };
    std::vector<int> want;
    for (int k = 0; k < kCalls; ++k) want.push_back(k);
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all)
            for (Peer* q : all)
                if (p != q && series_from(*p, q->client.local_actor()).size() < std::size_t(kCalls)) return false;
        return true;
    }, 30)) << "reliable calls were lost";
    for (Peer* p : all)
        for (Peer* q : all)
            if (p != q) {
                EXPECT_EQ(series_from(*p, q->client.local_actor()), want) << p->nickname << " from " << q->nickname;
            }
    ASSERT_TRUE(settle(all, [&] {
        for (Peer* p : all) {
            std::map<int, int> per_sender;
            for (auto* e : p->of(EventKind::StreamReceived)) per_sender[e->sender]++;
            if (per_sender.size() < 2 || per_sender.begin()->second < 10 || per_sender.rbegin()->second < 10) return false;
        }
        return true;
    }, 20)) << "streams stopped moving";

    // The third player's link goes dead: the others hear it left once its time-out has run.
    Peer* cut = all[2];
    int cut_actor = cut->client.local_actor();
    ASSERT_TRUE(net.partition(3));
    auto t0 = std::chrono::steady_clock::now();
    std::vector<Peer*> rest = {all[0], all[1]};
    ASSERT_TRUE(settle(rest, [&] {
        for (Peer* p : rest) {
            bool left = false;
            for (auto* e : p->of(EventKind::PlayerLeft)) left |= e->player.actor == cut_actor;
            if (!left) return false;
        }
        return true;
    }, kTimeoutMs / 1000.0 + 10)) << "a cut-off player was never reported left";
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("cut-off player reported left after %.1f s (peer time-out %.1f s)\n", took, kTimeoutMs / 1000.0);
    for (Peer* p : rest) EXPECT_EQ(p->client.players().size(), 2u);

    peers.clear();
    shard.reset();
}

}  // namespace
}  // namespace aranea::test
