// Registers the game's scenes ("Menu", "Local", "Juego") with the world's scene manager.
#pragma once

namespace aranea::core { class World; class SceneBuild; }

namespace aranea::scenes {

struct SceneOptions {
    bool autoplay = false;  // a bot drives the touch controls in match scenes
};

void register_scenes(core::World& world, const SceneOptions& options);

// The objects every scene carries: the loader, the persistent states and the connectivity
// check. The first copies become the instances; later copies remove themselves.
void build_frame_objects(core::SceneBuild& build);

}  // namespace aranea::scenes
