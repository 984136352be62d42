// The ranking web service: four GET requests under /wp-vrk/ plus /health, over one store.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/core/status.h"
#include "server/ranking/ranking_store.h"

namespace httplib { class Server; }

namespace aranea::ranking_server {

// Default address of the standalone service.
inline constexpr const char* kDefaultHost = "127.0.0.1";
inline constexpr int kDefaultPort = 8088;

struct ServiceOptions {
    bool access_log = true;   // one stderr line per request: method, path, status (no query)
    int worker_threads = 8;   // request threads; each keeps one connection while it is open
    int keep_alive_seconds = 5;
    // Receives each access-log line (no newline) from request threads; empty: stderr.
    std::function<void(const std::string&)> access_log_sink;
};

class RankingService {
public:
    explicit RankingService(std::unique_ptr<RankingStore> store, ServiceOptions options = {});
    ~RankingService();   // stops
    RankingService(const RankingService&) = delete;
    RankingService& operator=(const RankingService&) = delete;

    // Binds host:port (port 0: any free port) and serves on a background thread.
    // Returns the bound port, or a failure (address in use, already running).
    [[nodiscard]] core::Result<int> start(const std::string& host, int port);
    // Stops accepting, finishes the requests in progress, joins the threads. Safe to call twice.
    void stop();
    bool running() const;
    int port() const { return port_; }
    RankingStore& store() { return *store_; }

private:
    struct DocumentCache;
    void install_routes();
    std::unique_ptr<RankingStore> store_;
    ServiceOptions options_;
    std::shared_ptr<DocumentCache> cache_;   // the last download, while the store is unchanged
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
};

}  // namespace aranea::ranking_server
