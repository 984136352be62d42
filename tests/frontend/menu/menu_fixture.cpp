#include "frontend/menu/menu_fixture.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "frame/check_internet.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/http/blocking_get.h"
#include "platform/http/client.h"
#include "platform/ui/input_field.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"
#include "server/ranking/sqlite_store.h"
#include "support/own_temp_dir.h"

namespace aranea::test {

LoopbackRanking::LoopbackRanking(const std::filesystem::path& dir) : dir_(dir) {}
LoopbackRanking::~LoopbackRanking() { stop(); }

bool LoopbackRanking::start() {
    if (service_ && service_->running()) return true;
    if (!service_) {
        auto store = ranking_server::SqliteStore::open((dir_ / "service.sqlite").string());
        if (!store) {
            ADD_FAILURE() << "no store: " << store.why();
            return false;
        }
        ranking_server::ServiceOptions o;
        o.access_log = false;
        o.worker_threads = 2;
        // Every test's requests come from loopback: the budgets have tests of their own.
        o.limits = ranking_server::RateLimitOptions::unlimited();
        o.document.min_interval_ms = 0;   // each test's change shows in its next download
        service_ = std::make_unique<ranking_server::RankingService>(std::move(store.value()), o);
    }
    auto bound = service_->start("127.0.0.1", port_);
    if (!bound) {
        ADD_FAILURE() << "service did not start: " << bound.why();
        return false;
    }
    port_ = bound.value();
    // A stop right after the start can miss the listening loop and never end it: wait until
    // the service has answered once.
    for (int i = 0; i < 200; ++i) {
        if (http::get_blocking(base() + "/health", 500).succeeded()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the service never answered";
    return false;
}

void LoopbackRanking::stop() {
    if (service_) service_->stop();
}

void MenuTest::SetUp() {
    dir_ = test::own_temp_dir("aranea-menu");
    std::filesystem::create_directories(dir_ / "data");
    core::DataDir::set((dir_ / "data").string());
    core::Preferences::reset();
    core::Package::set_root(ARANEA_ASSET_BUILD);
    core::Device::reset_for_tests();
    core::Device::set_headless(true);
    core::Device::set_system_language("English");
    frontend::Inicio::partida = 1;
    adverts_ = std::make_shared<frontend::AdvertCalls>();
    frontend::AdvertCalls::install(adverts_);

    service_ = std::make_unique<LoopbackRanking>(dir_);
    ASSERT_TRUE(service_->start());
    auto& config = core::Config::current();
    config = core::Config();
    config.set("ranking_url", service_->base());
    config.set("ranking_timeout_ms", "3000");
    config.set("connectivity_timeout_ms", "3000");  // a loaded machine or a sanitized build answers late

    world_ = std::make_unique<core::World>(11);
    world_->add_system<http::Client>(3000);
    world_->add_system<ui::UiSystem>(*world_);
    scenes::register_scenes(*world_, scenes::SceneOptions{});
}

void MenuTest::TearDown() {
    // The world goes first, while the service its client talks to still exists. The service must
    // be gone before the directory is removed, since its database file lies there.
    world_.reset();
    service_.reset();
    frontend::AdvertCalls::install(nullptr);
    core::Preferences::reset();
    core::Device::reset_for_tests();
    std::error_code ec;
    // With an error code, a failed removal does not throw out of TearDown.
    std::filesystem::remove_all(dir_, ec);
}

void MenuTest::open_menu() {
    ASSERT_TRUE(world_->scenes().load_now("Menu"));
    tick();
}

void MenuTest::open_menu_and_start() {
    open_menu();
    tick_seconds(frontend::MenuTunables::start_delay + 0.1f);
    finish_download();
    finish_rebuild();
}

void MenuTest::finish_download() {
    // CheckInternet may not exist, and then only the download counts. The condition also holds
    // when nothing has begun yet, so callers must first run the frames that start the requests.
    auto quiet = [&] {
        auto* ci = frame::CheckInternet::HayInternet;
        return !menu().download_busy() && !(ci && ci->checking());
    };
    ASSERT_TRUE(tick_until(quiet, 20000)) << "the download did not end";
}

void MenuTest::finish_rebuild() {
    tick();   // at least the frame that starts it, or lays out what is there
    auto shown = [&] { return !menu().swactualizar && !menu().rebuild_busy(); };
    ASSERT_TRUE(tick_until(shown, 20000)) << "the rebuild did not end";
}

// Frames run far faster than a loopback round trip; while a request is out, each frame also
// lets a little wall time pass, so answers arrive within the frames a test allows.
static void pace(core::World& w) {
    if (auto* c = w.system<http::Client>(); c && c->in_flight() > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    // The same while the cache rebuild runs on its worker.
    if (core::Object* o = w.find("Menu"))
        if (auto* m = o->get<frontend::Inicio>(); m && m->rebuild_busy())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void MenuTest::tick(int frames) {
    for (int i = 0; i < frames; ++i) {
        world_->tick(kFrame);
        pace(*world_);
    }
}

void MenuTest::tick_seconds(float s) { tick(int(s / kFrame) + 1); }

bool MenuTest::tick_until(const std::function<bool()>& done, int max_frames) {
    for (int i = 0; i < max_frames; ++i) {
        if (done()) return true;
        world_->tick(kFrame);
        pace(*world_);
    }
    // One last check, so that a condition met by the final tick still counts.
    return done();
}

frontend::Inicio& MenuTest::menu() {
    core::Object* o = world_->find("Menu");
    EXPECT_NE(o, nullptr) << "no Menu object";
    auto* m = o ? o->get<frontend::Inicio>() : nullptr;
    // A reference cannot stand for a missing menu, so this throws, which ends the test as failed.
    if (!m) throw std::runtime_error("no menu controller");
    return *m;
}

core::Object* MenuTest::object(const std::string& name) {
    core::Object* o = world_->find(name);
    EXPECT_NE(o, nullptr) << "no active object " << name;
    return o;
}

bool MenuTest::tap(const std::string& name) {
    core::Object* o = object(name);
    if (!o) return false;
    ui::UiInput input(*world_);
    return input.tap(*o);
}

void MenuTest::type(const std::string& utf8) {
    ui::UiInput input(*world_);
    input.type(utf8);
}

std::string MenuTest::text_of(const std::string& name) {
    core::Object* o = object(name);
    auto* t = o ? o->get<ui::Text>() : nullptr;
    return t ? t->text : "<no text>";
}

// The tap on the field has to come first so that the typed text lands there. Saving is finished
// when no nickname request is in flight and swchangeNick has cleared. A failed assertion leaves
// this helper only, not the test that called it.
void MenuTest::register_through_panel(const std::string& name) {
    ASSERT_TRUE(tap("NickName1"));
    type(name);
    ASSERT_TRUE(tap("botonsavenuevo"));
    ASSERT_TRUE(tick_until([&] { return menu().nickname_requests_in_flight() == 0 && !menu().swchangeNick; }));
    tick();
}

}  // namespace aranea::test
