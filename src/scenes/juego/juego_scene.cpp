#include "platform/core/world.h"
#include "scenes/scene_builders.h"
#include "scenes/scenes.h"

namespace aranea::scenes {

void build_juego(core::SceneBuild& b, const SceneOptions&) {
    build_frame_objects(b);
    b.world().create("nueva_arana");
}

}  // namespace aranea::scenes
