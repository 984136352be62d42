// The "Menu" scene: the frame objects, the menu controller on "Menu" and every panel it shows.
#include <string>

#include "frame/ajustes.h"
#include "frontend/inicio.h"
#include "frontend/item.h"
#include "frontend/item_avat.h"
#include "frontend/item_r.h"
#include "frontend/lista_avatar.h"
#include "frontend/lista_bandera.h"
#include "frame/cierre_atras.h"
#include "frontend/panel_ajustes.h"
#include "platform/anim/clip_player.h"
#include "platform/audio/audio_source.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/input_field.h"
#include "platform/ui/layout_group.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/scroll_rect.h"
#include "platform/ui/text.h"
#include "scenes/menu/menu_art.h"
#include "scenes/menu/menu_consent.h"
#include "scenes/menu/menu_widgets.h"
#include "scenes/scene_builders.h"
#include "scenes/scenes.h"
#include "scenes/ui_build.h"

namespace aranea::scenes {
namespace {

using frontend::Inicio;
using menu::box;
using menu::button;
using menu::label;
using menu::panel;
namespace look = menu::look;
using TA = ui::TextAnchor;

// The canvas takes this as its reference resolution, so the offsets and sizes in this file are in
// these units, not in screen pixels. 1280 by 720 is also the 16:9 that build_menu sets as
// fixed_aspect; change the two together.
constexpr glm::vec2 kReference{1280, 720};
constexpr glm::vec2 C{0.5f, 0.5f};  // centre anchor
constexpr int kNicknameLimit = 16;  // characters a typed nickname may hold (the service takes 32)

// Handlers run on the scene's controller, found again at the click (a weak reference).
struct On {
    core::Ref<Inicio> m;
    template <class F>
    std::function<void()> operator()(F f) const {
        // Copied to a local so that the handler carries its own reference. Capturing this instead
        // would leave it pointing at the On object, a local of build_menu that is gone before the
        // first click.
        core::Ref<Inicio> ref = m;
        // A click that comes after the controller has been destroyed finds null here and does
        // nothing.
        return [ref, f] { if (Inicio* i = ref.get()) f(*i); };
    }
};

// Builds a one-shot clip with two keys, at 0 and at the clip's full length, scaling x and y
// together while z stays 1. "menu", for example, goes from 0.92 to 1 in 0.35 seconds.
anim::Clip scale_clip(const std::string& name, float from, float to, float seconds) {
    anim::Clip c;
    c.name = name;
    c.length = seconds;
    c.wrap = anim::WrapMode::once;
    c.scale("", {{0.0f, glm::vec3(from, from, 1)}, {seconds, glm::vec3(to, to, 1)}});
    return c;
}

void icon_panel(core::World& w, core::Object* canvas, Inicio* m, const On& on);

void main_panel(core::World& w, core::Object* canvas, Inicio* m, const On& on) {
    core::Object* p = panel(w, "PanelPricipal", canvas);
    m->PanelPricipal = p;
    auto* player = p->add<anim::ClipPlayer>();
    player->add_clip(scale_clip("menu", 0.92f, 1.0f, 0.35f));

    label(w, "Titulo", p, "ARANEA", {0.5f, 1}, {0, -70}, {800, 110}, 84, TA::middle_center, {0.92f, 0.15f, 0.1f, 1})->bold = true;

    // Profile card, left.
    core::Object* card = box(w, "Perfil", p, {330, 460}, {-440, -20});
    auto* av = menu::picture_button(w, "mAvatar", card, nullptr, {0.5f, 1}, {0, -24}, {170, 170},
                                    on([](Inicio& i) { i.entraravatares(); }));
    m->mAvatar = av->object().get<ui::Image>();
    auto* fl = menu::picture_button(w, "Flag", card, nullptr, {0.5f, 1}, {0, -206}, {120, 80},
                                    on([](Inicio& i) { i.entrarbanderas(); }));
    m->Flag = fl->object().get<ui::Image>();
    m->Tex_nombre = label(w, "Tex_nombre", card, "", {0.5f, 0}, {0, 104}, {310, 50}, 32);
    m->Tex_nombre->bold = true;
    m->Tex_nombre->fit = true;   // a 16-letter name stays on one line
    button(w, "BotonNick", card, "Nickname", {0.5f, 0}, {0, 28}, {260, 64},
           on([](Inicio& i) { i.ModifiNickname(); }), look::quiet, 26);

    // Play buttons, centre.
    button(w, "BotonLocal", p, "One Player Game", C, {0, 70}, {440, 100}, on([](Inicio& i) { i.empezarLocal(); }),
           look::button, 36);
    button(w, "BotonMulti", p, "Multiplayer Game", C, {0, -50}, {440, 100}, on([](Inicio& i) { i.empezarMulti(); }),
           look::button, 36);

    // Screens, right.
    const float x = 440;
    button(w, "BotonRanking", p, "Ranking", C, {x, 110}, {300, 76}, on([](Inicio& i) { i.EntrarRanking(); }), look::quiet);
    button(w, "BotonRecord", p, "Records", C, {x, 20}, {300, 76}, on([](Inicio& i) { i.CargaRecord(); }), look::quiet);
    button(w, "BotonRecordL", p, "One Player Records", C, {x, -70}, {300, 76}, on([](Inicio& i) { i.CargaRecordL(); }),
           look::quiet, 26);
    button(w, "BotonPrivacidad", p, "Privacy", C, {x, -160}, {300, 76}, on([](Inicio& i) { i.entrarrevoca(); }),
           look::quiet);

    button(w, "BotonSalir", p, "Exit", {1, 0}, {-70, 60}, {180, 70}, on([](Inicio& i) { i.Salir(); }), look::quiet);
    // The more-games veil covers every button made so far; the icon that opens and closes it,
    // made after it, stays on top.
    icon_panel(w, p, m, on);
    // More games under the play buttons, clear of the advert banner along the bottom edge.
    auto* more = menu::picture_button(w, "Boton7", p, nullptr, {0.5f, 0}, {-80, 112}, {96, 96},
                                      on([](Inicio& i) { i.entrariconos(); }));
    m->Boton7 = &more->object();
    // The open/closed word is kept for the menu's state but not drawn: the icon's caption says it all.
    ui::Text* tg = label(w, "TextGame", p, "On", {0.5f, 0}, {60, 152}, {130, 44}, 32, TA::middle_left);
    tg->bold = true;
    tg->set_enabled(false);
    m->TextGame = tg;
    label(w, "MasJuegos", p, "More games", {0.5f, 0}, {80, 134}, {170, 34}, 26, TA::middle_left, look::dim);
}

void icon_panel(core::World& w, core::Object* canvas, Inicio* m, const On& on) {
    // A veil over the menu, so no button shows half under the box.
    core::Object* p = ui_object(w, "PanelIconos", canvas);
    stretch(p);
    p->add<ui::Image>(nullptr, render::Color{0, 0, 0, 0.6f});
    core::Object* caja = ui_object(w, "CajaIconos", p);
    anchored(caja, {0.5f, 0}, {0, 215}, {1000, 250});
    auto* img = caja->add<ui::Image>(nullptr, look::solid);
    img->corner_radius = 18;
    img->outline = look::edge;
    auto* player = p->add<anim::ClipPlayer>();
    player->add_clip(scale_clip("iconos", 0.0f, 1.0f, 0.3f));
    player->add_clip(scale_clip("iconosalir", 1.0f, 0.0f, 0.3f));
    m->PanelIconos = p;
    auto icons = menu::game_icons();
    for (int i = 0; i < 8; ++i) {
        const int n = i + 1;
        float x = -375.0f + float(i % 4) * 250.0f;
        float y = i < 4 ? 58.0f : -58.0f;
        menu::picture_button(w, "Juego" + std::to_string(n), caja, icons[size_t(i)], C, {x, y}, {110, 110},
                             on([n](Inicio& in) { in.AbrirTienda(n); }));
    }
}

// Builds four full-screen panels about the nickname: first entry, change, and two notices. Each
// sits in its own scope so that p and b cannot be mixed up between panels. The inner boxes all
// carry the name "Caja", so a box is told apart by its parent and not by its name.
void nickname_panels(core::World& w, core::Object* canvas, Inicio* m, const On& on) {
    {
        core::Object* p = panel(w, "nuevonick", canvas);
        m->nuevonick = p;
        core::Object* b = box(w, "Caja", p, {780, 460});
        m->TexNiknuevo = label(w, "TexNiknuevo", b, "Enter Your Nickname", {0.5f, 1}, {0, -60}, {700, 60}, 38);
        m->TexEnternuevo = label(w, "TexEnternuevo", b, "Nickname", {0.5f, 1}, {-220, -140}, {240, 40}, 26,
                                 TA::middle_left, look::dim);
        m->NickName1 = menu::input_field(w, "NickName1", b, {0.5f, 1}, {0, -200}, {560, 70}, "Nickname", kNicknameLimit);
        // The line for error messages sits right under the input field and starts without text;
        // the controller holds it to fill it in.
        m->Texerrornuevo = label(w, "Texerrornuevo", b, "", {0.5f, 1}, {0, -270}, {700, 44}, 28, TA::middle_center,
                                 look::warn);
        // The save button is kept by the controller, unlike the "Not now" button beside it, which
        // needs nothing beyond its handler.
        m->botonsavenuevo = button(w, "botonsavenuevo", b, "Save", {0.5f, 0}, {-150, 70}, {240, 80},
                                   on([](Inicio& i) { i.Savenuevo(); }));
        button(w, "Salirnuevo", b, "Not now", {0.5f, 0}, {150, 70}, {240, 80}, on([](Inicio& i) { i.Salirnuevo(); }),
               look::quiet);
    }
    {
        core::Object* p = panel(w, "modifinick", canvas);
        m->modifinick = p;
        core::Object* b = box(w, "Caja", p, {780, 480});
        // Both headings start without text and are held by the controller, whereas the first-entry
        // panel above has its wording set here.
        m->TexNikmodifi1 = label(w, "TexNikmodifi1", b, "", {0.5f, 1}, {0, -50}, {700, 50}, 36);
        m->TexNikmodifi1->bold = true;
        m->TexNikmodifi = label(w, "TexNikmodifi", b, "", {0.5f, 1}, {0, -110}, {700, 50}, 30);
        m->TexEntermodifi = label(w, "TexEntermodifi", b, "New nickname", {0.5f, 1}, {-220, -170}, {260, 40}, 26,
                                  TA::middle_left, look::dim);
        // Uses the same limit as NickName1, so a name that fits when first entered also fits when
        // it is changed.
        m->NickName2 = menu::input_field(w, "NickName2", b, {0.5f, 1}, {0, -230}, {560, 70}, "New nickname", kNicknameLimit);
        m->Texerrormodifi = label(w, "Texerrormodifi", b, "", {0.5f, 1}, {0, -300}, {700, 44}, 28, TA::middle_center,
                                  look::warn);
        m->botonsavemodifi = button(w, "botonsavemodifi", b, "Save", {0.5f, 0}, {-150, 70}, {240, 80},
                                    on([](Inicio& i) { i.Savemodifi(); }));
        button(w, "Salirmodifi", b, "Back", {0.5f, 0}, {150, 70}, {240, 80}, on([](Inicio& i) { i.Salirmodifi(); }),
               look::quiet);
    }
    {
        core::Object* p = panel(w, "PanelnoNick", canvas);
        m->PanelnoNick = p;
        core::Object* b = box(w, "Caja", p, {820, 420});
        m->texto2 = label(w, "texto2", b, "", C, {0, 70}, {740, 200}, 32);
        button(w, "CancelarnoNick", b, "Register", {0.5f, 0}, {-170, 70}, {280, 80},
               on([](Inicio& i) { i.CancelarnoNick(); }));
        button(w, "SalirNoNick", b, "Play as Player", {0.5f, 0}, {170, 70}, {280, 80},
               on([](Inicio& i) { i.SalirNoNick(); }), look::quiet, 26);
    }
    {
        core::Object* p = panel(w, "PanelNickPlayer", canvas);
        m->PanelNickPlayer = p;
        core::Object* b = box(w, "Caja", p, {860, 460});
        m->texto02 = label(w, "texto02", b, "", C, {0, 80}, {780, 200}, 30);
        m->texto03 = label(w, "texto03", b, "", C, {0, -50}, {600, 50}, 34, TA::middle_center, look::warn);
        // Calls the same ModifiNickname as the Nickname button of the main panel, so that method
        // has to work with this panel open as well as from the front panel.
        button(w, "CambiarNick", b, "Change nickname", {0.5f, 0}, {-170, 70}, {300, 80},
               on([](Inicio& i) { i.ModifiNickname(); }), look::button, 26);
        button(w, "Salirsinnombre", b, "Back", {0.5f, 0}, {170, 70}, {240, 80}, on([](Inicio& i) { i.Salirsinnombre(); }),
               look::quiet);
    }
}

// A scroll view holding a grid of picture cells, and the cell template the menu copies into it.
void picture_grid(core::World& w, core::Object* parent, glm::vec2 cell, ui::GridLayout*& grid, ui::ScrollRect*& scroll) {
    // scroll_list points this at the object that scrolls. The grid goes on that object and not on
    // the scroll view, because the cells to be laid out are its children.
    core::Object* content = nullptr;
    scroll = menu::scroll_list(w, "Scroll", parent, {0.5f, 0.5f}, {0, 20}, {1120, 440}, content);
    grid = content->add<ui::GridLayout>();
    grid->cell_size = cell;
    grid->spacing = {14, 14};
    grid->padding = {14, 14, 14, 14};
    // scroll_list makes the content only as tall as the view; this lets the layout set the height
    // from its rows, so that there is something to scroll.
    grid->fit_height = true;
}

core::Object* picture_cell(core::World& w, core::Object* holder, const std::string& name, glm::vec2 size) {
    core::Object* t = ui_object(w, name, holder);
    anchored(t, C, {0, 0}, size);
    auto* img = t->add<ui::Image>();
    img->preserve_aspect = true;
    t->add<ui::Button>();
    core::Object* id = ui_object(w, "Id", t);
    anchored(id, {0, 0}, {22, 14}, {44, 26});
    auto* text = id->add<ui::Text>("", 18);
    text->alignment = TA::lower_left;
    text->shadow = true;
    text->color = look::ink;
    text->set_enabled(false);  // the cell knows its index; the player sees only the picture
    return t;
}

// Builds the flag and avatar choosers, which share one shape: a scrolling grid, a button for
// choosing none, a button back, and a cell template stored in the controller. The template goes
// under holder and not into the grid, where it would take up a place of its own.
void grid_panels(core::World& w, core::Object* canvas, core::Object* holder, Inicio* m, const On& on) {
    {
        core::Object* p = panel(w, "Panelbanderas", canvas);
        m->Panelbanderas = p;
        core::Object* b = box(w, "Caja", p, {1180, 680});
        label(w, "Titulo", b, "Choose your flag", {0.5f, 1}, {0, -28}, {700, 56}, 38);
        // picture_grid hands back plain pointers through references, so they land in locals first
        // and are then assigned to the controller's fields.
        ui::GridLayout* g = nullptr;
        ui::ScrollRect* s = nullptr;
        // The view is 1120 wide and the padding takes 28, leaving 1092. Seven cells of 140 with
        // six gaps of 14 need 1064, and an eighth would need 1218, so 204 flags fill 30 rows.
        picture_grid(w, b, {140, 93}, g, s);
        m->grid = g;
        m->scrollRect = s;
        // Bottom buttons at the sides: the advert banner takes the middle of the bottom edge.
        button(w, "Sinbandera", b, "No flag", {0.5f, 0}, {-475, 40}, {210, 70}, on([](Inicio& i) { i.Sinbandera(); }),
               look::quiet);
        button(w, "Salirbanderas", b, "Back", {0.5f, 0}, {475, 40}, {210, 70}, on([](Inicio& i) { i.Salirbanderas(); }),
               look::quiet);
        // Same size as the grid's cell_size above; change both together, or the template no longer
        // matches the places it is copied into.
        core::Object* t = picture_cell(w, holder, "item", {140, 93});
        t->add<frontend::Item>();
        m->item = t;
    }
    {
        core::Object* p = panel(w, "Panelavatar", canvas);
        m->Panelavatar = p;
        core::Object* b = box(w, "Caja", p, {1180, 680});
        label(w, "Titulo", b, "Choose your avatar", {0.5f, 1}, {0, -28}, {700, 56}, 38);
        ui::GridLayout* g = nullptr;
        ui::ScrollRect* s = nullptr;
        // Eight cells of 124 with seven gaps of 14 need 1090 of the 1092 available. Two units to
        // spare means that a slightly wider cell or gap drops the grid to seven columns.
        picture_grid(w, b, {124, 124}, g, s);
        m->gridav = g;
        m->scrollRectav = s;
        button(w, "Sinavatar", b, "No avatar", {0.5f, 0}, {-475, 40}, {210, 70}, on([](Inicio& i) { i.Sinavatar(); }),
               look::quiet);
        button(w, "Saliravatares", b, "Back", {0.5f, 0}, {475, 40}, {210, 70}, on([](Inicio& i) { i.Saliravatares(); }),
               look::quiet);
        core::Object* t = picture_cell(w, holder, "itemav", {124, 124});
        t->add<frontend::ItemAvat>();
        m->itemav = t;
    }
}

// Builds the multiplayer records with their reset question, then the one-player records. In both,
// a loop makes the lines and stores each score text in its own named field of the controller.
void record_panels(core::World& w, core::Object* canvas, Inicio* m, const On& on) {
    auto zone_icons = menu::zone_icons();
    {
        core::Object* p = panel(w, "Panelrecord", canvas);
        m->Panelrecord = p;
        core::Object* b = box(w, "Caja", p, {900, 660});
        label(w, "Titulo", b, "Multiplayer Records", {0.5f, 1}, {0, -40}, {700, 56}, 40)->bold = true;
        // Addresses of the controller's fields, so the loop can fill them by index. The order
        // matters: entry n - 1 must be the score of the zone that ponercero(n) resets, or a reset
        // would seem to hit another line.
        Inicio::TextRef* lines[] = {&m->Puntuacion1, &m->Puntuacion2, &m->Puntuacion3, &m->Puntuacion4, &m->Puntuacion5};
        for (int n = 1; n <= 5; ++n) {
            // Lines run downwards in steps of 74 from 170: zone 1 at 170, zone 3 at 22, zone 5 at
            // -126.
            const float y = 170.0f - float(n - 1) * 74.0f;
            core::Object* icon = ui_object(w, "Zona" + std::to_string(n), b);
            anchored(icon, C, {-330, y}, {96, 64});
            icon->add<ui::Image>(zone_icons[size_t(n - 1)])->preserve_aspect = true;
            label(w, "Nombre" + std::to_string(n), b, "Game Zone " + std::to_string(n), C, {-130, y}, {260, 50}, 30,
                  TA::middle_left);
            *lines[n - 1] = label(w, "Puntuacion" + std::to_string(n), b, "0", C, {130, y}, {200, 50}, 32,
                                  TA::middle_right, look::warn);
            button(w, "ponercero" + std::to_string(n), b, "Reset", C, {320, y}, {150, 60},
                   on([n](Inicio& i) { i.ponercero(n); }), look::quiet, 24);
        }
        // Made without a picture, beside the text that goes with it; the controller keeps both, so
        // icon and message can be changed together.
        core::Object* ib = ui_object(w, "IconBorrar", b);
        anchored(ib, {0.5f, 0}, {-260, 112}, {64, 64});
        auto* ibi = ib->add<ui::Image>();
        ibi->preserve_aspect = true;
        m->IconBorrar = ibi;
        m->TexBorrando = label(w, "TexBorrando", b, "", {0.5f, 0}, {40, 119}, {460, 50}, 30, TA::middle_left, look::warn);
        // Top left: the advert banner takes the middle of the bottom edge.
        button(w, "SalirRecord", b, "Back", {0, 1}, {20, -20}, {180, 64}, on([](Inicio& i) { i.SalirRecord(); }),
               look::quiet);

        // The parent is the panel and not the box of records, and it is made after that box, so it
        // is drawn on top of it.
        core::Object* q = box(w, "Panelreset", p, {560, 300});
        m->Panelreset = q;
        // box() paints its background with look::shade, so the colour is replaced after the fact.
        q->get<ui::Image>()->color = look::solid;   // the question covers the records it is about
        m->borrar = label(w, "borrar", q, "", {0.5f, 1}, {0, -70}, {500, 60}, 36);
        button(w, "confirma", q, "Yes", {0.5f, 0}, {-120, 70}, {200, 76}, on([](Inicio& i) { i.confirma(); }));
        button(w, "cancela", q, "No", {0.5f, 0}, {120, 70}, {200, 76}, on([](Inicio& i) { i.cancela(); }), look::quiet);
        q->set_active(false);  // opens over the records when a reset is asked
    }
    {
        core::Object* p = panel(w, "PanelrecordL", canvas);
        m->PanelrecordL = p;
        core::Object* b = box(w, "Caja", p, {900, 620});
        m->text_scoresL = label(w, "text_scoresL", b, "", {0.5f, 1}, {0, -40}, {700, 56}, 40);
        m->text_scoresL->bold = true;
        // Both zones share the three score lines below. The zone buttons therefore call the
        // controller to change what the lines show instead of switching between two panels.
        button(w, "CargaZona1", b, "Zone 1", {0.5f, 1}, {-130, -115}, {220, 64}, on([](Inicio& i) { i.CargaZona1(); }),
               look::quiet);
        button(w, "CatgaZona2", b, "Zone 2", {0.5f, 1}, {130, -115}, {220, 64}, on([](Inicio& i) { i.CatgaZona2(); }),
               look::quiet);
        const char* levels[] = {"Easy", "Medium", "Expert"};
        // Runs in the same order as levels, so that "Easy" stands beside text_nivel1 and "Expert"
        // beside text_nivel3.
        Inicio::TextRef* lines[] = {&m->text_nivel1, &m->text_nivel2, &m->text_nivel3};
        for (int l = 1; l <= 3; ++l) {
            // Three lines in steps of 84: y is 80, -4 and -88.
            const float y = 80.0f - float(l - 1) * 84.0f;
            label(w, std::string("Nivel") + std::to_string(l), b, levels[l - 1], C, {-220, y}, {240, 50}, 32,
                  TA::middle_left);
            *lines[l - 1] = label(w, "text_nivel" + std::to_string(l), b, "0", C, {80, y}, {220, 50}, 32,
                                  TA::middle_right, look::warn);
            // The handler passes on the level from 1 to 3 and not the zone, so which zone is being
            // reset has to come from the controller's own state.
            button(w, "ponerceroL" + std::to_string(l), b, "Reset", C, {300, y}, {150, 60},
                   on([l](Inicio& i) { i.ponerceroL(l); }), look::quiet, 24);
        }
        m->text_resetL = label(w, "text_resetL", b, "", {0.5f, 0}, {0, 140}, {600, 50}, 30, TA::middle_center, look::warn);
        button(w, "SalirRecordL", b, "Back", {0, 1}, {20, -20}, {180, 64}, on([](Inicio& i) { i.SalirRecordL(); }),
               look::quiet);
    }
}

void ranking_panel(core::World& w, core::Object* canvas, core::Object* holder, Inicio* m, const On& on) {
    core::Object* p = panel(w, "Panelranking", canvas);
    m->Panelranking = p;
    core::Object* b = box(w, "Caja", p, {1220, 700});
    label(w, "Titulo", b, "Ranking", {0.5f, 1}, {0, -34}, {400, 50}, 38)->bold = true;

    Inicio::ImageRef* tabs[] = {&m->cBoton1, &m->cBoton2, &m->cBoton3, &m->cBoton4, &m->cBoton5};
    for (int t = 0; t < 5; ++t) {
        auto* btn = button(w, "cBoton" + std::to_string(t + 1), b, "Zone " + std::to_string(t + 1), {0.5f, 1},
                           {-440.0f + float(t) * 220.0f, -100}, {200, 60}, on([t](Inicio& i) { i.generalC(t); }),
                           look::quiet, 26);
        auto* img = btn->object().get<ui::Image>();
        img->color = {1, 1, 1, 1};  // the tab's look comes from its sprite
        *tabs[t] = img;
    }

    // The first three, on a podium at the left.
    Inicio::TextRef* names[] = {&m->nombre1, &m->nombre2, &m->nombre3};
    Inicio::ImageRef* avatars[] = {&m->avatar1, &m->avatar2, &m->avatar3};
    const glm::vec2 spots[] = {{-400, 90}, {-520, -70}, {-280, -70}};
    const float sizes[] = {130, 104, 104};
    for (int k = 0; k < 3; ++k) {
        core::Object* a = ui_object(w, "avatar" + std::to_string(k + 1), b);
        anchored(a, C, spots[k], {sizes[k], sizes[k]});
        auto* img = a->add<ui::Image>();
        img->preserve_aspect = true;
        *avatars[k] = img;
        *names[k] = label(w, "nombre" + std::to_string(k + 1), b, "", C, spots[k] - glm::vec2(0, sizes[k] / 2 + 20),
                          {230, 36}, 26);
        (*names[k])->fit = true;   // 32-letter names stay on their step of the podium
    }

    core::Object* content = nullptr;
    // The list ends above the advert banner along the bottom edge.
    auto* scroll = menu::scroll_list(w, "Lista", b, C, {190, -35}, {780, 440}, content);
    m->scrollRectRanking = scroll;
    auto* vl = content->add<ui::VerticalLayout>();
    vl->spacing = 6;
    vl->padding = {8, 8, 8, 8};
    vl->fit_height = true;
    m->gridRanking = vl;
    m->Text_mesage = label(w, "Text_mesage", b, "", C, {190, -50}, {700, 60}, 34, TA::middle_center, look::warn);
    button(w, "SalirRanking", b, "Back", {0, 0}, {20, 40}, {200, 64}, on([](Inicio& i) { i.SalirRanking(); }),
           look::quiet);
    m->BotonWebRanking = &button(w, "BotonWebRanking", b, "See on the web", {1, 1}, {-20, -16}, {240, 48},
                                 on([](Inicio& i) { i.VerEnLaWeb(); }), look::quiet, 24)->object();

    // One row: avatar, position, nickname and medal.
    core::Object* row = ui_object(w, "itemRanking", holder);
    anchored(row, C, {0, 0}, {760, 64});
    auto* bg = row->add<ui::Image>(nullptr, render::Color{1, 1, 1, 0.07f});
    bg->corner_radius = 10;
    bg->raycast_target = false;  // a drag on a row moves the list
    row->add<frontend::ItemR>();
    core::Object* pos_text = ui_object(w, "Text", row);
    anchored(pos_text, {0, 0.5f}, {40, 0}, {70, 50});
    auto* pt = pos_text->add<ui::Text>("", 28);
    pt->alignment = TA::middle_center;
    pt->bold = true;
    pt->color = look::warn;
    core::Object* icon = ui_object(w, "Image", row);
    anchored(icon, {0, 0.5f}, {110, 0}, {56, 56});
    icon->add<ui::Image>()->preserve_aspect = true;
    core::Object* name = ui_object(w, "Nombre", row);
    anchored(name, {0, 0.5f}, {190, 0}, {460, 50});
    auto* nt = name->add<ui::Text>("", 28);
    nt->alignment = TA::middle_left;
    nt->wrap = false;
    nt->fit = true;   // 32-letter names stay inside their row, the widest letters too
    nt->min_fit = 0.3f;
    nt->color = look::ink;
    core::Object* medal = ui_object(w, "Pos", row);
    anchored(medal, {1, 0.5f}, {-50, 0}, {52, 52});
    medal->add<ui::Image>()->preserve_aspect = true;
    m->itemRanking = row;
}

// Builds two small notices: the one for a lost connection, which only leads back, and the one for
// withdrawing advert consent, which also opens the privacy policy.
void notice_panels(core::World& w, core::Object* canvas, Inicio* m, const On& on) {
    {
        core::Object* p = panel(w, "PanelnoInternet", canvas);
        m->PanelnoInternet = p;
        core::Object* b = box(w, "Caja", p, {720, 340});
        label(w, "Texto", b, "No internet connection", C, {0, 60}, {640, 80}, 40)->bold = true;
        button(w, "SalirnoInternet", b, "Back", {0.5f, 0}, {0, 70}, {240, 76}, on([](Inicio& i) { i.SalirnoInternet(); }),
               look::quiet);
    }
    {
        core::Object* p = panel(w, "PanelRevoca", canvas);
        m->PanelRevoca = p;
        core::Object* b = box(w, "Caja", p, {820, 460});
        label(w, "Texto", b,
              "You can withdraw your consent to personalised adverts. The consent question will be asked again.",
              C, {0, 110}, {740, 150}, 30);
        button(w, "revocaconcent", b, "Revoke consent", C, {0, -10}, {340, 76}, on([](Inicio& i) { i.revocaconcent(); }));
        button(w, "politicaMyVer", b, "Privacy policy", {0.5f, 0}, {-160, 70}, {280, 70},
               on([](Inicio& i) { i.politicaMyVer(); }), look::quiet, 26);
        button(w, "salirrevoca", b, "Back", {0.5f, 0}, {160, 70}, {240, 70}, on([](Inicio& i) { i.salirrevoca(); }),
               look::quiet);
    }
}

}  // namespace

void build_menu(core::SceneBuild& b, const SceneOptions&) {
    build_frame_objects(b);
    core::World& w = b.world();

    core::Object* menu_object = w.create("Menu");
    menu_object->add<audio::AudioSource>()->set_volume(0.9f);  // the thunder
    Inicio* m = menu_object->add<Inicio>();
    const On on{core::Ref<Inicio>(m)};
    m->torme = menu::thunder();
    m->ico_juegos = menu::game_icons();
    m->posRanking = menu::medals();
    m->icoscena = menu::zone_icons();
    m->campo_select = menu::tab_looks();

    core::Object* flags = w.create("ListaBanderas");
    flags->add<frontend::ListaBandera>()->banderines = menu::flags();
    m->ListaBanderas = flags;
    core::Object* avatars = w.create("ListaAvatar");
    avatars->add<frontend::ListaAvatar>()->avatares = menu::avatars();
    m->ListaAvatar = avatars;

    // Templates the menu copies (cells and rows) wait under a hidden holder.
    core::Object* holder = w.create("Plantillas");
    holder->add<ui::RectTransform>();
    holder->set_active(false);

    core::Object* canvas = w.create("MenuCanvas");
    auto* cv = canvas->add<ui::Canvas>();
    cv->reference_resolution = kReference;
    cv->match_width_or_height = 0.5f;
    cv->fixed_aspect = 16.0f / 9.0f;  // other shapes get bars, not a cut or stretched menu
    cv->fit_inside = true;   // 4:3 tablets and 2.2:1 phones see every button and the whole name card
    canvas->add<ui::RectTransform>();

    core::Object* back = ui_object(w, "Fondo", canvas);
    stretch(back);
    back->add<ui::Image>(menu::backdrop(), render::Color{0.55f, 0.55f, 0.6f, 1});
    core::Object* luces = ui_object(w, "luces", canvas);
    stretch(luces);
    auto* flash = luces->add<ui::RawImage>();
    flash->color = {1, 1, 1, 0};
    flash->raycast_target = false;
    m->luces = luces;

    main_panel(w, canvas, m, on);
    nickname_panels(w, canvas, m, on);
    grid_panels(w, canvas, holder, m, on);
    record_panels(w, canvas, m, on);
    ranking_panel(w, canvas, holder, m, on);
    notice_panels(w, canvas, m, on);
    m->PanelNickPlayer->set_active(false);
    // The back key leaves a shown panel the way its own exit button does.
    auto back_closes = [&](const core::Ref<core::Object>& panel_ref, std::function<void()> fn) {
        if (panel_ref) panel_ref->add<frame::CierreAtras>()->cerrar = std::move(fn);
    };
    back_closes(m->Panelranking, on([](Inicio& i) { i.SalirRanking(); }));
    back_closes(m->Panelrecord, on([](Inicio& i) { i.SalirRecord(); }));
    back_closes(m->PanelrecordL, on([](Inicio& i) { i.SalirRecordL(); }));
    back_closes(m->Panelavatar, on([](Inicio& i) { i.Saliravatares(); }));
    back_closes(m->Panelbanderas, on([](Inicio& i) { i.Salirbanderas(); }));
    back_closes(m->modifinick, on([](Inicio& i) { i.Salirmodifi(); }));
    back_closes(m->PanelIconos, on([](Inicio& i) { if (i.swiconos) i.entrariconos(); }));

    // Settings: top right of the main panel; its panel draws over every other menu panel.
    frontend::PanelAjustes* settings = frontend::build_panel_ajustes(w, canvas, false);
    core::Ref<core::Object> settings_ref(&settings->object());
    button(w, "BotonAjustes", m->PanelPricipal ? m->PanelPricipal.get() : canvas, "Settings", {1, 1}, {-130, -50}, {220, 64},
           [settings_ref] {
               if (auto* o = settings_ref.get())
                   if (auto* p = o->get<frontend::PanelAjustes>()) p->open();
           },
           look::quiet, 26);
    frame::Ajustes::current().apply(w);

    m->Privacidad = menu::build_consent(w, canvas);
}

}  // namespace aranea::scenes
