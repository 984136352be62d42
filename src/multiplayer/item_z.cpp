#include "multiplayer/item_z.h"

#include "multiplayer/lista_salas.h"
#include "multiplayer/ui_util.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"

namespace aranea::multiplayer {
namespace {

// Light enough to read at 4.5:1 on the dark row.
ui::Color color_of(AspectoEntrada::Color c) {
    switch (c) {
        case AspectoEntrada::Cyan: return {0.45f, 0.9f, 0.95f, 1};
        case AspectoEntrada::Green: return {0.45f, 0.92f, 0.5f, 1};
        case AspectoEntrada::Red: return {1.0f, 0.5f, 0.45f, 1};
        default: return {0.93f, 0.91f, 0.86f, 1};
    }
}

// The button's picture: the game's orange for a way in, grey for a full room.
ui::Color tint_of(AspectoEntrada::Color c) {
    return c == AspectoEntrada::Red ? ui::Color{0.45f, 0.45f, 0.48f, 1} : ui::Color{1, 1, 1, 1};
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
        poner_color_imagen(b, tint_of(a.boton));
        if (!b->transform().children().empty()) {
            core::Ref<core::Object> t = &b->transform().children().front()->object();
            poner_texto(t, a.texto_boton);
        }
    }
    core::Ref<core::Object> nombre = child(object(), "Tex_New");
    poner_texto(nombre, nombre_entrada(mname, juga));
    poner_color_texto(nombre, juga <= 0 ? color_of(AspectoEntrada::Cyan) : color_of(AspectoEntrada::White));
    core::Ref<core::Object> num = child(object(), "Tex_num");
    poner_texto(num, juga <= 0 ? "" : a.texto_num);
    poner_color_texto(num, color_of(a.num));
    poner_texto(child(object(), "Tex_Estado"), estado);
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
