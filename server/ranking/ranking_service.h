// The ranking web service: four GET requests under /wp-vrk/ plus /health, over one store.
// Routes are one table in ranking_service.cpp (exact paths, then prefixes), so pages can join it.
#pragma once
#include <functional>
#include <memory>
#include <string>

#include "platform/core/status.h"
#include "server/ranking/document_encoding.h"
#include "server/ranking/rate_limits.h"
#include "server/ranking/ranking_store.h"

namespace aranea::ranking_server {

// Default address of the standalone service.
inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr int kDefaultPort = 8088;

struct ServiceOptions {
    bool access_log = true;   // one stderr line per request: method, path, status (no query)
    // Event-loop threads; each holds any number of open connections, so idle and slow peers
    // cost memory only. A store call blocks the loop that runs it, hence more than one.
    int worker_threads = 8;
    int keep_alive_seconds = 5;      // an idle connection (or one silent this long) is closed
    int header_deadline_ms = 5000;   // a request's headers must be complete this long after it began
    int listen_backlog = 4096;       // connections the kernel queues before they are accepted
    // A refused write (429) is answered this long after it came, its connection suspended
    // meanwhile: one flooding connection gets a few answers a second and costs no thread.
    // 0: at once. Served by the watchdog, so rounded up to its 100 ms beat.
    int refusal_delay_ms = 200;
    RateLimitOptions limits;          // per client address; see rate_limits.h
    RebuildOptions document;          // how often and how large the served document is
    // HTTPS when both are set: PEM text of the certificate chain and of its private key.
    std::string tls_cert_pem;
    std::string tls_key_pem;
    // Receives each access-log line (no newline) from request threads; empty: stderr.
    std::function<void(const std::string&)> access_log_sink;
    std::string web_art_dir;   // packaged art of the web pages ("<assets>/art"); empty: this build's
};

class RankingService {
public:
    explicit RankingService(std::unique_ptr<RankingStore> store, ServiceOptions options = {});
    ~RankingService();   // stops
    RankingService(const RankingService&) = delete;
    RankingService& operator=(const RankingService&) = delete;

    // Binds host:port (port 0: any free port) and serves on background threads.
    // Returns the bound port, or a failure (address in use, already running).
    [[nodiscard]] core::Result<int> start(const std::string& host, int port);
    // Stops accepting, closes every connection (slow ones too), joins the threads. Safe twice.
    void stop();
    bool running() const;
    int port() const { return port_; }
    RankingStore& store() { return *store_; }
    // Documents built since start (zero when not running).
    uint64_t document_builds() const;

    struct State;   // shared with the request callbacks

private:
    std::unique_ptr<RankingStore> store_;
    ServiceOptions options_;
    std::unique_ptr<State> state_;
    int port_ = 0;
};

}  // namespace aranea::ranking_server
