#include "server/rooms/redis_support.h"

#include "support/free_port.h"

#include <cstdlib>

namespace aranea::test {

std::string suite_redis_url() {
    const char* v = std::getenv("ARANEA_TEST_REDIS");
    return v ? v : "";
}

OwnRedis::OwnRedis() : port_(free_port(PortKind::Tcp)) { ready_ = restart(); }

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
