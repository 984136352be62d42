// The consent dialog on the menu's "Privacidad" object: asks whether adverts may be
// personalised, stores the answer under "Police", then starts the adverts and the menu.
#pragma once
#include <string>

#include "ads/concent_texts.h"
#include "frontend/consent_gate.h"
#include "platform/core/ref.h"

namespace aranea::ui { class Text; class Toggle; }

namespace aranea::ads {

class Concent : public core::ComponentOf<Concent, frontend::ConsentGate> {
public:
    using ObjectRef = core::Ref<core::Object>;
    using TextRef = core::Ref<ui::Text>;

    // Settings, filled by the scene.
    ObjectRef Menu;                 // carries the menu controller
    std::string UrlPolitica;        // the game's privacy policy
    std::string Urlanuncios;           // the advertising partners' policy
    ObjectRef PanelPolitica, PanelIdioma, Panelsalir;
    TextRef titulo, texto2, texto3, texto4, texto7, texto8, Salir, NoSalir, continuar, cancelar, b_idioma;
    core::Ref<ui::Toggle> inGameToggle;

    // Toggle off, the three panels hidden, English texts.
    void awake() override;

    // No answer stored ("Police" 0): shows the consent panel. Otherwise starts the adverts and
    // the menu at once.
    void ConprobarPrivacy() override;
    // With the toggle on: stores 1, hides the panel, starts the adverts and the menu. Without:
    // the terms label turns red and nothing is stored.
    void acepta();
    // Stores 2, hides the panel, starts the adverts and the menu (no toggle needed).
    void cancela();
    // Any change of the toggle turns the terms label white again.
    void changetoggle();
    // Shows the language list.
    void Idioma();
    // Language handlers: set the eleven labels, then hide the language list.
    void Ingles() { poner(Lengua::Ingles); }
    void Frances() { poner(Lengua::Frances); }
    void Italiano() { poner(Lengua::Italiano); }
    void Aleman() { poner(Lengua::Aleman); }
    void Bulgaria() { poner(Lengua::Bulgaria); }
    void Grecia() { poner(Lengua::Grecia); }
    void espanol() { poner(Lengua::espanol); }
    void portugal() { poner(Lengua::portugal); }
    void polonia() { poner(Lengua::polonia); }
    void Sueco() { poner(Lengua::Sueco); }
    void Dinamarca() { poner(Lengua::Dinamarca); }
    void poner(Lengua l);
    // The exit question: shown over the hidden consent panel; cancelled back to it; or quit.
    void salir();
    void Nosalir();
    void Salir_Juego();
    // Open the two policy addresses in the browser.
    void politicaMyVer();
    void politicaAdm();

    Lengua lengua() const { return lengua_; }

private:
    // Starts the adverts and hands over to the menu.
    void seguir();
    Lengua lengua_ = Lengua::Ingles;
};

}  // namespace aranea::ads
