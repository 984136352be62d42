// Real room shards on loopback and game clients that record what reaches them.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/net_client.h"
#include "server/rooms/room_service.h"

namespace aranea::test {

// A shard in this process on a free loopback port.
class Shard {
public:
    explicit Shard(rooms::ServiceOptions options = defaults());
    static rooms::ServiceOptions defaults();
    const std::string& address() const { return address_; }
    rooms::RoomService& service() { return *service_; }
private:
    std::unique_ptr<rooms::RoomService> service_;
    std::string address_;
};

// One game client and every event it has polled so far.
struct Peer {
    explicit Peer(std::string nick) : nickname(std::move(nick)) {}
    std::string nickname;
    net::NetClient client;
    std::vector<net::Event> events;
    void pump();
    std::vector<const net::Event*> of(net::EventKind k) const;
    // Calls received, as "method:first int arg" (or ":first string arg" when none is an int)
    // strings in arrival order.
    std::vector<std::string> calls() const;
    void forget() { events.clear(); }
};

// Pumps the peers until `done` holds; false when `seconds` of waiting did not get there.
bool settle(const std::vector<Peer*>& peers, const std::function<bool()>& done, double seconds = 10);

// Connects and waits for Connected; the test fails when it does not come.
void connect(Peer& p, const std::string& address, const std::string& version = net::kGameVersion,
             int peer_timeout_ms = 30000);
// Joins (creating when needed) and waits for JoinedRoom.
void enter(Peer& p, const std::string& room, net::RoomOptions options = {});
bool has(const Peer& p, net::EventKind k);

}  // namespace aranea::test
