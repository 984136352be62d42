#include <cstdio>

#include "frame/ajustes.h"
#include "frontend/espejo_zurdo.h"
#include "frontend/panel_ajustes.h"
#include "match/hud_marks.h"
#include "match/nueva_arana1.h"
#include "platform/core/device.h"
#include "platform/core/preferences.h"
#include "platform/input/input_system.h"
#include "platform/ui/ui_system.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "scenes/local/local_parts.h"
#include "scenes/match_ui.h"
#include "scenes/ui_build.h"

namespace aranea::scenes::local {
namespace {

using ui::Color;

constexpr Color kInk = kMatchInk;
constexpr Color kPanel = kMatchPanel;
constexpr Color kAccent = kMatchAccent;
using Ui = MatchUi<match::NuevaArana1>;

render::SpritePtr picture(const char* pattern, int index) { return numbered_picture(pattern, index); }

// The lists hold the stored choice only: the director shows one flag and one avatar.
void fill_profile_sprites(match::NuevaArana1& d) {
    auto& prefs = core::Preferences::current();
    // A profile with nothing stored falls back to 0 for both, so flag 0 and avatar 0 are loaded.
    const int flag = prefs.get_int("Banderas", 0);
    const int av = prefs.get_int("Avatar", 0);
    // Both lists get their full length with null entries first, so an index in range can be read
    // even where no picture was loaded.
    d.banderines.assign(204, nullptr);
    d.avatares.assign(64, nullptr);
    // A stored flag outside 0 to 203 loads nothing and the list stays all null. Flag 7 fills entry
    // 7 from art/flags/flag_007.png.
    if (flag >= 0 && flag < 204) d.banderines[flag] = picture("art/flags/flag_%03d.png", flag);
    // Entry 0 is loaded whatever is stored, so unlike the flags there is a picture to fall back
    // on. A stored 5 fills entries 0 and 5; a stored 70 is out of range and leaves entry 0 alone.
    d.avatares[0] = picture("art/avatars/avatar_%02d.png", 0);
    if (av > 0 && av < 64) d.avatares[av] = picture("art/avatars/avatar_%02d.png", av);
}

void menu_panel(Ui& u, core::Object* root) {
    core::Object* p = u.panel_of("MenuCampos", root, false);
    p->add<ui::Image>(render::Sprite::load("art/ui/menu_backdrop.png"));
    u.text("titulo", p, {0.5f, 1}, {0, -70}, {900, 80}, "One Player Game", 54)->get<ui::Text>()->bold = true;
    u.text("nivel_rotulo", p, {0.5f, 0.5f}, {-300, 170}, {400, 50}, "Difficulty", 32);
    match::NuevaArana1& d = u.d;
    core::Object* b1 = u.button_of("Level1", p, {0.5f, 0.5f}, {-300, 95}, {300, 84}, "", &match::NuevaArana1::Level1);
    core::Object* b2 = u.button_of("Level2", p, {0.5f, 0.5f}, {-300, 0}, {300, 84}, "", &match::NuevaArana1::Level2);
    core::Object* b3 = u.button_of("Level3", p, {0.5f, 0.5f}, {-300, -95}, {300, 84}, "", &match::NuevaArana1::Level3);
    d.texteasy = u.text("texteasy", b1, {0.5f, 0.5f}, {0, 0}, {300, 84}, "Easy", 34);
    d.textmedium = u.text("textmedium", b2, {0.5f, 0.5f}, {0, 0}, {300, 84}, "Medium", 34);
    d.textexpert = u.text("textexpert", b3, {0.5f, 0.5f}, {0, 0}, {300, 84}, "Expert", 34);
    u.text("zona_rotulo", p, {0.5f, 0.5f}, {250, 170}, {400, 50}, "Game zone", 32);
    u.button_of("Campo01", p, {0.5f, 0.5f}, {250, 80}, {360, 120}, "Zone 1", &match::NuevaArana1::Campo01,
                render::Sprite::load("art/zones/zone_1.png"), 40);
    core::Object* z2 = u.button_of("Campo02", p, {0.5f, 0.5f}, {250, -70}, {360, 120}, "Zone 2",
                                   &match::NuevaArana1::Campo02, render::Sprite::load("art/zones/zone_2.png"), 40);
    d.mboton = {render::Sprite::load("art/ui/unlock.png"), render::Sprite::load("art/ui/lock.png")};
    d.llave2 = u.image("llave2", z2, {1, 0.5f}, {-45, 0}, {60, 60}, d.mboton[1]);
    // Inside the picture's lower edge, on its button.
    d.progreso2 = u.text("progreso2", z2, {0.5f, 0}, {0, 4}, {340, 32}, "", 24, ui::TextAnchor::middle_center, kAccent);
    d.progreso2->get<ui::Text>()->shadow = true;
    u.button_of("volver_menu", p, {0, 0}, {140, 60}, {220, 80}, "Menu", &match::NuevaArana1::salirfin);
}

void locked_panel(Ui& u, core::Object* root) {
    core::Object* p = u.panel_of("PanelNoActivo", root, true);
    core::Object* box = u.image("caja", p, {0.5f, 0.5f}, {0, 0}, {760, 360}, u.panel);
    box->get<ui::Image>()->preserve_aspect = false;
    u.d.TexNoActivo = u.text("TexNoActivo", box, {0.5f, 0.5f}, {0, 50}, {660, 200}, " P U N T O S", 32);
    u.back_closes(p, [](match::NuevaArana1& dd) { dd.SalirNoActivo(); });
    u.button_of("SalirNoActivo", box, {0.5f, 0}, {0, 70}, {240, 84}, "OK", &match::NuevaArana1::SalirNoActivo);
}

void match_panel(Ui& u, core::Object* root) {
    match::NuevaArana1& d = u.d;
    core::Object* p = u.panel_of("canvasjuego", root, false);
    // Top left: who plays, the score and the health.
    d.avatar = u.image("avatar", p, {0, 1}, {60, -55}, {84, 84}, nullptr);
    d.banderin = u.image("banderin", p, {0, 1}, {140, -35}, {60, 40}, nullptr);
    d.bande_player1 = u.image("bande_player1", p, {0, 1}, {140, -80}, {40, 27}, nullptr);
    d.nombre_player1 = u.text("nombre_player1", p, {0, 1}, {300, -35}, {260, 40}, "Player", 26, ui::TextAnchor::middle_left);
    d.puntos_player1 = u.text("puntos_player1", p, {0, 1}, {300, -78}, {260, 44}, "0", 34, ui::TextAnchor::middle_left, kAccent);
    core::Object* bar = u.obj("sliderObject", p, {0, 1}, {250, -125}, {400, 26});
    bar->add<ui::Slider>()->set_range(0, 100);
    bar->get<ui::Slider>()->set_value(100, false);
    bar->get<ui::Slider>()->interactable = false;
    bar->get<ui::Slider>()->fill_color = {0.8f, 0.12f, 0.1f, 1};
    d.sliderObject = bar;
    d.PorVida = u.text("PorVida", p, {0, 1}, {490, -125}, {80, 40}, "100", 28);
    // Top right: pause and map buttons, the map distance.
    d.pausa = {render::Sprite::load("art/ui/play.png"), render::Sprite::load("art/ui/pause.png")};
    d.b_pausa = u.button_of("b_pausa", p, {1, 1}, {-60, -55}, {84, 84}, "", &match::NuevaArana1::pausar, d.pausa[1]);
    core::Object* mapb = u.button_of("b_mapa", p, {1, 1}, {-160, -55}, {84, 84}, "Map", &match::NuevaArana1::ayuda, nullptr, 24);
    d.BNoMapa = u.image("BNoMapa", mapb, {0.5f, 0.5f}, {0, 0}, {84, 84}, nullptr, {0.8f, 0.1f, 0.1f, 0.35f});
    d.textdistancia1 = u.text("textdistancia1", p, {1, 1}, {-160, -145}, {120, 36}, "", 26, ui::TextAnchor::middle_center, kAccent);
    d.textdistancia2 = u.text("textdistancia2", p, {1, 1}, {-160, -180}, {120, 30}, "", 20);
    d.textdistancia2->get<ui::Text>()->set_enabled(false);
    // Bottom right: fire, grenade and sight, where the right thumb rests.
    u.button_of("b_disparo", p, {1, 0}, {-140, 150}, {190, 190}, "FIRE", &match::NuevaArana1::disparo, nullptr, 36);
    d.granadaon = render::Sprite::load("art/ui/grenade_on.png");
    d.granadaoff = render::Sprite::load("art/ui/grenade_off.png");
    d.b_granada = u.button_of("b_granada", p, {1, 0}, {-330, 90}, {120, 120}, "", &match::NuevaArana1::Granada, d.granadaon);
    d.tex_granada = u.text("tex_granada", d.b_granada.get(), {1, 1}, {-10, -10}, {50, 40}, "6", 30, ui::TextAnchor::middle_center, kAccent);
    u.button_of("b_mira", p, {1, 0}, {-140, 360}, {120, 120}, "SCOPE", &match::NuevaArana1::Lasermostar, nullptr, 24);
    // Centre: medkit near, spider near.
    d.imgBotiquin = u.image("imgBotiquin", p, {0.5f, 1}, {-40, -60}, {64, 64}, render::Sprite::load("art/markers/marker_medkit.png"));
    d.textDistancia = u.text("textDistancia", p, {0.5f, 1}, {30, -60}, {80, 50}, "", 30, ui::TextAnchor::middle_left);
    build_touch_stick(u.w, p);
    // Notices with their close button.
    d.imgAyuda = u.obj("imgAyuda", p, {0.5f, 0.5f}, {100, 100}, {500, 200});
    d.imgAyuda->add<ui::Image>(u.panel);
    // Right of the crosshair and clear of the map view and the thumb buttons; the text left of
    // the close button, never under it.
    u.text("ayuda_texto", d.imgAyuda.get(), {0.5f, 0.5f}, {-40, 0}, {400, 170},
           "Find the map: the number by the Map button tells how far it is.", 28);
    u.button_of("cerrar_ayuda", d.imgAyuda.get(), {1, 1}, {-20, -20}, {56, 56}, "X", &match::NuevaArana1::salirtextoayuda, nullptr, 26);
    d.nomapa = u.obj("nomapa", p, {0.5f, 0.5f}, {100, 100}, {500, 200});
    d.nomapa->add<ui::Image>(u.panel);
    d.textonomapa = u.text("textonomapa", d.nomapa.get(), {0.5f, 0.5f}, {-40, 0}, {400, 170}, "", 28);
    u.button_of("cerrar_nomapa", d.nomapa.get(), {1, 1}, {-20, -20}, {56, 56}, "X", &match::NuevaArana1::salirtextoayuda, nullptr, 26);
}

// The question before leaving, over a dark backdrop. The button centres are 340 apart and each is
// 280 wide, which leaves 60 between Leave and Stay.
void exit_panel(Ui& u, core::Object* root) {
    core::Object* p = u.panel_of("panelexit", root, true);
    u.text("pregunta", p, {0.5f, 0.5f}, {0, 90}, {800, 80}, "Leave the match?", 44);
    u.button_of("salirEsc", p, {0.5f, 0.5f}, {-170, -40}, {280, 100}, "Leave", &match::NuevaArana1::salirEsc);
    u.button_of("noSalir", p, {0.5f, 0.5f}, {170, -40}, {280, 100}, "Stay", &match::NuevaArana1::noSalir);
}

void end_panel(Ui& u, core::Object* root) {
    match::NuevaArana1& d = u.d;
    core::Object* p = u.panel_of("canvasfin", root, false);
    p->add<ui::Image>(render::Sprite::load("art/ui/menu_backdrop.png"));
    d.titulo_fin = u.text("fin_titulo", p, {0.5f, 1}, {0, -70}, {900, 80}, "End of the match", 50);
    d.titulo_fin->get<ui::Text>()->bold = true;
    d.rbande_player1 = u.image("rbande_player1", p, {0.5f, 0.5f}, {-250, 150}, {90, 60}, nullptr);
    d.rnombre_player1 = u.text("rnombre_player1", p, {0.5f, 0.5f}, {50, 150}, {420, 60}, "Player", 36, ui::TextAnchor::middle_left);
    // Labels end left of the centre line and values start right of it, whatever their length.
    u.text("puntos_rotulo", p, {0.5f, 0.5f}, {-170, 50}, {300, 60}, "Score", 34, ui::TextAnchor::middle_right);
    d.rpuntos_player1 = u.text("rpuntos_player1", p, {0.5f, 0.5f}, {150, 50}, {260, 70}, "0", 52, ui::TextAnchor::middle_left, kAccent);
    u.text("record_rotulo", p, {0.5f, 0.5f}, {-170, -40}, {300, 60}, "Record", 34, ui::TextAnchor::middle_right);
    d.Text_Record = u.text("Text_Record", p, {0.5f, 0.5f}, {150, -40}, {260, 70}, "0", 52, ui::TextAnchor::middle_left);
    d.nuevo_record = u.text("nuevo_record", p, {0.5f, 0.5f}, {0, -110}, {500, 56}, "New record!", 38,
                            ui::TextAnchor::middle_center, kAccent);
    d.nuevo_record->get<ui::Text>()->bold = true;
    d.nuevo_record->set_active(false);
    d.Text_Guardado = u.text("Text_Guardado", p, {0.5f, 0.5f}, {0, -160}, {900, 44}, "", 28);
    d.cofre1 = u.image("cofre1", p, {0.5f, 0.5f}, {380, 0}, {180, 180}, render::Sprite::load("art/markers/marker_trophy.png"));
    // Above the advert banner, which the end screen shows along the bottom edge.
    u.button_of("salirfin", p, {0.5f, 0}, {0, 125}, {300, 100}, "Continue", &match::NuevaArana1::salirfin);
}


// Does the work of MatchUi::text with centred text only. MatchUi needs a concrete director type,
// while build_map_view gets just the base class, so this takes the world directly.
core::Object* label(core::World& w, const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 at,
                    glm::vec2 size, const std::string& s, float font, Color c = kInk) {
    core::Object* o = ui_object(w, name, parent);
    anchored(o, anchor, at, size);
    auto* t = o->add<ui::Text>(s, font);
    t->alignment = ui::TextAnchor::middle_center;
    t->color = c;
    t->shadow = true;
    return o;
}

}  // namespace

void build_map_view(core::World& w, match::DirectorBase& d, core::Object* match_screen, core::Object* root) {
    // Under the health bar and above the stick, the picture on the left and the floor labels in
    // a column beside it, so no label covers the map; it lets touches through to the stick and
    // the pad.
    constexpr float kPic = 300, kGap = 10, kColumn = 130;
    // On the match screen, so the left-handed layout mirrors it with the buttons it avoids.
    core::Object* m = ui_object(w, "canvasmapa", match_screen);
    anchored(m, {0, 1}, {16, -156}, {kGap + kPic + kGap + kColumn, kPic + 2 * kGap});
    m->add<ui::Image>(nullptr, Color{0, 0, 0, 0.6f})->raycast_target = false;
    core::Object* view = ui_object(w, "vista", m);
    anchored(view, {0, 0.5f}, {kGap, 0}, {kPic, kPic});
    auto* raw = view->add<ui::RawImage>();
    raw->raycast_target = false;
    if (d.camaramap)
        if (auto* c = d.camaramap->get<render::Camera>()) raw->texture = c->target;
    d.canvasmapa = m;
    core::Object* labels = ui_object(w, "pisos", m);
    anchored(labels, {1, 0.5f}, {-kGap, 0}, {kColumn, kPic});
    struct Col { const char* name; const char* caption; float y; core::Ref<core::Object>* field; };
    for (Col c : {Col{"n_nivel", "You", 95, &d.n_nivel}, Col{"Textcofre", "Trophy", 0, &d.Textcofre},
                  Col{"TextBotiquin", "Medkit", -95, &d.TextBotiquin}}) {
        label(w, std::string(c.name) + "_rotulo", labels, {0.5f, 0.5f}, {0, c.y + 17}, {kColumn, 30}, c.caption, 22);
        *c.field = label(w, c.name, labels, {0.5f, 0.5f}, {0, c.y - 17}, {kColumn, 34}, "", 26, kAccent);
    }
    // Under the crosshair, clear of the map view, the help notices and the scoreboard.
    d.AiCerca = label(w, "AiCerca", root, {0.5f, 0.5f}, {0, -150}, {400, 60}, "SPIDER NEAR!", 40, {1, 0.3f, 0.25f, 1});
}

void build_hud_marks(core::World& w, match::DirectorBase& d, core::Object* root) {
    core::Object* holder = ui_object(w, "marcas", root);
    stretch(holder);
    auto* marks = holder->add<match::MarcasHud>();
    d.marcas = holder;
    auto cross = [&](const char* name, float size, Color c) {
        core::Object* o = label(w, name, holder, {0.5f, 0.5f}, {0, 0}, {size, size}, "\u00d7", size * 0.9f, c);
        o->get<ui::Text>()->bold = true;
        return o;
    };
    marks->impacto = cross("marca_impacto", 70, Color{1, 1, 1, 1});
    marks->baja = cross("marca_baja", 130, Color{1, 0.3f, 0.22f, 1});
    struct Edge { const char* name; glm::vec2 anchor, size; };
    const Edge edges[] = {{"arco_izquierda", {0, 0.5f}, {30, 440}}, {"arco_derecha", {1, 0.5f}, {30, 440}},
                          {"arco_delante", {0.5f, 1}, {640, 30}}, {"arco_detras", {0.5f, 0}, {640, 30}}};
    for (int k = 0; k < 4; ++k) {
        core::Object* o = ui_object(w, edges[k].name, holder);
        anchored(o, edges[k].anchor, {0, 0}, edges[k].size);
        auto* img = o->add<ui::Image>(nullptr, Color{0.95f, 0.05f, 0.05f, 0});
        img->corner_radius = 15;
        img->raycast_target = false;
        marks->arcos[size_t(k)] = o;
    }
}

void MandosVista::awake() {
    auto* in = world().system<input::InputSystem>();
    auto* ui = ui::UiSystem::of(world());
    // Without an input system there are no controls to set up. Without a UI system the aspect is
    // still set and only the blocker is left out.
    if (!in) return;
    // The stick sits in the 16:9 area with the rest of the match screen, not in a bar.
    in->controls().set_fitted_aspect(16.0f / 9.0f);
    if (!ui) return;
    // Touch positions come with y down; the UI hit test takes y up.
    in->controls().set_blocker([ui](glm::vec2 p) {
        // On a screen 1080 high, a touch at y = 100 from the top is tested at y = 980 from the
        // bottom.
        return ui->over_ui({p.x, float(core::Device::screen_height()) - p.y});
    });
}

// The controls belong to the world's input system, not to this component, so both settings have to
// be taken back. The blocker holds a plain pointer to the UI system and must not stay behind after
// the match screen is gone.
void MandosVista::on_destroy() {
    if (auto* in = world().system<input::InputSystem>()) {
        in->controls().set_blocker(nullptr);
        in->controls().set_fitted_aspect(0);
    }
}

void MandosVista::late_update() {
    auto* in = world().system<input::InputSystem>();
    auto* rt = object().get<ui::RectTransform>();
    // The scale is a divisor below, so a canvas not yet laid out, with scale 0, is skipped for
    // this frame.
    if (!in || !rt || rt->scale() <= 0) return;
    const input::TouchControls& c = in->controls();
    const float h = float(core::Device::screen_height());
    const float s = rt->scale();
    // Drawn where it is sensed: centred on the control's own centre, in screen pixels.
    auto place = [&](const core::Ref<core::Object>& o, glm::vec2 px, float radius_px) {
        // The discs are assigned after the component is added, and either may be gone, so an empty
        // reference is passed over.
        if (!o) return;
        o->set_active(c.controls_visible());
        // The controls report pixels with y down: the centre is flipped to y up and stays in
        // pixels, while the size is converted to canvas units. A radius of 135 pixels at scale 1.5
        // gives a disc 270 / 1.5 = 180 units across, with a corner radius of 90.
        o->get<ui::RectTransform>()->center_on({px.x, h - px.y}, glm::vec2(2 * radius_px / s));
        // Round at any canvas scale.
        if (auto* img = o->get<ui::Image>()) img->corner_radius = radius_px / s;
    };
    place(base, c.stick_center(), c.stick_radius());
    place(knob, c.knob_position(), c.knob_radius());
}

void build_ui(core::World& w, match::NuevaArana1& d) {
    fill_profile_sprites(d);
    core::Object* root = w.create("CanvasLocal");
    auto* canvas = root->add<ui::Canvas>();
    canvas->reference_resolution = {1280, 720};
    canvas->match_width_or_height = 1.0f;  // phones in landscape: keep the height
    canvas->fixed_aspect = 16.0f / 9.0f;    // the same area as the soldier's fitted view
    canvas->fit_inside = true;             // and 4:3 tablets still see every panel whole
    root->add<ui::RectTransform>();
    Ui u{w, d, core::Ref<match::NuevaArana1>(&d)};

    // Blood under everything else of the match screen but over the 3D view.
    core::Object* sangre = ui_object(w, "panelsangre", root);
    stretch(sangre);
    auto* blood = sangre->add<ui::Image>(render::Sprite::load("art/overlay/blood_flash.png"), Color{1, 0.1f, 0.1f, 0.55f});
    blood->raycast_target = false;
    d.panelsangre = sangre;

    match_panel(u, root);
    build_map_view(w, d, d.panels["canvasjuego"].get(), root);
    build_hud_marks(w, d, root);
    menu_panel(u, root);
    locked_panel(u, root);
    exit_panel(u, root);
    end_panel(u, root);

    // Settings over everything, from the match screen and from the leave question.
    frontend::PanelAjustes* settings = frontend::build_panel_ajustes(w, root, true);
    core::Ref<core::Object> settings_ref(&settings->object());
    auto open_settings = [settings_ref] {
        if (auto* o = settings_ref.get())
            if (auto* p = o->get<frontend::PanelAjustes>()) p->open();
    };
    auto settings_button = [&](core::Object* parent, const std::string& name, glm::vec2 anchor, glm::vec2 at,
                               glm::vec2 size, const std::string& caption, float font) {
        if (!parent) return;
        core::Object* b = u.obj(name, parent, anchor, at, size);
        b->add<ui::Image>(u.button);
        b->add<ui::Button>(open_settings);
        u.text(name + "_texto", b, {0.5f, 0.5f}, {0, 0}, size, caption, font)->get<ui::Text>()->bold = true;
    };
    settings_button(d.panels["canvasjuego"].get(), "b_ajustes", {1, 1}, {-260, -55}, {84, 84}, "\u2699", 44);
    settings_button(d.panels["panelexit"].get(), "ajustes_salir", {0.5f, 0}, {0, 130}, {280, 84}, "Settings", 30);
    if (d.panels["canvasjuego"]) d.panels["canvasjuego"]->add<frontend::EspejoZurdo>();
    frame::Ajustes::current().apply(w);
}

// Builds the layer and the two discs of the stick as children of the match screen, so they hide
// with it. The positions and sizes given here are only a start: MandosVista::late_update
// overwrites them from the real controls.
void build_touch_stick(core::World& w, core::Object* match_screen) {
    core::Object* layer = ui_object(w, "mandos", match_screen);
    stretch(layer);
    auto* view = layer->add<MandosVista>();
    auto disc = [&](const char* name, float size, float alpha) {
        core::Object* o = ui_object(w, name, layer);
        anchored(o, {0, 0}, {0, 0}, {size, size});
        auto* i = o->add<ui::Image>(nullptr, Color{1, 1, 1, alpha});
        i->corner_radius = size / 2;
        // A disc that caught touches would count as UI in the blocker set by awake, and the stick
        // would block the very finger meant to move it.
        i->raycast_target = false;
        return o;
    };
    view->base = disc("mando_base", 180, 0.18f);
    view->knob = disc("mando_pomo", 80, 0.45f);
}

}  // namespace aranea::scenes::local
