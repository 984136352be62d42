#include "server/rooms/room_service.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <malloc.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "platform/net/wire.h"
#include "server/rooms/admission.h"
#include "server/rooms/call_rules.h"
#include "server/rooms/datagram_batch.h"
#include "server/rooms/rate_gate.h"
#include "server/rooms/redis_worker.h"
#include "server/rooms/seat_holds.h"
#include "server/rooms/shared_lobby.h"
#include "server/rooms/tick_relay.h"

namespace aranea::rooms {

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;
using net::ViewId;

namespace {

// Close codes carried in the ENet disconnect; the client turns them into a cause.
enum CloseCode : enet_uint32 { kCloseNone = 0, kCloseVersion = 1, kCloseRefused = 2, kCloseFull = 3,
                               kCloseShutdown = 4 };
// Refusal codes of one request.
enum RefuseCode : std::uint8_t { kProtocol = 1, kInvalid = 2, kLimit = 3, kAuthority = 4, kState = 5 };
const char* refuse_key(RefuseCode c) {
    switch (c) {
        case kProtocol: return "protocol";
        case kInvalid: return "invalid";
        case kLimit: return "limit";
        case kAuthority: return "authority";
        case kState: return "state";
    }
    return "other";
}

// Peers one ENet host may hold; larger shards open several hosts on one port.
constexpr int kPeersPerHost = 4000;
// Free slots kept open above the highest one in use (and an eighth more), for the links that
// knock within one pass; one turned away knocks again a moment later.
constexpr std::size_t kSpareSlots = 64;

std::once_flag g_enet_once;

// Splits at the last colon. An empty host, a port with trailing letters such as 77x and a port
// above 65535 fail; port 0 passes and lets the kernel choose. The outputs count only when it
// returns true.
bool split_address(const std::string& hp, std::string* host, int* port) {
    auto c = hp.rfind(':');
    if (c == std::string::npos || c == 0) return false;
    *host = hp.substr(0, c);
    try {
        std::size_t used = 0;
        int p = std::stoi(hp.substr(c + 1), &used);
        if (used != hp.size() - c - 1 || p < 0 || p > 65535) return false;
        *port = p;
    } catch (...) { return false; }
    return true;
}

struct Room;

struct Conn {
    ENetPeer* peer = nullptr;
    bool greeted = false;
    bool closing = false;
    std::string nickname, version;
    bool in_lobby = false;
    Room* room = nullptr;
    int actor = 0;
    RateGate gate;
    double last_note = -100;  // last refusal told for a dropped flood message
    double last_oversize_note = -100;
    std::uint64_t serial = 0;      // tells this link from a later one in the same memory
    double last_full_list = -100;
    enet_uint32 last_heard = 0;    // library clock of the last message
    std::string parked_room;       // key of the room whose seat waits for this link's return
    int parked_actor = 0;
    std::uint64_t parked_seq = 0;  // the room's buffered calls this link already had
    Outbox outbox;                 // owed to this member until the room's tick
    bool ping_waiting = false;     // a ping answered at the room's tick
    double ping_client_time = 0, ping_at = 0;
};

// An object clients have created in a room, kept so that later joiners can be told about it.
struct Obj {
    ViewId view = 0;
    std::string templ;
    bool room_object = false;
    // The creator stays fixed and counts toward that player's object limit. The owner of a room
    // object changes with the master.
    int owner = 0, creator = 0;
    w::Vec3 pos{0, 0, 0};
    w::Quat rot{1, 0, 0, 0};
};

struct Buffered {
    int sender = 0;
    ViewId view = 0;
    std::vector<std::uint8_t> bytes;
    std::uint64_t seq = 0;  // order of buffering in the room
};

// Late joiners read the last lines of the chat, not a whole match of it.
constexpr int kBufferedChatLines = 30;

struct Room {
    std::string key, version, name;
    bool visible = true;
    int max_players = 3;
    bool drop_on_leave = true;
    std::vector<Conn*> members;  // ordered by actor
    int next_actor = 1;
    int master = 0;
    std::map<ViewId, Obj> objects;
    std::vector<Buffered> buffered;
    // Chat lines apart from the match's calls, so making way for a line looks at the few
    // lines kept, never the whole history; the two merge by sequence when replayed.
    std::vector<Buffered> chat_lines;
    std::size_t buffered_bytes = 0;
    std::map<int, std::pair<int, std::size_t>> buffered_by;  // sender -> calls, bytes held
    std::uint64_t buffered_seq = 0;
    SeatBook seats;
    std::set<std::string> once_sent;  // once-a-room calls already relayed
    std::set<int> granted;            // players the master of the moment granted the role
    net::RoomState state = net::RoomState::Waiting;
    double started_at = 0, ended_at = 0;
    std::string winner;  // the ended match's, for a player who comes back to it
    std::uint64_t tick_id = 0;
    Conn* member(int actor) const {
        for (Conn* c : members) if (c->actor == actor) return c;
        return nullptr;
    }
};

// The same room name under two client versions gives two separate rooms. flush_lobby splits the
// key again at the first line break.
std::string room_key(const std::string& version, const std::string& name) { return version + '\n' + name; }

template <class T>
void finish(flatbuffers::FlatBufferBuilder& fbb, w::Body type, flatbuffers::Offset<T> body) {
    fbb.Finish(w::CreateMessage(fbb, type, body.Union()));
}

}  // namespace

struct RoomService::Impl {
    ServiceOptions opt;
    std::vector<ENetHost*> hosts;
    std::vector<std::size_t> peer_slots;  // each host's slots as created
    std::string bound;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    std::unique_ptr<RedisWorker> lobby;
    // Joins that create a room wait for the shared lobby's claim of the name.
    struct PendingJoin { ENetPeer* peer; std::uint64_t serial; std::string name; bool visible; int max_players; bool drop_on_leave; };
    std::unordered_map<std::uint64_t, PendingJoin> pending_joins;  // by ticket
    std::uint64_t next_ticket = 1, next_serial = 1;

    std::unordered_map<ENetPeer*, std::unique_ptr<Conn>> conns;
    std::unordered_map<std::string, std::unique_ptr<Room>> rooms;
    std::unordered_map<std::string, std::unordered_set<Conn*>> lobby_members;  // by version
    std::unordered_map<std::string, SharedRoom> remote;                         // other shards' rooms
    // Listed rooms with a free place, by version: a lobby joiner's list starts with these, so
    // building it never walks every room of a full shard.
    std::unordered_map<std::string, std::unordered_set<const Room*>> open_local;
    std::unordered_map<std::string, std::unordered_set<std::string>> open_remote;  // keys of `remote`
    static bool listed_open(const Room& r) {
        return r.visible && r.state != net::RoomState::Ended && r.members.size() < std::size_t(r.max_players);
    }
    static bool listed_open(const SharedRoom& s) { return s.visible && !s.removed && s.players < s.max_players; }
    void index_local(const Room& r, bool gone) {
        auto& set = open_local[r.version];
        if (!gone && listed_open(r)) set.insert(&r);
        else set.erase(&r);
    }
    void index_remote(const std::string& k) {
        auto it = remote.find(k);
        auto nl = k.find('\n');
        auto& set = open_remote[k.substr(0, nl)];
        if (it != remote.end() && listed_open(it->second)) set.insert(k);
        else set.erase(k);
    }
    // Lobby news to send, oldest first; a room changed again keeps its place in the queue.
    std::unordered_map<std::string, SharedRoom> dirty;
    std::deque<std::string> dirty_order;
    std::set<std::string> to_publish;                                            // local rooms changed

    // figures
    long players = 0, refused = 0, kicked = 0;
    std::map<std::string, long> refusal_counts, kick_counts;  // a reason is logged the first time only
    std::set<std::string> rooms_holding;  // rooms with a seat waiting for its player
    std::atomic<bool> draining{false};
    bool drain_told = false;
    double drain_until = 0;
    std::uint64_t msgs_in = 0, bytes_in = 0, bytes_out = 0;
    // Totals at the previous stats update; the rates are the growth since then.
    std::uint64_t last_msgs = 0, last_in = 0, last_out = 0, last_dgrams_in = 0, last_dgrams_out = 0;
    double last_rate_t = 0;
    mutable std::mutex stats_mu;
    ServiceStats snapshot;

    flatbuffers::FlatBufferBuilder fbb{512};
    TickSchedule ticks{10};
    std::unique_ptr<Admission> admission;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> expired;
    // Links by source address: one address keeps its host while any of its links lives.
    std::unordered_map<std::uint64_t, int> links_from;
    static std::uint64_t address_key(const ENetAddress& a) { return std::uint64_t(a.host) << 16 | a.port; }
    void link_opened(const ENetAddress& a) { ++links_from[address_key(a)]; }
    void link_closed(const ENetAddress& a) {
        admission->closed(a.host, a.port);
        auto it = links_from.find(address_key(a));
        if (it != links_from.end() && --it->second > 0) return;
        if (it != links_from.end()) links_from.erase(it);
        // A handshake from the same address keeps its way in; its deadline lets it go.
        if (!admission->half_open_at(a.host, a.port)) datagram_batch::forget(hosts[0]->socket, a.host, a.port);
    }
    static bool admit(void* self, std::uint32_t ip, std::uint16_t port, std::uint8_t* d, std::size_t* n) {
        auto* m = static_cast<Impl*>(self);
        return m->admission->admit(ip, port, d, n, m->now());
    }
    // Handshakes past their deadline lose their slot; an address's next knock is heard again.
    void expire_handshakes(double t) {
        admission->expire(t, &expired);
        if (expired.empty()) return;
        std::set<std::pair<std::uint32_t, std::uint16_t>> late(expired.begin(), expired.end());
        for (ENetHost* h : hosts)
            for (std::size_t i = 0; i < h->peerCount; ++i) {
                ENetPeer* p = &h->peers[i];
                if (p->state == ENET_PEER_STATE_DISCONNECTED) continue;
                auto it = late.find({p->address.host, p->address.port});
                if (it == late.end()) continue;
                if (p->state == ENET_PEER_STATE_CONNECTED || p->data) late.erase(it);  // that address has a live link too
                else enet_peer_reset(p);
            }
        for (auto [ip, port] : late)
            if (!links_from.count(address_key(ENetAddress{ip, port}))) datagram_batch::forget(hosts[0]->socket, ip, port);
    }
    std::uint64_t next_tick_id = 1;
    std::unordered_map<std::uint64_t, Room*> ticking;
    std::vector<std::uint64_t> due;

    // Seconds since the service was created. Clients are given this same clock in Welcome and
    // Pong.
    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }

    // ---- sending
    void send_bytes(Conn* c, const std::uint8_t* data, std::size_t n, bool reliable, std::uint8_t ch) {
        if (!c->peer || c->closing) return;
        ENetPacket* p = enet_packet_create(data, n, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        bytes_out += n;
        if (c->room) {  // leaves with the room's tick
            c->outbox.hold(p, ch);
            return;
        }
        if (enet_peer_send(c->peer, ch, p) < 0) enet_packet_destroy(p);
    }
    void send(Conn* c, bool reliable = true, std::uint8_t ch = rules::kReliableChannel) {
        send_bytes(c, fbb.GetBufferPointer(), fbb.GetSize(), reliable, ch);
    }
    // One packet shared by every receiver.
    template <class Pred>
    void broadcast(Room* r, const std::uint8_t* data, std::size_t n, bool reliable, std::uint8_t ch, Pred want) {
        ENetPacket* p = nullptr;
        for (Conn* m : r->members) {
            if (!want(m) || m->closing) continue;
            if (!p) p = enet_packet_create(data, n, reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
            m->outbox.hold(p, ch);  // members only: leaves with the room's tick
            bytes_out += n;
        }
        if (p && p->referenceCount == 0) enet_packet_destroy(p);
    }
    void broadcast_others(Room* r, Conn* except) {
        broadcast(r, fbb.GetBufferPointer(), fbb.GetSize(), true, rules::kReliableChannel,
                  [&](Conn* m) { return m != except; });
    }

    void count_refusal(const std::string& key, const std::string& why) {
        ++refused;
        if (refusal_counts[key]++ == 0) std::fprintf(stderr, "aranea-rooms: refused (%s): %s\n", key.c_str(), why.c_str());
    }
    // `key` groups the refusal in the figures; by default its code.
    void refuse(Conn* c, RefuseCode code, const std::string& why, bool count = true, const std::string& key = {}) {
        count_refusal(key.empty() ? refuse_key(code) : key, why);
        fbb.Clear();
        finish(fbb, w::Body::Refusal, w::CreateRefusal(fbb, code, fbb.CreateString(why), false));
        send(c);
        if (count && c->gate.strike(opt.strikes_to_disconnect)) kick(c, "too many refused requests");
    }
    void kick(Conn* c, const std::string& why, enet_uint32 code = kCloseRefused) {
        if (c->closing) return;
        ++kicked;
        if (kick_counts[why]++ == 0) std::fprintf(stderr, "aranea-rooms: disconnected a client: %s\n", why.c_str());
        fbb.Clear();
        finish(fbb, w::Body::Refusal, w::CreateRefusal(fbb, kLimit, fbb.CreateString("disconnected: " + why), true));
        send(c);
        leave_everything(c);
        c->closing = true;
        enet_peer_disconnect_later(c->peer, code);
    }

    // ---- lobby
    SharedRoom describe(const Room& r, bool removed) const {
        SharedRoom s;
        s.version = r.version; s.name = r.name; s.address = bound_public();
        s.players = int(r.members.size()); s.max_players = r.max_players;
        s.visible = r.visible; s.removed = removed || r.state == net::RoomState::Ended;
        s.state = std::uint8_t(r.state);
        s.seconds_played = played(r);
        return s;
    }
    double played(const Room& r) const {
        if (r.state == net::RoomState::Waiting) return 0;
        return (r.state == net::RoomState::Ended ? r.ended_at : now()) - r.started_at;
    }
    std::string bound_public() const { return opt.public_address.empty() ? bound : opt.public_address; }
    void mark_dirty(const std::string& key, SharedRoom s) {
        auto [it, fresh] = dirty.insert_or_assign(key, std::move(s));
        if (fresh) dirty_order.push_back(key);
    }
    void room_changed(const Room& r, bool removed) {
        index_local(r, removed);
        if (r.visible) mark_dirty(r.key, describe(r, removed));
        if (lobby) to_publish.insert(r.key);
    }
    void send_room_list(Conn* c, const std::vector<const SharedRoom*>& list) {
        constexpr std::size_t kChunk = 200;
        for (std::size_t i = 0; i < list.size() || (i == 0 && list.empty()); i += kChunk) {
            fbb.Clear();
            std::vector<flatbuffers::Offset<w::RoomEntry>> es;
            for (std::size_t k = i; k < std::min(list.size(), i + kChunk); ++k) {
                const SharedRoom* s = list[k];
                es.push_back(w::CreateRoomEntry(fbb, fbb.CreateString(s->name), s->players, s->max_players,
                                                s->visible, s->removed, s->state, float(s->seconds_played)));
            }
            finish(fbb, w::Body::RoomList, w::CreateRoomList(fbb, fbb.CreateVector(es)));
            send(c);
            if (list.empty()) break;
        }
    }
    void flush_lobby() {
        if (lobby && !to_publish.empty()) {
            std::vector<SharedRoom> out;
            for (const auto& k : to_publish) {
                auto it = rooms.find(k);
                if (it != rooms.end()) out.push_back(describe(*it->second, false));
                else if (auto d = dirty.find(k); d != dirty.end()) out.push_back(d->second);
                else {
                    SharedRoom s;
                    auto nl = k.find('\n');
                    s.version = k.substr(0, nl); s.name = k.substr(nl + 1); s.removed = true;
                    s.address = bound_public();
                    out.push_back(s);
                }
            }
            to_publish.clear();
            lobby->publish(out);
        }
        if (dirty.empty()) return;
        // A crowd entering while rooms fill would otherwise get every change of every room
        // each pass; a report holds a bounded number and the rest follow in the next ones.
        std::unordered_map<std::string, std::vector<const SharedRoom*>> by_version;
        std::vector<std::string> sent;
        std::deque<std::string> later;
        for (const std::string& k : dirty_order) {
            const SharedRoom& s = dirty.at(k);
            auto& list = by_version[s.version];
            if (int(list.size()) >= opt.max_lobby_report) { later.push_back(k); continue; }
            list.push_back(&s);
            sent.push_back(k);
        }
        for (auto& [version, list] : by_version) {
            auto it = lobby_members.find(version);
            if (it == lobby_members.end() || it->second.empty()) continue;
            fbb.Clear();
            std::vector<flatbuffers::Offset<w::RoomEntry>> es;
            for (const SharedRoom* s : list)
                es.push_back(w::CreateRoomEntry(fbb, fbb.CreateString(s->name), s->players, s->max_players,
                                                s->visible, s->removed, s->state, float(s->seconds_played)));
            finish(fbb, w::Body::RoomList, w::CreateRoomList(fbb, fbb.CreateVector(es)));
            ENetPacket* p = enet_packet_create(fbb.GetBufferPointer(), fbb.GetSize(), ENET_PACKET_FLAG_RELIABLE);
            for (Conn* c : it->second)
                if (!c->closing && enet_peer_send(c->peer, rules::kReliableChannel, p) == 0) bytes_out += fbb.GetSize();
            if (p->referenceCount == 0) enet_packet_destroy(p);
        }
        for (const std::string& k : sent) dirty.erase(k);
        dirty_order = std::move(later);
    }
    void take_remote_changes() {
        if (!lobby) return;
        for (auto& s : lobby->take_changes()) {
            if (s.address == bound_public()) continue;
            std::string k = room_key(s.version, s.name);
            if (s.removed) remote.erase(k);
            else remote[k] = s;
            index_remote(k);
            if (s.visible || s.removed) mark_dirty(k, s);
        }
    }
    // Asks the lobby's thread for every room; apply_snapshot() takes the answer.
    void resync_remote() {
        if (lobby) lobby->request_snapshot();
    }
    void take_snapshot() {
        std::vector<SharedRoom> all;
        if (lobby && lobby->take_snapshot(&all)) apply_snapshot(all);  // none while Redis is away
    }
    void apply_snapshot(const std::vector<SharedRoom>& all) {
        std::unordered_map<std::string, SharedRoom> now_listed;
        for (auto& s : all) {
            if (s.address == bound_public()) continue;
            now_listed[room_key(s.version, s.name)] = s;
        }
        for (auto& [k, s] : remote) {
            if (!now_listed.count(k)) {  // its shard stopped refreshing it
                SharedRoom gone = s;
                gone.removed = true;
                mark_dirty(k, gone);
            }
        }
        for (auto& [k, s] : now_listed) {
            auto it = remote.find(k);
            if (it == remote.end() || it->second.players != s.players || it->second.state != s.state) mark_dirty(k, s);
        }
        remote = std::move(now_listed);
        open_remote.clear();
        for (auto& [k, s] : remote)
            if (listed_open(s)) open_remote[s.version].insert(k);
    }
    void leave_lobby(Conn* c, bool tell) {
        if (!c->in_lobby) return;
        c->in_lobby = false;
        auto it = lobby_members.find(c->version);
        if (it != lobby_members.end()) it->second.erase(c);
        if (tell) {
            fbb.Clear();
            finish(fbb, w::Body::LobbyLeft, w::CreateLobbyLeft(fbb));
            send(c);
        }
    }

    // ---- rooms
    flatbuffers::Offset<w::ObjectEntry> object_entry(const Obj& o) {
        return w::CreateObjectEntry(fbb, o.view, fbb.CreateString(o.templ), o.room_object, o.owner, o.creator,
                                    &o.pos, &o.rot);
    }
    // A call any member may send once is once per member: a forged padlock break, which the
    // devices ignore as out of reach, must not use up the break of the player who is there.
    static std::string once_key(const CallRule& rule, int actor) {
        if (rule.from == CallSender::AnyMember) return std::string(rule.method) + "#" + std::to_string(actor);
        return rule.method;
    }
    void switch_master(Room* r, int actor) {
        r->master = actor;
        r->granted.clear();  // a grant holds only for the master who gave it
        for (auto& [v, o] : r->objects) if (o.room_object) o.owner = actor;
        fbb.Clear();
        finish(fbb, w::Body::MasterSwitched, w::CreateMasterSwitched(fbb, actor));
        broadcast_others(r, nullptr);
    }
    // Acknowledgements to a room member ride in its room's tick; others leave at once.
    void hold_for(Conn* c, bool in_room) {
        ENetPeer* p = c->peer;
        auto peer = std::uint16_t(p->outgoingPeerID | (p->outgoingSessionID << ENET_PROTOCOL_HEADER_SESSION_SHIFT));
        datagram_batch::allow_hold(hosts[0]->socket, p->address.host, p->address.port, peer, in_room);
    }
    // Seats `c`: a fresh seat, or the held seat of `resumed_actor` with its actor number. The
    // buffered calls after `had_seq` follow (a link that comes back had the earlier ones).
    void add_member(Room* r, Conn* c, int resumed_actor = 0, std::uint64_t had_seq = 0) {
        leave_lobby(c, true);
        hold_for(c, true);
        c->room = r;
        c->parked_room.clear();
        c->parked_actor = 0;
        std::string token;
        if (resumed_actor) {
            c->actor = resumed_actor;
            if (const std::string* n = r->seats.nickname(resumed_actor)) c->nickname = *n;
            if (const std::string* t = r->seats.token(resumed_actor)) token = *t;
            if (r->seats.held_count() == 0) rooms_holding.erase(r->key);
        } else {
            c->actor = r->next_actor++;
            token = r->seats.open(c->actor, c->nickname);
        }
        r->members.insert(std::lower_bound(r->members.begin(), r->members.end(), c->actor,
                                           [](const Conn* m, int a) { return m->actor < a; }),
                          c);
        ++players;
        if (r->master == 0) {  // an emptied room's shared objects wait for whoever comes
            r->master = c->actor;
            for (auto& [v, o] : r->objects) if (o.room_object) o.owner = c->actor;
        }
        fbb.Clear();
        std::vector<flatbuffers::Offset<w::PlayerEntry>> ps;
        for (Conn* m : r->members) ps.push_back(w::CreatePlayerEntry(fbb, m->actor, fbb.CreateString(m->nickname)));
        std::vector<flatbuffers::Offset<w::ObjectEntry>> os;
        for (auto& [v, o] : r->objects) os.push_back(object_entry(o));
        finish(fbb, w::Body::Joined, w::CreateJoined(fbb, fbb.CreateString(r->name), c->actor, r->master,
                                                     fbb.CreateVector(ps), fbb.CreateVector(os),
                                                     fbb.CreateString(token), resumed_actor != 0));
        send(c);
        // The buffered history follows the room state, in sending order, on the same ordered channel.
        auto call = r->buffered.begin(), line = r->chat_lines.begin();
        while (call != r->buffered.end() || line != r->chat_lines.end()) {
            const bool from_chat = call == r->buffered.end() || (line != r->chat_lines.end() && line->seq < call->seq);
            const Buffered& b = from_chat ? *line++ : *call++;
            if (b.seq > had_seq) send_bytes(c, b.bytes.data(), b.bytes.size(), true, rules::kReliableChannel);
        }
        fbb.Clear();
        finish(fbb, w::Body::PlayerEntered,
               w::CreatePlayerEntered(fbb, w::CreatePlayerEntry(fbb, c->actor, fbb.CreateString(c->nickname))));
        broadcast_others(r, c);
        room_changed(*r, false);
    }
    static void drop_buffered(Room* r, const std::function<bool(const Buffered&)>& gone) {
        for (auto* kept : {&r->buffered, &r->chat_lines}) {
            for (const Buffered& b : *kept)
                if (gone(b)) forget_buffered(r, b);
            std::erase_if(*kept, gone);
        }
    }
    static void forget_buffered(Room* r, const Buffered& b) {
        r->buffered_bytes -= b.bytes.size();
        auto& [calls, bytes] = r->buffered_by[b.sender];
        --calls;
        bytes -= b.bytes.size();
        if (calls <= 0) r->buffered_by.erase(b.sender);
    }
    void drop_view(Room* r, ViewId v) {
        r->objects.erase(v);
        drop_buffered(r, [&](const Buffered& b) { return b.view == v; });
    }
    void close_room(Room* r) {
        room_changed(*r, true);
        std::string key = r->key;
        rooms_holding.erase(key);
        ticks.remove(r->tick_id);
        ticking.erase(r->tick_id);
        rooms.erase(key);
    }
    // What a player leaves behind when his seat is freed: his objects and buffered calls go,
    // or stay as the room's when the room keeps them.
    void release_seat(Room* r, int actor) {
        std::vector<ViewId> gone;
        for (auto& [v, o] : r->objects) {
            if (o.room_object || o.owner != actor) continue;
            if (r->drop_on_leave) gone.push_back(v);
            else { o.room_object = true; }
        }
        if (r->drop_on_leave) drop_buffered(r, [&](const Buffered& b) { return b.sender == actor; });
        for (ViewId v : gone) {
            drop_view(r, v);
            fbb.Clear();
            finish(fbb, w::Body::ObjectDestroyed, w::CreateObjectDestroyed(fbb, v));
            broadcast_others(r, nullptr);
        }
    }
    // `hold`: the player may come back with his token; his seat, objects and calls wait.
    void remove_member(Conn* c, bool tell, bool hold = false) {
        Room* r = c->room;
        if (!r) return;
        c->outbox.release(c->peer);  // what the room owed him, in order
        c->ping_waiting = false;
        hold_for(c, false);
        int actor = c->actor;
        std::erase(r->members, c);
        --players;
        c->room = nullptr;
        c->actor = 0;
        if (tell) {
            fbb.Clear();
            finish(fbb, w::Body::RoomLeft, w::CreateRoomLeft(fbb));
            send(c);
        }
        const std::string* token = r->seats.token(actor);
        hold = hold && opt.seat_hold_s > 0 && token && !token->empty();
        if (hold) {
            r->seats.hold(actor, now() + opt.seat_hold_s);
            rooms_holding.insert(r->key);
            c->parked_room = r->key;
            c->parked_actor = actor;
            c->parked_seq = r->buffered_seq;
        } else {
            r->seats.free(actor);
        }
        if (r->members.empty() && r->seats.held_count() == 0) return close_room(r);
        if (!hold) release_seat(r, actor);
        if (r->members.empty()) {
            r->master = 0;
            room_changed(*r, false);
            return;
        }
        fbb.Clear();
        finish(fbb, w::Body::PlayerLeft, w::CreatePlayerLeft(fbb, actor));
        broadcast_others(r, nullptr);
        if (r->master == actor) switch_master(r, r->members.front()->actor);
        else if (!hold && !r->drop_on_leave) switch_master(r, r->master);  // adopted objects change hands
        room_changed(*r, false);
    }
    void leave_everything(Conn* c, bool hold = false) {
        leave_lobby(c, false);
        remove_member(c, false, hold);
    }
    // Seats whose hold ran out are freed as if their player had left.
    void expire_holds() {
        if (rooms_holding.empty()) return;
        double t = now();
        std::vector<std::string> keys(rooms_holding.begin(), rooms_holding.end());
        for (const std::string& k : keys) {
            auto it = rooms.find(k);
            if (it == rooms.end()) { rooms_holding.erase(k); continue; }
            Room* r = it->second.get();
            std::vector<int> gone = r->seats.expire(t);
            for (int actor : gone) release_seat(r, actor);
            if (!gone.empty() && !r->drop_on_leave && !r->members.empty()) switch_master(r, r->master);
            if (r->members.empty() && r->seats.held_count() == 0) close_room(r);
            else if (r->seats.held_count() == 0) rooms_holding.erase(k);
        }
    }
    // Reliable messages sent into a silence wait out resend times that doubled with every try,
    // and all that follows them on the link waits behind them. The link speaks again, so they go
    // at the next service: a player back in his seat hears the room at once, not seconds later.
    static void resend_now(ENetPeer* p) {
        const enet_uint32 t = p->host->serviceTime;
        bool any = false;
        for (ENetListIterator it = enet_list_begin(&p->sentReliableCommands); it != enet_list_end(&p->sentReliableCommands);
             it = enet_list_next(it)) {
            auto* cmd = reinterpret_cast<ENetOutgoingCommand*>(it);
            cmd->sentTime = t - cmd->roundTripTimeout;
            any = true;
        }
        if (any) p->nextTimeout = t;
    }
    // A link that went silent while seated speaks again: back to its seat while it is held.
    void unpark(Conn* c) {
        resend_now(c->peer);
        std::string key = std::move(c->parked_room);
        int actor = c->parked_actor;
        std::uint64_t had = c->parked_seq;
        c->parked_room.clear();
        c->parked_actor = 0;
        auto it = rooms.find(key);
        Room* r = it == rooms.end() ? nullptr : it->second.get();
        if (r && r->seats.held(actor)) {
            const std::string* t = r->seats.token(actor);
            if (t && r->seats.reclaim(*t)) return add_member(r, c, actor, had);
        }
        // The client still believes it is seated.
        fbb.Clear();
        finish(fbb, w::Body::RoomLeft, w::CreateRoomLeft(fbb));
        send(c);
    }

    // ---- requests
    void on_hello(Conn* c, const w::Hello* h) {
        if (h->protocol() != rules::kProtocol) {
            fbb.Clear();
            std::string why = "protocol " + std::to_string(h->protocol()) + " is not spoken here; this shard speaks " +
                              std::to_string(rules::kProtocol);
            count_refusal(refuse_key(kProtocol), why);
            finish(fbb, w::Body::Refusal, w::CreateRefusal(fbb, kProtocol, fbb.CreateString(why), true));
            send(c);
            c->closing = true;
            enet_peer_disconnect_later(c->peer, kCloseVersion);
            return;
        }
        std::string f = rules::text_fault(rules::view(h->nickname()), rules::kMaxNickname);
        if (f.empty()) f = rules::text_fault(rules::view(h->version()), rules::kMaxVersion);
        if (!f.empty()) {
            kick(c, "nickname or version " + f);
            return;
        }
        c->greeted = true;
        c->nickname = rules::str(h->nickname());
        c->version = rules::str(h->version());
        fbb.Clear();
        finish(fbb, w::Body::Welcome, w::CreateWelcome(fbb, now(), fbb.CreateString(bound_public()), ticks.period()));
        send(c);
    }
    void on_join_lobby(Conn* c) {
        if (c->room) return refuse(c, kState, "leave the room before joining the lobby");
        if (c->in_lobby) return;
        // A full list is large; asking for it over and over would make the shard a megaphone.
        double t = now();
        if (t - c->last_full_list < opt.lobby_rejoin_s) return refuse(c, kLimit, "joined the lobby too often");
        c->last_full_list = t;
        c->in_lobby = true;
        lobby_members[c->version].insert(c);
        fbb.Clear();
        finish(fbb, w::Body::LobbyJoined, w::CreateLobbyJoined(fbb));
        send(c);
        // With thousands of rooms the list is a sample: rooms with a free place first, since a
        // player can join only those; full ones fill what is left. Later reports still bring
        // news of any room.
        std::size_t limit = std::size_t(std::max(0, opt.max_listed_rooms));
        std::vector<SharedRoom> keep;
        if (auto it = open_local.find(c->version); it != open_local.end())
            for (const Room* r : it->second) {
                if (keep.size() >= limit) break;
                keep.push_back(describe(*r, false));
            }
        if (auto it = open_remote.find(c->version); it != open_remote.end())
            for (const std::string& k : it->second) {
                if (keep.size() >= limit) break;
                if (auto s = remote.find(k); s != remote.end()) keep.push_back(s->second);
            }
        for (auto& [k, r] : rooms) {
            if (keep.size() >= limit) break;
            if (r->version == c->version && r->visible && r->state != net::RoomState::Ended && !listed_open(*r))
                keep.push_back(describe(*r, false));
        }
        for (auto& [k, s] : remote) {
            if (keep.size() >= limit) break;
            if (s.version == c->version && s.visible && !listed_open(s)) keep.push_back(s);
        }
        std::vector<const SharedRoom*> list;
        for (auto& s : keep) list.push_back(&s);
        send_room_list(c, list);
    }
    void join_failed(Conn* c, net::JoinFailure f, const std::string& why, bool create, const std::string& winner = {}) {
        static const char* const kNames[] = {"none", "full", "gone", "invalid", "ended", "seat expired", "nickname taken", "draining"};
        std::size_t i = std::size_t(f);
        count_refusal(std::string("join ") + (i < std::size(kNames) ? kNames[i] : "other"), why);
        fbb.Clear();
        auto reason = fbb.CreateString(why);
        auto named = winner.empty() ? 0 : fbb.CreateString(winner);
        finish(fbb, w::Body::JoinFailed, w::CreateJoinFailed(fbb, std::uint8_t(f), reason, create, named));
        send(c);
    }
    void redirect(Conn* c, const std::string& name, const std::string& address) {
        fbb.Clear();
        finish(fbb, w::Body::Redirect, w::CreateRedirect(fbb, fbb.CreateString(name), fbb.CreateString(address)));
        send(c);
    }
    // A joiner of an existing room, however it got here: every room's rule applies.
    void admit_to(Room* r, Conn* c) {
        if (draining) return join_failed(c, net::JoinFailure::Draining, "the room service is shutting down", false);
        if (r->state == net::RoomState::Ended) return join_failed(c, net::JoinFailure::Ended, "the match of this room is over", false);
        // A held seat keeps its place for the player who may come back.
        if (int(r->members.size() + r->seats.held_count()) >= r->max_players)
            return join_failed(c, net::JoinFailure::Full, "the room is full", false);
        // Names shown in the match come from the player list: two alike would be one.
        if (r->seats.nickname_taken(c->nickname))
            return join_failed(c, net::JoinFailure::NicknameTaken, "another player of the room goes by that nickname", false);
        add_member(r, c);
    }
    void on_join(Conn* c, const w::JoinOrCreate* j) {
        std::string f = rules::text_fault(rules::view(j->room()), rules::kMaxRoomName);
        if (!f.empty()) return join_failed(c, net::JoinFailure::Invalid, "room name " + f, false);
        if (c->room) return refuse(c, kState, "already in a room");
        std::string name = rules::str(j->room());
        std::string key = room_key(c->version, name);
        if (draining) return join_failed(c, net::JoinFailure::Draining, "the room service is shutting down", false);
        if (auto it = rooms.find(key); it != rooms.end()) return admit_to(it->second.get(), c);
        if (auto it = remote.find(key); it != remote.end()) return redirect(c, name, it->second.address);
        if (j->max_players() < 1 || j->max_players() > rules::kMaxRoomPlayers)
            return join_failed(c, net::JoinFailure::Invalid,
                               "a room holds 1 to " + std::to_string(rules::kMaxRoomPlayers) + " players", true);
        if (int(rooms.size()) >= opt.max_rooms)
            return join_failed(c, net::JoinFailure::Invalid, "this shard holds as many rooms as it may", true);
        if (lobby) {
            // The claim goes to the lobby's thread; the join goes on when it answers.
            for (auto& [t, pj] : pending_joins)
                if (pj.peer == c->peer && pj.serial == c->serial) return refuse(c, kState, "already joining");
            std::uint64_t ticket = next_ticket++;
            if (!lobby->claim(ticket, c->version, name))
                return join_failed(c, net::JoinFailure::Invalid, "the shared lobby is busy; try again", true);
            pending_joins[ticket] = PendingJoin{c->peer, c->serial, name, j->visible(), j->max_players(), j->drop_on_leave()};
            return;
        }
        create_room(c, name, j->visible(), j->max_players(), j->drop_on_leave());
    }
    // Answers of the shared lobby to the claims of waiting joins.
    void finish_joins() {
        if (!lobby) return;
        for (auto& done : lobby->take_claims()) {
            auto it = pending_joins.find(done.ticket);
            if (it == pending_joins.end()) continue;
            PendingJoin pj = it->second;
            pending_joins.erase(it);
            auto ci = conns.find(pj.peer);
            if (ci == conns.end() || ci->second->serial != pj.serial) continue;  // gone, maybe its slot taken again
            Conn* c = ci->second.get();
            if (c->closing || c->room) continue;
            if (!done.ok) { join_failed(c, net::JoinFailure::Invalid, "the shared lobby is out of reach", true); continue; }
            if (!done.owner.empty() && done.owner != bound_public()) { redirect(c, pj.name, done.owner); continue; }
            std::string key = room_key(c->version, pj.name);
            if (auto r = rooms.find(key); r != rooms.end()) {  // made here while the claim was out
                admit_to(r->second.get(), c);
                continue;
            }
            if (int(rooms.size()) >= opt.max_rooms) {
                join_failed(c, net::JoinFailure::Invalid, "this shard holds as many rooms as it may", true);
                continue;
            }
            create_room(c, pj.name, pj.visible, pj.max_players, pj.drop_on_leave);
        }
    }
    void create_room(Conn* c, const std::string& name, bool visible, int max_players, bool drop_on_leave) {
        std::string key = room_key(c->version, name);
        auto r = std::make_unique<Room>();
        r->key = key; r->version = c->version; r->name = name;
        r->visible = visible; r->max_players = max_players; r->drop_on_leave = drop_on_leave;
        Room* rp = r.get();
        rp->tick_id = next_tick_id++;
        ticks.add(rp->tick_id, now());
        ticking[rp->tick_id] = rp;
        rooms.emplace(key, std::move(r));
        add_member(rp, c);
    }
    void on_resume(Conn* c, const w::Resume* m) {
        if (c->room) return refuse(c, kState, "already in a room");
        std::string f = rules::text_fault(rules::view(m->room()), rules::kMaxRoomName);
        if (!f.empty()) return join_failed(c, net::JoinFailure::Invalid, "room name " + f, false);
        std::string name = rules::str(m->room());
        std::string key = room_key(c->version, name);
        auto it = rooms.find(key);
        if (it == rooms.end()) {
            if (auto rt = remote.find(key); rt != remote.end()) return redirect(c, name, rt->second.address);
            return join_failed(c, net::JoinFailure::SeatExpired, "no seat of that room is held any more", false);
        }
        Room* r = it->second.get();
        // A drain lets the rooms finish their match, so a returning player still gets his seat.
        // A player back too late hears who won the match he missed the end of.
        if (r->state == net::RoomState::Ended)
            return join_failed(c, net::JoinFailure::Ended, "the match of this room is over", false, r->winner);
        auto actor = r->seats.reclaim(rules::str(m->token()));
        if (!actor)
            return join_failed(c, net::JoinFailure::SeatExpired, "no seat of that room is held for this token", false);
        // The seat's link may still be there, silent: it no longer speaks for the seat.
        for (auto& [p, other] : conns)
            if (other->parked_room == key && other->parked_actor == *actor) {
                other->parked_room.clear();
                other->parked_actor = 0;
            }
        add_member(r, c, *actor);
    }
    // The master hands over, or a player takes the role the master granted him.
    void on_request_master(Conn* c, const w::RequestMaster* m) {
        Room* r = c->room;
        if (!r) return refuse(c, kState, "not in a room");
        if (!r->member(m->actor())) return refuse(c, kInvalid, "no such player in the room");
        if (r->master == m->actor()) return;
        bool handover = c->actor == r->master;
        bool granted = m->actor() == c->actor && r->granted.count(c->actor);
        if (!handover && !granted)
            return refuse(c, kAuthority, "the master role is not granted to this player", false, "master claim");
        switch_master(r, m->actor());
    }
    int live_objects_of(Room* r, int actor) const {
        int n = 0;
        for (auto& [v, o] : r->objects) n += (o.creator == actor);
        return n;
    }
    void on_instantiate(Conn* c, const w::Instantiate* m) {
        Room* r = c->room;
        if (!r) return refuse(c, kState, "not in a room");
        std::string f = rules::text_fault(rules::view(m->template_name()), rules::kMaxTemplate);
        if (!f.empty()) return refuse(c, kInvalid, "template name " + f);
        ViewId v = m->view();
        ViewId lo = ViewId(c->actor) * rules::kViewsPerActor;
        if (c->actor >= std::numeric_limits<ViewId>::max() / rules::kViewsPerActor || v < lo ||
            v >= lo + rules::kViewsPerActor || r->objects.count(v))
            return refuse(c, kInvalid, "view " + std::to_string(v) + " is not free for this player");
        if (m->room_object() && r->master != c->actor) return refuse(c, kAuthority, "room objects come from the master only");
        if (live_objects_of(r, c->actor) >= opt.max_objects_per_player)
            return refuse(c, kLimit, "a player may hold " + std::to_string(opt.max_objects_per_player) + " objects");
        Obj o;
        o.view = v; o.templ = rules::str(m->template_name()); o.room_object = m->room_object();
        o.creator = c->actor; o.owner = o.room_object ? r->master : c->actor;
        if (m->position()) o.pos = *m->position();
        if (m->rotation()) o.rot = *m->rotation();
        auto& stored = r->objects[v] = o;
        fbb.Clear();
        finish(fbb, w::Body::ObjectCreated, w::CreateObjectCreated(fbb, object_entry(stored)));
        broadcast_others(r, c);
    }
    bool owns(Room* r, Conn* c, ViewId v, bool* exists) {
        if (v >= 1 && v < rules::kSceneViewLimit) { *exists = true; return r->master == c->actor; }
        auto it = r->objects.find(v);
        *exists = it != r->objects.end();
        if (!*exists) return false;
        return it->second.room_object ? r->master == c->actor : it->second.owner == c->actor;
    }
    void on_destroy(Conn* c, const w::Destroy* m) {
        Room* r = c->room;
        if (!r) return refuse(c, kState, "not in a room");
        bool exists = false;
        ViewId v = m->view();
        if (v < rules::kSceneViewLimit) return refuse(c, kInvalid, "scene views cannot be destroyed");
        if (!owns(r, c, v, &exists)) return refuse(c, exists ? kAuthority : kInvalid,
                                                   exists ? "not the owner of view " + std::to_string(v)
                                                          : "no view " + std::to_string(v) + " in this room");
        drop_view(r, v);
        fbb.Clear();
        finish(fbb, w::Body::ObjectDestroyed, w::CreateObjectDestroyed(fbb, v));
        broadcast_others(r, c);
    }
    // A refused call names its method, so a sender waiting on it (an echoed call) knows which.
    void refuse_call(Conn* c, const w::Call* m, RefuseCode code, const std::string& why, bool count = true,
                     const std::string& key = {}) {
        count_refusal(key.empty() ? refuse_key(code) : key, why);
        const std::string_view method = rules::view(m->method());
        const bool named = rules::text_fault(method, rules::kMaxMethod).empty();
        fbb.Clear();
        auto reason = fbb.CreateString(why);
        auto said = fbb.CreateString(named ? method.data() : "", named ? method.size() : 0);
        finish(fbb, w::Body::Refusal, w::CreateRefusal(fbb, code, reason, false, said));
        send(c);
        if (count && c->gate.strike(opt.strikes_to_disconnect)) kick(c, "too many refused requests");
    }
    void on_call(Conn* c, w::Message* msg, w::Call* m, const std::uint8_t* data, std::size_t n) {
        Room* r = c->room;
        if (!r) return refuse_call(c, m, kState, "not in a room");
        ViewId v = m->view();
        bool scene = v >= 1 && v < rules::kSceneViewLimit;
        if (!scene && !r->objects.count(v)) return refuse_call(c, m, kInvalid, "no view " + std::to_string(v) + " in this room");
        std::string f = rules::text_fault(rules::view(m->method()), rules::kMaxMethod);
        if (!f.empty()) return refuse_call(c, m, kInvalid, "method name " + f);
        std::string why;
        if (!rules::decode_args(m->args(), nullptr, &why)) return refuse_call(c, m, kInvalid, why);
        auto target = net::Target(m->target());
        if (m->target() > std::uint8_t(net::Target::Player)) return refuse_call(c, m, kInvalid, "unknown target");
        Conn* one = nullptr;
        if (target == net::Target::Player && !(one = r->member(m->target_actor())))
            return refuse_call(c, m, kInvalid, "no such player in the room");
        (void)msg;
        if (!m->mutate_sender(c->actor)) return refuse_call(c, m, kInvalid, "call without a sender slot");
        const CallRule* rule = call_rule(rules::view(m->method()));
        std::vector<std::uint8_t> stamped;
        std::string winner;  // named by the match's verdict
        if (rule) {
            std::vector<net::Arg> args;
            rules::decode_args(m->args(), &args, &why);
            if (rule->effect == CallEffect::EndsMatch && !args.empty() && std::holds_alternative<std::string>(args[0]))
                winner = std::get<std::string>(args[0]);
            CallFacts facts;
            bool exists = false;
            facts.sender = c->actor;
            facts.sender_is_master = r->master == c->actor;
            facts.sender_owns_view = owns(r, c, v, &exists);
            facts.nickname = &c->nickname;
            facts.target = target;
            facts.args = &args;
            facts.already_sent = r->once_sent.count(once_key(*rule, c->actor)) > 0;
            facts.seated = [r](const std::string& nick) { return r->seats.nickname_taken(nick); };
            std::string no = judge_call(*rule, facts);
            // Not a strike: an honest call may cross a hand-over or another device's padlock break.
            if (!no.empty()) return refuse_call(c, m, kAuthority, std::string(rule->method) + ": " + no, false, "call " + no);
            if (rule->effect == CallEffect::StampsAuthor) {
                if (args.empty() || !std::holds_alternative<std::string>(args[0]))
                    return refuse_call(c, m, kInvalid, std::string(rule->method) + " carries no line", false, "call malformed");
                args[0] = stamp_chat_line(std::get<std::string>(args[0]), c->nickname, rules::kMaxStringArg);
                flatbuffers::FlatBufferBuilder b(256);
                b.ForceDefaults(true);
                auto enc = rules::encode_args(b, args);
                auto method = b.CreateString(rule->method);
                finish(b, w::Body::Call, w::CreateCall(b, v, method, m->target(), m->target_actor(), enc, c->actor));
                stamped.assign(b.GetBufferPointer(), b.GetBufferPointer() + b.GetSize());
                data = stamped.data();
                n = stamped.size();
            }
        }
        bool buffered = target == net::Target::AllBuffered || target == net::Target::OthersBuffered;
        const bool chat = rule && rule->effect == CallEffect::StampsAuthor;
        if (buffered) {
            // Each player holds a share of the room's budget, so one cannot use up the others'.
            const int share_calls = std::max(1, opt.max_buffered_calls / std::max(1, r->max_players));
            const std::size_t share_bytes = opt.max_buffered_bytes / std::size_t(std::max(1, r->max_players));
            auto fits = [&] {
                const auto held = r->buffered_by.find(c->actor);
                const bool over_share = held != r->buffered_by.end() &&
                                        (held->second.first >= share_calls || held->second.second + n > share_bytes);
                return !over_share && int(r->buffered.size() + r->chat_lines.size()) < opt.max_buffered_calls &&
                       r->buffered_bytes + n <= opt.max_buffered_bytes;
            };
            // Chat makes way for itself: a sender's oldest line goes (late joiners read the last
            // lines), so chat never crowds the match's own history out nor is refused for room.
            while (chat && (int(r->chat_lines.size()) >= kBufferedChatLines || !fits())) {
                const bool full = int(r->chat_lines.size()) >= kBufferedChatLines;
                auto oldest = std::find_if(r->chat_lines.begin(), r->chat_lines.end(),
                                           [&](const Buffered& b) { return full || b.sender == c->actor; });
                if (oldest == r->chat_lines.end()) break;
                forget_buffered(r, *oldest);
                r->chat_lines.erase(oldest);
            }
            // Not a strike: a long match may fill an honest player's share.
            if (!fits()) return refuse_call(c, m, kLimit, "the room holds as many buffered calls as it may", false, "buffer full");
        }
        if (rule) {
            if (rule->once_a_room) r->once_sent.insert(once_key(*rule, c->actor));
            switch (rule->effect) {
                case CallEffect::StartsMatch:
                    if (r->state == net::RoomState::Waiting) {
                        r->state = net::RoomState::Playing;
                        r->started_at = now();
                        room_changed(*r, false);
                    }
                    break;
                case CallEffect::EndsMatch:
                    if (r->state != net::RoomState::Ended) {
                        if (r->state == net::RoomState::Waiting) r->started_at = now();
                        r->state = net::RoomState::Ended;
                        r->ended_at = now();
                        r->winner = winner;
                        room_changed(*r, false);  // reported removed: an ended room takes no one
                    }
                    break;
                case CallEffect::GrantsMaster: r->granted.insert(m->target_actor()); break;
                default: break;
            }
        }
        // An echoed call to all goes back to its sender too: his device applies it only now.
        const bool echo = m->echo() && (target == net::Target::All || target == net::Target::AllBuffered);
        switch (target) {
            case net::Target::All:
            case net::Target::AllBuffered:
            case net::Target::OthersBuffered:
                broadcast(r, data, n, true, rules::kReliableChannel, [&](Conn* x) { return echo || x != c; });
                break;
            case net::Target::MasterClient:
                if (Conn* mc = r->member(r->master)) send_bytes(mc, data, n, true, rules::kReliableChannel);
                break;
            case net::Target::Player: send_bytes(one, data, n, true, rules::kReliableChannel); break;
        }
        if (buffered) {
            (chat ? r->chat_lines : r->buffered)
                .push_back(Buffered{c->actor, v, std::vector<std::uint8_t>(data, data + n), ++r->buffered_seq});
            r->buffered_bytes += n;
            auto& [calls, bytes] = r->buffered_by[c->actor];
            ++calls;
            bytes += n;
        }
    }
    void on_stream(Conn* c, w::Stream* m, const std::uint8_t* data, std::size_t n) {
        Room* r = c->room;
        if (!r) return;  // a record in flight while leaving: nothing to relay
        bool exists = false;
        ViewId v = m->view();
        if (!owns(r, c, v, &exists)) {
            // Streams travel beside the reliable channel, so a first record may overtake the
            // creation of its own object: dropped quietly.
            if (!exists && v / rules::kViewsPerActor == c->actor) return;
            if (!exists) return refuse(c, kInvalid, "no view " + std::to_string(v) + " in this room");
            bool shared = v < rules::kSceneViewLimit || r->objects[v].room_object;
            // A record of the previous master crossing the hand-over is not an offence.
            if (shared) return;
            return refuse(c, kAuthority, "not the owner of view " + std::to_string(v));
        }
        if (m->data() && m->data()->size() > rules::kMaxStreamRecord) return refuse(c, kLimit, "stream record too long");
        if (!m->mutate_sender(c->actor)) return refuse(c, kInvalid, "stream without a sender slot");
        broadcast(r, data, n, false, rules::kStreamChannel, [&](Conn* x) { return x != c; });
    }
    void on_ping(Conn* c, const w::Ping* p) {
        if (c->room) {  // answered in the tick's datagram, with the time it waited
            c->ping_waiting = true;
            c->ping_client_time = p->client_time();
            c->ping_at = now();
            return;
        }
        fbb.Clear();
        finish(fbb, w::Body::Pong, w::CreatePong(fbb, p->client_time(), now(), 0, 0));
        send(c, false, rules::kStreamChannel);
    }
    // Rooms whose tick came: each member's outbox goes to the library, which packs it into one
    // datagram at the flush that ends this pass. True if anything was handed over.
    bool run_ticks(double t) {
        ticks.take_due(t, &due);
        bool any = false;
        const enet_uint32 heard_by = enet_time_get();
        silent_members.clear();
        for (std::uint64_t id : due) {
            auto it = ticking.find(id);
            if (it == ticking.end()) continue;
            Room* r = it->second;
            double next = ticks.next_tick(id);
            for (Conn* m : r->members) {
                if (m->ping_waiting) {
                    m->ping_waiting = false;
                    fbb.Clear();
                    finish(fbb, w::Body::Pong, w::CreatePong(fbb, m->ping_client_time, t, t - m->ping_at, next));
                    send(m, false, rules::kStreamChannel);
                }
                if (m->closing) continue;
                // Gone for the room at once, so its master role and its share of the match
                // move on; the link itself keeps the lobby's long time-out.
                if (quiet(m, heard_by) > enet_uint32(opt.peer_silence_ms)) silent_members.push_back(m);
                m->outbox.release(m->peer);
                flush_peer(m->peer);
                any = true;
            }
        }
        for (Conn* m : silent_members)
            if (m->room) remove_member(m, false, true);
        return any;
    }
    std::vector<Conn*> silent_members;  // found at this pass's ticks

    void on_receive(Conn* c, ENetPacket* p) {
        if (c->closing) return;
        double t = now();
        ++msgs_in;
        bytes_in += p->dataLength;
        if (p->dataLength == 1 && p->data[0] == Admission::kRefusedMark) {
            // A fragment of a message announced too long, never gathered: the reason once a
            // second, and one strike for each time it is told.
            if (t - c->last_oversize_note < 1.0) return;
            c->last_oversize_note = t;
            return refuse(c, kLimit, "message longer than " + std::to_string(opt.max_message_bytes) + " bytes");
        }
        if (!c->gate.admit(double(p->dataLength), t)) {
            count_refusal("flood", "too many messages from one connection");
            if (t - c->last_note >= 1.0) {  // told once a second, counted every time
                c->last_note = t;
                fbb.Clear();
                finish(fbb, w::Body::Refusal,
                       w::CreateRefusal(fbb, kLimit, fbb.CreateString("too many messages; some were dropped"), false));
                send(c);
            }
            if (c->gate.strike(opt.strikes_to_disconnect * 20)) kick(c, "kept flooding");
            return;
        }
        if (p->dataLength > opt.max_message_bytes)
            return refuse(c, kLimit, "message longer than " + std::to_string(opt.max_message_bytes) + " bytes");
        const w::Message* cm = rules::open(p->data, p->dataLength);
        if (!cm) return refuse(c, kInvalid, "malformed message");
        w::Message* m = w::GetMutableMessage(p->data);
        c->gate.forgive(t);
        c->last_heard = enet_time_get();
        if (!c->parked_room.empty()) {
            w::Body b = m->body_type();
            if (b == w::Body::JoinOrCreate || b == w::Body::Resume || b == w::Body::JoinLobby) {
                c->parked_room.clear();  // it goes elsewhere; the seat keeps its hold for a token
                c->parked_actor = 0;
            } else {
                unpark(c);
            }
        }
        if (!c->greeted) {
            if (m->body_type() != w::Body::Hello) return kick(c, "say hello first");
            return on_hello(c, m->body_as_Hello());
        }
        switch (m->body_type()) {
            case w::Body::JoinLobby: return on_join_lobby(c);
            case w::Body::LeaveLobby: return leave_lobby(c, true);
            case w::Body::JoinOrCreate: return on_join(c, m->body_as_JoinOrCreate());
            case w::Body::LeaveRoom:
                if (!c->room) return refuse(c, kState, "not in a room");
                return remove_member(c, true);
            case w::Body::RequestMaster: return on_request_master(c, m->body_as_RequestMaster());
            case w::Body::Instantiate: return on_instantiate(c, m->body_as_Instantiate());
            case w::Body::Destroy: return on_destroy(c, m->body_as_Destroy());
            case w::Body::Call:
                return on_call(c, m, static_cast<w::Call*>(m->mutable_body()), p->data, p->dataLength);
            case w::Body::Stream:
                return on_stream(c, static_cast<w::Stream*>(m->mutable_body()), p->data, p->dataLength);
            case w::Body::Ping: return on_ping(c, m->body_as_Ping());
            case w::Body::Resume: return on_resume(c, m->body_as_Resume());
            default: return refuse(c, kInvalid, "not a request a client sends");
        }
    }

    void on_event(ENetEvent& e) {
        switch (e.type) {
            case ENET_EVENT_TYPE_CONNECT: {
                admission->connected(e.peer->address.host, e.peer->address.port);
                if (long(conns.size()) >= opt.max_connections) {
                    enet_peer_disconnect_later(e.peer, kCloseFull);
                    return;
                }
                link_opened(e.peer->address);
                enet_peer_timeout(e.peer, 32, enet_uint32(opt.peer_timeout_ms), enet_uint32(opt.peer_timeout_ms));
                // Streams are already sparse; the library's habit of thinning unreliable
                // packets when round trips wobble would only make records go missing.
                enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                auto c = std::make_unique<Conn>();
                c->peer = e.peer;
                c->last_heard = enet_time_get();
                c->serial = next_serial++;
                c->gate = RateGate(opt.messages_per_second, opt.message_burst, opt.bytes_per_second, opt.byte_burst, now());
                e.peer->data = c.get();
                conns.emplace(e.peer, std::move(c));
                return;
            }
            case ENET_EVENT_TYPE_RECEIVE: {
                if (auto* c = static_cast<Conn*>(e.peer->data)) on_receive(c, e.packet);
                enet_packet_destroy(e.packet);
                return;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                auto it = conns.find(e.peer);
                if (it == conns.end()) {  // turned away as full, or never greeted
                    admission->closed(e.peer->address.host, e.peer->address.port);
                    if (!links_from.count(address_key(e.peer->address)) &&
                        !admission->half_open_at(e.peer->address.host, e.peer->address.port))
                        datagram_batch::forget(hosts[0]->socket, e.peer->address.host, e.peer->address.port);
                    return;
                }
                link_closed(e.peer->address);
                leave_everything(it->second.get(), e.data != rules::kGoodbyeLeaving);
                e.peer->data = nullptr;
                conns.erase(it);
                return;
            }
            default: return;
        }
    }

    core::Status open_hosts() {
        std::call_once(g_enet_once, [] { enet_initialize(); });
        ticks = TickSchedule(opt.tick_hz, opt.pass_interval_us / 1e6);
        AdmissionLimits lim;
        lim.half_open_per_address = opt.half_open_per_address;
        lim.half_open_total = opt.half_open_total;
        lim.handshake_s = opt.handshake_ms / 1000.0;
        lim.max_message_bytes = opt.max_message_bytes;
        lim.incomplete_bytes = opt.max_incomplete_bytes;
        lim.incomplete_per_link = opt.max_incomplete_per_link;
        admission = std::make_unique<Admission>(lim);
        std::string host;
        int port = 0;
        if (!split_address(opt.listen, &host, &port)) return core::Status::fail("listen address must be HOST:PORT, got " + opt.listen);
        ENetAddress addr;
        if (enet_address_set_host_ip(&addr, host.c_str()) != 0 && enet_address_set_host(&addr, host.c_str()) != 0)
            return core::Status::fail("cannot resolve " + host);
        addr.port = enet_uint16(port);
        int n = std::max(1, (opt.max_connections + kPeersPerHost - 1) / kPeersPerHost);
        // Slots beyond the limit: links still saying goodbye hold theirs a while, and a client
        // over the limit gets a slot long enough to hear "full" instead of silence.
        int each = (opt.max_connections + n - 1) / n;
        std::size_t peers = std::size_t(std::min(4095, each + each / 8 + 64));
        for (int i = 0; i < n; ++i) {
            // The first host owns the one socket; the others number their own peers and send
            // and receive through it, each given the addresses it serves.
            ENetHost* h = enet_host_create(i == 0 ? &addr : nullptr, peers, rules::kChannels, 0, 0);
            if (!h) return core::Status::fail(i == 0 ? "cannot listen on " + opt.listen + " (in use?)" : "cannot create a host");
            h->duplicatePeers = peers;
            if (i == 0) {
                // Bursts of many small datagrams: deep socket queues lose none of them.
                enet_socket_set_option(h->socket, ENET_SOCKOPT_RCVBUF, 1 << 23);
                enet_socket_set_option(h->socket, ENET_SOCKOPT_SNDBUF, 1 << 23);
                ENetAddress got;
                enet_socket_get_address(h->socket, &got);
                addr.port = got.port;
                datagram_batch::adopt(h->socket);
                datagram_batch::set_filter(h->socket, &Impl::admit, this);
                if (n > 1) datagram_batch::share(h->socket, h->socket, int(peers));
            } else {
                // Its own socket would only hold a port; a plain unbound one keeps a descriptor.
                enet_socket_destroy(h->socket);
                h->socket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
                h->address = hosts[0]->address;
                if (h->socket < 0 || !datagram_batch::share(hosts[0]->socket, h->socket, int(peers))) {
                    enet_host_destroy(h);
                    return core::Status::fail("cannot share the socket among hosts");
                }
            }
            // A client's call arrives just before its room's tick: the acknowledgement rides in it.
            datagram_batch::hold_acks(h->socket, ticks.period());
            if (i == 0) datagram_batch::allow_hold(h->socket, 0, 0, 0, false);  // members only, from the start
            // What one peer's incomplete and unread messages may hold. (The library's packet
            // size limit binds sends as well, and room lists are larger than any request: the
            // size of a request is checked at its first fragment, by the admission filter.)
            h->maximumWaitingData = opt.max_waiting_bytes;
            peer_slots.push_back(h->peerCount);
            hosts.push_back(h);
        }
        bound = host + ":" + std::to_string(addr.port);
        return core::Status::ok();
    }

    // The library notices a dead link only at its next resend, which backs off well past the
    // time-out; a peer heard from by nothing at all for the time-out is let go here.
    // Milliseconds since anything came from the link: any datagram is proof of life, the
    // library's acknowledgements and pings too.
    static enet_uint32 quiet(const Conn* c, enet_uint32 t) {
        return std::min(ENET_TIME_DIFFERENCE(t, c->peer->lastReceiveTime), ENET_TIME_DIFFERENCE(t, c->last_heard));
    }
    // Links silent past the lobby's time-out close. Room members are looked at each tick of
    // their room (run_ticks), so this walk of every link runs once a second, not once a tick.
    void drop_silent() {
        enet_uint32 t = enet_time_get();
        std::vector<ENetPeer*> dead;
        std::vector<Conn*> silent;
        for (auto& [p, c] : conns) {
            if (p->state != ENET_PEER_STATE_CONNECTED) continue;
            enet_uint32 q = quiet(c.get(), t);
            if (q > enet_uint32(opt.peer_timeout_ms)) dead.push_back(p);
            else if (c->room && q > enet_uint32(opt.peer_silence_ms)) silent.push_back(c.get());
        }
        for (Conn* c : silent) remove_member(c, false, true);
        for (ENetPeer* p : dead) {
            link_closed(p->address);
            leave_everything(conns[p].get(), true);
            p->data = nullptr;
            enet_peer_reset(p);
            conns.erase(p);
        }
    }

    // First pass of a drain tells every room; true once the shard may stop.
    bool drain_step(double t) {
        if (!drain_told) {
            drain_told = true;
            drain_until = t + opt.drain_s;
            std::fprintf(stderr, "aranea-rooms: draining: no new joins, stopping when the rooms are empty\n");
            fbb.Clear();
            finish(fbb, w::Body::Refusal,
                   w::CreateRefusal(fbb, kState, fbb.CreateString("the room service is shutting down; finish the match"), false));
            for (auto& [k, r] : rooms) broadcast_others(r.get(), nullptr);
        }
        return players == 0 || t >= drain_until;
    }

    void update_stats(double t) {
        double dt = t - last_rate_t;
        if (dt < 1.0) return;
        std::lock_guard lk(stats_mu);
        snapshot.rooms = long(rooms.size());
        snapshot.players = players;
        snapshot.connections = long(conns.size());
        snapshot.messages_per_s = double(msgs_in - last_msgs) / dt;
        snapshot.bytes_in_per_s = double(bytes_in - last_in) / dt;
        snapshot.bytes_out_per_s = double(bytes_out - last_out) / dt;
        snapshot.refused = refused;
        snapshot.kicked = kicked;
        snapshot.refusals_by_reason = refusal_counts;
        snapshot.kicks_by_reason = kick_counts;
        snapshot.draining = draining;
        long held = 0;
        for (const std::string& k : rooms_holding)
            if (auto it = rooms.find(k); it != rooms.end()) held += long(it->second->seats.held_count());
        snapshot.held_seats = held;
        std::uint64_t din = 0, dout = 0, dropped = 0, filtered = 0;
        for (ENetHost* h : hosts) {
            datagram_batch::Counters c = datagram_batch::counters(h->socket);
            din += c.received; dout += c.sent; dropped += c.dropped; filtered += c.filtered;
        }
        snapshot.datagrams_in_per_s = double(din - last_dgrams_in) / dt;
        snapshot.datagrams_out_per_s = double(dout - last_dgrams_out) / dt;
        snapshot.datagrams_dropped = long(dropped);
        snapshot.datagrams_in = din;
        snapshot.datagrams_out = dout;
        snapshot.datagrams_refused = long(filtered);
        snapshot.half_open = admission->half_open();
        snapshot.lobby_waiting = lobby ? long(lobby->waiting()) : 0;
        snapshot.lobby_lag_s = lobby ? lobby->lag() : 0;
        last_dgrams_in = din; last_dgrams_out = dout;
        last_msgs = msgs_in; last_in = bytes_in; last_out = bytes_out;
        last_rate_t = t;
    }

    void close_hosts() {
        for (std::size_t i = hosts.size(); i-- > 0;) {  // the socket's owner last
            datagram_batch::release(hosts[i]->socket);
            hosts[i]->peerCount = peer_slots[i];  // the library resets every slot it made
            enet_host_destroy(hosts[i]);
        }
        hosts.clear();
        peer_slots.clear();
    }

    // The library walks every slot below its count on each pass, used or not. New links take
    // the lowest free slot, so the count is kept just above the highest slot in use, with
    // room for the links that may knock during one pass.
    void trim_slots(std::size_t i) {
        ENetHost* h = hosts[i];
        std::size_t top = h->peerCount;
        while (top > 0 && h->peers[top - 1].state == ENET_PEER_STATE_DISCONNECTED) --top;
        // With slot 800 the highest in use, the count becomes 800 + 64 + 100 = 964, never more
        // than were created.
        h->peerCount = std::min(peer_slots[i], top + kSpareSlots + top / 8);
    }

    // Empties the rooms, says goodbye on each link, publishes the removals and waits briefly for
    // the answers. The hosts are closed last.
    void shutdown() {
        for (auto& [p, c] : conns) {
            leave_everything(c.get());
            enet_peer_disconnect(p, kCloseShutdown);
        }
        // Leaving emptied the rooms, so this tells the other shards that they are gone.
        flush_lobby();
        for (ENetHost* h : hosts) {
            // Two steps: ENet hands its queued packets to the batch, and the flush after it hands
            // the batch to the kernel.
            enet_host_flush(h);
            datagram_batch::flush(h->socket);
        }
        // A short grace so the goodbyes leave the machine.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(150);
        while (std::chrono::steady_clock::now() < until && !conns.empty()) {
            ENetEvent e;
            bool any = false;
            for (ENetHost* h : hosts) {
                datagram_batch::new_pass(h->socket);
                while (enet_host_service(h, &e, 0) > 0) {
                    any = true;
                    if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
                    // A disconnect event means the other side has confirmed; once none are left
                    // the wait ends early.
                    if (e.type == ENET_EVENT_TYPE_DISCONNECT) conns.erase(e.peer);
                }
                datagram_batch::flush(h->socket);
            }
            if (!any) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        conns.clear();
        rooms.clear();
        close_hosts();
    }
};

RoomService::RoomService(ServiceOptions options) : impl_(std::make_unique<Impl>()) { impl_->opt = std::move(options); }

RoomService::~RoomService() {
    stop();
    if (thread_.joinable()) thread_.join();
    // Hosts are still open here only if the service was opened and never run, since run shuts down
    // by itself.
    if (!impl_->hosts.empty()) impl_->shutdown();
}

core::Status RoomService::open() {
    if (!impl_->hosts.empty()) return core::Status::ok();
    core::Status s = impl_->open_hosts();
    if (!s) return s;
    if (!impl_->opt.lobby_url.empty()) {
        auto lobby = SharedLobby::open(impl_->opt.lobby_url, impl_->bound_public(), impl_->opt.registry_ttl_s);
        if (!lobby) {
            impl_->close_hosts();
            return core::Status::fail(lobby.why());
        }
        std::vector<SharedRoom> all;
        if (lobby.value()->snapshot(&all)) impl_->apply_snapshot(all);
        impl_->lobby = std::make_unique<RedisWorker>(std::move(lobby.value()), std::size_t(impl_->opt.max_lobby_queue));
        impl_->dirty.clear();
        impl_->dirty_order.clear();
    }
    return core::Status::ok();
}

void RoomService::run() {
    Impl& m = *impl_;
    std::vector<pollfd> fds;
    fds.push_back(pollfd{m.hosts[0]->socket, POLLIN, 0});  // the one socket every host shares
    double next_lobby = 0, next_stats = m.opt.stats_interval_s > 0 ? m.opt.stats_interval_s : 1e300;
    double next_refresh = 0, next_resync = m.opt.registry_ttl_s, next_trim = 2, next_sweep = 0;
    double last_pass = 0, pass_gap = m.opt.pass_interval_us / 1e6;
    while (!m.stop.load(std::memory_order_relaxed)) {
        ::poll(fds.data(), fds.size(), 2);
        // Under load a pass waits for the next point of the pass grid, where the rooms' ticks
        // fall: each pass relays a batch, every peer is walked less often, and a tick is
        // served as it comes rather than up to a pass later.
        if (pass_gap > 0) {
            double ahead = (std::floor(last_pass / pass_gap) + 1) * pass_gap - m.now();
            if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(ahead));
        }
        last_pass = m.now();
        double t = last_pass;
        if (t >= next_lobby) {
            m.expire_handshakes(t);
            if (t >= next_sweep) {
                m.drop_silent();
                next_sweep = t + 1.0;
            }
            m.expire_holds();
            if (m.draining && m.drain_step(t)) break;
            m.take_remote_changes();
            m.take_snapshot();
            m.finish_joins();
            m.flush_lobby();
            next_lobby = t + 0.1;
        }
        // Each service pass walks every peer slot of its host, so the loop makes as few as it
        // can: the last call of a host, the one that finds nothing more, also sends what the
        // handlers queued.
        ENetEvent e;
        for (std::size_t i = 0; i < m.hosts.size(); ++i) {
            ENetHost* h = m.hosts[i];
            m.trim_slots(i);
            datagram_batch::new_pass(h->socket);
            // A few receive rounds so one busy host cannot starve the others; a round ends
            // early once the socket is found empty, and queued events drain without walks.
            for (int round = 0; round < 8; ++round) {
                int r = enet_host_service(h, &e, 0);
                while (r > 0) {
                    m.on_event(e);
                    r = enet_host_check_events(h, &e);
                }
                if (datagram_batch::drained(h->socket)) break;
            }
            // What the handlers queued for links outside rooms leaves with the next service
            // walk, a pass later; what room members are owed leaves at their room's tick.
        }
        m.run_ticks(m.now());  // each member's datagram leaves at once, one peer at a time
        datagram_batch::flush(m.hosts[0]->socket);  // the one socket, every host's datagrams
        if (m.lobby && t >= next_refresh) {
            std::vector<SharedRoom> mine;
            for (auto& [k, r] : m.rooms)
                if (r->state != net::RoomState::Ended) mine.push_back(m.describe(*r, false));
            m.lobby->refresh(mine);
            next_refresh = t + std::max(1.0, m.opt.registry_ttl_s / 3.0);
        }
        if (m.lobby && t >= next_resync) {
            m.resync_remote();
            next_resync = t + std::max(1.0, m.opt.registry_ttl_s / 2.0);
        }
        if (t >= next_trim) {
            // Bursts (room lists to a crowd joining the lobby) leave freed memory the
            // allocator keeps; handed back, the shard's size follows what it holds.
            malloc_trim(0);
            next_trim = t + 2;
        }
        m.update_stats(t);
        if (t >= next_stats || stats_wanted_.exchange(false)) {
            std::printf("%s\n", format(stats()).c_str());
            std::fflush(stdout);
            if (t >= next_stats) next_stats = t + m.opt.stats_interval_s;
        }
    }
    m.shutdown();
}

// Opens on the caller's thread, so a failure comes back as a status, and starts the loop on its
// own thread only after that.
core::Status RoomService::start() {
    core::Status s = open();
    if (!s) return s;
    thread_ = std::thread([this] { run(); });
    return core::Status::ok();
}

void RoomService::stop() { impl_->stop = true; }
void RoomService::drain() { impl_->draining = true; }
bool RoomService::draining() const { return impl_->draining; }

std::string RoomService::address() const { return impl_->bound; }

// Returns a copy taken under the lock, so other threads may call it. The figures are those of the
// last update, normally about a second old at most.
ServiceStats RoomService::stats() const {
    std::lock_guard lk(impl_->stats_mu);
    return impl_->snapshot;
}

std::string RoomService::format(const ServiceStats& s) {
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "rooms=%ld players=%ld connections=%ld messages_per_s=%.0f bytes_in_per_s=%.0f "
                  "bytes_out_per_s=%.0f datagrams_in_per_s=%.0f datagrams_out_per_s=%.0f datagrams_dropped=%ld "
                  "refused=%ld kicked=%ld datagrams_refused=%ld half_open=%ld lobby_waiting=%ld lobby_lag_s=%.1f",
                  s.rooms, s.players, s.connections, s.messages_per_s, s.bytes_in_per_s, s.bytes_out_per_s,
                  s.datagrams_in_per_s, s.datagrams_out_per_s, s.datagrams_dropped, s.refused, s.kicked,
                  s.datagrams_refused, s.half_open, s.lobby_waiting, s.lobby_lag_s);
    return buf;
}

}  // namespace aranea::rooms
