#include <cstdio>

#include "frame/ajustes.h"
#include "frontend/espejo_zurdo.h"
#include "match/nueva_arana.h"
#include "multiplayer/chat.h"
#include "multiplayer/item_z.h"
#include "platform/anim/clip_player.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "scenes/juego/juego_parts.h"
#include "scenes/local/local_parts.h"
#include "scenes/menu/menu_widgets.h"
#include "scenes/match_ui.h"
#include "scenes/ui_build.h"

namespace aranea::scenes::juego {
namespace {

using ui::Color;
using D = match::Nueva_Arana;

constexpr Color kInk = kMatchInk;
constexpr Color kPanel = kMatchPanel;
constexpr Color kAccent = kMatchAccent;
using Ui = MatchUi<D>;

render::SpritePtr picture(const char* pattern, int index) { return numbered_picture(pattern, index); }

// Every flag may appear on the scoreboards; each is loaded once when first drawn.
void flag_sprites(D& d) {
    // The size and the loop bound must stay equal: the loop writes by index into the slots made
    // here. Index 7 asks for picture 7 of the pattern, which pads it to three digits.
    d.banderines.assign(204, nullptr);
    for (int i = 0; i < 204; ++i) d.banderines[i] = picture("art/flags/flag_%03d.png", i);
}

void connect_panel(Ui& u, core::Object* root) {
    core::Object* p = u.panel_of("PanelConectar", root, true);
    u.d.Texto = u.text("Texto", p, {0.5f, 0.5f}, {0, 60}, {900, 80}, "", 40);
    core::Object* anima = u.obj("Anima", p, {0.5f, 0.5f}, {0, -40}, {200, 60});
    auto* a = anima->add<anim::ClipPlayer>();
    anim::Clip c;
    c.name = "load";
    c.wrap = anim::WrapMode::loop;
    // One pulse lasts a second: full size, 1.15 times at the half, full size again. The first and
    // last keys are equal, so the loop repeats without a jump.
    c.scale("", {{0.0f, glm::vec3(1.0f)}, {0.5f, glm::vec3(1.15f)}, {1.0f, glm::vec3(1.0f)}});
    a->add_clip(c);
    anima->add<ui::Image>(nullptr, Color{0.85f, 0.55f, 0.1f, 0.8f})->corner_radius = 30;
    u.d.Anima = anima;
}

void error_panels(Ui& u, core::Object* root) {
    core::Object* ni = u.panel_of("CanvasNOinternet", root, true);
    u.text("texto_noint", ni, {0.5f, 0.5f}, {0, 60}, {900, 120}, "No internet connection.", 40);
    u.button_of("salir_noint", ni, {0.5f, 0.5f}, {0, -80}, {300, 90}, "Menu", [](D& d) { d.Salirerrorconect(); });
    core::Object* nc = u.panel_of("CanvasNOconection", root, true);
    u.text("texto_nocon", nc, {0.5f, 0.5f}, {0, 60}, {900, 120}, "The connection to the game was lost.", 40);
    u.button_of("Salirerrorconect", nc, {0.5f, 0.5f}, {0, -80}, {300, 90}, "Menu", [](D& d) { d.Salirerrorconect(); });
    // The seat could not be had back in time: try again, or leave for the menu.
    core::Object* nv = u.panel_of("PanelVolver", root, true);
    u.text("texto_volver", nv, {0.5f, 0.5f}, {0, 60}, {900, 120}, "Could not return to the match.", 40);
    u.button_of("Reintentar", nv, {0.5f, 0.5f}, {-170, -80}, {300, 90}, "Rejoin", [](D& d) { d.Reintentar(); });
    u.button_of("Salirvolver", nv, {0.5f, 0.5f}, {170, -80}, {300, 90}, "Menu", [](D& d) { d.Salirerrorconect(); });
}

void zone_menu(Ui& u, core::Object* root) {
    D& d = u.d;
    core::Object* p = u.panel_of("MenuCampos", root, false);
    p->add<ui::Image>(render::Sprite::load("art/ui/menu_backdrop.png"));
    auto* anim = p->add<anim::ClipPlayer>();
    anim::Clip c;
    c.name = "Campos";
    c.wrap = anim::WrapMode::clamp;
    c.scale("", {{0.0f, glm::vec3(0.9f)}, {0.25f, glm::vec3(1.0f)}});
    anim->add_clip(c);
    u.text("titulo", p, {0.5f, 1}, {0, -70}, {900, 80}, "Multiplayer Game", 54)->get<ui::Text>()->bold = true;
    d.yboton = {render::Sprite::load("art/ui/button.png"), render::Sprite::load("art/ui/button_pressed.png")};
    d.mboton = {render::Sprite::load("art/ui/unlock.png"), render::Sprite::load("art/ui/lock.png")};
    for (int z = 1; z <= 5; ++z) d.mcampo.push_back(picture("art/zones/zone_%d.png", z));
    for (int z = 1; z <= 5; ++z) {
        const float x = -480.0f + 240.0f * float(z - 1);
        const std::string n = std::to_string(z);
        core::Object* b = u.button_of("Campo0" + n, p, {0.5f, 0.5f}, {x, 20}, {220, 150}, "", [z](D& dd) { dd.Campo0(z); },
                                      d.mcampo[z - 1]);
        // The zone's name top left on its picture, its lock top right, clear of each other.
        u.text("Campo0" + n + "_texto", b, {0, 1}, {10, -8}, {150, 44}, "Zone " + n, 30, ui::TextAnchor::middle_left)
            ->get<ui::Text>()->bold = true;
        if (z >= 2) d.llave[z - 1] = u.image("llave" + n, b, {1, 1}, {-10, -10}, {40, 40}, d.mboton[1]);
        // Under the picture: a waiting room, a new room, or the points still needed.
        d.cBoton[z - 1] = u.image("cBoton" + n, p, {0.5f, 0.5f}, {x, 20 - 75 - 28}, {220, 44}, d.yboton[0]);
        d.cBoton[z - 1]->get<ui::Image>()->preserve_aspect = false;
        // Darkened so its white line reads at 4.5:1.
        d.cBoton[z - 1]->get<ui::Image>()->color = Color{0.7f, 0.7f, 0.7f, 1};
        d.rotulo_zona[z - 1] = u.text("rotulo_zona" + n, d.cBoton[z - 1].get(), {0.5f, 0.5f}, {0, 0}, {204, 40}, "", 22);
        d.rotulo_zona[z - 1]->get<ui::Text>()->fit = true;
    }
    u.button_of("volver_menu", p, {0, 0}, {140, 60}, {220, 80}, "Menu", [](D& dd) { dd.salirfin(); });
}

void room_list(Ui& u, core::Object* root) {
    D& d = u.d;
    core::Object* p = u.panel_of("PanelZonas", root, true);
    d.Campo_select = u.image("Campo_select", p, {0, 1}, {40, -110}, {260, 170}, nullptr);
    d.llave_select = u.image("llave_select", p, {0, 1}, {250, -120}, {40, 40}, nullptr);
    u.text("titulo_salas", p, {0.5f, 1}, {120, -45}, {760, 60}, "Choose a room", 40)->get<ui::Text>()->bold = true;
    core::Object* content = nullptr;
    auto* scroll = menu::scroll_list(u.w, "scrollRectCampo", p, {0.5f, 0.5f}, {120, -20}, {760, 520}, content);
    d.scrollRectCampo = &scroll->object();
    d.gridCampo = content;
    u.back_closes(p, [](D& dd) { dd.salirMenuzona(); });
    u.button_of("salirMenuzona", p, {0, 0}, {140, 60}, {220, 80}, "Back", [](D& dd) { dd.salirMenuzona(); });

    // Rows one under the other, the new-room entry first; the list scrolls past eight.
    auto* column = content->add<ui::VerticalLayout>();
    column->spacing = 8;
    column->padding = {10, 10, 10, 10};
    column->fit_height = true;

    // The entry template: never live, copied for each room. Name, players, state, button.
    core::Object* t = u.w.create_template("itemCampo");
    t->add<ui::RectTransform>()->size_delta = {740, 84};
    t->add<ui::Image>(nullptr, Color{0.1f, 0.1f, 0.14f, 0.92f});
    t->add<multiplayer::ItemZ>();
    auto cell = [&](const char* name, float x, float width, float font) {
        core::Object* o = ui_object(u.w, name, t);
        anchored(o, {0, 0.5f}, {x, 0}, {width, 60});
        auto* tx = o->add<ui::Text>("", font);
        tx->alignment = ui::TextAnchor::middle_left;
        tx->fit = true;
        return tx;
    };
    cell("Tex_New", 24, 250, 30)->bold = true;
    cell("Tex_num", 290, 90, 28);
    // The room's state and time played, once the room list reports them.
    cell("Tex_Estado", 395, 165, 24)->color = Color{0.8f, 0.8f, 0.82f, 1};
    core::Object* b = ui_object(u.w, "Button", t);
    anchored(b, {1, 0.5f}, {-16, 0}, {150, 64});
    b->add<ui::Image>(u.button);
    b->add<ui::Button>();
    core::Object* bt = ui_object(u.w, "Text", b);
    stretch(bt);
    auto* btx = bt->add<ui::Text>("", 28);
    btx->bold = true;
    btx->alignment = ui::TextAnchor::middle_center;
    d.itemCampo = t;
}

void locked_panel(Ui& u, core::Object* root) {
    core::Object* p = u.panel_of("PanelNoActivo", root, true);
    core::Object* box = u.image("caja", p, {0.5f, 0.5f}, {0, 0}, {760, 360}, u.panel);
    box->get<ui::Image>()->preserve_aspect = false;
    u.d.TexNoActivo = u.text("TexNoActivo", box, {0.5f, 0.5f}, {0, 50}, {660, 200}, "", 32);
    u.back_closes(p, [](D& dd) { dd.SalirNoActivo(); });
    u.button_of("SalirNoActivo", box, {0.5f, 0}, {0, 70}, {240, 84}, "OK", [](D& d) { d.SalirNoActivo(); });
}

void match_panel(Ui& u, core::Object* root, multiplayer::Chat& chat) {
    D& d = u.d;
    core::Object* p = u.panel_of("canvasjuego", root, false);
    d.banderin = u.image("banderin", p, {0, 1}, {50, -35}, {60, 40}, nullptr);
    d.puntos_player1 = u.text("puntos_player1", p, {0, 1}, {200, -35}, {200, 44}, "0", 34, ui::TextAnchor::middle_left, kAccent);
    core::Object* bar = u.obj("sliderObject", p, {0, 1}, {250, -85}, {400, 26});
    auto* sl = bar->add<ui::Slider>();
    sl->set_range(0, 100);
    sl->set_value(100, false);
    sl->interactable = false;
    sl->fill_color = {0.8f, 0.12f, 0.1f, 1};
    d.sliderObject = bar;
    d.PorVida = u.text("PorVida", p, {0, 1}, {490, -85}, {80, 40}, "100", 28);
    // The scoreboard of the room, below the health.
    // The scoreboard of the room, below the health, left of the crosshair; it makes room for
    // the map view while that is open.
    core::Object* board = u.obj("Paneljugadores", p, {0, 1}, {20, -130}, {400, 150});
    d.tapado_por_mapa = board;
    for (int k = 0; k < 3; ++k) {
        core::Object* row = u.obj("marca_player" + std::to_string(k + 1), board, {0, 1}, {0, -2.0f - 48.0f * k}, {400, 44});
        row->add<ui::Image>(nullptr, Color{0, 0, 0, 0.4f});
        d.marca_player[k] = row;
        d.mbande_player[k] = u.image("bande_player" + std::to_string(k + 1), row, {0, 0.5f}, {10, 0}, {48, 32}, nullptr);
        d.mnombre_player[k] = u.text("nombre_player" + std::to_string(k + 1), row, {0, 0.5f}, {68, 0}, {140, 40}, "", 24, ui::TextAnchor::middle_left);
        d.mnombre_player[k]->get<ui::Text>()->fit = true;
        d.mpuntos_player[k] = u.text("puntos_player" + std::to_string(k + 1), row, {1, 0.5f}, {-10, 0}, {80, 40}, "0", 24, ui::TextAnchor::middle_right, kAccent);
        d.mping_player[k] = u.text("ping_player" + std::to_string(k + 1), row, {1, 0.5f}, {-100, 0}, {80, 40}, "", 20, ui::TextAnchor::middle_right);
        d.mping_player[k]->get<ui::Text>()->fit = true;
    }
    d.pausa = {render::Sprite::load("art/ui/play.png"), render::Sprite::load("art/ui/pause.png")};
    d.b_pausa = u.button_of("b_pausa", p, {1, 1}, {-60, -55}, {84, 84}, "", [](D& dd) { dd.pausar(); }, d.pausa[1]);
    core::Object* mapb = u.button_of("b_mapa", p, {1, 1}, {-160, -55}, {84, 84}, "Map", [](D& dd) { dd.ayuda(); }, nullptr, 24);
    d.BNoMapa = u.image("BNoMapa", mapb, {0.5f, 0.5f}, {0, 0}, {84, 84}, nullptr, {0.8f, 0.1f, 0.1f, 0.35f});
    d.textdistancia1 = u.text("textdistancia1", p, {1, 1}, {-160, -145}, {120, 36}, "", 26, ui::TextAnchor::middle_center, kAccent);
    d.textdistancia2 = u.text("textdistancia2", p, {1, 1}, {-160, -180}, {120, 30}, "", 20);
    d.textdistancia2->get<ui::Text>()->set_enabled(false);
    auto cref = core::Ref<multiplayer::Chat>(&chat);
    core::Object* cb = u.obj("boton_chat", p, {1, 1}, {-260, -55}, {84, 84});
    cb->add<ui::Image>(u.button);
    cb->add<ui::Button>([cref] { if (auto* c = cref.get()) c->Ver_chat(); });
    u.text("boton_chat_texto", cb, {0.5f, 0.5f}, {0, 0}, {84, 84}, "Chat", 24);
    chat.boton_chat = cb;
    chat.Paneljugadores = board;
    u.button_of("b_disparo", p, {1, 0}, {-140, 150}, {190, 190}, "FIRE", [](D& dd) { dd.disparo(); }, nullptr, 36);
    core::Object* gb = u.button_of("b_granada", p, {1, 0}, {-330, 90}, {120, 120}, "", [](D& dd) { dd.Granada(); },
                                   render::Sprite::load("art/ui/grenade_on.png"));
    d.tex_granada = u.text("tex_granada", gb, {1, 1}, {-10, -10}, {50, 40}, "6", 30, ui::TextAnchor::middle_center, kAccent);
    u.button_of("b_mira", p, {1, 0}, {-140, 360}, {120, 120}, "SCOPE", [](D& dd) { dd.Lasermostar(); }, nullptr, 24);
    d.imgBotiquin = u.image("imgBotiquin", p, {0.5f, 1}, {-40, -60}, {64, 64}, render::Sprite::load("art/markers/marker_medkit.png"));
    d.textDistancia = u.text("textDistancia", p, {0.5f, 1}, {30, -60}, {80, 50}, "", 30, ui::TextAnchor::middle_left);
    d.newPlayer = u.image("newPlayer", p, {0.5f, 1}, {0, -140}, {620, 60}, nullptr, Color{0, 0, 0, 0.55f});
    d.tex_newplayer = u.text("tex_newplayer", p, {0.5f, 1}, {0, -140}, {600, 56}, "", 28);
    d.imgAyuda = u.obj("imgAyuda", p, {0.5f, 0.5f}, {100, 100}, {500, 200});
    d.imgAyuda->add<ui::Image>(u.panel);
    // Right of the crosshair and clear of the map view and the thumb buttons; the text left of
    // the close button, never under it.
    u.text("ayuda_texto", d.imgAyuda.get(), {0.5f, 0.5f}, {-40, 0}, {400, 170},
           "Find the map: the number by the Map button tells how far it is.", 28);
    u.button_of("cerrar_ayuda", d.imgAyuda.get(), {1, 1}, {-20, -20}, {56, 56}, "X", [](D& dd) { dd.salirtextoayuda(); }, nullptr, 26);
    d.nomapa = u.obj("nomapa", p, {0.5f, 0.5f}, {100, 100}, {500, 200});
    d.nomapa->add<ui::Image>(u.panel);
    d.textonomapa = u.text("textonomapa", d.nomapa.get(), {0.5f, 0.5f}, {-40, 0}, {400, 170}, "", 28);
    u.button_of("cerrar_nomapa", d.nomapa.get(), {1, 1}, {-20, -20}, {56, 56}, "X", [](D& dd) { dd.salirtextoayuda(); }, nullptr, 26);

    // The chat panel: six lines, a text field and its send button.
    // Between the stick and the grenade button, covering neither.
    core::Object* cp = u.obj("PanelChat", p, {0, 1}, {320, -330}, {490, 380});
    cp->add<ui::Image>(nullptr, kPanel);
    chat.PanelChat = cp;
    cp->add<frame::CierreAtras>()->cerrar = [cref] { if (auto* c = cref.get()) if (c->swchat) c->Ver_chat(); };
    chat.Texto = u.text("TextoChat", cp, {0.5f, 1}, {0, -20}, {450, 240}, "", 24, ui::TextAnchor::upper_left);
    // The field ends where the send button begins, so the typed text is never under it.
    auto* field = menu::input_field(u.w, "mensaje", cp, {0, 0}, {20, 45}, {310, 60}, "Message", 60);
    chat.mensaje = &field->object();
    core::Object* send = u.obj("enviar_chat", cp, {1, 0}, {-20, 45}, {130, 60});
    send->add<ui::Image>(u.button);
    send->add<ui::Button>([cref] { if (auto* c = cref.get()) c->chatenvia(); });
    u.text("enviar_texto", send, {0.5f, 0.5f}, {0, 0}, {120, 56}, "Send", 26);
}

void exit_panel(Ui& u, core::Object* root) {
    core::Object* p = u.panel_of("panelexit", root, true);
    u.text("pregunta", p, {0.5f, 0.5f}, {0, 90}, {800, 80}, "Leave the match?", 44);
    u.button_of("salirEsc", p, {0.5f, 0.5f}, {-170, -40}, {280, 100}, "Leave", [](D& d) { d.salirEsc(); });
    // The two answers sit 170 to each side of the centre; at 280 wide that leaves 60 between them.
    u.button_of("noSalir", p, {0.5f, 0.5f}, {170, -40}, {280, 100}, "Stay", [](D& d) { d.noSalir(); });
}

void end_panel(Ui& u, core::Object* root) {
    D& d = u.d;
    core::Object* p = u.panel_of("canvasfin", root, false);
    p->add<ui::Image>(render::Sprite::load("art/ui/menu_backdrop.png"));
    // Who won, in words, over the three rows.
    d.titulo_fin = u.text("fin_titulo", p, {0.5f, 1}, {0, -70}, {1000, 80}, "End of the match", 50);
    d.titulo_fin->get<ui::Text>()->bold = true;
    d.titulo_fin->get<ui::Text>()->fit = true;
    const auto trophy = render::Sprite::load("art/markers/marker_trophy.png");
    for (int k = 0; k < 3; ++k) {
        const float y = 160.0f - 85.0f * k;
        const std::string n = std::to_string(k + 1);
        // A row's flag, name, points and trophy are its children: an unused row hides whole.
        d.bande[k] = u.obj("bande" + n, p, {0.5f, 0.5f}, {0, y}, {900, 76});
        d.bande[k]->add<ui::Image>(nullptr, Color{0, 0, 0, 0.55f});
        core::Object* row = d.bande[k].get();
        d.rbande_player[k] = u.image("rbande_player" + n, row, {0.5f, 0.5f}, {-380, 0}, {72, 48}, nullptr);
        d.rnombre_player[k] = u.text("rnombre_player" + n, row, {0.5f, 0.5f}, {-120, 0}, {380, 60}, "", 34, ui::TextAnchor::middle_left);
        d.rnombre_player[k]->get<ui::Text>()->fit = true;
        d.rpuntos_player[k] = u.text("rpuntos_player" + n, row, {0.5f, 0.5f}, {200, 0}, {200, 60}, "", 40, ui::TextAnchor::middle_left, kAccent);
        d.cofre[k] = u.image("cofre" + n, row, {0.5f, 0.5f}, {380, 0}, {70, 70}, trophy);
    }
    // The label ends left of the centre line and the value starts right of it.
    u.text("record_rotulo", p, {0.5f, 0.5f}, {-170, -95}, {300, 60}, "Zone record", 34, ui::TextAnchor::middle_right);
    d.Text_Record = u.text("Text_Record", p, {0.5f, 0.5f}, {150, -95}, {260, 70}, "0", 52, ui::TextAnchor::middle_left);
    // Above the advert banner, which the end screen shows along the bottom edge.
    u.button_of("salirfin", p, {0.5f, 0}, {0, 125}, {300, 100}, "Continue", [](D& dd) { dd.salirfin(); });
    // Shown only while this player is out and a teammate still plays.
    d.boton_mirar = u.button_of("boton_mirar", p, {0.5f, 0}, {340, 125}, {260, 100}, "Watch", [](D& dd) { dd.Mirar(); });
    d.boton_mirar->set_active(false);
}

// The watch view over a teammate's soldier: a tap anywhere moves to the next one.
void watch_panel(Ui& u, core::Object* root) {
    D& d = u.d;
    core::Object* p = u.panel_of("PanelMirar", root, false);
    p->add<ui::Image>(nullptr, Color{0, 0, 0, 0});
    p->add<ui::Button>([r = u.ref] { if (auto* dd = r.get()) dd->SiguienteMirar(); });
    u.back_closes(p, [](D& dd) { dd.DejarMirar(); });
    core::Object* band = u.obj("banda_mirar", p, {0.5f, 1}, {0, -60}, {760, 70});
    band->add<ui::Image>(nullptr, Color{0, 0, 0, 0.55f})->raycast_target = false;  // a tap there cycles too
    d.texto_mirar = u.text("texto_mirar", band, {0.5f, 0.5f}, {0, 0}, {720, 60}, "", 36);
    d.texto_mirar->get<ui::Text>()->fit = true;
    u.button_of("dejar_mirar", p, {0, 0}, {170, 125}, {240, 90}, "Back", [](D& dd) { dd.DejarMirar(); });
    d.boton_siguiente = u.button_of("siguiente_mirar", p, {1, 0}, {-170, 125}, {240, 90}, "Next",
                                    [](D& dd) { dd.SiguienteMirar(); });
}


}  // namespace

void build_ui(core::World& w, match::Nueva_Arana& d, multiplayer::Chat& chat) {
    flag_sprites(d);
    core::Object* root = w.create("CanvasJuego");
    auto* canvas = root->add<ui::Canvas>();
    canvas->reference_resolution = {1280, 720};
    canvas->match_width_or_height = 1.0f;
    canvas->fixed_aspect = 16.0f / 9.0f;  // the same area as the soldier's fitted view and the stick
    root->add<ui::RectTransform>();
    Ui u{w, d, core::Ref<D>(&d)};

    core::Object* sangre = ui_object(w, "panelsangre", root);
    stretch(sangre);
    auto* blood = sangre->add<ui::Image>(render::Sprite::load("art/overlay/blood_flash.png"), Color{1, 0.1f, 0.1f, 0.55f});
    blood->raycast_target = false;
    d.panelsangre = sangre;

    match_panel(u, root, chat);
    local::build_touch_stick(u.w, d.panels["canvasjuego"].get());
    local::build_map_view(w, d, d.panels["canvasjuego"].get(), root);
    local::build_hud_marks(w, d, root);
    // The left-handed layout mirrors the match screen here as in the single-player game.
    if (d.panels["canvasjuego"]) d.panels["canvasjuego"]->add<frontend::EspejoZurdo>();
    frame::Ajustes::current().apply(w);  // the stick and look pad follow the hand too
    chat.PanelRadar = d.canvasmapa;
    chat.CamaraRadar = d.camaramap;
    zone_menu(u, root);
    room_list(u, root);
    locked_panel(u, root);
    exit_panel(u, root);
    end_panel(u, root);
    watch_panel(u, root);
    connect_panel(u, root);
    error_panels(u, root);
}

}  // namespace aranea::scenes::juego
