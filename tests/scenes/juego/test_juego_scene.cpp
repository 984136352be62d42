// The multiplayer scene's waiting room leads back to the menu, by its button or the back key.
#include <gtest/gtest.h>

#include <filesystem>

#include "frame/loading.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/ui/ui_input.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

using namespace aranea;

namespace {

// world_ is a member, so it is built before SetUp sets the data directory and still exists while
// TearDown removes it. The scene is loaded only after the UI system and the scenes are registered.
class JuegoScene : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("aranea-juego-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        core::DataDir::set(dir_.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        // A loopback address, so the connectivity check does not go out to the network.
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        world_.add_system<ui::UiSystem>(world_);
        scenes::register_scenes(world_, {});
        ASSERT_TRUE(world_.scenes().load_now("Juego"));
        world_.tick(1.0f / 60);
    }
    void TearDown() override {
        core::Preferences::reset();
        std::filesystem::remove_all(dir_);
    }
    // Allows 120 frames of 1/60 s, two simulated seconds, and checks after each one, because the
    // scene change may take more than a frame.
    bool reaches_menu() {
        for (int i = 0; i < 120; ++i) {
            world_.tick(1.0f / 60);
            if (world_.scenes().active_scene() == "Menu") return true;
        }
        return false;
    }
    std::filesystem::path dir_;
    core::World world_{3};
};

TEST_F(JuegoScene, BackButtonReturnsToTheMenu) {
    core::Object* back = world_.find("BotonVolver");
    ASSERT_NE(back, nullptr);
    ui::UiInput input(world_);
    ASSERT_TRUE(input.tap(*back));
    EXPECT_TRUE(reaches_menu());
}

TEST_F(JuegoScene, BackKeyReturnsToTheMenu) {
    core::Device::set_back_pressed(true);
    world_.tick(1.0f / 60);
    // The key is down for exactly one frame. Left set, this static state would stay pressed
    // through the wait and into later tests.
    core::Device::set_back_pressed(false);
    EXPECT_TRUE(reaches_menu());
}

}  // namespace
