// A headless world with the UI, the advert layer started with a house inventory, and the
// event log in a temp file so the "ad" events can be read back.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/ads/advert_layer.h"
#include "platform/core/device.h"
#include "platform/core/event_log.h"
#include "platform/core/files.h"
#include "platform/core/world.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"

namespace aranea::test {

// Gives each test a fresh headless world of 800 by 480 with scene A loaded, scene B ready and
// eight house games. The advert layer stays off until start_layer is called, so tests can also try
// loads without it. Time moves only through tick and run, and tap presses an object as a player
// would. Adverts leave their traces in the event log, which ad_events reads back from disk in
// order.
class AdvertTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60.0f;

    void SetUp() override {
        // The process id separates test programs running side by side, and the counter separates
        // set-ups within one, so no two share a log.
        static int n = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("aranea-advert-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::create_directories(dir_);
        core::Package::set_root(ARANEA_ASSET_BUILD);
        // The reset comes before the headless mode and screen size, so that those settings hold.
        core::Device::reset_for_tests();
        core::Device::set_headless(true);
        core::Device::set_screen_size(800, 480);
        log_ = (dir_ / "events.jsonl").string();
        ASSERT_TRUE(core::EventLog::open(log_));
        world = std::make_unique<core::World>(5);
        world->add_system<ui::UiSystem>(*world, nullptr);
        world->scenes().register_scene("A", [](core::SceneBuild&) {});
        world->scenes().register_scene("B", [](core::SceneBuild&) {});
        ASSERT_TRUE(world->scenes().load_now("A"));
        // Pictures count from 0 and store pages from 1: games[0] pairs game_icon_0.png with page
        // 1.
        for (int i = 0; i < 8; ++i)
            games.push_back({"art/icons/game_icon_" + std::to_string(i) + ".png",
                             "https://games.example/" + std::to_string(i + 1)});
    }
    void TearDown() override {
        // The world goes while the log is still open, so events from its destruction would still
        // have somewhere to go.
        world.reset();
        core::EventLog::close();
        core::Device::reset_for_tests();
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void start_layer() {
        ASSERT_TRUE(advert::AdvertLayer::initialize(*world, "test-app"));
        advert::AdvertLayer::set_inventory(*world, games);
    }
    void tick(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->tick(kFrame);
    }
    // Adding a half rounds to the nearest frame, so 0.1 s is 6 frames even if the division lands
    // just under 6.
    void run(float seconds) { tick(int(seconds / kFrame + 0.5f)); }
    // An object by name, hidden ones included.
    core::Object* find(const std::string& name) const {
        for (auto& o : world->objects())
            if (o->name() == name && o->is_live() && !o->is_destroy_pending()) return o.get();
        return nullptr;
    }
    bool shown(const std::string& name) const {
        core::Object* o = find(name);
        return o && o->active_in_hierarchy();
    }
    bool tap(const std::string& name) {
        core::Object* o = find(name);
        if (!o) {
            ADD_FAILURE() << "no object " << name;
            return false;
        }
        // The result tells whether the press reached the object; one covered by an advert gives
        // false. The frame that follows lets the effects settle before the caller looks.
        ui::UiInput in(*world);
        bool landed = in.tap(*o);
        tick();
        return landed;
    }
    // "kind:npa" (npa as 1 or 0) of every "ad" event so far, in order.
    std::vector<std::string> ad_events() const {
        std::vector<std::string> out;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) {
            // Parsing without exceptions turns a malformed line into a discarded value, which is
            // skipped.
            auto j = nlohmann::json::parse(line, nullptr, false);
            if (j.is_discarded() || j.value("event", "") != "ad") continue;
            // The flag is accepted as a boolean, a string or a number. A missing one becomes null
            // here and counts as 0.
            const auto& npa = j["npa"];
            const bool on = npa.is_boolean() ? npa.get<bool>() : (npa.is_string() ? npa.get<std::string>() == "1" : npa == 1);
            out.push_back(j.value("kind", "?") + ":" + (on ? "1" : "0"));
        }
        return out;
    }
    // The events of ad_events() whose kind is kind.
    int count(const std::string& kind) const {
        int n = 0;
        // Only the part before the colon is compared, so both consent values are counted.
        for (const auto& e : ad_events())
            if (e.substr(0, e.find(':')) == kind) ++n;
        return n;
    }
    std::filesystem::path dir_;
    std::string log_;
    std::unique_ptr<core::World> world;
    std::vector<advert::HouseCreative> games;
};

}  // namespace aranea::test
