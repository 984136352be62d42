// Developer aid: draws the Menu scene in a real window (run under Xvfb) and writes a picture of
// each main screen into the directory given, to look at the layout.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "frontend/inicio.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/http/client.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"
#include "server/ranking/ranking_service.h"
#include "server/ranking/sqlite_store.h"

using namespace aranea;

// Returns 2 for wrong arguments and 1 when no window opens. A picture that cannot be written is
// reported but does not change the result of 0.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::filesystem::create_directories(out / "data");
    // Removing the file gives each run the same starting preferences; a missing file is no error
    // here.
    std::filesystem::remove(out / "data" / "preferences.json");
    core::DataDir::set((out / "data").string());
    core::Preferences::reset();
    // These values must be stored before the scene loads, so that the menu starts with a player
    // who already has a name, an avatar and a flag.
    core::Preferences::current().set_string("NickName", "Kestrel");
    core::Preferences::current().set_int("Avatar", 12);
    core::Preferences::current().set_int("Banderas", 31);
    core::Package::set_root(ARANEA_ASSET_BUILD);
    core::Device::set_headless(false);

    auto store = ranking_server::SqliteStore::open((out / "service.sqlite").string());
    // The names mix several scripts, an emoji and one very wide name to put font fallback, text
    // direction and row width in the pictures. The first equals the stored nickname, so the player
    // appears in the ranking too.
    const char* names[] = {"Kestrel", "Жук", "ناصر العلي", "李小龍", "Moth😀", "अर्जुन", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "สมชาย"};
    for (int i = 0; i < 8; ++i) {
        // The third value falls in steps of 450 from 5000 to 1850, so no two players tie.
        ranking_server::Upload u{names[i], 1, 5000 - i * 450, i * 2, (i * 9) % 64};
        store.value()->upload(u);
    }
    ranking_server::ServiceOptions so;
    so.access_log = false;
    ranking_server::RankingService service(std::move(store.value()), so);
    // Port 0 picks a free port, which is known only after the start, so the address is configured
    // afterwards.
    int port = service.start("127.0.0.1", 0).value();
    core::Config::current().set("ranking_url", "http://127.0.0.1:" + std::to_string(port));

    auto window = render::Window::open({"Aranea", 1280, 720, false, false, false, false});
    if (!window) {
        std::fprintf(stderr, "no window: %s\n", window.why().c_str());
        return 1;
    }
    // The world is declared after the window and the service, so it is destroyed before them; its
    // renderer holds a plain pointer to the window.
    core::World world(5);
    world.add_system<http::Client>();
    // The renderer comes first because the UI system is given a pointer to it.
    auto* renderer = world.add_system<render::Renderer>(window.value().get());
    world.add_system<ui::UiSystem>(world, renderer);
    scenes::register_scenes(world, scenes::SceneOptions{});
    world.scenes().load_now("Menu");
    core::Device::set_screen_size(1280, 720);
    // Runs 60 frames for each second of game time, without sleeping. Window events are handled
    // before every tick.
    auto run = [&](float seconds) {
        for (int i = 0; i < int(seconds * 60); ++i) {
            window.value()->pump_events();
            world.tick(1.0f / 60.0f);
        }
    };
    auto shot = [&](const std::string& name) {
        core::Status s = renderer->screenshot(world, (out / (name + ".png")).string());
        if (!s) std::fprintf(stderr, "%s: %s\n", name.c_str(), s.why().c_str());
    };
    run(3.0f);
    auto* m = world.find("Menu")->get<frontend::Inicio>();
    shot("main");
    // Each step first closes the panel that the step before it opened, so the order matters:
    // moving or removing an entry means changing the closing calls of the next one.
    const std::pair<const char*, std::function<void()>> screens[] = {
        {"ranking", [&] { m->EntrarRanking(); }},
        {"records", [&] { m->SalirRanking(); m->CargaRecord(); }},
        {"records_local", [&] { m->SalirRecord(); m->CargaRecordL(); }},
        {"avatars", [&] { m->SalirRecordL(); m->entraravatares(); }},
        {"flags", [&] { m->Saliravatares(); m->entrarbanderas(); }},
        {"change_nick", [&] { m->Salirbanderas(); m->ModifiNickname(); }},
        {"register", [&] { m->Salirmodifi(); m->nuevoNickname(); }},
        {"icons", [&] { m->Salirnuevo(); m->SalirNoNick(); m->entrariconos(); }},
        {"settings", [&] {
             // This screen is opened through its button, not by a menu call. Without the button
             // nothing opens, and the picture is still taken.
             if (core::Object* b = world.find("BotonAjustes"))
                 if (auto* button = b->get<ui::Button>()) button->invoke();
         }},
    };
    for (auto& [name, go] : screens) {
        go();
        // One second, 60 frames, lets the new panel settle before its picture is taken.
        run(1.0f);
        shot(name);
    }
    service.stop();
    return 0;
}
