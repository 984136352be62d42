#include "server/rooms/shared_lobby.h"

#include <hiredis/hiredis.h>
#include <sys/time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace aranea::rooms {

namespace {

constexpr const char* kChannel = "aranea:rooms:changes";
constexpr const char* kPrefix = "aranea:room:";

// One line, tab-separated: the fields hold no tabs (names refuse control characters).
std::string encode(const SharedRoom& r) {
    std::ostringstream o;
    o << r.version << '\t' << r.name << '\t' << r.address << '\t' << r.players << '\t' << r.max_players << '\t'
      << (r.visible ? 1 : 0) << '\t' << (r.removed ? 1 : 0);
    // The match's state and play time follow "0" after a colon: a shard that reads only the
    // removal flag still finds "1" exactly for a removed room and anything else for a listed one.
    if (!r.removed) {
        char more[48];
        std::snprintf(more, sizeof more, ":%u:%.1f", unsigned(r.state), r.seconds_played);
        o << more;
    }
    return o.str();
}

bool decode(const std::string& line, SharedRoom* r) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        auto t = line.find('\t', start);
        f.push_back(line.substr(start, t == std::string::npos ? std::string::npos : t - start));
        if (t == std::string::npos) break;
        start = t + 1;
    }
    if (f.size() != 7) return false;
    r->version = f[0]; r->name = f[1]; r->address = f[2];
    r->players = std::atoi(f[3].c_str());
    r->max_players = std::atoi(f[4].c_str());
    r->visible = f[5] == "1";
    r->removed = f[6] == "1";
    r->state = 0;
    r->seconds_played = 0;
    if (auto c = f[6].find(':'); !r->removed && c != std::string::npos) {
        unsigned state = 0;
        double played = 0;
        if (std::sscanf(f[6].c_str() + c, ":%u:%lf", &state, &played) == 2 && state <= 2 && played >= 0 && played < 1e7) {
            r->state = std::uint8_t(state);
            r->seconds_played = played;
        }
    }
    return !r->name.empty();
}

// The result may be null or carry an error, so callers test both. The limit also covers later
// reads and writes, so a silent Redis cannot hold the caller for good.
redisContext* dial(const std::string& host, int port, int timeout_ms) {
    timeval tv{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
    redisContext* c = redisConnectWithTimeout(host.c_str(), port, tv);
    if (c && !c->err) redisSetTimeout(c, tv);
    return c;
}

struct Reply {
    redisReply* r = nullptr;
    explicit Reply(void* p) : r(static_cast<redisReply*>(p)) {}
    ~Reply() { if (r) freeReplyObject(r); }
    // An error reply counts as false although r is set; claim() tests r itself to detect a lost
    // link.
    explicit operator bool() const { return r && r->type != REDIS_REPLY_ERROR; }
};

}  // namespace

std::string SharedLobby::key(const std::string& version, const std::string& name) {
    return std::string(kPrefix) + version + ":" + name;
}

core::Result<std::unique_ptr<SharedLobby>> SharedLobby::open(const std::string& url, const std::string& self,
                                                            int ttl_s) {
    const std::string scheme = "redis://";
    if (url.rfind(scheme, 0) != 0) return core::Status::fail("lobby address must be redis://HOST:PORT, got " + url);
    std::string hp = url.substr(scheme.size());
    while (!hp.empty() && hp.back() == '/') hp.pop_back();
    auto c = hp.rfind(':');
    std::unique_ptr<SharedLobby> l(new SharedLobby());
    l->host_ = c == std::string::npos ? hp : hp.substr(0, c);
    l->port_ = c == std::string::npos ? 6379 : std::atoi(hp.substr(c + 1).c_str());
    l->self_ = self;
    l->ttl_s_ = std::max(2, ttl_s);
    l->cmd_ = dial(l->host_, l->port_, 500);
    if (!l->cmd_ || l->cmd_->err)
        return core::Status::fail("cannot reach the lobby at " + url + (l->cmd_ ? ": " + std::string(l->cmd_->errstr) : ""));
    if (!l->subscribe()) return core::Status::fail("cannot subscribe to the lobby's changes at " + url);
    // Started last, since the listener uses sub_ from its first step; p stays valid because the
    // object lives on the heap and its destructor joins the thread.
    l->listener_ = std::thread([p = l.get()] { p->listen_loop(); });
    return l;
}

SharedLobby::~SharedLobby() {
    // The listener must end before sub_ is freed, as it may be reading from it; a quiet read
    // returns within 200 ms and then sees stop_.
    stop_ = true;
    if (listener_.joinable()) listener_.join();
    if (sub_) redisFree(sub_);
    if (cmd_) redisFree(cmd_);
}

static double wall_now() {
    timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + tv.tv_usec / 1e6;
}

bool SharedLobby::subscribe() {
    if (sub_) redisFree(sub_);
    sub_ = dial(host_, port_, 500);
    if (!sub_ || sub_->err) return false;
    // The confirmation is read here, still under the 500 ms limit; later reads use the short
    // slice.
    Reply sub(redisCommand(sub_, "SUBSCRIBE %s", kChannel));
    if (!sub) return false;
    // Waits in short slices so the listener notices a stop.
    timeval slice{0, 200 * 1000};
    redisSetTimeout(sub_, slice);
    return true;
}

bool SharedLobby::ready() {
    if (cmd_ && !cmd_->err) return true;
    double t = wall_now();
    // If a dial begun at 100.0 s fails, a call at 100.4 returns false without touching the network
    // and one at 101.0 dials again, so an outage does not cost every call the 500 ms wait.
    // last_dial_ starts at 0, so the first retry is immediate.
    if (t - last_dial_ < 1.0) return false;
    last_dial_ = t;
    if (cmd_) redisFree(cmd_);
    cmd_ = dial(host_, port_, 500);
    bool ok = cmd_ && !cmd_->err;
    healthy_ = ok;
    return ok;
}

void SharedLobby::listen_loop() {
    while (!stop_) {
        void* raw = nullptr;
        if (!sub_ || redisGetReply(sub_, &raw) != REDIS_OK) {
            if (sub_ && sub_->err == REDIS_ERR_IO && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                sub_->err = 0;  // a quiet slice, not a failure
                continue;
            }
            // The link broke: listen again once Redis is back; the periodic resync covers the gap.
            healthy_ = false;
            for (int i = 0; i < 10 && !stop_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!stop_ && subscribe()) healthy_ = true;
            continue;
        }
        Reply r(raw);
        // A published message has three elements: kind, channel and payload. Redis sends it to
        // every subscriber, so this shard's own announcements arrive here as well.
        if (!r || r.r->type != REDIS_REPLY_ARRAY || r.r->elements != 3) continue;
        SharedRoom room;
        if (r.r->element[2]->type == REDIS_REPLY_STRING &&
            decode(std::string(r.r->element[2]->str, r.r->element[2]->len), &room)) {
            std::lock_guard lk(mu_);
            changes_.push_back(std::move(room));
        }
    }
}

core::Result<std::string> SharedLobby::claim(const std::string& version, const std::string& name) {
    SharedRoom r;
    // max_players 0 marks a bare claim, which snapshot() skips until publish() or refresh()
    // overwrites it with real figures; left alone, it lapses after ttl_s_ seconds.
    r.version = version; r.name = name; r.address = self_; r.players = 0; r.max_players = 0;
    std::string k = key(version, name), v = encode(r);
    if (!ready()) return core::Status::fail("lobby unreachable");
    // SET NX makes the claim atomic across shards; the value tells the others who holds it.
    Reply set(redisCommand(cmd_, "SET %b %b NX EX %d", k.data(), k.size(), v.data(), v.size(), ttl_s_));
    if (!set.r) { healthy_ = false; return core::Status::fail("lobby unreachable"); }
    if (set.r->type == REDIS_REPLY_STATUS) return std::string();
    Reply get(redisCommand(cmd_, "GET %b", k.data(), k.size()));
    if (!get.r) return core::Status::fail("lobby unreachable");
    SharedRoom owner;
    if (get.r->type == REDIS_REPLY_STRING && decode(std::string(get.r->str, get.r->len), &owner)) return owner.address;
    return std::string();  // gone between the two commands: ours to take
}

bool SharedLobby::publish(const std::vector<SharedRoom>& rooms) {
    if (rooms.empty()) return true;
    if (!ready()) return false;
    for (const SharedRoom& room : rooms) {
        std::string k = key(room.version, room.name), v = encode(room);
        if (room.removed) redisAppendCommand(cmd_, "DEL %b", k.data(), k.size());
        else redisAppendCommand(cmd_, "SET %b %b EX %d", k.data(), k.size(), v.data(), v.size(), ttl_s_);
        redisAppendCommand(cmd_, "PUBLISH %s %b", kChannel, v.data(), v.size());
    }
    for (std::size_t i = 0; i < 2 * rooms.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(cmd_, &raw) != REDIS_OK) { healthy_ = false; return false; }
        freeReplyObject(raw);
    }
    return true;
}

void SharedLobby::refresh(const std::vector<SharedRoom>& rooms) {
    if (!ready()) return;
    for (const auto& r : rooms) {
        std::string k = key(r.version, r.name), v = encode(r);
        // Writes the whole value instead of just extending the expiry, so an entry that already
        // lapsed comes back. Nothing is announced.
        redisAppendCommand(cmd_, "SET %b %b EX %d", k.data(), k.size(), v.data(), v.size(), ttl_s_);
    }
    for (std::size_t i = 0; i < rooms.size(); ++i) {
        void* raw = nullptr;
        if (redisGetReply(cmd_, &raw) != REDIS_OK) { healthy_ = false; return; }
        freeReplyObject(raw);
    }
}

bool SharedLobby::snapshot(std::vector<SharedRoom>* all) {
    std::vector<SharedRoom> out;
    if (!ready()) return false;
    std::string cursor = "0";
    std::string pattern = std::string(kPrefix) + "*";
    // SCAN works in pages until the cursor returns to 0; a page may be empty before that, and a
    // key may turn up twice, so a room can too.
    do {
        Reply scan(redisCommand(cmd_, "SCAN %s MATCH %s COUNT 1000", cursor.c_str(), pattern.c_str()));
        if (!scan || scan.r->type != REDIS_REPLY_ARRAY || scan.r->elements != 2) { healthy_ = false; return false; }
        cursor = scan.r->element[0]->str;
        redisReply* keys = scan.r->element[1];
        for (std::size_t i = 0; i < keys->elements; ++i)
            redisAppendCommand(cmd_, "GET %b", keys->element[i]->str, keys->element[i]->len);
        // Replies come in the order of the GETs; a key that expired since the scan yields nil and
        // is passed over.
        for (std::size_t i = 0; i < keys->elements; ++i) {
            void* raw = nullptr;
            if (redisGetReply(cmd_, &raw) != REDIS_OK) { healthy_ = false; return false; }
            Reply g(raw);
            SharedRoom r;
            // A bare claim (no players yet) is not listed.
            if (g && g.r->type == REDIS_REPLY_STRING && decode(std::string(g.r->str, g.r->len), &r) && r.max_players > 0)
                out.push_back(std::move(r));
        }
    } while (cursor != "0");
    *all = std::move(out);
    return true;
}

std::vector<SharedRoom> SharedLobby::take_changes() {
    std::lock_guard lk(mu_);
    std::vector<SharedRoom> out;
    out.swap(changes_);
    return out;
}

}  // namespace aranea::rooms
