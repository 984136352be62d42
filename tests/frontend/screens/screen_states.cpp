#include "frontend/screens/screen_states.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "frame/check_internet.h"
#include "frontend/inicio.h"
#include "frontend/menu/menu_fixture.h"
#include "frontend/panel_ajustes.h"
#include "match/advert_hook.h"
#include "match/nueva_arana.h"
#include "match/nueva_arana1.h"
#include "multiplayer/chat.h"
#include "multiplayer/nickname.h"
#include "platform/core/config.h"
#include "platform/core/device.h"
#include "platform/core/files.h"
#include "platform/core/preferences.h"
#include "platform/input/input_system.h"
#include "platform/nav/nav_system.h"
#include "platform/physics/physics_world.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/ui/button.h"
#include "platform/ui/input_field.h"
#include "platform/ui/ui_system.h"
#include "scenes/scenes.h"
#include "server/ranking/ranking_store.h"

namespace aranea::test_screens {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

int& counter() {
    static int c = 0;
    return c;
}

frontend::Inicio& menu(ScreenWorld& s) { return *s.find("Menu")->get<frontend::Inicio>(); }
match::NuevaArana1& local(ScreenWorld& s) { return *match::find_nueva_arana1(s.world()); }
match::Nueva_Arana& juego(ScreenWorld& s) { return *match::find_nueva_arana(s.world()); }

void press(ScreenWorld& s, const std::string& name) {
    if (core::Object* o = s.find(name))
        if (auto* b = o->get<ui::Button>()) b->invoke();
}

void open_settings(ScreenWorld& s) {
    for (auto& o : s.world().objects())
        if (o->is_live())
            if (auto* p = o->get<frontend::PanelAjustes>()) p->open();
}

// The ranking panel on a tab once the download has rows (the first entry may download first).
void open_ranking(frontend::Inicio& m, ScreenWorld& s, int tab) {
    // The download is real: wall time passes for it, however loaded the machine is.
    for (int i = 0; i < 100 && !shown(s, "Panelranking"); ++i) {
        m.EntrarRanking();
        s.run(0.1f);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m.generalC(tab);
}

// The single-player match running on zone 1, level 1, spiders still.
void local_match(ScreenWorld& s) {
    press(s, "Level1");
    press(s, "Campo01");
    s.run(1.5f);
}

// The lobby's panels, as the lobby would show them once connected.
void juego_zone_picker(ScreenWorld& s) {
    auto& d = juego(s);
    d.cachedRoomList.actualizar({{"Zone1_1200", 1, 3}, {"Zone3_4100", 3, 3}});
    d.activarbotones();
    d.cambiar_panel("MenuCampos");
    s.run(0.3f);
}

void juego_match_screen(ScreenWorld& s) {
    auto& d = juego(s);
    d.jugadores.clear();
    d.jugadores.set(multiplayer::nickname_jugar("Kestrel", 31), 120);
    d.jugadores.set(multiplayer::nickname_jugar("Жук", 12), 340);
    d.jugadores.set(multiplayer::nickname_jugar("ناصر", 7), 40);
    d.NicknameJugar = multiplayer::nickname_jugar("Kestrel", 31);
    d.cambiar_panel("canvasjuego");
    d.visualizarMarcador(0);
    for (auto& ping : d.mping_player) match::set_text(ping, "999 ms");  // the widest a row shows
    s.run(0.3f);
}

std::vector<ScreenState> build_states() {
    std::vector<ScreenState> v;
    // Each waits, in wall time too, for the panel it opens: some fill from the network or
    // over several frames.
    auto menu_state = [&](const std::string& name, std::function<void(frontend::Inicio&, ScreenWorld&)> go,
                          std::string panel) {
        v.push_back({"menu_" + name, "Menu", false, true, [go, panel](ScreenWorld& s) {
                         go(menu(s), s);
                         s.run(1.0f);
                         wait_shown(s, panel);
                     }});
    };
    menu_state("main", [](frontend::Inicio&, ScreenWorld&) {}, "PanelPricipal");
    v.push_back({"menu_consent", "Menu", false, false, [](ScreenWorld& s) {
                     s.run(0.5f);
                     wait_shown(s, "PanelPolitica");
                 }});
    menu_state("ranking_full", [](frontend::Inicio& m, ScreenWorld& s) { open_ranking(m, s, 0); }, "Panelranking");
    menu_state("ranking_empty", [](frontend::Inicio& m, ScreenWorld& s) { open_ranking(m, s, 4); }, "Panelranking");
    menu_state("records", [](frontend::Inicio& m, ScreenWorld&) { m.CargaRecord(); }, "Panelrecord");
    menu_state("records_local", [](frontend::Inicio& m, ScreenWorld&) { m.CargaRecordL(); }, "PanelrecordL");
    menu_state("avatars", [](frontend::Inicio& m, ScreenWorld&) { m.entraravatares(); }, "Panelavatar");
    menu_state("flags", [](frontend::Inicio& m, ScreenWorld&) { m.entrarbanderas(); }, "Panelbanderas");
    menu_state("change_nick", [](frontend::Inicio& m, ScreenWorld&) { m.ModifiNickname(); }, "modifinick");
    menu_state("register", [](frontend::Inicio& m, ScreenWorld&) { m.nuevoNickname(); }, "nuevonick");
    menu_state("icons", [](frontend::Inicio& m, ScreenWorld&) { m.entrariconos(); }, "PanelIconos");
    menu_state("settings", [](frontend::Inicio&, ScreenWorld& s) { open_settings(s); }, "PanelAjustes");

    v.push_back({"local_levels", "Local", false, true, [](ScreenWorld& s) { s.run(0.5f); }});
    for (bool left : {false, true}) {
        const std::string hand = left ? "_left" : "";
        v.push_back({"local_hud" + hand, "Local", left, true, [](ScreenWorld& s) { local_match(s); }});
        v.push_back({"local_map" + hand, "Local", left, true, [](ScreenWorld& s) {
                         local_match(s);
                         local(s).tienemapa();
                         s.run(0.3f);
                     }});
        v.push_back({"local_notice" + hand, "Local", left, true, [](ScreenWorld& s) {
                         local_match(s);
                         auto& d = local(s);
                         match::set_shown(d.imgAyuda, true);
                         d.dist_aviso();
                         s.run(0.2f);
                     }});
        v.push_back({"juego_map" + hand, "Juego", left, true, [](ScreenWorld& s) {
                         juego_match_screen(s);
                         juego(s).tienemapa();
                         juego(s).dist_aviso();
                         s.run(0.2f);
                     }});
    }
    v.push_back({"local_bare", "Local", false, true, [](ScreenWorld& s) {
                     local_match(s);
                     local(s).salirtextoayuda();
                     s.run(0.2f);
                 }});
    v.push_back({"local_settings", "Local", false, true, [](ScreenWorld& s) {
                     local_match(s);
                     open_settings(s);
                     s.run(0.3f);
                 }});
    v.push_back({"local_leave", "Local", false, true, [](ScreenWorld& s) {
                     local_match(s);
                     press_back(s);
                     s.run(0.3f);
                 }});
    v.push_back({"local_leave_settings", "Local", false, true, [](ScreenWorld& s) {
                     local_match(s);
                     press_back(s);
                     press(s, "ajustes_salir");
                     s.run(0.3f);
                 }});
    v.push_back({"local_lost", "Local", false, true, [](ScreenWorld& s) {
                     local_match(s);
                     local(s).heridasSi(1000);
                     s.run(2.0f);
                 }});
    v.push_back({"juego_zones", "Juego", false, true, juego_zone_picker});
    for (int n : {0, 1, 8})
        v.push_back({"juego_rooms_" + std::to_string(n), "Juego", false, true, [n](ScreenWorld& s) { show_room_list(s, n); }});
    v.push_back({"juego_hud", "Juego", false, true, juego_match_screen});
    v.push_back({"juego_rejoin", "Juego", false, true, [](ScreenWorld& s) {
                     juego_match_screen(s);
                     juego(s).CerrarPanel();
                     juego(s).cambiar_panel("PanelVolver");
                     s.run(0.3f);
                 }});
    v.push_back({"juego_notice", "Juego", false, true, [](ScreenWorld& s) {
                     juego_match_screen(s);
                     auto& d = juego(s);
                     match::set_shown(d.imgAyuda, true);
                     d.dist_aviso();
                     s.run(0.2f);
                 }});
    for (bool left : {false, true})
    v.push_back({left ? "juego_chat_left" : "juego_chat", "Juego", left, true, [](ScreenWorld& s) {
                     juego_match_screen(s);
                     core::Object* c = s.find("Chat");
                     auto* chat = c ? c->get<multiplayer::Chat>() : nullptr;
                     if (!chat) return;
                     chat->Ver_chat();
                     for (const char* line : {"[Жук]-over here", "[ناصر]-the stairs!", "[Kestrel]-coming"}) chat->chatrecibe(line);
                     if (chat->mensaje)
                         if (auto* f = chat->mensaje->get<ui::InputField>()) f->set_text("a long message typed to the end");
                     s.run(0.2f);
                 }});
    v.push_back({"juego_end", "Juego", false, true, [](ScreenWorld& s) { show_end_of_three(s, "Жук"); }});
    return v;
}

}  // namespace

ScreenWorld::ScreenWorld(const std::string& scene, int w, int h, bool windowed, bool left_handed,
                         bool consent_answered) {
    dir_ = std::filesystem::temp_directory_path() /
           ("aranea-screens-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(dir_);
    core::DataDir::set(dir_.string());
    core::Preferences::reset();
    auto& prefs = core::Preferences::current();
    prefs.set_string("NickName", "Kestrel");
    prefs.set_int("Avatar", 12);
    prefs.set_int("Banderas", 31);
    if (left_handed) prefs.set_int("Zurdo", 1);
    if (consent_answered) prefs.set_int("Police", 1);
    core::Package::set_root(ARANEA_ASSET_BUILD);
    core::Config::current().set("connectivity_url", "http://127.0.0.1:9/");
    // No room service: the lobby's panels are put up by hand, and nothing is started.
    core::Config::current().set("rooms_url", "127.0.0.1:9");
    core::Device::reset_for_tests();
    core::Device::set_headless(!windowed);
    core::Device::set_screen_size(w, h);
    core::Device::set_system_language("English");
    match::AdvertHook::set(nullptr);
    match::NuevaArana1::num_click2 = 0;
    match::Nueva_Arana::num_click2 = 0;

    if (scene == "Menu") {
        ranking_ = std::make_unique<test::LoopbackRanking>(dir_);
        if (!ranking_->start()) {
            why_ = "no ranking service";
            return;
        }
        const char* names[] = {"Kestrel", "Жук", "ناصر العلي", "李小龍", "Moth😀", "अर्जुन", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", "สมชาย"};
        for (int i = 0; i < 8; ++i) ranking_->store().upload({names[i], 1, 5000 - i * 450, i * 2, (i * 9) % 64});
        core::Config::current().set("ranking_url", ranking_->base());
        core::Config::current().set("connectivity_url", "");  // the service's own health check
        core::Config::current().set("connectivity_timeout_ms", "1000");
    }
    world_ = std::make_unique<core::World>(7);
    if (windowed) {
        auto win = render::Window::open({"aranea screens", w, h, false, false, false, false});
        if (!win) {
            why_ = "no display: " + win.why();
            return;
        }
        window_ = std::move(win.value());
        renderer_ = world_->add_system<render::Renderer>(window_.get());
        if (renderer_->headless()) {
            why_ = "no OpenGL in this display";
            return;
        }
        renderer_->set_present(false);
    }
    input::InputOptions io;
    io.read_sdl_events = false;
    world_->add_system<input::InputSystem>(io);
    world_->add_system<physics::PhysicsWorld>();
    world_->add_system<nav::NavSystem>();
    world_->add_system<http::Client>(3000);
    world_->add_system<ui::UiSystem>(*world_, renderer_);
    scenes::register_scenes(*world_, scenes::SceneOptions{});
    if (!world_->scenes().load_now(scene)) {
        why_ = "scene " + scene + " did not load";
        return;
    }
    if (frame::CheckInternet::HayInternet) frame::CheckInternet::HayInternet->siinternet = true;
    run(scene == "Menu" ? 2.5f : 0.5f);
    // The main panel comes after the ranking download, in wall time; then its opening clip.
    if (scene == "Menu" && consent_answered) {
        wait_shown(*this, "PanelPricipal");
        run(1.0f);
    }
    ok_ = true;
}

ScreenWorld::~ScreenWorld() {
    world_.reset();
    window_.reset();
    if (ranking_) ranking_->stop();
    ranking_.reset();
    core::Config::current().set("rooms_url", "");
    core::Config::current().set("ranking_url", "");
    match::AdvertHook::set(nullptr);
    core::Preferences::reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

void ScreenWorld::run(float seconds) {
    for (int i = 0; i < int(seconds / kFrame + 0.5f); ++i) {
        if (window_) window_->pump_events();
        world_->tick(kFrame);
    }
    if (auto* ui = ui::UiSystem::of(*world_)) ui->layout();
}

void ScreenWorld::resize(int w, int h) {
    core::Device::set_screen_size(w, h);
    run(2 * kFrame);
}

core::Object* ScreenWorld::find(const std::string& name) {
    if (core::Object* o = world_->find(name)) return o;
    for (auto& o : world_->objects())
        if (o->is_live() && !o->is_destroy_pending() && o->name() == name) return o.get();
    return nullptr;
}

bool ScreenWorld::screenshot(const std::string& path) {
    if (!renderer_) return false;
    return bool(renderer_->screenshot(*world_, path));
}

void press_back(ScreenWorld& s) {
    if (auto* in = s.world().system<input::InputSystem>()) in->inject_back();
    s.run(kFrame);
    s.run(0.5f);
}

void wait_shown(ScreenWorld& s, const std::string& name) {
    for (int i = 0; i < 100 && !shown(s, name); ++i) {
        s.run(0.05f);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
}

bool shown(ScreenWorld& s, const std::string& name) {
    core::Object* o = s.find(name);
    return o && o->active_in_hierarchy();
}

void show_room_list(ScreenWorld& s, int rooms) {
    auto& d = juego(s);
    std::vector<net::RoomInfo> list;
    for (int i = 0; i < rooms; ++i) list.push_back({"Zone1_" + std::to_string(1100 + i * 37), 1 + i % 3, 3});
    list.push_back({"Zone2_2000", 2, 3});  // another zone's room is not listed
    d.cachedRoomList.actualizar(list);
    d.zona = multiplayer::prefijo_zona(1);
    d.juego = 1;
    d.cambiar_panel("PanelZonas");
    d.Menuzonas();
    s.run(0.3f);
}

void show_end_of_three(ScreenWorld& s, const std::string& winner) {
    auto& d = juego(s);
    d.jugadores.clear();
    const std::pair<std::string, int> players[] = {{"Kestrel", 31}, {"Жук", 12}, {"ناصر", 7}};
    for (auto& [n, f] : players) d.jugadores.set(multiplayer::nickname_jugar(n, f), 0);
    d.NicknameJugar = multiplayer::nickname_jugar("Kestrel", 31);
    d.puntuacion = 1250;
    d.jugadores.set(d.NicknameJugar, d.puntuacion);
    d.jugadores.set(multiplayer::nickname_jugar("Жук", 12), 3400);
    d.jugadores.set(multiplayer::nickname_jugar("ناصر", 7), 40);
    d.xnombre.clear();
    for (auto& [n, f] : players)
        if (n == winner) d.xnombre = multiplayer::nickname_jugar(n, f);
    d.sw = winner == "Kestrel" ? 2 : 1;
    d.cambiar_panel("canvasfin");
    d.actualizarfin();
    s.run(0.3f);
}

const std::vector<ScreenState>& screen_states() {
    static const std::vector<ScreenState> states = build_states();
    return states;
}

const ScreenState* screen_state(const std::string& name) {
    for (const ScreenState& s : screen_states())
        if (s.name == name) return &s;
    return nullptr;
}

}  // namespace aranea::test_screens
