#include "support/faulty_net.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace aranea::test {
namespace {

namespace fs = std::filesystem;

bool run(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

void wait_for_file(const std::string& p) {
    for (int k = 0; k < 100 && !fs::exists(p); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

std::atomic<int> made_nets{0};

}  // namespace

std::string FaultyNet::cannot_run() {
    if (geteuid() != 0) return "needs root to make network namespaces";
    for (const char* t : {"ip", "nft", "vde_switch", "vde_plug2tap", "wirefilter"})
        if (!run(std::string("command -v ") + t)) return std::string(t) + " is not installed";
    if (access("/dev/net/tun", R_OK | W_OK) != 0) return "no /dev/net/tun";
    return {};
}

FaultyNet::FaultyNet(Options o) {
    tag_ = "arf" + std::to_string(getpid() % 100000) + "n" + std::to_string(made_nets++);
    char tmpl[] = "/tmp/aranea-netfault.XXXXXX";
    if (!mkdtemp(tmpl)) { why_ = "no temporary folder"; return; }
    dir_ = tmpl;
    for (int i = 0; i <= o.clients; ++i) {
        if (!run("ip netns add " + ns(i))) { why_ = "cannot create network namespaces here"; return; }
        made_ = i + 1;
    }
    auto wired = [&](int i) { return std::count(o.behind_wire.begin(), o.behind_wire.end(), i) > 0; };
    const bool any_wired = std::any_of(o.behind_wire.begin(), o.behind_wire.end(),
                                       [&](int i) { return i >= 1 && i <= o.clients; });
    std::vector<const char*> switches{"srv"};
    if (any_wired) switches.push_back("cli");
    for (const char* s : switches) {
        if (!run("vde_switch -s " + dir_ + "/" + s + " -d -p " + dir_ + "/" + s + ".pid")) {
            why_ = "vde_switch did not start";
            return;
        }
        wait_for_file(dir_ + "/" + s + "/ctl");
    }
    if (any_wired) {
        // Without a console the filter must run detached.
        std::string filter = "wirefilter -v " + dir_ + "/srv:" + dir_ + "/cli -d " + o.delay;
        if (o.wire_loss_percent > 0) filter += " -l " + std::to_string(o.wire_loss_percent);
        if (!run(filter + " --daemon --pidfile " + dir_ + "/wire.pid")) {
            why_ = "wirefilter did not start";
            return;
        }
    }
    for (int i = 0; i <= o.clients; ++i)
        procs_.push_back(std::make_unique<Program>(
            "/usr/sbin/ip", std::vector<std::string>{"netns", "exec", ns(i), "vde_plug2tap", "-s",
                                                     dir_ + (i != 0 && wired(i) ? "/cli" : "/srv"),
                                                     "tap" + std::to_string(i)}));
    for (int i = 0; i <= o.clients; ++i) {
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
    for (int i = 1; i <= o.clients && o.nft_loss_percent > 0; ++i) {
        const std::string n = "ip netns exec " + ns(i) + " nft ";
        const std::string port = std::to_string(o.nft_loss_port), pct = std::to_string(o.nft_loss_percent);
        if (!run(n + "add table inet fault") ||
            !run(n + "'add chain inet fault in { type filter hook input priority 0; }'") ||
            !run(n + "'add chain inet fault out { type filter hook output priority 0; }'") ||
            !run(n + "add rule inet fault in udp sport " + port + " numgen random mod 100 '<' " + pct + " drop") ||
            !run(n + "add rule inet fault out udp dport " + port + " numgen random mod 100 '<' " + pct + " drop")) {
            why_ = "nftables rules could not be set";
            return;
        }
    }
    ready_ = true;
}

FaultyNet::~FaultyNet() {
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

std::string FaultyNet::ns(int i) const {
    std::string name = tag_;
    if (i == 0) {
        name += 's';
    } else {
        name += 'c';
        name += std::to_string(i);
    }
    return name;
}

bool FaultyNet::partition(int i) {
    // A table of its own, ahead of the loss rules, so that healing is one deletion.
    const std::string n = "ip netns exec " + ns(i) + " nft ";
    const std::string tap = "tap" + std::to_string(i);
    return run(n + "add table inet cut") &&
           run(n + "'add chain inet cut in { type filter hook input priority -10; }'") &&
           run(n + "'add chain inet cut out { type filter hook output priority -10; }'") &&
           run(n + "add rule inet cut in iifname " + tap + " drop") &&
           run(n + "add rule inet cut out oifname " + tap + " drop");
}

bool FaultyNet::heal(int i) { return run("ip netns exec " + ns(i) + " nft delete table inet cut"); }

double FaultyNet::round_trip_ms(int i, int tries) {
    int echo = -1, probe = -1;
    sockaddr_in at{};
    at.sin_family = AF_INET;
    inet_pton(AF_INET, ip(0).c_str(), &at.sin_addr);
    inside(0, [&] {
        echo = socket(AF_INET, SOCK_DGRAM, 0);
        bind(echo, reinterpret_cast<sockaddr*>(&at), sizeof at);
    });
    socklen_t n = sizeof at;
    getsockname(echo, reinterpret_cast<sockaddr*>(&at), &n);
    inside(i, [&] { probe = socket(AF_INET, SOCK_DGRAM, 0); });
    std::vector<double> got;
    if (echo >= 0 && probe >= 0) {
        timeval wait{1, 0};
        setsockopt(echo, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        setsockopt(probe, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        for (int t = 0; t < tries; ++t) {
            const auto sent = std::chrono::steady_clock::now();
            char b[8] = {char(t)};
            sockaddr_in from{};
            socklen_t fl = sizeof from;
            if (sendto(probe, b, 1, 0, reinterpret_cast<sockaddr*>(&at), sizeof at) != 1) continue;
            if (recvfrom(echo, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &fl) != 1 || b[0] != char(t)) continue;
            if (sendto(echo, b, 1, 0, reinterpret_cast<sockaddr*>(&from), fl) != 1) continue;
            if (recv(probe, b, sizeof b, 0) != 1 || b[0] != char(t)) continue;
            got.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count());
        }
    }
    if (echo >= 0) close(echo);
    if (probe >= 0) close(probe);
    if (got.empty()) return -1;
    std::sort(got.begin(), got.end());
    return got[got.size() / 2];
}

bool FaultyNet::enter(int i, int& home, int& there) const {
    home = open("/proc/self/ns/net", O_RDONLY);
    there = open(("/run/netns/" + ns(i)).c_str(), O_RDONLY);
    return home >= 0 && there >= 0 && setns(there, CLONE_NEWNET) == 0;
}

void FaultyNet::leave(int home, int there) {
    if (home >= 0) {
        setns(home, CLONE_NEWNET);
        close(home);
    }
    if (there >= 0) close(there);
}

}  // namespace aranea::test
