// Builders of the three scenes (internal to the scenes library).
#pragma once

namespace aranea::core { class SceneBuild; }

namespace aranea::scenes {
struct SceneOptions;
void build_menu(core::SceneBuild& build, const SceneOptions& options);
void build_local(core::SceneBuild& build, const SceneOptions& options);
void build_juego(core::SceneBuild& build, const SceneOptions& options);
}  // namespace aranea::scenes
