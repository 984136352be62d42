// aranea-rooms-load: simulated players against one or more shards. Each joins through the
// lobby into a room of three, streams a soldier-sized record at 10 Hz just before its room's
// tick and sends a few calls a second with it; at the end it reports players held, relay
// latency, records lost against those sent, datagrams a player, the shards' CPU and memory.
// --hostile adds an attacker beside the honest players.
#include <enet/enet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/net/stream_record.h"
#include "platform/net/wire.h"
#include "server/rooms/datagram_batch.h"

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;

namespace {

// Sender and receiver of a relayed record both live in this process, so readings of this one clock
// can be subtracted to give a latency.
double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Options {
    std::vector<std::string> servers;
    int players = 300;
    double seconds = 10;
    int threads = 4;
    double rate = 10;           // stream records per second and player
    double connect_rate = 4000; // new connections per second, all threads
    std::string version = "load";
    bool align = true;          // send just before the room's tick, calls riding with the record
    std::string hostile;        // flood | junk | big | claims
    int hostile_count = 10000;  // attempts, datagrams or sessions of the attacker
    std::string bind_prefix;    // honest players' source addresses: PREFIX.N (loopback: 127.0.1)
    double ramp_seconds = 60;   // measuring starts then even if not every player is seated
    // poll: threads sleep in poll() on their sockets, so every datagram the shard sends also
    // pays for waking one of them. sweep: threads sleep to their next due moment and then
    // drain every socket, so the shard pays for its sends alone, as on a real network.
    bool sweep = true;
};

// Players behind one source address (one library host; it numbers peers in 12 bits).
constexpr int kSimsPerHost = 100;
// Handshakes one address has open at once: a shard turns away more than a handful.
constexpr int kHandshakesPerAddress = 4;
// A handshake the shard let lapse (busy, or at its limit of half-open links) is tried again.
constexpr int kHandshakeRetries = 3;
std::atomic<int> g_hosts{0};
// The record leaves this long before the room's tick on the shard.
constexpr double kTickLead = 0.003;
// Sweeping, a thread looks at its sockets at least this often (s): what arrives waits at
// most this long before it is timed.
constexpr double kSweepGap = 0.0005;

// A player leaves Connecting when the link is up, Greeting at Welcome, Lobby at the first RoomList
// and Joining at Joined. After a redirect it dials again and goes from Greeting straight to
// InRoom, since it skips the lobby. Gone is final.
enum class Phase { Connecting, Greeting, Lobby, Joining, InRoom, Gone };

struct Sim {
    int index = 0;
    ENetPeer* peer = nullptr;
    Phase phase = Phase::Connecting;
    std::string room;
    std::string address;
    int actor = 0;
    std::int32_t view = 0;
    std::uint32_t seq = 0;
    double next_stream = 0, next_call = 0, next_buffered = 0, next_ping = 0;
    int redirects = 0;
    int knocks = 0;             // handshakes that failed: retried, as a game client does
    int others = 0;             // the room's other players: each record is owed to them
    double offset = 0, best_rtt = 1e9;  // the shard's clock minus ours
    std::unordered_map<int, std::uint32_t> last_seq;  // by sender
};

struct Tally {
    std::vector<float> stream_us, call_us;
    long streams_rx = 0, streams_owed = 0, gaps = 0, refused = 0, calls_rx = 0, calls_tx = 0, dropped = 0,
         redirects = 0, join_failed = 0, retries = 0;
    std::vector<std::string> join_failures;  // the first few reasons
    std::vector<std::string> closes;         // the first few links closed before their seat
};

std::atomic<bool> g_stop{false};
std::atomic<long> g_in_room{0};
// The measured window on the steady clock every process on this machine shares: records sent
// inside it are owed, and are counted when they arrive, however late.
std::atomic<double> g_from{1e300}, g_to{1e300};
bool in_window(double t) { return t >= g_from.load() && t < g_to.load(); }

// The body must already be built in f, because this wraps it and finishes the buffer. The packet
// gets its own copy of the bytes, so f can be cleared right after. A packet the library did not
// accept still belongs to the caller and is destroyed here.
template <class T>
void send_msg(ENetPeer* p, flatbuffers::FlatBufferBuilder& f, w::Body type, flatbuffers::Offset<T> body,
              bool reliable = true, std::uint8_t ch = rules::kReliableChannel) {
    f.Finish(w::CreateMessage(f, type, body.Union()));
    ENetPacket* pk = enet_packet_create(f.GetBufferPointer(), f.GetSize(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (enet_peer_send(p, ch, pk) < 0) enet_packet_destroy(pk);
}

bool to_address(const std::string& hp, ENetAddress* a) {
    auto c = hp.rfind(':');
    if (c == std::string::npos) return false;
    if (enet_address_set_host_ip(a, hp.substr(0, c).c_str()) != 0) return false;
    a->port = enet_uint16(std::atoi(hp.c_str() + c + 1));
    return true;
}

class Worker {
public:
    Worker(const Options& o, int first, int count) : o_(o) {
        for (int k = 0; k * kSimsPerHost < count; ++k) {
            int n = std::min(kSimsPerHost, count - k * kSimsPerHost);
            ENetAddress local{};
            ENetAddress* bind_to = nullptr;
            if (!o.bind_prefix.empty()) {
                // Each host from an address of its own, as players behind many homes are.
                int g = g_hosts++;
                std::string ip = o.bind_prefix + "." + std::to_string(1 + g / 250 % 254) + "." + std::to_string(2 + g % 250);
                enet_address_set_host_ip(&local, ip.c_str());
                local.port = 0;
                bind_to = &local;
            }
            ENetHost* h = enet_host_create(bind_to, std::size_t(n) * 2 + 8, rules::kChannels, 0, 0);
            if (!h) {
                std::fprintf(stderr, "aranea-rooms-load: cannot open a socket for %d players\n", n);
                std::exit(1);
            }
            aranea::rooms::datagram_batch::adopt(h->socket);
            waiting_.push_back(std::size_t(k) * kSimsPerHost);
            knocking_.push_back(0);
            // Acknowledgements ride with the next record, as a phase-aligned client sends them.
            if (o.align) aranea::rooms::datagram_batch::hold_acks(h->socket, 1.0 / o.rate);
            hosts_.push_back(h);
        }
        for (int i = 0; i < count; ++i) {
            Sim s;
            s.index = first + i;
            s.room = "Load_" + std::to_string(s.index / 3);
            s.address = o.servers[std::size_t(s.index) % o.servers.size()];
            sims_.push_back(std::move(s));
        }
    }
    ~Worker() {
        for (ENetHost* h : hosts_) {
            aranea::rooms::datagram_batch::release(h->socket);
            enet_host_destroy(h);
        }
    }
    Tally tally;
    void phases(long* out) const {
        for (auto& s : sims_) ++out[int(s.phase)];
    }
    long held() const {
        long n = 0;
        for (auto& s : sims_) n += s.phase == Phase::InRoom;
        return n;
    }

    void run(double per_thread_rate) {
        double start = now_s();
        std::unordered_map<ENetPeer*, Sim*> by_peer;
        flatbuffers::FlatBufferBuilder f(512);
        std::vector<pollfd> fds;
        for (ENetHost* h : hosts_) fds.push_back(pollfd{h->socket, POLLIN, 0});
        if (hosts_.empty()) return;
        double next_due = 0;
        while (!g_stop) {
            double t = now_s();
            std::size_t due = std::min(sims_.size(), std::size_t((t - start) * per_thread_rate) + 1);
            // Due players knock as their address has room for another handshake.
            for (std::size_t k = 0; k < waiting_.size(); ++k) {
                std::size_t& next = waiting_[k];
                std::size_t end = std::min(sims_.size(), (k + 1) * std::size_t(kSimsPerHost));
                while (next < end && next < due && knocking_[k] < kHandshakesPerAddress) {
                    ++knocking_[k];
                    dial(sims_[next++], by_peer);
                }
            }
            if (o_.sweep) sleep_until(std::min(next_due, t + kSweepGap));
            else ::poll(fds.data(), fds.size(), 1);
            for (ENetHost* h : hosts_) service(h, f, by_peer);
            t = now_s();
            next_due = 1e300;
            for (auto& s : sims_)
                if (s.phase == Phase::InRoom) {
                    tick(s, t, f);
                    next_due = std::min(next_due, due_at(s));
                }
            for (ENetHost* h : hosts_) {
                enet_host_flush(h);
                aranea::rooms::datagram_batch::flush(h->socket);
            }
        }
        for (auto& s : sims_) if (s.peer && s.phase != Phase::Gone) enet_peer_disconnect_now(s.peer, 0);
        for (ENetHost* h : hosts_) {
            enet_host_flush(h);
            aranea::rooms::datagram_batch::flush(h->socket);
        }
    }

    aranea::rooms::datagram_batch::Counters datagrams() const {
        aranea::rooms::datagram_batch::Counters all;
        for (ENetHost* h : hosts_) {
            auto c = aranea::rooms::datagram_batch::counters(h->socket);
            all.sent += c.sent;
            all.received += c.received;
        }
        return all;
    }

private:
    void service(ENetHost* h, flatbuffers::FlatBufferBuilder& f, std::unordered_map<ENetPeer*, Sim*>& by_peer) {
        aranea::rooms::datagram_batch::new_pass(h->socket);
        ENetEvent e;
        for (int round = 0; round < 8; ++round) {
            int r = enet_host_service(h, &e, 0);
            while (r > 0) {
                auto it = by_peer.find(e.peer);
                Sim* s = it == by_peer.end() ? nullptr : it->second;
                if (s && s->phase == Phase::Connecting && e.type != ENET_EVENT_TYPE_RECEIVE) --knocking_[slot(*s)];
                if (e.type == ENET_EVENT_TYPE_CONNECT && s) {
                    enet_peer_timeout(e.peer, 32, 30000, 30000);
                    enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
                    s->phase = Phase::Greeting;
                    f.Clear();
                    send_msg(e.peer, f, w::Body::Hello,
                             w::CreateHello(f, rules::kProtocol, f.CreateString(o_.version),
                                            f.CreateString("Load" + std::to_string(s->index % 1000000))));
                } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                    if (s) on_packet(*s, e.packet->data, e.packet->dataLength, f, by_peer);
                    enet_packet_destroy(e.packet);
                } else if (e.type == ENET_EVENT_TYPE_DISCONNECT && s) {
                    by_peer.erase(e.peer);
                    if (s->phase == Phase::InRoom) g_in_room--;
                    if ((s->redirects > 0 && s->phase == Phase::Joining) ||
                        (s->phase == Phase::Connecting && ++s->knocks <= kHandshakeRetries)) {
                        if (s->phase == Phase::Connecting) ++tally.retries;
                        ++knocking_[slot(*s)];
                        dial(*s, by_peer);
                    }
                    else {
                        // Where the link closed, and the shard's code for it.
                        if (tally.closes.size() < 8)
                            tally.closes.push_back("closed in phase " + std::to_string(int(s->phase)) + " code " + std::to_string(e.data));
                        s->phase = Phase::Gone;
                    }
                }
                r = enet_host_check_events(h, &e);
            }
            if (aranea::rooms::datagram_batch::drained(h->socket)) break;
        }
    }

    // The next moment this player has something to send.
    double due_at(const Sim& s) const {
        if (o_.align) return s.next_stream;  // calls and the clock sync ride with the record
        return std::min({s.next_stream, s.next_call, s.next_buffered, s.next_ping});
    }

    static void sleep_until(double t) {
        double d = t - now_s();
        if (d <= 0) return;
        timespec ts{time_t(d), long((d - std::floor(d)) * 1e9)};
        ::nanosleep(&ts, nullptr);
    }

    std::size_t slot(const Sim& s) const { return std::size_t(&s - sims_.data()) / kSimsPerHost; }

    void dial(Sim& s, std::unordered_map<ENetPeer*, Sim*>& by_peer) {
        ENetAddress a;
        if (!to_address(s.address, &a)) { s.phase = Phase::Gone; return; }
        ENetHost* h = hosts_[slot(s)];
        s.peer = enet_host_connect(h, &a, rules::kChannels, 0);
        if (!s.peer) { s.phase = Phase::Gone; --knocking_[slot(s)]; return; }
        s.phase = Phase::Connecting;
        by_peer[s.peer] = &s;
    }

    void tick(Sim& s, double t, flatbuffers::FlatBufferBuilder& f) {
        double interval = 1.0 / o_.rate;
        bool record_now = t >= s.next_stream;
        // The clock sync, which also names the room's tick; aligned, it rides with the record.
        if (t >= s.next_ping && (record_now || !o_.align)) {
            s.next_ping = t + 1.0;
            f.Clear();
            send_msg(s.peer, f, w::Body::Ping, w::CreatePing(f, t), false, rules::kStreamChannel);
        }
        if (record_now) {
            s.next_stream = std::max(s.next_stream + interval, t - interval);
            // The soldier's record: position, rotation, three floats, two flags, a flag and a target.
            aranea::net::StreamWriter sw;
            sw.write(glm::vec3(1.5f, 0.0f, -3.25f));
            sw.write(glm::quat(1, 0, 0, 0));
            sw.write(0.0f); sw.write(0.1f); sw.write(0.5f); sw.write(-0.5f);
            sw.write(std::int32_t(0)); sw.write(std::int32_t(0)); sw.write(false);
            sw.write(glm::vec3(4.0f, 0.0f, 2.0f));
            f.Clear();
            f.ForceDefaults(true);
            auto d = f.CreateVector(sw.bytes());
            send_msg(s.peer, f, w::Body::Stream, w::CreateStream(f, s.view, ++s.seq, t, d, 0), false,
                     rules::kStreamChannel);
            f.ForceDefaults(false);
            if (in_window(t)) tally.streams_owed += s.others;
        }
        // Aligned, calls wait for the record and leave in its datagram.
        if (o_.align && !record_now) return;
        if (t >= s.next_call) {  // two plain calls a second
            s.next_call = t + 0.5;
            call(s, t, f, aranea::net::Target::All);
        }
        if (t >= s.next_buffered) {  // and one kept for late joiners every two seconds
            s.next_buffered = t + 2.0;
            call(s, t, f, aranea::net::Target::AllBuffered);
        }
    }

    void call(Sim& s, double t, flatbuffers::FlatBufferBuilder& f, aranea::net::Target target) {
        f.Clear();
        f.ForceDefaults(true);
        // The send time rides as whole microseconds of the tool's clock, folded into an int.
        auto us = std::int32_t(std::int64_t(t * 1e6) & 0x7fffffff);
        auto args = rules::encode_args(f, {us, std::int32_t(s.actor)});
        // Names no match call uses: the shard's rules for those would judge the tool's arguments.
        auto m = f.CreateString(target == aranea::net::Target::All ? "RPC_carga_eco" : "RPC_carga");
        send_msg(s.peer, f, w::Body::Call, w::CreateCall(f, 1, m, std::uint8_t(target), 0, args, 0));
        f.ForceDefaults(false);
        if (in_window(t)) tally.calls_tx += s.others;
    }

    void on_packet(Sim& s, const std::uint8_t* data, std::size_t n, flatbuffers::FlatBufferBuilder& f,
                   std::unordered_map<ENetPeer*, Sim*>& by_peer) {
        const w::Message* m = rules::open(data, n);
        if (!m) return;
        double t = now_s();
        switch (m->body_type()) {
            case w::Body::Welcome:
                f.Clear();
                if (s.redirects > 0) {
                    send_msg(s.peer, f, w::Body::JoinOrCreate, w::CreateJoinOrCreate(f, f.CreateString(s.room)));
                } else {
                    s.phase = Phase::Lobby;
                    send_msg(s.peer, f, w::Body::JoinLobby, w::CreateJoinLobby(f));
                }
                break;
            case w::Body::RoomList:
                if (s.phase == Phase::Lobby) {
                    s.phase = Phase::Joining;
                    f.Clear();
                    send_msg(s.peer, f, w::Body::JoinOrCreate, w::CreateJoinOrCreate(f, f.CreateString(s.room)));
                }
                break;
            case w::Body::Redirect: {
                s.redirects++;
                tally.redirects++;
                s.address = rules::str(m->body_as_Redirect()->address());
                s.phase = Phase::Joining;
                enet_peer_disconnect(s.peer, 0);
                (void)by_peer;
                break;
            }
            case w::Body::Joined: {
                s.phase = Phase::InRoom;
                g_in_room++;
                s.actor = m->body_as_Joined()->actor();
                s.others = m->body_as_Joined()->players() ? int(m->body_as_Joined()->players()->size()) - 1 : 0;
                s.view = s.actor * rules::kViewsPerActor + 1;
                f.Clear();
                w::Vec3 p(0, 0, 0);
                w::Quat q(1, 0, 0, 0);
                send_msg(s.peer, f, w::Body::Instantiate,
                         w::CreateInstantiate(f, s.view, f.CreateString("Jugador1"), &p, &q, false));
                double phase = double(s.index % 97) / 97.0;
                s.next_stream = t + phase / o_.rate;
                s.next_call = t + phase * 0.5;
                s.next_buffered = t + 2.0 * phase;
                break;
            }
            case w::Body::JoinFailed: {
                auto* jf = m->body_as_JoinFailed();
                if (tally.join_failures.size() < 8) tally.join_failures.push_back(rules::str(jf->reason()));
                ++tally.join_failed;
                s.phase = Phase::Gone;
                enet_peer_disconnect(s.peer, 0);
                break;
            }
            case w::Body::Refusal: tally.refused++; break;
            case w::Body::PlayerEntered: s.others++; break;
            case w::Body::PlayerLeft: s.others = std::max(0, s.others - 1); break;
            case w::Body::Pong: {
                auto* p = m->body_as_Pong();
                double rtt = std::max(0.0, t - p->client_time() - p->held());
                if (rtt <= s.best_rtt * 1.25) {
                    s.best_rtt = std::min(s.best_rtt, rtt);
                    s.offset = p->server_time() + rtt / 2.0 - t;
                }
                if (o_.align && p->next_tick() > 0) {
                    double period = 1.0 / o_.rate;
                    double local_tick = p->next_tick() - s.offset;
                    double k = std::ceil((t + kTickLead - local_tick) / period);
                    s.next_stream = local_tick + k * period - kTickLead;
                }
                break;
            }
            case w::Body::Stream: {
                auto* st = m->body_as_Stream();
                if (!in_window(st->send_time())) break;
                tally.streams_rx++;
                tally.stream_us.push_back(float((t - st->send_time()) * 1e6));
                auto& last = s.last_seq[st->sender()];
                if (last != 0 && st->seq() > last + 1) tally.gaps += st->seq() - last - 1;
                if (st->seq() > last) last = st->seq();
                break;
            }
            case w::Body::Call: {
                auto* c = m->body_as_Call();
                if (!c->args() || c->args()->size() < 2 || c->args()->Get(1)->i() == 0) break;
                if (!in_window(now_s() - double(call_age_us(c->args()->Get(0)->i(), t)) / 1e6)) break;
                tally.calls_rx++;
                tally.call_us.push_back(float(call_age_us(c->args()->Get(0)->i(), t)));
                break;
            }
            default: break;
        }
    }

    static std::int64_t call_age_us(std::int32_t sent, double t) {
        std::int64_t d = (std::int64_t(t * 1e6) & 0x7fffffff) - std::int64_t(sent);
        return d < 0 ? d + 0x80000000LL : d;
    }

    const Options& o_;
    std::vector<ENetHost*> hosts_;
    std::vector<Sim> sims_;
    std::vector<std::size_t> waiting_;  // by host: the next player to knock
    std::vector<int> knocking_;         // by host: handshakes open
};

// The process holding a UDP port on this machine, found through /proc.
long pid_of_udp_port(int port) {
    std::ifstream udp("/proc/net/udp");
    std::string line, inode;
    char want[8];
    // The table shows the port as four uppercase hex digits after the address, so 7777 is looked
    // for as :1E61.
    std::snprintf(want, sizeof want, ":%04X", port);
    std::getline(udp, line);
    while (std::getline(udp, line)) {
        std::istringstream in(line);
        std::string sl, local, remote, st, q, tr, rexmt, uid, timeout, ino;
        in >> sl >> local >> remote >> st >> q >> tr >> rexmt >> uid >> timeout >> ino;
        if (local.size() > 5 && local.substr(local.size() - 5) == want) { inode = ino; break; }
    }
    if (inode.empty()) return 0;
    std::string target = "socket:[" + inode + "]";
    DIR* proc = opendir("/proc");
    if (!proc) return 0;
    long found = 0;
    while (dirent* d = readdir(proc)) {
        // Names that are not numbers become 0 here and are skipped, which leaves the process
        // directories.
        long pid = std::atol(d->d_name);
        if (pid <= 0) continue;
        std::string fd_dir = "/proc/" + std::string(d->d_name) + "/fd";
        DIR* fds = opendir(fd_dir.c_str());
        // Processes whose descriptors may not be read are passed over.
        if (!fds) continue;
        while (dirent* f = readdir(fds)) {
            char buf[128];
            std::string p = fd_dir + "/" + f->d_name;
            ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
            if (n > 0) {
                // readlink does not terminate the text, which is why one byte of the buffer was
                // held back.
                buf[n] = 0;
                if (target == buf) { found = pid; break; }
            }
        }
        closedir(fds);
        if (found) break;
    }
    closedir(proc);
    return found;
}

double cpu_seconds(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so
    // counting starts after the last one, at field 3.
    auto rp = s.rfind(')');
    if (rp == std::string::npos) return 0;
    std::istringstream rest(s.substr(rp + 2));
    std::string field;
    double ut = 0, st = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) ut = std::atof(field.c_str());
        if (i == 15) st = std::atof(field.c_str());
    }
    // Fields 14 and 15 are user and system time in clock ticks: 250 and 150 ticks at 100 per
    // second make 4 seconds.
    return (ut + st) / double(sysconf(_SC_CLK_TCK));
}

long rss_kb(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// Reorders the vector, and turns microseconds into milliseconds. With 200 values, 0.99 picks index
// 198; the bound keeps the index inside for small sets.
double pct(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = std::min(v.size() - 1, std::size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k] / 1000.0;
}

void usage() {
    std::fprintf(stderr, "usage: aranea-rooms-load --server HOST:PORT[,HOST:PORT...] --players N --seconds S\n"
                         "  [--threads T] [--rate HZ] [--connect-rate N] [--shard-pid PID[,PID...]] [--version V]\n"
                         "  [--align on|off] [--bind A.B|none (127.0 on loopback: A.B.x.y)] [--hostile flood|junk|big|claims] [--hostile-count N]\n"
                         "  [--ramp-seconds S (60)] [--receive sweep|poll (sweep: no thread waits on a socket)]\n");
}

// ---- the attacker
struct Hostile {
    long sent = 0, refused = 0, answered = 0;
    // claims: forgeries that reached the master or changed the room; the forger's link closed;
    // the room turned it away as ended; it got back in; it never got to the end of its round.
    long leaked = 0, kicked = 0, ended = 0, rejoined = 0, unfinished = 0;
};

int udp_socket() {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

void send_raw(int fd, const ENetAddress& to, const void* data, std::size_t n) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = to.host;
    a.sin_port = htons(to.port);
    ::sendto(fd, data, n, MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Handshakes begun and never finished, all from one socket, as fast as it goes.
void flood(const ENetAddress& to, int count, Hostile* h) {
    int fd = udp_socket();
    struct { ENetProtocolHeader header; ENetProtocolConnect connect; } __attribute__((packed)) d{};
    for (int i = 0; i < count && !g_stop; ++i) {
        d.header.peerID = htons(std::uint16_t(int(ENET_PROTOCOL_MAXIMUM_PEER_ID) | int(ENET_PROTOCOL_HEADER_FLAG_SENT_TIME)));
        d.header.sentTime = htons(std::uint16_t(i));
        d.connect.header.command = std::uint8_t(int(ENET_PROTOCOL_COMMAND_CONNECT) | int(ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE));
        d.connect.header.channelID = 0xFF;
        d.connect.header.reliableSequenceNumber = htons(1);
        d.connect.outgoingPeerID = htons(0);
        d.connect.incomingSessionID = d.connect.outgoingSessionID = 0xFF;
        d.connect.mtu = htonl(1400);
        d.connect.windowSize = htonl(ENET_PROTOCOL_MAXIMUM_WINDOW_SIZE);
        d.connect.channelCount = htonl(rules::kChannels);
        d.connect.packetThrottleInterval = htonl(ENET_PEER_PACKET_THROTTLE_INTERVAL);
        d.connect.packetThrottleAcceleration = htonl(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
        d.connect.packetThrottleDeceleration = htonl(ENET_PEER_PACKET_THROTTLE_DECELERATION);
        d.connect.connectID = htonl(0x5eed0000u + std::uint32_t(i));
        send_raw(fd, to, &d, sizeof d);
        ++h->sent;
        if (i % 256 == 255) std::this_thread::sleep_for(std::chrono::microseconds(500));  // the socket's queue
    }
    ::close(fd);
}

// Datagrams of any length and content, some dressed as a known peer's.
void junk(const ENetAddress& to, int count, double seconds, Hostile* h) {
    int fd = udp_socket();
    std::uint32_t x = 0x9e3779b9u;
    auto next = [&x] { x ^= x << 13; x ^= x >> 17; x ^= x << 5; return x; };
    std::vector<std::uint8_t> buf(1500);
    double gap = seconds / std::max(1, count);
    for (int i = 0; i < count && !g_stop; ++i) {
        std::size_t n = 1 + next() % buf.size();
        for (auto& b : buf) b = std::uint8_t(next());
        if (i % 2) { buf[0] = std::uint8_t(next() % 16); }  // a peer number the shard may hold
        send_raw(fd, to, buf.data(), n);
        ++h->sent;
        std::this_thread::sleep_for(std::chrono::duration<double>(gap));
    }
    ::close(fd);
}

// Sessions that each send one message far beyond any the shard takes.
void big(const ENetAddress& to, int count, double seconds, Hostile* h) {
    count = std::min(count, 200);
    ENetHost* host = enet_host_create(nullptr, std::size_t(count) + 4, rules::kChannels, 0, 0);
    if (!host) return;
    std::vector<ENetPeer*> peers;
    for (int i = 0; i < count; ++i) peers.push_back(enet_host_connect(host, &to, rules::kChannels, 0));
    std::vector<std::uint8_t> payload(8 << 20, 0x41);
    double until = now_s() + seconds;
    ENetEvent e;
    while (now_s() < until && !g_stop) {
        while (enet_host_service(host, &e, 5) > 0) {
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                ENetPacket* p = enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE);
                if (enet_peer_send(e.peer, rules::kReliableChannel, p) < 0) enet_packet_destroy(p);
                else ++h->sent;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                ++h->answered;
                enet_packet_destroy(e.packet);
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                ++h->refused;
            }
        }
    }
    for (ENetPeer* p : peers) enet_peer_reset(p);
    enet_host_destroy(host);
}

template <class T>
std::vector<std::uint8_t> message(w::Body type, flatbuffers::Offset<T> body, flatbuffers::FlatBufferBuilder& f) {
    f.Finish(w::CreateMessage(f, type, body.Union()));
    return {f.GetBufferPointer(), f.GetBufferPointer() + f.GetSize()};
}

// A player who is not the master forges what only the master, or only the player named, may
// send: goal claims in another's name or told to all, the match's verdict, the master's grant,
// a claim to the role, room objects and other players' views. Each should be refused and
// none should reach the master or end the room: at the end the forger leaves and joins the
// room again, which an ended room would not let him do.
void claims(const ENetAddress& to, int count, double seconds, const std::string& version, Hostile* h) {
    ENetHost* host = enet_host_create(nullptr, 4, rules::kChannels, 0, 0);
    if (!host) return;
    ENetPeer* peers[2] = {enet_host_connect(host, &to, rules::kChannels, 0), enet_host_connect(host, &to, rules::kChannels, 0)};
    const char* nick[2] = {"Holder", "Claimer"};
    const std::string room = "Claims_" + std::to_string(getpid());
    int actor[2] = {0, 0};
    bool welcomed[2] = {false, false};
    flatbuffers::FlatBufferBuilder f;
    auto send = [&](ENetPeer* p, const std::vector<std::uint8_t>& b) {
        ENetPacket* pk = enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE);
        if (enet_peer_send(p, rules::kReliableChannel, pk) < 0) enet_packet_destroy(pk);
    };
    auto join = [&](int who) {
        f.Clear();
        send(peers[who], message(w::Body::JoinOrCreate, w::CreateJoinOrCreate(f, f.CreateString(room)), f));
    };
    auto forged_call = [&](const char* method, aranea::net::Target target, int target_actor,
                           const std::vector<aranea::net::Arg>& args) {
        f.Clear();
        f.ForceDefaults(true);
        auto enc = rules::encode_args(f, args);
        auto m = f.CreateString(method);
        send(peers[1], message(w::Body::Call, w::CreateCall(f, 1, m, std::uint8_t(target), target_actor, enc, actor[0]), f));
        f.ForceDefaults(false);
    };
    using T = aranea::net::Target;
    // Forgeries the shard refuses without a strike go every pass; the others once a second,
    // so the forger is not closed for them before the run ends (one strike is forgiven a second).
    auto forge = [&](int kind) {
        const std::string holder = nick[0], claimer = nick[1];
        switch (kind) {
            case 0: forged_call("RPC_meta", T::MasterClient, 0, {holder}); break;            // in another's name
            case 1: forged_call("RPC_meta", T::All, 0, {claimer}); break;                    // told to all
            case 2: forged_call("RPC_juegoterminado", T::AllBuffered, 0, {claimer, std::int32_t(2)}); break;
            case 3: forged_call("RPC_juegoterminado", T::AllBuffered, 0, {holder, std::int32_t(2)}); break;
            case 4: forged_call("RPC_MasterClientGranted", T::Player, actor[1], {}); break;  // grants itself
            case 5:
                f.Clear();
                send(peers[1], message(w::Body::RequestMaster, w::CreateRequestMaster(f, actor[1]), f));
                break;
            case 6:
                f.Clear();
                send(peers[1], message(w::Body::Instantiate, w::CreateInstantiate(f, actor[1] * rules::kViewsPerActor + 7,
                                                                   f.CreateString("Cofre"), nullptr, nullptr, true), f));
                break;
            default:
                f.Clear();
                send(peers[1], message(w::Body::Destroy, w::CreateDestroy(f, actor[0] * rules::kViewsPerActor + 1), f));
                break;
        }
    };
    constexpr int kKinds = 8, kFirstStriking = 6;
    double until = now_s() + seconds, next = 0, next_striking = 0;
    int kind = 0;
    enum class Rejoin { Not, Leaving, Joining, Done } rejoin = Rejoin::Not;
    ENetEvent e;
    while (now_s() < until && !g_stop && rejoin != Rejoin::Done) {
        while (enet_host_service(host, &e, 5) > 0) {
            int who = e.peer == peers[0] ? 0 : 1;
            if (e.type == ENET_EVENT_TYPE_CONNECT) {
                f.Clear();
                send(e.peer, message(w::Body::Hello, w::CreateHello(f, rules::kProtocol, f.CreateString(version),
                                                                   f.CreateString(nick[who])), f));
            } else if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                if (who == 1) ++h->kicked;
            } else if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                const w::Message* m = rules::open(e.packet->data, e.packet->dataLength);
                auto type = m ? m->body_type() : w::Body::NONE;
                if (type == w::Body::Welcome) {
                    welcomed[who] = true;
                    if (who == 0) join(0);
                } else if (type == w::Body::Joined) {
                    actor[who] = m->body_as_Joined()->actor();
                    if (who == 0) {  // the master's soldier, a view the forger will try to destroy
                        f.Clear();
                        w::Vec3 p(0, 0, 0);
                        w::Quat q(1, 0, 0, 0);
                        send(peers[0], message(w::Body::Instantiate, w::CreateInstantiate(f, actor[0] * rules::kViewsPerActor + 1,
                                                                           f.CreateString("Jugador1"), &p, &q, false), f));
                    }
                    if (who == 1 && rejoin == Rejoin::Joining) {
                        h->rejoined = 1;
                        rejoin = Rejoin::Done;
                    }
                } else if (type == w::Body::JoinFailed && who == 1) {
                    if (rejoin == Rejoin::Joining) {
                        h->ended = m->body_as_JoinFailed()->failure() == std::uint8_t(aranea::net::JoinFailure::Ended);
                        rejoin = Rejoin::Done;
                    }
                } else if (type == w::Body::RoomLeft && who == 1 && rejoin == Rejoin::Leaving) {
                    rejoin = Rejoin::Joining;
                    join(1);
                } else if (type == w::Body::Refusal && who == 1) {
                    ++h->refused;
                } else if (who == 0 && (type == w::Body::MasterSwitched || type == w::Body::ObjectCreated ||
                                        type == w::Body::ObjectDestroyed)) {
                    ++h->leaked;  // the forger changed the room for its master
                } else if (who == 0 && type == w::Body::Call && m->body_as_Call()->sender() == actor[1]) {
                    ++h->leaked;
                } else if (who == 0) {
                    ++h->answered;  // what the honest master saw otherwise
                }
                enet_packet_destroy(e.packet);
            }
        }
        if (actor[0] && welcomed[1] && !actor[1] && rejoin == Rejoin::Not) {
            join(1);
            welcomed[1] = false;  // one request
        }
        double t = now_s();
        if (actor[1] && rejoin == Rejoin::Not && t >= next) {
            if (h->sent >= count || t > until - 2.0) {  // time left to get back in
                rejoin = Rejoin::Leaving;
                f.Clear();
                send(peers[1], message(w::Body::LeaveRoom, w::CreateLeaveRoom(f), f));
                continue;
            }
            next = t + 0.01;
            if (kind >= kFirstStriking && t < next_striking) kind = 0;
            if (kind >= kFirstStriking) next_striking = t + 1.0;
            forge(kind);
            kind = (kind + 1) % kKinds;
            ++h->sent;
        }
    }
    if (rejoin != Rejoin::Done) h->unfinished = 1;
    enet_peer_reset(peers[0]);
    enet_peer_reset(peers[1]);
    enet_host_destroy(host);
}
}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::vector<long> pids;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help") { usage(); return 0; }
        if (i + 1 >= argc) { usage(); return 2; }
        std::string v = argv[++i];
        auto list = [](const std::string& s) {
            std::vector<std::string> out;
            std::stringstream ss(s);
            std::string x;
            while (std::getline(ss, x, ',')) if (!x.empty()) out.push_back(x);
            return out;
        };
        if (a == "--server") o.servers = list(v);
        else if (a == "--players") o.players = std::atoi(v.c_str());
        else if (a == "--seconds") o.seconds = std::atof(v.c_str());
        else if (a == "--threads") o.threads = std::max(1, std::atoi(v.c_str()));
        else if (a == "--rate") o.rate = std::max(0.5, std::atof(v.c_str()));
        else if (a == "--connect-rate") o.connect_rate = std::max(10.0, std::atof(v.c_str()));
        else if (a == "--version") o.version = v;
        else if (a == "--align") o.align = v != "off";
        else if (a == "--receive") o.sweep = v != "poll";
        else if (a == "--bind") o.bind_prefix = v == "none" ? "" : v;
        else if (a == "--hostile") o.hostile = v;
        else if (a == "--ramp-seconds") o.ramp_seconds = std::max(1.0, std::atof(v.c_str()));
        else if (a == "--hostile-count") o.hostile_count = std::max(1, std::atoi(v.c_str()));
        else if (a == "--shard-pid" || a == "--server-pid") for (auto& p : list(v)) pids.push_back(std::atol(p.c_str()));
        else { std::fprintf(stderr, "aranea-rooms-load: unknown option %s\n", a.c_str()); usage(); return 2; }
    }
    if (o.servers.empty() || o.players < 0 || o.seconds <= 0) { usage(); return 2; }
    if (!o.hostile.empty() && o.hostile != "flood" && o.hostile != "junk" && o.hostile != "big" && o.hostile != "claims") {
        std::fprintf(stderr, "aranea-rooms-load: --hostile is flood, junk, big or claims\n");
        return 2;
    }
    bool all_loopback = true;
    for (auto& s : o.servers) all_loopback = all_loopback && s.rfind("127.", 0) == 0;
    bool bind_given = false;
    for (int i = 1; i < argc; ++i) bind_given = bind_given || std::string(argv[i]) == "--bind";
    // On loopback the honest players come from addresses of their own: the attacker's address
    // is 127.0.0.1, and a shard limits what one address may have half open.
    if (!bind_given && all_loopback) o.bind_prefix = "127.0";
    enet_initialize();
    if (pids.empty())
        for (auto& s : o.servers)
            if (s.rfind("127.", 0) == 0)
                if (long p = pid_of_udp_port(std::atoi(s.c_str() + s.rfind(':') + 1))) pids.push_back(p);
    long rss0 = 0;
    for (long p : pids) rss0 += rss_kb(p);

    ENetAddress target{};
    to_address(o.servers[0], &target);
    Hostile hostile;
    std::thread attacker;
    double attack_s = o.seconds + 30;
    if (o.hostile == "flood") attacker = std::thread([&] { flood(target, o.hostile_count, &hostile); });

    int threads = std::max(1, std::min(o.threads, o.players));
    std::vector<std::unique_ptr<Worker>> workers;
    int per = (o.players + threads - 1) / threads, first = 0;
    for (int i = 0; i < threads && first < o.players; ++i) {
        int n = std::min(per, o.players - first);
        workers.push_back(std::make_unique<Worker>(o, first, n));
        first += n;
    }
    std::vector<std::thread> ts;
    for (auto& wk : workers) ts.emplace_back([&o, &wk, threads] { wk->run(o.connect_rate / threads); });

    // Ramp: until every player sits in a room (or the joins stop coming).
    double t0 = now_s(), last_change = t0;
    long last_n = -1;
    while (g_in_room < o.players) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        long n = g_in_room;
        if (n != last_n) { last_n = n; last_change = now_s(); }
        if (now_s() - last_change > 10 || now_s() - t0 > o.ramp_seconds) break;
    }
    double ramp = now_s() - t0;
    // Seated, the shard holds the links, seats and rooms; by the window's end also the rooms'
    // buffered history, which grows with each call kept for late joiners (up to a room's cap).
    long rss_seated = 0;
    for (long p : pids) rss_seated += rss_kb(p);
    if (o.hostile == "junk") attacker = std::thread([&] { junk(target, o.hostile_count, o.seconds, &hostile); });
    if (o.hostile == "big") attacker = std::thread([&] { big(target, o.hostile_count, o.seconds + 0.5, &hostile); });
    if (o.hostile == "claims") attacker = std::thread([&] { claims(target, o.hostile_count, o.seconds + 0.5, o.version, &hostile); });
    (void)attack_s;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the first records settle
    double cpu0 = 0;
    for (long p : pids) cpu0 += cpu_seconds(p);
    std::uint64_t dg0 = 0;
    for (auto& wk : workers) { auto c = wk->datagrams(); dg0 += c.sent + c.received; }
    double m0 = now_s();
    g_from = m0;
    g_to = m0 + o.seconds;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    double m1 = now_s();
    double cpu1 = 0;
    long rss1 = 0;
    for (long p : pids) { cpu1 += cpu_seconds(p); rss1 += rss_kb(p); }
    std::uint64_t dg1 = 0;
    for (auto& wk : workers) { auto c = wk->datagrams(); dg1 += c.sent + c.received; }
    long held = g_in_room;
    // Records of the window still on their way arrive in this grace; any later are lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    g_stop = true;
    for (auto& t : ts) t.join();
    if (attacker.joinable()) attacker.join();

    Tally all;
    for (auto& wk : workers) {
        auto& t = wk->tally;
        all.stream_us.insert(all.stream_us.end(), t.stream_us.begin(), t.stream_us.end());
        all.call_us.insert(all.call_us.end(), t.call_us.begin(), t.call_us.end());
        all.streams_rx += t.streams_rx; all.streams_owed += t.streams_owed; all.gaps += t.gaps;
        all.refused += t.refused; all.calls_rx += t.calls_rx; all.calls_tx += t.calls_tx;
        all.redirects += t.redirects;
        all.join_failed += t.join_failed;
        all.retries += t.retries;
        for (auto& why : t.join_failures)
            if (all.join_failures.size() < 4) all.join_failures.push_back(why);
        for (auto& why : t.closes)
            if (all.join_failures.size() < 8) all.join_failures.push_back(why);
    }
    double wall = m1 - m0;
    double cores = pids.empty() ? -1 : (cpu1 - cpu0) / wall;
    double p50 = pct(all.stream_us, 0.50), p99 = pct(all.stream_us, 0.99);
    double mx = all.stream_us.empty() ? 0 : *std::max_element(all.stream_us.begin(), all.stream_us.end()) / 1000.0;
    double c99 = pct(all.call_us, 0.99);
    long lost = std::max(0L, all.streams_owed - all.streams_rx);
    double dgps = held ? double(dg1 - dg0) / wall / double(held) : 0.0;
    std::printf("ramp: %ld of %d players in rooms after %.1f s (%ld redirects, %ld handshakes tried again)\n", held, o.players,
                ramp, all.redirects, all.retries);
    if (held < o.players) {
        long ph[6] = {0, 0, 0, 0, 0, 0};
        for (auto& wk : workers) wk->phases(ph);
        std::printf("not seated: %ld connecting, %ld greeting, %ld in the lobby, %ld joining, %ld gone (%ld joins failed",
                    ph[0], ph[1], ph[2], ph[3], ph[5], all.join_failed);
        for (auto& why : all.join_failures) std::printf("; %s", why.c_str());
        std::printf(")\n");
    }
    std::printf("streams: %ld of %ld records owed arrived in %.1f s, %ld lost (%.2f%%); relay latency p50 %.3f ms "
                "p99 %.3f ms max %.3f ms\n",
                all.streams_rx, all.streams_owed, wall, lost,
                all.streams_owed ? 100.0 * double(lost) / double(all.streams_owed) : 0.0, p50, p99, mx);
    std::printf("calls: %ld received of %ld owed, p99 %.3f ms; %ld refusals\n", all.calls_rx, all.calls_tx, c99, all.refused);
    std::printf("datagrams: %.1f a player a second, both ways\n", dgps);
    if (!pids.empty())
        std::printf("shard: %.1f%% of a core in all (%zu processes), %.2f%% per 1,000 players; memory %.0f bytes per connection"
                    " (%.0f when seated, before the window's buffered calls)\n",
                    cores * 100, pids.size(), held ? cores * 100 * 1000.0 / double(held) : 0.0,
                    held ? double(rss1 - rss0) * 1024.0 / double(held) : 0.0,
                    held ? double(rss_seated - rss0) * 1024.0 / double(held) : 0.0);
    if (!o.hostile.empty())
        std::printf("hostile=%s sent=%ld refused=%ld answered=%ld\n", o.hostile.c_str(), hostile.sent, hostile.refused,
                    hostile.answered);
    if (o.hostile == "claims")
        std::printf("claims: forged=%ld refused=%ld leaked=%ld kicked=%ld room_ended=%ld rejoined=%ld unfinished=%ld\n",
                    hostile.sent, hostile.refused, hostile.leaked, hostile.kicked, hostile.ended, hostile.rejoined,
                    hostile.unfinished);
    std::printf("players=%ld p50_ms=%.3f p99_ms=%.3f max_ms=%.3f lost=%ld owed=%ld refused=%ld dgrams_per_player_s=%.1f "
                "cpu_pct=%.1f cpu_per_1000=%.2f%% mem_per_conn_b=%.0f mem_seated_per_conn_b=%.0f\n",
                held, p50, p99, mx, lost, all.streams_owed, all.refused, dgps, cores * 100,
                (!pids.empty() && held) ? cores * 100 * 1000.0 / double(held) : -1.0,
                (!pids.empty() && held) ? double(rss1 - rss0) * 1024.0 / double(held) : -1.0,
                (!pids.empty() && held) ? double(rss_seated - rss0) * 1024.0 / double(held) : -1.0);
    return held > 0 || o.players == 0 ? 0 : 1;
}
