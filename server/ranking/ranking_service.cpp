#include "server/ranking/ranking_service.h"

#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string_view>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <unordered_set>

#include "server/ranking/document_encoding.h"
#include "server/ranking/input_rules.h"
#include "server/ranking/ranking_document.h"
#include "server/ranking/web/web_site.h"

namespace aranea::ranking_server {
namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kText = "text/plain";
constexpr const char* kJson = "application/json";
// Browsers must take a body for what its type says, never guess markup in it.
constexpr const char* kNoSniffHeader = "X-Content-Type-Options";
// Request headers beyond this are refused (the connection's whole buffer, bytes).
constexpr size_t kConnectionMemoryBytes = 16 * 1024;
constexpr unsigned kMaxConnections = 60000;
constexpr auto kWatchdogPeriod = std::chrono::milliseconds(100);
// Refused requests of one budget are logged as one counted line per this period at most.
constexpr int64_t kRefusalLogPeriodMs = 1000;
// An event-loop thread holding at most this many open connections waits for its upload's group
// in place, cheaper than its connection suspended and resumed; its other connections' uploads
// wait meanwhile. Measured at 8 connections on two processors: with two loops (four connections
// each) this carries 1.3-1.7 times the uploads of suspending all but a loop's only connection.
// With many more loops than processors, which loop takes which connection moves the figure more.
constexpr int kWaitInPlaceConnections = 8;

// Open connections of this event-loop thread (each connection lives on the thread that took it).
thread_local int t_open_connections = 0;
// The body of a search over its budget.
constexpr const char* kSearchRefusal = "too many searches; try again in a moment";

// One lock for the whole process, so lines from different workers, or from several services, never
// mix and a sink is not entered twice at once.
std::mutex g_access_log_mutex;

const char* code_of(NameOutcome o) {
    switch (o) {
        case NameOutcome::accepted: return "1";
        case NameOutcome::exists: return "2";
        case NameOutcome::failed: return "3";
    }
    // Reached only by a value outside the enum; it then reads as a failure.
    return "3";
}

// The decoded path may hold any byte; the log line must stay one printable line.
std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            // Four characters and the terminating NUL; c is unsigned, so %02X never yields more
            // than two digits.
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// One open connection as the header watchdog sees it, and the upload it may wait for.
struct Watched {
    int fd = -1;
    // Set by the connection's thread at every request, read by the watchdog: atomics, so a
    // request costs no lock that every loop thread shares. deadline: steady clock, nanoseconds.
    std::atomic<bool> armed{true};
    std::atomic<int64_t> deadline{0};
    // Set while the connection is suspended for the store's writer; stored is its answer.
    bool upload_waiting = false;
    // A refusal held back (the connection suspended) until due; answered when resumed.
    const char* refusal = nullptr;
    int retry_after_s = 0;
    bool refusal_held = false;          // watch_mutex: the watchdog resumes it when due
    Clock::time_point refusal_due;
    std::atomic<bool> upload_stored{false};
    MHD_Connection* connection = nullptr;
    RankingService::State* state = nullptr;
};

// The query values the routes read, each with how often it came; values may hold NUL bytes.
// A fixed table and not a map: a request costs no node per parameter, and the keys nobody reads
// (any number of them) are skipped.
constexpr const char* kQueryKeys[] = {"name", "puntos", "avatar", "cofres", "campo", "clave", "namenew",
                                      "page", "q", "mark"};
struct Params {
    struct Slot {
        int count = 0;
        std::string value;
    };
    Slot slots[std::size(kQueryKeys)];
    // The slot of key (one of kQueryKeys), or null.
    Slot* find(std::string_view key) {
        for (size_t i = 0; i < std::size(kQueryKeys); ++i)
            if (key == kQueryKeys[i]) return &slots[i];
        return nullptr;
    }
    const Slot* find(std::string_view key) const { return const_cast<Params*>(this)->find(key); }
    size_t count(std::string_view key) const {
        const Slot* s = find(key);
        return s ? static_cast<size_t>(s->count) : 0;
    }
};

MHD_Result collect_param(void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value,
                         size_t value_size) {
    auto& params = *static_cast<Params*>(cls);
    Params::Slot* slot = params.find(std::string_view(key, key_size));
    if (!slot) return MHD_YES;
    ++slot->count;
    if (value) slot->value.assign(value, value_size);
    else slot->value.clear();
    return MHD_YES;
}

// The value of a parameter given exactly once; a missing or repeated one is refused.
std::optional<std::string> single(const Params& p, const char* key) {
    const Params::Slot* s = p.find(key);
    if (!s || s->count != 1) return std::nullopt;
    return s->value;
}

}  // namespace

struct RankingService::State {
    State(RankingStore* s, const ServiceOptions& o)
        : store(s), options(o), cache(o.document), limits(o.limits, s->shared_buckets()) {}
    RankingStore* store = nullptr;
    ServiceOptions options;
    MHD_Daemon* daemon = nullptr;
    DocumentCache cache;
    RateLimits limits;
    std::unique_ptr<web::WebSite> site;

    // The answers of the current document, made once and queued on every connection that asks
    // (the library counts their users); replaced when the document changes.
    struct Prepared {
        // Compared by pointer to tell whether the answers are current. Holding the reference also
        // keeps a new document from getting the old one's address while it is compared.
        std::shared_ptr<const EncodedDocument> doc;
        MHD_Response* plain = nullptr;
        MHD_Response* gzip = nullptr;
    };
    std::shared_mutex prepared_mutex;
    Prepared prepared;
    ~State() {
        if (prepared.plain) MHD_destroy_response(prepared.plain);
        if (prepared.gzip) MHD_destroy_response(prepared.gzip);
        for (MHD_Response* r : fixed) if (r) MHD_destroy_response(r);
    }

    // The writes' few answers, made once and shared by every connection (no copy, no headers
    // added per request).
    static constexpr const char* kFixedBodies[] = {"true", "false", "1", "2", "3"};
    MHD_Response* fixed[std::size(kFixedBodies)] = {};
    void make_fixed() {
        for (size_t i = 0; i < std::size(kFixedBodies); ++i) {
            fixed[i] = MHD_create_response_from_buffer(std::strlen(kFixedBodies[i]), const_cast<char*>(kFixedBodies[i]),
                                                       MHD_RESPMEM_PERSISTENT);
            if (!fixed[i]) continue;
            MHD_add_response_header(fixed[i], MHD_HTTP_HEADER_CONTENT_TYPE, kText);
            MHD_add_response_header(fixed[i], kNoSniffHeader, "nosniff");
        }
    }
    // A write's answer (200): a shared one when its body is one of the fixed ones.
    MHD_Result answer_write(MHD_Connection* c, const char* method, const std::string& path, const std::string& body) {
        for (size_t i = 0; i < std::size(kFixedBodies); ++i)
            if (fixed[i] && body == kFixedBodies[i]) {
                MHD_Result ok = MHD_queue_response(c, 200, fixed[i]);
                log_access(method, path, 200);
                return ok;
            }
        return reply(c, method, path, 200, body, kText);
    }

    // Uploads whose connection is suspended; stop waits for them (a suspended connection must
    // be resumed before the library stops). Once stopping, uploads are written in place.
    std::atomic<int> suspended{0};
    std::atomic<bool> stopping{false};

    std::mutex watch_mutex;
    std::unordered_set<Watched*> watched;
    std::condition_variable watch_wake;
    bool watch_stop = false;
    std::thread watchdog;

    // A body (of any kind) answered with status; the access line is written here.
    MHD_Result reply(MHD_Connection* c, const char* method, const std::string& path, unsigned status,
                     const std::string& body, const char* type,
                     std::initializer_list<std::pair<const char*, std::string>> headers = {}) {
        // The body is often a temporary of the caller, while the library sends it after this
        // returns, hence the copy.
        MHD_Response* r = MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()),
                                                          MHD_RESPMEM_MUST_COPY);
        return send(c, method, path, status, r, type, headers);
    }

    MHD_Response* make_shared_response(const std::shared_ptr<const std::string>& body, const EncodedDocument& doc,
                                       bool gzipped) {
        auto* hold = new std::shared_ptr<const std::string>(body);
        MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), const_cast<char*>(body->data()),
            [](void* p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, hold);
        if (!r) {
            delete hold;
            return nullptr;
        }
        MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, kJson);
        MHD_add_response_header(r, MHD_HTTP_HEADER_ETAG, doc.etag.c_str());
        MHD_add_response_header(r, MHD_HTTP_HEADER_VARY, "Accept-Encoding");
        MHD_add_response_header(r, kNoSniffHeader, "nosniff");
        if (gzipped) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
        return r;
    }

    // Queues the prepared answer of doc (plain or gzipped), making it first when doc is new.
    MHD_Result send_prepared(MHD_Connection* c, const char* method, const std::string& path,
                             const std::shared_ptr<const EncodedDocument>& doc, bool gzipped) {
        MHD_Result ok = MHD_NO;
        bool queued = false;
        {
            // The common case shares the lock: the answers are current and only queued.
            std::shared_lock lock(prepared_mutex);
            if (prepared.doc == doc) {
                // Falls back to the plain answer when no gzip response could be made.
                MHD_Response* r = gzipped && prepared.gzip ? prepared.gzip : prepared.plain;
                // Queuing takes the library's own reference. It happens inside the lock so that no
                // other thread can replace and destroy r between the choice and the call.
                if (r) ok = MHD_queue_response(c, 200, r);
                // Set even if queuing failed: the document was current, so the slow path would
                // gain nothing and the failure is returned as it is.
                queued = true;
            }
        }
        if (!queued) {
            std::unique_lock lock(prepared_mutex);
            // Checked again because another worker may have installed the same document between
            // the release of the shared lock and this one.
            if (prepared.doc != doc) {
                // This drops only the reference held here; connections still sending the old
                // answer keep it alive.
                if (prepared.plain) MHD_destroy_response(prepared.plain);
                if (prepared.gzip) MHD_destroy_response(prepared.gzip);
                prepared = {doc, make_shared_response(doc->plain, *doc, false),
                            doc->gzip ? make_shared_response(doc->gzip, *doc, true) : nullptr};
            }
            MHD_Response* r = gzipped && prepared.gzip ? prepared.gzip : prepared.plain;
            if (r) ok = MHD_queue_response(c, 200, r);
        }
        log_access(method, path, 200);
        return ok;
    }

    // Refusals of each budget: counted, and logged as one line a second at most (a flood must
    // not cost a log line and the log's lock per request).
    struct RefusalLog {
        std::atomic<uint64_t> unlogged{0};
        std::atomic<int64_t> last_line_ms{0};
    };
    RefusalLog refusal_log[kBudgets];

    void log_refusal(const char* method, const std::string& path, Budget budget) {
        if (!options.access_log) return;
        RefusalLog& r = refusal_log[static_cast<int>(budget)];
        r.unlogged.fetch_add(1, std::memory_order_relaxed);
        const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
        int64_t last = r.last_line_ms.load(std::memory_order_relaxed);
        if (now - last < kRefusalLogPeriodMs || !r.last_line_ms.compare_exchange_strong(last, now)) return;
        const uint64_t n = r.unlogged.exchange(0);
        write_log_line(std::string(method) + " " + printable(path) + " 429" +
                       (n > 1 ? " (" + std::to_string(n) + " refused since the last such line)" : ""));
    }

    void write_log_line(const std::string& line) {
        std::lock_guard lock(g_access_log_mutex);
        if (options.access_log_sink) options.access_log_sink(line);
        else std::fprintf(stderr, "%s\n", line.c_str());
    }

    void log_access(const char* method, const std::string& path, unsigned status) {
        if (!options.access_log) return;
        // Query strings hold nicknames: the log keeps only method, path and status.
        write_log_line(std::string(method) + " " + printable(path) + " " + std::to_string(status));
    }

    MHD_Result send(MHD_Connection* c, const char* method, const std::string& path, unsigned status,
                    MHD_Response* r, const char* type,
                    std::initializer_list<std::pair<const char*, std::string>> headers) {
        MHD_Result ok = queue(c, status, r, type, headers);
        log_access(method, path, status);
        return ok;
    }

    MHD_Result queue(MHD_Connection* c, unsigned status, MHD_Response* r, const char* type,
                     std::initializer_list<std::pair<const char*, std::string>> headers) {
        if (!r) return MHD_NO;
        if (type) MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, type);
        MHD_add_response_header(r, kNoSniffHeader, "nosniff");
        for (const auto& [k, v] : headers) MHD_add_response_header(r, k, v.c_str());
        MHD_Result ok = MHD_queue_response(c, status, r);
        MHD_destroy_response(r);
        return ok;
    }

    static int64_t ticks(Clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    }

    static void watch(Watched* w, bool armed, Clock::duration from_now) {
        if (armed) w->deadline.store(ticks(Clock::now() + from_now), std::memory_order_relaxed);
        w->armed.store(armed, std::memory_order_release);
    }

    Clock::duration header_deadline() const { return std::chrono::milliseconds(options.header_deadline_ms); }

    // Connections whose request headers are late are shut; the library then closes them as
    // it closes any peer that hung up. The entry leaves the set before its socket is closed.
    // Held-back refusals that are due are resumed too (all of them once stopping).
    void run_watchdog() {
        std::unique_lock lock(watch_mutex);
        std::vector<Watched*> due;
        while (!watch_stop) {
            watch_wake.wait_for(lock, kWatchdogPeriod);
            auto now = Clock::now();
            const bool all = stopping.load();
            for (Watched* w : watched) {
                bool armed = true;
                if (w->armed.load(std::memory_order_acquire) &&
                    w->deadline.load(std::memory_order_relaxed) < ticks(now) &&
                    w->armed.compare_exchange_strong(armed, false))
                    ::shutdown(w->fd, SHUT_RDWR);
                if (w->refusal_held && (all || w->refusal_due < now)) {
                    w->refusal_held = false;
                    due.push_back(w);
                }
            }
            if (due.empty()) continue;
            // Resumed outside the lock (the library's threads take it when connections close);
            // a suspended connection cannot close, so each w lives until it is resumed.
            lock.unlock();
            for (Watched* w : due) {
                MHD_resume_connection(w->connection);
                suspended.fetch_sub(1);
            }
            due.clear();
            lock.lock();
        }
    }

    // Suspends the connection and leaves its refusal to the watchdog; false (nothing held)
    // when there is no delay or the service stops.
    bool hold_refusal(MHD_Connection* c, const char* refusal, int retry_after_s) {
        Watched* w = options.refusal_delay_ms > 0 ? watched_of_connection(c) : nullptr;
        if (!w) return false;
        suspended.fetch_add(1);
        if (stopping.load()) {
            suspended.fetch_sub(1);
            return false;
        }
        w->refusal = refusal;
        w->retry_after_s = retry_after_s;
        MHD_suspend_connection(c);
        // Handed to the watchdog only once suspended: it may resume it at once.
        std::lock_guard lock(watch_mutex);
        w->refusal_held = true;
        w->refusal_due = Clock::now() + std::chrono::milliseconds(options.refusal_delay_ms);
        return true;
    }

    // The 429 of a write over its budget, with the protocol's own "not done" as body.
    MHD_Result refuse(MHD_Connection* c, const char* refusal, int retry_after_s) {
        // A literal body: no copy.
        MHD_Response* r = MHD_create_response_from_buffer(std::strlen(refusal), const_cast<char*>(refusal),
                                                          MHD_RESPMEM_PERSISTENT);
        return queue(c, MHD_HTTP_TOO_MANY_REQUESTS, r, kText,
                     {{MHD_HTTP_HEADER_RETRY_AFTER, std::to_string(retry_after_s)}});
    }

    static Watched* watched_of_connection(MHD_Connection* c) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
        return info ? static_cast<Watched*>(info->socket_context) : nullptr;
    }

    MHD_Result handle(MHD_Connection* c, const std::string& path, const char* method);
    MHD_Result health(MHD_Connection* c, const std::string& path, const char* method);
    MHD_Result download(MHD_Connection* c, const std::string& path, const char* method);
    MHD_Result web_page(MHD_Connection* c, const std::string& path, const char* method);
    MHD_Result upload(MHD_Connection* c, const std::string& path, const char* method);
    MHD_Result register_name(MHD_Connection* c, const std::string& path, const char* method);
    MHD_Result rename(MHD_Connection* c, const std::string& path, const char* method);

    // The writes' common part: the peer's budget (429 with refusal when spent), then the query
    // given to answer, whose body is sent with 200; answer returns nullopt when it has queued
    // the request (the connection suspended) and will be answered later.
    template <class Answer>
    MHD_Result write(MHD_Connection* c, const char* method, const std::string& path, Budget budget,
                     const char* refusal, Answer&& answer);
    // A queued upload's connection waits suspended (its loop serves the others meanwhile),
    // and is resumed with the answer once the writer has committed it.
    static void hold_upload(void* context);
    static void stored_upload(void* context, bool stored);

    // The secret given once ("\x01", which fails validation, when given more than once).
    static std::string secret_of(const Params& p);
};

namespace {

using Handler = MHD_Result (RankingService::State::*)(MHD_Connection*, const std::string&, const char*);
struct Route {
    const char* path;
    bool prefix;      // path and everything under it
    bool writes;      // a write: GET only (a HEAD of it would change things unanswered)
    Handler handler;
};

// Exact paths first; a page under a prefix is added as one more row.
const Route kRoutes[] = {
    {"/health", false, false, &RankingService::State::health},
    {"/wp-vrk/getrankingt.php", false, false, &RankingService::State::download},
    {"/wp-vrk/ranking.php", false, true, &RankingService::State::upload},
    {"/wp-vrk/rankingreg.php", false, true, &RankingService::State::register_name},
    {"/wp-vrk/rankingmod.php", false, true, &RankingService::State::rename},
};

const Route* route_of(const std::string& path) {
    for (const Route& r : kRoutes)
        if (r.prefix ? path.starts_with(r.path) : path == r.path) return &r;
    return nullptr;
}

}  // namespace

namespace {

void on_connection(void* cls, MHD_Connection* c, void** socket_context, MHD_ConnectionNotificationCode code) {
    auto* st = static_cast<RankingService::State*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
        ++t_open_connections;
        auto* w = new Watched();
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CONNECTION_FD);
        w->fd = info ? info->connect_fd : -1;
        w->deadline.store(RankingService::State::ticks(Clock::now() + st->header_deadline()));
        w->armed.store(w->fd >= 0);
        w->connection = c;
        w->state = st;
        std::lock_guard lock(st->watch_mutex);
        st->watched.insert(w);
        *socket_context = w;
    } else if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
        --t_open_connections;
        auto* w = static_cast<Watched*>(*socket_context);
        if (!w) return;
        {
            std::lock_guard lock(st->watch_mutex);
            st->watched.erase(w);
        }
        delete w;
        *socket_context = nullptr;
    }
}

Watched* watched_of(MHD_Connection* c) {
    const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
    return info ? static_cast<Watched*>(info->socket_context) : nullptr;
}

// Re-arms the timer that on_request switched off. With 5 seconds of keep-alive and a 2000 ms
// header deadline, the next headers must be complete within 7 seconds.
void on_completed(void* cls, MHD_Connection* c, void**, MHD_RequestTerminationCode) {
    auto* st = static_cast<RankingService::State*>(cls);
    // The next request on a kept-alive connection gets the idle time plus a header deadline.
    if (Watched* w = watched_of(c))
        st->watch(w, true, std::chrono::seconds(st->options.keep_alive_seconds) + st->header_deadline());
}

bool conflicting_lengths(MHD_Connection* c) {
    struct Seen {
        int count = 0;
        bool differ = false;
        std::string first;
    } seen;
    MHD_get_connection_values_n(
        c, MHD_HEADER_KIND,
        [](void* cls, MHD_ValueKind, const char* key, size_t key_size, const char* value, size_t value_size) {
            auto& s = *static_cast<Seen*>(cls);
            if (key_size != 14 || strncasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH, 14) != 0) return MHD_YES;
            std::string v = value ? std::string(value, value_size) : std::string();
            if (s.count++ == 0) s.first = v;
            else if (v != s.first) s.differ = true;
            return MHD_YES;
        },
        &seen);
    return seen.differ;
}

MHD_Result on_request(void* cls, MHD_Connection* c, const char* url, const char* method, const char*,
                      const char*, size_t* upload_size, void** req_cls) {
    auto* st = static_cast<RankingService::State*>(cls);
    // The request's step: headers seen, or answered. The answer waits for the call after the
    // headers: one queued inside the first call makes the library close the connection.
    static int headers_seen, answered;
    if (*req_cls == nullptr) {
        // Headers complete: the watchdog lets this request be.
        *req_cls = &headers_seen;
        if (Watched* w = watched_of(c)) st->watch(w, false, {});
        // Two differing lengths: a proxy in front may have read the other one; nothing is answered.
        if (conflicting_lengths(c)) {
            *req_cls = &answered;
            return st->reply(c, method, url, MHD_HTTP_BAD_REQUEST, "conflicting Content-Length", kText,
                             {{MHD_HTTP_HEADER_CONNECTION, "close"}});
        }
        // No request of the protocol has a body; one announced is refused before it is read.
        const char* length = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        const char* chunked = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
        if (chunked || (length && std::strcmp(length, "0") != 0)) {
            *req_cls = &answered;
            return st->reply(c, method, url, MHD_HTTP_CONTENT_TOO_LARGE, "no body expected", kText,
                             {{MHD_HTTP_HEADER_CONNECTION, "close"}});
        }
        return MHD_YES;
    }
    if (*req_cls == &headers_seen && *upload_size == 0) {
        *req_cls = &answered;
        return st->handle(c, url, method);
    }
    // Resumed: the upload it waited for is written (or refused).
    if (Watched* w = watched_of(c); w && w->upload_waiting) {
        w->upload_waiting = false;
        return st->answer_write(c, method, url, w->upload_stored.load() ? "true" : "false");
    } else if (w && w->refusal) {
        const char* refusal = w->refusal;
        w->refusal = nullptr;
        return st->refuse(c, refusal, w->retry_after_s);
    }
    // Data of a body refused above: dropped unread.
    *upload_size = 0;
    return MHD_YES;
}

}  // namespace

MHD_Result RankingService::State::handle(MHD_Connection* c, const std::string& path, const char* method) {
    const bool head = std::strcmp(method, MHD_HTTP_METHOD_HEAD) == 0;
    const bool get = std::strcmp(method, MHD_HTTP_METHOD_GET) == 0;
    if (!head && !get)
        return reply(c, method, path, MHD_HTTP_METHOD_NOT_ALLOWED, "method not allowed", kText,
                     {{MHD_HTTP_HEADER_ALLOW, "GET, HEAD"}});
    const Route* route = route_of(path);
    if (!route && web::WebSite::handles(path)) return web_page(c, path, method);
    if (!route) return reply(c, method, path, MHD_HTTP_NOT_FOUND, "not found", kText);
    if (route->writes && head)
        return reply(c, method, path, MHD_HTTP_METHOD_NOT_ALLOWED, "", kText, {{MHD_HTTP_HEADER_ALLOW, "GET"}});
    return (this->*(route->handler))(c, path, method);
}

MHD_Result RankingService::State::health(MHD_Connection* c, const std::string& path, const char* method) {
    return reply(c, method, path, 200, "ok", kText);
}

std::string RankingService::State::secret_of(const Params& p) {
    // The install's secret is optional; sent twice it is no secret.
    auto secret = single(p, "clave");
    if (p.count("clave") && !secret) return "\x01";
    return secret.value_or("");
}

template <class Answer>
MHD_Result RankingService::State::write(MHD_Connection* c, const char* method, const std::string& path,
                                        Budget budget, const char* refusal, Answer&& answer) {
    if (limits.limited(budget)) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        RateVerdict v = limits.take(budget, client_key(info ? info->client_addr : nullptr));
        if (!v.allowed) {
            // The game keeps the upload for later. A refusal costs no log line of its own and,
            // held back, no thread: a flood is made of them.
            log_refusal(method, path, budget);
            if (hold_refusal(c, refusal, v.retry_after_s)) return MHD_YES;
            return refuse(c, refusal, v.retry_after_s);
        }
    }
    Params p;
    MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, &collect_param, &p);
    std::optional<std::string> body = answer(p);
    if (!body) return MHD_YES;   // suspended: answered when resumed
    return answer_write(c, method, path, *body);
}

MHD_Result RankingService::State::upload(MHD_Connection* c, const std::string& path, const char* method) {
    return write(c, method, path, Budget::upload, "false", [&](const Params& p) -> std::optional<std::string> {
        auto name = single(p, "name");
        auto points = single(p, "puntos");
        auto avatar = single(p, "avatar");
        auto trophies = single(p, "cofres");
        auto zone = single(p, "campo");
        std::optional<int64_t> pv, av, cv, zv;
        if (points) pv = parse_decimal(*points, kMaxScore);
        if (avatar) av = parse_decimal(*avatar, kMaxAvatar);
        if (trophies) cv = parse_decimal(*trophies, kMaxScore);
        if (zone) zv = parse_decimal(*zone, kZones);
        if (!name || !pv || !av || !cv || !zv || *zv < 1) return "false";
        Upload u{*name, static_cast<int>(*zv), *pv, *cv, *av, secret_of(p), /*create_if_unknown=*/false};
        // Stopping: written in place, since the library must stop with no connection suspended.
        if (stopping.load()) return store->upload(u) ? "true" : "false";
        Watched* w = watched_of(c);
        if (!w) return "false";
        // Counted before stopping is read again: stop either waits for this upload or it is
        // written in place.
        suspended.fetch_add(1);
        std::optional<bool> stored;
        if (stopping.load()) stored = store->upload(u);
        else stored = store->upload_or_queue(u, &State::stored_upload, &State::hold_upload, w,
                                             t_open_connections <= kWaitInPlaceConnections);
        if (!stored) return std::nullopt;   // queued: the connection waits, not this loop
        suspended.fetch_sub(1);
        return *stored ? "true" : "false";
    });
}

void RankingService::State::hold_upload(void* context) {
    auto* w = static_cast<Watched*>(context);
    w->upload_waiting = true;
    MHD_suspend_connection(w->connection);
}

void RankingService::State::stored_upload(void* context, bool stored) {
    auto* w = static_cast<Watched*>(context);
    State* st = w->state;
    w->upload_stored.store(stored);
    // Resumed, the connection may be answered and closed at once: w is not touched after.
    MHD_resume_connection(w->connection);
    st->suspended.fetch_sub(1);
}

MHD_Result RankingService::State::register_name(MHD_Connection* c, const std::string& path, const char* method) {
    return write(c, method, path, Budget::registration, "3", [&](const Params& p) -> std::optional<std::string> {
        auto name = single(p, "name");
        if (!name) return "3";
        return code_of(store->register_name(*name, secret_of(p)));
    });
}

MHD_Result RankingService::State::rename(MHD_Connection* c, const std::string& path, const char* method) {
    return write(c, method, path, Budget::rename, "3", [&](const Params& p) -> std::optional<std::string> {
        auto name = single(p, "name");
        auto name_new = single(p, "namenew");
        if (!name || !name_new) return "3";
        return code_of(store->rename(*name, *name_new, secret_of(p)));
    });
}

// Tells three cases apart: no document means the store could not be read (500), a document without
// a plain body is answered "false" with 200, and otherwise the client gets a 304 or the prepared
// answer.
MHD_Result RankingService::State::download(MHD_Connection* c, const std::string& path, const char* method) {
    std::shared_ptr<const EncodedDocument> doc = cache.current(*store);
    if (!doc) return reply(c, method, path, 500, "store unavailable", kText);
    if (!doc->plain) return reply(c, method, path, 200, "false", kText);

    const char* match = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_IF_NONE_MATCH);
    // Tested before the encoding is chosen, since both encodings carry the same ETag. The 304
    // repeats ETag and Vary but has no body or type.
    if (match && etag_matches(match, doc->etag))
        return reply(c, method, path, MHD_HTTP_NOT_MODIFIED, "", nullptr,
                     {{MHD_HTTP_HEADER_ETAG, doc->etag}, {MHD_HTTP_HEADER_VARY, "Accept-Encoding"}});
    const char* accept = MHD_lookup_connection_value(c, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    // Gzip needs both a compressed copy and a client that accepts it; a missing Accept-Encoding
    // header means plain.
    return send_prepared(c, method, path, doc, doc->gzip && accept && accepts_gzip(accept));
}

MHD_Result RankingService::State::web_page(MHD_Connection* c, const std::string& path, const char* method) {
    Params p;
    MHD_get_connection_values_n(c, MHD_GET_ARGUMENT_KIND, &collect_param, &p);
    auto header = [&](const char* name) {
        const char* v = MHD_lookup_connection_value(c, MHD_HEADER_KIND, name);
        return v ? std::string(v) : std::string();
    };
    web::WebRequest req{path, single(p, "page"), single(p, "q"), single(p, "mark"),
                        header(MHD_HTTP_HEADER_IF_NONE_MATCH), header(MHD_HTTP_HEADER_ACCEPT_ENCODING)};
    if (p.count("page") && !req.page) req.page = "";   // a page asked twice is no page
    // A name search may render a page: each address has its budget of them, as of the writes.
    if (web::WebSite::searches(path, req)) {
        const MHD_ConnectionInfo* info = MHD_get_connection_info(c, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        RateVerdict v = limits.take(Budget::search, client_key(info ? info->client_addr : nullptr));
        if (!v.allowed) {
            log_refusal(method, web::WebSite::loggable(path), Budget::search);
            if (hold_refusal(c, kSearchRefusal, v.retry_after_s)) return MHD_YES;
            return refuse(c, kSearchRefusal, v.retry_after_s);
        }
    }
    web::WebReply w = site->answer(req, *store);
    auto* hold = new std::shared_ptr<const std::string>(w.body);
    MHD_Response* r = MHD_create_response_from_buffer_with_free_callback_cls(
        w.body->size(), const_cast<char*>(w.body->data()),
        [](void* h) { delete static_cast<std::shared_ptr<const std::string>*>(h); }, hold);
    if (!r) {
        delete hold;
        return MHD_NO;
    }
    for (const auto& [k, v] : w.headers()) MHD_add_response_header(r, k, v.c_str());
    return send(c, method, web::WebSite::loggable(path), unsigned(w.status), r, w.status == 304 ? nullptr : w.type, {});
}

RankingService::RankingService(std::unique_ptr<RankingStore> store, ServiceOptions options)
    : store_(std::move(store)), options_(std::move(options)) {}

// Stops before the members are destroyed, because workers use the store through a raw pointer.
RankingService::~RankingService() { stop(); }

// start stores the state only once its daemon runs, so a failed start leaves this false.
bool RankingService::running() const { return state_ && state_->daemon; }

uint64_t RankingService::document_builds() const { return state_ ? state_->cache.builds() : 0; }

namespace {

// A listening socket on host:port with SO_REUSEADDR only (a second instance on a taken port
// must fail, not share it) and the given backlog; -1 with why on failure.
int listen_on(const std::string& host, int port, int backlog, std::string& why, bool& v6) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    std::string service = std::to_string(port);
    // An empty host becomes null, which together with AI_PASSIVE yields the wildcard address.
    if (int e = getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found); e != 0) {
        why = gai_strerror(e);
        return -1;
    }
    int fd = -1;
    // Tries the resolved addresses in order and keeps the first that both binds and listens; why
    // holds the error of the last one that did not.
    for (addrinfo* a = found; a; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        int yes = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, backlog) == 0) {
            // Tells start to pass the IPv6 flag, which has to match the family of the socket.
            v6 = a->ai_family == AF_INET6;
            break;
        }
        // Read before the close, which could overwrite errno.
        why = std::strerror(errno);
        ::close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

// Asks the socket itself, so a start on port 0 reports the port the system picked. Returns 0 if
// the address cannot be read.
int bound_port(int fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return 0;
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
}

}  // namespace

core::Result<int> RankingService::start(const std::string& host, int port) {
    if (state_) return core::Result<int>::fail("already running on port " + std::to_string(port_));
    if (!store_) return core::Result<int>::fail("no store");
    std::string why;
    bool v6 = false;
    int fd = listen_on(host, port, options_.listen_backlog > 0 ? options_.listen_backlog : 4096, why, v6);
    if (fd < 0) return core::Result<int>::fail("cannot listen on " + host + ":" + std::to_string(port) + ": " + why);
    const int bound = bound_port(fd);

    auto st = std::make_unique<State>(store_.get(), options_);
    st->make_fixed();
    st->site = std::make_unique<web::WebSite>(options_.web_art_dir.empty() ? web::default_art_dir()
                                                                            : options_.web_art_dir);
    const bool tls = !options_.tls_cert_pem.empty() && !options_.tls_key_pem.empty();
    unsigned threads = static_cast<unsigned>(options_.worker_threads > 0 ? options_.worker_threads : 1);
    unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_ITC | MHD_ALLOW_SUSPEND_RESUME | (v6 ? MHD_USE_IPv6 : 0) | (tls ? MHD_USE_TLS : 0);
    MHD_OptionItem opts[] = {
        {MHD_OPTION_LISTEN_SOCKET, fd, nullptr},
        {MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(threads), nullptr},
        {MHD_OPTION_CONNECTION_TIMEOUT, static_cast<intptr_t>(options_.keep_alive_seconds > 0 ? options_.keep_alive_seconds : 1), nullptr},
        {MHD_OPTION_CONNECTION_MEMORY_LIMIT, static_cast<intptr_t>(kConnectionMemoryBytes), nullptr},
        {MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(kMaxConnections), nullptr},
        {MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&on_connection), st.get()},
        {MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&on_completed), st.get()},
        // The library copies neither: the options' strings live as long as the service.
        {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, const_cast<char*>(st->options.tls_cert_pem.c_str())},
        {MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(st->options.tls_key_pem.c_str())},
        {MHD_OPTION_END, 0, nullptr},
    };
    if (tls && !MHD_is_feature_supported(MHD_FEATURE_TLS)) {
        ::close(fd);
        return core::Result<int>::fail("this build of the HTTP library has no TLS");
    }
    st->daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &on_request, st.get(), MHD_OPTION_ARRAY, opts,
                                  MHD_OPTION_END);
    if (!st->daemon) {
        ::close(fd);
        return core::Result<int>::fail("cannot serve on " + host + ":" + std::to_string(port));
    }
    State* raw = st.get();
    st->watchdog = std::thread([raw] { raw->run_watchdog(); });
    state_ = std::move(st);
    port_ = bound;
    return bound;
}

void RankingService::stop() {
    if (!state_) return;
    // Suspended connections must be resumed before the library stops: their uploads are let
    // finish and held refusals are answered; from now on neither is held.
    state_->stopping.store(true);
    state_->watch_wake.notify_all();   // held-back refusals are answered now
    while (state_->suspended.load() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Every connection is closed here, slow and idle ones too; requests inside a store call finish.
    MHD_stop_daemon(state_->daemon);
    state_->daemon = nullptr;
    {
        std::lock_guard lock(state_->watch_mutex);
        state_->watch_stop = true;
        for (Watched* w : state_->watched) delete w;
        state_->watched.clear();
    }
    state_->watch_wake.notify_all();
    if (state_->watchdog.joinable()) state_->watchdog.join();
    state_.reset();
    port_ = 0;
}

}  // namespace aranea::ranking_server
