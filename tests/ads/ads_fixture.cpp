/*
 * Builds a headless game world for each advert test and drives it by hand. SetUp() first resets
 * the process-wide state (preferences, device, configuration), starts the ranking service when
 * online() says so and opens the event log; only then does it create the world with its systems
 * and scenes. Tests advance the world through tick(), which run() and tap() also use, and read the
 * adverts' behaviour back from the log file through ad_events(). TearDown() takes it all down
 * again, beginning with the world.
 */
#include "ads/ads_fixture.h"

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <nlohmann/json.hpp>

#include "ads/game_adverts.h"
#include "frontend/inicio.h"
#include "match/nueva_arana1.h"
#include "platform/ads/advert_layer.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/http/client.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

namespace aranea::test {

void AdsScene::SetUp() {
    static int n = 0;
    // The process id separates test programs running side by side, and n separates the fixtures
    // within one program, so no two share preferences, database or log.
    dir_ = std::filesystem::temp_directory_path() / ("aranea-ads-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_ / "data");
    core::DataDir::set((dir_ / "data").string());
    core::Preferences::reset();
    core::Package::set_root(ARANEA_ASSET_BUILD);
    core::Device::reset_for_tests();
    core::Device::set_headless(true);
    core::Device::set_screen_size(1280, 720);
    // The dialog must open in English whatever the device speaks.
    core::Device::set_system_language("Spanish");
    frontend::Inicio::partida = 1;
    match::NuevaArana1::num_click2 = 0;

    auto& config = core::Config::current();
    // Assigned through the reference, so values that an earlier test set in the shared
    // configuration are gone.
    config = core::Config();
    config.set("ranking_timeout_ms", "3000");
    config.set("connectivity_timeout_ms", "1000");
    if (online()) {
        auto store = ranking_server::open_store((dir_ / "service.s3db").string());
        ASSERT_TRUE(store) << store.why();
        ranking_server::ServiceOptions o;
        o.access_log = false;
        o.worker_threads = 2;
        service_ = std::make_unique<ranking_server::RankingService>(std::move(store.value()), o);
        // Port 0 lets the system choose a free port; the real number comes back in port and goes
        // into ranking_url below.
        auto port = service_->start("127.0.0.1", 0);
        ASSERT_TRUE(port) << port.why();
        config.set("ranking_url", "http://127.0.0.1:" + std::to_string(port.value()));
    } else {
        // The discard port on loopback refuses at once: no network.
        config.set("ranking_url", "http://127.0.0.1:9");
        config.set("connectivity_url", "http://127.0.0.1:9/");
    }

    log_ = (dir_ / "events.jsonl").string();
    ASSERT_TRUE(core::EventLog::open(log_));
    ads::connect_game_adverts();
    world_ = std::make_unique<core::World>(21);
    input::InputOptions io;
    // Input comes from the tests alone, not from the window system.
    io.read_sdl_events = false;
    world_->add_system<input::InputSystem>(io);
    world_->add_system<http::Client>(3000);
    world_->add_system<physics::PhysicsWorld>();
    world_->add_system<nav::NavSystem>();
    world_->add_system<ui::UiSystem>(*world_, nullptr);
    scenes::register_scenes(*world_, scenes::SceneOptions{});
}

void AdsScene::TearDown() {
    // The world goes first, while the advert hooks, the log and the service that its objects may
    // still use exist.
    world_.reset();
    ads::disconnect_game_adverts();
    core::EventLog::close();
    // Null in the offline fixture, and also when SetUp() stopped early at a failed assertion,
    // since TearDown() runs even then.
    if (service_) service_->stop();
    service_.reset();
    core::Preferences::reset();
    core::Device::reset_for_tests();
    // With an error code the removal does not throw, so a leftover file cannot fail the test.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void AdsScene::open_menu() {
    // A failed load leaves only this helper; the calling test goes on.
    ASSERT_TRUE(world_->scenes().load_now("Menu"));
    run(frontend::MenuTunables::start_delay + 0.1f);
}

void AdsScene::tick(int frames) {
    for (int i = 0; i < frames; ++i) {
        world_->tick(kFrame);
        // Frames outrun a loopback round trip: while a request is out, let wall time pass too.
        if (auto* c = world_->system<http::Client>(); c && c->in_flight() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

void AdsScene::run(float seconds) { tick(int(seconds / kFrame + 0.5f)); }

void AdsScene::wait_for_adverts() { run(advert::AdvertTunables::load_latency + 0.1f); }

// Objects already marked for destruction are skipped, so after a scene is reopened the name gives
// the new object, not the outgoing one.
core::Object* AdsScene::find(const std::string& name) const {
    for (auto& o : world_->objects())
        if (o->name() == name && o->is_live() && !o->is_destroy_pending()) return o.get();
    return nullptr;
}

bool AdsScene::shown(const std::string& name) const {
    core::Object* o = find(name);
    return o && o->active_in_hierarchy();
}

bool AdsScene::tap(const std::string& name) {
    core::Object* o = find(name);
    if (!o) {
        ADD_FAILURE() << "no object " << name;
        return false;
    }
    ui::UiInput in(*world_);
    const bool landed = in.tap(*o);
    // One frame follows even when the press missed, so the effects of a press can be checked
    // straight after the call.
    tick();
    return landed;
}

std::string AdsScene::text(const std::string& name) const {
    core::Object* o = find(name);
    auto* t = o ? o->get<ui::Text>() : nullptr;
    // A missing label gives a marker text instead of a crash, and the failed comparison then
    // prints the name.
    return t ? t->text : "<no text " + name + ">";
}

ads::Concent* AdsScene::concent() const {
    core::Object* p = find("Privacidad");
    return p ? p->get<ads::Concent>() : nullptr;
}

std::vector<std::string> AdsScene::ad_events() const {
    std::vector<std::string> out;
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) {
        // Parsed without exceptions: a line that is not valid JSON comes back discarded and is
        // skipped.
        auto j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded() || j.value("event", "") != "ad") continue;
        const auto& npa = j["npa"];
        // The flag may be a boolean, the string "1" or the number 1. A missing flag becomes null,
        // equals none of them and reads as 0.
        const bool on = npa.is_boolean() ? npa.get<bool>() : (npa.is_string() ? npa.get<std::string>() == "1" : npa == 1);
        out.push_back(j.value("kind", "?") + ":" + (on ? "1" : "0"));
    }
    return out;
}

int AdsScene::count(const std::string& kind) const {
    int n = 0;
    // Rereads the whole log, so the number covers everything since SetUp(), across several
    // openings of the menu.
    for (const auto& e : ad_events())
        if (e.substr(0, e.find(':')) == kind) ++n;
    return n;
}

bool AdsScene::all_npa(const std::string& kind, bool npa) const {
    int seen = 0;
    for (const auto& e : ad_events()) {
        if (e.substr(0, e.find(':')) != kind) continue;
        ++seen;
        if (e.substr(e.find(':') + 1) != (npa ? "1" : "0")) return false;
    }
    // Without this, a kind that never occurred would pass for either flag.
    return seen > 0;
}

}  // namespace aranea::test
