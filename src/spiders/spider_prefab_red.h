// Builds a multiplayer spider copy for the "Juego" scene: the single-player spider's model,
// body, agent, legs and blood pool with the AiSpider1 behaviour.
#pragma once
#include "multiplayer/sesion_red.h"

namespace aranea::core { class Object; class World; }

namespace aranea::spiders {

struct Spider1Setup {
    int index = 1;                     // 1..6: named "Spider<index>"
    core::Object* director = nullptr;  // "nueva_arana"
    multiplayer::SesionRed* sesion = nullptr;
    net::ViewId vista = 0;
};

core::Object* build_spider1(core::World& world, const Spider1Setup& setup);

}  // namespace aranea::spiders
