/*
 * Runs an HTTP server on its own thread so that a test can choose the ranking body and count the
 * fetches. The constructor registers the routes, start() binds a free loopback port and begins
 * listening, and base() gives a usable address after that. The test thread and the handlers share
 * the body under a mutex and the counter as an atomic.
 */
#include "frontend/menu/scripted_server.h"

#include <httplib.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace aranea::test {

struct ScriptedRanking::Impl {
    httplib::Server server;
    std::thread thread;
    std::mutex mutex;
    std::string body = "false";
    std::atomic<int> downloads{0};
    int port = 0;
};

ScriptedRanking::ScriptedRanking() : impl_(std::make_unique<Impl>()) {
    Impl* d = impl_.get();
    d->server.Get("/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("ok", "text/plain"); });
    d->server.Get("/wp-vrk/getrankingt.php", [d](const httplib::Request&, httplib::Response& res) {
        ++d->downloads;
        std::lock_guard lock(d->mutex);
        res.set_content(d->body, "application/json");
    });
}

ScriptedRanking::~ScriptedRanking() {
    impl_->server.stop();
    // stop() makes the listening call return so that join() can finish. After a failed or skipped
    // start() there is no thread to join.
    if (impl_->thread.joinable()) impl_->thread.join();
}

bool ScriptedRanking::start() {
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) return false;
    httplib::Server* s = &impl_->server;
    impl_->thread = std::thread([s] { s->listen_after_bind(); });
    return true;
}

std::string ScriptedRanking::base() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void ScriptedRanking::set_download_body(const std::string& body) {
    std::lock_guard lock(impl_->mutex);
    impl_->body = body;
}

int ScriptedRanking::downloads() const { return impl_->downloads; }

}  // namespace aranea::test
