/*
 * Null-tolerant access to the text, image and active state of interface objects: each function
 * tests the reference, then the widget where it needs one, and does nothing or returns an empty or
 * false value if either is absent.
 */
#include "multiplayer/ui_util.h"

#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace aranea::multiplayer {

void poner_texto(const core::Ref<core::Object>& o, const std::string& text) {
    if (o)
        if (auto* t = o->get<ui::Text>()) t->text = text;
}

std::string leer_texto(const core::Ref<core::Object>& o) {
    if (o)
        if (auto* t = o->get<ui::Text>()) return t->text;
    return {};
}

void poner_color_texto(const core::Ref<core::Object>& o, ui::Color c) {
    if (o)
        if (auto* t = o->get<ui::Text>()) t->color = c;
}

void poner_color_imagen(const core::Ref<core::Object>& o, ui::Color c) {
    if (o)
        if (auto* i = o->get<ui::Image>()) i->color = c;
}

void mostrar(const core::Ref<core::Object>& o, bool on) {
    if (o) o->set_active(on);
}

// True only if the parents are active too, so it can stay false after mostrar(o, true).
bool visible(const core::Ref<core::Object>& o) { return o && o->active_in_hierarchy(); }

void imagen_activa(const core::Ref<core::Object>& o, bool on) {
    if (o)
        if (auto* i = o->get<ui::Image>()) i->set_enabled(on);
}

bool imagen_activa(const core::Ref<core::Object>& o) {
    if (o)
        if (auto* i = o->get<ui::Image>()) return i->enabled();
    return false;
}

}  // namespace aranea::multiplayer
