/*
 * Starts the adverts with the stored choice, then calls comenzar on the Inicio of the object named
 * "Menu", if there is one.
 */
#include "frontend/consent_gate.h"

#include "frontend/advert_calls.h"
#include "frontend/inicio.h"
#include "platform/core/object.h"
#include "platform/core/preferences.h"
#include "platform/core/world.h"

namespace aranea::frontend {

void ImmediateConsent::ConprobarPrivacy() {
    ++checks_;
    AdvertCalls::current().start(core::Preferences::current().get_int("Police") == 2);
    if (core::Object* menu = world().find("Menu"))
        if (auto* inicio = menu->get<Inicio>()) inicio->comenzar();
}

}  // namespace aranea::frontend
