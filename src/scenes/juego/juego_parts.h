// The pieces the "Juego" scene is assembled from (internal to the scenes library).
#pragma once
#include <array>

#include "platform/core/object.h"
#include "platform/nav/nav_geometry.h"

namespace aranea::core { class World; }
namespace aranea::match { class Nueva_Arana; }
namespace aranea::multiplayer { class Chat; }

namespace aranea::scenes::juego {

struct Zonas {
    std::array<core::Object*, 5> campo{};
    std::array<core::Object*, 5> puerta1{};  // padlock-1 door of each zone (none in zone 2)
    std::array<core::Object*, 5> puerta2{};
    nav::NavGeometry nav;  // all five zones, apart in space
};

// The five zones, hidden, with their doors, volumes and side trackers wired to director.
Zonas build_zonas(core::World& w, core::Object* director);
// The lobby, match, chat, end and error screens, wired to the director and the chat.
void build_ui(core::World& w, match::Nueva_Arana& d, multiplayer::Chat& chat);

}  // namespace aranea::scenes::juego
