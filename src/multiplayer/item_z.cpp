/*
 * Draws one entry of the room list and passes its click on to the director. The look comes from
 * the player count alone, so mname and juga should be set before start runs, or aplicar_aspecto
 * called again after a change. A click finds the director by object name and hands it the room
 * name, for new and existing rooms alike.
 */
#include "multiplayer/item_z.h"

#include "multiplayer/lista_salas.h"
#include "multiplayer/ui_util.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"

namespace aranea::multiplayer {
namespace {

ui::Color color_of(AspectoEntrada::Color c) {
    switch (c) {
        case AspectoEntrada::Cyan: return {0.2f, 0.9f, 0.95f, 1};
        case AspectoEntrada::Green: return {0.2f, 0.9f, 0.3f, 1};
        case AspectoEntrada::Red: return {0.95f, 0.2f, 0.2f, 1};
        default: return {1, 1, 1, 1};
    }
}

core::Object* child(core::Object& o, const char* name) {
    core::Transform* t = o.transform().find(name);
    return t ? &t->object() : nullptr;
}

}  // namespace

void ItemZ::start() {
    aplicar_aspecto();
    if (core::Object* b = child(object(), "Button"))
        if (auto* btn = b->get<ui::Button>()) {
            // The listener holds a Ref instead of a bare this, and checks it at each click in case
            // the entry is gone by then.
            core::Ref<ItemZ> self(this);
            btn->add_listener([self] {
                if (ItemZ* z = self.get()) z->OnClick();
            });
        }
}

void ItemZ::aplicar_aspecto() {
    const AspectoEntrada a = aspecto_entrada(juga);
    if (core::Object* b = child(object(), "Button")) {
        poner_color_imagen(b, color_of(a.boton));
        // The caption is taken from the button's first child, whatever its name; a button without
        // children only gets its colour.
        if (!b->transform().children().empty()) {
            core::Ref<core::Object> t = &b->transform().children().front()->object();
            poner_texto(t, a.texto_boton);
        }
    }
    core::Ref<core::Object> num = child(object(), "Tex_num");
    poner_texto(num, a.texto_num);
    poner_color_texto(num, color_of(a.num));
    core::Ref<core::Object> nuevo = child(object(), "Tex_New");
    poner_texto(nuevo, a.texto_estado);
    poner_color_texto(nuevo, color_of(a.estado));
}

void ItemZ::OnClick() {
    // Same limit as aspecto_entrada, which shows three or more players as full.
    if (juga > 2) return;
    core::Object* d = world().find("nueva_arana");
    if (!d) return;
    // SalaElegida is an interface and not a component type, so each component is tested by cast;
    // the first that implements it takes the click.
    for (auto& c : d->components())
        if (auto* s = dynamic_cast<SalaElegida*>(c.get())) {
            s->jugarAqui(mname);
            return;
        }
}

}  // namespace aranea::multiplayer
