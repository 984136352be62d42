// aranea-rooms-load: simulated players against one or more shards. Each joins through the
// lobby into a room of three, streams a soldier-sized record at 10 Hz and sends a few calls a
// second; at the end it reports players held, relay latency, the shard's CPU and memory.
#include <enet/enet.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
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

namespace w = aranea::wire;
namespace rules = aranea::net::wire_rules;

namespace {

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
    long server_pid = 0;
    std::string version = "load";
};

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
    double next_stream = 0, next_call = 0, next_buffered = 0;
    int redirects = 0;
    std::unordered_map<int, std::uint32_t> last_seq;  // by sender
};

struct Tally {
    std::vector<float> stream_us, call_us;
    long streams_rx = 0, lost = 0, refused = 0, calls_rx = 0, calls_tx = 0, dropped = 0, redirects = 0;
};

std::atomic<bool> g_measure{false}, g_stop{false};
std::atomic<long> g_in_room{0};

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
        host_ = enet_host_create(nullptr, std::size_t(count) * 2 + 8, rules::kChannels, 0, 0);
        for (int i = 0; i < count; ++i) {
            Sim s;
            s.index = first + i;
            s.room = "Load_" + std::to_string(s.index / 3);
            s.address = o.servers[std::size_t(s.index) % o.servers.size()];
            sims_.push_back(std::move(s));
        }
    }
    ~Worker() { if (host_) enet_host_destroy(host_); }
    Tally tally;
    long held() const {
        long n = 0;
        for (auto& s : sims_) n += s.phase == Phase::InRoom;
        return n;
    }

    void run(double per_thread_rate) {
        double start = now_s();
        std::size_t dialed = 0;
        std::unordered_map<ENetPeer*, Sim*> by_peer;
        flatbuffers::FlatBufferBuilder f(512);
        while (!g_stop) {
            double t = now_s();
            std::size_t due = std::min(sims_.size(), std::size_t((t - start) * per_thread_rate) + 1);
            for (; dialed < due; ++dialed) dial(sims_[dialed], by_peer);
            ENetEvent e;
            int r = enet_host_service(host_, &e, 1);
            while (r > 0) {
                auto it = by_peer.find(e.peer);
                Sim* s = it == by_peer.end() ? nullptr : it->second;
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
                    if (s->redirects > 0 && s->phase == Phase::Joining) dial(*s, by_peer);
                    else s->phase = Phase::Gone;
                }
                r = enet_host_service(host_, &e, 0);
            }
            t = now_s();
            for (auto& s : sims_) if (s.phase == Phase::InRoom) tick(s, t, f);
            enet_host_flush(host_);
        }
        for (auto& s : sims_) if (s.peer && s.phase != Phase::Gone) enet_peer_disconnect_now(s.peer, 0);
        enet_host_flush(host_);
    }

private:
    void dial(Sim& s, std::unordered_map<ENetPeer*, Sim*>& by_peer) {
        ENetAddress a;
        if (!to_address(s.address, &a)) { s.phase = Phase::Gone; return; }
        s.peer = enet_host_connect(host_, &a, rules::kChannels, 0);
        if (!s.peer) { s.phase = Phase::Gone; return; }
        s.phase = Phase::Connecting;
        by_peer[s.peer] = &s;
    }

    void tick(Sim& s, double t, flatbuffers::FlatBufferBuilder& f) {
        double interval = 1.0 / o_.rate;
        if (t >= s.next_stream) {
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
        }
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
        if (g_measure) tally.calls_tx++;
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
            case w::Body::JoinFailed: s.phase = Phase::Gone; enet_peer_disconnect(s.peer, 0); break;
            case w::Body::Refusal: tally.refused++; break;
            case w::Body::Stream: {
                if (!g_measure) break;
                auto* st = m->body_as_Stream();
                tally.streams_rx++;
                tally.stream_us.push_back(float((t - st->send_time()) * 1e6));
                auto& last = s.last_seq[st->sender()];
                if (last != 0 && st->seq() > last + 1) tally.lost += st->seq() - last - 1;
                if (st->seq() > last) last = st->seq();
                break;
            }
            case w::Body::Call: {
                if (!g_measure) break;
                auto* c = m->body_as_Call();
                if (!c->args() || c->args()->size() < 1) break;
                tally.calls_rx++;
                auto sent = std::int64_t(c->args()->Get(0)->i());
                auto nowus = std::int64_t(t * 1e6) & 0x7fffffff;
                std::int64_t d = nowus - sent;
                if (d < 0) d += 0x80000000LL;
                tally.call_us.push_back(float(d));
                break;
            }
            default: break;
        }
    }

    const Options& o_;
    ENetHost* host_ = nullptr;
    std::vector<Sim> sims_;
};

// The process holding a UDP port on this machine, found through /proc.
long pid_of_udp_port(int port) {
    std::ifstream udp("/proc/net/udp");
    std::string line, inode;
    char want[8];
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
        long pid = std::atol(d->d_name);
        if (pid <= 0) continue;
        std::string fd_dir = "/proc/" + std::string(d->d_name) + "/fd";
        DIR* fds = opendir(fd_dir.c_str());
        if (!fds) continue;
        while (dirent* f = readdir(fds)) {
            char buf[128];
            std::string p = fd_dir + "/" + f->d_name;
            ssize_t n = readlink(p.c_str(), buf, sizeof buf - 1);
            if (n > 0) {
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
    auto rp = s.rfind(')');
    if (rp == std::string::npos) return 0;
    std::istringstream rest(s.substr(rp + 2));
    std::string field;
    double ut = 0, st = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) ut = std::atof(field.c_str());
        if (i == 15) st = std::atof(field.c_str());
    }
    return (ut + st) / double(sysconf(_SC_CLK_TCK));
}

long rss_kb(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

double pct(std::vector<float>& v, double p) {
    if (v.empty()) return 0;
    std::size_t k = std::min(v.size() - 1, std::size_t(p * double(v.size())));
    std::nth_element(v.begin(), v.begin() + long(k), v.end());
    return v[k] / 1000.0;
}

void usage() {
    std::fprintf(stderr, "usage: aranea-rooms-load --server HOST:PORT[,HOST:PORT...] --players N --seconds S\n"
                         "  [--threads T] [--rate HZ] [--connect-rate N] [--server-pid PID[,PID...]] [--version V]\n");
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
        else if (a == "--server-pid") for (auto& p : list(v)) pids.push_back(std::atol(p.c_str()));
        else { std::fprintf(stderr, "aranea-rooms-load: unknown option %s\n", a.c_str()); usage(); return 2; }
    }
    if (o.servers.empty() || o.players < 1 || o.seconds <= 0) { usage(); return 2; }
    enet_initialize();
    if (pids.empty())
        for (auto& s : o.servers)
            if (s.rfind("127.", 0) == 0)
                if (long p = pid_of_udp_port(std::atoi(s.c_str() + s.rfind(':') + 1))) pids.push_back(p);
    long rss0 = 0;
    for (long p : pids) rss0 += rss_kb(p);

    int threads = std::min(o.threads, o.players);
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
        if (now_s() - last_change > 10) break;
    }
    double ramp = now_s() - t0;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // let the first records settle
    double cpu0 = 0;
    for (long p : pids) cpu0 += cpu_seconds(p);
    double m0 = now_s();
    g_measure = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    g_measure = false;
    double m1 = now_s();
    double cpu1 = 0;
    long rss1 = 0;
    for (long p : pids) { cpu1 += cpu_seconds(p); rss1 += rss_kb(p); }
    long held = g_in_room;
    g_stop = true;
    for (auto& t : ts) t.join();

    Tally all;
    for (auto& wk : workers) {
        auto& t = wk->tally;
        all.stream_us.insert(all.stream_us.end(), t.stream_us.begin(), t.stream_us.end());
        all.call_us.insert(all.call_us.end(), t.call_us.begin(), t.call_us.end());
        all.streams_rx += t.streams_rx; all.lost += t.lost; all.refused += t.refused;
        all.calls_rx += t.calls_rx; all.calls_tx += t.calls_tx; all.redirects += t.redirects;
    }
    double wall = m1 - m0;
    double cores = pids.empty() ? -1 : (cpu1 - cpu0) / wall;
    double p50 = pct(all.stream_us, 0.50), p99 = pct(all.stream_us, 0.99);
    double mx = all.stream_us.empty() ? 0 : *std::max_element(all.stream_us.begin(), all.stream_us.end()) / 1000.0;
    double c99 = pct(all.call_us, 0.99);
    // Each plain or buffered call reaches the two others of a full room.
    long calls_expected = all.calls_tx * 2;
    std::printf("ramp: %ld of %d players in rooms after %.1f s (%ld redirects)\n", held, o.players, ramp, all.redirects);
    std::printf("streams: %ld records received in %.1f s, %ld lost; relay latency p50 %.3f ms p99 %.3f ms max %.3f ms\n",
                all.streams_rx, wall, all.lost, p50, p99, mx);
    std::printf("calls: %ld sent, %ld received of about %ld, p99 %.3f ms; %ld refusals\n", all.calls_tx, all.calls_rx,
                calls_expected, c99, all.refused);
    if (!pids.empty())
        std::printf("shard: %.1f%% of a core in all, %.2f%% per 1,000 players; memory %.0f bytes per connection\n",
                    cores * 100, held ? cores * 100 * 1000.0 / double(held) : 0.0,
                    held ? double(rss1 - rss0) * 1024.0 / double(held) : 0.0);
    std::printf("players=%ld p50_ms=%.3f p99_ms=%.3f max_ms=%.3f lost=%ld refused=%ld cpu_per_1000=%.2f%% mem_per_conn_b=%.0f\n",
                held, p50, p99, mx, all.lost, all.refused,
                (!pids.empty() && held) ? cores * 100 * 1000.0 / double(held) : -1.0,
                (!pids.empty() && held) ? double(rss1 - rss0) * 1024.0 / double(held) : -1.0);
    return held > 0 ? 0 : 1;
}
