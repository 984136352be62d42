// The packaged pictures and sounds the menu scene uses, by their place in the generated assets.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/render/texture.h"

namespace aranea::audio { class AudioClip; }

namespace aranea::scenes::menu {

// Loaded once per process and shared by every visit of the menu (a missing picture gives the
// loader's placeholder, a missing sound nothing).
render::SpritePtr sprite(const std::string& path);
std::shared_ptr<audio::AudioClip> sound(const std::string& path);

std::vector<render::SpritePtr> avatars();      // 64
std::vector<render::SpritePtr> flags();        // 204
std::vector<render::SpritePtr> game_icons();   // 8 other games
std::vector<render::SpritePtr> medals();       // 4, medal 0 doubles as the neutral icon
std::vector<render::SpritePtr> zone_icons();   // 5 multiplayer zones
std::vector<render::SpritePtr> tab_looks();    // 0 not chosen, 1 chosen
std::vector<std::shared_ptr<audio::AudioClip>> thunder();  // 4
render::SpritePtr backdrop();
render::SpritePtr button_skin();
render::SpritePtr panel_skin();

}  // namespace aranea::scenes::menu
