#include "frontend/panel_ajustes.h"

#include "frame/cierre_atras.h"
#include "platform/core/world.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace aranea::frontend {

namespace {

// The menu's look: its night backdrop dimmed, a dark card with a red edge, the button skin as
// drawn for what is chosen and darkened for the rest.
constexpr render::Color kInk{0.95f, 0.93f, 0.88f, 1};
constexpr render::Color kAccent{1, 1, 1, 1};
constexpr render::Color kIdle{0.42f, 0.42f, 0.48f, 1};
constexpr render::Color kBackdrop{0.55f, 0.55f, 0.6f, 1};
constexpr render::Color kCard{0.05f, 0.055f, 0.075f, 1};
constexpr render::Color kEdge{0.62f, 0.08f, 0.06f, 1};
constexpr render::Color kFill{0.78f, 0.16f, 0.08f, 1};

core::Object* box(core::World& w, const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 at, glm::vec2 size) {
    core::Object* o = w.create(name, parent);
    o->add<ui::RectTransform>()->set_anchored(anchor, at, size);
    return o;
}

// The anchor is the parent's centre, so at is an offset from there and {0, 0} centres the text on
// a button.
core::Object* label(core::World& w, const std::string& name, core::Object* parent, glm::vec2 at, glm::vec2 size,
                    const std::string& s, float font, ui::TextAnchor a = ui::TextAnchor::middle_left) {
    core::Object* o = box(w, name, parent, {0.5f, 0.5f}, at, size);
    auto* t = o->add<ui::Text>(s, font);
    t->color = kInk;
    t->alignment = a;
    t->wrap = false;
    return o;
}

}  // namespace

void PanelAjustes::open() {
    shown_ = frame::Ajustes::current();
    auto set_slider = [](const core::Ref<core::Object>& o, float v) {
        if (o)
            if (auto* s = o->get<ui::Slider>()) s->set_value(v, false);
    };
    auto set_toggle = [](const core::Ref<core::Object>& o, bool v) {
        if (o)
            if (auto* t = o->get<ui::Toggle>()) t->set_is_on(v, false);
    };
    // shown_ must be complete before this point. If a listener ran between these calls, changed()
    // would copy rows not yet set back into shown_.
    set_slider(musica, shown_.music);
    set_slider(efectos, shown_.effects);
    set_slider(sensibilidad, shown_.sensitivity);
    set_toggle(invertir, shown_.invert_look);
    set_toggle(zurdo, shown_.left_handed);
    set_toggle(aracnofobia, shown_.arachnophobia);
    show_quality();
    object().set_active(true);
    // A second tap on the opening button while it is open changes nothing.
    if (pauses_game && !paused_here_ && world().time().scale() != 0) {
        world().time().set_scale(0);
        // Set only when this panel did the stopping. If the time scale was already 0, the flag
        // stays false and close() leaves that other pause alone.
        paused_here_ = true;
    }
}

// Does nothing on a hidden panel, so a repeated call neither saves again nor touches the time
// scale.
void PanelAjustes::close() {
    if (!object().active_self()) return;
    // Reads the widgets one last time before save(), so what is stored matches what is on screen.
    changed();
    shown_.save();
    object().set_active(false);
    if (paused_here_) {
        paused_here_ = false;
        // The scale goes back to 1 only if it is still 0; a value set by other code in the
        // meantime is kept.
        if (world().time().scale() == 0) world().time().set_scale(1);
    }
}

void PanelAjustes::choose_quality(int q) {
    // Out-of-range values go to the nearest level: 5 becomes 2 and -1 becomes 0.
    shown_.quality = std::clamp(q, 0, 2);
    show_quality();
    shown_.apply(world());
}

// A missing widget keeps the value already in shown_. Quality is not read here because its buttons
// hold no state; choose_quality() has already put it in shown_.
void PanelAjustes::changed() {
    auto slider = [](const core::Ref<core::Object>& o, float fallback) {
        auto* s = o ? o->get<ui::Slider>() : nullptr;
        return s ? s->value() : fallback;
    };
    auto toggle = [](const core::Ref<core::Object>& o, bool fallback) {
        auto* t = o ? o->get<ui::Toggle>() : nullptr;
        return t ? t->is_on() : fallback;
    };
    shown_.music = slider(musica, shown_.music);
    shown_.effects = slider(efectos, shown_.effects);
    shown_.sensitivity = slider(sensibilidad, shown_.sensitivity);
    shown_.invert_look = toggle(invertir, shown_.invert_look);
    shown_.left_handed = toggle(zurdo, shown_.left_handed);
    shown_.arachnophobia = toggle(aracnofobia, shown_.arachnophobia);
    shown_.apply(world());
}

// The index in calidad is the quality level: with quality 1 the buttons turn idle, accent, idle.
void PanelAjustes::show_quality() {
    for (size_t i = 0; i < calidad.size(); ++i)
        if (calidad[i])
            if (auto* img = calidad[i]->get<ui::Image>()) img->color = int(i) == shown_.quality ? kAccent : kIdle;
}

PanelAjustes* build_panel_ajustes(core::World& w, core::Object* parent, bool in_match) {
    core::Object* root = w.create("PanelAjustes", parent);
    root->add<ui::RectTransform>()->set_stretch();
    // An opaque backdrop: nothing of the game or the menu shows through or takes taps.
    root->add<ui::Image>(render::Sprite::load("art/ui/menu_backdrop.png"), kBackdrop);
    core::Object* card = box(w, "ajustes_caja", root, {0.5f, 0.5f}, {0, 0}, {1200, 680});
    auto* card_img = card->add<ui::Image>(nullptr, kCard);
    card_img->corner_radius = 18;
    card_img->outline = kEdge;
    const auto skin = render::Sprite::load("art/ui/button.png");
    auto* panel = root->add<PanelAjustes>();
    panel->pauses_game = in_match;
    core::Ref<core::Object> self(root);
    // The back key closes the panel as "Done" does, before the scene sees the key.
    root->add<frame::CierreAtras>()->cerrar = [self] {
        if (auto* o = self.get())
            if (auto* p = o->get<PanelAjustes>()) p->close();
    };
    auto on_change = [self] {
        if (auto* o = self.get())
            if (auto* p = o->get<PanelAjustes>()) p->changed();
    };

    core::Object* title = label(w, "ajustes_titulo", root, {0, 290}, {600, 70}, "Settings", 48, ui::TextAnchor::middle_center);
    title->get<ui::Text>()->bold = true;

    struct SliderRow { const char* name; const char* caption; float y, lo, hi; core::Ref<core::Object>* field; };
    const SliderRow sliders[] = {
        {"ajuste_musica", "Music", 225, 0, 1, &panel->musica},
        {"ajuste_efectos", "Effects", 155, 0, 1, &panel->efectos},
        {"ajuste_sensibilidad", "Look speed", 85, frame::Ajustes::min_sensitivity, frame::Ajustes::max_sensitivity,
         &panel->sensibilidad},
    };
    for (const SliderRow& r : sliders) {
        label(w, std::string(r.name) + "_rotulo", root, {-330, r.y}, {300, 56}, r.caption, 32);
        core::Object* s = box(w, r.name, root, {0.5f, 0.5f}, {150, r.y}, {560, 44});
        auto* sl = s->add<ui::Slider>();
        sl->set_range(r.lo, r.hi);
        sl->fill_color = kFill;
        sl->add_listener([on_change](float) { on_change(); });
        *r.field = s;
    }
    struct ToggleRow { const char* name; const char* caption; glm::vec2 at; core::Ref<core::Object>* field; };
    const ToggleRow toggles[] = {
        {"ajuste_invertir", "Invert look", {-330, 10}, &panel->invertir},
        {"ajuste_zurdo", "Left-handed", {130, 10}, &panel->zurdo},
        {"ajuste_aracnofobia", "Round spiders (arachnophobia)", {-330, -60}, &panel->aracnofobia},
    };
    for (const ToggleRow& r : toggles) {
        core::Object* t = box(w, r.name, root, {0.5f, 0.5f}, r.at + glm::vec2(-170, 0), {48, 48});
        t->add<ui::Toggle>()->add_listener([on_change](bool) { on_change(); });
        label(w, std::string(r.name) + "_rotulo", root, r.at + glm::vec2(140, 0), {520, 56}, r.caption, 30);
        *r.field = t;
    }
    label(w, "ajuste_calidad_rotulo", root, {-330, -140}, {300, 56}, "Graphics", 32);
    const char* names[] = {"Low", "Medium", "High"};
    for (int q = 0; q < 3; ++q) {
        core::Object* b = box(w, std::string("ajuste_calidad_") + std::to_string(q), root, {0.5f, 0.5f},
                              {-40.0f + 190.0f * float(q), -140}, {170, 64});
        b->add<ui::Image>(skin, kIdle);
        b->add<ui::Button>([self, q] {
            if (auto* o = self.get())
                if (auto* p = o->get<PanelAjustes>()) p->choose_quality(q);
        });
        label(w, "texto", b, {0, 0}, {170, 64}, names[q], 28, ui::TextAnchor::middle_center)->get<ui::Text>()->bold = true;
        panel->calidad.push_back(b);
    }
    // Top right: the bottom centre belongs to the advert banner.
    core::Object* done = box(w, "ajustes_cerrar", root, {0.5f, 0.5f}, {450, 290}, {240, 76});
    done->add<ui::Image>(skin, kAccent);
    done->add<ui::Button>([self] {
        if (auto* o = self.get())
            if (auto* p = o->get<PanelAjustes>()) p->close();
    });
    label(w, "texto", done, {0, 0}, {240, 76}, "Done", 36, ui::TextAnchor::middle_center)->get<ui::Text>()->bold = true;
    root->set_active(false);
    return panel;
}

}  // namespace aranea::frontend
