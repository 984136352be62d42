// Builds a multiplayer soldier copy for the "Juego" scene: the same rig as the single-player
// soldier with the CarControlerSingle behaviour, named for its owner or its template.
#pragma once
#include <string>

#include "multiplayer/sesion_red.h"

namespace aranea::core { class Object; class World; }
namespace aranea::match { class Nueva_Arana; }

namespace aranea::soldier {

struct JugadorSetup {
    std::string plantilla;  // "Jugador1".."Jugador3"
    bool propio = false;    // this device's own soldier: named "Player", capsule "playe"
    core::Object* director = nullptr;
    multiplayer::SesionRed* sesion = nullptr;
    net::ViewId vista = 0;
    int zone = 1;           // scale 0.8 in zones 3 to 5
};

core::Object* build_jugador(core::World& world, const JugadorSetup& setup);

}  // namespace aranea::soldier
