#include "server/ranking/ranking_service.h"

#include <chrono>

#include <httplib.h>

#include <cstdio>
#include <mutex>

#include "platform/core/log.h"
#include "server/ranking/input_rules.h"
#include "server/ranking/ranking_document.h"

namespace aranea::ranking_server {
namespace {

constexpr const char* kWhere = "ranking service";
constexpr const char* kText = "text/plain";
constexpr const char* kJson = "application/json";
// A GET carries no body; anything larger is refused before it is read.
constexpr size_t kMaxPayloadBytes = 4096;
constexpr int kReadTimeoutSeconds = 10;

std::mutex g_access_log_mutex;

// The value of a parameter given exactly once; a missing or repeated one is refused.
std::optional<std::string> single_param(const httplib::Request& req, const char* key) {
    if (req.get_param_value_count(key) != 1) return std::nullopt;
    return req.get_param_value(key);
}

const char* code_of(NameOutcome o) {
    switch (o) {
        case NameOutcome::accepted: return "1";
        case NameOutcome::exists: return "2";
        case NameOutcome::failed: return "3";
    }
    return "3";
}

// The decoded path may hold any byte; the log line must stay one printable line.
std::string printable(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) {
            char buf[5];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

struct RankingService::DocumentCache {
    std::mutex mutex;
    std::optional<uint64_t> stamp;
    std::shared_ptr<const std::string> document;   // null: nobody registered ("false")
};

RankingService::RankingService(std::unique_ptr<RankingStore> store, ServiceOptions options)
    : store_(std::move(store)), options_(options), cache_(std::make_shared<DocumentCache>()) {}

RankingService::~RankingService() { stop(); }

bool RankingService::running() const { return server_ && server_->is_running(); }

core::Result<int> RankingService::start(const std::string& host, int port) {
    if (server_) return core::Result<int>::fail("already running on port " + std::to_string(port_));
    if (!store_) return core::Result<int>::fail("no store");
    server_ = std::make_unique<httplib::Server>();
    int threads = options_.worker_threads > 0 ? options_.worker_threads : 1;
    server_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<size_t>(threads)); };
    server_->set_payload_max_length(kMaxPayloadBytes);
    server_->set_read_timeout(kReadTimeoutSeconds, 0);
    server_->set_keep_alive_timeout(options_.keep_alive_seconds);
    // Answers are written in pieces (headers, body); without this a small answer waits for the
    // peer's delayed acknowledgement, tens of milliseconds per request.
    server_->set_tcp_nodelay(true);
    // Address reuse lets a restart bind through TIME_WAIT; port sharing is left off, so a second
    // instance started on a taken port fails instead of silently splitting its traffic.
    server_->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    install_routes();

    int bound = port;
    if (port == 0) {
        bound = server_->bind_to_any_port(host);
        if (bound < 0) bound = 0;
    } else if (!server_->bind_to_port(host, port)) {
        bound = 0;
    }
    if (bound <= 0) {
        server_.reset();
        return core::Result<int>::fail("cannot listen on " + host + ":" + std::to_string(port));
    }
    port_ = bound;
    httplib::Server* srv = server_.get();
    thread_ = std::thread([srv] { srv->listen_after_bind(); });
    // A stop that lands before the accept loop has begun would be missed and the join would hang
    // for good, so the service counts as started only once the loop runs.
    for (int i = 0; i < 2000 && !srv->is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return bound;
}

void RankingService::stop() {
    if (!server_) return;
    server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    port_ = 0;
}

void RankingService::install_routes() {
    httplib::Server& s = *server_;
    RankingStore* store = store_.get();

    s.Get("/health", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("ok", kText);
    });

    auto cache = cache_;
    s.Get("/wp-vrk/getrankingt.php", [store, cache](const httplib::Request&, httplib::Response& res) {
        auto answer = [&res](const std::shared_ptr<const std::string>& doc) {
            if (doc) res.set_content(*doc, kJson);
            else res.set_content("false", kText);
        };
        // Read before the rows: what is built from them is at least as new as the stamp.
        std::optional<uint64_t> stamp = store->change_stamp();
        if (stamp) {
            std::lock_guard lock(cache->mutex);
            if (cache->stamp == stamp) {
                answer(cache->document);
                return;
            }
        }
        auto rows = store->entries();
        if (!rows) {
            core::log_warning(kWhere, "download: " + rows.why());
            res.status = 500;
            res.set_content("store unavailable", kText);
            return;
        }
        std::shared_ptr<const std::string> doc;
        if (!rows.value().empty())
            doc = std::make_shared<const std::string>(write_ranking_document(rows.value()));
        if (stamp) {
            std::lock_guard lock(cache->mutex);
            cache->stamp = stamp;
            cache->document = doc;
        }
        answer(doc);
    });

    s.Get("/wp-vrk/ranking.php", [store](const httplib::Request& req, httplib::Response& res) {
        auto name = single_param(req, "name");
        auto points = single_param(req, "puntos");
        auto avatar = single_param(req, "avatar");
        auto trophies = single_param(req, "cofres");
        auto zone = single_param(req, "campo");
        std::optional<int64_t> p, a, c, z;
        if (points) p = parse_decimal(*points, kMaxScore);
        if (avatar) a = parse_decimal(*avatar, kMaxAvatar);
        if (trophies) c = parse_decimal(*trophies, kMaxScore);
        if (zone) z = parse_decimal(*zone, kZones);
        if (!name || !is_valid_nickname(*name) || !p || !a || !c || !z || *z < 1) {
            res.set_content("false", kText);
            return;
        }
        Upload u{*name, static_cast<int>(*z), *p, *c, *a};
        res.set_content(store->upload(u) ? "true" : "false", kText);
    });

    s.Get("/wp-vrk/rankingreg.php", [store](const httplib::Request& req, httplib::Response& res) {
        auto name = single_param(req, "name");
        if (!name || !is_valid_nickname(*name)) {
            res.set_content("3", kText);
            return;
        }
        res.set_content(code_of(store->register_name(*name)), kText);
    });

    s.Get("/wp-vrk/rankingmod.php", [store](const httplib::Request& req, httplib::Response& res) {
        auto name = single_param(req, "name");
        auto name_new = single_param(req, "namenew");
        if (!name || !name_new || !is_valid_nickname(*name) || !is_valid_nickname(*name_new)) {
            res.set_content("3", kText);
            return;
        }
        res.set_content(code_of(store->rename(*name, *name_new)), kText);
    });

    if (options_.access_log) {
        // Query strings hold nicknames: the log keeps only method, path and status.
        auto sink = options_.access_log_sink;
        s.set_logger([sink](const httplib::Request& req, const httplib::Response& res) {
            std::string line = req.method + " " + printable(req.path) + " " + std::to_string(res.status);
            std::lock_guard lock(g_access_log_mutex);
            if (sink) sink(line);
            else std::fprintf(stderr, "%s\n", line.c_str());
        });
    }
}

}  // namespace aranea::ranking_server
