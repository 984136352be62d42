#include "ads/concent.h"

#include "ads/anuncios.h"
#include "frontend/inicio.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"
#include "platform/ui/text.h"
#include "platform/ui/toggle.h"

namespace aranea::ads {
namespace {

constexpr render::Color kBlanco{1, 1, 1, 1};
// Light enough to read at 4.5:1 on the dialog's dark card.
constexpr render::Color kRojo{1, 0.45f, 0.4f, 1};

void mostrar(const core::Ref<core::Object>& o, bool on) {
    if (o) o->set_active(on);
}

void poner_texto(const core::Ref<ui::Text>& t, std::string_view s) {
    if (t) t->text = std::string(s);
}

}  // namespace

void Concent::awake() {
    if (inGameToggle) inGameToggle->set_is_on(false);
    mostrar(PanelPolitica, false);
    mostrar(PanelIdioma, false);
    mostrar(Panelsalir, false);
    // The device's language when the dialog has it; the list still lets the player change it.
    poner(lengua_de(core::Device::system_language()));
}

void Concent::ConprobarPrivacy() {
    // Only 0 asks. A stored 2 passes just as a 1 does, so a player who declined is not asked
    // again.
    if (core::Preferences::current().get_int("Police") == 0) {
        mostrar(PanelPolitica, true);
        return;
    }
    seguir();
}

void Concent::seguir() {
    if (Anuncios::mybanner) Anuncios::mybanner->IniciaAnuncios();
    else core::log_warning("consent", "no advert controller in this run; the menu goes on without adverts");
    // Searches by name only while the reference is empty, so one set by the scene builder is kept.
    if (!Menu) Menu = world().find("Menu");
    frontend::Inicio* menu = Menu ? Menu->get<frontend::Inicio>() : nullptr;
    if (menu) menu->comenzar();
    else core::log_warning("consent", "no menu controller to hand over to");
}

void Concent::acepta() {
    if (inGameToggle && inGameToggle->is_on()) {
        core::Preferences::current().set_int("Police", 1);
        mostrar(PanelPolitica, false);
        seguir();
    } else if (texto8) {
        // The label stays red until changetoggle runs, and the panel stays open for another try.
        texto8->color = kRojo;
    }
}

void Concent::cancela() {
    mostrar(PanelPolitica, false);
    core::Preferences::current().set_int("Police", 2);
    seguir();
}

void Concent::changetoggle() {
    if (texto8) texto8->color = kBlanco;
}

void Concent::Idioma() { mostrar(PanelIdioma, true); }

void Concent::poner(Lengua l) {
    const ConcentTexts& t = textos(l);
    lengua_ = l;
    poner_texto(b_idioma, t.b_idioma);
    poner_texto(titulo, t.titulo);
    poner_texto(continuar, t.continuar);
    poner_texto(cancelar, t.cancelar);
    poner_texto(texto3, t.texto3);
    poner_texto(texto2, t.texto2);
    poner_texto(texto4, t.texto4);
    poner_texto(texto7, t.texto7);
    poner_texto(texto8, t.texto8);
    poner_texto(Salir, t.Salir);
    poner_texto(NoSalir, t.NoSalir);
    mostrar(PanelIdioma, false);
}

void Concent::salir() {
    mostrar(Panelsalir, true);
    mostrar(PanelIdioma, false);
    mostrar(PanelPolitica, false);
}

// Only the consent panel comes back; a language list that salir hid stays closed.
void Concent::Nosalir() {
    mostrar(Panelsalir, false);
    mostrar(PanelPolitica, true);
}

void Concent::Salir_Juego() { core::Device::quit(); }

void Concent::politicaMyVer() {
    if (!UrlPolitica.empty()) core::Device::open_url(UrlPolitica);
}

void Concent::politicaAdm() {
    if (!Urlanuncios.empty()) core::Device::open_url(Urlanuncios);
}

}  // namespace aranea::ads
