// The real "Local" scene, headless, with real physics, navigation, input and UI, a fixed seed
// and a fresh data directory; helpers to press its buttons and walk its soldier.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "frame/estado_juego1.h"
#include "match/actor_links.h"
#include "match/advert_hook.h"
#include "match/nueva_arana1.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/render_settings.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"
#include "support/own_temp_dir.h"

namespace aranea::testing_local {

constexpr float kFrame = 1.0f / 60.0f;

class LocalScene : public ::testing::Test {
protected:
    // Runs before the scene loads: stored preferences and records a test needs.
    virtual void prepare() {}
    virtual bool autoplay() const { return false; }
    virtual uint64_t seed() const { return 11; }

    void SetUp() override {
        dir_ = test::own_temp_dir("aranea-local");
        core::DataDir::set(dir_.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_SOURCE);
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        core::Device::reset_for_tests();
        core::Device::set_headless(true);
        core::Device::set_screen_size(1280, 720);
        core::Device::set_system_language("English");
        match::AdvertHook::set(nullptr);
        match::NuevaArana1::num_click2 = 0;
        log_path_ = (dir_ / "events.jsonl").string();
        core::EventLog::open(log_path_);
        world_ = std::make_unique<core::World>(seed());
        core::EventLog::set_clock([w = world_.get()] { return w->time().time(); });
        input::InputOptions io;
        io.read_sdl_events = false;
        input_ = world_->add_system<input::InputSystem>(io);
        world_->add_system<physics::PhysicsWorld>();
        world_->add_system<nav::NavSystem>();
        world_->add_system<ui::UiSystem>(*world_, nullptr);
        prepare();
        scenes::register_scenes(*world_, scenes::SceneOptions{autoplay()});
        ASSERT_TRUE(world_->scenes().load_now("Local"));
        tick(2);
        d_ = match::find_nueva_arana1(*world_);
        ASSERT_NE(d_, nullptr);
    }
    void TearDown() override {
        core::EventLog::set_clock(nullptr);
        core::EventLog::close();
        world_.reset();
        match::AdvertHook::set(nullptr);
        core::Preferences::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world_->tick(kFrame);
    }
    void run(float seconds) { tick(int(seconds / kFrame + 0.5f)); }
    // A live object by name, hidden ones included (panels are hidden while others are open).
    core::Object* find(const std::string& name) const {
        if (core::Object* o = world_->find(name)) return o;
        for (auto& o : world_->objects())
            if (o->is_live() && !o->is_destroy_pending() && o->name() == name) return o.get();
        return nullptr;
    }
    // A tap on a button of the scene, the way a finger gives it.
    bool tap(const std::string& name) {
        core::Object* o = find(name);
        if (!o) {
            ADD_FAILURE() << "no button " << name;
            return false;
        }
        ui::UiInput in(*world_);
        bool landed = in.tap(*o);
        tick();
        return landed;
    }
    std::string text(const std::string& name) const {
        core::Object* o = find(name);
        auto* t = o ? o->get<ui::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
    // Chooses the level and zone on the menu and runs until the match screen is up.
    void start_match(int zone = 1, int level = 1) {
        ASSERT_TRUE(tap("Level" + std::to_string(level)));
        ASSERT_TRUE(tap(zone == 1 ? "Campo01" : "Campo02"));
        run(1.2f);
        ASSERT_TRUE(d_->comenzando) << "the match did not start";
    }
    core::Object* player() const { return d_->player.get(); }
    // Stops the six spiders, for tests about other things than the hunt.
    void calm_spiders() {
        for (auto& a : d_->aranas)
            if (match::SpiderLink* s = match::spider_of(a.get())) s->detenerarana();
    }
    // Puts the soldier at p (feet on the floor at p.y) and lets physics see it.
    void teleport(glm::vec3 p) {
        player()->transform().set_position(p + glm::vec3(0, 1.0f, 0));
        if (auto* ph = physics::PhysicsWorld::of(*world_)) ph->sync_transforms();
        tick(3);
    }
    // Event lines of one kind from the log.
    std::vector<std::string> events(const std::string& kind) const {
        std::vector<std::string> out;
        std::ifstream f(log_path_);
        std::string line;
        while (std::getline(f, line))
            if (line.find("\"event\":\"" + kind + "\"") != std::string::npos) out.push_back(line);
        return out;
    }

    std::filesystem::path dir_;
    std::string log_path_;
    std::unique_ptr<core::World> world_;
    input::InputSystem* input_ = nullptr;
    match::NuevaArana1* d_ = nullptr;
};

}  // namespace aranea::testing_local
