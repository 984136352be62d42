// The first frame of a windowed start: the loading screen's look (its dark panel, a pair of
// coloured squares and the caption of the scene to come) drawn and shown before that scene is
// built, so the player sees the game at once while the scene loads under it.
#pragma once
#include <string>

namespace aranea::render { class Renderer; }

namespace aranea::frontend {

class StartFrame {
public:
    // Draws the frame with renderer (its overlays and a world of the frame's own, so the game's
    // world holds nothing of it) and presents it; caption may be empty (the menu has none).
    static void show(render::Renderer& renderer, const std::string& caption);
};

}  // namespace aranea::frontend
