// The menu's background download against hostile servers on loopback: one that answers just
// under the time-outs (the menu's frames go on while it holds the request), one that sends too
// much, and the real service's "not modified" for a current copy.
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "frame/check_internet.h"
#include "frontend/advert_calls.h"
#include "frontend/inicio.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "ranking/ranking_document.h"
#include "ranking/ranking_download.h"
#include "scenes/scenes.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/ranking_store.h"

using namespace aranea;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

std::string entry(int i) {
    return "{\"name\":\"p" + std::to_string(i) +
           "\",\"p1\":1,\"c1\":0,\"p2\":0,\"c2\":0,\"p3\":0,\"c3\":0,\"p4\":0,\"c4\":0,\"p5\":0,\"c5\":0,\"avatar\":0}";
}

// Answers every request only after holding it hold_ms, and notes how many menu frames ran
// while it held each one.
struct SlowServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    int hold_ms = 1500;
    std::atomic<int>* frames = nullptr;
    std::atomic<int> held_requests{0};
    std::atomic<int> fewest_frames_while_held{1 << 30};
    std::string body = "{\"ranking\":[" + entry(0) + "," + entry(1) + "]}";

    SlowServer() {
        auto hold = [this](const httplib::Request&, httplib::Response& res, const std::string& text) {
            int before = frames ? frames->load() : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
            int seen = (frames ? frames->load() : 0) - before;
            ++held_requests;
            int prev = fewest_frames_while_held.load();
            while (seen < prev && !fewest_frames_while_held.compare_exchange_weak(prev, seen)) {}
            res.set_content(text, "text/plain");
        };
        server.Get("/health", [hold](const httplib::Request& q, httplib::Response& r) { hold(q, r, "ok"); });
        server.Get("/wp-vrk/getrankingt.php",
                   [this, hold](const httplib::Request& q, httplib::Response& r) { hold(q, r, body); });
        // A stop waits for kept-alive connections; the client keeps them, so keep them short.
        server.set_keep_alive_max_count(1);
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~SlowServer() {
        server.stop();
        thread.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
};

class MenuDownload : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("aranea-rdown-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ / "data");
        core::DataDir::set((dir_ / "data").string());
        core::Preferences::reset();
        core::Preferences::current().set_string("NickName", "Kestrel");
        core::Package::set_root(ARANEA_ASSET_BUILD);
        core::Device::reset_for_tests();
        core::Device::set_headless(true);
        adverts_ = std::make_shared<frontend::AdvertCalls>();
        frontend::AdvertCalls::install(adverts_);
        ranking::RankingDownload::forget_kept_copy();
        core::Config::current() = core::Config();
    }
    void TearDown() override {
        world_.reset();
        frontend::AdvertCalls::install(nullptr);
        core::Preferences::reset();
        core::Device::reset_for_tests();
        core::Config::current() = core::Config();
        std::filesystem::remove_all(dir_);
    }
    void open_menu() {
        world_ = std::make_unique<core::World>(5);
        world_->add_system<http::Client>(10000);
        world_->add_system<ui::UiSystem>(*world_);
        scenes::register_scenes(*world_, scenes::SceneOptions{});
        ASSERT_TRUE(world_->scenes().load_now("Menu"));
    }
    frontend::Inicio& menu() { return *world_->find("Menu")->get<frontend::Inicio>(); }
    // Frames as a device runs them, each a little wall time apart; until done or wall_s passed.
    bool run_until(const std::function<bool()>& done, double wall_s, std::atomic<int>* counter = nullptr) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wall_s);
        while (std::chrono::steady_clock::now() < until) {
            if (done()) return true;
            world_->tick(kFrame);
            if (counter) ++*counter;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }

    std::filesystem::path dir_;
    std::shared_ptr<frontend::AdvertCalls> adverts_;
    std::unique_ptr<core::World> world_;
};

// The connectivity check and the download each sit at the server for 1.5 s; frames go on the
// whole time (a blocked menu would run none while the server holds a request), the order of
// the steps stays, and the rows come.
TEST_F(MenuDownload, TheMenuKeepsRunningWhileASlowServerHoldsTheCheckAndTheDownload) {
    SlowServer slow;
    std::atomic<int> frames{0};
    slow.frames = &frames;
    auto& config = core::Config::current();
    config.set("ranking_url", slow.base());
    config.set("ranking_timeout_ms", "8000");
    config.set("connectivity_timeout_ms", "8000");
    open_menu();
    std::vector<double> frame_ms;
    auto rows_came = [&] { return menu().itemsRanking.size() == 2; };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool dots_seen = false;
    while (!rows_came() && std::chrono::steady_clock::now() < until) {
        auto t0 = std::chrono::steady_clock::now();
        world_->tick(kFrame);
        ++frames;
        frame_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        if (menu().download_busy() && menu().Text_mesage && menu().Text_mesage->text.rfind("Loading", 0) == 0)
            dots_seen = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(rows_came()) << "the rows never came";
    EXPECT_EQ(slow.held_requests.load(), 2) << "one check, then one download";
    EXPECT_GT(slow.fewest_frames_while_held.load(), 10) << "frames stopped while the server held a request";
    EXPECT_TRUE(dots_seen);
    std::sort(frame_ms.begin(), frame_ms.end());
    // The figure for the record (never asserted): the worst frame of the visit.
    RecordProperty("worst_frame_ms", std::to_string(frame_ms.back()));
    std::printf("menu frames during the slow visit: %zu, worst %.2f ms\n", frame_ms.size(), frame_ms.back());
}

// Too much: a body past the byte cap fails cleanly (no rows, the menu goes on); a document with
// more rows than the cap keeps the first ones.
TEST_F(MenuDownload, BodiesPastTheCapsStopCleanly) {
    SlowServer big;
    big.hold_ms = 0;
    big.body = std::string(30u << 20, ' ');   // 30 MB of blanks: a valid start, no end
    auto& config = core::Config::current();
    config.set("ranking_url", big.base());
    open_menu();
    ASSERT_TRUE(run_until([&] { return !menu().download_busy() && world_->time().time() > 1.0; }, 20));
    run_until([] { return false; }, 0.1);
    EXPECT_TRUE(menu().itemsRanking.empty());
    EXPECT_TRUE(menu().E_jsonAux.empty()) << "nothing of it is kept";

    std::string many = "{\"ranking\":[";
    for (int i = 0; i < 7; ++i) many += (i ? "," : "") + entry(i);
    many += "]}";
    auto doc = ranking::read_ranking_document(many, 5);
    EXPECT_EQ(doc.rows.size(), 5u);
    EXPECT_FALSE(doc.complete);
    auto too_big = ranking::read_ranking_document(many, 100, 64);
    EXPECT_TRUE(too_big.rows.empty());
    EXPECT_FALSE(too_big.complete);
}

// A current copy is answered "not modified" by the real service and read from the kept copy;
// after a change the new document comes whole.
TEST_F(MenuDownload, ACurrentCopyIsNotSentAgain) {
    auto store = ranking_server::open_store((dir_ / "service.sqlite").string());
    ASSERT_TRUE(store);
    ASSERT_EQ(store.value()->register_name("Wren"), ranking_server::NameOutcome::accepted);
    std::vector<std::string> log;
    std::mutex log_mutex;
    ranking_server::ServiceOptions o;
    o.document.min_interval_ms = 0;   // every change shows at once: the copy kept here is under test
    o.access_log_sink = [&](const std::string& l) { std::lock_guard g(log_mutex); log.push_back(l); };
    ranking_server::RankingService service(std::move(store.value()), o);
    int port = service.start("127.0.0.1", 0).value();
    core::Config::current().set("ranking_url", "http://127.0.0.1:" + std::to_string(port));

    http::Client client(5000);
    auto online = [] { return std::optional<bool>(true); };
    auto fetch = [&](std::string& body) {
        ranking::RankingDownload d;
        d.request();
        auto outcome = ranking::RankingDownload::Outcome::none;
        for (int i = 0; i < 5000 && outcome == ranking::RankingDownload::Outcome::none; ++i) {
            client.poll();
            outcome = d.poll(&client, online, body);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return outcome;
    };
    std::string first, second, third;
    ASSERT_EQ(fetch(first), ranking::RankingDownload::Outcome::document);
    ASSERT_EQ(fetch(second), ranking::RankingDownload::Outcome::document);
    EXPECT_EQ(second, first);
    ASSERT_EQ(service.store().register_name("Moth"), ranking_server::NameOutcome::accepted);
    ASSERT_EQ(fetch(third), ranking::RankingDownload::Outcome::document);
    EXPECT_NE(third.find("Moth"), std::string::npos);
    service.stop();
    std::vector<std::string> want = {"GET /wp-vrk/getrankingt.php 200", "GET /wp-vrk/getrankingt.php 304",
                                     "GET /wp-vrk/getrankingt.php 200"};
    EXPECT_EQ(log, want);
}

}  // namespace
