// Builds the consent dialog of the menu scene: the component on "Privacidad" and its three
// panels (consent, language list, exit question) under the menu's canvas.
#pragma once

namespace aranea::core { class World; class Object; }

namespace aranea::ads {

// Adds Concent to privacidad and its panels as the last children of canvas (so they cover
// the menu). The menu object is looked up by its name "Menu". Returns the component's object.
core::Object* build_concent(core::World& w, core::Object* privacidad, core::Object* canvas);

}  // namespace aranea::ads
