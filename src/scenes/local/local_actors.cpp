#include "platform/core/world.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/render/camera.h"
#include "scenes/local/local_parts.h"

// The soldier and spider libraries join the build as their folders gain a CMake list; until
// then the scene carries a bare soldier body so every other part of the match still runs.
#if __has_include("soldier/CMakeLists.txt") && __has_include("spiders/CMakeLists.txt")
#define ARANEA_LOCAL_ACTORS 1
#include "soldier/soldier_prefab.h"
#include "spiders/spider_prefab.h"
#else
#define ARANEA_LOCAL_ACTORS 0
#endif

namespace aranea::scenes::local {

Actors build_actors(core::World& w, core::Object* director, const std::string& table) {
    Actors a;
#if ARANEA_LOCAL_ACTORS
    a.player = soldier::build_player1(w, director);
    for (int i = 1; i <= 6; ++i) {
        spiders::Spider2Setup s;
        s.index = i;
        s.player = a.player;
        s.director = director;
        s.table_text = table;
        s.colour = (i - 1) % 5;
        if (core::Object* o = spiders::build_spider2(w, s)) a.spiders.push_back(o);
    }
#else
    (void)director;
    (void)table;
    a.player = w.create("Player");
    a.player->add<physics::CharacterController>();
    core::Object* capsule = w.create("playe", a.player);
    (void)capsule;
    core::Object* cam = w.create("camara", a.player);
    cam->set_tag("MainCamera");
    cam->transform().set_local_position({0, 0.7f, 0});
    cam->add<render::Camera>();
#endif
    if (a.player) a.player->transform().set_position({0, 1.21f, 140});
    return a;
}

}  // namespace aranea::scenes::local
