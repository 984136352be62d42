// Redis for the shared-lobby tests: the suite's server (ARANEA_TEST_REDIS) and a throwaway
// one of a test's own, on a free loopback port, for tests that stop or restart it.
#pragma once
#include <memory>
#include <string>

#include "server/rooms/program.h"

namespace aranea::test {

// The suite's Redis as redis://HOST:PORT; empty when none is given.
std::string suite_redis_url();

// Skips the test when the suite runs without a Redis.
#define ARANEA_NEED_REDIS() \
    if (::aranea::test::suite_redis_url().empty()) GTEST_SKIP() << "ARANEA_TEST_REDIS is not set (scripts/test starts a redis-server)"

// A redis-server of the test's own that keeps nothing on disk; stopped when the object goes.
class OwnRedis {
public:
    OwnRedis();                          // starts it; ready() tells whether it answers
    bool ready() const { return ready_; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
    void signal(int sig);                // SIGSTOP / SIGCONT to make it hang and come back
    void stop();                         // gone, as a crashed Redis is
    bool restart();                      // again on the same port; true once it answers
private:
    int port_ = 0;
    bool ready_ = false;
    std::unique_ptr<Program> server_;
};

}  // namespace aranea::test
