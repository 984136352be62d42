// The menu's consent step: builds the "Privacidad" object and what it shows.
#pragma once

namespace aranea::core { class World; class Object; }

namespace aranea::scenes::menu {

// Creates "Privacidad" carrying a consent gate (and any dialog it shows, under canvas).
core::Object* build_consent(core::World& w, core::Object* canvas);

}  // namespace aranea::scenes::menu
