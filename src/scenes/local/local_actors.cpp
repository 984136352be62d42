/*
 * Creates the soldier first, because each of the six spider setups carries a pointer to him, and
 * returns whatever was built; a spider whose build yields null is left out of the list.
 */
#include "platform/core/world.h"
#include "scenes/local/local_parts.h"
#include "soldier/soldier_prefab.h"
#include "spiders/spider_prefab.h"

namespace aranea::scenes::local {

Actors build_actors(core::World& w, core::Object* director, const std::string& table) {
    Actors a;
    a.player = soldier::build_player1(w, director);
    if (a.player) a.player->transform().set_position({0, 1.21f, 140});
    for (int i = 1; i <= 6; ++i) {
        spiders::Spider2Setup s;
        s.index = i;
        s.player = a.player;
        s.director = director;
        s.table_text = table;
        // Five colours for six spiders: indices 1 to 5 get 0 to 4, and 6 wraps to 0.
        s.colour = (i - 1) % 5;
        if (core::Object* o = spiders::build_spider2(w, s)) a.spiders.push_back(o);
    }
    return a;
}

}  // namespace aranea::scenes::local
