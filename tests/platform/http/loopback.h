// Test support: real loopback peers for the HTTP client (a small server, a silent listener).
#pragma once
#include <memory>
#include <string>

namespace aranea::test {

// A real HTTP server on 127.0.0.1 with fixed routes:
//   /text -> 200 "hello"      /missing -> 404 "no such page"     /busy -> 503 "come back later"
//   /moved -> 302 to /text    /slow?ms=N -> 200 "late" after N ms  /big?bytes=N -> 200, N bytes 'x'
//   /echo?v=... -> 200, the decoded value of v
class LoopbackServer {
public:
    LoopbackServer();
    ~LoopbackServer();
    int port() const { return port_; }
    std::string url(const std::string& path) const;
private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int port_ = 0;
};

// A TCP socket that accepts connections into its backlog but never reads or answers.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    int port() const { return port_; }
private:
    int fd_ = -1;
    int port_ = 0;
};

// A loopback port that nobody listens on (bound once, then released).
int closed_port();

}  // namespace aranea::test
