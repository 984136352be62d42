// What the menu asks of the consent step before it shows anything, and a gate that answers at once.
#pragma once
#include "platform/core/component.h"

namespace aranea::frontend {

// Carried by the menu's "Privacidad" object. The consent dialog derives from it; the menu
// only calls ConprobarPrivacy, and the gate later calls comenzar on the menu (at once when
// consent is already known, after the player's answer otherwise).
class ConsentGate : public core::Component {
public:
    // Asks for consent, or goes on at once: starts the adverts and calls comenzar of the menu.
    virtual void ConprobarPrivacy() = 0;
};

// The gate used until a dialog is installed: consent counts as known, the adverts start
// (one "ad" event) and the menu goes on in the same call.
class ImmediateConsent : public core::ComponentOf<ImmediateConsent, ConsentGate> {
public:
    void ConprobarPrivacy() override;
    int checks() const { return checks_; }
private:
    int checks_ = 0;
};

}  // namespace aranea::frontend
