/*
 * Registers one builder per scene name; each lambda keeps its own copy of options, so the caller's
 * object may be gone when a scene is built.
 */
#include "scenes/scenes.h"

#include "platform/core/world.h"
#include "scenes/scene_builders.h"

namespace aranea::scenes {

void register_scenes(core::World& world, const SceneOptions& options) {
    auto& sm = world.scenes();
    sm.register_scene("Menu", [options](core::SceneBuild& b) { build_menu(b, options); });
    sm.register_scene("Local", [options](core::SceneBuild& b) { build_local(b, options); });
    sm.register_scene("Juego", [options](core::SceneBuild& b) { build_juego(b, options); });
}

}  // namespace aranea::scenes
