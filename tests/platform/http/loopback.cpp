/*
 * Runs loopback peers inside the test process, so the HTTP client is exercised over real sockets
 * instead of mocks. The server answers its routes on a background thread that starts in the
 * constructor and is joined in the destructor. The silent peer and the refused port share one
 * helper that binds a socket to a port picked by the kernel; what separates them is whether the
 * socket is then listened on or closed.
 */
#include "platform/http/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <httplib.h>
#include <thread>

namespace aranea::test {

struct LoopbackServer::Impl {
    httplib::Server server;
    std::thread thread;
};

LoopbackServer::LoopbackServer() : impl_(std::make_unique<Impl>()) {
    auto& s = impl_->server;
    s.Get("/text", [](const httplib::Request&, httplib::Response& r) { r.set_content("hello", "text/plain"); });
    s.Get("/missing", [](const httplib::Request&, httplib::Response& r) {
        r.status = 404;
        r.set_content("no such page", "text/plain");
    });
    s.Get("/busy", [](const httplib::Request&, httplib::Response& r) {
        r.status = 503;
        r.set_content("come back later", "text/plain");
    });
    s.Get("/moved", [](const httplib::Request&, httplib::Response& r) {
        r.status = 302;
        r.set_header("Location", "/text");
        r.set_content("see /text", "text/plain");
    });
    s.Get("/slow", [](const httplib::Request& q, httplib::Response& r) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(q.get_param_value("ms"))));
        r.set_content("late", "text/plain");
    });
    s.Get("/big", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(std::string(std::stoul(q.get_param_value("bytes")), 'x'), "text/plain");
    });
    s.Get("/echo", [](const httplib::Request& q, httplib::Response& r) {
        r.set_content(q.get_param_value("v"), "text/plain");
    });
    port_ = s.bind_to_any_port("127.0.0.1");
    // The port is bound and stored before this thread starts, so url() is complete once the
    // constructor returns.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
}

LoopbackServer::~LoopbackServer() {
    // stop() ends the accept loop; without it the join would wait forever, and destroying a
    // joinable std::thread terminates the process.
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

namespace {
int bound_socket(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 asks the kernel for a free port, which getsockname then reads back.
    a.sin_port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) { close(fd); return -1; }
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
    return fd;
}
}  // namespace

SilentListener::SilentListener() {
    fd_ = bound_socket(port_);
    // With no accept call, the kernel still completes handshakes for the backlog, so a client
    // connects and then waits for an answer.
    if (fd_ >= 0) listen(fd_, 16);
}

SilentListener::~SilentListener() {
    if (fd_ >= 0) close(fd_);
}

int closed_port() {
    int port = 0;
    int fd = bound_socket(port);
    if (fd >= 0) close(fd);
    return port;
}

}  // namespace aranea::test
