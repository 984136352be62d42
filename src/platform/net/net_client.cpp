#include "platform/net/net_client.h"

#include <enet/enet.h>
#include <enet/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/net/wire.h"

namespace aranea::net {

namespace w = aranea::wire;
namespace rules = wire_rules;
using core::Status;

namespace {

std::once_flag g_enet_once;
double steady_now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
constexpr int kMaxRedirects = 3;
// A ping goes only where nothing else went for this long (any traffic proves the link alive),
// and at least this often for the round trip and the clock.
constexpr double kPingWhenIdle = 1.0;
constexpr double kPingAtLeast = 3.0;
// A record leaves this long before the room's tick on the shard: a frame late is still in time.
constexpr double kTickLead = 0.02;

// Wraps body in a Message, which closes the buffer, and copies the bytes out, so the builder can
// be cleared and reused while the result waits in outbox.
template <class T>
std::vector<std::uint8_t> finish(flatbuffers::FlatBufferBuilder& fbb, w::Body type, flatbuffers::Offset<T> body) {
    fbb.Finish(w::CreateMessage(fbb, type, body.Union()));
    return std::vector<std::uint8_t>(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// Position and rotation may be absent from the message; the defaults of NetObject then stay. The
// glm::quat constructor takes w first.
NetObject to_object(const w::ObjectEntry* o) {
    NetObject n;
    n.view = o->view();
    n.template_name = rules::str(o->template_name());
    n.ownership = o->room_object() ? Ownership::Room : Ownership::Player;
    n.owner = o->owner();
    n.creator = o->creator();
    if (o->position()) n.position = glm::vec3(o->position()->x(), o->position()->y(), o->position()->z());
    if (o->rotation()) n.rotation = glm::quat(o->rotation()->w(), o->rotation()->x(), o->rotation()->y(), o->rotation()->z());
    return n;
}

// Accepts HOST:PORT, split at the last colon. A numeric IP is tried first, because only a host
// name needs the lookup, which can block.
bool parse_address(const std::string& hp, ENetAddress* out) {
    auto c = hp.rfind(':');
    if (c == std::string::npos || c == 0 || c + 1 >= hp.size()) return false;
    std::string host = hp.substr(0, c);
    char* end = nullptr;
    long port = std::strtol(hp.c_str() + c + 1, &end, 10);
    // The number must run to the end of the text: "5055" passes, "5055x" leaves end on the x and
    // is refused. A number too big for long saturates and fails the range test.
    if (*end != '\0' || port < 1 || port > 65535) return false;
    if (enet_address_set_host_ip(out, host.c_str()) != 0 && enet_address_set_host(out, host.c_str()) != 0) return false;
    out->port = enet_uint16(port);
    return true;
}

}  // namespace

// What the network thread hands the caller's thread: an event and the room state it carries.
struct Incoming {
    Event ev;
    std::vector<Player> players;
    std::vector<NetObject> objects;
    int master = 0;
    bool redirecting = false;
    std::string token;  // JoinedRoom: the seat's resume token
};

struct Outgoing {
    std::vector<std::uint8_t> bytes;
    bool reliable = true;
    std::uint8_t channel = rules::kReliableChannel;
    bool join = false;  // a join request, kept to repeat it where a redirect leads
    std::string room;
    RoomOptions options;
    std::string resume_token;  // the join is a return to this seat
};

struct NetClient::Impl {
    ClientSettings settings;

    // ---- caller's thread
    bool connecting = false, connected = false, in_lobby = false, joining = false, in_room = false;
    std::string room;
    std::vector<Player> players;
    int actor = 0, master = 0;
    std::string seat_token;  // of the last seat taken; kept past a drop for the return
    std::map<ViewId, NetObject> objects;
    struct Writer { StreamWriteFn fn; double next = 0, last = -1e9; std::uint32_t seq = 0; };
    std::map<ViewId, Writer> writers;
    double send_rate = 10.0;
    // Counts within this player's own block of view numbers. It restarts at 1 for a new room, and
    // destroying an object does not give its number back.
    int next_view = 1;
    // Their effect on the room state is already applied when they are queued, so poll returns them
    // without passing them through apply.
    std::vector<Event> local;  // events this device raises for itself
    flatbuffers::FlatBufferBuilder fbb{256};

    // ---- shared
    std::mutex mu;
    std::vector<Outgoing> outbox;
    std::deque<Incoming> inbox;
    std::map<std::pair<ViewId, int>, std::pair<std::uint32_t, Incoming>> streams;  // newest record per view and sender
    std::atomic<bool> stop{false};
    std::atomic<bool> want_disconnect{false};
    std::atomic<int> ping{0};
    std::atomic<double> offset{0.0};  // server clock minus local steady clock
    std::atomic<double> tick_period{0.0}, tick_anchor{0.0};  // the room's ticks on the shard's clock
    std::atomic<int> tick_news{0};
    int tick_seen = 0;  // game thread
    std::thread thread;

    // ---- network thread
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool net_connected = false, greeted = false;
    std::string fatal_reason;
    std::string pending_room;
    RoomOptions pending_options;
    std::string pending_token;
    std::string redirect_to;
    int redirects = 0;
    double best_rtt = 1e9;
    double last_sent = 0, last_ping = 0;
    double rtt_smooth = -1;
    std::map<std::pair<ViewId, int>, std::uint32_t> last_seq;
    void forget_records_of(int actor) {
        std::erase_if(last_seq, [actor](const auto& kv) { return kv.first.second == actor; });
    }

    ~Impl() { halt(); }

    // Blocks until net_loop notices stop, so a goodbye wait or a name lookup in progress is sat
    // out first. Without a running thread it just sets the flag, which lets connect() and the
    // destructor call it at any time.
    void halt() {
        stop = true;
        if (thread.joinable()) thread.join();
    }

    // A call as the caller asked it; echo: heard back from the shard, not at once.
    Status send_call(ViewId v, const std::string& method, Target target, std::vector<Arg> args, int target_actor,
                     bool echo);
    void post(std::vector<std::uint8_t> bytes, bool reliable = true, std::uint8_t ch = rules::kReliableChannel) {
        std::lock_guard lk(mu);
        Outgoing o;
        o.bytes = std::move(bytes);
        o.reliable = reliable;
        o.channel = ch;
        outbox.push_back(std::move(o));
    }
    void push(Incoming in) {
        std::lock_guard lk(mu);
        inbox.push_back(std::move(in));
    }
    void push_event(EventKind k) {
        Incoming in;
        in.ev.kind = k;
        push(std::move(in));
    }

    // ---- network thread
    bool dial(const std::string& address) {
        ENetAddress a;
        if (!parse_address(address, &a)) return false;
        if (host) enet_host_destroy(host);
        host = enet_host_create(nullptr, 1, rules::kChannels, 0, 0);
        if (!host) return false;
        peer = enet_host_connect(host, &a, rules::kChannels, 0);
        net_connected = false;
        greeted = false;
        return peer != nullptr;
    }
    void send_now(const std::vector<std::uint8_t>& b, bool reliable, std::uint8_t ch) {
        if (!peer || !net_connected) return;
        ENetPacket* p = enet_packet_create(b.data(), b.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        if (enet_peer_send(peer, ch, p) < 0) enet_packet_destroy(p);
        else last_sent = steady_now();
    }
    void hello() {
        flatbuffers::FlatBufferBuilder f;
        auto b = finish(f, w::Body::Hello, w::CreateHello(f, rules::kProtocol, f.CreateString(settings.version),
                                                          f.CreateString(settings.nickname)));
        send_now(b, true, rules::kReliableChannel);
    }
    void send_ping(double t) {
        flatbuffers::FlatBufferBuilder f;
        send_now(finish(f, w::Body::Ping, w::CreatePing(f, t)), false, rules::kStreamChannel);
        last_ping = t;
    }

    void net_loop() {
        double deadline = steady_now() + settings.connect_timeout_ms / 1000.0;
        DisconnectCause cause = DisconnectCause::Unreachable;
        bool ended = false;
        if (!dial(settings.address)) {
            Incoming in;
            in.ev.kind = EventKind::Disconnected;
            in.ev.cause = DisconnectCause::Unreachable;
            in.ev.reason = "cannot reach " + settings.address;
            push(std::move(in));
            return;
        }
        std::string reason;
        while (!ended) {
            if (stop) {
                if (peer && net_connected) {
                    enet_peer_disconnect_now(peer, rules::kGoodbyeLeaving);
                    enet_host_flush(host);
                }
                break;
            }
            double t = steady_now();
            if (want_disconnect.exchange(false)) {
                if (peer && net_connected) {
                    enet_peer_disconnect(peer, rules::kGoodbyeLeaving);
                    // Gives the goodbye a moment to be acknowledged, then lets go anyway.
                    double until = t + 0.25;
                    ENetEvent e;
                    while (steady_now() < until && enet_host_service(host, &e, 5) >= 0) {
                        if (e.type == ENET_EVENT_TYPE_DISCONNECT) break;
                        if (e.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(e.packet);
                    }
                    enet_peer_reset(peer);
                }
                cause = DisconnectCause::ClientRequest;
                reason = "left";
                break;
            }
            if (!greeted && t > deadline) {
                if (!pending_room.empty() && redirects > 0) {
                    // The lobby still named a shard that no longer answers.
                    Incoming in;
                    in.ev.kind = EventKind::JoinFailed;
                    in.ev.failure = JoinFailure::Gone;
                    in.ev.reason = "the room's shard does not answer";
                    push(std::move(in));
                }
                cause = DisconnectCause::Unreachable;
                reason = "no room service answered at " + (redirect_to.empty() ? settings.address : redirect_to);
                if (peer) enet_peer_reset(peer);
                break;
            }
            {
                std::vector<Outgoing> out;
                {
                    std::lock_guard lk(mu);
                    out.swap(outbox);
                }
                for (auto& o : out) {
                    if (o.join) {
                        pending_room = o.room;
                        pending_options = o.options;
                        pending_token = o.resume_token;
                        redirects = 0;
                    }
                    send_now(o.bytes, o.reliable, o.channel);
                }
            }
            if (greeted && (t - last_sent >= kPingWhenIdle || t - last_ping >= kPingAtLeast)) send_ping(t);
            // Resends back off past the time-out; silence for the time-out itself ends the link.
            if (greeted && peer && net_connected &&
                ENET_TIME_DIFFERENCE(enet_time_get(), peer->lastReceiveTime) > enet_uint32(settings.peer_timeout_ms)) {
                enet_peer_reset(peer);
                peer = nullptr;
                cause = DisconnectCause::Timeout;
                reason = "the room service stopped answering";
                break;
            }
            ENetEvent e;
            int r = enet_host_service(host, &e, 1);
            while (r > 0) {
                if (e.type == ENET_EVENT_TYPE_CONNECT) {
                    net_connected = true;
                    enet_peer_timeout(peer, 32, enet_uint32(settings.peer_timeout_ms), enet_uint32(settings.peer_timeout_ms));
                    enet_peer_throttle_configure(peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                    hello();
                } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    on_packet(e.packet->data, e.packet->dataLength);
                    enet_packet_destroy(e.packet);
                } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                    if (!redirect_to.empty()) {
                        deadline = steady_now() + settings.connect_timeout_ms / 1000.0;
                        if (!follow_redirect()) {
                            ended = true;
                            cause = DisconnectCause::Unreachable;
                            reason = "the room's shard is out of reach";
                            peer = nullptr;
                            break;
                        }
                    } else {
                        ended = true;
                        switch (e.data) {
                            case 1: cause = DisconnectCause::VersionRefused; break;
                            case 2: cause = DisconnectCause::Refused; break;
                            case 3: cause = DisconnectCause::ServerFull; reason = "the room service is full"; break;
                            case 4: cause = DisconnectCause::ServerShutdown; reason = "the room service stopped"; break;
                            default:
                                cause = greeted ? DisconnectCause::Timeout : DisconnectCause::Unreachable;
                                reason = greeted ? "the room service stopped answering" : "no room service answered";
                        }
                        if (!fatal_reason.empty()) reason = fatal_reason;
                        peer = nullptr;
                        break;
                    }
                }
                r = enet_host_service(host, &e, 0);
            }
            if (host) enet_host_flush(host);
        }
        if (host) {
            enet_host_destroy(host);
            host = nullptr;
        }
        peer = nullptr;
        if (!stop) {
            Incoming in;
            in.ev.kind = EventKind::Disconnected;
            in.ev.cause = cause;
            in.ev.reason = reason;
            push(std::move(in));
        }
    }

    // False when the named shard cannot even be dialled: the join failed and the link is gone.
    bool follow_redirect() {
        // Cleared before dialling, so that a later DISCONNECT counts as the end of the link and
        // not as another redirect.
        std::string to = redirect_to;
        redirect_to.clear();
        if (dial(to)) return true;
        Incoming in;
        in.ev.kind = EventKind::JoinFailed;
        in.ev.failure = JoinFailure::Gone;
        in.ev.reason = "the room's shard is out of reach";
        push(std::move(in));
        return false;
    }

    void on_packet(const std::uint8_t* data, std::size_t n) {
        const w::Message* m = rules::open(data, n);
        if (!m) return;  // a shard never sends these; nothing to trust in it
        Incoming in;
        Event& ev = in.ev;
        switch (m->body_type()) {
            case w::Body::Welcome: {
                greeted = true;
                best_rtt = 1e9;
                offset = m->body_as_Welcome()->server_time() - steady_now();
                tick_period = m->body_as_Welcome()->tick_period();
                send_ping(steady_now());
                if (!pending_room.empty()) {  // arrived here by redirect: ask again, quietly
                    if (pending_token.empty()) send_join(pending_room, pending_options);
                    else send_resume(pending_room, pending_token);
                    return;
                }
                ev.kind = EventKind::Connected;
                break;
            }
            case w::Body::Refusal: {
                auto* r = m->body_as_Refusal();
                if (r->fatal()) {
                    fatal_reason = rules::str(r->reason());
                    return;
                }
                ev.kind = EventKind::Refused;
                ev.reason = rules::str(r->reason());
                ev.method = rules::str(r->method());
                break;
            }
            case w::Body::LobbyJoined: ev.kind = EventKind::JoinedLobby; break;
            case w::Body::LobbyLeft: ev.kind = EventKind::LeftLobby; break;
            case w::Body::RoomList: {
                ev.kind = EventKind::RoomListUpdate;
                if (auto* rs = m->body_as_RoomList()->rooms())
                    for (auto* r : *rs)
                        ev.rooms.push_back(RoomInfo{rules::str(r->name()), r->players(), r->max_players(), r->visible(),
                                                    r->removed(), RoomState(std::min<int>(r->state(), int(RoomState::Ended))),
                                                    double(r->seconds_played())});
                break;
            }
            case w::Body::Joined: {
                auto* j = m->body_as_Joined();
                pending_room.clear();
                pending_token.clear();
                redirects = 0;
                ev.kind = EventKind::JoinedRoom;
                ev.resumed = j->resumed();
                in.token = rules::str(j->resume_token());
                ev.room_name = rules::str(j->room());
                ev.actor = j->actor();
                in.master = j->master();
                if (j->players()) for (auto* p : *j->players()) in.players.push_back(Player{p->actor(), rules::str(p->nickname())});
                if (j->objects()) for (auto* o : *j->objects()) in.objects.push_back(to_object(o));
                last_seq.clear();
                break;
            }
            case w::Body::JoinFailed: {
                auto* f = m->body_as_JoinFailed();
                pending_room.clear();
                pending_token.clear();
                ev.kind = f->create() ? EventKind::CreateFailed : EventKind::JoinFailed;
                ev.failure = JoinFailure(std::min<int>(f->failure(), int(JoinFailure::Draining)));
                ev.reason = rules::str(f->reason());
                ev.winner = rules::text_fault(rules::view(f->winner()), rules::kMaxNickname).empty() ? rules::str(f->winner()) : "";
                break;
            }
            case w::Body::Redirect: {
                auto* r = m->body_as_Redirect();
                if (++redirects > kMaxRedirects || pending_room.empty()) {
                    pending_room.clear();
                    ev.kind = EventKind::JoinFailed;
                    ev.failure = JoinFailure::Gone;
                    ev.reason = "the room moved too often";
                    break;
                }
                redirect_to = rules::str(r->address());
                in.redirecting = true;
                ev.kind = EventKind::LeftLobby;  // the new shard starts outside its lobby
                enet_peer_disconnect(peer, 0);
                break;
            }
            case w::Body::RoomLeft: ev.kind = EventKind::LeftRoom; break;
            case w::Body::PlayerEntered: {
                auto* p = m->body_as_PlayerEntered()->player();
                if (!p) return;
                ev.kind = EventKind::PlayerEntered;
                ev.player = Player{p->actor(), rules::str(p->nickname())};
                // A player back in his seat on a new link numbers his records from the start again.
                forget_records_of(p->actor());
                break;
            }
            case w::Body::PlayerLeft:
                ev.kind = EventKind::PlayerLeft;
                ev.actor = m->body_as_PlayerLeft()->actor();
                forget_records_of(ev.actor);
                break;
            case w::Body::MasterSwitched: ev.kind = EventKind::MasterSwitched; ev.actor = m->body_as_MasterSwitched()->actor(); break;
            case w::Body::ObjectCreated: {
                auto* o = m->body_as_ObjectCreated()->object();
                if (!o) return;
                ev.kind = EventKind::ObjectInstantiated;
                ev.object = to_object(o);
                ev.sender = ev.object.creator;
                break;
            }
            case w::Body::ObjectDestroyed: ev.kind = EventKind::ObjectDestroyed; ev.view = m->body_as_ObjectDestroyed()->view(); break;
            case w::Body::Call: {
                auto* c = m->body_as_Call();
                std::string why;
                if (!rules::decode_args(c->args(), &ev.args, &why)) return;
                ev.kind = EventKind::CallReceived;
                ev.view = c->view();
                ev.method = rules::str(c->method());
                ev.sender = c->sender();
                break;
            }
            case w::Body::Stream: {
                auto* s = m->body_as_Stream();
                auto key = std::make_pair(s->view(), s->sender());
                auto it = last_seq.find(key);
                // Sequenced: a record older than one already seen is dropped.
                if (it != last_seq.end() && std::int32_t(s->seq() - it->second) <= 0) return;
                last_seq[key] = s->seq();
                ev.kind = EventKind::StreamReceived;
                ev.view = s->view();
                ev.sender = s->sender();
                ev.send_time = s->send_time();
                if (s->data()) ev.record.assign(s->data()->begin(), s->data()->end());
                std::lock_guard lk(mu);
                // Only the newest record of each view waits for the caller; older ones are stale.
                streams[key] = {s->seq(), std::move(in)};
                return;
            }
            case w::Body::Pong: {
                auto* p = m->body_as_Pong();
                double t = steady_now();
                // The shard answers at its room's tick; the time it held the ping is no trip.
                double rtt = std::max(0.0, t - p->client_time() - p->held());
                rtt_smooth = rtt_smooth < 0 ? rtt : 0.7 * rtt_smooth + 0.3 * rtt;
                ping = std::max(1, int(std::lround(rtt_smooth * 1000.0)));  // 0 stays "not measured"
                // The quickest exchange gives the truest clock: half its trip each way.
                if (rtt <= best_rtt * 1.25) {
                    best_rtt = std::min(best_rtt, rtt);
                    offset = p->server_time() + rtt / 2.0 - t;
                }
                if (p->next_tick() > 0) {
                    tick_anchor = p->next_tick();
                    ++tick_news;
                }
                return;
            }
            default: return;
        }
        push(std::move(in));
    }

    void send_join(const std::string& name, const RoomOptions& o) {
        flatbuffers::FlatBufferBuilder f;
        auto b = finish(f, w::Body::JoinOrCreate,
                        w::CreateJoinOrCreate(f, f.CreateString(name), o.visible, o.max_players, o.drop_on_leave));
        send_now(b, true, rules::kReliableChannel);
    }
    void send_resume(const std::string& name, const std::string& token) {
        flatbuffers::FlatBufferBuilder f;
        send_now(finish(f, w::Body::Resume, w::CreateResume(f, f.CreateString(name), f.CreateString(token))), true,
                 rules::kReliableChannel);
    }

    // ---- caller's thread
    void reset_room() {
        in_room = false;
        room.clear();
        players.clear();
        actor = 0;
        master = 0;
        objects.clear();
        writers.clear();
        next_view = 1;
    }
    bool mine(ViewId v) const {
        if (v >= 1 && v < rules::kSceneViewLimit) return master == actor;
        auto it = objects.find(v);
        if (it == objects.end()) return false;
        return it->second.ownership == Ownership::Room ? master == actor : it->second.owner == actor;
    }
    // This link went silent and was given its seat back: what changed meanwhile arrives as the
    // events it would have raised, not as a second entry into the room.
    void catch_up(Incoming& in, std::vector<Event>& out) {
        std::vector<Player> now = std::move(in.players);
        std::sort(now.begin(), now.end(), [](auto& a, auto& b) { return a.actor < b.actor; });
        auto listed = [](const std::vector<Player>& ps, int a) {
            return std::any_of(ps.begin(), ps.end(), [&](const Player& p) { return p.actor == a; });
        };
        for (const Player& p : players)
            if (!listed(now, p.actor)) {
                Event e;
                e.kind = EventKind::PlayerLeft;
                e.actor = p.actor;
                e.player = p;
                out.push_back(e);
            }
        for (const Player& p : now)
            if (!listed(players, p.actor)) {
                Event e;
                e.kind = EventKind::PlayerEntered;
                e.player = p;
                out.push_back(e);
            }
        players = std::move(now);
        std::map<ViewId, NetObject> held;
        for (auto& o : in.objects) held[o.view] = o;
        for (auto& [v, o] : objects)
            if (!held.count(v)) {
                Event e;
                e.kind = EventKind::ObjectDestroyed;
                e.view = v;
                e.object = o;
                out.push_back(e);
                writers.erase(v);
            }
        for (auto& [v, o] : held)
            if (!objects.count(v)) {
                Event e;
                e.kind = EventKind::ObjectInstantiated;
                e.view = v;
                e.object = o;
                e.sender = o.creator;
                out.push_back(e);
            }
        objects = std::move(held);
        if (in.master != master) {
            master = in.master;
            Event e;
            e.kind = EventKind::MasterSwitched;
            e.actor = master;
            out.push_back(e);
        }
    }

    // Applies one arrival to the room state; false when it tells nothing new.
    bool apply(Incoming& in, std::vector<Event>& out) {
        Event& ev = in.ev;
        switch (ev.kind) {
            case EventKind::Connected: connecting = false; connected = true; break;
            case EventKind::Disconnected:
                connecting = connected = in_lobby = joining = false;
                reset_room();
                break;
            case EventKind::JoinedLobby: in_lobby = true; break;
            case EventKind::LeftLobby:
                if (!in_lobby) return false;
                in_lobby = false;
                break;
            case EventKind::JoinedRoom:
                if (ev.resumed && in_room && room == ev.room_name && actor == ev.actor) {
                    catch_up(in, out);
                    return false;
                }
                if (in_lobby) {
                    in_lobby = false;
                    Event left;
                    left.kind = EventKind::LeftLobby;
                    out.push_back(left);
                }
                joining = false;
                in_room = true;
                room = ev.room_name;
                actor = ev.actor;
                master = in.master;
                seat_token = in.token;
                players = std::move(in.players);
                std::sort(players.begin(), players.end(), [](auto& a, auto& b) { return a.actor < b.actor; });
                objects.clear();
                next_view = 1;
                for (auto& o : in.objects) {
                    objects[o.view] = o;
                    // A returning seat still holds its objects: new views start past them.
                    if (o.view / rules::kViewsPerActor == actor)
                        next_view = std::max(next_view, int(o.view % rules::kViewsPerActor) + 1);
                }
                break;
            case EventKind::JoinFailed:
            case EventKind::CreateFailed: joining = false; break;
            case EventKind::LeftRoom: reset_room(); break;
            case EventKind::PlayerEntered: {
                if (!in_room) return false;
                auto pos = std::lower_bound(players.begin(), players.end(), ev.player.actor,
                                            [](const Player& p, int a) { return p.actor < a; });
                players.insert(pos, ev.player);
                break;
            }
            case EventKind::PlayerLeft: {
                if (!in_room) return false;
                auto it = std::find_if(players.begin(), players.end(), [&](auto& p) { return p.actor == ev.actor; });
                if (it == players.end()) return false;
                ev.player = *it;
                players.erase(it);
                break;
            }
            case EventKind::MasterSwitched:
                if (!in_room) return false;
                master = ev.actor;
                for (auto& [v, o] : objects) if (o.ownership == Ownership::Room) o.owner = master;
                break;
            case EventKind::ObjectInstantiated:
                if (!in_room) return false;
                objects[ev.object.view] = ev.object;
                ev.view = ev.object.view;
                break;
            case EventKind::ObjectDestroyed: {
                auto it = objects.find(ev.view);
                if (!in_room || it == objects.end()) return false;
                ev.object = it->second;
                objects.erase(it);
                writers.erase(ev.view);
                break;
            }
            case EventKind::CallReceived:
            case EventKind::StreamReceived:
                if (!in_room) return false;
                break;
            default: break;
        }
        return true;
    }

    void run_writers() {
        if (!in_room || writers.empty()) return;
        double t = steady_now();
        double interval = 1.0 / std::max(0.1, send_rate);
        // Each clock sync names the room's next tick: records are sent just before it, so
        // they wait a few milliseconds on the shard, and a drifting clock is set right again.
        if (int news = tick_news.load(); news != tick_seen) {
            tick_seen = news;
            double period = tick_period.load(), anchor = tick_anchor.load(), off = offset.load();
            if (period > 0 && anchor > 0) {
                double k = std::ceil((t + off + kTickLead - anchor) / period);
                double slot = anchor + k * period - kTickLead - off;
                // A record sent just before the sync would share the shard's tick with one at
                // the slot, and only the later of the two is read: that slot is skipped.
                for (auto& [v, wr] : writers) {
                    wr.next = slot;
                    while (wr.next - wr.last < 0.5 * interval) wr.next += period;
                }
            }
        }
        for (auto& [v, wr] : writers) {
            if (!wr.fn || !mine(v) || t < wr.next) continue;
            wr.next = (t - wr.next > interval) ? t + interval : wr.next + interval;
            wr.last = t;
            StreamWriter sw;
            wr.fn(sw);
            if (sw.bytes().size() > rules::kMaxStreamRecord) continue;  // the shard would refuse it
            fbb.Clear();
            fbb.ForceDefaults(true);  // the shard stamps the sender in place
            auto data = fbb.CreateVector(sw.bytes());
            auto b = finish(fbb, w::Body::Stream,
                            w::CreateStream(fbb, v, ++wr.seq, t + offset.load(), data, 0));
            fbb.ForceDefaults(false);
            post(std::move(b), false, rules::kStreamChannel);
        }
    }
};

NetClient::NetClient() : impl_(std::make_unique<Impl>()) {}

// Defined here because Impl is complete only in this file. Destroying it runs halt(), which waits
// for the network thread.
NetClient::~NetClient() = default;

// Checks the settings and starts the network thread. A good status means only that the attempt
// began; poll() later brings Connected or Disconnected.
Status NetClient::connect(const ClientSettings& s) {
    Impl& m = *impl_;
    if (m.connecting || m.connected) return Status::fail("already connected");
    if (auto f = rules::text_fault(s.nickname, rules::kMaxNickname); !f.empty()) return Status::fail("nickname " + f);
    if (auto f = rules::text_fault(s.version, rules::kMaxVersion); !f.empty()) return Status::fail("game version " + f);
    ENetAddress probe;
    // ENet's global setup has to come before parse_address, which may look up a host name.
    std::call_once(g_enet_once, [] { enet_initialize(); });
    if (!parse_address(s.address, &probe)) return Status::fail("room service address must be HOST:PORT, got " + s.address);
    // Joins the thread of an earlier link before its fields are touched below. The order matters:
    // halt() leaves stop set, and the new loop would end at once if it were not cleared
    // afterwards.
    m.halt();
    m.stop = false;
    m.want_disconnect = false;
    m.settings = s;
    m.send_rate = s.send_rate_hz;
    m.fatal_reason.clear();
    m.pending_room.clear();
    m.redirect_to.clear();
    m.redirects = 0;
    m.rtt_smooth = -1;
    m.ping = 0;
    {
        // Without this, requests and events of the earlier link would turn up on the new one.
        std::lock_guard lk(m.mu);
        m.outbox.clear();
        m.inbox.clear();
        m.streams.clear();
    }
    m.connecting = true;
    // Started last, so the new thread sees the values set above. It holds a reference to Impl,
    // whose destructor joins it first.
    m.thread = std::thread([&m] { m.net_loop(); });
    return Status::ok();
}

// Only asks the network thread. The state stays as it is until poll() returns the Disconnected
// event.
void NetClient::disconnect() {
    if (!impl_->connecting && !impl_->connected) return;
    impl_->want_disconnect = true;
}

// The order of the tests matters, as flags can be set together: a join asked for from the lobby
// leaves in_lobby true until the room is entered, and the state is then Joining.
ClientState NetClient::state() const {
    const Impl& m = *impl_;
    if (m.connecting) return ClientState::Connecting;
    if (!m.connected) return ClientState::Disconnected;
    if (m.in_room) return ClientState::InRoom;
    if (m.joining) return ClientState::Joining;
    if (m.in_lobby) return ClientState::InLobby;
    return ClientState::Connected;
}
bool NetClient::is_connected() const { return impl_->connected; }
bool NetClient::in_lobby() const { return impl_->connected && impl_->in_lobby; }
bool NetClient::in_room() const { return impl_->connected && impl_->in_room; }

Status NetClient::join_lobby() {
    Impl& m = *impl_;
    if (!m.connected) return Status::fail("not connected");
    if (m.in_room || m.joining) return Status::fail("leave the room before joining the lobby");
    m.fbb.Clear();
    m.post(finish(m.fbb, w::Body::JoinLobby, w::CreateJoinLobby(m.fbb)));
    return Status::ok();
}

Status NetClient::leave_lobby() {
    Impl& m = *impl_;
    if (!m.connected || !m.in_lobby) return Status::fail("not in the lobby");
    m.fbb.Clear();
    m.post(finish(m.fbb, w::Body::LeaveLobby, w::CreateLeaveLobby(m.fbb)));
    return Status::ok();
}

Status NetClient::join_or_create(const std::string& name, const RoomOptions& o) {
    Impl& m = *impl_;
    if (!m.connected) return Status::fail("not connected");
    if (m.in_room || m.joining) return Status::fail("already in a room");
    if (auto f = rules::text_fault(name, rules::kMaxRoomName); !f.empty()) return Status::fail("room name " + f);
    if (o.max_players < 1 || o.max_players > rules::kMaxRoomPlayers) return Status::fail("a room holds 1 to 16 players");
    // Set at once, not on the reply, so a second join before the answer is refused. JoinedRoom, a
    // failed join or Disconnected clears it in apply().
    m.joining = true;
    m.fbb.Clear();
    Outgoing out;
    out.bytes = finish(m.fbb, w::Body::JoinOrCreate,
                       w::CreateJoinOrCreate(m.fbb, m.fbb.CreateString(name), o.visible, o.max_players, o.drop_on_leave));
    out.join = true;
    out.room = name;
    out.options = o;
    // Queued by hand because post() carries only bytes, and the network thread needs the name and
    // options too.
    std::lock_guard lk(m.mu);
    m.outbox.push_back(std::move(out));
    return Status::ok();
}

Status NetClient::resume(const std::string& name, const std::string& token) {
    Impl& m = *impl_;
    if (!m.connected) return Status::fail("not connected");
    if (m.in_room || m.joining) return Status::fail("already in a room");
    if (auto f = rules::text_fault(name, rules::kMaxRoomName); !f.empty()) return Status::fail("room name " + f);
    if (token.size() != rules::kTokenChars) return Status::fail("a resume token has " + std::to_string(rules::kTokenChars) + " characters");
    m.joining = true;
    m.fbb.Clear();
    Outgoing out;
    out.bytes = finish(m.fbb, w::Body::Resume, w::CreateResume(m.fbb, m.fbb.CreateString(name), m.fbb.CreateString(token)));
    out.join = true;
    out.room = name;
    out.resume_token = token;
    std::lock_guard lk(m.mu);
    m.outbox.push_back(std::move(out));
    return Status::ok();
}

const std::string& NetClient::resume_token() const { return impl_->seat_token; }

Status NetClient::leave_room() {
    Impl& m = *impl_;
    if (!m.in_room) return Status::fail("not in a room");
    m.seat_token.clear();  // left for good: nothing to return to
    m.fbb.Clear();
    m.post(finish(m.fbb, w::Body::LeaveRoom, w::CreateLeaveRoom(m.fbb)));
    m.writers.clear();
    return Status::ok();
}

const std::string& NetClient::room_name() const { return impl_->room; }
const std::vector<Player>& NetClient::players() const { return impl_->players; }
// The pointer leads into the players list, so it is good only until the next poll(), which may
// change that list.
const Player* NetClient::player(int actor) const {
    for (const Player& p : impl_->players) if (p.actor == actor) return &p;
    return nullptr;
}
int NetClient::local_actor() const { return impl_->actor; }
int NetClient::master_actor() const { return impl_->master; }
// Without the in_room test this would be true outside a room, where both numbers are 0.
bool NetClient::is_master() const { return impl_->in_room && impl_->master == impl_->actor; }

// Changes nothing here; the master is another one only when MasterSwitched has come through
// poll().
Status NetClient::request_master(int actor) {
    Impl& m = *impl_;
    if (!m.in_room) return Status::fail("not in a room");
    if (!player(actor)) return Status::fail("no such player in the room");
    m.fbb.Clear();
    m.post(finish(m.fbb, w::Body::RequestMaster, w::CreateRequestMaster(m.fbb, actor)));
    return Status::ok();
}

int NetClient::ping_ms() const { return impl_->ping.load(); }
// Before the first Welcome the offset is 0, and this is the bare local clock.
double NetClient::server_time() const { return steady_now() + impl_->offset.load(); }

// Creates the object on this device right away and tells the service afterwards, without waiting
// for a reply. The event comes with the next poll().
core::Result<ViewId> NetClient::instantiate(const std::string& templ, const glm::vec3& pos, const glm::quat& rot,
                                            Ownership ownership) {
    Impl& m = *impl_;
    if (!m.in_room) return Status::fail("not in a room");
    if (auto f = rules::text_fault(templ, rules::kMaxTemplate); !f.empty()) return Status::fail("template name " + f);
    if (ownership == Ownership::Room && !is_master()) return Status::fail("room objects come from the master only");
    if (m.next_view >= rules::kViewsPerActor) return Status::fail("no free view left for this player");
    // Each actor numbers views in its own block, so ids need no round trip and do not collide
    // between players. If a block were 1000 wide, actor 3 would start with 3001 and 3002.
    ViewId v = ViewId(m.actor) * rules::kViewsPerActor + m.next_view++;
    NetObject o;
    o.view = v; o.template_name = templ; o.ownership = ownership;
    o.owner = ownership == Ownership::Room ? m.master : m.actor;
    o.creator = m.actor; o.position = pos; o.rotation = rot;
    m.objects[v] = o;
    Event ev;
    ev.kind = EventKind::ObjectInstantiated;
    ev.object = o;
    ev.view = v;
    ev.sender = m.actor;
    m.local.push_back(ev);
    m.fbb.Clear();
    w::Vec3 wp(pos.x, pos.y, pos.z);
    w::Quat wq(rot.w, rot.x, rot.y, rot.z);
    m.post(finish(m.fbb, w::Body::Instantiate,
                  w::CreateInstantiate(m.fbb, v, m.fbb.CreateString(templ), &wp, &wq, ownership == Ownership::Room)));
    return v;
}

// Takes effect here at once, like instantiate. A scene view without an entry in objects fails the
// lookup before ownership is asked.
Status NetClient::destroy(ViewId v) {
    Impl& m = *impl_;
    if (!m.in_room) return Status::fail("not in a room");
    auto it = m.objects.find(v);
    if (it == m.objects.end()) return Status::fail("no view " + std::to_string(v) + " in this room");
    if (!m.mine(v)) return Status::fail("not the owner of view " + std::to_string(v));
    Event ev;
    ev.kind = EventKind::ObjectDestroyed;
    ev.object = it->second;
    ev.view = v;
    m.objects.erase(it);
    m.writers.erase(v);
    m.local.push_back(ev);
    m.fbb.Clear();
    m.post(finish(m.fbb, w::Body::Destroy, w::CreateDestroy(m.fbb, v)));
    return Status::ok();
}

// The pointer stays good until that view is destroyed or the room is left, as map entries do not
// move.
const NetObject* NetClient::object(ViewId v) const {
    auto it = impl_->objects.find(v);
    return it == impl_->objects.end() ? nullptr : &it->second;
}

std::vector<NetObject> NetClient::objects() const {
    std::vector<NetObject> out;
    for (auto& [v, o] : impl_->objects) out.push_back(o);
    return out;
}

Status NetClient::call(ViewId v, const std::string& method, Target target, std::vector<Arg> args, int target_actor) {
    return impl_->send_call(v, method, target, std::move(args), target_actor, false);
}

Status NetClient::call_confirmed(ViewId v, const std::string& method, Target target, std::vector<Arg> args) {
    if (target != Target::All && target != Target::AllBuffered) return Status::fail("only a call to all is confirmed");
    return impl_->send_call(v, method, target, std::move(args), 0, true);
}

Status NetClient::Impl::send_call(ViewId v, const std::string& method, Target target, std::vector<Arg> args,
                                  int target_actor, bool echo) {
    Impl& m = *this;
    if (!m.in_room) return Status::fail("not in a room");
    bool scene = v >= 1 && v < rules::kSceneViewLimit;
    if (!scene && !m.objects.count(v)) return Status::fail("no view " + std::to_string(v) + " in this room");
    if (auto f = rules::text_fault(method, rules::kMaxMethod); !f.empty()) return Status::fail("method name " + f);
    if (args.size() > rules::kMaxArgs) return Status::fail("more than 16 arguments");
    for (const Arg& a : args)
        if (auto s = std::get_if<std::string>(&a))
            if (auto f = rules::text_fault(*s, rules::kMaxStringArg); !f.empty()) return Status::fail("string argument " + f);
    if (target == Target::Player &&
        std::none_of(m.players.begin(), m.players.end(), [&](const Player& p) { return p.actor == target_actor; }))
        return Status::fail("no such player in the room");
    m.fbb.Clear();
    m.fbb.ForceDefaults(true);  // the shard stamps the sender in place
    auto enc = rules::encode_args(m.fbb, args);
    auto name = m.fbb.CreateString(method);
    auto b = finish(m.fbb, w::Body::Call,
                    w::CreateCall(m.fbb, v, name, std::uint8_t(target), target == Target::Player ? target_actor : 0, enc, 0,
                                  echo));
    m.fbb.ForceDefaults(false);
    if (b.size() > 4096) return Status::fail("call too long");
    // A call to all reaches its sender at once, unless it waits for the shard's word.
    if (!echo && (target == Target::All || target == Target::AllBuffered)) {
        Event ev;
        ev.kind = EventKind::CallReceived;
        ev.view = v;
        ev.method = method;
        ev.args = std::move(args);
        ev.sender = m.actor;
        m.local.push_back(std::move(ev));
    }
    m.post(std::move(b));
    return Status::ok();
}

// Creates the entry if there is none; otherwise it swaps the function alone. Keeping seq matters,
// as receivers would drop records that start again from a lower number.
void NetClient::set_stream_writer(ViewId v, StreamWriteFn writer) { impl_->writers[v].fn = std::move(writer); }
void NetClient::clear_stream_writer(ViewId v) { impl_->writers.erase(v); }
void NetClient::set_send_rate(double hz) { impl_->send_rate = std::clamp(hz, 0.1, 120.0); }

std::vector<Event> NetClient::poll() {
    Impl& m = *impl_;
    std::vector<Event> out;
    // Events raised on this device come out first, ahead of the arrivals.
    out.swap(m.local);
    std::deque<Incoming> in;
    std::map<std::pair<ViewId, int>, std::pair<std::uint32_t, Incoming>> streams;
    {
        // Swaps the queues out and applies them after the lock is released, so the network thread
        // does not wait for that work.
        std::lock_guard lk(m.mu);
        in.swap(m.inbox);
        streams.swap(m.streams);
    }
    for (auto& i : in)
        if (m.apply(i, out)) out.push_back(std::move(i.ev));
    // Stream records come after the calls of the same frame; a room change drops them.
    for (auto& [k, s] : streams)
        if (m.apply(s.second, out)) out.push_back(std::move(s.second.ev));
    // Comes after the arrivals, so the ownership test in run_writers sees the newest master and
    // objects.
    if (m.connected) m.run_writers();
    // Pushing Disconnected is the last thing the network thread does, so this join waits only for
    // its return.
    if (!m.connected && !m.connecting && m.thread.joinable()) m.thread.join();
    return out;
}

}  // namespace aranea::net
