#include "server/rooms/redis_support.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace aranea::test {

std::string suite_redis_url() {
    const char* v = std::getenv("ARANEA_TEST_REDIS");
    return v ? v : "";
}

int free_tcp_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

OwnRedis::OwnRedis() : port_(free_tcp_port()) { ready_ = restart(); }

void OwnRedis::signal(int sig) {
    if (server_) server_->signal(sig);
}

void OwnRedis::stop() {
    server_.reset();
    ready_ = false;
}

bool OwnRedis::restart() {
    server_ = std::make_unique<Program>("/usr/bin/redis-server",
                                        std::vector<std::string>{"--bind", "127.0.0.1", "--port", std::to_string(port_),
                                                                 "--save", "", "--appendonly", "no", "--dir", "/tmp"});
    ready_ = !server_->wait_line("Ready to accept", 10).empty();
    return ready_;
}

}  // namespace aranea::test
