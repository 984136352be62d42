// The navigation meshes shipped with the package are the ones the scenes ask for: a first
// start of each scene on a fresh data directory builds nothing (checked against the zone data
// of this build, so a zone edited without rebaking fails here).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"

namespace fs = std::filesystem;
using namespace aranea;

namespace {

TEST(PackagedNavMeshes, EveryPackagedSceneStartsWithoutBuildingItsMesh) {
    ASSERT_TRUE(fs::is_directory(fs::path(ARANEA_ASSET_BUILD) / "nav")) << "the meshes are baked with the build";
    for (const char* scene : {"Local", "Juego"}) {
        SCOPED_TRACE(scene);
        const fs::path dir = fs::temp_directory_path() / ("aranea-navbake-" + std::to_string(::getpid()) + "-" + scene);
        fs::remove_all(dir);
        fs::create_directories(dir);
        core::DataDir::set(dir.string());
        core::Preferences::reset();
        core::Package::set_root(ARANEA_ASSET_BUILD);
        core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
        core::Config::current().set("ranking_url", "http://127.0.0.1:9");
        core::Device::set_headless(true);
        core::Device::set_screen_size(1280, 720);
        {
            core::World world(1);
            input::InputOptions io;
            io.read_sdl_events = false;
            world.add_system<input::InputSystem>(io);
            world.add_system<http::Client>();
            world.add_system<physics::PhysicsWorld>();
            auto* nav = world.add_system<nav::NavSystem>();
            world.add_system<ui::UiSystem>(world, nullptr);
            scenes::register_scenes(world, scenes::SceneOptions{});
            ASSERT_TRUE(world.scenes().load_now(scene));
            world.tick(1.0f / 60.0f);
            ASSERT_NE(nav->mesh(), nullptr);
            EXPECT_TRUE(nav->mesh()->loaded_from_package());
        }
        EXPECT_FALSE(fs::exists(dir / "navcache")) << "nothing was built on a first start";
        core::Preferences::reset();
        fs::remove_all(dir);
    }
}

}  // namespace
