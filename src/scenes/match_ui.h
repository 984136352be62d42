// The widgets both match screens ("Local" and "Juego") are built of, bound to their director.
#pragma once
#include <cstdio>
#include <functional>
#include <string>

#include "frame/cierre_atras.h"
#include "platform/core/world.h"
#include "platform/render/texture.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "scenes/ui_build.h"

namespace aranea::scenes {

inline constexpr ui::Color kMatchInk{0.93f, 0.91f, 0.86f, 1};
inline constexpr ui::Color kMatchPanel{0.05f, 0.06f, 0.08f, 0.86f};
inline constexpr ui::Color kMatchAccent{0.85f, 0.55f, 0.1f, 1};

// A sprite named by a printf pattern and a number ("art/flags/flag_%03d.png").
inline render::SpritePtr numbered_picture(const char* pattern, int index) {
    char name[64];
    std::snprintf(name, sizeof name, pattern, index);
    return render::Sprite::load(name);
}

// Builds widgets for director D; buttons call it through a reference that outlives no one.
template <class D>
struct MatchUi {
    core::World& w;
    D& d;
    core::Ref<D> ref;
    render::SpritePtr button = render::Sprite::load("art/ui/button.png");
    render::SpritePtr panel = render::Sprite::load("art/ui/panel.png");

    // A plain object at an anchor of its parent.
    core::Object* obj(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 at, glm::vec2 size) {
        core::Object* o = ui_object(w, name, parent);
        anchored(o, anchor, at, size);
        return o;
    }
    // A shadowed text.
    core::Object* text(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 at, glm::vec2 size,
                       const std::string& s, float font, ui::TextAnchor align = ui::TextAnchor::middle_center,
                       ui::Color c = kMatchInk) {
        core::Object* o = obj(name, parent, anchor, at, size);
        auto* t = o->add<ui::Text>(s, font);
        t->alignment = align;
        t->color = c;
        t->shadow = true;
        return o;
    }
    // A picture keeping its aspect.
    core::Object* image(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 at, glm::vec2 size,
                        render::SpritePtr s, ui::Color c = {1, 1, 1, 1}) {
        core::Object* o = obj(name, parent, anchor, at, size);
        auto* i = o->add<ui::Image>(std::move(s), c);
        i->preserve_aspect = true;
        return o;
    }
    // A button running one director operation; label may be empty (a picture button).
    core::Object* button_of(const std::string& name, core::Object* parent, glm::vec2 anchor, glm::vec2 at,
                            glm::vec2 size, const std::string& label, std::function<void(D&)> fn,
                            render::SpritePtr look = nullptr, float font = 30) {
        core::Object* o = obj(name, parent, anchor, at, size);
        o->add<ui::Image>(look ? look : button);
        auto r = ref;
        o->add<ui::Button>([r, fn] {
            if (auto* dd = r.get()) fn(*dd);
        });
        if (!label.empty()) text(name + "_texto", o, {0.5f, 0.5f}, {0, 0}, size, label, font)->template get<ui::Text>()->bold = true;
        return o;
    }
    // The back key, while o is shown, runs fn on the director instead of its usual step.
    void back_closes(core::Object* o, std::function<void(D&)> fn) {
        if (!o) return;
        auto r = ref;
        o->add<frame::CierreAtras>()->cerrar = [r, fn] {
            if (auto* dd = r.get()) fn(*dd);
        };
    }
    // A panel filling its parent, known to the director by name.
    core::Object* panel_of(const std::string& name, core::Object* parent, bool backdrop) {
        core::Object* p = ui_object(w, name, parent);
        stretch(p);
        if (backdrop) p->add<ui::Image>(nullptr, kMatchPanel);
        d.panels[name] = p;
        return p;
    }
};

}  // namespace aranea::scenes
