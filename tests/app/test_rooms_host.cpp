// The room service a game with nothing configured finds or starts on loopback: a process of its
// own that the starter does not own, that a second game finds, and that ends when left idle.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/rooms_host.h"
#include "platform/net/rooms_address_lookup.h"
#include "platform/net/rooms_probe.h"
#include "support/game_processes.h"

namespace fs = std::filesystem;

namespace {

using aranea::test::alive;
using aranea::test::free_address;
using aranea::test::gone_within;

struct Host {
    fs::path dir = fs::temp_directory_path() / ("aranea-rooms-host-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    aranea::app::RoomsHostSettings settings;
    std::vector<int> started;
    Host() {
        fs::create_directories(dir);
        settings.address = free_address();
        settings.program = ARANEA_ROOMS_EXE;
        settings.log_path = (dir / "rooms.log").string();
        settings.peer_timeout_ms = 2000;
    }
    ~Host() {
        for (int pid : started)
            if (alive(pid)) {
                ::kill(pid, SIGTERM);
                if (!gone_within(pid, 5)) ::kill(pid, SIGKILL);
            }
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

TEST(RoomsHost, TheFirstGameStartsTheServiceAsItsOwnProcessAndTheNextFindsIt) {
    Host h;
    auto first = aranea::app::RoomsHost::find_or_start(h.settings);
    ASSERT_TRUE(first.is_ok()) << first.why();
    ASSERT_GT(first->pid, 0) << "nothing was there, so this call started it";
    h.started.push_back(first->pid);
    EXPECT_NE(first->pid, ::getpid());
    EXPECT_EQ(first->address, h.settings.address);
    EXPECT_NE(::getsid(first->pid), ::getsid(0)) << "the service leads a session of its own";
    EXPECT_TRUE(aranea::net::rooms_answer(h.settings.address, 1000));

    auto second = aranea::app::RoomsHost::find_or_start(h.settings);
    ASSERT_TRUE(second.is_ok()) << second.why();
    EXPECT_EQ(second->pid, 0) << "the running service is used, not a second one";
    EXPECT_EQ(second->address, h.settings.address);

    std::ifstream log(h.settings.log_path);
    std::string text((std::istreambuf_iterator<char>(log)), {});
    EXPECT_NE(text.find("listening on " + h.settings.address), std::string::npos) << text;
}

TEST(RoomsHost, AStartedServiceEndsByItselfOnceIdle) {
    Host h;
    h.settings.idle_exit_s = 1;
    auto r = aranea::app::RoomsHost::find_or_start(h.settings);
    ASSERT_TRUE(r.is_ok()) << r.why();
    ASSERT_GT(r->pid, 0);
    h.started.push_back(r->pid);
    EXPECT_TRUE(gone_within(r->pid, 15)) << "an idle service with --idle-exit-s 1 kept running";
    EXPECT_FALSE(aranea::net::rooms_answer(h.settings.address, 300));
}

TEST(RoomsHost, AMissingProgramIsAFailureWithItsReason) {
    Host h;
    h.settings.program = (h.dir / "no-such-rooms").string();
    h.settings.start_wait_s = 0.5;
    auto r = aranea::app::RoomsHost::find_or_start(h.settings);
    ASSERT_FALSE(r.is_ok());
    EXPECT_NE(r.why().find("no-such-rooms"), std::string::npos) << r.why();
}

TEST(RoomsHost, InstalledItIsAskedOffTheCallersThreadWhichHearsNotYetUntilTheServiceAnswers) {
    Host h;
    h.settings.idle_exit_s = 1;  // ends by itself once this test has seen it
    aranea::app::RoomsHost::install(h.settings);
    aranea::net::RoomsAddressLookup lookup;
    EXPECT_FALSE(lookup.result().has_value()) << "a probe and a start take longer than this";
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!lookup.result() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    auto r = lookup.result();
    ASSERT_TRUE(r.has_value()) << "the look-up never ended";
    ASSERT_TRUE(r->is_ok()) << r->why();
    EXPECT_EQ(r->value(), h.settings.address);
    EXPECT_TRUE(aranea::net::rooms_answer(h.settings.address, 1000));
    aranea::net::set_local_rooms_host(nullptr);
    auto gone = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (aranea::net::rooms_answer(h.settings.address, 200) && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(aranea::net::rooms_answer(h.settings.address, 200)) << "the idle service ended";
}

}  // namespace
