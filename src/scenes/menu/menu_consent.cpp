#include "scenes/menu/menu_consent.h"

#include "frontend/consent_gate.h"
#include "platform/core/world.h"

namespace aranea::scenes::menu {

core::Object* build_consent(core::World& w, core::Object*) {
    core::Object* p = w.create("Privacidad");
    p->add<frontend::ImmediateConsent>();
    return p;
}

}  // namespace aranea::scenes::menu
