/*
 * Builds the dialog's object tree in code and wires it to one Concent component. Lienzo turns 800
 * x 480 dialog units into canvas units and has a helper for each common kind of widget;
 * build_concent calls these panel by panel. Widgets that change later are stored in the
 * component's references, through which Concent shows, hides and rewrites them. Presses travel the
 * other way: a button holds a callback that finds the component through its object and runs one of
 * its methods.
 */
#include "ads/concent_dialog.h"

#include <functional>
#include <string>

#include "ads/concent.h"
#include "platform/core/config.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace aranea::ads {
namespace {

// The dialog's palette: the menu's dark boxes with a red edge.
constexpr render::Color kVeil{0, 0, 0, 0.62f};
constexpr render::Color kCaja{0.05f, 0.05f, 0.07f, 0.97f};
constexpr render::Color kBorde{0.62f, 0.08f, 0.06f, 1};
constexpr render::Color kBoton{0.58f, 0.08f, 0.05f, 1};
constexpr render::Color kQuieto{0.2f, 0.2f, 0.25f, 1};
constexpr render::Color kTinta{0.96f, 0.94f, 0.9f, 1};
constexpr render::Color kTenue{0.74f, 0.72f, 0.68f, 1};
constexpr render::Color kEnlace{0.55f, 0.78f, 1.0f, 1};

// Lays out in dialog units (an 800 x 480 screen) scaled to the canvas the dialog joins.
struct Lienzo {
    core::World& w;
    float k = 1;

    core::Object* nodo(const std::string& name, core::Object* parent) const {
        core::Object* o = w.create(name, parent);
        o->add<ui::RectTransform>();
        return o;
    }
    core::Object* en(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 offset,
                     glm::vec2 size) const {
        core::Object* o = nodo(name, parent);
        // Offset and size are scaled here, so callers pass plain dialog units. Font sizes, corner
        // radii and stretch insets do not pass through en and need their own * k.
        o->get<ui::RectTransform>()->set_anchored(anchor, offset * k, size * k);
        return o;
    }
    // A full-screen panel that dims what lies under it and takes its presses.
    core::Object* velo(const std::string& name, core::Object* parent) const {
        core::Object* o = nodo(name, parent);
        o->get<ui::RectTransform>()->set_stretch();
        o->add<ui::Image>(nullptr, kVeil);
        return o;
    }
    core::Object* caja(const std::string& name, core::Object* parent, glm::vec2 size) const {
        core::Object* o = en(name, parent, {0.5f, 0.5f}, {0, 0}, size);
        auto* img = o->add<ui::Image>(nullptr, kCaja);
        img->corner_radius = 20 * k;
        img->outline = kBorde;
        return o;
    }
    ui::Text* texto(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                    float font, ui::TextAnchor align, render::Color color, bool bold = false) const {
        core::Object* o = en(name, parent, anchor, offset, size);
        auto* t = o->add<ui::Text>("", font * k);
        t->alignment = align;
        t->color = color;
        t->bold = bold;
        return t;
    }
    // A rounded button whose caption is a child text named after the button with "Text".
    ui::Text* boton(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 offset, glm::vec2 size,
                    render::Color color, float font, std::function<void()> fn) const {
        core::Object* o = en(name, parent, anchor, offset, size);
        auto* img = o->add<ui::Image>(nullptr, color);
        // The radius follows the height: a button 58 units high gets 17.4, one of 40 gets 12.
        img->corner_radius = size.y * 0.3f * k;
        img->outline = {1, 1, 1, 0.2f};
        o->add<ui::Button>(std::move(fn));
        core::Object* cap = nodo(name + "Text", o);
        cap->get<ui::RectTransform>()->set_stretch(8 * k, 0, 8 * k, 0);
        auto* t = cap->add<ui::Text>("", font * k);
        t->alignment = ui::TextAnchor::middle_center;
        t->color = kTinta;
        t->bold = true;
        t->wrap = false;
        return t;
    }
    // A text that works as a link: its caption is fixed, a press runs fn.
    void enlace(const std::string& name, core::Object* parent, glm::vec2 offset, const std::string& s,
                std::function<void()> fn) const {
        core::Object* o = en(name, parent, {0.5f, 1}, offset, {300, 30});
        auto* t = o->add<ui::Text>(s, 17 * k);
        t->alignment = ui::TextAnchor::middle_center;
        t->color = kEnlace;
        t->wrap = false;
        t->raycast_target = true;
        o->add<ui::Button>(std::move(fn));
        // The underline's length is estimated from the byte count at 8.4 units each, so the 14
        // characters of "Privacy policy" get 117.6. A caption with multi-byte UTF-8 characters
        // would get a longer line than its letters need.
        core::Object* line = en("Subrayado", o, {0.5f, 0}, {0, 2}, {float(s.size()) * 8.4f, 1.5f});
        line->add<ui::Image>(nullptr, kEnlace)->raycast_target = false;
    }
};

}  // namespace

// Creation order matters among the panels: Idioma opens the language list without hiding the
// consent panel, so the list has to be a later child of the canvas to lie on top. The exit
// question does not depend on this, as salir hides the other two.
core::Object* build_concent(core::World& w, core::Object* privacidad, core::Object* canvas) {
    const ui::Canvas* cv = canvas ? canvas->get_in_parent<ui::Canvas>() : nullptr;
    // Only the height sets the scale: a reference height of 1080 gives 2.25, so a 40-unit button
    // becomes 90 canvas units. With no canvas found the scale is 1.
    const Lienzo L{w, cv ? cv->reference_resolution.y / 480.0f : 1.0f};
    // If the search below finds no match, Menu stays empty and seguir looks it up by name when it
    // is needed.
    auto* c = privacidad->add<Concent>();
    // The scene is still being built, so the menu object is not live yet: look among its objects.
    for (const auto& o : w.objects())
        if (o->name() == "Menu" && o->scene() == w.scenes().creation_scene()) c->Menu = o.get();
    c->UrlPolitica = core::Config::current().get("privacy_url");
    c->Urlanuncios = core::Config::current().get("ad_policy_url");
    // Makes a press handler from a member function. It captures a reference to the object instead
    // of a Concent pointer and looks the component up at each press, so an empty reference or a
    // missing component turns the press into nothing.
    auto call = [privacidad](void (Concent::*fn)()) {
        core::Ref<core::Object> holder(privacidad);
        return [holder, fn] {
            if (holder)
                if (Concent* k = holder->get<Concent>()) (k->*fn)();
        };
    };

    // The consent panel: a top row with the exit and language buttons, the title, the
    // explanation, the policy links, the terms toggle, then accept and decline side by side.
    core::Object* politica = L.velo("PanelPolitica", canvas);
    core::Object* card = L.caja("CajaPolitica", politica, {764, 462});
    core::Object* x = L.en("SalirPolitica", card, {0, 1}, {14, -14}, {40, 40});
    auto* ximg = x->add<ui::Image>(nullptr, kBoton);
    ximg->corner_radius = 20 * L.k;
    ximg->outline = {1, 1, 1, 0.5f};
    x->add<ui::Button>(call(&Concent::salir));
    auto* xt = L.nodo("Text", x)->add<ui::Text>("X", 22 * L.k);
    xt->object().get<ui::RectTransform>()->set_stretch();
    xt->alignment = ui::TextAnchor::middle_center;
    xt->bold = true;
    xt->color = kTinta;
    c->b_idioma = L.boton("BotonIdioma", card, {1, 1}, {-14, -14}, {150, 40}, kQuieto, 18, call(&Concent::Idioma));
    c->titulo = L.texto("Politica_titulo", card, {0.5f, 1}, {0, -58}, {700, 42}, 30, ui::TextAnchor::middle_center, kTinta, true);
    c->titulo->shadow = true;
    c->titulo->wrap = false;
    c->texto3 = L.texto("Politica_texto3", card, {0.5f, 1}, {0, -110}, {700, 96}, 18, ui::TextAnchor::upper_left, kTinta);
    // The two link captions are fixed: the component keeps no reference to them, so poner leaves
    // them in English.
    L.enlace("EnlacePolitica", card, {-170, -214}, "Privacy policy", call(&Concent::politicaMyVer));
    L.enlace("EnlaceSocios", card, {170, -214}, "Advertising partners", call(&Concent::politicaAdm));

    core::Object* toggle = L.en("inGameToggle", card, {0.5f, 1}, {0, -256}, {640, 34});
    auto* tg = toggle->add<ui::Toggle>();
    tg->box_size = 30 * L.k;
    tg->check_color = {0.75f, 0.1f, 0.07f, 1};
    // The listener receives a bool, so the handlers made by call do not fit here; the checks are
    // the same as there.
    tg->add_listener([holder = core::Ref<core::Object>(privacidad)](bool) {
        if (holder)
            if (Concent* k = holder->get<Concent>()) k->changetoggle();
    });
    c->inGameToggle = tg;
    core::Object* label = L.nodo("Politica_texto8", toggle);
    label->get<ui::RectTransform>()->set_stretch(40 * L.k, 0, 0, 0);
    auto* t8 = label->add<ui::Text>("", 18 * L.k);
    t8->alignment = ui::TextAnchor::middle_left;
    // The same white that changetoggle restores after an accept without the toggle.
    t8->color = {1, 1, 1, 1};
    c->texto8 = t8;

    // The centres of accept and decline lie 372 units apart and each button is 336 wide, which
    // leaves a gap of 36. The small texts below reuse the offsets -186 and 186 to line up with
    // their own button.
    c->continuar = L.boton("BotonAceptar", card, {0.5f, 0}, {-186, 84}, {336, 58}, kBoton, 26, call(&Concent::acepta));
    c->cancelar = L.boton("BotonCancelar", card, {0.5f, 0}, {186, 84}, {336, 58}, kQuieto, 26, call(&Concent::cancela));
    c->texto2 = L.texto("Politica_texto2", card, {0.5f, 0}, {-186, 20}, {340, 58}, 15, ui::TextAnchor::upper_center, kTenue);
    c->texto4 = L.texto("Politica_texto4", card, {0.5f, 0}, {186, 20}, {340, 58}, 15, ui::TextAnchor::upper_center, kTenue);
    c->PanelPolitica = politica;

    // The language list: one button per language, captioned in that language.
    core::Object* idioma = L.velo("PanelIdioma", canvas);
    core::Object* lista = L.caja("CajaIdioma", idioma, {620, 372});
    auto* cabecera = L.texto("TituloIdioma", lista, {0.5f, 1}, {0, -14}, {400, 36}, 24, ui::TextAnchor::middle_center,
                           kTinta, true);
    cabecera->text = "Language";
    // Entry i must handle language i of lenguas(), since caption and handler are paired by index
    // alone. A missing entry would still compile and leave a null member pointer at the end.
    static constexpr void (Concent::*kManejadores[kLenguas])() = {
        &Concent::Ingles, &Concent::Frances, &Concent::Italiano, &Concent::Aleman, &Concent::Bulgaria,
        &Concent::Grecia, &Concent::espanol, &Concent::portugal, &Concent::polonia, &Concent::Sueco,
        &Concent::Dinamarca};
    for (int i = 0; i < kLenguas; ++i) {
        const ConcentTexts& t = textos(lenguas()[size_t(i)]);
        // Three columns, filled row by row: i = 10 gives col 0 and row 3, so the last button gets
        // the offset {0, -282} in the middle column. The division is done in integers before the
        // conversion, which keeps row whole.
        const float col = float(i % 3) - 1, row = float(i / 3);
        ui::Text* cap = L.boton("Idioma" + std::string(t.b_idioma), lista, {0.5f, 1},
                              {col * 194, -66 - row * 72}, {180, 56}, kQuieto, 22, call(kManejadores[i]));
        cap->text = std::string(t.nativo);
    }
    c->PanelIdioma = idioma;

    // The exit question.
    core::Object* salir = L.velo("Panelsalir", canvas);
    core::Object* pregunta = L.caja("CajaSalir", salir, {470, 210});
    c->texto7 = L.texto("Politica_texto7", pregunta, {0.5f, 1}, {0, -30}, {430, 50}, 28, ui::TextAnchor::middle_center, kTinta, true);
    c->Salir = L.boton("BotonSalirJuego", pregunta, {0.5f, 0}, {-108, 30}, {196, 60}, kBoton, 26, call(&Concent::Salir_Juego));
    c->NoSalir = L.boton("BotonNoSalir", pregunta, {0.5f, 0}, {108, 30}, {196, 60}, kQuieto, 26, call(&Concent::Nosalir));
    // awake passes over empty references, so a panel not stored in the component by then would not
    // be hidden.
    c->Panelsalir = salir;
    return privacidad;
}

}  // namespace aranea::ads
