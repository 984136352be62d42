// aranea-rooms-bare: the least a bundled relay does, as a yardstick for the shard. It speaks the
// shard's wire far enough for the load tool (hello, lobby, join, streams, calls, pings), seats
// players in rooms of three by name, and relays each room's records at the room's tick, one
// datagram a receiver. No limits, no authority, no lobby news: what it costs is the floor.
#include <enet/enet.h>
#include <poll.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/wire.h"
#include "server/rooms/datagram_batch.h"
#include "server/rooms/packet_pool.h"
#include "server/rooms/tick_relay.h"

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;
namespace batch = aranea::rooms::datagram_batch;

namespace {

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

double now_s() {
    static const auto t0 = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

struct BareRoom;
struct Member {
    ENetPeer* peer = nullptr;
    BareRoom* room = nullptr;
    int actor = 0;
    std::string nickname;
    aranea::rooms::Outbox outbox;
    bool ping_waiting = false;
    double ping_client = 0, ping_at = 0;
};
struct BareRoom {
    std::string name;
    std::uint64_t tick_id = 0;
    int next_actor = 1;
    std::vector<Member*> members;
};

class BareRelay {
public:
    static constexpr double kGrid = 0.002;
    explicit BareRelay(double hz) : ticks_(hz, kGrid) {}

    bool open(const char* ip, int port, int max_players) {
        ENetAddress a{};
        if (enet_address_set_host_ip(&a, ip) != 0) return false;
        a.port = enet_uint16(port);
        int n = std::max(1, (max_players + 3999) / 4000);
        std::size_t each = std::size_t(std::min(4095, (max_players + n - 1) / n + 64));
        for (int i = 0; i < n; ++i) {
            ENetHost* h = enet_host_create(i == 0 ? &a : nullptr, each, rules::kChannels, 0, 0);
            if (!h) return false;
            if (i == 0) {
                enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 1 << 23);
                enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, 1 << 23);
                ENetAddress got;
                enet_socket_get_address(h->socket, &got);
                port_ = got.port;
                batch::adopt(h->socket);
                if (n > 1) batch::share(h->socket, h->socket, int(each));
            } else {
                enet_socket_destroy(h->socket);
                h->socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
                h->address = hosts_[0]->address;
                if (!batch::share(hosts_[0]->socket, h->socket, int(each))) return false;
            }
            batch::hold_acks(h->socket, ticks_.period());
            hosts_.push_back(h);
        }
        return true;
    }
    int port() const { return port_; }

    void run() {
        pollfd fd{hosts_[0]->socket, POLLIN, 0};
        double last = 0;
        while (!g_stop) {
            ::poll(&fd, 1, 1);
            // Passes on the grid the rooms tick on, as the shard's: each one relays a batch.
            double ahead = (std::floor(last / kGrid) + 1) * kGrid - now_s();
            if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
            last = now_s();
            ENetEvent e;
            for (ENetHost* h : hosts_) {
                batch::new_pass(h->socket);
                for (int round = 0; round < 8; ++round) {
                    int r = enet_host_service(h, &e, 0);
                    while (r > 0) {
                        on_event(e);
                        r = enet_host_check_events(h, &e);
                    }
                    if (batch::drained(h->socket)) break;
                }
            }
            tick(now_s());
            for (ENetHost* h : hosts_) {
                enet_host_flush(h);
                batch::flush(h->socket);
            }
        }
        for (ENetHost* h : hosts_) batch::release(h->socket);
    }

private:
    void send_now(ENetPeer* p, bool reliable = true, std::uint8_t ch = rules::kReliableChannel) {
        ENetPacket* pk = enet_packet_create(fbb_.GetBufferPointer(), fbb_.GetSize(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(p, ch, pk) < 0) enet_packet_destroy(pk);
    }
    template <class T>
    void finish(w::Body type, flatbuffers::Offset<T> body) { fbb_.Finish(w::CreateMessage(fbb_, type, body.Union())); }

    // One packet for every other member, each holding it until the room's tick.
    void relay(Member* from, const std::uint8_t* d, std::size_t n, bool reliable, std::uint8_t ch) {
        ENetPacket* p = nullptr;
        for (Member* m : from->room->members) {
            if (m == from) continue;
            if (!p) p = enet_packet_create(d, n, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
            m->outbox.hold(p, ch);
        }
        if (p && p->referenceCount == 0) enet_packet_destroy(p);
    }

    void join(Member* m, const std::string& name) {
        auto& slot = rooms_[name];
        if (!slot) {
            slot = std::make_unique<BareRoom>();
            slot->name = name;
            slot->tick_id = next_tick_id_++;
            ticks_.add(slot->tick_id, now_s());
            by_tick_[slot->tick_id] = slot.get();
        }
        BareRoom* r = slot.get();
        m->room = r;
        m->actor = r->next_actor++;
        r->members.push_back(m);
        fbb_.Clear();
        std::vector<flatbuffers::Offset<w::PlayerEntry>> ps;
        for (Member* x : r->members) ps.push_back(w::CreatePlayerEntry(fbb_, x->actor, fbb_.CreateString(x->nickname)));
        finish(w::Body::Joined, w::CreateJoined(fbb_, fbb_.CreateString(name), m->actor, r->members.front()->actor,
                                                fbb_.CreateVector(ps), 0, 0, false));
        send_now(m->peer);
        fbb_.Clear();
        finish(w::Body::PlayerEntered,
               w::CreatePlayerEntered(fbb_, w::CreatePlayerEntry(fbb_, m->actor, fbb_.CreateString(m->nickname))));
        relay(m, fbb_.GetBufferPointer(), fbb_.GetSize(), true, rules::kReliableChannel);
    }

    void leave(Member* m) {
        BareRoom* r = m->room;
        if (!r) return;
        m->outbox.drop();
        std::erase(r->members, m);
        if (r->members.empty()) {
            ticks_.remove(r->tick_id);
            by_tick_.erase(r->tick_id);
            rooms_.erase(r->name);
            return;
        }
        fbb_.Clear();
        finish(w::Body::PlayerLeft, w::CreatePlayerLeft(fbb_, m->actor));
        ENetPacket* p = enet_packet_create(fbb_.GetBufferPointer(), fbb_.GetSize(), ENET_PACKET_FLAG_RELIABLE);
        for (Member* x : r->members) x->outbox.hold(p, rules::kReliableChannel);
        if (p->referenceCount == 0) enet_packet_destroy(p);
    }

    void on_message(Member* m, ENetPacket* p) {
        const w::Message* msg = rules::open(p->data, p->dataLength);
        if (!msg) return;
        switch (msg->body_type()) {
            case w::Body::Hello:
                m->nickname = rules::str(msg->body_as_Hello()->nickname());
                fbb_.Clear();
                finish(w::Body::Welcome, w::CreateWelcome(fbb_, now_s(), fbb_.CreateString("bare"), ticks_.period()));
                send_now(m->peer);
                return;
            case w::Body::JoinLobby:
                fbb_.Clear();
                finish(w::Body::LobbyJoined, w::CreateLobbyJoined(fbb_));
                send_now(m->peer);
                fbb_.Clear();
                finish(w::Body::RoomList, w::CreateRoomList(fbb_, fbb_.CreateVector(std::vector<flatbuffers::Offset<w::RoomEntry>>{})));
                send_now(m->peer);
                return;
            case w::Body::JoinOrCreate:
                if (!m->room) join(m, rules::str(msg->body_as_JoinOrCreate()->room()));
                return;
            case w::Body::Stream:
                if (m->room && static_cast<w::Stream*>(w::GetMutableMessage(p->data)->mutable_body())->mutate_sender(m->actor))
                    relay(m, p->data, p->dataLength, false, rules::kStreamChannel);
                return;
            case w::Body::Call:
                if (m->room && static_cast<w::Call*>(w::GetMutableMessage(p->data)->mutable_body())->mutate_sender(m->actor))
                    relay(m, p->data, p->dataLength, true, rules::kReliableChannel);
                return;
            case w::Body::Ping:
                if (m->room) {
                    m->ping_waiting = true;
                    m->ping_client = msg->body_as_Ping()->client_time();
                    m->ping_at = now_s();
                }
                return;
            default: return;  // objects and the rest: the bare relay keeps no state for them
        }
    }

    void on_event(ENetEvent& e) {
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                auto m = std::make_unique<Member>();
                m->peer = e.peer;
                e.peer->data = m.get();
                members_.emplace(e.peer, std::move(m));
                return;
            }
            case ENET_EVENT_TYPE_RECEIVE:
                if (auto* m = static_cast<Member*>(e.peer->data)) on_message(m, e.packet);
                enet_packet_destroy(e.packet);
                return;
            case ENET_EVENT_TYPE_DISCONNECT: {
                auto it = members_.find(e.peer);
                if (it == members_.end()) return;
                leave(it->second.get());
                e.peer->data = nullptr;
                members_.erase(it);
                return;
            }
            default: return;
        }
    }

    void tick(double t) {
        ticks_.take_due(t, &due_);
        for (std::uint64_t id : due_) {
            auto it = by_tick_.find(id);
            if (it == by_tick_.end()) continue;
            double next = ticks_.next_tick(id);
            for (Member* m : it->second->members) {
                if (m->ping_waiting) {
                    m->ping_waiting = false;
                    fbb_.Clear();
                    finish(w::Body::Pong, w::CreatePong(fbb_, m->ping_client, t, t - m->ping_at, next));
                    send_now(m->peer, false, rules::kStreamChannel);
                }
                m->outbox.release(m->peer);
            }
        }
    }

    std::vector<ENetHost*> hosts_;
    int port_ = 0;
    aranea::rooms::TickSchedule ticks_;
    std::vector<std::uint64_t> due_;
    std::uint64_t next_tick_id_ = 1;
    flatbuffers::FlatBufferBuilder fbb_{512};
    std::unordered_map<ENetPeer*, std::unique_ptr<Member>> members_;
    std::unordered_map<std::string, std::unique_ptr<BareRoom>> rooms_;
    std::unordered_map<std::uint64_t, BareRoom*> by_tick_;
};

}  // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:0";
    int max_players = 24000;
    double hz = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string k = argv[i];
        if (k == "--listen") listen = argv[i + 1];
        else if (k == "--max-connections") max_players = std::atoi(argv[i + 1]);
        else if (k == "--tick-hz") hz = std::atof(argv[i + 1]);
        else {
            std::fprintf(stderr, "usage: aranea-rooms-bare [--listen HOST:PORT] [--max-connections N] [--tick-hz HZ]\n");
            return 2;
        }
    }
    auto c = listen.rfind(':');
    if (c == std::string::npos) return 2;
    aranea::rooms::packet_pool::install();
    signal(SIGINT, on_signal);
    signal(SIGTERM, on_signal);
    BareRelay relay(hz);
    if (!relay.open(listen.substr(0, c).c_str(), std::atoi(listen.c_str() + c + 1), max_players)) {
        std::fprintf(stderr, "aranea-rooms-bare: cannot listen on %s\n", listen.c_str());
        return 1;
    }
    std::printf("listening on %s:%d\n", listen.substr(0, c).c_str(), relay.port());
    std::fflush(stdout);
    relay.run();
    enet_deinitialize();
    return 0;
}
