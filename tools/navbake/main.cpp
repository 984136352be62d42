// Builds the navigation meshes of the packaged scenes at build time, from the zone data, into
// "<out>/nav/": a first start then loads them instead of building (a third of a cold start).
// The scenes' own builders make the geometry, so a mesh's key always matches what the game
// asks for; a zone edited later finds no mesh of its key and the game builds one itself.
//   aranea_navbake <source asset dir> <output asset dir>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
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

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: aranea_navbake SOURCE_ASSETS OUTPUT_ASSETS\n");
        return 2;
    }
    const fs::path out = fs::path(argv[2]) / "nav";
    const fs::path scratch = fs::path(argv[2]) / ("nav-bake-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch, ec);
    core::DataDir::set(scratch.string());
    core::Preferences::reset();
    core::Package::set_root(argv[1]);
    // Nothing of the network is needed to build a scene.
    core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
    core::Config::current().set("ranking_url", "http://127.0.0.1:9");
    core::Device::set_headless(true);
    core::Device::set_screen_size(1280, 720);
    // The scenes miss the art and sound this tool runs without; only errors matter here.
    core::set_log_sink([](core::LogLevel level, std::string_view where, std::string_view what) {
        if (level == core::LogLevel::error)
            std::fprintf(stderr, "aranea_navbake: %.*s: %.*s\n", int(where.size()), where.data(), int(what.size()), what.data());
    });
    int made = 0;
    for (const char* scene : {"Local", "Juego"}) {
        core::World world(1);
        input::InputOptions io;
        io.read_sdl_events = false;
        world.add_system<input::InputSystem>(io);
        world.add_system<http::Client>();
        world.add_system<physics::PhysicsWorld>();
        world.add_system<nav::NavSystem>();
        world.add_system<ui::UiSystem>(world, nullptr);
        scenes::register_scenes(world, scenes::SceneOptions{});
        if (!world.scenes().load_now(scene)) {
            std::fprintf(stderr, "aranea_navbake: scene %s did not load\n", scene);
            fs::remove_all(scratch, ec);
            return 1;
        }
    }
    fs::create_directories(out, ec);
    for (const auto& e : fs::directory_iterator(scratch / "navcache", ec)) {
        if (e.path().extension() != ".bin") continue;
        fs::copy_file(e.path(), out / e.path().filename(), fs::copy_options::overwrite_existing, ec);
        if (ec) {
            std::fprintf(stderr, "aranea_navbake: %s: %s\n", e.path().c_str(), ec.message().c_str());
            fs::remove_all(scratch, ec);
            return 1;
        }
        ++made;
    }
    fs::remove_all(scratch, ec);
    core::Preferences::reset();
    if (made < 2) {
        std::fprintf(stderr, "aranea_navbake: %d meshes built, expected one a scene\n", made);
        return 1;
    }
    std::printf("aranea_navbake: %d meshes in %s\n", made, out.c_str());
    return 0;
}
