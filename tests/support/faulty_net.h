// Network namespaces for a shard (namespace 0) and its clients (1..n), joined by software
// switches; clients "behind the wire" reach the shard through a filter that delays (and may
// drop) packets both ways, the others directly. A client's link can be cut and healed.
// Everything made goes with the object.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "server/rooms/program.h"

namespace aranea::test {

class FaultyNet {
public:
    static constexpr int kClients = 3;  // unless the options say otherwise
    struct Options {
        int clients = kClients;
        std::vector<int> behind_wire = {1, 2, 3};  // clients whose link runs through the filter
        std::string delay = "100+20";              // ms each way, "+J" for a jitter of J ms
        int wire_loss_percent = 0;                 // dropped by the filter, each way
        int nft_loss_percent = 5;                  // dropped by each client's own rules, each way
        int nft_loss_port = 5055;                  // the shard's UDP port those rules watch
    };
    FaultyNet() : FaultyNet(Options{}) {}
    explicit FaultyNet(Options o);
    ~FaultyNet();
    FaultyNet(const FaultyNet&) = delete;
    FaultyNet& operator=(const FaultyNet&) = delete;
    bool ready() const { return ready_; }
    // Why the namespaces could not be made, when not ready.
    const std::string& why() const { return why_; }
    std::string ns(int i) const;  // namespace i's name: 0 the shard's, 1..n the clients'
    static std::string ip(int i) { return "10.77.0." + std::to_string(i == 0 ? 1 : 10 + i); }
    // Cuts client i off: everything in and out of its link is dropped.
    bool partition(int i);
    // Gives client i its link back.
    bool heal(int i);
    // Median round trip in ms of a few UDP echoes between client i and the shard's namespace;
    // negative when none came back.
    double round_trip_ms(int i, int tries = 7);
    // Runs `f` with the calling thread inside namespace `i`; sockets and threads made there stay.
    template <class F>
    bool inside(int i, F f) {
        int home = -1, there = -1;
        bool ok = enter(i, home, there);
        if (ok) f();
        leave(home, there);
        return ok;
    }
    // Why a test of this kind cannot run here (not root, a tool missing), or empty.
    static std::string cannot_run();
private:
    bool enter(int i, int& home, int& there) const;
    static void leave(int home, int there);
    std::string tag_, dir_, why_;
    int made_ = 0;
    bool ready_ = false;
    std::vector<std::unique_ptr<Program>> procs_;
};

}  // namespace aranea::test
