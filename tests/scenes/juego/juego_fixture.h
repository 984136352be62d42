// Several devices, each a real game world with the "Juego" scene headless (real physics,
// navigation and UI), playing against one real room shard on loopback.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/check_internet.h"
#include "frame/estado_juego.h"
#include "match/advert_hook.h"
#include "match/nueva_arana.h"
#include "multiplayer/chat.h"
#include "multiplayer/item_z.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/net/room_fixture.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"
#include "support/own_temp_dir.h"

namespace aranea::testing_juego {

constexpr float kFrame = 1.0f / 60.0f;

// One device: its world with the scene loaded, under the nickname and flag it was made with.
struct Device {
    std::string nick;
    std::unique_ptr<render::Window> window;  // a device drawn in a real window (outlives its world)
    render::Renderer* renderer = nullptr;
    std::unique_ptr<core::World> world;
    match::Nueva_Arana* d = nullptr;
    core::Object* find(const std::string& n) const { return world->find(n); }
    multiplayer::Chat* chat() const {
        core::Object* o = world->find("Chat");
        return o ? o->get<multiplayer::Chat>() : nullptr;
    }
};

class JuegoRoom : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = test::own_temp_dir("aranea-juego");
        core::DataDir::set(dir_.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        core::Config::current().set("rooms_url", shard_.address());
        core::Device::reset_for_tests();
        core::Device::set_headless(true);
        core::Device::set_screen_size(1280, 720);
        core::Device::set_system_language("English");
        match::AdvertHook::set(nullptr);
        match::Nueva_Arana::num_click2 = 0;
    }
    void TearDown() override {
        devices_.clear();
        match::AdvertHook::set(nullptr);
        core::Config::current().set("rooms_url", "");
        core::Preferences::reset();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    // A new device whose stored nickname and flag are given; the scene starts its lobby.
    // window: the device draws in it (its world's renderer); it is the device's from then on.
    Device& device(const std::string& nick, int flag = 1, bool internet = true, uint64_t seed = 0,
                   std::unique_ptr<render::Window> window = nullptr) {
        auto& prefs = core::Preferences::current();
        if (nick.empty()) prefs.delete_key("NickName");
        else prefs.set_string("NickName", nick);
        prefs.set_int("Banderas", flag);
        auto dev = std::make_unique<Device>();
        dev->nick = nick;
        dev->world = std::make_unique<core::World>(seed ? seed : 100 + devices_.size());
        if (window) {
            dev->window = std::move(window);
            dev->renderer = dev->world->add_system<render::Renderer>(dev->window.get());
            dev->renderer->set_present(false);
        }
        input::InputOptions io;
        io.read_sdl_events = false;
        dev->world->add_system<input::InputSystem>(io);
        dev->world->add_system<physics::PhysicsWorld>();
        dev->world->add_system<nav::NavSystem>();
        dev->world->add_system<ui::UiSystem>(*dev->world, dev->renderer);
        scenes::register_scenes(*dev->world, {});
        EXPECT_TRUE(dev->world->scenes().load_now("Juego"));
        // The connectivity flag is the menu's to refresh; here it is what the case needs.
        if (frame::CheckInternet::HayInternet) frame::CheckInternet::HayInternet->siinternet = internet;
        dev->world->tick(kFrame);
        dev->d = match::find_nueva_arana(*dev->world);
        devices_.push_back(std::move(dev));
        return *devices_.back();
    }

    // Ticks every device (a real frame of wall time passes, the room being real time) until
    // done holds; false when `seconds` of wall time did not get there.
    bool run_until(const std::function<bool()>& done, double seconds = 15) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < until) {
            for (auto& dv : devices_) {
                if (dv->window) dv->window->pump_events();
                if (dv->world) dv->world->tick(kFrame);
            }
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done();
    }
    void run_for(double seconds) {
        run_until([] { return false; }, seconds);
    }
    // The device waits in the lobby's zone menu.
    bool in_lobby(Device& dv) {
        return run_until([&] { return dv.d && dv.d->PanelAbierto == "MenuCampos" && dv.d->sesion->en_lobby(); });
    }
    // Picks a zone and plays the room-list entry named room ("" the new-room entry).
    bool join(Device& dv, int zone, const std::string& room = "") {
        match::Nueva_Arana::num_click2 = 0;
        dv.d->Campo0(zone);
        for (auto& e : dv.d->itemsCampo) {
            auto* z = e ? e->get<multiplayer::ItemZ>() : nullptr;
            if (z && (room.empty() ? z->juga == 0 : z->mname == room)) {
                z->OnClick();
                return true;
            }
        }
        return false;
    }
    // Joined and placed: the own soldier exists and the match runs.
    bool playing(Device& dv) {
        return run_until([&] { return dv.d->comenzando && dv.find("Player") != nullptr; });
    }
    // From the lobby into a match: the zone picked, the room entered ("" a new one) and the own
    // soldier placed; the message names the step that did not happen.
    ::testing::AssertionResult plays(Device& dv, int zone, const std::string& room = "") {
        if (!in_lobby(dv)) return ::testing::AssertionFailure() << dv.nick << " never reached the zone menu";
        if (!join(dv, zone, room))
            return ::testing::AssertionFailure() << dv.nick << " found no entry for room '" << room << "' in zone " << zone;
        if (!playing(dv)) return ::testing::AssertionFailure() << dv.nick << " was never placed in the match";
        return ::testing::AssertionSuccess();
    }
    // Stored bests of 5000 in zones 1 to 4, so every zone opens.
    void unlock_all() {
        auto* e = frame::EstadoJuego::estadoJuego;
        ASSERT_NE(e, nullptr);
        for (int z = 1; z <= 4; ++z) {
            e->Recibenum_escena(z);
            e->ZoneRecords::resultadojuego(5000, 0, "Ana");
        }
    }
    void remove(Device& dv) {
        dv.world.reset();
        dv.window.reset();
        dv.d = nullptr;
    }

    test::Shard shard_;
    std::vector<std::unique_ptr<Device>> devices_;
    std::filesystem::path dir_;
};

}  // namespace aranea::testing_juego
