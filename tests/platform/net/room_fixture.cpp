#include "platform/net/room_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace aranea::test {

rooms::ServiceOptions Shard::defaults() {
    rooms::ServiceOptions o;
    // Port 0 lets the system pick a free port, so the real address is known only after start() and
    // is read back then.
    o.listen = "127.0.0.1:0";
    o.max_connections = 256;
    o.max_rooms = 256;
    o.stats_interval_s = 0;
    return o;
}

Shard::Shard(rooms::ServiceOptions options) : service_(std::make_unique<rooms::RoomService>(options)) {
    auto s = service_->start();
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be used
    // in a constructor.
    EXPECT_TRUE(s.is_ok()) << s.why();
    address_ = service_->address();
}

void Peer::pump() {
    for (auto& e : client.poll()) events.push_back(std::move(e));
}

// The pointers lead into the events list, so a later pump or forget can leave them dangling. Ask
// again after each settle.
std::vector<const net::Event*> Peer::of(net::EventKind k) const {
    std::vector<const net::Event*> out;
    for (auto& e : events) if (e.kind == k) out.push_back(&e);
    return out;
}

std::vector<std::string> Peer::calls() const {
    std::vector<std::string> out;
    for (auto* e : of(net::EventKind::CallReceived)) {
        std::string s = e->method;
        const std::int32_t* n = nullptr;
        for (auto& a : e->args)
            if ((n = std::get_if<std::int32_t>(&a))) break;
        if (n) s += ":" + std::to_string(*n);
        else if (!e->args.empty())
            if (auto t = std::get_if<std::string>(&e->args[0])) s += ":" + *t;
        out.push_back(s);
    }
    return out;
}

bool settle(const std::vector<Peer*>& peers, const std::function<bool()>& done, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;) {
        // Pumping comes before the first test of the condition, so even a wait of zero seconds
        // sees what has already arrived. Peers missing from the list receive nothing meanwhile.
        for (Peer* p : peers) p->pump();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool has(const Peer& p, net::EventKind k) { return !p.of(k).empty(); }

void connect(Peer& p, const std::string& address, const std::string& version, int peer_timeout_ms) {
    net::ClientSettings s;
    s.address = address;
    s.nickname = p.nickname;
    s.version = version;
    s.peer_timeout_ms = peer_timeout_ms;
    auto st = p.client.connect(s);
    ASSERT_TRUE(st.is_ok()) << st.why();
    // Waits for either outcome, so a refused connection fails at once and not after the full ten
    // seconds.
    ASSERT_TRUE(settle({&p}, [&] { return has(p, net::EventKind::Connected) || has(p, net::EventKind::Disconnected); }));
    ASSERT_TRUE(has(p, net::EventKind::Connected)) << p.nickname << " did not connect";
}

void enter(Peer& p, const std::string& room, net::RoomOptions options) {
    auto count = [&] {
        return p.of(net::EventKind::JoinedRoom).size() + p.of(net::EventKind::JoinFailed).size() +
               p.of(net::EventKind::CreateFailed).size();
    };
    // Answers from earlier rooms stay in the list, so the wait is for one more than before. A peer
    // entering its second room starts at 1 and waits for 2.
    std::size_t before = count();
    auto st = p.client.join_or_create(room, options);
    ASSERT_TRUE(st.is_ok()) << st.why();
    ASSERT_TRUE(settle({&p}, [&] { return count() > before; }));
    ASSERT_TRUE(p.client.in_room()) << p.nickname << " did not get into " << room;
}

}  // namespace aranea::test
