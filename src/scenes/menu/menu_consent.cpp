/*
 * Creates the "Privacidad" object and lets ConsentStep fill it, passing the canvas along for what
 * it shows.
 */
#include "scenes/menu/menu_consent.h"

#include "frontend/consent_step.h"
#include "platform/core/world.h"

namespace aranea::scenes::menu {

core::Object* build_consent(core::World& w, core::Object* canvas) {
    core::Object* p = w.create("Privacidad");
    frontend::ConsentStep::build(w, p, canvas);
    return p;
}

}  // namespace aranea::scenes::menu
